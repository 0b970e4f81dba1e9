// The HTML pages: escaping, the grid of cells, the frame pictures and the
// presets page of a folder of settings files.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "export/export_files.h"
#include "export/html_pages.h"
#include "export/text_output.h"
#include "settings/settings_defaults.h"
#include "settings/jpeg_memory.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"
#include "tests/export_results/results_support.h"

namespace {

// Text written through an output into a file and read back.
template <typename Writer>
std::string Written(Writer write) {
  TestFolder folder("text");
  const std::string path = folder / "out.txt";
  std::unique_ptr<TextOutput> out = std::make_unique<TextOutput>();
  FileHandle file = kNoFile;
  EXPECT_EQ(OpenFileSpec(path.c_str(), &file, 1), kFileOk);
  InitTextOutput(out.get(), file);
  write(out.get());
  EXPECT_EQ(FlushTextOutput(out.get()), kFileOk);
  CloseFileHandle(file);
  return ReadWholeFile(path);
}

TEST(HtmlEscaping, EntitiesAndUrlBytes) {
  struct Case {
    uint8_t byte;
    const char* entity;
  };
  const Case cases[] = {{'a', "a"},        {' ', " "},           {'"', "&quot;"},  {'&', "&amp;"},
                        {'<', "&lt;"},     {'>', "&gt;"},        {'\t', "\t"},     {123, "&#123;"},
                        {150, "&#150;"},   {159, "&#159;"},      {160, "&nbsp;"},  {169, "&copy;"},
                        {215, "&times;"},  {223, "&szlig;"},     {233, "&eacute;"}, {247, "&divide;"},
                        {255, "&yuml;"},   {'~', "&#126;"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Written([&](TextOutput* out) { WriteHtmlEscaped(c.byte, out); }), c.entity) << int(c.byte);
  }
  EXPECT_EQ(Written([](TextOutput* out) { WriteUrlEscapedText("Ab9 &\xE9/.", out); }), "Ab9%20%26%e9%2f%2e");
}

// Names as the system writes them: UTF-8 letters as the numeric entities of
// their code points, bytes that are no whole UTF-8 letter as any 8-bit byte;
// an 8-bit name byte by byte.
TEST(HtmlEscaping, NamesInUtf8AndIn8Bits) {
  struct Case {
    const char* name;
    bool utf8;
    const char* html;
  };
  const Case cases[] = {
      {"caf\xC3\xA9 & <b>", true, "caf&#233; &amp; &lt;b&gt;"},
      {"\xE2\x82\xAC \xE6\x97\xA5 \xF0\x9F\x8C\x8D", true, "&#8364; &#26085; &#127757;"},
      {"\xC3(", true, "&Atilde;("},                  // a cut letter
      {"\xA9x", true, "&copy;x"},                    // a stray continuation byte
      {"\xC0\xAF", true, "&Agrave;&macr;"},           // an overlong '/'
      {"\xED\xA0\x80", true, "&iacute;&nbsp;&#128;"},  // a surrogate
      {"\xE6\x97", true, "&aelig;&#151;"},           // cut at the end
      {"caf\xC3\xA9", false, "caf&Atilde;&copy;"},
      {"caf\xE9", false, "caf&eacute;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written([&](TextOutput* out) { WriteHtmlEscapedTextAs(c.name, c.utf8, out); }), c.html) << c.html;
  }
  // The system's names: UTF-8 on POSIX systems, the 8-bit code page on Windows.
#ifdef _WIN32
  EXPECT_EQ(Written([](TextOutput* out) { WriteHtmlEscapedText("\xC3\xA9", out); }), "&Atilde;&copy;");
#else
  EXPECT_EQ(Written([](TextOutput* out) { WriteHtmlEscapedText("\xC3\xA9", out); }), "&#233;");
#endif
}

std::string CellPage(int32_t cells, int32_t columns, int32_t kind) {
  return Written([&](TextOutput* out) {
    HtmlPage page{};
    page.out = out;
    WriteHtmlPageHead(&page, "/some & folder", kind, columns);
    for (int32_t k = 1; k <= cells; ++k) {
      const std::string name = "dot " + std::to_string(k);
      WriteHtmlThumbnailCell(&page, name.c_str(), name.c_str(), 100, 50);
    }
    WriteHtmlPageEnd(&page);
  });
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Six pictures in rows of four: a full row, then two cells and two empty
// cells; every row opens and closes, and every frame is whole.
TEST(HtmlPageGrid, RowsAreWholeAndTheLastIsFilled) {
  struct Case {
    int32_t cells, columns, kind;
    size_t rows, empty;
  };
  const Case cases[] = {{6, 4, kMemoryDotsPage, 2, 2}, {5, 5, kPresetsPage, 1, 0}, {0, 4, kMemoryDotsPage, 0, 0},
                        {3, 12, kPresetsPage, 1, 7}};
  for (const Case& c : cases) {
    const std::string html = CellPage(c.cells, c.columns, c.kind);
    SCOPED_TRACE(std::to_string(c.cells) + " in " + std::to_string(c.columns));
    const size_t frames = size_t(c.cells);
    // Picture rows, their spacer rows, and two rows of each frame.
    EXPECT_EQ(Count(html, "<tr>"), 2 * c.rows + 3 * frames);
    EXPECT_EQ(Count(html, "</tr>"), Count(html, "<tr>"));
    EXPECT_EQ(Count(html, "<table"), 1 + frames);
    EXPECT_EQ(Count(html, "</table>"), 1 + frames);
    // Every frame has an id of its own, numbered by its cell.
    EXPECT_EQ(Count(html, "<table id=\"Table_"), frames);
    for (size_t k = 1; k <= frames; ++k) {
      char id[32];
      std::snprintf(id, sizeof id, "id=\"Table_%02zu\"", k);
      EXPECT_EQ(Count(html, id), 1u) << id;
    }
    // Every picture has its alt text, empty for the frame's pictures.
    EXPECT_EQ(Count(html, "<img "), 5 * frames);
    EXPECT_EQ(Count(html, "\" alt=\""), 5 * frames);
    EXPECT_EQ(Count(html, "\" alt=\"\""), 4 * frames);
    EXPECT_EQ(Count(html, "Hoefler Text"), c.empty);
    EXPECT_EQ(Count(html, "&nbsp;</p></td>"), c.rows * size_t(std::min(c.columns, kMaxPageColumns)));
    EXPECT_EQ(html.substr(html.size() - 14), "</body></html>");
  }
  const std::string dots = CellPage(1, 4, kMemoryDotsPage);
  EXPECT_NE(dots.find("<title>Orbalix 2 memory dots</title>"), std::string::npos);
  EXPECT_NE(dots.find("<img src=\"web_images/dot%201.jpg\" alt=\"dot 1.jpg\" width=\"100\" height=\"50\" "
                      "border=\"0\">"),
            std::string::npos);
  EXPECT_NE(dots.find("<table id=\"Table_01\" width=\"106\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                      "height=\"57\">\r\n"),
            std::string::npos);
  EXPECT_NE(dots.find("<img src=\"web_images/bottom.gif\" alt=\"\" width=\"106\" height=\"5\" border=\"0\">"),
            std::string::npos);
  const std::string presets = CellPage(1, 5, kPresetsPage);
  EXPECT_NE(presets.find("<b>Orbalix 2 presets from /some &amp; folder<br>"), std::string::npos);
}

TEST(FrameGifs, SizesAndPalette) {
  const struct {
    const char* name;
    int32_t width, height;
  } expected[] = {{"top.gif", 94, 2}, {"left.gif", 3, 88}, {"right.gif", 3, 88}, {"bottom.gif", 94, 5}};
  for (int32_t k = 0; k < kFrameGifCount; ++k) {
    const FrameGif& gif = kFrameGifs[k];
    EXPECT_STREQ(gif.name, expected[k].name);
    ASSERT_GT(gif.size, 13u + 48u);
    EXPECT_EQ(std::memcmp(gif.bytes, "GIF89a", 6), 0);
    EXPECT_EQ(gif.bytes[6] | gif.bytes[7] << 8, expected[k].width);
    EXPECT_EQ(gif.bytes[8] | gif.bytes[9] << 8, expected[k].height);
    EXPECT_EQ(gif.bytes[10] & 0x87, 0x83) << "a global table of 16 entries";
    for (int32_t e = 0; e < 16; ++e) {
      const uint8_t* rgb = gif.bytes + 13 + 3 * e;
      EXPECT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2] && rgb[0] >= 160) << "a light grey";
    }
    EXPECT_EQ(gif.bytes[gif.size - 1], 0x3B);
  }
}

// Settings files with a picture of their own, in a folder with other files.
void WritePreset(const std::string& path, uint8_t shade) {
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
  thumbnail->pictureWidth = kThumbnailSide;
  thumbnail->pictureHeight = kThumbnailSide;
  ASSERT_EQ(SaveSettingsFile(block.get(), thumbnail.get(), path.c_str()), kFileOk) << path;
}

TEST(PresetsPage, OneCellPerSettingsFileWithItsPicture) {
  TestFolder source("presets"), out("page");
  WritePreset(source / "a&b.q2q", 200);
#ifndef _WIN32
  // A high-byte name: on Windows the narrow name goes through the code page,
  // so the byte that reaches the folder differs from system to system.
  WritePreset(source / "caf\xE9.q2q", 90);
  const int32_t expectedPictures = 3;
#else
  const int32_t expectedPictures = 2;
#endif
  WritePreset(source / "UPPER.Q2Q", 30);
  WritePreset(source / "notes.q2q.txt", 10);  // not a settings file's name
  std::filesystem::create_directory(source / "folder.q2q");
  {
    std::ofstream broken(source / "broken.q2q");
    broken << "not settings";
  }
  int32_t pictures = 0;
  const std::string page = out / "Orbalix 2 presets.html";
  ASSERT_EQ(WritePresetsPage(nullptr, page.c_str(), source.path.string().c_str(), &pictures), kExportDone);
  EXPECT_EQ(pictures, expectedPictures) << "a cell for each file that reads as settings";
  const std::string html = ReadWholeFile(page);
  EXPECT_NE(html.find("alt=\"a&amp;b.jpg\""), std::string::npos);
  EXPECT_NE(html.find(">a&amp;b</font>"), std::string::npos);
  EXPECT_NE(html.find("src=\"web_images/a%26b.jpg\""), std::string::npos);
#ifndef _WIN32
  EXPECT_NE(html.find(">caf&eacute;</font>"), std::string::npos);
#endif
  EXPECT_EQ(html.find("notes"), std::string::npos);
  EXPECT_EQ(html.find("folder"), std::string::npos);
  EXPECT_EQ(html.find("broken"), std::string::npos);
  // Every picture the page names is there.
  const std::regex source_attr("src=\"web_images/([^\"]+)\"");
  size_t named = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), source_attr), end; it != end; ++it) {
    std::string name;
    const std::string escaped = (*it)[1];
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '%') {
        name += char(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        name += escaped[i];
      }
    }
    EXPECT_TRUE(std::filesystem::exists(out.path / "web_images" / name)) << name;
    ++named;
  }
  EXPECT_EQ(named, size_t(expectedPictures) * 5u);
  // No scratch file stays beside the page.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.path)) entries += entry.path().empty() ? 0 : 1;
  EXPECT_EQ(entries, 2u);
}

#ifndef _WIN32
// Names that clean to one file name ("a*b" and "a_b"; "A_B" on a file
// system that does not tell case apart) get pictures of their own, each
// showing its own preset.
TEST(PresetsPage, NamesThatCleanToOneFileNameGetPicturesOfTheirOwn) {
  if (!JpegCodecAvailable()) GTEST_SKIP() << "this build has no JPEG codec";
  TestFolder source("same"), out("samepage");
  const struct {
    const char* name;
    uint8_t shade;
  } presets[] = {{"a*b", 20}, {"a_b", 120}, {"A_B", 220}};
  for (const auto& preset : presets) WritePreset(source / (std::string(preset.name) + ".q2q"), preset.shade);
  const std::string page = out / "page.html";
  int32_t pictures = 0;
  ASSERT_EQ(WritePresetsPage(nullptr, page.c_str(), source.path.string().c_str(), &pictures), kExportDone);
  EXPECT_EQ(pictures, 3);
  const std::string html = ReadWholeFile(page);
  const std::regex tag("src=\"web_images/([^\"]+)\" alt=\"([^\"]+)\\.jpg\"");
  std::vector<std::string> files;
  for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it) {
    std::string file;
    const std::string escaped = (*it)[1];
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '%') {
        file += char(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        file += escaped[i];
      }
    }
    files.push_back(file);
    const std::string shown = (*it)[2];
    uint8_t shade = 0;
    for (const auto& preset : presets)
      if (shown == preset.name) shade = preset.shade;
    ASSERT_NE(shade, 0) << shown;
    const std::string bytes = ReadWholeFile((out.path / "web_images" / file).string());
    ASSERT_FALSE(bytes.empty()) << file;
    std::vector<uint8_t> rgba(size_t(88) * 88 * 4);
    PixelRaster picture = {88, 88, 4, rgba.data()};
    ASSERT_EQ(DecodeJpegBlock(&picture, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())), 0)
        << file;
    EXPECT_NEAR(rgba[size_t(44 * 88 + 44) * 4], shade, 12) << shown << " shows " << file;
  }
  ASSERT_EQ(files.size(), 3u);
  std::vector<std::string> lower;
  for (std::string file : files) {
    for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
    lower.push_back(file);
  }
  std::sort(lower.begin(), lower.end());
  EXPECT_EQ(std::unique(lower.begin(), lower.end()), lower.end()) << "one file each, whatever the case";
}
#endif

#ifndef _WIN32
// Runs `work` with a watchdog by the named pipe `fifo`: when the work has not
// ended after a few seconds and something waits to read the pipe, the
// watchdog opens its other end, so that the wait ends and the test fails
// instead of hanging. True when it had to.
template <typename Work>
bool PipeHeldTheWork(const std::string& fifo, Work work) {
  std::atomic<bool> done{false};
  bool released = false;
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done) {
      if (std::chrono::steady_clock::now() >= deadline) {
        // Opens only while a reader waits on the pipe.
        const int end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (end >= 0) {
          released = true;
          close(end);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  work();
  done = true;
  watchdog.join();
  return released;
}

std::string BaseOf(const std::string& name) { return name.substr(0, name.find_last_of('.')); }

// Entries of a preset's name that are no preset to read, each with the
// reason it is skipped: only the regular files that read as settings get a
// cell, and every other entry is named, in the report, with its reason.
TEST(PresetsPage, OnlyRegularFilesThatReadAsSettingsAreListed) {
  namespace fs = std::filesystem;
  TestFolder source("hostile"), outside("outside"), out("hostilepage");
  WritePreset(source / "good.q2q", 200);
  WritePreset(source / "Second.Q2Q", 60);
  WritePreset(outside / "secret.q2q", 10);
  const std::string real = ReadWholeFile(source / "good.q2q");
  auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  struct Hostile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
  };
  const Hostile hostile[] = {
      {"pipe.q2q", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
      {"outside.q2q", [&](const std::string& p) { fs::create_symlink(outside.path / "secret.q2q", p); },
       "a link, not followed"},
      {"inside.q2q", [](const std::string& p) { fs::create_symlink("good.q2q", p); }, "a link, not followed"},
      {"garbage.q2q", [&](const std::string& p) { write(p, "This is no settings file at all."); },
       "not a settings file"},
      {"cut.q2q", [&](const std::string& p) { write(p, real.substr(0, real.size() / 2)); }, "truncated"},
      {"empty.q2q", [&](const std::string& p) { write(p, ""); }, "empty"},
      // A whole preset and then more than a settings file can hold.
      {"huge.q2q",
       [&](const std::string& p) {
         write(p, real);
         fs::resize_file(p, 2u << 20);
       },
       "too large"},
      {"x.q2q", [](const std::string& p) { fs::create_directory(p); }, "a folder"},
  };
  for (const Hostile& h : hostile) h.make(source / h.name);
  fs::create_symlink("good.q2q", source.path / "link.txt");  // not a preset's name: not named
  ASSERT_GT(real.size(), 1000u) << "a preset with its picture";

  const std::string page = out / "page.html";
  int32_t pictures = -1;
  std::vector<SkippedFile> skipped;
  int16_t result = kExportWriteFailed;
  const bool held = PipeHeldTheWork(source / "pipe.q2q", [&] {
    result = WritePresetsPage(nullptr, page.c_str(), source.path.string().c_str(), &pictures, &skipped);
  });
  EXPECT_FALSE(held) << "the page waited on a named pipe";
  ASSERT_EQ(result, kExportDone);
  EXPECT_EQ(pictures, 2);
  // The page shows a picture of each preset listed, and of no other.
  const std::string html = ReadWholeFile(page);
  EXPECT_NE(html.find("good.jpg"), std::string::npos);
  EXPECT_NE(html.find("Second.jpg"), std::string::npos);
  for (const Hostile& h : hostile) EXPECT_EQ(html.find(BaseOf(h.name) + ".jpg"), std::string::npos) << h.name;
  std::vector<std::string> pictureFiles;
  for (const auto& entry : fs::directory_iterator(out.path / "web_images"))
    pictureFiles.push_back(entry.path().filename().string());
  std::sort(pictureFiles.begin(), pictureFiles.end());
  EXPECT_EQ(pictureFiles, (std::vector<std::string>{"Second.jpg", "bottom.gif", "good.jpg", "left.gif", "right.gif",
                                                    "top.gif"}));

  EXPECT_EQ(skipped.size(), std::size(hostile));
  for (const Hostile& h : hostile) {
    const auto named =
        std::find_if(skipped.begin(), skipped.end(), [&](const SkippedFile& f) { return f.name == h.name; });
    ASSERT_NE(named, skipped.end()) << h.name << " is not named";
    EXPECT_NE(named->reason.find(h.reason), std::string::npos) << h.name << ": " << named->reason;
  }
}
#endif

TEST(PresetsPage, UnlistableFolderWritesNoPage) {
  TestFolder out("nopage");
  const std::string page = out / "p.html";
  EXPECT_NE(WritePresetsPage(nullptr, page.c_str(), (out / "missing").c_str(), nullptr), kExportDone);
  EXPECT_FALSE(std::filesystem::exists(page));
}

}  // namespace
