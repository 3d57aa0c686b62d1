#pragma once

/* All math headers of the foundation library: vectors, matrices, rotations, transforms, dual
 * quaternions and geometry. Prefer the single header where a file needs only one family. */

#include "QVI_math_vector.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_transform.h"
#include "QVI_math_dualquat.h"
#include "QVI_math_geom.h"
#include "QVI_math_color.h"
