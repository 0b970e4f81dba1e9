// The HTML pages of the presets (the thumbnail of every ".q2q" settings file
// of a folder) and of the memory dots (a picture rendered from each filled
// dot). Each picture sits in a small frame drawn by four GIF pictures that
// are stored beside the page in a "web_images" folder with the pictures as
// JPEG files. The page, its frame pictures and its pictures are one set of
// files committed together when the page is complete (only then is it
// shown); the picture folder is never reached through a link.
#pragma once

#include <cstdint>
#include <vector>

#include "host/rect_path.h"
#include "settings/preset_files.h"

struct ExportContext;
struct FilterRecord;
struct TextOutput;

struct FrameGif {
  const char* name;
  const uint8_t* bytes;
  uint32_t size;
  int32_t width;
  int32_t height;
};
constexpr int32_t kFrameGifCount = 4;
// top.gif, left.gif, right.gif, bottom.gif (export/frame_gifs.cpp, generated).
extern const FrameGif kFrameGifs[kFrameGifCount];

constexpr int32_t kPresetsPage = 0;
constexpr int32_t kMemoryDotsPage = 3;
constexpr int32_t kMaxPageColumns = 10;
constexpr char kImageFolderName[] = "web_images";

struct HtmlPage {
  int32_t column;   // 1-based column of the next cell
  int32_t row;      // from 1
  int32_t columns;  // cells per row, at most 10
  TextOutput* out;
  uint8_t boldNames;
};

// One byte of text as HTML: the markup characters, 123..159 as numeric
// entities and 160..255 as the Latin-1 named entities.
void WriteHtmlEscaped(uint8_t byte, TextOutput* out);
// A file or folder name as HTML, read as the system writes names
// (OsNamesAreUtf8): UTF-8 letters beyond ASCII become numeric entities of
// their code points; a byte that is no part of a whole UTF-8 letter, and
// every byte of an 8-bit name, is written by WriteHtmlEscaped.
void WriteHtmlEscapedText(const char* text, TextOutput* out);
void WriteHtmlEscapedTextAs(const char* text, bool utf8, TextOutput* out);
// File names in "src": ASCII letters and digits as they are, every other
// byte as "%" and two lower-case hex digits.
void WriteUrlEscapedText(const char* text, TextOutput* out);

// The pieces of a page.
void WriteHtmlImageTag(HtmlPage* page, int32_t width, int32_t height, const char* fileBase, const char* extension,
                       const char* altBase);
void WriteFrameTableTop(HtmlPage* page, int32_t width, int32_t height);
void WriteFrameTableBottom(HtmlPage* page, int32_t width, int32_t height);
void WriteHtmlPageHead(HtmlPage* page, const char* sourceFolder, int32_t kind, int32_t columns);
// One picture's cell; the row is opened before its first cell and closed
// (with the spacer row) after its last. `fileBase` names the JPEG in the
// image folder, `shownName` is the name under the picture.
void WriteHtmlThumbnailCell(HtmlPage* page, const char* fileBase, const char* shownName, int32_t width,
                            int32_t height);
void WriteHtmlRowEnd(HtmlPage* page);
void WriteHtmlEmptyCell(HtmlPage* page);
// Fills a partly filled last row with empty cells and ends the page.
void WriteHtmlPageEnd(HtmlPage* page);

// The presets page of `sourceFolder` (files whose extension is ".q2q", any
// case): one 88 x 88 cell per file, its thumbnail saved as JPEG. Only a
// regular file of the folder that reads as settings gets a cell
// (settings/preset_files.h); every other entry of such a name (a link, a
// folder, a pipe, a file that is no settings file or is cut short) is left
// out and, when `skipped` is given, named there with the reason, in the
// folder's order. Answers the export result; *pictures gets the number of
// cells.
int16_t WritePresetsPage(const FilterRecord* document, const char* pagePath, const char* sourceFolder,
                         int32_t* pictures, std::vector<SkippedFile>* skipped = nullptr);
// The memory-dots page: one picture rendered from each filled memory dot
// (the longer side 300 pixels; the dot's settings on a copy, the context's
// untouched), until the cancel byte is set.
int16_t WriteMemoryDotsPage(const ExportContext* context, const char* pagePath, uint8_t* cancel, int32_t* pictures);

// Asks the desktop shell to show the written page.
bool OpenFileInShell(const char* path);
