/*
 * Builds and tears down the tiled, multi-level image record. A per-mode table gives each pixel
 * mode's byte, channel and full-scale figures, and one halving rule gives every level's size.
 * CountLevels, GetTotalPixelCount, CountTiles, FillLevelTable and AllocateTiles all use that rule,
 * so they agree on how many levels and tiles exist. CreateImageRecord frees any old storage,
 * allocates one tile table covering every level, and then fills the level table, byte counts, edge
 * modes and scale from the mode. InitImageRecord must run first, because it sets the allocator
 * that allocation and FreeImageRecord both go through.
 */
#include "image/image_record.h"

#include "host/host_memory.h"

namespace {

// Per-mode figures: bytes per pixel and channel count size the tiles, and maxValue is the
// full-scale value whose reciprocal CreateImageRecord stores.
struct PixelModeInfo {
  uint32_t bytesPerPixel;
  uint32_t channelCount;
  float maxValue;
};

// Indexed by pixel mode; values 6 and 8 are not modes (0 bytes per pixel).
constexpr PixelModeInfo kPixelModes[10] = {
    {1, 1, 255.0f},    // PixelGray8
    {2, 1, 32768.0f},  // PixelGray16
    {2, 1, 1.0f},      // PixelGray16Raw
    {4, 4, 255.0f},    // PixelRgba8
    {8, 4, 32768.0f},  // PixelRgba16
    {4, 1, 1.0f},      // PixelGrayFloat
    {0, 0, 0.0f},      // not a mode
    {6, 3, 1.0f},      // PixelRgb16
    {0, 0, 0.0f},      // not a mode
    {16, 4, 1.0f},     // PixelRgbaFloat
};

// One halving step of the level-size rule: ceil(n / 2), made even when it
// is an odd number of 3 or more.
int32_t NextLevelSide(int32_t n) {
  // Examples: 10 gives 5, made 6; 5 gives 3, made 4; 3 gives 2; 2 and 1 both give 1. A side
  // therefore stays at 1 once it gets there, while the other side keeps shrinking.
  int32_t m = (n + 1) / 2;
  if (m >= 3 && (m & 1)) m += 1;
  return m;
}

// Fills the sizes of every level (zero past the last) and returns lastLevel.
int32_t ComputeLevelSizes(int32_t width, int32_t height, int32_t widths[kImageMaxLevels],
                          int32_t heights[kImageMaxLevels]) {
  // Every entry starts at zero, so levels past the last, and all levels of an empty size, read as
  // 0 x 0; an empty size returns 0.
  for (int32_t level = 0; level < kImageMaxLevels; ++level) widths[level] = heights[level] = 0;
  if (width < 1 || height < 1) return 0;
  widths[0] = width;
  heights[0] = height;
  int32_t w = width;
  int32_t h = height;
  // Worked example for 5 x 3: level 1 is 4 x 2, level 2 is 2 x 1 and level 3 is 1 x 1, so 3 is
  // returned. A 1 x 1 picture still gets a level 1 of 1 x 1, because the check comes after the
  // first halving.
  for (int32_t level = 1; level < kImageMaxLevels; ++level) {
    w = NextLevelSide(w);
    h = NextLevelSide(h);
    widths[level] = w;
    heights[level] = h;
    // The first 1 x 1 level reached by halving is the last one.
    if (w == 1 && h == 1) return level;
  }
  // This is reached only if 1 x 1 never comes within the table; the last entry then holds whatever
  // size the halving reached.
  return kImageMaxLevels - 1;
}

int32_t RectWidth(const Rect* rect) { return int32_t(rect->right) - int32_t(rect->left); }
int32_t RectHeight(const Rect* rect) { return int32_t(rect->bottom) - int32_t(rect->top); }

// Returns each tile's pixels, then the table itself, through the record's allocator, then clears
// the fields so that a second call does nothing. Tiles that an interrupted AllocateTiles never
// reached still hold the default null pixels and zero handle.
void FreeTileTable(ImageRecord* image) {
  if (image->tiles) {
    for (int32_t t = 0; t < image->tileCount; ++t) {
      ImageTile& tile = image->tiles[t];
      FreeBuffer(&tile.pixels, &tile.handle, image->allocator);
    }
    void* table = image->tiles;
    FreeBuffer(&table, &image->tilesHandle, image->allocator);
  }
  image->tiles = nullptr;
  image->tilesHandle = 0;
  image->tileCount = 0;
}

}  // namespace

// --- mode table -----------------------------------------------------------------------

bool IsValidPixelMode(int32_t pixelMode) {
  // Rejects values outside 0..9 and the two table holes, which are marked by a zero byte count.
  return pixelMode >= 0 && pixelMode <= 9 && kPixelModes[pixelMode].bytesPerPixel != 0;
}

uint32_t PixelModeBytesPerPixel(int32_t pixelMode) {
  return IsValidPixelMode(pixelMode) ? kPixelModes[pixelMode].bytesPerPixel : 0;
}

uint32_t PixelModeChannelCount(int32_t pixelMode) {
  return IsValidPixelMode(pixelMode) ? kPixelModes[pixelMode].channelCount : 0;
}

int32_t GetBytesPerChannel(int32_t pixelMode) {
  if (!IsValidPixelMode(pixelMode)) return 0;
  // Examples: PixelRgb16 gives 6 / 3 = 2, PixelRgbaFloat gives 16 / 4 = 4, and PixelRgba8 gives 4
  // / 4 = 1.
  return int32_t(kPixelModes[pixelMode].bytesPerPixel / kPixelModes[pixelMode].channelCount);
}

float PixelModeMaxValue(int32_t pixelMode) {
  // Invalid modes get 1 rather than 0, so a reciprocal taken of the result stays finite.
  return IsValidPixelMode(pixelMode) ? kPixelModes[pixelMode].maxValue : 1.0f;
}

// --- level table --------------------------------------------------------------------

int32_t CountLevels(int32_t width, int32_t height) {
  int32_t widths[kImageMaxLevels];
  int32_t heights[kImageMaxLevels];
  return ComputeLevelSizes(width, height, widths, heights);
}

int64_t GetTotalPixelCount(const Rect* rect, uint8_t /*borderFlag*/) {
  int32_t widths[kImageMaxLevels];
  int32_t heights[kImageMaxLevels];
  const int32_t last = ComputeLevelSizes(RectWidth(rect), RectHeight(rect), widths, heights);
  int64_t total = 0;
  // Example: 5 x 3 gives 15 + 8 + 2 + 1 = 26 pixels. The sum is kept in 64 bits, and the border
  // flag is not read.
  for (int32_t level = 0; level <= last; ++level) total += int64_t(widths[level]) * heights[level];
  return total;
}

void FillLevelTable(const Rect* rect, ImageRecord* image, uint32_t bytesPerPixel) {
  int32_t widths[kImageMaxLevels];
  int32_t heights[kImageMaxLevels];
  image->lastLevel = ComputeLevelSizes(RectWidth(rect), RectHeight(rect), widths, heights);
  for (int32_t level = 0; level < kImageMaxLevels; ++level) {
    const int32_t w = widths[level];
    const int32_t h = heights[level];
    image->levelWidth[level] = w;
    image->levelHeight[level] = h;
    image->levelMaxX[level] = w - 1;
    image->levelMaxY[level] = h - 1;
    image->levelMaxXf[level] = float(w - 1);
    image->levelMaxYf[level] = float(h - 1);
    // Levels past the last have zero size, so their max index is -1 and their inverse size is 0
    // rather than the result of dividing by zero.
    image->levelInvWidth[level] = w > 0 ? float(1.0 / w) : 0.0f;
    image->levelInvHeight[level] = h > 0 ? float(1.0 / h) : 0.0f;
  }
  image->bytesPerPixel = bytesPerPixel;
  const int32_t w0 = widths[0];
  const int32_t h0 = heights[0];
  image->aspectX = 1.0f;
  image->aspectY = 1.0f;
  // The longer side over the shorter, set on that axis only: 400 x 200 gives aspectX 2 and aspectY
  // 1, and a square keeps both at 1.
  if (w0 > h0 && h0 > 0) image->aspectX = float(double(w0) / double(h0));
  if (h0 > w0 && w0 > 0) image->aspectY = float(double(h0) / double(w0));
}

int32_t CountTiles(int32_t width, int32_t height, uint8_t /*borderFlag*/) {
  int32_t widths[kImageMaxLevels];
  int32_t heights[kImageMaxLevels];
  if (width < 1 || height < 1) return 0;
  const int32_t last = ComputeLevelSizes(width, height, widths, heights);
  int32_t count = 0;
  for (int32_t level = 0; level <= last; ++level) {
    // Each level needs ceil(w / 512) times ceil(h / 512) tiles: 1000 x 600 takes 2 x 2 tiles at
    // level 0 and one tile at each of its ten smaller levels, 14 in all.
    count += ((widths[level] + kTileMask) >> kTileShift) * ((heights[level] + kTileMask) >> kTileShift);
  }
  return count;
}

int32_t GetTileHeight(int32_t tileRow, int32_t levelHeight) {
  const int32_t rows = (levelHeight + kTileMask) >> kTileShift;
  // Only the last row is short: a height of 600 gives two rows, row 0 of 512 and row 1 of 600 -
  // 512 = 88.
  if (tileRow == rows - 1) return levelHeight - kTileSize * tileRow;
  return kTileSize;
}

// --- tiles --------------------------------------------------------------------------

bool AllocateTiles(ImageRecord* image, int32_t pixelMode, int32_t width, int32_t height) {
  // The record must hold no tiles, because the table pointer is overwritten; CreateImageRecord
  // frees the record before calling this.
  const int32_t count = CountTiles(width, height, image->borderFlag);
  const uint32_t bpp = PixelModeBytesPerPixel(pixelMode);
  if (count < 1 || bpp == 0) return false;
  image->tiles = static_cast<ImageTile*>(
      AllocBuffer(int64_t(count) * int64_t(sizeof(ImageTile)), &image->tilesHandle, image->allocator));
  if (!image->tiles) {
    image->tilesHandle = 0;
    image->tileCount = 0;
    return false;
  }
  image->tileCount = count;
  // Every entry is reset first, so a failure part-way leaves the unreached tiles with null pixels
  // for FreeTileTable.
  for (int32_t t = 0; t < count; ++t) image->tiles[t] = ImageTile{};

  int32_t widths[kImageMaxLevels];
  int32_t heights[kImageMaxLevels];
  image->lastLevel = ComputeLevelSizes(width, height, widths, heights);
  int32_t t = 0;
  // Tiles are numbered level by level and, within a level, row by row. PixelAddress finds a tile
  // as firstTile + tileRow * tilesPerRow + tileColumn, so this order must not change.
  for (int32_t level = 0; level <= image->lastLevel; ++level) {
    const int32_t w = widths[level];
    const int32_t h = heights[level];
    const int32_t columns = (w + kTileMask) >> kTileShift;
    const int32_t rows = (h + kTileMask) >> kTileShift;
    image->firstTile[level] = t;
    image->tilesPerRow[level] = columns;
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t tileHeight = GetTileHeight(r, h);
      for (int32_t k = 0; k < columns; ++k) {
        // The last column takes the remainder: a width of 1000 gives tiles 512 and 488 wide.
        const int32_t tileWidth = (k == columns - 1) ? w - kTileSize * (columns - 1) : kTileSize;
        ImageTile& tile = image->tiles[t];
        tile.width = tileWidth;
        tile.height = tileHeight;
        tile.originX = kTileSize * k;
        tile.originY = kTileSize * r;
        // Each tile's rows are tile.width pixels long, which is the stride PixelAddress and the
        // samplers use.
        const int64_t bytes = int64_t(tileWidth) * int64_t(tileHeight) * int64_t(bpp);
        tile.pixels = AllocBuffer(bytes, &tile.handle, image->allocator);
        if (!tile.pixels) {
          // One failed tile undoes the whole table and clears the grid and layout markers, leaving
          // tileCount at 0.
          FreeTileTable(image);
          image->gridId = 0;
          image->layoutMarker = LayoutNone;
          return false;
        }
        image->lastTile[level] = t;
        ++t;
      }
    }
  }
  return true;
}

void GetTileRect(const ImageRecord* image, int32_t tileIndex, Rect* rect) {
  *rect = Rect{0, 0, 0, 0};
  if (!image || !image->tiles || tileIndex < 0 || tileIndex >= image->tileCount) return;
  const ImageTile& tile = image->tiles[tileIndex];
  rect->left = int16_t(tile.originX);
  rect->top = int16_t(tile.originY);
  rect->right = int16_t(tile.originX + tile.width);
  rect->bottom = int16_t(tile.originY + tile.height);
}

void GetLevelRect(const ImageRecord* image, int32_t level, Rect* rect) {
  *rect = Rect{0, 0, 0, 0};
  if (!image || level < 0 || level > image->lastLevel) return;
  // Levels outside 0..lastLevel give the empty rectangle; the others span from the origin to the
  // level's size.
  rect->bottom = int16_t(image->levelHeight[level]);
  rect->right = int16_t(image->levelWidth[level]);
}

// --- lifecycle ----------------------------------------------------------------------

void InitImageRecord(ImageRecord* image, const ImageOwner* owner, const FilterTables* filterTables) {
  // Sets where memory comes from without freeing anything, so it belongs before the first
  // CreateImageRecord and not on a record that holds tiles. With no owner, the allocator is null.
  if (!image) return;
  image->owner = owner;
  image->filterTables = filterTables;
  image->allocator = owner ? owner->bufferProcs : nullptr;
  image->tileCount = 0;
  image->tiles = nullptr;
  image->tilesHandle = 0;
}

bool CreateImageRecord(ImageRecord* image, int32_t width, int32_t height, int32_t pixelMode, int32_t fetchEdgeMode,
                       uint8_t borderFlag) {
  if (!image || width < 1 || height < 1) return false;
  // Larger sizes cannot pass through the host's 16-bit rectangles.
  if (width > kImageMaxSide || height > kImageMaxSide) return false;
  if (!IsValidPixelMode(pixelMode)) return false;

  // Old storage is freed first, so the record can be created again. If allocation then fails, the
  // record holds no pixels while the fields set below keep their earlier values.
  FreeImageRecord(image);
  image->borderFlag = borderFlag;
  const Rect rect{0, 0, int16_t(height), int16_t(width)};
  const int64_t pixelCount = GetTotalPixelCount(&rect, borderFlag);
  if (!AllocateTiles(image, pixelMode, width, height)) return false;

  image->pixelMode = pixelMode;
  image->channelCount = PixelModeChannelCount(pixelMode);
  image->bytesPerChannel = uint32_t(GetBytesPerChannel(pixelMode));
  FillLevelTable(&rect, image, PixelModeBytesPerPixel(pixelMode));
  // Example: a 5 x 3 PixelRgba8 image has 26 pixels across its levels, so 104 bytes.
  image->totalBytes = uint64_t(pixelCount) * image->bytesPerPixel;
  image->fetchEdgeMode = fetchEdgeMode;
  image->sampleEdgeMode = EdgeClamp;
  image->buildState = LevelsNotBuilt;
  image->maxValue = PixelModeMaxValue(pixelMode);
  image->invMaxValue = 1.0f / image->maxValue;
  image->gridId = 0;
  image->layoutMarker = LayoutNone;
  return true;
}

bool CreateImage(ImageRecord* image, int32_t width, int32_t height, int32_t pixelMode, int32_t fetchEdgeMode) {
  return CreateImageRecord(image, width, height, pixelMode, fetchEdgeMode, 0);
}

bool CreateImageByKind(ImageRecord* image, int32_t width, int32_t height, int32_t kind, int32_t fetchEdgeMode) {
  // Kind 1 selects PixelGray8, kind 2 selects PixelGray16Raw, and any other value selects
  // PixelRgba8.
  const int32_t mode = kind == 1 ? PixelGray8 : kind == 2 ? PixelGray16Raw : PixelRgba8;
  return CreateImageRecord(image, width, height, mode, fetchEdgeMode, 0);
}

bool CreateSessionImage(ImageRecord* sourceImage, int32_t width, int32_t height, int32_t sourcePixelMode) {
  return CreateImageRecord(sourceImage, width, height, sourcePixelMode, FetchClamp, 0);
}

void FreeImageRecord(ImageRecord* image) {
  if (!image) return;
  // Keeps the owner, allocator, tables and level sizes, so the record can be created again without
  // InitImageRecord.
  if (image->tileCount >= 1 && image->tiles) FreeTileTable(image);
  image->gridId = 0;
  image->layoutMarker = LayoutNone;
}

void FreeWorkImages(ImageRecord* faceImages, int32_t count) {
  if (!faceImages) return;
  for (int32_t i = 0; i < count; ++i) FreeImageRecord(&faceImages[i]);
}

bool HaveSameSize(const ImageRecord* a, const ImageRecord* b) {
  // Compares level 0 sizes only, so pixel modes may differ; a null record gives false.
  return a && b && a->levelWidth[0] == b->levelWidth[0] && a->levelHeight[0] == b->levelHeight[0];
}

bool IsTransparencyEditable(const FilterRecord* filterRecord) {
  // A null filter record gives false.
  return filterRecord && FilterCaseEditsTransparency(filterRecord->filterCase);
}
