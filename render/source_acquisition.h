// Source acquisition: the host's filter area is read once per invocation,
// tile by tile through the renderer's host, into the renderer's source image
// record, and its pyramid levels are built. The cube-cross inputs cut their six faces into six
// further records. Also which image gives the output geometry of a run.
#pragma once

#include <cstdint>

#include "host/host_records.h"

struct ImageRecord;
struct Renderer;
struct RunRecord;

// The pixel kind a host document is read and written in, decided from its
// image mode and depth alone: PixelRgba8 for grey and RGB at 8 bits,
// PixelRgba16 for the 16-bit grey and RGB modes, PixelRgbaFloat for the
// 32-bit grey and RGB modes; kUnknownPixelKind for anything else.
constexpr int32_t kUnknownPixelKind = -1;
int32_t DocumentPixelKind(int16_t imageMode, int32_t depth);
// DocumentPixelKind of a host document.
int32_t SourcePixelMode(const FilterRecord* document);

// Reads every tile of the renderer's source image (created at the size of
// the host's filter area) through the host's readTile, then sets its edge
// modes for input `inputProjection` and builds its levels. The host's error
// of the first tile that failed, else kNoErr.
HostError ReadSourceImage(Renderer* renderer, int32_t inputProjection);
// Converts the pixels the host delivered (`document`'s inData) into tile
// `tileIndex` of the image.
void CopyHostTileToImage(ImageRecord* image, const FilterRecord* document, int32_t tileIndex);

// The image a run draws into: the export target in export runs, otherwise
// the source image. Its size is the output geometry of the run.
ImageRecord* RunTargetImage(Renderer* renderer, const RunRecord* run);
// The size of what a run writes: the export target in export runs, else the
// host's output rectangle.
int32_t TargetWidth(const FilterRecord* fr, const RunRecord* run);
int32_t TargetHeight(const FilterRecord* fr, const RunRecord* run);

// Cut the six faces of a horizontal (4 x 3) or vertical (3 x 4) cube cross
// out of the source into the work images 3 to 8 (face f is image f + 3).
void SplitCubeCross4x3(Renderer* renderer);
void SplitCubeCross3x4(Renderer* renderer);
// The cell (column, row) of the cross grid that cube face `face` (0..5, as
// the input's inputFace) is cut from: the horizontal cross for input 27, the
// vertical one for input 28. False for other inputs or faces.
bool CubeCrossCell(int32_t input, int32_t face, int32_t* column, int32_t* row);

// The two layout codes that tie the source image's edge modes to the input
// projection: its fetch edge mode and its sample edge mode.
int32_t InputLayoutClass(int32_t input);
int32_t InputTileCode(int32_t input);

// Result word after a refusal that was shown to the user.
constexpr int16_t kRefusedByAlert = 1;
// Result word of a source image that cannot be had.
constexpr int16_t kSourceImageUnavailable = 999;
