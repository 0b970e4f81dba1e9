/*
 * Writes a solid as an OBJ, a binary STL and an MTL file, with a JPEG texture of its net, as one
 * set of files that is committed together or discarded. ExportPolyhedronGeometry first builds the
 * solid's net without tabs to check that it has triangles. It then renders a face-texture job into
 * the JPEG through RunTextureExportJob, rebuilds the net, and writes the three geometry files
 * through WriteGeometryFilesInto. Every writer walks the render triangles of the renderer's
 * outputMesh through TriangleCorners, so the OBJ normals, the OBJ face lines and the STL triangle
 * count all keep the same triangles. BuildGeometryNames derives the sibling paths from the chosen
 * OBJ path.
 */
#include "export/geometry_export.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "export/brick_exports.h"
#include "export/export_context.h"
#include "export/export_files.h"
#include "export/export_passes.h"
#include "export/export_plan.h"
#include "export/metadata_blocks.h"
#include "export/text_output.h"
#include "host/parameter_block.h"
#include "host/text_utils.h"
#include "image/hole_filling.h"
#include "image/image_record.h"
#include "nets/mesh_pools.h"
#include "nets/poly_mesh.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "render/render_job.h"
#include "render/renderer.h"
#include "settings/jpeg_memory.h"

namespace {

constexpr char kHeaderLine[] = "# Exported from Orbalix 2 ";

// The solid vertex and the net point of each corner of an unflagged render
// triangle; false for corner, tab and merged triangles and for a triangle
// whose corners do not resolve.
bool TriangleCorners(const PolyMesh* mesh, int32_t t, int32_t vertex[3], int32_t netPoint[3]) {
  const RenderTriangle& tri = mesh->renderTriangles[t];
  if (tri.extraTriangle != 0) return false;
  // Each corner goes from the render triangle to a face and a corner position, then to the piece
  // whose edge names the solid vertex. Any lookup that fails or falls outside the tables drops the
  // whole triangle, so every caller keeps the same set.
  for (int32_t c = 0; c < 3; ++c) {
    int32_t face = -1, position = -1, piece = -1, edge = -1;
    TriangleFaceCorner(mesh, t, c, &face, &position);
    if (face < 0 || position < 0) return false;
    FacePieceAndEdge(face, position, &piece, &edge, mesh);
    if (piece < 0 || piece >= kMaxMeshFaces || edge < 0 || edge >= kMaxFaceCorners) return false;
    vertex[c] = mesh->faces[piece].vertex[edge];
    netPoint[c] = mesh->faces[face].netPoint[position];
    if (vertex[c] < 0 || vertex[c] >= kMaxMeshVertices || netPoint[c] < 0 || netPoint[c] >= kMaxRenderPoints)
      return false;
  }
  return true;
}

// Caps the walk at the table's size, so a count beyond it never reads past renderTriangles.
int32_t TriangleLimit(const PolyMesh* mesh) {
  return mesh->renderTriangleCount < kMaxMeshTriangles ? mesh->renderTriangleCount : kMaxMeshTriangles;
}

// (b - a) x (c - b), normalised; zero for a degenerate triangle.
void TriangleNormal(const float a[3], const float b[3], const float c[3], float n[3]) {
  // (b - a) x (c - b) equals (b - a) x (c - a). For a=(0,0,0), b=(1,0,0), c=(1,1,0): u=(1,0,0),
  // v=(0,1,0), n=(0,0,1).
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero length gives a zero normal rather than a division by zero.
  for (int32_t k = 0; k < 3; ++k) n[k] = length > 0 ? n[k] / length : 0.0f;
}

void WriteTriple(TextOutput* out, const char* prefix, const float v[3]) {
  WriteText(out, prefix);
  for (int32_t k = 0; k < 3; ++k) {
    if (k > 0) WriteText(out, " ");
    WriteNumberText(out, v[k]);
  }
  WriteText(out, "\n");
}

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutLe32(TextOutput* out, uint32_t value) {
  const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  WriteTextBytes(out, bytes, 4);
}

// memcpy carries the float's bit pattern into the integer without converting its value.
void PutFloatLe(TextOutput* out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutLe32(out, bits);
}

// True only when the mesh has vertex data and at least one triangle passes TriangleCorners.
bool HasGeometry(const PolyMesh* mesh) {
  return mesh != nullptr && mesh->vertices != nullptr && ExportedTriangleCount(mesh) > 0;
}

// Hands the mesh and the safe base name to the callbacks that WriteExportTextFile calls.
struct NamedWrite {
  const PolyMesh* mesh;
  const char* base;
};

void ObjInto(void* context, TextOutput* out) {
  auto* w = static_cast<NamedWrite*>(context);
  WriteObjText(w->mesh, w->base, out);
}
void StlInto(void* context, TextOutput* out) { WriteStlBytes(static_cast<NamedWrite*>(context)->mesh, out); }
void MtlInto(void* context, TextOutput* out) { WriteMtlText(static_cast<NamedWrite*>(context)->base, out); }

// Rebuilds the renderer's outputMesh at scale 1, without tabs and at full quality, replacing
// whatever the last render left there.
void BuildGeometryNet(const ExportContext* context, int32_t output) {
  BuildNetForOutput(output, &context->renderer->tables->outputMesh, 1.0f, 0.0f, 0, 0.0f, kBuildNoTabs,
                    RenderBufferProcs(context->renderer), true);
}

}  // namespace

// Fails on a null or empty path, one longer than kMaxPathLength, an empty base name, or a sibling
// path that would be too long; names is zeroed first in every case. obj keeps the path unchanged.
bool BuildGeometryNames(const char* objPath, GeometryNames* names) {
  std::memset(names, 0, sizeof *names);
  if (objPath == nullptr) return false;
  const size_t length = std::strlen(objPath);
  if (length == 0 || length > size_t(kMaxPathLength)) return false;
  std::memcpy(names->obj, objPath, length + 1);
  // The folder keeps its text; only the base name is made safe, so every
  // sibling stays in the chosen folder.
  size_t nameStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (objPath[i] == '/' || objPath[i] == '\\') nameStart = i + 1;
  }
  const char* name = objPath + nameStart;
  const char* dot = std::strrchr(name, '.');
  // A leading dot does not count as an extension: for "dir/.obj" the base is ".obj", four
  // characters. For "dir/" the base is empty and the call fails.
  const size_t baseLength = dot != nullptr && dot != name ? size_t(dot - name) : std::strlen(name);
  if (baseLength == 0) return false;
  std::memcpy(names->safeBase, name, baseLength);
  names->safeBase[baseLength] = 0;
  MakeSafeFileName(names->safeBase);
  struct Sibling {
    char* out;
    const char* extension;
  };
  // For "dir/a.obj", with a name that needs no change, this writes "dir/a.mtl", "dir/a.stl" and
  // "dir/a.jpg".
  for (const Sibling s : {Sibling{names->mtl, ".mtl"}, Sibling{names->stl, ".stl"}, Sibling{names->jpg, ".jpg"}}) {
    if (nameStart + baseLength + std::strlen(s.extension) > size_t(kMaxPathLength)) return false;
    std::memcpy(s.out, objPath, nameStart);
    std::memcpy(s.out + nameStart, names->safeBase, baseLength);
    std::memcpy(s.out + nameStart + baseLength, s.extension, std::strlen(s.extension) + 1);
  }
  return true;
}

// A nonzero attachOption mirrors x, otherwise y is turned over: (1,2,3) becomes (-1,2,3) or
// (1,-2,3). z is kept.
void ExportedVertex(const PolyMesh* mesh, int32_t i, float out[3]) {
  double x = 0, y = 0, z = 0;
  GetMeshVertex(i, mesh, &x, &y, &z);
  if (mesh->attachOption != 0) {
    out[0] = float(-x);
    out[1] = float(y);
  } else {
    out[0] = float(x);
    out[1] = float(-y);
  }
  out[2] = float(z);
}

// The STL header takes its count from here, so it matches the number of records that WriteStlBytes
// writes.
int32_t ExportedTriangleCount(const PolyMesh* mesh) {
  if (mesh == nullptr) return 0;
  int32_t count = 0;
  int32_t vertex[3], netPoint[3];
  for (int32_t t = 0; t < TriangleLimit(mesh); ++t) count += TriangleCorners(mesh, t, vertex, netPoint) ? 1 : 0;
  return count;
}

// Writes the header, the mtllib line, one v line per vertex index up to MaxFaceVertexIndex, one vn
// per kept triangle, one vt per net point, then the face lines. A null mesh gets a single error
// comment.
void WriteObjText(const PolyMesh* mesh, const char* safeBase, TextOutput* out) {
  if (mesh == nullptr) {
    WriteText(out, "# error: polyhedron data is missing\n");
    return;
  }
  char date[128];
  FormatExportDate(date, sizeof date);
  WriteText(out, kHeaderLine);
  WriteText(out, kMakerWebAddress);
  WriteText(out, "\n# ");
  WriteText(out, date);
  WriteText(out, "\n\nmtllib ");
  WriteText(out, safeBase);
  WriteText(out, ".mtl\n\ng OrbalixPolyhedron\n\n");
  const int32_t lastVertex = MaxFaceVertexIndex(mesh);
  for (int32_t i = 0; i <= lastVertex; ++i) {
    float v[3];
    ExportedVertex(mesh, i, v);
    WriteTriple(out, "v ", v);
  }
  WriteText(out, "\n");
  int32_t vertex[3], netPoint[3];
  for (int32_t t = 0; t < TriangleLimit(mesh); ++t) {
    if (!TriangleCorners(mesh, t, vertex, netPoint)) continue;
    // The normal of the corners in the order the face line names them, in
    // the coordinates of the "v" lines.
    float p[3][3], n[3];
    // p[0] is vertex[2], the same reversed order the face line uses, so the normal follows the
    // face's winding.
    for (int32_t c = 0; c < 3; ++c) ExportedVertex(mesh, vertex[2 - c], p[c]);
    TriangleNormal(p[0], p[1], p[2], n);
    WriteTriple(out, "vn ", n);
  }
  WriteText(out, "\n");
  const int32_t lastPoint = MaxNetPointIndex(mesh);
  for (int32_t i = 0; i <= lastPoint && i < kMaxRenderPoints; ++i) {
    WriteText(out, "vt ");
    WriteNumberText(out, mesh->renderPoints[i].x);
    WriteText(out, " ");
    // The net's y is turned over: 0.25 becomes 0.75.
    WriteNumberText(out, 1.0f - mesh->renderPoints[i].y);
    WriteText(out, "\n");
  }
  WriteText(out, "\nusemtl ");
  WriteText(out, safeBase);
  WriteText(out, "_material\n\n");
  // number counts kept triangles in the same order as the vn loop, so the nth face line uses the
  // nth normal.
  int32_t number = 0;
  for (int32_t t = 0; t < TriangleLimit(mesh); ++t) {
    if (!TriangleCorners(mesh, t, vertex, netPoint)) continue;
    ++number;
    WriteText(out, "f ");
    for (int32_t c = 2; c >= 0; --c) {
      // OBJ indices start at 1. The third kept triangle with vertex 4 and net point 7 writes
      // "5/8/3".
      WriteFormatted(out, "%d/%d/%d", int(vertex[c] + 1), int(netPoint[c] + 1), int(number));
      if (c > 0) WriteText(out, " ");
    }
    WriteText(out, "\n");
  }
  WriteText(out, "\n");
}

// Defines the material <base>_material that the OBJ's usemtl line names, with map_Kd pointing at
// the <base>.jpg written beside it.
void WriteMtlText(const char* safeBase, TextOutput* out) {
  WriteText(out, kHeaderLine);
  WriteText(out, kMakerWebAddress);
  WriteText(out, "\n#\n\nnewmtl ");
  WriteText(out, safeBase);
  WriteText(out, "_material\nd 1.00000\nillum 2\nKd 1.0 1.0 1.0\nKa 1.0 1.0 1.0\nKs 0.5 0.5 0.9\nKe 0.0 0.0 0.0\nmap_Kd ");
  WriteText(out, safeBase);
  WriteText(out, ".jpg\n");
}

// Writes a zero 80-byte header, a 32-bit triangle count, then per triangle a normal, three corners
// and a 2-byte field. A null mesh writes nothing, not even the header.
void WriteStlBytes(const PolyMesh* mesh, TextOutput* out) {
  if (mesh == nullptr) return;
  const int32_t lastVertex = MaxFaceVertexIndex(mesh);
  float minimum[3] = {0, 0, 0};
  for (int32_t i = 0; i <= lastVertex; ++i) {
    float v[3];
    ExportedVertex(mesh, i, v);
    // The first vertex sets the minimum, so the starting zeros only remain when there are no
    // vertices. With a least x of -0.5, a vertex at x -0.5 is written at 0.
    for (int32_t k = 0; k < 3; ++k) minimum[k] = i == 0 || v[k] < minimum[k] ? v[k] : minimum[k];
  }
  const char header[80] = {};
  WriteTextBytes(out, header, sizeof header);
  PutLe32(out, uint32_t(ExportedTriangleCount(mesh)));
  int32_t vertex[3], netPoint[3];
  for (int32_t t = 0; t < TriangleLimit(mesh); ++t) {
    if (!TriangleCorners(mesh, t, vertex, netPoint)) continue;
    float q[3][3], n[3];
    for (int32_t c = 0; c < 3; ++c) {
      ExportedVertex(mesh, vertex[2 - c], q[c]);
      for (int32_t k = 0; k < 3; ++k) q[c][k] -= minimum[k];
    }
    TriangleNormal(q[0], q[1], q[2], n);
    for (float value : n) PutFloatLe(out, value);
    for (auto& corner : q)
      for (float value : corner) PutFloatLe(out, value);
    // The attribute field of each record is zero.
    WriteTextBytes(out, "\0\0", 2);
  }
}

// Writes obj, then stl, then mtl, stopping at the first result other than kExportDone.
int16_t WriteGeometryFilesInto(ExportFileSet* set, const PolyMesh* mesh, const GeometryNames* names) {
  NamedWrite write = {mesh, names->safeBase};
  int16_t result = WriteExportTextFile(set, names->obj, ObjInto, &write);
  if (result == kExportDone) result = WriteExportTextFile(set, names->stl, StlInto, &write);
  if (result == kExportDone) result = WriteExportTextFile(set, names->mtl, MtlInto, &write);
  return result;
}

// Uses a file set of its own: the files are committed only if all three succeed, and discarded
// otherwise.
int16_t WriteGeometryFiles(const PolyMesh* mesh, const GeometryNames* names) {
  ExportFileSet set;
  InitExportFileSet(&set, true);
  const int16_t result = WriteGeometryFilesInto(&set, mesh, names);
  if (result == kExportDone) return CommitExportFiles(&set);
  DiscardExportFiles(&set);
  return result;
}

// Plans from the context's settings, checks the size against the JPEG limits, renders into an
// RGBA8 image and saves it as a JPEG in the set. Progress counts a single layer, and the image is
// freed on every path.
int16_t RunTextureExportJob(const ExportContext* context, const char* path, uint8_t* cancel, ExportFileSet* set) {
  Renderer* renderer = context->renderer;
  if (renderer->tables == nullptr) return kExportNoMemory;
  const int32_t exportKind = context->settings.block->exportKind;
  ExportPlan plan;
  PlanExport(context, context->settings.block, &plan);
  context->progress->layerTotal = 1;
  context->progress->layersDone = 0;
  int16_t result = kExportDone;
  // A zero or negative side gives kExportBadSize before any image is made.
  if (plan.width < 1 || plan.height < 1) result = kExportBadSize;
  if (result == kExportDone && (plan.width > kJpegMaxSide || plan.height > kJpegMaxSide ||
                                int64_t(plan.width) * plan.height > kJpegMaxPixels))
    result = kExportJpegTooLarge;
  ImageRecord image;
  InitImageRecord(&image, &renderer->imageOwner, &renderer->tables->filterTables);
  if (result == kExportDone && !CreateImage(&image, plan.width, plan.height, PixelRgba8, FetchClamp))
    result = kExportNoMemory;
  FileHandle file = kNoFile;
  if (result == kExportDone) result = OpenExportFile(set, path, &file);
  if (result == kExportDone) {
    const bool texture = exportKind == ExportFaceTextures;
    RenderJob job;
    MakeExportJob(context, &image, &job);
    // A texture keeps where the sphere has no source transparent, and fills
    // it from its neighbours.
    if (texture) job.settings.keepTransparency = 1;
    result = RenderExportJob(context, &job, cancel);
    // Runs after the render whatever its result; the JPEG is written only if the render returned
    // kExportDone.
    if (texture) FillTransparentHoles(&image);
    context->progress->layersDone = 1;
    if (result == kExportDone) result = SaveImageAsJpegFile(RenderDocument(renderer), &image, file, exportKind, false);
    // The file is kept only when the save succeeded. A close failure is reported only if nothing
    // failed before it.
    const int16_t closed = CloseExportFile(set, file, result == kExportDone);
    if (result == kExportDone) result = closed;
  }
  FreeImageRecord(&image);
  return result;
}

int16_t ExportPolyhedronGeometry(const ExportContext* context, const FileSpec* objFile, uint8_t* cancel,
                                 bool discardWhenCancelled) {
  if (context == nullptr || context->renderer->tables == nullptr || objFile == nullptr) return kExportNoMemory;
  GeometryNames names;
  if (!BuildGeometryNames(objFile->path, &names)) return kExportPathTooLong;
  // The texture is the solid's own net without tabs, on a copy of the
  // settings.
  ParameterBlock settings = *context->settings.block;
  settings.tabs = 0;
  // The texture's settings copy has no tabs and the output that SolidExportOutput gives; the
  // caller's block is not changed.
  settings.outputProjection = SolidExportOutput(settings.outputProjection);
  settings.exportKind = ExportFaceTextures;
  // A copy of the context that points at the changed settings, so the texture job plans and
  // renders a face texture.
  ExportContext texture = *context;
  texture.settings.block = &settings;
  const int32_t netOutput = settings.outputProjection;
  const PolyMesh* mesh = &context->renderer->tables->outputMesh;

  int16_t result = kExportDone;
  if (!IsNetOfSolid(netOutput)) result = kExportKindUnavailable;
  if (result == kExportDone) {
    // The net is built here only to find out whether it has triangles before any file is opened.
    BuildGeometryNet(context, netOutput);
    if (!HasGeometry(mesh)) result = kExportKindUnavailable;
  }
  // The texture and the three geometry files are one export: committed
  // together, or none of them.
  auto files = std::make_unique<ExportFileSet>();
  InitExportFileSet(files.get(), discardWhenCancelled);
  if (result == kExportDone) {
    result = RunTextureExportJob(&texture, names.jpg, cancel, files.get());
    // A render that was cancelled still returns kExportDone; with discardWhenCancelled set, a
    // raised cancel byte turns that into kExportCancelled, which discards the set.
    if (result == kExportDone && discardWhenCancelled && cancel != nullptr && *cancel != 0) result = kExportCancelled;
  }
  if (result == kExportDone) {
    // The texture's render built the net for its picture; the geometry
    // takes it as the export builds it.
    BuildGeometryNet(context, netOutput);
    // Without geometry the OBJ gets only its error line and the STL stays empty.
    result = WriteGeometryFilesInto(files.get(), HasGeometry(mesh) ? mesh : nullptr, &names);
  }
  if (result == kExportDone) {
    result = CommitExportFiles(files.get());
  } else {
    DiscardExportFiles(files.get());
  }
  return result;
}
