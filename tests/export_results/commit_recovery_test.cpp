// The journal of a commit and the recovery of a commit that a killed run
// left: the set is made wholly old or wholly new from the folders the run
// writes into; a journal is trusted in nothing (no name of it reaches
// outside its folder, nothing is done through a link, a journal beyond any
// commit's bounds is not read); a staging folder's owner is known by its
// lock; a file changed since the commit stays, its older file beside it;
// and the notes say what was done.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "export/commit_journal.h"
#include "export/export_files.h"
#include "tests/export_results/results_support.h"

namespace fs = std::filesystem;

namespace {

// A recovery as a run makes it that writes into `folders` and opens them
// for a set (staging folders without a journal go too).
std::vector<std::string> Recover(const std::vector<std::string>& folders) {
  std::vector<OsExportFolder*> opened;
  for (const std::string& folder : folders) opened.push_back(OsOpenExportFolder(folder.c_str(), nullptr, nullptr));
  const RecoveryReport report = RecoverLeftCommits(opened, true, nullptr, 200);
  for (OsExportFolder* os : opened) OsCloseExportFolder(os, false, false);
  return report.notes;
}

// A journal reads back as it was written, names with spaces, line ends and
// '%' included, an earlier program's too; one cut short or of an unknown
// version is refused.
TEST(CommitJournals, AJournalReadsBackWholeOrNotAtAll) {
  CommitJournal journal;
  journal.folders.push_back({{true, 7, 123456789012345ull}, ".orbalix-1-abcdef", -1, "", "/a folder/with %25 in it"});
  journal.folders.push_back({{true, 7, 2}, ".orbalix-1-fedcba", 0, "web images", "/a folder/with %25 in it/web images"});
  JournalEntry entry;
  entry.folder = 1;
  entry.name = "line\nend -";
  entry.staged = "new-3";
  entry.kept = "old-0";
  entry.newId = {true, 7, 99, 1234, -5};
  journal.entries.push_back(entry);
  JournalEntry removal;
  removal.name = "-";
  removal.kept = "old-1";
  removal.removal = true;
  removal.oldId = {true, 8, 5, 0, 1700000000123456789};
  journal.entries.push_back(removal);
  const std::string text = CommitJournalText(journal);
  CommitJournal read;
  ASSERT_TRUE(ParseCommitJournal(text, &read)) << text;
  EXPECT_EQ(CommitJournalText(read), text);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.folders[0].path, journal.folders[0].path);
  EXPECT_EQ(read.folders[1].parent, 0);
  EXPECT_EQ(read.folders[1].name, "web images");
  EXPECT_EQ(read.entries[0].name, entry.name);
  EXPECT_TRUE(SameOsContent(read.entries[0].newId, entry.newId));
  EXPECT_FALSE(read.entries[0].oldId.exists);
  EXPECT_EQ(read.entries[1].name, "-");
  EXPECT_TRUE(read.entries[1].staged.empty());
  EXPECT_TRUE(SameOsContent(read.entries[1].oldId, removal.oldId));
  const std::string earlier =
      "orbalix commit journal 1\nfolder 7.2 .orbalix-1-abcdef /a\nfile 0 new 7.9 7.8 a.psd new-0 old-0\nend\n";
  ASSERT_TRUE(ParseCommitJournal(earlier, &read));
  EXPECT_EQ(read.version, 1);
  EXPECT_TRUE(SameOsFile(read.entries[0].oldId, OsFileId{true, 7, 8}));
  std::string other = text;
  other[other.find(" 2\n")] = '_';
  for (const std::string& bad : {text.substr(0, text.size() - 4), text.substr(0, text.size() / 2), other,
                                 "orbalix commit journal 3" + text.substr(text.find('\n')),
                                 text + "file 0 new none none x y z\n"}) {
    EXPECT_FALSE(ParseCommitJournal(bad, &read)) << bad;
  }
}

// Only what a commit of this program writes is obeyed: a target is one
// plain entry of its folder, and the staging folder holds only "new-N" and
// "old-N" (the N-th target's); no folder or target twice, and no more
// folders or entries than a commit has.
TEST(CommitJournals, OnlyTheNamesThisProgramWritesAreObeyed) {
  const std::string head = "orbalix commit journal 2\nfolder 7.2 .orbalix-1-abcdef - - /a\n";
  const auto file = [](const std::string& name, const std::string& staged, const std::string& kept) {
    return "file 0 new 7.9.5.0 none " + name + " " + staged + " " + kept + "\n";
  };
  const std::string good = head + file("a.psd", "new-0", "old-0") + file("b%20c.psd", "new-7", "old-1") + "end\n";
  CommitJournal read;
  ASSERT_TRUE(ParseCommitJournal(good, &read)) << good;
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"a target that climbs out", head + file("../victim.txt", "new-0", "old-0")},
      {"an absolute target", head + file("/etc/victim", "new-0", "old-0")},
      {"a target in a folder", head + file("a/b.psd", "new-0", "old-0")},
      {"the folder itself", head + file(".", "new-0", "old-0")},
      {"its parent", head + file("..", "new-0", "old-0")},
      {"a NUL in a name", head + file("a%00b", "new-0", "old-0")},
      {"a staging folder for a target", head + file(".orbalix-1-abcdef", "new-0", "old-0")},
      {"a kept name that climbs out", head + file("a.psd", "new-0", "../../victim.txt")},
      {"an absolute kept name", head + file("a.psd", "new-0", "/etc/victim")},
      {"another target's kept name", head + file("a.psd", "new-0", "old-1")},
      {"a staged name that climbs out", head + file("a.psd", "../victim.txt", "old-0")},
      {"a staged name of another form", head + file("a.psd", "new-00", "old-0")},
      {"a removal with a new file", head + "file 0 removal none none a.psd new-0 old-0\n"},
      {"one target twice", head + file("a.psd", "new-0", "old-0") + file("a.psd", "new-1", "old-1")},
      {"one staged file twice", head + file("a.psd", "new-0", "old-0") + file("b.psd", "new-0", "old-1")},
      {"one folder twice", head + "folder 7.2 .orbalix-1-fedcba - - /b\n" + file("a.psd", "new-0", "old-0")},
      {"a staging folder of another name", "orbalix commit journal 2\nfolder 7.2 victim - - /a\n" +
                                               file("a.psd", "new-0", "old-0")},
      {"a folder of its own that climbs out",
       head + "folder 7.3 .orbalix-1-fedcba 0 .. /\n" + file("a.psd", "new-0", "old-0")},
      {"a folder of its own in one that follows it",
       head + "folder 7.3 .orbalix-1-fedcba 1 sub /a/sub\n" + file("a.psd", "new-0", "old-0")},
      {"an earlier program's kept name that climbs out",
       "orbalix commit journal 1\nfolder 7.2 .orbalix-1-abcdef /a\n"
       "file 0 new 7.9 none r.png ../../victim/secret.txt ../../victim/other.txt\n"},
  };
  for (const Case& c : cases) {
    std::string reason;
    const std::string text = c.text.rfind("end\n") == c.text.size() - 4 ? c.text : c.text + "end\n";
    EXPECT_FALSE(ParseCommitJournal(text, &read, &reason)) << c.label;
    EXPECT_NE(reason, "") << c.label;
  }
  if (OsPathSeparator() == '\\') {
    for (const char* name : {"a%5Cb.psd", "a:b.psd"})
      EXPECT_FALSE(ParseCommitJournal(head + file(name, "new-0", "old-0") + "end\n", &read)) << name;
  }
  // The bounds: one entry or folder more than a commit has.
  std::string many = head;
  for (size_t k = 0; k <= kMaxCommitFiles; ++k)
    many += file("f" + std::to_string(k), "new-" + std::to_string(k), "old-" + std::to_string(k));
  std::string reason;
  EXPECT_FALSE(ParseCommitJournal(many + "end\n", &read, &reason));
  EXPECT_NE(reason.find("more folders or files"), std::string::npos) << reason;
  std::string folders = "orbalix commit journal 2\n";
  for (size_t k = 0; k <= kMaxCommitFolders; ++k)
    folders += "folder 7." + std::to_string(k + 2) + " .orbalix-1-abcdef - - /f" + std::to_string(k) + "\n";
  EXPECT_FALSE(ParseCommitJournal(folders + "end\n", &read));
}

// A set that lives (its staging folder locked by its owner, here this very
// process) is not touched by a recovery of its folder, from this process
// or any other; its commit then goes as ever.
TEST(ExportFileRecovery, ALiveSetIsNotTouched) {
  TestFolder folder("live");
  WriteFile(folder / "a.psd", "old a");
  ExportFileSet set;
  InitExportFileSet(&set, true);
  FileHandle file = kNoFile;
  ASSERT_EQ(OpenExportFile(&set, (folder / "a.psd").c_str(), &file), kExportDone);
  int32_t count = 5;
  WriteBlock(file, &count, "new a");
  ASSERT_EQ(CloseExportFile(&set, file, true), kExportDone);
  std::vector<std::string> notes, before;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path)) before.push_back(entry.path().string());
  std::sort(before.begin(), before.end());
  std::string busy;
  EXPECT_TRUE(RecoverInterruptedCommits({folder.path.string()}, &notes, &busy));
  EXPECT_EQ(Recover({folder.path.string()}), std::vector<std::string>{});
  EXPECT_EQ(notes, std::vector<std::string>{});
  std::vector<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path)) after.push_back(entry.path().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(CommitExportFiles(&set), kExportDone);
  EXPECT_EQ(ReadWholeFile(folder / "a.psd"), "new a");
}

// A commit left half done (its first target moved aside and its new file
// put in place, its second not yet) by a run whose number a live process
// may have: the recovery of its folder puts the very old file back and
// removes the staging folder, on every system.
TEST(ExportFileRecovery, ALeftCommitIsRolledBack) {
  TestFolder folder("left");
  const std::string name = ".orbalix-1-a1b2c3d4";
  const fs::path staging = folder.path / name;
  fs::create_directory(staging);
  WriteFile(folder / "a.psd", "old a");
  WriteFile((staging / "new-0").string(), "new a");
  WriteFile((staging / "new-1").string(), "new b");
  OsExportFolder* here = OsOpenExportFolder(folder.path.string().c_str(), nullptr, nullptr);
  OsExportFolder* inside = OsOpenExportFolder(staging.string().c_str(), nullptr, nullptr);
  ASSERT_TRUE(here != nullptr && inside != nullptr);
  CommitJournal journal;
  journal.folders.push_back({OsExportFolderId(here), name, -1, "", OsExportFolderAbsolutePath(here)});
  JournalEntry entry;
  entry.name = "a.psd";
  entry.staged = "new-0";
  entry.kept = "old-0";
  ASSERT_TRUE(OsTargetId(inside, "new-0", &entry.newId) && OsTargetId(here, "a.psd", &entry.oldId));
  journal.entries.push_back(entry);
  JournalEntry second;
  second.name = "b.psd";
  second.staged = "new-1";
  second.kept = "old-1";
  ASSERT_TRUE(OsTargetId(inside, "new-1", &second.newId));
  journal.entries.push_back(second);
  OsCloseExportFolder(inside, true, false);
  OsCloseExportFolder(here, true, false);
  WriteFile((staging / "journal").string(), CommitJournalText(journal));
  fs::rename(folder.path / "a.psd", staging / "old-0");
  fs::rename(staging / "new-0", folder.path / "a.psd");
  const std::vector<std::string> notes = Recover({folder.path.string()});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("rolled back an interrupted commit of a.psd and b.psd (the files are as they were before it)"),
            std::string::npos)
      << notes[0];
  EXPECT_EQ(ReadWholeFile(folder / "a.psd"), "old a");
  OsExportFolder* after = OsOpenExportFolder(folder.path.string().c_str(), nullptr, nullptr);
  OsFileId now;
  ASSERT_TRUE(OsTargetId(after, "a.psd", &now));
  OsCloseExportFolder(after, true, false);
  EXPECT_TRUE(SameOsContent(now, entry.oldId)) << "the very file";
  EXPECT_FALSE(fs::exists(folder.path / "b.psd"));
  EXPECT_FALSE(fs::exists(staging));
}

// The folder's lock keeps commits into one folder apart: while a set is in
// its commit, another run's commit into that folder, or its opening of a
// new file there, waits the bounded time and gives up, changing nothing;
// the first set's commit is then whole. (The others run on a thread of
// their own, as a lock may be the thread's.)
TEST(ExportFileSets, CommitsIntoOneFolderAreKeptApart) {
  TestFolder folder("apart");
  WriteFile(folder / "a.psd", "old a");
  WriteFile(folder / "s.q2q", "old s");
  static ExportFileSet* gSecond = nullptr;
  static std::string gFolder;
  static int gStep = 0;
  static int16_t gSecondCommit = -1, gThirdOpen = -1;
  gFolder = folder.path.string();
  gStep = 0;
  ExportFileSet first, second;
  InitExportFileSet(&first, true);
  InitExportFileSet(&second, true);
  ASSERT_EQ(AddText(&first, folder / "a.psd", "first a"), kExportDone);
  ASSERT_EQ(AddText(&first, folder / "s.q2q", "first s"), kExportDone);
  ASSERT_EQ(AddText(&second, folder / "a.psd", "second a"), kExportDone);
  ASSERT_EQ(AddText(&second, folder / "s.q2q", "second s"), kExportDone);
  gSecond = &second;
  SetExportFolderWait(100);
  // Once a.psd of the first set is in place: its journal, two targets kept
  // and one placed before the fifth step.
  const ExportScratchWatch watch = {nullptr, nullptr, nullptr, nullptr, [] {
                                      if (++gStep != 5) return true;
                                      std::thread([] {
                                        gSecondCommit = CommitExportFiles(gSecond);
                                        ExportFileSet third;
                                        InitExportFileSet(&third, true);
                                        FileHandle file = kNoFile;
                                        gThirdOpen = OpenExportFile(&third, (gFolder + "/t.psd").c_str(), &file);
                                      }).join();
                                      return true;
                                    }};
  SetExportScratchWatch(&watch);
  EXPECT_EQ(CommitExportFiles(&first), kExportDone);
  SetExportScratchWatch(nullptr);
  SetExportFolderWait(kDefaultFolderWaitMilliseconds);
  EXPECT_EQ(gSecondCommit, kExportFolderBusy);
  EXPECT_EQ(gThirdOpen, kExportFolderBusy);
  EXPECT_TRUE(ExportFolderWasBusy());
  EXPECT_NE(LastExportFailure().find("another run is putting its files in place there; waited 0.1 s"),
            std::string::npos)
      << LastExportFailure();
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.path))
    files.push_back(entry.path().filename().string() + "=" + ReadWholeFile(entry.path().string()));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.psd=first a", "s.q2q=first s"}));
}

#ifndef _WIN32

std::string AllNotes(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += note + "\n";
  return text;
}

// A staging folder's name that no other test used: a process-wide memory
// of the staging folders left alone knows them by name and folder.
std::string FreshStagingName(long pid) {
  static int counter = 0;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%06x", 0xa00000 + ++counter);
  return ".orbalix-" + std::to_string(pid) + "-" + tag;
}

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
  return OsFileId{true, uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                  int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Every entry under a folder, files with their bytes and inode, so that a
// file put back is seen to be the very file that was there; links as links.
std::vector<std::string> DeepListing(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (fs::is_symlink(entry.symlink_status())) {
      entries.push_back(name + "->" + fs::read_symlink(entry.path()).string());
    } else if (fs::is_directory(entry.symlink_status())) {
      entries.push_back(name + "/");
    } else if (fs::is_regular_file(entry.symlink_status())) {
      entries.push_back(name + "=" + ReadWholeFile(entry.path().string()) + "#" +
                        std::to_string(IdOf(entry.path().string()).file));
    } else {
      entries.push_back(name + "<other>");
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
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

// The state of the targets alone, without the staging folders.
std::vector<std::string> Targets(const std::vector<std::string>& state) {
  std::vector<std::string> targets;
  for (const std::string& entry : state) {
    const std::string name = entry.rfind("b:", 0) == 0 ? entry.substr(2) : entry;
    if (name.rfind(".orbalix-", 0) != 0) targets.push_back(entry);
  }
  return targets;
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
// by a run that writes into both folders (named in either order) leaves the
// whole set old (the very files) or new, the removed file with it, and no
// staging folder behind. A run that writes into one of them alone leaves a
// set that reached into both as it is, and says so.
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
    int steps = 0, leftAlone = 0;
    for (int killAt = 1;; ++killAt) {
      TwoFolderSet set;
      const std::vector<std::string> before = set.State();
      if (!KilledAt(killAt, c.keepByMoving, [&] { set.Commit(); })) {
        steps = killAt - 1;
        EXPECT_EQ(Contents(set.State()), newState) << c.label;
        break;
      }
      const std::string label = std::string(c.label) + ", killed at step " + std::to_string(killAt);
      const std::string first = (c.fromSecondFolder ? set.b : set.a).path.string();
      const std::string second = (c.fromSecondFolder ? set.a : set.b).path.string();
      // The recovery too is killed at each of its steps first.
      for (int recoveryKill = 1; c.killRecovery && KilledAt(recoveryKill, false, [&] {
             std::vector<OsExportFolder*> held = {OsOpenExportFolder(first.c_str(), nullptr, nullptr),
                                                  OsOpenExportFolder(second.c_str(), nullptr, nullptr)};
             gSteps = 0;
             RecoverLeftCommits(held, true, KillingRecoveryStep, 200);
           });
           ++recoveryKill) {
        ASSERT_LT(recoveryKill, 20);
      }
      // One folder alone: a set that also wrote into the other is left as it is.
      const std::vector<std::string> cut = Targets(set.State());
      const std::string alone = AllNotes(Recover({first}));
      EXPECT_EQ(Targets(set.State()), cut) << label << "\n" << alone;
      if (!alone.empty()) {
        ++leftAlone;
        EXPECT_NE(alone.find("a folder this run does not write into; its files are left as they are"),
                  std::string::npos)
            << label << ": " << alone;
      }
      const std::string notes = AllNotes(Recover({first, second}));
      const std::vector<std::string> after = set.State();
      EXPECT_TRUE(after == before || Contents(after) == newState) << label << "\n" << notes << "\n" << alone << testing::PrintToString(after);
      EXPECT_EQ(notes.find("cannot"), std::string::npos) << label << ": " << notes;
      EXPECT_EQ(notes.find("stay"), std::string::npos) << label << ": " << notes;
      EXPECT_EQ(AllNotes(Recover({first, second})), "") << label << ": done again, nothing more to say";
    }
    // Two journals, four targets kept and four placed, two folders cleared.
    EXPECT_EQ(steps, 12) << c.label;
    if (!c.killRecovery) {
      EXPECT_GT(leftAlone, 0) << c.label;
    }
  }
}

// A staging folder that a killed commit left, made by hand in each state
// a commit or a recovery can leave it in.
struct HandMadeStaging {
  TestFolder folder{"hand"};
  std::string staging;
  explicit HandMadeStaging(long pid = EndedProcessId()) {
    staging = folder / FreshStagingName(pid);
    fs::create_directory(staging);
    fs::permissions(staging, fs::perms::owner_all);
    WriteFile(folder / "a.psd", "old a");
    WriteFile(folder / "b.psd", "old b");
    WriteFile(staging + "/new-0", "new a");
    WriteFile(staging + "/new-1", "new b");
  }
  // The journal of a.psd and b.psd replaced, c.psd made new (when `third`).
  void WriteJournal(bool third = true) {
    if (third) WriteFile(staging + "/new-2", "new c");
    CommitJournal journal;
    journal.folders.push_back(
        {IdOf(folder.path.string()), fs::path(staging).filename().string(), -1, "", fs::canonical(folder.path).string()});
    for (int k = 0; k < (third ? 3 : 2); ++k) {
      JournalEntry entry;
      entry.name = std::string(1, char('a' + k)) + ".psd";
      entry.staged = "new-" + std::to_string(k);
      entry.kept = "old-" + std::to_string(k);
      entry.newId = IdOf(staging + "/" + entry.staged);
      entry.oldId = IdOf(folder / entry.name);
      journal.entries.push_back(entry);
    }
    WriteFile(staging + "/journal", CommitJournalText(journal));
    chmod((staging + "/journal").c_str(), 0600);
  }
  void Link(const std::string& from, const std::string& to) { ASSERT_EQ(link(Path(from).c_str(), Path(to).c_str()), 0); }
  void Move(const std::string& from, const std::string& to) {
    ASSERT_EQ(rename(Path(from).c_str(), Path(to).c_str()), 0);
  }
  // Writes over the file in place (an editor that keeps the inode).
  void Edit(const std::string& name, const std::string& text) {
    const OsFileId before = IdOf(Path(name));
    WriteFile(Path(name), text);
    ASSERT_TRUE(SameOsFile(IdOf(Path(name)), before));
  }
  // "S/x" names a file of the staging folder.
  std::string Path(const std::string& name) const {
    return name.rfind("S/", 0) == 0 ? staging + "/" + name.substr(2) : folder / name;
  }
  std::vector<std::string> Notes() const { return Recover({folder.path.string()}); }
};

TEST(ExportFileRecovery, EachStateALeftStagingFolderCanBeInIsFinishedOrRolledBack) {
  struct Case {
    const char* label;
    std::function<void(HandMadeStaging*)> make;
    std::vector<std::string> after;  // name=bytes of each file in the folder afterwards, the staging folder aside
    bool stagingStays;
    std::vector<std::string> notes;  // each found in the notes
    const char* absent;              // found in none
  } cases[] = {
      {"no journal: nothing was moved", [](HandMadeStaging*) {}, {"a.psd=old a", "b.psd=old b"}, false, {}, ""},
      {"journal, nothing moved yet",
       [](HandMadeStaging* t) { t->WriteJournal(); },
       {"a.psd=old a", "b.psd=old b"},
       false,
       {"rolled back an interrupted commit of a.psd, b.psd and c.psd (the files are as they were before it)"},
       "stay"},
      {"every new file in place",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Link("a.psd", "S/old-0");
         t->Link("b.psd", "S/old-1");
         for (const char* n : {"a", "b", "c"})
           t->Move(std::string("S/new-") + char(n[0] - 'a' + '0'), std::string(n) + ".psd");
       },
       {"a.psd=new a", "b.psd=new b", "c.psd=new c"},
       false,
       {"finished an interrupted commit of a.psd, b.psd and c.psd (every new file was in place)"},
       "rolled back"},
      {"every new file in place, one changed since",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         for (const char* n : {"a", "b", "c"})
           t->Move(std::string("S/new-") + char(n[0] - 'a' + '0'), std::string(n) + ".psd");
         t->Edit("b.psd", "new b, edited");
       },
       {"a.psd=new a", "b.psd=new b, edited", "c.psd=new c"},
       false,
       {"finished an interrupted commit"},
       ""},
      {"half placed, kept by second names",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Link("a.psd", "S/old-0");
         t->Link("b.psd", "S/old-1");
         t->Move("S/new-0", "a.psd");
         t->Move("S/new-2", "c.psd");
       },
       {"a.psd=old a", "b.psd=old b"},
       false,
       {"rolled back an interrupted commit of a.psd, b.psd and c.psd (the files are as they were before it)"},
       ""},
      {"half placed, moved aside",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-0", "a.psd");
       },
       {"a.psd=old a", "b.psd=old b"},
       false,
       {"rolled back"},
       ""},
      {"moved aside, nothing placed",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
       },
       {"a.psd=old a", "b.psd=old b"},
       false,
       {"rolled back"},
       ""},
      {"a recovery cut short: a put back, c removed, b not yet",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Link("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-1", "b.psd");
         fs::remove(t->Path("S/new-0"));
         fs::remove(t->Path("S/new-2"));
       },
       {"a.psd=old a", "b.psd=old b"},
       false,
       {"rolled back"},
       ""},
      {"a placed file changed in place after the kill",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
         t->Move("S/new-0", "a.psd");
         t->Edit("a.psd", "new a, edited by hand");
       },
       {"a (older).psd=old a", "a.psd=new a, edited by hand", "b.psd=old b"},
       false,
       {"a.psd: was changed after the interrupted commit put it in place; it stays as it is, and the file that "
        "stood there before is kept beside it as a (older).psd",
        "rolled back an interrupted commit of a.psd, b.psd and c.psd: b.psd and c.psd are as before it, a.psd stays "
        "as said above"},
       "(the files are as they were before it)"},
      {"a placed new file (none stood there) changed in place, an older name taken",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("S/new-2", "c.psd");
         t->Edit("c.psd", "new c, edited");
         t->Move("a.psd", "S/old-0");
         WriteFile(t->Path("b (older).psd"), "someone's");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-1", "b.psd");
         t->Edit("b.psd", "new b, edited");
       },
       {"a.psd=old a", "b (older 2).psd=old b", "b (older).psd=someone's", "b.psd=new b, edited",
        "c.psd=new c, edited"},
       false,
       {"c.psd: was changed after the interrupted commit put it in place; it stays as it is",
        "kept beside it as b (older 2).psd", "a.psd is as before it, b.psd and c.psd stay as said above"},
       ""},
      {"a third party's file at a target",
       [](HandMadeStaging* t) {
         t->WriteJournal();
         t->Move("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         t->Move("S/new-0", "a.psd");
         WriteFile(t->Path("b.psd"), "theirs");
       },
       {"a.psd=old a", "b (older).psd=old b", "b.psd=theirs"},
       false,
       {"b.psd: holds a file that the interrupted commit did not write; it stays as it is, and the file that stood "
        "there before is kept beside it as b (older).psd"},
       "(the files are as they were before it)"},
      {"third parties' files at every target",
       [](HandMadeStaging* t) {
         t->WriteJournal(false);
         t->Move("a.psd", "S/old-0");
         t->Move("b.psd", "S/old-1");
         WriteFile(t->Path("a.psd"), "theirs a");
         WriteFile(t->Path("b.psd"), "theirs b");
       },
       {"a (older).psd=old a", "a.psd=theirs a", "b (older).psd=old b", "b.psd=theirs b"},
       false,
       {"an interrupted commit of a.psd and b.psd was not rolled back: every file stays as said above"},
       "(the files are as they were before it)"},
  };
  for (const Case& c : cases) {
    HandMadeStaging t;
    c.make(&t);
    const OsFileId oldA = IdOf(t.Path(fs::exists(t.Path("S/old-0")) ? "S/old-0" : "a.psd"));
    const std::string notes = AllNotes(t.Notes());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(t.folder.path)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().string() != t.staging) files.push_back(name + "=" + ReadWholeFile(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.after) << c.label << "\n" << notes;
    if (ReadWholeFile(t.Path("a.psd")) == "old a") {
      EXPECT_TRUE(SameOsFile(IdOf(t.Path("a.psd")), oldA)) << c.label << ": the very file is put back";
    }
    EXPECT_EQ(fs::exists(t.staging), c.stagingStays) << c.label;
    for (const std::string& note : c.notes) EXPECT_NE(notes.find(note), std::string::npos) << c.label << ": " << notes;
    if (c.absent[0] != 0) {
      EXPECT_EQ(notes.find(c.absent), std::string::npos) << c.label << ": " << notes;
    }
    if (c.notes.empty()) {
      EXPECT_EQ(notes, "") << c.label;
    }
    // Done again, it changes nothing more, and says nothing.
    const std::vector<std::string> settled = DeepListing(t.folder.path);
    EXPECT_EQ(AllNotes(t.Notes()), "") << c.label;
    EXPECT_EQ(DeepListing(t.folder.path), settled) << c.label;
  }
}

// A staging folder's owner is known by the lock it holds, not by the
// process number in its name: a left commit whose name carries the number
// of a live process (a run killed in another PID namespace, or a number
// reused) is recovered, and one whose lock a live process holds is not
// touched until that process ends.
TEST(ExportFileRecovery, AnOwnerIsKnownByItsLockNotItsNumber) {
  for (const long pid : {long(getpid()), 1L}) {
    HandMadeStaging t(pid);
    t.WriteJournal();
    t.Move("a.psd", "S/old-0");
    t.Move("S/new-0", "a.psd");
    const std::string notes = AllNotes(t.Notes());
    EXPECT_NE(notes.find("rolled back an interrupted commit"), std::string::npos) << pid << ": " << notes;
    EXPECT_EQ(ReadWholeFile(t.Path("a.psd")), "old a") << pid;
    EXPECT_FALSE(fs::exists(t.staging)) << pid;
  }
  HandMadeStaging t;
  t.WriteJournal();
  t.Move("a.psd", "S/old-0");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t owner = fork();
  if (owner == 0) {
    const int fd = open(t.staging.c_str(), O_RDONLY | O_DIRECTORY);
    char byte = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const std::vector<std::string> held = DeepListing(t.folder.path);
  EXPECT_EQ(AllNotes(t.Notes()), "");
  EXPECT_EQ(DeepListing(t.folder.path), held) << "its owner lives";
  ASSERT_EQ(write(release[1], "x", 1), 1);
  waitpid(owner, nullptr, 0);
  for (const int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_NE(AllNotes(t.Notes()).find("rolled back"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(t.Path("a.psd")), "old a");
  EXPECT_FALSE(fs::exists(t.staging));
}

// A staging folder without a journal that holds a kept old file (left by a
// program from before the journals) holds the only copy of that file: no
// recovery removes it, whether it opens the folder for a set or not.
TEST(ExportFileRecovery, AnUnjournalledStagingFolderWithAnOldFileStays) {
  HandMadeStaging t;
  WriteFile(t.staging + "/old-0", "the only copy");
  const std::vector<std::string> before = DeepListing(t.folder.path);
  EXPECT_EQ(AllNotes(t.Notes()), "");
  EXPECT_EQ(DeepListing(t.folder.path), before);
  std::vector<std::string> notes;
  std::string busy;
  EXPECT_TRUE(RecoverInterruptedCommits({t.folder.path.string()}, &notes, &busy));
  EXPECT_EQ(AllNotes(notes), "");
  EXPECT_EQ(DeepListing(t.folder.path), before);
}

// A run's recovery before it checks its targets finishes or undoes the
// journalled commits only: a staging folder of a run killed before its
// commit began (new files only, no journal) is left to the set that opens
// the folder.
TEST(ExportFileRecovery, TheRecoveryOfARunLeavesUnjournalledStagingFolders) {
  HandMadeStaging t;
  const std::vector<std::string> before = DeepListing(t.folder.path);
  std::vector<std::string> notes;
  std::string busy;
  EXPECT_TRUE(RecoverInterruptedCommits({t.folder.path.string()}, &notes, &busy));
  EXPECT_EQ(AllNotes(notes), "");
  EXPECT_EQ(DeepListing(t.folder.path), before);
  t.WriteJournal();
  t.Move("a.psd", "S/old-0");
  EXPECT_TRUE(RecoverInterruptedCommits({t.folder.path.string()}, &notes, &busy));
  ASSERT_EQ(notes.size(), 1u) << AllNotes(notes);
  EXPECT_NE(notes[0].find("rolled back"), std::string::npos) << notes[0];
  EXPECT_EQ(ReadWholeFile(t.Path("a.psd")), "old a");
  EXPECT_FALSE(fs::exists(t.staging));
}

// The bytes this process has read so far (Linux counts them).
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A journal larger than any commit writes is not read at all, one with more
// entries than a commit has is not obeyed; either is named once, and a
// staging folder left alone is not read again by the same run.
TEST(ExportFileRecovery, AJournalIsReadOnceAndWithinItsBound) {
  {
    HandMadeStaging t;
    t.WriteJournal();
    t.Move("a.psd", "S/old-0");
    // Sparse: two gibibytes on the disk's books, none of it written.
    ASSERT_EQ(truncate((t.staging + "/journal").c_str(), 2LL << 30), 0);
    const long long start = BytesRead();
    const std::vector<std::string> notes = t.Notes();
    const long long read = BytesRead() - start;
    ASSERT_EQ(notes.size(), 1u) << AllNotes(notes);
    EXPECT_NE(notes[0].find("journal of an interrupted commit is larger than any commit writes; it is not obeyed"),
              std::string::npos)
        << notes[0];
    if (start >= 0) {
      EXPECT_LT(read, 1 << 20) << "bytes read";
    }
    EXPECT_EQ(ReadWholeFile(t.Path("S/old-0")), "old a");
    EXPECT_FALSE(fs::exists(t.Path("a.psd")));
  }
  HandMadeStaging t;
  std::string journal = "orbalix commit journal 2\nfolder " + std::to_string(IdOf(t.folder.path.string()).volume) +
                        "." + std::to_string(IdOf(t.folder.path.string()).file) + " " +
                        fs::path(t.staging).filename().string() + " - - /x\n";
  for (size_t k = 0; k <= kMaxCommitFiles; ++k)
    journal += "file 0 new 1.1.1.1 none f" + std::to_string(k) + " new-" + std::to_string(k) + " old-" +
               std::to_string(k) + "\n";
  WriteFile(t.staging + "/journal", journal + "end\n");
  ASSERT_LT(journal.size(), kMaxJournalBytes);
  // The program's run: its recovery, then each set's as it opens the folder.
  std::vector<std::string> notes;
  std::string busy;
  long long start = BytesRead();
  ASSERT_TRUE(RecoverInterruptedCommits({t.folder.path.string()}, &notes, &busy));
  const long long first = BytesRead() - start;
  start = BytesRead();
  const std::vector<std::string> again = t.Notes();
  const long long second = BytesRead() - start;
  ASSERT_EQ(notes.size(), 1u) << AllNotes(notes);
  EXPECT_NE(notes[0].find("is not obeyed (it names more folders or files than a commit has)"), std::string::npos)
      << notes[0];
  EXPECT_EQ(again, std::vector<std::string>{});
  if (start >= 0) {
    EXPECT_GE(first, (long long)journal.size());
    EXPECT_LT(second, (long long)journal.size() / 2) << "read again";
  }
  EXPECT_TRUE(fs::exists(t.staging));
}

// --- tampered journals ---------------------------------------------------------

// A folder `out` holding a left staging folder of a set in it (a.psd
// replaced, b.psd new) whose journal a test tampers with, and a folder
// `victim` beside it that no recovery of `out` may change. The set is
// planted to be finished (every new file in place) or rolled back.
struct Planted {
  TestFolder root{"planted"};
  std::string out, victim, name, staging;
  CommitJournal journal;
  bool finish = false;
  explicit Planted(bool toFinish) : finish(toFinish) {
    out = root / "out";
    victim = root / "victim";
    fs::create_directories(out);
    fs::create_directories(victim + "/stage");
    WriteFile(victim + "/secret.txt", "secret");
    WriteFile(victim + "/other.txt", "other");
    WriteFile(root / "beside.txt", "beside");
    name = FreshStagingName(EndedProcessId());
    staging = out + "/" + name;
    fs::create_directory(staging);
    fs::permissions(staging, fs::perms::owner_all);
    WriteFile(out + "/a.psd", "old a");
    WriteFile(S("new-0"), "new a");
    WriteFile(S("new-1"), "new b");
    journal.folders.push_back({IdOf(out), name, -1, "", out});
    Add(0, "a.psd", "new-0", IdOf(S("new-0")), IdOf(out + "/a.psd"));
    Add(0, "b.psd", "new-1", IdOf(S("new-1")), {});
    rename((out + "/a.psd").c_str(), S("old-0").c_str());
    rename(S("new-0").c_str(), (out + "/a.psd").c_str());
    if (finish) rename(S("new-1").c_str(), (out + "/b.psd").c_str());
  }
  std::string S(const std::string& file) const { return staging + "/" + file; }
  void Add(int32_t folder, const std::string& target, const std::string& staged, OsFileId newId, OsFileId oldId,
           const std::string& kept = "") {
    JournalEntry entry;
    entry.folder = folder;
    entry.name = target;
    entry.staged = staged;
    entry.kept = kept.empty() ? "old-" + std::to_string(journal.entries.size()) : kept;
    entry.newId = newId;
    entry.oldId = oldId;
    journal.entries.push_back(entry);
  }
  // A target whose new file is in place (when finishing) and whose kept file is `kept`.
  void AddTempting(const std::string& target, const std::string& kept, const std::string& staged = "new-2") {
    WriteFile(S("new-2"), "planted new");
    const std::string placed = target[0] == '/' ? target : out + "/" + target;
    Add(0, target, staged, finish ? IdOf(placed) : IdOf(S("new-2")),
        IdOf(kept[0] == '/' ? kept : staging + "/" + kept), kept);
  }
  void Write(const std::string& text) const {
    WriteFile(S("journal"), text);
    chmod(S("journal").c_str(), 0600);
  }
  void Write() const { Write(CommitJournalText(journal)); }
  // Everything outside `out`.
  std::vector<std::string> Outside() const {
    std::vector<std::string> entries;
    for (const std::string& entry : DeepListing(root.path))
      if (entry.rfind("out", 0) != 0) entries.push_back(entry);
    return entries;
  }
};

// Tampered journals of every kind, for a commit to be finished and for one
// to be rolled back: no file outside the folder changes, nothing is done
// through a link, and a journal that is not obeyed is named with the
// folder left as it is.
TEST(ExportFileRecovery, TamperedJournalsNeverReachOutsideTheFolder) {
  struct Case {
    const char* label;
    std::function<void(Planted*)> plant;
    bool obeyed;  // the set is settled (inside the folder); else all stays and a note says why
    const char* note;
  } cases[] = {
      {"no tampering", [](Planted* p) { p->Write(); }, true, "interrupted commit of a.psd and b.psd"},
      {"a kept name that climbs out",
       [](Planted* p) {
         p->AddTempting("c.psd", "../../victim/secret.txt");
         p->Write();
       },
       false, "not obeyed"},
      {"an absolute kept name",
       [](Planted* p) {
         p->AddTempting("c.psd", p->victim + "/secret.txt");
         p->Write();
       },
       false, "not obeyed"},
      {"a target that climbs out",
       [](Planted* p) {
         WriteFile(p->S("old-2"), "planted old");
         p->AddTempting("../victim/secret.txt", "old-2");
         p->Write();
       },
       false, "not one plain name"},
      {"an absolute target",
       [](Planted* p) {
         WriteFile(p->S("old-2"), "planted old");
         p->AddTempting(p->victim + "/other.txt", "old-2");
         p->Write();
       },
       false, "not obeyed"},
      {"a staged name that climbs out",
       [](Planted* p) {
         WriteFile(p->S("old-2"), "planted old");
         p->AddTempting("c.psd", "old-2", "../../victim/other.txt");
         p->Write();
       },
       false, "this program does not write there"},
      {"a kept file that is a link out",
       [](Planted* p) {
         fs::create_symlink(p->victim + "/secret.txt", p->S("old-2"));
         WriteFile(p->out + "/c.psd", "planted c");
         p->AddTempting("c.psd", "old-2");
         p->Write();
       },
       true, "interrupted commit of a.psd, b.psd and c.psd"},
      {"a staging folder that is a link out",
       [](Planted* p) {
         p->Write();
         fs::rename(p->staging, p->victim + "/stage/inner");
         fs::create_directory_symlink(p->victim + "/stage/inner", p->staging);
       },
       false, ""},
      {"a second folder elsewhere",
       [](Planted* p) {
         const std::string other = FreshStagingName(EndedProcessId());
         fs::create_directory(p->victim + "/" + other);
         fs::permissions(p->victim + "/" + other, fs::perms::owner_all);
         p->journal.folders.push_back({IdOf(p->victim), other, -1, "", p->victim});
         fs::create_hard_link(p->victim + "/secret.txt", p->victim + "/" + other + "/old-2");
         p->Add(1, "secret.txt", "new-2", p->finish ? IdOf(p->victim + "/other.txt") : OsFileId{true, 1, 1},
                IdOf(p->victim + "/secret.txt"));
         p->Write();
         WriteFile(p->victim + "/" + other + "/journal", CommitJournalText(p->journal));
         chmod((p->victim + "/" + other + "/journal").c_str(), 0600);
       },
       false, "also wrote into"},
      {"a folder of its own that is a link out",
       [](Planted* p) {
         const std::string other = FreshStagingName(EndedProcessId());
         fs::create_directory_symlink(p->victim, p->out + "/sub");
         fs::create_directory(p->victim + "/" + other);
         fs::permissions(p->victim + "/" + other, fs::perms::owner_all);
         p->journal.folders.push_back({IdOf(p->victim), other, 0, "sub", p->out + "/sub"});
         fs::create_hard_link(p->victim + "/other.txt", p->victim + "/" + other + "/old-2");
         p->Add(1, "other.txt", "new-2", p->finish ? IdOf(p->victim + "/secret.txt") : OsFileId{true, 1, 1},
                IdOf(p->victim + "/other.txt"));
         p->Write();
         WriteFile(p->victim + "/" + other + "/journal", CommitJournalText(p->journal));
         chmod((p->victim + "/" + other + "/journal").c_str(), 0600);
       },
       false, "also wrote into"},
      {"a journal that is a link",
       [](Planted* p) {
         WriteFile(p->victim + "/journal", CommitJournalText(p->journal));
         fs::create_symlink(p->victim + "/journal", p->S("journal"));
       },
       false, "not a plain file of this user's"},
      {"a journal with a second name",
       [](Planted* p) {
         p->Write();
         fs::create_hard_link(p->S("journal"), p->victim + "/journal");
       },
       false, "not a plain file of this user's"},
      {"a pipe for a journal",
       [](Planted* p) { ASSERT_EQ(mkfifo(p->S("journal").c_str(), 0600), 0); },
       false, "not a plain file of this user's"},
      {"a journal that others may write",
       [](Planted* p) {
         p->Write();
         chmod(p->S("journal").c_str(), 0666);
       },
       false, "not a plain file of this user's"},
      {"a staging folder that others may write in",
       [](Planted* p) {
         p->Write();
         chmod(p->staging.c_str(), 0777);
       },
       false, "writable by others"},
      {"a journal of another folder",
       [](Planted* p) {
         p->journal.folders[0].id = IdOf(p->victim);
         p->Write();
       },
       false, "it is not this folder's"},
      {"the staging folder as a target",
       [](Planted* p) {
         p->AddTempting(p->name, "old-0");
         p->Write();
       },
       false, "not obeyed"},
      {"an earlier program's journal, as found in the wild",
       [](Planted* p) {
         const OsFileId id = IdOf(p->out);
         p->Write("orbalix commit journal 1\nfolder " + std::to_string(id.volume) + "." + std::to_string(id.file) +
                  " " + p->name + " " + p->out +
                  "\nfile 0 new 1.2 none r.png ../../victim/secret.txt ../../victim/other.txt\nend\n");
       },
       false, "not obeyed"},
  };
  for (const bool finish : {true, false}) {
    for (const Case& c : cases) {
      const std::string label = std::string(c.label) + (finish ? ", to be finished" : ", to be rolled back");
      Planted p(finish);
      c.plant(&p);
      const std::vector<std::string> outside = p.Outside();
      const std::vector<std::string> inside = DeepListing(p.out);
      const std::string notes = AllNotes(Recover({p.out}));
      EXPECT_EQ(p.Outside(), outside) << label << "\n" << notes;
      EXPECT_NE(notes.find(c.note), std::string::npos) << label << ": " << notes;
      if (c.note[0] == 0) {
        EXPECT_EQ(notes, "") << label;
      }
      if (c.obeyed) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(p.staging))) << label << ": " << notes;
        EXPECT_EQ(ReadWholeFile(p.out + "/a.psd"), finish ? "new a" : "old a") << label;
      } else {
        EXPECT_EQ(DeepListing(p.out), inside) << label << ": left as it is";
      }
    }
  }
}

#endif

}  // namespace
