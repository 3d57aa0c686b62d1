/* Brush data blocks: defaults, copy, free, make-local, picking, the falloff curve and texture
 * sampling. */

#include "QKE_brush.h"

#include "QKE_colortools.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_paint.h"
#include "QKE_texture.h"
#include "QKE_texture_hooks.h"
#include "texture_intern.h"

#include "scene_types.h"

#include "QVI_listbase.h"

/* Creation. */

Brush *QKE_brush_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  Brush *brush = reinterpret_cast<Brush *>(QKE_id_create_in_list(&main->brushes, ID_BR, name));
  if (!brush) {
    return nullptr;
  }
  brush->rgb[0] = brush->rgb[1] = brush->rgb[2] = 1.0f;
  brush->flag |= BRUSH_SPACE;
  brush->alpha = 0.2f;
  brush->size = 25;
  brush->spacing = 3.5f;
  brush->smooth_stroke_radius = 75;
  brush->sculpt_tool = SCULPT_TOOL_DRAW;
  brush->smooth_stroke_factor = 0.9f;
  brush->rate = 0.1f;
  brush->jitter = 0.0f;
  brush->clone.alpha = 0.5f;
  brush->detail = 0.25f;

  QKE_brush_falloff_preset_apply(brush, 2);
  QKE_mtex_reset_defaults(&brush->mtex);

  /* Brushes are kept in documents whether or not a paint mode uses them. */
  brush->id.flag |= ID_FLAG_FAKEUSER;
  brush->id.us++;
  return brush;
}

static void qke_brush_fake_user_ensure(Brush *brush)
{
  if (!(brush->id.flag & ID_FLAG_FAKEUSER)) {
    brush->id.flag |= ID_FLAG_FAKEUSER;
    brush->id.us++;
  }
}

Brush *QKE_brush_duplicate(Brush *brush)
{
  if (!brush) {
    return nullptr;
  }
  Brush *copy = reinterpret_cast<Brush *>(QKE_id_copy_generic(&brush->id));
  if (!copy) {
    return nullptr;
  }
  QKE_id_user_increment(reinterpret_cast<ID *>(copy->mtex.tex));
  copy->curve = QKE_curvemapping_duplicate(brush->curve);
  qke_brush_fake_user_ensure(copy);
  return copy;
}

void QKE_brush_release_contents(Brush *brush)
{
  if (!brush) {
    return;
  }
  QKE_id_user_decrement(reinterpret_cast<ID *>(brush->mtex.tex));
  QKE_curvemapping_destroy(brush->curve);
  brush->curve = nullptr;
}

/* Making local. The scenes' texture-paint settings are the users that count:
 * 1. a local brush stays; 2. a library clone image becomes local at once; 3. no local scene: the
 * brush stays in its library; only local scenes: it becomes local (with a fake user); 4. both:
 * the local scenes get a copy in a new active slot. */
static Brush *qke_scene_texpaint_brush(Scene *scene)
{
  ToolSettings *ts = scene->toolsettings;
  return ts ? QKE_paint_active_brush(&ts->imapaint.paint) : nullptr;
}

void QKE_brush_localize(Brush *brush)
{
  if (!brush || !brush->id.lib) {
    return;
  }
  Image *clone = brush->clone.image;
  if (clone && clone->id.lib) {
    qke_tex_become_local(&clone->id);
  }
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  bool local = false, library = false;
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    if (qke_scene_texpaint_brush(scene) == brush) {
      (scene->id.lib ? library : local) = true;
    }
  }
  if (!local) {
    return;
  }
  if (!library) {
    qke_tex_become_local(&brush->id);
    qke_brush_fake_user_ensure(brush);
    return;
  }
  Brush *copy = QKE_brush_duplicate(brush);
  if (!copy) {
    return;
  }
  copy->id.flag |= ID_FLAG_FAKEUSER;
  copy->id.us = 1; /* the fake user only */
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    if (scene->id.lib || qke_scene_texpaint_brush(scene) != brush) {
      continue;
    }
    QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, copy);
    copy->id.us++;
    brush->id.us--;
  }
}

/* Picking. */

int QKE_brush_pick_by_position(Brush **brush_ref, int number, const char *name)
{
  if (!brush_ref) {
    return 0;
  }
  Main *main = QKE_globals.main;
  Brush *current = *brush_ref;
  Brush *found =
      main ? static_cast<Brush *>(QVI_list_link_at(&main->brushes, number - 1)) : nullptr;
  if (!found) {
    found = current ? QKE_brush_duplicate(current) : QKE_brush_create(name);
    if (!found) {
      return 0;
    }
    found->id.us--;
  }
  if (found == current) {
    return 0;
  }
  if (current) {
    current->id.us--;
    *brush_ref = nullptr;
  }
  *brush_ref = found;
  QKE_id_user_increment(&found->id);
  return 1;
}

void QKE_brush_ensure(Brush **brush_ref, const char *name)
{
  if (brush_ref && !*brush_ref) {
    QKE_brush_pick_by_position(brush_ref, 1, name);
  }
}

/* Falloff. */

void QKE_brush_falloff_preset_apply(Brush *brush, int preset)
{
  if (!brush) {
    return;
  }
  if (!brush->curve) {
    brush->curve = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
    if (!brush->curve) {
      return;
    }
  }
  CurveMap *cuma = &brush->curve->cm[0];
  cuma->flag &= ~CUMA_EXTEND_EXTRAPOLATE;
  brush->curve->preset = preset;
  QKE_curvemap_reset(cuma, &brush->curve->clipr, preset);
  QKE_curvemapping_changed(brush->curve, 0);
}

/* From length on the curve is read at its end: a pixel on the rim gets the rim's falloff. */
float QKE_brush_falloff(Brush *brush, float distance, float length)
{
  if (!brush || !brush->curve) {
    return 1.0f;
  }
  const float x = (distance >= length) ? 1.0f : distance / length;
  return QKE_curvemapping_evaluate(brush->curve, 0, x);
}

float QKE_brush_falloff_clamped(Brush *brush, float distance, float length)
{
  const float value = QKE_brush_falloff(brush, distance, length);
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/* Texture. */

void QKE_brush_texture_sample(Brush *brush, const float xy[2], float rgba[4])
{
  MTex *mtex = brush ? &brush->mtex : nullptr;
  if (!mtex || !mtex->tex || !QKE_texture_hooks.texture_slot_sample) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
    return;
  }
  /* A brush one pixel wide has radius 0: scale by 1 instead of dividing by zero. */
  const int half = brush->size / 2;
  const float radius = half > 0 ? float(half) : 1.0f;
  const float co[3] = {xy[0] / radius, xy[1] / radius, 0.0f};
  float intensity = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  if (QKE_texture_hooks.texture_slot_sample(mtex, co, &intensity, &r, &g, &b, &a)) {
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = a;
    return;
  }
  rgba[0] = rgba[1] = rgba[2] = intensity;
  rgba[3] = 1.0f;
}

/* Per-type dispatch. */

static void qke_brush_free_id(ID *id)
{
  QKE_brush_release_contents(reinterpret_cast<Brush *>(id));
}

static ID *qke_brush_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_brush_duplicate(reinterpret_cast<Brush *>(id)));
}

static void qke_brush_make_local_id(ID *id)
{
  QKE_brush_localize(reinterpret_cast<Brush *>(id));
}

void QKE_brush_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_BR);
  ops->free = qke_brush_free_id;
  ops->copy = qke_brush_copy_id;
  ops->make_local = qke_brush_make_local_id;
}
