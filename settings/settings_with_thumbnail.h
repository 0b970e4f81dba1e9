// Settings files whose picture is an image record: the settings block and the
// 128 x 128 thumbnail image kept beside it.
#pragma once

#include <cstdint>
#include <memory>

#include "host/rect_path.h"
#include "settings/settings_file.h"

struct ImageRecord;
struct ParameterBlock;

// The settings a file holds and where they are kept. A null image (or one
// that is not a thumbnail) saves no picture and takes none back.
struct SettingsWithThumbnail {
  ParameterBlock* block;
  ImageRecord* thumbnailImage;
};

// The thumbnail image (128 x 128, 8-bit RGBA) as the file code's picture and
// back. A missing or differently made image gives a thumbnail that does not
// exist and takes nothing back.
void ThumbnailFromImage(const ImageRecord* image, SettingsThumbnail* thumbnail);
void ThumbnailToImage(const SettingsThumbnail* thumbnail, ImageRecord* image);
// ThumbnailFromImage into a thumbnail of its own (a thumbnail is 64 KB: kept
// off the stack).
std::unique_ptr<SettingsThumbnail> ThumbnailOf(const ImageRecord* image);

// Without a block both answer kFileCannotOpen. The read takes the file's
// picture into the image only when the whole file was read.
int16_t SaveSettingsFile(SettingsWithThumbnail settings, const FileSpec* fileSpec);
int16_t ReadSettingsFile(SettingsWithThumbnail settings, const FileSpec* fileSpec, int16_t mode, uint8_t* hasPicture);
