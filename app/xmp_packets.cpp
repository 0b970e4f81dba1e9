#include "app/xmp_packets.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/panorama_pose.h"

namespace {

constexpr char kTiffNamespace[] = "http://ns.adobe.com/tiff/1.0/";
constexpr char kExifNamespace[] = "http://ns.adobe.com/exif/1.0/";
constexpr char kPanoramaNamespace[] = "http://ns.google.com/photos/1.0/panorama/";
constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// Between a namespace and a local name in the names the parser reports.
constexpr char kNameSeparator = '\x1F';
constexpr char kDocumentTypeFault[] = "a document type";

// --- editing properties in the text -------------------------------------------------

bool NameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// The property `name` (such as "exif:PixelXDimension") as an attribute
// name="..." or an element <name>...</name>: `edit` gets the text of its
// value, which it may change; answering false removes the property.
void EditXmpProperty(std::string* xmp, const std::string& name, const std::function<bool(std::string*)>& edit) {
  size_t at = 0;
  while ((at = xmp->find(name, at)) != std::string::npos) {
    const size_t end = at + name.size();
    const bool whole = (at == 0 || !NameCharacter((*xmp)[at - 1])) && end < xmp->size() && !NameCharacter((*xmp)[end]);
    if (!whole) {
      at = end;
      continue;
    }
    if (at > 0 && (*xmp)[at - 1] == '<') {
      // <name ...>value</name>
      const size_t open = xmp->find('>', end);
      const std::string closing = "</" + name + ">";
      const size_t close = open == std::string::npos ? std::string::npos : xmp->find(closing, open);
      if (close == std::string::npos || (*xmp)[open - 1] == '/') {
        at = end;
        continue;
      }
      std::string value = xmp->substr(open + 1, close - open - 1);
      if (edit(&value)) {
        xmp->replace(open + 1, close - open - 1, value);
        at = open + 1 + value.size() + closing.size();
      } else {
        xmp->erase(at - 1, close + closing.size() - (at - 1));
        at -= 1;
      }
      continue;
    }
    // name="value" or name='value'
    size_t equals = end;
    while (equals < xmp->size() && std::isspace(static_cast<unsigned char>((*xmp)[equals]))) ++equals;
    size_t quote = equals + 1;
    while (quote < xmp->size() && std::isspace(static_cast<unsigned char>((*xmp)[quote]))) ++quote;
    if (equals >= xmp->size() || (*xmp)[equals] != '=' || quote >= xmp->size() ||
        ((*xmp)[quote] != '"' && (*xmp)[quote] != '\'')) {
      at = end;
      continue;
    }
    const size_t closeQuote = xmp->find((*xmp)[quote], quote + 1);
    if (closeQuote == std::string::npos) return;
    std::string value = xmp->substr(quote + 1, closeQuote - quote - 1);
    if (edit(&value)) {
      xmp->replace(quote + 1, closeQuote - quote - 1, value);
      at = quote + 1 + value.size() + 1;
    } else {
      // The attribute goes with the blank before it.
      size_t start = at;
      while (start > 0 && std::isspace(static_cast<unsigned char>((*xmp)[start - 1]))) --start;
      xmp->erase(start, closeQuote + 1 - start);
      at = start;
    }
  }
}

// The prefixes the packet binds to a namespace, such as "GPano" for the
// panorama namespace, in the order of their bindings.
std::vector<std::string> XmpPrefixes(const std::string& xmp, const std::string& uri) {
  std::vector<std::string> prefixes;
  size_t at = 0;
  while ((at = xmp.find("xmlns:", at)) != std::string::npos) {
    const size_t equals = xmp.find('=', at);
    if (equals == std::string::npos) break;
    std::string prefix = xmp.substr(at + 6, equals - at - 6);
    while (!prefix.empty() && std::isspace(static_cast<unsigned char>(prefix.back()))) prefix.pop_back();
    const size_t quote = xmp.find_first_of("\"'", equals);
    if (quote != std::string::npos && xmp.compare(quote + 1, uri.size(), uri) == 0 &&
        quote + 1 + uri.size() < xmp.size() && xmp[quote + 1 + uri.size()] == xmp[quote] &&
        std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
      prefixes.push_back(prefix);
    at = equals;
  }
  return prefixes;
}

// The first of them; empty when it binds none.
std::string XmpPrefix(const std::string& xmp, const std::string& uri) {
  const std::vector<std::string> prefixes = XmpPrefixes(xmp, uri);
  return prefixes.empty() ? std::string() : prefixes.front();
}

// Every property of the prefix goes.
void RemoveXmpProperties(std::string* xmp, const std::string& prefix) {
  const std::string start = prefix + ":";
  size_t at = 0;
  while ((at = xmp->find(start, at)) != std::string::npos) {
    if (at > 0 && (NameCharacter((*xmp)[at - 1]) && (*xmp)[at - 1] != '<')) {
      at += start.size();
      continue;
    }
    if (at >= 6 && xmp->compare(at - 6, 6, "xmlns:") == 0) {
      at += start.size();
      continue;
    }
    size_t end = at + start.size();
    while (end < xmp->size() && NameCharacter((*xmp)[end])) ++end;
    const std::string name = xmp->substr(at, end - at);
    const size_t before = xmp->size();
    EditXmpProperty(xmp, name, [](std::string*) { return false; });
    if (xmp->size() == before) at = end;  // not a property: a closing tag or text
  }
}


// --- reading with the parser --------------------------------------------------------

using Property = std::pair<std::string, std::string>;  // local name, value

// What a pass of the parser finds in a packet.
struct XmpScan {
  std::string fault;                // why it is not well-formed; empty when it is
  bool documentType = false;        // it has one: the scan stopped there
  std::vector<Property> panorama;   // the GPano properties with plain values
  std::string about;                // rdf:about of the first description
  long long rdfEnd = -1;            // the byte offset of the RDF element's end tag
};

struct ScanState {
  XML_Parser parser = nullptr;
  XmpScan* scan = nullptr;
  std::vector<bool> open;  // the open elements, true for a description
  bool aboutSeen = false;
  long long propertyDepth = -1;  // the open GPano property element's place in `open`, -1 for none
  bool propertyHasElements = false;
  Property property;
};

// The namespace and the local name of a name the parser reports.
std::pair<std::string, std::string> SplitName(const XML_Char* name) {
  const XML_Char* separator = std::strchr(name, kNameSeparator);
  if (separator == nullptr) return {std::string(), std::string(name)};
  return {std::string(name, separator), std::string(separator + 1)};
}

// A handler's work; memory running out stops the parser with a fault
// rather than unwinding through it.
void Guarded(ScanState* s, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    s->scan->fault = "out of memory";
    XML_StopParser(s->parser, XML_FALSE);
  }
}

void XMLCALL ScanStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* s = static_cast<ScanState*>(user);
  Guarded(s, [&] {
    const auto [uri, local] = SplitName(name);
    const bool description = uri == kRdfNamespace && local == "Description";
    for (size_t i = 0; description && attributes[i] != nullptr; i += 2) {
      const auto [attributeUri, attributeLocal] = SplitName(attributes[i]);
      if (attributeUri == kPanoramaNamespace) s->scan->panorama.emplace_back(attributeLocal, attributes[i + 1]);
      if (attributeUri == kRdfNamespace && attributeLocal == "about" && !s->aboutSeen) {
        s->scan->about = attributes[i + 1];
        s->aboutSeen = true;
      }
    }
    if (s->propertyDepth >= 0) {
      s->propertyHasElements = true;
    } else if (uri == kPanoramaNamespace && !s->open.empty() && s->open.back()) {
      s->propertyDepth = (long long)s->open.size();
      s->propertyHasElements = false;
      s->property = {local, std::string()};
    }
    s->open.push_back(description);
  });
}

void XMLCALL ScanEnd(void* user, const XML_Char* name) {
  auto* s = static_cast<ScanState*>(user);
  Guarded(s, [&] {
    s->open.pop_back();
    if ((long long)s->open.size() == s->propertyDepth) {
      // A property with structure is none of those this program knows.
      if (!s->propertyHasElements) s->scan->panorama.push_back(s->property);
      s->propertyDepth = -1;
    }
    const auto [uri, local] = SplitName(name);
    if (uri == kRdfNamespace && local == "RDF" && s->scan->rdfEnd < 0)
      s->scan->rdfEnd = (long long)XML_GetCurrentByteIndex(s->parser);
  });
}

void XMLCALL ScanText(void* user, const XML_Char* text, int length) {
  auto* s = static_cast<ScanState*>(user);
  if (s->propertyDepth >= 0) Guarded(s, [&] { s->property.second.append(text, size_t(length)); });
}

// XMP has no place for a document type, and one is where entities are
// declared and outside files named: the scan stops at its start, before any
// of it is read.
void XMLCALL ScanDocumentType(void* user, const XML_Char* /*name*/, const XML_Char* /*system*/,
                              const XML_Char* /*public*/, int /*hasInternalSubset*/) {
  auto* s = static_cast<ScanState*>(user);
  s->scan->documentType = true;
  s->scan->fault = kDocumentTypeFault;
  XML_StopParser(s->parser, XML_FALSE);
}

XmpScan ScanXmp(const std::string& xml) {
  XmpScan scan;
  if (xml.size() > size_t(INT_MAX)) {
    scan.fault = "larger than 2 GiB";
    return scan;
  }
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
      XML_ParserCreateNS(nullptr, kNameSeparator), XML_ParserFree);
  if (!parser) {
    scan.fault = "out of memory";
    return scan;
  }
  ScanState state;
  state.parser = parser.get();
  state.scan = &scan;
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), ScanStart, ScanEnd);
  XML_SetCharacterDataHandler(parser.get(), ScanText);
  XML_SetStartDoctypeDeclHandler(parser.get(), ScanDocumentType);
  if (XML_Parse(parser.get(), xml.data(), int(xml.size()), XML_TRUE) != XML_STATUS_OK && scan.fault.empty())
    scan.fault = "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                 XML_ErrorString(XML_GetErrorCode(parser.get()));
  return scan;
}

// --- the panorama's description (GPano) ---------------------------------------------

// What still holds for a whole equirectangular OUT as it was: who made the
// panorama and when, and how a viewer is to show it. The initial view is
// given in the world's directions, so it holds while the pose does.
constexpr const char* kPanoramaKept[] = {"UsePanoramaViewer", "CaptureSoftware", "StitchingSoftware",
                                         "ExposureLockUsed", "FirstPhotoDate", "LastPhotoDate", "SourcePhotosCount",
                                         "InitialHorizontalFOVDegrees", "InitialVerticalFOVDegrees",
                                         "InitialCameraDolly"};
constexpr const char* kInitialView[] = {"InitialViewHeadingDegrees", "InitialViewPitchDegrees",
                                        "InitialViewRollDegrees"};
constexpr const char* kHeading = "PoseHeadingDegrees";
constexpr const char* kPitch = "PosePitchDegrees";
constexpr const char* kRoll = "PoseRollDegrees";

const std::string* FindProperty(const std::vector<Property>& properties, const std::string& name) {
  for (const Property& p : properties)
    if (p.first == name) return &p.second;
  return nullptr;
}

// A number of the description; false when it is not one.
bool NumberOf(const std::string& text, double* value) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (begin < end && text[begin] == '+') ++begin;
  const auto [at, error] = std::from_chars(text.data() + begin, text.data() + end, *value);
  return error == std::errc() && at == text.data() + end && std::isfinite(*value);
}

// An angle with two decimals at most, without a trailing zero.
std::string AngleText(double degrees) {
  double rounded = std::round(degrees * 100.0) / 100.0;
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 2);
  std::string out(text, error == std::errc() ? end : text);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// IN's description tells of a whole equirectangular panorama: no other
// projection, and a cropped area (where it gives one) that is the whole.
bool DescribesWholePanorama(const std::vector<Property>& in) {
  const std::string* projection = FindProperty(in, "ProjectionType");
  if (projection != nullptr && *projection != "equirectangular") return false;
  auto same = [&](const char* cropped, const char* full) {
    const std::string *a = FindProperty(in, cropped), *b = FindProperty(in, full);
    double x = 0, y = 0;
    return a == nullptr || b == nullptr || (NumberOf(*a, &x) && NumberOf(*b, &y) && x == y);
  };
  auto zero = [&](const char* name) {
    const std::string* a = FindProperty(in, name);
    double x = 0;
    return a == nullptr || (NumberOf(*a, &x) && x == 0);
  };
  return same("CroppedAreaImageWidthPixels", "FullPanoWidthPixels") &&
         same("CroppedAreaImageHeightPixels", "FullPanoHeightPixels") && zero("CroppedAreaLeftPixels") &&
         zero("CroppedAreaTopPixels");
}

// The pose of OUT: as IN's where the run did not turn the panorama, IN's
// followed by the turn where it did (a pose IN does not give is level and
// faces north, as viewers take it); none where the turn is not known or
// IN's pose is not made of numbers.
bool PoseOfOut(const std::vector<Property>& in, const OutputPanorama& panorama, std::vector<Property>* out) {
  if (!panorama.turnKnown) return false;
  if (panorama.latitude == 0 && panorama.longitude == 0 && panorama.spin == 0) {
    for (const char* name : {kHeading, kPitch, kRoll})
      if (const std::string* value = FindProperty(in, name)) out->emplace_back(name, *value);
    return true;
  }
  PanoramaPose pose;
  for (const auto& [name, field] : {std::pair{kHeading, &pose.heading}, std::pair{kPitch, &pose.pitch},
                                    std::pair{kRoll, &pose.roll}}) {
    const std::string* value = FindProperty(in, name);
    if (value != nullptr && !NumberOf(*value, field)) return false;
  }
  const PanoramaPose turned = TurnedPose(pose, panorama.latitude, panorama.longitude, panorama.spin);
  out->emplace_back(kHeading, AngleText(turned.heading));
  out->emplace_back(kPitch, AngleText(turned.pitch));
  out->emplace_back(kRoll, AngleText(turned.roll));
  return true;
}

// OUT's description from IN's: its size and projection anew, the pose
// brought up to date or dropped, what still holds copied, and the rest
// (the largest valid rectangle, pixel positions of IN; properties this
// program does not know) left out.
std::vector<Property> PanoramaOfOut(const std::vector<Property>& in, int32_t width, int32_t height,
                                    const OutputPanorama& panorama) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  std::vector<Property> out = {{"ProjectionType", "equirectangular"},
                               {"FullPanoWidthPixels", w},
                               {"FullPanoHeightPixels", h},
                               {"CroppedAreaImageWidthPixels", w},
                               {"CroppedAreaImageHeightPixels", h},
                               {"CroppedAreaLeftPixels", "0"},
                               {"CroppedAreaTopPixels", "0"}};
  for (const char* name : kPanoramaKept)
    if (const std::string* value = FindProperty(in, name)) out.emplace_back(name, *value);
  if (PoseOfOut(in, panorama, &out)) {
    for (const char* name : kInitialView)
      if (const std::string* value = FindProperty(in, name)) out.emplace_back(name, *value);
  }
  return out;
}

std::string EscapedAttribute(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// A description of its own, with the namespaces it uses bound on it.
std::string DescriptionElement(const std::vector<Property>& properties, const std::string& about) {
  std::string out = std::string(" <rdf:Description xmlns:rdf=\"") + kRdfNamespace + "\" xmlns:GPano=\"" +
                    kPanoramaNamespace + "\" rdf:about=\"" + EscapedAttribute(about) + "\"";
  for (const auto& [name, value] : properties) out += "\n  GPano:" + name + "=\"" + EscapedAttribute(value) + "\"";
  return out + "/>\n";
}

}  // namespace

std::string XmlFault(const std::string& text) { return ScanXmp(text).fault; }

std::string XmpPacketFault(const std::string& packet) {
  const XmpScan scan = ScanXmp(packet);
  if (scan.documentType) return "has a document type (XMP has no place for one)";
  return scan.fault.empty() ? scan.fault : "is not well-formed XML (" + scan.fault + ")";
}

std::vector<std::pair<std::string, std::string>> PanoramaProperties(const std::string& xmp) {
  XmpScan scan = ScanXmp(xmp);
  if (!scan.fault.empty()) return {};
  return std::move(scan.panorama);
}

std::string FitXmp(const std::string& original, int32_t width, int32_t height, const OutputPanorama& panorama) {
  if (original.empty()) return original;
  const XmpScan in = ScanXmp(original);
  if (in.documentType) return {};
  std::string xmp = original;
  const std::string tiff = XmpPrefix(xmp, kTiffNamespace);
  const std::string exif = XmpPrefix(xmp, kExifNamespace);
  auto setTo = [&](const std::string& prefix, const char* property, const std::string& value) {
    if (prefix.empty()) return;
    EditXmpProperty(&xmp, prefix + ":" + property, [&](std::string* text) {
      *text = value;
      return true;
    });
  };
  setTo(tiff, "ImageWidth", std::to_string(width));
  setTo(tiff, "ImageLength", std::to_string(height));
  setTo(tiff, "Orientation", "1");
  setTo(exif, "PixelXDimension", std::to_string(width));
  setTo(exif, "PixelYDimension", std::to_string(height));
  // The panorama's description goes from where it was; a whole
  // equirectangular OUT gets it back, brought up to date, in a description
  // of its own at the end.
  for (const std::string& prefix : XmpPrefixes(xmp, kPanoramaNamespace)) RemoveXmpProperties(&xmp, prefix);
  if (!panorama.wholeEquirectangular) return xmp;
  if (in.panorama.empty() || !DescribesWholePanorama(in.panorama)) return xmp;
  const XmpScan fitted = ScanXmp(xmp);
  if (!fitted.fault.empty() || fitted.rdfEnd < 0) return xmp;
  std::string described = xmp;
  described.insert(size_t(fitted.rdfEnd), DescriptionElement(PanoramaOfOut(in.panorama, width, height, panorama),
                                                             in.about));
  // A packet in another encoding than UTF-8 cannot take the description.
  return XmlFault(described).empty() ? described : xmp;
}
