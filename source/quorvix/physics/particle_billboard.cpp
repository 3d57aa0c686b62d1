/*
 * Turns one particle's billboard settings into two scaled in-plane axes, a facing direction and a
 * centre. Alignment and lock choose the frame, which is then tilted, scaled and offset in that
 * order; a position or velocity that is not finite gives zeros throughout.
 */
#include "QKE_particle_billboard.h"

#include <cmath>

#include "QVI_math_vector.h"

#include "object_types.h"

static bool v3_finite(const float v[3])
{
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void QKE_particle_billboard_make(ParticleBillboard *bb, float xvec[3], float yvec[3],
                                 float zvec[3], float centre[3])
{
  xvec[0] = 1.0f;
  xvec[1] = xvec[2] = 0.0f;
  yvec[1] = 1.0f;
  yvec[0] = yvec[2] = 0.0f;
  if (!v3_finite(bb->vec) || !v3_finite(bb->vel)) {
    /* A particle that flew off to infinity draws nothing rather than a face across the view. */
    QVI_v3_zero(bb->vec);
    QVI_v3_zero(bb->vel);
    QVI_v3_zero(xvec);
    QVI_v3_zero(yvec);
    QVI_v3_zero(zvec);
    QVI_v3_zero(centre);
    return;
  }
  float onevec[3] = {0.0f, 0.0f, 0.0f};
  if (bb->align >= 0 && bb->align < 3) {
    onevec[bb->align] = 1.0f;
  }
  static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  /* Without a viewing object the world origin looks along the axes. */
  const float(*obmat)[4] = bb->ob ? bb->ob->obmat : identity;

  if (bb->lock && bb->align == PART_BB_ALIGN_VIEW) {
    QVI_v3_normalize_to(xvec, obmat[0]);
    QVI_v3_normalize_to(yvec, obmat[1]);
    QVI_v3_normalize_to(zvec, obmat[2]);
  } else if (bb->align == PART_BB_ALIGN_VEL) {
    float v[3];
    QVI_v3_normalize_to(v, bb->vel);
    QVI_v3_sub(zvec, obmat[3], bb->vec);
    // Removing the part of zvec along v lets the face turn only about the direction of travel:
    // with v (0,0,1), a zvec of (3,0,4) becomes (3,0,0).
    if (bb->lock) {
      QVI_v3_madd(zvec, zvec, v, -QVI_v3_dot(zvec, v));
    }
    QVI_v3_normalize(zvec);
    QVI_v3_cross(xvec, v, zvec);
    QVI_v3_normalize(xvec);
    QVI_v3_cross(yvec, zvec, xvec);
  } else {
    QVI_v3_sub(zvec, obmat[3], bb->vec);
    if (bb->lock && bb->align >= 0 && bb->align < 3) {
      zvec[bb->align] = 0.0f;
    }
    QVI_v3_normalize(zvec);
    QVI_v3_cross(xvec, bb->align == PART_BB_ALIGN_VIEW ? obmat[1] : onevec, zvec);
    QVI_v3_normalize(xvec);
    QVI_v3_cross(yvec, zvec, xvec);
  }

  const float a = bb->tilt * float(M_PI);
  const float c = std::cos(a), s = std::sin(a);
  // Each rotated axis needs both unrotated ones, hence the temporaries. A tilt of 0.5 is a quarter
  // turn: x becomes yvec and y becomes -xvec.
  float x[3], y[3];
  for (int k = 0; k < 3; k++) {
    x[k] = c * xvec[k] + s * yvec[k];
    y[k] = c * yvec[k] - s * xvec[k];
  }
  QVI_v3_scale(xvec, x, bb->size);
  QVI_v3_scale(yvec, y, bb->size);
  for (int k = 0; k < 3; k++) {
    // The axes are already scaled, so the offset is in units of size: with size 2, offset[0] = 0.5
    // moves the centre by 1.
    centre[k] = bb->vec[k] + bb->offset[0] * xvec[k] + bb->offset[1] * yvec[k];
  }
}
