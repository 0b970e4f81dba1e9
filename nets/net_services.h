// The net services the mapping code calls, gathered in one header: net
// build, faces, layout and the per-pixel queries, and the per-face maps of
// the flat layouts.
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "host/host_records.h"
#include "nets/net_build.h"
#include "nets/net_face_maps.h"
#include "nets/net_faces.h"
#include "nets/net_layout.h"
#include "nets/net_pixel.h"
#include "nets/poly_mesh.h"
