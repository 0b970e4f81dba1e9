// Partial equirectangular panoramas (phones and cameras write many: a band
// of the sphere, less than 180 degrees high). Read as an equirectangular
// IN, a picture not twice as wide as high is stretched over the whole
// sphere; where its XMP panorama description (GPano) gives the cropped
// area, the picture is placed there in its whole panorama instead, and the
// rest of the sphere is left as where IN has no picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "host/parameter_block.h"

// Where a picture lies in its whole panorama, in the picture's pixels.
struct CroppedArea {
  int32_t fullWidth = 0;
  int32_t fullHeight = 0;
  int32_t left = 0;
  int32_t top = 0;
};

// The cropped area that the XMP packet's GPano description gives for a
// picture of width x height pixels (a description of a picture since
// scaled is scaled with it). False when it gives none, gives the whole
// panorama, or describes another projection; when it gives one that cannot
// be used, false with the reason in *unusable.
bool DescribedCroppedArea(const std::string& xmp, int32_t width, int32_t height, CroppedArea* area,
                          std::string* unusable);

// The pixel, in the layout of `image`, that renders as where IN has no
// picture: transparent where the run leaves that transparent, else the mid
// colour of the settings (halfway between the tab colour and the
// backdrop), as the render writes it into a document of that layout.
std::vector<uint8_t> NoPicturePixel(const ImageFile& image, const ParameterBlock& settings, bool transparent);

// The picture with an alpha channel, opaque; the picture itself when it has one.
ImageFile WithAlpha(const ImageFile& image);

// The picture placed in its whole panorama, every other pixel `fill`.
ImageFile PlacedInWholePanorama(const ImageFile& image, const CroppedArea& area, const std::vector<uint8_t>& fill);

// What the run does with an equirectangular IN of this size: the cropped
// area to place it in (false when there is none), and the notes that say so
// or that warn of the stretch ("2048 x 910 pixels is not twice as wide as
// high: ..."), one a line, for stderr.
bool PlanEquirectangularInput(const ImageFile& image, CroppedArea* area, std::vector<std::string>* notes);

// Whether the run reads IN as an equirectangular panorama.
bool ReadsEquirectangular(const ParameterBlock& settings);

// The run's equirectangular IN as PlanEquirectangularInput plans it, its
// notes told on stderr ("orbalix: IN: ..."): placed in its whole panorama,
// the rest transparent (an alpha channel added where IN has none) or the
// mid colour of the settings. `accept` is asked first whether the run may
// take a picture of the whole panorama's size (the memory budget); false,
// with its reason in *error, when it may not.
using WholeAcceptance = std::function<bool(const ImageHeader& whole, std::string* error)>;
bool PlaceEquirectangularInput(const std::string& inPath, const ParameterBlock& settings, bool transparent,
                               const WholeAcceptance& accept, ImageFile* image, std::string* error);
