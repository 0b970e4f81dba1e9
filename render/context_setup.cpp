#include "render/context_setup.h"

#include <algorithm>
#include <cstddef>

#include "geometry/rotation.h"
#include "host/parameter_block.h"
#include "nets/brick_grid.h"
#include "nets/net_services.h"
#include "plugin/globals_record.h"
#include "projection/brick_source.h"
#include "projection/output_nets.h"
#include "projection/output_pixel.h"
#include "projection/output_table.h"
#include "render/render_job.h"

namespace {

// The net whose face centres a multi-view sheet looks at.
int32_t ViewsNetOutput(int32_t output) {
  switch (output) {
    case kOutputViews4: return kOutputTetrahedron;
    case kOutputViews12: return kOutputDodecahedron;
    case kOutputViews24: return kOutputFaces24B;
    case kOutputViews60: return kOutputFaces60;
    case kOutputViews72: return kOutputDodo;
    default: return -1;
  }
}

// The renderer's view fields: preview scale and pan, filter tables and the
// column records.
void FillViewFields(GlobalsRecord* globals, const RenderJob* job, MappingContext* context) {
  const ParameterBlock* settings = &job->settings;
  context->previewScale = settings->previewScale;
  context->previewPanX = settings->previewPanX;
  context->previewPanY = settings->previewPanY;
  context->filterTables = globals->workRecord != nullptr ? &globals->workRecord->filterTables : nullptr;
  context->columnRecords = globals->columnRecords;
}

}  // namespace

void BuildContextMeshes(const MappingContextSources* sources) {
  const ParameterBlock* settings = sources->settings;
  const int32_t output = settings->outputProjection;
  if (output == kOutputBrickPreview) {
    InitBrickGrid(sources->brickGrid, sources->bufferProcs, settings->brickLayers, uint8_t(settings->brickPlates),
                  uint8_t(settings->brickDiffusion), settings->brickColorset);
    RotationRecord rotation;
    SetRotationFromAngles(settings->longitude, settings->latitude, settings->spin, &rotation);
    BuildBrickGrid(sources->brickGrid, &sources->brickSource, &rotation);
    PrepareBrickRays(sources->brickGrid, sources->bufferProcs);
  }
  // The aspect as the context works it out.
  const float aspect = sources->outputHeight / sources->outputWidth;
  const float tabScale = settings->tabs * 0.005f;
  const bool notPreview = settings->runMode != RunModePreview;
  PolyMesh* mesh = sources->outputMesh;
  const int32_t netOutput = output == kOutputMapOfFaces ? settings->customNetOutput : output;
  if (IsNetOutput(netOutput)) {
    if (mesh->selectedFace == -1) {
      BuildNetForOutput(netOutput, mesh, aspect, tabScale, 0, 0.0f, 1, sources->bufferProcs, notPreview);
    } else {
      mesh->selectedFace = std::min(std::max(mesh->selectedFace, 0), kMaxChosenFace);
      if (sources->chosenFaceValues != nullptr) {
        for (int32_t i = 0; i < 3; ++i) mesh->selectedFaceValues[i] = sources->chosenFaceValues[3 * mesh->selectedFace + i];
      }
      mesh->selectedFaceShared = sources->chosenFaceShared;
      BuildNetForOutput(netOutput, mesh, aspect, tabScale, 2, mesh->selectedFaceValues[2], 3, sources->bufferProcs,
                        notPreview);
    }
  }
  if (IsMultiViewOutput(output)) {
    BuildNetForOutput(ViewsNetOutput(output), mesh, aspect, tabScale, 0, 0.0f, 1, sources->bufferProcs, notPreview);
  }
}

void SetUpMappingContext(const MappingContextSources* sources, MappingContext* context) {
  BuildContextMeshes(sources);
  PrepareMappingContextFrom(sources, context);
  if (sources->settings->outputProjection == kOutputShiftLens) sources->settings->latitude = 0;
}

void GetOutputSize(GlobalsRecord* globals, float* w, float* h, float* aspect) {
  const Rect& r = globals->savedFilterRect;
  *w = float(r.right - r.left);
  *h = float(r.bottom - r.top);
  *aspect = *h / *w;
}

void SetOutputGeometry(const RenderJob* job, MappingContext* context) {
  float outputWidth, outputHeight;
  JobOutputSize(job, &outputWidth, &outputHeight);
  SetContextSizes(context, outputWidth, outputHeight, float(job->sourceWidth), float(job->sourceHeight));
}

void AttachContextGeometry(GlobalsRecord* globals, const RenderJob* job, MappingContext* context) {
  SetMidColours(context);
  SetOutputGeometry(job, context);
  context->outputMesh = globals->workRecord != nullptr ? &globals->workRecord->outputMesh : nullptr;
  context->inputMesh = globals->inputMesh;
  context->faceMapGrid = &globals->images[1];
  context->brickGrid = globals->workRecord != nullptr ? &globals->workRecord->brickGrid : nullptr;
}

void PrepareMappingContext(GlobalsRecord* globals, RenderJob* job, MappingContext* context) {
  FillViewFields(globals, job, context);
  ParameterBlock* settings = &job->settings;
  WorkRecord* work = globals->workRecord;
  if (work == nullptr) return;
  const FilterRecord* host = globals->filterRecord;

  MappingContextSources sources{};
  sources.settings = settings;
  sources.filterCase = host != nullptr ? host->filterCase : 0;
  sources.imageMode = host != nullptr ? host->imageMode : 0;
  sources.depth = host != nullptr ? host->depth : 0;
  sources.bufferProcs = RunBufferProcs(globals);
  sources.brickSource = BrickSource{globals->images, globals->inputMesh, settings};
  sources.outputMesh = &work->outputMesh;
  sources.inputMesh = globals->inputMesh;
  sources.brickGrid = &work->brickGrid;
  sources.outputCache = work->outputCache;
  sources.mollweideCache = work->mollweideCache;
  sources.lookupGrid = &globals->images[1];
  sources.faceMapGrid = &globals->images[1];
  sources.chosenFaceValues = work->faceExport.values;
  sources.chosenFaceShared = work->faceExport.scale;
  JobOutputSize(job, &sources.outputWidth, &sources.outputHeight);
  sources.sourceWidth = float(job->sourceWidth);
  sources.sourceHeight = float(job->sourceHeight);
  SetUpMappingContext(&sources, context);
  if (context->isNet) {
    globals->builtNetError = work->outputMesh.errorCode;
    globals->builtNetNumber = work->outputMesh.netNumber;
  }
  // A brick preview without the memory for its grid would show only the
  // backdrop: the run fails for want of memory instead.
  if (context->contextMode == kContextBrickPreview && BrickGridRefused(context->brickGrid))
    SetResult(globals, kMemFullErr);
}

void MakeShiftedMappingContext(const MappingContext* source, MappingContext* target, int32_t index) {
  ImageRecord* shifted = source->sourceImage;
  if (shifted != nullptr && shifted->owner != nullptr) {
    // The owner of the run's images is the globals record's image owner.
    const char* owner = reinterpret_cast<const char*>(shifted->owner);
    GlobalsRecord* globals = reinterpret_cast<GlobalsRecord*>(const_cast<char*>(owner) -
                                                              offsetof(GlobalsRecord, imageOwner));
    shifted = &globals->images[2];
  }
  MakeShiftedMappingContextFor(source, target, index, shifted);
}
