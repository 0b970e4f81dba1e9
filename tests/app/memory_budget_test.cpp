// The default memory budget: the least of half the machine's memory, the
// address space left under the process's limit (less the stacks of the
// run's threads) and the room left in its control group (less a reserve),
// the groups' files read from fixtures laid out as the system lays them out
// (v2, v1, both at once, limits at several levels, and a container that
// sees only its own group). A render whose need passes the budget under an
// address-space limit, and in a control group of its own where the machine
// lets a test make one, completes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/memory_budget.h"
#include "tests/app/program_runner.h"
#include "tools/fuzz/hostile_images.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;
constexpr int64_t kGiB = int64_t(1) << 30;

struct LimitFile {
  std::string path;  // under the fixture's folder
  std::string text;
};

struct CgroupCase {
  const char* name;
  std::string groups;  // /proc/self/cgroup
  std::vector<LimitFile> files;
  GroupMemory tightest;  // its limit and what is in use there
};

// v2's and v1's statistics of a group, with that much inactive file cache.
std::string UnifiedStat(int64_t inactiveFile) {
  return "anon 1000\nfile 5000\nactive_file 4096\ninactive_file " + std::to_string(inactiveFile) + "\n";
}
std::string MemoryControllerStat(int64_t inactiveFile) {
  return "cache 5000\ninactive_file 17\ntotal_active_file 4096\ntotal_inactive_file " +
         std::to_string(inactiveFile) + "\n";
}

TEST(MemoryBudget, TheControlGroupWithTheLeastRoomCounts) {
  const std::string gib = std::to_string(kGiB);
  const CgroupCase cases[] = {
      // v2: a limit on the group above counts; "max" is none.
      {"v2 parent", "0::/user.slice/run.scope\n",
       {{"unified/user.slice/run.scope/memory.max", "max\n"}, {"unified/user.slice/memory.max", "2147483648\n"}},
       {2 * kGiB, 0}},
      {"v2 own", "0::/user.slice/run.scope\n",
       {{"unified/user.slice/run.scope/memory.max", "1073741824\n"}, {"unified/user.slice/memory.max", "max\n"}},
       {kGiB, 0}},
      {"v2 none", "0::/user.slice/run.scope\n", {{"unified/user.slice/run.scope/memory.max", "max\n"}}, {0, 0}},
      // Limits at two and three levels, the least at each place: whichever
      // is met first on the way up, the least holds.
      {"v2 child less than parent", "0::/a/b\n",
       {{"unified/a/b/memory.max", "1073741824\n"}, {"unified/a/memory.max", "3221225472\n"}}, {kGiB, 0}},
      {"v2 parent less than child", "0::/a/b\n",
       {{"unified/a/b/memory.max", "3221225472\n"}, {"unified/a/memory.max", "1073741824\n"}}, {kGiB, 0}},
      {"v2 middle least of three", "0::/a/b/c\n",
       {{"unified/a/b/c/memory.max", "3221225472\n"},
        {"unified/a/b/memory.max", "1073741824\n"},
        {"unified/a/memory.max", "2147483648\n"}},
       {kGiB, 0}},
      {"v1 child less than parent", "7:memory:/a/b\n",
       {{"memory/a/b/memory.limit_in_bytes", "536870912\n"}, {"memory/a/memory.limit_in_bytes", "1073741824\n"}},
       {512 * kMiB, 0}},
      {"v1 parent less than child", "7:memory:/a/b\n",
       {{"memory/a/b/memory.limit_in_bytes", "1073741824\n"}, {"memory/a/memory.limit_in_bytes", "536870912\n"}},
       {512 * kMiB, 0}},
      // What the members use counts against each limit: a higher limit
      // whose group is nearly full leaves the least room. The file cache
      // the kernel drops first is not counted as used.
      {"v2 fuller parent", "0::/a/b\n",
       {{"unified/a/b/memory.max", "1073741824\n"},
        {"unified/a/b/memory.current", "104857600\n"},
        {"unified/a/memory.max", "2147483648\n"},
        {"unified/a/memory.current", "1610612736\n"},
        {"unified/a/memory.stat", UnifiedStat(200 * kMiB)}},
       {2 * kGiB, 1536 * kMiB - 200 * kMiB}},
      {"v2 emptier parent", "0::/a/b\n",
       {{"unified/a/b/memory.max", "1073741824\n"},
        {"unified/a/b/memory.current", "104857600\n"},
        {"unified/a/memory.max", "2147483648\n"},
        {"unified/a/memory.current", "1073741824\n"},
        {"unified/a/memory.stat", UnifiedStat(200 * kMiB)}},
       {kGiB, 100 * kMiB}},
      {"v1 fuller parent", "7:memory:/a/b\n",
       {{"memory/a/b/memory.limit_in_bytes", "1073741824\n"},
        {"memory/a/b/memory.usage_in_bytes", "104857600\n"},
        {"memory/a/memory.limit_in_bytes", "2147483648\n"},
        {"memory/a/memory.usage_in_bytes", "1610612736\n"},
        {"memory/a/memory.stat", MemoryControllerStat(200 * kMiB)}},
       {2 * kGiB, 1536 * kMiB - 200 * kMiB}},
      {"v1 cache beyond use", "7:memory:/a\n",
       {{"memory/a/memory.limit_in_bytes", "1073741824\n"},
        {"memory/a/memory.usage_in_bytes", "1000\n"},
        {"memory/a/memory.stat", MemoryControllerStat(5000)}},
       {kGiB, 0}},
      // v1: the memory controller's line, alone or with others.
      {"v1", "5:cpu:/c\n4:cpuset,memory:/a/b\n0::/\n",
       {{"memory/a/b/memory.limit_in_bytes", "805306368\n"}, {"memory/c/memory.limit_in_bytes", "1024\n"}},
       {768 * kMiB, 0}},
      // A container sees its own group at the mount's top, not the path
      // the groups list names.
      {"v1 container", "4:memory:/docker/0123abcd\n", {{"memory/memory.limit_in_bytes", "536870912\n"}},
       {512 * kMiB, 0}},
      {"v2 container", "0::/system.slice/docker-0123abcd.scope\n", {{"unified/memory.max", "3221225472\n"}},
       {3 * kGiB, 0}},
      // Both hierarchies: the one with less room.
      {"hybrid", "4:memory:/job\n0::/job\n",
       {{"memory/job/memory.limit_in_bytes", "4294967296\n"}, {"unified/job/memory.max", "1610612736\n"}},
       {3 * kGiB / 2, 0}},
      {"hybrid, v1 fuller", "4:memory:/job\n0::/job\n",
       {{"memory/job/memory.limit_in_bytes", "4294967296\n"},
        {"memory/job/memory.usage_in_bytes", "3758096384\n"},
        {"unified/job/memory.max", "1610612736\n"}},
       {4 * kGiB, 3584 * kMiB}},
      // What is not a limit.
      {"garbage", "0::/g\nno colons\n4:memory:relative\n",
       {{"unified/g/memory.max", "lots\n"}, {"memory/memory.limit_in_bytes", "-5\n"}},
       {0, 0}},
      {"no groups list", "", {}, {0, 0}},
  };
  const fs::path root = fs::temp_directory_path() / ("orbalix-budget-" + std::to_string(getpid()));
  for (const CgroupCase& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root / "unified");
    fs::create_directories(root / "memory");
    for (const LimitFile& f : c.files) {
      fs::create_directories((root / f.path).parent_path());
      std::ofstream(root / f.path) << f.text;
    }
    CgroupFiles files;
    files.selfGroups = (root / "cgroup").string();
    files.unifiedMount = (root / "unified").string();
    files.memoryMount = (root / "memory").string();
    if (!c.groups.empty()) std::ofstream(files.selfGroups) << c.groups;
    const GroupMemory found = CgroupMemory(files);
    EXPECT_EQ(found.limit, c.tightest.limit) << c.name;
    EXPECT_EQ(found.inUse, c.tightest.inUse) << c.name;
  }
  fs::remove_all(root);
}

TEST(MemoryBudget, TheLeastOfHalfTheMemoryTheAddressSpaceAndTheGroup) {
  constexpr int64_t kStack = 8 * kMiB;
  struct Case {
    const char* name;
    MemoryLimits limits;
    int32_t threads;
    int64_t budget;
  } cases[] = {
      {"no limits", {16 * kGiB, 0, 0, 0, 0, kStack}, 1, 8 * kGiB},
      {"no limits, many threads", {16 * kGiB, 0, 0, 0, 0, kStack}, 64, 8 * kGiB},
      {"address space", {16 * kGiB, kGiB, 100 * kMiB, 0, 0, kStack}, 1, kGiB - 100 * kMiB - kAddressReserve},
      // The helpers and the render's workers: two stacks a thread beyond
      // the program's own.
      {"address space, 8 threads", {16 * kGiB, kGiB, 100 * kMiB, 0, 0, kStack}, 8,
       kGiB - 100 * kMiB - kAddressReserve - 15 * kStack},
      {"address space, larger stacks", {16 * kGiB, 2 * kGiB, 100 * kMiB, 0, 0, 32 * kMiB}, 4,
       2 * kGiB - 100 * kMiB - kAddressReserve - 7 * 32 * kMiB},
      {"group", {16 * kGiB, 0, 0, 2 * kGiB, 0, kStack}, 1, 2 * kGiB - GroupReserve(2 * kGiB)},
      {"group partly used", {16 * kGiB, 0, 0, 2 * kGiB, 700 * kMiB, kStack}, 8,
       2 * kGiB - 700 * kMiB - GroupReserve(2 * kGiB)},
      {"group over half", {16 * kGiB, 0, 0, 12 * kGiB, 0, kStack}, 1, 8 * kGiB},
      {"all three", {16 * kGiB, 3 * kGiB, 200 * kMiB, 4 * kGiB, 0, kStack}, 1,
       3 * kGiB - 200 * kMiB - kAddressReserve},
      {"all three, group least", {16 * kGiB, 3 * kGiB, 200 * kMiB, 4 * kGiB, 2 * kGiB, kStack}, 2,
       2 * kGiB - GroupReserve(4 * kGiB)},
      // v1's "unlimited" is a number beyond any machine.
      {"unlimited group", {16 * kGiB, 0, 0, 9223372036854771712LL, 0, kStack}, 1, 8 * kGiB},
      {"nothing left", {16 * kGiB, 64 * kMiB, 60 * kMiB, 0, 0, kStack}, 1, kSmallestBudget},
      {"group full", {16 * kGiB, 0, 0, kGiB, kGiB - kMiB, kStack}, 1, kSmallestBudget},
      {"stacks beyond the limit", {16 * kGiB, kGiB, 0, 0, 0, kStack}, 256, kSmallestBudget},
  };
  for (const Case& c : cases) EXPECT_EQ(BudgetWithin(c.limits, c.threads), c.budget) << c.name;
  // The reserve under a group grows with its limit and leaves room in a
  // small one.
  EXPECT_GE(GroupReserve(256 * kMiB), 64 * kMiB);
  EXPECT_LT(GroupReserve(256 * kMiB), 128 * kMiB);
  EXPECT_GT(GroupReserve(16 * kGiB), GroupReserve(kGiB));
}

// A run that asks for no thread count renders on one thread a core, but
// on no more than leave three quarters of the address space left under its
// limit to the run; a count asked for is kept.
TEST(MemoryBudget, TheDefaultThreadCountFitsTheAddressSpace) {
  constexpr int64_t kStack = 8 * kMiB;
  const MemoryLimits none{16 * kGiB, 0, 0, 0, 0, kStack};
  const MemoryLimits address{16 * kGiB, kGiB, 40 * kMiB, 0, 0, kStack};  // 920 MiB left
  const MemoryLimits group{16 * kGiB, 0, 0, kGiB, 0, kStack};
  EXPECT_EQ(ThreadsWithin(none, 64), 64);
  EXPECT_EQ(ThreadsWithin(group, 64), 64);
  EXPECT_EQ(ThreadsWithin(address, 8), 8);
  EXPECT_EQ(ThreadsWithin(address, 64), 14);  // 27 stacks of 8 MiB within 230 MiB
  EXPECT_EQ(ThreadsWithin(MemoryLimits{16 * kGiB, 80 * kMiB, 40 * kMiB, 0, 0, kStack}, 8), 1);
  EXPECT_EQ(ThreadsWithin(none, 0), 1);
  const RunAllowance asked = AllowanceOfRun(address, 32, 0);
  EXPECT_EQ(asked.threads, 32);
  EXPECT_EQ(asked.budget, BudgetWithin(address, 32));
  const RunAllowance both = AllowanceOfRun(address, 3, 5 * kGiB);
  EXPECT_EQ(both.threads, 3);
  EXPECT_EQ(both.budget, 5 * kGiB);
  const RunAllowance fitted = AllowanceOfRun(address, 0, 0);
  EXPECT_GE(fitted.threads, 1);
  EXPECT_LE(fitted.threads, 14);
  EXPECT_EQ(fitted.budget, BudgetWithin(address, fitted.threads));
}

// The render's threads each keep rows in flight and column records of the
// output's width: the need grows with the thread count, and the fewest
// threads that fit a budget are found.
TEST(MemoryBudget, TheNeedCountsTheRenderThreads) {
  ImageHeader header;
  header.width = 8000;
  header.height = 4000;
  header.channels = 3;
  header.bitsPerChannel = 8;
  const int64_t one = EstimateRunMemory(header, 1, 8000, 4000).bytes;
  const int64_t eight = EstimateRunMemory(header, 8, 8000, 4000).bytes;
  const int64_t sixteen = EstimateRunMemory(header, 16, 8000, 4000).bytes;
  EXPECT_LT(one, eight);
  EXPECT_LT(eight, sixteen);
  // At least a column record a column and two blocks of rows a thread.
  EXPECT_GE(sixteen - eight, 8 * (8000 * int64_t(sizeof(float)) * 4 * 8 * 2 + 8000 * 200));
  EXPECT_EQ(ThreadsForBudget(header, 16, sixteen, 8000, 4000), 16);
  EXPECT_EQ(ThreadsForBudget(header, 16, eight, 8000, 4000), 8);
  EXPECT_EQ(ThreadsForBudget(header, 16, one, 8000, 4000), 1);
  EXPECT_EQ(ThreadsForBudget(header, 16, one - 1, 8000, 4000), 16) << "none fits: the count stays";
  // An output of its own size: its width counts, not the document's.
  EXPECT_GT(EstimateRunMemory(header, 16, 8000, 4000, 16000, 8000).bytes -
                EstimateRunMemory(header, 1, 8000, 4000, 16000, 8000).bytes,
            sixteen - one);
}

using program_runner::Contains;
using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::RunLimits;
using program_runner::WriteBytes;

// Under an address-space limit of 512 MiB a file of zeros, a PNG of blank
// rows that says 9000 x 9000 grey pixels in 79 KB, is refused from its
// header by a default budget within that limit, and not decoded until
// memory runs out.
TEST_F(ProgramTest, TheDefaultBudgetKeepsWithinTheAddressSpaceLimit) {
  if (!program_runner::AddressLimitUsable()) GTEST_SKIP() << "no address-space limit under a sanitizer";
  WriteBytes(Path("blank.png"), hostile_images::BlankPng(9000, 9000, 8, 0));
  RunLimits limits;
  limits.addressLimit = 512LL << 20;
  const ProgramRun run = Run({"render", Path("blank.png"), Path("o.png")}, limits);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Contains(run.err, "the image is 9000 x 9000 pixels (1 channels of 8 bits); the filter would need about"),
            "");
  const std::string budgetOf = "more than the memory budget of ";
  const size_t at = run.err.find(budgetOf);
  ASSERT_NE(at, std::string::npos) << run.err;
  const double mib = std::atof(run.err.c_str() + at + budgetOf.size());
  EXPECT_EQ(Contains(run.err.substr(at), " MiB (raise it with --memory-budget)"), "");
  EXPECT_GT(mib, 256.0) << run.err;
  EXPECT_LT(mib, 512.0 - 64.0) << run.err;
  EXPECT_LT(run.maxRssKb, 64 * 1024);
  EXPECT_FALSE(std::filesystem::exists(Path("o.png")));
}

// --- renders under limits ---------------------------------------------------------------

// A memory control group of the test's own below the one it runs in (v1's
// memory controller, or v2's where its group hands memory control down),
// removed when the test ends. `why` says why the machine gave none.
class ControlGroup {
 public:
  explicit ControlGroup(int64_t limit) {
    if (geteuid() != 0) {
      why = "making a control group takes root";
      return;
    }
    const CgroupFiles system;
    std::ifstream list(system.selfGroups);
    std::string line, own, limitFile;
    while (std::getline(list, line)) {
      const size_t first = line.find(':'), second = line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
      if (("," + controllers + ",").find(",memory,") != std::string::npos) {
        own = system.memoryMount + path;
        limitFile = "memory.limit_in_bytes";
        break;
      }
      if (line.rfind("0::", 0) == 0) {
        const std::string mount = fs::exists(system.unifiedMount) ? system.unifiedMount : "/sys/fs/cgroup";
        std::ifstream handed(mount + path + "/cgroup.subtree_control");
        std::string handedDown((std::istreambuf_iterator<char>(handed)), std::istreambuf_iterator<char>());
        if (handedDown.find("memory") != std::string::npos) {
          own = mount + path;
          limitFile = "memory.max";
        }
      }
    }
    if (own.empty()) {
      why = "no memory control group to make one in";
      return;
    }
    folder = own + (own.back() == '/' ? "" : "/") + "orbalix-test-" + std::to_string(getpid());
    std::error_code error;
    if (!fs::create_directory(folder, error)) {
      why = "cannot make " + folder + ": " + error.message();
      folder.clear();
      return;
    }
    std::ofstream(folder + "/" + limitFile) << limit;
    std::ifstream set(folder + "/" + limitFile);
    int64_t read = 0;
    if (!(set >> read) || read != limit) why = "cannot limit " + folder;
  }
  ~ControlGroup() {
    // A process the kernel killed may take a moment to leave the group.
    for (int attempt = 0; !folder.empty() && attempt < 50 && rmdir(folder.c_str()) != 0; ++attempt) usleep(100000);
  }
  ControlGroup(const ControlGroup&) = delete;
  ControlGroup& operator=(const ControlGroup&) = delete;

  // Moves the calling process into the group (in a forked child, before it
  // runs the program); a child that cannot join ends at once.
  std::function<void()> Joiner() const {
    const std::string procs = folder + "/cgroup.procs";
    return [procs] {
      const std::string pid = std::to_string(getpid());
      const int fd = open(procs.c_str(), O_WRONLY);
      if (fd < 0 || write(fd, pid.data(), pid.size()) != ssize_t(pid.size())) _exit(126);
      close(fd);
    };
  }

  std::string folder;
  std::string why;
};

// An RGB PNG of that size cut short in its first data chunk.
std::string HeaderOnlyPng(int32_t width, int32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8), header;
  hostile_images::PutBe32(&header, uint32_t(width));
  hostile_images::PutBe32(&header, uint32_t(height));
  header += std::string("\x08\x02\0\0\0", 5);
  hostile_images::PutPngChunk(&png, "IHDR", header);
  hostile_images::PutBe32(&png, 1u << 20);
  return png + "IDAT" + std::string(16, '\0');
}

class BudgetProgram : public ProgramTest {
 protected:
  // The widest 2:1 RGB picture (32 pixels a step, up to 16384) that runs
  // with these limits and options take: asked with pictures cut after their
  // header, which the run judges against its budget before it decodes
  // anything, and refuses then either by the budget or as cut short. 0 when
  // the widest is taken (the limit does not bind).
  int32_t WidestTaken(const RunLimits& limits, const std::vector<std::string>& options) {
    constexpr int32_t kStep = 32, kSteps = 16384 / kStep;
    int32_t taken = 0, refused = kSteps + 1;
    while (refused - taken > 1) {
      const int32_t steps = (taken + refused) / 2;
      const int32_t width = kStep * steps;
      WriteBytes(Path("cut.png"), HeaderOnlyPng(width, width / 2));
      std::vector<std::string> args = {"render", Path("cut.png"), Path("cut-out.png"), "-y"};
      args.insert(args.end(), options.begin(), options.end());
      const ProgramRun run = Run(args, limits);
      EXPECT_EQ(run.exitCode, 1) << width << ": " << run.err;
      (run.err.find("more than the memory budget of") != std::string::npos ? refused : taken) = steps;
    }
    return refused > kSteps ? 0 : kStep * taken;
  }

  // The widest picture taken is rendered whole to `out`: the run completes.
  // What a group already uses counts against its budget and moves a little
  // from run to run, so a picture at the edge may be refused by the budget
  // the next time; the next narrower ones are tried then. Whichever the
  // budget takes must complete.
  void RenderTheWidestTaken(const RunLimits& limits, const std::vector<std::string>& options,
                            const std::string& out, const std::string& label) {
    int32_t width = WidestTaken(limits, options);
    ASSERT_GT(width, 0) << label << ": the limit does not bind";
    ProgramRun run;
    for (int attempt = 0; attempt < 8; ++attempt, width -= 32) {
      WriteBytes(Path("in.png"), hostile_images::BlankPng(uint32_t(width), uint32_t(width / 2), 8, 2, 1));
      std::vector<std::string> args = {"render", Path("in.png"), Path(out), "-y"};
      args.insert(args.end(), options.begin(), options.end());
      run = Run(args, limits);
      if (run.exitCode != 1 || run.err.find("more than the memory budget of") == std::string::npos) break;
    }
    SCOPED_TRACE(label + ", " + std::to_string(width) + " x " + std::to_string(width / 2));
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(Path(out)));
    fs::remove(Path(out));
  }
};

// Under `ulimit -v`, as a user sets it: the widest picture whose need the
// run takes renders, on two threads and on sixteen (their stacks, the rows
// each keeps in flight and the heap's arenas take room the images then
// lack, unless the budget counts them).
TEST_F(BudgetProgram, ARenderTakenUnderAnAddressSpaceLimitCompletes) {
  if (!program_runner::AddressLimitUsable()) GTEST_SKIP() << "no address-space limit under a sanitizer";
  const struct {
    const char* kilobytes;
    std::vector<std::string> options;
    const char* out;
  } cases[] = {{"220000", {"--threads", "2"}, "two.tif"}, {"560000", {"--threads", "16"}, "sixteen.jpg"}};
  for (const auto& c : cases) {
    RunLimits limits;
    limits.wrapper = {"/bin/sh", "-c", std::string("ulimit -v ") + c.kilobytes + " && exec \"$0\" \"$@\""};
    RenderTheWidestTaken(limits, c.options, c.out, std::string("ulimit -v ") + c.kilobytes + ", " + c.options[1] + " threads");
  }
}

// In a control group of its own with a memory limit: the widest picture
// whose need the run takes renders, and is not killed by the kernel for
// want of memory.
TEST_F(BudgetProgram, ARenderTakenInAControlGroupCompletes) {
  if (!program_runner::AddressLimitUsable()) GTEST_SKIP() << "a sanitizer's own memory is beyond any budget";
  const struct {
    int64_t limit;
    std::vector<std::string> options;
    const char* out;
  } cases[] = {{200 * kMiB, {"--threads", "2"}, "two.png"}, {330 * kMiB, {"--threads", "16"}, "sixteen.tif"}};
  for (const auto& c : cases) {
    ControlGroup group(c.limit);
    if (!group.why.empty()) GTEST_SKIP() << group.why;
    RunLimits limits;
    limits.beforeExec = group.Joiner();
    RenderTheWidestTaken(limits, c.options, c.out,
                         "a group of " + std::to_string(c.limit / kMiB) + " MiB, " + c.options[1] + " threads");
  }
}

}  // namespace
