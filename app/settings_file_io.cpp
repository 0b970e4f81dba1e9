/*
 * Connects the program's settings to the settings-file reader and writer. A file is loaded into a
 * ParameterBlock only when it reads completely and every stored value is in range, and the same
 * check runs before a run to pick the exit code. Saving first refuses out-of-range settings, then
 * stores them with an 8-bit RGBA thumbnail of the result, either to a path or to an open
 * descriptor. The large blocks are held through unique_ptr, and every failure fills a message
 * naming the path.
 */
#include "app/settings_file_io.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/command_line.h"
#include "app/settings_ranges.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"

namespace {

std::string ReadFailure(const std::string& path, int16_t code) {
  switch (code) {
    case kFileCannotOpen: return path + ": cannot open the settings file";
    case kFileReadFailed: return path + ": the settings file ends too early";
    case kThumbnailCorrupt: return path + ": the settings file holds a broken thumbnail";
    case kSettingsVersionUnknown: return path + ": not a settings file of a known version";
    // Any other code is shown by number.
    default: return path + ": cannot read the settings file (code " + std::to_string(code) + ")";
  }
}

// The result at 128 x 128, 8-bit RGBA.
void FillThumbnail(const ImageFile& result, SettingsThumbnail* thumbnail, const std::function<bool()>& stop) {
  // An empty result leaves the thumbnail as InitSettingsThumbnail set it.
  if (result.width < 1 || result.height < 1) return;
  // Made small at the result's depth first: a copy of the whole result at
  // 8 bits would cost as much memory as the result.
  const ImageFile small = ConvertDepth(ResampleImage(result, kThumbnailSide, kThumbnailSide, stop), 8);
  for (int32_t i = 0; i < kThumbnailSide * kThumbnailSide; ++i) {
    const uint8_t* s = small.pixels.data() + size_t(i) * size_t(small.channels);
    uint8_t* d = thumbnail->rgba + size_t(i) * 4;
    // Fewer than three channels are treated as grey, and alpha is 255 unless a channel carries it.
    // A two-channel pixel (40, 200) becomes (40, 40, 40, 200).
    const bool colour = small.channels >= 3;
    d[0] = s[0];
    d[1] = colour ? s[1] : s[0];
    d[2] = colour ? s[2] : s[0];
    d[3] = small.channels == 4 ? s[3] : (small.channels == 2 ? s[1] : 255);
  }
  thumbnail->pictureWidth = kThumbnailSide;
  thumbnail->pictureHeight = kThumbnailSide;
}

// Why the settings may not be saved: a value the options refuse, which a
// later run would refuse in turn. Empty when they may.
std::string SaveRefusal(const std::string& path, const ParameterBlock& settings) {
  const std::string outOfRange = SettingOutOfRange(settings);
  if (outOfRange.empty()) return {};
  return path + ": not saved: the run's settings hold " + outOfRange;
}

}  // namespace

SettingsFileVerdict LoadSettingsFileInto(const std::string& path, ParameterBlock* block, std::string* error) {
  // Reads into a copy of *block, so a failed or refused read leaves the caller's block untouched.
  // Values the file does not hold keep the caller's values.
  std::unique_ptr<ParameterBlock> read(new ParameterBlock(*block));
  std::unique_ptr<StoredSettingsWords> stored(new StoredSettingsWords());
  const int16_t code = ReadSettingsFileWords(read.get(), nullptr, path.c_str(), stored.get());
  if (code != kFileOk) {
    *error = ReadFailure(path, code);
    return SettingsFileVerdict::Unreadable;
  }
  // A file holds what the options would refuse only when it was made
  // elsewhere or damaged: it is refused the same way, also where the
  // filter's reader would replace the value it stores.
  const std::string outOfRange = StoredSettingOutOfRange(*stored, *read);
  if (!outOfRange.empty()) {
    *error = path + ": the settings file holds " + outOfRange;
    return SettingsFileVerdict::OutOfRange;
  }
  *block = *read;
  return SettingsFileVerdict::Taken;
}

SettingsFileVerdict CheckSettingsFile(const std::string& path, std::string* error) {
  std::unique_ptr<ParameterBlock> block(new ParameterBlock{});
  // Starts from the defaults, as ResolveRunSettings does, so the check sees what a run would load.
  SetDefaultSettings(block.get());
  return LoadSettingsFileInto(path, block.get(), error);
}

int CheckSettingsFileBeforeRun(const std::string& path) {
  std::string error;
  switch (CheckSettingsFile(path, &error)) {
    case SettingsFileVerdict::Taken: return 0;
    // Out-of-range values are a usage error; an unreadable file is a general failure.
    case SettingsFileVerdict::OutOfRange: return Fail(kExitUsage, error);
    case SettingsFileVerdict::Unreadable: break;
  }
  return Fail(kExitFailure, error);
}

bool SaveSettingsWithThumbnail(const std::string& path, const ParameterBlock& settings, const ImageFile& result,
                               std::string* error) {
  *error = SaveRefusal(path, settings);
  if (!error->empty()) return false;
  std::unique_ptr<ParameterBlock> block(new ParameterBlock(settings));
  std::unique_ptr<SettingsThumbnail> thumbnail(new SettingsThumbnail());
  InitSettingsThumbnail(thumbnail.get());
  // A null stop means saving to a path cannot be cancelled.
  FillThumbnail(result, thumbnail.get(), nullptr);
  const int16_t code = SaveSettingsFile(block.get(), thumbnail.get(), path.c_str());
  if (code == kFileOk) return true;
  *error = path + (code == kFileCannotOpen ? ": cannot create the settings file" : ": writing the settings file failed");
  return false;
}

bool WriteSettingsWithThumbnail(int fd, const std::string& path, const ParameterBlock& settings,
                                const ImageFile& result, std::string* error, const std::function<bool()>& stop) {
  *error = SaveRefusal(path, settings);
  if (!error->empty()) return false;
  std::unique_ptr<ParameterBlock> block(new ParameterBlock(settings));
  std::unique_ptr<SettingsThumbnail> thumbnail(new SettingsThumbnail());
  InitSettingsThumbnail(thumbnail.get());
  FillThumbnail(result, thumbnail.get(), stop);
  // A stop returns false with `error` still empty, which tells it apart from a real failure.
  if (stop && stop()) return false;
  // Cleared so that only an errno set by this write can show up in the message.
  errno = 0;
  if (WriteSettingsRecord(block.get(), thumbnail.get(), FileHandle(fd)) == kFileOk) return true;
  *error = "cannot write " + path + ": " + (errno != 0 ? std::strerror(errno) : "writing the settings file failed");
  return false;
}
