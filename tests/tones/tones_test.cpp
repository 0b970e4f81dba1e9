// Tones through the whole render, at every document kind: a picture of one
// tone rendered equirectangular to equirectangular comes back with every
// sample as it was (the final render, the preview and glue "normal" alike),
// and the white backdrop of every output is full white. A level lost on the
// way (a truncation, a grey that divides by 256, a 16-bit scale of v x 128)
// shows here as one sample one level dark.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "projection/names.h"
#include "render/glue_modes.h"
#include "settings/settings_defaults.h"
#include "tests/render/render_fixture.h"
#include "tests/support/flat_tones.h"

namespace {

using namespace flat_tones;

// The settings a new user starts from (sharpening 30, transparent gaps kept
// in a layer, glue "normal"); the plain ones the render tests use (no
// sharpening, a layer flattened onto the backdrop); and the factory settings
// with the glue mode chosen by its name. Each is the identity map of an
// equirectangular picture.
struct IdentitySettings {
  const char* name;
  bool keepsAlpha;  // a partly transparent layer keeps its alpha
  std::function<void(ParameterBlock*)> edit;
};

void FactorySettings(ParameterBlock* b) { SetDefaultSettings(b); }

int32_t GlueNamed(const std::string& name) {
  for (int32_t mode = 1; mode <= 62; ++mode) {
    if (name == GlueModeName(mode)) return mode;
  }
  return 0;
}

TEST(TonesKept, AFlatPictureRendersToItselfAtEveryKindToneAndAlpha) {
  ASSERT_EQ(GlueNamed("normal"), kGlueNormal);
  const IdentitySettings settings[] = {
      {"factory settings", true, FactorySettings},
      {"plain settings", false, [](ParameterBlock*) {}},
      {"glue normal", true,
       [](ParameterBlock* b) {
         SetDefaultSettings(b);
         b->glue = GlueNamed("normal");
       }},
  };
  for (const Kind& k : kKinds) {
    for (double tone : Tones(k.depth)) {
      for (double alpha : Alphas(k)) {
        for (const IdentitySettings& s : settings) {
          // A layer flattened onto the backdrop keeps its tone only where
          // it is opaque.
          if (!s.keepsAlpha && alpha != Alphas(k)[0]) continue;
          TestDocument doc = FlatDocument(k, tone, alpha);
          RenderRun run;
          ASSERT_EQ(run.Render(&doc, s.edit), kNoErr) << KindName(k);
          const std::string fault = FirstDifference(doc, k, tone, alpha, [&](int32_t x, int32_t y, int16_t p) {
            return GetDocumentSample(doc, x, y, p);
          });
          EXPECT_EQ(fault, "") << KindName(k) << ", tone " << tone << ", alpha " << alpha << ", " << s.name;
        }
      }
    }
  }
}

// A picture larger than a tile (512 x 512) is sampled across the tile seams
// and its pyramid built over them: still every sample as it was.
TEST(TonesKept, AFlatPictureOfSeveralTilesRendersToItself) {
  for (const Kind& k : kKinds) {
    if (k.transparency) continue;
    const double tone = Tones(k.depth)[2];
    TestDocument doc = FlatDocument(k, tone, 0, 1040);
    RenderRun run;
    ASSERT_EQ(run.Render(&doc, FactorySettings), kNoErr) << KindName(k);
    const std::string fault = FirstDifference(doc, k, tone, 0, [&](int32_t x, int32_t y, int16_t p) {
      return GetDocumentSample(doc, x, y, p);
    });
    EXPECT_EQ(fault, "") << KindName(k) << ", tone " << tone;
  }
}

// The preview shows an opaque flat picture as it is wherever the mask is
// full, at every depth.
TEST(TonesKept, ThePreviewShowsAFlatPictureAsItIs) {
  for (const Kind& k : kKinds) {
    for (double tone : Tones(k.depth)) {
      const double full = Alphas(k)[0];
      TestDocument doc = FlatDocument(k, tone, full);
      PreviewRun preview;
      preview.Preview(&doc, 1, 3);
      const FilterRecord& fr = preview.run.host.record;
      TestDocument shown = MakeTestDocument(fr.outRect.right - fr.outRect.left, fr.outRect.bottom - fr.outRect.top,
                                            k.planes, k.depth, k.transparency);
      const std::string fault = FirstDifference(shown, k, tone, full, [&](int32_t x, int32_t y, int16_t p) {
        return preview.Out(x, y, p);
      });
      EXPECT_EQ(fault, "") << KindName(k) << ", tone " << tone;
    }
  }
}

// The outputs the program names.
std::vector<int32_t> NamedOutputs() {
  std::vector<int32_t> outputs;
  for (int32_t n = 1; n <= 262; ++n) {
    if (OutputProjectionName(n)[0] != 0) outputs.push_back(n);
  }
  for (int32_t n : {1037, 1038, 1039, 1040, 10053}) outputs.push_back(n);
  return outputs;
}

// A small render of a black picture with black tabs onto the white
// backdrop: whatever light the picture shows is backdrop (or its blend with
// the map's rim), and where it shows it reaches full white, not a level
// below. Answers the outputs that fail, and adds the full-white samples of
// output `counted` to *white.
std::string BackdropFaults(const Kind& k, const std::vector<int32_t>& outputs, int32_t counted, int32_t* white) {
  const double full = Alphas(k)[0];
  std::string faults;
  for (int32_t output : outputs) {
    TestDocument doc = FlatDocument(k, 0, full, 48);
    RenderRun run;
    const HostError result = run.Render(&doc, [&](ParameterBlock* b) {
      b->outputProjection = output;
      b->tabRed = b->tabGreen = b->tabBlue = 0;
      b->backdropRed = b->backdropGreen = b->backdropBlue = 65535;
    });
    if (result != kNoErr) {
      faults += " " + std::to_string(output) + " (result " + std::to_string(result) + ")";
      continue;
    }
    double lightest = 0;
    bool seeThrough = false;
    for (int32_t y = 0; y < doc.height; ++y) {
      for (int32_t x = 0; x < doc.width; ++x) {
        for (int16_t p = 0; p < k.planes; ++p) {
          const double v = GetDocumentSample(doc, x, y, p);
          lightest = std::max(lightest, v);
          if (output == counted && v == full) ++*white;
        }
        // A layer flattened onto the backdrop is opaque everywhere.
        if (k.transparency && GetDocumentSample(doc, x, y, k.planes) != full) seeThrough = true;
      }
    }
    if (lightest > 0.9 * full && lightest != full) faults += " " + std::to_string(output);
    if (seeThrough) faults += " " + std::to_string(output) + " (not opaque)";
  }
  return faults;
}

constexpr int32_t kMollweide = 46;

// Every output at the two kinds whose integer scales and grey rule differ
// most (one test each, so that they run side by side).
TEST(TonesKept, TheWhiteBackdropOfEveryOutputIsFullWhiteInGrey8Bit) {
  int32_t white = 0;
  EXPECT_EQ(BackdropFaults(Kind{1, 8, false}, NamedOutputs(), kMollweide, &white), "");
  EXPECT_GT(white, 100);  // the map with room around it showed its backdrop
}

TEST(TonesKept, TheWhiteBackdropOfEveryOutputIsFullWhiteInRgb16Bit) {
  int32_t white = 0;
  EXPECT_EQ(BackdropFaults(Kind{3, 16, false}, NamedOutputs(), kMollweide, &white), "");
  EXPECT_GT(white, 3 * 100);
}

// Every kind on an output of each family: a map with room around it, a
// polyhedral net, a globe, a multi-view sheet.
TEST(TonesKept, TheWhiteBackdropIsFullWhiteAtEveryKind) {
  for (const Kind& k : kKinds) {
    int32_t white = 0;
    EXPECT_EQ(BackdropFaults(k, {kMollweide, 6, 139, 75}, kMollweide, &white), "") << KindName(k);
    EXPECT_GT(white, k.planes * 100) << KindName(k);
  }
}

}  // namespace
