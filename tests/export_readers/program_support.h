// What the reader tests share for running programs: shell quoting, a tool's
// standard output, the orbalix program's command line and exit code, the
// percentages its progress bar drew, and the small picture and the presets
// the program tests feed it.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "settings/settings_defaults.h"
#include "settings/settings_file.h"
#include "settings/thumbnail.h"

// `text` as one word for the shell, whatever it holds.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command and answers what it wrote to its standard output.
inline std::string RunTool(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  pclose(pipe);
  return output;
}

// The orbalix program with `args`, its scratch files in `tmpDir`; `prefix`
// goes before it in the shell (variables, limits). Redirections follow.
inline std::string ProgramCommand(const std::string& tmpDir, const std::vector<std::string>& args,
                                  const std::string& prefix = "") {
  std::string command = "TMPDIR=" + ShellQuote(tmpDir) + " " + prefix + (prefix.empty() ? "" : " ") +
                        ShellQuote(ORBALIX_PROGRAM);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  return command;
}

// Runs a shell command in a subshell; its exit code, -1 when it did not exit.
inline int ShellExitCode(const std::string& command) {
  const int status = std::system(("(" + command + ")").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The percentages a progress bar drew on a terminal (a copy of what the
// terminal was sent), in the order drawn.
inline std::vector<int> ShownPercentages(const std::string& shown) {
  std::vector<int> percentages;
  for (size_t at = shown.find('%'); at != std::string::npos; at = shown.find('%', at + 1)) {
    size_t first = at;
    while (first > 0 && shown[first - 1] >= '0' && shown[first - 1] <= '9') --first;
    if (first < at) percentages.push_back(std::atoi(shown.substr(first, at - first).c_str()));
  }
  return percentages;
}

// Whether the bar rose to 100% in at least `steps` steps and never fell.
inline ::testing::AssertionResult RoseWithoutFalling(const std::vector<int>& percentages, size_t steps) {
  std::string drawn;
  for (int p : percentages) drawn += " " + std::to_string(p) + "%";
  for (size_t i = 1; i < percentages.size(); ++i) {
    if (percentages[i] < percentages[i - 1])
      return ::testing::AssertionFailure() << "the bar fell from " << percentages[i - 1] << "% to " << percentages[i]
                                           << "%:" << drawn;
  }
  if (percentages.size() < steps || percentages.back() != 100)
    return ::testing::AssertionFailure() << "the bar did not rise to 100% in " << steps << " steps:" << drawn;
  return ::testing::AssertionSuccess();
}

// A 64 x 32 8-bit RGB picture of busy bytes, written as the file `path`.
inline bool WriteSamplePicture(const std::string& path, std::string* error) {
  ImageFile image;
  image.width = 64;
  image.height = 32;
  image.channels = 3;
  image.bitsPerChannel = 8;
  image.pixels.resize(size_t(64) * 32 * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t((i * 37) ^ (i >> 5));
  return WriteImageFile(path, image, error);
}

// A settings file of the default settings (with the output projection
// `output`, when given) whose thumbnail's first sample is `shade`.
inline bool WritePreset(const std::string& path, uint8_t shade, int32_t output = 0) {
  auto block = std::make_unique<ParameterBlock>();
  SetDefaultSettings(block.get());
  if (output > 0) block->outputProjection = output;
  auto thumbnail = std::make_unique<SettingsThumbnail>();
  InitSettingsThumbnail(thumbnail.get());
  PaintThumbnailBackground(thumbnail.get());
  thumbnail->exists = true;
  thumbnail->rgba[0] = shade;
  return SaveSettingsFile(block.get(), thumbnail.get(), path.c_str()) == kFileOk;
}
