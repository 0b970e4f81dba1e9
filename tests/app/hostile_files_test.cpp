// The orbalix program under tiny files that announce huge images, and the
// smaller faults of its inputs: every such file is refused by the memory
// the run's own accounting shows in well under a second with the default
// budget (under an address-space limit high enough to leave that budget as
// it is, so that it is the file's size that refuses it); a pipe is refused
// by its first bytes; a filter out of memory says so; colours stored
// multiplied by alpha come back as they were meant; settings files are held
// to the options' ranges; what killed runs leave in the temporary folder is
// removed by the next run; and the presets commands read only the regular
// files of their folder and name every other entry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"
#include "tests/app/program_runner.h"
#include "tools/fuzz/hostile_images.h"

namespace fs = std::filesystem;

namespace {

using program_runner::Contains;
using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;
using program_runner::RunLimits;
using program_runner::WriteBytes;

ImageFile FlatImage(int32_t width, int32_t height, int32_t channels, const std::vector<uint8_t>& pixel) {
  ImageFile image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.bitsPerChannel = 8;
  image.pixels.resize(size_t(RowBytes(image)) * size_t(height));
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel[i % size_t(channels)];
  return image;
}

// --- tiny files, huge images ----------------------------------------------------

TEST_F(ProgramTest, TinyFilesThatCouldNotFillTheirImagesAreRefusedAtOnceByDefault) {
  WriteBytes(Path("arithmetic.jpg"), hostile_images::ArithmeticJpeg(32767, 32767));
  WriteBytes(Path("shared-deflate.tif"), hostile_images::SharedStripTiff(32767, 32767, 512, false));
  WriteBytes(Path("shared-lzw.tif"), hostile_images::SharedStripTiff(32767, 32767, 512, true));
  WriteBytes(Path("wide.tif"), hostile_images::SharedStripTiff(60000, 30000, 512, false));
  WriteBytes(Path("one-bit.png"), hostile_images::OneBitPng(32767, 32767));
  ASSERT_LT(fs::file_size(Path("arithmetic.jpg")), 300u);
  ASSERT_LT(fs::file_size(Path("shared-deflate.tif")), 5000u);
  ASSERT_LT(fs::file_size(Path("one-bit.png")), 140000u);
  WriteBytes(Path("keep.png"), "old");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"render", Path("arithmetic.jpg"), Path("keep.png"), "-y"}, "says 32767 x 32767 pixels, more than its 208 bytes can plausibly hold (give --memory-budget"},
      {{"render", Path("shared-deflate.tif"), Path("keep.png"), "-y"},
       "says 32767 x 32767 pixels, more than the 11 bytes of its strips can hold"},
      {{"render", Path("shared-lzw.tif"), Path("keep.png"), "-y"},
       "says 32767 x 32767 pixels, more than the 4 bytes of its strips can hold"},
      // With --size IN may be larger than a document (it is sampled down
      // to one), never larger than its file can hold: refused by the
      // default budget or, with a budget that would take it, by its size.
      {{"render", Path("wide.tif"), Path("keep.png"), "--size", "1000x500", "-y"}, "60000 x 30000 pixels"},
      {{"render", Path("wide.tif"), Path("keep.png"), "--size", "1000x500", "--memory-budget", "1T", "-y"},
       "says 60000 x 30000 pixels, more than the 11 bytes of its strips can hold"},
      {{"render", Path("one-bit.png"), Path("keep.png"), "-y"}, "says 32767 x 32767 pixels, more than its 130"},
      // Stored as it is, the 1-bit file fits its deflate bound; it is its
      // expansion to whole bytes that no picture of 130 KB needs.
      {{"export", "psd", Path("arithmetic.jpg"), Path("keep.psd")}, "more than its 208 bytes can plausibly hold"},
  };
  for (const Case& c : cases) {
    RunLimits limits;
    limits.addressLimit = 16LL << 30;
    const ProgramRun run = Run(c.args, limits);
    const std::string label = c.args[1] + " " + c.args[2];
    EXPECT_EQ(run.exitCode, 1) << label << ": " << run.err;
    EXPECT_EQ(Contains(run.err, c.says), "") << label;
    // The run's own accounting: the file was refused from its header.
    EXPECT_LT(run.maxRssKb, 256 * 1024) << label;
    EXPECT_LT(run.cpuSeconds, 1.0) << label;
  }
  EXPECT_EQ(ReadText(Path("keep.png")), "old");
  EXPECT_FALSE(fs::exists(Path("keep.psd")));
}

// Plain pictures whose files are small for their size are read: a field of
// one colour as ImageMagick writes it (a 1-bit palette PNG of a few hundred
// bytes), a flat arithmetic-coded JPEG.
TEST_F(ProgramTest, SmallFilesOfFlatPicturesAreRead) {
  for (const char* size : {"1000x500", "4000x2000"}) {
    const std::string flat = Path(std::string("flat-") + size + ".png");
    ASSERT_EQ(std::system(("convert -size " + std::string(size) + " xc:'#3366cc' " + flat).c_str()), 0);
    ASSERT_LT(fs::file_size(flat), 4000u) << "not the small palette file this case is about";
    const ProgramRun run = Run({"render", flat, Path("out.png"), "--size", "64x32", "-y"});
    EXPECT_EQ(run.exitCode, 0) << size << ": " << run.err;
  }
  // 4096 x 4096 from 208 bytes: more blocks a byte than arithmetic coding
  // plausibly takes, but a picture of modest size.
  WriteBytes(Path("arithmetic.jpg"), hostile_images::ArithmeticJpeg(4096, 4096));
  const ProgramRun small = Run({"render", Path("arithmetic.jpg"), Path("out.png"), "--size", "64x32", "-y"});
  EXPECT_EQ(small.exitCode, 0) << small.err;
}

// A pipe or a device is refused from its first bytes when they are not one
// of the three formats, before anything more is read.
TEST_F(ProgramTest, APipeOfAnythingElseIsRefusedByItsFirstBytes) {
  std::string noise(60000, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = char(state >> 24);
  }
  noise[0] = 'x';
  struct Case {
    std::string in;
    std::string stdinData;
  } cases[] = {{"/dev/zero", ""}, {"/dev/urandom", ""}, {"/dev/stdin", noise}};
  for (const Case& c : cases) {
    RunLimits limits;
    limits.addressLimit = 1LL << 30;
    limits.stdinData = c.stdinData;
    const ProgramRun run = Run({"render", c.in, Path("o.png")}, limits);
    EXPECT_EQ(run.exitCode, 1) << c.in << ": " << run.err;
    EXPECT_EQ(Contains(run.err, c.in + ": not a PNG, JPEG or TIFF file"), "");
    EXPECT_LT(run.cpuSeconds, 1.0) << c.in;
    EXPECT_LT(run.maxRssKb, 256 * 1024) << c.in;
  }
  EXPECT_FALSE(fs::exists(Path("o.png")));
}

// The filter's own copy of the document may not fit where the decoded image
// did, nor may, in a render of another size, the output's own image: the run
// then says that memory ran out, whatever the limit. (A budget is named: the
// default one keeps within the limit and refuses these images first.)
TEST_F(ProgramTest, AFilterOutOfMemorySaysSo) {
  if (!program_runner::AddressLimitUsable()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  struct Case {
    int32_t width, height;
    std::vector<std::string> options;
    long long fromMib, toMib, stepMib;
    std::string says;  // at one limit at least
  } cases[] = {
      {4000, 2000, {}, 40, 100, 10, "not enough memory for the filter's copy of the document"},
      {1200, 600, {"--size", "2400x1200"}, 30, 70, 2, "not enough memory for the output at 2400 x 1200 pixels"},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(WriteImageFile(Path("in.png"), FlatImage(c.width, c.height, 3, {90, 140, 200}), &error)) << error;
    int told = 0;
    for (long long mib = c.fromMib; mib <= c.toMib; mib += c.stepMib) {
      RunLimits limits;
      limits.addressLimit = mib << 20;
      std::vector<std::string> args = {"render", Path("in.png"), Path("o.png"), "--threads", "1", "--memory-budget",
                                       "4G", "-y"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ProgramRun run = Run(args, limits);
      const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                                std::to_string(mib) + " MiB";
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << label << ": " << run.err;
      if (run.exitCode == 1) {
        EXPECT_EQ(Contains(run.err, "not enough memory"), "") << label;
      }
      EXPECT_EQ(run.err.find("result"), std::string::npos) << label << ": " << run.err;
      told += run.err.find(c.says) != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(told, 0) << "no limit fell where the run says: " << c.says;
  }
}

// --- colours stored multiplied by alpha -------------------------------------------

// A TIFF whose one pixel colour is stored multiplied by its alpha (200, 40,
// 110 at alpha 128 stored as 100, 20, 55), at 8 and 16 bits.
void WriteAssociatedTiff(const std::string& path, int bits) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  const uint32_t width = 16, height = 8;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  const double straight[4] = {200, 40, 110, 128};
  const double full = bits == 8 ? 255.0 : 65535.0;
  std::vector<uint8_t> row(width * 4 * size_t(bits / 8));
  for (uint32_t x = 0; x < width; ++x) {
    for (int c = 0; c < 4; ++c) {
      const double alpha = straight[3] / 255.0;
      const double unit = c == 3 ? alpha : straight[c] / 255.0 * alpha;
      const uint32_t v = uint32_t(std::lround(unit * full));
      if (bits == 8) {
        row[x * 4 + size_t(c)] = uint8_t(v);
      } else {
        const uint16_t w = uint16_t(v);
        std::memcpy(&row[(x * 4 + size_t(c)) * 2], &w, 2);
      }
    }
  }
  for (uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
}

TEST_F(ProgramTest, ColoursStoredMultipliedByAlphaComeBackAsMeant) {
  for (int bits : {8, 16}) {
    const std::string in = Path("assoc" + std::to_string(bits) + ".tif");
    WriteAssociatedTiff(in, bits);
    for (const char* out : {"out.tif", "out.png"}) {
      const ProgramRun run = Run({"render", in, Path(out), "-y"});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      ImageFile image;
      std::string error;
      ASSERT_TRUE(ReadImageFile(Path(out), &image, &error)) << error;
      ASSERT_EQ(image.channels, 4);
      const ImageFile eight = ConvertDepth(image, 8);
      const uint8_t* p = eight.pixels.data() + size_t(RowBytes(eight)) * 4 + 8 * 4;
      const std::string label = std::to_string(bits) + " bits to " + out;
      EXPECT_NEAR(p[0], 200, 1) << label;
      EXPECT_NEAR(p[1], 40, 1) << label;
      EXPECT_NEAR(p[2], 110, 1) << label;
      EXPECT_NEAR(p[3], 128, 1) << label;
    }
    // The TIFF written says its alpha is unassociated, as its samples are.
    TIFF* tif = TIFFOpen(Path("out.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t count = 0;
    uint16_t* types = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], EXTRASAMPLE_UNASSALPHA);
    TIFFClose(tif);
  }
  // ImageMagick reads the source the same way.
  if (std::system("command -v convert >/dev/null 2>&1") == 0) {
    const std::string command = "convert " + Path("assoc8.tif") + "'[0]' -crop 1x1+8+4 -depth 8 rgba:" + Path("im.raw");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string raw = ReadText(Path("im.raw"));
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_NEAR(uint8_t(raw[0]), 200, 1);
    EXPECT_NEAR(uint8_t(raw[1]), 40, 1);
    EXPECT_NEAR(uint8_t(raw[2]), 110, 1);
  }
}

// --- settings files held to the options' ranges ------------------------------------

void PutBe32At(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + size_t(i)] = char((value >> (24 - 8 * i)) & 0xFF);
}

TEST_F(ProgramTest, SettingsFilesBeyondTheOptionsRangesAreRefused) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("in.png"), FlatImage(32, 16, 3, {10, 20, 30}), &error)) << error;
  ASSERT_EQ(Run({"render", Path("in.png"), Path("a.png"), "--save-settings", Path("good.q2q")}).exitCode, 0);
  const std::string good = ReadText(Path("good.q2q"));
  ASSERT_GT(good.size(), 400u);
  // Fields 1 to 84 lie at 4 (n - 1); the six float angles end the file.
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    const char* says;
    std::vector<std::string> option;  // the same number as an option
  } cases[] = {
      {"output0", 80, 0, "--output 0, which is none of the program's output projections", {"--output", "0"}},
      {"output65535", 80, 65535, "--output 65535, which is none", {"--output", "65535"}},
      {"outputmin", 80, 0x80000000u, "--output -2147483648, which is none", {"--output", "-2147483648"}},
      {"input0", 40, 0, "--input 0, which is none", {"--input", "0"}},
      {"input-1", 40, 0xFFFFFFFFu, "--input -1, which is none", {"--input", "-1"}},
      {"inputmax", 40, 0x7FFFFFFFu, "--input 2147483647, which is none", {"--input", "2147483647"}},
      {"glue300", 168, 300, "--glue 300, which is none", {"--glue", "300"}},
      {"latitude", good.size() - 24, 0x7FC00000u, "--latitude nan, out of range (from -90 to 90)", {}},
      {"latitude1000", good.size() - 24, 0x447A0000u, "--latitude 1000, out of range", {"--latitude", "1000"}},
      {"facesize1", 320, 1, "--face-size 1, out of range (a whole number from 2 to 30000)", {"--face-size", "1"}},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    PutBe32At(&bytes, c.at, c.value);
    const std::string file = Path(std::string(c.name) + ".q2q");
    WriteBytes(file, bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", Path("in.png"), Path("b.png"), "--settings", file},
          std::vector<std::string>{"export", "psd", Path("in.png"), Path("b.psd"), "--settings", file}}) {
      const ProgramRun run = Run(args);
      EXPECT_EQ(run.exitCode, 2) << c.name << " " << args[0] << ": " << run.err;
      EXPECT_EQ(Contains(run.err, file + ": the settings file holds " + c.says), "") << c.name;
    }
    if (!c.option.empty()) {
      const ProgramRun run = Run({"render", Path("in.png"), Path("b.png"), c.option[0], c.option[1]});
      EXPECT_EQ(run.exitCode, 2) << c.name << " as an option: " << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(Path("b.png")));
  EXPECT_FALSE(fs::exists(Path("b.psd")));
  EXPECT_EQ(Run({"render", Path("in.png"), Path("b.png"), "--settings", Path("good.q2q")}).exitCode, 0);
}

// The brick sphere's layers, each memory dot's file and the values an older
// file stores where the filter's reader would replace them are checked
// before any work: nothing is made, not even the folder of the export.
TEST_F(ProgramTest, EverySettingsFileIsCheckedBeforeAnyWork) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("in.png"), FlatImage(32, 16, 3, {10, 20, 30}), &error)) << error;
  ASSERT_EQ(Run({"render", Path("in.png"), Path("a.png"), "--save-settings", Path("good.q2q")}).exitCode, 0);
  const std::string good = ReadText(Path("good.q2q"));
  std::string bricks = good;
  PutBe32At(&bricks, 4 * 71, 100000);  // field 72, the brick layers
  WriteBytes(Path("bricks.q2q"), bricks);
  // Version 18 held the fields up to 65; its reader sets the spin to 57
  // whatever the file stores.
  std::string old = good.substr(0, 4 * 65);
  PutBe32At(&old, 0, 18);
  PutBe32At(&old, 4 * 15, 181);  // field 16, the spin
  WriteBytes(Path("old.q2q"), old);
  struct Case {
    std::vector<std::string> args;
    const char* file;
    const char* says;
    const char* notMade;
  } cases[] = {
      {{"export", "brick", Path("in.png"), Path("sphere"), "--settings", Path("bricks.q2q")}, "bricks.q2q",
       "--brick-layers 100000, out of range (a whole number from 3 to 150)", "sphere"},
      {{"export", "dots", Path("in.png"), Path("dots.html"), Path("good.q2q"), Path("bricks.q2q")}, "bricks.q2q",
       "--brick-layers 100000", "dots.html"},
      {{"render", Path("in.png"), Path("b.png"), "--settings", Path("old.q2q"), "--save-settings", Path("b.q2q")},
       "old.q2q", "--spin 181 in its whole-number field, out of range (from -180 to 180)", "b.q2q"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.file << ": " << run.err;
    EXPECT_EQ(Contains(run.err, "orbalix: " + Path(c.file) + ": the settings file holds " + c.says), "");
    EXPECT_FALSE(fs::exists(Path(c.notMade))) << c.notMade;
  }
  PutBe32At(&old, 4 * 15, 180);
  WriteBytes(Path("old.q2q"), old);
  const ProgramRun run =
      Run({"render", Path("in.png"), Path("b.png"), "--settings", Path("old.q2q"), "--save-settings", Path("b.q2q")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Run({"render", Path("in.png"), Path("c.png"), "--settings", Path("b.q2q")}).exitCode, 0);
}

// A latitude too small for a normal double is a latitude of 0, in range.
TEST_F(ProgramTest, ADenormalAngleIsInRange) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("in.png"), FlatImage(32, 16, 3, {10, 20, 30}), &error)) << error;
  for (const char* value : {"1e-320", "-4.9e-324", "1e-400"}) {
    const ProgramRun run = Run({"render", Path("in.png"), Path("o.png"), "--latitude", value, "-y"});
    EXPECT_EQ(run.exitCode, 0) << value << ": " << run.err;
  }
}

// --- temporary folders of killed runs ----------------------------------------------

// A process id that no process has: a child's, once it has ended.
pid_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// The entries of a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ProgramTest, WhatKilledRunsLeaveIsRemovedByTheNextRun) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("in.png"), FlatImage(48, 256, 3, {10, 20, 30}), &error)) << error;
  WriteBytes(Path("o.png"), "old");
  // Runs killed as they write and as they render: SIGKILL leaves no time
  // to clean up. The first leaves the staging folder beside the output, the
  // second its temporary folder.
  for (const char* hook : {"write:3:KILL", "render:2:KILL"}) {
    RunLimits killed;
    killed.env = {std::string("ORBALIX_TEST_SIGNAL=") + hook};
    const ProgramRun run = Run({"render", Path("in.png"), Path("o.png"), "-y"}, killed);
    ASSERT_EQ(run.signal, SIGKILL) << hook << ": " << run.err;
  }
  const std::vector<std::string> runFolders = Entries(dir / "tmp");
  ASSERT_EQ(runFolders.size(), 1u);
  ASSERT_EQ(runFolders[0].rfind("orbalix-run-", 0), 0u);
  std::vector<std::string> staging;
  for (const std::string& name : Entries(dir))
    if (name.rfind(".orbalix-", 0) == 0) staging.push_back(name);
  ASSERT_EQ(staging.size(), 1u);
  EXPECT_EQ(ReadText(Path("o.png")), "old");

  // Beside them: a run folder of a gone process, holding files and a
  // folder; one whose process lives (this test's); one of a gone process
  // that another process holds locked (as one of another pid namespace
  // would); a link with a run folder's name; a name without a process id;
  // and a staging folder of a gone process that holds an old file (a commit
  // cut short), which stays for the user to take the file back.
  const std::string gone = "orbalix-run-" + std::to_string(EndedProcessId()) + "-aBcDeF";
  const std::string live = "orbalix-run-" + std::to_string(getpid()) + "-gHiJkL";
  const std::string locked = "orbalix-run-" + std::to_string(EndedProcessId()) + "-mNoPqR";
  const std::string link = "orbalix-run-" + std::to_string(EndedProcessId()) + "-sTuVwX";
  const std::string keptOld = ".orbalix-" + std::to_string(EndedProcessId()) + "-0a1b2c";
  for (const std::string& name : {gone, live, locked, std::string("orbalix-run-yZaBcD")}) {
    fs::create_directories(dir / "tmp" / name / "inner");
    WriteBytes((dir / "tmp" / name / "inner" / "undo.q2q").string(), "x");
  }
  fs::create_directories(dir / keptOld);
  WriteBytes((dir / keptOld / "old-0").string(), "the only copy");
  fs::create_directories(dir / "victim");
  WriteBytes(Path("victim/keep.txt"), "precious");
  ASSERT_EQ(symlink(Path("victim").c_str(), (dir / "tmp" / link).c_str()), 0);
  const int lock = open((dir / "tmp" / locked).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lock, 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    flock(lock, LOCK_EX);
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(lock);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);

  const ProgramRun run = Run({"render", Path("in.png"), Path("o.png"), "-y"});
  ::kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> expected = {live, locked, link, "orbalix-run-yZaBcD"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir / "tmp"), expected) << "the killed run's folder and the gone process's folder go";
  EXPECT_EQ(ReadText(Path("victim/keep.txt")), "precious");
  EXPECT_FALSE(fs::exists(dir / staging[0])) << "the killed export's staging folder goes";
  EXPECT_EQ(ReadText((dir / keptOld / "old-0").string()), "the only copy");
  EXPECT_NE(ReadText(Path("o.png")), "old");
  fs::remove_all(dir / "tmp");
  fs::create_directories(dir / "tmp");
}

// --- hostile presets folders ----------------------------------------------------

// A settings file with a picture of its own, as the dialog saves one.
void WritePresetFile(const std::string& path, uint8_t shade) {
  auto block = std::make_unique<ParameterBlock>();
  SetDefaultSettings(block.get());
  auto thumbnail = std::make_unique<SettingsThumbnail>();
  InitSettingsThumbnail(thumbnail.get());
  thumbnail->exists = true;
  for (int32_t i = 0; i < kThumbnailSide * kThumbnailSide; ++i) {
    thumbnail->rgba[4 * i] = shade;
    thumbnail->rgba[4 * i + 1] = uint8_t(i % 128);
    thumbnail->rgba[4 * i + 2] = 40;
    thumbnail->rgba[4 * i + 3] = 255;
  }
  thumbnail->pictureWidth = thumbnail->pictureHeight = kThumbnailSide;
  ASSERT_EQ(SaveSettingsFile(block.get(), thumbnail.get(), path.c_str()), kFileOk) << path;
}

// Entries of a preset's name that are no preset to read, and what the
// presets page says of each.
enum class Hostile { Pipe, LinkOut, LinkIn, Garbage, Cut, Folder };
struct HostileEntry {
  const char* stem;
  Hostile kind;
  const char* reason;
};
constexpr HostileEntry kHostileEntries[] = {
    {"pipe", Hostile::Pipe, "not a regular file"},
    {"outside", Hostile::LinkOut, "a link, not followed"},
    {"inside", Hostile::LinkIn, "a link, not followed"},
    {"garbage", Hostile::Garbage, "not a settings file"},
    {"cut", Hostile::Cut, "truncated"},
    {"x", Hostile::Folder, "a folder"},
};
// The commands must end with them there: a hang is killed and fails.
constexpr int kPresetsWatchdogSeconds = 60;

// Makes the entry at `path`: the outer link points at `outside`, the inner
// one at `inside` (a name in the same folder), the cut file is the first
// half of `preset`.
void MakeHostileEntry(Hostile kind, const std::string& path, const std::string& outside, const std::string& inside,
                      const std::string& preset) {
  switch (kind) {
    case Hostile::Pipe: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; break;
    case Hostile::LinkOut: fs::create_symlink(outside, path); break;
    case Hostile::LinkIn: fs::create_symlink(inside, path); break;
    case Hostile::Garbage: WriteBytes(path, "This is no settings file at all."); break;
    case Hostile::Cut: WriteBytes(path, preset.substr(0, preset.size() / 2)); break;
    case Hostile::Folder: fs::create_directory(path); break;
  }
}

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST_F(ProgramTest, APresetsPageListsOnlyRegularFilesThatReadAndNamesTheRest) {
  fs::create_directories(dir / "presets");
  fs::create_directories(dir / "outside");
  WritePresetFile(Path("presets/good.q2q"), 200);
  WritePresetFile(Path("outside/secret.q2q"), 10);
  const std::string preset = ReadText(Path("presets/good.q2q"));
  for (const HostileEntry& h : kHostileEntries)
    MakeHostileEntry(h.kind, Path(std::string("presets/") + h.stem + ".q2q"), Path("outside/secret.q2q"), "good.q2q",
                     preset);
  RunLimits limits;
  limits.watchdogSeconds = kPresetsWatchdogSeconds;
  const ProgramRun run = Run({"export", "presets", Path("presets"), Path("page.html")}, limits);
  ASSERT_FALSE(run.hung) << "the page waited on a named pipe";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Contains(run.err, "wrote " + Path("page.html") + " with 1 preset listed, 6 skipped"), "");
  for (const HostileEntry& h : kHostileEntries)
    EXPECT_EQ(Contains(run.err, "orbalix: " + Path("presets/") + h.stem + ".q2q: skipped: " + h.reason), "");
  EXPECT_EQ(Lines(run.err), std::size(kHostileEntries) + 1) << run.err;  // and the line of success
  // The page shows a picture of each preset listed, and of no other.
  const std::string html = ReadText(Path("page.html"));
  EXPECT_EQ(Contains(html, "good.jpg"), "");
  for (const HostileEntry& h : kHostileEntries)
    EXPECT_EQ(html.find(std::string(h.stem) + ".jpg"), std::string::npos) << h.stem;
  EXPECT_EQ(Entries(dir / "web_images"),
            (std::vector<std::string>{"bottom.gif", "good.jpg", "left.gif", "right.gif", "top.gif"}));
}

// The conversion takes the same care: links (whether they point in or out),
// a pipe and a folder of a preset's name are named and left as they are; a
// preset that does not read is named with the reason and, as any failure,
// changes no preset.
TEST_F(ProgramTest, ConvertPresetsConvertsOnlyRegularFilesAndNamesTheRest) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("in.png"), FlatImage(32, 16, 3, {90, 120, 200}), &error)) << error;
  fs::create_directories(dir / "old");
  fs::create_directories(dir / "outside");
  WritePresetFile(Path("old/good.q9q"), 200);
  WritePresetFile(Path("old/other.q5q"), 100);
  WritePresetFile(Path("outside/far.q9q"), 10);
  const std::string preset = ReadText(Path("old/good.q9q"));
  const std::string far = ReadText(Path("outside/far.q9q"));
  const char* const extensions[] = {".q5q", ".q9q", ".q5q", ".q5q", ".q9q", ".q9q"};
  static_assert(std::size(extensions) == std::size(kHostileEntries));
  std::vector<std::string> names;
  for (size_t k = 0; k < std::size(kHostileEntries); ++k) {
    names.push_back(std::string(kHostileEntries[k].stem) + extensions[k]);
    MakeHostileEntry(kHostileEntries[k].kind, Path("old/" + names.back()), Path("outside/far.q9q"), "good.q9q",
                     preset);
  }
  const std::vector<std::string> before = Entries(dir / "old");
  RunLimits limits;
  limits.watchdogSeconds = kPresetsWatchdogSeconds;
  const std::vector<std::string> command = {"export", "convert-presets", Path("in.png"), Path("old")};

  ProgramRun run = Run(command, limits);
  ASSERT_FALSE(run.hung) << "the conversion waited on a named pipe";
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (size_t k = 0; k < names.size(); ++k) {
    const HostileEntry& h = kHostileEntries[k];
    const bool unread = h.kind == Hostile::Garbage || h.kind == Hostile::Cut;
    EXPECT_EQ(Contains(run.err, "orbalix: " + Path("old/" + names[k]) + (unread ? ": not converted: " : ": skipped: ") +
                                    h.reason),
              "");
  }
  EXPECT_EQ(Contains(run.err, "2 presets could not be converted"), "");
  EXPECT_EQ(Contains(run.err, "no preset was changed"), "");
  EXPECT_EQ(Entries(dir / "old"), before);
  EXPECT_EQ(ReadText(Path("old/good.q9q")), preset);

  fs::remove(Path("old/garbage.q5q"));
  fs::remove(Path("old/cut.q9q"));
  run = Run(command, limits);
  ASSERT_FALSE(run.hung) << "the conversion waited on a named pipe";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Contains(run.err, "2 presets converted, 1 renamed to .q5q, 4 skipped"), "");
  EXPECT_EQ(Lines(run.err), 5u) << run.err;  // four skipped, and the line of success
  EXPECT_EQ(Entries(dir / "old"),
            (std::vector<std::string>{"good.q5q", "inside.q5q", "other.q5q", "outside.q9q", "pipe.q5q", "x.q9q"}));
  EXPECT_NE(ReadText(Path("old/good.q5q")), preset) << "converted with a new thumbnail";
  EXPECT_EQ(fs::read_symlink(Path("old/outside.q9q")), Path("outside/far.q9q"));
  EXPECT_EQ(fs::read_symlink(Path("old/inside.q5q")), "good.q9q");
  EXPECT_TRUE(fs::is_fifo(Path("old/pipe.q5q")));
  EXPECT_EQ(Entries(dir / "outside"), std::vector<std::string>{"far.q9q"});
  EXPECT_EQ(ReadText(Path("outside/far.q9q")), far);
}

}  // namespace
