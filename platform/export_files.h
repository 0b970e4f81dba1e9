// What the export writers need of the operating system to put a set of
// files in place together. Each folder an export writes into is opened once
// (OsOpenExportFolder); the new files are written in a private staging
// folder made inside it, and at the commit the file each one replaces is
// first kept in the staging folder (as a second name of the same file where
// the system allows it, else moved there), then the new files are moved into
// place; a step that fails puts the kept files back. Every step names files
// relative to the opened folder and never follows a link that stands at a
// target or where a folder of the export's own is made. A written document
// is the user's: it gets the permissions of the file it replaces, or those
// of a new file in its folder. One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/settings_os.h"

struct OsExportFolder;

// Opens the folder `path` (empty: the current folder), following links in
// the path the user gave; with `subfolder` the folder of that name inside
// it, made when missing, and refused when a link stands there. Null when it
// cannot be opened; *refusedLink tells whether a link was the reason.
OsExportFolder* OsOpenExportFolder(const char* path, const char* subfolder, bool* refusedLink);
// Closes the folder and removes its staging folder with whatever is left in
// it, unless `keepStaging` (a kept file could not be put back: it waits
// there). With `removeIfMade` a subfolder that the open made goes again
// when it is empty.
void OsCloseExportFolder(OsExportFolder* folder, bool keepStaging, bool removeIfMade);
// The staging folder's path once it is made (empty before), for a cleanup
// that cannot wait for the program.
std::string OsExportStagingPath(const OsExportFolder* folder);

// Creates the new file `staged` in the staging folder (OsMakeStagingFolder
// made it) for the target `target` of the folder, with the target's
// permissions. Invalid when it cannot be made.
OsFile OsCreateStagedFile(OsExportFolder* folder, const char* staged, const char* target);
// Removes a staged file.
void OsRemoveStagedFile(OsExportFolder* folder, const char* staged);

// How the file at a target was kept for the commit.
enum class OsKeptTarget { NoFile, SecondName, Moved };
// Keeps the file at `target` in the staging folder as `kept` (made when
// missing, the folder's lock held). False when a folder stands at the
// target or the file cannot be kept. Without `secondName` the file is moved
// there (a test's way to the path taken where a second name is refused).
bool OsKeepTarget(OsExportFolder* folder, const char* target, const char* kept, bool secondName, OsKeptTarget* how);
// Moves the staged file over `target` (replacing what stands there, a link
// included, unless `mayReplace` is false: then an existing target fails it).
bool OsPlaceStagedFile(OsExportFolder* folder, const char* staged, const char* target, bool mayReplace);
// Puts the kept file back at `target`.
bool OsRestoreKeptFile(OsExportFolder* folder, const char* kept, const char* target);
// Removes what stands at `target` (not through a link).
bool OsRemoveTarget(OsExportFolder* folder, const char* target);
// What tells one file from every other, whatever name or link reaches it:
// its device (volume) and its number there.
struct OsFileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
};
// The identity of the file at `path`, links followed; false when none is there.
bool OsFileIdentityOf(const char* path, OsFileIdentity* identity);
// The same for the file at `target` in the folder.
bool OsTargetIdentity(OsExportFolder* folder, const char* target, OsFileIdentity* identity);
// Makes the folder's new entries last (after the commit).
void OsSyncExportFolder(OsExportFolder* folder);

// What a commit records before it changes a target, so that a later run can
// finish or undo a commit that was cut short: which file is which, and what
// it held. The identity tells one file from every other; the content stamp
// (its size and last write) tells whether it was written to since. None of
// the commit's own steps change the stamp: a rename or a second name changes
// a file's change time, never its size or its last write.
struct OsFileId {
  bool exists = false;  // false: no file has that name
  uint64_t volume = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t written = 0;  // the last write, in nanoseconds since 1970 (100 ns steps on Windows)
};
inline bool SameOsFile(const OsFileId& a, const OsFileId& b) {
  return a.exists && b.exists && a.volume == b.volume && a.file == b.file;
}
inline bool SameOsContent(const OsFileId& a, const OsFileId& b) {
  return SameOsFile(a, b) && a.size == b.size && a.written == b.written;
}
// What stands at `target` (a link itself, not followed), and a file of the
// staging folder. False when it cannot be told (a missing name is told).
bool OsTargetId(OsExportFolder* folder, const char* target, OsFileId* id);
bool OsStagedId(OsExportFolder* folder, const char* staged, OsFileId* id);
// The folder itself, its absolute path and its staging folder's name
// (empty before it is made), for a record that another run reads.
OsFileId OsExportFolderId(const OsExportFolder* folder);
std::string OsExportFolderAbsolutePath(const OsExportFolder* folder);
std::string OsExportStagingName(const OsExportFolder* folder);
// Makes the staging folder (when not made yet) and takes its owner lock,
// which this run holds for as long as the folder is open (and the system
// drops with the process): a later run knows a left staging folder by
// that lock alone. The folder's lock must be held (OsLockExportFolder), so
// that no recovery takes the new staging folder for a left one.
bool OsMakeStagingFolder(OsExportFolder* folder);
// Writes `bytes` as the staging folder's file `name`, whole or not at all:
// under a temporary name, forced to the disk and renamed into place, the
// staging folder forced to the disk too.
bool OsWriteStagingRecord(OsExportFolder* folder, const char* name, const std::string& bytes);
// Reads the staging folder's file `name` if it is a plain file of its own
// (a regular file of one link, not a link, of this user and writable by
// nobody else) of at most `limit` bytes; the size is asked before a byte
// is read.
enum class OsRecord { Read, Missing, TooLarge, NotPlain, Failed };
OsRecord OsReadStagingRecord(OsExportFolder* folder, const char* name, size_t limit, std::string* bytes);
// The names in the staging folder.
std::vector<std::string> OsStagingEntries(OsExportFolder* folder);

// The folder's lock, which keeps the commits into one folder apart (and a
// recovery from a commit): taken within `waitMilliseconds` or not at all
// (false: another run holds it). No file is made for it in the folder.
// Where the file system has no locks, it is taken at once.
bool OsLockExportFolder(OsExportFolder* folder, int32_t waitMilliseconds);
void OsUnlockExportFolder(OsExportFolder* folder);

// The names in the folder that have a staging folder's prefix and stand
// for a folder (not a link): staging folders, left or of live runs.
std::vector<std::string> OsStagingCandidates(OsExportFolder* folder);
// Takes the staging folder `name` of the folder for this run: a second
// handle of the folder whose staging folder it is, which holds the staging
// folder's owner lock until it is closed. Missing when no such folder is
// there; Busy when its owner (or another recovery) holds the lock; Foreign
// when it is another user's; Exposed when it is this user's but a link, not
// a folder, or writable by others (no staging folder this program makes).
enum class OsClaim { Claimed, Missing, Busy, Foreign, Exposed };
OsExportFolder* OsClaimLeftStaging(OsExportFolder* folder, const char* name, OsClaim* claim);
// The folder `name` in the open folder, opened relative to it and refused
// when a link stands there or it is missing (nothing is made). Null then.
OsExportFolder* OsOpenSubfolderOf(OsExportFolder* folder, const char* name);

// Forces the written bytes to the disk; false when the system reports that
// they could not be stored.
bool OsFlushFileToDisk(OsFile file);

// The reason of the last failed system call, in words.
std::string OsLastErrorText();
