// XMP packets: checked with an XML parser before a reader keeps them, and
// fitted to the picture they are written with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/image_metadata.h"

// Why the text is not well-formed XML with its namespaces bound ("line 3:
// mismatched tag"); empty when it is.
std::string XmlFault(const std::string& text);

// The panorama's description (GPano) in the packet: each property with a
// plain value, by its local name; none when the packet is not well-formed.
std::vector<std::pair<std::string, std::string>> PanoramaProperties(const std::string& xmp);

// The packet as it is written with an image of width x height pixels (see
// MetadataForImage); empty when it could not be fitted.
std::string FitXmp(const std::string& xmp, int32_t width, int32_t height, const OutputPanorama& panorama);
