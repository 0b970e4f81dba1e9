// The test host's scripting descriptors: the filter host's descriptor lists
// (platform/host/host_descriptor.h), handed to the filter and read back.
#pragma once

#include <cstdint>

#include "platform/host/host_descriptor.h"

struct TestHost;
// Hands the filter a descriptor to read (a new host handle) with the play information.
void SetTestHostDescriptor(TestHost* host, const DescriptorList& list, int16_t playInfo);
// The descriptor the filter handed back (empty when there is none).
bool GetTestHostDescriptor(TestHost* host, DescriptorList* list);
