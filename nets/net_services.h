// The net services the mapping code calls, gathered in one header: net
// build, faces, layout and the per-pixel queries, and the entry of the
// per-face maps of the flat layouts.
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "host/host_records.h"
#include "nets/net_build.h"
#include "nets/net_faces.h"
#include "nets/net_layout.h"
#include "nets/net_pixel.h"
#include "nets/poly_mesh.h"

struct GlobalsRecord;
struct NetFaceList;

// The per-face map of a net drawn with layout style 1, chosen by net number;
// writes the direction and the list's region. It lives with the other face
// maps (projection/net_face_maps.cpp), which read the lookup grid.
void MapLayoutFace(PolyMesh* mesh, float b0, float b1, float b2, int32_t triangle, float u, float v,
                   GlobalsRecord* globals, Vec3f* d, uint8_t* outside, NetFaceList* list);
