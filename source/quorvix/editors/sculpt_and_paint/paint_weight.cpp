/* Weight paint: the weights of the active vertex group painted with a brush, with the tool
 * mixing on scalar weights, the stroke-start clamp, X-mirror painting into the mirrored group,
 * normalisation against deforming bones' groups, "Weight Set" and "Weight from Bones". */
#include "ED_sculpt.h"
#include "paint_vertex_weight.h"

#include "ED_armature.h"
#include "ED_mesh.h"
#include "ED_object_data.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_paint.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_radial_control_api.h"
#include "WM_types.h"
#include "paint_stroke.h"

#include "armature_types.h"
#include "bone_types.h"
#include "brush_types.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <cstring>
#include <string>
#include <unordered_map>

// Null for a null object as well as for one that is not a mesh, so callers test a single pointer
// before they touch any mesh data.
static Mesh *object_mesh(Object *ob)
{
  return ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
}

static Brush *wpaint_brush(VPaint *wp)
{
  return wp ? QKE_paint_active_brush(&wp->paint) : nullptr;
}

static int group_count(Object *ob)
{
  return QVI_list_count(&ob->defbase);
}

/* The active group's index, or -1 when none is active or actdef lies past the groups. */
static int active_group(Object *ob)
{
  // actdef counts from 1 and 0 means no active group, so actdef 3 gives index 2 and actdef 0 gives
  // -1. The upper test catches an actdef left past the end of the list.
  const int index = ob->actdef - 1;
  return index >= 0 && index < group_count(ob) ? index : -1;
}

/* ---- Polls ---- */

int wpaint_mode_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  return ob && ob->mode == OB_MODE_WEIGHT_PAINT;
}

static VPaint *wpaint_settings(bContext *C)
{
  ToolSettings *ts = CTX_get_tool_settings(C);
  return ts ? ts->wpaint : nullptr;
}

// The mode is tested as a bit here, unlike the exact comparison in wpaint_mode_poll. A brush must
// exist, and the context must be the main region of a 3D view, since the stroke paints through
// that region's view.
static bool wpaint_stroke_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  if (!ob || !(ob->mode & OB_MODE_WEIGHT_PAINT) || !wpaint_brush(wpaint_settings(C))) {
    return false;
  }
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  return area && area->spacetype == SPACE_VIEW3D && region && region->regiontype == RGN_TYPE_WINDOW;
}

static bool face_mask_poll(bContext *C)
{
  return paint_face_mask_poll(C) != 0;
}

/* ---- Weights ---- */

unsigned char *wpaint_valid_group_map(Object *ob)
{
  // The map holds one byte per group in list order: 1 when a deforming bone of an enabled armature
  // modifier has the group's name, else 0. The caller frees it. An object without groups gives
  // null, which wpaint_auto_normalize takes as nothing to do.
  const int count = group_count(ob);
  if (count == 0) {
    return nullptr;
  }
  std::unordered_map<std::string, int> by_name;
  int i = 0;
  for (bDeformGroup *dg = static_cast<bDeformGroup *>((&ob->defbase)->first); dg; dg = dg->next) {
    // The counter advances for each group even when emplace refuses a repeated name, so the stored
    // indices stay equal to list positions. Of two groups with the same name the first one is
    // kept.
    by_name.emplace(dg->name, i++);
  }
  unsigned char *valid = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(count), "wpaint valid map"));
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    // Modifiers switched off in the viewport are skipped, so their bones do not make a group count
    // for normalisation. Virtual ones pass by their own mode bit.
    if (!(md->mode & (MOD_MODE_REALTIME | MOD_MODE_VIRTUAL)) || md->type != MODIFIER_TYPE_ARMATURE) {
      continue;
    }
    Object *arm_ob = reinterpret_cast<ArmatureModifierData *>(md)->object;
    if (!arm_ob || !arm_ob->pose) {
      continue;
    }
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>((&arm_ob->pose->chanbase)->first); pchan; pchan = pchan->next) {
      if (!pchan->bone || (pchan->bone->flag & BONE_NO_DEFORM)) {
        continue;
      }
      auto found = by_name.find(pchan->name);
      if (found != by_name.end()) {
        valid[found->second] = 1;
      }
    }
  }
  return valid;
}

// Each vertex owns its own dw array, so those go before the block that points to them. The count
// must be the one the block was allocated with.
static void free_weights(MDeformVert *dverts, int count)
{
  for (int i = 0; i < count; i++) {
    if (dverts[i].dw) {
      MEM_free_block(dverts[i].dw);
    }
  }
  MEM_free_block(dverts);
}

/* The saved copy's length, kept beside it: the settings record has no field for it. */
static int wpaint_prev_count = 0;

void wpaint_save_start_weights(VPaint *wp, const MDeformVert *dverts, int count)
{
  // The old copy is released first, with the length it was saved with, so starting a new stroke
  // does not leak it. A call with null weights therefore only frees, which is how
  // wpaint_stroke_finish drops the copy.
  if (wp->wpaint_prev) {
    free_weights(wp->wpaint_prev, wpaint_prev_count);
    wp->wpaint_prev = nullptr;
    wpaint_prev_count = 0;
  }
  if (!dverts || count <= 0) {
    return;
  }
  wp->wpaint_prev = static_cast<MDeformVert *>(
      MEM_alloc_block_zeroed(sizeof(MDeformVert) * size_t(count), "wpaint prev"));
  for (int i = 0; i < count; i++) {
    // Copied vertex by vertex because each one has its own weight array; the stroke changes the
    // mesh's weights while these must keep their values from the start.
    QKE_defvert_copy(&wp->wpaint_prev[i], &dverts[i]);
  }
  wpaint_prev_count = count;
}

// Mixes weight w with paint p at strength a. With w 0.2, p 1 and a 0.5, mixing gives 0.6 and
// adding 0.7. Lighten and darken leave w alone when it is already beyond p. Add and subtract can
// leave the 0 to 1 range, so the caller clamps. Blur has no case of its own: it mixes towards the
// average that wpaint_dab_faces passes as p.
static float tool_weight(int tool, float w, float p, float a)
{
  switch (tool) {
    case VP_ADD:
      return w + p * a;
    case VP_SUB:
      return w - p * a;
    case VP_MUL:
      return ((1.0f - a) + a * p) * w;
    case VP_LIGHTEN:
      return w < p ? p * a + w * (1.0f - a) : w;
    case VP_DARKEN:
      return w > p ? p * a + w * (1.0f - a) : w;
    default:
      return p * a + w * (1.0f - a);
  }
}

static float clamp01(float v)
{
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void wpaint_apply_weight(VPaint *wp, MDeformWeight *dw, const MDeformWeight *start, float alpha,
                         float paint, int flip)
{
  Brush *brush = wpaint_brush(wp);
  int tool = brush ? int(brush->vertexpaint_tool) : int(VP_MIX);
  // Flip turns each tool into its opposite: mixing 0.75 becomes mixing 0.25, add swaps with
  // subtract and lighten with darken. Multiply and blur have no opposite here and run unchanged.
  if (flip) {
    switch (tool) {
      case VP_MIX:
        paint = 1.0f - paint;
        break;
      case VP_ADD:
        tool = VP_SUB;
        break;
      case VP_SUB:
        tool = VP_ADD;
        break;
      case VP_LIGHTEN:
        tool = VP_DARKEN;
        break;
      case VP_DARKEN:
        tool = VP_LIGHTEN;
        break;
      default:
        break;
    }
  }
  dw->weight = clamp01(tool_weight(tool, dw->weight, paint, alpha));
  if (wp->flag & VP_SPRAY) {
    return;
  }
  // Without spray, repeated dabs may not go past what one full application to the start weight
  // would give. Start 0.2, paint 1, brush alpha 0.5 when mixing: the limit is 0.6. A first dab at
  // 0.5 reaches 0.6, a second would give 0.8 and is held at 0.6. The lower bound is the start
  // weight itself, or the other way round when the tool lowers weights.
  const float u = start->weight;
  const float t = clamp01(tool_weight(tool, u, paint, brush ? brush->alpha : 1.0f));
  const float lo = t < u ? t : u;
  const float hi = t < u ? u : t;
  dw->weight = dw->weight < lo ? lo : (dw->weight > hi ? hi : dw->weight);
}

// Scales the other deforming groups of one vertex down so that they and the painted group sum to
// 1. The painted weight itself is never changed, and a total of 1 or less is left as it is, so
// weights are only ever reduced.
void wpaint_auto_normalize(const unsigned char *valid, int group_count, int group,
                           MDeformVert *dv)
{
  if (!valid) {
    return;
  }
  float paint = 0.0f, sum = 0.0f;
  bool any_valid = false;
  /* Entries naming no group are left alone. */
  auto counts = [&](int def_nr) { return def_nr >= 0 && def_nr < group_count && valid[def_nr]; };
  for (int i = 0; i < dv->totweight; i++) {
    const MDeformWeight &dw = dv->dw[i];
    if (dw.def_nr == group) {
      paint = dw.weight;
      any_valid = any_valid || counts(group);
    }
    else if (counts(dw.def_nr)) {
      sum += dw.weight;
      any_valid = true;
    }
  }
  // The sum test also keeps the division below from dividing by zero.
  if (!any_valid || sum <= 1.0f - paint || sum <= 0.0f) {
    return;
  }
  // Painted 0.6 with others 0.5 and 0.3: the sum 0.8 exceeds the 0.4 left over, so the factor is
  // 0.5 and they become 0.25 and 0.15. A painted weight of 1 takes the others to 0.
  const float factor = (1.0f - paint) / sum;
  for (int i = 0; i < dv->totweight; i++) {
    MDeformWeight &dw = dv->dw[i];
    if (dw.def_nr != group && counts(dw.def_nr)) {
      dw.weight *= factor;
    }
  }
}

void wpaint_paint_vertex(VPaint *wp, Object *ob, int index, float alpha, float paint, int flip,
                         int mirror_group, const unsigned char *valid)
{
  Mesh *me = object_mesh(ob);
  const int g = active_group(ob);
  // The start weights must have been saved for this vertex. Without them the stroke clamp has
  // nothing to measure against, so the vertex is left unpainted.
  if (!me || !me->dvert || g < 0 || index < 0 || index >= me->totvert || !wp->wpaint_prev ||
      index >= wpaint_prev_count) {
    return;
  }
  MDeformVert *dv = &me->dvert[index];
  MDeformVert *start = &wp->wpaint_prev[index];
  MDeformWeight *dw, *udw;
  if (wp->flag & VP_ONLY_EXISTING) {
    dw = QKE_defvert_weight_lookup(dv, g);
    udw = QKE_defvert_weight_lookup(start, g);
  }
  else {
    // The entry is ensured in the saved copy as well as in the mesh, because a vertex that was not
    // in the group when the stroke began has no start weight to compare with.
    dw = QKE_defvert_weight_ensure(dv, g);
    udw = QKE_defvert_weight_ensure(start, g);
  }
  if (!dw || !udw) {
    return;
  }
  const int groups = group_count(ob);
  wpaint_apply_weight(wp, dw, udw, alpha, paint, flip);
  wpaint_auto_normalize(valid, groups, g, dv);
  if (me->editflag & VP_ME_MIRROR_X) {
    const int j = ED_mesh_mirror_vertex_index(ob, index);
    if (j >= 0 && j < me->totvert) {
      // Taken by value before the next call: a vertex on the mirror plane can be its own mirror,
      // and adding an entry to it may move the array dw points into.
      const float weight = dw->weight;
      MDeformWeight *mdw = QKE_defvert_weight_ensure(&me->dvert[j], mirror_group >= 0 ? mirror_group : g);
      if (mdw) {
        mdw->weight = weight;
      }
      wpaint_auto_normalize(valid, groups, g, &me->dvert[j]);
    }
  }
}

int wpaint_mirror_group(Object *ob)
{
  const int g = active_group(ob);
  if (g < 0) {
    return -1;
  }
  // g was checked against the list by active_group, so the link exists.
  bDeformGroup *active = static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, g));
  char name[32];
  QKE_defgroup_flip_name(name, active->name, 0);
  int found = QKE_defgroup_index_of_name(ob, name);
  if (found < 0) {
    // Adding a group can change the active one, so actdef is put back. Otherwise the stroke would
    // go on painting the mirrored group.
    const short actdef = ob->actdef;
    if (ED_vgroup_new_named(ob, name)) {
      // The new group is taken to be the last in the list, hence count - 1, instead of being
      // looked up again by name.
      found = group_count(ob) - 1;
    }
    ob->actdef = actdef;
  }
  // A name with no left or right side flips to itself and finds the active group. That is reported
  // as -1, and callers then mirror within the active group.
  return found >= 0 && found != g ? found : -1;
}

// A zero v4 marks a triangle, so out[3] is only meaningful when the count is 4.
static void face_corners(const MFace &mf, unsigned int out[4], int *r_count)
{
  out[0] = mf.v1;
  out[1] = mf.v2;
  out[2] = mf.v3;
  out[3] = mf.v4;
  *r_count = mf.v4 ? 4 : 3;
}

void wpaint_fill_faces(VPaint * /*wp*/, Object *ob, float weight)
{
  Mesh *me = object_mesh(ob);
  if (!me || me->totface == 0 || !me->dvert) {
    return;
  }
  const int g = active_group(ob);
  if (g < 0) {
    return;
  }
  const bool masked = (me->editflag & QKE_ME_EDIT_PAINT_MASK) != 0;
  const bool mirror = (me->editflag & VP_ME_MIRROR_X) != 0;
  // Resolved once before the loop, as it may add a group to the object.
  const int mirror_group = mirror ? wpaint_mirror_group(ob) : -1;
  for (int a = 0; a < me->totface; a++) {
    const MFace &mf = me->mface[a];
    if (masked && !(mf.flag & ME_FACE_SEL)) {
      continue;
    }
    unsigned int v[4];
    int n;
    face_corners(mf, v, &n);
    for (int c = 0; c < n; c++) {
      // The vertex flag marks vertices already set, so one shared by several faces is handled
      // once. This relies on the flags being 0 on entry, and the loop at the end restores that.
      if (v[c] >= unsigned(me->totvert) || me->dvert[v[c]].flag) {
        continue;
      }
      if (MDeformWeight *dw = QKE_defvert_weight_ensure(&me->dvert[v[c]], g)) {
        dw->weight = weight;
      }
      if (mirror) {
        const int j = ED_mesh_mirror_vertex_index(ob, int(v[c]));
        if (j >= 0 && j < me->totvert) {
          if (MDeformWeight *mdw = QKE_defvert_weight_ensure(
                  &me->dvert[j], mirror_group >= 0 ? mirror_group : g)) {
            mdw->weight = weight;
          }
        }
      }
      me->dvert[v[c]].flag = 1;
    }
  }
  for (int i = 0; i < me->totvert; i++) {
    me->dvert[i].flag = 0;
  }
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
}

void wpaint_dab_faces(VPaint *wp, Object *ob, ViewContext3D *vc, const float inv_view_rot[3][3],
                      const float *co_no, const int *faces, int count, const float mouse[2],
                      float pressure, int flip, int mirror_group, const unsigned char *valid)
{
  Mesh *me = object_mesh(ob);
  Brush *brush = wpaint_brush(wp);
  Scene *scene = vc->scene;
  const int g = active_group(ob);
  if (!me || !me->dvert || g < 0) {
    return;
  }
  // Accepts 1-based face indices, so 0 and anything past totface drop out. With VP_AREA the face
  // must use the active material: actcol counts from 1 and mat_nr from 0, so actcol 2 keeps faces
  // with mat_nr 1. With the paint mask on, only selected faces stay.
  auto keeps = [&](int index) {
    if (index < 1 || index > me->totface) {
      return false;
    }
    const MFace &mf = me->mface[index - 1];
    if ((wp->flag & VP_AREA) && mf.mat_nr != ob->actcol - 1) {
      return false;
    }
    return !(me->editflag & QKE_ME_EDIT_PAINT_MASK) || (mf.flag & ME_FACE_SEL);
  };
  const bool blur = brush && brush->vertexpaint_tool == VP_BLUR;
  // For blur this starts as a running sum and becomes the average weight below; the other tools
  // paint the weight from the tool settings, or 1 without them.
  float paint = blur ? 0.0f : (scene && scene->toolsettings ? scene->toolsettings->vgroup_weight : 1.0f);
  int blurred = 0;
  for (int i = 0; i < count; i++) {
    if (!keeps(faces[i])) {
      continue;
    }
    unsigned int v[4];
    int n;
    face_corners(me->mface[faces[i] - 1], v, &n);
    for (int c = 0; c < n; c++) {
      if (v[c] >= unsigned(me->totvert)) {
        continue;
      }
      // First pass: flag the vertices of the kept faces. The second pass paints a vertex only
      // while its flag is set and then clears it, which is what limits each to one application per
      // dab.
      me->dvert[v[c]].flag = 1;
      if (blur) {
        MDeformWeight *dw = (wp->flag & VP_ONLY_EXISTING)
                                ? QKE_defvert_weight_lookup(&me->dvert[v[c]], g)
                                : QKE_defvert_weight_ensure(&me->dvert[v[c]], g);
        if (dw) {
          // Summed per face corner, not per vertex, so shared vertices weigh more. A vertex at 1
          // met in two faces and another at 0.25 met once average to 2.25 / 3 = 0.75.
          paint += dw->weight;
          blurred++;
        }
      }
    }
  }
  if (blur) {
    // No entry was found to average. The second pass will not run, so the flags it would have
    // cleared are cleared here; any left set would disturb the next dab or fill.
    if (blurred == 0) {
      for (int i = 0; i < me->totvert; i++) {
        me->dvert[i].flag = 0;
      }
      return;
    }
    paint /= float(blurred);
  }
  for (int i = 0; i < count; i++) {
    if (!keeps(faces[i])) {
      continue;
    }
    unsigned int v[4];
    int n;
    face_corners(me->mface[faces[i] - 1], v, &n);
    for (int c = 0; c < n; c++) {
      if (v[c] >= unsigned(me->totvert) || !me->dvert[v[c]].flag) {
        continue;
      }
      // co_no packs position and normal as six floats a vertex, so vertex 10 starts at float 60.
      const float alpha = paint_vertex_alpha(wp, vc, inv_view_rot, co_no + size_t(v[c]) * 6,
                                             mouse, pressure);
      if (alpha != 0.0f) {
        wpaint_paint_vertex(wp, ob, int(v[c]), alpha, paint, flip, mirror_group, valid);
      }
      // Cleared even when alpha is 0, so a vertex outside the brush is not tested again through
      // its other faces and no flag outlives the dab.
      me->dvert[v[c]].flag = 0;
    }
  }
}

/* ---- Stroke ---- */

struct WPaintData {
  // A copy of the stroke's view context, kept for all steps.
  ViewContext3D vc;
  // Scratch list of 1-based face indices, refilled at each step.
  int *indexar;
  // The group that receives mirrored weights, or -1 when X mirror is off or no separate group
  // exists.
  int vgroup_mirror;
  // Six floats a vertex, computed on the first step and reused until the stroke ends.
  float *vertexcosnos;
  float wpimat[3][3];
  int auto_normalize;
  // Null unless auto_normalize is set, and that null is what switches normalisation off in
  // wpaint_paint_vertex.
  unsigned char *vgroup_validmap;
};

static int wpaint_stroke_start_test(bContext * /*C*/, wmOperator * /*op*/, const wmEvent * /*event*/)
{
  return 1;
}

// Looks for the pose channel of the armature's active bone and makes the group of the same name
// active. When there is no such group, add_missing decides whether one is created.
static void activate_group_of_active_bone(Object *ob, int add_missing)
{
  Object *arm_ob = QKE_modifier_selected_armature_object(ob);
  bArmature *arm = arm_ob ? static_cast<bArmature *>(arm_ob->data) : nullptr;
  if (!arm || !arm->act_bone || !arm_ob->pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>((&arm_ob->pose->chanbase)->first); pchan; pchan = pchan->next) {
    if (pchan->bone != arm->act_bone) {
      continue;
    }
    const int index = QKE_defgroup_index_of_name(ob, pchan->name);
    if (index >= 0) {
      ob->actdef = short(index + 1);
    }
    else if (add_missing) {
      ED_vgroup_new_named(ob, pchan->name);
    }
    return;
  }
}

/* Made on the first step (the start test has no stroke to store it in); null when the stroke
 * has nothing to paint: an edit object, or no mesh with faces. */
static WPaintData *wpaint_data_ensure(bContext *C, PaintStroke *stroke)
{
  // Later steps return the data stored by the first one, so the setup below, including the saved
  // start weights, happens once per stroke.
  if (WPaintData *wpd = static_cast<WPaintData *>(paint_stroke_mode_ptr(stroke))) {
    return wpd;
  }
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  VPaint *wp = wpaint_settings(C);
  Scene *scene = CTX_get_scene(C);
  if (CTX_get_edit_object(C) || !me || me->totface == 0 || !wp) {
    return nullptr;
  }
  // The weights must exist before they are saved below and before any vertex is painted.
  if (!me->dvert) {
    ED_vgroup_weights_create(&me->id);
  }
  WPaintData *wpd = MEM_calloc_struct<WPaintData>("WPaintData");
  paint_stroke_store_mode_ptr(stroke, wpd);
  wpd->vc = *paint_stroke_get_view(stroke);
  wpd->vgroup_mirror = -1;
  wpd->auto_normalize = scene && scene->toolsettings ? scene->toolsettings->auto_normalize : 0;
  if (wpd->auto_normalize) {
    wpd->vgroup_validmap = wpaint_valid_group_map(ob);
  }
  wpd->vertexcosnos = paint_mapped_co_no(scene, ob);
  wpd->indexar = paint_face_index_array(me);
  wpaint_save_start_weights(wp, me->dvert, me->totvert);
  // A group is picked only when none is active: first from the active bone, then, if the object
  // still has no groups at all, a plain new one. This comes before the mirror lookup, which starts
  // from the active group.
  if (ob->actdef == 0) {
    activate_group_of_active_bone(ob, 1);
  }
  if (!ob->defbase.first) {
    ED_vgroup_new_named(ob, "Group");
  }
  if (wpd->vc.region_view) {
    paint_inverse_view_rotation(ob, wpd->vc.region_view, wpd->wpimat);
  }
  if (me->editflag & VP_ME_MIRROR_X) {
    wpd->vgroup_mirror = wpaint_mirror_group(ob);
  }
  return wpd;
}

static void wpaint_stroke_step(bContext *C, PaintStroke *stroke, PointerRNA *item)
{
  // Null means there is nothing to paint; the region is still redrawn and the stroke goes on
  // without effect.
  WPaintData *wpd = wpaint_data_ensure(C, stroke);
  ARegion *region = CTX_get_region(C);
  if (!wpd) {
    if (region) {
      ED_region_mark_redraw(region);
    }
    return;
  }
  VPaint *wp = wpaint_settings(C);
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  ViewContext3D *vc = &wpd->vc;
  Brush *brush = wpaint_brush(wp);
  view3d_operator_needs_opengl(C);
  float mouse[2];
  const int count =
      paint_stroke_item_faces(wp, brush, vc, me->totface, item, wpd->indexar, mouse);
  const float pressure = RNA_float_get(item, "pressure");
  const int flip = RNA_boolean_get(item, "flip");
  RegionView3D *rv3d = vc->region_view;
  float persmat[4][4];
  // The region view's persmat is swapped for the object-to-screen matrix that paint_vertex_alpha
  // expects, and put back straight after the dab. Any exit added between the two must restore it,
  // or the view would keep the object's transform.
  QVI_m4_copy(persmat, rv3d->persmat);
  QVI_m4_mul(rv3d->persmat, ob->obmat, persmat);
  wpaint_dab_faces(wp, ob, vc, wpd->wpimat, wpd->vertexcosnos, wpd->indexar, count, mouse,
                   pressure, flip, wpd->vgroup_mirror, wpd->vgroup_validmap);
  QVI_m4_copy(rv3d->persmat, persmat);
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  ED_region_mark_redraw(vc->region);
}

static void wpaint_stroke_finish(bContext *C, PaintStroke *stroke)
{
  Object *ob = CTX_get_active_object(C);
  VPaint *wp = wpaint_settings(C);
  // The stroke may end without this data, when no step ran or the first found nothing to paint, so
  // each part is freed only if present. The pointer is cleared afterwards so the stroke does not
  // keep a freed block.
  if (WPaintData *wpd = static_cast<WPaintData *>(paint_stroke_mode_ptr(stroke))) {
    if (wpd->vertexcosnos) {
      MEM_free_block(wpd->vertexcosnos);
    }
    if (wpd->indexar) {
      MEM_free_block(wpd->indexar);
    }
    if (wpd->vgroup_validmap) {
      MEM_free_block(wpd->vgroup_validmap);
    }
    MEM_free_block(wpd);
    paint_stroke_store_mode_ptr(stroke, nullptr);
  }
  if (wp) {
    wpaint_save_start_weights(wp, nullptr, 0);
  }
  if (!ob) {
    return;
  }
  const int g = ob->actdef;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>((&ob->particlesystem)->first); psys; psys = psys->next) {
    for (int i = 0; i < 12; i++) {
      // Both sides count from 1. The g > 0 test keeps an object without an active group from
      // matching slots that hold 0. One match is enough to reset a particle system that depends on
      // the painted group.
      if (g > 0 && psys->vgroup[i] == g) {
        psys->recalc |= PSYS_RECALC_RESET;
        break;
      }
    }
  }
  if (Mesh *me = object_mesh(ob)) {
    DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  }
}

static int wpaint_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return paint_stroke_invoke(C, op, event, wpaint_stroke_start_test, wpaint_stroke_step,
                             wpaint_stroke_finish);
}

static void PAINT_OT_weight_paint(wmOperatorType *ot)
{
  ot->ui_name = "Weight Paint";
  ot->idname = "PAINT_OT_weight_paint";
  ot->on_invoke = wpaint_invoke;
  ot->on_modal = paint_stroke_on_event;
  ot->on_poll = wpaint_stroke_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", paint_stroke_element_struct(),
                                  "Stroke", "");
}

/* ---- Mode toggle ---- */

int wpaint_mode_toggle(bContext *C, wmOperator * /*op*/)
{
  Object *ob = CTX_get_active_object(C);
  Scene *scene = CTX_get_scene(C);
  Mesh *me = object_mesh(ob);
  // A null object also ends here, because object_mesh returns null for it, so ob is valid from
  // this point on.
  if (!me || ob->id.lib) {
    return OPERATOR_PASS_THROUGH;
  }
  // The bit is flipped first, and the test below then tells whether the mode was just entered or
  // left.
  ob->mode ^= OB_MODE_WEIGHT_PAINT;
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  if (ob->mode & OB_MODE_WEIGHT_PAINT) {
    /* As entering vertex paint leaves weight paint: one painting mode at a time, else neither
     * mode's exact-mode poll (and keymap) would hold. */
    ob->mode &= ~OB_MODE_VERTEX_PAINT;
    ToolSettings *ts = scene ? scene->toolsettings : nullptr;
    if (ts) {
      // The settings are created on first use and kept afterwards, so the all-faces default
      // applies only once and later choices by the user survive.
      if (!ts->wpaint) {
        ts->wpaint = MEM_calloc_struct<VPaint>("VPaint");
        ts->wpaint->flag = VP_ALL_FACES;
      }
      const unsigned char colour[3] = {200, 200, 255};
      QKE_paint_setup(&ts->wpaint->paint, colour);
      paint_brush_cursor_ensure(C, wpaint_stroke_poll);
    }
    // Built on entry for the X mirror lookups made while painting, and ended again in the branch
    // that leaves the mode.
    ED_mesh_mirror_spatial_table(ob, nullptr, nullptr, 's');
    Object *arm_ob = QKE_modifier_selected_armature_object(ob);
    if (arm_ob && (arm_ob->mode & OB_MODE_POSE)) {
      bArmature *arm = static_cast<bArmature *>(arm_ob->data);
      if (arm && arm->act_bone) {
        const int index = QKE_defgroup_index_of_name(ob, arm->act_bone->name);
        // A bone without a group sets actdef to 0, which lets the first stroke step create and
        // activate a group for it.
        ob->actdef = short(index >= 0 ? index + 1 : 0);
      }
    }
  }
  else {
    ED_mesh_mirror_spatial_table(nullptr, nullptr, nullptr, 'e');
    ED_mesh_mirror_topology_table(nullptr, 'e');
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE, scene);
  return OPERATOR_FINISHED;
}

static bool paint_toggle_poll(bContext *C)
{
  return !CTX_get_edit_object(C) && CTX_get_active_object(C);
}

static void PAINT_OT_weight_paint_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Weight Paint Mode";
  ot->idname = "PAINT_OT_weight_paint_toggle";
  ot->on_exec = wpaint_mode_toggle;
  ot->on_poll = paint_toggle_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Radial control ---- */

static void PAINT_OT_weight_paint_radial_control(wmOperatorType *ot)
{
  WM_op_props_define_radial_control(ot);
  ot->ui_name = "Weight Paint Radial Control";
  ot->idname = "PAINT_OT_weight_paint_radial_control";
  paint_radial_control_callbacks<wpaint_settings, wpaint_stroke_poll>(ot);
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
}

/* ---- Weight Set ---- */

static int weight_set_exec(bContext *C, wmOperator * /*op*/)
{
  ToolSettings *ts = CTX_get_tool_settings(C);
  // Passes the result of both context lookups unchecked for the mesh: wpaint_fill_faces returns
  // early for an object without faces, weights or an active group.
  wpaint_fill_faces(wpaint_settings(C), CTX_get_active_object(C), ts ? ts->vgroup_weight : 1.0f);
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

static void PAINT_OT_weight_set(wmOperatorType *ot)
{
  ot->ui_name = "Weight Set";
  ot->idname = "PAINT_OT_weight_set";
  ot->on_exec = weight_set_exec;
  ot->on_poll = face_mask_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Weight from Bones ---- */

static bool weight_from_bones_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  return ob && (ob->mode & OB_MODE_WEIGHT_PAINT) && QKE_modifier_selected_armature_object(ob);
}

static int weight_from_bones_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  Object *arm_ob = QKE_modifier_selected_armature_object(ob);
  Mesh *me = object_mesh(ob);
  // The poll does not test for a mesh, so it is tested here before me is used.
  if (!arm_ob || !me) {
    return OPERATOR_CANCELLED;
  }
  ED_armature_vgroups_from_bones(CTX_get_scene(C), ob, arm_ob, RNA_enum_get(op->ptr, "type"),
                                 (me->editflag & VP_ME_MIRROR_X) != 0);
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
  return OPERATOR_FINISHED;
}

static void PAINT_OT_weight_from_bones(wmOperatorType *ot)
{
  static const EnumPropertyItem type_items[] = {
      {3, "AUTOMATIC", 0, "Automatic", "Automatic weights froms bones"},
      {2, "ENVELOPES", 0, "From Envelopes", "Weights from envelopes with user defined radius"},
      {0, nullptr, 0, nullptr, nullptr}};
  ot->ui_name = "Weight from Bones";
  ot->idname = "PAINT_OT_weight_from_bones";
  ot->on_exec = weight_from_bones_exec;
  // Invoke shows the choices of menu_prop as a menu, and exec then reads the chosen one as "type".
  ot->on_invoke = WM_menu_invoke;
  ot->on_poll = weight_from_bones_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", type_items, 0, "Type",
                          "Method to use for assigning weights.");
}

void ED_paint_weight_register_operators(void)
{
  WM_operatortype_register(PAINT_OT_weight_paint_toggle);
  WM_operatortype_register(PAINT_OT_weight_paint_radial_control);
  WM_operatortype_register(PAINT_OT_weight_paint);
  WM_operatortype_register(PAINT_OT_weight_set);
  WM_operatortype_register(PAINT_OT_weight_from_bones);
}
