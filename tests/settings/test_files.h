// Small helpers of the settings tests: scratch files and whole-file bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/file_primitives.h"

// A path in the temporary folder, unique per test; removed at destruction.
struct ScratchFile {
  std::string path;
  explicit ScratchFile(const std::string& tag) {
    char buffer[kMaxPathBytes];
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("orbalix_s1_") + info->test_suite_name() + "_" + info->name() + "_" + tag;
    for (char& c : name)
      if (c == '/') c = '_';
    TempFolderPath(buffer, name.c_str());
    path = buffer;
    std::remove(path.c_str());
  }
  ~ScratchFile() { std::remove(path.c_str()); }
};

inline std::vector<uint8_t> ReadAllBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// A fresh file each time: emptying an existing file makes some file systems
// flush it to disk on close, which makes loops of rewrites slow.
inline void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::remove(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string SourcePath(const std::string& relative) {
  return std::string(ORBALIX_SOURCE_DIR) + "/" + relative;
}

// --- settings files with chosen values ---------------------------------------------

// The versions that brought fields to the settings file: each holds the
// fields up to `lastField`. Fields only ever join at the end, so a file of
// an older version is a current one cut after its last field.
struct FieldsOfVersion {
  int32_t version;
  int lastField;
};
constexpr FieldsOfVersion kFieldsOfVersion[] = {
    {0, 36},  {2, 42},  {3, 44},  {4, 47},  {5, 49},  {8, 55},  {12, 56}, {14, 57}, {16, 58},
    {17, 59}, {18, 65}, {22, 66}, {23, 69}, {26, 71}, {30, 75}, {33, 76}, {35, 80}, {36, 81},
    {37, 82}, {38, 84}, {40, 85}, {41, 86}, {42, 87}, {43, 88}, {44, 89}, {46, 90}, {47, 96},
};

inline int LastFieldOf(int32_t version) {
  int last = 0;
  for (const FieldsOfVersion& f : kFieldsOfVersion)
    if (f.version <= version) last = f.lastField;
  return last;
}

// In a file written without a thumbnail every field is one big-endian word,
// field n at byte 4 (n - 1).
inline void PutFieldWord(std::vector<uint8_t>* bytes, int field, uint32_t word) {
  const size_t at = size_t(4 * (field - 1));
  for (int i = 0; i < 4; ++i) (*bytes)[at + size_t(i)] = uint8_t(word >> (24 - 8 * i));
}

// A current file written without a thumbnail as a file of `version`.
inline std::vector<uint8_t> AsVersion(const std::vector<uint8_t>& current, int32_t version) {
  std::vector<uint8_t> old(current.begin(), current.begin() + 4 * LastFieldOf(version));
  PutFieldWord(&old, 1, uint32_t(version));
  return old;
}
