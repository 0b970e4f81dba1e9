/*
 * Turns the arguments after the program's name into a ProgramCommand, and holds the console
 * helpers the commands share. ParseCommandLine first scans for --help and --version, then
 * dispatches on the first word to ParseList, ParseExport or ParseRender. The last two pass the
 * remaining words to ParseOptions, which sends each option to ParseRunOption, TakeOwnOption or
 * ParseSettingValue and collects every other word as a path. Each failure goes through UsageError,
 * which prints to stderr and returns kExitUsage, so any nonzero result from a parser is the exit
 * code. The help printers share WrapWords and lay text out within 79 columns.
 */
#include "app/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "app/app_settings.h"
#include "app/filter_run.h"
#include "app/memory_budget.h"
#include "app/output_files.h"
#include "export/metadata_blocks.h"
#include "plugin/globals_record.h"
#include "ui/export_dialogs.h"

namespace {

// PrintHelpLine prints an option in the first 26 columns and wraps its text into the remaining 53
// (79 - 26).
constexpr size_t kHelpLeftColumn = 26;  // the option, then the text from this column
constexpr size_t kHelpWidth = 79;

// A side with more digits than any document reads as this.
constexpr int32_t kHugeSide = 1000000000;

// Accepts only a non-empty run of ASCII digits. Leading zeros do not count toward the 9-digit
// limit, so std::stol never sees a value that overflows int32_t.
bool ParseSide(const std::string& digits, int32_t* side) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // start is the index of the first significant digit, or the length when all digits are zero:
  // "0001920" gives start 3 and four significant digits, so 1920; "12345678901" has eleven and
  // reads as kHugeSide; "000" reads as 0, which ParseSize then refuses.
  const size_t start = std::min(digits.find_first_not_of('0'), digits.size());
  *side = digits.size() - start > 9 ? kHugeSide : int32_t(std::stol("0" + digits));
  return true;
}

// Words of `text` in lines of at most `width` characters.
std::vector<std::string> WrapWords(const std::string& text, size_t width) {
  // Starts with one empty line, so empty text yields a single empty line. A word longer than
  // `width` is never broken; it gets a line of its own.
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // A word moves to a new line only when the current line already holds something. With width
    // 10, "aaaa bbbb cc" gives "aaaa bbbb" (9), then 9 + 1 + 2 = 12 > 10 puts "cc" on the next
    // line.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    // Splits at single spaces only, so two spaces in a row add an empty word and an extra space to
    // the line.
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
    // Unlike WrapWords, empty words are dropped, so runs of spaces collapse.
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Maps an export target's command-line word to its ExportTarget; ParseExport searches it by name
// and ExportTargetName by value.
struct ExportTargetWord {
  const char* name;
  ExportTarget target;
};
constexpr ExportTargetWord kExportTargets[] = {
    {"psd", ExportTarget::Psd},         {"cube", ExportTarget::Cube},   {"faces", ExportTarget::Faces},
    {"facemap", ExportTarget::FaceMap}, {"jpeg", ExportTarget::Jpeg},   {"obj", ExportTarget::Obj},
    {"brick", ExportTarget::Brick},     {"dots", ExportTarget::Dots},   {"presets", ExportTarget::Presets},
    {"convert-presets", ExportTarget::ConvertPresets}};
// The usage errors print this text rather than the table, so a target added to kExportTargets also
// has to be added here.
constexpr const char* kExportTargetList =
    "psd, cube, faces, facemap, jpeg, obj, brick, dots, presets, convert-presets";

// The targets that take --depth (see ExportOptionRefusal).
bool WritesPsdDocuments(ExportTarget target) {
  return target == ExportTarget::Psd || target == ExportTarget::Cube || target == ExportTarget::Faces ||
         target == ExportTarget::FaceMap;
}

// The options of one command or another, beside the setting and run
// options, and the commands that take them.
struct CommandOption {
  const char* name;
  bool render;        // render takes it
  bool export_;       // export takes it (ExportOptionRefusal narrows it to targets)
  const char* owner;  // who takes it, in words, for a command that does not
};
// The render and export flags say which command's ParseOptions accepts the option as its own;
// owner is used only in the message OtherCommandsOption builds when the other command is given it.
constexpr CommandOption kCommandOptions[] = {
    {"size", true, true, "render, export psd and export jpeg"},
    {"settings", true, true, "render and export"},
    {"save-settings", true, false, "render (it saves the settings of the run)"},
    {"tiff-compression", true, false, "render (how a TIFF OUT stores its pixels)"},
    {"quality", true, false, "render (the quality of a JPEG OUT; export jpeg has its own)"},
    {"resolution", true, false, "render (the pixels per inch OUT is printed at)"},
    {"depth", false, true, "export psd, cube, faces and facemap (the depth of the documents)"},
};

// Linear search by exact name without dashes; nullptr when the name is not a command option.
const CommandOption* FindCommandOption(const std::string& name) {
  for (const CommandOption& option : kCommandOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The options of the command's own, beside the setting and run options.
bool IsOwnOption(const ProgramCommand& command, const std::string& name) {
  const CommandOption* option = FindCommandOption(name);
  if (option == nullptr) return false;
  // Any verb other than Export reads the render flag; only render and export reach ParseOptions.
  return command.verb == CommandVerb::Export ? option->export_ : option->render;
}

// Options of the tools panorama users know, and what does their work here.
struct ForeignOption {
  const char* name;     // as given, with its dashes
  const char* instead;  // what to use instead
};
// Matched exactly, dashes included, against the whole argument; single-dash entries come from
// ParseOptions, which passes such an argument unchanged.
constexpr ForeignOption kForeignOptions[] = {
    {"--yaw", "use --longitude (the degrees east that the centre of OUT shows)"},
    {"--pitch", "use --latitude (the degrees north that the centre of OUT shows)"},
    {"--roll", "use --spin (turns the picture about the centre of OUT, in degrees clockwise)"},
    {"--hfov", "use --fov (on views, the angle OUT spans across its shorter side)"},
    {"--vfov", "use --fov (on views, the angle OUT spans across its shorter side)"},
    {"--h_fov", "use --fov (on views, the angle OUT spans across its shorter side)"},
    {"--v_fov", "use --fov (on views, the angle OUT spans across its shorter side)"},
    {"--d_fov", "use --fov (on views, the angle OUT spans across its shorter side)"},
    {"--lat", "use --latitude"},
    {"--lon", "use --longitude"},
    {"--long", "use --longitude"},
    {"--projection", "use --output (the projection to draw; --input gives IN's)"},
    {"--width", "use --size WxH"},
    {"--height", "use --size WxH"},
    {"--density", "use --resolution (pixels per inch)"},
    {"--dpi", "use --resolution (pixels per inch)"},
    {"--force", "use --overwrite (-y)"},
    {"--jobs", "use --threads"},
    {"-j", "use --threads"},
    {"-f", "use --overwrite (-y)"},
    {"-o", "OUT is the word after IN (orbalix render IN OUT); --output names the projection to draw"},
    {"-i", "IN is the word after the command (orbalix render IN OUT); --input names its projection"},
};

// Every option a command of the program takes, with its dashes.
std::vector<std::string> AllOptionNames() {
  // The run options listed here must match IsRunOption, and --help and --version are handled by
  // ParseCommandLine; the list only feeds the suggestions in UnknownOption.
  std::vector<std::string> names = {"--memory-budget", "--threads", "--overwrite", "--quiet", "--help", "--version"};
  for (const CommandOption& option : kCommandOptions) names.push_back(std::string("--") + option.name);
  for (const SettingOption& option : SettingOptions()) names.push_back(std::string("--") + option.name);
  return names;
}

// The message for an option no command takes: what to use instead where
// another tool's option is known, the nearest of ours where one is close.
std::string UnknownOption(const std::string& given) {
  // `given` carries its dashes, so the dashes count toward its length and the distance.
  const std::string message = "unknown option '" + given + "'";
  for (const ForeignOption& foreign : kForeignOptions) {
    if (given == foreign.name) return message + "; " + foreign.instead;
  }
  // A slip of a letter (of two in a longer name) finds the option meant.
  std::string nearest;
  // Only a distance strictly below best is kept: under 8 characters a name at distance 0 or 1
  // qualifies, from 8 up one at distance 2 as well. On a tie the first name in AllOptionNames
  // stays.
  size_t best = given.size() < 8 ? 2 : 3;
  for (const std::string& name : AllOptionNames()) {
    const size_t distance = EditDistance(given, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest.empty() ? message : message + "; did you mean " + nearest + "?";
}

// An option that another command takes: the usage error that says whose it
// is, or empty.
std::string OtherCommandsOption(const ProgramCommand& command, const std::string& targetName,
                                const std::string& name) {
  // Called only after the option is known not to belong to this command, so any command option
  // found here belongs to the other one.
  const CommandOption* option = FindCommandOption(name);
  if (option == nullptr) return {};
  // targetName is empty for render and the target's word for export, as ParseOptions passes it.
  const std::string self = command.verb == CommandVerb::Export ? "export " + targetName : "render";
  return self + " does not take --" + name + ": it is an option of " + option->owner;
}

// An option an export target does not take: the usage error, or empty.
std::string ExportOptionRefusal(const ProgramCommand& command, const std::string& targetName,
                                const std::string& name) {
  // Checks only --size and --depth; every other name, setting options included, passes with an
  // empty result.
  const ExportTarget target = command.target;
  // Cube, faces and facemap get a message naming the option that replaces --size; the general
  // refusal below covers the remaining non-PSD, non-JPEG targets.
  if (name == "size" && target == ExportTarget::Cube) return "export cube takes its side from --cube-side, not --size";
  if (name == "size" && (target == ExportTarget::Faces || target == ExportTarget::FaceMap))
    return "export " + targetName + " takes its size from --face-size, not --size";
  if ((name == "depth" && !WritesPsdDocuments(target)) ||
      (name == "size" && target != ExportTarget::Psd && target != ExportTarget::Jpeg))
    return "export " + targetName + " does not take --" + name;
  return {};
}

// A JPEG quality: a whole number from 1 to 100.
bool ParseJpegQuality(const std::string& text, int32_t* quality) {
  // At most nine digits keeps std::stoi within int32_t, so the range check below sees the true
  // value.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int32_t value = std::stoi(text);
  if (value < kLowestJpegQuality || value > kHighestJpegQuality) return false;
  *quality = value;
  return true;
}

// --size of the command: a render's OUT is a document; an export's PSD
// takes the range of the "PSD with size" dialog, its JPEG the limits of the
// format. Empty, or the usage error.
std::string ParseCommandSize(const std::string& value, ProgramCommand* command) {
  // Every verb but Export reads OUT as a document and bounds each side by kLargestDocumentSide.
  if (command->verb != CommandVerb::Export)
    return ParseSizeOption(value, 1, kLargestDocumentSide, &command->width, &command->height);
  const bool jpeg = command->target == ExportTarget::Jpeg;
  // ExportOptionRefusal already refused --size for every export target but Psd and Jpeg, so the
  // non-JPEG bounds here apply to the PSD.
  const std::string bad = ParseSizeOption(value, jpeg ? 1 : kMinExportSide, jpeg ? INT32_MAX : kMaxExportSide,
                                          &command->width, &command->height);
  if (!bad.empty()) return bad;
  // The product is taken in int64_t because two sides that each pass the side limit can overflow
  // int32_t when multiplied.
  if (jpeg && (command->width > kJpegMaxSide || command->height > kJpegMaxSide ||
               int64_t(command->width) * command->height > kJpegMaxPixels))
    return "--size " + value + ": a JPEG picture may be at most " + std::to_string(kJpegMaxSide) +
           " pixels a side and " + std::to_string(kJpegMaxPixels / 1000000) + " million pixels";
  return {};
}

// The value of one of the command's own options: empty, or the usage error.
std::string TakeOwnOption(const std::string& name, const std::string& value, ProgramCommand* command) {
  // Every name in kCommandOptions is handled here, so only "size" reaches the final
  // ParseCommandSize.
  if (name == "settings" || name == "save-settings") {
    if (value.empty()) return "option '--" + name + "' needs a file name";
    (name == "settings" ? command->settingsFile : command->saveSettingsFile) = value;
    return {};
  }
  if (name == "tiff-compression") {
    if (value != "deflate" && value != "none")
      return "--tiff-compression: expected deflate or none, not \"" + value + "\"";
    command->tiffCompression = value == "none" ? TiffCompression::None : TiffCompression::Deflate;
    return {};
  }
  if (name == "quality") {
    int32_t quality = 0;
    if (!ParseJpegQuality(value, &quality))
      return "--quality: expected a whole number from " + std::to_string(kLowestJpegQuality) + " to " +
             std::to_string(kHighestJpegQuality) + ", not \"" + value + "\"";
    command->jpegQuality = quality;
    return {};
  }
  if (name == "resolution") {
    // As with --quality, the nine-digit limit keeps std::stoi in range before the bounds 1 to
    // kMaxResolution are checked.
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < 1 || std::stoi(value) > kMaxResolution)
      return "--resolution: expected pixels per inch, a whole number from 1 to " + std::to_string(kMaxResolution) +
             ", not \"" + value + "\"";
    command->resolution = std::stoi(value);
    return {};
  }
  if (name == "depth") {
    // Only these three exact strings pass, so std::atoi cannot fail or see stray characters.
    if (value != "8" && value != "16" && value != "32") return "--depth: expected 8, 16 or 32, not \"" + value + "\"";
    command->depth = std::atoi(value.c_str());
    return {};
  }
  return ParseCommandSize(value, command);
}

// The words and options of render or export after the command (and the
// export's target); the words are the paths. Answers 0 or the exit code.
int ParseOptions(const std::vector<std::string>& args, size_t first, const std::string& targetName,
                 ProgramCommand* command, std::vector<std::string>* paths) {
  // Options are applied in the order given: a run or command option given twice keeps its last
  // value, while setting options are all appended to command->settings in order, duplicates
  // included.
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-y") {
      command->run.overwrite = true;
      continue;
    }
    // Every word after "--" is a path, even one that starts with a dash.
    if (arg == "--") {
      for (++i; i < args.size(); ++i) paths->push_back(args[i]);
      break;
    }
    if (arg == "-q") {
      command->run.quiet = true;
      continue;
    }
    // A lone "-" is one character long and becomes a path; any other word starting with a single
    // dash other than -y and -q is refused.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-') return UsageError(UnknownOption(arg));
      paths->push_back(arg);
      continue;
    }
    // Splits at the first '=', so "--settings=a=b.q2q" gives the name "settings" and the value
    // "a=b.q2q".
    std::string name = arg.substr(2), value;
    const size_t equals = name.find('=');
    const bool hasValue = equals != std::string::npos;
    if (hasValue) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const SettingOption* option = FindSettingOption(name);
    bool takesValue = true;
    // IsRunOption sets takesValue for every name, so a setting or command option always takes a
    // value; only --overwrite and --quiet do not.
    const bool runOption = IsRunOption(name, &takesValue);
    const bool own = IsOwnOption(*command, name);
    // A name the command cannot take gets the message that points to the command that does, or
    // else the unknown-option message with its suggestions.
    if (!option && !own && !runOption) {
      const std::string elsewhere = OtherCommandsOption(*command, targetName, name);
      return UsageError(!elsewhere.empty() ? elsewhere : UnknownOption("--" + name));
    }
    // The export refusal comes before the value is read, so "export cube --size" reports the
    // cube's own option rather than a missing value.
    if (command->verb == CommandVerb::Export) {
      const std::string refusal = ExportOptionRefusal(*command, targetName, name);
      if (!refusal.empty()) return UsageError(refusal);
    }
    if (!takesValue && hasValue) return UsageError("option '--" + name + "' takes no value");
    // The next word is taken as the value whatever it holds, even when it starts with "--".
    if (takesValue && !hasValue) {
      if (i + 1 >= args.size()) return UsageError("option '--" + name + "' needs a value");
      value = args[++i];
    }
    std::string error;
    // Run options are tried first, then the command's own, then setting options. `option` is
    // non-null in the last branch because the check above refused names that are none of the
    // three.
    if (runOption) {
      error = ParseRunOption(name, value, &command->run);
    } else if (own) {
      error = TakeOwnOption(name, value, command);
    } else {
      SettingValue setting;
      if (!ParseSettingValue(*option, value, &setting, &error)) return UsageError(error);
      command->settings.push_back(setting);
    }
    if (!error.empty()) return UsageError(error);
  }
  return 0;
}

// "render IN OUT [options]".
int ParseRender(const std::vector<std::string>& args, ProgramCommand* command) {
  std::vector<std::string> paths;
  // Starts at 1 to skip the word "render"; exactly two paths are required, IN then OUT.
  if (const int code = ParseOptions(args, 1, "", command, &paths)) return code;
  if (paths.size() != 2) return UsageError("render takes an input file and an output file");
  command->inPath = paths[0];
  command->outPath = paths[1];
  return 0;
}

// "export KIND IN OUT [options]".
int ParseExport(const std::vector<std::string>& args, ProgramCommand* command) {
  if (args.size() < 2) return UsageError(std::string("export takes one of: ") + kExportTargetList);
  const std::string& targetName = args[1];
  bool known = false;
  // The loop does not stop at a match; the names are distinct, so at most one sets the target.
  for (const ExportTargetWord& t : kExportTargets) {
    if (targetName == t.name) {
      command->target = t.target;
      known = true;
    }
  }
  if (!known)
    return UsageError(std::string("export takes one of: ") + kExportTargetList + " (not '" + targetName + "')");
  std::vector<std::string> paths;
  // Starts at 2, skipping "export" and the target word.
  if (const int code = ParseOptions(args, 2, targetName, command, &paths)) return code;
  // Dots takes IN, the page, then from 1 to kMemoryDotCount settings files: five paths give three
  // dot files, for dots 1 to 3.
  if (command->target == ExportTarget::Dots) {
    // The settings files of the dots follow the page, dot 1 first.
    if (paths.size() < 3)
      return UsageError("export dots takes an input file, a page and the settings files (.q2q) of the dots");
    if (paths.size() > 2 + size_t(kMemoryDotCount))
      return UsageError("export dots takes at most " + std::to_string(kMemoryDotCount) + " settings files");
    command->dotFiles.assign(paths.begin() + 2, paths.end());
    // Trimming to IN and the page lets the common two-path check below pass.
    paths.resize(2);
  }
  if (paths.size() != 2) {
    // For presets, inPath holds the folder and outPath the page.
    if (command->target == ExportTarget::Presets) return UsageError("export presets takes a folder and a page");
    if (command->target == ExportTarget::ConvertPresets)
      return UsageError("export convert-presets takes an input file and a folder");
    return UsageError("export takes an input file and an output");
  }
  command->inPath = paths[0];
  command->outPath = paths[1];
  return 0;
}

// "list inputs|outputs|glue [PATTERN]".
int ParseList(const std::vector<std::string>& args, ProgramCommand* command) {
  // List takes no options: a third word is the pattern even when it starts with dashes.
  if (args.size() < 2 || args.size() > 3)
    return UsageError("list takes one of: inputs, outputs, glue, and a pattern");
  const std::string& what = args[1];
  if (what == "inputs") {
    command->listed = SettingKind::Input;
  } else if (what == "outputs") {
    command->listed = SettingKind::Output;
  } else if (what == "glue") {
    command->listed = SettingKind::Glue;
  } else {
    return UsageError("list takes one of: inputs, outputs, glue (not '" + what + "')");
  }
  // An empty pattern means every name is kept.
  command->pattern = args.size() == 3 ? args[2] : "";
  return 0;
}

}  // namespace

int ParseCommandLine(const std::vector<std::string>& args, ProgramCommand* command) {
  *command = ProgramCommand{};
  // Runs before any verb is parsed, so "render a b --help" gives Help without checking the
  // render's words. The first of --help, -h and --version wins, so "--version --help" gives
  // Version.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      command->verb = arg == "--version" ? CommandVerb::Version : CommandVerb::Help;
      return 0;
    }
  }
  // Reached only after the scan, which an empty list passes at once.
  if (args.empty()) return UsageError("no command given");
  const std::string& verb = args[0];
  if (verb == "list") {
    command->verb = CommandVerb::List;
    return ParseList(args, command);
  }
  if (verb == "export") {
    command->verb = CommandVerb::Export;
    return ParseExport(args, command);
  }
  if (verb == "render") {
    command->verb = CommandVerb::Render;
    return ParseRender(args, command);
  }
  // The words "help" and "version" ignore anything that follows them.
  if (verb == "help" || verb == "version") {
    command->verb = verb == "version" ? CommandVerb::Version : CommandVerb::Help;
    return 0;
  }
  return UsageError("unknown command '" + verb + "' (render, export, list, --help or --version)");
}

// Returns an empty string for a target missing from kExportTargets.
const char* ExportTargetName(ExportTarget target) {
  for (const ExportTargetWord& t : kExportTargets) {
    if (t.target == target) return t.name;
  }
  return "";
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "orbalix: %s\n", message.c_str());
  return code;
}

// Prints nothing under --quiet or -q; Fail and UsageError always print.
void ReportSuccess(const RunOptions& options, const std::string& line) {
  if (!options.quiet) std::fprintf(stderr, "orbalix: %s\n", line.c_str());
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "orbalix: %s\nTry 'orbalix --help' for more information.\n", message.c_str());
  return kExitUsage;
}

bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
  // Splits at the first 'x' or 'X': "1920x1080x5" leaves "1080x5" for the height, which ParseSide
  // refuses.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int32_t w = 0, h = 0;
  // A side of 0 parses but is refused here, so every size that passes has both sides at least 1.
  if (!ParseSide(text.substr(0, x), &w) || !ParseSide(text.substr(x + 1), &h) || w < 1 || h < 1) return false;
  *width = w;
  *height = h;
  return true;
}

// The two messages tell a malformed size from one that parses but falls outside smallest to
// largest; a side of kHugeSide lands in the second whenever largest is smaller.
std::string ParseSizeOption(const std::string& text, int32_t smallest, int32_t largest, int32_t* width,
                            int32_t* height) {
  const std::string range = "from " + std::to_string(smallest) + " to " + std::to_string(largest);
  if (!ParseSize(text, width, height))
    return "--size: expected WxH with positive whole numbers (each side " + range + "), not \"" + text + "\"";
  if (*width >= smallest && *height >= smallest && *width <= largest && *height <= largest) return {};
  return "--size " + text + ": each side must be " + range + " pixels";
}

// takesValue is set before membership is known, and ParseOptions relies on it for every name, not
// only run options.
bool IsRunOption(const std::string& name, bool* takesValue) {
  *takesValue = name != "overwrite" && name != "quiet";
  return name == "memory-budget" || name == "threads" || name == "overwrite" || name == "quiet";
}

std::string ParseRunOption(const std::string& name, const std::string& value, RunOptions* options) {
  if (name == "overwrite") {
    options->overwrite = true;
  } else if (name == "quiet") {
    options->quiet = true;
  } else if (name == "memory-budget") {
    // ParseByteSize decides what a byte size may hold; only its failure is turned into the message
    // here.
    if (!ParseByteSize(value, &options->memoryBudget))
      return "--memory-budget: expected a size such as 800M or 16G, not \"" + value + "\"";
  } else if (name == "threads") {
    // Four digits at most keeps std::stoi in range; the value must then lie from 1 to kMaxThreads
    // (256).
    if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < 1 || std::stoi(value) > kMaxThreads)
      return "--threads: expected a whole number from 1 to " + std::to_string(kMaxThreads) + ", not \"" + value +
             "\"";
    options->threads = std::stoi(value);
  }
  // A name that is not a run option changes nothing and reports no error.
  return {};
}

// Each line goes through PrintHelpLine, so it keeps the help layout.
void PrintRunOptionsHelp() {
  PrintHelpLine("--memory-budget SIZE",
                "the memory the run may take, such as 800M or 16G (default: half of this machine's memory, or "
                "less under the process's address-space or control-group limit)");
  PrintHelpLine("--threads N", "render on N threads, 1 to " + std::to_string(kMaxThreads) +
                                   " (default: one per core; 1 renders on the program's own thread only); "
                                   "the result is the same for any count");
  PrintHelpLine("-y, --overwrite", "replace files that exist (default: an existing output is an error)");
  PrintHelpLine("-q, --quiet", "print no line on success (default: one line on stderr that names what was "
                               "written)");
}

std::string ReplaceRefusal(const std::string& input, const std::string& target, bool overwrite, const char* what) {
  // Checked before --overwrite is consulted: even -y cannot make the input its own output.
  if (SameFile(input, target))
    return std::string(what) + " " + target + " is the input file; name another file";
  struct stat st;
  // lstat looks at the name itself, so a symbolic link counts as existing even when it points
  // nowhere; a missing file and a directory of that name both pass.
  if (!overwrite && lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return std::string(what) + " " + target + " exists; add --overwrite (-y) to replace it";
  return {};
}

void PrintHelpLine(const std::string& left, const std::string& text) {
  // The text column is 53 wide (79 - 26).
  const std::vector<std::string> lines = WrapWords(text, kHelpWidth - kHelpLeftColumn);
  // The option gets its own line when two spaces of indent, the option and one space of gap pass
  // column 26, that is when it is longer than 23 characters; "--memory-budget SIZE" (20) stays
  // beside its text.
  const bool ownLine = 2 + left.size() + 1 > kHelpLeftColumn;
  if (ownLine) std::printf("  %s\n", left.c_str());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string head = i == 0 && !ownLine ? "  " + left : "";
    // %-*s pads the head to 26 columns; continuation lines pad an empty head, so the text lines up
    // below the first.
    std::printf("%-*s%s\n", int(kHelpLeftColumn), head.c_str(), lines[i].c_str());
  }
}

// Wraps to 79 minus the indent, then indents each line, so a line with its indent stays within 79
// columns.
std::vector<std::string> HelpParagraphLines(const std::string& text, size_t indent) {
  std::vector<std::string> lines;
  for (const std::string& line : WrapWords(text, kHelpWidth - indent)) lines.push_back(std::string(indent, ' ') + line);
  return lines;
}

void PrintHelpParagraph(const std::string& text, size_t indent) {
  for (const std::string& line : HelpParagraphLines(text, indent)) std::printf("%s\n", line.c_str());
}

// Each name is one unit with its comma attached, so a comma never starts a line. An empty list
// yields a single line of indent only.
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
    // A word joins the option before it only when that option has no value yet and the word does
    // not start with "--": "in.jpg out.png --size 800x400 --fov 90" gives in.jpg, out.png, "--size
    // 800x400" and "--fov 90".
    const bool value = !units.empty() && units.back().rfind("--", 0) == 0 &&
                       units.back().find(' ') == std::string::npos && word.rfind("--", 0) != 0;
    if (value) {
      units.back() += " " + word;
    } else {
      units.push_back(word);
    }
  }
  // Leaves room for the deeper indent of continuation lines and the " \" that ends them, so no
  // printed line passes column 79.
  const size_t width = kHelpWidth - indent - kContinuationIndent - kContinuationMark;
  std::vector<std::string> lines(1);
  for (const std::string& unit : units) {
    if (!lines.back().empty() && lines.back().size() + 1 + unit.size() > width) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + unit;
  }
  // The first line starts `indent` spaces in and the rest two more. Every line but the last ends
  // with " \", as a shell continues a command.
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = indent + (i == 0 ? 0 : kContinuationIndent);
    std::printf("%*s%s%s\n", int(at), "", lines[i].c_str(), i + 1 < lines.size() ? " \\" : "");
  }
}
