// Which generator builds which generated net, with its parameters: the
// generated nets' rows of the table of nets.
#include "nets/net_catalogue.h"
#include "nets/net_generators.h"
#include "nets/net_table.h"

// Reads a sphericon net's four parameters from its table row. For any other model it returns false
// and leaves out untouched. A null out still answers whether the net is a sphericon.
bool SphericonParametersForNet(int32_t net, SphericonParameters* out) {
  const NetEntry& entry = NetEntryFor(net);
  if (entry.model != kModelSphericon) return false;
  const int8_t* p = entry.parameters;
  if (out != nullptr) *out = SphericonParameters{p[0], p[1], p[2], p[3]};
  return true;
}

// The row holds the base net first and the frequency second; each output is optional.
bool GeodesicParametersForNet(int32_t net, int32_t* baseNet, int32_t* frequency) {
  const NetEntry& entry = NetEntryFor(net);
  if (entry.model != kModelGeodesic) return false;
  if (baseNet != nullptr) *baseNet = entry.parameters[0];
  if (frequency != nullptr) *frequency = entry.parameters[1];
  return true;
}

// The geodesic call passes the frequency ahead of the base net, as GeodesicParametersForNet reads
// them. Any model not listed builds nothing and returns false.
bool GenerateNetModel(PolyMesh* mesh, int32_t net, const BufferProcs* allocator, bool fullQuality) {
  const NetEntry& entry = NetEntryFor(net);
  const int8_t* p = entry.parameters;
  switch (entry.model) {
    case kModelRind: GenerateRind(mesh, allocator, p[0], fullQuality); return true;
    case kModelTattoo: GenerateTattoo(mesh, allocator, p[0]); return true;
    case kModelThirtysphere: GenerateThirtysphere(mesh, allocator); return true;
    case kModelRindZero: GenerateRindZero(mesh, allocator); return true;
    case kModelDevtet: GenerateDevtet(mesh, allocator); return true;
    case kModelConictet: GenerateConictet(mesh, allocator); return true;
    case kModelGeodesic: GenerateGeodesic(mesh, allocator, p[1], p[0]); return true;
    case kModelSphericon: GenerateSphericonPair(mesh, allocator, p[0], p[1], p[2], p[3]); return true;
    default: return false;
  }
}

// A null mesh fails before the table is read.
bool BuildGeneratedNetModel(PolyMesh* mesh, int32_t net, const BufferProcs* bufferProcs, bool fullQuality) {
  if (mesh == nullptr) return false;
  return GenerateNetModel(mesh, net, bufferProcs, fullQuality);
}
