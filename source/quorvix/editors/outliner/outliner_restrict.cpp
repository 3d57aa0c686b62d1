/* The restriction columns at the right of the outliner (view, select, render toggles of objects,
 * modifiers, bones, render layers and passes) and the operators that flip the object
 * restrictions of every selected object row. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_screen.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include "QKE_editbone.h"
#include "notifier_codes.h"

#include <cstddef>

namespace
{

// Buttons are one unit narrower than the 18-unit spacing of the columns below, so neighbours never
// touch.
constexpr int kButtonWidth = 17, kButtonHeight = 18;
// Distances from the right edge of the view to the left edge of each column. With that edge at
// 300, the view column starts at 246, select at 264 and render at 282, whose button ends at 299.
constexpr int kViewColumn = 54, kSelectColumn = 36, kRenderColumn = 18;
/* Flag bits the restriction columns toggle that the schema headers do not name yet. */
constexpr int kLayerDisabled = 0x20000; /* SceneRenderLayer.layflag */
// Edit bones carry their hidden state in a different bit from Bone, which uses BONE_HIDDEN_P, so
// the two must not be mixed when a flag is toggled.
constexpr int kEditBoneHidden = 0x400;  /* EditBone.flag */

// Expects the new restriction to be in ob->restrictflag already, because the bit is tested here
// and not changed. Setting the restriction deselects the object; clearing it leaves the selection
// as it was.
void restrict_changed(bContext *C, Scene *scene, Object *ob, short bit)
{
  if (ob->restrictflag & bit) {
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->object == ob) {
        base->flag &= ~BA_SELECT;
        // The object keeps a copy of its base's flags, so both must lose BA_SELECT together or the
        // two would disagree about the selection.
        ob->flag = short(base->flag);
      }
    }
  }
  outliner_notify(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
}

// This and the callbacks below adapt the untyped pointers of a button to the typed functions of
// the outliner. The pointers must be passed to on_change in the order they are cast here: scene
// first, then object.
void view_changed_cb(bContext *C, void *scene, void *ob)
{
  outliner_restrict_view_changed(C, static_cast<Scene *>(scene), static_cast<Object *>(ob));
}
void select_changed_cb(bContext *C, void *scene, void *ob)
{
  outliner_restrict_select_changed(C, static_cast<Scene *>(scene), static_cast<Object *>(ob));
}
void render_changed_cb(bContext *C, void *scene, void *ob)
{
  outliner_restrict_render_changed(C, static_cast<Scene *>(scene), static_cast<Object *>(ob));
}
void layer_toggled_cb(bContext *C, void *scene, void *)
{
  outliner_render_layer_toggled(C, static_cast<Scene *>(scene));
}
void modifier_toggled_cb(bContext *C, void *scene, void *ob)
{
  outliner_modifier_toggled(C, static_cast<Scene *>(scene), static_cast<Object *>(ob));
}
void bone_toggled_cb(bContext *C, void *, void *)
{
  outliner_bone_toggled(C);
}

// Steps back from the address of the passflag member to the start of the layer that contains it.
// The pointer must really point at that member inside a SceneRenderLayer; the address of a copied
// flag value would give a meaningless layer.
SceneRenderLayer *layer_of_passflag(void *passflag)
{
  return reinterpret_cast<SceneRenderLayer *>(static_cast<char *>(passflag) -
                                              offsetof(SceneRenderLayer, passflag));
}

/* The render passes whose contribution can be taken out of the combined pass. */
bool pass_excludable(int bit)
{
  // Takes the bit number, not the mask: 4 is tested here, while the flag word is changed with 1 <<
  // 4 = 16.
  switch (bit) {
  case 4:
  case 5:
  case 6:
  case 7:
  case 10:
  case 13:
  case 16:
  case 17:
    return true;
  default:
    return false;
  }
}

/* A button may be refused (a property missing from the data); then there is nothing to call. */
void on_change(uiBut *but, uiButCallback func, void *first, void *second)
{
  if (but) {
    uiButCallbackSet(but, func, first, second);
  }
}

// Left edges of the three button columns and the bottom of the row, worked out once per row.
struct Columns {
  int view, select, render, y;
};

// Unlike the other rows, object rows go through RNA properties by name instead of toggling a bit
// in memory directly. One pointer to the object serves all three buttons.
void object_buttons(uiBlock *block, Scene *scene, Object *ob, const Columns &c)
{
  PointerRNA ptr;
  RNA_pointer_make_for_id(&ob->id, &ptr);
  // The name, icon, column and follow-up of one button stand together, so a new restriction needs
  // just one more entry in the table.
  struct Toggle {
    const char *prop;
    int icon, x;
    uiButCallback changed;
  };
  const Toggle toggles[] = {
      {"restrict_view", ICON_RESTRICT_VIEW_OFF, c.view, view_changed_cb},
      {"restrict_select", ICON_RESTRICT_SELECT_OFF, c.select, select_changed_cb},
      {"restrict_render", ICON_RESTRICT_RENDER_OFF, c.render, render_changed_cb},
  };
  /* The tooltips are the properties' descriptions. */
  for (const Toggle &t : toggles) {
    uiBut *but = uiButDefineIconR(block, BTYPE_ICONTOGGLE, 0, t.icon, t.x, c.y, kButtonWidth,
                                  kButtonHeight, &ptr, t.prop, -1, 0, 0, 0, 0, nullptr);
    on_change(but, t.changed, scene, ob);
  }
}

// What te->directdata points at depends on tselem->type, so each case may cast it solely to its
// own type. Rows of other types get no buttons.
void element_buttons(uiBlock *block, Scene *scene, TreeElem *te, const TreeStoreElem *tselem,
                     const Columns &c)
{
  switch (tselem->type) {
  case OE_ID:
    // On OE_ID rows tselem->id may be any kind of data block; the idcode test is what makes the
    // cast to Object valid.
    if (te->idcode == ID_OB) {
      object_buttons(block, scene, reinterpret_cast<Object *>(tselem->id), c);
    }
    break;
  case OE_R_LAYER: {
    // The stored bit means disabled while the button offers rendering, so the inverted toggle type
    // is used here and the plain one for passes, whose bit means enabled.
    uiBut *but = uiButDefineIconBitInt(block, BTYPE_ICONTOGGLE_N, kLayerDisabled, 0,
                                       ICON_CHECKBOX_DEHLT, c.view, c.y, kButtonWidth,
                                       kButtonHeight, static_cast<int *>(te->directdata), 0, 0, 0,
                                       0, "Render this RenderLayer");
    on_change(but, layer_toggled_cb, scene, nullptr);
    break;
  }
  case OE_R_PASS: {
    auto *passflag = static_cast<int *>(te->directdata);
    // The row number of a pass is its bit position in passflag: nr 5 gives the mask 32.
    const int bit = 1 << tselem->nr;
    uiBut *but = uiButDefineIconBitInt(block, BTYPE_ICONTOGGLE, bit, 0, ICON_CHECKBOX_DEHLT, c.view,
                                       c.y, kButtonWidth, kButtonHeight, passflag, 0, 0, 0, 0,
                                       "Render this Pass");
    on_change(but, layer_toggled_cb, scene, nullptr);
    if (pass_excludable(tselem->nr)) {
      // The row holds just the address of passflag, so the layer is recovered from it to reach
      // pass_xor. Both words use the same mask for the same pass.
      int *pass_xor = &layer_of_passflag(passflag)->pass_xor;
      // The icon is picked from the current bit at drawing time, so a click shows its dot or blank
      // after the redraw that layer_toggled_cb's notifier asks for.
      but = uiButDefineIconBitInt(
          block, BTYPE_TOGGLE, bit, 0, (*pass_xor & bit) ? ICON_DOT : ICON_BLANK1, c.select, c.y,
          kButtonWidth, kButtonHeight, pass_xor, 0, 0, 0, 0, "Exclude this Pass from Combined");
      on_change(but, layer_toggled_cb, scene, nullptr);
    }
    break;
  }
  case OE_MODIFIER: {
    auto *md = static_cast<ModifierData *>(te->directdata);
    // On a modifier row tselem->id is the object that owns the modifier; it is handed to the
    // callback so that this object gets recalculated.
    Object *ob = reinterpret_cast<Object *>(tselem->id);
    uiBut *but =
        uiButDefineIconBitInt(block, BTYPE_ICONTOGGLE_N, MOD_MODE_REALTIME, 0,
                              ICON_RESTRICT_VIEW_OFF, c.view, c.y, kButtonWidth, kButtonHeight,
                              &md->mode, 0, 0, 0, 0, "Restrict/Allow visibility in the 3D View");
    on_change(but, modifier_toggled_cb, scene, ob);
    // Viewport and render visibility are two bits of the same md->mode word, so either can be
    // switched without disturbing the other.
    but = uiButDefineIconBitInt(
        block, BTYPE_ICONTOGGLE_N, MOD_MODE_RENDER, 0, ICON_RESTRICT_RENDER_OFF, c.render, c.y,
        kButtonWidth, kButtonHeight, &md->mode, 0, 0, 0, 0, "Restrict/Allow renderability");
    on_change(but, modifier_toggled_cb, scene, ob);
    break;
  }
  case OE_POSE_CHANNEL:
  case OE_EBONE: {
    // Both kinds of bone row end in the same two buttons; they differ in where the flag word lives
    // and in which bit hides the bone.
    int *flag = nullptr;
    int hidden = BONE_HIDDEN_P;
    if (tselem->type == OE_POSE_CHANNEL) {
      // A pose channel has no flag of its own here: the buttons change the Bone it refers to. A
      // channel without a bone leaves flag null and gets no buttons.
      Bone *bone = static_cast<bPoseChannel *>(te->directdata)->bone;
      flag = bone ? &bone->flag : nullptr;
    } else {
      flag = &static_cast<EditBone *>(te->directdata)->flag;
      hidden = kEditBoneHidden;
    }
    if (!flag) {
      break;
    }
    uiBut *but = uiButDefineIconBitInt(block, BTYPE_ICONTOGGLE, hidden, 0, ICON_RESTRICT_VIEW_OFF,
                                       c.view, c.y, kButtonWidth, kButtonHeight, flag, 0, 0, 0, 0,
                                       "Restrict/Allow visibility in the 3D View");
    // No data is passed because bone_toggled_cb ignores both pointers and notifies without a
    // reference.
    on_change(but, bone_toggled_cb, nullptr, nullptr);
    // The unselectable bit, unlike the hidden one, is the same for Bone and EditBone, so it needs
    // no choice by row type.
    but = uiButDefineIconBitInt(
        block, BTYPE_ICONTOGGLE, BONE_UNSELECTABLE, 0, ICON_RESTRICT_SELECT_OFF, c.select, c.y,
        kButtonWidth, kButtonHeight, flag, 0, 0, 0, 0, "Restrict/Allow selection in the 3D View");
    on_change(but, bone_toggled_cb, nullptr, nullptr);
    break;
  }
  default:
    break;
  }
}

// An OutlinerObjectFunc has no parameter for the bit, so it is bound at compile time; each
// instance is a plain function that the tree walk can call.
template <short Bit>
void restrict_flip(bContext *C, Scene *scene, TreeElem *te, TreeStoreElem *tselem)
{
  outliner_object_restrict_flip(C, scene, te, tselem, Bit);
}

// Shared body of the three toggle operators. The walk starts at the root of the tree, and the
// operator finishes even when no object row was selected.
int toggle_exec(bContext *C, OutlinerObjectFunc func)
{
  SpaceOops *soops = outliner_space_of(C);
  Scene *scene = CTX_get_scene(C);
  if (!soops || !scene) {
    return OPERATOR_CANCELLED;
  }
  outliner_selected_objects_apply(C, scene, soops, &soops->tree, func);
  // The region may be absent when the operator is not run from one; the flags are flipped all the
  // same.
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

// Takes exec as a plain function pointer, so the lambdas given to it must not capture anything.
// The undo step comes from OPTYPE_UNDO, and the exec functions push none themselves.
void define_toggle(wmOperatorType *ot, const char *idname, const char *ui_name, const char *tip,
                   int (*exec)(bContext *, wmOperator *))
{
  outliner_operator_define(ot, idname, ui_name, tip, OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = exec;
}

} // namespace

// Without a context the notifier goes out globally instead of being dropped, so callers need not
// check C.
void outliner_notify(bContext *C, unsigned code, void *reference)
{
  if (C) {
    WM_notifier_add(C, code, reference);
  } else {
    WM_notifier_add_global(code, reference);
  }
}

bool outliner_row_in_view(const View2D *v2d, const TreeElem *te)
{
  // te->ys is the bottom of the row. A row counts as visible until two row heights above its
  // bottom lie below the view, so a row just under the lower edge still gets its buttons. Rows
  // exactly on a limit count as visible.
  return !(te->ys + 2 * OUTLINER_ROW_HEIGHT < v2d->cur.ymin || te->ys > v2d->cur.ymax);
}

// Prefers the base stored on the row and searches the scene by object only when there is none. The
// result is null when the row has no id either, which is the state object_delete leaves behind, so
// callers must check it.
Base *outliner_object_row_base(Scene *scene, TreeElem *te, TreeStoreElem *tselem)
{
  if (te->directdata) {
    return static_cast<Base *>(te->directdata);
  }
  return tselem->id ? QKE_scene_find_base(reinterpret_cast<Object *>(tselem->id), scene) : nullptr;
}

void outliner_restrict_buttons_draw(uiBlock *block, Scene *scene, ARegion *region, SpaceOops *soops,
                                    ListBase *lb)
{
  const View2D *v2d = &region->v2d;
  // Columns are placed from the visible right edge, not from the width of the tree, so they stay
  // in place while the view scrolls sideways.
  const int right = int(v2d->cur.xmax);
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    // Tested for this row alone: a parent above the view can still have children inside it, so the
    // descent below does not depend on this result.
    if (outliner_row_in_view(v2d, te)) {
      const Columns c = {right - kViewColumn, right - kSelectColumn, right - kRenderColumn,
                         int(te->ys)};
      // Embossing is state of the whole block, so it is switched off for these icons and put back
      // before any later button is added.
      uiBlockEmbossSet(block, EMBOSS_NONE);
      element_buttons(block, scene, te, tselem, c);
      uiBlockEmbossSet(block, EMBOSS_NORMAL);
    }
    // Rows under a closed element are not drawn, so they get no buttons. An element without
    // children recurses into an empty list and returns at once.
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_restrict_buttons_draw(block, scene, region, soops, &te->subtree);
    }
  }
}

void outliner_restrict_view_changed(bContext *C, Scene *scene, Object *ob)
{
  restrict_changed(C, scene, ob, OB_RESTRICT_VIEW);
}

void outliner_restrict_select_changed(bContext *C, Scene *scene, Object *ob)
{
  restrict_changed(C, scene, ob, OB_RESTRICT_SELECT);
}

// Being left out of renders does not stop an object from being selected in the viewport, so the
// selection is kept and just the notifier is sent.
void outliner_restrict_render_changed(bContext *C, Scene *scene, Object *)
{
  outliner_notify(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
}

void outliner_render_layer_toggled(bContext *C, Scene *scene)
{
  outliner_notify(C, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, scene);
}

void outliner_modifier_toggled(bContext *C, Scene *, Object *ob)
{
  // A modifier shapes the evaluated geometry, so the object data must be tagged for recalculation
  // before the redraw is asked for. The object must not be null.
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  outliner_notify(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
}

void outliner_bone_toggled(bContext *C)
{
  outliner_notify(C, NOTIFY_OBJECT | NDATA_POSE, nullptr);
}

// Walks depth first and calls func on each selected object row it reaches. Selected rows below a
// closed element are passed over, so an operation touches just what the user can unfold at that
// moment.
void outliner_selected_objects_apply(bContext *C, Scene *scene, SpaceOops *soops, ListBase *lb,
                                     OutlinerObjectFunc func)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    if ((tselem->flag & STORE_SELECTED) && tselem->type == OE_ID && te->idcode == ID_OB) {
      auto *sce = reinterpret_cast<Scene *>(outliner_find_ancestor_id(soops, te, ID_SC));
      if (C && sce && sce != CTX_get_scene(C)) {
        ED_screen_scene_change(C, sce);
      }
      func(C, scene, te, tselem);
    }
    // The row is read again after func has run. A callback may clear its directdata and id, as
    // object_delete does, but must not free the row or its subtree.
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_selected_objects_apply(C, scene, soops, &te->subtree, func);
    }
  }
}

void outliner_object_restrict_flip(bContext *, Scene *scene, TreeElem *te, TreeStoreElem *tselem,
                                   short bit)
{
  if (Base *base = outliner_object_row_base(scene, te, tselem)) {
    // XOR turns a set bit off and a clear bit on for each row separately, so a mixed selection
    // stays mixed, with every state reversed.
    base->object->restrictflag ^= bit;
  }
}

void OUTLINER_OT_visibility_toggle(wmOperatorType *ot)
{
  define_toggle(ot, "OUTLINER_OT_visibility_toggle", "Toggle Visability",
                "Toggle the visibility of selected items", [](bContext *C, wmOperator *) {
                  return toggle_exec(C, restrict_flip<OB_RESTRICT_VIEW>);
                });
}

void OUTLINER_OT_selectability_toggle(wmOperatorType *ot)
{
  define_toggle(
      ot, "OUTLINER_OT_selectability_toggle", "Toggle Selectability", "Toggle the selectability",
      [](bContext *C, wmOperator *) { return toggle_exec(C, restrict_flip<OB_RESTRICT_SELECT>); });
}

void OUTLINER_OT_renderability_toggle(wmOperatorType *ot)
{
  define_toggle(ot, "OUTLINER_OT_renderability_toggle", "Toggle Renderability",
                "Toggle the renderbility of selected items", [](bContext *C, wmOperator *) {
                  return toggle_exec(C, restrict_flip<OB_RESTRICT_RENDER>);
                });
}
