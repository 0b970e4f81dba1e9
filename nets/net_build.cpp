/*
 * Builds a net in two stages that BuildNet runs in order. BuildNetShape makes the model
 * (catalogue, solid, layout, generated or curve-built), unfolds it and chooses the tab edges.
 * LayOutNet then places the render points turned by an angle, triangulates the faces, adds tabs or
 * a nested net, fits the result and fills the derived data. Both stages share one PolyMesh record,
 * and the layout stage reads what the shape stage left there. MeasureExportNet builds the shape
 * once and repeats only the layout from a snapshot of the record, to find each face's narrowest
 * orientation.
 */
#include "nets/net_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/vector.h"
#include "host/host_memory.h"
#include "nets/catalogue_plain_layouts.h"
#include "nets/lobed_net_placement.h"
#include "nets/mesh_adjacency.h"
#include "nets/mesh_pools.h"
#include "nets/mesh_triangles.h"
#include "nets/net_catalogue.h"
#include "nets/net_layout.h"
#include "nets/net_table.h"

namespace {

// Clamps n to [0, limit]: Clamp(-1, 8) is 0 and Clamp(12, 8) is 8.
int32_t Clamp(int32_t n, int32_t limit) { return n < 0 ? 0 : (n > limit ? limit : n); }

// (x a b, y a, z) of a vertex: the signs of the record's turn and mirror.
Vec3 SignedVertex(const PolyMesh* mesh, int32_t v) {
  const double a = mesh->turnHalf ? -1 : 1;
  const double b = mesh->mirrorX ? -1 : 1;
  const Vec3 p = GetMeshVertexCopy(v, mesh);
  return Vec3{p.x * a * b, p.y * a, p.z};
}

// Rotates each net point by angle as (x cos - y sin, x sin + y cos), so a quarter turn takes (1,
// 0) to (0, 1). It also gives the point its signed model vertex, taken from the flat vertex map or
// from the piece and edge that the net corner comes from. A point shared by several faces is
// written once per face, and the last write wins. A point with no vertex keeps its previous d0,
// d1, d2.
void SetRenderPoints(PolyMesh* mesh, int32_t mode, float angle) {
  ForgetTriangleGrid(mesh);
  const float c = std::cos(angle), s = std::sin(angle);
  const bool byMap = mesh->flatVertexMap != nullptr || mode == kBuildFlatLayout || mode == kBuildTetraTile;
  const int32_t faces = Clamp(mesh->netFaceCount, kMaxMeshFaces);
  for (int32_t f = 0; f < faces; ++f) {
    const int32_t n = NetCornerCount(mesh, f);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t p = mesh->faces[f].netPoint[k];
      if (p < 0 || p >= kMaxRenderPoints) continue;
      double x, y;
      GetNetPointXY(p, mesh, &x, &y);
      RenderPoint& r = mesh->renderPoints[p];
      r.x = float(x) * c - float(y) * s;
      r.y = float(x) * s + float(y) * c;
      int32_t v = -1;
      if (byMap) {
        v = mesh->flatVertexMap != nullptr ? mesh->flatVertexMap[p] : -1;
      } else {
        int32_t piece, edge;
        FacePieceAndEdge(f, k, &piece, &edge, mesh);
        // A corner whose piece or edge is out of range keeps its new x, y but gets no vertex
        // direction.
        if (piece < 0 || piece >= kMaxMeshFaces || edge < 0) continue;
        v = mesh->faces[piece].vertex[edge];
      }
      if (v < 0) continue;
      const Vec3 d = SignedVertex(mesh, v);
      r.d0 = float(d.x);
      r.d1 = float(d.y);
      r.d2 = float(d.z);
    }
  }
}

// Recomputes each fold step's direction and plane from signed vertices, so both follow the
// record's current turn and mirror.
void SetFoldSteps(PolyMesh* mesh) {
  const int32_t count = Clamp(mesh->foldStepCount, kMaxFoldSteps + 1);
  for (int32_t i = 0; i < count; ++i) {
    FoldStep& step = mesh->foldSteps[i];
    step.direction = SignedVertex(mesh, step.vertex);
    MakePlaneThroughPointsCopy(SignedVertex(mesh, step.planeVertices[0]), SignedVertex(mesh, step.planeVertices[1]),
                               SignedVertex(mesh, step.planeVertices[2]), &step.plane);
  }
}

// Builds the net named by nestedNet in a temporary zeroed record with the same aspect and tab
// width, merges it into mesh, and frees the temporary record. If the allocation fails, nothing is
// merged.
void BuildNestedNet(PolyMesh* mesh, int32_t mode, float angle, const BufferProcs* bufferProcs, bool fullQuality) {
  BufferId slot{};
  void* block = AllocBuffer(int64_t(sizeof(PolyMesh)), &slot, bufferProcs);
  if (block == nullptr) return;
  std::memset(block, 0, sizeof(PolyMesh));
  auto* nested = static_cast<PolyMesh*>(block);
  ResetPolyMesh(nested);
  FitNetToOutput(nested, mesh->aspect, mesh->tabWidth);
  // A nested net never names itself again.
  if (mesh->nestedNet != mesh->netNumber) {
    BuildNet(nested, mesh->nestedNet, mode, kFitKeep, angle, bufferProcs, fullQuality);
    MergeNestedNet(mesh, nested);
  }
  FreeMeshTables(nested, bufferProcs);
  FreeBuffer(&block, &slot, bufferProcs);
}

// NetPointVertex of every net point in one pass over the faces: the first
// net face that holds a point names its vertex.
void FillNetPointVertices(PolyMesh* mesh) {
  // Every entry starts at -1, so a point held by no face, or not marked used, keeps -1.
  for (int32_t i = 0; i < kMaxNetPoints; ++i) mesh->netPointVertex[i] = -1;
  static_assert(kMaxNetPoints <= 4096, "seen marks below");
  // A point counts as seen the first time any face holds it, even when it is unused. Later faces
  // never name its vertex.
  uint8_t seen[kMaxNetPoints] = {};
  const int32_t faces = Clamp(mesh->netFaceCount, kMaxMeshFaces);
  for (int32_t f = 0; f < faces; ++f) {
    const int32_t n = NetCornerCount(mesh, f);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t p = mesh->faces[f].netPoint[k];
      if (p < 0 || p >= kMaxNetPoints || seen[p]) continue;
      seen[p] = 1;
      if (!mesh->netPointUsed[p]) continue;
      int32_t piece, edge;
      FacePieceAndEdge(f, k, &piece, &edge, mesh);
      if (piece >= 0 && piece < kMaxMeshFaces && edge >= 0 && edge < SolidCornerCount(mesh, piece)) {
        mesh->netPointVertex[p] = mesh->faces[piece].vertex[edge];
      }
    }
  }
}

// Without a valid centre face, it picks the face with the most solid corners, the first one on
// ties. In the flat modes the view centre is fixed and the face centres are left alone. Otherwise
// the view centre is the mean of the centre face's vertices, and each face centre is the
// normalised sum of its own vertices.
void SetCentres(PolyMesh* mesh, int32_t mode) {
  const int32_t faces = Clamp(mesh->faceCount, kMaxMeshFaces);
  int32_t centre = mesh->centreFace;
  if (centre < 0 || centre >= faces) {
    centre = 0;
    int32_t most = -1;
    for (int32_t f = 0; f < faces; ++f) {
      if (SolidCornerCount(mesh, f) > most) {
        most = SolidCornerCount(mesh, f);
        centre = f;
      }
    }
  }
  if (mode == kBuildFlatLayout || mode == kBuildTetraTile) {
    mesh->viewCentre = Vec3{0, 0, -1};
    return;
  }
  Vec3 mean{0, 0, 0};
  const int32_t n = SolidCornerCount(mesh, centre);
  for (int32_t k = 0; k < n; ++k) {
    const Vec3 v = SignedVertex(mesh, mesh->faces[centre].vertex[k]);
    mean.x += v.x;
    mean.y += v.y;
    mean.z += v.z;
  }
  if (n > 0) mean = Vec3{mean.x / n, mean.y / n, mean.z / n};
  mesh->viewCentre = mean;
  for (int32_t f = 0; f < faces; ++f) {
    Vec3 c{0, 0, 0};
    const int32_t m = SolidCornerCount(mesh, f);
    for (int32_t k = 0; k < m; ++k) {
      const Vec3 v = SignedVertex(mesh, mesh->faces[f].vertex[k]);
      c.x += v.x;
      c.y += v.y;
      c.z += v.z;
    }
    NormalizeVec3d(&c);
    mesh->faces[f].centre = c;
  }
}

}  // namespace

bool IsSphericonNet(int32_t net) { return NetEntryFor(net).model == kModelSphericon; }

// --- the model ---------------------------------------------------------------------------

void LoadCatalogueNet(PolyMesh* mesh, const CatalogueNet& entry, const BufferProcs* bufferProcs) {
  // Points the record at the catalogue entry's tables without copying them; tablesOwned = 0
  // records that they are borrowed. The face lists are read into every corner slot. The highest
  // point and vertex index over all slots, plus one and clamped, give the counts, and every point
  // up to that highest index is marked used.
  InitPolyMesh(mesh, bufferProcs);
  mesh->netPoints = entry.netPoints;
  mesh->vertices = entry.vertices;
  mesh->faceNetPointLists = entry.netPointLists;
  mesh->faceVertexLists = entry.vertexLists;
  mesh->flatVertexMap = entry.flatVertexMap;
  mesh->regionTable = entry.regionTable;
  mesh->modelReady = 1;
  mesh->netFinished = 1;
  mesh->tablesOwned = 0;
  const int32_t faces = Clamp(entry.faceCount, kMaxMeshFaces);
  mesh->faceCount = faces;
  int32_t highestPoint = -1, highestVertex = -1;
  for (int32_t f = 0; f < faces; ++f) {
    MeshFace& face = mesh->faces[f];
    int32_t indices[kMaxFaceCorners];
    face.netPointCount = ReadFaceList(f, entry.netPointLists, entry.netPointListLength, indices);
    for (int32_t k = 0; k < kMaxFaceCorners; ++k) {
      face.netPoint[k] = indices[k];
      if (indices[k] > highestPoint) highestPoint = indices[k];
    }
    face.vertexCount = ReadFaceList(f, entry.vertexLists, entry.vertexListLength, indices);
    for (int32_t k = 0; k < kMaxFaceCorners; ++k) {
      face.vertex[k] = indices[k];
      if (indices[k] > highestVertex) highestVertex = indices[k];
    }
  }
  mesh->netFaceCount = faces;
  const int32_t points = Clamp(highestPoint + 1, kMaxNetPoints);
  for (int32_t i = 0; i < points; ++i) mesh->netPointUsed[i] = 1;
  mesh->renderPointCount = points;
  mesh->netPointTotal = points;
  mesh->vertexCount = Clamp(highestVertex + 1, kMaxMeshVertices);
}

// Sets up the record's flags before a generated model fills in its faces. The half turn is on by
// default and off only for the rind with no strip.
void BeginGeneratedNet(PolyMesh* mesh, int32_t net, const BufferProcs* bufferProcs) {
  const NetModel model = NetEntryFor(net).model;
  InitPolyMesh(mesh, bufferProcs);
  mesh->faceMapStyle = 1;
  mesh->flatVertexMap = nullptr;
  mesh->faceCount = 0;
  mesh->mirrorX = 0;
  mesh->turnHalf = 1;
  mesh->generatedNet = 1;
  mesh->modelReady = 0;
  mesh->netFinished = 0;
  // Only the thirtysphere and the geodesics are tested for overlaps; the
  // tattoos and the rind with no strip blend their corners as positions on
  // the map.
  mesh->skipOverlapTest = (model == kModelThirtysphere || model == kModelGeodesic) ? 0 : 1;
  if (model == kModelTattoo || model == kModelRindZero) {
    mesh->equirectCorners = 1;
    mesh->regionFromNetGroup = 1;
    mesh->edgeOption = 1;
  }
  if (model == kModelRindZero) mesh->turnHalf = 0;
}

// Finishes a generated net. Small pieces are merged only when there are at least two groups and
// merging is on. The point counts then come from the highest used net point.
void EndGeneratedNet(PolyMesh* mesh) {
  mesh->modelReady = 1;
  FinishNet(mesh);
  if (mesh->maxNetGroup >= 2 && mesh->pieceMerge) MergeSmallPieces(mesh);
  const int32_t points = Clamp(HighestUsedNetPoint(mesh) + 1, kMaxNetPoints);
  mesh->renderPointCount = points;
  mesh->netPointTotal = points;
}

// Dispatches on the catalogue model. A layout model falls back to the flat layout when the plain
// one fails. A generated or curve-built model is finished only when its builder succeeds, so on
// failure modelReady stays 0. The net number is written again after the build, so the record names
// the requested net whatever the builders left.
void BuildNetModel(PolyMesh* mesh, int32_t net, const BufferProcs* bufferProcs, bool fullQuality) {
  if (mesh == nullptr) return;
  mesh->netNumber = net;
  const NetModel model = NetEntryFor(net).model;
  if (model == kModelSolid) {
    BuildSolidNetModel(mesh, net, bufferProcs);
  } else if (model == kModelLayout) {
    if (!BuildPlainLayoutModel(mesh, net, bufferProcs)) BuildFlatLayoutModel(mesh, net, bufferProcs);
  } else if (NetModelIsGenerated(model)) {
    BeginGeneratedNet(mesh, net, bufferProcs);
    if (BuildGeneratedNetModel(mesh, net, bufferProcs, fullQuality)) EndGeneratedNet(mesh);
  } else if (NetModelIsCurveBuilt(model)) {
    BeginGeneratedNet(mesh, net, bufferProcs);
    if (BuildCurveNetModel(mesh, net, bufferProcs, fullQuality)) EndGeneratedNet(mesh);
  }
  mesh->netNumber = net;
  MarkLobedNet(mesh, net);
}

// --- the pipeline ----------------------------------------------------------------------------

void BuildDescribedNet(const NetDescriptor& descriptor, PolyMesh* mesh, float aspect, float tabWidth,
                       int32_t fitMode, float angle, int32_t mode, const BufferProcs* bufferProcs, bool fullQuality) {
  // The descriptor's source can override the caller's choices. kNetOwnParameters replaces mode,
  // angle and fit mode, except that a preset fit of one selected face export keeps the caller's
  // fit mode. kNetOwnTurn replaces only the angle, and not for a face export.
  if (mesh == nullptr) return;
  if (descriptor.source == kNetOwnParameters) {
    // A net that comes as it is still frames one face drawn alone where its
    // measure found it.
    const bool oneFace = mode == kBuildFaceExport && fitMode == kFitPreset && mesh->selectedFace >= 0;
    mode = int32_t(descriptor.buildMode);
    if (!oneFace) fitMode = descriptor.fitMode;
    angle = descriptor.angle;
  } else if (descriptor.source == kNetOwnTurn && mode != kBuildFaceExport) {
    angle = descriptor.angle;
  }
  mesh->viewCentre = Vec3{0, 0, 0};
  FitNetToOutput(mesh, aspect, tabWidth);
  BuildNet(mesh, descriptor.net, mode, fitMode, angle, bufferProcs, fullQuality);
}

// Returns the number of render triangles, or 0 for a null mesh or net -1.
int32_t BuildNet(PolyMesh* mesh, int32_t net, int32_t mode, int32_t fitMode, float angle,
                 const BufferProcs* bufferProcs, bool fullQuality) {
  if (mesh == nullptr || net == -1) return 0;
  BuildNetShape(mesh, net, mode, bufferProcs, fullQuality);
  return LayOutNet(mesh, mode, fitMode, angle, bufferProcs, fullQuality);
}

// Clears the groups and faces, then builds the model. The net, face export and no-tabs modes
// unfold it through these steps in this order. The flat layout only marks the used points.
void BuildNetShape(PolyMesh* mesh, int32_t net, int32_t mode, const BufferProcs* bufferProcs, bool fullQuality) {
  if (mesh == nullptr || net == -1) return;
  mesh->maxNetGroup = 0;
  ClearMeshFaces(mesh);
  BuildNetModel(mesh, net, bufferProcs, fullQuality);

  const bool unfolds = mode == kBuildNet || mode == kBuildFaceExport || mode == kBuildNoTabs;
  if (unfolds) {
    MarkUsedNetPoints(mesh);
    BuildNetAdjacency(mesh, mesh->netFaceCount);
    ComputeFaceGeometry(mesh);
    LayoutNetFaces(mesh);
    ComputeNetFaceAngles(mesh);
    UnfoldMesh(mesh);
  } else if (mode == kBuildFlatLayout) {
    MarkUsedNetPoints(mesh);
  }

  // Tabs are chosen only for a net without a nested net, in the net and face export modes, with a
  // positive tab width. Groups, tab flags and outline marks are cleared first. TabChain then runs
  // for groups 1, 2 and so on until it returns false or the group number passes the cap. Groups
  // are assigned only for nets that are not generated.
  if (mesh->nestedNet == -1 && (mode == kBuildNet || mode == kBuildFaceExport)) {
    const int32_t faces = Clamp(mesh->netFaceCount, kMaxMeshFaces);
    if (mesh->tabWidth > 0) {
      for (int32_t f = 0; f < faces; ++f) {
        mesh->faces[f].netGroup = 0;
        for (int32_t k = 0; k < kMaxFaceCorners; ++k) mesh->faces[f].tabFlag[k] = mesh->faces[f].outlineVisited[k] = 0;
      }
      const bool assignGroup = mesh->generatedNet == 0;
      for (int32_t g = 1; TabChain(mesh, g, assignGroup) && g <= kMaxMeshFaces * kMaxFaceCorners; ++g) {
      }
    }
    // Every cut edge gets its tab on exactly one side, in one piece as in
    // several: the alternation along an outline alone does not promise it.
    if (mesh->tabWidth > 0) BalanceTabsOverEdges(mesh, mode != kBuildFaceExport);
  }
}

// Runs the layout stage on a record that BuildNetShape has already filled, and returns the number
// of render triangles.
int32_t LayOutNet(PolyMesh* mesh, int32_t mode, int32_t fitMode, float angle, const BufferProcs* bufferProcs,
                  bool fullQuality) {
  if (mesh == nullptr) return 0;
  SetRenderPoints(mesh, mode, angle);
  PlaceLobedNet(mesh);
  SetFoldSteps(mesh);

  // Triangles are rebuilt from zero on every layout, so the same shape can be laid out again.
  mesh->renderTriangleCount = 0;
  const int32_t faces = Clamp(mesh->netFaceCount, kMaxMeshFaces);
  for (int32_t f = 0; f < faces; ++f) TriangulateNetFace(f, mesh);

  if (mode == kBuildNet || mode == kBuildFaceExport) {
    if (mesh->nestedNet != -1) {
      BuildNestedNet(mesh, mode, angle, bufferProcs, fullQuality);
    } else {
      AddTabTriangles(mesh);
    }
  }
  // A net whose model is not there gets no corner triangles either.
  if (mode == kBuildFlatLayout && !mesh->noCornerTriangles && mesh->netFaceCount > 0) AddCornerTriangles(mesh);

  if (fitMode == kFitPreset && mesh->selectedFace >= 0) {
    // One face drawn alone: centred where its measure found it, at the scale
    // of the widest face.
    mesh->presetCentreX = mesh->selectedFaceValues[0];
    mesh->presetCentreY = mesh->selectedFaceValues[1];
    // The preset scale changes only when the shared measure is positive; otherwise the previous
    // value stays.
    if (mesh->selectedFaceShared > 0) mesh->presetScale = mesh->selectedFaceShared;
  }
  FitMeshLayout(mesh, fitMode);
  mesh->tabWidthCopy = mesh->tabWidth;
  mesh->selectedFaceCopy = mesh->selectedFace;
  SetCentres(mesh, mode);
  FillNetPointVertices(mesh);
  const int32_t triangles = Clamp(mesh->renderTriangleCount, kMaxMeshTriangles);
  // Inverse areas are recomputed last, from the points as fitting left them.
  for (int32_t t = 0; t < triangles; ++t) ComputeTriangleInverseArea(t, mesh);
  PrecomputeQuadMaps(mesh);
  StoreTriangleCornerDirections(mesh);
  return mesh->renderTriangleCount;
}

// --- face images ------------------------------------------------------------------------------

namespace {

// The record as a net's shape left it, with the contents of its owned
// tables: each layout of a face export starts from it, as a full build
// would have left the record at that point.
struct ShapeSnapshot {
  PolyMesh* mesh = nullptr;
  void* block = nullptr;
  BufferId slot{};
};

// Byte sizes of the four owned tables, in the order OwnedTable returns them.
constexpr int64_t kOwnedTableBytes[4] = {kNetPointTableBytes, kVertexTableBytes, kFaceListTableBytes,
                                         kFaceListTableBytes};

// Takes i in 0..3 only.
const void* OwnedTable(const PolyMesh* mesh, int32_t i) {
  const void* tables[4] = {mesh->netPoints, mesh->vertices, mesh->faceNetPointLists, mesh->faceVertexLists};
  return tables[i];
}

// Copies the record and its owned tables into `snapshot` (false without the
// memory for it, or for tables that are not the record's own).
bool TakeShapeSnapshot(const PolyMesh* mesh, const BufferProcs* bufferProcs, ShapeSnapshot* snapshot) {
  // The snapshot is one block holding the record followed by the four tables in OwnedTable order.
  // When the tables are borrowed, only the record is copied. It returns false only when an owned
  // table pointer is null or the allocation fails.
  int64_t bytes = int64_t(sizeof(PolyMesh));
  if (mesh->tablesOwned) {
    for (int32_t i = 0; i < 4; ++i) {
      if (OwnedTable(mesh, i) == nullptr) return false;
      bytes += kOwnedTableBytes[i];
    }
  }
  snapshot->block = AllocBuffer(bytes, &snapshot->slot, bufferProcs);
  if (snapshot->block == nullptr) return false;
  auto* at = static_cast<char*>(snapshot->block);
  std::memcpy(at, static_cast<const void*>(mesh), sizeof(PolyMesh));
  snapshot->mesh = reinterpret_cast<PolyMesh*>(at);
  at += sizeof(PolyMesh);
  if (mesh->tablesOwned) {
    for (int32_t i = 0; i < 4; ++i) {
      std::memcpy(at, OwnedTable(mesh, i), size_t(kOwnedTableBytes[i]));
      at += kOwnedTableBytes[i];
    }
  }
  return true;
}

// Copying the record back also restores its table pointers. The saved table contents are then
// written into the same tables those pointers name.
void RestoreShapeSnapshot(const ShapeSnapshot& snapshot, PolyMesh* mesh) {
  std::memcpy(static_cast<void*>(mesh), static_cast<const void*>(snapshot.mesh), sizeof(PolyMesh));
  if (!mesh->tablesOwned) return;
  const char* at = static_cast<const char*>(snapshot.block) + sizeof(PolyMesh);
  for (int32_t i = 0; i < 4; ++i) {
    std::memcpy(const_cast<void*>(OwnedTable(mesh, i)), at, size_t(kOwnedTableBytes[i]));
    at += kOwnedTableBytes[i];
  }
}

// The buffer is freed only when a block exists; a failed take leaves block null.
void FreeShapeSnapshot(ShapeSnapshot* snapshot, const BufferProcs* bufferProcs) {
  if (snapshot->block != nullptr) FreeBuffer(&snapshot->block, &snapshot->slot, bufferProcs);
  snapshot->mesh = nullptr;
}

}  // namespace

// For each face, lays the net out with that face selected, turned by each of its edge angles and
// their negatives, and keeps the turn with the narrowest bounds. A triangle face with edge angles
// a0, a1, a2 tries a0, -a0, a1, -a1, a2, -a2, and on equal widths the first wins. The centre x,
// centre y and angle go into values[3i], [3i+1] and [3i+2]. The scale becomes 1 / the widest
// width, and the return value is the tallest height / the widest width, or 0 on bad input, failed
// allocation, a stop or no width.
float MeasureExportNet(FaceExportTables* tables, const NetDescriptor& described, int32_t faceCount,
                       const BufferProcs* bufferProcs, PolyMesh* mesh, float tabWidth, bool fullQuality,
                       const ExportNetStop* stop, bool* stopped) {
  if (stopped != nullptr) *stopped = false;
  if (tables == nullptr || mesh == nullptr) return 0.0f;
  PolyMesh* work = mesh;
  BufferId slot{};
  void* block = nullptr;
  NetDescriptor descriptor = described;
  // A net with a nested net is measured on a separate record that builds the nested net alone.
  if (mesh->nestedNet != -1) {
    block = AllocBuffer(int64_t(sizeof(PolyMesh)), &slot, bufferProcs);
    if (block == nullptr) return 0.0f;
    std::memset(block, 0, sizeof(PolyMesh));
    work = static_cast<PolyMesh*>(block);
    ResetPolyMesh(work);
    // The nested net is a solid's: the caller's parameters build it.
    descriptor = NetDescriptor{mesh->nestedNet};
  }
  // A net that comes as it is keeps its own turn and build: its first layout
  // is the only one to measure.
  const bool ownTurn = descriptor.source == kNetOwnParameters;
  const int32_t mode = ownTurn ? int32_t(descriptor.buildMode) : kBuildFaceExport;
  // Every face is measured on layouts of one shape: the shape is built once
  // and each layout starts from a copy of it. Without the memory for the
  // copy, each layout builds the shape again.
  auto buildShape = [&]() {
    FitNetToOutput(work, 1.0f, tabWidth);
    BuildNetShape(work, descriptor.net, mode, bufferProcs, fullQuality);
  };
  buildShape();
  ShapeSnapshot snapshot;
  // Without a snapshot, every layout rebuilds the shape with buildShape.
  const bool copied = TakeShapeSnapshot(work, bufferProcs, &snapshot);
  auto layOut = [&](int32_t face, float angle) {
    if (copied) {
      RestoreShapeSnapshot(snapshot, work);
    } else {
      buildShape();
    }
    work->selectedFace = face;
    LayOutNet(work, mode, kFitKeep, ownTurn ? descriptor.angle : angle, bufferProcs, fullQuality);
  };
  const int32_t faces = Clamp(faceCount, kMaxMeshFaces);
  // The unturned layout gives every face its edge angles (and the measure
  // of a net that keeps its own turn).
  layOut(0, 0.0f);
  std::vector<float> edgeAngles(static_cast<size_t>(faces) * kMaxFaceCorners);
  std::vector<int32_t> corners(static_cast<size_t>(faces));
  std::vector<float> ownBounds(static_cast<size_t>(faces) * 4);
  for (int32_t i = 0; i < faces; ++i) {
    corners[size_t(i)] = NetCornerCount(work, i);
    for (int32_t k = 0; k < corners[size_t(i)]; ++k) edgeAngles[size_t(i) * kMaxFaceCorners + size_t(k)] = work->faces[i].edgeAngle[k];
    float* b = &ownBounds[size_t(i) * 4];
    b[0] = b[1] = b[2] = b[3] = 0;
    RenderTriangleBounds(work, &b[0], &b[1], &b[2], &b[3], i, 0);
  }
  float widest = 0, tallest = 0;
  for (int32_t i = 0; i < faces; ++i) {
    // The stop is tested once per face. Faces already measured keep their table entries, but the
    // result is 0.
    if (stop != nullptr && stop->test(stop->context)) {
      if (stopped != nullptr) *stopped = true;
      break;
    }
    const int32_t n = corners[size_t(i)];
    bool have = false;
    float bestWidth = 0, bestHeight = 0, bestAngle = 0, bestX = 0, bestY = 0;
    // A net that keeps its own turn gets one try per face with corners, min(2n, 1), and a face
    // with no corners gets none.
    for (int32_t c = 0; c < (ownTurn ? std::min(2 * n, 1) : 2 * n); ++c) {
      const float edge = edgeAngles[size_t(i) * kMaxFaceCorners + size_t(c / 2)];
      const float angle = (c % 2 == 0) ? edge : -edge;
      float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
      if (ownTurn) {
        const float* b = &ownBounds[size_t(i) * 4];
        xmin = b[0], xmax = b[1], ymin = b[2], ymax = b[3];
      } else {
        layOut(i, angle);
        RenderTriangleBounds(work, &xmin, &xmax, &ymin, &ymax, i, 0);
      }
      const float width = xmax - xmin;
      if (!have || width < bestWidth) {
        have = true;
        bestWidth = width;
        bestHeight = ymax - ymin;
        bestAngle = angle;
        bestX = (xmin + xmax) / 2;
        bestY = (ymin + ymax) / 2;
      }
    }
    if (!have) continue;
    tables->values[3 * i] = bestX;
    tables->values[3 * i + 1] = bestY;
    tables->values[3 * i + 2] = bestAngle;
    if (bestWidth > widest) widest = bestWidth;
    if (bestHeight > tallest) tallest = bestHeight;
  }
  FreeShapeSnapshot(&snapshot, bufferProcs);
  if (block != nullptr) {
    FreeMeshTables(work, bufferProcs);
    FreeBuffer(&block, &slot, bufferProcs);
  }
  if (stopped != nullptr && *stopped) return 0.0f;
  // This also returns 0 when widest is NaN.
  if (!(widest > 0)) return 0.0f;
  tables->scale = 1.0f / widest;
  return tallest / widest;
}
