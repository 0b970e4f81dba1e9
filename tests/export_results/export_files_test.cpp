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

#ifndef _WIN32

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
