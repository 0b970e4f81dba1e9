// POSIX side of the export files: a descriptor of each folder and of its
// staging folder, and the *at calls relative to them, so that no path is
// looked up twice; linkat keeps an old file under a second name, renameat
// moves a new one into place (renameat2 without replacing where asked).
// The staging folder is made with mode 0700 and a name no one can foresee;
// its owner holds a lock on it (flock) while the export lives, which the
// system drops when the process ends however it ends, so that one left by
// a killed export is recognised by that lock alone (and claimed under it)
// by the next. The folder's own lock is a flock on the folder itself.
#include "platform/export_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

struct OsExportFolder {
  int fd = -1;         // the folder
  int stagingFd = -1;  // the staging folder inside it, once made
  std::string path;    // the folder's path, for the staging folder's
  std::string stagingName;
  int parentFd = -1;   // the folder the open made it in, while it may go again
  std::string madeName;
  bool locked = false;  // holds the folder's lock
};

namespace {

// The mode a file created now with 0666 would get. The umask can only be
// read by setting it; the plug-in and the program write their files on one
// thread.
mode_t NewFileMode() {
  const mode_t mask = umask(022);
  umask(mask);
  return mode_t(0666) & ~mask;
}

int OpenFolderAt(int at, const char* name, bool follow) {
  int fd;
  do {
    fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

constexpr char kStagingPrefix[] = ".orbalix-";

// The names in the open folder `fd`.
std::vector<std::string> FolderNames(int fd) {
  std::vector<std::string> names;
  const int listing = dup(fd);
  if (listing < 0) return names;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return names;
  }
  // The copy shares the position of `fd`, where an earlier listing ended.
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

OsFileId IdOf(const struct stat& st) {
  OsFileId id;
  id.exists = true;
  id.volume = uint64_t(st.st_dev);
  id.file = uint64_t(st.st_ino);
  id.size = uint64_t(st.st_size);
  id.written = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

bool IdAt(int fd, const char* name, OsFileId* id) {
  *id = OsFileId{};
  if (fd < 0) return true;
  struct stat st;
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  *id = IdOf(st);
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool MakeStagingFolder(OsExportFolder* folder) {
  if (folder->stagingFd >= 0) return true;
  for (int attempt = 0; attempt < 64; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[64];
    std::snprintf(name, sizeof name, ".orbalix-%ld-%06lx", long(getpid()),
                  static_cast<unsigned long>((now.tv_nsec ^ (attempt * 2654435761u)) & 0xFFFFFF));
    if (mkdirat(folder->fd, name, 0700) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    folder->stagingFd = OpenFolderAt(folder->fd, name, false);
    // Held while the export lives: a later export knows it from a left one.
    // Nobody else can hold it yet (the folder's lock is held); a file
    // system without locks leaves it untaken.
    if (folder->stagingFd < 0 || (flock(folder->stagingFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
      const int saved = errno;
      if (folder->stagingFd >= 0) close(folder->stagingFd);
      folder->stagingFd = -1;
      unlinkat(folder->fd, name, AT_REMOVEDIR);
      errno = saved;
      return false;
    }
    folder->stagingName = name;
    return true;
  }
  errno = EEXIST;
  return false;
}

void EmptyStagingFolder(OsExportFolder* folder) {
  for (const std::string& name : FolderNames(folder->stagingFd)) unlinkat(folder->stagingFd, name.c_str(), 0);
}

}  // namespace

OsExportFolder* OsOpenExportFolder(const char* path, const char* subfolder, bool* refusedLink) {
  if (refusedLink != nullptr) *refusedLink = false;
  const std::string where = path != nullptr && path[0] != '\0' ? path : ".";
  int fd = OpenFolderAt(AT_FDCWD, where.c_str(), true);
  if (fd < 0) return nullptr;
  auto* folder = new OsExportFolder;
  folder->path = where;
  if (subfolder != nullptr && subfolder[0] != '\0') {
    const bool made = mkdirat(fd, subfolder, 0777) == 0;
    if (!made && errno != EEXIST) {
      close(fd);
      delete folder;
      return nullptr;
    }
    const int inner = OpenFolderAt(fd, subfolder, false);
    const int saved = errno;
    struct stat st;
    if (inner < 0 && refusedLink != nullptr && fstatat(fd, subfolder, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      *refusedLink = true;
    if (inner < 0) {
      close(fd);
      delete folder;
      errno = saved;
      return nullptr;
    }
    if (made) {
      folder->parentFd = fd;
      folder->madeName = subfolder;
    } else {
      close(fd);
    }
    fd = inner;
    folder->path += std::string(folder->path.back() == '/' ? "" : "/") + subfolder;
  }
  folder->fd = fd;
  return folder;
}

void OsCloseExportFolder(OsExportFolder* folder, bool keepStaging, bool removeIfMade) {
  if (folder == nullptr) return;
  if (folder->stagingFd >= 0) {
    // Removed before its lock goes with the descriptor: no other run takes
    // it for a left one meanwhile.
    if (!keepStaging) {
      EmptyStagingFolder(folder);
      unlinkat(folder->fd, folder->stagingName.c_str(), AT_REMOVEDIR);
    }
    close(folder->stagingFd);
  }
  OsUnlockExportFolder(folder);
  close(folder->fd);
  if (folder->parentFd >= 0) {
    if (removeIfMade && !keepStaging) unlinkat(folder->parentFd, folder->madeName.c_str(), AT_REMOVEDIR);
    close(folder->parentFd);
  }
  delete folder;
}

std::string OsExportStagingPath(const OsExportFolder* folder) {
  if (folder == nullptr || folder->stagingName.empty()) return {};
  return folder->path + (folder->path.back() == '/' ? "" : "/") + folder->stagingName;
}

OsFile OsCreateStagedFile(OsExportFolder* folder, const char* staged, const char* target) {
  if (folder == nullptr || folder->stagingFd < 0) {
    errno = ENOENT;
    return kInvalidOsFile;
  }
  int fd;
  do {
    fd = openat(folder->stagingFd, staged, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidOsFile;
  mode_t mode = NewFileMode();
  struct stat st;
  // A link planted at the target is replaced, not followed: its own mode is not asked.
  if (fstatat(folder->fd, target, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  if (fchmod(fd, mode) != 0) {
    const int saved = errno;
    close(fd);
    unlinkat(folder->stagingFd, staged, 0);
    errno = saved;
    return kInvalidOsFile;
  }
  return OsFile(fd);
}

void OsRemoveStagedFile(OsExportFolder* folder, const char* staged) {
  if (folder != nullptr && folder->stagingFd >= 0) unlinkat(folder->stagingFd, staged, 0);
}

bool OsKeepTarget(OsExportFolder* folder, const char* target, const char* kept, bool secondName, OsKeptTarget* how) {
  *how = OsKeptTarget::NoFile;
  struct stat st;
  if (fstatat(folder->fd, target, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!MakeStagingFolder(folder)) return false;
  // A second name inside the staging folder: the target stays where it is
  // until the new file replaces it in one step. Where that is not allowed
  // (a file system without hard links, a file of another user), the file
  // moves into the staging folder for the time of the commit.
  if (secondName && linkat(folder->fd, target, folder->stagingFd, kept, 0) == 0) {
    *how = OsKeptTarget::SecondName;
    return true;
  }
  if (renameat(folder->fd, target, folder->stagingFd, kept) == 0) {
    *how = OsKeptTarget::Moved;
    return true;
  }
  return false;
}

bool OsPlaceStagedFile(OsExportFolder* folder, const char* staged, const char* target, bool mayReplace) {
  if (mayReplace) return renameat(folder->stagingFd, staged, folder->fd, target) == 0;
  if (renameat2(folder->stagingFd, staged, folder->fd, target, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a new name never replaces one.
  if (linkat(folder->stagingFd, staged, folder->fd, target, 0) != 0) return false;
  unlinkat(folder->stagingFd, staged, 0);
  return true;
}

bool OsRestoreKeptFile(OsExportFolder* folder, const char* kept, const char* target) {
  return renameat(folder->stagingFd, kept, folder->fd, target) == 0;
}

bool OsRemoveTarget(OsExportFolder* folder, const char* target) { return unlinkat(folder->fd, target, 0) == 0; }

bool OsFileIdentityOf(const char* path, OsFileIdentity* identity) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  *identity = OsFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

bool OsTargetIdentity(OsExportFolder* folder, const char* target, OsFileIdentity* identity) {
  struct stat st;
  if (folder == nullptr || fstatat(folder->fd, target, &st, 0) != 0) return false;
  *identity = OsFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

void OsSyncExportFolder(OsExportFolder* folder) {
  if (folder != nullptr) fsync(folder->fd);
}

bool OsTargetId(OsExportFolder* folder, const char* target, OsFileId* id) { return IdAt(folder->fd, target, id); }

bool OsStagedId(OsExportFolder* folder, const char* staged, OsFileId* id) {
  return IdAt(folder->stagingFd, staged, id);
}

OsFileId OsExportFolderId(const OsExportFolder* folder) {
  struct stat st;
  return fstat(folder->fd, &st) == 0 ? IdOf(st) : OsFileId{};
}

std::string OsExportFolderAbsolutePath(const OsExportFolder* folder) {
  char* resolved = realpath(folder->path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string path = resolved;
  std::free(resolved);
  return path;
}

std::string OsExportStagingName(const OsExportFolder* folder) { return folder->stagingName; }

bool OsMakeStagingFolder(OsExportFolder* folder) { return folder != nullptr && MakeStagingFolder(folder); }

bool OsWriteStagingRecord(OsExportFolder* folder, const char* name, const std::string& bytes) {
  if (folder->stagingFd < 0) {
    errno = ENOENT;
    return false;
  }
  const std::string temporary = std::string(name) + ".new";
  int fd;
  do {
    fd = openat(folder->stagingFd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && OsFlushFileToDisk(OsFile(fd));
  const int saved = errno;
  close(fd);
  if (!written || renameat(folder->stagingFd, temporary.c_str(), folder->stagingFd, name) != 0) {
    const int failed = written ? errno : saved;
    unlinkat(folder->stagingFd, temporary.c_str(), 0);
    errno = failed;
    return false;
  }
  return fsync(folder->stagingFd) == 0 || errno == EINVAL;
}

OsRecord OsReadStagingRecord(OsExportFolder* folder, const char* name, size_t limit, std::string* bytes) {
  bytes->clear();
  if (folder->stagingFd < 0) return OsRecord::Missing;
  int fd;
  do {
    // Not a link, and never waiting on a pipe planted there.
    fd = openat(folder->stagingFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? OsRecord::Missing : (errno == ELOOP ? OsRecord::NotPlain : OsRecord::Failed);
  struct stat st;
  OsRecord result = OsRecord::Read;
  if (fstat(fd, &st) != 0) {
    result = OsRecord::Failed;
  } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    result = OsRecord::NotPlain;
  } else if (uint64_t(st.st_size) > limit) {
    result = OsRecord::TooLarge;
  }
  char chunk[4096];
  while (result == OsRecord::Read) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = OsRecord::Failed;
    if (n <= 0) break;
    // It may grow while it is read.
    if (bytes->size() + size_t(n) > limit) result = OsRecord::TooLarge;
    else bytes->append(chunk, size_t(n));
  }
  close(fd);
  if (result != OsRecord::Read) bytes->clear();
  return result;
}

std::vector<std::string> OsStagingEntries(OsExportFolder* folder) {
  return folder->stagingFd >= 0 ? FolderNames(folder->stagingFd) : std::vector<std::string>{};
}

bool OsLockExportFolder(OsExportFolder* folder, int32_t waitMilliseconds) {
  if (folder->locked) return true;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (flock(folder->fd, LOCK_EX | LOCK_NB) == 0) {
      folder->locked = true;
      return true;
    }
    if (errno == EINTR) continue;
    // A file system without locks: nothing to wait for.
    if (errno != EWOULDBLOCK) return true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t waited = (int64_t(now.tv_sec) - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= waitMilliseconds) {
      errno = EWOULDBLOCK;
      return false;
    }
    timespec pause{0, 20000000};
    nanosleep(&pause, nullptr);
  }
}

void OsUnlockExportFolder(OsExportFolder* folder) {
  if (folder == nullptr || !folder->locked) return;
  flock(folder->fd, LOCK_UN);
  folder->locked = false;
}

std::vector<std::string> OsStagingCandidates(OsExportFolder* folder) {
  std::vector<std::string> found;
  for (const std::string& name : FolderNames(folder->fd)) {
    struct stat st;
    if (name.rfind(kStagingPrefix, 0) == 0 && fstatat(folder->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
      found.push_back(name);
  }
  return found;
}

OsExportFolder* OsClaimLeftStaging(OsExportFolder* folder, const char* name, OsClaim* claim) {
  *claim = OsClaim::Missing;
  const int staging = OpenFolderAt(folder->fd, name, false);
  if (staging < 0) {
    if (errno != ENOENT) *claim = errno == ELOOP || errno == ENOTDIR ? OsClaim::Exposed : OsClaim::Busy;
    return nullptr;
  }
  // Made by this user, with mode 0700: a folder that others may write in is
  // none that this program made.
  struct stat st;
  const bool known = fstat(staging, &st) == 0;
  if (!known || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    *claim = known && st.st_uid != geteuid() ? OsClaim::Foreign : (known ? OsClaim::Exposed : OsClaim::Busy);
    close(staging);
    return nullptr;
  }
  // The lock of a run that still lives, or of another run recovering it.
  if (flock(staging, LOCK_EX | LOCK_NB) != 0) {
    *claim = OsClaim::Busy;
    close(staging);
    return nullptr;
  }
  const int fd = fcntl(folder->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    *claim = OsClaim::Busy;
    close(staging);
    return nullptr;
  }
  auto* claimed = new OsExportFolder;
  claimed->fd = fd;
  claimed->stagingFd = staging;
  claimed->path = folder->path;
  claimed->stagingName = name;
  *claim = OsClaim::Claimed;
  return claimed;
}

OsExportFolder* OsOpenSubfolderOf(OsExportFolder* folder, const char* name) {
  const int fd = OpenFolderAt(folder->fd, name, false);
  if (fd < 0) return nullptr;
  auto* inner = new OsExportFolder;
  inner->fd = fd;
  inner->path = folder->path + (folder->path.back() == '/' ? "" : "/") + name;
  return inner;
}

bool OsFlushFileToDisk(OsFile file) {
  if (file == kInvalidOsFile) return false;
  int result;
  do {
    result = fsync(int(file));
  } while (result != 0 && errno == EINTR);
  // File systems that cannot sync (EINVAL) have stored what write() took.
  return result == 0 || errno == EINVAL;
}

std::string OsLastErrorText() { return std::strerror(errno); }
