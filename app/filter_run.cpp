// The settings reach the filter the way a host replays a recorded step
// without its dialog: the parameters selector makes the filter's settings
// block in the host's parameters handle (with the filter's own defaults), the
// program then writes the chosen settings into that block, and the play
// information says "do not display". The host hands no scripting descriptor,
// so the start phase keeps the block as it is. The block is the filter's own
// settings record, so every setting goes in at full precision, including those
// a descriptor would carry only roughly (16-bit colours) or not at all.
//
// The filter keeps small files in the temporary folder (cached settings, undo,
// memory dots). The run gives it a folder of its own, removed afterwards, so
// that no state of another run leaks into this one and nothing is left behind.
#include "app/filter_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/run_signals.h"
#include "app/settings_file_io.h"
#include "host/parameter_block.h"
#include "image/channel_scale.h"
#include "nets/poly_mesh.h"
#include "platform/host/filter_host.h"
#include "plugin/globals_record.h"
#include "plugin/phase_handlers.h"
#include "plugin/plugin_main.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "render/glue_modes.h"
#include "render/source_acquisition.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"

namespace {

constexpr int16_t kPlayDontDisplay = 0;
// The equirectangular input (its output is kOutputEquirectangular).
constexpr int32_t kEquirectangularInput = 1;

ProgressSink gProgress = nullptr;
AbortTest gAbortTest = nullptr;
bool gCancelled = false;

// The filter reports its progress in two stretches, each counted from its
// own start: reading the source ends with a report of the share of the job
// that took (1 of 100), then the render counts its rows from 0. The sink
// hears one count over the whole run that never falls: the rows fill what
// the source's share left.
constexpr int32_t kRunProgressScale = 10000;
int32_t gSourceShare = 0;  // of kRunProgressScale

void ProgressCallback(int32_t done, int32_t total) {
  if (gProgress == nullptr || total <= 0) return;
  const int64_t part = std::clamp<int64_t>(int64_t(done) * kRunProgressScale / total, 0, kRunProgressScale);
  const FilterHost* host = CurrentFilterHost();
  const ParameterBlock* block = host != nullptr ? GetParameterBlock(&host->record) : nullptr;
  if (block != nullptr && block->sourceLoaded == 0) {
    gSourceShare = std::max(gSourceShare, int32_t(part));
    gProgress(gSourceShare, kRunProgressScale);
    return;
  }
  const int64_t rest = kRunProgressScale - gSourceShare;
  gProgress(int32_t(gSourceShare + part * rest / kRunProgressScale), kRunProgressScale);
}

HostBoolean AbortCallback() {
  if (gAbortTest && gAbortTest()) gCancelled = true;
  return gCancelled ? 1 : 0;
}

// The document takes the image's shape and its colour profile, which the
// host hands the filter as a host hands a document's; its pixels come later
// (MovePixelsIn).
HostDocument DocumentShapedLike(const ImageFile& image) {
  HostDocument doc;
  doc.width = image.width;
  doc.height = image.height;
  doc.colourPlanes = int16_t(image.channels >= 3 ? 3 : 1);
  doc.depth = image.bitsPerChannel;
  doc.hasTransparency = image.channels == 2 || image.channels == 4;
  doc.filterRect = Rect{0, 0, int16_t(image.height), int16_t(image.width)};
  doc.iccProfile = image.metadata.iccProfile;
  return doc;
}

// The image's pixels become the document's without a copy: both hold the
// channels of a pixel together, rows top to bottom. 16-bit samples change
// scale in place.
void MovePixelsIn(ImageFile* image, HostDocument* doc) {
  doc->pixels = std::move(image->pixels);
  image->pixels = PixelBytes();
  if (doc->depth != 16) return;
  for (size_t i = 0; i + 1 < doc->pixels.size(); i += 2) {
    uint16_t v;
    std::memcpy(&v, &doc->pixels[i], 2);
    v = File16ToHost16(v);  // 16-bit files are 0..65535, the host 0..32768
    std::memcpy(&doc->pixels[i], &v, 2);
  }
}

void MovePixelsOut(HostDocument* doc, ImageFile* image) {
  image->pixels = std::move(doc->pixels);
  doc->pixels = PixelBytes();
  if (image->bitsPerChannel != 16) return;
  for (size_t i = 0; i + 1 < image->pixels.size(); i += 2) {
    uint16_t v;
    std::memcpy(&v, &image->pixels[i], 2);
    v = Host16ToFile16(v);
    std::memcpy(&image->pixels[i], &v, 2);
  }
}

// A host answers advanceState with "cancelled" once the user asked to stop,
// so that a filter that reads its source through the host stops there too.
HostError ProgramAdvanceState() {
  if (AbortCallback()) return kUserCanceledErr;
  return FilterHostAdvanceState();
}

// A temporary folder of the run's own, named in TMPDIR while it lasts. Its
// name holds the run's process id, and the run holds a lock on it: a folder
// left by a run that was killed (SIGKILL leaves no chance to clean up) is
// recognised by the next run, whose process id is gone and whose lock is
// free, and removed.
struct PrivateTempFolder {
  std::string path;
  std::string savedTmpdir;
  bool hadTmpdir = false;
  int slot = -1;  // in the registry of the stop signals
  int lockFd = -1;
};

constexpr char kRunFolderPrefix[] = "orbalix-run-";

// The process id in a run folder's name "orbalix-run-PID-XXXXXX", or 0.
pid_t RunFolderOwner(const char* name) {
  const size_t prefix = sizeof kRunFolderPrefix - 1;
  if (std::strncmp(name, kRunFolderPrefix, prefix) != 0) return 0;
  const char* digits = name + prefix;
  char* end = nullptr;
  const long pid = std::strtol(digits, &end, 10);
  if (end == digits || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0) return 0;
  return pid_t(pid);
}

// Removes the run folder `name` of `parent` when it is a folder of this
// user (not a link) whose run is gone: no process has its id, and no one
// holds its lock.
void RemoveLeftRunFolder(int parent, const char* name) {
  const pid_t owner = RunFolderOwner(name);
  if (owner == 0 || owner == getpid()) return;
  if (kill(owner, 0) == 0 || errno != ESRCH) return;
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    EmptyScratchFolder(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
  }
  close(fd);
}

void RemoveLeftRunFolders(const std::string& tmp) {
  const int parent = open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  const int listing = dup(parent);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (dir == nullptr && listing >= 0) close(listing);
  std::vector<std::string> names;
  while (dir != nullptr) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (RunFolderOwner(entry->d_name) != 0) names.emplace_back(entry->d_name);
  }
  if (dir != nullptr) closedir(dir);
  for (const std::string& name : names) RemoveLeftRunFolder(parent, name.c_str());
  close(parent);
}

bool EnterPrivateTempFolder(PrivateTempFolder* folder) {
  const char* tmp = std::getenv("TMPDIR");
  folder->hadTmpdir = tmp != nullptr;
  if (tmp) folder->savedTmpdir = tmp;
  const std::string parent = tmp && tmp[0] ? std::string(tmp) : std::string("/tmp");
  RemoveLeftRunFolders(parent);
  std::string pattern = parent + "/" + kRunFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  // Made and registered in one step, so that a second stop signal finds it.
  HeldSignals held;
  HoldStopSignals(&held);
  const bool made = mkdtemp(buffer.data()) != nullptr;
  if (made) folder->slot = RegisterScratchFolder(buffer.data());
  ReleaseStopSignals(held);
  if (!made) return false;
  folder->path = buffer.data();
  folder->lockFd = open(folder->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder->lockFd >= 0) flock(folder->lockFd, LOCK_EX | LOCK_NB);
  setenv("TMPDIR", folder->path.c_str(), 1);
  return true;
}

void LeavePrivateTempFolder(PrivateTempFolder* folder) {
  if (folder->hadTmpdir) {
    setenv("TMPDIR", folder->savedTmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  std::error_code ignored;
  if (!folder->path.empty()) std::filesystem::remove_all(folder->path, ignored);
  if (folder->lockFd >= 0) close(folder->lockFd);
  folder->lockFd = -1;
  UnregisterScratchFolder(folder->slot);
  folder->slot = -1;
}

// Why the net the run's render built cannot stand (it outgrew its tables);
// empty when it can, or when the output has no net.
std::string BuiltNetRefusal(FilterHost* host) {
  const ParameterBlock* block = GetParameterBlock(&host->record);
  const GlobalsRecord* globals = host->data ? *reinterpret_cast<GlobalsRecord**>(host->data) : nullptr;
  if (block == nullptr || globals == nullptr || !IsNetOutput(block->outputProjection)) return std::string();
  return NetCapacityMessage(globals->renderer.builtNetNumber, block->outputProjection, globals->renderer.builtNetError);
}

std::string ResultText(HostError result) {
  switch (result) {
    case kMemFullErr: return "not enough memory for the filter";
    // The filter could not hold its own copy of the document: its memory
    // ran out (the host's pixels were there).
    case kSourceImageUnavailable: return "not enough memory for the filter's copy of the document";
    case kUserCanceledErr: return "cancelled";
    case kFilterBadParameters: return "the filter was given bad parameters";
    case kRefusedResult: return "the filter refused the document";
    default: return "the filter failed with result " + std::to_string(result);
  }
}

}  // namespace

bool ImageFitsDocument(const ImageFile& image, std::string* error) {
  if (image.channels < 1 || image.channels > 4) {
    *error = "multichannel images are not supported (grey or RGB, with or without alpha)";
    return false;
  }
  if (image.bitsPerChannel != 8 && image.bitsPerChannel != 16 && image.bitsPerChannel != 32) {
    *error = "unsupported depth of " + std::to_string(image.bitsPerChannel) + " bits a channel";
    return false;
  }
  if (image.width < 1 || image.height < 1 || image.width > kLargestDocumentSide ||
      image.height > kLargestDocumentSide) {
    *error = "the document is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
             " pixels; a side may be at most " + std::to_string(kLargestDocumentSide);
    return false;
  }
  return true;
}

std::string NetCapacityMessage(int32_t net, int32_t output, int32_t errorCode) {
  const char* table = nullptr;
  switch (errorCode) {
    case kMeshNetFacesFull: table = "net faces"; break;
    case kMeshFacesFull: table = "faces"; break;
    case kMeshRenderPointsFull: table = "render points"; break;
    case kMeshVerticesFull: table = "vertices"; break;
    case kMeshNetPointsFull: table = "net points"; break;
    case kMeshTrianglesFull: table = "render triangles"; break;
    case kMeshGroupOutOfRange: table = "net pieces"; break;
    default: return std::string();
  }
  return "the net " + std::to_string(net) + " of " + ChoiceInWords(SettingKind::Output, output) + " needs more " +
         table + " than its tables hold (net error code " + std::to_string(errorCode) + ")";
}

bool NetOutputFitsTables(int32_t output, int32_t width, int32_t height, float tabs, std::string* error) {
  if (!IsNetOutput(output) || width < 1 || height < 1) return true;
  auto mesh = std::make_unique<PolyMesh>();
  std::memset(mesh.get(), 0, sizeof(PolyMesh));
  ResetPolyMesh(mesh.get());
  BuildNetForOutput(output, mesh.get(), float(height) / float(width), tabs * 0.005f, 0, 0.0f, 1, nullptr, true);
  const std::string message = NetCapacityMessage(mesh->netNumber, output, mesh->errorCode);
  FreeMeshTables(mesh.get(), nullptr);
  if (message.empty()) return true;
  *error = message;
  return false;
}

namespace {

// A run's job and whether it ran.
struct JobStep {
  const FilterJob* job = nullptr;
  bool ran = false;
};

// Before the start call of a run with a job: the start is to end where the
// render would begin, its source read.
void HoldRenderForJobStep(FilterHost* host, void* /*context*/) { HoldRenderForJob(&host->record, &host->data); }

// After the start call: the job runs where the render would begin, in place
// of the continue calls. A start that ends before the render leaves the run
// to go on as a run without a job.
bool RunJobInPlaceOfRender(FilterHost* host, void* context, HostError* result) {
  auto* step = static_cast<JobStep*>(context);
  int16_t jobResult = kNoErr;
  step->ran = RunInPlaceOfRender(&host->record, &host->data, &jobResult, step->job->run, step->job->context);
  if (step->ran) *result = jobResult;
  return step->ran;
}

// Runs the filter on the image, with the job in place of its render when
// there is one.
bool RunFilter(ImageFile* image, const FilterRunSettings& settings, const FilterJob* job, FilterRunOutcome* outcome) {
  *outcome = FilterRunOutcome{};
  if (!ImageFitsDocument(*image, &outcome->message)) {
    outcome->result = kFilterBadParameters;
    return false;
  }
  PrivateTempFolder temp;
  if (!EnterPrivateTempFolder(&temp)) {
    outcome->result = kFilterBadParameters;
    outcome->message = "cannot make a temporary folder";
    return false;
  }

  HostDocument doc = DocumentShapedLike(*image);
  FilterHost host;
  FilterHostOptions options;
  options.markMemory = false;  // the marks serve the suite, not a run
  InitFilterHost(&host, &doc, options);
  host.record.progressProc = ProgressCallback;
  host.record.abortProc = AbortCallback;
  host.record.advanceState = ProgramAdvanceState;
  host.descriptorParameters.playInfo = kPlayDontDisplay;
  gProgress = settings.progress;
  gSourceShare = 0;
  gAbortTest = settings.abortTest;
  gCancelled = false;
  JobStep jobStep;
  jobStep.job = job;

  HostError result = CallFilterSelector(&host, PluginMain, kSelectorParameters);
  ParameterBlock* block = GetParameterBlock(&host.record);
  if (result == kNoErr && !block) result = kMemFullErr;
  if (result == kNoErr) {
    // A settings file goes in as the dialog loads one, then the options.
    if (!settings.settingsFile.empty() &&
        LoadSettingsFileInto(settings.settingsFile, block, &outcome->message) != SettingsFileVerdict::Taken)
      result = kFilterBadParameters;
  }
  if (result == kNoErr) {
    // An older settings file holds only the integer angles: the floats
    // follow from them before any option replaces one.
    if (!settings.settingsFile.empty()) UpgradeSettingsFloats(block);
    for (const SettingValue& value : settings.settings) ApplySetting(value, block);
    // Settings of the current version: the start phase takes the float
    // angles as they are rather than deriving them from the integers.
    block->version = kSettingsVersion;
    if (AbortCallback()) result = kUserCanceledErr;
  }
  // A net that outgrows its tables renders with pieces missing: such a run
  // fails, saying which net and which table. Where nothing the run made is
  // kept before it ends, the net the render built is checked afterwards
  // (the net is built once); else it is built here first, at the size the
  // job renders at, and the run stops before it starts.
  const int32_t renderWidth = job != nullptr && job->renderWidth > 0 ? job->renderWidth : image->width;
  const int32_t renderHeight = job != nullptr && job->renderHeight > 0 ? job->renderHeight : image->height;
  const bool checkBefore = job != nullptr && !job->keepsNothing;
  if (result == kNoErr && checkBefore &&
      !NetOutputFitsTables(block->outputProjection, renderWidth, renderHeight, block->tabs, &outcome->message)) {
    result = kFilterBadParameters;
  }
  std::string netRefusal;
  if (result == kNoErr) {
    MovePixelsIn(image, &doc);
    SelectorRunOptions runOptions;
    runOptions.withParameters = false;
    if (job != nullptr) {
      runOptions.renderJob.hold = HoldRenderForJobStep;
      runOptions.renderJob.run = RunJobInPlaceOfRender;
      runOptions.renderJob.context = &jobStep;
    }
    result = RunFilterSelectors(&host, PluginMain, runOptions, nullptr);
    if (!checkBefore) netRefusal = BuiltNetRefusal(&host);
  }
  if (const ParameterBlock* after = GetParameterBlock(&host.record)) outcome->settingsUsed = *after;
  ShutdownFilterHost(&host);
  gProgress = nullptr;
  gAbortTest = nullptr;
  LeavePrivateTempFolder(&temp);
  if (result == kNoErr && !netRefusal.empty()) {
    result = kFilterBadParameters;
    outcome->message = netRefusal;
  }

  outcome->result = result;
  outcome->cancelled = gCancelled || result == kUserCanceledErr;
  if (outcome->cancelled) {
    outcome->message = "cancelled";
    return false;
  }
  if (result != kNoErr) {
    if (outcome->message.empty()) outcome->message = ResultText(result);
    return false;
  }
  if (!jobStep.ran) MovePixelsOut(&doc, image);
  return true;
}

}  // namespace

bool RunFilterOnImage(ImageFile* image, const FilterRunSettings& settings, FilterRunOutcome* outcome) {
  return RunFilter(image, settings, nullptr, outcome);
}

bool RunFilterJobOnImage(ImageFile* image, const FilterRunSettings& settings, const FilterJob& job,
                         FilterRunOutcome* outcome) {
  return RunFilter(image, settings, &job, outcome);
}

OutputPanorama OutputPanoramaOf(const ParameterBlock& settings, int32_t width, int32_t height) {
  OutputPanorama panorama;
  panorama.wholeEquirectangular = settings.inputProjection == kEquirectangularInput &&
                                  settings.outputProjection == kOutputEquirectangular &&
                                  settings.anamorphosis == 0 && height > 0 && int64_t(width) == 2 * int64_t(height);
  panorama.latitude = settings.latitude;
  panorama.longitude = settings.longitude;
  panorama.spin = settings.spin;
  const bool turned = settings.latitude != 0 || settings.longitude != 0 || settings.spin != 0;
  panorama.turnKnown = settings.flip == 0 && (settings.glue == kGlueNormal || !turned);
  return panorama;
}
