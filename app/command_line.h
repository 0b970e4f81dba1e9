// The orbalix program's command line, parsed once into a ProgramCommand for
// every command, and what the commands share: the exit codes and messages,
// the options that every command that renders takes (--size, --threads,
// --memory-budget, --overwrite), the checks that keep a run from replacing a
// file the user did not offer, and the layout of help lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/image_files.h"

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
  bool quiet = false;        // --quiet, -q: no line on success
};
// "orbalix: LINE" on stderr, the line that names what a command wrote when
// it succeeded ("wrote out.png (1024 x 512 pixels)"), unless --quiet.
void ReportSuccess(const RunOptions& options, const std::string& line);
// Whether the option takes a value (all but --overwrite and --quiet).
bool IsRunOption(const std::string& name, bool* takesValue);
// Takes the value of the run option `name`: empty, or the usage error of a bad value.
std::string ParseRunOption(const std::string& name, const std::string& value, RunOptions* options);
// The most pixels per inch --resolution takes (a JPEG holds 16 bits).
constexpr int32_t kMaxResolution = 65535;

// The help lines of the run options.
void PrintRunOptionsHelp();

enum class CommandVerb { Render, Export, List, Help, Version };
enum class ExportTarget { Psd, Cube, Faces, FaceMap, Jpeg, Obj, Brick, Dots, Presets, ConvertPresets };

// The word that names the export target on the command line ("facemap").
const char* ExportTargetName(ExportTarget target);

// The command line, parsed: the command and what its words and options ask.
struct ProgramCommand {
  CommandVerb verb = CommandVerb::Help;
  ExportTarget target = ExportTarget::Psd;  // export: what it writes
  SettingKind listed = SettingKind::Input;  // list: what it lists
  std::string pattern;                      // list: the names it keeps, or empty
  std::string inPath;
  std::string outPath;
  int32_t width = 0;  // --size; 0: the size of IN
  int32_t height = 0;
  int32_t depth = 0;  // export --depth; 0: the depth of IN
  std::vector<SettingValue> settings;
  std::string settingsFile;                        // --settings
  std::string saveSettingsFile;                    // render --save-settings
  std::optional<TiffCompression> tiffCompression;  // render --tiff-compression
  std::optional<int32_t> jpegQuality;              // render --quality
  std::optional<int32_t> resolution;               // render --resolution, pixels per inch
  std::vector<std::string> dotFiles;               // export dots: the settings of dot 1, 2, ...
  RunOptions run;                                  // --memory-budget, --threads, --overwrite
};

// Parses the arguments after the program's name: 0, or the exit code of the
// usage error it reported. --help and --version anywhere before "--" ask
// for the help or the version whatever else the line holds.
int ParseCommandLine(const std::vector<std::string>& args, ProgramCommand* command);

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
