// The default memory budget: the least of half the machine's memory, the
// address space left under the process's limit and its control group's
// memory limit, the groups' files read from fixtures laid out as the system
// lays them out (v2, v1, both at once, and a container that sees only its
// own group).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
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
  int64_t limit;
};

TEST(MemoryBudget, TheControlGroupsLeastLimitCounts) {
  const CgroupCase cases[] = {
      // v2: a limit on the group above counts; "max" is none.
      {"v2 parent", "0::/user.slice/run.scope\n",
       {{"unified/user.slice/run.scope/memory.max", "max\n"}, {"unified/user.slice/memory.max", "2147483648\n"}},
       2 * kGiB},
      {"v2 own", "0::/user.slice/run.scope\n",
       {{"unified/user.slice/run.scope/memory.max", "1073741824\n"}, {"unified/user.slice/memory.max", "max\n"}},
       kGiB},
      {"v2 none", "0::/user.slice/run.scope\n", {{"unified/user.slice/run.scope/memory.max", "max\n"}}, 0},
      // v1: the memory controller's line, alone or with others.
      {"v1", "5:cpu:/c\n4:cpuset,memory:/a/b\n0::/\n",
       {{"memory/a/b/memory.limit_in_bytes", "805306368\n"}, {"memory/c/memory.limit_in_bytes", "1024\n"}},
       768 * kMiB},
      // A container sees its own group at the mount's top, not the path
      // the groups list names.
      {"v1 container", "4:memory:/docker/0123abcd\n", {{"memory/memory.limit_in_bytes", "536870912\n"}},
       512 * kMiB},
      {"v2 container", "0::/system.slice/docker-0123abcd.scope\n", {{"unified/memory.max", "3221225472\n"}},
       3 * kGiB},
      // Both hierarchies: the lesser limit.
      {"hybrid", "4:memory:/job\n0::/job\n",
       {{"memory/job/memory.limit_in_bytes", "4294967296\n"}, {"unified/job/memory.max", "1610612736\n"}},
       3 * kGiB / 2},
      // What is not a limit.
      {"garbage", "0::/g\nno colons\n4:memory:relative\n",
       {{"unified/g/memory.max", "lots\n"}, {"memory/memory.limit_in_bytes", "-5\n"}},
       0},
      {"no groups list", "", {}, 0},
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
    EXPECT_EQ(CgroupMemoryLimit(files), c.limit) << c.name;
  }
  fs::remove_all(root);
}

TEST(MemoryBudget, TheLeastOfHalfTheMemoryTheAddressSpaceAndTheGroup) {
  struct Case {
    const char* name;
    MemoryLimits limits;
    int64_t budget;
  } cases[] = {
      {"no limits", {16 * kGiB, 0, 0, 0}, 8 * kGiB},
      {"address space", {16 * kGiB, kGiB, 100 * kMiB, 0}, kGiB - 100 * kMiB - kAddressReserve},
      {"group", {16 * kGiB, 0, 0, 2 * kGiB}, 2 * kGiB},
      {"group over half", {16 * kGiB, 0, 0, 12 * kGiB}, 8 * kGiB},
      {"all three", {16 * kGiB, 3 * kGiB, 200 * kMiB, 4 * kGiB}, 3 * kGiB - 200 * kMiB - kAddressReserve},
      // v1's "unlimited" is a number beyond any machine.
      {"unlimited group", {16 * kGiB, 0, 0, 9223372036854771712LL}, 8 * kGiB},
      {"nothing left", {16 * kGiB, 64 * kMiB, 60 * kMiB, 0}, kSmallestBudget},
  };
  for (const Case& c : cases) EXPECT_EQ(BudgetWithin(c.limits), c.budget) << c.name;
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

}  // namespace
