/* Soft-body internals shared by the body (softbody.cpp), its solver (softbody_solver.cpp) and its
 * collision with deflector meshes (softbody_collision.cpp). */
#pragma once

#include "QKE_softbody.h"

#include <cmath>
#include <cstdio>

#include "object_types.h"
#include "physics_types.h"

struct DerivedMesh;
struct GHash;
struct ListBase;
struct MFace;
struct MVert;

/* One face of the body, for face collision. */
struct SBFace {
  int v1, v2, v3, v4; /* v4 0 for a triangle */
  float ext_force[3];
  short flag; /* 0x1 collider edges cross the face, 0x2 collider vertices close to it */
};

struct SBScratch {
  GHash *collider_hash; /* Object -> ccd_Mesh */
  short needs_collider_build;
  short flag; /* 0x1 some point was inside a collider in the last force pass */
  SBFace *faces;
  int face_count;
  float bounds_min[3], bounds_max[3];
  float (*reference)[3]; /* rest position of every point */
  /* Per spring, its pull and friction on its first point (the second gets the negation):
   * each spring is worked out once per force pass instead of once from each end. Kept between
   * passes; regrown when the spring count changes. */
  float (*spring_terms)[3];
  void *spring_terms_block; /* the allocation spring_terms starts a cache line into */
  /* Set with the factors when the springs come by point: per spring, where its terms are in
   * spring_terms. A point range's springs whose lower point is below the range, which the range
   * below reads, lie together at the start of the range's block, and every block starts a cache
   * line of its own: the range below then pulls only those lines instead of every line of the
   * range's terms. Otherwise the terms lie in spring order. */
  int *spring_term_slots;
  int spring_term_slots_valid;
  /* Per spring, its factor when stretched and when compressed, which hold for a whole span:
   * worked out when the span starts, so a pass only picks one. */
  float (*spring_factors)[2];
  int spring_terms_count;
  int spring_factors_valid;
  /* Set with the factors when the body runs on workers: each point range has its springs in
   * range_springs, so the spring pass can give each worker the springs of its own points. */
  int springs_by_point;
  /* Set with the factors: the most point ranges between a spring's two ends. */
  int spring_reach;
  /* Made once for the body, when it first runs on workers (one block): the order the span's
   * point ranges take the points in (position p is point ranges_order[p], point i sits at
   * ranges_rank[i]; both null when the points' own order is as good), and per range its
   * springs, those whose later end in that order is in the range: range r's are
   * range_springs[range_spring_start[r] .. range_spring_start[r + 1]), in spring order. A
   * worker's ranges are then a slab across the body: taking a lattice layer by layer would give
   * every point a spring to another worker. */
  void *ranges_block;
  int *ranges_order, *ranges_rank;
  int *range_spring_start, *range_springs;
  int *range_terms_below; /* per range, set with the term slots: its springs reaching below it */
  int ranges_reach;
  int ranges_made;     /* 1 made, -1 no memory for them */
  int ranges_may_sort; /* what they were made for */
  /* With an order: the body the span steps, its points in that order and its springs in the
   * ranges' (one block), which sb->bpoint and sb->bspring point to during a span while the
   * body's own are kept here; span_vertex_of (the order) is set only then. */
  void *span_block;
  BodyPoint *own_points;
  BodySpring *own_springs;
  const int *span_vertex_of;
  int span_springs_copied; /* the span body's springs were made by an earlier span */
  /* The span body's springs lie in the ranges' order; its points' lists of their springs,
   * which name them there: point p's start at span_point_springs_start[p]. */
  int *span_point_springs_start, *span_point_springs;
  /* Per point, its position and velocity (3 + 3), copied by the loop that last moved the points.
   * The spring pass reads the points of neighbouring workers only here: the point records, whose
   * lines also hold what each worker writes every pass, then stay in their own worker's cache
   * instead of moving back and forth between two. */
  float (*motion)[6];
  void *motion_block; /* the allocation motion starts a cache line into */
  int motion_count;
};

#define SB_CCD_SAFETY 190561

/* A collider's mesh in world space at the current and the previous solver span. */
struct ccd_Mesh {
  int vertex_count, face_count;
  MVert *verts;
  MVert *prev_verts;
  MFace *faces;
  int safety;
  float (*face_bounds)[6]; /* min x, y, z, max x, y, z of each face, grown by the hull */
  float bounds_min[3], bounds_max[3];
};

/* ---- softbody.cpp ---- */
/* Inline: every point loop of the solver asks them several times a pass. */
inline float _final_goal(Object *ob, BodyPoint *bp)
{
  SoftBody *sb = ob ? ob->soft : nullptr;
  if (!sb || !bp) {
    printf("_final_goal failed! sb or bp ==NULL \n");
    return -1999.99f;
  }
  if (!(ob->softflag & OB_SB_GOAL) || bp->goal < 0.0f) {
    return 0.0f;
  }
  const float f = sb->mingoal + bp->goal * fabsf(sb->maxgoal - sb->mingoal);
  return f * f * f * f;
}

inline float _final_mass(Object *ob, BodyPoint *bp)
{
  SoftBody *sb = ob ? ob->soft : nullptr;
  if (!sb || !bp) {
    printf("_final_mass failed! sb or bp ==NULL \n");
    return 1.0f;
  }
  return sb->nodemass * bp->mass;
}

void sb_new_scratch(SoftBody *sb);
void sb_free_scratch(SoftBody *sb);
/* False (the body left without points) when the arrays cannot be allocated. */
bool sb_renew(Object *ob, int totpoint, int totspring);
/* threads: how many the point ranges may run on; the result is the same for any. */
void sb_update_positions(Object *ob, SoftBody *sb, float (*coords)[3], int count, int threads = 1);
void sb_reset(Object *ob, SoftBody *sb, float (*coords)[3], int count);
void sb_to_vertex_coordinates(int count, Object *ob, float (*coords)[3], int local,
                              int threads = 1);
void sb_estimate_transform(Object *ob, float centre[3], float rot[3][3], float scale[3][3]);
/* The ranges of sb_update_positions and sb_to_vertex_coordinates (ob->imat set for local 0), for
 * loops of the solver that do them beside their own work. */
struct SBCoordinates {
  Object *ob;
  SoftBody *sb;
  float (*coords)[3];
  int local;
};
void sb_update_positions_range(void *data, int begin, int end);
void sb_to_vertex_coordinates_range(void *data, int begin, int end);
/* Coordinate a of those ranges to or from point bp, for loops that take the points in another
 * order. */
void sb_update_position(const SBCoordinates *in, BodyPoint *bp, int a);
void sb_to_vertex_coordinate(const SBCoordinates *in, const BodyPoint *bp, int a);
void sb_build_point_spring_lists(Object *ob);
void sb_compute_collision_balls(Object *ob);
void sb_mesh_to_softbody(Object *ob);
void sb_lattice_to_softbody(Object *ob);
void sb_curve_to_softbody(Object *ob);

/* ---- softbody_solver.cpp ---- */
/* A frame's shape around a span: the targets move to its count coordinates first (as
 * sb_update_positions), and the points' positions go back into them after (as
 * sb_to_vertex_coordinates in object space). */
struct SBFrameShape {
  float (*coords)[3];
  int count;
};
void sb_step(Scene *scene, Object *ob, SoftBody *sb, float span,
             const SBFrameShape *shape = nullptr);
void sb_compute_forces(Scene *scene, Object *ob, float step, float time_fraction, int flags);
/* threads: how many the point ranges may run on; the result is the same for any. */
void sb_integrate(Object *ob, float step, int mode, float *error, int mid_flags, int threads = 1);
void sb_spring_force(Object *ob, int point, BodySpring *bs);
void sb_interpolate_targets(Object *ob, int count, int index, int threads = 1);
void sb_snap_pinned_points(Object *ob, int threads = 1);
/* Indices per range of every point loop of the solver; the same at any thread count. */
int sb_point_grain(int n);
void sb_restore_previous_step(Object *ob);
void sb_apply_plasticity(Object *ob);
/* Workers of a pass over n points or springs, and the range of worker k of count. */
int sb_thread_count(Scene *scene, int n);
void sb_thread_range(int n, int count, int k, int *start, int *end);

/* ---- softbody_collision.cpp ---- */
ccd_Mesh *sb_collider_mesh_build(Object *collider, DerivedMesh *dm);
void sb_collider_mesh_refresh(Object *collider, DerivedMesh *dm, ccd_Mesh *pccd);
void sb_collider_mesh_free(ccd_Mesh *pccd);
void sb_collider_hash_fill(Scene *scene, Object *ob);
void sb_collider_hash_refresh(Scene *scene, Object *ob, GHash *hash);
int sb_scene_has_deflectors(Scene *scene, unsigned int layer);
int sb_colliders_near_body(Object *ob);
int sb_point_vs_collider_faces(const float pos[3], float normal[3], float *damp, float force[3],
                               float time, float speed[3], float *intrusion, Object *ob);
int sb_edge_vs_collider_faces(const float a[3], const float b[3], float feedback[3], Object *ob,
                              float time);
int sb_face_vs_collider_points(const float a[3], const float b[3], const float c[3],
                               float feedback[3], Object *ob, float time);
int sb_face_vs_collider_edges(const float a[3], const float b[3], const float c[3],
                              float feedback[3], Object *ob, float time);
void sb_scan_face_collisions(Object *ob, float time);
