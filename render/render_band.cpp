/*
 * Renders one band's rows on its own. NewRenderBand gives the band its own column records, lookup
 * grid and caches, copies the shared context into it and warms the output's tables. BeginBandRows
 * resets that state, maps the corner row above the first row, sets the carried or watched state
 * and renders the warm rows without keeping them. Each RenderBandRow then maps its corner row into
 * the parity the toggle gives it, redraws stroke coverage and renders pixels from the new corners
 * and the previous row's. Rows must therefore come one after another.
 */
#include "render/render_band.h"

#include <cstring>

#include "image/image_record.h"
#include "projection/input_projections.h"
#include "projection/lookup_grid.h"
#include "projection/output_pixel.h"
#include "render/globe_shading.h"
#include "render/pixel_renderer.h"

namespace {

// Written to the first word of both projection caches when a band is made.
constexpr float kEmptyCacheKey = 999.0f;
// The band hands the pixel renderer a single context, its own.
constexpr int32_t kRenderContextCount = 1;

float Clamp01(float v) {
  // The negated test also sends NaN to 0.
  if (!(v > 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// Coverage word `word` (0..5) of records 0..width.
void ClearCoverage(RenderBand* band, int32_t word) {
  const int32_t width = band->share->settings.width;
  // Records 0..width: width + 1 of the width + 2 records the band holds.
  for (int32_t k = 0; k <= width; ++k) ColumnCoverWord(band->columns[size_t(k)], word) = 0.0f;
}

// Both row parities of every corner record start off the map.
void ResetColumns(RenderBand* band) {
  // Records 0 and width + 1 are never mapped by MapRowCorners, so they keep this off-map state for
  // the whole run.
  for (ColumnRecord& record : band->columns) {
    for (PixelMapping& mapping : record.mapping) {
      std::memset(&mapping, 0, sizeof mapping);
      mapping.status = kPixelOffMap;
      mapping.inputFace = -1;
    }
  }
}

// The band's copy of the prepared context, pointed at the band's own
// records and at the share's images.
void CopyContext(RenderBand* band) {
  RenderShare* share = band->share;
  // The copy starts with the share's pointers; those to records the band owns, and to the share's
  // images, are repointed below.
  band->context = share->context;
  MappingContext& context = band->context;
  context.sourceImage = &share->images[0];
  context.lookupGrid = &band->lookupGrid;
  context.columnRecords = band->columns.data();
  context.outputCache = band->outputCache;
  context.mollweideCache = band->mollweideCache;
  // Index, parity and level-hint state start at zero and known; BeginBandRows then sets the
  // carried state or marks it unknown.
  context.contextIndex = 0;
  context.rowParity = 0;
  context.levelHint = 0;
  context.levelHintPending = 0;
  context.levelHintUnknown = 0;
  context.levelHintReadUnknown = 0;
  context.dotWatch = nullptr;
}

void ResetLists(RenderBand* band) {
  BandRecord& jobs = band->band;
  jobs.outputFaceList = &jobs.outputFaces;
  jobs.inputFaceList = &jobs.inputFaces;
  // The lists live in the band's own record, so bands never share them.
  const BandLists lists{&jobs.outputFaces, &jobs.inputFaces, &jobs.nearestDot};
  ResetBandLists(&band->context, &lists);
  jobs.target = &band->share->target;
}

// Maps corner row `row` into the parity the toggle gives it.
void MapCornerRow(RenderBand* band, int32_t row) {
  const RenderSettings& s = band->share->settings;
  BandRecord& jobs = band->band;
  // Column -1 onward: a row of width pixels needs width + 1 corners, held in records 0..width.
  jobs.firstColumn = -1;
  jobs.lastColumn = s.width - 1;
  jobs.row = row;
  // The toggle sends the new corners over the older of the two stored rows, so the previous row
  // stays readable as the row above.
  band->context.rowParity ^= 1;
  PrepareRowFaceListsForBands(&band->context, row, s.zoom, s.panX, s.panY, &jobs, 1);
  WarmLookupGridsFor(&band->context, &jobs.outputFaces);
  MapRowCorners(band);
}

void TakeSnapshot(RenderBand* band) {
  BandStateSnapshot& snap = band->snapshot;
  // Taken before the row's corners are mapped, so it holds what the rows before it left.
  snap.levelHint = SettledLevelHint(&band->context);
  snap.hintKnown = band->context.levelHintUnknown == 0;
  snap.dotCursor = band->band.nearestDot;
  snap.cursorKnown = band->context.dotWatch == nullptr || band->dotWatch.unknown == 0;
}

}  // namespace

int32_t BandWarmRows(const RenderSettings& settings, const MappingContext& context) {
  // The dot cursor of corner row first - 2 is carried by pixel row first - 2.
  if (settings.marks && context.dotOverlay) return 2;
  if (settings.grid || settings.marks || settings.edges) return 1;
  // Inputs with several sub-images or places without source split pixels
  // in every row, and a split pixel's samples may read the level hint: a
  // row rendered first leaves it known.
  if (!InputKeepsStatus(context.inputProjection)) return 1;
  // No warm rows are needed for anything else.
  return 0;
}

RenderBand* NewRenderBand(RenderShare* share) {
  auto* band = new RenderBand();
  band->share = share;
  // Record c + 1 holds corner column c, for c from -1 to width.
  band->columns.assign(size_t(share->settings.width) + 2, ColumnRecord{});
  band->strokes = StrokeColumns{band->columns.data(), int32_t(band->columns.size()), share->settings.grid2};
  // The band's own lookup grid, on the global heap (never the host's
  // buffers: a band may load a table on a worker thread).
  InitImageRecord(&band->lookupGrid, nullptr, nullptr);
  CreateImageRecord(&band->lookupGrid, kLookupGridSize, kLookupGridSize, PixelRgbaFloat, 0, 0);
  band->outputCache[0] = kEmptyCacheKey;
  band->mollweideCache[0] = kEmptyCacheKey;
  std::memset(&band->dotWatch, 0, sizeof band->dotWatch);
  CopyContext(band);
  ResetLists(band);
  // Tables and caches the output reads are loaded here, on the calling
  // thread, before the band renders anything.
  WarmLookupGridsFor(&band->context, &band->band.outputFaces);
  return band;
}

void FreeRenderBand(RenderBand* band) {
  if (band == nullptr) return;
  FreeImageRecord(&band->lookupGrid);
  delete band;
}

void BeginBandRows(RenderBand* band, int32_t firstRow, int32_t warm, const BandEntryState* entry) {
  // Clamped so the warm rows never start above row 0: firstRow 1 with warm 2 gives warm 1 and
  // start 0.
  if (warm > firstRow) warm = firstRow;
  const int32_t start = firstRow - warm;
  CopyContext(band);
  ResetLists(band);
  ResetColumns(band);
  band->snapshotRow = -1;
  // Corner row start - 1 takes parity (start - 1) & 1 after the toggle.
  band->context.rowParity = start & 1;
  for (int32_t word = 0; word < 6; ++word) ClearCoverage(band, word);
  MapCornerRow(band, start - 1);
  if (entry != nullptr) {
    // The carried state replaces whatever mapping corner row start - 1 left.
    band->context.levelHint = entry->levelHint;
    band->context.levelHintPending = 0;
    band->band.nearestDot = entry->dotCursor;
  } else {
    band->context.levelHint = 0;
    band->context.levelHintPending = 0;
    // Without an entry the hint is marked unknown, and a dot watch is installed only when dots are
    // drawn.
    band->context.levelHintUnknown = 1;
    if (band->context.dotOverlay) {
      std::memset(&band->dotWatch, 0, sizeof band->dotWatch);
      band->dotWatch.unknown = 1;
      band->context.dotWatch = &band->dotWatch;
    }
  }
  // The warm rows write into the column records' pixel words, which the kept rows overwrite.
  for (int32_t row = start; row < firstRow; ++row) RenderBandRow(band, row, nullptr);
  // What the rows kept read of an unknown level hint counts from here.
  band->context.levelHintReadUnknown = 0;
}

void RenderBandRow(RenderBand* band, int32_t row, float* out) {
  // The snapshot is taken before this row's mapping changes the state.
  if (row == band->snapshotRow) TakeSnapshot(band);
  const RenderSettings& s = band->share->settings;
  MappingContext& context = band->context;
  MapCornerRow(band, row);
  const int32_t width = s.width;
  const int32_t above = (row - 1) & 1;
  const int32_t parity = context.rowParity & 1;
  if (s.grid) {
    // Coverage is kept per row parity; the word indexed by the row above is cleared before this
    // row's grid strokes are drawn.
    ClearCoverage(band, kGridCoverWord + above);
    DrawGridColumns(&band->strokes, row, width, parity);
  }
  if (context.keepRegions) ClearCoverage(band, kEdgeCoverWord + above);
  if (context.dotOverlay || context.faceCentreOverlay) {
    ClearCoverage(band, kMarkCoverWord + above);
    for (int32_t c = 0; c < width; ++c) {
      DrawMarkStrokesColumn(parity, row, c, width, kMarkCoverWord + (row & 1), kMarkCoverWord + above, &band->strokes,
                            &context, 0);
      if (s.faceCentres) {
        // The same pass with the last argument 1 draws the face-centre markers.
        DrawMarkStrokesColumn(parity, row, c, width, kMarkCoverWord + (row & 1), kMarkCoverWord + above,
                              &band->strokes, &context, 1);
      }
    }
  }
  // The pixel span is set again: MapCornerRow left it starting at column -1.
  band->band.firstColumn = 0;
  band->band.lastColumn = width - 1;
  band->band.row = row;
  RenderRowPixels(band, out);
}

void MapRowCorners(RenderBand* band) {
  BandRecord& jobs = band->band;
  const RenderSettings& s = band->share->settings;
  MappingContext* context = &band->context;
  const int32_t p = context->rowParity & 1;
  const float row = float(jobs.row);
  // The row in parts whose records stay in the nearest cache.
  constexpr int32_t kPart = 64;
  for (int32_t start = jobs.firstColumn; start <= jobs.lastColumn; start += kPart) {
    const int32_t end = jobs.lastColumn - start < kPart ? jobs.lastColumn + 1 : start + kPart;
    // Offset by one because record 0 holds column -1.
    ColumnRecord* first = &band->columns[size_t(start + 1)];
    MapOutputPixelRun(float(start), end - start, row, s.zoom, s.panX, s.panY, jobs.target, context,
                      &first->mapping[p], sizeof(ColumnRecord), &jobs);
    for (int32_t c = start; c < end; ++c) {
      ColumnRecord& record = band->columns[size_t(c + 1)];
      record.cornerX[p] = float(c);
      record.cornerY[p] = row;
      const PixelMapping& mapping = record.mapping[p];
      // A NaN coordinate fails every comparison, so it counts as inside.
      const bool outside = mapping.srcX < 0.0f || mapping.srcX > 1.0f || mapping.srcY < 0.0f || mapping.srcY > 1.0f;
      record.outside[p] = outside ? 1.0f : 0.0f;  // only these two: plain rows compare the bits
    }
  }
}

void RenderRowPixels(RenderBand* band, float* out) {
  const RenderSettings& s = band->share->settings;
  BandRecord& jobs = band->band;
  ColumnRecord* columns = band->columns.data();
  MappingContext* contexts = &band->context;
  const MappingContext& context = band->context;
  const int32_t row = jobs.row;
  const int32_t p = row & 1;
  const int32_t above = (row - 1) & 1;
  const bool marks = context.dotOverlay != 0 || context.faceCentreOverlay != 0;
  const bool edges = context.keepRegions != 0;
  // Rows without grid, marks or edges, with a known quality mode, take the plain row path.
  if (!s.grid && !marks && !edges && context.columnRecords != nullptr && s.quality >= QualityGood &&
      s.quality <= QualityBest) {
    const PlainPixelRow plain{row,          jobs.firstColumn, jobs.lastColumn, s.sharpness,
                              s.quality,    jobs.target,      contexts,        band,
                              s.flatten ? s.backdrop : nullptr};
    RenderPlainPixelRow(plain, out);
    return;
  }
  CornerSet corners{};
  for (int32_t c = jobs.firstColumn; c <= jobs.lastColumn; ++c) {
    float pixel[4];
    RenderPixelFromCorners(pixel, s.sharpness, jobs.target, columns, c, row, p, contexts, s.quality,
                           kRenderContextCount, &corners, band);
    if (s.grid) {
      const float k = Clamp01(columns[c + 1].gridCover[p]);
      // Example: full coverage with strokeScale 2 gives ink alpha 0.25.
      const float ink[4] = {0, 0, 0, k * 0.5f / s.strokeScale};
      BlendColourKeepAlpha(ink, pixel);
    }
    if (marks) {
      const float ink[4] = {0, 0, 0, Clamp01(columns[c + 1].markCover[p])};
      BlendColourKeepAlpha(ink, pixel);
    }
    if (edges) {
      DrawRegionEdges(&corners, &band->strokes, c, kEdgeCoverWord + p, kEdgeCoverWord + above, s.customNet);
      const float ink[4] = {0, 0, 0, Clamp01(columns[c].edgeCover[p]) / s.strokeScale};
      CompositeOver(ink, pixel);
    }
    // Flattening comes after every ink, so the strokes are flattened with the pixel.
    if (s.flatten) FlattenPixel(pixel, s.backdrop);
    // Computed in 64 bits so 4 c cannot overflow.
    float* o = out != nullptr ? out + 4 * int64_t(c) : columns[c].pixel;
    for (int32_t q = 0; q < 4; ++q) o[q] = pixel[q];
  }
}
