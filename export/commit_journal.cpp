#include "export/commit_journal.h"

#include <cstdlib>

namespace {

constexpr char kJournalHeader[] = "orbalix commit journal 1";
constexpr char kJournalEnd[] = "end";
constexpr char kNoFile[] = "none";

// A name as one word of a journal line: spaces, line ends, '%' and bytes
// outside plain ASCII as %XX; "-" for the empty name.
std::string Word(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  if (text.empty()) return "-";
  if (text == "-") return "%2D";
  std::string word;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == '%' || byte >= 0x7f) {
      word += '%';
      word += kHex[byte >> 4];
      word += kHex[byte & 15];
    } else {
      word += c;
    }
  }
  return word;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromWord(const std::string& word, std::string* text) {
  text->clear();
  if (word == "-") return true;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      *text += word[i];
      continue;
    }
    if (i + 2 >= word.size()) return false;
    const int high = HexDigit(word[i + 1]), low = HexDigit(word[i + 2]);
    if (high < 0 || low < 0) return false;
    *text += char(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string IdWord(const OsFileId& id) {
  return id.exists ? std::to_string(id.volume) + "." + std::to_string(id.file) : kNoFile;
}

bool Number(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  char* end = nullptr;
  *value = std::strtoull(text.c_str(), &end, 10);
  return end == text.c_str() + text.size() && text[0] >= '0' && text[0] <= '9';
}

bool FromIdWord(const std::string& word, OsFileId* id) {
  *id = OsFileId{};
  if (word == kNoFile) return true;
  const size_t dot = word.find('.');
  if (dot == std::string::npos) return false;
  id->exists = true;
  return Number(word.substr(0, dot), &id->volume) && Number(word.substr(dot + 1), &id->file);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The line's words after its keyword; false when it is not `count` of them.
bool LineWords(const std::string& line, const char* keyword, size_t count, std::vector<std::string>* words) {
  *words = Split(line, ' ');
  if (words->size() != count + 1 || (*words)[0] != keyword) return false;
  words->erase(words->begin());
  return true;
}

bool ParseFolder(const std::string& line, JournalFolder* folder) {
  std::vector<std::string> w;
  return LineWords(line, "folder", 3, &w) && FromIdWord(w[0], &folder->id) && FromWord(w[1], &folder->staging) &&
         FromWord(w[2], &folder->path) && folder->id.exists && !folder->staging.empty() && !folder->path.empty();
}

bool ParseEntry(const std::string& line, size_t folders, JournalEntry* entry) {
  std::vector<std::string> w;
  uint64_t folder = 0;
  if (!LineWords(line, "file", 7, &w) || !Number(w[0], &folder) || folder >= folders) return false;
  entry->folder = int32_t(folder);
  if (w[1] != "new" && w[1] != "removal") return false;
  entry->removal = w[1] == "removal";
  return FromIdWord(w[2], &entry->newId) && FromIdWord(w[3], &entry->oldId) && FromWord(w[4], &entry->name) &&
         FromWord(w[5], &entry->staged) && FromWord(w[6], &entry->kept) && !entry->name.empty() &&
         !entry->kept.empty() && (entry->removal || (entry->newId.exists && !entry->staged.empty()));
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : std::string(1, OsPathSeparator())) + name;
}

// "a, b and c"
std::string ListOf(const std::vector<std::string>& names) {
  std::string text;
  for (size_t k = 0; k < names.size(); ++k)
    text += (k == 0 ? "" : (k + 1 == names.size() ? " and " : ", ")) + names[k];
  return text;
}

// The folders of a left set as this run holds them: each opened, with its
// staging folder claimed unless it is gone already.
struct HeldFolder {
  OsExportFolder* os = nullptr;
  bool staging = false;
  bool keep = false;  // the staging folder stays (it keeps a file a target could not take back)
};

struct Recovery {
  const CommitJournal* journal = nullptr;
  std::vector<HeldFolder> folders;
  void (*step)() = nullptr;
  std::vector<std::string>* notes = nullptr;
  std::string where;  // the folder the set was found in, for the notes

  void Step() const {
    if (step != nullptr) step();
  }
  std::string TargetPath(const JournalEntry& entry) const {
    return Joined(journal->folders[size_t(entry.folder)].path, entry.name);
  }
  std::string KeptPath(const JournalEntry& entry) const {
    const JournalFolder& folder = journal->folders[size_t(entry.folder)];
    return Joined(Joined(folder.path, folder.staging), entry.kept);
  }
};

void ReleaseAll(std::vector<HeldFolder>* folders, bool keep) {
  for (HeldFolder& folder : *folders) {
    if (folder.os != nullptr) OsCloseExportFolder(folder.os, keep || folder.keep, false);
    folder.os = nullptr;
  }
}

// Whether what stands at each target shows the whole commit done.
bool CommitWasComplete(const Recovery& recovery) {
  for (const JournalEntry& entry : recovery.journal->entries) {
    OsFileId target;
    if (!OsTargetId(recovery.folders[size_t(entry.folder)].os, entry.name.c_str(), &target)) return false;
    if (entry.removal ? SameOsFile(target, entry.oldId) : !SameOsFile(target, entry.newId)) return false;
  }
  return true;
}

// Puts one target back as it was before the commit.
void RollBackEntry(Recovery* recovery, const JournalEntry& entry) {
  HeldFolder& folder = recovery->folders[size_t(entry.folder)];
  OsFileId target, kept;
  if (!OsTargetId(folder.os, entry.name.c_str(), &target)) {
    recovery->notes->push_back(recovery->TargetPath(entry) + ": cannot be checked (" + OsLastErrorText() +
                               "); the commit's files are left as they are");
    folder.keep = true;
    return;
  }
  if (folder.staging) OsStagedId(folder.os, entry.kept.c_str(), &kept);
  const bool holdsNew = !entry.removal && SameOsFile(target, entry.newId);
  if (kept.exists) {
    if (SameOsFile(target, kept)) return;  // still in place; its second name goes with the staging folder
    if (target.exists && !holdsNew) {
      recovery->notes->push_back(recovery->TargetPath(entry) +
                                 ": holds a file that the interrupted commit did not write; the older file is kept as " +
                                 recovery->KeptPath(entry));
      folder.keep = true;
      return;
    }
    recovery->Step();
    // Over our new file, or where none stands: never over someone else's.
    if (!OsPlaceStagedFile(folder.os, entry.kept.c_str(), entry.name.c_str(), holdsNew)) {
      recovery->notes->push_back(recovery->TargetPath(entry) + ": the older file cannot be put back (" +
                                 OsLastErrorText() + "); it is kept as " + recovery->KeptPath(entry));
      folder.keep = true;
    }
    return;
  }
  if (!holdsNew) return;
  if (entry.oldId.exists) {
    recovery->notes->push_back(recovery->TargetPath(entry) +
                               ": the older file is no longer in the staging folder; the new one stays");
    return;
  }
  recovery->Step();
  if (!OsRemoveTarget(folder.os, entry.name.c_str())) {
    recovery->notes->push_back(recovery->TargetPath(entry) + ": the new file cannot be removed (" +
                               OsLastErrorText() + ")");
  }
}

// Removes what the commit left in the staging folders, the journal last, so
// that a staging folder cut short here still tells what it was.
void ClearStagingFolders(Recovery* recovery) {
  for (size_t k = 0; k < recovery->folders.size(); ++k) {
    HeldFolder& folder = recovery->folders[k];
    if (!folder.staging || folder.keep) continue;
    recovery->Step();
    for (const JournalEntry& entry : recovery->journal->entries) {
      if (size_t(entry.folder) != k) continue;
      if (!entry.staged.empty()) OsRemoveStagedFile(folder.os, entry.staged.c_str());
      OsRemoveStagedFile(folder.os, entry.kept.c_str());
    }
  }
}

// Makes the set of `journal` whole (the folders are held) and says what it did.
void Settle(Recovery* recovery) {
  const CommitJournal& journal = *recovery->journal;
  const bool complete = CommitWasComplete(*recovery);
  if (!complete) {
    for (size_t k = journal.entries.size(); k-- > 0;) RollBackEntry(recovery, journal.entries[k]);
    // The targets put back last before their journal goes.
    for (HeldFolder& folder : recovery->folders) OsSyncExportFolder(folder.os);
  }
  ClearStagingFolders(recovery);
  std::vector<std::string> names;
  for (const JournalEntry& entry : journal.entries) {
    const std::string& folder = journal.folders[size_t(entry.folder)].path;
    names.push_back(folder == recovery->where ? entry.name : recovery->TargetPath(entry));
  }
  recovery->notes->push_back(recovery->where +
                             (complete ? ": finished an interrupted commit of " + ListOf(names) +
                                             " (every new file was in place)"
                                       : ": rolled back an interrupted commit of " + ListOf(names) +
                                             " (the files are as they were before it)"));
  ReleaseAll(&recovery->folders, false);
}

// A left staging folder without a journal: no target was changed yet. Only
// new files: it goes. An old file without a journal was left by a run of an
// older program, whose file the user may still want: it stays.
void RemoveWithoutJournal(OsExportFolder* claimed) {
  bool onlyNew = true;
  const std::string temporary = std::string(kCommitJournalName) + ".new";
  for (const std::string& entry : OsStagingEntries(claimed))
    onlyNew = onlyNew && (entry.rfind("new-", 0) == 0 || entry == temporary);
  OsCloseExportFolder(claimed, !onlyNew, false);
}

void RecoverStaging(OsExportFolder* here, const std::string& name, bool unjournalledToo, void (*step)(),
                    std::vector<std::string>* notes) {
  OsClaim claim = OsClaim::Busy;
  OsExportFolder* first = OsClaimLeftStaging(here, name.c_str(), &claim);
  if (first == nullptr) return;
  std::string text;
  if (!OsReadStagingRecord(first, kCommitJournalName, &text)) {
    if (unjournalledToo) {
      RemoveWithoutJournal(first);
    } else {
      OsCloseExportFolder(first, true, false);
    }
    return;
  }
  const std::string where = OsExportFolderAbsolutePath(first);
  CommitJournal journal;
  const OsFileId hereId = OsExportFolderId(first);
  size_t self = 0;
  bool found = false;
  if (ParseCommitJournal(text, &journal)) {
    for (size_t k = 0; k < journal.folders.size() && !found; ++k) {
      found = journal.folders[k].staging == name && SameOsFile(journal.folders[k].id, hereId);
      if (found) self = k;
    }
  }
  if (!found) {
    notes->push_back(Joined(where, name) + ": the journal of an interrupted commit cannot be read; left as it is");
    OsCloseExportFolder(first, true, false);
    return;
  }
  Recovery recovery;
  recovery.journal = &journal;
  recovery.step = step;
  recovery.notes = notes;
  recovery.where = journal.folders[self].path;
  recovery.folders.resize(journal.folders.size());
  recovery.folders[self] = HeldFolder{first, true, false};
  for (size_t k = 0; k < journal.folders.size(); ++k) {
    if (k == self) continue;
    const JournalFolder& other = journal.folders[k];
    OsExportFolder* opened = OsOpenExportFolder(other.path.c_str(), nullptr, nullptr);
    if (opened == nullptr || !SameOsFile(OsExportFolderId(opened), other.id)) {
      if (opened != nullptr) OsCloseExportFolder(opened, true, false);
      notes->push_back(recovery.where + ": an interrupted commit there also wrote into " + other.path +
                       ", which cannot be reached now; its files are left as they are");
      ReleaseAll(&recovery.folders, true);
      return;
    }
    OsExportFolder* claimed = OsClaimLeftStaging(opened, other.staging.c_str(), &claim);
    if (claim == OsClaim::Busy) {
      // Another run recovers it now.
      OsCloseExportFolder(opened, true, false);
      ReleaseAll(&recovery.folders, true);
      return;
    }
    if (claimed != nullptr) {
      OsCloseExportFolder(opened, true, false);
      recovery.folders[k] = HeldFolder{claimed, true, false};
    } else {
      // Cleared already by a recovery cut short: its targets are settled.
      recovery.folders[k] = HeldFolder{opened, false, false};
    }
  }
  Settle(&recovery);
}

}  // namespace

std::string CommitJournalText(const CommitJournal& journal) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (const JournalFolder& folder : journal.folders)
    text += "folder " + IdWord(folder.id) + " " + Word(folder.staging) + " " + Word(folder.path) + "\n";
  for (const JournalEntry& entry : journal.entries) {
    text += "file " + std::to_string(entry.folder) + (entry.removal ? " removal " : " new ") + IdWord(entry.newId) +
            " " + IdWord(entry.oldId) + " " + Word(entry.name) + " " + Word(entry.staged) + " " + Word(entry.kept) +
            "\n";
  }
  return text + kJournalEnd + "\n";
}

bool ParseCommitJournal(const std::string& text, CommitJournal* journal) {
  *journal = CommitJournal{};
  std::vector<std::string> lines = Split(text, '\n');
  // A whole journal ends with "end" and a line end.
  if (lines.size() < 3 || lines[0] != kJournalHeader || !lines.back().empty() || lines[lines.size() - 2] != kJournalEnd)
    return false;
  lines.resize(lines.size() - 2);
  for (size_t k = 1; k < lines.size(); ++k) {
    if (lines[k].rfind("folder ", 0) == 0) {
      if (!journal->entries.empty()) return false;
      JournalFolder folder;
      if (!ParseFolder(lines[k], &folder)) return false;
      journal->folders.push_back(folder);
    } else {
      JournalEntry entry;
      if (!ParseEntry(lines[k], journal->folders.size(), &entry)) return false;
      journal->entries.push_back(entry);
    }
  }
  return !journal->folders.empty();
}

std::vector<std::string> RecoverLeftCommits(OsExportFolder* folder, bool unjournalledToo, void (*step)()) {
  std::vector<std::string> notes;
  if (folder == nullptr) return notes;
  for (const std::string& name : OsLeftStagingFolders(folder))
    RecoverStaging(folder, name, unjournalledToo, step, &notes);
  return notes;
}
