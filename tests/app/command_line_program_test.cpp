// The orbalix program's command line as a careful host's: an existing OUT
// is replaced only when the user says so (even one made while the program
// runs), OUT is never IN however it is spelled, --version and list PATTERN
// answer, every help line says what its option does, and the exports take
// the run options of render.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "app/image_files.h"
#include "tests/app/program_runner.h"

namespace fs = std::filesystem;

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;
using program_runner::ReadText;

ImageFile Ramp(int32_t width, int32_t height) {
  ImageFile image = ShapedImage(width, height, 3, 8);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 5 % 253);
  return image;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CommandLine : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::string error;
    ASSERT_TRUE(WriteImageFile(Path("in.png"), Ramp(32, 16), &error)) << error;
    inBytes = ReadText(Path("in.png"));
  }
  std::string inBytes;
};

// An existing OUT (and settings file) stays as it is, byte for byte and with
// its mode, unless --overwrite or -y is given; then it is replaced.
TEST_F(CommandLine, AnExistingOutputIsKeptWithoutOverwrite) {
  struct Case {
    std::vector<std::string> args;  // after IN
    const char* kept;               // the file that exists
    const char* says;
  } cases[] = {
      {{"render", "", "old.png"}, "old.png", "the output "},
      {{"render", "", "old.jpg", "--size", "8x8"}, "old.jpg", "the output "},
      {{"render", "", "new.png", "--save-settings", "old.q2q"}, "old.q2q", "the settings file "},
      {{"export", "psd", "", "old.psd"}, "old.psd", "the output "},
      {{"export", "jpeg", "", "old.jpg"}, "old.jpg", "the output "},
  };
  for (const Case& c : cases) {
    std::ofstream(Path(c.kept)) << "older contents";
    ASSERT_EQ(chmod(Path(c.kept).c_str(), 0640), 0);
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      if (a.empty()) {
        args.push_back(Path("in.png"));
      } else {
        args.push_back(a.find('.') != std::string::npos ? Path(a) : a);
      }
    }
    const std::string label = c.args[0] + " -> " + c.kept;
    const ProgramRun refused = Run(args);
    EXPECT_EQ(refused.exitCode, 2) << label << ": " << refused.err;
    EXPECT_NE(refused.err.find(c.says + Path(c.kept) + " exists; add --overwrite (-y) to replace it"),
              std::string::npos)
        << label << ": " << refused.err;
    EXPECT_EQ(ReadText(Path(c.kept)), "older contents") << label;
    EXPECT_EQ(ModeOf(Path(c.kept)), mode_t(0640)) << label;
    EXPECT_FALSE(fs::exists(Path("new.png"))) << label;
    for (const char* yes : {"--overwrite", "-y"}) {
      std::ofstream(Path(c.kept)) << "older contents";
      std::vector<std::string> replacing = args;
      replacing.push_back(yes);
      const ProgramRun run = Run(replacing);
      EXPECT_EQ(run.exitCode, 0) << label << " " << yes << ": " << run.err;
      EXPECT_NE(ReadText(Path(c.kept)), "older contents") << label << " " << yes;
      EXPECT_EQ(ModeOf(Path(c.kept)), mode_t(0640)) << label << " " << yes;
      fs::remove(Path("new.png"));
    }
    fs::remove(Path(c.kept));
  }
  EXPECT_EQ(ReadText(Path("in.png")), inBytes);
}

// Writes `bytes` into the named pipe `fifo` once a reader opens it, after
// `meanwhile` ran: the program opens IN only after its checks of the files
// it may replace. False when no reader came within half a minute.
bool FeedPipeAfter(const std::string& fifo, const std::string& bytes, const std::function<void()>& meanwhile) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int fd = -1;
  while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  meanwhile();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  return done == bytes.size();
}

// A file made at a target after the program found it free, while IN is
// still being read, is kept without --overwrite: the commit fails, every
// target stays as it was and nothing new is left. With -y it is replaced.
TEST_F(CommandLine, AFileMadeAtATargetDuringTheRunIsKeptWithoutOverwrite) {
  ASSERT_EQ(mkfifo(Path("in.fifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;     // after IN and OUT
    std::string command, out;          // OUT in the test folder
    std::string planted;               // the target made during the run
    std::vector<std::string> others;   // the other targets: none may appear
  } cases[] = {
      {{"--save-settings", Path("run.q2q")}, "render", "out.png", "out.png", {"run.q2q"}},
      {{"--save-settings", Path("run.q2q")}, "render", "out.png", "run.q2q", {"out.png"}},
      {{}, "psd", "out.psd", "out.psd", {}},
      {{"--cube-side", "8"}, "cube", "c.psd", "c_f.psd", {"c_d.psd", "c_u.psd", "c_l.psd", "c_b.psd", "c_r.psd"}},
      {{"--cube-side", "8"},
       "cube",
       "sky",
       "sky/Cube map_b.psd",
       {"sky/Cube map_d.psd", "sky/Cube map_u.psd", "sky/Cube map_l.psd", "sky/Cube map_r.psd", "sky/Cube map_f.psd"}},
      {{"--size", "16x8"}, "jpeg", "out.jpg", "out.jpg", {}},
      {{"--output", "6", "--face-size", "16"}, "obj", "m.obj", "m.stl", {"m.obj", "m.mtl", "m.jpg"}},
      {{"--output", "6", "--face-size", "16"}, "faces", "f.psd", "f.psd", {}},
      {{"--output", "6", "--face-size", "16"}, "facemap", "f.psd", "f.psd", {}},
  };
  for (const Case& c : cases) {
    for (const bool overwrite : {false, true}) {
      std::vector<std::string> args;
      if (c.command != "render") args.push_back("export");
      args.insert(args.end(), {c.command, Path("in.fifo"), Path(c.out)});
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (overwrite) args.push_back("-y");
      const std::string label = c.command + " with " + c.planted + (overwrite ? " and -y" : "");
      bool fed = false;
      std::thread feeder([&] {
        fed = FeedPipeAfter(Path("in.fifo"), inBytes, [&] { std::ofstream(Path(c.planted)) << "made meanwhile"; });
      });
      const ProgramRun run = Run(args);
      feeder.join();
      ASSERT_TRUE(fed) << label << ": " << run.err;
      if (overwrite) {
        EXPECT_EQ(run.exitCode, 0) << label << ": " << run.err;
        EXPECT_NE(ReadText(Path(c.planted)), "made meanwhile") << label;
        for (const std::string& other : c.others) EXPECT_TRUE(fs::exists(Path(other))) << label << ": " << other;
      } else {
        EXPECT_EQ(run.exitCode, 1) << label << ": " << run.err;
        EXPECT_NE(run.err.find(Path(c.planted) + ": the name is taken"), std::string::npos) << label << ": " << run.err;
        EXPECT_TRUE(ReadText(Path(c.planted)) == "made meanwhile") << label << ": replaced";
        for (const std::string& other : c.others) EXPECT_FALSE(fs::exists(Path(other))) << label << ": " << other;
      }
      for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind(".orbalix-", 0), std::string::npos) << label;
      for (const std::string& name : c.others) fs::remove(Path(name));
      fs::remove(Path(c.planted));
    }
  }
}

// OUT may not be IN: not by the same name, another spelling of it, a
// symbolic or a hard link; not even with --overwrite.
TEST_F(CommandLine, TheOutputIsNeverTheInput) {
  fs::create_directories(dir / "sub");
  ASSERT_EQ(symlink(Path("in.png").c_str(), Path("soft.png").c_str()), 0);
  ASSERT_EQ(link(Path("in.png").c_str(), Path("hard.png").c_str()), 0);
  // Relative spellings are relative to the test's folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const std::vector<std::string> spellings = {Path("in.png"), "in.png", "./in.png", Path("sub/../in.png"),
                                              "sub/../in.png", Path("soft.png"), Path("hard.png")};
  for (const std::string& out : spellings) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"render", Path("in.png"), out, "--overwrite"},
          std::vector<std::string>{"render", "in.png", out, "-y", "--size", "8x4", "--output", "Mollweide"},
          std::vector<std::string>{"export", "jpeg", Path("in.png"), out + ".jpg", "-y"}}) {
      if (command[0] == "export" && out.find("in.png") == std::string::npos) continue;
      std::vector<std::string> args = command;
      if (command[0] == "export") {
        // A JPEG input named as the JPEG output.
        std::string error;
        ImageFile image;
        ASSERT_TRUE(ReadImageFile(Path("in.png"), &image, &error));
        ASSERT_TRUE(WriteImageFile(Path("in.png.jpg"), image, &error)) << error;
        args[2] = Path("in.png.jpg");
      }
      const ProgramRun run = Run(args);
      EXPECT_EQ(run.exitCode, 2) << out << ": " << run.err;
      EXPECT_NE(run.err.find("is the input file; name another file"), std::string::npos) << out << ": " << run.err;
    }
    EXPECT_EQ(ReadText(Path("in.png")), inBytes) << out;
  }
  EXPECT_TRUE(fs::is_symlink(Path("soft.png")));
  fs::current_path(before);
}

TEST_F(CommandLine, VersionNamesTheProgramAndItsLibraries) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               std::vector<std::string>{"version"},
                                               std::vector<std::string>{"render", "--version"}}) {
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << args[0];
    EXPECT_EQ(run.out.rfind("orbalix 2.", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("(Orbalix 2)\n"), std::string::npos) << run.out;
    for (const char* library : {"libpng 1.", "libjpeg", "libtiff 4."})
      EXPECT_NE(run.out.find(library), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CommandLine, ListFiltersByAPattern) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> listed;
    std::vector<std::string> notListed;
  } cases[] = {
      {{"list", "outputs", "MOLL"}, 0, {"   46  map     Mollweide\n"}, {"stereographic", "equirectangular"}},
      {{"list", "outputs", "*quincunx"}, 0, {"Peirce quincunx"}, {"Mollweide"}},
      {{"list", "outputs", "stereo*"}, 0, {"   16  view    stereographic  (also "}, {"Mollweide"}},
      {{"list", "glue", "multiply"}, 0, {"multiply"}, {"normal"}},
      {{"list", "inputs", "equirect"}, 0, {"    1  equirectangular  (also "}, {"cube"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.err;
    for (const std::string& name : c.listed) EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
    for (const std::string& name : c.notListed) EXPECT_EQ(run.out.find(name), std::string::npos) << run.out;
  }
  // Every line of a filtered list is a line of the whole list.
  const std::string all = Run({"list", "outputs"}).out;
  std::istringstream lines(Run({"list", "outputs", "cube"}).out);
  int32_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_NE(all.find(line + "\n"), std::string::npos) << line;
    std::string lower = line;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lower.find("cube"), std::string::npos) << line;
  }
  EXPECT_GT(count, 1);
  const ProgramRun none = Run({"list", "outputs", "no such projection"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no outputs name matches \"no such projection\""), std::string::npos) << none.err;
  EXPECT_EQ(Run({"list", "outputs", "a", "b"}).exitCode, 2);
}

// Every setting option's help says more than its name, and gives its
// default; the options that take numbers give their range; --size says what
// it does.
TEST_F(CommandLine, EveryHelpLineSaysWhatItsOptionDoes) {
  const std::string help = Run({"--help"}).out;
  auto textOf = [&](const std::string& option) {
    // The option's lines: from its name to the next line that starts an option.
    const size_t at = help.find("\n  " + option + " ");
    if (at == std::string::npos) return std::string();
    const size_t end = help.find("\n  -", at + 1);
    std::string text = help.substr(at + 3 + option.size(), end - at - 3 - option.size());
    std::string flat;
    for (char c : text) {
      if (c == '\n') c = ' ';
      if (c != ' ' || (!flat.empty() && flat.back() != ' ')) flat += c;
    }
    return flat;
  };
  for (const SettingOption& option : SettingOptions()) {
    const std::string name = std::string("--") + option.name;
    const std::string text = textOf(name);
    ASSERT_FALSE(text.empty()) << name;
    std::string words = option.name;
    for (char& c : words) c = c == '-' ? ' ' : c;
    const size_t hint = text.find(' ');  // after the value's hint
    const std::string said = text.substr(hint + 1, text.find(" (default") - hint - 1);
    EXPECT_NE(said, words) << name << ": " << text;
    EXPECT_GT(said.size(), words.size() + 8) << name << ": " << text;
    EXPECT_NE(text.find("default "), std::string::npos) << name << ": " << text;
    if (option.kind == SettingKind::Angle || option.kind == SettingKind::Integer) {
      EXPECT_NE(text.find("(" + SettingRangeText(option) + "; default "), std::string::npos) << name << ": " << text;
    }
  }
  EXPECT_NE(textOf("--fov").find("(0 to 180; default 120)"), std::string::npos) << textOf("--fov");
  EXPECT_NE(textOf("--face-size").find("(2 to 30000; default 500)"), std::string::npos) << textOf("--face-size");
  const std::string size = textOf("--size");
  EXPECT_NE(size.find("render OUT at W x H pixels"), std::string::npos) << size;
  EXPECT_NE(size.find("full resolution"), std::string::npos) << size;
  EXPECT_NE(textOf("-y,").find("replace files that exist"), std::string::npos) << help;
  EXPECT_NE(help.find("--memory-budget, --threads, --overwrite\n  and --quiet are those of render"), std::string::npos);
}

// The exports take --threads (the document is the same for any count) and
// --memory-budget (a budget too small refuses IN before any work).
TEST_F(CommandLine, ExportsTakeThreadsAndMemoryBudget) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("big.png"), Ramp(256, 128), &error)) << error;
  std::string documents[3];
  const char* counts[] = {"1", "3", "8"};
  for (int k = 0; k < 3; ++k) {
    const ProgramRun run = Run({"export", "psd", Path("big.png"), Path("o.psd"), "-y", "--output", "Mollweide",
                                "--threads", counts[k], "--memory-budget", "2G"});
    ASSERT_EQ(run.exitCode, 0) << counts[k] << ": " << run.err;
    documents[k] = ReadText(Path("o.psd"));
  }
  EXPECT_FALSE(documents[0].empty());
  EXPECT_TRUE(documents[1] == documents[0]);
  EXPECT_TRUE(documents[2] == documents[0]);
  fs::remove(Path("o.psd"));
  ProgramRun run = Run({"export", "psd", Path("big.png"), Path("o.psd"), "--memory-budget", "1K"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("more than the memory budget of 1024 bytes (raise it with --memory-budget)"),
            std::string::npos)
      << run.err;
  run = Run({"export", "cube", Path("big.png"), Path("c"), "--threads", "0"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--threads: expected a whole number from 1 to 256"), std::string::npos) << run.err;
  run = Run({"export", "psd", Path("big.png"), Path("o.psd"), "--overwrite=yes"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("'--overwrite' takes no value"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Path("o.psd")));
  EXPECT_FALSE(fs::exists(Path("c")));
}

// An IN wider than a document may be is refused without --size; with it,
// OUT is drawn from IN brought to the largest document of its proportions.
TEST_F(CommandLine, AnInputBeyondTheDocumentLimitRendersAtASizeOfItsOwn) {
  constexpr int32_t kWide = 40000;
  ImageFile wide = ShapedImage(kWide, 8, 1, 8);
  for (size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = uint8_t((i % kWide) * 255 / (kWide - 1));
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("wide.png"), wide, &error)) << error;
  ProgramRun run = Run({"render", Path("wide.png"), Path("o.png")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("a side may be at most 32767 (render a smaller OUT with --size)"), std::string::npos)
      << run.err;
  run = Run({"render", Path("wide.png"), Path("o.png"), "--size", "400x200"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ImageFile out;
  ASSERT_TRUE(ReadImageFile(Path("o.png"), &out, &error)) << error;
  ASSERT_EQ(out.width, 400);
  // The whole sphere as itself: the ramp from black to white is still a
  // ramp from left to right, along the middle row.
  const uint8_t* row = out.pixels.data() + size_t(100) * 400;
  for (int32_t x = 0; x < 400; x += 40) EXPECT_NEAR(row[x], (x + 0.5) * 255.0 / 400, 3.0) << x;
}

// --tiff-compression none stores the same picture with its strips as they
// are: a TIFF at least as large as its pixels, where the default deflates
// them (on several threads for a picture this tall). A bad value and a
// non-TIFF OUT are refused before any work.
TEST_F(CommandLine, TiffCompressionNoneStoresTheSamePicture) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("big.png"), Ramp(300, 400), &error)) << error;
  ImageFile pictures[2];
  uintmax_t sizes[2] = {};
  const char* names[2] = {"deflate.tif", "none.tif"};
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> args = {"render", Path("big.png"), Path(names[k]), "--output", "Hammer", "--threads", "3"};
    if (k == 1) args.insert(args.end(), {"--tiff-compression", "none"});
    const ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << names[k] << ": " << run.err;
    ASSERT_TRUE(ReadImageFile(Path(names[k]), &pictures[k], &error)) << error;
    sizes[k] = fs::file_size(Path(names[k]));
  }
  EXPECT_TRUE(pictures[1].pixels == pictures[0].pixels);
  const uintmax_t pixelBytes = 300 * 400 * 3;
  EXPECT_GE(sizes[1], pixelBytes);
  EXPECT_LT(sizes[0], pixelBytes);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refusals[] = {
      {{"--tiff-compression", "lzw"}, "--tiff-compression: expected deflate or none, not \"lzw\""},
      {{"--tiff-compression"}, "option '--tiff-compression' needs a value"},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> args = {"render", Path("big.png"), Path("refused.tif")};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << refusal.message;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
  }
  const ProgramRun png = Run({"render", Path("big.png"), Path("refused.png"), "--tiff-compression", "none"});
  EXPECT_EQ(png.exitCode, 2);
  EXPECT_NE(png.err.find("--tiff-compression: " + Path("refused.png") + " is not a TIFF file"), std::string::npos)
      << png.err;
  EXPECT_FALSE(fs::exists(Path("refused.tif")));
  EXPECT_FALSE(fs::exists(Path("refused.png")));
}

// A render at its own size is the same picture for any thread count.
TEST_F(CommandLine, SizedRendersAreTheSameOnAnyThreadCount) {
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("big.png"), Ramp(512, 256), &error)) << error;
  ImageFile pictures[3];
  const char* counts[] = {"1", "3", "8"};
  for (int k = 0; k < 3; ++k) {
    const std::string out = Path(std::string("sized") + counts[k] + ".png");
    const ProgramRun run = Run({"render", Path("big.png"), out, "--size", "300x170", "--output", "Peirce quincunx",
                                "--glue", "multiply", "--threads", counts[k]});
    ASSERT_EQ(run.exitCode, 0) << counts[k] << ": " << run.err;
    ASSERT_TRUE(ReadImageFile(out, &pictures[k], &error)) << error;
  }
  EXPECT_EQ(pictures[0].width, 300);
  EXPECT_TRUE(pictures[1].pixels == pictures[0].pixels);
  EXPECT_TRUE(pictures[2].pixels == pictures[0].pixels);
}

}  // namespace
