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

// Creates the new file `staged` in the staging folder (made at the first
// call) for the target `target` of the folder, with the target's
// permissions. Invalid when it cannot be made.
OsFile OsCreateStagedFile(OsExportFolder* folder, const char* staged, const char* target);
// Removes a staged file.
void OsRemoveStagedFile(OsExportFolder* folder, const char* staged);

// How the file at a target was kept for the commit.
enum class OsKeptTarget { NoFile, SecondName, Moved };
// Keeps the file at `target` in the staging folder as `kept`. False when
// a folder stands at the target or the file cannot be kept. Without
// `secondName` the file is moved there (a test's way to the path taken
// where a second name is refused).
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
// finish or undo a commit that was cut short: which file is which, and where
// the set's folders and staging folders are.
struct OsFileId {
  bool exists = false;  // false: no file has that name
  uint64_t volume = 0;
  uint64_t file = 0;
};
inline bool SameOsFile(const OsFileId& a, const OsFileId& b) {
  return a.exists && b.exists && a.volume == b.volume && a.file == b.file;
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
// Makes the staging folder (when not made yet).
bool OsMakeStagingFolder(OsExportFolder* folder);
// Writes `bytes` as the staging folder's file `name`, whole or not at all:
// under a temporary name, forced to the disk and renamed into place, the
// staging folder forced to the disk too.
bool OsWriteStagingRecord(OsExportFolder* folder, const char* name, const std::string& bytes);
bool OsReadStagingRecord(OsExportFolder* folder, const char* name, std::string* bytes);
// The names in the staging folder.
std::vector<std::string> OsStagingEntries(OsExportFolder* folder);

// The staging folders in the folder that runs now gone left behind.
std::vector<std::string> OsLeftStagingFolders(OsExportFolder* folder);
// Takes the left staging folder `name` of the folder for this run: a second
// handle of the folder whose staging folder it is, held (locked) until it
// is closed. Missing when no such folder is there; Busy when it is not
// one of this user's left staging folders, or another run holds it.
enum class OsClaim { Claimed, Missing, Busy };
OsExportFolder* OsClaimLeftStaging(OsExportFolder* folder, const char* name, OsClaim* claim);

// Forces the written bytes to the disk; false when the system reports that
// they could not be stored.
bool OsFlushFileToDisk(OsFile file);

// The reason of the last failed system call, in words.
std::string OsLastErrorText();
