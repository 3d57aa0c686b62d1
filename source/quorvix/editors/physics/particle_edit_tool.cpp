/* The particle edit tool record, its screen hit tests and the iterators over points and keys. */
#include "ED_particle_tool.h"
#include "particle_edit_intern.h"

#include "HOOK_registry.h"
#include "QKE_context.h"
#include "QVI_math_matrix.h"

#include "object_types.h"
#include "particle_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cmath>
#include <cstring>

// Collects what a particle edit tool needs from the context into one record, tests key positions
// against a mouse circle or a rectangle on screen, and walks points and keys with a callback.
// pe_tool_data_init has to come first, as it clears the record; the caller then sets mouse, rad,
// rect or select and starts an iterator. View work goes through the shared PE_view_hooks table,
// whose entries are tested for null before each call here, so without a projection hook no key is
// hit. Of the iterators, only pe_foreach_point also visits hidden points.
PEViewHooks PE_view_hooks;
HOOK_TABLE_BEGIN(PEViewHooks, PE_view_hooks)
  HOOK_SLOT(view_get)
  HOOK_SLOT(project_short)
  HOOK_SLOT(depth_refresh)
  HOOK_SLOT(depth_at)
  HOOK_SLOT(lasso_contains)
  HOOK_SLOT(project_short_unclipped)
  HOOK_SLOT(zoom_factor_init)
  HOOK_SLOT(pixel_delta_to_world)
  HOOK_SLOT(view_line)
  HOOK_SLOT(needs_opengl)
HOOK_TABLE_END(PE_view_hooks)

/* The value a failed projection leaves in x. */
constexpr short PE_PROJECT_INVALID = 12000;

// Surfaces can hide keys only if the view draws more than wire and depth selection is on.
// Otherwise keys are hit straight through the mesh.
static bool view_occludes(const View3D *v3d)
{
  return v3d && v3d->drawtype > OB_WIRE && (v3d->flag & V3D_ZBUF_SELECT);
}

void pe_tool_data_init(ParticleEditToolData *data, const bContext *C)
{
  // The tests rely on members that were not set being null: a null mouse or rect rejects the key,
  // and a null region makes the projection fail.
  std::memset(data, 0, sizeof(*data));
  data->scene = CTX_get_scene(C);
  data->ob = CTX_get_active_object(C);
  data->edit = PE_find_edit(data->scene, data->ob);
  if (PE_view_hooks.view_get && PE_view_hooks.view_get(C, &data->region, &data->v3d, &data->mats)) {
    data->rv3d = static_cast<RegionView3D *>(data->region->regiondata);
    // The depths are refreshed once here, before the tests read them through depth_at, and only if
    // surfaces can hide keys in this view.
    if (view_occludes(data->v3d) && PE_view_hooks.depth_refresh) {
      PE_view_hooks.depth_refresh(data->scene, data->region, data->v3d);
    }
  }
}

static bool project(const ParticleEditToolData *data, const float co[3], short out[2])
{
  if (!data->region || !PE_view_hooks.project_short) {
    return false;
  }
  PE_view_hooks.project_short(data->region, co, out);
  return out[0] != PE_PROJECT_INVALID;
}

/* The window depth of a world point by the record's GL matrices (as gluProject). */
static double window_depth(const ViewGLMatrices &m, const float co[3])
{
  double v[4], c[4];
  // The matrices are stored column by column, as OpenGL does, so elements 12 to 15 hold the
  // translation. The point's own w is taken as 1.
  for (int r = 0; r < 4; r++) {
    v[r] = m.modelview[r] * co[0] + m.modelview[4 + r] * co[1] + m.modelview[8 + r] * co[2] +
           m.modelview[12 + r];
  }
  for (int r = 0; r < 4; r++) {
    c[r] = m.projection[r] * v[0] + m.projection[4 + r] * v[1] + m.projection[8 + r] * v[2] +
           m.projection[12 + r] * v[3];
  }
  // Maps the range -1 to 1 onto 0 to 1, so a quotient of 0.5 gives 0.75. A zero c[3] cannot be
  // divided by and yields 0.0, the near end of the range.
  return c[3] != 0.0 ? (c[2] / c[3] + 1.0) * 0.5 : 0.0;
}

int pe_key_depth_visible(const ParticleEditToolData *data, const float co[3])
{
  if (!view_occludes(data->v3d)) {
    return 1;
  }
  short s[2];
  if (!project(data, co, s)) {
    return 0;
  }
  if (!PE_view_hooks.depth_at) {
    return 1;
  }
  const double depth = window_depth(data->mats, co);
  const float buffer = PE_view_hooks.depth_at(data->region, s[0], s[1]);
  // The margin keeps a key that lies on a surface from being hidden by it through rounding. With
  // 0.5 in the buffer, a key at 0.50005 is still visible and one at 0.5002 is not.
  return double(buffer) < depth - 0.0001 ? 0 : 1;
}

int pe_key_in_circle(ParticleEditToolData *data, const float co[3], float rad, float *r_dist)
{
  short s[2];
  if (!data->mouse || !project(data, co, s)) {
    return 0;
  }
  const int dx = data->mouse[0] - s[0];
  const int dy = data->mouse[1] - s[1];
  const float dist = std::sqrt(float(dx * dx + dy * dy));
  // A key exactly at rad still counts as hit. Distance is tested first, so the depth is looked up
  // only for keys inside the circle.
  if (dist > rad || !pe_key_depth_visible(data, co)) {
    return 0;
  }
  if (r_dist) {
    *r_dist = dist;
  }
  return 1;
}

int pe_key_in_rect(const ParticleEditToolData *data, const float co[3])
{
  short s[2];
  if (!data->rect || !project(data, co, s)) {
    return 0;
  }
  const rcti &r = *data->rect;
  // All four borders are exclusive: with xmin 10 and xmax 20, x values from 11 to 19 are inside.
  return r.xmin < s[0] && s[0] < r.xmax && r.ymin < s[1] && s[1] < r.ymax &&
                 pe_key_depth_visible(data, co)
             ? 1
             : 0;
}

// Chooses the coordinates for the screen tests: keys flagged EDIT_KEY_WORLD have a separate world
// position, while for the others the hair's own coordinates are used as they are.
const float *pe_key_position(const PTCacheEditKey *key)
{
  return (key->flag & EDIT_KEY_WORLD) ? key->world_position : key->position;
}

static int select_mode(const ParticleEditToolData *data)
{
  const ParticleEditSettings *pset = PE_scene_settings(data->scene);
  return pset ? pset->selectmode : PE_SELECT_POINT;
}

void pe_foreach_hit_key_select(ParticleEditToolData *data, PEKeySelectFn fn, int nearest)
{
  PTCacheEdit *edit = data->edit;
  const int mode = select_mode(data);
  if (!edit || mode == PE_SELECT_PATH) {
    return;
  }
  // The search radius shrinks with each hit. Starting from 75, a hit at 40 lowers it to 40 and a
  // later key at 60 is refused; a later key at exactly 40 replaces the earlier one.
  float best = data->rad;
  int best_point = -1, best_key = -1;
  auto test = [&](int p, int k) {
    const float *co = pe_key_position(&edit->points[p].keys[k]);
    if (nearest) {
      float dist;
      if (pe_key_in_circle(data, co, best, &dist)) {
        best = dist;
        best_point = p;
        best_key = k;
      }
    }
    else if (data->mouse ? pe_key_in_circle(data, co, data->rad, nullptr) :
                           pe_key_in_rect(data, co)) {
      fn(data, p, k);
    }
  };
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if ((point.flag & EDIT_POINT_HIDDEN) || point.key_count <= 0) {
      continue;
    }
    if (mode == PE_SELECT_TIP) {
      test(p, point.key_count - 1);
      continue;
    }
    for (int k = 0; k < point.key_count; k++) {
      if (!(point.keys[k].flag & EDIT_KEY_HIDDEN)) {
        test(p, k);
      }
    }
  }
  // The callback waits until all hairs are searched, since the nearest key is not known earlier.
  // Without a hit best_point stays -1 and fn is not called.
  if (best_point >= 0) {
    fn(data, best_point, best_key);
  }
}

/* Calls fn for the keys of a visible point a brush may reach, until it returns true. */
template <typename Fn>
static void foreach_eligible_key(const ParticleEditToolData *data, const PTCacheEditPoint &point,
                                 int selected, Fn &&fn)
{
  const int mode = select_mode(data);
  // With selected set, just the selected keys qualify, except in path mode, where the key
  // selection is ignored.
  auto eligible = [&](const PTCacheEditKey &key) {
    return !selected || mode == PE_SELECT_PATH || (key.flag & EDIT_KEY_SELECTED);
  };
  if (point.key_count <= 0) {
    return;
  }
  if (mode == PE_SELECT_TIP) {
    const int k = point.key_count - 1;
    if (eligible(point.keys[k])) {
      fn(k);
    }
    return;
  }
  for (int k = 0; k < point.key_count; k++) {
    const PTCacheEditKey &key = point.keys[k];
    if (!(key.flag & EDIT_KEY_HIDDEN) && eligible(key) && fn(k)) {
      return;
    }
  }
}

void pe_foreach_hit_point(ParticleEditToolData *data, PEPointFn fn, int selected)
{
  PTCacheEdit *edit = data->edit;
  if (!edit) {
    return;
  }
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    // Returning true ends the walk along this hair, so fn runs at most once per point. data->dist
    // then belongs to the first key found in the circle, which need not be the nearest.
    foreach_eligible_key(data, point, selected, [&](int k) {
      if (pe_key_in_circle(data, pe_key_position(&point.keys[k]), data->rad, &data->dist)) {
        fn(data, p);
        return true;
      }
      return false;
    });
  }
}

void pe_foreach_hit_key(ParticleEditToolData *data, PEHitKeyFn fn, int selected)
{
  PTCacheEdit *edit = data->edit;
  if (!edit) {
    return;
  }
  float mat[4][4], imat[4][4];
  QVI_m4_identity(mat);
  QVI_m4_identity(imat);
  // Only hair kept in its own space needs matrices. For global hair, or an edit without a system,
  // fn receives the two identity matrices set above.
  const bool hair_space = edit->system && !(edit->system->flag & PSYS_GLOBAL_HAIR);
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    foreach_eligible_key(data, point, selected, [&](int k) {
      PTCacheEditKey *key = &point.keys[k];
      if (pe_key_in_circle(data, pe_key_position(key), data->rad, &data->dist)) {
        if (hair_space) {
          // The matrix and its inverse are worked out just for keys that were hit, right before fn
          // uses them.
          pe_point_world_matrix(data->ob, edit, p, mat);
          QVI_m4_invert(imat, mat);
        }
        fn(data, mat, imat, p, k, key);
      }
      // Returning false keeps the walk going, so fn runs for each key in the circle and not just
      // the first.
      return false;
    });
  }
}

// Hidden keys do not count even if their selected bit is set, and a hidden point reports 0
// whatever its keys hold.
int pe_point_has_selected_key(const PTCacheEditPoint *point)
{
  if (point->flag & EDIT_POINT_HIDDEN) {
    return 0;
  }
  for (int k = 0; k < point->key_count; k++) {
    if ((point->keys[k].flag & EDIT_KEY_SELECTED) && !(point->keys[k].flag & EDIT_KEY_HIDDEN)) {
      return 1;
    }
  }
  return 0;
}

void pe_foreach_selected_point(ParticleEditToolData *data, PEPointFn fn)
{
  PTCacheEdit *edit = data->edit;
  for (int p = 0; edit && p < edit->point_count; p++) {
    if (pe_point_has_selected_key(&edit->points[p])) {
      fn(data, p);
    }
  }
}

void pe_foreach_selected_key(ParticleEditToolData *data, PEKeySelectFn fn)
{
  PTCacheEdit *edit = data->edit;
  for (int p = 0; edit && p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    for (int k = 0; k < point.key_count; k++) {
      if ((point.keys[k].flag & EDIT_KEY_SELECTED) && !(point.keys[k].flag & EDIT_KEY_HIDDEN)) {
        fn(data, p, k);
      }
    }
  }
}

// Hidden and unselected points are passed on too, so fn has to decide for itself what to change;
// pe_subdivide_hair does so by looking for selected pairs.
void pe_foreach_point(ParticleEditToolData *data, PEPointFn fn)
{
  PTCacheEdit *edit = data->edit;
  for (int p = 0; edit && p < edit->point_count; p++) {
    fn(data, p);
  }
}

// The result depends on the select mode: a hair with 4 visible selected keys, its tip among them,
// adds 4 in point mode, 1 in tip mode and 0 in path mode.
int pe_count_selected_keys(Scene *scene, PTCacheEdit *edit)
{
  const ParticleEditSettings *pset = PE_scene_settings(scene);
  const int mode = pset ? pset->selectmode : PE_SELECT_POINT;
  if (!edit || mode == PE_SELECT_PATH) {
    return 0;
  }
  int count = 0;
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if ((point.flag & EDIT_POINT_HIDDEN) || point.key_count <= 0) {
      continue;
    }
    if (mode == PE_SELECT_TIP) {
      count += (point.keys[point.key_count - 1].flag & EDIT_KEY_SELECTED) ? 1 : 0;
      continue;
    }
    for (int k = 0; k < point.key_count; k++) {
      const short f = point.keys[k].flag;
      count += (f & EDIT_KEY_SELECTED) && !(f & EDIT_KEY_HIDDEN) ? 1 : 0;
    }
  }
  return count;
}
