// The filter host's descriptor procs over a key-value list. A descriptor handle
// holds the list serialised as (key, type, length, bytes) records.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/host/filter_host.h"

namespace {

template <typename T>
void AppendValue(std::vector<uint8_t>* bytes, const T& value) {
  const size_t at = bytes->size();
  bytes->resize(at + sizeof(T));
  std::memcpy(bytes->data() + at, &value, sizeof(T));
}

template <typename T>
bool ReadValue(const std::vector<uint8_t>& bytes, size_t offset, T* value) {
  if (offset + sizeof(T) > bytes.size()) return false;
  std::memcpy(value, bytes.data() + offset, sizeof(T));
  return true;
}

// An unknown or disposed handle gives an empty vector. An empty vector parses as an empty list and
// is stored as an empty value.
std::vector<uint8_t> HandleBytes(HostHandleRef handle) {
  HostHandleEntry* entry = FindHostHandle(CurrentFilterHost(), handle);
  if (!entry) return {};
  return std::vector<uint8_t>(entry->master, entry->master + entry->size);
}

// Goes through the installed newProc, so handleProcs must be set before any descriptor proc runs,
// and the handle joins the host's handle list like the filter's own. An empty byte vector still
// gets a handle, with nothing copied into it.
HostHandleRef NewHandleWithBytes(const std::vector<uint8_t>& bytes) {
  HostHandleRef handle = CurrentFilterHost()->handleProcs.newProc(int32_t(bytes.size()));
  if (handle && !bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return handle;
}

auto* TokenOf(DescriptorToken token) { return static_cast<HostDescriptorToken*>(token); }

// The entry the getters read: the one getKey handed out last.
const DescriptorEntry* CurrentEntry(DescriptorToken token) {
  // Null for a writing token, before the first getKey, or when current has run past the list. Each
  // getter then answers kDescNoCurrentKey.
  HostDescriptorToken* t = TokenOf(token);
  if (!t || t->writing || !t->hasCurrent || t->current >= t->entries.size()) return nullptr;
  return &t->entries[t->current];
}

HostError PutEntry(DescriptorToken token, DescriptorEntry entry) {
  HostDescriptorToken* t = TokenOf(token);
  // Puts are taken only by a writing token that is not yet closed. Entries are appended in call
  // order, duplicate keys included.
  if (!t || !t->writing || !t->open) return kDescNoCurrentKey;
  t->entries.push_back(std::move(entry));
  return kNoErr;
}

DescriptorEntry MakeEntry(DescriptorKeyId key, DescriptorTypeId type) {
  DescriptorEntry entry;
  entry.key = key;
  entry.type = type;
  return entry;
}

// --- read procs -----------------------------------------------------------------

DescriptorToken DescOpenRead(HostHandleRef descriptor, DescriptorKeyId* /*keyArray*/) {
  // keyArray is ignored. Tokens are owned by host->descriptorTokens and live as long as the host,
  // so a token's pointer stays valid after close. A handle that does not parse gives null, and its
  // token is dropped with the unique_ptr.
  FilterHost* host = CurrentFilterHost();
  if (!descriptor) return nullptr;
  auto token = std::make_unique<HostDescriptorToken>();
  const std::vector<uint8_t> bytes = HandleBytes(descriptor);
  if (!ParseDescriptor(bytes.data(), bytes.size(), &token->entries)) return nullptr;
  DescriptorToken result = token.get();
  host->descriptorTokens.push_back(std::move(token));
  return result;
}

HostError DescCloseRead(DescriptorToken token) {
  HostDescriptorToken* t = TokenOf(token);
  // Closing only clears open; the token and its entries stay with the host, and later getKey and
  // close calls on it are refused.
  if (!t || t->writing || !t->open) return kDescNoCurrentKey;
  t->open = false;
  return kNoErr;
}

// Keys come back in stored order, one per call, duplicates included, and flags is always 0. With
// three entries, the fourth call answers 0 and leaves current on the third, so the getters still
// read that entry.
HostBoolean DescGetKey(DescriptorToken token, DescriptorKeyId* key, DescriptorTypeId* type, int32_t* flags) {
  HostDescriptorToken* t = TokenOf(token);
  if (!t || t->writing || !t->open || t->next >= t->entries.size()) return 0;
  t->current = t->next++;
  t->hasCurrent = true;
  if (key) *key = t->entries[t->current].key;
  if (type) *type = t->entries[t->current].type;
  if (flags) *flags = 0;
  return 1;
}

HostError DescGetInteger(DescriptorToken token, int32_t* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  // Only an integer entry with at least four value bytes qualifies. Other types answer
  // kDescWrongType, not a conversion.
  return DescriptorEntryInteger(*entry, value) ? kNoErr : kDescWrongType;
}

HostError DescGetFloat(DescriptorToken token, double* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  // Accepts float, unit float and integer entries. A unit float gives the double after its unit;
  // an integer is converted, so a stored 3 reads as 3.0.
  return DescriptorEntryFloat(*entry, value) ? kNoErr : kDescWrongType;
}

HostError DescGetUnitFloat(DescriptorToken token, DescriptorUnitId* unit, double* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  if (entry->type != kDescTypeUnitFloat) return kDescWrongType;
  // The unit is read without checking the result, so it is written as 0 when unreadable. Only the
  // read of the double at offset 4 decides the answer.
  DescriptorUnitId u = 0;
  ReadValue(entry->value, 0, &u);
  if (unit) *unit = u;
  return ReadValue(entry->value, 4, value) ? kNoErr : kDescWrongType;
}

HostError DescGetBoolean(DescriptorToken token, HostBoolean* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  bool b = false;
  // Only a boolean entry of exactly one byte qualifies; any non-zero byte reads as 1.
  if (!DescriptorEntryBoolean(*entry, &b)) return kDescWrongType;
  *value = b ? 1 : 0;
  return kNoErr;
}

// Each call makes a new handle holding a copy of the value bytes, and the filter then holds that
// handle. kMemFullErr comes only when no handle comes back.
HostError GetBytesAsHandle(DescriptorToken token, DescriptorTypeId type, HostHandleRef* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  if (entry->type != type) return kDescWrongType;
  *value = NewHandleWithBytes(entry->value);
  return *value ? kNoErr : kMemFullErr;
}

HostError DescGetText(DescriptorToken token, HostHandleRef* value) {
  return GetBytesAsHandle(token, kDescTypeText, value);
}

HostError DescGetAlias(DescriptorToken token, HostHandleRef* value) {
  return GetBytesAsHandle(token, kDescTypeAlias, value);
}

HostError DescGetEnumerated(DescriptorToken token, DescriptorEnumId* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  DescriptorTypeId type = 0;
  // The enumeration's type, stored before the value, is read here and discarded.
  return DescriptorEntryEnumerated(*entry, &type, value) ? kNoErr : kDescWrongType;
}

HostError DescGetClass(DescriptorToken token, DescriptorClassId* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  if (entry->type != kDescTypeClass && entry->type != kDescTypeGlobalClass) return kDescWrongType;
  return ReadValue(entry->value, 0, value) ? kNoErr : kDescWrongType;
}

HostError DescGetSimpleReference(DescriptorToken /*token*/, void* /*reference*/) { return kDescUnsupported; }

HostError DescGetObject(DescriptorToken token, DescriptorClassId* type, HostHandleRef* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  // Plain and global objects are read alike. The class id comes first, and the bytes after the
  // first four go into a new handle as the object's own serialised list, matching
  // PutObjectWithType.
  if (entry->type != kDescTypeObject && entry->type != kDescTypeGlobalObject) return kDescWrongType;
  if (!ReadValue(entry->value, 0, type)) return kDescWrongType;
  *value = NewHandleWithBytes(std::vector<uint8_t>(entry->value.begin() + 4, entry->value.end()));
  return *value ? kNoErr : kMemFullErr;
}

HostError DescGetCount(DescriptorToken token, uint32_t* value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  if (entry->type != kDescTypeCount) return kDescWrongType;
  return ReadValue(entry->value, 0, value) ? kNoErr : kDescWrongType;
}

HostError DescGetString(DescriptorToken token, PascalString value) {
  const DescriptorEntry* entry = CurrentEntry(token);
  if (!entry) return kDescNoCurrentKey;
  if (entry->type != kDescTypeText) return kDescWrongType;
  // Copies at most 255 bytes behind a length byte: a 300-byte text yields a Pascal string of
  // length 255, and an empty text one of length 0.
  const size_t n = std::min<size_t>(entry->value.size(), 255);
  value[0] = uint8_t(n);
  if (n) std::memcpy(value + 1, entry->value.data(), n);
  return kNoErr;
}

HostError DescGetPinnedInteger(DescriptorToken token, int32_t min, int32_t max, int32_t* value) {
  HostError err = DescGetInteger(token, value);
  // std::clamp needs its low bound not above its high one, so a max below min collapses the range
  // onto min. For example, min 10, max 5 and a stored 7 give 10.
  if (err == kNoErr) *value = std::clamp(*value, min, std::max(min, max));
  return err;
}

HostError DescGetPinnedFloat(DescriptorToken token, const double* min, const double* max, double* value) {
  HostError err = DescGetFloat(token, value);
  // A null bound leaves that side open. For example, min 0, max null and a stored -2.5 give 0; a
  // type error leaves *value as the getter left it.
  if (err == kNoErr && min && *value < *min) *value = *min;
  if (err == kNoErr && max && *value > *max) *value = *max;
  return err;
}

HostError DescGetPinnedUnitFloat(DescriptorToken token, const double* min, const double* max, DescriptorUnitId* unit,
                                 double* value) {
  HostError err = DescGetUnitFloat(token, unit, value);
  if (err == kNoErr && min && *value < *min) *value = *min;
  if (err == kNoErr && max && *value > *max) *value = *max;
  return err;
}

// --- write procs ----------------------------------------------------------------

DescriptorToken DescOpenWrite() {
  FilterHost* host = CurrentFilterHost();
  auto token = std::make_unique<HostDescriptorToken>();
  // The new token starts with no entries and in writing mode. Like read tokens, it belongs to
  // host->descriptorTokens.
  token->writing = true;
  DescriptorToken result = token.get();
  host->descriptorTokens.push_back(std::move(token));
  return result;
}

// Closing serialises the entries into a fresh handle through newProc. With a null newDescriptor
// the handle is still made but not handed back, and puts after the close are refused.
HostError DescCloseWrite(DescriptorToken token, HostHandleRef* newDescriptor) {
  HostDescriptorToken* t = TokenOf(token);
  if (!t || !t->writing || !t->open) return kDescNoCurrentKey;
  t->open = false;
  HostHandleRef handle = NewHandleWithBytes(SerialiseDescriptor(t->entries));
  if (newDescriptor) *newDescriptor = handle;
  return handle ? kNoErr : kMemFullErr;
}

HostError DescPutInteger(DescriptorToken token, DescriptorKeyId key, int32_t value) {
  return PutEntry(token, DescriptorInteger(key, value));
}

HostError DescPutFloat(DescriptorToken token, DescriptorKeyId key, const double* value) {
  // value is dereferenced without a check, so it must point at a double.
  return PutEntry(token, DescriptorFloat(key, *value));
}

HostError DescPutUnitFloat(DescriptorToken token, DescriptorKeyId key, DescriptorUnitId unit, const double* value) {
  return PutEntry(token, DescriptorUnitFloat(key, unit, *value));
}

HostError DescPutBoolean(DescriptorToken token, DescriptorKeyId key, HostBoolean value) {
  return PutEntry(token, DescriptorBoolean(key, value != 0));
}

// An unknown or disposed handle yields an entry with an empty value, not an error.
HostError PutHandleBytes(DescriptorToken token, DescriptorKeyId key, DescriptorTypeId type, HostHandleRef value) {
  DescriptorEntry entry = MakeEntry(key, type);
  entry.value = HandleBytes(value);
  return PutEntry(token, std::move(entry));
}

HostError DescPutText(DescriptorToken token, DescriptorKeyId key, HostHandleRef value) {
  return PutHandleBytes(token, key, kDescTypeText, value);
}

HostError DescPutAlias(DescriptorToken token, DescriptorKeyId key, HostHandleRef value) {
  return PutHandleBytes(token, key, kDescTypeAlias, value);
}

HostError DescPutEnumerated(DescriptorToken token, DescriptorKeyId key, DescriptorTypeId type,
                            DescriptorEnumId value) {
  return PutEntry(token, DescriptorEnumerated(key, type, value));
}

HostError PutClassWithType(DescriptorToken token, DescriptorKeyId key, DescriptorTypeId entryType,
                           DescriptorTypeId value) {
  // The class id is the whole value; only entryType tells a plain class from a global one.
  DescriptorEntry entry = MakeEntry(key, entryType);
  AppendValue(&entry.value, value);
  return PutEntry(token, std::move(entry));
}

HostError DescPutClass(DescriptorToken token, DescriptorKeyId key, DescriptorTypeId type) {
  return PutClassWithType(token, key, kDescTypeClass, type);
}

HostError DescPutScopedClass(DescriptorToken token, DescriptorKeyId key, DescriptorTypeId type) {
  return PutClassWithType(token, key, kDescTypeGlobalClass, type);
}

HostError DescPutSimpleReference(DescriptorToken /*token*/, DescriptorKeyId /*key*/, const void* /*reference*/) {
  return kDescUnsupported;
}

HostError PutObjectWithType(DescriptorToken token, DescriptorKeyId key, DescriptorTypeId entryType,
                            DescriptorClassId type, HostHandleRef value) {
  // The value is the class id followed by the bytes of the object's handle. DescGetObject splits
  // them again after the first four bytes.
  DescriptorEntry entry = MakeEntry(key, entryType);
  AppendValue(&entry.value, type);
  const std::vector<uint8_t> bytes = HandleBytes(value);
  entry.value.insert(entry.value.end(), bytes.begin(), bytes.end());
  return PutEntry(token, std::move(entry));
}

HostError DescPutObject(DescriptorToken token, DescriptorKeyId key, DescriptorClassId type, HostHandleRef value) {
  return PutObjectWithType(token, key, kDescTypeObject, type, value);
}

HostError DescPutScopedObject(DescriptorToken token, DescriptorKeyId key, DescriptorClassId type,
                              HostHandleRef value) {
  return PutObjectWithType(token, key, kDescTypeGlobalObject, type, value);
}

HostError DescPutCount(DescriptorToken token, DescriptorKeyId key, uint32_t count) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeCount);
  AppendValue(&entry.value, count);
  return PutEntry(token, std::move(entry));
}

HostError DescPutString(DescriptorToken token, DescriptorKeyId key, const unsigned char* value) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeText);
  // value is a Pascal string whose first byte counts the bytes after it. A null value stores an
  // empty text entry.
  if (value) entry.value.assign(value + 1, value + 1 + value[0]);
  return PutEntry(token, std::move(entry));
}

}  // namespace

DescriptorEntry DescriptorInteger(DescriptorKeyId key, int32_t value) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeInteger);
  AppendValue(&entry.value, value);
  return entry;
}

DescriptorEntry DescriptorFloat(DescriptorKeyId key, double value) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeFloat);
  AppendValue(&entry.value, value);
  return entry;
}

DescriptorEntry DescriptorUnitFloat(DescriptorKeyId key, DescriptorUnitId unit, double value) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeUnitFloat);
  // Unit first, then the double. DescriptorEntryFloat and DescGetUnitFloat read the double at
  // offset 4.
  AppendValue(&entry.value, unit);
  AppendValue(&entry.value, value);
  return entry;
}

DescriptorEntry DescriptorBoolean(DescriptorKeyId key, bool value) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeBoolean);
  // Exactly one byte, 0 or 1, the size DescriptorEntryBoolean insists on.
  entry.value.push_back(value ? 1 : 0);
  return entry;
}

DescriptorEntry DescriptorEnumerated(DescriptorKeyId key, DescriptorTypeId type, DescriptorEnumId value) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeEnumerated);
  // Type, then value; DescriptorEntryEnumerated reads them back at offsets 0 and 4.
  AppendValue(&entry.value, type);
  AppendValue(&entry.value, value);
  return entry;
}

DescriptorEntry DescriptorText(DescriptorKeyId key, const std::string& text) {
  DescriptorEntry entry = MakeEntry(key, kDescTypeText);
  entry.value.assign(text.begin(), text.end());
  return entry;
}

// Answers the first entry with the key, so later duplicates are not reached; null when the key is
// absent.
const DescriptorEntry* FindDescriptorEntry(const DescriptorList& list, DescriptorKeyId key) {
  for (const DescriptorEntry& entry : list) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

bool DescriptorEntryInteger(const DescriptorEntry& entry, int32_t* value) {
  return entry.type == kDescTypeInteger && ReadValue(entry.value, 0, value);
}

bool DescriptorEntryFloat(const DescriptorEntry& entry, double* value) {
  if (entry.type == kDescTypeFloat) return ReadValue(entry.value, 0, value);
  if (entry.type == kDescTypeUnitFloat) return ReadValue(entry.value, 4, value);
  int32_t i = 0;
  if (entry.type == kDescTypeInteger && ReadValue(entry.value, 0, &i)) {
    *value = i;
    return true;
  }
  return false;
}

bool DescriptorEntryBoolean(const DescriptorEntry& entry, bool* value) {
  if (entry.type != kDescTypeBoolean || entry.value.size() != 1) return false;
  *value = entry.value[0] != 0;
  return true;
}

bool DescriptorEntryEnumerated(const DescriptorEntry& entry, DescriptorTypeId* type, DescriptorEnumId* value) {
  return entry.type == kDescTypeEnumerated && ReadValue(entry.value, 0, type) && ReadValue(entry.value, 4, value);
}

std::string DescriptorEntryText(const DescriptorEntry& entry) {
  return std::string(entry.value.begin(), entry.value.end());
}

// Each record is the key, the type, a 32-bit length and the value bytes. An integer entry takes 12
// + 4 = 16 bytes, and an empty list gives an empty vector.
std::vector<uint8_t> SerialiseDescriptor(const DescriptorList& list) {
  std::vector<uint8_t> bytes;
  for (const DescriptorEntry& entry : list) {
    AppendValue(&bytes, entry.key);
    AppendValue(&bytes, entry.type);
    AppendValue(&bytes, uint32_t(entry.value.size()));
    bytes.insert(bytes.end(), entry.value.begin(), entry.value.end());
  }
  return bytes;
}

// Walks 12-byte headers: key at 0, type at 4, length at 8, then the value. A truncated header or a
// length past the end answers false. The list is cleared first, so on false it holds the records
// before the bad one. Example: the 16 bytes of one integer record give one entry and end with
// offset at 16.
bool ParseDescriptor(const uint8_t* bytes, size_t size, DescriptorList* list) {
  list->clear();
  const std::vector<uint8_t> all(bytes, bytes + size);
  size_t offset = 0;
  while (offset < size) {
    DescriptorEntry entry;
    uint32_t length = 0;
    if (!ReadValue(all, offset, &entry.key) || !ReadValue(all, offset + 4, &entry.type) ||
        !ReadValue(all, offset + 8, &length) || offset + 12 + length > size) {
      return false;
    }
    entry.value.assign(all.begin() + std::ptrdiff_t(offset + 12), all.begin() + std::ptrdiff_t(offset + 12 + length));
    list->push_back(std::move(entry));
    offset += 12 + length;
  }
  return true;
}

HostHandleRef NewDescriptorHandle(FilterHost* host, const DescriptorList& list) {
  // NewHandleWithBytes works on the current host, so this one is made current first and stays
  // current afterwards.
  MakeFilterHostCurrent(host);
  return NewHandleWithBytes(SerialiseDescriptor(list));
}

bool ReadDescriptorHandle(FilterHost* host, HostHandleRef handle, DescriptorList* list) {
  // Making host current is needed because HandleBytes looks the handle up on the current host. A
  // null handle answers false with an empty list.
  MakeFilterHostCurrent(host);
  list->clear();
  if (!handle) return false;
  const std::vector<uint8_t> bytes = HandleBytes(handle);
  return ParseDescriptor(bytes.data(), bytes.size(), list);
}

void InstallHostDescriptorProcs(FilterHost* host) {
  // The procs are listed in the order of the records' fields. The getters and putters all work
  // through tokens kept on this host.
  host->readProcs = ReadDescriptorProcs{0,
                                        18,
                                        DescOpenRead,
                                        DescCloseRead,
                                        DescGetKey,
                                        DescGetInteger,
                                        DescGetFloat,
                                        DescGetUnitFloat,
                                        DescGetBoolean,
                                        DescGetText,
                                        DescGetAlias,
                                        DescGetEnumerated,
                                        DescGetClass,
                                        DescGetSimpleReference,
                                        DescGetObject,
                                        DescGetCount,
                                        DescGetString,
                                        DescGetPinnedInteger,
                                        DescGetPinnedFloat,
                                        DescGetPinnedUnitFloat};
  host->writeProcs = WriteDescriptorProcs{0,
                                          16,
                                          DescOpenWrite,
                                          DescCloseWrite,
                                          DescPutInteger,
                                          DescPutFloat,
                                          DescPutUnitFloat,
                                          DescPutBoolean,
                                          DescPutText,
                                          DescPutAlias,
                                          DescPutEnumerated,
                                          DescPutClass,
                                          DescPutSimpleReference,
                                          DescPutObject,
                                          DescPutCount,
                                          DescPutString,
                                          DescPutScopedClass,
                                          DescPutScopedObject};
  // descriptorParameters points into host, so the FilterHost must stay at one address while the
  // filter can reach these pointers.
  host->descriptorParameters.descriptorParametersVersion = 0;
  host->descriptorParameters.readDescriptorProcs = &host->readProcs;
  host->descriptorParameters.writeDescriptorProcs = &host->writeProcs;
}
