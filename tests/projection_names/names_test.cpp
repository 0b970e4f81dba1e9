/*
 * Checks the projection name lookups against pipe-separated tables kept beside the tests, and
 * against fixed spot values. ReadTable turns each data line into a number and its text fields; the
 * tests then sweep every number in and around the used range, expecting an empty string wherever
 * no row exists. Output names, output keywords, glue-mode names and input names with their codes
 * are each covered. The last test ties the output table's net flag to what NetDescriptorForOutput
 * builds, number by number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "projection/names.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"

namespace {

// One data line: the leading number and the remaining fields in their order.
struct Row {
  int32_t number;
  std::vector<std::string> fields;
};

// Reads "number|field|field..." lines; '#' starts a comment line.
std::vector<Row> ReadTable(const char* file) {
  // ORBALIX_SOURCE_DIR is joined to the next literal at compile time, so it must expand to a
  // string literal.
  std::string path = std::string(ORBALIX_SOURCE_DIR "/tests/projection_names/data/") + file;
  std::ifstream in(path);
  // A missing file only records a failure here and yields no rows; each caller's row-count ASSERT
  // then stops its test.
  EXPECT_TRUE(in.good()) << path;
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::string part;
    std::istringstream ls(line);
    while (std::getline(ls, part, '|')) parts.push_back(part);
    // getline drops a final empty field, so "13|sinusoidal|" would give only two parts; adding ""
    // makes fields {"sinusoidal", ""} and keeps fields[1] readable for an empty keyword.
    if (!line.empty() && line.back() == '|') parts.push_back("");
    Row row{std::stoi(parts[0]), {}};
    row.fields.assign(parts.begin() + 1, parts.end());
    rows.push_back(row);
  }
  return rows;
}

TEST(OutputNames, EveryNumberHasItsNameAndKeyword) {
  std::vector<Row> rows = ReadTable("outputs.txt");
  // The exact count makes a lost or extra data line fail here rather than pass silently.
  ASSERT_EQ(rows.size(), 266u);
  std::map<int32_t, Row> byNumber;
  for (const Row& r : rows) byNumber[r.number] = r;
  // Every number up to past the highest one in use: listed ones match, the rest are empty.
  for (int32_t n = -2; n <= 10100; ++n) {
    auto it = byNumber.find(n);
    std::string name = it == byNumber.end() ? "" : it->second.fields[0];
    std::string keyword = it == byNumber.end() ? "" : it->second.fields[1];
    EXPECT_EQ(OutputProjectionName(n), name) << n;
    // The keyword lookup takes an unsigned number, so negative numbers are checked only for names.
    if (n >= 0) {
      EXPECT_EQ(OutputProjectionKeyword(static_cast<uint32_t>(n)), keyword) << n;
    }
  }
}

TEST(OutputNames, GapsAndFloretsAsUsedElsewhere) {
  // Gaps inside the range, numbers next to the florets and the int32 extremes must all give the
  // empty name.
  for (int32_t n : {0, 261, 355, -1, 1036, 1041, 1042, 1054, 10052, 10054, INT32_MIN, INT32_MAX}) {
    EXPECT_STREQ(OutputProjectionName(n), "") << n;
  }
  EXPECT_STREQ(OutputProjectionName(262), "Truchet A");
  EXPECT_STREQ(OutputProjectionName(10053), "rind zero");
  EXPECT_STREQ(OutputProjectionName(1037), "3-floret");
  EXPECT_STREQ(OutputProjectionName(1040), "6-floret");
  // Numbers 1..260 are all named, and no two outputs share a name.
  std::set<std::string> seen;
  for (int32_t n = 1; n <= 260; ++n) {
    std::string name = OutputProjectionName(n);
    EXPECT_FALSE(name.empty()) << n;
    EXPECT_NE(name.front(), ' ') << n;
    EXPECT_NE(name.back(), ' ') << n;
    // set::insert returns false as its second value when the name was already present.
    EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
  }
}

TEST(OutputKeywords, FirstMatchingRuleWins) {
  EXPECT_STREQ(OutputProjectionKeyword(36), "globe");
  EXPECT_STREQ(OutputProjectionKeyword(140), "equal-area");
  EXPECT_STREQ(OutputProjectionKeyword(139), "orthographic");
  EXPECT_STREQ(OutputProjectionKeyword(1), "");
  EXPECT_STREQ(OutputProjectionKeyword(16), "conformal");
  EXPECT_STREQ(OutputProjectionKeyword(1037), "conformal");
  // The sphericon outputs, and their immediate neighbours that are not.
  EXPECT_STREQ(OutputProjectionKeyword(198), "");
  EXPECT_STREQ(OutputProjectionKeyword(199), "sphericon");
  EXPECT_STREQ(OutputProjectionKeyword(246), "sphericon");
  EXPECT_STREQ(OutputProjectionKeyword(247), "");
  // The largest unsigned value must also give an empty keyword.
  EXPECT_STREQ(OutputProjectionKeyword(0xFFFFFFFFu), "");
}

TEST(GlueModeNames, AllSixtyTwoAndNothingOutside) {
  std::vector<Row> rows = ReadTable("glue_modes.txt");
  ASSERT_EQ(rows.size(), 62u);
  for (const Row& r : rows) EXPECT_EQ(GlueModeName(r.number), r.fields[0]) << r.number;
  EXPECT_STREQ(GlueModeName(0), "");
  EXPECT_STREQ(GlueModeName(63), "");
  EXPECT_STREQ(GlueModeName(-1), "");
  EXPECT_STREQ(GlueModeName(1), "normal");
  EXPECT_STREQ(GlueModeName(62), "screendim");
}

TEST(InputNames, AllTwentyNineWithTheirCodes) {
  std::vector<Row> rows = ReadTable("inputs.txt");
  ASSERT_EQ(rows.size(), 29u);
  std::set<std::string> codes;
  for (const Row& r : rows) {
    EXPECT_EQ(InputProjectionName(r.number), r.fields[0]) << r.number;
    EXPECT_EQ(InputProjectionCode(r.number), r.fields[1]) << r.number;
    codes.insert(InputProjectionCode(r.number));
  }
  // 29 distinct codes from 29 rows means no two inputs share a code.
  EXPECT_EQ(codes.size(), 29u);
  EXPECT_EQ(codes.count("Qi17"), 0u);
  EXPECT_STREQ(InputProjectionCode(17), "Qi18");
  EXPECT_STREQ(InputProjectionName(0), "");
  EXPECT_STREQ(InputProjectionName(30), "");
  EXPECT_STREQ(InputProjectionCode(30), "");
}

// The output table's net flag names exactly the outputs whose descriptor
// builds a net (from the descriptor table or the output's shape), and a
// number outside the table is no output.
TEST(OutputTable, DrawnOnNetIsWhatTheNetDescriptorsBuild) {
  // Every number in the swept range, not only the listed ones, must agree; a descriptor net of -1
  // means no net is built.
  for (int32_t output = -2; output <= 11000; ++output) {
    NetDescriptor descriptor;
    NetDescriptorForOutput(output, &descriptor);
    ASSERT_EQ(OutputDrawnOnNet(output), descriptor.net != -1) << output;
  }
  // 263 lies past the table, so its entry has no family and an empty name.
  EXPECT_EQ(OutputEntryFor(263).family, kFamilyNone);
  EXPECT_STREQ(OutputEntryFor(263).name, "");
  EXPECT_EQ(OutputEntryFor(kOutputMapOfFaces).number, kOutputMapOfFaces);
  EXPECT_EQ(OutputEntryFor(kOutputUnnamedDisc).family, kFamilyAzimuthal);
}

}  // namespace
