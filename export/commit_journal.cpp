#include "export/commit_journal.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kJournalHeaderPrefix[] = "orbalix commit journal ";
constexpr int32_t kOldestJournal = 1;
constexpr int32_t kJournalVersion = 2;
constexpr char kJournalEnd[] = "end";
constexpr char kNoFile[] = "none";
constexpr char kStagingPrefix[] = ".orbalix-";
constexpr char kStagedPrefix[] = "new-";
constexpr char kKeptPrefix[] = "old-";
// Beside a target that keeps a file of its own, its older file takes the
// target's name with this before the extension, numbered when taken.
constexpr char kOlderMark[] = " (older";
constexpr int kOlderNumbers = 99;

// --- the text --------------------------------------------------------------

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

bool Number(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  char* end = nullptr;
  *value = std::strtoull(text.c_str(), &end, 10);
  return end == text.c_str() + text.size();
}

bool SignedNumber(const std::string& text, int64_t* value) {
  uint64_t magnitude = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!Number(negative ? text.substr(1) : text, &magnitude) || magnitude > uint64_t(INT64_MAX)) return false;
  *value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return true;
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

// A folder's identity: "volume.file".
std::string FolderIdWord(const OsFileId& id) { return std::to_string(id.volume) + "." + std::to_string(id.file); }

bool FromFolderIdWord(const std::string& word, OsFileId* id) {
  const std::vector<std::string> parts = Split(word, '.');
  *id = OsFileId{};
  id->exists = true;
  return parts.size() == 2 && Number(parts[0], &id->volume) && Number(parts[1], &id->file);
}

// A file's identity and content stamp, "volume.file.size.written", or
// "none"; version 1 has the identity alone.
std::string FileIdWord(const OsFileId& id) {
  if (!id.exists) return kNoFile;
  return FolderIdWord(id) + "." + std::to_string(id.size) + "." + std::to_string(id.written);
}

bool FromFileIdWord(const std::string& word, int32_t version, OsFileId* id) {
  *id = OsFileId{};
  if (word == kNoFile) return true;
  const std::vector<std::string> parts = Split(word, '.');
  id->exists = true;
  if (version == 1) return parts.size() == 2 && Number(parts[0], &id->volume) && Number(parts[1], &id->file);
  return parts.size() == 4 && Number(parts[0], &id->volume) && Number(parts[1], &id->file) &&
         Number(parts[2], &id->size) && SignedNumber(parts[3], &id->written);
}

// The line's words after its keyword; false when it is not `count` of them.
bool LineWords(const std::string& line, const char* keyword, size_t count, std::vector<std::string>* words) {
  *words = Split(line, ' ');
  if (words->size() != count + 1 || (*words)[0] != keyword) return false;
  words->erase(words->begin());
  return true;
}

// "prefixN" with N a number as the program writes it (no leading zero).
bool IsNumbered(const std::string& name, const char* prefix, uint64_t* number) {
  const std::string start = prefix;
  if (name.rfind(start, 0) != 0) return false;
  const std::string digits = name.substr(start.size());
  return Number(digits, number) && (digits.size() == 1 || digits[0] != '0');
}

// Why a journal is refused, in words.
constexpr char kDamaged[] = "it is damaged or of an unknown version";
constexpr char kTooMany[] = "it names more folders or files than a commit has";
constexpr char kNotPlain[] = "it names a file or folder that is not one plain name in its folder";
constexpr char kNotOurs[] = "it names a file that this program does not write there";
constexpr char kTwice[] = "it names one folder or file twice";

bool Refuse(std::string* reason, const char* why) {
  *reason = why;
  return false;
}

bool ParseFolder(const std::string& line, int32_t version, size_t index, JournalFolder* folder, std::string* reason) {
  std::vector<std::string> w;
  std::string parent;
  const bool read = version == 1 ? LineWords(line, "folder", 3, &w) && FromWord(w[2], &folder->path)
                                 : LineWords(line, "folder", 5, &w) && FromWord(w[2], &parent) &&
                                       FromWord(w[3], &folder->name) && FromWord(w[4], &folder->path);
  if (!read || !FromFolderIdWord(w[0], &folder->id) || !FromWord(w[1], &folder->staging) || folder->path.empty())
    return Refuse(reason, kDamaged);
  if (!IsStagingFolderName(folder->staging) || folder->path.size() > kMaxJournalPath) return Refuse(reason, kNotOurs);
  if (parent.empty()) return folder->name.empty() || Refuse(reason, kDamaged);
  uint64_t number = 0;
  // A folder of the export's own follows the folder it is in.
  if (!Number(parent, &number) || number >= index) return Refuse(reason, kDamaged);
  folder->parent = int32_t(number);
  return IsPlainTargetName(folder->name) || Refuse(reason, kNotPlain);
}

bool ParseEntry(const std::string& line, int32_t version, size_t index, size_t folders, JournalEntry* entry,
                std::string* reason) {
  std::vector<std::string> w;
  uint64_t folder = 0;
  if (!LineWords(line, "file", 7, &w) || !Number(w[0], &folder) || folder >= folders ||
      (w[1] != "new" && w[1] != "removal") || !FromFileIdWord(w[2], version, &entry->newId) ||
      !FromFileIdWord(w[3], version, &entry->oldId) || !FromWord(w[4], &entry->name) ||
      !FromWord(w[5], &entry->staged) || !FromWord(w[6], &entry->kept))
    return Refuse(reason, kDamaged);
  entry->folder = int32_t(folder);
  entry->removal = w[1] == "removal";
  if (!IsPlainTargetName(entry->name)) return Refuse(reason, kNotPlain);
  // The commit keeps the old file of its k-th target as "old-k"; a removal
  // has no new file.
  uint64_t number = 0;
  if (!IsNumbered(entry->kept, kKeptPrefix, &number) || number != index) return Refuse(reason, kNotOurs);
  if (entry->removal) return (entry->staged.empty() && !entry->newId.exists) || Refuse(reason, kNotOurs);
  return (IsNumbered(entry->staged, kStagedPrefix, &number) && entry->newId.exists) || Refuse(reason, kNotOurs);
}

// No folder twice, and no target or staged file twice in one folder.
bool EachOnce(const CommitJournal& journal) {
  for (size_t a = 0; a < journal.folders.size(); ++a) {
    for (size_t b = a + 1; b < journal.folders.size(); ++b)
      if (SameOsFile(journal.folders[a].id, journal.folders[b].id)) return false;
  }
  std::vector<std::pair<int32_t, std::string>> names, staged;
  for (const JournalEntry& entry : journal.entries) {
    names.emplace_back(entry.folder, entry.name);
    if (!entry.staged.empty()) staged.emplace_back(entry.folder, entry.staged);
  }
  for (auto* list : {&names, &staged}) {
    std::sort(list->begin(), list->end());
    if (std::adjacent_find(list->begin(), list->end()) != list->end()) return false;
  }
  return true;
}

// --- the recovery ----------------------------------------------------------

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : std::string(1, OsPathSeparator())) + name;
}

// A name or path read from a journal, as the notes show it: control bytes
// as '?', so that a note is one line of plain text.
std::string Shown(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
  return shown;
}

// "a, b and c"
std::string ListOf(const std::vector<std::string>& names) {
  std::string text;
  for (size_t k = 0; k < names.size(); ++k)
    text += (k == 0 ? "" : (k + 1 == names.size() ? " and " : ", ")) + names[k];
  return text;
}

// A folder the run writes into, as the recovery holds it.
struct HeldFolder {
  OsExportFolder* os = nullptr;
  OsFileId id;
  std::string path;  // absolute, for the notes
};

// The staging folders this process has left alone, by the folder they are
// in and their name: read and named once. One left alone for a folder its
// set also wrote into is read again only by a recovery that holds it.
struct SeenStaging {
  OsFileId folder;
  std::string name;
  OsFileId wanting;
};
std::vector<SeenStaging> gLeftAlone;

bool WasLeftAlone(const std::vector<HeldFolder>& held, const OsFileId& folder, const std::string& name) {
  for (const SeenStaging& seen : gLeftAlone) {
    if (!SameOsFile(seen.folder, folder) || seen.name != name) continue;
    if (!seen.wanting.exists) return true;
    return std::none_of(held.begin(), held.end(),
                        [&](const HeldFolder& folder) { return SameOsFile(folder.id, seen.wanting); });
  }
  return false;
}

void RememberLeftAlone(const OsFileId& folder, const std::string& name, const OsFileId& wanting = {}) {
  for (SeenStaging& seen : gLeftAlone) {
    if (!SameOsFile(seen.folder, folder) || seen.name != name) continue;
    seen.wanting = wanting;
    return;
  }
  gLeftAlone.push_back({folder, name, wanting});
}

// What happened to one target of a set that is rolled back.
enum class Outcome { AsBefore, Left };

// A folder of a left set as this run holds it: its staging folder claimed
// unless it is gone already.
struct SetFolder {
  OsExportFolder* folder = nullptr;   // the folder (held by the run, or opened here)
  OsExportFolder* claimed = nullptr;  // its staging folder, claimed
  bool opened = false;                // `folder` was opened here (a folder of the export's own)
  bool keep = false;                  // the staging folder stays (it keeps a file a target could not take back)
  std::string path;
};

struct Recovery {
  const CommitJournal* journal = nullptr;
  std::vector<SetFolder> folders;
  void (*step)() = nullptr;
  std::vector<std::string>* notes = nullptr;
  size_t self = 0;  // the folder the set was found in

  void Step() const {
    if (step != nullptr) step();
  }
  std::string TargetPath(const JournalEntry& entry) const {
    return Joined(folders[size_t(entry.folder)].path, Shown(entry.name));
  }
  std::string KeptPath(const JournalEntry& entry) const {
    const JournalFolder& folder = journal->folders[size_t(entry.folder)];
    return Joined(Joined(folders[size_t(entry.folder)].path, folder.staging), entry.kept);
  }
  // A target's name in the notes: bare in the folder the set was found in.
  std::string NoteName(const JournalEntry& entry) const {
    return size_t(entry.folder) == self ? Shown(entry.name) : TargetPath(entry);
  }
};

// Closes what the recovery opened, the staging folders removed (but those
// kept, or all with `keepAll`), the folders of the export's own last.
void ReleaseAll(std::vector<SetFolder>* folders, bool keepAll) {
  for (size_t k = folders->size(); k-- > 0;) {
    SetFolder& folder = (*folders)[k];
    if (folder.claimed != nullptr) OsCloseExportFolder(folder.claimed, keepAll || folder.keep, false);
    folder.claimed = nullptr;
  }
  for (SetFolder& folder : *folders) {
    if (folder.opened) OsCloseExportFolder(folder.folder, true, false);
    folder.folder = nullptr;
    folder.opened = false;
  }
}

// Whether what stands at each target shows the whole commit done.
bool CommitWasComplete(const Recovery& recovery) {
  for (const JournalEntry& entry : recovery.journal->entries) {
    OsFileId target;
    if (!OsTargetId(recovery.folders[size_t(entry.folder)].folder, entry.name.c_str(), &target)) return false;
    if (entry.removal ? SameOsFile(target, entry.oldId) : !SameOsFile(target, entry.newId)) return false;
  }
  return true;
}

// The name beside a target for its older file: "r (older).png", then
// "r (older 2).png" and on.
std::string OlderName(const std::string& name, int number) {
  const size_t dot = name.rfind('.');
  const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stem) + kOlderMark + (number > 1 ? " " + std::to_string(number) : "") + ")" +
         name.substr(stem);
}

// Puts the kept file of `entry` beside its target, which keeps a file of
// its own (`why`); the note says where.
Outcome KeepBeside(Recovery* recovery, const JournalEntry& entry, const std::string& why) {
  SetFolder& folder = recovery->folders[size_t(entry.folder)];
  recovery->Step();
  for (int number = 1; number <= kOlderNumbers; ++number) {
    const std::string older = OlderName(entry.name, number);
    if (!IsPlainTargetName(older)) break;
    if (OsPlaceStagedFile(folder.claimed, entry.kept.c_str(), older.c_str(), false)) {
      recovery->notes->push_back(recovery->TargetPath(entry) + ": " + why +
                                 "; it stays as it is, and the file that stood there before is kept beside it as " +
                                 Shown(older));
      return Outcome::Left;
    }
    OsFileId taken;
    if (!OsTargetId(folder.folder, older.c_str(), &taken) || !taken.exists) break;
  }
  recovery->notes->push_back(recovery->TargetPath(entry) + ": " + why +
                             "; it stays as it is, and the file that stood there before is kept as " +
                             recovery->KeptPath(entry));
  folder.keep = true;
  return Outcome::Left;
}

// Puts one target back as it was before the commit.
Outcome RollBackEntry(Recovery* recovery, const JournalEntry& entry) {
  SetFolder& folder = recovery->folders[size_t(entry.folder)];
  OsFileId target, kept;
  if (!OsTargetId(folder.folder, entry.name.c_str(), &target)) {
    recovery->notes->push_back(recovery->TargetPath(entry) + ": cannot be checked (" + OsLastErrorText() +
                               "); it stays as it is, and the files the commit kept stay in " +
                               Joined(folder.path, recovery->journal->folders[size_t(entry.folder)].staging));
    folder.keep = true;
    return Outcome::Left;
  }
  // Only the very file the journal names was kept by the commit.
  if (folder.claimed != nullptr) OsStagedId(folder.claimed, entry.kept.c_str(), &kept);
  const bool keptIsOld = SameOsFile(kept, entry.oldId);
  const bool holdsNew = !entry.removal && SameOsFile(target, entry.newId);
  // An earlier program's journal has no stamp: its new file cannot be told changed.
  const bool newChanged = holdsNew && recovery->journal->version > 1 && !SameOsContent(target, entry.newId);
  if (keptIsOld) {
    // Still in place; its second name goes with the staging folder.
    if (SameOsFile(target, kept)) return Outcome::AsBefore;
    if (target.exists && !holdsNew)
      return KeepBeside(recovery, entry, "holds a file that the interrupted commit did not write");
    if (newChanged) return KeepBeside(recovery, entry, "was changed after the interrupted commit put it in place");
    recovery->Step();
    // Over our new file, or where none stands: never over someone else's.
    if (!OsPlaceStagedFile(folder.claimed, entry.kept.c_str(), entry.name.c_str(), holdsNew)) {
      recovery->notes->push_back(recovery->TargetPath(entry) + ": the file that stood there before cannot be put back (" +
                                 OsLastErrorText() + "); it is kept as " + recovery->KeptPath(entry));
      folder.keep = true;
      return Outcome::Left;
    }
    return Outcome::AsBefore;
  }
  if (!holdsNew) {
    if (SameOsFile(target, entry.oldId) || (!target.exists && !entry.oldId.exists)) return Outcome::AsBefore;
    recovery->notes->push_back(recovery->TargetPath(entry) +
                               (target.exists ? ": holds a file that the interrupted commit did not write; it stays as it is"
                                              : ": the file that stood there before is no longer in the staging folder"));
    return Outcome::Left;
  }
  if (entry.oldId.exists) {
    recovery->notes->push_back(recovery->TargetPath(entry) +
                               ": the file that stood there before is no longer in the staging folder; the new one stays");
    return Outcome::Left;
  }
  if (newChanged) {
    recovery->notes->push_back(recovery->TargetPath(entry) +
                               ": was changed after the interrupted commit put it in place; it stays as it is");
    return Outcome::Left;
  }
  recovery->Step();
  if (!OsRemoveTarget(folder.folder, entry.name.c_str())) {
    recovery->notes->push_back(recovery->TargetPath(entry) + ": the new file cannot be removed (" + OsLastErrorText() +
                               "); it stays");
    return Outcome::Left;
  }
  return Outcome::AsBefore;
}

// Removes what the commit left in the staging folders, the journal last, so
// that a staging folder cut short here still tells what it was.
void ClearStagingFolders(Recovery* recovery) {
  for (size_t k = 0; k < recovery->folders.size(); ++k) {
    SetFolder& folder = recovery->folders[k];
    if (folder.claimed == nullptr || folder.keep) continue;
    recovery->Step();
    for (const JournalEntry& entry : recovery->journal->entries) {
      if (size_t(entry.folder) != k) continue;
      if (!entry.staged.empty()) OsRemoveStagedFile(folder.claimed, entry.staged.c_str());
      OsRemoveStagedFile(folder.claimed, entry.kept.c_str());
    }
  }
}

// Makes the set of the journal whole (its folders are held) and says what it did.
void Settle(Recovery* recovery) {
  const CommitJournal& journal = *recovery->journal;
  std::vector<std::string> all, asBefore, left;
  for (const JournalEntry& entry : journal.entries) all.push_back(recovery->NoteName(entry));
  const std::string where = recovery->folders[recovery->self].path;
  if (CommitWasComplete(*recovery)) {
    ClearStagingFolders(recovery);
    recovery->notes->push_back(where + ": finished an interrupted commit of " + ListOf(all) +
                               " (every new file was in place)");
    ReleaseAll(&recovery->folders, false);
    return;
  }
  std::vector<Outcome> outcomes(journal.entries.size(), Outcome::AsBefore);
  for (size_t k = journal.entries.size(); k-- > 0;) outcomes[k] = RollBackEntry(recovery, journal.entries[k]);
  // The targets put back last before their journal goes.
  for (SetFolder& folder : recovery->folders) OsSyncExportFolder(folder.folder);
  ClearStagingFolders(recovery);
  for (size_t k = 0; k < journal.entries.size(); ++k)
    (outcomes[k] == Outcome::AsBefore ? asBefore : left).push_back(recovery->NoteName(journal.entries[k]));
  std::string note = where + ": rolled back an interrupted commit of " + ListOf(all);
  if (left.empty()) {
    note += " (the files are as they were before it)";
  } else if (asBefore.empty()) {
    note = where + ": an interrupted commit of " + ListOf(all) + " was not rolled back: every file stays as said above";
  } else {
    note += ": " + ListOf(asBefore) + (asBefore.size() == 1 ? " is" : " are") + " as before it, " + ListOf(left) +
            (left.size() == 1 ? " stays" : " stay") + " as said above";
  }
  recovery->notes->push_back(note);
  ReleaseAll(&recovery->folders, false);
}

// A left staging folder without a journal: no target was changed yet. Only
// new files: it goes. An old file without a journal was left by a run of an
// older program, whose file the user may still want: it stays.
bool OnlyNewFiles(OsExportFolder* claimed) {
  const std::string temporary = std::string(kCommitJournalName) + ".new";
  for (const std::string& entry : OsStagingEntries(claimed))
    if (entry.rfind(kStagedPrefix, 0) != 0 && entry != temporary) return false;
  return true;
}

// What a recovery needs to know of the run and says back.
struct RecoveryRun {
  std::vector<HeldFolder> held;
  bool unjournalledToo = false;
  void (*step)() = nullptr;
  int32_t wait = 0;
  RecoveryReport* report = nullptr;
};

// The journal of a claimed staging folder; false (with the note said once)
// when there is none to obey. *missing: none is there at all.
bool ReadJournal(RecoveryRun* run, const HeldFolder& held, const std::string& name, OsExportFolder* claimed,
                 std::string* text, bool* missing) {
  *missing = false;
  const std::string where = Joined(held.path, name) + ": the journal of an interrupted commit ";
  switch (OsReadStagingRecord(claimed, kCommitJournalName, kMaxJournalBytes, text)) {
    case OsRecord::Read: return true;
    case OsRecord::Missing: *missing = true; return false;
    case OsRecord::TooLarge:
      run->report->notes.push_back(where + "is larger than any commit writes; it is not obeyed or read, and the folder is "
                                           "left as it is");
      break;
    case OsRecord::NotPlain:
      run->report->notes.push_back(where + "is not a plain file of this user's (a link, a second name, or writable by "
                                           "others); it is not obeyed, and the folder is left as it is");
      break;
    case OsRecord::Failed:
      run->report->notes.push_back(where + "cannot be read (" + OsLastErrorText() + "); the folder is left as it is");
      break;
  }
  RememberLeftAlone(held.id, name);
  return false;
}

const HeldFolder* HeldWithId(const RecoveryRun& run, const OsFileId& id) {
  for (const HeldFolder& held : run.held)
    if (SameOsFile(held.id, id)) return &held;
  return nullptr;
}

// Leaves a set alone that reaches beyond the folders of this run, or whose
// other staging folders are not what its journal says: names its files and
// where their older files wait.
void LeaveSetAlone(RecoveryRun* run, Recovery* recovery, const std::string& why, const OsFileId& wanting = {}) {
  const CommitJournal& journal = *recovery->journal;
  std::vector<std::string> files, staging;
  for (const JournalEntry& entry : journal.entries) {
    const std::string& path = recovery->folders[size_t(entry.folder)].path.empty()
                                  ? journal.folders[size_t(entry.folder)].path
                                  : recovery->folders[size_t(entry.folder)].path;
    files.push_back(size_t(entry.folder) == recovery->self ? Shown(entry.name) : Joined(Shown(path), Shown(entry.name)));
  }
  for (size_t k = 0; k < journal.folders.size(); ++k) {
    const std::string& path = recovery->folders[k].path.empty() ? journal.folders[k].path : recovery->folders[k].path;
    staging.push_back(Joined(Shown(path), journal.folders[k].staging));
    RememberLeftAlone(journal.folders[k].id, journal.folders[k].staging, wanting);
  }
  run->report->notes.push_back(recovery->folders[recovery->self].path + ": an interrupted commit of " + ListOf(files) +
                               " " + why + "; its files are left as they are, the files that stood there before " +
                               "waiting in " + ListOf(staging));
  ReleaseAll(&recovery->folders, true);
}

// Finds each further folder of the set: one the run writes into, or a folder
// of the export's own in one found already, opened relative to it; and
// claims its staging folder, which must hold the same journal, or none yet
// (only new files). False (the set left alone, or busy) when one is not.
bool FindSetFolders(RecoveryRun* run, Recovery* recovery, const std::string& text) {
  const CommitJournal& journal = *recovery->journal;
  for (size_t k = 0; k < journal.folders.size(); ++k) {
    if (k == recovery->self) continue;
    const JournalFolder& wanted = journal.folders[k];
    SetFolder& folder = recovery->folders[k];
    if (const HeldFolder* held = HeldWithId(*run, wanted.id)) {
      folder.folder = held->os;
      folder.path = held->path;
    } else if (wanted.parent >= 0 && recovery->folders[size_t(wanted.parent)].folder != nullptr) {
      const SetFolder& parent = recovery->folders[size_t(wanted.parent)];
      OsExportFolder* inner = OsOpenSubfolderOf(parent.folder, wanted.name.c_str());
      if (inner != nullptr && SameOsFile(OsExportFolderId(inner), wanted.id)) {
        folder.folder = inner;
        folder.opened = true;
        folder.path = Joined(parent.path, Shown(wanted.name));
        if (!OsLockExportFolder(inner, run->wait)) {
          run->report->busy = folder.path;
          ReleaseAll(&recovery->folders, true);
          return false;
        }
      } else if (inner != nullptr) {
        OsCloseExportFolder(inner, true, false);
      }
    }
    if (folder.folder == nullptr) {
      LeaveSetAlone(run, recovery, "also wrote into " + Shown(wanted.path) + ", a folder this run does not write into",
                    wanted.id);
      return false;
    }
    OsClaim claim = OsClaim::Missing;
    folder.claimed = OsClaimLeftStaging(folder.folder, wanted.staging.c_str(), &claim);
    // Cleared already by a recovery cut short: its targets are settled.
    if (claim == OsClaim::Missing) continue;
    if (claim == OsClaim::Busy) {
      // Another run lives that holds it: not ours to settle now.
      ReleaseAll(&recovery->folders, true);
      return false;
    }
    std::string other;
    const OsRecord read = claim == OsClaim::Claimed
                              ? OsReadStagingRecord(folder.claimed, kCommitJournalName, kMaxJournalBytes, &other)
                              : OsRecord::NotPlain;
    // Killed between its journals: no target was changed yet.
    const bool notYet = read == OsRecord::Missing && OnlyNewFiles(folder.claimed);
    if (!notYet && (read != OsRecord::Read || other != text)) {
      LeaveSetAlone(run, recovery, "also wrote into " + folder.path + ", whose staging folder does not hold its journal");
      return false;
    }
  }
  return true;
}

void RecoverStaging(RecoveryRun* run, const HeldFolder& held, const std::string& name) {
  OsClaim claim = OsClaim::Busy;
  OsExportFolder* claimed = OsClaimLeftStaging(held.os, name.c_str(), &claim);
  if (claim == OsClaim::Exposed) {
    run->report->notes.push_back(Joined(held.path, name) +
                                 ": not a staging folder of this program's (a link, or writable by others); it is "
                                 "left as it is");
    RememberLeftAlone(held.id, name);
  }
  if (claimed == nullptr) return;
  std::string text;
  bool missing = false;
  if (!ReadJournal(run, held, name, claimed, &text, &missing)) {
    OsCloseExportFolder(claimed, !(missing && run->unjournalledToo && OnlyNewFiles(claimed)), false);
    return;
  }
  CommitJournal journal;
  std::string reason;
  size_t self = 0;
  bool found = false;
  if (ParseCommitJournal(text, &journal, &reason)) {
    for (size_t k = 0; k < journal.folders.size() && !found; ++k) {
      found = journal.folders[k].staging == name && SameOsFile(journal.folders[k].id, held.id);
      if (found) self = k;
    }
    if (!found) reason = "it is not this folder's";
  }
  if (!found) {
    run->report->notes.push_back(Joined(held.path, name) + ": the journal of an interrupted commit is not obeyed (" +
                                 reason + "); the folder is left as it is");
    RememberLeftAlone(held.id, name);
    OsCloseExportFolder(claimed, true, false);
    return;
  }
  Recovery recovery;
  recovery.journal = &journal;
  recovery.step = run->step;
  recovery.notes = &run->report->notes;
  recovery.self = self;
  recovery.folders.resize(journal.folders.size());
  recovery.folders[self].folder = held.os;
  recovery.folders[self].claimed = claimed;
  recovery.folders[self].path = held.path;
  if (FindSetFolders(run, &recovery, text)) Settle(&recovery);
}

}  // namespace

bool IsStagingFolderName(const std::string& name) {
  // ".orbalix-PID-XXXXXX", six hexadecimal digits (eight on Windows).
  const size_t prefix = sizeof kStagingPrefix - 1;
  const size_t dash = name.find('-', prefix);
  if (name.rfind(kStagingPrefix, 0) != 0 || dash == std::string::npos || dash == prefix || dash - prefix > 10)
    return false;
  for (size_t k = prefix; k < dash; ++k)
    if (name[k] < '0' || name[k] > '9') return false;
  const std::string tag = name.substr(dash + 1);
  if (tag.size() != 6 && tag.size() != 8) return false;
  for (const char c : tag)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsPlainTargetName(const std::string& name) {
  if (name.empty() || name.size() > kMaxJournalName || name == "." || name == ".." ||
      name.find('\0') != std::string::npos || name.find('/') != std::string::npos)
    return false;
  // Windows takes either slash, and a colon opens a file's second stream.
  if (OsPathSeparator() == '\\' && name.find_first_of("\\:") != std::string::npos) return false;
  return name.rfind(kStagingPrefix, 0) != 0;
}

std::string CommitJournalText(const CommitJournal& journal) {
  std::string text = kJournalHeaderPrefix + std::to_string(kJournalVersion) + "\n";
  for (const JournalFolder& folder : journal.folders) {
    text += "folder " + FolderIdWord(folder.id) + " " + Word(folder.staging) + " " +
            (folder.parent < 0 ? std::string("-") : std::to_string(folder.parent)) + " " + Word(folder.name) + " " +
            Word(folder.path) + "\n";
  }
  for (const JournalEntry& entry : journal.entries) {
    text += "file " + std::to_string(entry.folder) + (entry.removal ? " removal " : " new ") + FileIdWord(entry.newId) +
            " " + FileIdWord(entry.oldId) + " " + Word(entry.name) + " " + Word(entry.staged) + " " + Word(entry.kept) +
            "\n";
  }
  return text + kJournalEnd + "\n";
}

bool ParseCommitJournal(const std::string& text, CommitJournal* journal, std::string* reason) {
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  *journal = CommitJournal{};
  if (text.size() > kMaxJournalBytes) return Refuse(reason, kTooMany);
  std::vector<std::string> lines = Split(text, '\n');
  // A whole journal ends with "end" and a line end.
  const std::string header = kJournalHeaderPrefix;
  if (lines.size() < 3 || lines[0].rfind(header, 0) != 0 || !lines.back().empty() ||
      lines[lines.size() - 2] != kJournalEnd)
    return Refuse(reason, kDamaged);
  const std::string version = lines[0].substr(header.size());
  if (version.size() != 1 || version[0] - '0' < kOldestJournal || version[0] - '0' > kJournalVersion)
    return Refuse(reason, kDamaged);
  journal->version = version[0] - '0';
  lines.resize(lines.size() - 2);
  if (lines.size() - 1 > kMaxCommitFolders + kMaxCommitFiles) return Refuse(reason, kTooMany);
  for (size_t k = 1; k < lines.size(); ++k) {
    if (lines[k].rfind("folder ", 0) == 0) {
      JournalFolder folder;
      if (!journal->entries.empty()) return Refuse(reason, kDamaged);
      if (journal->folders.size() == kMaxCommitFolders) return Refuse(reason, kTooMany);
      if (!ParseFolder(lines[k], journal->version, journal->folders.size(), &folder, reason)) return false;
      journal->folders.push_back(folder);
    } else {
      JournalEntry entry;
      if (journal->entries.size() == kMaxCommitFiles) return Refuse(reason, kTooMany);
      if (!ParseEntry(lines[k], journal->version, journal->entries.size(), journal->folders.size(), &entry, reason))
        return false;
      journal->entries.push_back(entry);
    }
  }
  if (journal->folders.empty()) return Refuse(reason, kDamaged);
  return EachOnce(*journal) || Refuse(reason, kTwice);
}

RecoveryReport RecoverLeftCommits(const std::vector<OsExportFolder*>& folders, bool unjournalledToo, void (*step)(),
                                  int32_t waitMilliseconds) {
  RecoveryReport report;
  RecoveryRun run;
  run.unjournalledToo = unjournalledToo;
  run.step = step;
  run.wait = waitMilliseconds;
  run.report = &report;
  for (OsExportFolder* os : folders) {
    if (os == nullptr) continue;
    HeldFolder held{os, OsExportFolderId(os), OsExportFolderAbsolutePath(os)};
    if (held.id.exists && HeldWithId(run, held.id) == nullptr) run.held.push_back(held);
  }
  std::vector<std::pair<size_t, std::string>> candidates;
  for (size_t k = 0; k < run.held.size(); ++k) {
    for (const std::string& name : OsStagingCandidates(run.held[k].os))
      if (IsStagingFolderName(name) && !WasLeftAlone(run.held, run.held[k].id, name)) candidates.emplace_back(k, name);
  }
  if (candidates.empty()) return report;
  // The folders' locks, in one order for every run: no commit goes on in
  // them meanwhile, and no staging folder is made that is not locked yet.
  std::vector<size_t> order(run.held.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const OsFileId &x = run.held[a].id, &y = run.held[b].id;
    return x.volume != y.volume ? x.volume < y.volume : x.file < y.file;
  });
  size_t locked = 0;
  for (; locked < order.size(); ++locked) {
    if (!OsLockExportFolder(run.held[order[locked]].os, waitMilliseconds)) {
      report.busy = run.held[order[locked]].path;
      break;
    }
  }
  if (report.busy.empty()) {
    for (const auto& [k, name] : candidates) {
      if (!WasLeftAlone(run.held, run.held[k].id, name)) RecoverStaging(&run, run.held[k], name);
      if (!report.busy.empty()) break;
    }
  }
  for (size_t k = 0; k < locked; ++k) OsUnlockExportFolder(run.held[order[k]].os);
  return report;
}
