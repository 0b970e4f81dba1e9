#include "app/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/memory_budget.h"
#include "app/output_files.h"

namespace {

constexpr size_t kHelpLeftColumn = 26;  // the option, then the text from this column
constexpr size_t kHelpWidth = 79;

// A side with more digits than any document reads as this.
constexpr int32_t kHugeSide = 1000000000;

bool ParseSide(const std::string& digits, int32_t* side) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const size_t start = std::min(digits.find_first_not_of('0'), digits.size());
  *side = digits.size() - start > 9 ? kHugeSide : int32_t(std::stol("0" + digits));
  return true;
}

// Words of `text` in lines of at most `width` characters.
std::vector<std::string> WrapWords(const std::string& text, size_t width) {
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    at = end + 1;
  }
  return lines;
}

// The words of `text`, split at its spaces.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "orbalix: %s\n", message.c_str());
  return code;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "orbalix: %s\nTry 'orbalix --help' for more information.\n", message.c_str());
  return kExitUsage;
}

bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int32_t w = 0, h = 0;
  if (!ParseSide(text.substr(0, x), &w) || !ParseSide(text.substr(x + 1), &h) || w < 1 || h < 1) return false;
  *width = w;
  *height = h;
  return true;
}

std::string ParseSizeOption(const std::string& text, int32_t smallest, int32_t largest, int32_t* width,
                            int32_t* height) {
  const std::string range = "from " + std::to_string(smallest) + " to " + std::to_string(largest);
  if (!ParseSize(text, width, height))
    return "--size: expected WxH with positive whole numbers (each side " + range + "), not \"" + text + "\"";
  if (*width >= smallest && *height >= smallest && *width <= largest && *height <= largest) return {};
  return "--size " + text + ": each side must be " + range + " pixels";
}

bool IsRunOption(const std::string& name, bool* takesValue) {
  *takesValue = name != "overwrite";
  return name == "memory-budget" || name == "threads" || name == "overwrite";
}

std::string ParseRunOption(const std::string& name, const std::string& value, RunOptions* options) {
  if (name == "overwrite") {
    options->overwrite = true;
  } else if (name == "memory-budget") {
    if (!ParseByteSize(value, &options->memoryBudget))
      return "--memory-budget: expected a size such as 800M or 16G, not \"" + value + "\"";
  } else if (name == "threads") {
    if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < 1 || std::stoi(value) > kMaxThreads)
      return "--threads: expected a whole number from 1 to " + std::to_string(kMaxThreads) + ", not \"" + value +
             "\"";
    options->threads = std::stoi(value);
  }
  return {};
}

void PrintRunOptionsHelp() {
  PrintHelpLine("--memory-budget SIZE",
                "the memory the run may take, such as 800M or 16G (default: half of this machine's memory, or "
                "less under the process's address-space or control-group limit)");
  PrintHelpLine("--threads N", "render on N threads, 1 to " + std::to_string(kMaxThreads) +
                                   " (default: one per core; 1 renders on the program's own thread only); "
                                   "the result is the same for any count");
  PrintHelpLine("-y, --overwrite", "replace files that exist (default: an existing output is an error)");
}

std::string ReplaceRefusal(const std::string& input, const std::string& target, bool overwrite, const char* what) {
  if (SameFile(input, target))
    return std::string(what) + " " + target + " is the input file; name another file";
  struct stat st;
  if (!overwrite && lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return std::string(what) + " " + target + " exists; add --overwrite (-y) to replace it";
  return {};
}

void PrintHelpLine(const std::string& left, const std::string& text) {
  const std::vector<std::string> lines = WrapWords(text, kHelpWidth - kHelpLeftColumn);
  const bool ownLine = 2 + left.size() + 1 > kHelpLeftColumn;
  if (ownLine) std::printf("  %s\n", left.c_str());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string head = i == 0 && !ownLine ? "  " + left : "";
    std::printf("%-*s%s\n", int(kHelpLeftColumn), head.c_str(), lines[i].c_str());
  }
}

std::vector<std::string> HelpParagraphLines(const std::string& text, size_t indent) {
  std::vector<std::string> lines;
  for (const std::string& line : WrapWords(text, kHelpWidth - indent)) lines.push_back(std::string(indent, ' ') + line);
  return lines;
}

void PrintHelpParagraph(const std::string& text, size_t indent) {
  for (const std::string& line : HelpParagraphLines(text, indent)) std::printf("%s\n", line.c_str());
}

std::vector<std::string> HelpListLines(const std::vector<std::string>& names, size_t indent) {
  const size_t width = kHelpWidth - indent;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string unit = names[i] + (i + 1 < names.size() ? "," : "");
    if (!lines.back().empty() && lines.back().size() + 1 + unit.size() > width) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + unit;
  }
  for (std::string& line : lines) line.insert(0, indent, ' ');
  return lines;
}

void PrintHelpCommand(const std::string& command, size_t indent) {
  constexpr size_t kContinuationIndent = 2;  // more than the command's first line
  constexpr size_t kContinuationMark = 2;    // the space and backslash that end a line that goes on
  // An option stays on one line with its value.
  std::vector<std::string> units;
  for (const std::string& word : SplitWords(command)) {
    const bool value = !units.empty() && units.back().rfind("--", 0) == 0 &&
                       units.back().find(' ') == std::string::npos && word.rfind("--", 0) != 0;
    if (value) {
      units.back() += " " + word;
    } else {
      units.push_back(word);
    }
  }
  const size_t width = kHelpWidth - indent - kContinuationIndent - kContinuationMark;
  std::vector<std::string> lines(1);
  for (const std::string& unit : units) {
    if (!lines.back().empty() && lines.back().size() + 1 + unit.size() > width) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + unit;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = indent + (i == 0 ? 0 : kContinuationIndent);
    std::printf("%*s%s%s\n", int(at), "", lines[i].c_str(), i + 1 < lines.size() ? " \\" : "");
  }
}
