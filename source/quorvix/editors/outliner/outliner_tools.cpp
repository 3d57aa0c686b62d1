/* The right-click menus: the clicked row joins the selection, the kind of the selection picks
 * the menu (objects, groups, other data blocks, bones), and each menu operator applies the
 * chosen operation to every selected row of open subtrees. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_object.h"
#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "UI_view2d.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_event_types.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "bone_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "texture_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include "QKE_editbone.h"
#include "notifier_codes.h"

namespace
{

// The numbers are what object_operation_exec looks up in its own table, so an item and its entry
// there must change together. The list ends at the entry with a null identifier.
const EnumPropertyItem object_items[] = {
    {1, "SELECT", 0, "Select", ""},
    {2, "DESELECT", 0, "Deselect", ""},
    {4, "DELETE", 0, "Delete", ""},
    {6, "TOGVIS", 0, "Toggle Visible", ""},
    {7, "TOGSEL", 0, "Toggle Selectable", ""},
    {8, "TOGREN", 0, "Toggle Renderable", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// These values are the cases of the switch in group_operation_exec.
const EnumPropertyItem group_items[] = {
    {1, "UNLINK", 0, "Unlink", ""},
    {2, "LOCAL", 0, "Make Local", ""},
    {3, "LINK", 0, "Link Group Objects to Scene", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// Shared by all data blocks other than objects, scenes and groups; what Unlink does is decided
// later from the kind selected.
const EnumPropertyItem id_items[] = {
    {1, "UNLINK", 0, "Unlink", ""},
    {2, "LOCAL", 0, "Make Local", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// These numbers reach bone_flag_op unchanged, for all three kinds of bone.
const EnumPropertyItem data_items[] = {
    {1, "SELECT", 0, "Select", ""}, {2, "DESELECT", 0, "Deselect", ""}, {3, "HIDE", 0, "Hide", ""},
    {4, "UNHIDE", 0, "Unhide", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Tells which data-block codes take part in the idlevel of the selection. Selected rows with other
// codes are ignored there and cannot bring up the data-block menu by themselves.
bool counted_code(short code)
{
  switch (code) {
  case ID_CA:
  case ID_LA:
  case ID_MA:
  case ID_MB:
  case ID_AC:
  case ID_KE:
  case ID_ME:
  case ID_TE:
  case ID_CODE('N', 'L'):
  case ID_IM:
  case ID_SO:
  case ID_WO:
  case ID_IP:
  case ID_AR:
  case ID_GR:
  case ID_LT:
  case ID_CU:
  case ID_TX:
    return true;
  default:
    return false;
  }
}

/* ---- object operations ---- */

void object_select(bContext *, Scene *scene, TreeElem *te, TreeStoreElem *tselem)
{
  Base *base = outliner_object_row_base(scene, te, tselem);
  // Objects hidden from the viewport are passed over, so this menu cannot select something the
  // user does not see.
  if (base && base->object && !(base->object->restrictflag & OB_RESTRICT_VIEW)) {
    base->flag |= BA_SELECT;
    base->object->flag |= BA_SELECT;
  }
}

// Has no visibility test, in contrast to object_select, so a hidden object that is still selected
// can be deselected here.
void object_deselect(bContext *, Scene *scene, TreeElem *te, TreeStoreElem *tselem)
{
  if (Base *base = outliner_object_row_base(scene, te, tselem)) {
    base->flag &= ~BA_SELECT;
    if (base->object) {
      base->object->flag &= ~BA_SELECT;
    }
  }
}

// Removes the object's base from the scene. If the object is being edited, edit mode has to be
// left first, and a refusal keeps the object.
void object_delete(bContext *C, Scene *scene, TreeElem *te, TreeStoreElem *tselem)
{
  if (Base *base = outliner_object_row_base(scene, te, tselem)) {
    /* Refused (reported), the edit object and its edits stay. */
    if (C && base->object == scene->obedit &&
        !ED_object_editmode_leave(C, EM_FREEDATA | 2 | EM_WAITCURSOR | EM_DO_UNDO)) {
      return;
    }
    ED_object_base_remove_and_release(scene, base);
    // The base is gone after the call above, so the row must not point at it any more. With both
    // pointers cleared, outliner_object_row_base returns null for this row, and the walk can go on
    // into its children.
    te->directdata = nullptr;
    tselem->id = nullptr;
  }
  outliner_notify(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
}

// Binds the bit at compile time so that each restriction fits the function pointer type of the
// table below.
template <short Bit>
void object_restrict_flip(bContext *C, Scene *s, TreeElem *te, TreeStoreElem *t)
{
  outliner_object_restrict_flip(C, s, te, t, Bit);
}

int object_operation_exec(bContext *C, wmOperator *op)
{
  SpaceOops *soops = outliner_space_of(C);
  Scene *scene = CTX_get_scene(C);
  if (!soops || !scene) {
    return OPERATOR_CANCELLED;
  }
  // Ties a menu value to the function run on each row and to the name of the undo step.
  struct Op {
    int value;
    OutlinerObjectFunc func;
    const char *undo;
  };
  static const Op ops[] = {
      {1, object_select, "Select Objects"},
      {2, object_deselect, "Deselect Objects"},
      {4, object_delete, "Delete Objects"},
      {6, object_restrict_flip<OB_RESTRICT_VIEW>, "Toggle Visibility"},
      {7, object_restrict_flip<OB_RESTRICT_SELECT>, "Toggle Selectability"},
      {8, object_restrict_flip<OB_RESTRICT_RENDER>, "Toggle Renderability"},
  };
  const int value = RNA_enum_get(op->ptr, "type");
  const char *undo = nullptr;
  // A value not in the table runs nothing and leaves undo null, so no empty undo step is pushed.
  for (const Op &o : ops) {
    if (o.value == value) {
      outliner_selected_objects_apply(C, scene, soops, &soops->tree, o.func);
      undo = o.undo;
    }
  }
  // Deleting objects changes which bases depend on which, so the bases are sorted again. Once
  // after the whole walk is enough.
  if (value == 4) {
    DAG_sort_scene_bases(scene);
  }
  outliner_notify(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
  if (undo) {
    ED_undo_push_step(C, undo);
  }
  return OPERATOR_FINISHED;
}

/* ---- data-block operations ---- */

void id_make_local(bContext *, Scene *, TreeElem *, TreeStoreElem *, TreeStoreElem *tselem)
{
  ID *id = tselem->id;
  // Acts just on blocks that come from a library and are marked ID_FLAG_EXTERN. Local blocks, and
  // library blocks without that mark, stay as they are.
  if (id && id->lib && (id->flag & ID_FLAG_EXTERN)) {
    id->lib = nullptr;
    id->flag = 0;
    // The name was unique within its library but may now clash with a local block, so it is made
    // unique after lib has been cleared.
    QKE_id_assign_unique_name(nullptr, id, nullptr);
  }
}

void group_unlink(bContext *, Scene *, TreeElem *, TreeStoreElem *parent, TreeStoreElem *tselem)
{
  auto *group = reinterpret_cast<Group *>(tselem->id);
  // Where the group is shown decides what is unlinked. A row at the root concerns the group as a
  // whole; a row below an object concerns that object's use of it and leaves other users alone.
  if (!parent) {
    QKE_group_unlink(group);
  } else if (parent->type == OE_ID && parent->id && QKE_id_code(parent->id) == ID_OB) {
    auto *ob = reinterpret_cast<Object *>(parent->id);
    // The pointer is compared first, so the user count drops just when this object really gives up
    // its reference. Clearing and decrementing belong together.
    if (ob->dup_group == group) {
      ob->dup_group = nullptr;
      QKE_id_user_decrement(&group->id);
    }
  }
}

// Brings each object of the group into the scene and selects it. Objects that already have a base
// there are merely selected, so running this twice adds no second base.
void group_link_to_scene(bContext *, Scene *scene, TreeElem *, TreeStoreElem *,
                         TreeStoreElem *tselem)
{
  auto *group = reinterpret_cast<Group *>(tselem->id);
  for (auto *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    Object *ob = go->ob;
    // A group entry may have lost its object; such entries are skipped and the rest are still
    // linked.
    if (!ob) {
      continue;
    }
    Base *base = QKE_scene_find_base(ob, scene);
    if (base) {
      ob->flag |= BA_SELECT;
      base->flag |= BA_SELECT;
      continue;
    }
    // The memory starts zeroed, so fields not set below are zero.
    base = MEM_calloc_struct<Base>("add_base");
    QVI_list_push_front(&scene->base, base);
    base->object = ob;
    base->lay = 0xfffff;
    // The object is flagged before its flags are copied to the base, so both start out selected
    // and equal.
    ob->flag |= BA_SELECT;
    base->flag = ob->flag;
    // The object is now used directly by the scene, so a library object is marked as such;
    // id_make_local depends on that kind of mark.
    QKE_id_make_extern(&ob->id);
  }
}

int group_operation_exec(bContext *C, wmOperator *op)
{
  SpaceOops *soops = outliner_space_of(C);
  Scene *scene = CTX_get_scene(C);
  if (!soops || !scene) {
    return OPERATOR_CANCELLED;
  }
  const int value = RNA_enum_get(op->ptr, "type");
  const char *undo = nullptr;
  // Each case names its undo step after the walk; an unknown value leaves undo null and changes
  // nothing, though the notifier is still sent.
  switch (value) {
  case 1:
    outliner_selected_ids_apply(C, scene, soops, &soops->tree, group_unlink);
    undo = "Unlink group";
    break;
  case 2:
    outliner_selected_ids_apply(C, scene, soops, &soops->tree, id_make_local);
    undo = "Localized Data";
    break;
  case 3:
    outliner_selected_ids_apply(C, scene, soops, &soops->tree, group_link_to_scene);
    undo = "Link Group Objects to Scene";
    break;
  default:
    break;
  }
  if (undo) {
    ED_undo_push_step(C, undo);
  }
  outliner_notify(C, NOTIFY_GROUP, nullptr);
  return OPERATOR_FINISHED;
}

// Clears the one material slot this row shows. The parent row says whose slots these are: the
// object's own or those of its mesh, curve or metaball data.
void material_unlink(bContext *, Scene *, TreeElem *te, TreeStoreElem *parent,
                     TreeStoreElem *tselem)
{
  if (te->idcode != ID_MA || !parent || parent->type != OE_ID || !parent->id) {
    return;
  }
  // Each owner type has its own array and count, so both are collected here and a single check
  // below serves all four.
  Material **slots = nullptr;
  int count = 0;
  ID *owner = parent->id;
  switch (QKE_id_code(owner)) {
  case ID_OB: {
    auto *ob = reinterpret_cast<Object *>(owner);
    slots = ob->mat;
    count = ob->totcol;
    break;
  }
  case ID_ME: {
    auto *me = reinterpret_cast<Mesh *>(owner);
    slots = me->mat;
    count = me->totcol;
    break;
  }
  case ID_CU: {
    auto *cu = reinterpret_cast<Curve *>(owner);
    slots = cu->mat;
    count = cu->totcol;
    break;
  }
  case ID_MB: {
    auto *mb = reinterpret_cast<MetaBall *>(owner);
    slots = mb->mat;
    count = mb->totcol;
    break;
  }
  default:
    return;
  }
  const int index = te->index;
  // The slot must still hold the material of this row. If the index is out of range or the slot
  // holds something else, neither the slot nor the user count is touched.
  if (slots && index >= 0 && index < count &&
      slots[index] == reinterpret_cast<Material *>(tselem->id)) {
    slots[index] = nullptr;
    QKE_id_user_decrement(tselem->id);
  }
}

// Works like material_unlink for the texture slots of materials, lamps and worlds.
void texture_unlink(bContext *, Scene *, TreeElem *te, TreeStoreElem *parent, TreeStoreElem *tselem)
{
  if (te->idcode != ID_TE || !parent || parent->type != OE_ID || !parent->id) {
    return;
  }
  MTex **mtex = nullptr;
  int count = MAX_MTEX;
  switch (QKE_id_code(parent->id)) {
  case ID_MA:
    mtex = reinterpret_cast<Material *>(parent->id)->mtex;
    break;
  case ID_LA:
    mtex = reinterpret_cast<Lamp *>(parent->id)->mtex;
    break;
  case ID_WO:
    mtex = reinterpret_cast<World *>(parent->id)->mtex;
    // The world's array need not have MAX_MTEX entries, so its length is taken from its
    // declaration; the index check below then fits whichever owner was found.
    count = int(sizeof(World::mtex) / sizeof(MTex *));
    break;
  default:
    return;
  }
  const int index = te->index;
  if (index >= 0 && index < count && mtex[index] &&
      mtex[index]->tex == reinterpret_cast<Tex *>(tselem->id)) {
    // Just the texture pointer is cleared. The slot with its settings stays allocated, so another
    // texture can be put into it.
    mtex[index]->tex = nullptr;
    QKE_id_user_decrement(tselem->id);
  }
}

int id_operation_exec(bContext *C, wmOperator *op)
{
  SpaceOops *soops = outliner_space_of(C);
  Scene *scene = CTX_get_scene(C);
  if (!soops || !scene) {
    return OPERATOR_CANCELLED;
  }
  OutlinerSelectionLevels levels;
  // The menu operator receives only the chosen number, so the kind of the selection is worked out
  // again here to find the matching unlink function.
  outliner_selection_levels(soops, &soops->tree, &levels);
  const int value = RNA_enum_get(op->ptr, "type");
  const char *undo = nullptr;
  if (value == 1) {
    if (levels.idlevel == ID_MA) {
      outliner_selected_ids_apply(C, scene, soops, &soops->tree, material_unlink);
      undo = "Unlink material";
    } else if (levels.idlevel == ID_TE) {
      outliner_selected_ids_apply(C, scene, soops, &soops->tree, texture_unlink);
      undo = "Unlink texture";
    } else {
      // Unlink exists for selections purely of materials or purely of textures. Any other kind
      // gets this warning and returns before an undo step is pushed.
      QKE_report_list_add(op->reports, RPT_WARNING, "Not Yet");
      outliner_notify(C, NOTIFY_OBJECT, nullptr);
      return OPERATOR_FINISHED;
    }
  } else if (value == 2) {
    // Making local works the same for every data block, so the selected kind is not examined.
    outliner_selected_ids_apply(C, scene, soops, &soops->tree, id_make_local);
    undo = "Localized Data";
  }
  if (undo) {
    ED_undo_push_step(C, undo);
  }
  outliner_notify(C, NOTIFY_OBJECT, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- data operations ---- */

void bone_flag_op(int value, int *flag, int hidden)
{
  switch (value) {
  case 1:
    *flag |= BONE_SELECTED;
    break;
  case 2:
    *flag &= ~BONE_SELECTED;
    break;
  // Hiding also deselects, so later operations on the selection do not act on bones out of sight.
  // Unhiding does not select the bone again.
  case 3:
    *flag &= ~BONE_SELECTED;
    *flag |= hidden;
    break;
  case 4:
    *flag &= ~hidden;
    break;
  default:
    break;
  }
}

void pose_channel_op(int value, TreeElem *te, TreeStoreElem *)
{
  // The change lands in the Bone behind the channel, so it is also seen by everything else that
  // uses the armature. A channel without a bone is skipped.
  if (Bone *bone = static_cast<bPoseChannel *>(te->directdata)->bone) {
    bone_flag_op(value, &bone->flag, BONE_HIDDEN_P);
  }
}

void bone_op(int value, TreeElem *te, TreeStoreElem *)
{
  // directdata is used unchecked here and in the functions beside it, because
  // outliner_selected_data_apply skips rows without it.
  bone_flag_op(value, &static_cast<Bone *>(te->directdata)->flag, BONE_HIDDEN_P);
}

void edit_bone_op(int value, TreeElem *te, TreeStoreElem *)
{
  // The same bit as kEditBoneHidden in the restriction columns, so hiding from the menu and from
  // the column agree.
  bone_flag_op(value, &static_cast<EditBone *>(te->directdata)->flag, 0x400);
}

int data_operation_exec(bContext *C, wmOperator *op)
{
  SpaceOops *soops = outliner_space_of(C);
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  OutlinerSelectionLevels levels;
  outliner_selection_levels(soops, &soops->tree, &levels);
  const int value = RNA_enum_get(op->ptr, "type");
  // Values of 0 or less stand for no choice, so the operator ends without changes, notifier or
  // undo step.
  if (value <= 0) {
    return OPERATOR_FINISHED;
  }
  struct Op {
    short type;
    OutlinerDataFunc func;
    const char *undo;
  };
  static const Op ops[] = {
      {OE_POSE_CHANNEL, pose_channel_op, "PoseChannel operation"},
      {OE_BONE, bone_op, "Bone operation"},
      {OE_EBONE, edit_bone_op, "EditBone operation"},
  };
  // datalevel holds a single type, so at most one entry matches. A mixed selection has -1 and
  // matches none, as do types that are not bones; then nothing happens.
  for (const Op &o : ops) {
    if (levels.datalevel == o.type) {
      outliner_selected_data_apply(soops, o.type, value, &soops->tree, o.func);
      outliner_notify(C, NOTIFY_OBJECT | NDATA_POSE, nullptr);
      ED_undo_push_step(C, o.undo);
    }
  }
  return OPERATOR_FINISHED;
}

/* ---- right-click ---- */

int operation_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  OutlinerClick click;
  if (!outliner_click_of(C, event, &click)) {
    return OPERATOR_CANCELLED;
  }
  // Stops at the first top-level element that contains the clicked row, so one click opens at most
  // one menu.
  for (auto *te = static_cast<TreeElem *>(click.soops->tree.first); te; te = te->next) {
    if (outliner_operation_at(C, click.region, click.soops, te, click.mval)) {
      break;
    }
  }
  return OPERATOR_FINISHED;
}

// Invoking shows the items of menu_prop as a popup, and picking one runs exec with that value. The
// property name "type" is the one the exec functions read, so the two must stay the same.
void define_menu(wmOperatorType *ot, const char *idname, const char *ui_name,
                 int (*exec)(bContext *, wmOperator *), const EnumPropertyItem *items,
                 const char *prop_ui_name)
{
  // No undo option is set, because the exec functions push their own steps, named after the
  // operation chosen.
  outliner_operator_define(ot, idname, ui_name, "", 0);
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = exec;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, 0, prop_ui_name, "");
}

} // namespace

// Like outliner_selected_objects_apply, but for data blocks of every kind. Callbacks may rely on
// tselem->id not being null, and must themselves check its type.
void outliner_selected_ids_apply(bContext *C, Scene *scene, SpaceOops *soops, ListBase *lb,
                                 OutlinerIdFunc func)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    if ((tselem->flag & STORE_SELECTED) && tselem->type == OE_ID && tselem->id) {
      // The parent is the row directly above in the tree and is null for root rows. It can be of
      // any row type, which is why the unlink functions test for OE_ID before using its id.
      TreeStoreElem *parent = te->parent ? outliner_store_elem(soops, te->parent) : nullptr;
      func(C, scene, te, parent, tselem);
    }
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_selected_ids_apply(C, scene, soops, &te->subtree, func);
    }
  }
}

void outliner_selected_data_apply(SpaceOops *soops, short type, int value, ListBase *lb,
                                  OutlinerDataFunc func)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    // Rows of other types are ignored even when selected, so func can cast directdata to the type
    // that was asked for.
    if ((tselem->flag & STORE_SELECTED) && tselem->type == type && te->directdata) {
      func(value, te, tselem);
    }
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_selected_data_apply(soops, type, value, &te->subtree, func);
    }
  }
}

// Sums up what kinds of rows are selected. The results accumulate over the recursion, so the
// caller must hand in a fresh struct for each count.
void outliner_selection_levels(const SpaceOops *soops, const ListBase *lb,
                               OutlinerSelectionLevels *levels)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    if (tselem->flag & STORE_SELECTED) {
      if (tselem->type != OE_ID) {
        // Holds 0 for nothing yet, the type while all rows agree, and -1 once they differ. Since
        // -1 is neither 0 nor a row type, it stays: bone, bone, modifier gives the bone type twice
        // and then -1.
        levels->datalevel =
            levels->datalevel == 0 || levels->datalevel == tselem->type ? tselem->type : -1;
      } else if (te->idcode == ID_SC) {
        levels->scenelevel = 1;
      } else if (te->idcode == ID_OB) {
        levels->objectlevel = 1;
      } else if (counted_code(te->idcode)) {
        // Same scheme as datalevel, by id code: two materials leave ID_MA, and a texture after
        // them turns it into -1 for the rest of the count.
        levels->idlevel = levels->idlevel == 0 || levels->idlevel == te->idcode ? te->idcode : -1;
      }
    }
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_selection_levels(soops, &te->subtree, levels);
    }
  }
}

// The order of the tests sets the priority. A selected scene rules out any menu; an object wins
// over everything left, so an object with a material gives the object menu. Null means that no
// menu fits.
const char *outliner_operation_menu_for(const OutlinerSelectionLevels &levels)
{
  if (levels.scenelevel) {
    return nullptr;
  }
  if (levels.objectlevel) {
    return "OUTLINER_OT_object_operation";
  }
  if (levels.idlevel) {
    // Unlike with objects, mixing is not allowed here: materials with textures, or a material with
    // a bone, give no menu, because one operation would not fit every row.
    if (levels.idlevel == -1 || levels.datalevel) {
      return nullptr;
    }
    return levels.idlevel == ID_GR ? "OUTLINER_OT_group_operation" : "OUTLINER_OT_id_operation";
  }
  if (levels.datalevel) {
    return levels.datalevel == -1 ? nullptr : "OUTLINER_OT_data_operation";
  }
  return nullptr;
}

// Returns 1 if the clicked row lies in this element's tree, even when no menu opens, so that the
// caller stops searching.
int outliner_operation_at(bContext *C, ARegion *region, SpaceOops *soops, TreeElem *te,
                          const float mval[2])
{
  TreeElem *hit = outliner_row_at(te, mval[1]);
  TreeStoreElem *tselem = hit ? outliner_store_elem(soops, hit) : nullptr;
  if (!tselem) {
    return 0;
  }
  // Clicking a row that is already selected keeps the whole selection, so the menu acts on all of
  // it. An unselected row first replaces the selection and becomes the single selected row.
  if (!(tselem->flag & STORE_SELECTED)) {
    if (outliner_flag_depth(soops, &soops->tree, STORE_SELECTED, 1)) {
      outliner_flag_set_all(soops, &soops->tree, STORE_SELECTED, false);
    }
    tselem->flag |= STORE_SELECTED;
    soops->storeflag |= STOREFLAG_KEEP_TREE;
    if (region) {
      ED_region_mark_redraw(region);
    }
  }
  // Counted after the selection has been updated, so the clicked row is included and the menu fits
  // it.
  OutlinerSelectionLevels levels;
  outliner_selection_levels(soops, &soops->tree, &levels);
  if (const char *menu = outliner_operation_menu_for(levels)) {
    // Without a context just the selection changes, since the popup cannot be called.
    if (C) {
      WM_operator_call_by_name(C, menu, WM_OP_INVOKE_REGION_WIN, nullptr);
    }
  }
  return 1;
}

// Has no exec function, as it depends on the mouse position of an event; the chosen menu operator
// does the actual work.
void OUTLINER_OT_operation(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_operation", "Execute Operation", "", 0);
  ot->on_invoke = operation_invoke;
}

void OUTLINER_OT_object_operation(wmOperatorType *ot)
{
  define_menu(ot, "OUTLINER_OT_object_operation", "Outliner Object Operation",
              object_operation_exec, object_items, "Object Operation");
}

void OUTLINER_OT_group_operation(wmOperatorType *ot)
{
  define_menu(ot, "OUTLINER_OT_group_operation", "Outliner Group Operation", group_operation_exec,
              group_items, "Group Operation");
}

void OUTLINER_OT_id_operation(wmOperatorType *ot)
{
  define_menu(ot, "OUTLINER_OT_id_operation", "Outliner ID data Operation", id_operation_exec,
              id_items, "ID data Operation");
}

void OUTLINER_OT_data_operation(wmOperatorType *ot)
{
  define_menu(ot, "OUTLINER_OT_data_operation", "Outliner Data Operation", data_operation_exec,
              data_items, "Data Operation");
}
