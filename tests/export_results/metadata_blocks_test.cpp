// The EXIF and IPTC blocks byte for byte, the keyword rules and the JPEG
// writer's limits.
#include <cstring>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "export/export_plan.h"
#include "export/metadata_blocks.h"
#include "host/parameter_block.h"
#include "image/image_record.h"
#include "plugin/globals_record.h"
#include "projection/names.h"
#include "settings/jpeg_memory.h"
#include "tests/export_results/results_support.h"

namespace {

// Copies the first byteCount bytes of the stream's buffer, so comparisons see only what was
// written and not the spare space after it.
std::vector<uint8_t> Bytes(const MetadataStream& s) { return std::vector<uint8_t>(s.buffer, s.buffer + s.byteCount); }

// Copies only the first keywordCount entries; a count of zero or less gives an empty list.
std::vector<std::string> Keywords(const IptcBlock& block) {
  std::vector<std::string> words;
  for (int32_t k = 0; k < block.keywordCount; ++k) words.emplace_back(block.keywords[k]);
  return words;
}

// One IPTC-NAA dataset: its record number, its dataset number and its data bytes.
struct Dataset {
  int record;
  int number;
  std::string data;
};

// Parses IPTC-NAA datasets; fails the test on anything malformed. A single
// zero byte may end the records (the pad).
std::vector<Dataset> ParseDatasets(const uint8_t* p, size_t size) {
  std::vector<Dataset> sets;
  size_t at = 0;
  while (at < size) {
    // A zero byte ends parsing only as the very last byte; a zero anywhere else fails the 0x1C
    // check below.
    if (p[at] == 0 && at + 1 == size) break;
    EXPECT_EQ(p[at], 0x1C) << "at " << at;
    // Each dataset needs a five-byte header: tag 0x1C, record, dataset number and a two-byte
    // length. The parse stops and keeps the sets found so far when the header is short or
    // malformed.
    if (p[at] != 0x1C || at + 5 > size) return sets;
    // Big-endian length: bytes 0x00 0x02 give 2, and bytes 0x01 0x00 give 256.
    const size_t length = size_t(p[at + 3]) << 8 | p[at + 4];
    EXPECT_LE(at + 5 + length, size);
    // The data must end inside the block, or the parse stops here.
    if (at + 5 + length > size) return sets;
    sets.push_back({p[at + 1], p[at + 2], std::string(reinterpret_cast<const char*>(p + at + 5), length)});
    at += 5 + length;
  }
  return sets;
}

TEST(ExifBlock, ByteLayoutWithAndWithoutHeader) {
  const uint8_t body[36] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x31, 0, 2, 0, 0, 0, 10, 0, 0, 0, 26, 0, 0, 0, 0,
                            'O', 'r', 'b', 'a', 'l', 'i', 'x', ' ', '2', 0};
  for (bool header : {false, true}) {
    MetadataStream exif;
    InitExifBlock(&exif);
    // The measuring pass (third argument true) returns the size without allocating. The six-byte
    // "Exif\0\0" prefix takes the 36-byte body to 42.
    EXPECT_EQ(BuildExifBlock(&exif, header, true), header ? 42u : 36u);
    EXPECT_EQ(exif.buffer, nullptr) << "measuring allocates nothing";
    EXPECT_EQ(BuildExifBlock(&exif, header, false), header ? 42u : 36u);
    std::vector<uint8_t> expected;
    if (header) expected = {'E', 'x', 'i', 'f', 0, 0};
    expected.insert(expected.end(), body, body + 36);
    EXPECT_EQ(Bytes(exif), expected);
    // Built once: a second build changes nothing.
    EXPECT_EQ(BuildExifBlock(&exif, !header, false), 0u);
    EXPECT_EQ(Bytes(exif), expected);
    FreeExifBlock(&exif);
    EXPECT_EQ(exif.buffer, nullptr);
  }
}

// Keywords are compared without case. A word is refused when it is a duplicate or a prefix of a
// held word, but it is kept when an earlier word is a prefix of it. Empty, null and 50-character
// words are refused, and 49 characters pass.
TEST(IptcKeywords, RefusalRules) {
  struct Case {
    std::vector<std::string> added;
    std::vector<std::string> held;
  };
  const std::string fifty(50, 'k'), fortyNine(49, 'k');
  const Case cases[] = {
      {{"panorama", "Panorama"}, {"panorama"}},
      {{"cubemap", "cube"}, {"cubemap"}},
      {{"cube", "cubemap"}, {"cube", "cubemap"}},
      {{"CUBEMAP", "cubeMap"}, {"CUBEMAP"}},
      {{"", "x"}, {"x"}},
      {{fifty, fortyNine}, {fortyNine}},
  };
  for (const Case& c : cases) {
    IptcBlock block;
    InitIptcBlock(&block);
    for (const std::string& word : c.added) AddIptcKeyword(&block, word.c_str());
    AddIptcKeyword(&block, nullptr);
    EXPECT_EQ(Keywords(block), c.held) << c.added.front();
  }
  IptcBlock block;
  InitIptcBlock(&block);
  // Of the 25 distinct words, only the first 19 are held.
  for (int k = 0; k < 25; ++k) AddIptcKeyword(&block, ("w" + std::to_string(100 + k)).c_str());
  EXPECT_EQ(block.keywordCount, 19) << "the twentieth keyword is refused";
  // With a negative count, every add is refused and the count stays unchanged.
  block.keywordCount = -1;
  AddIptcKeyword(&block, "late");
  EXPECT_EQ(block.keywordCount, -1);
}

TEST(IptcRecords, DatasetsInOrderAndEvenLength) {
  // The fixed clock makes the date dataset 20260505.
  FixedClockScope clock;
  // "" adds no keyword. "a" and "ab" add keyword datasets whose lengths differ by one, so the even
  // total is checked both with and without a pad byte.
  for (const char* extra : {"", "a", "ab"}) {
    IptcBlock block;
    InitIptcBlock(&block);
    AddIptcKeyword(&block, extra);
    const uint32_t measured = WriteIptcRecords(&block, true);
    EXPECT_EQ(measured % 2, 0u);
    // With no header and no measuring, the block is the records plus a 12-byte Photoshop resource
    // header: "8BIM", ID 0x0404, an empty two-byte name and a big-endian size.
    ASSERT_EQ(BuildPhotoshopIptcBlock(&block, false, false), measured + 12);
    const uint8_t* p = block.stream.buffer;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "8BIM");
    EXPECT_EQ(p[4], 0x04);
    EXPECT_EQ(p[5], 0x04);
    EXPECT_EQ(p[6] | p[7], 0);
    // The resource size equals the measured record length, pad included.
    EXPECT_EQ(uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11], measured);
    const std::vector<Dataset> sets = ParseDatasets(p + 12, measured);
    ASSERT_GE(sets.size(), 5u);
    // The fixed datasets come in this order: 2:00 (record version 2), 2:115, 2:55 (date), 2:120
    // (caption) and 2:25 (keywords).
    EXPECT_EQ(sets[0].number, 0);
    EXPECT_EQ(sets[0].data, std::string("\0\2", 2));
    EXPECT_EQ(sets[1].number, 115);
    EXPECT_EQ(sets[1].data, kMakerWebAddress);
    EXPECT_EQ(sets[2].number, 55);
    EXPECT_EQ(sets[2].data, "20260505");
    EXPECT_EQ(sets[3].number, 120);
    EXPECT_EQ(sets[3].data, "Made with Orbalix 2");
    EXPECT_EQ(sets[4].number, 25);
    EXPECT_EQ(sets[4].data, "Orbalix 2");
    // A sixth dataset appears only when the extra keyword was accepted.
    EXPECT_EQ(sets.size(), extra[0] != 0 ? 6u : 5u);
    if (extra[0] != 0) {
      EXPECT_EQ(sets[5].data, extra);
    }
    for (const Dataset& d : sets) EXPECT_EQ(d.record, 2);
    FreeIptcBlock(&block);
  }
}

// Nineteen keywords of 49 characters pass a 1000-byte buffer: the block is
// sized by its measuring pass and holds every one of them.
TEST(IptcRecords, LargestKeywordSetIsWrittenWhole) {
  FixedClockScope clock;
  IptcBlock block;
  InitIptcBlock(&block);
  // Each word is 47 repeats of a letter from 'a' to 's' plus two digits from 10 to 28. That makes
  // 49 characters, one under the refused length.
  for (int k = 0; k < 19; ++k) AddIptcKeyword(&block, (std::string(47, 'a' + k) + std::to_string(10 + k)).c_str());
  ASSERT_EQ(block.keywordCount, 19);
  // The header and measure arguments are both set. The keyword datasets alone take 19 × (5 + 49) =
  // 1026 bytes, which is why the size passes 1000.
  const uint32_t measured = BuildPhotoshopIptcBlock(&block, true, true);
  EXPECT_GT(measured, 1000u);
  EXPECT_EQ(BuildPhotoshopIptcBlock(&block, true, false), measured);
  EXPECT_EQ(block.stream.byteCount, measured);
  // The 14-byte "Photoshop 3.0" string and its NUL come first, then "8BIM".
  EXPECT_EQ(std::memcmp(block.stream.buffer, "Photoshop 3.0\0008BIM", 18), 0);
  // The datasets start after 26 bytes: the 14-byte header plus the 12-byte resource header.
  const std::vector<Dataset> sets = ParseDatasets(block.stream.buffer + 26, measured - 26);
  EXPECT_EQ(sets.size(), 5u + 19u);
  // The last keyword is 's' repeated 47 times followed by "28".
  std::string last(47, 'a' + 18);
  last += "28";
  EXPECT_EQ(sets.back().data, last);
  FreeIptcBlock(&block);
}

TEST(MetadataStream, WritesNeverPassTheBuffer) {
  uint8_t buffer[6] = {9, 9, 9, 9, 9, 9};
  // Only the first four bytes of the six-byte array are open to writes.
  MetadataStream s{0, buffer, buffer, 4};
  EXPECT_EQ(PutMetadataU16(&s, 0x1234, false), 2u);
  // A refused write writes nothing at all: buffer[3] is still 9 afterwards, not 'b'.
  EXPECT_EQ(PutMetadataCString(&s, "ab", false), 0u) << "three bytes do not fit in two";
  EXPECT_EQ(PutIptcDataset(&s, 2, 25, "x", 1, false), 0u);
  // Measuring counts the 5 header bytes plus 1 data byte even though they do not fit.
  EXPECT_EQ(PutIptcDataset(&s, 2, 25, "x", 1, true), 6u);
  EXPECT_EQ(PutMetadataByte(&s, 7, false), 1u);
  EXPECT_EQ(s.byteCount, 3u);
  EXPECT_EQ(buffer[0], 0x12);
  EXPECT_EQ(buffer[2], 7);
  EXPECT_EQ(buffer[3], 9);
  // With no buffer, every real write returns 0, but measuring still counts.
  MetadataStream none{};
  EXPECT_EQ(PutMetadataByte(&none, 1, false), 0u);
  EXPECT_EQ(PutMetadataByte(&none, 1, true), 1u);
}

// Links globals to filter record, then through parameters to master and on to the block, so
// GetParameterBlock reaches the block fields that the tests set.
struct KeywordRig {
  GlobalsRecord globals{};
  FilterRecord record{};
  ParameterBlock block{};
  char* master = reinterpret_cast<char*>(&block);
  KeywordRig() {
    record.parameters = &master;
    globals.filterRecord = &record;
    block.glue = 1;
    block.grid = 1;
    block.outputProjection = 1;
  }
};

TEST(DocumentKeywords, CubeFaceFourOfASixteenBitDocument) {
  KeywordRig rig;
  rig.block.exportKind = ExportCubeFaces;
  ExportPlan plan{};
  plan.kind = ExportCubeFaces;
  plan.bytesPerChannel = 2;
  plan.currentLayer = 4;
  IptcBlock block;
  InitIptcBlock(&block);
  AddDocumentKeywords(&block, &plan, ExportCubeFaces);
  AddSettingsKeywords(&block, GetParameterBlock(&rig.globals));
  // Two bytes per channel adds no HDR words, and layer 4 of a cube export adds "back" and "180".
  EXPECT_EQ(Keywords(block), (std::vector<std::string>{"panorama", "cube", "cubemap", "back", "180"}));
}

TEST(DocumentKeywords, KindsAndSettings) {
  KeywordRig rig;
  struct Case {
    uint32_t planKind;  // 99: no plan
    uint32_t bytes;
    int32_t kind;
    int32_t exportKind;
    int32_t plates;
    int32_t grid;
    int32_t anamorphosis;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {ExportBrickPlan, 1, ExportBrickPlan, ExportBrickPlan, 1, 1, 0, {"panorama", "lego", "sphere", "plates"}},
      {ExportBrickPlan, 4, ExportBrickPlan, ExportBrickPlan, 0, 3, 1,
       {"HDR", "high dynamic range", "panorama", "lego", "sphere", "bricks", "grid", "graticule", "anamorphic"}},
      {99, 0, ExportPresetThumbnail, ExportCubeFaces, 0, 1, 0, {"panorama", "gallery", "preset"}},
      {99, 0, -1, ExportCubeFaces, 0, 1, 0, {"panorama"}},
      {ExportFaceTextures, 1, ExportFaceTextures, ExportCubeFaces, 0, 1, 0, {"panorama", "3D", "texturemap", "obj"}},
      {ExportPolyFaces, 1, ExportPolyFaces, ExportCubeFaces, 0, 1, 0, {"panorama", "polyhedron"}},
  };
  for (const Case& c : cases) {
    rig.block.exportKind = c.exportKind;
    rig.block.brickPlates = c.plates;
    rig.block.grid = c.grid;
    rig.block.anamorphosis = c.anamorphosis;
    ExportPlan plan{};
    plan.kind = c.planKind;
    plan.bytesPerChannel = c.bytes;
    // Layer -1 adds no face keywords.
    plan.currentLayer = -1;
    IptcBlock block;
    InitIptcBlock(&block);
    // A plan kind of 99 passes a null plan, which leaves only the kind-dependent words.
    AddDocumentKeywords(&block, c.planKind == 99 ? nullptr : &plan, c.kind);
    AddSettingsKeywords(&block, GetParameterBlock(&rig.globals));
    EXPECT_EQ(Keywords(block), c.expected) << c.planKind << "/" << c.kind;
  }
  // Other kinds name the output projection and the glue mode.
  rig.block.exportKind = ExportPlain;
  rig.block.grid = 1;
  rig.block.anamorphosis = 0;
  rig.block.glue = 2;
  IptcBlock block;
  InitIptcBlock(&block);
  // With no document keywords added, the first keyword is the output projection's name and the
  // last is the glue mode's name.
  AddSettingsKeywords(&block, GetParameterBlock(&rig.globals));
  ASSERT_GE(block.keywordCount, 2);
  EXPECT_EQ(std::string(block.keywords[0]), OutputProjectionName(1));
  EXPECT_EQ(std::string(block.keywords[block.keywordCount - 1]), GlueModeName(2));
}

}  // namespace
