// The orbalix program's commits against a hostile or unlucky folder: a
// journal planted in it never reaches outside it, a run killed in another
// PID namespace is recovered, a picture edited after a killed commit is
// kept, a second writer into a folder that a first is committing into
// waits and then refuses, and a full disk at the journal is named as such.
// The images are tiny: each run takes a fraction of a second.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"

namespace fs = std::filesystem;

namespace {

using program_runner::Contains;
using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;
using program_runner::RunLimits;
using program_runner::WriteBytes;

// A 32 x 16 gentle ramp, as IN.
void WriteSmallInput(const std::string& path) {
  ImageFile image = ShapedImage(32, 16, 3, 8);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(40 + i % 96);
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, image, &error)) << error;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Every entry under `folder`, files with their bytes and inode.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    lstat(entry.path().c_str(), &st);
    const std::string name = entry.path().lexically_relative(folder).string();
    entries.push_back(S_ISDIR(st.st_mode) ? name + "/"
                                          : name + "=" + ReadText(entry.path()) + "#" + std::to_string(st.st_ino));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<std::string> StagingFolders(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".orbalix-", 0) == 0) found.push_back(entry.path().filename());
  return found;
}

class CommitProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteSmallInput(Path("in.png"));
  }
  // render IN o.png --save-settings s.q2q at `longitude` (in `folder` of the test's).
  std::vector<std::string> Render(const std::string& longitude, bool overwrite, const std::string& folder = "") {
    const std::string at = folder.empty() ? "" : folder + "/";
    std::vector<std::string> args = {"render",           Path("in.png"),  Path(at + "o.png"),
                                     "--save-settings", Path(at + "s.q2q"), "--longitude", longitude};
    if (overwrite) args.push_back("-y");
    return args;
  }
  // The program run by the shell, `prefix` before it; its exit code, and its stderr in *err.
  int Shell(const std::string& prefix, const std::vector<std::string>& args, std::string* err) {
    std::string command = "TMPDIR=" + Quoted(Path("tmp")) + " " + prefix + " " + Quoted(program_runner::ProgramPath());
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " >/dev/null 2>" + Quoted(Path("shell.err"));
    const int status = std::system(("(" + command + ")").c_str());
    *err = ReadText(Path("shell.err"));
    fs::remove(Path("shell.err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A folder that holds a planted staging folder whose journal names files
// outside it (an earlier program's journal, as the archive of a folder
// could carry one; and one whose second folder is another) is rendered
// into as ever: no file outside it changes, and the journal is named once.
TEST_F(CommitProgram, APlantedJournalNeverReachesOutsideItsFolder) {
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "victim");
  struct stat out, victim, secret;
  ASSERT_EQ(stat(Path("out").c_str(), &out), 0);
  ASSERT_EQ(stat(Path("victim").c_str(), &victim), 0);
  const std::string outId = std::to_string(out.st_dev) + "." + std::to_string(out.st_ino);
  const std::string victimId = std::to_string(victim.st_dev) + "." + std::to_string(victim.st_ino);
  struct Case {
    const char* label;
    const char* staging;
    std::string journal;  // OUT and VICTIM stand for the folders' identities
  } cases[] = {
      {"an earlier program's journal with kept names that climb out", ".orbalix-31999-abcdef",
       "orbalix commit journal 1\nfolder OUT .orbalix-31999-abcdef " + Path("out") +
           "\nfile 0 new 1.2 none r.png ../../victim/secret.txt ../../victim/other.txt\nend\n"},
      {"an earlier program's journal whose second folder is another", ".orbalix-31998-abcdef",
       "orbalix commit journal 1\nfolder OUT .orbalix-31998-abcdef " + Path("out") +
           "\nfolder VICTIM .orbalix-31998-fedcba " + Path("victim") +
           "\nfile 0 new 1.1 none r.png new-0 old-0\nfile 1 new SECRET none secret.txt new-1 old-1\nend\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("victim/secret.txt"), "secret");
    WriteBytes(Path("victim/other.txt"), "other");
    ASSERT_EQ(stat(Path("victim/secret.txt").c_str(), &secret), 0);
    const std::string secretId = std::to_string(secret.st_dev) + "." + std::to_string(secret.st_ino);
    std::string journal = c.journal;
    for (const auto& [word, id] : {std::pair<std::string, std::string>{"OUT", outId}, {"VICTIM", victimId},
                                   {"SECRET", secretId}}) {
      const size_t at = journal.find(word);
      if (at != std::string::npos) journal.replace(at, word.size(), id);
    }
    // Its second folder's staging folder, holding the old file as the journal says.
    fs::create_directories(Path("victim/.orbalix-31998-fedcba"));
    WriteBytes(Path("victim/.orbalix-31998-fedcba/journal"), journal);
    fs::create_directories(Path(std::string("out/") + c.staging));
    WriteBytes(Path(std::string("out/") + c.staging + "/journal"), journal);
    const std::vector<std::string> before = Entries(dir / "victim");
    const ProgramRun run = Run({"render", Path("in.png"), Path("out/r.png"), "-y"});
    EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
    EXPECT_EQ(Entries(dir / "victim"), before) << c.label << "\n" << run.err;
    EXPECT_EQ(Count(run.err, c.staging), 1u) << c.label << ": named once\n" << run.err;
    EXPECT_TRUE(fs::exists(Path(std::string("out/") + c.staging + "/journal"))) << c.label << ": left as it is";
    fs::remove_all(Path("victim"));
    fs::create_directories(dir / "victim");
    ASSERT_EQ(stat(Path("victim").c_str(), &victim), 0);
    fs::remove_all(Path(std::string("out/") + c.staging));
  }
}

// A run killed in its commit inside another PID namespace leaves a staging
// folder whose name carries a number that a live process has outside (2,
// the second process of the system, under a shell as the namespace's
// first): the next run recovers it all the same, by its lock.
TEST_F(CommitProgram, ARunKilledInAnotherPidNamespaceIsRecovered) {
  std::string err;
  const std::string inNamespace = "unshare --pid --fork sh -c '\"$0\" \"$@\"; exit $?'";
  if (Shell("unshare --pid --fork true &&", {"--version"}, &err) != 0)
    GTEST_SKIP() << "no PID namespace here: " << err;
  ASSERT_EQ(Run(Render("0", true)).exitCode, 0);
  const std::vector<std::string> old = Entries(dir);
  // A journal, o.png and s.q2q kept aside, o.png put in place: killed as
  // s.q2q is to be.
  EXPECT_NE(Shell("ORBALIX_TEST_SIGNAL=commit:5:KILL " + inNamespace, Render("90", true), &err), 0) << err;
  const std::vector<std::string> left = StagingFolders(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".orbalix-2-", 0), 0u) << left[0];
  const ProgramRun run = Run(Render("90", false));
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(Contains(run.err, "rolled back an interrupted commit of o.png and s.q2q (the files are as they were before it)"),
            "");
  EXPECT_EQ(Contains(run.err, "exists; add --overwrite"), "");
  EXPECT_EQ(Entries(dir), old);
}

// A picture edited in place after a kill put it in place (an editor that
// saves over the file keeps its inode) stays as it is at the next run; the
// file it replaced is kept beside it, and the note says so.
TEST_F(CommitProgram, APictureEditedAfterAKilledCommitIsKept) {
  ASSERT_EQ(Run(Render("0", true)).exitCode, 0);
  const std::string oldPicture = ReadText(Path("o.png")), oldSettings = ReadText(Path("s.q2q"));
  RunLimits limits;
  limits.env = {"ORBALIX_TEST_SIGNAL=commit:5:KILL"};
  ASSERT_EQ(Run(Render("90", true), limits).signal, SIGKILL);
  struct stat placed;
  ASSERT_EQ(stat(Path("o.png").c_str(), &placed), 0);
  std::ofstream(Path("o.png"), std::ios::binary | std::ios::app) << "an edit";
  const std::string edited = ReadText(Path("o.png"));
  const ProgramRun run = Run(Render("90", false));
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(Contains(run.err, Path("o.png") + ": was changed after the interrupted commit put it in place; it stays as "
                                              "it is, and the file that stood there before is kept beside it as "
                                              "o (older).png"),
            "");
  EXPECT_EQ(Contains(run.err, "s.q2q is as before it, o.png stays as said above"), "");
  EXPECT_EQ(ReadText(Path("o.png")), edited);
  struct stat now;
  ASSERT_EQ(stat(Path("o.png").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, placed.st_ino);
  EXPECT_EQ(ReadText(Path("o (older).png")), oldPicture);
  EXPECT_EQ(ReadText(Path("s.q2q")), oldSettings);
  EXPECT_EQ(StagingFolders(dir), std::vector<std::string>{});
}

// Two runs write the same picture and settings file: the second, started
// while the first is stopped in its commit (its picture in place, its
// settings file not yet), waits for the folder a bounded time and refuses
// with exit status 2, writing nothing; the first then goes on, and the set
// is whole from it.
TEST_F(CommitProgram, ASecondWriterWaitsThenRefusesWhileAFirstCommits) {
  ASSERT_EQ(Run(Render("90", true)).exitCode, 0);
  const std::vector<std::string> first = {ReadText(Path("o.png")), ReadText(Path("s.q2q"))};
  ASSERT_EQ(Run(Render("0", true)).exitCode, 0);
  std::string secondErr;
  int second = -1;
  RunLimits limits;
  limits.env = {"ORBALIX_TEST_SIGNAL=commit:5:STOP"};
  limits.whileStopped = [&] { second = Shell("ORBALIX_TEST_FOLDER_WAIT=300", Render("180", true), &secondErr); };
  const ProgramRun run = Run(Render("90", true), limits);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(second, 2) << secondErr;
  EXPECT_EQ(Contains(secondErr, ": another run is putting its files in place there; waited 0.3 s for it; nothing "
                                "was written"),
            "");
  EXPECT_TRUE(ReadText(Path("o.png")) == first[0]) << "the first run's picture";
  EXPECT_TRUE(ReadText(Path("s.q2q")) == first[1]) << "the first run's settings";
  EXPECT_EQ(StagingFolders(dir), std::vector<std::string>{});
}

// A disk that fills as the commit writes its journal: the render and the
// export commands name the journal and the disk's own error, and nothing
// changes. A small memory file system is mounted for it where the test may
// mount one.
TEST_F(CommitProgram, AFullDiskAtTheJournalIsNamedAsSuch) {
  fs::create_directories(dir / "full");
  if (std::system(("mount -t tmpfs -o size=1m tmpfs " + Quoted(Path("full")) + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct Unmount {
    std::string path;
    ~Unmount() { std::system(("umount " + Quoted(path)).c_str()); }
  } unmount{Path("full")};
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"render", Path("in.png"), Path("full/o.png")}},
      {{"export", "psd", Path("in.png"), Path("full/o.psd"), "--size", "32x16"}},
      {{"export", "cube", Path("in.png"), Path("full/c.psd"), "--cube-side", "8"}},
  };
  for (const Case& c : cases) {
    RunLimits limits;
    limits.env = {"ORBALIX_TEST_SIGNAL=commit:1:STOP"};
    // Fills the disk before the journal is written.
    limits.whileStopped = [&] {
      std::ofstream filler(Path("full/filler"), std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    };
    const ProgramRun run = Run(c.args, limits);
    EXPECT_EQ(run.exitCode, 1) << c.args[1] << ": " << run.err;
    EXPECT_EQ(Contains(run.err, "the commit's journal cannot be written (No space left on device)"), "") << c.args[1];
    EXPECT_EQ(Contains(run.err, c.args[0] == "render" ? "orbalix: cannot write " : " not written: "), "") << c.args[1];
    fs::remove(Path("full/filler"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "full")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{}) << c.args[1];
  }
}

}  // namespace
