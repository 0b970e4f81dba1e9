/*
 * Writes the presets and memory-dots gallery pages. A page is opened as a file of an export file
 * set, and the four frame GIFs are written into the picture folder beside it. Then come the head,
 * one framed thumbnail cell per picture and the end, written through an HtmlPage that tracks row
 * and column. Each picture is saved as JPEG into the same set, under a name made unique without
 * regard to case. ClosePage commits the page text and its pictures together, or discards them all
 * on failure. Shown names go through the HTML escapers; names in src attributes go through the URL
 * escaper.
 */
#include "export/html_pages.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/export_context.h"
#include "export/export_files.h"
#include "export/export_passes.h"
#include "export/export_plan.h"
#include "export/metadata_blocks.h"
#include "export/text_output.h"
#include "host/parameter_block.h"
#include "host/text_utils.h"
#include "image/image_record.h"
#include "platform/settings_os.h"
#include "platform/shell_os.h"
#include "render/renderer.h"
#include "projection/output_shapes.h"
#include "settings/memory_dots.h"
#include "settings/preset_files.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"

namespace {

// Every page line ends with CR LF, whatever the system.
constexpr char kLineEnd[] = "\r\n";
constexpr char kCellOpen[] = "<td align=\"center\" valign=\"top\" width=\"20%\">";
// Preset thumbnails are 88 x 88 pixels; this sets both the RGBA buffer size and each cell's size.
constexpr int32_t kPresetThumbnailSide = 88;
// Handed to SmallPictureSize as the side the memory-dot pictures are fitted to.
constexpr int32_t kDotPictureSide = 300;

// The HTML 4 names of the Latin-1 characters 160..255.
const char* const kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Writes the text and then CR LF, so Line(out, "") gives an empty line.
void Line(TextOutput* out, const char* text) {
  WriteText(out, text);
  WriteText(out, kLineEnd);
}

// Case-insensitive suffix test over ASCII letters: "Sky.Q2Q" ends with ".q2q". A tail longer than
// the text never matches.
bool EndsWithNoCase(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    if (LowerAscii(text[n - m + i]) != LowerAscii(tail[i])) return false;
  }
  return true;
}

// folder + name, or false when the result would be longer than a path.
bool JoinPath(const char* folder, const char* name, char* out) {
  // The check leaves room for the terminating zero: a + b may equal kMaxPathLength, so the out
  // buffer must hold kMaxPathLength + 1 bytes.
  const size_t a = std::strlen(folder), b = std::strlen(name);
  if (a + b > size_t(kMaxPathLength)) return false;
  std::memcpy(out, folder, a);
  // Copying b + 1 bytes takes the name's zero byte too, so out ends terminated.
  std::memcpy(out + a, name, b + 1);
  return true;
}

// A page and its pictures: one set of files, committed together when the
// page is complete.
struct PageWrite {
  // The write owns both on the heap. The set gathers the page and all its pictures until ClosePage
  // commits or discards them.
  std::unique_ptr<ExportFileSet> set = std::make_unique<ExportFileSet>();
  std::unique_ptr<TextOutput> out = std::make_unique<TextOutput>();
  // Stays kNoFile until OpenPage opens the page file.
  FileHandle file = kNoFile;
  std::string folder;  // the page's folder, where the picture folder goes
  std::vector<std::string> pictureNames;  // taken in the picture folder, in lower case
};

// Starts the set, derives the page folder and opens the page file in the set. The text output is
// bound to the file only when the open succeeded, so on failure `out` must not be written.
int16_t OpenPage(const char* pagePath, PageWrite* write) {
  InitExportFileSet(write->set.get(), true);
  const std::string path = pagePath;
  // When the separator is '/', only '/' splits. Otherwise both '/' and '\' split, so
  // "C:\web\page.html" gives the folder "C:\web\".
  const size_t slash = path.find_last_of(OsPathSeparator() == '/' ? "/" : "/\\");
  // The folder keeps its trailing separator, so a folder name can be appended directly. A bare
  // file name gives an empty folder.
  write->folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const int16_t result = OpenExportFile(write->set.get(), pagePath, &write->file);
  if (result == kExportDone) InitTextOutput(write->out.get(), write->file);
  return result;
}

// Flushes the buffered text, then closes the file, which is kept only when the flush succeeded.
// The whole set is committed only when both steps succeeded; otherwise every file of the set is
// discarded and the first failure is answered.
int16_t ClosePage(PageWrite* write) {
  int16_t result = FlushTextOutput(write->out.get());
  const int16_t closed = CloseExportFile(write->set.get(), write->file, result == kFileOk);
  // A flush failure wins over the close result.
  if (result == kFileOk) result = closed;
  if (result == kExportDone) return CommitExportFiles(write->set.get());
  DiscardExportFiles(write->set.get());
  return result;
}

// A picture written whole into the page's picture folder. A failure leaves
// the picture out of the set (the page still names it), but for a link
// standing where the folder goes: then the page fails.
template <typename SaveProc>
int16_t WritePictureFile(PageWrite* write, const char* name, SaveProc save) {
  FileHandle file = kNoFile;
  // The picture goes into kImageFolderName inside the page's folder, as part of the same set as
  // the page.
  int16_t result = OpenExportFileIn(write->set.get(), write->folder.c_str(), kImageFolderName, name, &file);
  if (result != kExportDone) return result;
  result = save(file);
  // The close gets the save's success as its flag, and a save failure is answered in place of the
  // close result.
  const int16_t closed = CloseExportFile(write->set.get(), file, result == kExportDone);
  return result == kExportDone ? closed : result;
}

// `base` made a file name of its own among the page's pictures: a second
// picture whose name cleans to the same one gets " 2", " 3", ... (names
// compared without regard to case, as some file systems do).
std::string UniquePictureBase(PageWrite* write, const std::string& base) {
  // Lower-cases a copy. The stored names are all lower case, so the search ignores case.
  auto lower = [](std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
  };
  std::string name = base;
  // Tries the base, then "base 2", "base 3", and so on. With "Sky" taken, "SKY" becomes "SKY 2",
  // and a third "sky" finds both taken and becomes "sky 3".
  for (int32_t k = 2; std::find(write->pictureNames.begin(), write->pictureNames.end(), lower(name)) !=
                      write->pictureNames.end();
       ++k)
    name = base + " " + std::to_string(k);
  // Records the chosen name so later pictures avoid it.
  write->pictureNames.push_back(lower(name));
  return name;
}

// The base name of a file name: without its last extension.
std::string BaseName(const char* name) {
  std::string base = name;
  const size_t dot = base.find_last_of('.');
  // A leading dot is not taken as an extension: ".q2q" stays whole, while "a.b.q2q" becomes "a.b".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

// The entries named as presets, in the folder's order; `skip` says why one
// is not read (a link, a folder, ...), null for a regular file.
struct PresetEntry {
  std::string name;
  const char* skip;
};

struct PresetListing {
  std::vector<PresetEntry> entries;
};

// Folder-listing callback. It keeps each entry whose name ends in ".q2q" in any case and is longer
// than those four characters, along with the reason it would be skipped. It answers true for every
// entry.
bool CollectPreset(void* context, const FolderEntry& entry) {
  auto* listing = static_cast<PresetListing*>(context);
  if (EndsWithNoCase(entry.name, ".q2q") && std::strlen(entry.name) > 4)
    listing->entries.push_back(PresetEntry{entry.name, FolderEntrySkipReason(entry.kind)});
  return true;
}

// Skipped entries are recorded only when the caller asked for the list.
void NoteSkipped(std::vector<SkippedFile>* skipped, const std::string& name, std::string reason) {
  if (skipped != nullptr) skipped->push_back(SkippedFile{name, std::move(reason)});
}

}  // namespace

// The four markup characters get named entities first. Other bytes below 123 pass through
// unchanged. The entity table is indexed from 160, so a byte b from 160 up writes "&", entry b -
// 160 and ";".
void WriteHtmlEscaped(uint8_t byte, TextOutput* out) {
  char text[16];
  switch (byte) {
    case 34: WriteText(out, "&quot;"); return;
    case 38: WriteText(out, "&amp;"); return;
    case 60: WriteText(out, "&lt;"); return;
    case 62: WriteText(out, "&gt;"); return;
    default: break;
  }
  if (byte >= 123 && byte <= 159) {
    // %03d pads to three digits: byte 123 writes "&#123;" and byte 159 writes "&#159;".
    std::snprintf(text, sizeof text, "&#%03d;", int(byte));
    WriteText(out, text);
  } else if (byte >= 160) {
    WriteText(out, "&");
    WriteText(out, kLatin1Entities[byte - 160]);
    WriteText(out, ";");
  } else {
    const char c = char(byte);
    WriteTextBytes(out, &c, 1);
  }
}

namespace {

// The length of the whole UTF-8 letter at `text` and its code point; 0 when
// the bytes there are not one (a stray continuation byte, a cut or
// overlong sequence, a surrogate, a code point beyond U+10FFFF).
int32_t Utf8Letter(const uint8_t* text, uint32_t* codePoint) {
  const uint8_t lead = text[0];
  int32_t length;
  uint32_t value;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form.
  // Leads from 0xF5 up are left out because they would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  for (int32_t k = 1; k < length; ++k) {
    if ((text[k] & 0xC0u) != 0x80u) return 0;  // also stops at the terminating zero
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (text[k] & 0x3Fu);
  }
  constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Catches what the lead range cannot. E0 80 80 decodes to 0, below the three-byte minimum of
  // 0x800. ED A0 80 is the surrogate D800. F4 90 80 80 is 0x110000, beyond the limit.
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

}  // namespace

// Walks the text byte by byte. With utf8 set, a byte from 0x80 up starts a trial decode. A whole
// letter is written as its decimal code point, so C3 A9 becomes "&#233;". A failed decode escapes
// just that one byte and resumes at the next.
void WriteHtmlEscapedTextAs(const char* text, bool utf8, TextOutput* out) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  // A null text writes nothing.
  while (p != nullptr && *p != 0) {
    uint32_t codePoint = 0;
    const int32_t length = utf8 && *p >= 0x80 ? Utf8Letter(p, &codePoint) : 0;
    if (length == 0) {
      WriteHtmlEscaped(*p++, out);
      continue;
    }
    WriteFormatted(out, "&#%u;", unsigned(codePoint));
    p += length;
  }
}

// Decodes UTF-8 only when the system stores names that way.
void WriteHtmlEscapedText(const char* text, TextOutput* out) { WriteHtmlEscapedTextAs(text, OsNamesAreUtf8(), out); }

// Only ASCII letters and digits stay as they are; even '.', '-' and '_' are escaped, so "my dot"
// becomes "my%20dot".
void WriteUrlEscapedText(const char* text, TextOutput* out) {
  for (; text != nullptr && *text != 0; ++text) {
    const uint8_t c = uint8_t(*text);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      WriteTextBytes(out, text, 1);
    } else {
      char hex[4];
      // "%", two hex digits and the zero byte fill hex[4] exactly.
      std::snprintf(hex, sizeof hex, "%%%02x", unsigned(c));
      WriteText(out, hex);
    }
  }
}

// Writes the src relative to the page: the picture folder, '/', the URL-escaped base and the
// extension as it is. The alt text is the HTML-escaped base with the same extension.
void WriteHtmlImageTag(HtmlPage* page, int32_t width, int32_t height, const char* fileBase, const char* extension,
                       const char* altBase) {
  TextOutput* out = page->out;
  WriteText(out, "<img src=\"");
  WriteText(out, kImageFolderName);
  WriteText(out, "/");
  WriteUrlEscapedText(fileBase, out);
  WriteText(out, extension);
  WriteText(out, "\"");
  // An image needs its alt text; the frame's pictures, which show nothing,
  // have an empty one.
  WriteText(out, " alt=\"");
  if (altBase != nullptr) {
    WriteHtmlEscapedText(altBase, out);
    WriteText(out, extension);
  }
  WriteText(out, "\"");
  WriteFormatted(out, " width=\"%d\" height=\"%d\" border=\"0\">", int(width), int(height));
}

// Opens the frame table around one picture: three columns with the top GIF spanning them, then the
// left GIF and the picture cell that WriteFrameTableBottom closes. The id counts cells across
// rows: row 2, column 3 of a five-column page gives (2 - 1) * 5 + 3 = 8, "Table_08".
void WriteFrameTableTop(HtmlPage* page, int32_t width, int32_t height) {
  TextOutput* out = page->out;
  // Each frame's id is its own: "Table_01" for the first cell of the page,
  // "Table_02" for the second, ...
  WriteFormatted(out, "<table id=\"Table_%02d\" width=", int((page->row - 1) * page->columns + page->column));
  // The frame adds 3 + 3 pixels of side pictures across and 2 + 5 of top and bottom pictures down,
  // so an 88 x 88 picture sits in a 94 x 95 table.
  WriteQuotedIntText(out, width + 6);
  WriteText(out, " border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=");
  WriteQuotedIntText(out, height + 7);
  Line(out, ">");
  Line(out, "<tr>");
  WriteText(out, "<td colspan=\"3\">");
  WriteHtmlImageTag(page, width + 6, 2, "top", ".gif", nullptr);
  Line(out, "</td>");
  Line(out, "</tr>");
  Line(out, "<tr>");
  WriteText(out, "<td>");
  WriteHtmlImageTag(page, 3, height, "left", ".gif", nullptr);
  Line(out, "</td>");
  WriteText(out, "<td>");
}

// Closes the picture cell, adds the right GIF and the bottom row, and ends the table. Width and
// height must match the ones given to WriteFrameTableTop.
void WriteFrameTableBottom(HtmlPage* page, int32_t width, int32_t height) {
  TextOutput* out = page->out;
  Line(out, "</td>");
  WriteText(out, "<td>");
  WriteHtmlImageTag(page, 3, height, "right", ".gif", nullptr);
  Line(out, "</td>");
  Line(out, "</tr>");
  Line(out, "<tr>");
  WriteText(out, "<td colspan=\"3\">");
  WriteHtmlImageTag(page, width + 6, 5, "bottom", ".gif", nullptr);
  Line(out, "</td>");
  Line(out, "</tr>");
  Line(out, "</table>");
}

// Resets the position to row 1, column 1 and writes the document head and title line. Any kind
// other than kPresetsPage is titled as memory dots.
void WriteHtmlPageHead(HtmlPage* page, const char* sourceFolder, int32_t kind, int32_t columns) {
  TextOutput* out = page->out;
  // Clamps the columns to 1..kMaxPageColumns: 0 becomes 1 and 12 becomes 10.
  page->columns = columns < 1 ? 1 : (columns > kMaxPageColumns ? kMaxPageColumns : columns);
  page->column = 1;
  page->row = 1;
  Line(out, "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  Line(out, "");
  Line(out, "<html>");
  Line(out, "<head>");
  Line(out, "<meta http-equiv=\"content-type\" content=\"text/html;charset=ISO-8859-1\">");
  WriteText(out, "<meta name=\"generator\" content=\"Quarrelstone Orbalix 2\"><title>Orbalix 2");
  WriteText(out, kind == kPresetsPage ? " presets" : " memory dots");
  Line(out, "</title>");
  Line(out, "</head>");
  Line(out, "");
  Line(out, "<body bgcolor=\"#ffffff\">");
  Line(out, "<p><br>");
  Line(out, "");
  WriteText(out, "<font size=\"4\" face=\"Gill Sans,Verdana,Helvetica,Arial,Geneva\"><b>Orbalix 2");
  if (kind == kPresetsPage) {
    WriteText(out, " presets from ");
    // Only the presets page names its source folder, escaped as a file name.
    WriteHtmlEscapedText(sourceFolder, out);
  } else {
    WriteText(out, " memory dots ");
  }
  Line(out, "<br>");
  Line(out, "</b></font></p><table width=\"100%\" border=\"0\" cellspacing=\"12\" cellpadding=\"0\" align=\"center\">");
}

// Ends the current row, adds a spacer row with one empty cell per column, and moves to column 1 of
// the next row. The next cell opens that row.
void WriteHtmlRowEnd(HtmlPage* page) {
  TextOutput* out = page->out;
  Line(out, "</tr>");
  WriteText(out, "<tr>");
  for (int32_t k = 0; k < page->columns; ++k) WriteText(out, "<td align=\"center\" valign=\"top\" width=\"20%\"><p>&nbsp;</p></td>");
  Line(out, "</tr>");
  page->row += 1;
  page->column = 1;
}

namespace {
// Every row opens with "<tr>" on both pages, so the table's rows are whole.
void OpenRowIfFirst(HtmlPage* page) {
  if (page->column == 1) Line(page->out, "<tr>");
}
// Advances the column; after the last column it ends the row. With five columns, the fifth cell
// calls WriteHtmlRowEnd.
void CellDone(HtmlPage* page) {
  if (page->column >= page->columns) {
    WriteHtmlRowEnd(page);
  } else {
    page->column += 1;
  }
}
}  // namespace

// Writes one framed picture cell with its name below, then advances the position.
void WriteHtmlThumbnailCell(HtmlPage* page, const char* fileBase, const char* shownName, int32_t width,
                            int32_t height) {
  TextOutput* out = page->out;
  OpenRowIfFirst(page);
  Line(out, kCellOpen);
  WriteFrameTableTop(page, width, height);
  WriteHtmlImageTag(page, width, height, fileBase, ".jpg", shownName);
  WriteFrameTableBottom(page, width, height);
  Line(out, "<div align=\"center\">");
  WriteText(out, "<br><font  size=\"3\" face=\"Gill Sans,Verdana,Helvetica,Arial\">");
  // boldNames wraps the shown name in <b>; both pages set it to 0.
  if (page->boldNames) WriteText(out, "<b>");
  WriteHtmlEscapedText(shownName, out);
  if (page->boldNames) WriteText(out, "</b>");
  WriteText(out, "</font></div></td>");
  WriteText(out, kLineEnd);
  WriteText(out, kLineEnd);
  CellDone(page);
}

// A cell without a picture, used to pad the last row; it moves the position like a picture cell.
void WriteHtmlEmptyCell(HtmlPage* page) {
  TextOutput* out = page->out;
  OpenRowIfFirst(page);
  WriteText(out, kCellOpen);
  Line(out, "<p></p>");
  Line(out, "<div align=\"center\">");
  Line(out, "<p><font face=\"Hoefler Text,Times New Roman,Georgia,Times\"><b></b></font></p>");
  Line(out, "</div>");
  WriteText(out, "</td>");
  WriteText(out, kLineEnd);
  WriteText(out, kLineEnd);
  CellDone(page);
}

void WriteHtmlPageEnd(HtmlPage* page) {
  // Column 1 means no row is open. Otherwise empty cells follow until CellDone wraps, which also
  // writes the spacer row. With 5 columns and 7 pictures, column is 3 and three empty cells are
  // added.
  if (page->column >= 2) {
    while (page->column != 1) WriteHtmlEmptyCell(page);
  }
  Line(page->out, "</table><br>");
  WriteText(page->out, "</body></html>");
}

namespace {

// The four frame pictures into the page's picture folder, each replaced
// whole. Answers the first failure.
int16_t WriteFrameGifs(PageWrite* write) {
  // Writes every frame GIF even after a failure and keeps the first failure to answer.
  int16_t result = kExportDone;
  for (const FrameGif& gif : kFrameGifs) {
    const int16_t written = WritePictureFile(write, gif.name, [&](FileHandle file) {
      // WriteBlock takes the byte count in and gives back the count written. A short write becomes
      // kExportWriteFailed.
      int32_t count = int32_t(gif.size);
      const int16_t r = WriteBlock(file, &count, gif.bytes);
      return r != kFileOk ? r : (count == int32_t(gif.size) ? kExportDone : kExportWriteFailed);
    });
    if (result == kExportDone) result = written;
  }
  return result;
}

// The page's start: its file and the frame pictures. A link where the
// picture folder goes ends the page.
int16_t StartPage(const char* pagePath, PageWrite* write) {
  int16_t result = OpenPage(pagePath, write);
  // Any other frame-GIF failure is ignored here, and the page goes on without that picture.
  if (result == kExportDone && WriteFrameGifs(write) == kExportFolderIsLink) result = kExportFolderIsLink;
  // A failed start discards the set, so nothing of the page is kept.
  if (result != kExportDone) DiscardExportFiles(write->set.get());
  return result;
}

}  // namespace

// Lists the folder before opening anything, so an unreadable folder answers kExportCannotOpen with
// no file touched. Each listed entry is then skipped with a reason, or given a cell and a JPEG
// thumbnail.
int16_t WritePresetsPage(const FilterRecord* document, const char* pagePath, const char* sourceFolder,
                         int32_t* pictures, std::vector<SkippedFile>* skipped) {
  if (pictures != nullptr) *pictures = 0;
  if (skipped != nullptr) skipped->clear();
  PresetListing listing;
  std::string folder = sourceFolder;
  // Adds a separator when the folder lacks one, so JoinPath can append a file name directly.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += OsPathSeparator();
  if (!OsListFolder(folder.c_str(), CollectPreset, &listing)) return kExportCannotOpen;
  PageWrite write;
  const int16_t started = StartPage(pagePath, &write);
  if (started != kExportDone) return started;
  HtmlPage page{};
  page.out = write.out.get();
  page.boldNames = 0;
  WriteHtmlPageHead(&page, sourceFolder, kPresetsPage, 5);
  // The thumbnail, settings block and RGBA buffer are made once and reused for every file.
  auto thumbnail = std::make_unique<SettingsThumbnail>();
  auto block = std::make_unique<ParameterBlock>();
  std::vector<uint8_t> rgba(size_t(kPresetThumbnailSide) * kPresetThumbnailSide * 4);
  for (const PresetEntry& entry : listing.entries) {
    const std::string& name = entry.name;
    char settingsPath[kMaxPathLength + 1];
    // Entries refused while listing, and paths longer than kMaxPathLength, are noted and get no
    // cell.
    if (entry.skip != nullptr || !JoinPath(folder.c_str(), name.c_str(), settingsPath)) {
      NoteSkipped(skipped, name, entry.skip != nullptr ? entry.skip : "the path is too long");
      continue;
    }
    // Each file starts from a fresh thumbnail and a zeroed block, so nothing of the previous file
    // carries over.
    InitSettingsThumbnail(thumbnail.get());
    PaintThumbnailBackground(thumbnail.get());
    std::memset(block.get(), 0, sizeof *block);
    uint8_t hasPicture = 0;
    std::string reason;
    // Only a file that reads as settings gets a cell.
    if (ReadPresetFile(settingsPath, block.get(), thumbnail.get(), kReadThumbnailOnly, &hasPicture, &reason) !=
        kFileOk) {
      NoteSkipped(skipped, name, reason);
      continue;
    }
    // The shown name keeps its characters; only the picture's file base is sanitised and made
    // unique.
    const std::string shown = BaseName(name.c_str());
    std::string cleaned = shown;
    SanitiseFileName(cleaned.data());
    const std::string fileBase = UniquePictureBase(&write, cleaned);
    WriteHtmlThumbnailCell(&page, fileBase.c_str(), shown.c_str(), kPresetThumbnailSide, kPresetThumbnailSide);
    // *pictures counts cells, whether or not their picture gets written.
    if (pictures != nullptr) *pictures += 1;
    // The raster wraps the shared RGBA buffer at four bytes per pixel.
    PixelRaster raster{kPresetThumbnailSide, kPresetThumbnailSide, 4, rgba.data()};
    CopyThumbnailToImage(thumbnail.get(), &raster);
    // A picture that cannot be written leaves its cell pointing at nothing.
    WritePictureFile(&write, (fileBase + ".jpg").c_str(), [&](FileHandle file) {
      return SaveRasterAsJpegFile(document, &raster, file, ExportPresetThumbnail);
    });
  }
  WriteHtmlPageEnd(&page);
  return ClosePage(&write);
}

namespace {

// Renders the picture of memory dot `number` (0-based) into the page's
// picture folder as `fileName`: the dot's settings are loaded onto a copy of
// the context's.
int16_t RenderPagePicture(int32_t number, const ExportContext* context, PageWrite* write, const char* fileName,
                          uint8_t* cancel, int32_t* width, int32_t* height) {
  Renderer* renderer = context->renderer;
  // Without render tables nothing can be rendered.
  if (renderer->tables == nullptr) return kExportNoMemory;
  int32_t w = 0, h = 0;
  // The size is reported before rendering, so the caller's cell has a size even when the picture
  // fails.
  SmallPictureSize(context, kDotPictureSide, &w, &h);
  *width = w;
  *height = h;
  int16_t result = kExportDone;
  ImageRecord image;
  InitImageRecord(&image, &renderer->imageOwner, &renderer->tables->filterTables);
  // A zero side or a failed allocation skips loading, rendering and saving, but the image record
  // is still freed below.
  if (w < 1 || h < 1 || !CreateImage(&image, w, h, PixelRgba8, FetchClamp)) result = kExportNoMemory;
  // Loads the dot's settings into a local copy of the block, reached through a copy of the context
  // that has no thumbnail, so the caller's settings stay unchanged.
  ParameterBlock settings = *context->settings.block;
  ExportContext dot = *context;
  dot.settings = SettingsWithThumbnail{&settings, nullptr};
  if (result == kExportDone) result = LoadMemoryDotSettings(dot.settings, number);
  if (result == kExportDone) result = RenderExportImage(&dot, &image, cancel);
  if (result == kExportDone) {
    result = WritePictureFile(write, fileName, [&](FileHandle file) {
      // The renderer's document supplies the JPEG's colour profile. Close is false because
      // WritePictureFile closes the handle.
      return SaveImageAsJpegFile(RenderDocument(renderer), &image, file, -1, false);
    });
  }
  FreeImageRecord(&image);
  return result;
}

}  // namespace

// Visits the memory dots in order and renders only the filled ones. A set cancel byte stops before
// the next dot, but the page is still ended and committed with the cells written so far.
int16_t WriteMemoryDotsPage(const ExportContext* context, const char* pagePath, uint8_t* cancel, int32_t* pictures) {
  if (pictures != nullptr) *pictures = 0;
  PageWrite write;
  const int16_t started = StartPage(pagePath, &write);
  if (started != kExportDone) return started;
  HtmlPage page{};
  page.out = write.out.get();
  page.boldNames = 0;
  WriteHtmlPageHead(&page, nullptr, kMemoryDotsPage, 4);
  for (int32_t k = 1; k <= kMemoryDotCount && (cancel == nullptr || *cancel == 0); ++k) {
    // Without dot states no dot counts as filled, which gives a page with no cells.
    if (context->dotStates == nullptr || context->dotStates[k - 1] == 0) continue;
    char name[32];
    // Dots are named from 1: index 0 gives "dot 1", which serves as file base, alt text and shown
    // name.
    std::snprintf(name, sizeof name, "dot %d", int(k));
    int32_t w = kDotPictureSide, h = kDotPictureSide;
    RenderPagePicture(k - 1, context, &write, (std::string(name) + ".jpg").c_str(), cancel, &w, &h);
    // The cell is written whatever the render answered, using the size RenderPagePicture reported.
    WriteHtmlThumbnailCell(&page, name, name, w, h);
    // Progress advances one layer per filled dot.
    context->progress->layersDone += 1;
    if (pictures != nullptr) *pictures += 1;
  }
  WriteHtmlPageEnd(&page);
  return ClosePage(&write);
}

// Hands the path to the system shell and answers its success.
bool OpenFileInShell(const char* path) { return OsOpenInShell(path); }
