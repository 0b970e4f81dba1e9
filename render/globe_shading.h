// Per-pixel colour stages of the pixel renderer: the flat colours of pixels
// that show no picture (off the map, tabs, region colours, the brick
// preview) and the shading of the two globe outputs, lit by two coloured
// lights with specular highlights and a Fresnel reflection of a sky
// gradient. The same stage fades the seam of the zenith-and-nadir input.
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "projection/output_pixel.h"

struct MappingContext;
struct PixelMapping;

constexpr int32_t kLightFalloffSize = 201;  // 0.9 degrees a step, 0..180 degrees
constexpr int32_t kSkyRows = 21;            // straight up .. straight down

// The light falloff table of a colour channel (0 red, 1 green, 2 blue).
const float* LightFalloffTable(int32_t channel);
// The sky gradient, RGB 0..255 per row.
const uint8_t (&SkyTable())[kSkyRows][3];
// The two lights of the globe, unit vectors in view space.
Vec3f GlobeLight(int32_t which);

bool IsFlatColourPixel(const PixelMapping* mapping, const MappingContext* context);
// What IsFlatColourPixel reads of the context, taken once for a row.
struct FlatColourRule {
  bool everyPixel;  // the brick preview
  bool regions;     // pixels in a region take the region's colour
};
FlatColourRule FlatColourRuleOf(const MappingContext* context);
inline bool IsFlatColourStatus(int32_t status, FlatColourRule rule) {
  if (rule.everyPixel) return true;
  if (status == kPixelNoSource || status == kPixelOffMap || status == kPixelOffMapTab) return true;
  return status >= 0 && rule.regions;
}
void FlatPixelColour(const PixelMapping* mapping, const MappingContext* context, float colour[4]);
void ShadeGlobe(float colour[4], const MappingContext* context, const PixelMapping* mapping);
// Whether ShadeGlobe can change any colour of the context's pixels.
bool ShadesPixels(const MappingContext* context);

// Sky colour (0..1) for the vertical component y of a normal.
void SkyColour(float y, const uint8_t (&sky)[kSkyRows][3], float colour[3]);
// Fresnel reflectance of a glossy coat (index 1.58) seen along the normal's z.
float FresnelReflectance(const Vec3f& normal);
// The table interpolated at the angle whose cosine is `cosine`.
float LightFalloff(float cosine, const float* table);
