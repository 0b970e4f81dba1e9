// What the orbalix program's commands share on their command lines: the exit
// codes and messages, the options that every command that renders takes
// (--size, --threads, --memory-budget, --overwrite), the checks that keep a
// run from replacing a file the user did not offer, and the layout of help
// lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxThreads = 256;

// "orbalix: MESSAGE" on stderr; answers `code`.
int Fail(int code, const std::string& message);
// The same with a pointer to --help; answers kExitUsage.
int UsageError(const std::string& message);

// "WxH" with whole positive numbers. A side too long for any document reads
// as 1000000000, so that the caller refuses it with its own limit.
bool ParseSize(const std::string& text, int32_t* width, int32_t* height);
// Parses --size TEXT whose sides must be from `smallest` to `largest`:
// empty, or the usage error that names the range.
std::string ParseSizeOption(const std::string& text, int32_t smallest, int32_t largest, int32_t* width,
                            int32_t* height);

// The options that the render and the exports take alike.
struct RunOptions {
  int64_t memoryBudget = 0;  // --memory-budget; 0: DefaultMemoryBudget()
  int32_t threads = 0;       // --threads; 0: every core
  bool overwrite = false;    // --overwrite, -y
};
// Whether the option takes a value (all but --overwrite).
bool IsRunOption(const std::string& name, bool* takesValue);
// Takes the value of the run option `name`: empty, or the usage error of a bad value.
std::string ParseRunOption(const std::string& name, const std::string& value, RunOptions* options);
// The help lines of the run options.
void PrintRunOptionsHelp();

// A run may write `target` only when it is not the input and, when a file
// of that name exists, only with --overwrite. Empty when it may; otherwise
// the message (a usage error).
std::string ReplaceRefusal(const std::string& input, const std::string& target, bool overwrite,
                           const char* what = "the output");

// One help line: the option on the left, its text wrapped in a column beside it.
void PrintHelpLine(const std::string& left, const std::string& text);
// A paragraph of help: its words wrapped in lines that start `indent` spaces in.
void PrintHelpParagraph(const std::string& text, size_t indent = 0);
// The lines PrintHelpParagraph prints, without their line ends.
std::vector<std::string> HelpParagraphLines(const std::string& text, size_t indent);
// Names one after another, a comma after each but the last, in lines of help
// that start `indent` spaces in; no name is broken across two lines.
std::vector<std::string> HelpListLines(const std::vector<std::string>& names, size_t indent);
// A command line of an example, `indent` spaces in; where it is too long for
// one line it goes on in the next, as a shell reads it (" \").
void PrintHelpCommand(const std::string& command, size_t indent);
