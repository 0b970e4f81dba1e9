// The nets of the outputs: which net an output draws and how (its columns in
// the table of outputs), and the net builds and face measures keyed by
// output.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "nets/net_build.h"
#include "nets/net_descriptor.h"
#include "nets/poly_mesh.h"

// The output's net columns in the table of outputs (net -1 for an output not
// drawn on a net).
void NetDescriptorForOutput(int32_t output, NetDescriptor* descriptor);
bool IsNetOutput(int32_t output);
// A net output that folds into a solid: not a flat layout, the tetra tile or
// a shaped output's lobe net.
bool IsNetOfSolid(int32_t output);
bool IsSphericonOutput(int32_t output);
bool IsCurveNetOutput(int32_t output);

// Fits the record to the output and builds the output's net with the
// parameters its descriptor says win. An output without a net leaves the
// record as it was.
void BuildNetForOutput(int32_t output, PolyMesh* mesh, float aspect, float tabWidth, int32_t fitMode, float angle,
                       int32_t mode, const BufferProcs* bufferProcs, bool fullQuality);
// MeasureExportNet of the output's net.
float BuildExportNet(FaceExportTables* tables, int32_t output, int32_t faceCount, const BufferProcs* bufferProcs,
                     PolyMesh* mesh, float tabWidth, bool fullQuality, const ExportNetStop* stop = nullptr,
                     bool* stopped = nullptr);
