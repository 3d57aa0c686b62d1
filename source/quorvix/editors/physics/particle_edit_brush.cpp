/* The particle brush stroke: the modal drag that records stroke elements and applies the
 * scene's active brush at each, the shaping brushes (comb, length, puff, smooth, weight) and the
 * radial control of the brush size and strength. */
#include "ED_particle_ops.h"
#include "ED_particle_tool.h"
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_radial_control_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <cmath>
#include <cstring>

namespace {
/* The operator's custom data during a stroke. */
struct BrushEdit {
  Scene *scene;
  Object *ob;
  // Looked up once by brush_edit_begin and kept for the whole stroke. It can be null, in which
  // case pe_brush_stroke_step returns without doing anything.
  PTCacheEdit *edit;
  // Stays 1 until an element has been applied. It makes the first element count as movement even
  // though its mouse delta is zero.
  int first;
  // Region position of the last applied element, not of the last event, so moves too small to
  // trigger the add brush accumulate until they exceed its step.
  int lastmouse[2];
};

// Null for missing settings or a brush type outside the brush array, so a caller that has checked
// the result may index pset->brush with brushtype.
ParticleBrushData *active_brush(ParticleEditSettings *pset)
{
  if (!pset || pset->brushtype < 0 || pset->brushtype >= PE_TOT_BRUSH) {
    return nullptr;
  }
  return &pset->brush[pset->brushtype];
}

/* Strength 0.5 gives 1, 0 gives 10 and 1 gives 0. */
float exponent_factor(float strength)
{
  // Maps strength to -1..1, with a slope nine times steeper below the middle. Strength 0.25 gives
  // f = -0.5 and a factor of 5.5; strength 0.75 gives f = 0.5 and a factor of 0.5.
  const float f = 2.0f * (strength - 0.5f);
  return f < 0.0f ? 1.0f - 9.0f * f : 1.0f - f;
}

void mark_recalc(ParticleEditToolData *data, int p)
{
  data->edit->points[p].flag |= EDIT_POINT_RECALC;
}

// Reads the live settings flag, which pe_brush_stroke_step clears for the duration of a step on
// global hair; the root is then combed like the other keys.
bool keeps_root(const ParticleEditToolData *data)
{
  const ParticleEditSettings *pset = PE_scene_settings(data->scene);
  return pset && (pset->flag & PE_KEEP_ROOT);
}

/* ---- Comb ---- */

void comb_key(ParticleEditToolData *data, float /*mat*/[4][4], float imat[4][4], int p, int k,
              PTCacheEditKey *key)
{
  if (k == 0 && keeps_root(data)) {
    return;
  }
  // The falloff is 1 at the brush centre. Halfway to the rim, strength 0.5 (combfac 1) moves a key
  // by half the drag, strength 0 (combfac 10) by about a thousandth, and strength 1 (combfac 0) by
  // all of it.
  const float w = std::pow(1.0f - data->dist / data->rad, data->combfac);
  float v[3];
  // The world-space drag is shared by all keys of the step, so a copy is turned into hair space
  // and data->dvec stays unchanged for the next hair.
  QVI_v3_copy(v, data->dvec);
  QVI_m4_transform_direction(imat, v);
  QVI_v3_madd(key->position, key->position, v, w);
  mark_recalc(data, p);
}

/* ---- Length ---- */

void length_point(ParticleEditToolData *data, int p)
{
  PTCacheEditPoint &point = data->edit->points[p];
  if (point.key_count < 2) {
    return;
  }
  float prev_old[3];
  QVI_v3_copy(prev_old, point.keys[0].position);
  for (int k = 1; k < point.key_count; k++) {
    float *co = point.keys[k].position;
    float seg[3];
    QVI_v3_sub(seg, co, prev_old);
    // Remembers where the key was before it moves. The next segment has to be measured between old
    // positions, while it is laid out from the moved key.
    QVI_v3_copy(prev_old, co);
    QVI_v3_madd(co, point.keys[k - 1].position, seg, data->growfac);
  }
  point.flag |= EDIT_POINT_RECALC;
}

/* ---- Puff ---- */

/* The unit world-space normal of the emitter face nearest to a world point, or false. */
bool nearest_emitter_normal(const ParticleEditToolData *data, const float world[3], float no[3])
{
  const PTCacheEdit *edit = data->edit;
  if (!edit->emitter_tree || !edit->emitter_faces) {
    return false;
  }
  float co[3];
  // The tree is searched in object space, so ob->imat must match obmat; apply_brush inverts it
  // before running the puff brush.
  QVI_m4_transform_point_to(co, data->ob->imat, world);
  const int face = QVI_kdtree_nearest(edit->emitter_tree, co, nullptr, nullptr);
  if (face < 0) {
    return false;
  }
  // Each face takes six floats and its normal is the last three, so face 2 has its normal at
  // floats 15 to 17.
  QVI_v3_copy(no, edit->emitter_faces + 6 * face + 3);
  QVI_m4_transform_direction(data->ob->obmat, no);
  // The object matrix may scale the normal, and puff_point multiplies it by a hair length, so it
  // has to be a unit vector again.
  QVI_v3_normalize(no);
  return true;
}

// Pulls the keys towards a straight hair standing on the emitter along the root's normal, or away
// from it when inverted. The work is done in world space and the results are written back in hair
// space.
void puff_point(ParticleEditToolData *data, int p)
{
  PTCacheEdit *edit = data->edit;
  PTCacheEditPoint &point = edit->points[p];
  const ParticleEditSettings *pset = PE_scene_settings(data->scene);
  const bool volume = pset->brush[PE_BRUSH_PUFF].flag & PE_BRUSH_PUFF_VOLUME;
  if (point.key_count < 1) {
    return;
  }
  float mat[4][4], imat[4][4];
  pe_point_world_matrix(data->ob, edit, p, mat);
  QVI_m4_invert(imat, mat);

  float root[3], no[3];
  QVI_m4_transform_point_to(root, mat, point.keys[0].position);
  if (!nearest_emitter_normal(data, root, no)) {
    return;
  }
  // At the brush centre a step covers 2.5 percent of the way to the target, falling to nothing
  // towards the rim unless pufffac is 0. Repeated steps of the drag build up the effect.
  float s = std::pow(1.0f - data->dist / data->rad, data->pufffac) * 0.025f;
  if (data->invert) {
    s = -s;
  }
  float length = 0.0f, offset[3] = {0.0f, 0.0f, 0.0f}, last[3];
  QVI_v3_copy(last, root);
  bool changed = false;
  for (int k = 1; k < point.key_count; k++) {
    PTCacheEditKey &key = point.keys[k];
    float co[3];
    QVI_m4_transform_point_to(co, mat, key.position);
    // Measured from the key's position before this step, and also for keys that are skipped, so
    // that each target lies as far along the normal as the key lies along its hair.
    length += QVI_v3_dist(co, last);
    QVI_v3_copy(last, co);
    // With no selection at all every visible key is moved; otherwise the key itself has to be
    // selected.
    if (!(key.flag & EDIT_KEY_HIDDEN) && (data->select == 0 || (key.flag & EDIT_KEY_SELECTED))) {
      float target[3], d[3], before[3];
      QVI_v3_madd(target, root, no, length);
      QVI_v3_sub(d, target, co);
      QVI_v3_madd(co, co, d, s);
      QVI_v3_copy(before, key.position);
      QVI_m4_transform_point_to(key.position, imat, co);
      if (volume) {
        // Sums the hair-space moves of the keys changed so far. Only the length of this sum is
        // used below.
        QVI_v3_sub(d, key.position, before);
        QVI_v3_add(offset, offset, d);
      }
      changed = true;
    }
    else if (volume && QVI_v3_len_sq(offset) != 0.0f) {
      float kno[3];
      if (nearest_emitter_normal(data, co, kno)) {
        QVI_m4_transform_direction(imat, kno);
        QVI_v3_normalize(kno);
        QVI_v3_madd(key.position, key.position, kno, QVI_v3_length(offset));
      }
    }
  }
  if (changed) {
    point.flag |= EDIT_POINT_RECALC;
  }
}

/* ---- Smooth ---- */

void smooth_sum(ParticleEditToolData *data, float mat[4][4], float /*imat*/[4][4], int /*p*/,
                int k, PTCacheEditKey *key)
{
  if (k == 0) {
    return;
  }
  float seg[3];
  QVI_v3_sub(seg, key->position, (key - 1)->position);
  QVI_m4_transform_direction(mat, seg);
  QVI_v3_add(data->vec, data->vec, seg);
  data->tot++;
}

// Second pass: data->vec now holds the mean segment, which is brought into this hair's space. With
// a mean of 1, a segment of 2 in the same direction and smoothfac 0.5, the segment becomes 1.5.
void smooth_apply(ParticleEditToolData *data, float /*mat*/[4][4], float imat[4][4], int p,
                  int k, PTCacheEditKey *key)
{
  if (k == 0) {
    return;
  }
  float d[3], seg[3];
  QVI_v3_copy(d, data->vec);
  QVI_m4_transform_direction(imat, d);
  QVI_v3_sub(seg, key->position, (key - 1)->position);
  QVI_v3_sub(d, d, seg);
  QVI_v3_madd(key->position, key->position, d, data->smoothfac);
  mark_recalc(data, p);
}

/* ---- Weight ---- */

void weight_key(ParticleEditToolData *data, float /*mat*/[4][4], float /*imat*/[4][4], int p,
                int k, PTCacheEditKey * /*key*/)
{
  if (k == 0) {
    return;
  }
  ParticleSystem *psys = data->edit->system;
  if (p < psys->totpart && k < psys->particles[p].totkey) {
    psys->particles[p].hair[k].weight = data->weightfac;
  }
  mark_recalc(data, p);
}

/* ---- The stroke ---- */

void brush_edit_free(wmOperator *op)
{
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
}

/* Runs one brush at mouse; true when hairs were added or removed. */
bool apply_brush(bContext *C, BrushEdit *bedit, ParticleEditSettings *pset, const short mouse[2],
                 int dx, int dy, int flip, int selected)
{
  ParticleBrushData *brush = &pset->brush[pset->brushtype];
  PTCacheEdit *edit = bedit->edit;
  Object *ob = bedit->ob;
  ParticleEditToolData data;
  pe_tool_data_init(&data, C);
  data.mouse = mouse;
  // The add brush reads its size from the settings itself, so data.rad keeps its initial value for
  // it.
  if (pset->brushtype != PE_BRUSH_ADD) {
    data.rad = float(brush->size);
  }
  switch (pset->brushtype) {
    case PE_BRUSH_COMB: {
      data.combfac = exponent_factor(brush->strength);
      QVI_m4_invert(ob->imat, ob->obmat);
      // Stays zero without a region or a view hook, so combing then moves nothing. data.dvec
      // points at this local array and is valid only within this case.
      float dvec[3] = {0.0f, 0.0f, 0.0f};
      if (data.region && PE_view_hooks.pixel_delta_to_world) {
        PE_view_hooks.pixel_delta_to_world(data.region, dvec, float(dx), float(dy));
      }
      data.dvec = dvec;
      pe_foreach_hit_key(&data, comb_key, selected);
      break;
    }
    case PE_BRUSH_CUT:
      // Counts removed hairs only. Hairs that were merely shortened yield false here, and the
      // caller refreshes them through their recalc flags.
      return pe_brush_cut(&data, brush->strength) > 0;
    case PE_BRUSH_LENGTH:
      // An inverted brush with flip held grows again, as the two cancel out. Strength 0.5 gives a
      // factor of 1.01 or 0.99 per step.
      data.growfac = brush->invert == flip ? 1.0f + brush->strength / 50.0f :
                                             1.0f - brush->strength / 50.0f;
      pe_foreach_hit_point(&data, length_point, selected);
      // The caller leaves the stored lengths alone while this option is on, so a deliberate length
      // change has to be stored here as the new reference.
      if (pset->flag & PE_KEEP_LENGTHS) {
        pe_store_lengths(edit);
      }
      break;
    case PE_BRUSH_PUFF:
      if (edit->system) {
        data.dm = pe_emitter_mesh(ob, edit->system);
        data.select = selected;
        data.pufffac = exponent_factor(brush->strength);
        // Both values are reduced to true or false first, so that a nonzero invert value other
        // than 1 still compares correctly with flip.
        data.invert = (brush->invert != 0) != (flip != 0) ? 1 : 0;
        QVI_m4_invert(ob->imat, ob->obmat);
        pe_foreach_hit_point(&data, puff_point, selected);
      }
      break;
    case PE_BRUSH_ADD:
      return pe_brush_add_hairs(&data, brush->count) > 0;
    case PE_BRUSH_SMOOTH:
      data.smoothfac = brush->strength;
      QVI_m4_invert(ob->imat, ob->obmat);
      pe_foreach_hit_key(&data, smooth_sum, selected);
      // The mean needs at least one segment; without a hit the division would be by zero.
      if (data.tot) {
        QVI_v3_scale(data.vec, data.vec, 1.0f / float(data.tot));
        pe_foreach_hit_key(&data, smooth_apply, selected);
      }
      break;
    case PE_BRUSH_WEIGHT:
      if (edit->system) {
        data.dm = pe_emitter_mesh(ob, edit->system);
        data.weightfac = brush->strength;
        pe_foreach_hit_key(&data, weight_key, selected);
      }
      break;
  }
  return false;
}

// Allocates the stroke state into op->customdata, which brush_edit_free releases when the stroke
// finishes or is cancelled. Returns 0 with nothing allocated when there is no usable brush, object
// or memory.
int brush_edit_begin(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!active_brush(PE_scene_settings(scene)) || !ob) {
    return 0;
  }
  ARegion *region = CTX_get_region(C);
  if (region && region->regiondata && PE_view_hooks.zoom_factor_init) {
    PE_view_hooks.zoom_factor_init(static_cast<RegionView3D *>(region->regiondata),
                                   ob->obmat[3]);
  }
  BrushEdit *bedit = MEM_calloc_struct<BrushEdit>("BrushEdit");
  if (!bedit) {
    return 0;
  }
  bedit->first = 1;
  bedit->scene = scene;
  bedit->ob = ob;
  bedit->edit = PE_find_edit(scene, ob);
  op->customdata = bedit;
  return 1;
}

/* Appends the event as a stroke element and applies it. */
void brush_edit_apply_event(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  // Window coordinates become region coordinates here, so the stored elements can be replayed by
  // brush_edit_exec without the original events.
  const float mouse[2] = {float(event->win_x - (region ? region->winrct.xmin : 0)),
                          float(event->win_y - (region ? region->winrct.ymin : 0))};
  PointerRNA item;
  RNA_collection_add(op->ptr, "stroke", &item);
  RNA_float_set_array(&item, "mouse", mouse);
  RNA_boolean_set(&item, "flip", event->shift_key != 0);
  pe_brush_stroke_step(&item, C, op);
}

int brush_edit_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!pe_brush_stroke_begin(C, op)) {
    return OPERATOR_CANCELLED;
  }
  // The press itself is the first element. Its delta is zero, so comb does not move anything yet,
  // while brushes that need no drag act at once.
  brush_edit_apply_event(C, op, event);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int brush_edit_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  switch (event->kind) {
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      brush_edit_free(op);
      return OPERATOR_FINISHED;
    case MOUSEMOVE:
      brush_edit_apply_event(C, op, event);
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

// Replays the recorded stroke elements through the same step function as the live drag, then frees
// the stroke state because no modal handler will do it.
int brush_edit_exec(bContext *C, wmOperator *op)
{
  if (!pe_brush_stroke_begin(C, op)) {
    return OPERATOR_CANCELLED;
  }
  CollectionIterator iter;
  RNA_collection_begin(op->ptr, "stroke", &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    pe_brush_stroke_step(&iter.ptr, C, op);
  }
  RNA_property_collection_finish(&iter);
  brush_edit_free(op);
  return OPERATOR_FINISHED;
}

int brush_edit_cancel(bContext *, wmOperator *op)
{
  brush_edit_free(op);
  return OPERATOR_CANCELLED;
}

/* ---- Radial control ---- */

bool cursor_poll(bContext *C)
{
  return pe_view3d_mode_poll(C) != 0;
}

int radial_control_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ParticleEditSettings *pset = PE_scene_settings(CTX_get_scene(C));
  const ParticleBrushData *brush = active_brush(pset);
  if (!brush) {
    return OPERATOR_CANCELLED;
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (pset->paintcursor && wm) {
    WM_paint_cursor_remove(wm, static_cast<wmPaintCursor *>(pset->paintcursor));
  }
  // The brush circle is taken down while the radial control runs. Clearing the pointer lets
  // radial_control_modal see that it has to be added again.
  pset->paintcursor = nullptr;
  const int mode = RNA_enum_get(op->ptr, "mode");
  const float initial = mode == WM_RADIALCONTROL_SIZE     ? float(brush->size) :
                        mode == WM_RADIALCONTROL_STRENGTH ? brush->strength :
                                                            1.0f;
  RNA_float_set(op->ptr, "initial_value", initial);
  return WM_radial_control_begin(C, op, event);
}

int radial_control_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  const int result = WM_radial_control_step(C, op, event);
  // Finishing and cancelling both end here, so the circle comes back in either case. The null test
  // on paintcursor prevents a second one from being added.
  if (result != OPERATOR_RUNNING_MODAL) {
    ParticleEditSettings *pset = PE_scene_settings(CTX_get_scene(C));
    wmWindowManager *wm = CTX_get_window_manager(C);
    if (pset && wm && !pset->paintcursor) {
      pset->paintcursor = WM_paint_cursor_add(wm, cursor_poll, pe_draw_brush_circle, nullptr);
    }
  }
  return result;
}

int radial_control_exec(bContext *C, wmOperator *op)
{
  ParticleBrushData *brush = active_brush(PE_scene_settings(CTX_get_scene(C)));
  if (!brush) {
    return OPERATOR_CANCELLED;
  }
  const float value = RNA_float_get(op->ptr, "new_value");
  switch (RNA_enum_get(op->ptr, "mode")) {
    case WM_RADIALCONTROL_SIZE:
      // The fraction is dropped: 24.9 gives a size of 24. An unknown mode leaves the brush as it
      // was.
      brush->size = short(value);
      break;
    case WM_RADIALCONTROL_STRENGTH:
      brush->strength = value;
      break;
  }
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  return OPERATOR_FINISHED;
}

}  // namespace

int pe_brush_stroke_begin(bContext *C, wmOperator *op)
{
  return brush_edit_begin(C, op);
}

// Applies one stroke element, live or replayed. The state carried between calls is in
// op->customdata, so pe_brush_stroke_begin must have succeeded first; without a brush or edit data
// nothing happens.
void pe_brush_stroke_step(PointerRNA *itemptr, bContext *C, wmOperator *op)
{
  BrushEdit *bedit = static_cast<BrushEdit *>(op->customdata);
  ParticleEditSettings *pset = bedit ? PE_scene_settings(bedit->scene) : nullptr;
  ParticleBrushData *brush = active_brush(pset);
  PTCacheEdit *edit = bedit ? bedit->edit : nullptr;
  if (!brush || !edit) {
    return;
  }
  Scene *scene = bedit->scene;
  Object *ob = bedit->ob;
  ParticleSystem *psys = edit->system;
  PE_mark_edited(edit);

  float mousef[2];
  RNA_float_get_array(itemptr, "mouse", mousef);
  const short mouse[2] = {short(mousef[0]), short(mousef[1])};
  const int flip = RNA_boolean_get(itemptr, "flip") ? 1 : 0;
  // Without this the first delta would be measured from the zeroed lastmouse and comb would throw
  // the hair across the view.
  if (bedit->first) {
    bedit->lastmouse[0] = mouse[0];
    bedit->lastmouse[1] = mouse[1];
  }
  const int dx = mouse[0] - bedit->lastmouse[0];
  const int dy = mouse[1] - bedit->lastmouse[1];

  /* Global hair has no emitter frame to hold a root in. */
  const short saved_flag = pset->flag;
  // Cleared in the shared settings because the comb callback looks the flag up there; the end of
  // this function puts it back.
  if (psys && (psys->flag & PSYS_GLOBAL_HAIR)) {
    pset->flag &= ~PE_KEEP_ROOT;
  }
  // The add brush waits for more than its step distance. With a step of 10, a move of (6, 8) is
  // exactly 10 and does not trigger it yet. Other brushes act on any whole pixel of movement.
  const bool moved = pset->brushtype == PE_BRUSH_ADD ?
                         std::sqrt(float(dx * dx + dy * dy)) > float(brush->step) :
                         (dx != 0 || dy != 0);
  if (moved || bedit->first) {
    if (PE_view_hooks.needs_opengl) {
      PE_view_hooks.needs_opengl(C);
    }
    const int selected = pe_count_selected_keys(scene, edit);
    const bool count_changed = apply_brush(C, bedit, pset, mouse, dx, dy, flip, selected);
    // With the option off, the shape just made becomes the length reference. With it on, the old
    // reference stays, and the length, cut and add brushes store a new one themselves.
    if (!(pset->flag & PE_KEEP_LENGTHS)) {
      pe_store_lengths(edit);
    }
    // True only after a cut or add that had a particle system, so psys is not null in this branch.
    if (count_changed) {
      // Mirrors the new hairs, which pe_brush_add_hairs tagged for this purpose. Cut handles
      // mirroring during its own removal.
      if (pset->brushtype == PE_BRUSH_ADD && PE_mesh_mirror_enabled(ob)) {
        pe_mirror_hairs_x(scene, ob, 1);
      }
      pe_update_world_positions(ob, edit);
      /* The system's parent and child paths were made for the old hairs too. */
      QKE_particle_free_path_cache(psys, edit);
      DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
    }
    else {
      PE_update_after_edit(scene, ob, 1);
    }
    WM_notifier_add(C, NOTIFY_OBJECT | NDATA_PARTICLE_EDIT, ob);
    bedit->lastmouse[0] = mouse[0];
    bedit->lastmouse[1] = mouse[1];
    bedit->first = 0;
  }
  // Restores just the keep-root bit, so a change to another flag made during the step survives.
  pset->flag = short((pset->flag & ~PE_KEEP_ROOT) | (saved_flag & PE_KEEP_ROOT));
}

void PARTICLE_OT_brush_edit(wmOperatorType *ot)
{
  ot->ui_name = "Brush Edit";
  ot->idname = "PARTICLE_OT_brush_edit";
  ot->on_invoke = brush_edit_invoke;
  ot->on_modal = brush_edit_modal;
  ot->on_exec = brush_edit_exec;
  ot->on_cancel = brush_edit_cancel;
  ot->on_poll = [](bContext *C) { return pe_view3d_mode_poll(C) != 0; };
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  // Filled by brush_edit_apply_event and read back by brush_edit_exec; the property name has to
  // match in all three places.
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", WM_operator_stroke_element_struct(),
                                  "Stroke", "");
}

void PARTICLE_OT_brush_radial_control(wmOperatorType *ot)
{
  WM_op_props_define_radial_control(ot);
  ot->ui_name = "Brush Radial Control";
  ot->idname = "PARTICLE_OT_brush_radial_control";
  ot->on_invoke = radial_control_invoke;
  ot->on_modal = radial_control_modal;
  ot->on_exec = radial_control_exec;
  ot->on_poll = [](bContext *C) { return PE_mode_poll(C) != 0; };
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
}
