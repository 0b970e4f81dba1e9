// Net outputs: which net an output projection draws and how (its
// descriptor, from the table of outputs), and the one build pipeline from a
// net number to the render triangles the per-pixel mapping searches.
#pragma once

#include <cstdint>

#include "host/host_records.h"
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
bool IsSphericonNet(int32_t net);

// Fits the record to the output and builds the output's net with the
// parameters its descriptor says win. An output without a net leaves the
// record as it was.
void BuildNetForOutput(int32_t output, PolyMesh* mesh, float aspect, float tabWidth, int32_t fitMode, float angle,
                       int32_t mode, const BufferProcs* bufferProcs, bool fullQuality);
// The build pipeline; returns the number of render triangles (0 and the
// record untouched for net -1). Its two halves: the shape (the model, its
// unfolding and the tab marks), which no turn or fit changes, then the
// layout of the net turned by `angle` (render points and triangles, tabs,
// fit), which reads the shape and sets the render side of the record.
int32_t BuildNet(PolyMesh* mesh, int32_t net, int32_t mode, int32_t fitMode, float angle,
                 const BufferProcs* bufferProcs, bool fullQuality);
void BuildNetShape(PolyMesh* mesh, int32_t net, int32_t mode, const BufferProcs* bufferProcs, bool fullQuality);
int32_t LayOutNet(PolyMesh* mesh, int32_t mode, int32_t fitMode, float angle, const BufferProcs* bufferProcs,
                  bool fullQuality);

// Face images: the best turn of every face and where it lies.
struct FaceExportTables {
  float values[3 * kMaxMeshFaces];  // per face: centre x, centre y, angle
  float scale;                      // 1 / the widest face
};
// Asked before each face is measured: true stops the measuring.
struct ExportNetStop {
  bool (*test)(void* context);
  void* context;
};
// Measures faces 0..faceCount-1 of the output's net; returns the largest
// height over the largest width (0 when nothing was measured). A stop test
// that answers true ends it early: *stopped is set and 0 returned.
float BuildExportNet(FaceExportTables* tables, int32_t output, int32_t faceCount, const BufferProcs* bufferProcs,
                     PolyMesh* mesh, float tabWidth, bool fullQuality, const ExportNetStop* stop = nullptr,
                     bool* stopped = nullptr);
