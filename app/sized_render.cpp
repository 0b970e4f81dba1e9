#include "app/sized_render.h"

#include <cstring>
#include <new>

#include "app/terminal_progress.h"
#include "export/export_files.h"
#include "export/export_passes.h"
#include "host/parameter_block.h"
#include "image/channel_scale.h"
#include "image/image_record.h"
#include "image/pixel_access.h"
#include "plugin/globals_record.h"
#include "render/render_job.h"
#include "render/source_acquisition.h"

namespace {

bool HasAlpha(const ImageFile& image) { return image.channels == 2 || image.channels == 4; }

// The samples of one pixel of the file as the record's four channels, in the
// record's scale; grey fills red, green and blue, no alpha is opaque.
template <typename Sample>
void FileToRecordPixel(const Sample* in, int32_t channels, Sample opaque, Sample out[4]) {
  const bool grey = channels <= 2;
  out[0] = in[0];
  out[1] = grey ? in[0] : in[1];
  out[2] = grey ? in[0] : in[2];
  out[3] = channels == 2 ? in[1] : (channels == 4 ? in[3] : opaque);
}

// One run of `count` pixels of a row of the file into the record, from
// column x on.
void FileRunToRecord(const ImageFile& file, int32_t x, int32_t y, int32_t count, uint8_t* record) {
  const int32_t channels = file.channels;
  const uint8_t* row = file.pixels.data() + size_t(RowBytes(file)) * size_t(y);
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = size_t(x + i) * size_t(channels);
    switch (file.bitsPerChannel) {
      case 8: {
        uint8_t p[4];
        FileToRecordPixel<uint8_t>(row + at, channels, 255, p);
        const uint32_t word = PackRgba8(p[0], p[1], p[2], p[3]);
        std::memcpy(record + size_t(i) * 4, &word, 4);
        break;
      }
      case 16: {
        uint16_t in[4], p[4];
        std::memcpy(in, row + at * 2, size_t(channels) * 2);
        for (int32_t c = 0; c < channels; ++c) in[c] = File16ToHost16(in[c]);
        FileToRecordPixel<uint16_t>(in, channels, 32768, p);
        std::memcpy(record + size_t(i) * 8, p, 8);
        break;
      }
      default: {
        float in[4], p[4];
        std::memcpy(in, row + at * 4, size_t(channels) * 4);
        FileToRecordPixel<float>(in, channels, 1.0f, p);
        std::memcpy(record + size_t(i) * 16, p, 16);
        break;
      }
    }
  }
}

// The record's run back into the file's channels: grey takes red.
void RecordRunToFile(const uint8_t* record, int32_t x, int32_t y, int32_t count, ImageFile* file) {
  const int32_t channels = file->channels;
  const bool grey = channels <= 2;
  const int32_t alpha = HasAlpha(*file) ? channels - 1 : -1;
  uint8_t* row = file->pixels.data() + size_t(RowBytes(*file)) * size_t(y);
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = size_t(x + i) * size_t(channels);
    switch (file->bitsPerChannel) {
      case 8: {
        uint32_t word;
        std::memcpy(&word, record + size_t(i) * 4, 4);
        const uint8_t p[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        for (int32_t c = 0; c < (grey ? 1 : 3); ++c) row[at + size_t(c)] = p[c];
        if (alpha >= 0) row[at + size_t(alpha)] = p[3];
        break;
      }
      case 16: {
        uint16_t p[4], out[4];
        std::memcpy(p, record + size_t(i) * 8, 8);
        for (int32_t c = 0; c < (grey ? 1 : 3); ++c) out[c] = Host16ToFile16(p[c]);
        if (alpha >= 0) out[alpha] = Host16ToFile16(p[3]);
        std::memcpy(row + at * 2, out, size_t(channels) * 2);
        break;
      }
      default: {
        float p[4], out[4];
        std::memcpy(p, record + size_t(i) * 16, 16);
        for (int32_t c = 0; c < (grey ? 1 : 3); ++c) out[c] = p[c];
        if (alpha >= 0) out[alpha] = p[3];
        std::memcpy(row + at * 4, out, size_t(channels) * 4);
        break;
      }
    }
  }
}

// Level 0 of the record row by row, a tile's width at a time: `step` gets
// the address of the run of pixels at (x, y) in the record.
template <typename Step>
void ForEachRecordRun(const ImageRecord* image, Step step) {
  for (int32_t y = 0; y < image->levelHeight[0]; ++y) {
    for (int32_t x = 0; x < image->levelWidth[0]; x += kTileSize) {
      const int32_t count = image->levelWidth[0] - x < kTileSize ? image->levelWidth[0] - x : kTileSize;
      step(PixelAddress(image, 0, x, y), x, y, count);
    }
  }
}

void ShowRowProgress(void* /*listener*/, const ExportProgress* /*progress*/, int32_t rowsDone, int32_t rows) {
  ShowProgress(rowsDone, rows);
}

// Renders the current settings at the backdrop's size, in the run's place:
// the render is a job of its own (RenderExportJob), so the settings and the
// globals' job are left as they were.
void RenderAtOwnSize(GlobalsRecord* globals, void* context) {
  auto* job = static_cast<SizedRender*>(context);
  const ImageFile& backdrop = *job->backdrop;
  WorkRecord* work = globals->workRecord;
  if (work == nullptr) {
    job->failed = true;
    return;
  }
  const ExportContext exportContext = ExportContextOf(globals);
  exportContext.progress->layerTotal = 1;
  exportContext.progress->layersDone = 0;
  ImageRecord image;
  InitImageRecord(&image, &globals->renderer.imageOwner, &work->filterTables);
  // The output's record holds the document's kind of pixel, so that the
  // compositor writes it as it writes the document.
  if (!CreateImage(&image, backdrop.width, backdrop.height, SourcePixelMode(globals->filterRecord), FetchClamp)) {
    job->failed = job->outOfMemory = true;
  } else {
    ForEachRecordRun(&image, [&](uint8_t* run, int32_t x, int32_t y, int32_t count) {
      FileRunToRecord(backdrop, x, y, count, run);
    });
    RenderJob render;
    MakeExportJob(&exportContext, &image, &render);
    // A document without transparency is drawn flat, as its own render
    // draws it: no pixel is left transparent, gaps take the backdrop.
    if (!HasAlpha(backdrop)) render.settings.keepTransparency = render.settings.transparentGaps = 0;
    SetExportProgressListener(ShowRowProgress, nullptr);
    uint8_t cancel = 0;
    const int16_t result = RenderExportJob(&exportContext, &render, &cancel);
    SetExportProgressListener(nullptr, nullptr);
    exportContext.progress->layersDone = 1;
    job->cancelled = cancel != 0;
    job->failed = result != kExportDone;
    job->outOfMemory = result == kExportNoMemory;
    if (!job->cancelled && !job->failed) {
      job->result.width = backdrop.width;
      job->result.height = backdrop.height;
      job->result.channels = backdrop.channels;
      job->result.bitsPerChannel = backdrop.bitsPerChannel;
      // No exception may leave the filter's render: a failed allocation is
      // told as a failure.
      try {
        job->result.pixels.resize(size_t(RowBytes(backdrop)) * size_t(backdrop.height));
      } catch (const std::bad_alloc&) {
        job->failed = job->outOfMemory = true;
      }
    }
    if (!job->cancelled && !job->failed) {
      ForEachRecordRun(&image, [&](const uint8_t* run, int32_t x, int32_t y, int32_t count) {
        RecordRunToFile(run, x, y, count, &job->result);
      });
      job->rendered = true;
    }
  }
  FreeImageRecord(&image);
}

}  // namespace

bool RenderImageAtSize(ImageFile* document, const FilterRunSettings& settings, SizedRender* sized,
                       FilterRunOutcome* outcome) {
  FilterJob job;
  job.run = RenderAtOwnSize;
  job.context = sized;
  job.renderWidth = sized->backdrop->width;
  job.renderHeight = sized->backdrop->height;
  job.keepsNothing = true;
  return RunFilterJobOnImage(document, settings, job, outcome);
}
