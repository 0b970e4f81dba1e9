// Windows side of the settings-file stand-ins: kernel32 file handles, the
// system's temporary folder and the shell's desktop folder.
#include "platform/settings_os.h"

#include <cstring>

#include <windows.h>
#include <shlobj.h>

namespace {

// OsFile and HANDLE are cast in both directions, and INVALID_HANDLE_VALUE becomes kInvalidOsFile.
OsFile FromHandle(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kInvalidOsFile : OsFile(h); }
HANDLE ToHandle(OsFile f) { return reinterpret_cast<HANDLE>(f); }

OsFile OpenWith(const char* path, DWORD access, DWORD share, DWORD disposition) {
  // A null or empty path fails without a system call.
  if (path == nullptr || path[0] == '\0') return kInvalidOsFile;
  return FromHandle(CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

// OPEN_ALWAYS keeps existing contents and creates a missing file; readers may share it.
OsFile OsOpenFileForWriting(const char* path) { return OpenWith(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS); }
OsFile OsCreateFileForWriting(const char* path) {
  if (path == nullptr || path[0] == '\0') return kInvalidOsFile;
  DeleteFileA(path);  // a link is deleted itself, not its target
  // Deleting first lets CREATE_NEW succeed where an old file stood. A failed deletion is ignored,
  // and CREATE_NEW then fails if anything still stands there.
  return OpenWith(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
}
OsFile OsOpenFileForReading(const char* path) { return OpenWith(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); }

namespace {

// Every reparse point (a symbolic link, a junction, a mount point) counts as a link.
FolderFileCheck CheckOfAttributes(DWORD attributes) {
  // Reparse is tested before folder, so a junction counts as a link, not a folder.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kFolderFileIsLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kFolderFileIsFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kFolderFileNotRegular;
  return kFolderFileOpened;
}

}  // namespace

// Checks twice: by name before opening, and on the open handle afterwards, since the entry can
// change in between. Only kFolderFileOpened returns a handle; every other result closes it and
// leaves file invalid. bytes is set for opened and too-large files, so a 2048-byte file with
// largest 1024 reports TooLarge with 2048.
FolderFileOpen OsOpenFolderFileForReading(const char* path, int64_t largest) {
  FolderFileOpen opened{kInvalidOsFile, kFolderFileCannotOpen, 0};
  if (path == nullptr || path[0] == '\0') return opened;
  const DWORD attributes = GetFileAttributesA(path);
  // A missing or unreadable entry stays kFolderFileCannotOpen.
  if (attributes == INVALID_FILE_ATTRIBUTES) return opened;
  if ((opened.check = CheckOfAttributes(attributes)) != kFolderFileOpened) return opened;
  // A reparse point put there since is opened as itself and refused below.
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    opened.check = kFolderFileCannotOpen;
    return opened;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    opened.check = kFolderFileCannotOpen;
  } else {
    opened.check = CheckOfAttributes(info.dwFileAttributes);
    // A name such as "con.q2q" can reach a device.
    if (opened.check == kFolderFileOpened && GetFileType(h) != FILE_TYPE_DISK) opened.check = kFolderFileNotRegular;
  }
  if (opened.check == kFolderFileOpened) {
    opened.bytes = (int64_t(info.nFileSizeHigh) << 32) | int64_t(info.nFileSizeLow);
    if (opened.bytes > largest) opened.check = kFolderFileTooLarge;
  }
  if (opened.check != kFolderFileOpened) {
    CloseHandle(h);
    return opened;
  }
  opened.file = FromHandle(h);
  return opened;
}

void OsCloseFile(OsFile file) {
  if (file != kInvalidOsFile) CloseHandle(ToHandle(file));
}

bool OsWriteFile(OsFile file, const void* data, uint32_t count, uint32_t* moved) {
  *moved = 0;
  if (file == kInvalidOsFile) return false;
  DWORD n = 0;
  BOOL ok = WriteFile(ToHandle(file), data, count, &n, nullptr);
  *moved = n;
  return ok != 0;
}

bool OsReadFile(OsFile file, void* data, uint32_t count, uint32_t* moved) {
  *moved = 0;
  if (file == kInvalidOsFile) return false;
  DWORD n = 0;
  BOOL ok = ReadFile(ToHandle(file), data, count, &n, nullptr);
  *moved = n;
  return ok != 0;
}

// Ends the file at the handle's current position.
bool OsTruncateFileHere(OsFile file) { return file != kInvalidOsFile && SetEndOfFile(ToHandle(file)) != 0; }

bool OsReplaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
bool OsRemoveFile(const char* path) { return DeleteFileA(path) != 0; }

// Also true when a folder already stands there; an existing file gives false.
bool OsMakeFolder(const char* path) {
  if (CreateDirectoryA(path, nullptr) != 0) return true;
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

char OsPathSeparator() { return '\\'; }

// GetTempPathA returns the length without the terminator, or the size needed when the buffer is
// short, so an n at or past the buffer size is refused. Copying n + 1 bytes takes the terminator
// too. After the null and capacity checks, every failure empties out.
bool OsTempFolder(char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  char buffer[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer || n + 1 > capacity) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, buffer, n + 1);
  return true;
}

// Reads the desktop folder without creating it, since the last argument is FALSE. A path that
// would not fit with its terminator empties out.
bool OsDesktopFolder(char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  char buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_DESKTOPDIRECTORY, FALSE) ||
      std::strlen(buffer) + 1 > capacity) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, buffer, std::strlen(buffer) + 1);
  return true;
}
