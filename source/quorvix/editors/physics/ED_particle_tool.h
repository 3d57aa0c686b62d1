/* Particle edit mode's tool record and the iterators that decide which points and keys a tool
 * reaches: by visibility, selection, select mode and a screen circle or rectangle with an
 * optional depth-buffer occlusion test.
 *
 * Main thread only. */
#pragma once

#include "ED_particle.h"
#include "UI_glutil.h"

struct ARegion;
struct DerivedMesh;
struct View3D;
struct RegionView3D;
struct bContext;
struct rcti;

/* One transient record a tool fills on the stack; all zero unless the tool sets it. */
struct ParticleEditToolData {
  ARegion *region;
  View3D *v3d;
  RegionView3D *rv3d;
  /* Of the region without an object matrix: world points project directly. */
  ViewGLMatrices mats;
  Scene *scene;
  Object *ob;
  DerivedMesh *dm; /* the evaluated emitter mesh (puff and weight brushes) */
  PTCacheEdit *edit;
  const short *mouse; /* two region coordinates, or null */
  const rcti *rect;   /* or null */
  float rad;          /* pixels */
  float dist;         /* pixels, written by the circle test */
  int select;         /* select or deselect; the puff brush's selected-key count */
  const float *dvec;  /* the comb brush's world-space mouse motion */
  float combfac, pufffac, cutfac, smoothfac, weightfac, growfac;
  int totrekey;
  int invert;
  int tot;
  float vec[3]; /* with tot: the smooth brush's sum */
};

/* What the tool record needs of the 3D view, which sits above this editor: its start-up fills
 * these. */
struct PEViewHooks {
  /* The context's 3D view, its main region and the region's GL matrices without an object
   * matrix; 0 without one. */
  int (*view_get)(const bContext *C, ARegion **r_region, View3D **r_v3d, ViewGLMatrices *mats);
  /* World point to region pixels with the region view's clipping; 12000 in out[0] when it is
   * behind the view, clipped or outside the region. */
  void (*project_short)(ARegion *region, const float co[3], short out[2]);
  /* Brings the region's captured depth buffer up to date. */
  void (*depth_refresh)(Scene *scene, ARegion *region, View3D *v3d);
  /* The captured window depth at a region pixel; 1 (far) without one there. */
  float (*depth_at)(ARegion *region, int x, int y);
  /* 1 when the region pixel lies inside the lasso polygon. */
  int (*lasso_contains)(const short (*points)[2], int count, int x, int y);
  /* World point to region pixels without the clip planes (12000 in out[0] when behind). */
  void (*project_short_unclipped)(ARegion *region, const float co[3], short out[2]);
  /* The depth pixel motion is turned into world motion at, and that conversion. */
  void (*zoom_factor_init)(RegionView3D *rv3d, const float co[3]);
  void (*pixel_delta_to_world)(ARegion *region, float out[3], float dx, float dy);
  /* World start and end of the view ray under a region pixel. */
  void (*view_line)(ARegion *region, View3D *v3d, const float mouse[2], float start[3],
                    float end[3]);
  /* Makes the context's 3D region's GL state current. */
  void (*needs_opengl)(const bContext *C);
};
extern PEViewHooks PE_view_hooks;

/* Clears the record and fills scene, active object, edit data, view and GL matrices; refreshes
 * the depth buffer when the view occludes (solid or better with occlude_geometry). */
void pe_tool_data_init(ParticleEditToolData *data, const bContext *C);
int pe_key_depth_visible(const ParticleEditToolData *data, const float co[3]);
int pe_key_in_circle(ParticleEditToolData *data, const float co[3], float rad, float *r_dist);
int pe_key_in_rect(const ParticleEditToolData *data, const float co[3]);

/* The world position a key is drawn, picked and brushed at. */
const float *pe_key_position(const PTCacheEditKey *key);

typedef void (*PEKeySelectFn)(ParticleEditToolData *data, int point, int key);
typedef void (*PEPointFn)(ParticleEditToolData *data, int point);
typedef void (*PEHitKeyFn)(ParticleEditToolData *data, float mat[4][4], float imat[4][4],
                           int point, int key, PTCacheEditKey *ekey);

void pe_foreach_hit_key_select(ParticleEditToolData *data, PEKeySelectFn fn, int nearest);
void pe_foreach_hit_point(ParticleEditToolData *data, PEPointFn fn, int selected);
void pe_foreach_hit_key(ParticleEditToolData *data, PEHitKeyFn fn, int selected);
void pe_foreach_selected_point(ParticleEditToolData *data, PEPointFn fn);
void pe_foreach_selected_key(ParticleEditToolData *data, PEKeySelectFn fn);
void pe_foreach_point(ParticleEditToolData *data, PEPointFn fn);
int pe_count_selected_keys(Scene *scene, PTCacheEdit *edit);
int pe_point_has_selected_key(const PTCacheEditPoint *point);
