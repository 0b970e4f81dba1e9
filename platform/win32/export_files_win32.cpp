// Windows side of the export files: paths under the opened folder, a
// subfolder that is a reparse point (a symbolic link or a junction) is
// refused, CreateHardLink keeps an old file under a second name, MoveFileEx
// moves a new one into place. A new file inherits the folder's access rules,
// so there is no mode to copy. A staging folder's owner holds a file inside
// it open without sharing (deleted when the handle closes, however the
// process ends): one that no process holds was left, and is claimed by
// opening that file the same way. The folder's lock is a named mutex of the
// folder's identity, which the system hands on when its holder dies.
#include "platform/export_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

// One open export folder, made by OsOpenExportFolder, OsClaimLeftStaging or OsOpenSubfolderOf and
// freed only by OsCloseExportFolder's delete. Both paths keep a final separator, so file names are
// appended to them directly. staging stays empty until MakeStagingFolder succeeds or a left
// staging folder is claimed, and most staging calls treat an empty staging as having no staging
// folder.
struct OsExportFolder {
  std::string path;     // the folder, with a final separator
  std::string staging;  // the staging folder, with a final separator, once made
  // The staging folder's bare name, with no path or separator, as OsExportStagingName hands it
  // out.
  std::string stagingName;
  // Lets OsCloseExportFolder remove a subfolder only when this open created it.
  bool made = false;    // the open made the folder
  // INVALID_HANDLE_VALUE while there is no staging folder; closing it deletes the owner file.
  HANDLE owner = INVALID_HANDLE_VALUE;  // the staging folder's owner lock, held
  // Set by OsLockExportFolder and reset by OsUnlockExportFolder; while it is non-null, a second
  // lock call returns at once.
  HANDLE mutex = nullptr;               // the folder's lock, while held
};

namespace {

// Name prefix of staging folders. MakeStagingFolder's names and OsStagingCandidates' search
// pattern begin with the same text.
constexpr char kStagingPrefix[] = ".orbalix-";
// The owner file inside each staging folder. OsStagingEntries and OsCloseExportFolder pass over
// it, since its holder keeps it open without sharing.
constexpr char kOwnerName[] = "lock";

// Windows counts file times in 100 ns steps from 1601.
constexpr int64_t k1601To1970 = 116444736000000000;

// The names in a folder (path with a final separator), folders or not.
std::vector<std::string> FolderNames(const std::string& folder, const char* pattern) {
  // An unmatched pattern or an unreadable folder gives an empty list.
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + pattern).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const char* name = entry.cFileName;
    // Drops exactly "." and ".."; names such as ".x" or "..x" pass, because their next character
    // is not the end.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    names.emplace_back(name);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return names;
}

// Each 64-bit value is joined from the high and low 32-bit halves the system reports.
OsFileId IdOfInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  OsFileId id;
  id.exists = true;
  id.volume = info.dwVolumeSerialNumber;
  id.file = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const int64_t steps =
      int64_t((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
  // Subtracting the offset counts from 1970 instead, and multiplying by 100 turns the 100 ns steps
  // into nanoseconds. For example, the offset plus 10000000 steps gives 1000000000.
  id.written = (steps - k1601To1970) * 100;
  return id;
}

// Opens the entry itself rather than a link's target, and opens folders too. A path that is not
// there is a success with *id left as OsFileId{}, so callers can tell absence from failure.
bool IdOfPath(const std::string& path, OsFileId* id) {
  *id = OsFileId{};
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Any other error, such as denied access, returns false.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return false;
  *id = IdOfInfo(info);
  return true;
}

// Opens the staging folder's owner file as its owner does: without
// sharing, gone when the handle closes. Invalid while another holds it.
HANDLE TakeOwnerLock(const std::string& staging) {
  // Sharing 0 makes every other open of the file fail while this handle lives, and that is what
  // marks the folder as owned. OPEN_ALWAYS creates the file again in a folder whose earlier
  // holder's handle has closed. DELETE access is needed for FILE_FLAG_DELETE_ON_CLOSE.
  return CreateFileA((staging + kOwnerName).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

bool IsFolder(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so it is ruled out first; otherwise a missing path
  // would read as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes the staging folder once per handle, and a later call returns true at once. Up to 64 names
// of the form prefix-pid-tag are tried, each with a fresh tag. A name that already exists is
// retried; any other failure ends the tries.
bool MakeStagingFolder(OsExportFolder* folder) {
  if (!folder->staging.empty()) return true;
  static uint32_t counter = 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[64];
    // The static counter changes the tag on every try, so two tries within one tick still differ.
    const uint32_t tag = (GetCurrentProcessId() << 16) ^ GetTickCount() ^ (++counter * 2654435761u);
    std::snprintf(name, sizeof name, ".orbalix-%lu-%08lx", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(tag));
    const std::string path = folder->path + name;
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      // Nobody else can hold it yet: the folder's lock is held.
      folder->owner = TakeOwnerLock(path + "\\");
      // RemoveDirectoryA can overwrite the last error, so the owner lock's error is kept and
      // restored for OsLastErrorText.
      if (folder->owner == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        RemoveDirectoryA(path.c_str());
        SetLastError(error);
        return false;
      }
      folder->staging = path + "\\";
      folder->stagingName = name;
      return true;
    }
    // ERROR_ALREADY_EXISTS means the name was taken, so another tag is tried.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

// A null or empty path means the current folder ".", which must already exist. A subfolder is
// created when absent, and made records that. No staging folder or lock is taken here.
OsExportFolder* OsOpenExportFolder(const char* path, const char* subfolder, bool* refusedLink) {
  if (refusedLink != nullptr) *refusedLink = false;
  std::string where = path != nullptr && path[0] != '\0' ? path : ".";
  if (!IsFolder(GetFileAttributesA(where.c_str()))) return nullptr;
  // Adds the final separator, so "C:\out" becomes "C:\out\"; a path already ending in '\' or '/'
  // is kept.
  if (where.back() != '\\' && where.back() != '/') where += '\\';
  bool made = false;
  if (subfolder != nullptr && subfolder[0] != '\0') {
    where += subfolder;
    made = CreateDirectoryA(where.c_str(), nullptr) != 0;
    // An existing subfolder is accepted; any other creation error fails.
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    const DWORD attributes = GetFileAttributesA(where.c_str());
    // Checked after creating, so a link or junction already standing under the subfolder's name is
    // refused, and *refusedLink tells the caller why.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (refusedLink != nullptr) *refusedLink = true;
      return nullptr;
    }
    // An existing plain file of that name also fails here.
    if (!IsFolder(attributes)) return nullptr;
    where += '\\';
  }
  auto* folder = new OsExportFolder;
  folder->path = where;
  folder->made = made;
  return folder;
}

// Order matters. Plain staging files other than the owner file are deleted first. Then the owner
// handle closes, deleting the owner file, and only then can the emptied staging folder be removed.
// Folders inside staging are not deleted, so one of them keeps the staging folder in place. With
// keepStaging, the staging folder and a made folder both stay.
void OsCloseExportFolder(OsExportFolder* folder, bool keepStaging, bool removeIfMade) {
  if (folder == nullptr) return;
  if (!folder->staging.empty() && !keepStaging) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder->staging + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && std::strcmp(entry.cFileName, kOwnerName) != 0)
          DeleteFileA((folder->staging + entry.cFileName).c_str());
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
  }
  // The owner's file goes with its handle, and then the folder can.
  if (folder->owner != INVALID_HANDLE_VALUE) CloseHandle(folder->owner);
  if (!folder->staging.empty() && !keepStaging) RemoveDirectoryA(folder->staging.c_str());
  OsUnlockExportFolder(folder);
  // RemoveDirectoryA removes only an empty folder, so a made folder that holds targets stays.
  if (folder->made && removeIfMade && !keepStaging) RemoveDirectoryA(folder->path.c_str());
  delete folder;
}

// The staging folder without its final separator; empty when there is no staging folder.
std::string OsExportStagingPath(const OsExportFolder* folder) {
  if (folder == nullptr || folder->staging.empty()) return {};
  return folder->staging.substr(0, folder->staging.size() - 1);
}

// CREATE_NEW fails when the staged name is already taken, and no sharing keeps others out while
// the file is written. Without a staging folder the call fails with ERROR_PATH_NOT_FOUND set for
// OsLastErrorText.
OsFile OsCreateStagedFile(OsExportFolder* folder, const char* staged, const char* /*target*/) {
  if (folder == nullptr || folder->staging.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return kInvalidOsFile;
  }
  HANDLE h = CreateFileA((folder->staging + staged).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidOsFile : OsFile(h);
}

void OsRemoveStagedFile(OsExportFolder* folder, const char* staged) {
  if (folder != nullptr && !folder->staging.empty()) DeleteFileA((folder->staging + staged).c_str());
}

// Keeps the current target under kept in the staging folder before the target is replaced, making
// the staging folder on demand. A missing target is a success with NoFile. A folder under the
// target name fails with ERROR_DIRECTORY.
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
  // A second name leaves the target in place and shares its data. Reparse points are not
  // hard-linked, and any CreateHardLinkA failure falls through to moving.
  if (secondName && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      CreateHardLinkA(keptPath.c_str(), path.c_str(), nullptr)) {
    *how = OsKeptTarget::SecondName;
    return true;
  }
  // Moving leaves no file at the target; *how tells the caller which of the two happened.
  if (MoveFileExA(path.c_str(), keptPath.c_str(), MOVEFILE_WRITE_THROUGH)) {
    *how = OsKeptTarget::Moved;
    return true;
  }
  return false;
}

// Without mayReplace, the move fails when a file already stands at the target.
bool OsPlaceStagedFile(OsExportFolder* folder, const char* staged, const char* target, bool mayReplace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExA((folder->staging + staged).c_str(), (folder->path + target).c_str(), flags) != 0;
}

// Returns the kept file to the target name, replacing whatever now stands there.
bool OsRestoreKeptFile(OsExportFolder* folder, const char* kept, const char* target) {
  return MoveFileExA((folder->staging + kept).c_str(), (folder->path + target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool OsRemoveTarget(OsExportFolder* folder, const char* target) {
  return DeleteFileA((folder->path + target).c_str()) != 0;
}

// Opens without FILE_FLAG_OPEN_REPARSE_POINT, so a link's target is identified, unlike in
// IdOfPath. The identity is the volume serial plus the 64-bit file index.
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
  // A null folder gives false, like any failed open.
  return folder != nullptr && OsFileIdentityOf((folder->path + target).c_str(), identity);
}

// Does nothing; every move in this file already passes MOVEFILE_WRITE_THROUGH.
void OsSyncExportFolder(OsExportFolder*) {}

bool OsTargetId(OsExportFolder* folder, const char* target, OsFileId* id) {
  return IdOfPath(folder->path + target, id);
}

bool OsStagedId(OsExportFolder* folder, const char* staged, OsFileId* id) {
  *id = OsFileId{};
  // With no staging folder nothing is staged, so the call returns true with *id left empty.
  return folder->staging.empty() || IdOfPath(folder->staging + staged, id);
}

OsFileId OsExportFolderId(const OsExportFolder* folder) {
  OsFileId id;
  // A failed read leaves id default-constructed.
  IdOfPath(folder->path, &id);
  return id;
}

std::string OsExportFolderAbsolutePath(const OsExportFolder* folder) {
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(folder->path.c_str(), DWORD(sizeof full), full, nullptr);
  // GetFullPathNameA returns the size it needs when the buffer is too small, so an n at or past
  // the buffer size is refused.
  if (n == 0 || n >= sizeof full) return {};
  std::string path(full, n);
  // C:\folder, but C:\ for the top folder of a drive.
  if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string OsExportStagingName(const OsExportFolder* folder) { return folder->stagingName; }

bool OsMakeStagingFolder(OsExportFolder* folder) { return folder != nullptr && MakeStagingFolder(folder); }

// Writes name.new, flushes it, then moves it over name, so the name holds either the old record or
// the whole new one. On any failure the temporary is deleted and false is returned.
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

// Reads only a plain file. A folder, a reparse point or a file with more than one name gives
// NotPlain, and a size over limit gives TooLarge. *bytes holds the contents only when Read is
// returned and is empty otherwise.
OsRecord OsReadStagingRecord(OsExportFolder* folder, const char* name, size_t limit, std::string* bytes) {
  bytes->clear();
  if (folder->staging.empty()) return OsRecord::Missing;
  // Shares reading only, so a writer that holds the file open makes this open fail as Failed.
  HANDLE h = CreateFileA((folder->staging + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OsRecord::Missing : OsRecord::Failed;
  }
  BY_HANDLE_FILE_INFORMATION info;
  OsRecord result = OsRecord::Read;
  if (!GetFileInformationByHandle(h, &info)) {
    result = OsRecord::Failed;
  } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
             info.nNumberOfLinks != 1) {
    result = OsRecord::NotPlain;
  } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    result = OsRecord::TooLarge;
  }
  char chunk[4096];
  DWORD n = 0;
  while (result == OsRecord::Read) {
    if (!ReadFile(h, chunk, DWORD(sizeof chunk), &n, nullptr)) result = OsRecord::Failed;
    // A read of zero bytes marks the end of the file.
    if (result != OsRecord::Read || n == 0) break;
    // Checked again while reading, since the file can grow after its size was read.
    if (bytes->size() + n > limit) result = OsRecord::TooLarge;
    else bytes->append(chunk, n);
  }
  CloseHandle(h);
  if (result != OsRecord::Read) bytes->clear();
  return result;
}

// Leaves out the owner file and returns everything else in the staging folder, files or folders.
std::vector<std::string> OsStagingEntries(OsExportFolder* folder) {
  std::vector<std::string> names;
  if (folder->staging.empty()) return names;
  for (const std::string& name : FolderNames(folder->staging, "*"))
    if (name != kOwnerName) names.push_back(name);
  return names;
}

// The mutex name comes from the folder's volume serial and file index, so two paths to one folder
// share a lock. Already holding the lock returns true at once, and so does a folder that is gone
// or whose identity cannot be read. The wait lasts waitMilliseconds, and an abandoned mutex counts
// as acquired.
bool OsLockExportFolder(OsExportFolder* folder, int32_t waitMilliseconds) {
  if (folder->mutex != nullptr) return true;
  OsFileId id;
  if (!IdOfPath(folder->path, &id) || !id.exists) return true;
  char name[96];
  std::snprintf(name, sizeof name, "Local\\orbalix-folder-%08llx-%016llx", static_cast<unsigned long long>(id.volume),
                static_cast<unsigned long long>(id.file));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  // A system without named objects: nothing to wait for.
  if (mutex == nullptr) return true;
  // Abandoned: its holder died, and the lock is this run's now.
  const DWORD waited = WaitForSingleObject(mutex, DWORD(waitMilliseconds));
  // A timeout or a failed wait ends with ERROR_LOCK_VIOLATION, and no handle is kept.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    SetLastError(ERROR_LOCK_VIOLATION);
    return false;
  }
  folder->mutex = mutex;
  return true;
}

void OsUnlockExportFolder(OsExportFolder* folder) {
  // Because mutex is reset, a second call does nothing.
  if (folder == nullptr || folder->mutex == nullptr) return;
  ReleaseMutex(folder->mutex);
  CloseHandle(folder->mutex);
  folder->mutex = nullptr;
}

// Lists every folder in the folder whose name carries the staging prefix and that is not a link,
// including one this handle made. OsClaimLeftStaging decides which of them are left.
std::vector<std::string> OsStagingCandidates(OsExportFolder* folder) {
  std::vector<std::string> found;
  for (const std::string& name : FolderNames(folder->path, ".orbalix-*")) {
    const DWORD attributes = GetFileAttributesA((folder->path + name).c_str());
    if (IsFolder(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) found.push_back(name);
  }
  return found;
}

// Sets Missing when the name is gone, Busy for other errors or when the owner file is held, and
// Exposed when the name is a file or a link. A claim returns a new handle for the same folder that
// owns the staging folder through the owner file. That handle has made false and no lock, and is
// closed with OsCloseExportFolder.
OsExportFolder* OsClaimLeftStaging(OsExportFolder* folder, const char* name, OsClaim* claim) {
  const std::string staging = folder->path + name;
  const DWORD attributes = GetFileAttributesA(staging.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    *claim = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OsClaim::Missing : OsClaim::Busy;
    return nullptr;
  }
  if (!IsFolder(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *claim = OsClaim::Exposed;
    return nullptr;
  }
  // Its owner, or another run that claimed it, holds the file open.
  HANDLE held = TakeOwnerLock(staging + "\\");
  if (held == INVALID_HANDLE_VALUE) {
    *claim = OsClaim::Busy;
    return nullptr;
  }
  auto* claimed = new OsExportFolder;
  claimed->path = folder->path;
  claimed->staging = staging + "\\";
  claimed->stagingName = name;
  claimed->owner = held;
  *claim = OsClaim::Claimed;
  return claimed;
}

// Opens an existing subfolder only, refusing links, and gives it no staging folder, no lock and no
// made flag.
OsExportFolder* OsOpenSubfolderOf(OsExportFolder* folder, const char* name) {
  const std::string path = folder->path + name;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (!IsFolder(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return nullptr;
  auto* inner = new OsExportFolder;
  inner->path = path + "\\";
  return inner;
}

bool OsFlushFileToDisk(OsFile file) {
  if (file == kInvalidOsFile) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != 0;
}

// Carries only the number from GetLastError, e.g. "system error 5".
std::string OsLastErrorText() { return "system error " + std::to_string(GetLastError()); }
