/* The sculpt session of an object in sculpt mode, kept in step with its evaluated mesh: the
 * arrays or grids being sculpted, the hierarchy, the shape keys and the brush texture cache. */
#include "sculpt_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_brush.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_DerivedMesh.h"
#include "QKE_key.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_paint.h"

#include "brush_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <climits>

// Null without a scene or tool settings, and also until sculpt mode is first entered in the scene,
// since the mode toggle allocates the settings.
Sculpt *sculpt_settings(Scene *scene)
{
  return scene && scene->toolsettings ? scene->toolsettings->sculpt : nullptr;
}

Brush *sculpt_active_brush(Sculpt *sd)
{
  return sd ? QKE_paint_active_brush(&sd->paint) : nullptr;
}

// Returns the multires whose grids are sculpted, or null when the mesh itself is. A multires
// followed by a modifier enabled in the viewport does not count, nor does one at sculpt level 0;
// disabled modifiers after it are stepped over.
MultiresModifierData *sculpt_active_multires(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_MULTIRES) {
      continue;
    }
    /* The grids are sculpted only when nothing after them changes the mesh shown. */
    ModifierData *after = md->next;
    while (after && !(after->mode & MOD_MODE_REALTIME)) {
      after = after->next;
    }
    auto *mmd = reinterpret_cast<MultiresModifierData *>(md);
    if (!after && mmd->sculptlvl > 0) {
      return mmd;
    }
  }
  return nullptr;
}

// Tells whether the evaluated mesh differs from the sculpted one through some enabled modifier.
// Multires and shape keys are left out, because the session handles these two itself.
int sculpt_has_other_modifiers(Scene *scene, Object *ob)
{
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_MULTIRES || md->type == MODIFIER_TYPE_SHAPEKEY) {
      continue;
    }
    if (QKE_modifier_is_enabled(scene, md, MOD_MODE_REALTIME)) {
      return 1;
    }
  }
  return 0;
}

/* A key block stands for the mesh only while it has one element per vertex. */
static KeyBlock *key_block_matching(KeyBlock *kb, const Mesh *me)
{
  return kb && kb->data && kb->totelem == me->totvert ? kb : nullptr;
}

static void mesh_normals_refresh(Mesh *me)
{
  QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
}

void sculpt_reference_key_apply(SculptSession *ss)
{
  if (!ss || !ss->ref_shape_block || !ss->object) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ss->object->data);
  if (!key_block_matching(ss->ref_shape_block, me)) {
    return;
  }
  QKE_key_block_to_mesh(ss->ref_shape_block, me);
  mesh_normals_refresh(me);
}

// Points the session at what is sculpted now. It has to run again after each rebuild of the
// derived mesh, because the hierarchy and the face map are fetched through that mesh.
void sculpt_refresh_mesh_arrays(Scene *scene, Object *ob, int need_face_map)
{
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss || ob->type != OB_MESH || !ob->data) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  ss->multires = sculpt_active_multires(ob);
  ss->shape_block = nullptr;
  ss->ref_shape_block = nullptr;
  if ((ob->shapeflag & OB_SHAPE_LOCK) && !ss->multires) {
    ss->shape_block = key_block_matching(QKE_object_active_key_block(ob), me);
    ss->ref_shape_block = key_block_matching(QKE_object_reference_key_block(ob), me);
    // The active key's shape is written into the mesh before the derived mesh is asked for below,
    // so that the evaluation and the hierarchy start from the sculpted shape.
    if (ss->shape_block) {
      QKE_key_block_to_mesh(ss->shape_block, me);
      mesh_normals_refresh(me);
    }
  }

  DerivedMesh *dm = QKE_object_final_derived(scene, ob, CD_MASK_BAREMESH);
  // With multires the counts come from the derived mesh and the array pointers stay null, as the
  // grids hold the positions. Without a derived mesh the session falls back to the mesh arrays and
  // drops the multires, so the two cases never mix.
  if (ss->multires && dm) {
    ss->totvert = dm->vertCount(dm);
    ss->totface = dm->faceCount(dm);
    ss->mvert = nullptr;
    ss->mface = nullptr;
  } else {
    ss->multires = nullptr;
    ss->totvert = me->totvert;
    ss->totface = me->totface;
    ss->mvert = me->mvert;
    ss->mface = me->mface;
  }
  ss->pbvh = dm && dm->sculptPBVH ? dm->sculptPBVH(ob, dm) : nullptr;
  ss->face_map = need_face_map && dm && dm->vertFaceMap ? dm->vertFaceMap(ob, dm) : nullptr;
}

static int sculpt_needs_face_map(SculptSession *ss)
{
  Sculpt *sd = sculpt_settings(ss->scene);
  Brush *brush = sculpt_active_brush(sd);
  return brush && brush->sculpt_tool == SCULPT_TOOL_SMOOTH;
}

// Only an object with other modifiers has its derived mesh rebuilt between dabs; for the rest the
// pointers from the start of the stroke still hold and the refresh is skipped.
void sculpt_check_modifier_refresh(SculptSession *ss, bContext *C)
{
  if (!ss || !ss->object) {
    return;
  }
  Scene *scene = C ? CTX_get_scene(C) : ss->scene;
  if (sculpt_has_other_modifiers(scene, ss->object)) {
    sculpt_refresh_mesh_arrays(scene, ss->object, sculpt_needs_face_map(ss));
  }
}

void sculpt_refresh_texcache(Sculpt *sd, SculptSession *ss)
{
  if (ss->tex_cache) {
    MEM_free_block(ss->tex_cache);
    ss->tex_cache = nullptr;
  }
  Brush *brush = sculpt_active_brush(sd);
  if (!brush) {
    ss->tex_cache_size = ss->tex_cache_built_size = 0;
    return;
  }
  /* A size set through the radial control saturates at the int range, which twice it leaves;
   * no cache is built that large anyway. */
  const long long side = 2LL * brush->size;
  // The side is twice the brush size: 35 gives 70. The product is formed in 64 bits, so a size of
  // 2000000000 gives 4000000000, which is held at 2147483647 instead of wrapping to a negative
  // number.
  ss->tex_cache_size = int(std::clamp<long long>(side, INT_MIN, INT_MAX));
  ss->tex_cache = brush->size > 0 ? QKE_brush_texture_bytes(brush, brush->size) : nullptr;
  ss->tex_cache_built_size = ss->tex_cache_size;
}

// The cache owns the matrices and the scratch list, which go before the struct that points to
// them. Its view and brush are only borrowed and stay. A second call finds null and does nothing.
void sculpt_stroke_cache_free(SculptSession *ss)
{
  if (!ss || !ss->stroke_cache) {
    return;
  }
  if (ss->stroke_cache->gl_mats) {
    MEM_free_block(ss->stroke_cache->gl_mats);
  }
  if (ss->stroke_cache->dab_scratch) {
    MEM_free_block(ss->stroke_cache->dab_scratch);
  }
  MEM_free_block(ss->stroke_cache);
  ss->stroke_cache = nullptr;
}

// Frees what the session owns; mesh arrays, key blocks and face map belong to others. The caller
// must clear ob->sculpt afterwards, and a derived mesh that still knows the hierarchy must forget
// it beforehand, as session_free arranges.
void sculpt_session_free(SculptSession *ss)
{
  if (!ss) {
    return;
  }
  if (ss->pbvh) {
    QVI_pbvh_free(ss->pbvh);
  }
  if (ss->tex_cache) {
    MEM_free_block(ss->tex_cache);
  }
  if (ss->layer_base) {
    MEM_free_block(ss->layer_base);
  }
  sculpt_stroke_cache_free(ss);
  MEM_free_block(ss);
}

void sculpt_tag_data_recalc(Object *ob)
{
  /* Tagged on the object itself as well: the flush needs a built dependency graph. */
  ob->recalc |= OB_RECALC_DATA;
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
}
