// The journal of a commit of export files (export/export_files.h), and the
// recovery of a commit that a run killed in its middle left behind.
//
// Before a commit changes its first target it writes the journal into each
// of its staging folders: every folder of the set (absolute path, identity,
// staging folder) and every target with its staged and kept names and the
// identities of its new file and of the file that stood there. A later run
// needs nothing else: the file system tells how far the commit came. It was
// complete when every target holds its new file and every removed target
// lost its old one; else each target is put back (its old file out of the
// staging folder, or our new file removed where there was none), and a
// target that now holds a file of someone else's is left alone, with the
// staging folder that keeps its old file. Each step can be cut short and
// done again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export_files.h"

constexpr char kCommitJournalName[] = "journal";

struct JournalFolder {
  std::string path;     // absolute
  OsFileId id;          // the folder itself
  std::string staging;  // its staging folder's name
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
  std::vector<JournalFolder> folders;
  std::vector<JournalEntry> entries;
};

std::string CommitJournalText(const CommitJournal& journal);
// False when the text is not a whole journal of a known version.
bool ParseCommitJournal(const std::string& text, CommitJournal* journal);

// Recovers every commit left in the open folder (see RecoverInterruptedCommits
// in export/export_files.h); with `unjournalledToo` the staging folders left
// before any commit began (only new files in them) go as well. `step`
// (when given) is called before each change.
std::vector<std::string> RecoverLeftCommits(OsExportFolder* folder, bool unjournalledToo, void (*step)());
