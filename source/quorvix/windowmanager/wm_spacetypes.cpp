/* The editors' start and end: registration order, keymap order, region draw callbacks, the
 * modes of objects after a load and the edit data freed at exit. */

#include "ED_space_api.h"
#include "WM_hooks.h"
#include "wm_intern.h"
#include "HOOK_registry.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_paint.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "armature_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

// The table through which editor modules are reached without naming them here. The register,
// operator, macro and key map slots are looped over and can hold several functions; the others are
// called as single functions.
ED_EditorHooks ED_editor_hooks = {};
HOOK_TABLE_BEGIN(ED_EditorHooks, ED_editor_hooks)
  HOOK_SLOT(spacetype_register)
  HOOK_SLOT(operatortypes)
  HOOK_SLOT(macros)
  HOOK_SLOT(keymaps)
  HOOK_SLOT(object_mode_enter)
  HOOK_SLOT(editmode_undo_clear)
  HOOK_SLOT(paint_undo_clear)
  HOOK_SLOT(mesh_mirror_end)
  HOOK_SLOT(editmesh_free)
  HOOK_SLOT(editbones_free)
HOOK_TABLE_END(ED_editor_hooks)

namespace {

// One drawing callback in a region type's list. Its address doubles as the handle given to the
// caller.
struct RegionDrawCB {
  RegionDrawCB *next, *prev;
  ED_RegionDrawFn draw_fn;
  void *caller_data;
  int phase;
  int pad;
};

ListBase *spacetypes()
{
  return QKE_spacetypes_list();
}

} // namespace

// The order matters: space types first, since the loops below walk their list, then operator
// types, then the macros built from them, and drop boxes last, when all operators exist.
void ED_spacetypes_register_all(void)
{
  const ED_EditorHooks &h = ED_editor_hooks;
  for (auto *fn : h.spacetype_register) {
    wm_call(fn);
  }
  wm_placeholder_spacetypes_register();
  for (auto *fn : h.operatortypes) {
    wm_call(fn);
  }
  /* After every module's operator types, so editors' macros can name them. */
  for (auto *st = static_cast<SpaceType *>(spacetypes()->first); st; st = st->next) {
    wm_call(st->operatortypes);
  }
  for (auto *fn : h.macros) {
    wm_call(fn);
  }
  for (auto *st = static_cast<SpaceType *>(spacetypes()->first); st; st = st->next) {
    wm_call(st->dropboxes);
  }
}

// Module key maps come first, then each editor's own map followed by those of its region types.
// Missing callbacks are passed over by wm_call.
void ED_spacetypes_keymaps_define(wmKeyConfig *keyconf)
{
  for (auto *fn : ED_editor_hooks.keymaps) {
    wm_call(fn, keyconf);
  }
  for (auto *st = static_cast<SpaceType *>(spacetypes()->first); st; st = st->next) {
    wm_call(st->keymap, keyconf);
    for (auto *art = static_cast<ARegionType *>(st->regiontypes.first); art; art = art->next) {
      wm_call(art->keymap, keyconf);
    }
  }
}

// The callback belongs to the region type, so it runs for every region of that type. caller_data
// is stored as a bare pointer and must stay valid until the callback is removed.
void *ED_region_draw_callback_add(ARegionType *art, ED_RegionDrawFn draw_fn, void *caller_data,
                                  int phase)
{
  auto *cb = MEM_calloc_struct<RegionDrawCB>("RegionDrawCB");
  cb->draw_fn = draw_fn;
  cb->caller_data = caller_data;
  cb->phase = phase;
  QVI_list_push_back(&art->drawcalls, cb);
  return cb;
}

// The handle is only compared with the list's entries, so one that is no longer in the list, or
// null, changes nothing.
void ED_region_draw_callback_remove(ARegionType *art, void *handle)
{
  for (auto *cb = static_cast<RegionDrawCB *>(art->drawcalls.first); cb; cb = cb->next) {
    if (cb == handle) {
      QVI_list_unlink_free(&art->drawcalls, cb);
      return;
    }
  }
}

void ED_region_draw_callbacks_run(const bContext *C, ARegion *region, int phase)
{
  if (!region->type) {
    return;
  }
  for (auto *cb = static_cast<RegionDrawCB *>(region->type->drawcalls.first); cb;) {
    /* A callback may remove itself. */
    RegionDrawCB *next = cb->next;
    if (cb->phase == phase && cb->draw_fn) {
      cb->draw_fn(C, region, cb->caller_data);
    }
    cb = next;
  }
}

// Brings objects into a consistent mode after a load. Only the scene's active object is taken back
// into its saved mode; other objects return to object mode.
void ED_editors_modes_restore(bContext *C)
{
  Main *bmain = CTX_get_main(C);
  Scene *scene = CTX_get_scene(C);
  if (!bmain) {
    return;
  }
  Object *active = (scene && scene->basact) ? scene->basact->object : nullptr;
  for (auto *ob = static_cast<Object *>(bmain->objects.first); ob;
       ob = reinterpret_cast<Object *>(ob->id.next)) {
    const int mode = ob->mode;
    // An exact comparison: pose mode alone is left as it is, but pose combined with another mode
    // bit goes through the reset.
    if (mode == 0 || mode == OB_MODE_POSE) {
      continue;
    }
    // Cleared before the hook runs, so that the hook enters the mode from object mode and does not
    // find it already set.
    ob->mode = 0;
    if (ob == active && ED_editor_hooks.object_mode_enter) {
      ED_editor_hooks.object_mode_enter(C, ob, mode);
    }
  }
}

// Frees editing data at exit, undo steps first. It reads the global Main and not a context, and
// without a Main it stops after the undo steps.
void ED_editors_edit_data_free(void)
{
  const ED_EditorHooks &h = ED_editor_hooks;
  wm_call(h.editmode_undo_clear);
  wm_call(h.paint_undo_clear);
  Main *bmain = QKE_globals.main;
  if (!bmain) {
    return;
  }
  for (auto *sce = static_cast<Scene *>(bmain->scenes.first); sce;
       sce = reinterpret_cast<Scene *>(sce->id.next)) {
    if (Object *obedit = sce->obedit) {
      wm_call(h.mesh_mirror_end);
      if (obedit->type == OB_MESH && obedit->data) {
        Mesh *me = static_cast<Mesh *>(obedit->data);
        if (me->edit_mesh && h.editmesh_free) {
          h.editmesh_free(me);
          // Clearing the pointer matters when two scenes edit the same mesh: the second pass then
          // finds nothing to free.
          me->edit_mesh = nullptr;
        }
      } else if (obedit->type == OB_ARMATURE && obedit->data) {
        wm_call(h.editbones_free, static_cast<bArmature *>(obedit->data));
      }
    } else if (sce->basact && sce->basact->object &&
               (sce->basact->object->mode & OB_MODE_WEIGHT_PAINT)) {
      wm_call(h.mesh_mirror_end);
    }
  }
}

