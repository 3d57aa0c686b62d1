/* Particle edit mode in a 3D view: the edited paths straight from their cache, and the keys or
 * tips in the selected and plain vertex colours, faded outside the fade window. */
#include "view3d_draw_object.h"
#include "HOOK_registry.h"
#include "view3d_draw_particles.h"

#include "ED_particle.h"
#include "MEM_guardedalloc.h"
#include "QKE_particle_path.h"
#include "RE_particles.h"
#include "UI_resources.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

void block_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

// Linear falloff around the current frame: with a fade of 10, a key at time 45 seen from frame 50
// gets 0.5, and one 10 frames away gets 0. Further out the result is negative. The fade must not
// be zero, so callers come here just when it is positive.
float fade_alpha(float frame, float time, float fade)
{
  return 1.0f - std::fabs(frame - time) / fade;
}

/* The key a path is drawn from: its location and colour, stride of the cache key record. */
void path_draw(const ParticleCacheKey *path, float frame, float fade, float *colours)
{
  // The steps count segments, so a path with 4 steps has 5 keys to draw.
  const int n = path->steps + 1;
  glVertexPointer(3, GL_FLOAT, sizeof(ParticleCacheKey), path->co);
  if (colours) {
    for (int k = 0; k < n; k++) {
      // A cache key stores three colour floats and no alpha, so faded paths need this packed copy.
      // One buffer serves path after path, since glDrawArrays has read it by the time it returns.
      std::copy_n(path[k].col, 3, colours + 4 * k);
      colours[4 * k + 3] = fade_alpha(frame, path[k].time, fade);
    }
    glColorPointer(4, GL_FLOAT, 0, colours);
  }
  else {
    glColorPointer(3, GL_FLOAT, sizeof(ParticleCacheKey), path->col);
  }
  glDrawArrays(GL_LINE_STRIP, 0, n);
}

const float *key_location(const PTCacheEditKey &key)
{
  return (key.flag & EDIT_KEY_WORLD) ? key.world_position : key.position;
}

void keys_draw(const PTCacheEdit *edit, float frame, float fade, const float sel[3],
               const float nosel[3])
{
  // The first key of the first point decides for the whole edit. When it is flagged, GL reads
  // world_position out of the key records and no location array is allocated.
  const bool world = edit->point_count > 0 && edit->points[0].key_count > 0 &&
                     (edit->points[0].keys[0].flag & EDIT_KEY_WORLD);
  // This count sizes both arrays, so it must leave out the same points as the fill loop below.
  // Clamping at 0 keeps a negative count from wrapping to a huge size_t.
  size_t total = 0;
  for (int p = 0; p < edit->point_count; p++) {
    if (!(edit->points[p].flag & EDIT_POINT_HIDDEN)) {
      total += size_t(std::max(edit->points[p].key_count, 0));
    }
  }
  if (total == 0) {
    return;
  }
  const int channels = fade > 0.0f ? 4 : 3;
  float *locations = world ? nullptr : MEM_calloc_array<float>(total * 3, "particle edit point data");
  float *colours = MEM_calloc_array<float>(total * size_t(channels), "particle edit color data");
  // Null locations are expected in the world case and a failure otherwise. Either failed
  // allocation means no keys are drawn; block_free accepts null, so both pointers can be passed.
  if ((!world && !locations) || !colours) {
    block_free(locations);
    block_free(colours);
    return;
  }
  float *pd = locations;
  float *cd = colours;
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if ((point.flag & EDIT_POINT_HIDDEN) || point.key_count <= 0) {
      continue;
    }
    // The cursors move on while the point is filled, so its start is kept for the draw call that
    // follows.
    const float *point_colours = cd;
    const float *point_locations = pd;
    for (int k = 0; k < point.key_count; k++) {
      const PTCacheEditKey &key = point.keys[k];
      std::copy_n((key.flag & EDIT_KEY_SELECTED) ? sel : nosel, 3, cd);
      if (channels == 4) {
        cd[3] = fade_alpha(frame, *key.time, fade);
      }
      cd += channels;
      if (!world) {
        std::copy_n(key.position, 3, pd);
        pd += 3;
      }
    }
    if (world) {
      glVertexPointer(3, GL_FLOAT, sizeof(PTCacheEditKey), point.keys[0].world_position);
    }
    else {
      glVertexPointer(3, GL_FLOAT, 0, point_locations);
    }
    glColorPointer(channels, GL_FLOAT, 0, point_colours);
    glDrawArrays(GL_POINTS, 0, point.key_count);
  }
  block_free(locations);
  block_free(colours);
}

void tips_draw(const PTCacheEdit *edit, const float sel[3], const float nosel[3])
{
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if ((point.flag & EDIT_POINT_HIDDEN) || point.key_count <= 0) {
      continue;
    }
    // The last key of a point is its tip. Empty points were skipped above, so the index cannot be
    // negative.
    const PTCacheEditKey &tip = point.keys[point.key_count - 1];
    glColor3fv((tip.flag & EDIT_KEY_SELECTED) ? sel : nosel);
    glBegin(GL_POINTS);
    glVertex3fv(key_location(tip));
    glEnd();
  }
}

}  // namespace

PTCacheEdit *view3d_particle_edit_get(Scene *scene, Object *ob, ParticleSystem *psys)
{
  // A null psys accepts whatever edit is found; otherwise an edit belonging to another system
  // counts as none.
  PTCacheEdit *edit = PE_find_or_create_edit(scene, ob);
  return edit && (!psys || edit->system == psys) ? edit : nullptr;
}

// Call this before view3d_particle_edit_draw, which draws nothing while the edit has no paths.
// Existing paths are kept, and absent ones are built for the current frame.
void view3d_particle_edit_prepare(Object *ob, PTCacheEdit *edit, Scene *scene)
{
  if (edit->system && (edit->system->flag & PSYS_HAIR_UPDATED)) {
    PE_update_after_edit(scene, ob, 0);
  }
  if (!edit->paths) {
    QKE_particle_edit_path_cache(scene, ob, edit, float(scene->r.cfra));
  }
}

void view3d_particle_edit_draw(Scene *scene, View3D *v3d, PTCacheEdit *edit)
{
  const ParticleEditSettings *pset = PE_scene_settings(scene);
  if (!edit->paths || !pset) {
    return;
  }
  const float frame = float(scene->r.cfra);
  // Zero stands for no fading, whether the option is off or fade_frames is 0 or negative. This
  // also keeps fade_alpha from dividing by zero.
  const float fade = (pset->flag & PE_FADE_TIME) ? float(std::max(pset->fade_frames, 0)) : 0.0f;
  PE_hide_keys_outside_fade(scene, edit, frame);

  if (!(v3d->flag & V3D_ZBUF_SELECT)) {
    glDisable(GL_DEPTH_TEST);
  }
  float sel[3], nosel[3];
  UI_theme_color_get_float3(THC_VERTEX_SELECT, sel);
  UI_theme_color_get_float3(THC_VERTEX, nosel);

  /* Sized by the longest path: paths of one edit need not have equal key counts. */
  float *path_colours = nullptr;
  if (fade > 0.0f) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    int longest = 0;
    for (int p = 0; p < edit->point_count; p++) {
      if (edit->paths[p]) {
        longest = std::max(longest, edit->paths[p]->steps);
      }
    }
    // Four floats for each key: a longest path of 12 steps has 13 keys and needs 52 floats.
    path_colours = MEM_calloc_array<float>((size_t(longest) + 1) * 4,
                                           "particle path color data");
  }

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  if (pset->brushtype == PE_BRUSH_WEIGHT) {
    glLineWidth(2.0f);
    glDisable(GL_LIGHTING);
  }
  // If fading is on but its buffer could not be allocated, the paths are skipped, because
  // path_draw would take null colours as a request for unfaded ones. Keys and tips are still
  // drawn.
  if (fade <= 0.0f || path_colours) {
    for (int p = 0; p < edit->point_count; p++) {
      if (edit->paths[p] && edit->paths[p]->steps >= 0) {
        path_draw(edit->paths[p], frame, fade, path_colours);
      }
    }
  }
  block_free(path_colours);

  if (pset->selectmode != PE_SELECT_PATH) {
    glPointSize(float(UI_theme_value_get(THC_VERTEX_SIZE)));
    if (pset->selectmode == PE_SELECT_POINT) {
      keys_draw(edit, frame, fade, sel, nosel);
    }
    else if (pset->selectmode == PE_SELECT_TIP) {
      tips_draw(edit, sel, nosel);
    }
  }

  // The state is set to fixed values, not to what was found on entry, so depth testing ends up on
  // even if it was off before.
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glShadeModel(GL_FLAT);
  glEnable(GL_DEPTH_TEST);
  glLineWidth(1.0f);
  glPointSize(1.0f);
}
