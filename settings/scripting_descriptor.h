// The settings in the host's scripting descriptor: written under their keys
// when a run finishes, read back when the next one starts, so that a recorded
// action replays the filter with or without the dialog.
#pragma once

#include <cstdint>

#include "host/host_records.h"

struct ImageRecord;

constexpr int32_t kDescriptorKeyCount = 42;

// The keys handed to the host when a descriptor is opened for reading, in
// order and zero-terminated (kDescriptorKeyCount keys, then 0).
DescriptorKeyId* DescriptorKeyList();

// Each call takes the host's filter record of the current call (null: no
// host), and reaches the settings block through its parameters handle
// afresh after every host call: the host may move the unlocked handle.

// Hosts with these signatures get no descriptor traffic.
bool HostLacksDescriptors(const FilterRecord* filterRecord);
// The host's read token for its descriptor with the key list, or null.
DescriptorToken OpenReadDescriptorWithKeys(const FilterRecord* filterRecord, DescriptorKeyId* keyList);
// Whether there is a descriptor to read. The token opened to find out is
// closed again; the descriptor itself stays for ReadSettingsDescriptor.
bool OpenSettingsDescriptor(const FilterRecord* filterRecord);
// Defaults, then every key the descriptor holds, then the float upgrade and
// the play information. Answers 0 for hosts without descriptors, 1 when the
// host offers no descriptor parameters, else whether the dialog is to be
// shown (which it also stores in showDialog). A failed close of the
// descriptor (other than a missing parameter) goes to the host's result
// word `result` when there is one.
int32_t ReadSettingsDescriptor(const FilterRecord* filterRecord, HostError* result);
// Mode 0 puts every key through the write token; any other mode writes the
// settings-file stream, with the thumbnail image as its picture, to the file
// handle carried in `file`. Sets the version to 47 first.
int16_t WriteSettingsRecord(const FilterRecord* filterRecord, const ImageRecord* thumbnailImage, void* file,
                            int16_t mode, DescriptorToken writeToken);
