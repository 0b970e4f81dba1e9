// Windows side of the shell services: GetSystemTime, FindFirstFileA,
// MoveFileA (which never replaces a file) and ShellExecuteA "open".
#include "platform/shell_os.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

// Gives UTC, dropping milliseconds and the weekday.
void OsUtcNow(UtcDateTime* out) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  out->year = now.wYear;
  out->month = now.wMonth;
  out->day = now.wDay;
  out->hour = now.wHour;
  out->minute = now.wMinute;
  out->second = now.wSecond;
}

namespace {

// Every reparse point (a symbolic link, a junction, a mount point) counts as a link.
FolderEntryKind EntryKind(DWORD attributes) {
  // Reparse is tested before folder, so a junction lists as a link.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kEntryLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kEntryFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kEntryOther;
  return kEntryFile;
}

}  // namespace

// The "*.*" pattern matches every name. ERROR_FILE_NOT_FOUND on the first search means an empty
// folder and returns true. A visit that returns false stops the listing, which still returns true.
bool OsListFolder(const char* folder, FolderEntryProc visit, void* context) {
  if (folder == nullptr || visit == nullptr) return false;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += "*.*";
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
    const FolderEntryKind kind = EntryKind(entry.dwFileAttributes);
    // Only plain files can be writable; every other kind reports read-only.
    const bool readOnly = kind != kEntryFile || (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (!visit(context, FolderEntry{entry.cFileName, kind, readOnly})) break;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return true;
}

bool OsRenameNoReplace(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  // MoveFileA fails when to already exists.
  return MoveFileA(from, to) != 0;
}

// Reports false, since names pass through the A calls.
bool OsNamesAreUtf8() { return false; }

bool OsOpenInShell(const char* path) {
  if (path == nullptr) return false;
  const HINSTANCE result = ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA reports success with a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}
