/*
 * Adapts the settings-file calls to a globals record: each call reaches the parameter block
 * through GetParameterBlock and the thumbnail through the renderer's thumbnail image. Before
 * saving, that image is copied into a scratch SettingsThumbnail of RGBA bytes. A read fills such a
 * scratch copy and writes it back into the image only when the read answers kFileOk. A null
 * globals, block or file spec answers kFileCannotOpen and the file is not touched.
 */
#include "settings/settings_globals.h"

#include <memory>

#include "host/parameter_block.h"
#include "image/image_record.h"
#include "image/pixel_access.h"
#include "plugin/globals_record.h"
#include "settings/settings_defaults.h"

namespace {

// Only an RGBA8 image with a level 0 of exactly kThumbnailSide by kThumbnailSide pixels is copied
// in either direction. With any other image the thumbnail stays marked absent.
bool IsThumbnailImage(const ImageRecord* image) {
  return image != nullptr && ImageHasLevel(image, 0) && image->pixelMode == PixelRgba8 &&
         image->levelWidth[0] == kThumbnailSide && image->levelHeight[0] == kThumbnailSide;
}

std::unique_ptr<SettingsThumbnail> ThumbnailOf(GlobalsRecord* globals) {
  std::unique_ptr<SettingsThumbnail> thumbnail(new SettingsThumbnail());
  ThumbnailFromImage(globals != nullptr ? &globals->renderer.thumbnailImage : nullptr, thumbnail.get());
  return thumbnail;
}

}  // namespace

void ThumbnailFromImage(const ImageRecord* image, SettingsThumbnail* thumbnail) {
  *thumbnail = SettingsThumbnail{};
  thumbnail->exists = IsThumbnailImage(image);
  if (!thumbnail->exists) return;
  for (int32_t y = 0; y < kThumbnailSide; ++y) {
    for (int32_t x = 0; x < kThumbnailSide; ++x) {
      uint32_t r, g, b, a;
      GetPixelRgba8(x, y, image, 0, &r, &g, &b, &a);
      // The bytes are row-major with four per pixel, so pixel (3, 1) starts at byte
      // (kThumbnailSide + 3) x 4.
      uint8_t* p = &thumbnail->rgba[size_t(y * kThumbnailSide + x) * 4];
      p[0] = uint8_t(r);
      p[1] = uint8_t(g);
      p[2] = uint8_t(b);
      p[3] = uint8_t(a);
    }
  }
}

void ThumbnailToImage(const SettingsThumbnail* thumbnail, ImageRecord* image) {
  // Nothing is written unless both sides qualify, so an absent thumbnail or a wrongly shaped image
  // leaves the image as it was.
  if (thumbnail == nullptr || !thumbnail->exists || !IsThumbnailImage(image)) return;
  for (int32_t y = 0; y < kThumbnailSide; ++y) {
    for (int32_t x = 0; x < kThumbnailSide; ++x) {
      const uint8_t* p = &thumbnail->rgba[size_t(y * kThumbnailSide + x) * 4];
      PutPixelRgba8(x, y, image, 0, p[0], p[1], p[2], p[3]);
    }
  }
}

int16_t SaveSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec) {
  ParameterBlock* block = globals != nullptr ? GetParameterBlock(globals) : nullptr;
  if (block == nullptr || fileSpec == nullptr) return kFileCannotOpen;
  std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(globals);
  return SaveSettingsFile(block, thumbnail.get(), fileSpec->path);
}

int16_t ReadSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec, int16_t mode, uint8_t* hasPicture) {
  // The flag is cleared before the null checks, so a failing call never leaves a stale picture
  // flag behind.
  if (hasPicture != nullptr) *hasPicture = 0;
  ParameterBlock* block = globals != nullptr ? GetParameterBlock(globals) : nullptr;
  if (block == nullptr || fileSpec == nullptr) return kFileCannotOpen;
  // The scratch thumbnail starts from the current image and goes back into it only on success, so
  // a refused file leaves the image unchanged.
  std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(globals);
  int16_t status = ReadSettingsFile(block, thumbnail.get(), fileSpec->path, mode, hasPicture);
  if (status == kFileOk) ThumbnailToImage(thumbnail.get(), &globals->renderer.thumbnailImage);
  return status;
}

int16_t ReadSettingsFileMode(GlobalsRecord* globals, const FileSpec* fileSpec, int16_t mode, uint8_t* hasPicture) {
  return ReadSettingsFile(globals, fileSpec, mode, hasPicture);
}

int16_t LoadSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec) {
  // The picture flag lands in a local and is dropped; this call and LoadSettingsFileAllFields make
  // the same all-fields read.
  uint8_t scratch = 0;
  return ReadSettingsFile(globals, fileSpec, kReadAllFields, &scratch);
}

int16_t LoadSettingsFileAllFields(GlobalsRecord* globals, const FileSpec* fileSpec) {
  uint8_t scratch = 0;
  return ReadSettingsFile(globals, fileSpec, kReadAllFields, &scratch);
}

void SetLittlePlanetSettings(GlobalsRecord* globals, int32_t value) {
  if (globals != nullptr) SetLittlePlanetSettings(GetParameterBlock(globals), value);
}

void UpgradeSettingsFloats(GlobalsRecord* globals) {
  if (globals != nullptr) UpgradeSettingsFloats(GetParameterBlock(globals));
}
