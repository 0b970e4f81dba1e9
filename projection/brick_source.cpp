/*
 * Samples the run's source panorama for the brick grid. Each public call builds an OpenSource on
 * its stack: a BrickSampler opened on the source and the rotation, and a colour source whose
 * callback is SampleDirection. The grid code then calls that callback for each direction it needs.
 * SampleDirection applies the optional anamorphosis halving and the rotation, maps the direction
 * into the source, picks a cube face or the whole source, and reads the nearest pixel as 0..255
 * values. The Mollweide cache is marked unbuilt on each open, so it is shared only within one
 * call.
 */
#include "projection/brick_source.h"

#include <cmath>
#include <cstring>

#include "geometry/rotation.h"
#include "host/parameter_block.h"
#include "image/image_record.h"
#include "image/pixel_access.h"
#include "projection/formula_helpers.h"
#include "projection/input_projections.h"
#include "projection/mapping_context.h"
#include "projection/output_table.h"

namespace {

// Input faces 0..5 map to images 3..8, and any face above 5 is clamped to image 8.
constexpr int32_t kCubeFaceImageFirst = 3;  // the run's images 3..8 hold the cube faces

// What one build needs to sample the source; kept for the whole build so
// that the input mapping's scratch is set up once.
struct BrickSampler {
  const ImageRecord* images = nullptr;
  PolyMesh* inputMesh = nullptr;
  const ParameterBlock* settings = nullptr;
  const RotationRecord* rotation = nullptr;
  float mollweideCache[kMollweideCacheSize];
  NetFaceList inputFaces;
};

// With a null source, the images and settings stay null, so every sample answers false.
void OpenSampler(BrickSampler* sampler, const BrickSource* source, const RotationRecord* rotation) {
  if (source != nullptr) {
    sampler->images = source->images;
    sampler->inputMesh = source->inputMesh;
    sampler->settings = source->settings;
  }
  sampler->rotation = rotation;
  sampler->mollweideCache[0] = kCacheNotBuilt;
  std::memset(&sampler->inputFaces, 0, sizeof sampler->inputFaces);
  InitDirectSampleRecord(&sampler->inputFaces);
}

// A source sample as 0..255 values. 16-bit samples (full scale 32768) take
// the rounded top bits; float samples are clamped to 0..1 and rounded.
uint32_t ToByte(uint32_t v, int32_t pixelMode) {
  switch (pixelMode) {
    case PixelGray16:
    case PixelRgba16: {
      // For example, v=32768 gives 32769>>7 = 256, which is clamped to 255. v=16384 gives 128, and
      // v=0 gives 0.
      const uint32_t byte = ((v + 1) >> 7) & 511;
      return byte < 255 ? byte : 255;
    }
    case PixelGrayFloat:
    case PixelRgbaFloat: {
      float f;
      std::memcpy(&f, &v, sizeof f);
      if (!(f > 0.0f)) return 0;  // NaN too
      if (f >= 1.0f) return 255;
      // For example, f=0.5 gives lround(127.5) = 128.
      return uint32_t(std::lround(f * 255.0f));
    }
    default:
      // Eight-bit samples pass through unchanged.
      return v;
  }
}

// The source image a mapped point lies in: the cube face that the input
// mapping chose for the cross inputs, else the whole source.
const ImageRecord* SourceImageFor(const ImageRecord* images, int32_t inputFace) {
  if (inputFace >= 0) {
    const ImageRecord* face = &images[kCubeFaceImageFirst + (inputFace > 5 ? 5 : inputFace)];
    // A face with no pixels falls back to the whole source at image 0.
    if (ImageHasPixels(face)) return face;
  }
  return &images[0];
}

int32_t PixelIndex(float s, int32_t size) {
  if (!(s > 0.0f)) return 0;  // NaN too
  if (s > 1.0f) s = 1.0f;
  // The result truncates toward zero. For example, s=0.5 with size 100 gives int(49.5) = 49, and
  // s=1 gives 99.
  return int32_t(s * float(size - 1));
}

bool SampleDirection(void* state, const Vec3f* direction, int32_t rgba[4]) {
  auto* sampler = static_cast<BrickSampler*>(state);
  const ImageRecord* images = sampler->images;
  const ParameterBlock* settings = sampler->settings;
  // Answering false leaves the cell's colour to the grid code.
  if (images == nullptr || settings == nullptr || !ImageHasPixels(&images[0])) return false;
  Vec3f d = *direction;
  // The face record is reset for each sample, so nothing from the previous direction carries over.
  InitDirectSampleRecord(&sampler->inputFaces);
  if (settings->anamorphosis == 1) HalveAngleFromForward(&d);
  if (sampler->rotation != nullptr) ApplyRotation(sampler->rotation, kOutputBrickPreview, &d);

  const ImageRecord* source = &images[0];
  // The aspect is height over width of level 0. For a 2000 by 1000 source that is 0.5.
  const float sourceAspect = float(source->levelHeight[0]) / float(source->levelWidth[0]);
  float sx = 0, sy = 0, edgeWeight = 1;
  uint8_t noSource = 0;
  int32_t inputFace = -1, subImage = 0;
  MapDirectionToSource(settings->inputProjection, settings->flip, sourceAspect, &d, &sx, &sy, &noSource,
                       sampler->mollweideCache, &inputFace, &subImage, &edgeWeight, sampler->inputMesh,
                       &sampler->inputFaces);
  if (noSource) return false;

  const ImageRecord* image = SourceImageFor(images, inputFace);
  const int32_t x = PixelIndex(sx, image->levelWidth[0]);
  const int32_t y = PixelIndex(sy, image->levelHeight[0]);
  uint32_t pixel[4];
  GetPixelRgba(x, y, image, 0, &pixel[0], &pixel[1], &pixel[2], &pixel[3]);
  for (int32_t i = 0; i < 4; ++i) rgba[i] = int32_t(ToByte(pixel[i], image->pixelMode));
  return true;
}

// A sampler opened on the source and the colour source that reads it.
struct OpenSource {
  BrickSampler sampler;
  BrickColourSource colours{SampleDirection, &sampler};
  OpenSource(const BrickSource* source, const RotationRecord* rotation) { OpenSampler(&sampler, source, rotation); }
  // The colour source holds a pointer to this object's own sampler. A copy would keep pointing at
  // the original, so copying is forbidden.
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;
};

}  // namespace

void BuildBrickGrid(BrickGrid* grid, const BrickSource* source, const RotationRecord* rotation) {
  // Each call opens its own sampler, so the input mapping's scratch and cache are rebuilt for
  // every build or cell.
  OpenSource open(source, rotation);
  BuildBrickGridFrom(grid, &open.colours);
}

int32_t ColourBrickCell(BrickGrid* grid, const BrickSource* source, int32_t x, int32_t y, int32_t z,
                        const RotationRecord* rotation) {
  OpenSource open(source, rotation);
  return ColourBrickCellFrom(grid, &open.colours, x, y, z);
}

int32_t SampleBrickColour(BrickGrid* grid, const BrickSource* source, float px, float py, float pz,
                          const RotationRecord* rotation) {
  OpenSource open(source, rotation);
  return SampleBrickColourFrom(grid, &open.colours, px, py, pz);
}

void DitherBrickCell(BrickGrid* grid, const BrickSource* source, int32_t x, int32_t y, int32_t z,
                     const RotationRecord* rotation) {
  OpenSource open(source, rotation);
  DitherBrickCellFrom(grid, &open.colours, x, y, z);
}
