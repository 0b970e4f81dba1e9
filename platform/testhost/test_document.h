// The suite's documents: the host's document (platform/host/host_document.h)
// made to a shape, filled with a pattern and read sample by sample.
#pragma once

#include <cstdint>

#include "platform/host/host_document.h"

using TestDocument = HostDocument;

// Channel values are given and answered in the document's own units:
// 0..255 at 8 bits, 0..32768 at 16 bits, 0..1 at 32 bits.
TestDocument MakeTestDocument(int32_t width, int32_t height, int16_t colourPlanes, int32_t depth,
                              bool hasTransparency);
double DocumentFullScale(const TestDocument& doc);
double GetDocumentSample(const TestDocument& doc, int32_t x, int32_t y, int16_t plane);
void SetDocumentSample(TestDocument& doc, int32_t x, int32_t y, int16_t plane, double value);

// A selection mask of the whole document, every byte `value`.
void AddDocumentMask(TestDocument& doc, uint8_t value);
void SetDocumentFilterRect(TestDocument& doc, int16_t left, int16_t top, int16_t right, int16_t bottom);

// A deterministic pattern that differs in every pixel and every plane (a
// distinct value per position at 16 and 32 bits, a hash at 8 bits).
void FillDocumentPattern(TestDocument& doc, uint32_t seed);
double DocumentPatternValue(const TestDocument& doc, int32_t x, int32_t y, int16_t plane, uint32_t seed);
