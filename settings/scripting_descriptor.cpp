/*
 * Moves the settings block to and from a host scripting descriptor. One table pairs each
 * four-character key with a block field through member pointers, and the key's kind chooses the
 * conversion: colours travel as their high byte, booleans as their low byte, enumerations as codes
 * of their enumeration type, and floats as doubles. Writing walks the table in order. Reading
 * first resets the block to defaults, then takes each key the host recorded and finds its entry by
 * key. Each store and each put looks the block up again through the filter record, because a host
 * call may move the parameters handle.
 */
#include "settings/scripting_descriptor.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "host/host_suites.h"
#include "host/scripting_terms.h"
#include "host/parameter_block.h"
#include "settings/enum_codes.h"
#include "settings/settings_file.h"
#include "settings/settings_defaults.h"
#include "settings/settings_with_thumbnail.h"

namespace {

constexpr FourCC kHostSigPsp8 = MakeFourCC('P', 'S', 'P', '8');
constexpr FourCC kHostSigPsp9 = MakeFourCC('P', 'S', 'P', '9');
constexpr DescriptorTypeId kTypeBoolean = MakeFourCC('b', 'o', 'o', 'l');
constexpr HostError kErrMissingParameter = -1715;

enum class KeyKind : uint8_t {
  Integer,     // put and read as an integer
  Colour,      // a 16-bit component, recorded as its high byte
  Boolean,     // put as a boolean from the field's low byte
  Enumerated,  // a code of the key's enumeration
  Float,       // a double, kept as a single
  WriteOnly,   // put as an integer, never read back
};

// Only the member pointer that matches the kind is set, and enumType is 0 except for enumerated
// keys. The reader and writer dereference the pointer their kind names, so each entry must be
// built with the helper for its kind.
struct DescriptorKey {
  FourCC key;
  KeyKind kind;
  FourCC enumType;
  int32_t ParameterBlock::*integer;
  uint16_t ParameterBlock::*colour;
  float ParameterBlock::*real;
};

// Int also builds boolean and write-only entries through its kind argument, because all three
// kinds use an int32_t field.
constexpr DescriptorKey Int(FourCC key, int32_t ParameterBlock::*field, KeyKind kind = KeyKind::Integer) {
  return {key, kind, 0, field, nullptr, nullptr};
}
constexpr DescriptorKey Colour(FourCC key, uint16_t ParameterBlock::*field) {
  return {key, KeyKind::Colour, 0, nullptr, field, nullptr};
}
constexpr DescriptorKey Enum(FourCC key, FourCC type, int32_t ParameterBlock::*field) {
  return {key, KeyKind::Enumerated, type, field, nullptr, nullptr};
}
constexpr DescriptorKey Real(FourCC key, float ParameterBlock::*field) {
  return {key, KeyKind::Float, 0, nullptr, nullptr, field};
}
// Reads exactly four characters, so every literal passed to K needs at least four.
constexpr FourCC K(const char* t) { return MakeFourCC(t[0], t[1], t[2], t[3]); }

using PB = ParameterBlock;
constexpr KeyKind kBool = KeyKind::Boolean;

// The keys in the order they are put.
constexpr DescriptorKey kDescriptorKeys[] = {
    Int(K("Vers"), &PB::version),
    Colour(K("0001"), &PB::tabRed),
    Colour(K("0002"), &PB::tabGreen),
    Colour(K("0003"), &PB::tabBlue),
    Colour(K("0004"), &PB::backdropRed),
    Colour(K("0005"), &PB::backdropGreen),
    Colour(K("0006"), &PB::backdropBlue),
    Enum(K("Qiky"), kInputEnumType, &PB::inputProjection),
    Int(K("0008"), &PB::latitudeInteger),
    Int(K("0009"), &PB::spinInteger),
    Enum(K("Qoky"), kOutputEnumType, &PB::outputProjection),
    Int(K("0011"), &PB::flip, kBool),
    Int(K("hqpr"), &PB::hqprValue),
    Int(K("0012"), &PB::longitudeInteger),
    Int(K("0013"), &PB::tabsInteger),
    Int(K("0014"), &PB::fovInteger),
    Enum(K("GLUE"), kGlueEnumType, &PB::glue),
    Int(K("0017"), &PB::faces, kBool),
    Int(K("0018"), &PB::brickLayers),
    Int(K("0019"), &PB::spherePlan, kBool),
    Int(K("0020"), &PB::sphereStats, kBool),
    Int(K("0021"), &PB::cubeSide),
    Int(K("0022"), &PB::ldraw, kBool),
    Int(K("0023"), &PB::brickDiffusion, kBool),
    Int(K("0024"), &PB::brickColorset),
    Int(K("0025"), &PB::brickPlates, kBool),
    Int(K("0026"), &PB::faceSize),
    Int(K("0027"), &PB::sharpeningInteger),
    Int(K("0028"), &PB::transparentGaps, kBool),
    Int(K("0029"), &PB::edges, kBool),
    Int(K("0030"), &PB::anamorphosis, kBool),
    Int(K("0031"), &PB::dehalo, kBool),
    Enum(K("Qgky"), kGridEnumType, &PB::grid2),
    Int(K("0032"), &PB::previewQuality, KeyKind::WriteOnly),
    Int(K("0033"), &PB::indicatrix, kBool),
    Real(K("0034"), &PB::latitude),
    Real(K("0035"), &PB::longitude),
    Real(K("0036"), &PB::spin),
    Real(K("0037"), &PB::fov),
    Real(K("0038"), &PB::tabs),
    Real(K("0039"), &PB::sharpen),
};

// A linear search over the table. A key that is missing from the table, such as "0015", which the
// key list names, gives null, and the reader skips it.
const DescriptorKey* FindDescriptorKey(FourCC key) {
  for (const DescriptorKey& k : kDescriptorKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

PIDescriptorParameters* DescriptorParametersOf(const FilterRecord* filterRecord) {
  return filterRecord != nullptr ? filterRecord->descriptorParameters : nullptr;
}

// An integer-like value as the host recorded it: a boolean gives its byte,
// anything else is asked for as an integer.
bool GetIntegerValue(const ReadDescriptorProcs* read, DescriptorToken token, DescriptorTypeId type, int32_t* value) {
  if (type == kTypeBoolean) {
    HostBoolean b = 0;
    // A boolean is taken as its byte, so true stored as 1 reads back as 1.
    if (read->getBooleanProc(token, &b) != kNoErr) return false;
    *value = int32_t(uint8_t(b));
    return true;
  }
  return read->getIntegerProc(token, value) == kNoErr;
}

// One value read from the host, then stored: the host call may move the
// unlocked parameters handle, so the block is looked up afterwards.
void ReadOneKey(const ReadDescriptorProcs* read, DescriptorToken token, DescriptorKeyId key, DescriptorTypeId type,
                const FilterRecord* filterRecord) {
  const DescriptorKey* k = FindDescriptorKey(key);
  if (k == nullptr) return;
  switch (k->kind) {
    case KeyKind::WriteOnly:
      return;
    case KeyKind::Integer:
    case KeyKind::Boolean: {
      int32_t value = 0;
      // When the host read fails, the field keeps the default it was reset to.
      if (GetIntegerValue(read, token, type, &value)) GetParameterBlock(filterRecord)->*(k->integer) = value;
      return;
    }
    case KeyKind::Colour: {
      int32_t value = 0;
      if (!GetIntegerValue(read, token, type, &value)) return;
      // The high byte comes back spread over the whole 16-bit range, so
      // that 255 is white again.
      value = value < 0 ? 0 : value > 255 ? 255 : value;
      // A recorded 128 becomes 128 * 257 = 32896, and 300 is clamped to 255, which becomes 65535.
      // The put sends 65535 >> 8 = 255, so a round trip keeps the high byte.
      GetParameterBlock(filterRecord)->*(k->colour) = uint16_t(value * 257);
      return;
    }
    case KeyKind::Float: {
      double value = 0;
      // A failed read, infinity or NaN leaves the field at its default.
      if (read->getFloatProc(token, &value) != kNoErr || !std::isfinite(value)) return;
      // Clamped so that narrowing to float stays finite: 1e300 is stored as FLT_MAX.
      value = value < -double(FLT_MAX) ? -double(FLT_MAX) : value > double(FLT_MAX) ? double(FLT_MAX) : value;
      GetParameterBlock(filterRecord)->*(k->real) = float(value);
      return;
    }
    case KeyKind::Enumerated: {
      DescriptorEnumId code = 0;
      if (read->getEnumeratedProc(token, &code) != kNoErr) return;
      int32_t index = 0;
      EnumKeyToIndex(k->enumType, code, &index);
      GetParameterBlock(filterRecord)->*(k->integer) = index;
      return;
    }
  }
}

void PutOneKey(const WriteDescriptorProcs* write, DescriptorToken token, const DescriptorKey& k,
               const FilterRecord* filterRecord) {
  // Read afresh for every key: a host call may move the unlocked block.
  const ParameterBlock* b = GetParameterBlock(filterRecord);
  switch (k.kind) {
    case KeyKind::Integer:
    case KeyKind::WriteOnly:
      // Write-only keys are put here, but the reader returns at once for them, so previewQuality
      // keeps its default when settings are read.
      write->putIntegerProc(token, k.key, b->*(k.integer));
      return;
    case KeyKind::Boolean:
      // Only the low byte goes out, so a field of 256 is put as 0 and a field of 257 as 1.
      write->putBooleanProc(token, k.key, HostBoolean(uint32_t(b->*(k.integer)) & 0xffu));
      return;
    case KeyKind::Colour:
      // The 16-bit component is shifted down to its high byte, so 32896 is put as 128.
      write->putIntegerProc(token, k.key, int32_t(b->*(k.colour) >> 8));
      return;
    case KeyKind::Float: {
      const double value = b->*(k.real);
      write->putFloatProc(token, k.key, &value);
      return;
    }
    case KeyKind::Enumerated: {
      FourCC code = 0;
      // The code starts at 0 and takes whatever EnumIndexToKey gives for the field's index under
      // the key's enumeration type.
      EnumIndexToKey(b->*(k.integer), k.enumType, &code);
      write->putEnumeratedProc(token, k.key, k.enumType, code);
      return;
    }
  }
}

}  // namespace

// A static array, so every call answers the same storage, and the trailing 0 ends the list. Its
// order and members are kept apart from the table's: it also names "0015".
DescriptorKeyId* DescriptorKeyList() {
  // The recorded keys with the grid key that is listed but never recorded.
  static DescriptorKeyId keys[kDescriptorKeyCount + 1] = {
      K("Vers"), K("0001"), K("0002"), K("0003"), K("0004"), K("0005"), K("0006"), K("Qiky"), K("0008"),
      K("0009"), K("Qoky"), K("0011"), K("hqpr"), K("0012"), K("0013"), K("0014"), K("0015"), K("GLUE"),
      K("0017"), K("0018"), K("0019"), K("0020"), K("0021"), K("0022"), K("0023"), K("0024"), K("0025"),
      K("0026"), K("0027"), K("0028"), K("0029"), K("0030"), K("0031"), K("Qgky"), K("0032"), K("0033"),
      K("0034"), K("0035"), K("0036"), K("0037"), K("0038"), K("0039"), 0};
  return keys;
}

bool HostLacksDescriptors(const FilterRecord* filterRecord) {
  // A host with either signature is treated as having no descriptors, and both the probe and the
  // read stop early for it.
  return filterRecord != nullptr && (filterRecord->hostSig == kHostSigPsp8 || filterRecord->hostSig == kHostSigPsp9);
}

DescriptorToken OpenReadDescriptorWithKeys(const FilterRecord* filterRecord, DescriptorKeyId* keyList) {
  PIDescriptorParameters* dp = DescriptorParametersOf(filterRecord);
  if (dp == nullptr || dp->readDescriptorProcs == nullptr) return nullptr;
  return dp->readDescriptorProcs->openReadDescriptorProc(dp->descriptor, keyList);
}

bool OpenSettingsDescriptor(const FilterRecord* filterRecord) {
  if (filterRecord == nullptr || HostLacksDescriptors(filterRecord)) return false;
  PIDescriptorParameters* dp = DescriptorParametersOf(filterRecord);
  if (!DescriptorParametersAvailable(dp, nullptr)) return false;
  DescriptorToken token = OpenReadDescriptorWithKeys(filterRecord, DescriptorKeyList());
  if (token == nullptr) return false;
  // Only the answer is wanted: the probe's token goes back to the host, the
  // descriptor stays for the read that follows.
  dp->readDescriptorProcs->closeReadDescriptorProc(token);
  return true;
}

int32_t ReadSettingsDescriptor(const FilterRecord* filterRecord, HostError* result) {
  // With no filter record, or a host without descriptors, the block is left untouched and 0 is
  // answered.
  if (filterRecord == nullptr || HostLacksDescriptors(filterRecord)) return 0;
  PIDescriptorParameters* dp = filterRecord->descriptorParameters;
  // Without descriptor parameters, 1 is answered and the block is left untouched. 1 is the value
  // the end answers when the dialog is to show.
  if (!DescriptorParametersAvailable(dp, nullptr)) return 1;
  const ReadDescriptorProcs* read = dp->readDescriptorProcs;
  DescriptorToken token = OpenReadDescriptorWithKeys(filterRecord, DescriptorKeyList());
  if (token != nullptr) {
    // Defaults come first, so any key the descriptor lacks keeps its default value.
    SetDefaultSettings(GetParameterBlock(filterRecord));
    DescriptorKeyId key = 0;
    DescriptorTypeId type = 0;
    int32_t flags = 0;
    while (read->getKeyProc(token, &key, &type, &flags)) ReadOneKey(read, token, key, type, filterRecord);
    HostError closed = CloseReadDescriptor(dp, filterRecord->handleProcs, &token);
    // A close error reaches result only when it is neither kNoErr nor kErrMissingParameter;
    // otherwise result stays as the caller set it.
    if (closed != kNoErr && closed != kErrMissingParameter && result != nullptr) *result = closed;
  }
  ParameterBlock* block = GetParameterBlock(filterRecord);
  // This also runs when no token could be opened, so the block's floats are upgraded on every path
  // past the availability check.
  UpgradeSettingsFloats(block);
  block->showDialog = PlayInfoShowsDialog(dp) ? 1 : 0;
  return int32_t(block->showDialog);
}

int16_t WriteSettingsRecord(const FilterRecord* filterRecord, const ImageRecord* thumbnailImage, void* file,
                            int16_t mode, DescriptorToken writeToken) {
  ParameterBlock* block = GetParameterBlock(filterRecord);
  if (block == nullptr) return kFileWriteFailed;
  // The version is stamped before either branch, so the file and the descriptor's "Vers" key both
  // carry kSettingsVersion.
  block->version = kSettingsVersion;
  if (mode != 0) {  // the file stream
    std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(thumbnailImage);
    // The file argument carries a handle value, cast back through intptr_t.
    return WriteSettingsRecord(block, thumbnail.get(), FileHandle(reinterpret_cast<intptr_t>(file)));
  }
  PIDescriptorParameters* dp = DescriptorParametersOf(filterRecord);
  // With no write token or no write procs, nothing is put and kNoErr is answered.
  if (writeToken == nullptr || dp == nullptr || dp->writeDescriptorProcs == nullptr) return kNoErr;
  for (const DescriptorKey& k : kDescriptorKeys) PutOneKey(dp->writeDescriptorProcs, writeToken, k, filterRecord);
  return kNoErr;
}
