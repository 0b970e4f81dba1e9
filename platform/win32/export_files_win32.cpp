// Windows side of the export files: paths under the opened folder, a
// subfolder that is a reparse point (a symbolic link or a junction) is
// refused, CreateHardLink keeps an old file under a second name, MoveFileEx
// moves a new one into place. A new file inherits the folder's access rules,
// so there is no mode to copy.
#include "platform/export_files.h"

#include <cstdio>
#include <string>

#include <windows.h>

struct OsExportFolder {
  std::string path;     // the folder, with a final separator
  std::string staging;  // the staging folder, with a final separator, once made
  bool made = false;    // the open made the folder
};

namespace {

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

bool OsKeepTarget(OsExportFolder* folder, const char* target, const char* kept, OsKeptTarget* how) {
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
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && CreateHardLinkA(keptPath.c_str(), path.c_str(), nullptr)) {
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

bool OsFlushFileToDisk(OsFile file) {
  if (file == kInvalidOsFile) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != 0;
}

std::string OsLastErrorText() { return "system error " + std::to_string(GetLastError()); }
