// A set of whole renders through the test host: closed-form outputs of
// several families, overlays, glue modes, 8-bit, 16-bit and float documents,
// grey and RGB, with and without transparency, final renders and previews
// of each quality. Each case renders into a fresh document and answers a
// 64-bit digest of the bytes it wrote (the document after a final render,
// the host's preview buffer after a preview). Shared by the test that
// compares thread counts and by the reference-render tool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "host/parameter_block.h"
#include "platform/testhost/test_document.h"
#include "platform/testhost/test_host.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "plugin/plugin_main.h"
#include "render/row_pipeline.h"

namespace render_cases {

enum class Mode { Final, Preview };

// Only these five fields decide the test document. The defaults give an 8-bit RGB document of 192
// x 96 with no alpha, and the named kinds in ReferenceCases override the fields in declaration
// order.
struct DocumentKind {
  int16_t planes = 3;  // 1 grey, 3 RGB
  int32_t depth = 8;   // 8, 16 or 32
  bool alpha = false;
  int32_t width = 192;
  int32_t height = 96;
};

// The fields are listed in the order the brace lists in ReferenceCases give them. previewQuality,
// previewScale, panX and panY are read only by RunPreview, so a final case's values for them have
// no effect.
struct Case {
  std::string name;
  DocumentKind kind;
  Mode mode = Mode::Final;
  int32_t previewQuality = 3;  // previews: 1 good, 2 better, 3 best
  int32_t previewScale = 1;
  int32_t panX = 0;
  int32_t panY = 0;
  // Runs after BaseSettings, so whatever it sets wins over the base. It may be empty, and both
  // runners check it before calling.
  std::function<void(ParameterBlock*)> edit;
};

// A panorama-like picture: smooth gradients, a soft checker, a few sharp
// lines and a little noise, so that every pyramid level and every sampler
// path has something to show; transparency falls off towards one corner.
inline TestDocument MakeCaseDocument(const DocumentKind& kind) {
  // The pixels depend only on kind, because the noise seed below is fixed, so a digest taken of a
  // render is the same from run to run.
  TestDocument doc = MakeTestDocument(kind.width, kind.height, kind.planes, kind.depth, kind.alpha);
  const double full = DocumentFullScale(doc);
  uint32_t noise = 12345u;
  for (int32_t y = 0; y < kind.height; ++y) {
    for (int32_t x = 0; x < kind.width; ++x) {
      // A 32-bit linear congruential step that wraps modulo 2^32. Only its top 8 bits are used
      // below.
      noise = noise * 1664525u + 1013904223u;
      // fx and fy run from 0 at the first column or row to 1 at the last; with width 192, x = 191
      // gives fx = 1.
      const double fx = double(x) / (kind.width - 1);
      const double fy = double(y) / (kind.height - 1);
      // Toggles every 16 pixels in each direction. For x = 20, y = 5: (1 ^ 0) & 1 = 1, so the
      // checker is on.
      const bool check = (((x >> 4) ^ (y >> 4)) & 1) != 0;
      // Columns 0, 37, 74 and so on, and rows 0, 29, 58 and so on, are drawn as sharp lines.
      const bool line = (x % 37) == 0 || (y % 29) == 0;
      // noise >> 24 is 0 to 255, so the jitter lies in [0, 0.06].
      const double jitter = double(noise >> 24) / 255.0 * 0.06;
      double rgb[3] = {fx * 0.8 + jitter, fy * 0.7 + (check ? 0.2 : 0.0), line ? 0.95 : 0.3 + 0.4 * fx * fy};
      // Only float documents get the 1.15 factor on red, so their pixels are not the integer ones
      // rescaled.
      if (kind.depth == 32) rgb[0] *= 1.15;  // a little over-range light in float documents
      for (int16_t c = 0; c < kind.planes; ++c) {
        // A grey document gets the mean of the three channel values in its one plane.
        const double v = kind.planes == 1 ? (rgb[0] + rgb[1] + rgb[2]) / 3.0 : rgb[c];
        // Integer depths clamp v to 1 before scaling to full scale. Float documents take v times
        // full scale unclamped.
        SetDocumentSample(doc, x, y, c, kind.depth == 32 ? v * full : std::min(v, 1.0) * full);
      }
      // Alpha goes in the plane just after the colour planes. It is full along the top row and
      // left column and falls to 0.4 of full at the bottom-right corner (fx = fy = 1).
      if (kind.alpha) SetDocumentSample(doc, x, y, kind.planes, (1.0 - 0.6 * fx * fy) * full);
    }
  }
  return doc;
}

// Settings every case starts from: no dialog, no rotation, no overlay,
// normal glue, equirectangular in and out.
inline void BaseSettings(ParameterBlock* block) {
  // Fields not set here, such as flip, dehalo, tabs, the backdrop channels and previewQuality,
  // keep whatever the parameters selector left in the block.
  block->showDialog = 0;
  block->latitude = block->longitude = block->spin = 0.0f;
  block->fov = 120.0f;
  block->sharpen = 0.0f;
  block->grid2 = 1;
  block->indicatrix = 0;
  block->edges = 0;
  block->keepTransparency = 0;
  block->transparentGaps = 0;
  block->inputProjection = 1;
  block->outputProjection = 1;
  block->glue = 1;
}

// The default seed and the multiplier are the 64-bit FNV-1a offset basis and prime. Passing an
// earlier hash as the seed continues a digest, and empty data returns the seed unchanged.
inline uint64_t Fnv1a(const uint8_t* data, size_t size, uint64_t hash = 1469598103934665603ull) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The result of one case run. bytes stays empty when a preview fails before its render, and its
// digest is then just the FNV offset basis.
struct CaseResult {
  HostError result = kNoErr;
  uint64_t digest = 0;
  std::vector<uint8_t> bytes;  // what the digest was taken of
  // The final render's row pipeline: its blocks (0 with one thread) and
  // those rendered again on the calling thread.
  int32_t blocks = 0;
  int32_t redone = 0;
};

// The parameters selector runs first so that the host holds a parameter block to edit. The rest of
// the run is then told not to ask for parameters again, so the edited block is the one used.
inline CaseResult RunFinal(const Case& c) {
  CaseResult out;
  TestDocument doc = MakeCaseDocument(c.kind);
  TestHost host;
  TestHostOptions options;
  options.hasDescriptorParameters = false;
  InitTestHost(&host, &doc, options);
  host.moveUnlockedHandles = true;
  out.result = CallFilterSelector(&host, PluginMain, kSelectorParameters);
  if (out.result == kNoErr) {
    auto* block = reinterpret_cast<ParameterBlock*>(*host.record.parameters);
    BaseSettings(block);
    if (c.edit) c.edit(block);
    TestRunOptions run;
    run.withParameters = false;
    out.result = RunFilterSelectors(&host, PluginMain, run, nullptr);
    // The globals pointer sits in host.data. The pipeline counts are read from it while the host
    // is still up, before ShutdownTestHost.
    const GlobalsRecord* g = *reinterpret_cast<GlobalsRecord**>(host.data);
    out.blocks = PipelineBlockCount(&g->renderer);
    out.redone = PipelineBlocksRedone(&g->renderer);
  }
  ShutdownTestHost(&host);
  // The document is local, so its bytes are taken after the host is shut down. They are taken even
  // when a selector failed, and are then whatever the document holds.
  out.bytes.assign(doc.pixels.begin(), doc.pixels.end());
  return out;
}

// A preview as the dialog asks for one, after the start phase set the run up.
inline CaseResult RunPreview(const Case& c) {
  // Unlike RunFinal, this drives the selectors one by one, then calls the preview render directly
  // as the dialog would, without a selector.
  CaseResult out;
  TestDocument doc = MakeCaseDocument(c.kind);
  TestHost host;
  TestHostOptions options;
  options.hasDescriptorParameters = false;
  InitTestHost(&host, &doc, options);
  host.moveUnlockedHandles = true;
  HostError result = CallFilterSelector(&host, PluginMain, kSelectorParameters);
  if (result == kNoErr) {
    auto* block = reinterpret_cast<ParameterBlock*>(*host.record.parameters);
    BaseSettings(block);
    // Set before the case edit, so a case can still turn transparency keeping off. Final renders
    // start with it off from BaseSettings.
    block->keepTransparency = 1;
    if (c.edit) c.edit(block);
    // Set after the edit, so the Case field decides the preview quality whatever the edit did.
    block->previewQuality = c.previewQuality;
    result = CallFilterSelector(&host, PluginMain, kSelectorPrepare);
  }
  if (result == kNoErr) result = CallFilterSelector(&host, PluginMain, kSelectorStart);
  if (result == kNoErr) {
    // A direct call has no selector to set these up, so the globals are pointed at this host's
    // record and at the local result.
    MakeTestHostCurrent(&host);
    GlobalsRecord* g = *reinterpret_cast<GlobalsRecord**>(host.data);
    g->resultPtr = &result;
    g->filterRecord = &host.record;
    ParameterBlock* block = GetParameterBlock(g);
    block->runMode = RunModePreview;
    block->previewPanX = c.panX;
    block->previewPanY = c.panY;
    // Rect takes top, left, bottom, right, so this is a 1000 x 1000 preview area at the origin.
    g->previewRect = Rect{0, 0, 1000, 1000};
    RequestScaledInput(g, c.previewScale);
    // The scaled-input request can report an error through result via resultPtr, and the render
    // runs only if result is still kNoErr.
    if (result == kNoErr) RenderPreviewImage(g);
    // A preview's digest is taken of the host's preview buffer, not of the document.
    out.bytes.assign(host.outBuffer.begin(), host.outBuffer.end());
  }
  // Set on every path, so a failure in prepare or start is reported even though bytes stays empty.
  out.result = result;
  ShutdownTestHost(&host);
  return out;
}

inline CaseResult RunCase(const Case& c) {
  // The digest is taken here, after either runner, so both modes hash their bytes the same way.
  CaseResult out = c.mode == Mode::Final ? RunFinal(c) : RunPreview(c);
  out.digest = Fnv1a(out.bytes.data(), out.bytes.size());
  return out;
}

// Case names are the keys the thread test uses to look up reference digests. They also become test
// names, with every character other than a letter or digit turned into an underscore.
inline std::vector<Case> ReferenceCases() {
  using PB = ParameterBlock;
  const DocumentKind rgb8{};
  const DocumentKind grey8{1, 8, false};
  const DocumentKind rgba8{3, 8, true};
  const DocumentKind rgb16{3, 16, false};
  const DocumentKind greyA16{1, 16, true};
  const DocumentKind rgbFloat{3, 32, false};
  const DocumentKind rgbaFloat{3, 32, true};
  // Narrower than it is tall (80 x 150), unlike the default 192 x 96.
  const DocumentKind tall{3, 8, false, 80, 150};
  // Builds an edit that sets the output projection and the three rotation angles. fov defaults to
  // 120, the same as BaseSettings.
  auto output = [](int32_t n, float lat = 0, float lon = 0, float spin = 0, float fov = 120) {
    return [=](PB* b) {
      b->outputProjection = n;
      b->latitude = lat;
      b->longitude = lon;
      b->spin = spin;
      b->fov = fov;
    };
  };
  // Applies first, then then, so a field set by both takes then's value.
  auto with = [](std::function<void(PB*)> first, std::function<void(PB*)> then) {
    return [=](PB* b) {
      first(b);
      then(b);
    };
  };
  // Each brace list gives name, kind, mode, previewQuality, previewScale, panX, panY and edit, in
  // that order.
  std::vector<Case> cases = {
      // Closed-form outputs of the main families, turned and not.
      {"equirectangular turned", rgb8, Mode::Final, 3, 1, 0, 0, output(1, 30, 45, 10)},
      {"sinusoidal", rgb8, Mode::Final, 3, 1, 0, 0, output(13)},
      {"Mollweide", rgb8, Mode::Final, 3, 1, 0, 0, output(46, -20, 70, 0)},
      {"rectilinear 90", rgb8, Mode::Final, 3, 1, 0, 0, output(14, 10, -30, 5, 90)},
      {"Peirce quincunx", rgb8, Mode::Final, 3, 1, 0, 0, output(94, 15, 0, 0)},
      {"orthographic ball", rgb8, Mode::Final, 3, 1, 0, 0, output(5, 40, 20, 0)},
      {"polar", rgb8, Mode::Final, 3, 1, 0, 0, output(3)},
      {"stereographic", rgb8, Mode::Final, 3, 1, 0, 0, output(16, -50, 0, 30, 200)},
      {"Winkel Tripel", rgb8, Mode::Final, 3, 1, 0, 0, output(35)},
      {"Robinson", rgb8, Mode::Final, 3, 1, 0, 0, output(80, 0, 100, 0)},
      {"tunable ellipsoid", rgb8, Mode::Final, 3, 1, 0, 0, output(73, 0, 0, 0, 150)},
      {"shift lens", rgb8, Mode::Final, 3, 1, 0, 0, output(60, 25, 0, 0, 100)},
      {"Mercator", rgb8, Mode::Final, 3, 1, 0, 0, output(62)},
      {"Lagrange", rgb8, Mode::Final, 3, 1, 0, 0, output(69)},
      {"Quick globe", rgb8, Mode::Final, 3, 1, 0, 0, output(139, 20, 0, 0)},
      {"Gilbert globe", rgb8, Mode::Final, 3, 1, 0, 0, output(143)},
      {"equal squarea", rgb8, Mode::Final, 3, 1, 0, 0, output(140)},
      {"zenith and nadir", rgb8, Mode::Final, 3, 1, 0, 0, output(171)},
      {"sprocket-6", rgb8, Mode::Final, 3, 1, 0, 0, output(51, 0, 30, 0)},
      {"Adams 1", rgb8, Mode::Final, 3, 1, 0, 0, output(90)},
      {"Werner", rgb8, Mode::Final, 3, 1, 0, 0, output(12, 0, 0, 20)},
      {"Hammer tall", tall, Mode::Final, 3, 1, 0, 0, output(11, 0, 0, 45)},
      {"equal-area cylinder", rgb8, Mode::Final, 3, 1, 0, 0, output(138, 20, 0, 0)},
      {"lozenge", rgb8, Mode::Final, 3, 1, 0, 0, output(20)},
      {"cylinder turned", rgb8, Mode::Final, 3, 1, 0, 0, output(17, 0, 30, 0)},
      {"equi tall", tall, Mode::Final, 3, 1, 0, 0, output(81)},
      // Inputs other than the equirectangular one.
      {"Mollweide input", rgb8, Mode::Final, 3, 1, 0, 0, with(output(1, 0, 0, 0), [](PB* b) { b->inputProjection = 7; })},
      {"horizontal cross input", rgb8, Mode::Final, 3, 1, 0, 0,
       with(output(14, 20, 30, 0, 100), [](PB* b) { b->inputProjection = 27; })},
      {"vertical cross input", tall, Mode::Final, 3, 1, 0, 0,
       with(output(1, 0, 0, 0), [](PB* b) { b->inputProjection = 28; })},
      {"mirror ball input", rgb8, Mode::Final, 3, 1, 0, 0, with(output(13), [](PB* b) { b->inputProjection = 2; })},
      {"Mercator input flipped", rgb8, Mode::Final, 3, 1, 0, 0, with(output(46), [](PB* b) {
         b->inputProjection = 20;
         b->flip = 1;
       })},
      {"gores input", rgb8, Mode::Final, 3, 1, 0, 0, with(output(1), [](PB* b) { b->inputProjection = 12; })},
      {"stereographic input", rgb8, Mode::Final, 3, 1, 0, 0, with(output(5), [](PB* b) { b->inputProjection = 15; })},
      // Overlays.
      {"graticule", rgb8, Mode::Final, 3, 1, 0, 0, with(output(46, 10, 20, 0), [](PB* b) { b->grid2 = 4; })},
      {"indicatrix dots", rgb8, Mode::Final, 3, 1, 0, 0, with(output(1, 35, 60, 20), [](PB* b) { b->indicatrix = 1; })},
      {"dots and graticule", rgb16, Mode::Final, 3, 1, 0, 0, with(output(94, 20, 0, 0), [](PB* b) {
         b->indicatrix = 1;
         b->grid2 = 2;
       })},
      {"region edges", rgb8, Mode::Final, 3, 1, 0, 0, with(output(171, 0, 30, 0), [](PB* b) { b->edges = 1; })},
      {"edges on a cross input", rgb8, Mode::Final, 3, 1, 0, 0, with(output(5, 30, 30, 0), [](PB* b) {
         b->inputProjection = 27;
         b->edges = 1;
         b->grid2 = 6;
       })},
      // Glue modes, sharpening, de-haloing, backdrop and transparency.
      {"glue 2 tent", rgb8, Mode::Final, 3, 1, 0, 0, with(output(46), [](PB* b) { b->glue = 2; })},
      {"glue 17", rgb16, Mode::Final, 3, 1, 0, 0, with(output(13, 0, 40, 0), [](PB* b) { b->glue = 17; })},
      {"glue 40 grey", grey8, Mode::Final, 3, 1, 0, 0, with(output(94), [](PB* b) { b->glue = 40; })},
      {"glue 55 float", rgbFloat, Mode::Final, 3, 1, 0, 0, with(output(5, 20, 0, 0), [](PB* b) { b->glue = 55; })},
      {"sharpened", rgb8, Mode::Final, 3, 1, 0, 0, with(output(14, 0, 0, 0, 60), [](PB* b) { b->sharpen = 60.0f; })},
      {"dehalo", rgb16, Mode::Final, 3, 1, 0, 0, with(output(46, 0, 0, 30), [](PB* b) { b->dehalo = 1; })},
      {"backdrop colour", rgb8, Mode::Final, 3, 1, 0, 0, with(output(5), [](PB* b) {
         // The three backdrop channels are set independently.
         b->backdropRed = 50000;
         b->backdropGreen = 12000;
         b->backdropBlue = 30000;
       })},
      {"transparent gaps", rgba8, Mode::Final, 3, 1, 0, 0, with(output(46, 0, 90, 0), [](PB* b) {
         // Both flags are set on an alpha document, so gaps can appear as transparency in the
         // written alpha plane.
         b->transparentGaps = 1;
         b->keepTransparency = 1;
       })},
      {"grey 16 with alpha", greyA16, Mode::Final, 3, 1, 0, 0, with(output(94, 30, 0, 0), [](PB* b) {
         // Without this, a final render keeps BaseSettings' keepTransparency of 0 even on an alpha
         // document.
         b->keepTransparency = 1;
       })},
      {"float with alpha", rgbaFloat, Mode::Final, 3, 1, 0, 0, with(output(13, 0, 0, 0), [](PB* b) {
         b->keepTransparency = 1;
       })},
      // Previews of each quality, scaled and panned.
      {"preview good", rgb8, Mode::Preview, 1, 1, 0, 0, output(46, 10, 0, 0)},
      {"preview better", rgb8, Mode::Preview, 2, 1, 0, 0, output(94)},
      {"preview best", rgb8, Mode::Preview, 3, 1, 0, 0, output(14, 0, 20, 0, 100)},
      {"preview scaled and panned", rgb16, Mode::Preview, 3, 2, 9, -5, output(5, 30, 0, 0)},
      {"preview float with dots", rgbFloat, Mode::Preview, 2, 1, 0, 0, with(output(1, 20, 0, 0), [](PB* b) {
         // The dots overlay combined with a float document at the middle preview quality.
         b->indicatrix = 1;
       })},
      {"preview grey with edges", grey8, Mode::Preview, 3, 1, 0, 0, with(output(171), [](PB* b) {
         b->edges = 1;
         b->grid2 = 3;
       })},
      // Nets: faces, tabs and region edges (the tetrahedron's net is the one given in full).
      {"tetrahedron net", rgb8, Mode::Final, 3, 1, 0, 0, with(output(6, 10, 20, 0), [](PB* b) { b->tabs = 10; })},
      {"tetrahedron net with edges", rgb16, Mode::Final, 3, 1, 0, 0, with(output(6, -30, 0, 15), [](PB* b) {
         // Gives a tab setting different from the other tetrahedron net cases, with region edges
         // drawn on top.
         b->tabs = 6;
         b->edges = 1;
       })},
      {"four views of the tetrahedron", rgb8, Mode::Final, 3, 1, 0, 0, output(75)},
      {"preview tetrahedron net", rgb8, Mode::Preview, 2, 1, 0, 0, with(output(6, 0, 45, 0), [](PB* b) { b->tabs = 10; })},
  };
  // A fresh vector is returned on each call, so callers may keep or change their copy.
  return cases;
}

}  // namespace render_cases
