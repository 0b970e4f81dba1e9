// XMP packets: checked with an XML parser before a reader keeps them, and
// fitted to the picture they are written with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/image_metadata.h"

// Why the text is not well-formed XML with its namespaces bound ("line 3:
// mismatched tag"), or "a document type" when it has one: the parser stops
// there, so that no entity is ever expanded and no outside file named;
// empty when it is well-formed without one.
std::string XmlFault(const std::string& text);

// Why an XMP packet cannot be kept, as a note goes on after "the XMP
// packet ": "is not well-formed XML (line 3: mismatched tag)", or "has a
// document type (XMP has no place for one)"; empty when it can.
std::string XmpPacketFault(const std::string& packet);

// The panorama's description (GPano) in the packet: each property with a
// plain value, by its local name; none when the packet is not well-formed.
std::vector<std::pair<std::string, std::string>> PanoramaProperties(const std::string& xmp);

// The packet as it is written with an image of width x height pixels (see
// MetadataForImage); empty when it could not be fitted or has a document
// type.
std::string FitXmp(const std::string& xmp, int32_t width, int32_t height, const OutputPanorama& panorama);
