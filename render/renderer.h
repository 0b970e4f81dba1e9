// What a render keeps from one run to the next: the session's images and
// the meshes, tables and caches its runs build, the column records, the row
// pipeline of the running render and its worker threads, and what the host
// that runs it gives (RenderHost). The plug-in keeps one renderer in its
// globals; every run started there goes through it, and nothing of the
// pipeline lives outside it.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "image/filter_tables.h"
#include "image/image_record.h"
#include "nets/brick_grid.h"
#include "nets/net_build.h"
#include "nets/poly_mesh.h"

struct RenderJob;
struct RowPipeline;

// 0 the source, 1 the lookup grid (and the face map's), 2 the shifted
// source, 3..8 the faces of a cube-cross input.
constexpr int32_t kSessionImageCount = 9;
constexpr int32_t kColumnRecordBytes = 296;
constexpr int32_t kTentTableSize = 256;

// The render's part of the large work record that the host's buffers hold
// (the shell allocates it; the renderer points at it).
struct RenderTables {
  // The throttles of the host's abort test and progress report.
  uint32_t abortTick;
  uint32_t progressTick;
  int32_t lastProgress;
  PolyMesh outputMesh;
  // The one brick grid, shared by the brick preview and the plan export,
  // behind the counts of its last plan.
  BrickStatistics brickStatistics;
  BrickGrid brickGrid;
  ImageRecord workImage;
  FilterTables filterTables;
  float outputCache[401];
  float mollweideCache[400];
  int32_t tentTable[kTentTableSize];  // the glue compositor's tent of the underlying 8-bit value
  // Where each face of the output net lies at its narrowest turn, measured by
  // the face-image export's plan and read when one face is drawn alone.
  FaceExportTables faceExport;
};

// What the render asks of the host that runs it: entries with the shell's
// context, in the style of RunServices. The shell binds them at every call
// of the host (its globals may move between calls); every entry is called on
// the thread that the host called. An entry nobody bound does nothing.
struct RenderHost {
  void* context = nullptr;
  // The host's record of the call: the document's mode, depth and planes and
  // the rectangles and buffers of the rows it delivered. Read, never written.
  const FilterRecord* (*document)(void* context) = nullptr;
  // The call's result word.
  HostError (*result)(void* context) = nullptr;
  void (*setResult)(void* context, HostError code) = nullptr;
  // The source: asks the host for the source tile `rect` (relative to the
  // source's top left); its pixels are then the document's inData.
  HostError (*readTile)(void* context, const Rect* rect) = nullptr;
  // The sink: true when the host gave the buffers a row of the job is
  // written into; then writes the job's row `row` (4 floats a pixel).
  bool (*rowsReady)(void* context) = nullptr;
  void (*writeRow)(void* context, const RenderJob* job, int32_t row, const float* pixels, int32_t width) = nullptr;
  // Progress of a run of the given run mode, done of total, and the abort
  // test (true: the run is to stop).
  void (*reportProgress)(void* context, int32_t runMode, int32_t done, int32_t total) = nullptr;
  bool (*testAbort)(void* context, int32_t runMode) = nullptr;
  // The preview's rows so far, after row `row`.
  void (*showRows)(void* context, int32_t row) = nullptr;
};

struct Renderer {
  RowPipeline* pipeline = nullptr;  // the running render's, or null
  // Blocks of the last threaded pipeline, and those of them rendered again
  // on the calling thread (0 with one thread).
  int32_t lastBlocks = 0;
  int32_t lastRedone = 0;
  RenderHost host;
  // What the image records of the run need of their holder; every record
  // held here points at it.
  ImageOwner imageOwner;
  ImageRecord thumbnailImage;
  ImageRecord images[kSessionImageCount];
  // The soccer input's net, built per run.
  PolyMesh* inputMesh = nullptr;
  BufferId inputMeshSlot = 0;
  // The column records: the corners of the caller's rows.
  void* columnRecords = nullptr;
  BufferId columnRecordSlot = 0;
  int32_t columnRecordBufferSize = 0;  // bytes
  int32_t columnRecordCount = 0;
  // The error code and the net number of the last net a render built: a
  // host program tells from them whether the net outgrew its tables.
  int32_t builtNetError = 0;
  int32_t builtNetNumber = 0;
  RenderTables* tables = nullptr;  // null outside a run
};

// The entries of the renderer's host, or what they answer unbound (no
// document, no memory procs: the global heap, result 0).
const FilterRecord* RenderDocument(const Renderer* renderer);
const BufferProcs* RenderBufferProcs(const Renderer* renderer);
HostError RenderResult(const Renderer* renderer);
void SetRenderResult(Renderer* renderer, HostError code);
