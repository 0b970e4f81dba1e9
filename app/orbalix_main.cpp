// The orbalix program: runs the filter on image files.
//
//   orbalix render IN OUT [options]
//   orbalix export KIND IN OUT [options]
//   orbalix list inputs|outputs|glue [PATTERN]
//   orbalix --help
//   orbalix --version
#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/command_line.h"
#include "app/cropped_panorama.h"
#include "app/export_command.h"
#include "app/filter_run.h"
#include "app/image_files.h"
#include "app/memory_budget.h"
#include "app/output_files.h"
#include "app/projection_words.h"
#include "app/run_checks.h"
#include "app/run_signals.h"
#include "app/settings_file_io.h"
#include "app/sized_render.h"
#include "app/terminal_progress.h"
#include "projection/names.h"
#include "projection/output_table.h"
#include "render/worker_pool.h"
#include "settings/settings_defaults.h"

namespace {

// The width of the kind column of the list of outputs ("layout").
constexpr size_t kKindColumnWidth = 6;

const char* ValueHint(const SettingOption& option) {
  if (option.valueHint != nullptr) return option.valueHint;
  switch (option.kind) {
    case SettingKind::Input:
    case SettingKind::Output:
    case SettingKind::Glue: return "NAME|N";
    case SettingKind::Grid: return "SPACING";
    case SettingKind::Angle: return "DEGREES";
    case SettingKind::Integer: return "N";
    case SettingKind::Boolean: return "on|off";
    case SettingKind::Colour: return "R,G,B";
    case SettingKind::BrickColours: return "NAMES";
  }
  return "VALUE";
}

// The common jobs, shown at the end of --help (README.md shows the same).
struct HelpExample {
  const char* job;      // what the command makes
  const char* command;  // on one line; the help breaks it where it is too long
};
constexpr HelpExample kHelpExamples[] = {
    {"A view 75 degrees high, its centre 40 degrees east and 20 degrees up, as a JPEG of quality 85:",
     "orbalix render pano.jpg view.jpg --output rectilinear --fov 75 --longitude 40 --latitude 20 --size 1600x900 "
     "--quality 85"},
    {"A little planet: the stereographic output, looking straight down:",
     "orbalix render pano.jpg planet.jpg --output stereographic --latitude -90 --size 2000x2000"},
    {"A net to cut out and glue, on an A4 page at 300 pixels an inch (print it at its own resolution, or at 100%, "
     "and it fills the page):",
     "orbalix render pano.jpg net.png --output icosahedron --size 3508x2480 --resolution 300"},
    {"A cube map: six PSD documents of 1024 x 1024 pixels in the folder cube:",
     "orbalix export cube pano.jpg cube --cube-side 1024"},
    {"A world map in the Mollweide projection:",
     "orbalix render pano.jpg world.png --output Mollweide --size 2048x1024"},
    {"A model for a 3D viewer: globe.obj, globe.mtl, globe.stl and their texture globe.jpg of 2048 x 2048 pixels:",
     "orbalix export obj pano.jpg globe.obj --output icosahedron --tabs 0 --face-size 2048"},
};

// Which way the view's angles turn it.
void PrintTurningHelp() {
  std::printf("\nTurning the view:\n");
  PrintHelpParagraph(
      "--longitude and --latitude name the point of the sphere that the centre of OUT shows, in degrees east and "
      "north of the centre of an equirectangular IN: --longitude 90 looks a quarter turn to the right (the picture "
      "moves left), --latitude 30 looks up (the picture moves down) and --latitude -90 straight down. --spin then "
      "turns the picture about the centre of OUT, clockwise for a positive value.",
      2);
}

// What --fov spans, and on which outputs (README.md shows the same list).
void PrintFieldOfViewHelp() {
  std::printf("\nField of view:\n");
  PrintHelpParagraph(
      "--fov is an angle in degrees; what it spans depends on the output. On views such as rectilinear it is the "
      "angle that OUT spans across its shorter side: --fov 90 --size 1600x900 spans 90 degrees from top to bottom "
      "and about 121 from side to side (nona's field of view and v360's h_fov are taken across the width). "
      "--fov 0 is refused on the views and the scaled outputs, which would draw one colour, and --fov 180 on "
      "those drawn as flat views (rectilinear, shift lens, the sheets of views, swoop, Panini), whose edges would "
      "lie at infinity; stereographic draws wider views. By what --fov does, the outputs are:",
      2);
  for (const std::string& line : FieldOfViewListLines()) std::printf("%s\n", line.c_str());
}

// What fills OUT where the projection or IN gives it no picture.
void PrintNoPictureHelp() {
  std::printf("\nWhere OUT shows no picture:\n");
  PrintHelpParagraph(
      "Outside the shape of the projection (around the oval of Mollweide, between the faces of a net) OUT takes the "
      "--backdrop colour. Where IN has no picture of the sphere (an IN that covers only part of it, such as circular "
      "180 or half-equi) OUT takes the mid colour, halfway between --tab-colour and --backdrop (235,214,238 by "
      "default, a pale lilac). A render of an IN that has alpha leaves both transparent instead while "
      "--transparent-gaps is on, as it is by default (a JPEG OUT has no alpha and shows them black). The "
      "documents of the exports leave both transparent unless --transparent-gaps is off; export jpeg shows them "
      "white.",
      2);
}

// The words users say for projections, the kinds of the outputs, and
// partial panoramas.
void PrintProjectionsHelp() {
  std::printf("\nProjections:\n");
  PrintHelpParagraph(
      "Projections and glue modes are given by name (case does not matter; quote names with spaces), by the name "
      "recorded actions show, or by number; 'orbalix list inputs|outputs|glue' lists them, and with a PATTERN only "
      "the names that hold it (or match it, with the wildcards * ? [...]). --output and --input also take these "
      "words:",
      2);
  PrintProjectionWordsHelp();
  PrintHelpParagraph(
      "'orbalix list outputs' says what kind each output is: map (the whole sphere on the plane), view, views (a "
      "sheet of views), globe, gores, net (the net of a solid, which export faces, facemap and obj take), layout "
      "(faces laid flat that fold to no solid) or brick. A PATTERN that is a kind lists the outputs of that kind: "
      "'orbalix list outputs net'.",
      2);
  std::printf("\nPartial panoramas:\n");
  PrintHelpParagraph(
      "An equirectangular IN is stretched over the whole sphere, and one that is not twice as wide as high is "
      "warned of on stderr. Where its XMP panorama description (GPano, as phones and cameras write it) gives the "
      "cropped area of a partial panorama, IN is placed there in the whole panorama instead, and the rest of the "
      "sphere is left as where IN has no picture (see above); OUT is then as large as the whole panorama unless "
      "--size says otherwise.",
      2);
}

void PrintExamplesHelp() {
  std::printf("\nExamples:\n");
  for (const HelpExample& example : kHelpExamples) {
    PrintHelpParagraph(example.job, 2);
    PrintHelpCommand(example.command, 4);
  }
}

void PrintHelp() {
  std::printf(
      "Usage: orbalix render IN OUT [OPTION]...\n"
      "  or:  orbalix export KIND IN OUT [OPTION]...  (KIND: see Export below)\n"
      "  or:  orbalix export presets FOLDER PAGE.html\n"
      "  or:  orbalix list inputs|outputs|glue [PATTERN]\n"
      "  or:  orbalix --version\n"
      "Reproject the spherical panorama in the image file IN and write it to OUT.\n"
      "\n"
      "IN is a PNG, JPEG or TIFF file: grey or RGB, with or without alpha, at 8 or\n"
      "16 bits a channel, or 32-bit float TIFF. OUT is written in the format that its\n"
      "extension names (.png, .jpg/.jpeg, .tif/.tiff) at the depth of IN where the\n"
      "format allows, with the colour profile, EXIF and XMP data and resolution of\n"
      "IN (--resolution gives another). OUT is as large as IN unless --size asks\n"
      "for another size; unset settings have the filter's defaults. OUT and the\n"
      "saved settings file may not be IN or the settings file the run reads (under\n"
      "any name or link), and an existing OUT is only replaced with --overwrite.\n"
      "\n"
      "Options:\n");
  PrintHelpLine("--size WxH", "render OUT at W x H pixels, 1 to " + std::to_string(kLargestDocumentSide) +
                                  " a side (default: the size of IN); the panorama is sampled from IN at its full "
                                  "resolution, and the glue modes blend onto IN resampled to W x H");
  PrintHelpLine("--settings FILE.q2q",
                "start from the settings of a settings file, whose values must lie in the ranges of the setting "
                "options below (a value out of range is a usage error); the options then replace single "
                "settings");
  PrintHelpLine("--save-settings FILE.q2q", "save the settings of the run, with a thumbnail");
  PrintHelpLine("--tiff-compression deflate|none",
                "how a TIFF OUT stores its pixels: deflate (the default) or none, for a file that is larger but "
                "written sooner");
  PrintHelpLine("--resolution N", "write OUT with a resolution of N pixels per inch (1 to " +
                                      std::to_string(kMaxResolution) +
                                      "), so that it prints at its size: 3508 x 2480 pixels at 300 fill an A4 page "
                                      "(default: the resolution of IN, if it has one)");
  PrintHelpLine("--quality N", "the quality of a JPEG OUT, " + std::to_string(kLowestJpegQuality) +
                                   " (the smallest file) to " + std::to_string(kHighestJpegQuality) +
                                   " (the most detail), on the IJG scale of cjpeg, ImageMagick and other JPEG tools "
                                   "(default " + std::to_string(kDefaultJpegQuality) +
                                   "); the colours are kept at half the resolution (4:2:0) at every quality");
  PrintRunOptionsHelp();
  for (const SettingOption& option : SettingOptions())
    PrintHelpLine(std::string("--") + option.name + " " + ValueHint(option), SettingHelp(option));
  PrintHelpLine("-h, --help", "show this help and exit");
  PrintHelpLine("--version", "show the program's version and exit");
  PrintTurningHelp();
  PrintFieldOfViewHelp();
  PrintNoPictureHelp();
  PrintProjectionsHelp();
  std::printf(
      "\n"
      "A progress bar is drawn when stderr is a terminal; on success each command\n"
      "ends with one line on stderr that names what it wrote (none with --quiet).\n"
      "Ctrl-C or SIGTERM stops the run within a moment and leaves OUT, the settings\n"
      "file and their folders as they were; a second one stops it at once. OUT and\n"
      "the settings file are replaced together and only when the whole run\n"
      "succeeded; when a run is killed while it replaces them, the next run in\n"
      "their folder finishes or undoes that first, and says so (a file changed\n"
      "since stays, its older file kept beside it as NAME (older).EXT). While\n"
      "another run puts its files in place in a folder, a run that writes there\n"
      "waits up to ten seconds, then gives up and writes nothing (exit status 2).\n"
      "\n"
      "Exit status: 0 on success, 1 when the run fails (IN cannot be read, ...), 2\n"
      "for a usage error (an option or its value, OUT, settings that the output\n"
      "cannot draw) or a folder kept busy by another run, 130 when stopped by\n"
      "Ctrl-C, 143 by SIGTERM.\n");
  std::printf("\n%s", ExportCommandHelp());
  PrintExamplesHelp();
}

void PrintVersion() {
  std::printf("orbalix %s (Orbalix 2)\n", ORBALIX_VERSION);
  std::printf("settings files of version %d; %s\n", int(kSettingsVersion), ImageLibraryVersions().c_str());
}

std::string Lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Case-insensitive: a pattern with wildcards matches the whole name, any
// other pattern any part of it.
bool NameMatches(const std::string& name, const std::string& pattern) {
  if (pattern.find_first_of("*?[") != std::string::npos)
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  return Lowered(name).find(Lowered(pattern)) != std::string::npos;
}

// The word that names the list on the command line.
std::string ListedWord(SettingKind kind) {
  return kind == SettingKind::Input ? "inputs" : (kind == SettingKind::Output ? "outputs" : "glue");
}

// The kind of an output as the list's column shows it, padded to the
// column's width; empty for the other lists.
std::string KindColumn(SettingKind listed, int32_t number) {
  if (listed != SettingKind::Output) return "";
  std::string kind = OutputKindName(OutputKindOf(number));
  kind.resize(kKindColumnWidth, ' ');
  return kind + "  ";
}

// Whether the pattern names a kind of output ("net"): the list then holds
// the outputs of that kind.
bool NamesOutputKind(const ProgramCommand& command) {
  if (command.listed != SettingKind::Output || command.pattern.empty()) return false;
  for (int32_t kind = kOutputKindNone + 1; kind <= kOutputKindBrick; ++kind) {
    if (Lowered(command.pattern) == OutputKindName(OutputKind(kind))) return true;
  }
  return false;
}

int ListCommand(const ProgramCommand& command) {
  const std::string& pattern = command.pattern;
  const bool byKind = NamesOutputKind(command);
  int32_t listed = 0;
  for (const NamedChoice& choice : NamedChoices(command.listed)) {
    const std::vector<std::string> words = WordsOfChoice(command.listed, choice.number);
    // The names recorded actions show match too, and the words users say.
    bool matches = pattern.empty() || NameMatches(choice.name, pattern);
    for (const std::string& recorded : choice.recordedNames) matches = matches || NameMatches(recorded, pattern);
    for (const std::string& word : words) matches = matches || NameMatches(word, pattern);
    if (byKind) matches = Lowered(pattern) == OutputKindName(OutputKindOf(choice.number));
    if (!matches) continue;
    std::string line = KindColumn(command.listed, choice.number) + choice.name;
    for (size_t i = 0; i < choice.recordedNames.size(); ++i) {
      line += (i == 0 ? "  (recorded as \"" : ", \"") + choice.recordedNames[i] + "\"";
    }
    if (!choice.recordedNames.empty()) line += ")";
    for (size_t i = 0; i < words.size(); ++i) line += (i == 0 ? "  (also " : ", ") + words[i];
    if (!words.empty()) line += ")";
    std::printf("%5d  %s\n", int(choice.number), line.c_str());
    ++listed;
  }
  if (listed == 0) return Fail(kExitFailure, "no " + ListedWord(command.listed) + " name matches \"" + pattern + "\"");
  return 0;
}

void ProgressSinkOfProgram(int32_t done, int32_t total) { ShowProgress(done, total); }

bool AbortTestOfProgram() { return StopCheckpoint(RunPhase::Render); }

std::string StoppedText(const ProgramCommand& command) {
  std::string what = command.outPath;
  if (!command.saveSettingsFile.empty()) what += " and " + command.saveSettingsFile;
  return "orbalix: cancelled; " + what + (command.saveSettingsFile.empty() ? " was" : " were") + " not written\n";
}

int Stopped(const ProgramCommand& command) {
  CancelStopDeadline();
  std::fputs(StoppedText(command).c_str(), stderr);
  return 128 + (StopSignal() != 0 ? StopSignal() : SIGINT);
}

// The sizes of a run: the document the filter runs on and OUT.
struct RunShape {
  int64_t documentWidth, documentHeight;
  int64_t outputWidth, outputHeight;
  bool ownOutputSize() const { return outputWidth != documentWidth || outputHeight != documentHeight; }
};

// The document is IN itself; only an IN with a side beyond the host's limit
// is resampled to the largest document of its proportions first. OUT has
// the size --size asks for, else IN's.
RunShape ShapeOfRun(const ProgramCommand& command, int64_t inWidth, int64_t inHeight) {
  RunShape shape{inWidth, inHeight, command.width > 0 ? command.width : inWidth,
                 command.height > 0 ? command.height : inHeight};
  const int64_t longest = std::max(inWidth, inHeight);
  if (command.width > 0 && longest > kLargestDocumentSide) {
    const double scale = double(kLargestDocumentSide) / double(longest);
    shape.documentWidth = std::clamp<int64_t>(std::llround(double(inWidth) * scale), 1, kLargestDocumentSide);
    shape.documentHeight = std::clamp<int64_t>(std::llround(double(inHeight) * scale), 1, kLargestDocumentSide);
  }
  return shape;
}

// Refuses a header the run cannot take: a document side beyond the host's
// limit (without --size), or more memory than the budget.
bool AcceptSource(const ProgramCommand& command, int64_t budget, const ImageHeader& header, std::string* error) {
  if (command.width == 0 && (header.width > kLargestDocumentSide || header.height > kLargestDocumentSide)) {
    *error = command.inPath + ": the document is " + std::to_string(header.width) + " x " +
             std::to_string(header.height) + " pixels; a side may be at most " + std::to_string(kLargestDocumentSide) +
             " (render a smaller OUT with --size)";
    return false;
  }
  const RunShape shape = ShapeOfRun(command, header.width, header.height);
  const RunMemory need = NeedAtFittedThreads(header, command.run.threads == 0, budget, shape.documentWidth,
                                             shape.documentHeight, shape.outputWidth, shape.outputHeight);
  if (need.bytes <= budget) return true;
  *error = command.inPath + ": the image is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
           " pixels (" + std::to_string(header.channels) + " channels of " + std::to_string(header.bitsPerChannel) +
           " bits); " + need.phase + " would need about " + ByteSizeText(need.bytes) + ", more than the memory budget of " +
           ByteSizeText(budget) + " (raise it with --memory-budget)";
  return false;
}

// Writes the outputs to their new files and puts them in place together.
int WriteOutputs(const ProgramCommand& command, const ImageFile& image, const ParameterBlock& settingsUsed) {
  std::string error;
  PendingOutputs outputs;
  auto fail = [&](int code) {
    DiscardOutputs(&outputs);
    if (!ExportInputRefusal().empty()) return OutputWasInput();
    return code == 0 ? Stopped(command) : Fail(code == kExitFailure ? OutputFailureCode() : code, error);
  };
  int imageFd = -1, settingsFd = -1;
  if (!BeginOutput(&outputs, command.outPath, &imageFd, &error)) return fail(kExitFailure);
  WriteOptions options;
  options.stop = [] { return StopCheckpoint(RunPhase::Write); };
  options.tiffCompression = command.tiffCompression.value_or(TiffCompression::Deflate);
  options.jpegQuality = command.jpegQuality.value_or(kDefaultJpegQuality);
  options.note = [&](const std::string& note) {
    std::fprintf(stderr, "orbalix: %s: %s\n", command.outPath.c_str(), note.c_str());
  };
  options.panorama = OutputPanoramaOf(settingsUsed, image.width, image.height);
  const IoResult written = WriteImage(imageFd, FormatFromPath(command.outPath), command.outPath, image, options, &error);
  if (written == IoResult::Stopped) return fail(0);
  if (written != IoResult::Ok || !FinishOutput(&outputs, imageFd, command.outPath, &error)) return fail(kExitFailure);
  if (!command.saveSettingsFile.empty()) {
    if (!BeginOutput(&outputs, command.saveSettingsFile, &settingsFd, &error)) return fail(kExitFailure);
    if (!WriteSettingsWithThumbnail(settingsFd, command.saveSettingsFile, settingsUsed, image, &error, options.stop))
      return fail(StopRequested() ? 0 : kExitFailure);
    if (!FinishOutput(&outputs, settingsFd, command.saveSettingsFile, &error)) return fail(kExitFailure);
  }
  // The commit holds the stop signals until the program ends: the run is
  // either stopped before the outputs move, or complete.
  bool stopped = false;
  if (!CommitOutputs(&outputs, &stopped, &error)) {
    if (!ExportInputRefusal().empty()) return OutputWasInput();
    return stopped ? Stopped(command) : Fail(OutputFailureCode(), error);
  }
  ReportSuccess(command.run, "wrote " + command.outPath + " (" + std::to_string(image.width) + " x " +
                                 std::to_string(image.height) + " pixels)" +
                                 (command.saveSettingsFile.empty() ? "" : " and " + command.saveSettingsFile));
  return 0;
}

// The checks made before any work: IN, the output's format, the files the
// run may replace, the folders it writes in, the settings file it reads and
// the settings the run resolves to (into *settings).
int CheckRenderFiles(const ProgramCommand& command, ParameterBlock* settings) {
  std::string problem = UnreadableInput(command.inPath);
  if (!problem.empty()) return Fail(kExitFailure, problem);
  problem = FolderAsOutput(command.outPath);
  if (!problem.empty()) return UsageError(problem);
  if (FormatFromPath(command.outPath) == ImageFormat::Unknown)
    return UsageError(command.outPath + ": unknown output format (use .png, .jpg, .jpeg, .tif or .tiff)");
  if (command.tiffCompression && FormatFromPath(command.outPath) != ImageFormat::Tiff)
    return UsageError("--tiff-compression: " + command.outPath + " is not a TIFF file (.tif or .tiff)");
  if (command.jpegQuality && FormatFromPath(command.outPath) != ImageFormat::Jpeg)
    return UsageError("--quality: " + command.outPath + " is not a JPEG file (.jpg or .jpeg)");
  // A commit of an earlier run that was killed is made whole first: the
  // checks below then see the files it had moved aside.
  std::vector<std::string> folders = {FolderOfPath(command.outPath)};
  if (!command.saveSettingsFile.empty()) folders.push_back(FolderOfPath(command.saveSettingsFile));
  if (const int code = RecoverInterruptedCommitsIn(folders)) return code;
  std::string refusal = ReplaceRefusal(command.inPath, command.outPath, command.run.overwrite);
  if (!refusal.empty()) return UsageError(refusal);
  if (!command.saveSettingsFile.empty()) {
    if (SameFile(command.saveSettingsFile, command.outPath) || SameFile(command.saveSettingsFile, command.inPath))
      return UsageError("--save-settings: " + command.saveSettingsFile + " is the " +
                        (SameFile(command.saveSettingsFile, command.inPath) ? "input" : "output") +
                        " image; name another file for the settings");
    refusal = ReplaceRefusal(command.inPath, command.saveSettingsFile, command.run.overwrite, "the settings file");
    if (!refusal.empty()) return UsageError(refusal);
  }
  // The settings file the run reads is an input as well.
  for (const std::string& output : {command.outPath, command.saveSettingsFile}) {
    if (!command.settingsFile.empty() && !output.empty() && SameFile(command.settingsFile, output))
      return UsageError("the output " + output + " is the settings file " +
                        (output == command.settingsFile ? "" : command.settingsFile + " ") +
                        "that the run reads; name another file");
  }
  std::string error;
  if (!CheckOutputTarget(command.outPath, &error)) return Fail(kExitFailure, error);
  if (!command.saveSettingsFile.empty() && !CheckOutputTarget(command.saveSettingsFile, &error))
    return Fail(kExitFailure, error);
  if (!command.settingsFile.empty()) {
    if (const int code = CheckSettingsFileBeforeRun(command.settingsFile)) return code;
  }
  if (!ResolveRunSettings(command, settings, &error)) return Fail(kExitFailure, error);
  problem = FieldOfViewRefusal(*settings, command);
  if (!problem.empty()) return UsageError(problem);
  return 0;
}

// Runs the filter on the document `image` and leaves OUT in it: rendered in
// place at the document's size, or else at the output's size from the whole
// document onto `backdrop`. Answers 0 or the exit code.
int RunFilter(const ProgramCommand& command, ImageFile* image, ImageFile* backdrop, ParameterBlock* settingsUsed) {
  FilterRunSettings settings;
  settings.settings = command.settings;
  settings.settingsFile = command.settingsFile;
  settings.progress = ProgressSinkOfProgram;
  settings.abortTest = AbortTestOfProgram;
  SizedRender sized;
  FilterRunOutcome outcome;
  BeginProgressBar("orbalix");
  bool ok;
  if (!backdrop->pixels.empty()) {
    // The bar follows the rows of OUT alone.
    settings.progress = nullptr;
    sized.backdrop = backdrop;
    ok = RenderImageAtSize(image, settings, &sized, &outcome);
  } else {
    ok = RunFilterOnImage(image, settings, &outcome);
  }
  if (ok && sized.backdrop != nullptr) {
    if (sized.failed && outcome.message.empty())
      outcome.message = sized.outOfMemory ? "not enough memory for the output at " + std::to_string(backdrop->width) +
                                                " x " + std::to_string(backdrop->height) + " pixels"
                                          : "the output could not be rendered at its size";
    ok = sized.rendered;
  }
  EndProgressBar(ok);
  if (outcome.cancelled || sized.cancelled || StopRequested()) return Stopped(command);
  if (!ok) return Fail(kExitFailure, command.inPath + ": " + outcome.message + "; " + command.outPath +
                                         " was not written");
  if (sized.backdrop != nullptr) {
    sized.result.metadata = std::move(image->metadata);
    *image = std::move(sized.result);
  }
  *settingsUsed = outcome.settingsUsed;
  return 0;
}

int RenderCommandRun(const ProgramCommand& command) {
  ParameterBlock settings{};
  if (const int code = CheckRenderFiles(command, &settings)) return code;
  SetStopReport(StoppedText(command));
  CatchStopSignals();
  LoadStopTestHook();
  SetExportScratchWatch(ProgramScratchWatch());
  // Without --overwrite, a file made at OUT or the settings file while the
  // run lasts is kept: the commit then fails and writes nothing.
  if (!command.run.overwrite) SetExportTargetsToKeep({command.outPath, command.saveSettingsFile});
  // An output that became IN or the settings file while the run lasted is
  // refused at its commit.
  SetExportProtectedInputs({command.inPath, command.settingsFile});
  // The thread count holds for reading and writing the files as for the
  // render; the budget keeps room for the threads' stacks.
  const MemoryLimits limits = ProcessMemoryLimits();
  KeepHeapWithin(limits);
  const RunAllowance allowance = AllowanceOfRun(limits, command.run.threads, command.run.memoryBudget);
  const int64_t budget = allowance.budget;
  SetRenderThreadCount(allowance.threads);

  // One set of helper threads serves the whole run: it decodes the file,
  // converts the source into the filter's tiles, builds its levels and
  // encodes the output (the render keeps a pool of its own).
  ParallelScope helpers(RenderThreadCount());

  // IN is opened once (it may be a pipe); the header is checked before any
  // pixel memory is taken.
  std::string error;
  ImageFile image;
  {
    InputFile input;
    if (!OpenInputFile(command.inPath, budget, &input, &error)) return Fail(kExitFailure, error);
    ReadOptions read;
    read.acceptHeader = [&](const ImageHeader& header, std::string* refusal) {
      return AcceptSource(command, budget, header, refusal);
    };
    read.decoderMemory = budget;
    read.refuseImplausibleSizes = command.run.memoryBudget == 0;
    read.stop = [] { return StopCheckpoint(RunPhase::Decode); };
    read.note = [&](const std::string& note) {
      std::fprintf(stderr, "orbalix: %s: %s\n", command.inPath.c_str(), note.c_str());
    };
    const IoResult result = ReadImage(&input, read, &image, &error);
    if (result == IoResult::Stopped) return Stopped(command);
    if (result != IoResult::Ok) return Fail(kExitFailure, error);
  }
  // A render leaves where IN has no picture transparent only in an IN with alpha.
  const bool transparentGaps = (image.channels == 2 || image.channels == 4) && settings.transparentGaps != 0;
  const WholeAcceptance accept = [&](const ImageHeader& whole, std::string* refusal) {
    return AcceptSource(command, budget, whole, refusal);
  };
  if (!PlaceEquirectangularInput(command.inPath, settings, transparentGaps, accept, &image, &error))
    return Fail(kExitFailure, error);
  // An output of its own size is rendered from the whole source; what the
  // glue modes blend onto is IN resampled to that size.
  const RunShape shape = ShapeOfRun(command, image.width, image.height);
  const auto resampleStop = [] { return StopCheckpoint(RunPhase::Resample); };
  ImageFile backdrop;
  if (shape.ownOutputSize() &&
      ResampleImageInto(image, int32_t(shape.outputWidth), int32_t(shape.outputHeight), resampleStop, &backdrop) ==
          IoResult::Stopped)
    return Stopped(command);
  if ((shape.documentWidth != image.width || shape.documentHeight != image.height) &&
      ResampleImageInPlace(&image, int32_t(shape.documentWidth), int32_t(shape.documentHeight), resampleStop) ==
          IoResult::Stopped)
    return Stopped(command);
  if (!ImageFitsDocument(image, &error)) return Fail(kExitFailure, command.inPath + ": " + error);

  ParameterBlock settingsUsed{};
  if (const int code = RunFilter(command, &image, &backdrop, &settingsUsed)) return code;
  PixelBytes().swap(backdrop.pixels);
  if (command.resolution)
    image.metadata.resolution = Resolution{double(*command.resolution), double(*command.resolution),
                                           ResolutionUnit::Inch};
  return WriteOutputs(command, image, settingsUsed);
}

}  // namespace

int main(int argc, char** argv) {
  ProgramCommand command;
  if (const int code = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &command)) return code;
  LoadFolderWaitTestHook();
  switch (command.verb) {
    case CommandVerb::Help:
      PrintHelp();
      return 0;
    case CommandVerb::Version:
      PrintVersion();
      return 0;
    case CommandVerb::List:
      return ListCommand(command);
    case CommandVerb::Export:
      return ExportCommandMain(command);
    case CommandVerb::Render:
      break;
  }
  try {
    return RenderCommandRun(command);
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "not enough memory; " + command.outPath + " was not written");
  }
}
