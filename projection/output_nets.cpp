/*
 * Reads an output's net columns from its entry in the table of outputs to answer what kind of net
 * it draws, and to build or measure that net by turning the columns into a descriptor passed to
 * the net builders. No state is kept between calls.
 */
#include "projection/output_nets.h"

#include "nets/net_table.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"

void NetDescriptorForOutput(int32_t output, NetDescriptor* descriptor) {
  *descriptor = DescriptorOf(OutputEntryFor(output).net);
}

bool IsNetOutput(int32_t output) { return OutputDrawnOnNet(output); }

bool IsNetOfSolid(int32_t output) {
  const NetColumns& net = OutputEntryFor(output).net;
  // Net -1 means no net, and an output whose shape carries its own net is not counted as a solid's
  // net either.
  if (net.net == -1 || OutputShapeHasNet(output)) return false;
  // Only a net built from its own parameters as a flat layout or tetra tile lies flat; any other
  // source or build mode folds into a solid.
  const bool laidFlat =
      net.source == kNetOwnParameters && (net.buildMode == kBuildFlatLayout || net.buildMode == kBuildTetraTile);
  return !laidFlat;
}

bool IsSphericonOutput(int32_t output) { return IsSphericonNet(OutputEntryFor(output).net.net); }

bool IsCurveNetOutput(int32_t output) { return NetEntryFor(OutputEntryFor(output).net.net).model == kModelCurveNet; }

void BuildNetForOutput(int32_t output, PolyMesh* mesh, float aspect, float tabWidth, int32_t fitMode, float angle,
                       int32_t mode, const BufferProcs* bufferProcs, bool fullQuality) {
  NetDescriptor descriptor;
  NetDescriptorForOutput(output, &descriptor);
  BuildDescribedNet(descriptor, mesh, aspect, tabWidth, fitMode, angle, mode, bufferProcs, fullQuality);
}

float BuildExportNet(FaceExportTables* tables, int32_t output, int32_t faceCount, const BufferProcs* bufferProcs,
                     PolyMesh* mesh, float tabWidth, bool fullQuality, const ExportNetStop* stop, bool* stopped) {
  NetDescriptor descriptor;
  NetDescriptorForOutput(output, &descriptor);
  return MeasureExportNet(tables, descriptor, faceCount, bufferProcs, mesh, tabWidth, fullQuality, stop, stopped);
}
