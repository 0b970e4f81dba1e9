/*
 * Places a partial equirectangular panorama inside the whole panorama its XMP GPano description
 * names, so the render sees the full 360 by 180 degree sphere. PlaceEquirectangularInput drives
 * the flow: PlanEquirectangularInput asks DescribedCroppedArea to read the six cropped-area
 * properties and scale them to the picture's actual size, and collects notes that are printed to
 * stderr. Once the caller's acceptance check approves the header of the whole picture, the input
 * gains an alpha channel if it will be transparent. PlacedInWholePanorama then copies it into a
 * canvas filled with the pixel NoPicturePixel builds, transparent or a mid colour.
 */
#include "app/cropped_panorama.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/xmp_packets.h"
#include "image/channel_scale.h"

namespace {

// The equirectangular input (input 1).
constexpr int32_t kEquirectangularInput = 1;
// A description of a picture since scaled is taken when it was scaled alike
// across and down, to within this share.
constexpr double kScaleTolerance = 0.01;

using Properties = std::vector<std::pair<std::string, std::string>>;

// Returns the first property of that name, so a duplicate later in the list is ignored.
const std::string* Find(const Properties& properties, const char* name) {
  for (const auto& [key, value] : properties)
    if (key == name) return &value;
  return nullptr;
}

// A whole number of pixels of the description, 0 or more.
bool PixelsOf(const Properties& properties, const char* name, double* value) {
  const std::string* text = Find(properties, name);
  if (text == nullptr) return false;
  errno = 0;
  char* end = nullptr;
  // strtod skips leading whitespace; the loop below lets trailing whitespace pass too.
  const double v = std::strtod(text->c_str(), &end);
  while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
  // Refuses an empty or partly numeric text, overflow (errno), infinities, negatives and
  // fractions; "1024.0" and "1e3" pass as 1024 and 1000, while "12.5" fails.
  if (errno != 0 || end == text->c_str() || *end != 0 || !std::isfinite(v) || v < 0 || v != std::floor(v))
    return false;
  *value = v;
  return true;
}

// "4000 x 2000 pixels", as the notes print sizes.
std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Unit float of a 16-bit colour, as the render stores its colours.
float UnitOf(uint16_t value) { return float(value) / 65535.0f; }

}  // namespace

// Projection number 1 is the equirectangular input; for every other projection
// PlaceEquirectangularInput leaves the picture as read.
bool ReadsEquirectangular(const ParameterBlock& settings) {
  return settings.inputProjection == kEquirectangularInput;
}

bool DescribedCroppedArea(const std::string& xmp, int32_t width, int32_t height, CroppedArea* area,
                          std::string* unusable) {
  // Cleared first, so an empty `unusable` with false means the XMP describes no cropped area and
  // nothing was wrong with it.
  unusable->clear();
  if (xmp.empty() || width < 1 || height < 1) return false;
  const Properties properties = PanoramaProperties(xmp);
  if (properties.empty()) return false;
  const std::string* projection = Find(properties, "ProjectionType");
  // A missing ProjectionType is read as equirectangular; any other named projection is ignored
  // without a note.
  if (projection != nullptr && *projection != "equirectangular") return false;
  double croppedWidth = 0, croppedHeight = 0, fullWidth = 0, fullHeight = 0, left = 0, top = 0;
  const bool given = PixelsOf(properties, "CroppedAreaImageWidthPixels", &croppedWidth) &&
                     PixelsOf(properties, "CroppedAreaImageHeightPixels", &croppedHeight) &&
                     PixelsOf(properties, "FullPanoWidthPixels", &fullWidth) &&
                     PixelsOf(properties, "FullPanoHeightPixels", &fullHeight) &&
                     PixelsOf(properties, "CroppedAreaLeftPixels", &left) &&
                     PixelsOf(properties, "CroppedAreaTopPixels", &top);
  // With a property missing or malformed, a note is written only when at least one of the six is
  // present; with none of them present the picture is taken as whole without comment.
  if (!given) {
    // A description with none of the cropped area's properties describes none.
    for (const char* name : {"CroppedAreaImageWidthPixels", "CroppedAreaImageHeightPixels", "FullPanoWidthPixels",
                             "FullPanoHeightPixels", "CroppedAreaLeftPixels", "CroppedAreaTopPixels"}) {
      if (Find(properties, name) != nullptr) {
        *unusable = "its cropped area lacks a property or holds one that is no whole number of pixels";
        return false;
      }
    }
    return false;
  }
  // croppedWidth of at least 1 and left plus croppedWidth within fullWidth together keep the whole
  // at least 1 wide, so the scale below never divides by zero.
  if (croppedWidth < 1 || croppedHeight < 1 || left + croppedWidth > fullWidth || top + croppedHeight > fullHeight) {
    *unusable = "its cropped area of " + SizeText(int64_t(croppedWidth), int64_t(croppedHeight)) + " at left " +
                std::to_string(int64_t(left)) + ", top " + std::to_string(int64_t(top)) +
                " does not lie inside its whole panorama of " + SizeText(int64_t(fullWidth), int64_t(fullHeight));
    return false;
  }
  // An area that covers its whole panorama needs no placing.
  if (left == 0 && top == 0 && croppedWidth == fullWidth && croppedHeight == fullHeight) return false;
  // The picture may have been resized since the description was written. Cropped 4000 x 1000 in a
  // whole of 8000 x 4000 at left 2000, top 1500, with a picture of 2000 x 500, gives 0.5 both
  // ways, so left 1000, top 750 and a whole of 4000 x 2000.
  const double scaleX = width / croppedWidth, scaleY = height / croppedHeight;
  // The two scales may differ by up to one per cent of the horizontal one.
  if (std::fabs(scaleX - scaleY) > kScaleTolerance * scaleX) {
    *unusable = "its cropped area is " + SizeText(int64_t(croppedWidth), int64_t(croppedHeight)) +
                ", which the picture's " + SizeText(width, height) + " do not scale alike across and down";
    return false;
  }
  const double whole = fullWidth * scaleX;
  // Checked before lround and the int32_t casts so the scaled whole fits the fields of
  // CroppedArea.
  if (whole > double(INT32_MAX) || fullHeight * scaleY > double(INT32_MAX)) {
    *unusable = "its whole panorama of " + SizeText(int64_t(fullWidth), int64_t(fullHeight)) + " is too large";
    return false;
  }
  area->left = int32_t(std::lround(left * scaleX));
  area->top = int32_t(std::lround(top * scaleY));
  // Rounding never leaves the picture outside the whole.
  area->fullWidth = std::max(int32_t(std::lround(whole)), area->left + width);
  area->fullHeight = std::max(int32_t(std::lround(fullHeight * scaleY)), area->top + height);
  return true;
}

std::vector<uint8_t> NoPicturePixel(const ImageFile& image, const ParameterBlock& settings, bool transparent) {
  const size_t bytes = size_t(BytesPerPixel(image));
  std::vector<uint8_t> pixel(bytes, 0);
  // All zero bytes: with the alpha channel that PlaceEquirectangularInput adds first, this is a
  // pixel with zero alpha.
  if (transparent) return pixel;
  // The mid colour, as the render keeps it (halfway between the tab colour
  // and the backdrop, as unit floats) and writes it into the document.
  const uint16_t tab[3] = {settings.tabRed, settings.tabGreen, settings.tabBlue};
  const uint16_t backdrop[3] = {settings.backdropRed, settings.backdropGreen, settings.backdropBlue};
  float mid[3];
  for (int c = 0; c < 3; ++c) mid[c] = UnitOf(tab[c]) + (UnitOf(backdrop[c]) - UnitOf(tab[c])) * 0.5f;
  // One or three colour channels, with alpha as a second or fourth; alpha sits just after the
  // colours, at index `colours`.
  const bool grey = image.channels <= 2;
  const bool alpha = image.channels == 2 || image.channels == 4;
  const int32_t colours = grey ? 1 : 3;
  if (image.bitsPerChannel == 32) {
    float values[4] = {mid[0], mid[1], mid[2], 1.0f};
    // Grey is weighted 77, 150 and 28 out of 255 (their sum), so white stays 1.
    if (grey) values[0] = (77.0f * mid[0] + 150.0f * mid[1] + 28.0f * mid[2]) / 255.0f;
    if (alpha) values[colours] = 1.0f;
    // Copies only this image's bytes per pixel: a grey picture takes the first one or two floats,
    // RGB without alpha the first three.
    std::memcpy(pixel.data(), values, bytes);
    return pixel;
  }
  const bool bytesOnly = image.bitsPerChannel == 8;
  // 8-bit samples scale to kChannelFull8, every other depth on this path to kChannelFull16.
  const float scale = bytesOnly ? float(kChannelFull8) : float(kChannelFull16);
  int32_t n[3];
  for (int c = 0; c < 3; ++c) n[c] = RoundScaledChannel(mid[c] * scale, scale);
  if (grey) n[0] = GreyOfRgb(n[0], n[1], n[2]);
  // Runs through the colours, then the alpha slot, which the break skips when the image has no
  // alpha.
  for (int32_t c = 0; c <= colours; ++c) {
    if (c == colours && !alpha) break;
    if (bytesOnly) {
      pixel[size_t(c)] = uint8_t(c == colours ? kChannelFull8 : n[c]);
    } else {
      // Colours go through Host16ToFile16 to the file's 16-bit form, while a full alpha is
      // kChannelFullFile16 as it stands.
      const uint16_t sample = c == colours ? uint16_t(kChannelFullFile16) : Host16ToFile16(uint32_t(n[c]));
      std::memcpy(pixel.data() + 2 * size_t(c), &sample, 2);
    }
  }
  return pixel;
}

ImageFile WithAlpha(const ImageFile& image) {
  // A picture that already has alpha (two or four channels) is returned as it is.
  if (image.channels == 2 || image.channels == 4) return image;
  ImageFile out;
  out.width = image.width;
  out.height = image.height;
  out.channels = image.channels + 1;
  out.bitsPerChannel = image.bitsPerChannel;
  out.metadata = image.metadata;
  const size_t sample = size_t(image.bitsPerChannel / 8);
  const size_t from = sample * size_t(image.channels), to = from + sample;
  const int64_t pixels = int64_t(image.width) * image.height;
  out.pixels.resize(size_t(pixels) * to);
  uint8_t opaque[4];
  if (image.bitsPerChannel == 32) {
    const float one = 1.0f;
    std::memcpy(opaque, &one, 4);
  } else {
    // Every byte 0xFF is full in either 16-bit byte order; a 32-bit sample is 1.0 instead.
    std::memset(opaque, 0xFF, sizeof opaque);  // 255, or 65535 in a 16-bit file
  }
  // Each pixel's samples are copied, then one opaque sample is appended to them.
  for (int64_t i = 0; i < pixels; ++i) {
    std::memcpy(out.pixels.data() + size_t(i) * to, image.pixels.data() + size_t(i) * from, from);
    std::memcpy(out.pixels.data() + size_t(i) * to + from, opaque, sample);
  }
  return out;
}

// `fill` must be one pixel of this image's layout (NoPicturePixel of the same picture), and the
// area must hold the picture, as DescribedCroppedArea ensures.
ImageFile PlacedInWholePanorama(const ImageFile& image, const CroppedArea& area, const std::vector<uint8_t>& fill) {
  ImageFile whole;
  whole.width = area.fullWidth;
  whole.height = area.fullHeight;
  whole.channels = image.channels;
  whole.bitsPerChannel = image.bitsPerChannel;
  whole.metadata = image.metadata;
  const size_t pixelBytes = size_t(BytesPerPixel(image));
  const size_t rowBytes = size_t(RowBytes(whole));
  whole.pixels.resize(rowBytes * size_t(whole.height));
  for (int32_t y = 0; y < whole.height; ++y) {
    uint8_t* row = whole.pixels.data() + rowBytes * size_t(y);
    // Each row is filled first; only rows from top to top plus the picture's height then receive a
    // row of the picture, placed at left.
    for (int32_t x = 0; x < whole.width; ++x) std::memcpy(row + pixelBytes * size_t(x), fill.data(), pixelBytes);
    if (y >= area.top && y < area.top + image.height) {
      const uint8_t* from = image.pixels.data() + size_t(RowBytes(image)) * size_t(y - area.top);
      std::memcpy(row + pixelBytes * size_t(area.left), from, size_t(RowBytes(image)));
    }
  }
  return whole;
}

// Returns whether the picture is to be placed, with `area` set. Every note is meant for stderr,
// and the picture reads as the whole panorama whenever it is not placed.
bool PlanEquirectangularInput(const ImageFile& image, CroppedArea* area, std::vector<std::string>* notes) {
  std::string unusable;
  const bool placed = DescribedCroppedArea(image.metadata.xmp, image.width, image.height, area, &unusable);
  if (!unusable.empty())
    notes->push_back("its XMP panorama description (GPano) cannot place it: " + unusable + "; it is read as the "
                     "whole panorama");
  const int64_t width = placed ? area->fullWidth : image.width;
  const int64_t height = placed ? area->fullHeight : image.height;
  if (placed)
    notes->push_back("its XMP panorama description (GPano) puts it at left " + std::to_string(area->left) + ", top " +
                     std::to_string(area->top) + " of a whole panorama of " + SizeText(width, height) +
                     ": it is placed there, and the rest of the sphere is left as where IN has no picture");
  // Checked for the whole when placed and for the picture otherwise: 6000 x 3000 passes, while
  // 6000 x 2000 draws a note that it will be stretched.
  if (width != 2 * height)
    notes->push_back((placed ? "the whole panorama, " + SizeText(width, height) + "," : SizeText(width, height)) +
                     " is not twice as wide as high: read as an equirectangular panorama it is stretched over the "
                     "whole sphere, 360 by 180 degrees" +
                     (placed ? std::string()
                             : " (a partial panorama is placed in the whole where its XMP gives a GPano cropped area; "
                               "--input names another projection)"));
  return placed;
}

bool PlaceEquirectangularInput(const std::string& inPath, const ParameterBlock& settings, bool transparent,
                               const WholeAcceptance& accept, ImageFile* image, std::string* error) {
  // Only an equirectangular input is placed; others return true untouched.
  if (!ReadsEquirectangular(settings)) return true;
  CroppedArea area;
  std::vector<std::string> notes;
  const bool place = PlanEquirectangularInput(*image, &area, &notes);
  // Notes are printed even when nothing is placed, with IN's path before each.
  for (const std::string& note : notes) std::fprintf(stderr, "orbalix: %s: %s\n", inPath.c_str(), note.c_str());
  if (!place) return true;
  ImageHeader whole;
  whole.width = area.fullWidth;
  whole.height = area.fullHeight;
  // A transparent fill needs alpha, so a picture with an odd channel count (grey or RGB without
  // alpha) is counted with one more, as WithAlpha will give it.
  whole.channels = image->channels + (transparent && image->channels % 2 == 1 ? 1 : 0);
  whole.bitsPerChannel = image->bitsPerChannel;
  // The whole picture's header is offered to the caller before the larger image is allocated; a
  // refusal returns false with the caller's message in `error`.
  if (!accept(whole, error)) return false;
  // Alpha is added before NoPicturePixel so the fill pixel has as many bytes as the placed
  // picture's pixels.
  if (transparent) *image = WithAlpha(*image);
  *image = PlacedInWholePanorama(*image, area, NoPicturePixel(*image, settings, transparent));
  return true;
}
