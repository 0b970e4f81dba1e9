#include "export/export_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "export/commit_journal.h"

const char* ExportResultText(int16_t result) {
  switch (result) {
    case kExportDone: return "";
    case kExportCannotOpen: return "the file cannot be created in that folder";
    case kExportNoMemory: return "not enough memory for the export image";
    case kExportCancelled: return "the export was cancelled";
    case kExportWriteFailed: return "the file could not be written completely (is the disk full?)";
    case kExportTooLarge:
      return "the document is larger than a PSD file can hold (at most 30000 pixels a side and 4 GB of layers)";
    case kExportBadSize: return "the export size must be at least 1 x 1 pixel";
    case kExportKindUnavailable: return "this kind of export is not available for the current output";
    case kExportRenderFailed: return "the image could not be rendered";
    case kExportCannotReplace:
      return "the finished file could not take the target's name (is a folder there, or a file that may not be "
             "replaced?)";
    case kExportJpegTooLarge:
      return "the picture is larger than a JPEG file can hold (at most 32767 pixels a side and 268 million pixels)";
    case kExportPathTooLong: return "a file name made from the chosen one would be too long";
    case kExportFolderIsLink: return "a link stands where the export keeps its pictures (links are not followed)";
    case kExportIsInput: return "a file the export would write is one of the files it reads";
    case kExportFolderBusy:
      return "another run was putting its files in place in that folder for longer than this one waits";
    default: return "the export failed";
  }
}

namespace {

ExportScratchWatch gScratchWatch = {};
std::vector<std::string> gTargetsToKeep;
bool gKeepsByMoving = false;
int32_t gFolderWait = kDefaultFolderWaitMilliseconds;
std::string gLastFailure;
bool gFolderWasBusy = false;

// A public call's result, its failure kept for the callers that see only
// the result.
int16_t Told(const ExportFileSet* set, int16_t result) {
  if (result == kExportDone || result == kExportCancelled) return result;
  if (!set->failure.empty()) gLastFailure = set->failure;
  if (result == kExportFolderBusy) gFolderWasBusy = true;
  return result;
}

std::string FolderInWords(const std::string& path) { return path.empty() ? std::string(".") : path; }

std::string BusyText(const std::string& folder) {
  const std::string tenths = std::to_string(gFolderWait % 1000 / 100);
  return folder + ": another run is putting its files in place there; waited " + std::to_string(gFolderWait / 1000) +
         (tenths == "0" ? "" : "." + tenths) + " s for it";
}

bool IsTargetToKeep(const std::string& target) {
  for (const std::string& kept : gTargetsToKeep)
    if (kept == target) return true;
  return false;
}

struct ProtectedInput {
  std::string path;
  OsFileIdentity identity;
};
std::vector<ProtectedInput> gProtectedInputs;
std::string gInputRefusal;

// True when the file at `name` in the folder is a protected input; the set
// then commits nothing, and its failure says which.
bool RefusedAsInput(ExportFileSet* set, int32_t folder, const std::string& target, const std::string& name) {
  OsFileIdentity identity;
  if (gProtectedInputs.empty() || !OsTargetIdentity(set->folders[size_t(folder)].os, name.c_str(), &identity))
    return false;
  for (const ProtectedInput& input : gProtectedInputs) {
    if (input.identity.device != identity.device || input.identity.file != identity.file) continue;
    set->failure = target + (input.path == target ? ": the export reads that file"
                                                   : ": it is " + input.path + ", which the export reads");
    set->metInput = true;
    if (gInputRefusal.empty()) gInputRefusal = set->failure;
    return true;
  }
  return false;
}

// The folder part of a path (empty: the current folder) and its last name.
void SplitTarget(const char* target, std::string* folder, std::string* name) {
  const std::string path = target;
  const size_t slash = path.find_last_of(OsPathSeparator() == '/' ? "/" : "/\\");
  if (slash == std::string::npos) {
    folder->clear();
    *name = path;
    return;
  }
  *folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  *name = path.substr(slash + 1);
}

// The set's entry of a folder, opened at its first use. -1 when it cannot be
// opened (*result says why).
int32_t FolderOfSet(ExportFileSet* set, const std::string& path, const char* subfolder, int16_t* result) {
  const std::string sub = subfolder != nullptr ? subfolder : "";
  for (size_t k = 0; k < set->folders.size(); ++k) {
    if (set->folders[k].path == path && set->folders[k].subfolder == sub) return int32_t(k);
  }
  const std::string where = FolderInWords(path) + (sub.empty() ? "" : "/" + sub);
  if (set->folders.size() == kMaxCommitFolders) {
    *result = kExportCannotOpen;
    set->failure = where + ": an export writes into at most " + std::to_string(kMaxCommitFolders) + " folders";
    return -1;
  }
  bool refusedLink = false;
  OsExportFolder* os = OsOpenExportFolder(path.c_str(), sub.c_str(), &refusedLink);
  if (os == nullptr) {
    *result = refusedLink ? kExportFolderIsLink : kExportCannotOpen;
    set->failure = where + ": " + (refusedLink ? std::string("a link, not followed") : OsLastErrorText());
    return -1;
  }
  // One folder under two spellings is one folder of the set.
  const OsFileId id = OsExportFolderId(os);
  for (size_t k = 0; k < set->folders.size(); ++k) {
    if (!SameOsFile(OsExportFolderId(set->folders[k].os), id)) continue;
    OsCloseExportFolder(os, true, false);
    return int32_t(k);
  }
  // A commit that a killed run left here is made whole before this set
  // looks at its targets; what a run killed before its commit left goes.
  // A folder of the export's own is recovered with the folder it is in.
  OsExportFolder* outer = sub.empty() ? nullptr : OsOpenExportFolder(path.c_str(), nullptr, nullptr);
  const RecoveryReport report = RecoverLeftCommits({outer, os}, true, nullptr, gFolderWait);
  OsCloseExportFolder(outer, true, false);
  for (const std::string& note : report.notes) std::fprintf(stderr, "orbalix: %s\n", note.c_str());
  if (!report.busy.empty()) {
    OsCloseExportFolder(os, true, false);
    *result = kExportFolderBusy;
    set->failure = BusyText(report.busy);
    return -1;
  }
  ExportFolder folder;
  folder.path = path;
  folder.subfolder = sub;
  folder.os = os;
  set->folders.push_back(folder);
  return int32_t(set->folders.size() - 1);
}

// Tells the watch of a folder's staging folder once it exists.
void WatchStaging(ExportFolder* folder) {
  if (folder->watchSlot >= 0 || gScratchWatch.made == nullptr) return;
  const std::string staging = OsExportStagingPath(folder->os);
  if (!staging.empty()) folder->watchSlot = gScratchWatch.made(staging.c_str());
}

int16_t AddFile(ExportFileSet* set, int32_t folder, const std::string& target, const std::string& name,
                bool mayReplace, FileHandle* handleOut) {
  *handleOut = kNoFile;
  if (!IsPlainTargetName(name) || target.size() > size_t(kMaxPathLength)) {
    set->failure = target + ": not a file name";
    return kExportCannotOpen;
  }
  if (set->files.size() == kMaxCommitFiles) {
    set->failure = target + ": an export writes at most " + std::to_string(kMaxCommitFiles) + " files";
    return kExportCannotOpen;
  }
  for (const ExportFile& other : set->files) {
    if (other.folder == folder && other.name == name) {
      // Two new files for one target: the second would silently win.
      set->failure = target + ": written twice by one export";
      return kExportCannotOpen;
    }
  }
  if (RefusedAsInput(set, folder, target, name)) return kExportIsInput;
  ExportFile file;
  file.target = target;
  file.folder = folder;
  file.name = name;
  file.mayReplace = mayReplace && !IsTargetToKeep(target);
  file.staged = "new-" + std::to_string(set->files.size());
  ExportFolder& where = set->folders[size_t(folder)];
  // The staging folder is made under the folder's lock: a recovery that
  // holds it never takes it for a left one.
  if (OsExportStagingName(where.os).empty()) {
    if (!OsLockExportFolder(where.os, gFolderWait)) {
      set->failure = BusyText(FolderInWords(where.path) + (where.subfolder.empty() ? "" : "/" + where.subfolder));
      return kExportFolderBusy;
    }
    const bool made = OsMakeStagingFolder(where.os);
    const std::string error = made ? std::string() : OsLastErrorText();
    OsUnlockExportFolder(where.os);
    if (!made) {
      set->failure = target + ": " + error;
      return kExportCannotOpen;
    }
  }
  file.handle = OsCreateStagedFile(where.os, file.staged.c_str(), name.c_str());
  if (file.handle == kNoFile) {
    set->failure = target + ": " + OsLastErrorText();
    return kExportCannotOpen;
  }
  WatchStaging(&where);
  *handleOut = file.handle;
  set->files.push_back(file);
  return kExportDone;
}

// The set's entry of the folder that `target` names a file of, and the
// file's name in it; -1 when it cannot be opened (*result says why).
int32_t FolderOfTarget(ExportFileSet* set, const char* target, std::string* name, int16_t* result) {
  *result = kExportCannotOpen;
  if (target == nullptr || target[0] == '\0') return -1;
  std::string path;
  SplitTarget(target, &path, name);
  *result = kExportDone;
  return FolderOfSet(set, path, nullptr, result);
}

int16_t OpenInFolderOf(ExportFileSet* set, const char* target, bool mayReplace, FileHandle* handleOut) {
  *handleOut = kNoFile;
  std::string name;
  int16_t result = kExportDone;
  const int32_t folder = FolderOfTarget(set, target, &name, &result);
  if (folder < 0) return result;
  return AddFile(set, folder, target, name, mayReplace, handleOut);
}

void Failed(ExportFileSet* set, const ExportFile& file) {
  if (set->failure.empty()) set->failure = file.target + ": " + OsLastErrorText();
}

// Puts every target back as it was before the commit, newest change first.
// A folder whose kept file could not be put back is marked in `keepStaging`:
// the file waits in its staging folder, which then stays.
void RollBack(ExportFileSet* set, std::vector<bool>* keepStaging) {
  for (size_t k = set->files.size(); k-- > 0;) {
    ExportFile& file = set->files[k];
    OsExportFolder* os = set->folders[size_t(file.folder)].os;
    bool restored = true;
    if (file.how != OsKeptTarget::NoFile && (file.placed || file.how == OsKeptTarget::Moved)) {
      restored = OsRestoreKeptFile(os, file.kept.c_str(), file.name.c_str());
    } else if (file.placed && !file.removal) {
      restored = OsRemoveTarget(os, file.name.c_str());
    }
    if (!restored) (*keepStaging)[size_t(file.folder)] = true;
    file.placed = false;
    file.how = OsKeptTarget::NoFile;
  }
}

// Closes the set's folders, removing their staging folders (but those
// listed in `keepStaging`), and empties the set. Unless the set was
// committed, a folder the set made goes again. The folders of the export's
// own go first: a run killed here leaves the staging folder of the folder
// they are in, from which a recovery finds them.
void CloseFolders(ExportFileSet* set, const std::vector<bool>& keepStaging, bool committed) {
  for (const bool own : {true, false}) {
    for (size_t k = 0; k < set->folders.size(); ++k) {
      ExportFolder& folder = set->folders[k];
      if (folder.subfolder.empty() == own) continue;
      OsCloseExportFolder(folder.os, k < keepStaging.size() && keepStaging[k], !committed);
      if (folder.watchSlot >= 0 && gScratchWatch.gone != nullptr) gScratchWatch.gone(folder.watchSlot);
    }
  }
  set->folders.clear();
  set->files.clear();
}

// Asks the watch before a step of the commit; false (with the failure
// told) when the step is to fail.
bool StepMayGo(ExportFileSet* set, const std::string& what) {
  if (gScratchWatch.placing == nullptr || gScratchWatch.placing()) return true;
  set->failure = what + ": the commit was made to fail here";
  return false;
}

// Whether a folder of the set takes part in the commit (holds one of its files).
std::vector<bool> FoldersInCommit(const ExportFileSet& set) {
  std::vector<bool> used(set.folders.size(), false);
  for (const ExportFile& file : set.files) used[size_t(file.folder)] = true;
  return used;
}

// Takes the lock of every folder of the commit, in one order for every run
// (of their identities), so that two runs that share folders never wait
// on each other in turn. False, with none held, when one is held by
// another run past the wait.
bool LockFolders(ExportFileSet* set) {
  const std::vector<bool> used = FoldersInCommit(*set);
  std::vector<std::pair<OsFileId, size_t>> order;
  for (size_t k = 0; k < set->folders.size(); ++k)
    if (used[k]) order.emplace_back(OsExportFolderId(set->folders[k].os), k);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first.volume != b.first.volume ? a.first.volume < b.first.volume : a.first.file < b.first.file;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    ExportFolder& folder = set->folders[order[k].second];
    if (OsLockExportFolder(folder.os, gFolderWait)) continue;
    set->failure = BusyText(FolderInWords(folder.path) + (folder.subfolder.empty() ? "" : "/" + folder.subfolder));
    for (size_t j = 0; j < k; ++j) OsUnlockExportFolder(set->folders[order[j].second].os);
    return false;
  }
  return true;
}

// Notes what each target holds as the commit begins, and the new file of
// each. A target that must not exist but does fails the commit here.
bool NoteIdentities(ExportFileSet* set) {
  for (ExportFile& file : set->files) {
    OsExportFolder* os = set->folders[size_t(file.folder)].os;
    if ((!file.removal && !OsStagedId(os, file.staged.c_str(), &file.newId)) ||
        !OsTargetId(os, file.name.c_str(), &file.oldId)) {
      Failed(set, file);
      return false;
    }
    if (!file.mayReplace && file.oldId.exists) {
      set->failure = file.target + ": the name is taken";
      return false;
    }
  }
  return true;
}

// The set's folders in the order of its journal: the folders the user
// named first, then those of the export's own, each after the folder it is
// in.
std::vector<size_t> JournalOrder(const ExportFileSet& set) {
  std::vector<size_t> order;
  for (const bool own : {false, true}) {
    for (size_t k = 0; k < set.folders.size(); ++k)
      if (set.folders[k].subfolder.empty() != own) order.push_back(k);
  }
  return order;
}

// Writes the journal of the whole set into each staging folder of it,
// before any target changes: first into the folders the user named, so
// that a run killed among them leaves a journal where a recovery looks.
bool WriteJournals(ExportFileSet* set) {
  const std::vector<bool> used = FoldersInCommit(*set);
  const std::vector<size_t> order = JournalOrder(*set);
  CommitJournal journal;
  std::vector<int32_t> place(set->folders.size(), -1);
  for (const size_t k : order) {
    if (!used[k]) continue;
    ExportFolder& folder = set->folders[k];
    JournalFolder entry;
    entry.path = OsExportFolderAbsolutePath(folder.os);
    entry.id = OsExportFolderId(folder.os);
    if (entry.path.empty() || !entry.id.exists || !OsMakeStagingFolder(folder.os)) {
      set->failure = FolderInWords(folder.path) + ": " + OsLastErrorText();
      return false;
    }
    WatchStaging(&folder);
    entry.staging = OsExportStagingName(folder.os);
    // A folder of the export's own is found from the folder it is in.
    for (size_t j = 0; j < set->folders.size() && !folder.subfolder.empty(); ++j) {
      if (place[j] < 0 || !set->folders[j].subfolder.empty()) continue;
      const std::string& outer = journal.folders[size_t(place[j])].path;
      const bool ends = !outer.empty() && (outer.back() == '/' || outer.back() == '\\');
      if (outer + (ends ? "" : std::string(1, OsPathSeparator())) + folder.subfolder == entry.path) {
        entry.parent = place[j];
        entry.name = folder.subfolder;
      }
    }
    place[k] = int32_t(journal.folders.size());
    journal.folders.push_back(entry);
  }
  for (size_t k = 0; k < set->files.size(); ++k) {
    ExportFile& file = set->files[k];
    file.kept = "old-" + std::to_string(k);
    JournalEntry entry;
    entry.folder = place[size_t(file.folder)];
    entry.name = file.name;
    entry.staged = file.removal ? std::string() : file.staged;
    entry.kept = file.kept;
    entry.removal = file.removal;
    entry.newId = file.newId;
    entry.oldId = file.oldId;
    journal.entries.push_back(entry);
  }
  const std::string text = CommitJournalText(journal);
  CommitJournal check;
  std::string refusal;
  // What a recovery would not obey is not written.
  if (!ParseCommitJournal(text, &check, &refusal)) {
    set->failure = "the commit's journal cannot be written (" + refusal + ")";
    return false;
  }
  for (const size_t k : order) {
    if (!used[k]) continue;
    ExportFolder& folder = set->folders[k];
    const std::string what = FolderInWords(folder.path);
    if (!StepMayGo(set, what)) return false;
    if (!OsWriteStagingRecord(folder.os, kCommitJournalName, text)) {
      set->failure = what + ": the commit's journal cannot be written (" + OsLastErrorText() + ")";
      return false;
    }
  }
  return true;
}

// Keeps the file at every target aside; false at the first that cannot be,
// or that is not the file the journal names.
bool KeepTargets(ExportFileSet* set) {
  for (ExportFile& file : set->files) {
    ExportFolder& folder = set->folders[size_t(file.folder)];
    if (!StepMayGo(set, file.target)) return false;
    if (!OsKeepTarget(folder.os, file.name.c_str(), file.kept.c_str(), !gKeepsByMoving, &file.how)) {
      Failed(set, file);
      return false;
    }
    OsFileId kept;
    if (file.how != OsKeptTarget::NoFile) OsStagedId(folder.os, file.kept.c_str(), &kept);
    if ((kept.exists || file.oldId.exists) && !SameOsFile(kept, file.oldId)) {
      set->failure = file.target + ": changed as the commit began";
      return false;
    }
    if (!file.mayReplace && file.how != OsKeptTarget::NoFile) {
      set->failure = file.target + ": the name is taken";
      return false;
    }
  }
  return true;
}

// Removes the files the commit leaves in its staging folders but the
// journal, which goes last with the folder: a clearing cut short still
// tells what the staging folder was.
void ClearStaging(ExportFileSet* set, const std::vector<bool>& keepStaging) {
  const std::vector<bool> used = FoldersInCommit(*set);
  for (size_t k = 0; k < set->folders.size(); ++k) {
    if (!used[k] || keepStaging[k]) continue;
    if (gScratchWatch.placing != nullptr) gScratchWatch.placing();
    for (const ExportFile& file : set->files) {
      if (size_t(file.folder) != k) continue;
      if (!file.removal && !file.placed) OsRemoveStagedFile(set->folders[k].os, file.staged.c_str());
      if (!file.kept.empty()) OsRemoveStagedFile(set->folders[k].os, file.kept.c_str());
    }
  }
}

// Moves every new file into place and removes the targets to remove; false
// at the first step that fails.
bool PlaceFiles(ExportFileSet* set) {
  for (ExportFile& file : set->files) {
    OsExportFolder* os = set->folders[size_t(file.folder)].os;
    if (!StepMayGo(set, file.target)) return false;
    bool done = true;
    if (file.removal) {
      // A file moved aside is gone from its place already.
      if (file.how == OsKeptTarget::SecondName) done = OsRemoveTarget(os, file.name.c_str());
    } else {
      done = OsPlaceStagedFile(os, file.staged.c_str(), file.name.c_str(), file.mayReplace);
    }
    if (!done) {
      Failed(set, file);
      return false;
    }
    file.placed = true;
  }
  return true;
}

}  // namespace

ExportFileSet::~ExportFileSet() { DiscardExportFiles(this); }

void SetExportScratchWatch(const ExportScratchWatch* watch) {
  gScratchWatch = watch != nullptr ? *watch : ExportScratchWatch{};
}

void SetExportTargetsToKeep(const std::vector<std::string>& targets) { gTargetsToKeep = targets; }

void SetExportProtectedInputs(const std::vector<std::string>& inputs) {
  gProtectedInputs.clear();
  gInputRefusal.clear();
  for (const std::string& path : inputs) {
    ProtectedInput input{path, {}};
    if (OsFileIdentityOf(path.c_str(), &input.identity)) gProtectedInputs.push_back(input);
  }
}

std::string ExportInputRefusal() { return gInputRefusal; }

void SetExportKeepsByMoving(bool moving) { gKeepsByMoving = moving; }

void SetExportFolderWait(int32_t milliseconds) { gFolderWait = milliseconds < 0 ? 0 : milliseconds; }

int32_t ExportFolderWait() { return gFolderWait; }

std::string LastExportFailure() { return gLastFailure; }

bool ExportFolderWasBusy() { return gFolderWasBusy; }

bool RecoverInterruptedCommits(const std::vector<std::string>& folders, std::vector<std::string>* notes,
                               std::string* busy) {
  std::vector<OsExportFolder*> opened;
  for (const std::string& folder : folders) opened.push_back(OsOpenExportFolder(folder.c_str(), nullptr, nullptr));
  RecoveryReport report = RecoverLeftCommits(opened, false, nullptr, gFolderWait);
  for (OsExportFolder* os : opened) OsCloseExportFolder(os, false, false);
  notes->insert(notes->end(), report.notes.begin(), report.notes.end());
  if (!report.busy.empty()) {
    *busy = BusyText(report.busy);
    gFolderWasBusy = true;
  }
  return report.busy.empty();
}

void InitExportFileSet(ExportFileSet* set, bool discardWhenCancelled) {
  DiscardExportFiles(set);
  set->discardWhenCancelled = discardWhenCancelled;
  set->failure.clear();
  set->metInput = false;
}

int16_t OpenExportFile(ExportFileSet* set, const char* target, FileHandle* handleOut) {
  return Told(set, OpenInFolderOf(set, target, true, handleOut));
}

int16_t OpenNewExportFile(ExportFileSet* set, const char* target, FileHandle* handleOut) {
  return Told(set, OpenInFolderOf(set, target, false, handleOut));
}

int16_t OpenExportFileIn(ExportFileSet* set, const char* folder, const char* subfolder, const char* name,
                         FileHandle* handleOut) {
  *handleOut = kNoFile;
  if (folder == nullptr || name == nullptr || name[0] == '\0') return kExportCannotOpen;
  int16_t result = kExportDone;
  const int32_t index = FolderOfSet(set, folder, subfolder, &result);
  if (index < 0) return Told(set, result);
  std::string target = folder;
  if (!target.empty() && target.back() != '/' && target.back() != '\\') target += OsPathSeparator();
  if (subfolder != nullptr && subfolder[0] != '\0') target += std::string(subfolder) + OsPathSeparator();
  return Told(set, AddFile(set, index, target + name, name, true, handleOut));
}

int16_t AddExportRemoval(ExportFileSet* set, const char* target) {
  std::string name;
  int16_t result = kExportDone;
  const int32_t folder = FolderOfTarget(set, target, &name, &result);
  if (folder < 0) return Told(set, result);
  if (!IsPlainTargetName(name) || set->files.size() == kMaxCommitFiles) {
    set->failure = std::string(target) + (IsPlainTargetName(name) ? ": an export changes at most " +
                                                                        std::to_string(kMaxCommitFiles) + " files"
                                                                  : ": not a file name");
    return Told(set, kExportCannotOpen);
  }
  for (const ExportFile& other : set->files) {
    if (other.folder == folder && other.name == name) {
      set->failure = std::string(target) + ": removed and written by one export";
      return Told(set, kExportCannotOpen);
    }
  }
  if (RefusedAsInput(set, folder, target, name)) return kExportIsInput;
  ExportFile file;
  file.target = target;
  file.folder = folder;
  file.name = name;
  file.removal = true;
  file.complete = true;
  set->files.push_back(file);
  return kExportDone;
}

int16_t CloseExportFile(ExportFileSet* set, FileHandle handle, bool written) {
  for (ExportFile& file : set->files) {
    if (file.handle != handle || handle == kNoFile) continue;
    const bool stored = written && OsFlushFileToDisk(handle);
    if (written && !stored) Failed(set, file);
    OsCloseFile(handle);
    file.handle = kNoFile;
    if (stored) {
      file.complete = true;
      if (gScratchWatch.fileWritten != nullptr) gScratchWatch.fileWritten();
      return kExportDone;
    }
    OsRemoveStagedFile(set->folders[size_t(file.folder)].os, file.staged.c_str());
    file.staged.clear();
    return written ? kExportWriteFailed : kExportDone;
  }
  return kExportWriteFailed;
}

int16_t CommitExportFiles(ExportFileSet* set) {
  // A file still open was not finished; files that were dropped take no part.
  for (ExportFile& file : set->files) {
    if (file.handle != kNoFile) CloseExportFile(set, file.handle, false);
  }
  std::vector<ExportFile> complete;
  for (ExportFile& file : set->files) {
    if (file.complete) complete.push_back(file);
  }
  set->files.swap(complete);
  // A file that became an input while the export ran is refused as well.
  for (const ExportFile& file : set->files) RefusedAsInput(set, file.folder, file.target, file.name);
  if (set->metInput) {
    DiscardExportFiles(set);
    return kExportIsInput;
  }
  if (gScratchWatch.commitMayBegin != nullptr && !gScratchWatch.commitMayBegin()) {
    DiscardExportFiles(set);
    return kExportCancelled;
  }
  if (!LockFolders(set)) {
    DiscardExportFiles(set);
    return Told(set, kExportFolderBusy);
  }
  std::vector<bool> keepStaging(set->folders.size(), false);
  int16_t result = kExportDone;
  if (!NoteIdentities(set) || !WriteJournals(set) || !KeepTargets(set) || !PlaceFiles(set)) {
    RollBack(set, &keepStaging);
    result = kExportCannotReplace;
  } else {
    for (ExportFolder& folder : set->folders) OsSyncExportFolder(folder.os);
  }
  ClearStaging(set, keepStaging);
  // The folders' locks go as they are closed.
  CloseFolders(set, keepStaging, result == kExportDone);
  return Told(set, result);
}

void DiscardExportFiles(ExportFileSet* set) {
  for (ExportFile& file : set->files) {
    if (file.handle != kNoFile) OsCloseFile(file.handle);
    file.handle = kNoFile;
  }
  CloseFolders(set, {}, false);
}
