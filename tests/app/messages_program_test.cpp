// The program's messages name the real problem: an IN that cannot be read
// before anything about OUT, a folder given as OUT, an option that belongs
// to another command, the options of other panorama tools with ours that do
// their work, projection numbers that are none, a field of view the output
// cannot draw, an export of faces from an output that is no net; every
// usage error exits with 2 and points at --help, and a failed run writes
// nothing. Every command that succeeds ends with one line naming what it
// wrote, and --quiet leaves it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"

namespace fs = std::filesystem;

namespace {

using program_runner::Contains;
using program_runner::ProgramRun;
using program_runner::ProgramTest;

// Every usage error, which exits with 2, must end stderr with exactly this line, and a run that
// fails with 1 must not (checked for each case in EachNamesTheRealProblem).
constexpr const char* kTryHelp = "Try 'orbalix --help' for more information.\n";

// Each test starts with two readable pictures, in.png and e1.png, and an empty folder adir, all in
// the test's folder.
class Messages : public ProgramTest {
 protected:
  void SetUp() override {
    // The base fixture's SetUp runs first, before this one uses Path or writes any file.
    ProgramTest::SetUp();
    // WriteImageFile fills this on failure, and the ASSERT prints it before stopping the test.
    std::string error;
    ImageFile pano = ShapedImage(64, 32, 3, 8);
    // Neighbouring bytes always differ by 7 modulo 251, so the panorama is never one colour; byte
    // 40 gets 280 % 251 = 29.
    for (size_t i = 0; i < pano.pixels.size(); ++i) pano.pixels[i] = uint8_t(i * 7 % 251);
    ASSERT_TRUE(WriteImageFile(Path("in.png"), pano, &error)) << error;
    // e1.png already exists, so the case that gives it as OUT with a missing IN shows that the
    // unreadable IN is reported with no word about overwriting OUT.
    ASSERT_TRUE(WriteImageFile(Path("e1.png"), pano, &error)) << error;
    // adir serves as OUT (a usage error, exit 2) and as IN (a failed open, exit 1).
    fs::create_directory(Path("adir"));
  }
  // The words with "@" before a name made paths in the test's folder.
  std::vector<std::string> Expanded(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    // rfind('@', 0) == 0 is a prefix test: "@in.png" becomes Path("in.png"), while words such as
    // "4 views" or "--fov" pass unchanged.
    for (const std::string& arg : args) out.push_back(arg.rfind('@', 0) == 0 ? Path(arg.substr(1)) : arg);
    return out;
  }
  // Replaces each "@name" anywhere in a message; the name runs up to a space, ':', ',', ')' or
  // newline, and '.' does not stop it, so "@o2.png (64" expands "o2.png".
  std::string Expanded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '@') {
        out += text[i];
        continue;
      }
      size_t end = i + 1;
      // "@cube/Cube map_d.psd" stops at the space: Path gets "cube/Cube", and " map_d.psd" is
      // copied after it as plain text.
      while (end < text.size() && text[end] != ' ' && text[end] != ':' && text[end] != ',' && text[end] != ')' &&
             text[end] != '\n')
        ++end;
      out += Path(text.substr(i + 1, end - i - 1));
      // Resumes on the stop character, which the loop's ++i reaches and copies; a '@' at the very
      // end gives Path("").
      i = end - 1;
    }
    return out;
  }
};

// The settings file saved just below has a field of view of 0 that only Mollweide accepts, so a
// later case can load it under rectilinear.
TEST_F(Messages, EachNamesTheRealProblem) {
  // A settings file whose field of view no flat view draws (Mollweide
  // ignores it, so the run that saves it may take it).
  ASSERT_EQ(Run({"render", Path("in.png"), Path("s.png"), "--output", "Mollweide", "--fov", "0", "--save-settings",
                 Path("fov0.q2q")}).exitCode, 0);
  // Each case gives the arguments, the exit code and the parts stderr must and must not hold, all
  // with '@' names still unexpanded.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> says;     // parts of stderr
    std::vector<std::string> notSays;  // parts it must not hold
  } cases[] = {
      {{"render", "@in.png", "@adir"}, 2, {"orbalix: @adir is a folder: OUT names the picture to write in it"}, {}},
      {{"render", "@nosuch.jpg", "@e1.png"}, 1, {"orbalix: @nosuch.jpg: cannot open: No such file or directory\n"},
       {"exists", "overwrite"}},
      {{"export", "psd", "@nosuch.jpg", "@o.jpg"}, 1, {"@nosuch.jpg: cannot open"}, {"must end in"}},
      {{"render", "@adir", "@o.png"}, 1, {"@adir: cannot open: it is a folder"}, {}},
      {{"render", "@in.png", "@o.bmp"}, 2, {"@o.bmp: unknown output format"}, {}},
      {{"export", "cube", "@in.png", "@cube", "--quality", "50"}, 2,
       {"export cube does not take --quality: it is an option of render"}, {"unknown option"}},
      {{"render", "@in.png", "@o.png", "--depth", "16"}, 2,
       {"render does not take --depth: it is an option of export psd, cube, faces and facemap"}, {}},
      {{"export", "psd", "@in.png", "@o.psd", "--resolution", "300"}, 2, {"export psd does not take --resolution"}, {}},
      {{"export", "obj", "@in.png", "@g.obj", "--output", "Mollweide"}, 2,
       {"export obj needs an output that is the net of a solid, and output 46 (Mollweide) is not one: "
        "'orbalix list outputs net' lists the nets"},
       {}},
      {{"export", "facemap", "@in.png", "@m.psd", "--output", "rectilinear"}, 2,
       {"export facemap needs an output that is the net of a solid"}, {}},
      {{"render", "@in.png", "@o.png", "--yaw", "30"}, 2, {"unknown option '--yaw'; use --longitude"}, {}},
      {{"render", "@in.png", "@o.png", "--pitch", "30"}, 2, {"unknown option '--pitch'; use --latitude"}, {}},
      {{"render", "@in.png", "@o.png", "--roll", "30"}, 2, {"unknown option '--roll'; use --spin"}, {}},
      {{"render", "@in.png", "@o.png", "--hfov", "90"}, 2, {"unknown option '--hfov'; use --fov"}, {}},
      {{"render", "@in.png", "-o", "@o.png"}, 2, {"unknown option '-o'; OUT is the word after IN"}, {}},
      {{"render", "@in.png", "@o.png", "--lattitude", "30"}, 2, {"unknown option '--lattitude'; did you mean --latitude?"},
       {}},
      {{"render", "@in.png", "@o.png", "--output", "999"}, 2,
       {"--output: no output projection is numbered 999; they are numbered 1 to 260, 262, 1037 to 1040 and 10053 "
        "('orbalix list outputs' lists them)"},
       {"nearest"}},
      {{"render", "@in.png", "@o.png", "--input", "30"}, 2, {"they are numbered 1 to 29 ('orbalix list inputs'"}, {}},
      {{"render", "@in.png", "@o.png", "--glue", "0"}, 2, {"no glue mode is numbered 0; they are numbered 1 to 62"},
       {}},
      {{"render", "@in.png", "@o.png", "--output", "fishey"}, 2, {"nearest names: \"fisheye\""}, {}},
      {{"render", "@in.png", "@o.png", "--output", "rectilinear", "--fov", "0"}, 2,
       {"--fov 0: output 14 (rectilinear) would span no angle, and OUT would be one colour"}, {}},
      {{"render", "@in.png", "@o.png", "--output", "rectilinear", "--fov", "180"}, 2,
       {"--fov 180: output 14 (rectilinear) is drawn as flat views, which span less than 180 degrees"}, {}},
      {{"render", "@in.png", "@o.png", "--output", "Panini", "--fov", "180"}, 2, {"output 255 (Panini) is drawn as flat"},
       {}},
      {{"render", "@in.png", "@o.png", "--output", "stereographic", "--fov", "0"}, 2,
       {"would draw the sphere without end"}, {}},
      {{"export", "psd", "@in.png", "@o.psd", "--output", "4 views", "--fov", "180"}, 2, {"output 75 (4 views)"}, {}},
      {{"render", "@in.png", "@o.png", "--settings", "@fov0.q2q", "--output", "rectilinear"}, 2,
       {"the field of view 0 of @fov0.q2q: output 14 (rectilinear) would span no angle"}, {}},
      {{"render", "@in.png", "@o.png", "--resolution", "0"}, 2, {"--resolution: expected pixels per inch"}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = Expanded(c.args);
    std::string label;
    // The label is built from the unexpanded words, so failure messages show short names rather
    // than full paths.
    for (const std::string& arg : c.args) label += arg + " ";
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << label << ": " << run.err;
    // The test counts an empty result from Contains as a match, and each expected part is expanded
    // the same way as the arguments.
    for (const std::string& part : c.says) EXPECT_EQ(Contains(run.err, Expanded(part)), "") << label;
    // Forbidden parts are searched literally, without expansion.
    for (const std::string& part : c.notSays) EXPECT_EQ(run.err.find(part), std::string::npos) << label << run.err;
    // A usage error points at the help; a failed run does not.
    EXPECT_EQ(run.err.ends_with(kTryHelp), c.exitCode == 2) << label << ": " << run.err;
    // After every case, none of the outputs any case names may exist, so a failed or refused run
    // writes nothing; a file left by one case would also fail every case after it.
    for (const char* written : {"o.png", "o.psd", "g.obj", "m.psd", "cube"})
      EXPECT_FALSE(fs::exists(Path(written))) << label << ": " << written;
  }
  // What the output can draw is taken.
  for (const std::vector<std::string>& fine : {std::vector<std::string>{"--output", "stereographic", "--fov", "180"},
                                               std::vector<std::string>{"--output", "Mollweide", "--fov", "0"},
                                               std::vector<std::string>{"--output", "rectilinear", "--fov", "179"}}) {
    // All three runs write the same fine.png, and -q keeps their stderr out of the check, since
    // only the exit code matters here.
    std::vector<std::string> args = {"render", Path("in.png"), Path("fine.png"), "-y", "-q"};
    args.insert(args.end(), fine.begin(), fine.end());
    const ProgramRun run = Run(args);
    // fine[1] and fine[3] are the output and the field of view; rectilinear at 179 passes, while
    // at 180 it fails in the table above.
    EXPECT_EQ(run.exitCode, 0) << fine[1] << " " << fine[3] << ": " << run.err;
  }
}

TEST_F(Messages, EveryCommandEndsWithALineNamingWhatItWrote) {
  std::string error;
  // presets receives one settings file next, so the dots and presets cases report one dot and one
  // preset, while convert stays empty and reports 0 converted.
  fs::create_directory(Path("presets"));
  fs::create_directory(Path("convert"));
  // A setup run, quiet so its own line is not checked; if it fails, the test stops.
  ASSERT_EQ(Run({"render", Path("in.png"), Path("p.png"), "-q", "--save-settings", Path("presets/one.q2q")}).exitCode,
            0);
  const struct {
    std::vector<std::string> args;
    // Compared after expansion, so the paths in the line must match exactly the ones the program
    // was given.
    const char* line;  // the whole of stderr
  } cases[] = {
      {{"render", "@in.png", "@o.png", "--size", "32x16"}, "orbalix: wrote @o.png (32 x 16 pixels)\n"},
      {{"render", "@in.png", "@o2.png", "--save-settings", "@o2.q2q"},
       "orbalix: wrote @o2.png (64 x 32 pixels) and @o2.q2q\n"},
      {{"export", "psd", "@in.png", "@o.psd"}, "orbalix: wrote @o.psd\n"},
      {{"export", "cube", "@in.png", "@cube", "--cube-side", "16"},
       "orbalix: wrote @cube/Cube map_d.psd ... @cube/Cube map_f.psd\n"},
      {{"export", "faces", "@in.png", "@f.psd", "--output", "cube", "--face-size", "16"}, "orbalix: wrote @f.psd\n"},
      {{"export", "facemap", "@in.png", "@m.psd", "--output", "cube", "--face-size", "16"}, "orbalix: wrote @m.psd\n"},
      {{"export", "jpeg", "@in.png", "@o.jpg"}, "orbalix: wrote @o.jpg\n"},
      {{"export", "obj", "@in.png", "@g.obj", "--output", "cube", "--face-size", "16"},
       "orbalix: wrote @g.obj, @g.mtl, @g.stl and @g.jpg\n"},
      {{"export", "brick", "@in.png", "@bricks", "--brick-layers", "3"},
       "orbalix: wrote @bricks/Sphere plan.psd, @bricks/Sphere statistics.html\n"},
      {{"export", "dots", "@in.png", "@dots.html", "@presets/one.q2q"},
       "orbalix: wrote @dots.html with 1 memory dot\n"},
      {{"export", "presets", "@presets", "@presets.html"},
       "orbalix: wrote @presets.html with 1 preset listed, 0 skipped\n"},
      {{"export", "convert-presets", "@in.png", "@convert"},
       "orbalix: @convert: 0 presets converted, 0 renamed to .q5q, 0 skipped\n"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += arg + " ";
    const ProgramRun run = Run(Expanded(c.args));
    // ASSERT ends the test at the first command that fails, because its stderr would not be the
    // single expected line.
    ASSERT_EQ(run.exitCode, 0) << label << ": " << run.err;
    EXPECT_EQ(run.err, Expanded(c.line)) << label;
  }
  // --quiet leaves the line out, and only the line.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"render", "@in.png", "@q.png", "--quiet"},
        std::vector<std::string>{"export", "psd", "@in.png", "@q.psd", "-q"},
        std::vector<std::string>{"export", "presets", "@presets", "@q.html", "-q"}}) {
    const ProgramRun run = Run(Expanded(args));
    EXPECT_EQ(run.exitCode, 0) << args[1] << ": " << run.err;
    // With --quiet or -q, stderr must be entirely empty.
    EXPECT_EQ(run.err, "") << args[1];
    // The word before the quiet flag is OUT, e.g. "@q.png"; its existence shows that quiet
    // suppressed the line but not the work.
    EXPECT_TRUE(fs::exists(Expanded(args[args.size() - 2]))) << args[1];
  }
}

}  // namespace
