// The orbalix program's exports of the faces of a net, read back by
// psd-tools and ImageMagick and checked on the sphere. The source is a
// panorama whose pixels are their own direction, so every opaque pixel of a
// face image tells where on the sphere it was taken from: each layer must
// show one face's region of the sphere, all of it and nothing beyond. The
// regions come from two oracles: for the regular solids the cells of the
// face centres (the faces of a regular solid are the cells of their
// centres), the centres taken from the layers and checked against the
// solid's own angles; for every net the map of faces, whose pixels are
// placed on the sphere by the program's equirectangular render of the same
// panorama. Neither depends on the handedness of the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/image_files.h"
#include "tests/export_readers/program_support.h"
#include "tests/export_results/results_support.h"

namespace fs = std::filesystem;

namespace {

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec Unit(const Vec& v) {
  const double n = std::sqrt(Dot(v, v));
  return n > 0 ? Vec{v[0] / n, v[1] / n, v[2] / n} : Vec{0, 0, 0};
}

double AngleBetween(const Vec& a, const Vec& b) {
  const Vec d{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return 2 * std::asin(std::min(1.0, std::sqrt(Dot(d, d)) / 2));
}

// The direction a 16-bit red, green and blue sample encodes.
Vec Decode(const uint16_t* rgb) { return Unit({rgb[0] / 32767.5 - 1, rgb[1] / 32767.5 - 1, rgb[2] / 32767.5 - 1}); }

// The direction that pixel (x, y) of an equirectangular picture of
// width x height shows, as the panorama encodes it.
Vec EquirectDirection(double x, double y, int32_t width, int32_t height) {
  const double pi = 3.14159265358979323846;
  const double lon = ((x + 0.5) / width - 0.5) * 2 * pi;
  const double lat = (0.5 - (y + 0.5) / height) * pi;
  return {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

// The panorama: equirectangular, longitude 0 in the middle, red, green and
// blue (x + 1) / 2, (y + 1) / 2, (z + 1) / 2 of the unit direction, with y up.
bool WriteDirectionPanorama(const std::string& path, int32_t width, int32_t height, std::string* error) {
  ImageFile image;
  image.width = width;
  image.height = height;
  image.channels = 3;
  image.bitsPerChannel = 16;
  image.pixels.resize(size_t(width) * height * 3 * 2);
  std::vector<uint16_t> samples(size_t(width) * height * 3);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Vec d = EquirectDirection(x, y, width, height);
      for (int32_t c = 0; c < 3; ++c) samples[(size_t(y) * width + x) * 3 + c] = uint16_t(std::lround((d[c] + 1) / 2 * 65535));
    }
  }
  std::memcpy(image.pixels.data(), samples.data(), samples.size() * 2);
  return WriteImageFile(path, image, error);
}

// The directions of unit vectors, in cells of a grid over the cube that
// holds the sphere, for the points near a direction.
class DirectionIndex {
 public:
  explicit DirectionIndex(double cell) : cell_(cell), side_(int32_t(std::ceil(2.0 / cell)) + 1) {}
  void Add(const Vec& d, int32_t tag) {
    cells_[Key(d)].push_back(int32_t(points_.size()));
    points_.push_back(d);
    tags_.push_back(tag);
  }
  // The nearest point within one cell's size; -1 when there is none.
  int32_t Nearest(const Vec& d, double* angle = nullptr) const {
    int32_t best = -1;
    double bestDot = -2;
    ForPointsNear(d, [&](int32_t p) {
      const double dot = Dot(points_[size_t(p)], d);
      if (dot > bestDot) {
        bestDot = dot;
        best = p;
      }
      return true;
    });
    if (best >= 0 && angle != nullptr) *angle = AngleBetween(points_[size_t(best)], d);
    return best;
  }
  int32_t Tag(int32_t point) const { return tags_[size_t(point)]; }
  // Whether a point tagged other than `tag` lies within `angle` (at most a
  // cell's size) of the direction.
  bool OtherTagWithin(const Vec& d, int32_t tag, double angle) const {
    bool found = false;
    ForPointsNear(d, [&](int32_t p) {
      found = tags_[size_t(p)] != tag && AngleBetween(points_[size_t(p)], d) <= angle;
      return !found;
    });
    return found;
  }

 private:
  // Every point in the cell of d and the cells around it, while `visit` says on.
  template <typename Visit>
  void ForPointsNear(const Vec& d, Visit visit) const {
    const std::array<int32_t, 3> at = Cell(d);
    for (int32_t i = -1; i <= 1; ++i) {
      for (int32_t j = -1; j <= 1; ++j) {
        for (int32_t k = -1; k <= 1; ++k) {
          const auto found = cells_.find(Pack({at[0] + i, at[1] + j, at[2] + k}));
          if (found == cells_.end()) continue;
          for (int32_t p : found->second) {
            if (!visit(p)) return;
          }
        }
      }
    }
  }
  std::array<int32_t, 3> Cell(const Vec& d) const {
    return {int32_t(std::floor((d[0] + 1) / cell_)), int32_t(std::floor((d[1] + 1) / cell_)),
            int32_t(std::floor((d[2] + 1) / cell_))};
  }
  int64_t Pack(const std::array<int32_t, 3>& c) const {
    return (int64_t(c[0] + 1) * (side_ + 2) + (c[1] + 1)) * (side_ + 2) + (c[2] + 1);
  }
  int64_t Key(const Vec& d) const { return Pack(Cell(d)); }
  double cell_;
  int32_t side_;
  std::unordered_map<int64_t, std::vector<int32_t>> cells_;
  std::vector<Vec> points_;
  std::vector<int32_t> tags_;
};

// One layer as psd-tools read it: its opaque pixels' directions, the bounds
// of every pixel it covers at all, and the angle between neighbouring pixels.
struct FaceLayer {
  std::vector<Vec> directions;
  int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  double pixelAngle = 0;
  Vec centre{0, 0, 0};
};

FaceLayer ReadFaceLayer(const std::string& raw, int32_t width, int32_t height) {
  FaceLayer layer;
  const std::string bytes = ReadWholeFile(raw);
  if (bytes.size() != size_t(width) * height * 8) return layer;
  std::vector<uint16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  auto opaque = [&](int32_t x, int32_t y) { return samples[(size_t(y) * width + x) * 4 + 3] == 65535; };
  auto direction = [&](int32_t x, int32_t y) { return Decode(&samples[(size_t(y) * width + x) * 4]); };
  double angles = 0;
  int64_t pairs = 0;
  Vec sum{0, 0, 0};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (samples[(size_t(y) * width + x) * 4 + 3] != 0) {
        layer.left = std::min(layer.left, x);
        layer.right = std::max(layer.right, x);
        layer.top = std::min(layer.top, y);
        layer.bottom = std::max(layer.bottom, y);
      }
      if (!opaque(x, y)) continue;
      const Vec d = direction(x, y);
      layer.directions.push_back(d);
      for (int32_t c = 0; c < 3; ++c) sum[c] += d[c];
      if (x + 1 < width && opaque(x + 1, y)) {
        angles += AngleBetween(d, direction(x + 1, y));
        ++pairs;
      }
    }
  }
  layer.pixelAngle = pairs > 0 ? angles / double(pairs) : 0;
  layer.centre = Unit(sum);
  return layer;
}

// The unit normals of the faces of the regular solids.
std::vector<Vec> RegularFaceNormals(int32_t faces) {
  const double g = (1 + std::sqrt(5.0)) / 2;
  std::vector<Vec> n;
  auto signs = [&](const Vec& v) {
    for (int32_t s = 0; s < 8; ++s) {
      const Vec w{s & 1 ? -v[0] : v[0], s & 2 ? -v[1] : v[1], s & 4 ? -v[2] : v[2]};
      if (std::find(n.begin(), n.end(), Unit(w)) == n.end()) n.push_back(Unit(w));
    }
  };
  switch (faces) {
    case 4:
      return {Unit({1, 1, 1}), Unit({1, -1, -1}), Unit({-1, 1, -1}), Unit({-1, -1, 1})};
    case 6:
      return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    case 12:  // the icosahedron's vertices
      for (const Vec& v : {Vec{0, 1, g}, Vec{1, g, 0}, Vec{g, 0, 1}}) signs(v);
      return n;
    case 20:  // the dodecahedron's vertices
      for (const Vec& v : {Vec{1, 1, 1}, Vec{0, 1 / g, g}, Vec{1 / g, g, 0}, Vec{g, 0, 1 / g}}) signs(v);
      return n;
    default:
      return n;
  }
}

std::vector<double> SortedPairDots(const std::vector<Vec>& v) {
  std::vector<double> dots;
  for (size_t i = 0; i < v.size(); ++i) {
    for (size_t j = i + 1; j < v.size(); ++j) dots.push_back(Dot(v[i], v[j]));
  }
  std::sort(dots.begin(), dots.end());
  return dots;
}

// Evenly spread directions over the sphere.
std::vector<Vec> SphereSamples(int32_t count) {
  std::vector<Vec> samples;
  const double golden = 3.14159265358979323846 * (3 - std::sqrt(5.0));
  for (int32_t i = 0; i < count; ++i) {
    const double y = 1 - (i + 0.5) * 2 / count;
    const double r = std::sqrt(1 - y * y);
    samples.push_back({std::cos(golden * i) * r, y, std::sin(golden * i) * r});
  }
  return samples;
}

// How far a direction lies inside cell k of the centres: the least angle to
// the plane half-way between centre k and any other (negative outside).
double DepthInCell(const Vec& d, const std::vector<Vec>& centres, size_t k) {
  double depth = 10;
  for (size_t j = 0; j < centres.size(); ++j) {
    if (j == k) continue;
    const Vec normal = Unit({centres[k][0] - centres[j][0], centres[k][1] - centres[j][1], centres[k][2] - centres[j][2]});
    depth = std::min(depth, std::asin(std::clamp(Dot(d, normal), -1.0, 1.0)));
  }
  return depth;
}

size_t NearestCentre(const Vec& d, const std::vector<Vec>& centres) {
  size_t best = 0;
  for (size_t j = 1; j < centres.size(); ++j) {
    if (Dot(d, centres[j]) > Dot(d, centres[best])) best = j;
  }
  return best;
}

// The map of faces on the sphere, in the panorama's frame: each pixel is
// labelled with the face of its colour, or -1 for the colours that only
// the blended edges between faces have (a face's colour fills at least
// one pixel and its eight neighbours).
struct FaceMapOnSphere {
  std::vector<Vec> directions;
  std::vector<int32_t> labels;
  int32_t faces = 0;
  double pixelAngle = 0;
};

FaceMapOnSphere PlaceFaceMap(const std::string& mapRaw, int32_t w, int32_t h) {
  FaceMapOnSphere map;
  const std::string bytes = ReadWholeFile(mapRaw);
  if (bytes.size() != size_t(w) * h * 8) return map;
  std::vector<uint16_t> colours(bytes.size() / 2);
  std::memcpy(colours.data(), bytes.data(), bytes.size());
  auto key = [&](int32_t x, int32_t y) {
    x = (x % w + w) % w;  // the map wraps around in longitude
    y = std::clamp(y, 0, h - 1);
    const uint16_t* c = &colours[(size_t(y) * w + x) * 4];
    return (uint64_t(c[0]) << 32) | (uint64_t(c[1]) << 16) | c[2];
  };
  std::map<uint64_t, int32_t> faceOf;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      bool inside = true;
      for (int32_t j = -1; j <= 1 && inside; ++j) {
        for (int32_t i = -1; i <= 1 && inside; ++i) inside = key(x + i, y + j) == key(x, y);
      }
      if (inside) faceOf.emplace(key(x, y), int32_t(faceOf.size()));
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      map.directions.push_back(EquirectDirection(x, y, w, h));
      const auto found = faceOf.find(key(x, y));
      map.labels.push_back(found == faceOf.end() ? -1 : found->second);
    }
  }
  map.faces = int32_t(faceOf.size());
  map.pixelAngle = 3.14159265358979323846 / h;
  return map;
}

struct Solid {
  const char* output;
  int32_t faces;
  bool regular;       // a regular solid: its faces are the cells of their centres
  double widthRatio;  // of the layers' width to their height, the faces turned to their narrowest; 0: not checked
  std::vector<std::string> view;  // further options: the view's angles
};

class FaceExports : public ::testing::Test {
 protected:
  std::unique_ptr<TestFolder> folder = std::make_unique<TestFolder>("faces");
  static constexpr int32_t kFaceSize = 96;
  int exitCode = -1;
  std::string err;

  void SetUp() override {
    fs::create_directories(folder->path / "tmp");
    std::string error;
    ASSERT_TRUE(WriteDirectionPanorama(Path("directions.png"), 1024, 512, &error)) << error;
  }
  std::string Path(const std::string& name) const { return *folder / name; }

  void Run(const std::vector<std::string>& args) {
    exitCode = ShellExitCode(ProgramCommand(Path("tmp"), args) + " >/dev/null 2>" + ShellQuote(Path("stderr.txt")));
    err = ReadWholeFile(Path("stderr.txt"));
  }

  // psd-tools' and ImageMagick's reading of a document; its layers as raw
  // files in `sub`.
  std::map<std::string, std::string> ReadLayers(const std::string& psd, const std::string& sub) {
    fs::create_directories(folder->path / sub);
    const std::string script = std::string(ORBALIX_SOURCE_DIR) + "/tests/export_readers/psd_layers.py";
    std::map<std::string, std::string> pairs;
    for (const std::string& line : SplitLines(RunTool("/usr/bin/python3 " + ShellQuote(script) + " " +
                                                       ShellQuote(Path(psd)) + " " + ShellQuote(Path(sub)) + " 2>&1"))) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos) pairs[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return pairs;
  }

  void CheckSolid(const Solid& solid, const std::string& name);
};

// The panorama's frame is the program's: its equirectangular render of the
// panorama, unturned, shows every pixel's own direction. The map of faces
// is placed on the sphere in that frame.
TEST_F(FaceExports, TheEquirectangularRenderOfThePanoramaShowsEachPixelsOwnDirection) {
  Run({"render", Path("directions.png"), Path("equirect.png"), "--output", "equirectangular", "--size", "192x96"});
  ASSERT_EQ(exitCode, 0) << err;
  ImageFile equirect;
  std::string error;
  ASSERT_TRUE(ReadImageFile(Path("equirect.png"), &equirect, &error)) << error;
  ASSERT_EQ(equirect.bitsPerChannel, 16);
  ASSERT_EQ(equirect.width, 192);
  std::vector<uint16_t> samples(size_t(equirect.width) * equirect.height * size_t(equirect.channels));
  std::memcpy(samples.data(), equirect.pixels.data(), samples.size() * 2);
  double worst = 0;
  // The rows at the poles average a whole ring of the panorama.
  for (int32_t y = 1; y + 1 < equirect.height; ++y) {
    for (int32_t x = 0; x < equirect.width; ++x) {
      const Vec got = Decode(&samples[(size_t(y) * equirect.width + x) * size_t(equirect.channels)]);
      worst = std::max(worst, AngleBetween(got, EquirectDirection(x, y, equirect.width, equirect.height)));
    }
  }
  EXPECT_LT(worst, 0.25 * 3.14159265358979323846 / equirect.height);
}

// Each case: the images of the faces and the map of faces of one net, from
// the direction panorama; every layer holds one face's region of the sphere
// and all of it, and the layers are the faces of the map one for one.
TEST_F(FaceExports, EveryLayerShowsOneFacesRegionOfTheSphereAndAllOfIt) {
  const double pi = 3.14159265358979323846;
  const Solid solids[] = {
      {"cube", 6, true, 1.0, {}},
      {"tetrahedron", 4, true, std::sqrt(3.0) / 2, {}},
      // Turned: the tetrahedron has no centre of symmetry nor a mirror
      // plane through the axes, so a map turned the wrong way or mirrored
      // shows other faces.
      {"tetrahedron", 4, true, std::sqrt(3.0) / 2, {"--latitude", "25", "--longitude", "-40", "--spin", "15"}},
      {"icosahedron", 20, true, std::sqrt(3.0) / 2, {}},
      // A pentagon turned to its narrowest is as wide as it is high from a
      // corner to the opposite side, and as high as two corners are apart.
      {"dodecahedron", 12, true, (1 + std::cos(pi / 5)) / (2 * std::sin(2 * pi / 5)), {}},
      // A generated net: the geodesic sphere of the tetrahedron at frequency
      // 2, faces of two sizes.
      {"geodesic 4 I 2", 16, false, 0, {}},
  };
  int32_t n = 0;
  for (const Solid& solid : solids) {
    SCOPED_TRACE(std::string(solid.output) + (solid.view.empty() ? "" : ", turned"));
    CheckSolid(solid, "net" + std::to_string(++n));
  }
}

void FaceExports::CheckSolid(const Solid& solid, const std::string& name) {
  const std::string size = std::to_string(kFaceSize);
  std::vector<std::string> faces = {"export", "faces", Path("directions.png"), Path(name + ".psd"), "--output",
                                    solid.output, "--face-size", size, "--tabs", "0"};
  faces.insert(faces.end(), solid.view.begin(), solid.view.end());
  Run(faces);
  ASSERT_EQ(exitCode, 0) << err;
  std::vector<std::string> map = faces;
  map[1] = "facemap";
  map[3] = Path(name + "_map.psd");
  Run(map);
  ASSERT_EQ(exitCode, 0) << err;

  // Both readers agree on every layer; one layer a face, as high as asked
  // and as wide as the faces turned to their narrowest.
  std::map<std::string, std::string> read = ReadLayers(name + ".psd", name);
  ASSERT_EQ(read["layer_count"], std::to_string(solid.faces)) << "psd-tools: " << read["width"];
  EXPECT_EQ(read["magick_max_diff"], "0");
  EXPECT_EQ(read["depth"], "16");
  const int32_t width = std::stoi(read["width"]), height = std::stoi(read["height"]);
  EXPECT_EQ(read["layer_names"].substr(0, 14), "face 1,face 2,");
  EXPECT_EQ(height, kFaceSize);
  if (solid.widthRatio > 0) {
    EXPECT_NEAR(width, kFaceSize * solid.widthRatio, 1.01);
  }
  std::map<std::string, std::string> mapRead = ReadLayers(name + "_map.psd", name + "_map");
  ASSERT_EQ(mapRead["layer_count"], "1");
  EXPECT_EQ(mapRead["magick_max_diff"], "0");
  EXPECT_EQ(mapRead["width"], std::to_string(2 * kFaceSize));
  EXPECT_EQ(mapRead["height"], size);

  std::vector<FaceLayer> layers;
  double pixelAngle = 0;
  int32_t widest = 0, tallest = 0;
  for (int32_t k = 1; k <= solid.faces; ++k) {
    layers.push_back(ReadFaceLayer(Path(name + "/layer_" + std::to_string(k) + ".raw"), width, height));
    const FaceLayer& layer = layers.back();
    ASSERT_FALSE(layer.directions.empty()) << "layer " << k;
    pixelAngle = std::max(pixelAngle, layer.pixelAngle);
    widest = std::max(widest, layer.right - layer.left + 1);
    tallest = std::max(tallest, layer.bottom - layer.top + 1);
    // The faces of a regular solid are alike: each fills its picture.
    if (solid.regular) {
      EXPECT_GE(layer.right - layer.left + 1, width - 1) << "layer " << k;
      EXPECT_GE(layer.bottom - layer.top + 1, height - 1) << "layer " << k;
    }
  }
  // The widest face fills the width and the tallest the height.
  EXPECT_GE(widest, width - 1);
  EXPECT_GE(tallest, height - 1);

  // The map's faces against the layers: the pixels of a layer lie in one
  // face of the map, no two layers in the same one, and every pixel of the
  // map well inside a face is near a pixel of its layer. Near the map's
  // edges between faces a direction takes no face.
  const FaceMapOnSphere onSphere = PlaceFaceMap(Path(name + "_map/layer_1.raw"), 2 * kFaceSize, kFaceSize);
  EXPECT_EQ(onSphere.faces, solid.faces);
  const double near = 2.5 * std::max(pixelAngle, onSphere.pixelAngle);
  DirectionIndex mapIndex(near);
  for (size_t p = 0; p < onSphere.directions.size(); ++p) mapIndex.Add(onSphere.directions[p], onSphere.labels[p]);
  std::vector<int32_t> faceOfLayer;
  for (size_t k = 0; k < layers.size(); ++k) {
    std::map<int32_t, int64_t> counts;
    for (const Vec& d : layers[k].directions) {
      const int32_t p = mapIndex.Nearest(d);
      if (p < 0 || mapIndex.Tag(p) < 0 || mapIndex.OtherTagWithin(d, mapIndex.Tag(p), 1.5 * onSphere.pixelAngle))
        continue;
      ++counts[mapIndex.Tag(p)];
    }
    ASSERT_FALSE(counts.empty()) << "layer " << k + 1;
    std::string spread;
    for (const auto& c : counts) spread += " " + std::to_string(c.second);
    EXPECT_EQ(counts.size(), 1u) << "layer " << k + 1 << " reaches into faces of the map:" << spread;
    int32_t face = counts.begin()->first;
    for (const auto& c : counts) face = c.second > counts[face] ? c.first : face;
    faceOfLayer.push_back(face);
  }
  std::vector<int32_t> distinct = faceOfLayer;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), solid.faces);
  int64_t uncovered = 0, checked = 0;
  for (size_t k = 0; k < layers.size(); ++k) {
    DirectionIndex layerIndex(near);
    for (const Vec& d : layers[k].directions) layerIndex.Add(d, int32_t(k));
    for (size_t p = 0; p < onSphere.directions.size(); ++p) {
      const Vec& d = onSphere.directions[p];
      if (onSphere.labels[p] != faceOfLayer[k] || mapIndex.OtherTagWithin(d, faceOfLayer[k], near)) continue;
      ++checked;
      double angle = 0;
      if (layerIndex.Nearest(d, &angle) < 0 || angle > near) ++uncovered;
    }
  }
  EXPECT_GT(checked, int64_t(onSphere.directions.size()) / 2);
  EXPECT_EQ(uncovered, 0);

  // A regular solid: the layers' centres have the solid's angles, and every
  // pixel of a layer lies in its centre's cell; every point of the sphere
  // well inside a cell is near a pixel of that cell's layer.
  if (!solid.regular) return;
  std::vector<Vec> centres;
  for (const FaceLayer& layer : layers) centres.push_back(layer.centre);
  const std::vector<double> got = SortedPairDots(centres), want = SortedPairDots(RegularFaceNormals(solid.faces));
  ASSERT_EQ(got.size(), want.size());
  double worstDot = 0;
  for (size_t i = 0; i < got.size(); ++i) worstDot = std::max(worstDot, std::fabs(got[i] - want[i]));
  EXPECT_LT(worstDot, 0.02);
  double deepestOutside = 0;
  for (size_t k = 0; k < layers.size(); ++k) {
    for (const Vec& d : layers[k].directions) deepestOutside = std::min(deepestOutside, DepthInCell(d, centres, k));
  }
  EXPECT_GT(deepestOutside, -1.5 * pixelAngle) << "a pixel lies " << -deepestOutside / pixelAngle
                                               << " pixels beyond its face";
  DirectionIndex all(near);
  for (size_t k = 0; k < layers.size(); ++k) {
    for (const Vec& d : layers[k].directions) all.Add(d, int32_t(k));
  }
  int64_t missed = 0, wrong = 0;
  for (const Vec& s : SphereSamples(20000)) {
    const size_t k = NearestCentre(s, centres);
    if (DepthInCell(s, centres, k) < near) continue;
    double angle = 0;
    const int32_t p = all.Nearest(s, &angle);
    if (p < 0 || angle > near) {
      ++missed;
    } else if (all.Tag(p) != int32_t(k)) {
      ++wrong;
    }
  }
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
