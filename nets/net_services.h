// The net services the mapping code calls, gathered in one header: net
// build, faces and layout. The per-pixel queries and the per-face maps are
// the mapping's own (projection/net_pixel.h, projection/net_face_maps.h).
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "host/host_records.h"
#include "nets/net_build.h"
#include "nets/net_faces.h"
#include "nets/net_layout.h"
#include "nets/poly_mesh.h"
