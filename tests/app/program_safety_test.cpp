// The orbalix program under hostile files and interruptions: outputs are
// written through private new files and put in place only when the whole run
// succeeded, tiny files that declare huge images are refused before any
// memory is taken, broken JPEG data is an error, a stop signal in any phase
// leaves everything as it was, and settings files of unknown versions are
// refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/filter_run.h"
#include "app/image_files.h"
#include "settings/settings_defaults.h"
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

// An 8-bit image with every sample a hash of its position (noise, so that
// compressed files are not tiny) or a gentle ramp.
ImageFile MakeImage(int32_t width, int32_t height, int32_t channels, bool noise) {
  ImageFile image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.bitsPerChannel = 8;
  image.pixels.resize(size_t(RowBytes(image)) * size_t(height));
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t h = uint32_t(i) * 2654435761u;
    image.pixels[i] = noise ? uint8_t(h >> 24) : uint8_t(40 + (i / size_t(channels)) % size_t(width) * 150 / size_t(width));
  }
  if (channels == 4)
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

void WriteOrDie(const std::string& path, const ImageFile& image) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(path, image, &error)) << error;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// --- item: outputs never go through a planted link --------------------------------

TEST_F(ProgramTest, OutputsNeverWriteThroughAPlantedLink) {
  WriteOrDie(Path("in.png"), MakeImage(32, 16, 3, false));
  WriteBytes(Path("victim.txt"), "precious");
  for (const char* name : {"out.png", "out.jpg", "out.tif"}) {
    const std::string out = Path(name);
    const std::string settings = Path("out.q2q");
    std::vector<std::string> planted;
    RunLimits limits;
    // The child knows its pid before the program starts: links wait at every
    // name beside the outputs that a writer could guess from it.
    limits.beforeExec = [&] {
      const std::string pid = std::to_string(getpid());
      const std::vector<std::string> suffixes = {".part" + pid, "~", ".tmp", "." + pid, "~" + pid};
      for (const std::string& target : {out, settings})
        for (const std::string& suffix : suffixes)
          if (symlink(Path("victim.txt").c_str(), (target + suffix).c_str()) != 0) _exit(126);
    };
    const ProgramRun run = Run({"render", Path("in.png"), out, "--save-settings", settings}, limits);
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    EXPECT_EQ(ReadText(Path("victim.txt")), "precious") << name;
    ImageFile written;
    std::string error;
    EXPECT_TRUE(ReadImageFile(out, &written, &error)) << error;
    // A new file has the mode of any new file; the scratch file's private
    // mode does not stay.
    EXPECT_EQ(ModeOf(out), NewFileMode()) << name;
    EXPECT_EQ(ModeOf(settings), NewFileMode()) << name;
    for (const auto& entry : fs::directory_iterator(dir))
      if (fs::is_symlink(entry.symlink_status())) fs::remove(entry.path());
    fs::remove(out);
    fs::remove(settings);
    EXPECT_EQ(Leftovers({"in.png", "victim.txt"}), std::vector<std::string>{}) << name;
  }
}

TEST_F(ProgramTest, ReplacingAnOutputKeepsItsMode) {
  WriteOrDie(Path("in.png"), MakeImage(32, 16, 3, false));
  WriteBytes(Path("out.png"), "old");
  WriteBytes(Path("out.q2q"), "old");
  ASSERT_EQ(chmod(Path("out.png").c_str(), 0640), 0);
  ASSERT_EQ(chmod(Path("out.q2q").c_str(), 0600), 0);
  const ProgramRun run = Run({"render", Path("in.png"), Path("out.png"), "--save-settings", Path("out.q2q"), "-y"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ModeOf(Path("out.png")), mode_t(0640));
  EXPECT_EQ(ModeOf(Path("out.q2q")), mode_t(0600));
  EXPECT_NE(ReadText(Path("out.png")), "old");
}

// --- item: a run succeeds whole or changes nothing -------------------------------

TEST_F(ProgramTest, AFailedRunChangesNoOutput) {
  // Noise makes a settings thumbnail far larger than the tiny image.
  WriteOrDie(Path("in.png"), MakeImage(16, 8, 3, true));
  ProgramRun run = Run({"render", Path("in.png"), Path("probe.png"), "--save-settings", Path("probe.q2q")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto imageBytes = fs::file_size(Path("probe.png"));
  const auto settingsBytes = fs::file_size(Path("probe.q2q"));
  ASSERT_LT(imageBytes + 256, settingsBytes);
  fs::remove(Path("probe.png"));
  fs::remove(Path("probe.q2q"));

  WriteBytes(Path("keep.png"), "old image");
  WriteBytes(Path("keep.q2q"), "old settings");
  struct Case {
    const char* label;
    long long fileSizeLimit;  // the disk "fills" at this size
    const char* failing;      // the output named in the message
  } cases[] = {
      {"the settings file cannot be written", (long long)(imageBytes + 128), "keep.q2q"},
      {"the image cannot be written", (long long)(imageBytes / 2), "keep.png"},
  };
  for (const Case& c : cases) {
    RunLimits limits;
    limits.fileSizeLimit = c.fileSizeLimit;
    run = Run({"render", Path("in.png"), Path("keep.png"), "--save-settings", Path("keep.q2q"), "-y"}, limits);
    EXPECT_EQ(run.exitCode, 1) << c.label << ": " << run.err;
    // A full disk names the file and the reason.
    EXPECT_EQ(Contains(run.err, "cannot write " + Path(c.failing) + ": File too large"), "") << c.label;
    EXPECT_EQ(ReadText(Path("keep.png")), "old image") << c.label;
    EXPECT_EQ(ReadText(Path("keep.q2q")), "old settings") << c.label;
    EXPECT_EQ(Leftovers({"in.png", "keep.png", "keep.q2q"}), std::vector<std::string>{}) << c.label;
  }
}

// A TIFF goes to its file in large pieces: a disk that fills while its
// strips go out, or only when its last bytes (the directory) do, fails the
// run with the reason, and the old file stays.
TEST_F(ProgramTest, AFullDiskFailsATiffWhereverItFills) {
  // Strong noise: the output (the source drawn as itself) hardly
  // compresses, so that its strips fill more than one piece.
  ImageFile noise = MakeImage(1024, 512, 3, false);
  uint64_t state = 88172645463325252ull;
  for (uint8_t& sample : noise.pixels) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    sample = uint8_t(state >> 32);
  }
  WriteOrDie(Path("in.png"), noise);
  ProgramRun run = Run({"render", Path("in.png"), Path("probe.tif")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto imageBytes = (long long)fs::file_size(Path("probe.tif"));
  ASSERT_GT(imageBytes, 1 << 20);
  fs::remove(Path("probe.tif"));
  WriteBytes(Path("keep.tif"), "old image");
  for (long long limit : {imageBytes / 3, imageBytes * 3 / 4, imageBytes - 64}) {
    RunLimits limits;
    limits.fileSizeLimit = limit;
    run = Run({"render", Path("in.png"), Path("keep.tif"), "-y"}, limits);
    EXPECT_EQ(run.exitCode, 1) << limit << ": " << run.err;
    EXPECT_EQ(Contains(run.err, "cannot write " + Path("keep.tif") + ": File too large"), "") << limit;
    EXPECT_EQ(ReadText(Path("keep.tif")), "old image") << limit;
    EXPECT_EQ(Leftovers({"in.png", "keep.tif"}), std::vector<std::string>{}) << limit;
  }
}

TEST_F(ProgramTest, SettingsMayNotReplaceTheInputOrTheOutput) {
  WriteOrDie(Path("in.png"), MakeImage(16, 8, 3, false));
  const std::string inBytes = ReadText(Path("in.png"));
  WriteBytes(Path("keep.png"), "old image");
  fs::create_directories(dir / "sub");
  ASSERT_EQ(symlink(Path("keep.png").c_str(), Path("link.q2q").c_str()), 0);
  for (const std::string& settings :
       {Path("keep.png"), Path("in.png"), Path("sub/../keep.png"), Path("link.q2q"), (dir / "sub" / ".." / "in.png").string()}) {
    const ProgramRun run = Run({"render", Path("in.png"), Path("keep.png"), "--save-settings", settings, "-y"});
    EXPECT_EQ(run.exitCode, 2) << settings << ": " << run.err;
    EXPECT_EQ(Contains(run.err, "--save-settings"), "");
    EXPECT_EQ(ReadText(Path("keep.png")), "old image") << settings;
    EXPECT_EQ(ReadText(Path("in.png")), inBytes) << settings;
  }
  EXPECT_EQ(Leftovers({"in.png", "keep.png", "sub", "link.q2q"}), std::vector<std::string>{});
}

// --- item: no run replaces its own input ------------------------------------------

// Every file a run writes, named as a file the run reads (IN, or a settings
// file it takes) through the file's own name, a symbolic link or a second
// hard link: the run is refused as a usage error that names the file, and
// nothing changes. The pictures of the pages and the converted presets get
// their names only while the export runs.
TEST_F(ProgramTest, NoRunReplacesAFileItReads) {
  WriteOrDie(Path("in.png"), MakeImage(16, 8, 3, false));
  ProgramRun run = Run({"render", Path("in.png"), Path("probe.png"), "--save-settings", Path("probe.q2q")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string image = ReadText(Path("in.png"));
  const std::string settings = ReadText(Path("probe.q2q"));

  struct Case {
    const char* label;
    std::vector<std::string> args;  // "@": the name the input is given by; "./x": x in the test folder
    const char* target;             // the file the run would write, which is the input
    bool isSettings;                // the input is a settings file (else an image)
    const char* alias;              // the input's other name, a link to the target
    bool ownName = true;            // the input may also be given by the target's own name
    bool linkSkipped = false;       // a symbolic link at the input's other name is skipped, never read
  };
  const std::vector<std::string> net = {"--output", "6", "--face-size", "8", "-y"};
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {"brick plan", {"export", "brick", "@", "./ball", "--brick-layers", "4"}, "ball/Sphere plan.psd", false,
       "alias.png"},
      {"brick statistics", {"export", "brick", "@", "./ball", "--brick-layers", "4"}, "ball/Sphere statistics.html",
       false, "alias.png"},
      {"brick model", {"export", "brick", "@", "./ball", "--brick-layers", "4", "--ldraw", "on"},
       "ball/LDraw file.ldr", false, "alias.png"},
      {"dots page", {"export", "dots", "@", "./page.html", "./dot.q2q"}, "page.html", false, "alias.png"},
      {"dots picture", {"export", "dots", "@", "./page.html", "./dot.q2q"}, "web_images/dot 1.jpg", false,
       "alias.png"},
      {"dot settings as the page", {"export", "dots", "./in.png", "./page.html", "@"}, "page.html", true,
       "alias.q2q"},
      {"dot settings as a picture", {"export", "dots", "./in.png", "./page.html", "./dot.q2q", "@"},
       "web_images/dot 2.jpg", true, "alias.q2q"},
      {"dots with --settings as a picture",
       {"export", "dots", "./in.png", "./page.html", "./dot.q2q", "--settings", "@"}, "web_images/dot 1.jpg", true,
       "alias.q2q"},
      // The presets page reads every preset of its folder.
      {"presets page", {"export", "presets", "./presets", "./page.html"}, "page.html", true, "presets/alias.q2q",
       false},
      // A preset that is a symbolic link is not read at all, so its picture
      // is never written.
      {"presets picture", {"export", "presets", "./presets", "./page.html"}, "web_images/alias.jpg", true,
       "presets/alias.q2q", false, true},
      {"converted preset", {"export", "convert-presets", "./in.png", "./old", "--settings", "@"}, "old/a.q5q", true,
       "alias.q2q"},
      {"faces", with({"export", "faces", "@", "./f.psd"}, net), "f.psd", false, "alias.png"},
      {"facemap", with({"export", "facemap", "@", "./f.psd"}, net), "f.psd", false, "alias.png"},
      {"cube face", {"export", "cube", "@", "./sky.psd", "--cube-side", "8", "-y"}, "sky_b.psd", false, "alias.png"},
      {"obj", with({"export", "obj", "@", "./m.obj"}, net), "m.obj", false, "alias.png"},
      {"obj's mtl", with({"export", "obj", "@", "./m.obj"}, net), "m.mtl", false, "alias.png"},
      {"obj's stl", with({"export", "obj", "@", "./m.obj"}, net), "m.stl", false, "alias.png"},
      {"obj's texture", with({"export", "obj", "@", "./m.obj"}, net), "m.jpg", false, "alias.png"},
      {"psd", {"export", "psd", "@", "./o.psd", "-y"}, "o.psd", false, "alias.png"},
      {"psd over its --settings", {"export", "psd", "./in.png", "./o.psd", "--settings", "@", "-y"}, "o.psd", true,
       "alias.q2q"},
      {"jpeg", {"export", "jpeg", "@", "./o.jpg", "-y"}, "o.jpg", false, "alias.png"},
      {"render's OUT", {"render", "@", "./o.png", "-y"}, "o.png", false, "alias.png"},
      {"render's OUT over its --settings", {"render", "./in.png", "./o.png", "--settings", "@", "-y"}, "o.png", true,
       "alias.q2q"},
      {"render's --save-settings", {"render", "@", "./o.png", "--save-settings", "./s.q2q", "-y"}, "s.q2q", false,
       "alias.png"},
      {"render's --save-settings over its --settings",
       {"render", "./in.png", "./o.png", "--settings", "@", "--save-settings", "./s.q2q", "-y"}, "s.q2q", true,
       "alias.q2q"},
  };
  enum class Through { OwnName, SymbolicLink, HardLink };
  for (const Case& c : cases) {
    for (const Through through : {Through::OwnName, Through::SymbolicLink, Through::HardLink}) {
      if (through == Through::OwnName && !c.ownName) continue;
      const std::string label = std::string(c.label) +
                                (through == Through::OwnName ? " by its own name"
                                                             : through == Through::SymbolicLink ? " through a link"
                                                                                                : " through a hard link");
      // A fresh folder: IN, a dot's settings, a preset folder and a folder
      // of presets to convert, and the input at the target.
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "tmp") fs::remove_all(entry.path());
      WriteBytes(Path("in.png"), image);
      WriteBytes(Path("dot.q2q"), settings);
      fs::create_directories(dir / "presets");
      fs::create_directories(dir / "old");
      fs::create_directories((dir / c.target).parent_path());
      const std::string bytes = c.isSettings ? settings : image;
      WriteBytes(Path(c.target), bytes);
      if (c.target != std::string("old/a.q5q")) WriteBytes(Path("old/a.q5q"), settings);
      std::string input = Path(c.target);
      if (through != Through::OwnName) {
        input = Path(c.alias);
        const int made = through == Through::SymbolicLink ? symlink(Path(c.target).c_str(), input.c_str())
                                                          : link(Path(c.target).c_str(), input.c_str());
        ASSERT_EQ(made, 0) << label;
      }
      std::vector<std::string> before;
      for (const auto& entry : fs::recursive_directory_iterator(dir))
        before.push_back(fs::relative(entry.path(), dir).string());
      std::vector<std::string> args;
      for (const std::string& arg : c.args)
        args.push_back(arg == "@" ? input : arg.rfind("./", 0) == 0 ? Path(arg.substr(2)) : arg);

      run = Run(args);
      if (c.linkSkipped && through == Through::SymbolicLink) {
        EXPECT_EQ(run.exitCode, 0) << label << ": " << run.err;
        EXPECT_EQ(Contains(run.err, "skipped: a link, not followed"), "") << label;
        EXPECT_EQ(ReadText(Path(c.target)), bytes) << label;
        continue;
      }
      EXPECT_EQ(run.exitCode, 2) << label << ": " << run.err;
      EXPECT_EQ(Contains(run.err, Path(c.target)), "") << label;
      EXPECT_EQ(ReadText(Path(c.target)), bytes) << label;
      EXPECT_EQ(ReadText(input), bytes) << label;
      EXPECT_EQ(Leftovers(before), std::vector<std::string>{}) << label;
      EXPECT_TRUE(fs::is_empty(dir / "tmp")) << label;
    }
  }
}

// --- item: tiny files that declare huge images ------------------------------------

// A PNG of a few dozen bytes: a header that says width x height and a
// scrap of image data.
std::string TinyPng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  hostile_images::PutBe32(&ihdr, width);
  hostile_images::PutBe32(&ihdr, height);
  ihdr += char(bitDepth);
  ihdr += char(colourType);
  ihdr += std::string(3, '\0');
  hostile_images::PutPngChunk(&png, "IHDR", ihdr);
  const std::string zeros(64, '\0');
  std::string packed(128, '\0');
  uLongf packedSize = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()),
           uLong(zeros.size()));
  packed.resize(packedSize);
  hostile_images::PutPngChunk(&png, "IDAT", packed);
  hostile_images::PutPngChunk(&png, "IEND", "");
  return png;
}

// An uncompressed RGBA TIFF that says width x height with one strip of a few bytes.
void TinyTiff(const std::string& path, uint32_t width, uint32_t height) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  uint8_t scrap[16] = {};
  TIFFWriteRawStrip(tif, 0, scrap, sizeof scrap);
  TIFFClose(tif);
}

TEST_F(ProgramTest, TinyFilesThatDeclareHugeImagesAreRefusedAtOnce) {
  WriteBytes(Path("huge.png"), TinyPng(30000, 30000, 16, 6));
  const std::string jpeg = hostile_images::JpegSaying(65500, 65500, hostile_images::JpegCoding::Progressive);
  ASSERT_FALSE(jpeg.empty());
  WriteBytes(Path("huge.jpg"), jpeg);
  TinyTiff(Path("huge.tif"), 30000, 25000);
  ASSERT_LT(fs::file_size(Path("huge.png")), 200u);
  ASSERT_LT(fs::file_size(Path("huge.jpg")), 2000u);
  WriteBytes(Path("keep.png"), "old");

  struct Case {
    const char* file;
    std::vector<std::string> extra;
    std::vector<std::string> message;
  } cases[] = {
      // The machine's own budget: refused by the budget or by what the file can hold.
      {"huge.png", {}, {"30000 x 30000"}},
      {"huge.jpg", {"--size", "1000x500"}, {"65500 x 65500"}},
      {"huge.tif", {}, {"30000 x 25000"}},
      // A small budget: refused by it, with the size and the budget named.
      {"huge.png", {"--memory-budget", "1G"}, {"30000 x 30000", "memory budget of 1.0 GiB"}},
      {"huge.jpg", {"--size", "1000x500", "--memory-budget", "1024M"}, {"65500 x 65500", "memory budget of 1.0 GiB"}},
      {"huge.tif", {"--memory-budget", "1G"}, {"30000 x 25000", "memory budget of 1.0 GiB"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", Path(c.file), Path("keep.png"), "-y"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunLimits limits;
    limits.addressLimit = 4LL << 30;  // an old reader fails here instead of filling the machine
    const ProgramRun run = Run(args, limits);
    const std::string label = std::string(c.file) + (c.extra.empty() ? "" : " " + c.extra.back());
    EXPECT_EQ(run.exitCode, 1) << label << ": " << run.err;
    for (const std::string& part : c.message) EXPECT_EQ(Contains(run.err, part), "") << label;
    EXPECT_LT(run.maxRssKb, 400 * 1024) << label;
    EXPECT_LT(run.cpuSeconds, 1.0) << label;
  }
  EXPECT_EQ(ReadText(Path("keep.png")), "old");
  EXPECT_EQ(Leftovers({"huge.png", "huge.jpg", "huge.tif", "keep.png"}), std::vector<std::string>{});
}

// --- item: broken JPEG data -------------------------------------------------------

TEST_F(ProgramTest, ACutJpegIsAnError) {
  WriteOrDie(Path("whole.jpg"), MakeImage(256, 128, 3, true));
  const std::string bytes = ReadText(Path("whole.jpg"));
  WriteBytes(Path("cut.jpg"), bytes.substr(0, bytes.size() * 8 / 100));
  WriteBytes(Path("keep.png"), "old");
  const ProgramRun run = Run({"render", Path("cut.jpg"), Path("keep.png"), "-y"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Contains(run.err, Path("cut.jpg") + ": bad JPEG: Premature end of JPEG file"), "");
  EXPECT_EQ(ReadText(Path("keep.png")), "old");
  EXPECT_EQ(Run({"render", Path("whole.jpg"), Path("keep.png"), "-y"}).exitCode, 0);
}

// --- item: stop signals in every phase --------------------------------------------

TEST_F(ProgramTest, StopSignalsInEveryPhaseLeaveEverythingAsItWas) {
  // Tall enough for several checkpoints in every phase.
  const ImageFile source = MakeImage(48, 256, 3, false);
  for (const char* in : {"in.png", "in.jpg", "in.tif"}) WriteOrDie(Path(in), source);
  WriteBytes(Path("keep.png"), "old image");
  WriteBytes(Path("keep.jpg"), "old image");
  WriteBytes(Path("keep.tif"), "old image");
  WriteBytes(Path("keep.q2q"), "old settings");
  const std::vector<std::string> before = {"in.png", "in.jpg", "in.tif", "keep.png", "keep.jpg", "keep.tif", "keep.q2q"};

  struct Case {
    const char* in;
    const char* out;
    std::vector<std::string> extra;
    const char* hook;
  } cases[] = {
      {"in.png", "keep.png", {}, "decode:3"},
      {"in.jpg", "keep.png", {}, "decode:3"},
      {"in.tif", "keep.png", {}, "decode:3"},
      {"in.png", "keep.png", {"--size", "40x200"}, "resample:3"},
      {"in.png", "keep.png", {"--size", "40x200"}, "resample:250"},  // the second pass
      {"in.png", "keep.png", {}, "render:1"},
      {"in.png", "keep.png", {}, "render:4"},
      // OUT at a size of its own: the rows of its own render.
      {"in.png", "keep.png", {"--size", "30x120"}, "render:1"},
      {"in.png", "keep.png", {"--size", "30x120", "--output", "Mollweide"}, "render:6"},
      {"in.png", "keep.png", {}, "write:3"},
      {"in.png", "keep.jpg", {}, "write:3"},
      {"in.png", "keep.tif", {}, "write:3"},
      // Past the image's rows: while the settings file's thumbnail is made.
      {"in.png", "keep.png", {"--save-settings", Path("keep.q2q")}, "write:300"},
  };
  struct Signals {
    const char* names;
    int exitCode;  // -1: ended by the signal below
    int signal;
  } signalKinds[] = {{"INT", 130, 0}, {"TERM", 143, 0}, {"INT+TERM", -1, SIGTERM}};
  for (const Case& c : cases) {
    for (const Signals& s : signalKinds) {
      std::vector<std::string> args = {"render", Path(c.in), Path(c.out), "-y"};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      RunLimits limits;
      limits.env = {std::string("ORBALIX_TEST_SIGNAL=") + c.hook + ":" + s.names};
      const ProgramRun run = Run(args, limits);
      const std::string label = std::string(c.in) + " -> " + c.out + " at " + c.hook + " by " + s.names;
      EXPECT_EQ(run.exitCode, s.exitCode) << label << ": " << run.err;
      EXPECT_EQ(run.signal, s.signal) << label;
      if (s.exitCode > 0) {
        EXPECT_EQ(Contains(run.err, "cancelled"), "") << label;
      }
      EXPECT_EQ(ReadText(Path(c.out)), "old image") << label;
      EXPECT_EQ(ReadText(Path("keep.q2q")), "old settings") << label;
      EXPECT_EQ(Leftovers(before), std::vector<std::string>{}) << label;
      EXPECT_TRUE(fs::is_empty(dir / "tmp")) << label;
    }
  }

  // A stretch of work that asks nothing: the program ends by itself soon
  // after the signal, cleaning up as it goes (the stalled checkpoint would
  // end it with 99 after five seconds).
  for (const char* hook : {"render:4:INT:stall", "write:3:TERM:stall", "decode:2:INT:stall"}) {
    RunLimits limits;
    limits.env = {std::string("ORBALIX_TEST_SIGNAL=") + hook};
    const ProgramRun run =
        Run({"render", Path("in.png"), Path("keep.png"), "--save-settings", Path("keep.q2q"), "-y"}, limits);
    EXPECT_EQ(run.exitCode, std::string(hook).find("TERM") != std::string::npos ? 143 : 130) << hook << ": " << run.err;
    EXPECT_EQ(Contains(run.err, "cancelled; " + Path("keep.png") + " and " + Path("keep.q2q") + " were not written"), "")
        << hook;
    EXPECT_EQ(ReadText(Path("keep.png")), "old image") << hook;
    EXPECT_EQ(ReadText(Path("keep.q2q")), "old settings") << hook;
    EXPECT_EQ(Leftovers(before), std::vector<std::string>{}) << hook;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << hook;
  }
}

// --- item: a run killed in its commit --------------------------------------------

// The files under the test's folder but IN and the temporary folder, with
// their bytes and, when asked, their inodes (a file put back is the very
// file that was there); a staging folder left behind shows as a folder.
std::vector<std::string> OutputFiles(const fs::path& dir, bool inodes) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (name == "tmp" || name == "in.png") {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      files.push_back(name + "/");
      continue;
    }
    files.push_back(name + "=" + ReadText(it->path()) + (inodes ? "#" + std::to_string(st.st_ino) : ""));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A render with --save-settings killed outright at each step of its commit,
// over the files of an earlier render: the next run that writes there first
// makes the pair whole, the very old files or both new, and removes the
// staging folders; without --overwrite it then sees the files and refuses.
TEST_F(ProgramTest, ARenderKilledInItsCommitIsMadeWholeByTheNextRun) {
  WriteOrDie(Path("in.png"), MakeImage(64, 32, 3, false));
  fs::create_directories(dir / "other");
  struct Case {
    const char* label;
    const char* settings;
    const char* keepByMoving;  // "1": the old files are moved aside, not kept by second names
    int folders;
  } cases[] = {
      {"beside OUT, old files kept by second names", "s.q2q", "0", 1},
      {"beside OUT, old files moved aside", "s.q2q", "1", 1},
      {"in another folder, old files moved aside", "other/s.q2q", "1", 2},
  };
  for (const Case& c : cases) {
    auto render = [&](const char* longitude, const std::string& hook, bool overwrite) {
      std::vector<std::string> args = {"render",      Path("in.png"), Path("o.png"), "--save-settings",
                                       Path(c.settings), "--longitude", longitude};
      if (overwrite) args.push_back("-y");
      RunLimits limits;
      limits.env = {std::string("ORBALIX_TEST_KEEP_BY_MOVING=") + c.keepByMoving};
      if (!hook.empty()) limits.env.push_back("ORBALIX_TEST_" + hook);
      return Run(args, limits);
    };
    for (const char* file : {"o.png", c.settings}) fs::remove(Path(file));
    ASSERT_EQ(render("90", "", true).exitCode, 0) << c.label;
    const std::vector<std::string> fresh = OutputFiles(dir, false);
    ASSERT_EQ(render("0", "", true).exitCode, 0) << c.label;
    std::vector<std::string> old = OutputFiles(dir, true);
    int steps = 0;
    for (int step = 1;; ++step) {
      ASSERT_LT(step, 20) << c.label;
      const std::string label = std::string(c.label) + ", killed at commit step " + std::to_string(step);
      ProgramRun run = render("90", "SIGNAL=commit:" + std::to_string(step) + ":KILL", true);
      if (run.signal != SIGKILL) {
        EXPECT_EQ(run.exitCode, 0) << label << ": " << run.err;
        EXPECT_EQ(OutputFiles(dir, false), fresh) << label;
        steps = step - 1;
        break;
      }
      run = render("90", "", false);
      EXPECT_EQ(run.exitCode, 2) << label << ": " << run.err;
      EXPECT_EQ(Contains(run.err, "exists; add --overwrite"), "") << label;
      if (step == 1) {
        // Killed before its journal: only new files are left, which go when
        // a run opens the folders to write (here one whose commit fails).
        EXPECT_EQ(render("90", "FAIL_COMMIT=1", true).exitCode, 1) << label;
      }
      const std::vector<std::string> now = OutputFiles(dir, true);
      const bool wasOld = now == old;
      const bool isNew = OutputFiles(dir, false) == fresh;
      EXPECT_TRUE(wasOld || isNew) << label;
      // Once a journal was written, the run says what it found.
      if (step > c.folders) {
        EXPECT_EQ(Contains(run.err, isNew ? "finished an interrupted commit" : "rolled back an interrupted commit"),
                  "")
            << label;
      }
      EXPECT_TRUE(fs::is_empty(dir / "tmp")) << label;
      if (isNew) {
        ASSERT_EQ(render("0", "", true).exitCode, 0) << label;
        old = OutputFiles(dir, true);
      }
    }
    // A journal and a clearing in each folder, the two files kept aside and placed.
    EXPECT_EQ(steps, 2 * c.folders + 4) << c.label;
  }
}

// A file made at OUT while the run goes on, after the check at its start
// (here while the program is stopped in its commit, before OUT is kept
// aside or before it is put in place), is not replaced without
// --overwrite: the run fails and that file stays.
TEST_F(ProgramTest, AFileMadeAtOutDuringTheRunIsNotReplacedWithoutOverwrite) {
  WriteOrDie(Path("in.png"), MakeImage(64, 32, 3, false));
  for (const char* step : {"2", "3"}) {
    RunLimits limits;
    limits.env = {std::string("ORBALIX_TEST_SIGNAL=commit:") + step + ":STOP"};
    limits.whileStopped = [&] { WriteBytes(Path("o.png"), "theirs"); };
    const ProgramRun run = Run({"render", Path("in.png"), Path("o.png")}, limits);
    EXPECT_EQ(run.exitCode, 1) << step << ": " << run.err;
    EXPECT_EQ(Contains(run.err, Path("o.png")), "") << step;
    EXPECT_EQ(ReadText(Path("o.png")), "theirs") << step;
    EXPECT_EQ(Leftovers({"in.png", "o.png"}), std::vector<std::string>{}) << step;
    fs::remove(Path("o.png"));
  }
}

// --- item: settings files of unknown versions -------------------------------------

TEST_F(ProgramTest, SettingsFilesOfUnknownVersionsAreRefused) {
  WriteOrDie(Path("in.png"), MakeImage(32, 16, 3, false));
  ASSERT_EQ(Run({"render", Path("in.png"), Path("a.png"), "--save-settings", Path("good.q2q")}).exitCode, 0);
  std::string good = ReadText(Path("good.q2q"));
  ASSERT_GE(good.size(), 4u);
  auto withVersion = [&](uint32_t version) {
    std::string file = good;
    for (int i = 0; i < 4; ++i) file[size_t(i)] = char((version >> (24 - 8 * i)) & 0xFF);
    return file;
  };
  WriteBytes(Path("negative.q2q"), withVersion(0xFFFFFF9Cu));
  WriteBytes(Path("newer.q2q"), withVersion(kSettingsVersion + 1));
  WriteBytes(Path("random.q2q"), std::string("\x93\x11\x02\x7f", 4));
  for (const char* name : {"negative.q2q", "newer.q2q", "random.q2q"}) {
    const ProgramRun run = Run({"render", Path("in.png"), Path("b.png"), "--settings", Path(name)});
    EXPECT_EQ(run.exitCode, 1) << name << ": " << run.err;
    EXPECT_EQ(Contains(run.err, Path(name) + ": not a settings file of a known version"), "") << name;
    EXPECT_FALSE(fs::exists(Path("b.png"))) << name;
  }
  EXPECT_EQ(Run({"render", Path("in.png"), Path("b.png"), "--settings", Path("good.q2q")}).exitCode, 0);
}

// --- item: inputs through a pipe, option ranges -----------------------------------

TEST_F(ProgramTest, InputThroughAPipeIsReadOnce) {
  WriteOrDie(Path("in.png"), MakeImage(64, 32, 3, false));
  const std::string bytes = ReadText(Path("in.png"));
  ASSERT_LT(bytes.size(), 60000u);  // fits the pipe
  RunLimits limits;
  limits.stdinData = bytes;
  ProgramRun run = Run({"render", "/dev/stdin", Path("piped.png"), "--output", "Mollweide"}, limits);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run({"render", Path("in.png"), Path("plain.png"), "--output", "Mollweide"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ImageFile piped, plain;
  std::string error;
  ASSERT_TRUE(ReadImageFile(Path("piped.png"), &piped, &error)) << error;
  ASSERT_TRUE(ReadImageFile(Path("plain.png"), &plain, &error)) << error;
  EXPECT_EQ(piped.pixels, plain.pixels);
}

// The ends of the ranges the angle options take, on outputs of every
// family: every run ends with a picture or a message.
TEST_F(ProgramTest, TheLargestAnglesRenderOrFailCleanly) {
  WriteOrDie(Path("in.png"), MakeImage(24, 12, 4, false));
  const std::vector<NamedChoice> outputs = NamedChoices(SettingKind::Output);
  for (size_t i = 0; i < outputs.size(); i += 23) {
    const std::string output = std::to_string(outputs[i].number);
    for (const bool lowest : {false, true}) {
      std::vector<std::string> args = {"render", Path("in.png"), Path("o.png"), "-y", "--output", output};
      for (const char* name : {"latitude", "longitude", "spin", "fov", "tabs", "sharpen"}) {
        const SettingOption& option = *FindSettingOption(name);
        args.insert(args.end(), {std::string("--") + name, std::to_string(lowest ? option.minimum : option.maximum)});
      }
      const ProgramRun run = Run(args);
      EXPECT_TRUE(run.exitCode == 0 || (run.exitCode == 1 && run.err.rfind("orbalix: ", 0) == 0))
          << output << (lowest ? " lowest" : " largest") << ": " << run.exitCode << " " << run.err;
      EXPECT_EQ(run.signal, 0) << output;
    }
  }
}

// A settings file may hold any angle; the options refuse what their
// controls do not take, but the filter must still cope with the largest
// angles a file can bring: under the sanitizers (float-to-integer overflow
// included) no run shows undefined behaviour, and each ends with a picture
// or a message.
TEST(FilterRunAngles, AnglesBeyondTheControlsRenderOrFailCleanly) {
  const std::vector<NamedChoice> outputs = NamedChoices(SettingKind::Output);
  for (size_t i = 0; i < outputs.size(); i += 23) {
    for (const double angle : {1000000.0, -999999.9}) {
      FilterRunSettings settings;
      SettingValue output;
      output.option = FindSettingOption("output");
      output.integer = outputs[i].number;
      settings.settings.push_back(output);
      for (const char* name : {"latitude", "longitude", "spin", "fov", "tabs", "sharpen"}) {
        SettingValue value;
        value.option = FindSettingOption(name);
        value.real = angle;  // set directly, as a settings file sets it
        settings.settings.push_back(value);
      }
      ImageFile image = MakeImage(24, 12, 4, false);
      FilterRunOutcome outcome;
      const bool ok = RunFilterOnImage(&image, settings, &outcome);
      EXPECT_TRUE(ok || !outcome.message.empty()) << outputs[i].number << " " << angle;
      if (ok) {
        EXPECT_EQ(image.pixels.size(), size_t(24 * 12 * 4)) << outputs[i].number << " " << angle;
      }
    }
  }
}

TEST_F(ProgramTest, OptionRangesAreNamedAsRanges) {
  WriteOrDie(Path("in.png"), MakeImage(16, 8, 3, false));
  struct Case {
    std::vector<std::string> option;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"--latitude", "1e7"}, 2, "--latitude: out of range"},
      {{"--latitude", "1e400"}, 2, "--latitude: out of range"},
      {{"--latitude", "north"}, 2, "--latitude: not a number"},
      {{"--face-size", "99999999999"}, 2, "--face-size: out of range"},
      {{"--face-size", "-4"}, 2, "--face-size: out of range"},
      {{"--size", "99999999999x10"}, 2, "--size 99999999999x10: each side must be from 1 to 32767 pixels"},
      {{"--size", "40000x20000"}, 2, "--size 40000x20000: each side must be from 1 to 32767 pixels"},
      {{"--memory-budget", "lots"}, 2, "--memory-budget: expected a size"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", Path("in.png"), Path("o.png")};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.option[0] << " " << c.option[1] << ": " << run.err;
    EXPECT_EQ(Contains(run.err, c.message), "");
  }
  EXPECT_FALSE(fs::exists(Path("o.png")));
}

}  // namespace
