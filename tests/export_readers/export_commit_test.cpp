// Every export kind of the orbalix program is all or nothing. After a first
// export, a second one with other settings is stopped by a signal in each
// phase (decoding, rendering, after each file it wrote) or its commit is
// made to fail at each step: every file of the first export is then as it
// was, no new file or folder stays, and the temporary folder is empty. A
// signal during the commit waits for it: the new files are then all in
// place. No link standing where an export keeps its pictures is followed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace fs = std::filesystem;

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;
using program_runner::RunLimits;
using program_runner::WriteBytes;

// Every entry under the test's folder but its temporary folder: files with
// their bytes (and, when asked, their inode: a file put back is the very
// file that was there), folders and links as such.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& dir, bool withInodes = true) {
  Snapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (name == "tmp") {
      it.disable_recursion_pending();
      continue;
    }
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      snapshot[name] = "<link to " + fs::read_symlink(it->path()).string() + ">";
    } else if (fs::is_directory(status)) {
      snapshot[name] = "<folder>";
    } else {
      struct stat st;
      const bool known = withInodes && lstat(it->path().c_str(), &st) == 0;
      snapshot[name] = ReadText(it->path()) + (known ? "#inode " + std::to_string(st.st_ino) : std::string());
    }
  }
  return snapshot;
}

// What differs between two snapshots, in words.
std::string Changes(const Snapshot& before, const Snapshot& after) {
  std::string text;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) text += " gone: " + name;
    else if (found->second != bytes) text += " changed: " + name;
  }
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) text += " new: " + name;
  return text;
}

// The bytes with every date and time of day blanked: "on 5 May 2026 at
// 09:04:03" of the pages and models, "2026:05:05 09:04:03" of the pictures'
// metadata.
std::string WithoutDates(const std::string& bytes) {
  static const std::regex dates("on [0-9]+ [A-Za-z]+ [0-9]{4} at [0-9:]{8}|[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9:]{8}");
  return std::regex_replace(bytes, dates, "<date>");
}

struct ExportKind {
  const char* label;
  std::vector<std::string> args;    // after "export"; IN, OUT and options, relative to the test folder
  std::vector<std::string> phases;  // the checkpoints a stop is tried at
};

void PrintTo(const ExportKind& kind, std::ostream* out) { *out << kind.label; }

class ExportCommit : public ProgramTest, public ::testing::WithParamInterface<ExportKind> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::string error;
    ASSERT_TRUE(WriteSamplePicture(Path("in.png"), &error)) << error;
    fs::create_directories(dir / "presets");
    ASSERT_TRUE(WritePreset(Path("presets/one.q2q"), 10));
    ASSERT_TRUE(WritePreset(Path("presets/two.q2q"), 200));
    fs::create_directories(dir / "old");
    ASSERT_TRUE(WritePreset(Path("old/a.q9q"), 1));
    ASSERT_TRUE(WritePreset(Path("old/b.q5q"), 2));
  }

  // The export with `longitude`, and a test hook as environment variables;
  // without `overwrite`, without the kind's -y.
  ProgramRun Export(const std::string& longitude, const std::vector<std::string>& env = {}, bool overwrite = true) {
    std::vector<std::string> args = {"export"};
    const ExportKind& kind = GetParam();
    bool files = true;
    for (size_t i = 0; i < kind.args.size(); ++i) {
      const std::string& a = kind.args[i];
      if (!overwrite && a == "-y") continue;
      // The words after the kind up to the first option name files in the
      // test folder; options and their values stay.
      files = files && a.rfind("-", 0) != 0;
      args.push_back(i > 0 && files ? Path(a) : a);
    }
    if (kind.label != std::string("presets")) {
      args.push_back("--longitude");
      args.push_back(longitude);
    }
    RunLimits limits;
    limits.env = env;
    return Run(args, limits);
  }

  bool TmpIsEmpty() const { return fs::is_empty(dir / "tmp"); }
};

TEST_P(ExportCommit, AStopOrAFailedCommitLeavesThePreviousExportAsItWas) {
  const ExportKind& kind = GetParam();
  ProgramRun run = Export("0");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A further preset to convert: the second conversion renames it.
  if (kind.label == std::string("convert-presets")) {
    ASSERT_TRUE(WritePreset(Path("old/c.q9q"), 3));
  }
  const Snapshot before = Take(dir);

  struct Stop {
    const char* signals;
    int exitCode;  // -1: ended by the signal
    int signal;
  } stops[] = {{"INT", 130, 0}, {"TERM", 143, 0}, {"INT+TERM", -1, SIGTERM}};
  for (const std::string& phase : kind.phases) {
    for (const Stop& stop : stops) {
      run = Export("90", {"ORBALIX_TEST_SIGNAL=" + phase + ":" + stop.signals});
      const std::string label = std::string(kind.label) + " at " + phase + " by " + stop.signals;
      EXPECT_EQ(run.exitCode, stop.exitCode) << label << ": " << run.err;
      EXPECT_EQ(run.signal, stop.signal) << label;
      EXPECT_NE(run.err.find("cancelled"), std::string::npos) << label << ": " << run.err;
      EXPECT_EQ(Changes(before, Take(dir)), "") << label;
      EXPECT_TRUE(TmpIsEmpty()) << label;
    }
  }

  // The commit fails at its first step, its second, ... until it has no
  // step left to fail: every target is put back each time.
  int failing = 1;
  for (;; ++failing) {
    run = Export("90", {"ORBALIX_TEST_FAIL_COMMIT=" + std::to_string(failing)});
    if (run.exitCode == 0) break;
    const std::string label = std::string(kind.label) + " failing at commit step " + std::to_string(failing);
    EXPECT_EQ(run.exitCode, 1) << label << ": " << run.err;
    // The step's own failure, not a guess at it.
    EXPECT_NE(run.err.find(": the commit was made to fail here"), std::string::npos) << label << ": " << run.err;
    EXPECT_EQ(Changes(before, Take(dir)), "") << label;
    EXPECT_TRUE(TmpIsEmpty()) << label;
    ASSERT_LT(failing, 40) << label;
  }
  EXPECT_GE(failing, 2) << kind.label << ": the commit has at least one step";
  const Snapshot after = Take(dir);
  EXPECT_NE(Changes(before, after), "") << kind.label << ": the last run replaced its files";
  EXPECT_TRUE(TmpIsEmpty());
  for (const auto& [name, bytes] : after) {
    EXPECT_EQ(name.find(".orbalix-"), std::string::npos) << "a staging folder stays: " << name;
  }
}

// A signal during the commit is held until the commit is done: the new
// files are all in place and the export succeeds.
TEST_P(ExportCommit, ASignalDuringTheCommitWaitsForIt) {
  const ExportKind& kind = GetParam();
  ProgramRun run = Export("0");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Export("90");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Snapshot second = Take(dir, false);
  run = Export("0");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* signals : {"INT", "TERM", "INT+TERM"}) {
    run = Export("90", {std::string("ORBALIX_TEST_SIGNAL=commit:1:") + signals});
    EXPECT_EQ(run.exitCode, 0) << kind.label << " " << signals << ": " << run.err;
    EXPECT_EQ(run.signal, 0) << kind.label << " " << signals;
    // The files of the second export, but the dates that they print.
    const Snapshot now = Take(dir, false);
    ASSERT_EQ(now.size(), second.size()) << kind.label << Changes(second, now);
    for (const auto& [name, bytes] : second) {
      ASSERT_EQ(now.count(name), 1u) << name;
      EXPECT_EQ(WithoutDates(now.at(name)), WithoutDates(bytes)) << kind.label << " " << signals << ": " << name;
    }
    EXPECT_TRUE(TmpIsEmpty());
    run = Export("0");
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
}

const ExportKind kKinds[] = {
    // The exports whose targets are known beforehand replace them with -y.
    {"psd", {"psd", "in.png", "out.psd", "--size", "48x24", "-y"}, {"decode:1", "render:1", "write:1"}},
    {"cube", {"cube", "in.png", "faces", "--cube-side", "12", "-y"}, {"decode:1", "render:1", "write:1", "write:5"}},
    {"faces", {"faces", "in.png", "faces.psd", "--output", "6", "--face-size", "16", "-y"},
     {"decode:1", "render:1", "write:1"}},
    {"facemap", {"facemap", "in.png", "map.psd", "--output", "6", "--face-size", "16", "-y"},
     {"decode:1", "render:1", "write:1"}},
    {"jpeg", {"jpeg", "in.png", "out.jpg", "--size", "48x24", "-y"}, {"decode:1", "render:1", "write:1"}},
    {"obj", {"obj", "in.png", "my solid.obj", "--output", "6", "--face-size", "32", "-y"},
     {"decode:1", "render:1", "write:1", "write:3"}},
    {"brick",
     {"brick", "in.png", "ball", "--brick-layers", "4", "--sphere-plan", "on", "--sphere-stats", "on", "--ldraw", "on"},
     {"decode:1", "render:1", "write:1", "write:2"}},
    {"dots", {"dots", "in.png", "dots.html", "presets/one.q2q", "presets/two.q2q"},
     {"decode:1", "render:1", "write:1", "write:4"}},
    {"presets", {"presets", "presets", "page.html"}, {"write:1", "write:5"}},
    {"convert-presets", {"convert-presets", "in.png", "old"}, {"decode:1", "render:1", "write:1", "write:2"}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ExportCommit, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ExportKind>& info) {
                           std::string name = info.param.label;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// --- a run killed in its commit ------------------------------------------------

Snapshot Dateless(Snapshot snapshot) {
  for (auto& [name, bytes] : snapshot) bytes = WithoutDates(bytes);
  return snapshot;
}

// Each export that writes several files, killed outright at each step of
// its commit over the files of an earlier export, its old files moved
// aside (as where a second name of a file is refused): the next run in the
// folder finds the set wholly old (the very files) or wholly new, and no
// staging folder. A run of the exports that refuse to replace their files
// without --overwrite finds the old files back at their names first, and
// refuses; the others are stopped as they begin to read IN.
class ExportKilledInCommit : public ExportCommit {};

TEST_P(ExportKilledInCommit, TheNextRunFindsTheSetWhollyOldOrWhollyNew) {
  const ExportKind& kind = GetParam();
  const bool refuses = std::find(kind.args.begin(), kind.args.end(), "-y") != kind.args.end();
  // The sets of the two longitudes; each killed run writes the other one.
  std::map<std::string, Snapshot> sets;
  for (const char* longitude : {"90", "0"}) {
    ASSERT_EQ(Export(longitude).exitCode, 0);
    sets[longitude] = Dateless(Take(dir, false));
  }
  std::string current = "0";
  Snapshot old = Take(dir);
  for (int step = 1;; ++step) {
    ASSERT_LT(step, 60) << kind.label;
    const std::string label = std::string(kind.label) + " killed at commit step " + std::to_string(step);
    const std::string next = current == "0" ? "90" : "0";
    ProgramRun run =
        Export(next, {"ORBALIX_TEST_KEEP_BY_MOVING=1", "ORBALIX_TEST_SIGNAL=commit:" + std::to_string(step) + ":KILL"});
    if (run.signal != SIGKILL) {
      EXPECT_EQ(run.exitCode, 0) << label << ": " << run.err;
      EXPECT_EQ(Dateless(Take(dir, false)), sets[next]) << label;
      EXPECT_GE(step, 4) << label << ": a journal, and each file kept aside and put in place";
      break;
    }
    run = refuses ? Export(next, {}, false) : Export(next, {"ORBALIX_TEST_SIGNAL=decode:1"});
    EXPECT_EQ(run.exitCode, refuses ? 2 : 130) << label << ": " << run.err;
    if (step == 1) {
      // Killed before its journal: only new files are left, which go when a
      // run opens the folders to write (here one whose commit fails).
      EXPECT_EQ(Export(next, {"ORBALIX_TEST_FAIL_COMMIT=1"}).exitCode, 1) << label;
    }
    const bool wasOld = Changes(old, Take(dir)).empty();
    const bool isNew = Dateless(Take(dir, false)) == sets[next];
    EXPECT_TRUE(wasOld || isNew) << label << ":" << Changes(old, Take(dir)) << "\n" << run.err;
    if (isNew) {
      current = next;
      old = Take(dir);
    }
  }
}

std::vector<ExportKind> MultiFileKinds() {
  std::vector<ExportKind> kinds;
  for (const ExportKind& kind : kKinds) {
    for (const char* label : {"cube", "obj", "brick", "dots"})
      if (kind.label == std::string(label)) kinds.push_back(kind);
  }
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportKilledInCommit, ::testing::ValuesIn(MultiFileKinds()),
                         [](const ::testing::TestParamInfo<ExportKind>& info) { return std::string(info.param.label); });

// --- links --------------------------------------------------------------------

// A link planted where a page keeps its pictures is not followed: the page
// is refused and the folder the link points at is as it was.
TEST_F(ProgramTest, APlantedPictureFolderLinkIsNotFollowed) {
  std::string error;
  ASSERT_TRUE(WriteSamplePicture(Path("in.png"), &error)) << error;
  fs::create_directories(dir / "presets");
  ASSERT_TRUE(WritePreset(Path("presets/one.q2q"), 10));
  fs::create_directories(dir / "elsewhere");
  WriteBytes(Path("elsewhere/top.gif"), "not a picture of ours");
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("web_images").c_str()), 0);
  const Snapshot before = Take(dir);
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"export", "dots", Path("in.png"), Path("dots.html"), Path("presets/one.q2q")}},
      {{"export", "presets", Path("presets"), Path("page.html")}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args[1] << ": " << run.err;
    EXPECT_NE(run.err.find("a link stands where the export keeps its pictures"), std::string::npos) << run.err;
    EXPECT_EQ(Changes(before, Take(dir)), "") << c.args[1];
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  }
}

// A link planted at a target is replaced by the new file, never written
// through; the file it pointed at stays as it was.
TEST_F(ProgramTest, APlantedLinkAtATargetIsReplacedNotFollowed) {
  std::string error;
  ASSERT_TRUE(WriteSamplePicture(Path("in.png"), &error)) << error;
  WriteBytes(Path("victim.txt"), "precious");
  fs::create_directories(dir / "faces");
  fs::create_directories(dir / "web_images");
  ASSERT_EQ(symlink(Path("victim.txt").c_str(), Path("faces/Cube map_d.psd").c_str()), 0);
  ASSERT_EQ(symlink(Path("victim.txt").c_str(), Path("web_images/top.gif").c_str()), 0);
  ASSERT_EQ(symlink(Path("victim.txt").c_str(), Path("m.stl").c_str()), 0);
  ASSERT_TRUE(WritePreset(Path("in.q2q"), 10));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "cube", Path("in.png"), Path("faces"), "--cube-side", "8", "-y"},
        std::vector<std::string>{"export", "dots", Path("in.png"), Path("dots.html"), Path("in.q2q")},
        std::vector<std::string>{"export", "obj", Path("in.png"), Path("m.obj"), "--output", "6", "--face-size", "16",
                                 "-y"}}) {
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << args[1] << ": " << run.err;
  }
  EXPECT_EQ(ReadText(Path("victim.txt")), "precious");
  for (const char* name : {"faces/Cube map_d.psd", "web_images/top.gif", "m.stl"}) {
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path(name)))) << name;
    EXPECT_TRUE(fs::is_regular_file(Path(name))) << name;
  }
}

}  // namespace
