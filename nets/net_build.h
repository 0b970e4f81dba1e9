// The one build pipeline from a net (its number, or an output's descriptor)
// to the render triangles the per-pixel mapping searches. Which net an
// output draws is the table of outputs' (projection/output_nets.h).
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "nets/net_descriptor.h"
#include "nets/poly_mesh.h"

bool IsSphericonNet(int32_t net);

// Fits the record to the output and builds the descriptor's net with the
// parameters the descriptor says win. Net -1 leaves the record as it was.
void BuildDescribedNet(const NetDescriptor& descriptor, PolyMesh* mesh, float aspect, float tabWidth,
                       int32_t fitMode, float angle, int32_t mode, const BufferProcs* bufferProcs, bool fullQuality);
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
// Measures faces 0..faceCount-1 of the descriptor's net (of the net nested
// in the record's, when it has one); returns the largest height over the
// largest width (0 when nothing was measured). A stop test that answers true
// ends it early: *stopped is set and 0 returned.
float MeasureExportNet(FaceExportTables* tables, const NetDescriptor& descriptor, int32_t faceCount,
                       const BufferProcs* bufferProcs, PolyMesh* mesh, float tabWidth, bool fullQuality,
                       const ExportNetStop* stop = nullptr, bool* stopped = nullptr);
