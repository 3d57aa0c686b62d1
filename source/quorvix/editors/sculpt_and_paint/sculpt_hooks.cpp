/* What the lower modules reach of sculpting through their hook slots: the session's hierarchy,
 * its release, a session for objects read in sculpt mode, and the 3D view's partial redraw. */
#include "ED_sculpt.h"
#include "paint_vertex_weight.h"
#include "sculpt_intern.h"

#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "MOD_boolean.h"
#include "QKE_DerivedMesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_hooks.h"
#include "QKE_paint.h"
#include "QKE_subsurf.h"
#include "WM_document_api.h"
#include "object_io.h"
#include "view3d_draw_object.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

/* Paint.flags: draw with the navigation fast path while the view moves. */
#define SCULPT_PAINT_FAST_NAVIGATE 2

static void session_free(SculptSession *ss, DerivedMesh *final_dm)
{
  /* The mesh forgets the hierarchy before the session frees it. */
  if (final_dm && final_dm->sculptPBVH) {
    final_dm->sculptPBVH(nullptr, final_dm);
  }
  sculpt_session_free(ss);
}

/* While a stroke sculpts the mesh arrays, the derived mesh of an object with other modifiers is
 * rebuilt between dabs; the hierarchy over those arrays is still right then, and the stroke's
 * undo records are keyed by its nodes: one built anew would save the vertices a second time, in
 * their moved places, which undo then put back. A hierarchy over multires grids goes with the
 * derived mesh that holds them, also when a modifier after the multires leaves the mesh sculpted. */
static bool session_keeps_pbvh(const SculptSession *ss, const Object *ob)
{
  const Mesh *me = ob->type == OB_MESH ? static_cast<const Mesh *>(ob->data) : nullptr;
  return ss->stroke_cache && !ss->multires && !ss->pbvh->grids && me && ss->mvert == me->mvert &&
         ss->mface == me->mface && ss->totvert == me->totvert && ss->totface == me->totface;
}

static void session_drop_pbvh(Object *ob)
{
  if (ob->sculpt && ob->sculpt->pbvh && !session_keeps_pbvh(ob->sculpt, ob)) {
    QVI_pbvh_free(ob->sculpt->pbvh);
    ob->sculpt->pbvh = nullptr;
  }
}

static void session_pbvh_set(SculptSession *ss, PBVH *pbvh)
{
  ss->pbvh = pbvh;
}

static PBVH *session_pbvh(SculptSession *ss)
{
  return ss ? ss->pbvh : nullptr;
}

static SculptSession *session_new(void)
{
  return MEM_calloc_struct<SculptSession>("reload sculpt session");
}

static int paint_active(Scene *scene, int *r_fast_navigate)
{
  Paint *paint = QKE_paint_of_active_mode(scene);
  Base *base = scene ? scene->basact : nullptr;
  if (!paint || !base || !base->object || !(base->object->mode & OB_MODE_SCULPT)) {
    return 0;
  }
  if (r_fast_navigate) {
    *r_fast_navigate = (paint->flags & SCULPT_PAINT_FAST_NAVIGATE) ? 1 : 0;
  }
  return 1;
}

static int redraw_planes(Object *ob, ARegion *region, RegionView3D *rv3d, float planes[4][4])
{
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss || !ss->partial_redraw_pending) {
    return 0;
  }
  ss->partial_redraw_pending = 0;
  return ED_sculpt_redraw_clip_planes(planes, region, rv3d, ob);
}

/* Saving a document also writes sculpted multires displacements back, after what the slot did
 * before (the edit data of object editing). */
static bool (*edit_data_flush_before)(bContext *C) = nullptr;

static bool edit_data_flush(bContext *C)
{
  if (edit_data_flush_before && !edit_data_flush_before(C)) {
    return false;
  }
  ED_sculpt_flush_multires(C);
  return true;
}

void ED_sculpt_hooks_install(void)
{
  if (WM_document_hooks.edit_data_flush != edit_data_flush) {
    edit_data_flush_before = WM_document_hooks.edit_data_flush;
    HOOK_REPLACE(WM_document_hooks, edit_data_flush, edit_data_flush);
  }
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_SCULPT], ED_sculpt_register_operators);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_PAINT], ED_paint_register_operators);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_SCULPT_PAINT], ED_paint_keymaps_define);
  HOOK_SET(QKE_object_hooks, sculptsession_free, session_free);
  HOOK_SET(QKE_modifier_stack_hooks, sculpt_session_drop_pbvh, session_drop_pbvh);
  HOOK_SET(QKE_subsurf_hooks, sculptsession_pbvh_set, session_pbvh_set);
  HOOK_SET(MOD_thin_hooks, sculptsession_pbvh_set, session_pbvh_set);
  HOOK_SET(QKE_derivedmesh_hooks, sculptsession_pbvh, session_pbvh);
  HOOK_SET(QVO_object_io_hooks, sculptsession_new, session_new);
  HOOK_SET(view3d_object_draw_hooks, sculpt_paint_active, paint_active);
  HOOK_SET(view3d_object_draw_hooks, sculpt_redraw_planes, redraw_planes);
}
