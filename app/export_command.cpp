// The export command runs the filter on IN up to the point where its render
// would begin, and there runs the export job as the filter's dialog does:
// the export kind and sizes go into the settings, the job renders every
// layer into the export image and writes the documents beside their targets,
// and puts them in place together only when all are complete (a failure
// puts back what was there). Ctrl-C or SIGTERM stops the job; nothing is
// then written and no scratch file stays behind.
#include "app/export_command.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/app_settings.h"
#include "app/command_line.h"
#include "app/cropped_panorama.h"
#include "app/filter_run.h"
#include "app/image_files.h"
#include "app/memory_budget.h"
#include "app/output_files.h"
#include "app/run_checks.h"
#include "app/run_signals.h"
#include "app/settings_file_io.h"
#include "app/terminal_progress.h"
#include "export/brick_exports.h"
#include "export/export_files.h"
#include "export/export_jobs.h"
#include "export/export_passes.h"
#include "export/export_plan.h"
#include "export/geometry_export.h"
#include "export/html_pages.h"
#include "export/metadata_blocks.h"
#include "export/psd_writer.h"
#include "export/thumbnail_pass.h"
#include "host/parameter_block.h"
#include "host/rect_path.h"
#include "plugin/globals_record.h"
#include "plugin/settings_services.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "render/worker_pool.h"
#include "settings/memory_dots.h"
#include "settings/preset_conversion.h"
#include "ui/export_dialogs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCubeMapName = "Cube map.psd";

constexpr const char* kPlanName = "Sphere plan.psd";
constexpr const char* kStatisticsName = "Sphere statistics.html";
constexpr const char* kLDrawName = "LDraw file.ldr";

// What the job needs inside the filter and what it answers.
struct ExportJobContext {
  ExportTarget target = ExportTarget::Psd;
  int32_t kind = ExportPlain;
  std::string folder;   // brick: where the three files go; convert-presets: the folder converted
  std::string written;  // what was written, for the report
  std::string refusal;  // a refusal of the filter's settings, in words
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::string> dotFiles;
  std::vector<std::string> notes;  // lines for stderr, told after the progress bar
  FileSpec fileSpec{};
  uint8_t cancel = 0;
  bool ran = false;
  int16_t result = kExportDone;
};

// 130 after Ctrl-C, 143 after SIGTERM: 128 and the signal that stopped the export.
int CancelledExitCode() { return 128 + (StopSignal() != 0 ? StopSignal() : SIGINT); }

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    const char a = text[text.size() - tail.size() + i];
    if (std::tolower(static_cast<unsigned char>(a)) != tail[i]) return false;
  }
  return true;
}

bool WritesPsdDocuments(ExportTarget target) {
  return target == ExportTarget::Psd || target == ExportTarget::Cube || target == ExportTarget::Faces ||
         target == ExportTarget::FaceMap;
}

// The path the job is given: OUT for a PSD; for a cube map, the name whose
// extension the face suffixes go before (OUT itself when it names a .psd,
// else "Cube map.psd" in the folder OUT, which is made when missing and
// stored in *madeFolder).
bool JobPath(const ProgramCommand& command, std::string* path, std::string* madeFolder, std::string* error) {
  std::string out = command.outPath;
  const bool intoFolder = (command.target == ExportTarget::Cube && !EndsWithNoCase(out, ".psd")) ||
                          command.target == ExportTarget::Brick;
  if (intoFolder) {
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    *path = out + "/" + (command.target == ExportTarget::Brick ? kStatisticsName : kCubeMapName);
  } else {
    *path = out;
  }
  // The faces' names are two characters longer.
  const size_t limit = size_t(kMaxPathLength) - (command.target == ExportTarget::Cube ? 2 : 0);
  if (path->size() > limit) {
    *error = *path + ": the path is longer than " + std::to_string(limit) + " characters";
    return false;
  }
  std::error_code ec;
  if (intoFolder && !fs::is_directory(out, ec)) {
    fs::create_directory(out, ec);
    if (ec) {
      *error = "cannot make the folder " + out + ": " + ec.message();
      return false;
    }
    *madeFolder = out;
  }
  const size_t slash = path->find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path->substr(0, slash));
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write " + *path + ": the folder " + folder + " is missing or not writable";
    if (!madeFolder->empty()) fs::remove(*madeFolder, ec);
    return false;
  }
  return true;
}

// The names the job will write, for the messages.
std::string WrittenNames(const ProgramCommand& command, const std::string& jobPath) {
  if (command.target == ExportTarget::Brick) {
    const std::string folder = jobPath.substr(0, jobPath.find_last_of('/') + 1);
    return "the brick sphere's files in " + folder;
  }
  if (command.target == ExportTarget::Obj) {
    GeometryNames names;
    if (BuildGeometryNames(jobPath.c_str(), &names))
      return jobPath + ", " + names.mtl + ", " + names.stl + " and " + names.jpg;
  }
  if (command.target == ExportTarget::Dots) return jobPath + " and its pictures";
  if (command.target != ExportTarget::Cube) return jobPath;
  const std::string stem = jobPath.substr(0, jobPath.size() - 4);
  const std::string extension = jobPath.substr(jobPath.size() - 4);
  return stem + "_d" + extension + " ... " + stem + "_f" + extension;
}

// Whether the export replaces a file that exists only with --overwrite:
// the documents do; the pages, the brick sphere's files and the converted
// presets replace their own files of an earlier export, as the dialog does.
bool ReplacesOnlyWithOverwrite(ExportTarget target) {
  return WritesPsdDocuments(target) || target == ExportTarget::Jpeg || target == ExportTarget::Obj;
}

// The files the export writes whose names are known before it runs: the
// document or page, the cube's faces, the geometry's four files, the brick
// sphere's three files (all three: a settings file may set its switches).
// The pictures of a page and the converted presets get their names while
// the export runs.
std::vector<std::string> KnownTargets(const ProgramCommand& command, const std::string& jobPath) {
  std::vector<std::string> targets;
  GeometryNames names;
  switch (command.target) {
    case ExportTarget::Psd:
    case ExportTarget::Jpeg:
    case ExportTarget::Faces:
    case ExportTarget::FaceMap:
    case ExportTarget::Dots:
    case ExportTarget::Presets:
      targets.push_back(jobPath);
      break;
    case ExportTarget::Brick: {
      const std::string folder = jobPath.substr(0, jobPath.find_last_of('/') + 1);
      for (const char* name : {kPlanName, kStatisticsName, kLDrawName}) targets.push_back(folder + name);
      break;
    }
    case ExportTarget::Obj:
      if (!BuildGeometryNames(jobPath.c_str(), &names)) {
        targets.push_back(jobPath);
      } else {
        for (const char* name : {names.obj, names.mtl, names.stl, names.jpg}) targets.push_back(name);
      }
      break;
    case ExportTarget::Cube:
      for (int32_t k = 1; k <= kCubeFaceCount; ++k) {
        const size_t stem = jobPath.size() - 4;  // the name before ".psd"
        targets.push_back(jobPath.substr(0, stem) + CubeFaceViewOf(k).suffix + jobPath.substr(stem));
      }
      break;
    default:
      break;
  }
  return targets;
}

// Every file the export reads, which none it writes may be: the settings
// files (--settings, the dots'), and IN or the presets page's presets.
std::vector<std::string> ExportInputs(const ProgramCommand& command) {
  std::vector<std::string> inputs = command.dotFiles;
  if (!command.settingsFile.empty()) inputs.push_back(command.settingsFile);
  if (command.target != ExportTarget::Presets) {
    inputs.push_back(command.inPath);
    return inputs;
  }
  std::error_code ec;
  for (fs::directory_iterator it(command.inPath, ec), end; !ec && it != end; it.increment(ec)) {
    if (EndsWithNoCase(it->path().filename().string(), ".q2q")) inputs.push_back(it->path().string());
  }
  return inputs;
}

// Why the export may not write one of its known targets (it is a file the
// export reads, or it exists and --overwrite was not given); empty when it
// may write them all.
std::string KnownTargetRefusal(const ProgramCommand& command, const std::vector<std::string>& inputs,
                               const std::string& jobPath) {
  const bool overwrite = command.run.overwrite || !ReplacesOnlyWithOverwrite(command.target);
  for (const std::string& target : KnownTargets(command, jobPath)) {
    for (const std::string& input : inputs) {
      if (input == command.inPath || !SameFile(input, target)) continue;
      return "the output " + target + " is " + (input == target ? "a file" : input + ", a file") +
             " that the export reads; name another file";
    }
    const std::string refusal = ReplaceRefusal(command.inPath, target, overwrite);
    if (!refusal.empty()) return refusal;
  }
  return {};
}

// The folders the export writes into: those of its targets and its job's.
// The folder of a page's pictures is found from the page's (never through a
// link that stands there).
std::vector<std::string> FoldersWrittenInto(const ProgramCommand& command, const std::string& jobPath) {
  std::vector<std::string> folders;
  if (command.target == ExportTarget::ConvertPresets) return {jobPath};
  folders.push_back(FolderOfPath(jobPath));
  for (const std::string& target : KnownTargets(command, jobPath)) folders.push_back(FolderOfPath(target));
  return folders;
}

// Why an export's files were not written: the set's own words for a
// failure of its files (the journal that could not be written and why, say),
// the result's for the others.
std::string NotWrittenReason(int16_t result) {
  const bool ofFiles = result == kExportCannotReplace || result == kExportCannotOpen ||
                       result == kExportWriteFailed || result == kExportFolderBusy;
  return ofFiles && !LastExportFailure().empty() ? LastExportFailure() : ExportResultText(result);
}

// A test hook: the environment can ask for a Ctrl-C just before the nth
// abort test, so that the tests stop an export at a known point.
int32_t gInterruptAtAbortTest = 0;
int32_t gAbortTests = 0;

bool AbortTestOfProgram() {
  if (gInterruptAtAbortTest > 0 && ++gAbortTests == gInterruptAtAbortTest) std::raise(SIGINT);
  return StopCheckpoint(RunPhase::Render);
}

void ShowExportProgress(void* /*listener*/, const ExportProgress* progress, int32_t rowsDone, int32_t rows) {
  const int64_t total = int64_t(progress->layerTotal) * rows;
  const int64_t done = int64_t(progress->layersDone) * rows + rowsDone;
  if (total <= 0) return;
  // The bar counts in thousandths of the job.
  ShowProgress(int32_t(done * 1000 / total), 1000);
}

// A JPEG of the current settings at the plan's size.
int16_t RunJpegJob(const ExportContext* context, ExportJobContext* job) {
  ExportFileSet files;
  InitExportFileSet(&files, true);
  int16_t result = RunTextureExportJob(context, job->fileSpec.path, &job->cancel, &files);
  if (result == kExportDone && job->cancel != 0) result = kExportCancelled;
  if (result == kExportDone) {
    result = CommitExportFiles(&files);
  } else {
    DiscardExportFiles(&files);
  }
  return result;
}

int16_t RunBrickJob(const ExportContext* context, ExportJobContext* job) {
  const ParameterBlock* block = context->settings.block;
  if (block->spherePlan == 0 && block->sphereStats == 0 && block->ldraw == 0) {
    job->refusal = "nothing to export: set --sphere-plan, --sphere-stats or --ldraw";
    return kExportKindUnavailable;
  }
  FileSpec plan{}, statistics{}, ldraw{};
  SetFileSpecName(&plan, (job->folder + kPlanName).c_str(), kMaxPathLength);
  SetFileSpecName(&statistics, (job->folder + kStatisticsName).c_str(), kMaxPathLength);
  SetFileSpecName(&ldraw, (job->folder + kLDrawName).c_str(), kMaxPathLength);
  BrickSphereFiles files{block->spherePlan != 0 ? &plan : nullptr, block->sphereStats != 0 ? &statistics : nullptr,
                         block->ldraw != 0 ? &ldraw : nullptr};
  for (const FileSpec* f : {files.plan, files.statistics, files.ldraw}) {
    if (f != nullptr) job->written += (job->written.empty() ? "" : ", ") + std::string(f->path);
  }
  return ExportBrickSphereFiles(context, &files, &job->cancel, true);
}

// The exports drawn from the faces of a net ask for an output that is the
// net of a solid, as the dialog's faces command does.
bool RefusedUnlessNetOfSolid(GlobalsRecord* globals, ExportJobContext* job, const char* target) {
  const int32_t output = GetParameterBlock(globals)->outputProjection;
  if (IsNetOfSolid(SolidExportOutput(output))) return false;
  job->refusal = std::string("export ") + target + " needs an output projection that is the net of a solid; " +
                 ChoiceInWords(SettingKind::Output, output) + " is not";
  return true;
}

// The dots the user named: settings file k becomes memory dot k, as the
// dialog would keep it. The run's own settings are as they were afterwards.
int16_t FillMemoryDots(GlobalsRecord* globals, ExportJobContext* job) {
  ParameterBlock* block = GetParameterBlock(globals);
  const ParameterBlock kept = *block;
  int16_t result = kExportDone;
  for (size_t k = 0; k < job->dotFiles.size() && k < size_t(kMemoryDotCount); ++k) {
    if (LoadSettingsFileInto(job->dotFiles[k], block, &job->refusal) != SettingsFileVerdict::Taken) {
      result = kExportCannotOpen;
      break;
    }
    SaveMemoryDotSettings(globals, int32_t(k));
    globals->workRecord->dotStates[k] = 1;
  }
  *block = kept;
  return result;
}

int16_t RunDotsJob(GlobalsRecord* globals, ExportJobContext* job) {
  int16_t result = FillMemoryDots(globals, job);
  if (result != kExportDone) return result;
  int32_t pictures = 0;
  const ExportContext context = ExportContextOf(globals);
  result = WriteMemoryDotsPage(&context, job->fileSpec.path, &job->cancel, &pictures);
  job->written = job->fileSpec.path + std::string(" with ") + std::to_string(pictures) + " memory dot" +
                 (pictures == 1 ? "" : "s");
  return job->cancel != 0 ? kExportCancelled : result;
}

// FOLDER/NAME as the user named the folder.
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

std::string SkippedLine(const std::string& folder, const SkippedFile& file) {
  return InFolder(folder, file.name) + ": skipped: " + file.reason;
}

std::string Plural(int32_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

bool ThumbnailOfProgram(void* globals, SettingsThumbnail* thumbnail) {
  const ExportContext context = ExportContextOf(static_cast<GlobalsRecord*>(globals));
  return !StopRequested() && RenderSettingsThumbnail(&context, thumbnail);
}

int16_t RunExportTarget(GlobalsRecord* globals, ExportJobContext* job) {
  const ExportContext context = ExportContextOf(globals);
  switch (job->target) {
    case ExportTarget::Psd:
    case ExportTarget::Cube:
      return RunPsdExportJobDiscardingCancelled(&context, &job->fileSpec, &job->cancel);
    case ExportTarget::Faces:
    case ExportTarget::FaceMap:
      if (RefusedUnlessNetOfSolid(globals, job, job->target == ExportTarget::Faces ? "faces" : "facemap"))
        return kExportKindUnavailable;
      return RunPsdExportJobDiscardingCancelled(&context, &job->fileSpec, &job->cancel);
    case ExportTarget::Jpeg:
      return RunJpegJob(&context, job);
    case ExportTarget::Obj: {
      const int32_t output = GetParameterBlock(globals)->outputProjection;
      if (RefusedUnlessNetOfSolid(globals, job, "obj")) return kExportKindUnavailable;
      const int16_t result = ExportPolyhedronGeometry(&context, &job->fileSpec, &job->cancel, true);
      if (result == kExportKindUnavailable)
        job->refusal = "the net of " + ChoiceInWords(SettingKind::Output, output) + " cannot be built in this build";
      return result;
    }
    case ExportTarget::Brick:
      return RunBrickJob(&context, job);
    case ExportTarget::Dots:
      return RunDotsJob(globals, job);
    case ExportTarget::ConvertPresets: {
      PresetConversionReport report{};
      ConvertPresetFolder(globals->filterRecord, &globals->renderer.thumbnailImage, job->folder.c_str(), ThumbnailOfProgram,
                          globals, &report);
      if (!report.listed) {
        job->refusal = "cannot list the folder " + job->folder;
        return kExportCannotOpen;
      }
      for (const SkippedFile& file : report.skipped) job->notes.push_back(SkippedLine(job->folder, file));
      for (const SkippedFile& file : report.failures)
        job->notes.push_back(InFolder(job->folder, file.name) + ": not converted: " + file.reason);
      if (report.cancelled || StopRequested()) return kExportCancelled;
      job->written = job->folder + ": " + Plural(report.converted, "preset") + " converted, " +
                     std::to_string(report.renamed) + " renamed to .q5q, " + std::to_string(report.skipped.size()) +
                     " skipped";
      if (report.failed > 0) {
        job->refusal = Plural(report.failed, "preset") + " could not be converted (the first: " +
                       report.firstFailed + "); no preset was changed";
        return kExportWriteFailed;
      }
      return kExportDone;
    }
    case ExportTarget::Presets:
      break;
  }
  return kExportKindUnavailable;
}

// The export job, where the filter's render would begin.
void RunExportInFilter(GlobalsRecord* globals, void* context) {
  auto* job = static_cast<ExportJobContext*>(context);
  job->ran = true;
  ParameterBlock* block = GetParameterBlock(globals);
  block->exportKind = job->kind;
  if (job->kind == ExportSizedPsd) {
    block->psdWidth = job->width;
    block->psdHeight = job->height;
  }
  SetExportProgressListener(ShowExportProgress, job);
  job->result = RunExportTarget(globals, job);
  SetExportProgressListener(nullptr, nullptr);
}

// Runs the filter on IN and the export job in place of its render.
bool RunExportOnImage(ImageFile* image, const FilterRunSettings& settings, ExportJobContext* job,
                      FilterRunOutcome* outcome) {
  FilterJob filterJob;
  filterJob.run = RunExportInFilter;
  filterJob.context = job;
  return RunFilterJobOnImage(image, settings, filterJob, outcome);
}

// The presets page needs no render: the thumbnails are in the files.
int RunPresetsPage(const ProgramCommand& command) {
  std::error_code ec;
  if (!fs::is_directory(command.inPath, ec)) return Fail(kExitFailure, command.inPath + ": not a folder");
  if (command.outPath.size() > size_t(kMaxPathLength) || command.inPath.size() > size_t(kMaxPathLength))
    return Fail(kExitFailure, "the path is longer than " + std::to_string(kMaxPathLength) + " characters");
  if (const int code = RecoverInterruptedCommitsIn({FolderOfPath(command.outPath)})) return code;
  const std::vector<std::string> inputs = ExportInputs(command);
  const std::string refusal = KnownTargetRefusal(command, inputs, command.outPath);
  if (!refusal.empty()) return UsageError(refusal);
  SetExportProtectedInputs(inputs);
  CatchStopSignals();
  LoadStopTestHook();
  SetExportScratchWatch(ProgramScratchWatch());
  SetStopReport("orbalix: cancelled; " + command.outPath + " and its pictures not written\n");
  int32_t pictures = 0;
  std::vector<SkippedFile> skipped;
  const int16_t result =
      WritePresetsPage(nullptr, command.outPath.c_str(), command.inPath.c_str(), &pictures, &skipped);
  for (const SkippedFile& file : skipped)
    std::fprintf(stderr, "orbalix: %s\n", SkippedLine(command.inPath, file).c_str());
  if (!ExportInputRefusal().empty()) return OutputWasInput();
  if (result == kExportCancelled || StopRequested())
    return Fail(CancelledExitCode(), "cancelled; " + command.outPath + " and its pictures not written");
  if (result != kExportDone)
    return Fail(OutputFailureCode(), command.outPath + " not written: " + NotWrittenReason(result));
  ReportSuccess(command.run, "wrote " + command.outPath + " with " + Plural(pictures, "preset") + " listed, " +
                                 std::to_string(skipped.size()) + " skipped");
  return 0;
}

// The extension each single-file target's output must have.
bool CheckOutputName(const ProgramCommand& command, std::string* error) {
  struct Rule {
    ExportTarget target;
    const char* name;
    std::vector<const char*> extensions;
  };
  const Rule rules[] = {{ExportTarget::Psd, "psd", {".psd"}},
                        {ExportTarget::Faces, "faces", {".psd"}},
                        {ExportTarget::FaceMap, "facemap", {".psd"}},
                        {ExportTarget::Jpeg, "jpeg", {".jpg", ".jpeg"}},
                        {ExportTarget::Obj, "obj", {".obj"}},
                        {ExportTarget::Dots, "dots", {".html", ".htm"}},
                        {ExportTarget::Presets, "presets", {".html", ".htm"}}};
  // The targets that write into a folder make it when it is missing: a
  // name that reads as a picture is a slip, not a folder.
  constexpr const char* kPictureExtensions[] = {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".gif", ".bmp", ".webp"};
  if (command.target == ExportTarget::Cube || command.target == ExportTarget::Brick) {
    for (const char* extension : kPictureExtensions) {
      if (!EndsWithNoCase(command.outPath, extension)) continue;
      *error = command.outPath + ": names a picture file; export " +
               (command.target == ExportTarget::Cube ? "cube writes PSD documents into a FOLDER or beside NAME.psd"
                                                      : "brick writes its files into a FOLDER");
      return false;
    }
  }
  for (const Rule& rule : rules) {
    if (rule.target != command.target) continue;
    for (const char* extension : rule.extensions) {
      if (EndsWithNoCase(command.outPath, extension)) return true;
    }
    *error = command.outPath + ": the output of export " + rule.name + " must end in " + rule.extensions[0];
    return false;
  }
  return true;
}

// The exports that render IN with the command's own settings.
bool RendersWithOwnSettings(ExportTarget target) {
  return target != ExportTarget::Dots && target != ExportTarget::Presets && target != ExportTarget::ConvertPresets;
}

// The export's checks of its settings before it reads IN: an export of a
// net's faces needs a net, and what renders the output needs a field of
// view the output can draw. Answers 0 or the exit code.
int CheckExportSettings(const ProgramCommand& command, const std::string& targetName, ParameterBlock* settings) {
  std::string error;
  if (!ResolveRunSettings(command, settings, &error)) return Fail(kExitFailure, error);
  if (command.target == ExportTarget::Faces || command.target == ExportTarget::FaceMap ||
      command.target == ExportTarget::Obj)
    error = NetExportRefusal(*settings, targetName);
  if (error.empty() && (command.target == ExportTarget::Psd || command.target == ExportTarget::Jpeg))
    error = FieldOfViewRefusal(*settings, command);
  return error.empty() ? 0 : UsageError(error);
}

int RunExport(const ProgramCommand& command, const std::string& targetName) {
  std::string error;
  // IN is checked before anything about OUT.
  if (command.target == ExportTarget::Presets) {
    std::error_code ec;
    if (!fs::is_directory(command.inPath, ec)) return Fail(kExitFailure, command.inPath + ": not a folder");
  } else {
    error = UnreadableInput(command.inPath);
    if (!error.empty()) return Fail(kExitFailure, error);
  }
  if (!CheckOutputName(command, &error)) return UsageError(error);
  if (command.target == ExportTarget::Presets) return RunPresetsPage(command);
  if (command.target != ExportTarget::ConvertPresets && SameFile(command.inPath, command.outPath))
    return UsageError("the output " + command.outPath + " is the input file; name another file");
  if (!command.settingsFile.empty()) {
    if (const int code = CheckSettingsFileBeforeRun(command.settingsFile)) return code;
  }
  for (const std::string& dot : command.dotFiles) {
    if (const int code = CheckSettingsFileBeforeRun(dot)) return code;
  }
  ParameterBlock resolved{};
  if (const int code = CheckExportSettings(command, targetName, &resolved)) return code;
  std::string jobPath, madeFolder;
  if (command.target == ExportTarget::ConvertPresets) {
    std::error_code ec;
    jobPath = command.outPath;
    if (!fs::is_directory(jobPath, ec) || access(jobPath.c_str(), W_OK | X_OK) != 0)
      return Fail(kExitFailure, jobPath + ": not a folder that can be written");
    if (jobPath.size() > size_t(kMaxPathLength) - 8)
      return Fail(kExitFailure, jobPath + ": the path is too long");
  } else if (!JobPath(command, &jobPath, &madeFolder, &error)) {
    return Fail(kExitFailure, error);
  }
  // A commit of an earlier run that was killed is made whole before the
  // targets are checked, so that the checks see the files it had moved aside.
  if (const int code = RecoverInterruptedCommitsIn(FoldersWrittenInto(command, jobPath))) return code;
  const std::vector<std::string> inputs = ExportInputs(command);
  error = KnownTargetRefusal(command, inputs, jobPath);
  if (!error.empty()) {
    std::error_code ignored;
    if (!madeFolder.empty()) fs::remove(madeFolder, ignored);
    return UsageError(error);
  }
  // Without --overwrite, a file made at a target while the export runs is
  // kept too: the commit then fails and writes nothing.
  if (!command.run.overwrite && ReplacesOnlyWithOverwrite(command.target))
    SetExportTargetsToKeep(KnownTargets(command, jobPath));
  // The targets named while the export runs are checked as they are made.
  SetExportProtectedInputs(inputs);
  // A folder made for an export that writes nothing goes again.
  struct FolderGuard {
    std::string folder;
    bool keep = false;
    ~FolderGuard() {
      std::error_code ignored;
      if (!keep && !folder.empty()) fs::remove(folder, ignored);  // only when empty
    }
  } guard{madeFolder};
  CatchStopSignals();
  LoadStopTestHook();
  // A stop that cannot wait for the export removes its staging folders
  // itself; the commit holds the stop signals.
  SetExportScratchWatch(ProgramScratchWatch());
  SetStopReport("orbalix: cancelled; " + WrittenNames(command, jobPath) + " not written\n");
  // A file-size limit makes a write fail (and the export report it)
  // instead of ending the program with a scratch file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // The thread count holds for reading the file as for the render; the
  // budget keeps room for the threads' stacks.
  const MemoryLimits limits = ProcessMemoryLimits();
  KeepHeapWithin(limits);
  const RunAllowance allowance = AllowanceOfRun(limits, command.run.threads, command.run.memoryBudget);
  const int64_t budget = allowance.budget;
  SetRenderThreadCount(allowance.threads);
  ParallelScope helpers(RenderThreadCount());
  // IN is opened once (it may be a pipe); its header is checked before any
  // pixel memory is taken.
  ImageFile image;
  {
    InputFile input;
    if (!OpenInputFile(command.inPath, budget, &input, &error)) return Fail(kExitFailure, error);
    ReadOptions read;
    read.acceptHeader = [&](const ImageHeader& header, std::string* refusal) {
      if (header.width > kLargestDocumentSide || header.height > kLargestDocumentSide) {
        *refusal = command.inPath + ": the document is " + std::to_string(header.width) + " x " +
                   std::to_string(header.height) + " pixels; a side may be at most " +
                   std::to_string(kLargestDocumentSide);
        return false;
      }
      const RunMemory need =
          NeedAtFittedThreads(header, command.run.threads == 0, budget, header.width, header.height);
      if (need.bytes <= budget) return true;
      *refusal = command.inPath + ": " + need.phase + " would need about " + ByteSizeText(need.bytes) +
                 ", more than the memory budget of " + ByteSizeText(budget) + " (raise it with --memory-budget)";
      return false;
    };
    read.decoderMemory = budget;
    read.refuseImplausibleSizes = command.run.memoryBudget == 0;
    read.stop = [] { return StopCheckpoint(RunPhase::Decode); };
    read.note = [&](const std::string& note) {
      std::fprintf(stderr, "orbalix: %s: %s\n", command.inPath.c_str(), note.c_str());
    };
    const IoResult result = ReadImage(&input, read, &image, &error);
    if (result == IoResult::Stopped) return Fail(CancelledExitCode(), "cancelled; " + WrittenNames(command, jobPath) +
                                                                     " not written");
    if (result != IoResult::Ok) return Fail(kExitFailure, error);
  }
  // The exports leave where IN has no picture transparent unless
  // --transparent-gaps is off.
  const WholeAcceptance accept = [&](const ImageHeader& whole, std::string* refusal) {
    const RunMemory need = NeedAtFittedThreads(whole, command.run.threads == 0, budget, whole.width, whole.height);
    if (need.bytes <= budget) return true;
    *refusal = command.inPath + ": in its whole panorama of " + std::to_string(whole.width) + " x " +
               std::to_string(whole.height) + " pixels, " + need.phase + " would need about " +
               ByteSizeText(need.bytes) + ", more than the memory budget of " + ByteSizeText(budget) +
               " (raise it with --memory-budget)";
    return false;
  };
  if (RendersWithOwnSettings(command.target) &&
      !PlaceEquirectangularInput(command.inPath, resolved, resolved.transparentGaps != 0, accept, &image, &error))
    return Fail(kExitFailure, error);
  if (command.depth != 0 && command.depth != image.bitsPerChannel) image = ConvertDepth(image, command.depth);
  if (!ImageFitsDocument(image, &error)) return Fail(kExitFailure, command.inPath + ": " + error);

  ExportJobContext job;
  job.target = command.target;
  job.kind = command.target == ExportTarget::Cube ? ExportCubeFaces
                                                   : (command.width > 0 ? ExportSizedPsd : ExportPlain);
  if (command.target == ExportTarget::Brick) job.kind = ExportBrickPlan;
  if (command.target == ExportTarget::Faces) job.kind = ExportPolyFaces;
  if (command.target == ExportTarget::FaceMap) job.kind = ExportFaceMap;
  job.dotFiles = command.dotFiles;
  if (command.target == ExportTarget::Obj) job.kind = ExportFaceTextures;
  if (command.target == ExportTarget::Brick) job.folder = jobPath.substr(0, jobPath.find_last_of('/') + 1);
  if (command.target == ExportTarget::ConvertPresets) job.folder = jobPath;
  job.width = command.width;
  job.height = command.height;
  SetFileSpecName(&job.fileSpec, jobPath.c_str(), kMaxPathLength);

  FilterRunSettings settings;
  settings.settings = command.settings;
  settings.settingsFile = command.settingsFile;
  settings.abortTest = AbortTestOfProgram;
  if (const char* at = std::getenv("ORBALIX_TEST_INTERRUPT_AT_ABORT_TEST")) gInterruptAtAbortTest = std::atoi(at);
  FilterRunOutcome outcome;
  BeginProgressBar("orbalix export");
  const bool ok = RunExportOnImage(&image, settings, &job, &outcome);
  const bool cancelled = outcome.cancelled || job.result == kExportCancelled || job.cancel != 0 || StopRequested();
  EndProgressBar(ok && job.ran && job.result == kExportDone && !cancelled);
  for (const std::string& note : job.notes) std::fprintf(stderr, "orbalix: %s\n", note.c_str());
  if (!ExportInputRefusal().empty()) return OutputWasInput();
  const std::string names = WrittenNames(command, jobPath);
  if (cancelled) return Fail(CancelledExitCode(), "cancelled; " + names + " not written");
  if (!ok) return Fail(kExitFailure, command.inPath + ": " + outcome.message + "; " + names + " not written");
  if (!job.ran) return Fail(kExitFailure, command.inPath + ": the filter did not reach its render; " + names +
                                              " not written");
  if (job.result != kExportDone) {
    if (!job.refusal.empty()) return Fail(OutputFailureCode(), job.refusal);
    // The export's own words say "the current output": the program names it.
    if (job.result == kExportKindUnavailable)
      return Fail(kExitFailure, names + " not written: this kind of export is not available for " +
                                    ChoiceInWords(SettingKind::Output, outcome.settingsUsed.outputProjection));
    return Fail(OutputFailureCode(), names + " not written: " + NotWrittenReason(job.result));
  }
  guard.keep = true;
  const std::string done = job.written.empty() ? names : job.written;
  ReportSuccess(command.run, job.target == ExportTarget::ConvertPresets ? done : "wrote " + done);
  return 0;
}

}  // namespace

const char* ExportCommandHelp() {
  return "Export:\n"
         "  orbalix export psd IN OUT.psd [--size WxH] [--depth 8|16|32] [OPTION]...\n"
         "      writes the rendered panorama as a PSD document at the size of IN, or\n"
         "      at --size (2 to 30000 pixels a side), at the depth of IN or --depth\n"
         "  orbalix export cube IN FOLDER|NAME.psd [--cube-side N] [--depth 8|16|32]\n"
         "        [OPTION]...\n"
         "      writes six PSD documents of the cube faces, each N x N pixels, named\n"
         "      with the suffixes _d _u _l _b _r _f (down, up, left, back, right,\n"
         "      front): into FOLDER as \"Cube map_d.psd\" ..., or beside NAME.psd as\n"
         "      NAME_d.psd ...\n"
         "  orbalix export faces IN OUT.psd [--face-size N] [--depth 8|16|32] [OPTION]...\n"
         "      for an output that is the net of a solid: one layer per face of the\n"
         "      net, each face alone, turned to its narrowest, N pixels on the longer\n"
         "      side of the layers (N measures one face)\n"
         "  orbalix export facemap IN OUT.psd [--face-size N] [--depth 8|16|32]\n"
         "        [OPTION]...\n"
         "      for an output that is the net of a solid: which face of the solid\n"
         "      covers each point of the sphere, as an equirectangular map 2N x N\n"
         "      pixels, each face in a flat colour of its own (no picture of IN)\n"
         "  orbalix export jpeg IN OUT.jpg [--size WxH] [OPTION]...\n"
         "      writes the rendered panorama as a JPEG picture at the filter's own\n"
         "      quality 80, whose tables are about those of quality 94 on the scale\n"
         "      of render's --quality and the usual JPEG tools, with the colours at\n"
         "      full resolution (4:4:4)\n"
         "  orbalix export obj IN OUT.obj [--face-size N] [OPTION]...\n"
         "      for an output that is the net of a solid: OUT.obj, OUT.mtl, OUT.stl\n"
         "      and the texture OUT.jpg, N x N pixels for all the faces together\n"
         "      (spaces in the name become underscores)\n"
         "  orbalix export brick IN FOLDER [--sphere-plan on|off] [--sphere-stats on|off]\n"
         "        [--ldraw on|off] [OPTION]...\n"
         "      the brick sphere: \"Sphere plan.psd\", \"Sphere statistics.html\" and\n"
         "      \"LDraw file.ldr\" in FOLDER, as the three switches ask\n"
         "  orbalix export dots IN PAGE.html DOT.q2q... [OPTION]...\n"
         "      a page with a picture of each memory dot, rendered from IN: the dots\n"
         "      hold the settings files that follow the page, dot 1 first (at most 25)\n"
         "  orbalix export presets FOLDER PAGE.html\n"
         "      a page with the thumbnail of every .q2q settings file in FOLDER\n"
         "  orbalix export convert-presets IN FOLDER [OPTION]...\n"
         "      re-saves every .q9q and .q5q preset in FOLDER as a current settings\n"
         "      file with a thumbnail rendered from IN; .q9q files become .q5q\n"
         "  Both read only regular files of FOLDER: links of a preset's name (not\n"
         "  followed), folders, pipes and other special files are skipped and\n"
         "  named. A .q2q file that does not read as settings is left off the page\n"
         "  and named; a .q9q or .q5q file that does not is named, and then\n"
         "  convert-presets changes no preset.\n"
         "  The setting options, --settings, --memory-budget, --threads, --overwrite\n"
         "  and --quiet are those of render. No file an export writes may be IN or\n"
         "  a settings file it reads, under any name or link (for presets: a preset\n"
         "  of FOLDER), and the documents of psd, jpeg, obj, cube, faces and facemap\n"
         "  replace files that exist only with --overwrite. The files of an export\n"
         "  are written into a private folder beside their targets and put in place\n"
         "  together when all are complete: a failure leaves every older file as it\n"
         "  was, and so does Ctrl-C or SIGTERM, which stop the export (exit status\n"
         "  130 or 143). The web_images folder of a page is never reached through a\n"
         "  link.\n";
}

int ExportCommandMain(const ProgramCommand& command) {
  try {
    return RunExport(command, ExportTargetName(command.target));
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "not enough memory; " + command.outPath + " was not written");
  }
}
