// The road of one output pixel: pixel -> normalised output point -> plane
// point -> output projection inverse -> half-angle step -> rotation -> input
// projection -> graticule, dot and face-centre overlays. Also the small
// pixel-to-normalised conversions, the output size functions and the per-row
// preparation of net face lists and lookup grids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/vector.h"
#include "image/image_record.h"

struct BandRecord;
struct ImageRecord;
struct MappingContext;
struct NetFaceList;

// Status of a mapped position; values of 0 and above are region indexes
// (face, piece, view or hemisphere).
enum PixelStatus : int32_t {
  kPixelOffMap = -5,     // outside the output shape
  kPixelOffMapTab = -3,  // outside the net's faces but on a glue tab
  kPixelMapped = -7,     // an ordinary mapped point, sampled from the source
  kPixelNoSource = -9,   // the input projection has no source for the direction
};

struct PixelMapping {
  int32_t status;    // PixelStatus or a region index
  int32_t subImage;  // source sub-image chosen by the input projection
  float srcX;        // source position in 0..1
  float srcY;
  float renderA;  // owned by the renderer
  float renderB;
  float outX;  // normalised output point
  float outY;
  float renderC;  // owned by the renderer
  float renderD;
  float latU;  // equirectangular position of the rotated direction
  float latV;
  float renderE;      // owned by the renderer
  int32_t viewIndex;  // view cell of the multi-view sheets
  float dotDist;      // squared chord to the nearest dot
  float faceCentreDist;
  int32_t face;  // face of the output net under the pixel, -1 none
  int32_t faceCentreInside;
  Vec3f viewNormal;  // view direction before rotation for the globe outputs
  Vec3f direction;   // unit direction after half-angle step and rotation
  float edgeWeight;
  float pixelX;
  float pixelY;
  int32_t inputFace;
  int32_t renderF;  // owned by the renderer
};
static_assert(sizeof(PixelMapping) == 116);

void MapOutputPixel(float px, float py, int32_t zoom, int32_t offX, int32_t offY, ImageRecord* target,
                    MappingContext* context, PixelMapping* out, BandRecord* band);
// Defined here so that the per-pixel callers inline it.
// The normalised coordinate of pixel position p on an axis of `size` pixels
// (float or Float4). The half is added in single precision: a sum of two
// floats formed in double and rounded to float is the float sum (double's
// 53 bits are more than twice float's 24 plus 2, so the second rounding
// never strays), the same bits as float(double(t) + 0.5).
template <typename F>
inline F NormalizedCoordinate(F p, float zoom, float offset, float size) {
  const F t = (p * zoom + offset) + 0.5f;
  return (2.0f * t + 1.0f) / (2.0f * size);
}
inline void PixelToNormalized(float px, float py, float zoom, float offX, float offY, const ImageRecord* image,
                              float* nx, float* ny, float* cx, float* cy, const float* origin) {
  *nx = NormalizedCoordinate(px, zoom, offX, float(image->levelWidth[0]));
  *ny = NormalizedCoordinate(py, zoom, offY, float(image->levelHeight[0]));
  const float shiftX = origin != nullptr ? origin[3] : 0.0f;
  const float shiftY = origin != nullptr ? origin[4] : 0.0f;
  *cx = (*nx - shiftX - 0.5f) * image->aspectX;
  *cy = (*ny - shiftY - 0.5f) * image->aspectY;
}
void PixelToNormalizedCentre(float px, float py, float zoom, float offX, float offY, const ImageRecord* image,
                             float* nx, float* ny, float* cx, float* cy, const float* origin);
void MapOutputPoint(float nx, float ny, MappingContext* context, PixelMapping* out, BandRecord* band);
void FindNearestDot(MappingContext* context, const Vec3f* dir, PixelMapping* out, BandRecord* band);
void FindNearestFaceCentre(MappingContext* context, const Vec3* point, PixelMapping* out);
bool IsMultiViewOutput(int32_t output);

// MapOutputPoint on the band's pieces it uses: the output and input face
// lists and the nearest-dot cursor.
// With statusOnly the point's status and sub-image are all the caller needs:
// where the input cannot change them (InputKeepsStatus) and no overlay
// carries state from point to point, the rotation and the source mapping
// are left out and the other fields are not filled.
void MapOutputPointWithLists(float nx, float ny, MappingContext* context, PixelMapping* out,
                             NetFaceList* outputFaces, NetFaceList* inputFaces, int32_t* dotCursor,
                             bool statusOnly = false);
// True when mapping a point leaves nothing behind that the mapping of a
// later point reads (no overlay search, no net face list; the row memos it
// fills are caches): the brick preview, or a plain closed-form output over
// an input that keeps the status. A point mapped only to be thrown away can
// then be left out.
bool PointMappingLeavesNoTrace(const MappingContext* context);
// True when a pixel whose four corners are mapped (kPixelMapped, the whole
// source as sub-image) has its centre mapped too, so that the centre's test
// can be left out: PointMappingLeavesNoTrace holds and the output's mapped
// area is convex. The centre lies inside the square of the corners,
// at least half a pixel from its sides, so inside the convex area and far
// from its outline at any float rounding.
bool CentreStatusFollowsCorners(const MappingContext* context);
// MapOutputPixel for a caller that reads only the status and sub-image (the
// other fields are not filled).
void MapOutputPixelStatus(float px, float py, int32_t zoom, int32_t offX, int32_t offY, ImageRecord* target,
                          MappingContext* context, PixelMapping* out, BandRecord* band);
// True when MapOutputPointRun serves the context: a plain closed-form output
// (PointMappingLeavesNoTrace's kind, no half-angle step or power map) over
// an equirectangular source.
bool PointsMapInRuns(const MappingContext* context);
// MapOutputPointWithLists(nx[i], ny, ...) for i < count into the records
// first + i * stride (in bytes), for a context where PointsMapInRuns holds:
// the same records, bit for bit; the rotations and source positions of the
// points are formed side by side.
void MapOutputPointRun(const float* nx, float ny, int32_t count, MappingContext* context, PixelMapping* first,
                       ptrdiff_t stride, NetFaceList* outputFaces);
// True when MapOutputPointStatusRun serves the context: PointStatusIsPlain
// and an output whose inverse has a row form. Mapping a point's status then
// leaves nothing that a later point reads, so points may be mapped in any
// order.
bool PointStatusesMapInRuns(const MappingContext* context);
// The status and sub-image MapOutputPointWithLists(nx[i], ny, ...,
// statusOnly = true) gives, for i < count (at most 64), side by side, into
// status[i] and subImage[i] (a point outside keeps the sub-image 0): true
// where PointStatusesMapInRuns holds, false with nothing filled otherwise.
bool MapOutputPointStatusRun(const float* nx, float ny, int32_t count, MappingContext* context, int32_t* status,
                             int32_t* subImage, NetFaceList* outputFaces);
// True when MapPlainPoint serves the context: a plain closed-form output
// (PointMappingLeavesNoTrace's kind of output, over any input).
bool PointIsPlain(const MappingContext* context);
// MapOutputPointWithLists where PointIsPlain holds, without the general
// road's tests.
void MapPlainPoint(float nx, float ny, MappingContext* context, PixelMapping* out, NetFaceList* outputFaces,
                   NetFaceList* inputFaces);
// True when MapPlainPointStatus serves the context: PointIsPlain and an
// input that keeps the status.
bool PointStatusIsPlain(const MappingContext* context);
// MapOutputPointWithLists(..., statusOnly = true) where PointStatusIsPlain
// holds, without the general road's tests.
void MapPlainPointStatus(float nx, float ny, MappingContext* context, PixelMapping* out, NetFaceList* outputFaces);
// MapOutputPixel(firstX + i, py, ...) for i < count into the records
// first + i * stride (in bytes), by MapOutputPointRun where it serves.
void MapOutputPixelRun(float firstX, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                       ImageRecord* target, MappingContext* context, PixelMapping* first, ptrdiff_t stride,
                       BandRecord* band);
// True where PointsMapInRuns holds for an output whose inverse has a row
// form: MapOutputPixelsAt then maps its points side by side, and gathering
// points for it pays.
bool PointRowsMapSideBySide(const MappingContext* context);
// The most points of one MapOutputPixelsAt.
constexpr int32_t kPixelsAtPoints = 64;
// MapOutputPixel(px[i], py, ...) for i < count into out[i], the same
// records: side by side by MapOutputPointRun where it serves, else one by
// one in order.
void MapOutputPixelsAt(const float* px, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                       ImageRecord* target, MappingContext* context, PixelMapping* out, BandRecord* band);
// The most points of one MapOutputPixelStatusRun.
constexpr int32_t kStatusRunPoints = 64;
// MapOutputPixelStatus(px[i], py, ...) for i < count (at most
// kStatusRunPoints): the status and sub-image of each point, side by side
// where PointStatusesMapInRuns holds, else one by one in order.
void MapOutputPixelStatusRun(const float* px, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                             ImageRecord* target, MappingContext* context, int32_t* status, int32_t* subImage,
                             BandRecord* band);
// PrepareRowFaceLists over the given bands, with the settings' preview
// scale and pan.
void PrepareRowFaceListsForBands(MappingContext* context, int32_t row, int32_t zoom, int32_t offX, int32_t offY,
                                 BandRecord* bands, int32_t bandCount);
// Loads what the context's output reads through its lookup grid and caches
// (and a net's face tables, through the band's output face list) before a
// band maps its points.
void WarmLookupGridsFor(MappingContext* context, NetFaceList* outputFaces);
// FindNearestDot with the band's dot cursor.
void FindNearestDotFromCursor(const MappingContext* context, const Vec3f* dir, PixelMapping* out, int32_t* cursor);

// The multi-view sheets (outputs 75..79): the cell of the plane point (X, Y)
// in the context's grid gives a view of the output mesh's face k; sets the
// outside flag, or the direction and the view index k (also the region).
void MapViewsGridPoint(float planeX, float planeY, const MappingContext* context, Vec3f* d, uint8_t* outside,
                       int32_t* viewIndex);
