// The journal of a commit of export files (export/export_files.h), and the
// recovery of a commit that a run killed in its middle left behind.
//
// Before a commit changes its first target it writes the journal into each
// of its staging folders: every folder of the set (its identity, its
// staging folder, and for a folder of the export's own its name in the
// folder it is in) and every target with its staged and kept names and the
// identities and content stamps of its new file and of the file that stood
// there. A later run needs nothing else: the file system tells how far the
// commit came. It was complete when every target holds its new file and
// every removed target lost its old one; else each target is put back (its
// old file out of the staging folder, or our new file removed where there
// was none). A target that holds a file the commit did not write, or its
// new file changed since, stays as it is, and the old file is kept beside
// it. Each step can be cut short and done again.
//
// A journal is a file in a hidden folder of the user's folder, and a folder
// unpacked from an archive can carry one: it is trusted in nothing. Its
// names are single plain entries of the folders it names, and only the
// names this program writes there; its folders are found among those the
// run writes into (or as a plain subfolder of one), never by a path; the
// staging folder and the journal must be this user's, writable by nobody
// else, not links; and a journal beyond what any commit writes is not
// read. A set that reaches a folder this run does not write into is left
// alone, with a note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export_files.h"

constexpr char kCommitJournalName[] = "journal";

// The bounds of a commit: no set writes beyond them (export/export_files.cpp
// refuses it), so that a journal beyond them is none that this program
// wrote. A name is one entry of a folder; a path only goes into the notes.
constexpr size_t kMaxCommitFolders = 64;
constexpr size_t kMaxCommitFiles = 10000;
constexpr size_t kMaxJournalName = 260;
constexpr size_t kMaxJournalPath = 4096;
// Every byte of a name may take three in the journal (%XX); a line's
// keyword, numbers and spaces take less than this.
constexpr size_t kJournalLineExtra = 256;
constexpr size_t kMaxJournalBytes =
    kJournalLineExtra + kMaxCommitFolders * (3 * (kMaxJournalPath + kMaxJournalName) + kJournalLineExtra) +
    kMaxCommitFiles * (3 * kMaxJournalName + kJournalLineExtra);

struct JournalFolder {
  OsFileId id;          // the folder itself
  std::string staging;  // its staging folder's name
  int32_t parent = -1;  // a folder of the export's own: the journal's folder it is in
  std::string name;     // and its name there
  std::string path;     // absolute, for the notes alone
};

struct JournalEntry {
  int32_t folder = 0;  // in the journal's folders
  std::string name;    // the target's name in its folder
  std::string staged;  // the new file in the staging folder (empty for a removal)
  std::string kept;    // the old file's name there
  bool removal = false;
  OsFileId newId;
  OsFileId oldId;  // none when no file stood at the target
};

struct CommitJournal {
  // 1: identities alone (an earlier program's); 2: with content stamps and
  // the folders of the export's own.
  int32_t version = 2;
  std::vector<JournalFolder> folders;
  std::vector<JournalEntry> entries;
};

// Whether `name` is one this program gives a staging folder.
bool IsStagingFolderName(const std::string& name);
// Whether `name` may be a target of a commit: one plain entry of its folder
// (not empty, no separator, not "." or "..", no NUL, not a staging folder's).
bool IsPlainTargetName(const std::string& name);

std::string CommitJournalText(const CommitJournal& journal);
// False when the text is not a whole journal of a known version within the
// bounds, or names what no commit of this program writes; *reason (when
// given) then says what, in words.
bool ParseCommitJournal(const std::string& text, CommitJournal* journal, std::string* reason = nullptr);

struct RecoveryReport {
  std::vector<std::string> notes;  // what was done, one sentence for the user each
  std::string busy;  // not empty: a folder whose lock could not be taken in time, in words
};

// Recovers every commit left in the open folders, each a folder the run
// writes into (see RecoverInterruptedCommits in export/export_files.h),
// with their locks held; with `unjournalledToo` the staging folders left
// before any commit began (only new files in them) go as well. `step`
// (when given) is called before each change. A staging folder left alone
// (and named) once is not read again by this process.
RecoveryReport RecoverLeftCommits(const std::vector<OsExportFolder*>& folders, bool unjournalledToo, void (*step)(),
                                  int32_t waitMilliseconds);
