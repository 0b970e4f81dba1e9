// In process: one parse of the command line serves every command. Render
// and export take the shared options alike, each refuses the other's own
// options with the message the program gives, --help wins until "--", and
// the words land in the record where the commands read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// One parse's outcome: its return code, all it printed to stderr, and the command it filled.
struct Parsed {
  int code = 0;
  std::string err;
  ProgramCommand command;
};

Parsed Parse(const std::vector<std::string>& args) {
  Parsed parsed;
  // Capture starts before the parse so every message it prints lands in err; GetCapturedStderr
  // ends the capture.
  testing::internal::CaptureStderr();
  parsed.code = ParseCommandLine(args, &parsed.command);
  parsed.err = testing::internal::GetCapturedStderr();
  return parsed;
}

// Only --latitude enters the settings list; --size, -y, --threads, --memory-budget, the settings
// files and --quality each fill a field of their own.
TEST(CommandLineParse, RenderTakesItsOwnSharedAndSettingOptions) {
  const Parsed p = Parse({"render", "in.png", "--size", "10x20", "--latitude=30", "-y", "--threads", "2",
                          "--settings", "s.q2q", "--save-settings=t.q2q", "out.jpg", "--quality", "80",
                          "--memory-budget", "800M"});
  // Stops the test on a refused line and shows why, so the fields below are never read from a
  // half-filled command.
  ASSERT_EQ(p.code, 0) << p.err;
  const ProgramCommand& c = p.command;
  EXPECT_EQ(c.verb, CommandVerb::Render);
  EXPECT_EQ(c.inPath, "in.png");
  EXPECT_EQ(c.outPath, "out.jpg");
  EXPECT_EQ(c.width, 10);
  EXPECT_EQ(c.height, 20);
  ASSERT_EQ(c.settings.size(), 1u);
  EXPECT_STREQ(c.settings[0].option->name, "latitude");
  EXPECT_TRUE(c.run.overwrite);
  EXPECT_EQ(c.run.threads, 2);
  // The M suffix counts 2^20 bytes: 800M is 838860800.
  EXPECT_EQ(c.run.memoryBudget, int64_t(800) << 20);
  EXPECT_EQ(c.settingsFile, "s.q2q");
  EXPECT_EQ(c.saveSettingsFile, "t.q2q");
  // value_or(0) turns an absent quality into 0, which fails the check instead of reading an empty
  // optional.
  EXPECT_EQ(c.jpegQuality.value_or(0), 80);
}

// The shared options given in the other spellings: --size= and --threads= in one word, --overwrite
// instead of -y.
TEST(CommandLineParse, ExportTakesTheSharedOptionsAsRenderDoes) {
  const Parsed p = Parse({"export", "psd", "in.png", "out.psd", "--size=120x60", "--depth", "16", "--overwrite",
                          "--threads=3", "--memory-budget", "800M", "--output", "Mollweide"});
  ASSERT_EQ(p.code, 0) << p.err;
  const ProgramCommand& c = p.command;
  EXPECT_EQ(c.verb, CommandVerb::Export);
  EXPECT_EQ(c.target, ExportTarget::Psd);
  EXPECT_EQ(c.inPath, "in.png");
  EXPECT_EQ(c.outPath, "out.psd");
  EXPECT_EQ(c.width, 120);
  EXPECT_EQ(c.height, 60);
  EXPECT_EQ(c.depth, 16);
  EXPECT_TRUE(c.run.overwrite);
  EXPECT_EQ(c.run.threads, 3);
  EXPECT_EQ(c.run.memoryBudget, int64_t(800) << 20);
  ASSERT_EQ(c.settings.size(), 1u);
  EXPECT_STREQ(c.settings[0].option->name, "output");
}

TEST(CommandLineParse, WordsLandWhereTheCommandsReadThem) {
  // Words after the output path of export dots are the dot files, kept in their order.
  Parsed p = Parse({"export", "dots", "in.png", "page.html", "one.q2q", "two.q2q"});
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.command.target, ExportTarget::Dots);
  EXPECT_EQ(p.command.outPath, "page.html");
  EXPECT_EQ(p.command.dotFiles, (std::vector<std::string>{"one.q2q", "two.q2q"}));

  // The plural word picks the kind listed; the word after it is the pattern.
  p = Parse({"list", "outputs", "merc"});
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.command.verb, CommandVerb::List);
  EXPECT_EQ(p.command.listed, SettingKind::Output);
  EXPECT_EQ(p.command.pattern, "merc");

  // After "--" every word is a path, even one that reads as an option.
  p = Parse({"render", "in.png", "--", "--help"});
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.command.verb, CommandVerb::Render);
  EXPECT_EQ(p.command.outPath, "--help");
}

// Each case must succeed with nothing on stderr, even with an unknown option ahead of -h.
TEST(CommandLineParse, HelpAndVersionWinWhateverElseTheLineHolds) {
  struct Case {
    std::vector<std::string> args;
    CommandVerb verb;
  } cases[] = {
      {{"render", "in.png", "--bogus", "-h"}, CommandVerb::Help},
      {{"export", "nothing", "--version"}, CommandVerb::Version},
      {{"--help"}, CommandVerb::Help},
      {{"version"}, CommandVerb::Version},
      {{"help"}, CommandVerb::Help},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    // The first word labels the case in a failure.
    EXPECT_EQ(p.code, 0) << c.args[0] << " " << p.err;
    EXPECT_EQ(p.command.verb, c.verb) << c.args[0];
    EXPECT_EQ(p.err, "") << c.args[0];
  }
}

// Each case must exit kExitUsage and print exactly its message followed by the shared hint line.
TEST(CommandLineParse, EachCommandRefusesWhatIsNotItsOwnWithTheProgramsMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "orbalix: no command given\n"},
      {{"draw"}, "orbalix: unknown command 'draw' (render, export, list, --help or --version)\n"},
      {{"render", "in.png", "out.png", "--depth", "8"},
       "orbalix: render does not take --depth: it is an option of export psd, cube, faces and facemap (the depth "
       "of the documents)\n"},
      {{"export", "psd", "in.png", "out.psd", "--quality", "80"},
       "orbalix: export psd does not take --quality: it is an option of render (the quality of a JPEG OUT; export "
       "jpeg has its own)\n"},
      {{"export", "psd", "in.png", "out.psd", "--save-settings", "s.q2q"},
       "orbalix: export psd does not take --save-settings: it is an option of render (it saves the settings of "
       "the run)\n"},
      {{"export", "cube", "in.png", "cube", "--size", "9x9"},
       "orbalix: export cube takes its side from --cube-side, not --size\n"},
      {{"export", "facemap", "in.png", "f.psd", "--size"},
       "orbalix: export facemap takes its size from --face-size, not --size\n"},
      {{"export", "obj", "in.png", "g.obj", "--depth", "8"}, "orbalix: export obj does not take --depth\n"},
      {{"export", "psd", "in.png", "out.psd", "--size", "1x1"},
       "orbalix: --size 1x1: each side must be from 2 to 30000 pixels\n"},
      {{"render", "in.png", "out.png", "--size", "1x1", "--overwrite=yes"},
       "orbalix: option '--overwrite' takes no value\n"},
      {{"render", "in.png", "out.png", "--threads"}, "orbalix: option '--threads' needs a value\n"},
      {{"render", "in.png"}, "orbalix: render takes an input file and an output file\n"},
      {{"export", "presets", "folder"}, "orbalix: export presets takes a folder and a page\n"},
      {{"export"},
       "orbalix: export takes one of: psd, cube, faces, facemap, jpeg, obj, brick, dots, presets, "
       "convert-presets\n"},
      {{"list", "colours"}, "orbalix: list takes one of: inputs, outputs, glue (not 'colours')\n"},
  };
  const std::string tail = "Try 'orbalix --help' for more information.\n";
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    // An empty line has no last word, so "(nothing)" labels it instead of calling back() on an
    // empty vector.
    const std::string line = c.args.empty() ? "(nothing)" : c.args.back();
    EXPECT_EQ(p.code, kExitUsage) << line;
    // Compared whole, so any further or missing output fails the case.
    EXPECT_EQ(p.err, c.message + tail) << line;
  }
}

}  // namespace
