// The closed-form output inverses as a render calls them: points walk along
// the rows of a 512 x 256 output image, one pixel apart. One benchmark per
// family's typical member.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "host/parameter_block.h"
#include "nets/brick_grid.h"
#include "nets/net_services.h"
#include "projection/formula_helpers.h"
#include "projection/mapping_context.h"
#include "projection/output_pixel.h"
#include "projection/output_projections.h"
#include "render/context_setup.h"

namespace {

// Owns every block the mapping context points into, so they live as long as the benchmark runs the
// inverse; the context is built once here and not timed.
struct OutputSetUp {
  std::unique_ptr<ParameterBlock> settings = std::make_unique<ParameterBlock>();
  std::unique_ptr<MappingContext> context = std::make_unique<MappingContext>();
  std::unique_ptr<PolyMesh> mesh = std::make_unique<PolyMesh>();
  std::unique_ptr<NetFaceList> outputFaces = std::make_unique<NetFaceList>();
  std::unique_ptr<NetFaceList> inputFaces = std::make_unique<NetFaceList>();
  int32_t dotCursor = 0;
  BandLists band{};
  BrickGrid brickGrid{};
  // Only the first element of each cache takes kCacheNotBuilt; the remaining elements start at
  // zero.
  float outputCache[401] = {kCacheNotBuilt};
  float mollweideCache[400] = {kCacheNotBuilt};

  explicit OutputSetUp(int32_t output) {
    // The blocks are zeroed first so that every field not set below starts at zero, and
    // ResetPolyMesh then works on a zeroed mesh.
    std::memset(settings.get(), 0, sizeof(ParameterBlock));
    std::memset(context.get(), 0, sizeof(MappingContext));
    std::memset(mesh.get(), 0, sizeof(PolyMesh));
    std::memset(outputFaces.get(), 0, sizeof(NetFaceList));
    std::memset(inputFaces.get(), 0, sizeof(NetFaceList));
    ResetPolyMesh(mesh.get());
    ParameterBlock& p = *settings;
    p.inputProjection = 1;
    p.outputProjection = output;
    p.fov = 120;
    p.tabs = 33;
    p.grid2 = 1;
    p.previewScale = 1;
    // The band holds pointers to this object's own face lists and dotCursor, so the set-up must
    // stay where it was built.
    band = BandLists{outputFaces.get(), inputFaces.get(), &dotCursor};
    MappingContextSources s{};
    s.settings = settings.get();
    s.filterCase = 1;
    s.imageMode = 3;
    s.depth = 8;
    s.outputMesh = mesh.get();
    s.brickGrid = &brickGrid;
    s.outputCache = outputCache;
    s.mollweideCache = mollweideCache;
    s.outputWidth = 512;
    s.outputHeight = 256;
    s.sourceWidth = 512;
    s.sourceHeight = 256;
    // The context has to exist before the band lists are reset and the lookup grids warmed, since
    // both take it.
    SetUpMappingContext(&s, context.get());
    ResetBandLists(context.get(), &band);
    WarmLookupGridsFor(context.get(), outputFaces.get());
  }
  // Gives back whatever the brick grid holds once the benchmark ends.
  ~OutputSetUp() { FreeBrickGrid(&brickGrid, nullptr); }
};

void RunOutput(benchmark::State& state, int32_t output) {
  OutputSetUp setUp(output);
  PixelMapping mapping{};
  uint32_t i = 0;
  // One call per iteration, timed with its surroundings.
  for (auto _ : state) {
    // i walks a 512 x 256 image row by row at pixel centres and wraps after 131072 calls; for
    // example, i = 513 gives nx = 1.5/512 and ny = 1.5/256.
    const float nx = (float(i & 511) + 0.5f) / 512;
    const float ny = (float((i >> 9) & 255) + 0.5f) / 256;
    // Each call starts from the same direction, so no result carries over into the next pixel.
    Vec3f d{0, 0, 1};
    uint8_t outside = 0;
    int32_t region = -1;
    PlaneToSphereForOutput(nx, ny, setUp.context.get(), &mapping, setUp.outputFaces.get(), &d, &outside, &region);
    // Keeps the compiler from dropping the call whose results are otherwise unused.
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(outside);
    ++i;
  }
}

// Each case passes its output number to RunOutput, which stores it in the settings as
// outputProjection.
void BM_Equirectangular(benchmark::State& state) { RunOutput(state, 1); }
void BM_Mollweide(benchmark::State& state) { RunOutput(state, 46); }
void BM_Hammer(benchmark::State& state) { RunOutput(state, 11); }
void BM_MirrorBall(benchmark::State& state) { RunOutput(state, 2); }
void BM_Polar(benchmark::State& state) { RunOutput(state, 3); }
void BM_Rectilinear(benchmark::State& state) { RunOutput(state, 14); }
void BM_Lagrange(benchmark::State& state) { RunOutput(state, 69); }
void BM_Star5(benchmark::State& state) { RunOutput(state, 49); }
void BM_Gores12(benchmark::State& state) { RunOutput(state, 36); }
void BM_TunableEgg(benchmark::State& state) { RunOutput(state, 74); }

BENCHMARK(BM_Equirectangular);
BENCHMARK(BM_Mollweide);
BENCHMARK(BM_Hammer);
BENCHMARK(BM_MirrorBall);
BENCHMARK(BM_Polar);
BENCHMARK(BM_Rectilinear);
BENCHMARK(BM_Lagrange);
BENCHMARK(BM_Star5);
BENCHMARK(BM_Gores12);
BENCHMARK(BM_TunableEgg);

}  // namespace
