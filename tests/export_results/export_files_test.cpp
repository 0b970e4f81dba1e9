// The files of one export as a set: committed together or not at all. A
// commit that fails at any step puts every target back as it was (the very
// file that was there), a refused commit and a discard change nothing, and
// no staging folder stays either way.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "export/commit_journal.h"
#include "export/export_files.h"
#include "tests/export_results/results_support.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A new file of the set holding `text`.
int16_t AddText(ExportFileSet* set, const std::string& target, const std::string& text) {
  FileHandle file = kNoFile;
  const int16_t opened = OpenExportFile(set, target.c_str(), &file);
  if (opened != kExportDone) return opened;
  int32_t count = int32_t(text.size());
  WriteBlock(file, &count, text.data());
  return CloseExportFile(set, file, true);
}

// The entries of a folder with their contents ("<folder>" for folders).
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    entries.push_back(name + "=" + (fs::is_directory(entry.path()) ? "<folder>" : ReadWholeFile(entry.path().string())));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The commit's test hooks: a step that fails, or a stop asked before it.
int gPlacings = 0;
int gFailingPlacing = 0;
bool gStopAsked = false;
bool PlacingHook() { return ++gPlacings != gFailingPlacing; }
bool CommitHook() { return !gStopAsked; }

struct HookScope {
  HookScope(int failing, bool stop) {
    gPlacings = 0;
    gFailingPlacing = failing;
    gStopAsked = stop;
    const ExportScratchWatch watch = {nullptr, nullptr, CommitHook, nullptr, PlacingHook};
    SetExportScratchWatch(&watch);
  }
  ~HookScope() { SetExportScratchWatch(nullptr); }
};

struct KeepsByMovingScope {
  explicit KeepsByMovingScope(bool moving) { SetExportKeepsByMoving(moving); }
  ~KeepsByMovingScope() { SetExportKeepsByMoving(false); }
};

// Over existing targets, with the old files kept by second names and moved
// aside (as where a second name is refused), a commit made to fail at each
// of its steps, until it has none left to fail: every target holds its old
// bytes after (those moved aside but not yet replaced as well), the result
// says nothing was written, and no staging folder stays.
TEST(ExportFileSets, ACommitThatFailsAtAnyStepPutsEveryTargetBack) {
  for (const bool moving : {false, true}) {
    KeepsByMovingScope keeping(moving);
    int failing = 1;
    for (;; ++failing) {
      ASSERT_LT(failing, 20);
      TestFolder folder("commit");
      WriteFile(folder / "a.psd", "old a");
      WriteFile(folder / "c.psd", "old c");
      WriteFile(folder / "d.psd", "old d");
      WriteFile(folder / "gone.q9q", "old preset");
      const std::vector<std::string> before = Listing(folder.path);
      ExportFileSet set;
      InitExportFileSet(&set, true);
      ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
      ASSERT_EQ(AddText(&set, folder / "b.psd", "new b"), kExportDone);
      ASSERT_EQ(AddText(&set, folder / "c.psd", "new c"), kExportDone);
      ASSERT_EQ(AddExportRemoval(&set, (folder / "gone.q9q").c_str()), kExportDone);
      ASSERT_EQ(AddText(&set, folder / "d.psd", "new d"), kExportDone);
      HookScope hooks(failing, false);
      const int16_t result = CommitExportFiles(&set);
      const std::string label = std::string(moving ? "moved aside" : "second names") + ", failing at step " +
                                std::to_string(failing);
      if (result == kExportDone) {
        EXPECT_EQ(Listing(folder.path), (std::vector<std::string>{"a.psd=new a", "b.psd=new b", "c.psd=new c",
                                                                  "d.psd=new d"}))
            << label;
        break;
      }
      EXPECT_EQ(result, kExportCannotReplace) << label;
      EXPECT_NE(set.failure.find("made to fail"), std::string::npos) << label << ": " << set.failure;
      EXPECT_EQ(Listing(folder.path), before) << label;
    }
    // The journal, five targets kept aside and five put in place.
    EXPECT_EQ(failing, 12) << (moving ? "moved aside" : "second names");
  }
}

TEST(ExportFileSets, AFolderAtATargetOrATakenNameChangesNothing) {
  TestFolder folder("taken");
  WriteFile(folder / "a.psd", "old a");
  fs::create_directories(folder.path / "b.psd");
  WriteFile(folder / "c.q5q", "old c");
  const std::vector<std::string> before = Listing(folder.path);
  {
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
    ASSERT_EQ(AddText(&set, folder / "b.psd", "new b"), kExportDone);
    EXPECT_EQ(CommitExportFiles(&set), kExportCannotReplace);
    EXPECT_NE(set.failure.find("b.psd"), std::string::npos) << set.failure;
    EXPECT_EQ(Listing(folder.path), before);
  }
  {
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
    FileHandle file = kNoFile;
    ASSERT_EQ(OpenNewExportFile(&set, (folder / "c.q5q").c_str(), &file), kExportDone);
    ASSERT_EQ(CloseExportFile(&set, file, true), kExportDone);
    EXPECT_EQ(CommitExportFiles(&set), kExportCannotReplace);
    EXPECT_NE(set.failure.find("the name is taken"), std::string::npos) << set.failure;
    EXPECT_EQ(Listing(folder.path), before);
  }
  {
    // One export cannot write one target twice.
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "d.psd", "one"), kExportDone);
    EXPECT_EQ(AddText(&set, folder / "d.psd", "two"), kExportCannotOpen);
    DiscardExportFiles(&set);
    EXPECT_EQ(Listing(folder.path), before);
  }
}

TEST(ExportFileSets, AStopBeforeTheCommitOrADiscardChangesNothing) {
  TestFolder folder("stop");
  WriteFile(folder / "a.psd", "old a");
  const std::vector<std::string> before = Listing(folder.path);
  {
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
    FileHandle pictureFile = kNoFile;
    ASSERT_EQ(OpenExportFileIn(&set, folder.path.string().c_str(), "web_images", "p.jpg", &pictureFile), kExportDone);
    ASSERT_EQ(CloseExportFile(&set, pictureFile, true), kExportDone);
    HookScope hooks(0, true);
    EXPECT_EQ(CommitExportFiles(&set), kExportCancelled);
    EXPECT_EQ(Listing(folder.path), before) << "the picture folder made for the set goes again";
  }
  {
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
    ASSERT_EQ(AddText(&set, folder / "b.psd", "new b"), kExportDone);
    DiscardExportFiles(&set);
    EXPECT_EQ(Listing(folder.path), before);
  }
  {
    // A set that goes out of scope without a commit is discarded.
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "b.psd", "new b"), kExportDone);
  }
  EXPECT_EQ(Listing(folder.path), before);
}

#ifndef _WIN32
TEST(ExportFileSets, APictureFolderThatIsALinkIsRefused) {
  TestFolder folder("link"), elsewhere("elsewhere");
  fs::create_directory_symlink(elsewhere.path, folder.path / "web_images");
  ExportFileSet set;
  InitExportFileSet(&set, true);
  FileHandle file = kNoFile;
  EXPECT_EQ(OpenExportFileIn(&set, folder.path.string().c_str(), "web_images", "p.jpg", &file), kExportFolderIsLink);
  EXPECT_EQ(file, kNoFile);
  DiscardExportFiles(&set);
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
  EXPECT_TRUE(fs::is_symlink(folder.path / "web_images"));
}

// The program's inputs: a set never writes, replaces or removes one, under
// any name, and a set that met one commits nothing at all. Without inputs
// (the dialog) the same targets are written.
struct InputsScope {
  explicit InputsScope(const std::vector<std::string>& inputs) { SetExportProtectedInputs(inputs); }
  ~InputsScope() { SetExportProtectedInputs({}); }
};

TEST(ExportFileSets, AnInputIsNeitherWrittenNorReplacedNorRemoved) {
  TestFolder folder("inputs");
  WriteFile(folder / "in.png", "image");
  WriteFile(folder / "settings.q2q", "settings");
  fs::create_directories(folder.path / "web_images");
  fs::create_hard_link(folder.path / "in.png", folder.path / "web_images" / "p.jpg");
  fs::create_symlink("settings.q2q", folder.path / "link.q5q");
  const std::vector<std::string> before = Listing(folder.path);
  const std::vector<std::string> pictures = Listing(folder.path / "web_images");
  InputsScope inputs({folder / "in.png", folder / "settings.q2q"});
  {
    // A picture named while the export runs, a second name of IN: the
    // files written before and after it stay out too.
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
    FileHandle file = kNoFile;
    EXPECT_EQ(OpenExportFileIn(&set, folder.path.string().c_str(), "web_images", "p.jpg", &file), kExportIsInput);
    EXPECT_EQ(file, kNoFile);
    ASSERT_EQ(AddText(&set, folder / "b.psd", "new b"), kExportDone);
    EXPECT_EQ(CommitExportFiles(&set), kExportIsInput);
    EXPECT_NE(ExportInputRefusal().find("p.jpg: it is " + folder / "in.png"), std::string::npos)
        << ExportInputRefusal();
  }
  for (const std::string& target : {folder / "in.png", folder / "link.q5q"}) {
    ExportFileSet set;
    InitExportFileSet(&set, true);
    EXPECT_EQ(AddText(&set, target, "new"), kExportIsInput) << target;
    EXPECT_EQ(AddExportRemoval(&set, target.c_str()), kExportIsInput) << target;
    EXPECT_EQ(CommitExportFiles(&set), kExportIsInput) << target;
  }
  {
    // A target that becomes an input while the export runs is refused at the commit.
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "late.psd", "new"), kExportDone);
    fs::create_hard_link(folder.path / "settings.q2q", folder.path / "late.psd");
    EXPECT_EQ(CommitExportFiles(&set), kExportIsInput);
    fs::remove(folder.path / "late.psd");
  }
  EXPECT_EQ(Listing(folder.path), before);
  EXPECT_EQ(Listing(folder.path / "web_images"), pictures);

  SetExportProtectedInputs({});
  EXPECT_EQ(ExportInputRefusal(), "");
  ExportFileSet set;
  InitExportFileSet(&set, true);
  ASSERT_EQ(AddText(&set, folder / "in.png", "new"), kExportDone);
  EXPECT_EQ(CommitExportFiles(&set), kExportDone);
  EXPECT_EQ(ReadWholeFile(folder / "in.png"), "new");
}
#endif

// A journal reads back as it was written, names with spaces, line ends and
// '%' included; one cut short or of another version is refused.
TEST(CommitJournals, AJournalReadsBackWholeOrNotAtAll) {
  CommitJournal journal;
  journal.folders.push_back({"/a folder/with %25 in it", {true, 7, 123456789012345ull}, ".orbalix-1-abcdef"});
  journal.folders.push_back({"/b", {true, 7, 2}, ".orbalix-1-fedcba"});
  JournalEntry entry;
  entry.folder = 1;
  entry.name = "line\nend -";
  entry.staged = "new-0";
  entry.kept = "old-0";
  entry.newId = {true, 7, 99};
  journal.entries.push_back(entry);
  JournalEntry removal;
  removal.name = "-";
  removal.kept = "old-1";
  removal.removal = true;
  removal.oldId = {true, 8, 5};
  journal.entries.push_back(removal);
  const std::string text = CommitJournalText(journal);
  CommitJournal read;
  ASSERT_TRUE(ParseCommitJournal(text, &read)) << text;
  EXPECT_EQ(CommitJournalText(read), text);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.folders[0].path, journal.folders[0].path);
  EXPECT_EQ(read.entries[0].name, entry.name);
  EXPECT_FALSE(read.entries[0].oldId.exists);
  EXPECT_EQ(read.entries[1].name, "-");
  EXPECT_TRUE(read.entries[1].staged.empty());
  EXPECT_EQ(read.entries[1].oldId.file, 5u);
  std::string other = text;
  other[other.find(" 1\n")] = '_';
  for (const std::string& bad : {text.substr(0, text.size() - 4), text.substr(0, text.size() / 2), other,
                                 text + "file 0 new none none x y z\n"}) {
    EXPECT_FALSE(ParseCommitJournal(bad, &read)) << bad;
  }
}

#ifndef _WIN32

// A process id that no process has: a child's, once it has ended.
pid_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

OsFileId IdOf(const std::string& path) {
  struct stat st;
  OsFileId id;
  if (lstat(path.c_str(), &st) != 0) return id;
  return OsFileId{true, uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// Every entry under a folder, files with their bytes and inode, so that a
// file put back is seen to be the very file that was there.
std::vector<std::string> DeepListing(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (fs::is_directory(entry.symlink_status())) {
      entries.push_back(name + "/");
    } else {
      entries.push_back(name + "=" + ReadWholeFile(entry.path().string()) + "#" +
                        std::to_string(IdOf(entry.path().string()).file));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A recovery as a set that opens the folder makes it.
std::vector<std::string> Notes(const std::string& folder) {
  OsExportFolder* os = OsOpenExportFolder(folder.c_str(), nullptr, nullptr);
  std::vector<std::string> notes = RecoverLeftCommits(os, true, nullptr);
  OsCloseExportFolder(os, false, false);
  return notes;
}

std::string AllNotes(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += note + "\n";
  return text;
}

// A set over two folders as a run writes it: in `a` a replaced file, a new
// one and a removed one; in `b` a replaced file.
struct TwoFolderSet {
  TestFolder a{"set-a"}, b{"set-b"};
  TwoFolderSet() {
    WriteFile(a / "a.psd", "old a");
    WriteFile(a / "gone.q9q", "old preset");
    WriteFile(b / "c.psd", "old c");
  }
  void Commit() const {
    ExportFileSet set;
    InitExportFileSet(&set, true);
    if (AddText(&set, a / "a.psd", "new a") != kExportDone || AddText(&set, a / "b.psd", "new b") != kExportDone ||
        AddExportRemoval(&set, (a / "gone.q9q").c_str()) != kExportDone ||
        AddText(&set, b / "c.psd", "new c") != kExportDone)
      _exit(3);
    _exit(CommitExportFiles(&set) == kExportDone ? 0 : 4);
  }
  std::vector<std::string> State() const {
    std::vector<std::string> state = DeepListing(a.path);
    for (const std::string& entry : DeepListing(b.path)) state.push_back("b:" + entry);
    return state;
  }
};

// The state without inodes, for comparing with the files of another run.
std::vector<std::string> Contents(const std::vector<std::string>& state) {
  std::vector<std::string> contents;
  for (const std::string& entry : state) contents.push_back(entry.substr(0, entry.rfind('#')));
  return contents;
}

// Runs `body` in a child that kills itself at the step `killAt` of the
// commit or of a recovery; answers whether it was killed.
int gSteps = 0;
int gKillAt = 0;
bool KillingStep() {
  if (++gSteps == gKillAt) raise(SIGKILL);
  return true;
}
void KillingRecoveryStep() { KillingStep(); }

bool KilledAt(int killAt, bool keepByMoving, const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    gSteps = 0;
    gKillAt = killAt;
    SetExportKeepsByMoving(keepByMoving);
    const ExportScratchWatch watch = {nullptr, nullptr, nullptr, nullptr, KillingStep};
    SetExportScratchWatch(&watch);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
  return WIFSIGNALED(status);
}

// A commit killed at each of its steps, its second name of the old files
// allowed or refused, and a recovery killed at each of its own: a recovery
// from either folder leaves the whole set old (the very files) or new, the
// removed file with it, and no staging folder behind.
TEST(ExportFileRecovery, ACommitKilledAtAnyStepIsMadeWholeFromEitherFolder) {
  struct Case {
    const char* label;
    bool keepByMoving;
    bool fromSecondFolder;
    bool killRecovery;
  } cases[] = {
      {"kept by second names, recovered from the first folder", false, false, false},
      {"moved aside, recovered from the first folder, killed as it recovers", true, false, true},
      {"moved aside, recovered from the second folder", true, true, false},
  };
  std::vector<std::string> newState;
  {
    TwoFolderSet set;
    EXPECT_FALSE(KilledAt(0, false, [&] { set.Commit(); }));
    newState = Contents(set.State());
    for (const std::string& entry : newState) EXPECT_EQ(entry.find("old"), std::string::npos) << entry;
  }
  for (const Case& c : cases) {
    int steps = 0;
    for (int killAt = 1;; ++killAt) {
      TwoFolderSet set;
      const std::vector<std::string> before = set.State();
      if (!KilledAt(killAt, c.keepByMoving, [&] { set.Commit(); })) {
        steps = killAt - 1;
        EXPECT_EQ(Contents(set.State()), newState) << c.label;
        break;
      }
      // The recovery too is killed at each of its steps first.
      const TestFolder& first = c.fromSecondFolder ? set.b : set.a;
      const TestFolder& second = c.fromSecondFolder ? set.a : set.b;
      for (int recoveryKill = 1; c.killRecovery && KilledAt(recoveryKill, false, [&] {
             OsExportFolder* os = OsOpenExportFolder(first.path.string().c_str(), nullptr, nullptr);
             gSteps = 0;
             RecoverLeftCommits(os, true, KillingRecoveryStep);
             OsCloseExportFolder(os, false, false);
           });
           ++recoveryKill) {
        ASSERT_LT(recoveryKill, 20);
      }
      const std::string label = std::string(c.label) + ", killed at step " + std::to_string(killAt);
      const std::string notes = AllNotes(Notes(first.path.string())) + AllNotes(Notes(second.path.string()));
      const std::vector<std::string> after = set.State();
      EXPECT_TRUE(after == before || Contents(after) == newState) << label << "\n" << notes;
      EXPECT_EQ(notes.find("cannot"), std::string::npos) << label << ": " << notes;
    }
    // Two journals, four targets kept and four placed, two folders cleared.
    EXPECT_EQ(steps, 12) << c.label;
  }
}

// A staging folder that a killed commit left, made by hand in each state
// a commit or a recovery can leave it in.
struct HandMadeStaging {
  TestFolder folder{"hand"};
  std::string staging;
  HandMadeStaging() {
    staging = folder / (".orbalix-" + std::to_string(EndedProcessId()) + "-a1b2c3");
    fs::create_directory(staging);
    WriteFile(folder / "a.psd", "old a");
    WriteFile(folder / "b.psd", "old b");
    WriteFile(staging + "/new-0", "new a");
    WriteFile(staging + "/new-1", "new b");
  }
  // The journal of a.psd and b.psd replaced, c.psd made new; `second`
  // names a further folder of the set (with its identity) when not empty.
  void WriteJournal(const std::string& second = "", OsFileId secondId = {}) {
    WriteFile(staging + "/new-2", "new c");
    CommitJournal journal;
    journal.folders.push_back({fs::canonical(folder.path).string(), IdOf(folder.path.string()),
                               fs::path(staging).filename().string()});
    for (int k = 0; k < 3; ++k) {
      JournalEntry entry;
      entry.name = std::string(1, char('a' + k)) + ".psd";
      entry.staged = "new-" + std::to_string(k);
      entry.kept = "old-" + std::to_string(k);
      entry.newId = IdOf(staging + "/" + entry.staged);
      entry.oldId = IdOf(folder / entry.name);
      journal.entries.push_back(entry);
    }
    if (!second.empty()) {
      journal.folders.push_back({second, secondId, ".orbalix-1-zzzzzz"});
      JournalEntry entry;
      entry.folder = 1;
      entry.name = "d.psd";
      entry.staged = "new-3";
      entry.kept = "old-3";
      entry.newId = {true, 1, 1};
      journal.entries.push_back(entry);
    }
    WriteFile(staging + "/journal", CommitJournalText(journal));
  }
  void Link(const std::string& from, const std::string& to) { ASSERT_EQ(link(Path(from).c_str(), Path(to).c_str()), 0); }
  void Move(const std::string& from, const std::string& to) {
    ASSERT_EQ(rename(Path(from).c_str(), Path(to).c_str()), 0);
  }
  // "S/x" names a file of the staging folder.
  std::string Path(const std::string& name) const {
    return name.rfind("S/", 0) == 0 ? staging + "/" + name.substr(2) : folder / name;
  }
};

TEST(ExportFileRecovery, EachStateALeftStagingFolderCanBeInIsFinishedOrRolledBack) {
  struct Case {
    const char* label;
    std::function<void(HandMadeStaging*)> make;
    const char* a;  // what a.psd, b.psd and c.psd hold afterwards ("" none)
    const char* b;
    const char* c;
    bool stagingStays;
    const char* note;
  } cases[] = {
      {"no journal: nothing was moved", [](HandMadeStaging*) {}, "old a", "old b", "", false, ""},
      {"journal, nothing moved yet", [](HandMadeStaging* t) { t->WriteJournal(); }, "old a", "old b", "", false,
       "rolled back an interrupted commit of a.psd, b.psd and c.psd"},
      {"every new file in place",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Link("a.psd", "S/old-0");
         t->Link("b.psd", "S/old-1");
         for (const char* n : {"a", "b", "c"}) t->Move(std::string("S/new-") + char(n[0] - 'a' + '0'), std::string(n) + ".psd");
       },
       "new a", "new b", "new c", false, "finished an interrupted commit of a.psd, b.psd and c.psd"},
      {"half placed, kept by second names",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Link("a.psd", "S/old-0");
         t->Link("b.psd", "S/old-1");
         t->Move("S/new-0", "a.psd");
         t->Move("S/new-2", "c.psd");
       },
       "old a", "old b", "", false, "rolled back"},
      {"half placed, moved aside",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-0", "a.psd");
       },
       "old a", "old b", "", false, "rolled back"},
      {"moved aside, nothing placed",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
       },
       "old a", "old b", "", false, "rolled back"},
      {"a recovery cut short: a put back, c removed, b not yet",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Link("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-1", "b.psd");
         fs::remove(t->Path("S/new-0"));
         fs::remove(t->Path("S/new-2"));
       },
       "old a", "old b", "", false, "rolled back"},
      {"a third party's file at a target",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-0", "a.psd");
         WriteFile(t->Path("b.psd"), "theirs");
       },
       "old a", "theirs", "", true, "b.psd: holds a file that the interrupted commit did not write"},
      {"a second folder that cannot be reached",
       [](HandMadeStaging* t) {
         t->WriteJournal("/nonexistent-orbalix-folder", {true, 1, 1});
         t->Move("a.psd", "S/old-0");
         t->Move("S/new-0", "a.psd");
       },
       "new a", "old b", "", true, "also wrote into /nonexistent-orbalix-folder, which cannot be reached now"},
      {"a second folder that is another folder now",
       [](HandMadeStaging* t) {
         t->WriteJournal("/", {true, 1, 1});
         t->Move("a.psd", "S/old-0");
         t->Move("S/new-0", "a.psd");
       },
       "new a", "old b", "", true, "which cannot be reached now"},
  };
  for (const Case& c : cases) {
    HandMadeStaging t;
    c.make(&t);
    const OsFileId oldA = IdOf(t.Path(fs::exists(t.Path("S/old-0")) ? "S/old-0" : "a.psd"));
    const std::string folder = t.folder.path.string();
    const std::string notes = AllNotes(Notes(folder));
    EXPECT_EQ(ReadWholeFile(t.Path("a.psd")), c.a) << c.label;
    EXPECT_EQ(ReadWholeFile(t.Path("b.psd")), c.b) << c.label;
    EXPECT_EQ(ReadWholeFile(t.Path("c.psd")), c.c) << c.label;
    EXPECT_EQ(fs::exists(t.Path("c.psd")), c.c[0] != 0) << c.label;
    if (std::string(c.a) == "old a") {
      EXPECT_TRUE(SameOsFile(IdOf(t.Path("a.psd")), oldA)) << c.label;
    }
    EXPECT_EQ(fs::exists(t.staging), c.stagingStays) << c.label;
    EXPECT_NE(notes.find(c.note), std::string::npos) << c.label << ": " << notes;
    if (c.note[0] == 0) {
      EXPECT_EQ(notes, "") << c.label;
    }
    // Done again, it changes nothing more.
    const std::vector<std::string> settled = DeepListing(t.folder.path);
    Notes(folder);
    EXPECT_EQ(DeepListing(t.folder.path), settled) << c.label;
  }
}

// A staging folder of a run that still lives, or that another run holds,
// and one a program before the journals left with an old file in it, are
// not touched.
TEST(ExportFileRecovery, LiveAndUnjournalledOldFilesStay) {
  HandMadeStaging t;
  const std::string live = t.folder / (".orbalix-" + std::to_string(getpid()) + "-b1b2b3");
  fs::create_directory(live);
  WriteFile(live + "/new-0", "live");
  WriteFile(t.staging + "/old-0", "the only copy");
  const std::vector<std::string> before = DeepListing(t.folder.path);
  EXPECT_EQ(Notes(t.folder.path.string()), std::vector<std::string>{});
  EXPECT_EQ(DeepListing(t.folder.path), before);
}

// A run's recovery before it checks its targets finishes the commits; a
// staging folder of a run killed before its commit (new files only) is
// left to the set that opens the folder, as it was before journals.
TEST(ExportFileRecovery, TheRecoveryOfARunLeavesUnjournalledStagingFolders) {
  HandMadeStaging t;
  const std::vector<std::string> before = DeepListing(t.folder.path);
  EXPECT_EQ(RecoverInterruptedCommits(t.folder.path.string().c_str()), std::vector<std::string>{});
  EXPECT_EQ(DeepListing(t.folder.path), before);
  t.WriteJournal();
  t.Move("a.psd", "S/old-0");
  const std::vector<std::string> notes = RecoverInterruptedCommits(t.folder.path.string().c_str());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("rolled back"), std::string::npos) << notes[0];
  EXPECT_EQ(ReadWholeFile(t.Path("a.psd")), "old a");
  EXPECT_FALSE(fs::exists(t.staging));
}

// A target made by someone else while the commit runs, after the check at
// its start, is never replaced where the set may not replace it: the
// commit fails, that file stays, and every other target is put back.
TEST(ExportFileSets, ANameTakenDuringTheCommitIsNotReplaced) {
  // The journal is step 1, the two targets kept aside 2 and 3, then a.psd
  // and n.psd are put in place: n.psd appears before either.
  for (const int takenAt : {4, 5}) {
    TestFolder folder("taken-late");
    WriteFile(folder / "a.psd", "old a");
    ExportFileSet set;
    InitExportFileSet(&set, true);
    ASSERT_EQ(AddText(&set, folder / "a.psd", "new a"), kExportDone);
    FileHandle file = kNoFile;
    ASSERT_EQ(OpenNewExportFile(&set, (folder / "n.psd").c_str(), &file), kExportDone);
    ASSERT_EQ(CloseExportFile(&set, file, true), kExportDone);
    static std::string gTaken;
    static int gAt = 0;
    static int gStep = 0;
    gTaken = folder / "n.psd";
    gAt = takenAt;
    gStep = 0;
    const ExportScratchWatch watch = {nullptr, nullptr, nullptr, nullptr, [] {
                                        if (++gStep == gAt) WriteFile(gTaken, "theirs");
                                        return true;
                                      }};
    SetExportScratchWatch(&watch);
    EXPECT_EQ(CommitExportFiles(&set), kExportCannotReplace) << takenAt;
    SetExportScratchWatch(nullptr);
    EXPECT_EQ(Listing(folder.path), (std::vector<std::string>{"a.psd=old a", "n.psd=theirs"})) << takenAt;
  }
}

#endif

}  // namespace
