// Runs the filter on an image in memory as a host application would: the
// image becomes the host's document, the filter's selectors run in host order
// without its dialog, and the document comes back as an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/image_files.h"
#include "host/host_records.h"

// The longest side a host document may have (the host's rectangles are 16-bit).
constexpr int32_t kLargestDocumentSide = 32767;

// Called with the progress of the run (done of total), which never falls
// over the run: the filter's stretches (reading the source, rendering the
// rows) follow one another in one count.
using ProgressSink = void (*)(int32_t done, int32_t total);
// Answers true when the run is to stop.
using AbortTest = bool (*)();

struct GlobalsRecord;

struct FilterRunSettings {
  std::string settingsFile;                       // a settings file to start from, or empty
  std::vector<SettingValue> settings;            // then these, in order
  ProgressSink progress = nullptr;
  AbortTest abortTest = nullptr;
};

// Work the program does in the filter where its render would begin, instead
// of the render: the source has been read and the settings are final, as
// when a command of the filter's dialog runs. The image is left as it was.
struct FilterJob {
  void (*run)(GlobalsRecord* globals, void* context) = nullptr;
  void* context = nullptr;
  // The size the job renders at (0: the document's): the nets of net
  // outputs are checked for that size.
  int32_t renderWidth = 0;
  int32_t renderHeight = 0;
  // The job keeps nothing outside the run (its result is the caller's to
  // write once the run succeeded): the net its render builds is checked
  // after the run, as a render's is, instead of being built first.
  bool keepsNothing = false;
};

struct FilterRunOutcome {
  HostError result = kNoErr;   // the host result of the run
  bool cancelled = false;      // stopped through the abort test
  std::string message;         // why the run failed
  ParameterBlock settingsUsed{};  // the filter's settings at the end of the run
};

// Checks that the image can be a host document: grey or RGB with or without
// transparency, no side beyond kLargestDocumentSide.
bool ImageFitsDocument(const ImageFile& image, std::string* error);

// The net of a net output as the run would build it for a document of that
// size: false, with a message naming the net and its error code, when the net
// outgrows the tables of the net record. Outputs without a net always fit.
bool NetOutputFitsTables(int32_t output, int32_t width, int32_t height, float tabs, std::string* error);
// The message for a built net whose error code says it outgrew a table;
// empty when the code is no such failure.
std::string NetCapacityMessage(int32_t net, int32_t output, int32_t errorCode);

// What the metadata of an OUT of width x height pixels needs to know of the
// settings a run used (see OutputPanorama): OUT is a whole equirectangular
// panorama where IN is read and OUT drawn equirectangular, OUT is twice as
// wide as high (else the sphere does not fill it, or is cut), and no
// half-angle variant is drawn. The turn is known unless the panorama is
// mirrored, or a glue mode other than normal blends the turned panorama
// with IN as it was.
OutputPanorama OutputPanoramaOf(const ParameterBlock& settings, int32_t width, int32_t height);

// Runs the filter on `image` in place: its pixels become the host's document
// without a copy and come back as the result. False when the run failed or
// was cancelled; the image then keeps its pixels when the run ended before
// the filter began to render (a settings file that cannot be read), and is
// left without pixels otherwise.
bool RunFilterOnImage(ImageFile* image, const FilterRunSettings& settings, FilterRunOutcome* outcome);
// Runs the filter on `image` up to where its render would begin and runs
// `job` there instead; the image's pixels are then gone. False when the run
// failed or was cancelled (the job's own outcome is in its context).
bool RunFilterJobOnImage(ImageFile* image, const FilterRunSettings& settings, const FilterJob& job,
                         FilterRunOutcome* outcome);
