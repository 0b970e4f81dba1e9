// A run of output points mapped together (MapOutputPointRun and the row form
// of the inverses), and the plain outputs' short roads for single points,
// against the same points on MapOutputPointWithLists' general road: the
// records must agree bit for bit, whatever the output, the source, the
// view's turn, the flip and the preview's scale and pan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/image_record.h"
#include "mapping_fixture.h"
#include "projection/output_pixel.h"
#include "render/band_record.h"

namespace {

struct RunCase {
  const char* name;
  int32_t output;
  int32_t input;
  float latitude, longitude, spin;
  int32_t flip;
  int32_t halfAngleOrder;
  int32_t zoom, panX, panY;
  bool runs;  // whether the run road serves the case
  float fov = 90;
};

// A record with room after it, so that the run's stride is not the
// record's size (as in the renderer's column records).
struct SpacedMapping {
  PixelMapping mapping;
  float after[7];
};

std::string Describe(const RunCase& c, int32_t row, int32_t column) {
  return std::string(c.name) + " row " + std::to_string(row) + " column " + std::to_string(column);
}

// The point (px, py) of the pixel grid on MapOutputPointWithLists' general
// road, with the fields MapOutputPixel fills before it.
PixelMapping GeneralRoad(MappingFixture& f, float px, float py, const RunCase& c, const ImageRecord& target,
                         bool statusOnly) {
  PixelMapping out;
  std::memset(&out, 0, sizeof out);
  float nx, ny, cx, cy;
  PixelToNormalized(px, py, float(c.zoom), float(c.panX), float(c.panY), &target, &nx, &ny, &cx, &cy, nullptr);
  if (!statusOnly) {
    out.outX = nx;
    out.outY = ny;
    out.pixelX = px;
    out.pixelY = py;
  }
  MapOutputPointWithLists(nx, ny, f.context.get(), &out, f.outputFaces.get(), f.inputFaces.get(), &f.dotCursor,
                          statusOnly);
  return out;
}

// The output document's record for a pixel grid of the given size.
ImageRecord PixelGrid(int32_t width, int32_t height) {
  ImageRecord target{};
  target.levelWidth[0] = width;
  target.levelHeight[0] = height;
  target.aspectX = 2;
  target.aspectY = 1;
  return target;
}

// A band record over the fixture's face lists and context.
BandRecord BandOf(MappingFixture& f) {
  BandRecord band{};
  band.outputFaceList = f.outputFaces.get();
  band.inputFaceList = f.inputFaces.get();
  return band;
}

TEST(PointRuns, RunsMapAsSinglePointsBitForBit) {
  const RunCase cases[] = {
      {"sinusoidal", 13, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"sinusoidal turned", 13, 1, 30, -70, 15, 0, 0, 1, 0, 0, true},
      {"sinusoidal half turn, flipped", 13, 1, 0, 180, 0, 1, 0, 1, 0, 0, true},
      {"sinusoidal preview", 13, 1, -10, 40, 0, 0, 0, 2, 17, 5, true},
      {"equirectangular", 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"equirectangular turned", 1, 1, 45, 90, -30, 1, 0, 1, 0, 0, true},
      {"Hammer", 11, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"Hammer turned", 11, 1, -20, 10, 5, 0, 0, 1, 0, 0, true},
      {"Mollweide", 46, 1, 0, 0, 0, 1, 0, 1, 0, 0, true},
      {"mirror ball", 2, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"mirror ball turned", 2, 1, 60, 0, 0, 0, 0, 1, 0, 0, true},
      {"rectilinear", 14, 1, 0, 30, 0, 0, 0, 1, 0, 0, true},
      {"stereographic", 16, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"tunable ellipsoid", 73, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"tunable ellipsoid, wide", 73, 1, 25, -40, 0, 0, 0, 1, 0, 0, true, 160},
      {"tunable egg", 74, 1, 0, 0, 0, 0, 0, 1, 0, 0, true, 170},
      {"tunable egg preview, narrow", 74, 1, -30, 10, 5, 1, 0, 2, 9, -4, true, 60},
      {"gores 12", 36, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"gores 24 turned", 37, 1, 20, -60, 10, 0, 0, 1, 0, 0, true},
      {"gores multi, flipped", 38, 1, 0, 30, 0, 1, 0, 1, 0, 0, true},
      {"gores 53", 53, 1, -15, 0, 0, 0, 0, 1, 0, 0, true},
      {"gores 61", 61, 1, 0, 0, 0, 0, 0, 1, 0, 0, true},
      {"umbrella", 63, 1, 10, 0, 0, 0, 0, 1, 0, 0, true, 150},
      {"umbrella, narrow", 63, 1, 0, 45, 0, 0, 0, 1, 0, 0, true, 70},
      // Kept on the single road: a half-angle step, a power map before the
      // rotation, a source other than the equirectangular one.
      {"sinusoidal, half angle first", 13, 1, 0, 0, 0, 0, 1, 1, 0, 0, false},
      {"sinusoidal, half angle last", 13, 1, 10, 0, 0, 0, 2, 1, 0, 0, false},
      {"power map output", 134, 1, 0, 0, 0, 0, 0, 1, 0, 0, false},
      {"mirror ball source", 13, 2, 0, 0, 0, 0, 0, 1, 0, 0, false},
      {"a source without the back", 13, 4, 0, 150, 0, 0, 0, 1, 0, 0, false},
      {"Hammer, a source without the back", 11, 4, 20, 0, 0, 0, 0, 1, 0, 0, false},
  };
  // 97 corner columns: one full batch of points and a part of one.
  const int32_t width = 96, height = 48;
  for (const RunCase& c : cases) {
    MappingFixture f(c.output, c.input, float(height) / float(width));
    f.context->fov = c.fov;
    f.Extents();
    f.Turn(c.latitude, c.longitude, c.spin);
    f.context->flip = c.flip;
    f.context->halfAngleOrder = c.halfAngleOrder;
    ASSERT_EQ(PointsMapInRuns(f.context.get()), c.runs) << c.name;
    ImageRecord target = PixelGrid(width, height);
    BandRecord band = BandOf(f);
    int32_t mapped = 0;
    for (int32_t row = -1; row < height; ++row) {
      std::vector<SpacedMapping> run(size_t(width) + 1);
      std::memset(run.data(), 0, run.size() * sizeof(SpacedMapping));
      MapOutputPixelRun(-1.0f, width + 1, float(row), c.zoom, c.panX, c.panY, &target, f.context.get(),
                        &run[0].mapping, sizeof(SpacedMapping), &band);
      for (int32_t column = -1; column < width; ++column) {
        const PixelMapping single = GeneralRoad(f, float(column), float(row), c, target, false);
        const PixelMapping& fromRun = run[size_t(column + 1)].mapping;
        ASSERT_EQ(std::memcmp(&single, &fromRun, sizeof single), 0) << Describe(c, row, column);
        if (single.status == kPixelMapped) ++mapped;
        // The pixel road's single points: a corner, and a pixel centre's
        // status (which fills the status and the sub-image only).
        PixelMapping point;
        std::memset(&point, 0, sizeof point);
        MapOutputPixel(float(column), float(row), c.zoom, c.panX, c.panY, &target, f.context.get(), &point, &band);
        ASSERT_EQ(std::memcmp(&single, &point, sizeof single), 0) << Describe(c, row, column);
        const float x = float(column) + 0.5f, y = float(row) + 0.5f;
        const PixelMapping centre = GeneralRoad(f, x, y, c, target, true);
        std::memset(&point, 0, sizeof point);
        MapOutputPixelStatus(x, y, c.zoom, c.panX, c.panY, &target, f.context.get(), &point, &band);
        ASSERT_EQ(std::memcmp(&centre, &point, sizeof centre), 0) << Describe(c, row, column) << " centre";
      }
      // The sub-samples of a row of a pixel's grid, as the renderer places
      // them, mapped together: every ninth pixel, and a line of 41 across a
      // few pixels.
      for (int32_t column = -1; column < width; column += 9) {
        for (int32_t span : {6, 40}) {
          std::vector<float> xs;
          for (int32_t i = -span / 2; i <= span / 2; ++i) {
            xs.push_back(float(column) + float(i) / float(span) - 0.5f);
          }
          const float y = float(row) + 1.0f / 6.0f - 0.5f;
          std::vector<PixelMapping> at(xs.size());
          std::memset(at.data(), 0, at.size() * sizeof(PixelMapping));
          MapOutputPixelsAt(xs.data(), int32_t(xs.size()), y, c.zoom, c.panX, c.panY, &target, f.context.get(),
                            at.data(), &band);
          for (size_t i = 0; i < xs.size(); ++i) {
            const PixelMapping single = GeneralRoad(f, xs[i], y, c, target, false);
            ASSERT_EQ(std::memcmp(&single, &at[i], sizeof single), 0) << Describe(c, row, column) << " sub-sample " << i;
          }
        }
      }
    }
    EXPECT_GT(mapped, width * height / 8) << c.name;
  }
}

// Pixel centres' statuses mapped side by side (MapOutputPixelStatusRun)
// against the general road's status road, point by point: the status and
// the sub-image, for runs of every length up to a full one that start at
// every column of the grid and reach past its edges.
TEST(PointRuns, StatusRunsMapAsSinglePoints) {
  struct StatusCase {
    const char* name;
    int32_t output;
    int32_t input;
    float latitude;
    int32_t zoom, panX, panY;
    bool runs;  // whether the statuses map side by side
  };
  const StatusCase cases[] = {
      {"sinusoidal", 13, 1, 0, 1, 0, 0, true},
      {"sinusoidal turned", 13, 1, 35, 1, 0, 0, true},
      {"sinusoidal preview", 13, 1, 0, 2, 17, 5, true},
      {"sinusoidal, a mirror ball source", 13, 2, 0, 1, 0, 0, true},
      {"equirectangular", 1, 1, 0, 1, 0, 0, true},
      {"equirectangular preview", 1, 1, 0, 3, -7, 11, true},
      {"tunable ellipsoid", 73, 1, 0, 1, 0, 0, true},
      {"tunable egg preview", 74, 1, 20, 2, 5, -3, true},
      {"gores 24", 37, 1, 0, 1, 0, 0, true},
      {"umbrella preview", 63, 1, 30, 2, -4, 6, true},
      // One by one: no row form, or an input that may change the status.
      {"Hammer", 11, 1, 0, 1, 0, 0, false},
      {"mirror ball", 2, 1, 0, 1, 0, 0, false},
      {"sinusoidal, a source without the back", 13, 4, 0, 1, 0, 0, false},
  };
  const int32_t width = 96, height = 48;
  for (const StatusCase& c : cases) {
    MappingFixture f(c.output, c.input, float(height) / float(width));
    f.Extents();
    f.Turn(c.latitude, 0, 0);
    ASSERT_EQ(PointStatusesMapInRuns(f.context.get()), c.runs) << c.name;
    const RunCase general{c.name, c.output, c.input, c.latitude, 0, 0, 0, 0, c.zoom, c.panX, c.panY, c.runs};
    ImageRecord target = PixelGrid(width, height);
    BandRecord band = BandOf(f);
    int32_t inside = 0, outside = 0;
    for (int32_t row = -1; row <= height; ++row) {
      const float y = float(row) - 0.5f;
      std::vector<PixelMapping> singles;
      for (int32_t column = -1; column <= width + 1; ++column) {
        singles.push_back(GeneralRoad(f, float(column) - 0.5f, y, general, target, true));
      }
      for (int32_t first = -1; first <= width + 1; first += 7) {
        const int32_t count = first % 2 != 0 ? kStatusRunPoints : (width + 2 - first) % kStatusRunPoints + 1;
        float px[kStatusRunPoints];
        for (int32_t i = 0; i < count; ++i) px[i] = float(first + i) - 0.5f;
        int32_t status[kStatusRunPoints], subImage[kStatusRunPoints];
        MapOutputPixelStatusRun(px, count, y, c.zoom, c.panX, c.panY, &target, f.context.get(), status, subImage,
                                &band);
        for (int32_t i = 0; i < count && first + i <= width + 1; ++i) {
          const PixelMapping& single = singles[size_t(first + i + 1)];
          ASSERT_EQ(status[i], single.status) << Describe(general, row, first + i);
          ASSERT_EQ(subImage[i], single.subImage) << Describe(general, row, first + i);
          (single.status == kPixelMapped ? inside : outside) += 1;
        }
      }
    }
    // Both kinds of centre were met.
    EXPECT_GT(inside, width * height / 4) << c.name;
    if (c.output == 13 || c.output == 73 || c.output == 74) {
      EXPECT_GT(outside, width * height / 8) << c.name;
    }
  }
}

// A NaN direction (a NaN point's) as one NaN: which operand's NaN a sum of
// two NaNs passes on is the compiler's choice of operand order, on either
// road. Nothing reads a NaN direction (its source position is cleared).
void WithPlainNaN(Vec3f* d) {
  for (float* v : {&d->x, &d->y, &d->z}) {
    if (std::isnan(*v)) *v = std::numeric_limits<float>::quiet_NaN();
  }
}

// Points the pixel grid never makes: signed zeros, the outline's own
// values, far outside, infinities and NaN, on rows inside and outside.
TEST(PointRuns, ExtremePointsMapAsSinglePoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> xs = {-0.0f, 0.0f, 1e-30f, -1e-30f, 0.25f, 0.5f, 0.75f, 1.0f, 0.9999999f, 1.0000001f,
                                 -1e30f, 1e30f, inf, -inf, nan, 0.5f + 1e-7f, 0.3f, 0.1f};
  const float ys[] = {0.0f, -0.0f, 0.5f, 0.25f, 0.75f, 1.0f, 0.0000001f, 0.9999999f, -1.0f, 2.0f, nan, inf};
  for (int32_t output : {13, 1, 11, 46, 2, 73, 74, 36, 63}) {
    for (float latitude : {0.0f, 90.0f, -35.0f}) {
      MappingFixture f(output, 1, 0.5f);
      f.Extents();
      f.Turn(latitude, 0, 0);
      ASSERT_TRUE(PointsMapInRuns(f.context.get()));
      for (float ny : ys) {
        std::vector<PixelMapping> run(xs.size());
        std::memset(run.data(), 0, run.size() * sizeof(PixelMapping));
        MapOutputPointRun(xs.data(), ny, int32_t(xs.size()), f.context.get(), run.data(), sizeof(PixelMapping),
                          f.outputFaces.get());
        for (size_t i = 0; i < xs.size(); ++i) {
          PixelMapping single;
          std::memset(&single, 0, sizeof single);
          MapOutputPointWithLists(xs[i], ny, f.context.get(), &single, f.outputFaces.get(), f.inputFaces.get(),
                                  &f.dotCursor);
          WithPlainNaN(&single.direction);
          WithPlainNaN(&run[i].direction);
          ASSERT_EQ(std::memcmp(&single, &run[i], sizeof single), 0)
              << "output " << output << " latitude " << latitude << " at " << xs[i] << ", " << ny;
        }
        // The statuses side by side, where the output's inverse has a row form.
        int32_t status[kStatusRunPoints], subImage[kStatusRunPoints];
        const bool statusRuns = MapOutputPointStatusRun(xs.data(), ny, int32_t(xs.size()), f.context.get(), status,
                                                        subImage, f.outputFaces.get());
        ASSERT_EQ(statusRuns, output == 13 || output == 1 || output == 73 || output == 74 || output == 36 ||
                                  output == 63)
            << "output " << output;
        for (size_t i = 0; statusRuns && i < xs.size(); ++i) {
          PixelMapping single;
          std::memset(&single, 0, sizeof single);
          MapOutputPointWithLists(xs[i], ny, f.context.get(), &single, f.outputFaces.get(), f.inputFaces.get(),
                                  &f.dotCursor, true);
          ASSERT_EQ(status[i], single.status) << "output " << output << " at " << xs[i] << ", " << ny;
          ASSERT_EQ(subImage[i], single.subImage) << "output " << output << " at " << xs[i] << ", " << ny;
        }
      }
    }
  }
}

}  // namespace
