// The results of the export jobs and the files they write. An export's files
// are one set: every document is written into a private staging folder
// inside its target's folder, and the set is committed together at the end
// (each target replaced by its new file, the old files kept aside until all
// are in place and put back when a step fails) or discarded whole, so that
// the targets either all take their new files or all stay as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/rect_path.h"
#include "platform/export_files.h"
#include "settings/file_primitives.h"

// Results of the export writers and jobs. 99, -99 and 199 are the ones the
// dialog's callers know; the others name failures that a caller may show.
constexpr int16_t kExportDone = 0;
constexpr int16_t kExportCannotOpen = kFileCannotOpen;  // 99: the file cannot be created in its target's folder
constexpr int16_t kExportNoMemory = -99;                // no memory for the export image or its buffers
constexpr int16_t kExportCancelled = 199;               // cancelled, or a refused dialog
constexpr int16_t kExportWriteFailed = kFileWriteFailed;  // -20: a write, the flush or the rename failed
constexpr int16_t kExportTooLarge = 101;          // beyond what the file format can hold
constexpr int16_t kExportBadSize = 102;           // a side below 1 pixel
constexpr int16_t kExportKindUnavailable = 103;   // a kind whose passes this build cannot render
constexpr int16_t kExportRenderFailed = 104;      // the render of a layer could not start or failed
constexpr int16_t kExportCannotReplace = 105;     // a finished file could not take its target's name
constexpr int16_t kExportJpegTooLarge = 106;      // a picture beyond what a JPEG file can hold
constexpr int16_t kExportPathTooLong = 107;       // a file name made from the user's would be too long
constexpr int16_t kExportFolderIsLink = 108;      // a link stands where the export keeps its pictures
constexpr int16_t kExportIsInput = 109;           // a file the export would write is one it reads
constexpr int16_t kExportFolderBusy = 110;        // another run held a folder's lock past the wait

// A sentence for a result, for callers that show one ("" for kExportDone).
const char* ExportResultText(int16_t result);

// A folder the set writes into: the folder of a target as the user named
// it, or a folder of the export's own inside it (a page's pictures).
struct ExportFolder {
  std::string path;
  std::string subfolder;
  OsExportFolder* os = nullptr;
  int32_t watchSlot = -1;  // what the scratch watch answered for its staging folder
};

struct ExportFile {
  std::string target;  // the whole path, for messages
  int32_t folder = -1;  // in the set's folders
  std::string name;     // in that folder
  std::string staged;   // the new file in the staging folder, empty once gone
  FileHandle handle = kNoFile;  // open while the document is written
  bool complete = false;        // written to its end, flushed and closed (or a removal)
  bool removal = false;         // the commit removes the target instead
  bool mayReplace = true;       // false: the target must not exist
  // The commit's journal.
  std::string kept;  // the old file's name in the staging folder
  OsKeptTarget how = OsKeptTarget::NoFile;
  bool placed = false;
  OsFileId newId;  // the staged file, and what stood at the target when the commit began
  OsFileId oldId;
};

struct ExportFileSet {
  std::vector<ExportFolder> folders;
  std::vector<ExportFile> files;
  // True: a cancelled export writes nothing (the orbalix program). False:
  // the cancelled document is still completed and kept (the dialog).
  bool discardWhenCancelled = false;
  std::string failure;  // the target and the reason of the first failed step, in words
  bool metInput = false;  // a target was a protected input: the set commits nothing

  ExportFileSet() = default;
  ExportFileSet(const ExportFileSet&) = delete;
  ExportFileSet& operator=(const ExportFileSet&) = delete;
  ~ExportFileSet();
};

// Empties the set (discarding whatever it held) for a new export.
void InitExportFileSet(ExportFileSet* set, bool discardWhenCancelled);

// A program that may end from a signal handler (the orbalix program) is told
// of every staging folder while it exists, so that the handler can remove
// it; it can hold its stop requests back for the commit, and its tests can
// stop or fail the export at each step.
struct ExportScratchWatch {
  int (*made)(const char* path);  // answers a slot (or -1)
  void (*gone)(int slot);         // that slot back
  // Asked once the files are written, before the first target changes;
  // false (a stop was asked) discards the set. Null: the commit begins.
  bool (*commitMayBegin)();
  // Asked after each file is written, and before each step of the commit:
  // the journal written into each staging folder, each target kept aside,
  // each file put in place, each staging folder cleared afterwards (false:
  // that step fails as a failed rename would; the clearing cannot fail).
  // Null: nothing asked.
  void (*fileWritten)();
  bool (*placing)();
};
void SetExportScratchWatch(const ExportScratchWatch* watch);  // null: none

// Targets that no commit may replace, whichever writer opens them: a file
// that stands at one of these names when the commit comes fails it, and
// every target stays as it was. The orbalix program names the files it
// found free before it began (no --overwrite), so that a file made there
// while it runs is kept. Empty (the default): every target may be replaced.
void SetExportTargetsToKeep(const std::vector<std::string>& targets);

// Files the export reads (the orbalix program's image and settings files):
// no set writes, replaces or removes one of them, whatever name or link
// reaches it. Opening or removing such a target answers kExportIsInput, and
// a set that met one commits nothing (its commit answers kExportIsInput).
// Empty (the default): nothing is checked.
void SetExportProtectedInputs(const std::vector<std::string>& inputs);
// The first target refused since the inputs were set and the input it is,
// in words; empty when none was.
std::string ExportInputRefusal();
// The test's way to the path a commit takes where a second name of a file
// is refused: every target kept aside is moved into the staging folder.
void SetExportKeepsByMoving(bool moving);
// How long a set waits for a folder's lock, which another run holds while
// it puts its files in place there (or recovers a commit there), before it
// gives up with kExportFolderBusy; kDefaultFolderWaitMilliseconds unless set.
constexpr int32_t kDefaultFolderWaitMilliseconds = 10000;
void SetExportFolderWait(int32_t milliseconds);
int32_t ExportFolderWait();
// The failure of the last set that failed to open a file or to commit, in
// words (its target and the reason), for callers that only see a result;
// empty when none failed since the program began. kExportFolderBusy tells
// in ExportFolderWasBusy().
std::string LastExportFailure();
bool ExportFolderWasBusy();

// Before its first change to a target, a commit writes into each of its
// staging folders a journal of the whole set (every folder and staging
// folder, every target with the identity and content stamp of its new and
// of its old file); it holds the lock of each of its folders meanwhile, so
// that the commits into one folder are kept apart. A run killed in the
// middle of its commit leaves its staging folders behind, and no lock: this
// finds those in `folders` (the folders of targets, as OpenExportFile takes
// them, all that the run writes into) and makes each set whole again: all
// new when every new file was in place, else all old. Their staging folders
// then go. A set that also wrote into a folder not among these (or a folder
// of the export's own in one) is left alone, with a note. Safe to cut short
// and to run again. Adds to *notes what it did, one sentence for the user
// each, beginning with the folder; false (*busy naming the folder) when a
// folder's lock could not be taken in time. Opening a folder for a set does
// this too (and says it on stderr), and removes the staging folders of runs
// killed before their commit began, which hold only new files.
bool RecoverInterruptedCommits(const std::vector<std::string>& folders, std::vector<std::string>* notes,
                               std::string* busy);

// Creates the new file of `target` in the staging folder of its folder.
// kExportCannotOpen when it cannot be made (kExportFolderBusy when another
// run held the folder's lock past the wait); *handleOut is then kNoFile.
int16_t OpenExportFile(ExportFileSet* set, const char* target, FileHandle* handleOut);
// The same for the file `name` in the folder `subfolder` of the export's own
// inside `folder`, made when missing; kExportFolderIsLink when a link
// stands there.
int16_t OpenExportFileIn(ExportFileSet* set, const char* folder, const char* subfolder, const char* name,
                         FileHandle* handleOut);
// The same for a target that must not exist when the set is committed.
int16_t OpenNewExportFile(ExportFileSet* set, const char* target, FileHandle* handleOut);
// The commit removes `target` (a file renamed by the export).
int16_t AddExportRemoval(ExportFileSet* set, const char* target);
// Ends the document written through `handle`. With `written` the file is
// flushed to the disk and kept for the commit; a flush that fails answers
// kExportWriteFailed. Without it the new file is removed.
int16_t CloseExportFile(ExportFileSet* set, FileHandle handle, bool written);
// Puts every complete file in place, all or none: kExportCannotReplace (with
// set->failure saying which and why) when a step fails, after every target
// was put back as it was; kExportFolderBusy when another run held a
// folder's lock past the wait (nothing changed); kExportCancelled when the
// watch refused the commit. The set is empty afterwards.
int16_t CommitExportFiles(ExportFileSet* set);
// Removes every new file of the set; no target is touched.
void DiscardExportFiles(ExportFileSet* set);
