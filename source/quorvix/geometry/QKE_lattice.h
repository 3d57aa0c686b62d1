/* Lattices: the lattice data block (creation, resizing, copying, release), the deformation of
 * points by a lattice's offsets from its rest grid, the outside mode, the lattice object's own
 * modifier evaluation, and the deformation of points along a curve's path. Main thread. */
#pragma once

#include "lattice_types.h"

struct DerivedMesh;
struct MDeformVert;
struct Object;
struct Scene;

#define LT_MAX_POINTS 32000

/* Run-time state of one curve deformation. */
struct CurveDeformContext {
  float bounds_min[3], bounds_max[3];
  float origin_offset[3];
  float to_curve_space[4][4];
  float to_object_space[4][4];
  float to_object_space3[3][3];
  int locked_axis;
};

Lattice *QKE_lattice_create(const char *name);
void QKE_lattice_resize(Lattice *lt, int u, int v, int w, Object *ltob);
void QKE_lattice_grid_start_step(int flag, int count, float *start, float *step);
Lattice *QKE_lattice_duplicate(Lattice *lt);
void QKE_lattice_release(Lattice *lt);
void QKE_lattice_make_local(Lattice *lt);
void QKE_lattice_deform_prepare(Object *ltob, Object *ob);
void QKE_lattice_deform_point(Object *ltob, float co[3], float weight);
void QKE_lattice_deform_finish(Object *ltob);
void QKE_lattice_deform_verts(Object *ltob, Object *ob, DerivedMesh *dm, float (*positions)[3],
                              int count, const char *vgroup);
MDeformVert *QKE_lattice_object_deform_weights(Object *ob);
float (*QKE_lattice_vertex_positions(Object *ob, int *count))[3];
void QKE_lattice_eval_modifiers(Scene *scene, Object *ob);
void QKE_lattice_update_outside(Lattice *lt);
int QKE_metaball_lattice_deform(Object *ob);
/* Stored lattices from a document: counts clamped to 1..32000 points in all, a point array
 * shorter than its count replaced by a rest grid, zero steps of multi-point axes recomputed.
 * 1 when something changed. */
int QKE_lattice_validate_stored(Lattice *lt);

void QKE_curve_deform_verts(Scene *scene, Object *cuob, Object *ob, DerivedMesh *dm,
                            float (*positions)[3], int count, const char *vgroup, short axis);
void QKE_curve_deform_vector(Scene *scene, Object *cuob, Object *ob, const float reference[3],
                             float co[3], float mat[3][3], int no_rot_axis);
