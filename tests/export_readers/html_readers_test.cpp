// The HTML pages read by independent tools: tidy finds only the warnings
// the pages' fixed layout brings, headless chromium renders one to a
// non-empty screenshot, and ImageMagick reads the frame pictures.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "export/html_pages.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"
#include "tests/export_readers/program_support.h"
#include "tests/export_results/results_support.h"

namespace {

// tidy's warnings without their line and column, one each.
std::set<std::string> TidyWarnings(const std::string& page, int* status) {
  const std::string report = RunTool("tidy -q -e " + ShellQuote(page) + " 2>&1; echo \"status=$?\"");
  std::set<std::string> warnings;
  for (const std::string& line : SplitLines(report)) {
    if (line.rfind("status=", 0) == 0) *status = std::stoi(line.substr(7));
    const size_t at = line.find(" - ");
    if (at != std::string::npos) warnings.insert(line.substr(at + 3));
  }
  return warnings;
}

// Every page an export writes: no errors, and of tidy's warnings only what
// the pages' fixed layout brings: the frame table of every picture has a
// height, the tables no summary, and the cells that fill the last row are
// empty. No id twice, no picture without its alt text, no missing document
// type, nothing after the end of the page.
TEST(HtmlReaders, EveryPagePassesTidy) {
  TestFolder source("src"), out("out");
  for (const char* name : {"one.q2q", "two & three.q2q", "four.q2q", "five.q2q", "six.q2q", "seven.q2q"})
    ASSERT_TRUE(WritePreset(source / name, 128));
  int32_t pictures = 0;
  ASSERT_EQ(WritePresetsPage(nullptr, (out / "presets.html").c_str(), source.path.c_str(), &pictures), 0);
  ASSERT_EQ(pictures, 6);
  // The dots page (five dots in rows of four) and the brick sphere's
  // statistics page, as the program writes them.
  std::string error;
  ASSERT_TRUE(WriteSamplePicture(out / "in.png", &error)) << error;
  std::vector<std::string> dots = {"export", "dots", out / "in.png", out / "dots.html"};
  for (int k = 0; k < 5; ++k) dots.push_back(source / "one.q2q");
  const std::vector<std::string> brick = {"export", "brick", out / "in.png", out / "brick", "--sphere-plan", "off",
                                          "--sphere-stats", "on", "--brick-layers", "3"};
  std::filesystem::create_directories(out / "tmp");
  for (const std::vector<std::string>& args : {dots, brick})
    ASSERT_EQ(ShellExitCode(ProgramCommand(out / "tmp", args) + " >/dev/null 2>&1"), 0) << args[1];

  const std::set<std::string> layout = {"Warning: <table> lacks \"summary\" attribute",
                                        "Warning: <table> proprietary attribute \"height\"",
                                        "Warning: trimming empty <b>", "Warning: trimming empty <font>",
                                        "Warning: trimming empty <p>"};
  for (const char* name : {"presets.html", "dots.html", "brick/Sphere statistics.html"}) {
    int status = -1;
    const std::set<std::string> warnings = TidyWarnings(out / name, &status);
    EXPECT_LE(status, 1) << name << ": tidy found errors";
    for (const std::string& w : warnings) EXPECT_TRUE(layout.count(w)) << name << ": " << w;
  }
}

// What a strict reading of a page finds: the faults in its nesting, the
// cells of each row of its grid and the columns of each row of its frames.
struct PageGrid {
  std::vector<std::string> faults;
  std::vector<int> rows;
  std::vector<int> frames;
};

PageGrid ReadPageGrid(const std::string& page) {
  const std::string script = std::string(ORBALIX_SOURCE_DIR) + "/tests/export_readers/page_grid.py";
  PageGrid grid;
  for (const std::string& line : SplitLines(RunTool("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(page)))) {
    if (line.rfind("fault=", 0) == 0) grid.faults.push_back(line.substr(6));
    if (line.rfind("row=", 0) == 0) grid.rows.push_back(std::stoi(line.substr(4)));
    if (line.rfind("frame=", 0) == 0) grid.frames.push_back(std::stoi(line.substr(6)));
  }
  return grid;
}

// The grid of `pictures` cells in rows of `columns`: every element closed
// where it was opened, a row of pictures and a spacer row for each started
// row, every one of them `columns` cells wide (the last filled with empty
// cells), and every frame's three rows three columns wide.
void ExpectWholeGrid(const std::string& page, int pictures, int columns, const std::string& label) {
  const PageGrid grid = ReadPageGrid(page);
  for (const std::string& fault : grid.faults) ADD_FAILURE() << label << ": " << fault;
  const int rows = 2 * ((pictures + columns - 1) / columns);
  EXPECT_EQ(grid.rows, std::vector<int>(size_t(rows), columns)) << label;
  EXPECT_EQ(grid.frames, std::vector<int>(size_t(3 * pictures), 3)) << label;
}

// The presets page (rows of five) and the memory-dots page (rows of four),
// for counts that leave one cell in the last row, several, and a full last
// row.
TEST(HtmlReaders, EveryRowOfThePagesIsWholeAndAsWideAsThePage) {
  TestFolder source("grid"), out("gridout");
  int written = 0;
  for (int count : {1, 6, 8, 10}) {
    while (written < count) ASSERT_TRUE(WritePreset(source / ("p" + std::to_string(++written) + ".q2q"), 128));
    const std::string page = out / ("presets-" + std::to_string(count) + ".html");
    int32_t pictures = 0;
    ASSERT_EQ(WritePresetsPage(nullptr, page.c_str(), source.path.c_str(), &pictures), 0);
    ASSERT_EQ(pictures, count);
    ExpectWholeGrid(page, count, 5, std::to_string(count) + " presets");
  }
  std::string error;
  ASSERT_TRUE(WriteSamplePicture(out / "in.png", &error)) << error;
  std::filesystem::create_directories(out / "tmp");
  for (int count : {5, 7, 8}) {
    const std::string page = out / ("dots-" + std::to_string(count) + ".html");
    std::vector<std::string> args = {"export", "dots", out / "in.png", page};
    for (int k = 0; k < count; ++k) args.push_back(source / "p1.q2q");
    ASSERT_EQ(ShellExitCode(ProgramCommand(out / "tmp", args) + " >/dev/null 2>&1"), 0) << count << " dots";
    ExpectWholeGrid(page, count, 4, std::to_string(count) + " dots");
  }
}

TEST(HtmlReaders, PresetsPageRenders) {
  TestFolder source("src"), out("out");
  for (const char* name : {"one.q2q", "two & three.q2q", "four.q2q", "five.q2q", "six.q2q", "seven.q2q"})
    ASSERT_TRUE(WritePreset(source / name, 128));
  const std::string page = out / "presets.html";
  int32_t pictures = 0;
  ASSERT_EQ(WritePresetsPage(nullptr, page.c_str(), source.path.c_str(), &pictures), 0);
  ASSERT_EQ(pictures, 6);

  const std::string shot = out / "shot.png";
  RunTool("cd '" + out.path.string() + "' && timeout 60 chromium --headless --no-sandbox --disable-gpu "
          "--disable-dev-shm-usage --hide-scrollbars --window-size=900,700 --screenshot='" + shot + "' "
          "'file://" + page + "' >/dev/null 2>&1");
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 1000u);
  // Not a blank page: the pictures and frames bring many colours.
  const std::string colours = RunTool("identify -format '%k' '" + shot + "' 2>&1");
  EXPECT_GT(std::atoi(colours.c_str()), 10) << colours;

  for (int32_t k = 0; k < kFrameGifCount; ++k) {
    const FrameGif& gif = kFrameGifs[k];
    const std::string file = out / (std::string("web_images/") + gif.name);
    EXPECT_EQ(RunTool("identify -format '%m %w %h' '" + file + "' 2>&1"),
              "GIF " + std::to_string(gif.width) + " " + std::to_string(gif.height));
    EXPECT_EQ(ReadWholeFile(file), std::string(reinterpret_cast<const char*>(gif.bytes), gif.size));
  }
}

// Presets named in letters beyond ASCII, as file names hold them on this
// system (UTF-8): a browser's reading of the page shows each name as it is,
// under its picture and in its alt text; so does the heading with the
// folder's name.
TEST(HtmlReaders, PresetNamesBeyondAsciiAreCaptionedAsTheyAre) {
  TestFolder out("out");
  const std::string source = out / "Voilà presets";
  std::filesystem::create_directories(source);
  const std::vector<std::string> names = {"été", "Ünïcödé & <mehr>", "日本の空", "€ 5"};
  for (const std::string& name : names) ASSERT_TRUE(WritePreset(source + "/" + name + ".q2q", 128));
  const std::string page = out / "presets.html";
  int32_t pictures = 0;
  ASSERT_EQ(WritePresetsPage(nullptr, page.c_str(), source.c_str(), &pictures), 0);
  ASSERT_EQ(pictures, 4);
  std::vector<std::string> captions, alts;
  std::set<std::string> sources;
  const std::string script = std::string(ORBALIX_SOURCE_DIR) + "/tests/export_readers/page_texts.py";
  for (const std::string& line : SplitLines(RunTool("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(page)))) {
    if (line.rfind("caption=", 0) == 0) captions.push_back(line.substr(8));
    if (line.rfind("alt=", 0) == 0) alts.push_back(line.substr(4));
    if (line.rfind("src=", 0) == 0) sources.insert(line.substr(4));
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::sort(captions.begin(), captions.end());
  std::sort(alts.begin(), alts.end());
  EXPECT_EQ(captions, sorted);
  std::vector<std::string> altNames;
  for (const std::string& name : sorted) altNames.push_back(name + ".jpg");
  EXPECT_EQ(alts, altNames);
  // The pictures' own names are made safe for any system; each is there.
  EXPECT_EQ(sources.size(), names.size());
  for (const std::string& source : sources) EXPECT_TRUE(std::filesystem::exists(out / source)) << source;
  EXPECT_NE(RunTool("/usr/bin/python3 -c 'import html,sys; print(html.unescape(open(sys.argv[1], encoding=\"latin-1\").read()))' " +
                    ShellQuote(page)).find("presets from " + source),
            std::string::npos);
}

}  // namespace
