/*
 * Checks made before a run does any work, each returning a message naming the real problem, or an
 * empty string when there is none. Input and output paths are only inspected with stat and access,
 * never opened. ResolveRunSettings rebuilds the settings in the filter's order: defaults, then the
 * settings file, then the options. The field-of-view and net-export checks read that resolved
 * block. Field-of-view messages name either the last --fov given or the settings file as the
 * source of the angle.
 */
#include "app/run_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app_settings.h"
#include "app/settings_file_io.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"

namespace {

// Flat views span less than half a turn: at 180 degrees the edges of OUT
// lie at infinity.
constexpr float kFlatViewLimit = 180.0f;

std::string AngleText(double degrees) {
  char text[32];
  // %g prints the shortest form: 90.0 becomes "90" and 0.5 becomes "0.5".
  std::snprintf(text, sizeof text, "%g", degrees);
  return text;
}

// Where the run's field of view comes from, for the messages: the option
// as given, or the settings file.
std::string FieldOfViewSource(const ParameterBlock& settings, const ProgramCommand& command) {
  // Searched from the end because options are applied in order, so the last --fov given is the one
  // in force.
  for (auto it = command.settings.rbegin(); it != command.settings.rend(); ++it) {
    if (std::strcmp(it->option->name, "fov") == 0) return "--fov " + AngleText(it->real);
  }
  return "the field of view " + AngleText(settings.fov) + " of " + command.settingsFile;
}

}  // namespace

std::string UnreadableInput(const std::string& path) {
  // Looked at, not opened: a pipe's writer must meet only the one read.
  struct stat st;
  // Either failing call leaves errno set, so the message carries that call's cause.
  if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK) != 0)
    return path + ": cannot open: " + std::strerror(errno);
  return S_ISDIR(st.st_mode) ? path + ": cannot open: it is a folder" : std::string();
}

std::string FolderAsOutput(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return path + " is a folder: OUT names the picture to write in it, such as " + folder + "/out.png";
}

bool ResolveRunSettings(const ProgramCommand& command, ParameterBlock* block, std::string* error) {
  *block = ParameterBlock{};
  SetDefaultSettings(block);
  if (!command.settingsFile.empty()) {
    // Any verdict other than Taken, including out-of-range values, stops resolution; the loader
    // has already filled `error`.
    if (LoadSettingsFileInto(command.settingsFile, block, error) != SettingsFileVerdict::Taken) return false;
    UpgradeSettingsFloats(block);
  }
  for (const SettingValue& value : command.settings) ApplySetting(value, block);
  return true;
}

std::string FieldOfViewRefusal(const ParameterBlock& settings, const ProgramCommand& command) {
  const OutputFovUse use = OutputFovUseFor(settings.outputProjection);
  // `spans` covers the outputs whose field of view is an angle seen across the view. Outputs that
  // use it as a scale are refused only at 0 or below.
  const bool spans = use == kFovViewAngle || use == kFovCentreLine;
  const std::string output = ChoiceInWords(SettingKind::Output, settings.outputProjection);
  if (settings.fov <= 0.0f && (spans || use == kFovScale))
    return FieldOfViewSource(settings, command) + ": " + output +
           (spans ? " would span no angle" : " would draw the sphere without end") +
           ", and OUT would be one colour; give an angle above 0";
  // Only spanning outputs have an upper limit; scale outputs accept any positive value.
  if (settings.fov >= kFlatViewLimit && spans)
    return FieldOfViewSource(settings, command) + ": " + output +
           " is drawn as flat views, which span less than 180 degrees (the edges of OUT would lie at infinity "
           "and show streaks from its centre); give less than 180, or draw a wider view with stereographic";
  return {};
}

std::string NetExportRefusal(const ParameterBlock& settings, const std::string& targetName) {
  const int32_t output = settings.outputProjection;
  // Returns an empty string, so the export goes ahead, when the solid behind the output is a net.
  if (IsNetOfSolid(SolidExportOutput(output))) return {};
  return "export " + targetName + " needs an output that is the net of a solid, and " +
         ChoiceInWords(SettingKind::Output, output) +
         " is not one: 'orbalix list outputs net' lists the nets";
}
