// Windows side of the export files: paths under the opened folder, a
// subfolder that is a reparse point (a symbolic link or a junction) is
// refused, CreateHardLink keeps an old file under a second name, MoveFileEx
// moves a new one into place. A new file inherits the folder's access rules,
// so there is no mode to copy. A staging folder carries the process id; one
// of a process that is gone is claimed by a file inside it that is open
// only while the claim lasts (and goes with the handle).
#include "platform/export_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

struct OsExportFolder {
  std::string path;     // the folder, with a final separator
  std::string staging;  // the staging folder, with a final separator, once made
  std::string stagingName;
  bool made = false;    // the open made the folder
  HANDLE claim = INVALID_HANDLE_VALUE;  // held on a left staging folder
};

namespace {

constexpr char kStagingPrefix[] = ".orbalix-";
constexpr char kClaimName[] = "claimed";

// The process id in a staging folder's name ".orbalix-PID-XXXXXXXX", or 0.
DWORD StagingOwner(const char* name) {
  const size_t prefix = sizeof kStagingPrefix - 1;
  if (std::strncmp(name, kStagingPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(name + prefix, &end, 10);
  if (end == name + prefix || *end != '-' || std::strlen(end + 1) != 8) return 0;
  return DWORD(pid);
}

bool ProcessIsGone(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return gone;
}

bool IsLeftStaging(const std::string& folder, const char* name) {
  const DWORD owner = StagingOwner(name);
  if (owner == 0 || owner == GetCurrentProcessId() || !ProcessIsGone(owner)) return false;
  const DWORD attributes = GetFileAttributesA((folder + name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The names in a folder (path with a final separator), folders or not.
std::vector<std::string> FolderNames(const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + pattern).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const char* name = entry.cFileName;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    names.emplace_back(name);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return names;
}

bool IdOfPath(const std::string& path, OsFileId* id) {
  *id = OsFileId{};
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return false;
  id->exists = true;
  id->volume = info.dwVolumeSerialNumber;
  id->file = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeStagingFolder(OsExportFolder* folder) {
  if (!folder->staging.empty()) return true;
  static uint32_t counter = 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[64];
    const uint32_t tag = (GetCurrentProcessId() << 16) ^ GetTickCount() ^ (++counter * 2654435761u);
    std::snprintf(name, sizeof name, ".orbalix-%lu-%08lx", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(tag));
    const std::string path = folder->path + name;
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      folder->staging = path + "\\";
      folder->stagingName = name;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

OsExportFolder* OsOpenExportFolder(const char* path, const char* subfolder, bool* refusedLink) {
  if (refusedLink != nullptr) *refusedLink = false;
  std::string where = path != nullptr && path[0] != '\0' ? path : ".";
  if (!IsFolder(GetFileAttributesA(where.c_str()))) return nullptr;
  if (where.back() != '\\' && where.back() != '/') where += '\\';
  bool made = false;
  if (subfolder != nullptr && subfolder[0] != '\0') {
    where += subfolder;
    made = CreateDirectoryA(where.c_str(), nullptr) != 0;
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    const DWORD attributes = GetFileAttributesA(where.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (refusedLink != nullptr) *refusedLink = true;
      return nullptr;
    }
    if (!IsFolder(attributes)) return nullptr;
    where += '\\';
  }
  auto* folder = new OsExportFolder;
  folder->path = where;
  folder->made = made;
  return folder;
}

void OsCloseExportFolder(OsExportFolder* folder, bool keepStaging, bool removeIfMade) {
  if (folder == nullptr) return;
  // The claim's file goes with its handle.
  if (folder->claim != INVALID_HANDLE_VALUE) CloseHandle(folder->claim);
  if (!folder->staging.empty() && !keepStaging) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder->staging + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
          DeleteFileA((folder->staging + entry.cFileName).c_str());
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryA(folder->staging.c_str());
  }
  if (folder->made && removeIfMade && !keepStaging) RemoveDirectoryA(folder->path.c_str());
  delete folder;
}

std::string OsExportStagingPath(const OsExportFolder* folder) {
  if (folder == nullptr || folder->staging.empty()) return {};
  return folder->staging.substr(0, folder->staging.size() - 1);
}

OsFile OsCreateStagedFile(OsExportFolder* folder, const char* staged, const char* /*target*/) {
  if (folder == nullptr || !MakeStagingFolder(folder)) return kInvalidOsFile;
  HANDLE h = CreateFileA((folder->staging + staged).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidOsFile : OsFile(h);
}

void OsRemoveStagedFile(OsExportFolder* folder, const char* staged) {
  if (folder != nullptr && !folder->staging.empty()) DeleteFileA((folder->staging + staged).c_str());
}

bool OsKeepTarget(OsExportFolder* folder, const char* target, const char* kept, bool secondName, OsKeptTarget* how) {
  *how = OsKeptTarget::NoFile;
  const std::string path = folder->path + target;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (IsFolder(attributes)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  if (!MakeStagingFolder(folder)) return false;
  const std::string keptPath = folder->staging + kept;
  if (secondName && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      CreateHardLinkA(keptPath.c_str(), path.c_str(), nullptr)) {
    *how = OsKeptTarget::SecondName;
    return true;
  }
  if (MoveFileExA(path.c_str(), keptPath.c_str(), MOVEFILE_WRITE_THROUGH)) {
    *how = OsKeptTarget::Moved;
    return true;
  }
  return false;
}

bool OsPlaceStagedFile(OsExportFolder* folder, const char* staged, const char* target, bool mayReplace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExA((folder->staging + staged).c_str(), (folder->path + target).c_str(), flags) != 0;
}

bool OsRestoreKeptFile(OsExportFolder* folder, const char* kept, const char* target) {
  return MoveFileExA((folder->staging + kept).c_str(), (folder->path + target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool OsRemoveTarget(OsExportFolder* folder, const char* target) {
  return DeleteFileA((folder->path + target).c_str()) != 0;
}

bool OsFileIdentityOf(const char* path, OsFileIdentity* identity) {
  // No access asked: the identity of a file that is open elsewhere, or of a folder, can still be read.
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return false;
  *identity = OsFileIdentity{info.dwVolumeSerialNumber,
                             (uint64_t(info.nFileIndexHigh) << 32) | uint64_t(info.nFileIndexLow)};
  return true;
}

bool OsTargetIdentity(OsExportFolder* folder, const char* target, OsFileIdentity* identity) {
  return folder != nullptr && OsFileIdentityOf((folder->path + target).c_str(), identity);
}

void OsSyncExportFolder(OsExportFolder*) {}

bool OsTargetId(OsExportFolder* folder, const char* target, OsFileId* id) {
  return IdOfPath(folder->path + target, id);
}

bool OsStagedId(OsExportFolder* folder, const char* staged, OsFileId* id) {
  *id = OsFileId{};
  return folder->staging.empty() || IdOfPath(folder->staging + staged, id);
}

OsFileId OsExportFolderId(const OsExportFolder* folder) {
  OsFileId id;
  IdOfPath(folder->path, &id);
  return id;
}

std::string OsExportFolderAbsolutePath(const OsExportFolder* folder) {
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(folder->path.c_str(), DWORD(sizeof full), full, nullptr);
  if (n == 0 || n >= sizeof full) return {};
  std::string path(full, n);
  // C:\folder, but C:\ for the top folder of a drive.
  if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string OsExportStagingName(const OsExportFolder* folder) { return folder->stagingName; }

bool OsMakeStagingFolder(OsExportFolder* folder) { return folder != nullptr && MakeStagingFolder(folder); }

bool OsWriteStagingRecord(OsExportFolder* folder, const char* name, const std::string& bytes) {
  if (folder->staging.empty()) return false;
  const std::string path = folder->staging + name;
  const std::string temporary = path + ".new";
  HANDLE h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool stored = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                      written == DWORD(bytes.size()) && FlushFileBuffers(h);
  CloseHandle(h);
  if (!stored ||
      !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

bool OsReadStagingRecord(OsExportFolder* folder, const char* name, std::string* bytes) {
  bytes->clear();
  if (folder->staging.empty()) return false;
  HANDLE h = CreateFileA((folder->staging + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char chunk[4096];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, DWORD(sizeof chunk), &n, nullptr) != 0) && n > 0) bytes->append(chunk, n);
  CloseHandle(h);
  return ok;
}

std::vector<std::string> OsStagingEntries(OsExportFolder* folder) {
  std::vector<std::string> names;
  if (folder->staging.empty()) return names;
  for (const std::string& name : FolderNames(folder->staging, "*"))
    if (name != kClaimName) names.push_back(name);
  return names;
}

std::vector<std::string> OsLeftStagingFolders(OsExportFolder* folder) {
  std::vector<std::string> left;
  for (const std::string& name : FolderNames(folder->path, ".orbalix-*"))
    if (IsLeftStaging(folder->path, name.c_str())) left.push_back(name);
  return left;
}

OsExportFolder* OsClaimLeftStaging(OsExportFolder* folder, const char* name, OsClaim* claim) {
  const std::string staging = folder->path + name;
  if (GetFileAttributesA(staging.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    *claim = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OsClaim::Missing : OsClaim::Busy;
    return nullptr;
  }
  *claim = OsClaim::Busy;
  if (!IsLeftStaging(folder->path, name)) return nullptr;
  // Another run that claimed it holds the file open; it goes when that run ends.
  HANDLE held = CreateFileA((staging + "\\" + kClaimName).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (held == INVALID_HANDLE_VALUE) return nullptr;
  auto* claimed = new OsExportFolder;
  claimed->path = folder->path;
  claimed->staging = staging + "\\";
  claimed->stagingName = name;
  claimed->claim = held;
  *claim = OsClaim::Claimed;
  return claimed;
}

bool OsFlushFileToDisk(OsFile file) {
  if (file == kInvalidOsFile) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != 0;
}

std::string OsLastErrorText() { return "system error " + std::to_string(GetLastError()); }
