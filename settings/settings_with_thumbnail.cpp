/*
 * Gives a SettingsWithThumbnail pair, passed by value, the same thumbnail round trip as the
 * globals adapter, naming the parameter block and the thumbnail image directly. Before saving, the
 * image is copied into a scratch SettingsThumbnail. After a read that answers kFileOk, the scratch
 * copy goes back into the image. A null block or file spec answers kFileCannotOpen.
 */
#include "settings/settings_with_thumbnail.h"

#include <memory>

#include "host/parameter_block.h"
#include "image/image_record.h"
#include "image/pixel_access.h"

namespace {

bool IsThumbnailImage(const ImageRecord* image) {
  return image != nullptr && ImageHasLevel(image, 0) && image->pixelMode == PixelRgba8 &&
         image->levelWidth[0] == kThumbnailSide && image->levelHeight[0] == kThumbnailSide;
}

}  // namespace

// The returned thumbnail is owned by the caller. A null or unsuitable image gives one with exists
// false.
std::unique_ptr<SettingsThumbnail> ThumbnailOf(const ImageRecord* image) {
  std::unique_ptr<SettingsThumbnail> thumbnail(new SettingsThumbnail());
  ThumbnailFromImage(image, thumbnail.get());
  return thumbnail;
}

void ThumbnailFromImage(const ImageRecord* image, SettingsThumbnail* thumbnail) {
  *thumbnail = SettingsThumbnail{};
  thumbnail->exists = IsThumbnailImage(image);
  if (!thumbnail->exists) return;
  for (int32_t y = 0; y < kThumbnailSide; ++y) {
    for (int32_t x = 0; x < kThumbnailSide; ++x) {
      uint32_t r, g, b, a;
      GetPixelRgba8(x, y, image, 0, &r, &g, &b, &a);
      uint8_t* p = &thumbnail->rgba[size_t(y * kThumbnailSide + x) * 4];
      p[0] = uint8_t(r);
      p[1] = uint8_t(g);
      p[2] = uint8_t(b);
      p[3] = uint8_t(a);
    }
  }
}

void ThumbnailToImage(const SettingsThumbnail* thumbnail, ImageRecord* image) {
  // Both read modes reach this step after a successful read. The image changes only when the
  // thumbnail exists and the image has the exact thumbnail format.
  if (thumbnail == nullptr || !thumbnail->exists || !IsThumbnailImage(image)) return;
  for (int32_t y = 0; y < kThumbnailSide; ++y) {
    for (int32_t x = 0; x < kThumbnailSide; ++x) {
      const uint8_t* p = &thumbnail->rgba[size_t(y * kThumbnailSide + x) * 4];
      PutPixelRgba8(x, y, image, 0, p[0], p[1], p[2], p[3]);
    }
  }
}

int16_t SaveSettingsFile(SettingsWithThumbnail settings, const FileSpec* fileSpec) {
  if (settings.block == nullptr || fileSpec == nullptr) return kFileCannotOpen;
  std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(settings.thumbnailImage);
  return SaveSettingsFile(settings.block, thumbnail.get(), fileSpec->path);
}

int16_t ReadSettingsFile(SettingsWithThumbnail settings, const FileSpec* fileSpec, int16_t mode, uint8_t* hasPicture) {
  // The flag is cleared before the checks, so a failure answer never leaves a stale picture flag.
  if (hasPicture != nullptr) *hasPicture = 0;
  if (settings.block == nullptr || fileSpec == nullptr) return kFileCannotOpen;
  std::unique_ptr<SettingsThumbnail> thumbnail = ThumbnailOf(settings.thumbnailImage);
  int16_t status = ReadSettingsFile(settings.block, thumbnail.get(), fileSpec->path, mode, hasPicture);
  if (status == kFileOk) ThumbnailToImage(thumbnail.get(), settings.thumbnailImage);
  return status;
}
