// The export render passes. Every layer of an export renders a job of its
// own (render/render_job.h): the current settings, changed on the job's copy
// as the pass needs, at the export image's size with the ordinary render run
// in run mode 2 (the compositor writes into the export image). A pass changes
// none of the settings, the host's rectangles or the shell's job. A pass
// polls the host's abort test as it goes: a hit sets the cancel byte, and no
// further rows are rendered while it is set.
#pragma once

#include <cstdint>

struct ExportPlan;
struct ExportContext;
struct ExportProgress;
struct ImageRecord;
struct RenderJob;

// Results (export/export_files.h): kExportDone, also after a cancel;
// kExportNoMemory when the render ran out of memory; kExportRenderFailed
// when it could not be prepared or failed otherwise. The
// brick plan's layers are drawn from the brick sphere's grid that the plan
// holds: built on the first layer, freed after the last.
int16_t RenderExportLayer(const ExportContext* context, ImageRecord* image, int32_t passIndex, uint8_t* cancel,
                          ExportPlan* plan);
// One render of the current settings at the image's size.
int16_t RenderExportImage(const ExportContext* context, ImageRecord* image, uint8_t* cancel);
// The job of a render into the image: the settings as they stand, rendered
// whole at sampling scale 1 without the preview's pan; the image's size is
// the output's and, as the context takes it, the source's.
void MakeExportJob(const ExportContext* context, ImageRecord* image, RenderJob* job);
// RenderExportImage of a job made by MakeExportJob, its settings changed as
// the caller needs.
int16_t RenderExportJob(const ExportContext* context, RenderJob* job, uint8_t* cancel);

// The size of a small picture of the settings rendered in the middle of other
// work (a picture of the presets page, a settings file's thumbnail): a plain
// export's, planned on a copy of the settings, fitted to `side` on its longer
// edge. The picture itself is a RenderExportImage at that size.
void SmallPictureSize(const ExportContext* context, int32_t side, int32_t* width, int32_t* height);
// Cube face faceNumber (clamped to 1..6): a 90-degree rectilinear view.
int16_t RenderCubeFacePass(const ExportContext* context, ImageRecord* image, int32_t faceNumber, uint8_t* cancel);
// Face group faceNumber (1-based) of the output net alone, centred and
// scaled as the plan measured it (the renderer's face-export tables,
// filled by PlanExport); and the map of the faces of the output's net,
// drawn by the face-map output with the output as its net. For an output
// without a net the plan has no layer and the job is refused.
int16_t RenderPolyFacePass(const ExportContext* context, ImageRecord* image, int32_t faceNumber, uint8_t* cancel);
int16_t RenderFaceMapPass(const ExportContext* context, ImageRecord* image, uint8_t* cancel);

// The view of each cube face: its file-name suffix and the angles of the view.
struct CubeFaceView {
  const char* suffix;
  float latitude;
  float longitude;
  float spin;
};
constexpr int32_t kCubeFaceCount = 6;
// Face 1 to 6 (a number outside is clamped).
const CubeFaceView& CubeFaceViewOf(int32_t faceNumber);

// Told after every row a pass renders, with the row count of the pass and
// the export's layer counts. The dialog
// follows the passes through the progress report of the render run; the
// orbalix program listens here. Null: nobody listens.
using ExportProgressProc = void (*)(void* listener, const ExportProgress* progress, int32_t rowsDone, int32_t rows);
void SetExportProgressListener(ExportProgressProc listener, void* listenerContext);
