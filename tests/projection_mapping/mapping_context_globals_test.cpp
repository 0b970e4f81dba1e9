// The context set-up and the size calls read from a run's globals record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/parameter_block.h"
#include "plugin/globals_record.h"
#include "plugin/host_render.h"
#include "projection/mapping_context.h"
#include "projection/output_pixel.h"
#include "render/band_record.h"
#include "render/context_setup.h"
#include "render/render_job.h"

namespace {

// One run's records, wired the way a host run wires them. The globals point at the host's filter
// record and at the work record, and the host reaches the settings through a handle. Each test
// builds a fresh instance.
struct RunGlobals {
  std::unique_ptr<GlobalsRecord> globals = std::make_unique<GlobalsRecord>();
  std::unique_ptr<WorkRecord> work = std::make_unique<WorkRecord>();
  std::unique_ptr<FilterRecord> host = std::make_unique<FilterRecord>();
  std::unique_ptr<ParameterBlock> settings = std::make_unique<ParameterBlock>();
  std::unique_ptr<MappingContext> context = std::make_unique<MappingContext>();
  std::unique_ptr<NetFaceList> outputFaces = std::make_unique<NetFaceList>();
  std::unique_ptr<NetFaceList> inputFaces = std::make_unique<NetFaceList>();
  char* parameters = nullptr;
  BandRecord band{};
  ImageRecord exportTarget;
  std::unique_ptr<RenderJob> job = std::make_unique<RenderJob>();

  // The host's job of these globals, its settings as they stand.
  RenderJob* Job() {
    // The job is refreshed from the globals on every call, so any settings changed before Job() is
    // called show up in the job.
    TakeHostJobSettings(globals.get(), job.get());
    return job.get();
  }

  RunGlobals() {
    std::memset(settings.get(), 0, sizeof(ParameterBlock));
    std::memset(context.get(), 0, sizeof(MappingContext));
    std::memset(outputFaces.get(), 0, sizeof(NetFaceList));
    std::memset(inputFaces.get(), 0, sizeof(NetFaceList));
    ParameterBlock& p = *settings;
    p.inputProjection = 1;
    p.outputProjection = 1;
    p.fov = 120;
    p.tabs = 33;
    p.tabsInteger = 33;
    p.grid2 = 1;
    p.previewScale = 2;
    p.previewPanX = 6;
    p.previewPanY = 4;
    // The host holds a pointer to this pointer, so the parameter block is reached through two
    // indirections.
    parameters = reinterpret_cast<char*>(settings.get());
    host->parameters = &parameters;
    // This rect is the host's whole document, 800 wide and 300 high, which the tests expect as the
    // source size. The saved rect below, 200 by 100, becomes the output size.
    host->filterRect = Rect{0, 0, 300, 800};  // top, left, bottom, right
    host->filterCase = 1;
    host->imageMode = 3;
    host->depth = 8;
    GlobalsRecord& g = *globals;
    g.filterRecord = host.get();
    g.workRecord = work.get();
    BindRendererHost(&g);
    g.savedFilterRect = Rect{0, 0, 100, 200};
    ResetPolyMesh(&work->outputMesh);
    work->outputMesh.normalise = 1;
    InitImageRecord(&g.renderer.images[0], &g.renderer.imageOwner, nullptr);
    band.outputFaceList = outputFaces.get();
    band.inputFaceList = inputFaces.get();
  }
};

TEST(MappingContextFromGlobals, ReadsTheRunsRecords) {
  RunGlobals run;
  MappingContext& c = *run.context;
  PrepareMappingContext(&run.globals->renderer, run.Job(), &c);
  EXPECT_EQ(c.previewScale, 2);
  EXPECT_EQ(c.previewPanX, 6);
  EXPECT_EQ(c.previewPanY, 4);
  EXPECT_EQ(c.filterTables, &run.work->filterTables);
  EXPECT_EQ(c.outputWidth, 200.0f);
  EXPECT_EQ(c.outputHeight, 100.0f);
  EXPECT_EQ(c.sourceWidth, 800.0f);
  EXPECT_EQ(c.sourceHeight, 300.0f);
  EXPECT_EQ(c.outputMesh, &run.work->outputMesh);
  // Both grids are expected to be the second image of the renderer.
  EXPECT_EQ(c.faceMapGrid, &run.globals->renderer.images[1]);
  EXPECT_EQ(c.lookupGrid, &run.globals->renderer.images[1]);
  EXPECT_EQ(c.outputCache, run.work->outputCache);
  EXPECT_EQ(c.mollweideCache, run.work->mollweideCache);
  EXPECT_EQ(c.tabColour[0], 0);
  float w, h, aspect;
  GetOutputSize(run.globals.get(), &w, &h, &aspect);
  EXPECT_EQ(w, 200.0f);
  EXPECT_EQ(h, 100.0f);
  // The aspect is height over width: 100 / 200 = 0.5.
  EXPECT_EQ(aspect, 0.5f);
}

TEST(MappingContextFromGlobals, ExportRunsDrawIntoTheExportImage) {
  RunGlobals run;
  run.settings->runMode = RunModeExport;
  run.exportTarget.levelWidth[0] = 64;
  run.exportTarget.levelHeight[0] = 48;
  RenderJob* job = run.Job();
  job->run.mode = RunModeExport;
  // In export mode the output geometry comes from this image and not from the host's rects.
  job->run.target = &run.exportTarget;
  SetOutputGeometry(job, run.context.get());
  EXPECT_EQ(run.context->outputWidth, 64.0f);
  // 48 / 64 = 0.75, again height over width.
  EXPECT_EQ(run.context->outputAspect, 0.75f);
  EXPECT_EQ(run.context->sourceWidth, 800.0f);  // the source stays the host's
}

TEST(MappingContextFromGlobals, ShiftedContextSamplesTheThirdImage) {
  RunGlobals run;
  PrepareMappingContext(&run.globals->renderer, run.Job(), run.context.get());
  run.context->sourceImage = &run.globals->renderer.images[0];
  auto shifted = std::make_unique<MappingContext>();
  MakeShiftedMappingContext(run.context.get(), shifted.get(), 1);
  EXPECT_EQ(shifted->sourceImage, &run.globals->renderer.images[2]);
  // The spin setting is zero here, so the quarter turn of the shifted context gives exactly 90.
  EXPECT_EQ(shifted->spin, 90.0f);
}

TEST(MappingContextFromGlobals, RowListsOfAPlainOutputStayAsTheyWere) {
  RunGlobals run;
  PrepareMappingContext(&run.globals->renderer, run.Job(), run.context.get());
  // A marker value: output projection 1 is not a net, so the band call is expected to leave the
  // count as it is.
  run.outputFaces->faceCount = 3;
  PrepareRowFaceListsForBands(run.context.get(), 5, 2, 6, 4, &run.band, 1);
  EXPECT_EQ(run.outputFaces->faceCount, 3);  // not a net: nothing to list
}

}  // namespace
