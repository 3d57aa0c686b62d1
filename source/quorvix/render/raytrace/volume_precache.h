/* The light cache of volume materials: the lamps' single scattering precomputed per instance in
 * a voxel grid over the render object's bounds (filled by several threads, optionally spread by
 * a diffusion simulation), which the volume integrator samples instead of tracing lamps. Built
 * and freed on the thread that builds the database; read-only while parts render. */
#pragma once

#include "listbase_types.h"

struct Material;
struct ObjectInstanceRen;
struct RayAccelObject;
struct RenderSession;
struct ShadingPoint;

struct VolumePrecache {
  int resolution[3];
  /* resolution[0] * resolution[1] * resolution[2] values; voxel (x, y, z) at
   * x + resolution[0] * (y + resolution[1] * z). */
  float *red, *green, *blue;
};

/* One block of voxels handed to a worker thread; the ranges are half open. */
struct PrecachePart {
  PrecachePart *next, *prev;
  RayAccelObject *tree;
  ShadingPoint *shi; /* the template the worker copies and gives its thread number */
  ObjectInstanceRen *obi;
  int number;
  int min_x, max_x, min_y, max_y, min_z, max_z;
  int resolution[3];
  float box_min[3];
  float voxel_size[3];
  int thread;
  int working, done;
};

void RE_volume_precache(RenderSession *re);
void RE_volume_precache_free(RenderSession *re);

/* The steps of one instance's cache, reachable for the checks. */
int volume_precache_uses_cache(const Material *ma);
/* Voxels per axis for a box of extents d; 0 when an axis gets less than one voxel. */
int volume_precache_resolution(const float d[3], int precache_resolution, int resolution[3]);
void volume_precache_instance(RenderSession *re, ObjectInstanceRen *obi, Material *ma);
void volume_precache_fill_outside(VolumePrecache *vp);
/* Returns the number of simulation frames run. */
int volume_precache_multiple_scatter(RenderSession *re, VolumePrecache *vp, const Material *ma);
void volume_precache_sample(const VolumePrecache *vp, const float bbox[6], const float co[3],
                            float col[3]);
