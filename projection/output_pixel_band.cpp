// The pixel road entered from a band record: the renderer's calls per pixel
// and per row.
#include <cstdint>

#include "geometry/float_lanes.h"
#include "nets/net_services.h"
#include "projection/formula_helpers.h"
#include "projection/mapping_context.h"
#include "projection/net_pixel.h"
#include "projection/output_pixel.h"
#include "projection/output_table.h"
#include "render/band_record.h"

namespace {

// The band keeps its face lists as untyped pointers; these two casts are the only way the band's
// lists reach the mapping calls below.
NetFaceList* OutputFaces(BandRecord* band) { return static_cast<NetFaceList*>(band->outputFaceList); }
NetFaceList* InputFaces(BandRecord* band) { return static_cast<NetFaceList*>(band->inputFaceList); }

}  // namespace

void MapOutputPixel(float px, float py, int32_t zoom, int32_t offX, int32_t offY, ImageRecord* target,
                    MappingContext* context, PixelMapping* out, BandRecord* band) {
  float nx, ny, cx, cy;
  // No origin shift is passed, so the centred cx and cy are not used here; only nx and ny go on
  // down the road.
  PixelToNormalized(px, py, float(zoom), float(offX), float(offY), target, &nx, &ny, &cx, &cy, nullptr);
  // Cleared before mapping so that a point that ends outside keeps sub-image 0 rather than a stale
  // value from the record's earlier use.
  out->subImage = 0;
  out->outX = nx;
  out->outY = ny;
  out->pixelX = px;
  out->pixelY = py;
  // A plain closed-form output skips the general road's tests; both roads fill the same record.
  if (PointIsPlain(context)) {
    MapPlainPoint(nx, ny, context, out, OutputFaces(band), InputFaces(band));
    return;
  }
  MapOutputPoint(nx, ny, context, out, band);
}

namespace {

// MapOutputPixel(px[i], py, ...) for i < count into the records first + i *
// stride (in bytes) where PointsMapInRuns holds; px has room for count
// rounded up to a multiple of 4.
void MapPixelsInRuns(const float* px, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                     ImageRecord* target, MappingContext* context, PixelMapping* first, ptrdiff_t stride,
                     BandRecord* band) {
  // Records are stepped in bytes because the stride may be wider than one PixelMapping when the
  // records sit inside a larger layout.
  auto record = [&](int32_t i) {
    return reinterpret_cast<PixelMapping*>(reinterpret_cast<char*>(first) + stride * i);
  };
  // A part's records stay in the nearest cache between the passes over them.
  constexpr int32_t kPart = 64;
  float nx[kPart];
  float ny, cx, cy, unused;
  // The row's ny and centred values depend on py only, so they are formed once with px 0; nx is
  // formed per point below.
  PixelToNormalized(0, py, float(zoom), float(offX), float(offY), target, &unused, &ny, &cx, &cy, nullptr);
  const float width = float(target->levelWidth[0]);
  for (int32_t start = 0; start < count; start += kPart) {
    // Parts of at most 64 points: a count of 150 gives parts of 64, 64 and 22.
    const int32_t size = count - start < kPart ? count - start : kPart;
    // The normalised points four at a time (past the last point too: nx has
    // room for it).
    for (int32_t i = 0; i < size; i += 4) {
      // With a part of 22 the last step is i = 20, which writes nx[20..23] and reads px up to
      // start + 23, so the caller must give px that room.
      StoreFloat4(nx + i, NormalizedCoordinate(LoadFloat4(px + start + i), float(zoom), float(offX), width));
    }
    for (int32_t i = 0; i < size; ++i) {
      PixelMapping* out = record(start + i);
      out->subImage = 0;
      out->outX = nx[i];
      out->outY = ny;
      out->pixelX = px[start + i];
      out->pixelY = py;
    }
    // The run fills the remaining fields of each record from nx, ny and the output face list.
    MapOutputPointRun(nx, ny, size, context, record(start), stride, OutputFaces(band));
  }
}

}  // namespace

void MapOutputPixelRun(float firstX, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                       ImageRecord* target, MappingContext* context, PixelMapping* first, ptrdiff_t stride,
                       BandRecord* band) {
  // Without the run form each column goes through MapOutputPixel in order, which keeps any state
  // carried from point to point in its order.
  if (!PointsMapInRuns(context)) {
    for (int32_t i = 0; i < count; ++i) {
      auto* out = reinterpret_cast<PixelMapping*>(reinterpret_cast<char*>(first) + stride * i);
      MapOutputPixel(firstX + float(i), py, zoom, offX, offY, target, context, out, band);
    }
    return;
  }
  constexpr int32_t kPart = 64;
  const Float4 steps{0, 1, 2, 3};
  for (int32_t start = 0; start < count; start += kPart) {
    const int32_t size = count - start < kPart ? count - start : kPart;
    // The columns' positions four at a time, past the last one too.
    float px[kPart];
    // The columns are firstX + start + i + {0,1,2,3}; for firstX 10, start 64 and i 4 that is
    // 78..81. The inner integer sum is exact below 2^24, so each value equals the firstX +
    // float(i) of the one-by-one loop.
    for (int32_t i = 0; i < size; i += 4) StoreFloat4(px + i, firstX + (float(start + i) + steps));
    MapPixelsInRuns(px, size, py, zoom, offX, offY, target, context,
                    reinterpret_cast<PixelMapping*>(reinterpret_cast<char*>(first) + stride * start), stride, band);
  }
}

void MapOutputPixelsAt(const float* px, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                       ImageRecord* target, MappingContext* context, PixelMapping* out, BandRecord* band) {
  // More than 64 points would overflow the padded buffer, so such calls and contexts without the
  // run form map one by one.
  if (count > kPixelsAtPoints || !PointsMapInRuns(context)) {
    for (int32_t i = 0; i < count; ++i) MapOutputPixel(px[i], py, zoom, offX, offY, target, context, &out[i], band);
    return;
  }
  float padded[kPixelsAtPoints + 3];
  for (int32_t i = 0; i < count; ++i) padded[i] = px[i];
  // The last position is repeated up to a multiple of 4: a count of 5 fills padded[5..7] with
  // px[4]. A count already a multiple of 4, or 0, adds nothing.
  for (int32_t i = count; i % 4 != 0; ++i) padded[i] = px[count - 1];
  // out is a plain array here, so its stride is one record.
  MapPixelsInRuns(padded, count, py, zoom, offX, offY, target, context, out, sizeof(PixelMapping), band);
}

void MapOutputPixelStatus(float px, float py, int32_t zoom, int32_t offX, int32_t offY, ImageRecord* target,
                          MappingContext* context, PixelMapping* out, BandRecord* band) {
  float nx, ny, cx, cy;
  PixelToNormalized(px, py, float(zoom), float(offX), float(offY), target, &nx, &ny, &cx, &cy, nullptr);
  // A point outside leaves the sub-image as it is.
  out->subImage = 0;
  if (PointStatusIsPlain(context)) {
    MapPlainPointStatus(nx, ny, context, out, OutputFaces(band));
    return;
  }
  // statusOnly lets the general road leave out the rotation and source mapping where the input
  // cannot change the status.
  MapOutputPointWithLists(nx, ny, context, out, OutputFaces(band), InputFaces(band), &band->nearestDot, true);
}

void MapOutputPixelStatusRun(const float* px, int32_t count, float py, int32_t zoom, int32_t offX, int32_t offY,
                             ImageRecord* target, MappingContext* context, int32_t* status, int32_t* subImage,
                             BandRecord* band) {
  if (count <= kStatusRunPoints && PointStatusIsPlain(context)) {
    float nx[kStatusRunPoints + 3];
    float ny, cx, cy, unused;
    PixelToNormalized(0, py, float(zoom), float(offX), float(offY), target, &unused, &ny, &cx, &cy, nullptr);
    const float width = float(target->levelWidth[0]);
    for (int32_t i = 0; i < count; i += 4) {
      // Lanes past count are zero, so the four-wide step never reads px beyond count; nx has three
      // spare slots for them.
      float lanes[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < 4 && i + k < count; ++k) lanes[k] = px[i + k];
      StoreFloat4(nx + i, NormalizedCoordinate(LoadFloat4(lanes), float(zoom), float(offX), width));
    }
    // A false result fills nothing, and the loop below then maps every point one by one.
    if (MapOutputPointStatusRun(nx, ny, count, context, status, subImage, OutputFaces(band))) return;
  }
  for (int32_t i = 0; i < count; ++i) {
    // A scratch record per point; only its status and sub-image are copied out.
    PixelMapping out;
    MapOutputPixelStatus(px[i], py, zoom, offX, offY, target, context, &out, band);
    status[i] = out.status;
    subImage[i] = out.subImage;
  }
}

void MapOutputPoint(float nx, float ny, MappingContext* context, PixelMapping* out, BandRecord* band) {
  MapOutputPointWithLists(nx, ny, context, out, OutputFaces(band), InputFaces(band), &band->nearestDot);
}

void FindNearestDot(MappingContext* context, const Vec3f* dir, PixelMapping* out, BandRecord* band) {
  FindNearestDotFromCursor(context, dir, out, &band->nearestDot);
}


void PrepareRowFaceListsForBands(MappingContext* context, int32_t row, int32_t zoom, int32_t offX, int32_t offY,
                                 BandRecord* bands, int32_t bandCount) {
  PolyMesh* mesh = context->outputMesh;
  const bool net = context->isNet && mesh != nullptr;
  if (zoom < 1) zoom = 1;  // a scale below one would divide by zero
  // offY is divided by zoom in integers before the row is added: offY 10, zoom 4, row 3 gives (2 +
  // 3) * 4 = 20 times inverseOutputHeight.
  const float y = float((offY / zoom) + row) * context->inverseOutputHeight * float(zoom);
  float rowY = net && mesh->squareLayout ? y : y * context->outputAspect;
  // The margin is one scaled pixel row in aspect units.
  const float margin = float(zoom) * context->inverseOutputHeight * context->outputAspect;
  const bool soccer = IsSoccerInput(context->inputProjection) && context->inputMesh != nullptr;
  // Only a net output or a soccer input with a mesh uses row face lists; otherwise there is
  // nothing to build.
  if (!net && !soccer) return;
  for (int32_t b = 0; b < bandCount; ++b) {
    BandRecord* band = &bands[b];
    if (band->outputFaceList == nullptr || band->inputFaceList == nullptr || band->target == nullptr) continue;
    float xLeft, xRight, ny, cx, cy;
    // One column beyond each side of the band, so the x range also covers the band's neighbouring
    // pixels.
    PixelToNormalizedCentre(float(band->firstColumn - 1), float(row), float(zoom), float(offX), float(offY),
                            band->target, &xLeft, &ny, &cx, &cy, nullptr);
    PixelToNormalizedCentre(float(band->lastColumn + 1), float(row), float(zoom), float(offX), float(offY),
                            band->target, &xRight, &ny, &cx, &cy, nullptr);
    if (net) {
      float bandRowY = rowY;
      if (context->outputProjection == kOutputTetraTile) {
        float wrappedX;
        // Only the wrapped y is used; the wrapped x is thrown away.
        WrapTilePosition(OutputFaces(band)->tileScale, mesh, 0, rowY, &wrappedX, &bandRowY, OutputFaces(band));
      }
      // The tetra tile wraps every pixel into its tile, so a pixel at the
      // tile's edge may land on the opposite edge: its row keeps all of the
      // tile's triangles, not only those near the row and the band's columns.
      const bool keepAll =
          context->outputProjection == kOutputMapOfFaces || context->outputProjection == kOutputTetraTile;
      // Otherwise the clip takes the mesh's plainLayout value.
      const uint8_t clip = keepAll ? 0 : mesh->plainLayout;
      BuildRowFaceList(mesh, bandRowY, mesh->selectedFaceCopy, margin, OutputFaces(band), xLeft, xRight, clip);
    }
    // The input list is built at y 0 with face copy -1 and no clip, so only the band's columns and
    // the margin shape it, not the row.
    if (soccer) BuildRowFaceList(context->inputMesh, 0, -1, margin, InputFaces(band), xLeft, xRight, 0);
  }
}
