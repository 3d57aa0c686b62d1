/* What shape keys read of their lattice and curve owners. */
#include "key_owners.h"

#include "QKE_lattice.h"

#include "curve_types.h"
#include "lattice_types.h"

#include <cstddef>

float *key_lattice_points(ID *id, int *r_count, int *r_stride)
{
  // The three dimensions count only when def exists: a 3 x 4 x 2 grid then gives 24 points, and
  // without def the count is 0.
  Lattice *lt = reinterpret_cast<Lattice *>(id);
  *r_count = lt->def ? lt->pntsu * lt->pntsv * lt->pntsw : 0;
  *r_stride = int(sizeof(BPoint));
  return lt->def ? lt->def[0].vec : nullptr;
}

MDeformVert *key_lattice_deform_vertices(ID *id)
{
  return reinterpret_cast<Lattice *>(id)->dvert;
}

int key_lattice_flag(ID *id)
{
  return reinterpret_cast<Lattice *>(id)->flag;
}

void key_lattice_outside_update(ID *id)
{
  QKE_lattice_update_outside(reinterpret_cast<Lattice *>(id));
}

ListBase *key_curve_splines(ID *id)
{
  return &reinterpret_cast<Curve *>(id)->nurb;
}

void key_curve_spline_view(void *nurb, QKE_KeySpline *r_spline)
{
  Nurb *nu = static_cast<Nurb *>(nurb);
  if (nu->type == CU_BEZIER && nu->bezt) {
    r_spline->kind = KEY_SPLINE_BEZIER;
    r_spline->count = nu->pntsu;
    r_spline->points = reinterpret_cast<char *>(nu->bezt);
    r_spline->stride = int(sizeof(BezTriple));
    // Both offsets run from the start of a record, so the position of point i lies at points + i *
    // stride + position_offset.
    r_spline->position_offset = int(offsetof(BezTriple, vec));
    r_spline->tilt_offset = int(offsetof(BezTriple, alfa));
  }
  else if (nu->bp) {
    r_spline->kind = KEY_SPLINE_POINTS;
    // Points form a grid here: 5 along u and 3 along v give 15 records, where a Bezier spline
    // counts pntsu alone.
    r_spline->count = nu->pntsu * nu->pntsv;
    r_spline->points = reinterpret_cast<char *>(nu->bp);
    r_spline->stride = int(sizeof(BPoint));
    r_spline->position_offset = int(offsetof(BPoint, vec));
    r_spline->tilt_offset = int(offsetof(BPoint, alfa));
  }
  else {
    // Stride and offsets keep their old values in this case, so a reader must look at kind or
    // count first.
    r_spline->kind = KEY_SPLINE_NONE;
    r_spline->count = 0;
    r_spline->points = nullptr;
  }
}
