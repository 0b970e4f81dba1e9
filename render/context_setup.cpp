/*
 * Sets up a render job's mapping context. PrepareMappingContext first copies the view fields. When
 * the renderer has tables, it gathers a MappingContextSources from the host document, the job's
 * settings and the renderer's images and tables, and passes it to SetUpMappingContext.
 * SetUpMappingContext builds the brick grid and the net meshes before the context is prepared from
 * the same sources. AttachContextGeometry links a context to the renderer's meshes, grids and
 * output sizes. MakeShiftedMappingContext builds a shifted context over the renderer's third
 * image.
 */
#include "render/context_setup.h"

#include <algorithm>
#include <cstddef>

#include "geometry/rotation.h"
#include "host/parameter_block.h"
#include "nets/brick_grid.h"
#include "nets/net_services.h"
#include "projection/brick_source.h"
#include "projection/output_nets.h"
#include "projection/output_pixel.h"
#include "projection/output_table.h"
#include "render/render_job.h"
#include "render/renderer.h"

namespace {

// The net whose face centres a multi-view sheet looks at.
int32_t ViewsNetOutput(int32_t output) {
  // Only the multi-view outputs map to a net; any other output gives -1, and BuildContextMeshes
  // asks for it only after IsMultiViewOutput.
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
void FillViewFields(Renderer* renderer, const RenderJob* job, MappingContext* context) {
  const ParameterBlock* settings = &job->settings;
  context->previewScale = settings->previewScale;
  context->previewPanX = settings->previewPanX;
  context->previewPanY = settings->previewPanY;
  // A renderer without tables leaves the context with no filter tables rather than a dangling
  // address.
  context->filterTables = renderer->tables != nullptr ? &renderer->tables->filterTables : nullptr;
  context->columnRecords = renderer->columnRecords;
}

}  // namespace

void BuildContextMeshes(const MappingContextSources* sources) {
  const ParameterBlock* settings = sources->settings;
  const int32_t output = settings->outputProjection;
  // The brick grid is initialised, then built under the rotation from longitude, latitude and
  // spin, then given its rays; each step works on the previous one's grid.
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
  // The tabs setting is scaled to a fraction, so tabs of 20 give a tab scale of 0.1.
  const float tabScale = settings->tabs * 0.005f;
  const bool notPreview = settings->runMode != RunModePreview;
  PolyMesh* mesh = sources->outputMesh;
  // A map of faces draws the net chosen in customNetOutput instead of its own output number.
  const int32_t netOutput = output == kOutputMapOfFaces ? settings->customNetOutput : output;
  if (IsNetOutput(netOutput)) {
    // A selected face of -1 means no chosen face, and the net is built with the plain arguments 0,
    // 0.0 and 1.
    if (mesh->selectedFace == -1) {
      BuildNetForOutput(netOutput, mesh, aspect, tabScale, 0, 0.0f, 1, sources->bufferProcs, notPreview);
    } else {
      // The face index is clamped to [0, kMaxChosenFace] before it indexes the chosen values: face
      // 5 reads values 15, 16 and 17.
      mesh->selectedFace = std::min(std::max(mesh->selectedFace, 0), kMaxChosenFace);
      if (sources->chosenFaceValues != nullptr) {
        for (int32_t i = 0; i < 3; ++i) mesh->selectedFaceValues[i] = sources->chosenFaceValues[3 * mesh->selectedFace + i];
      }
      mesh->selectedFaceShared = sources->chosenFaceShared;
      BuildNetForOutput(netOutput, mesh, aspect, tabScale, 2, mesh->selectedFaceValues[2], 3, sources->bufferProcs,
                        notPreview);
    }
  }
  // A multi-view sheet also builds the net of its solid, whose face centres the views look at.
  if (IsMultiViewOutput(output)) {
    BuildNetForOutput(ViewsNetOutput(output), mesh, aspect, tabScale, 0, 0.0f, 1, sources->bufferProcs, notPreview);
  }
}

void SetUpMappingContext(const MappingContextSources* sources, MappingContext* context) {
  BuildContextMeshes(sources);
  PrepareMappingContextFrom(sources, context);
  // Latitude is zeroed only after the context is prepared, so this context still uses the
  // setting's latitude; anything that reads the settings afterwards sees 0.
  if (sources->settings->outputProjection == kOutputShiftLens) sources->settings->latitude = 0;
}

void SetOutputGeometry(const RenderJob* job, MappingContext* context) {
  float outputWidth, outputHeight;
  JobOutputSize(job, &outputWidth, &outputHeight);
  SetContextSizes(context, outputWidth, outputHeight, float(job->sourceWidth), float(job->sourceHeight));
}

void AttachContextGeometry(Renderer* renderer, const RenderJob* job, MappingContext* context) {
  SetMidColours(context);
  SetOutputGeometry(job, context);
  context->outputMesh = renderer->tables != nullptr ? &renderer->tables->outputMesh : nullptr;
  context->inputMesh = renderer->inputMesh;
  // The face-map grid and the lookup grid are both the renderer's second image.
  context->faceMapGrid = &renderer->images[1];
  context->brickGrid = renderer->tables != nullptr ? &renderer->tables->brickGrid : nullptr;
}

void PrepareMappingContext(Renderer* renderer, RenderJob* job, MappingContext* context) {
  FillViewFields(renderer, job, context);
  ParameterBlock* settings = &job->settings;
  RenderTables* tables = renderer->tables;
  // Without tables only the view fields are filled, and the meshes are not built.
  if (tables == nullptr) return;
  const FilterRecord* host = RenderDocument(renderer);

  MappingContextSources sources{};
  sources.settings = settings;
  // With no host document, the filter case, image mode and depth all fall back to 0.
  sources.filterCase = host != nullptr ? host->filterCase : 0;
  sources.imageMode = host != nullptr ? host->imageMode : 0;
  sources.depth = host != nullptr ? host->depth : 0;
  sources.bufferProcs = RenderBufferProcs(renderer);
  sources.brickSource = BrickSource{renderer->images, renderer->inputMesh, settings};
  sources.outputMesh = &tables->outputMesh;
  sources.inputMesh = renderer->inputMesh;
  sources.brickGrid = &tables->brickGrid;
  sources.outputCache = tables->outputCache;
  sources.mollweideCache = tables->mollweideCache;
  sources.lookupGrid = &renderer->images[1];
  sources.faceMapGrid = &renderer->images[1];
  sources.chosenFaceValues = tables->faceExport.values;
  sources.chosenFaceShared = tables->faceExport.scale;
  JobOutputSize(job, &sources.outputWidth, &sources.outputHeight);
  sources.sourceWidth = float(job->sourceWidth);
  sources.sourceHeight = float(job->sourceHeight);
  SetUpMappingContext(&sources, context);
  // The net's error code and number are kept on the renderer only when the context turned out to
  // be a net.
  if (context->isNet) {
    renderer->builtNetError = tables->outputMesh.errorCode;
    renderer->builtNetNumber = tables->outputMesh.netNumber;
  }
  // A brick preview without the memory for its grid would show only the
  // backdrop: the run fails for want of memory instead.
  if (context->contextMode == kContextBrickPreview && BrickGridRefused(context->brickGrid))
    SetRenderResult(renderer, kMemFullErr);
}

void MakeShiftedMappingContext(const MappingContext* source, MappingContext* target, int32_t index) {
  ImageRecord* shifted = source->sourceImage;
  // An image without an owner is shifted as it stands.
  if (shifted != nullptr && shifted->owner != nullptr) {
    // The owner of the run's images is the renderer's image owner.
    const char* owner = reinterpret_cast<const char*>(shifted->owner);
    // The Renderer is recovered by stepping back from its imageOwner member by that member's
    // offset, and its third image becomes the shifted source.
    Renderer* renderer = reinterpret_cast<Renderer*>(const_cast<char*>(owner) - offsetof(Renderer, imageOwner));
    shifted = &renderer->images[2];
  }
  MakeShiftedMappingContextFor(source, target, index, shifted);
}
