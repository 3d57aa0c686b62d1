/* Clicks on rows: the disclosure triangle opens or closes, the icon or name activates the data
 * behind the row, the rest of the row toggles its outliner selection. The activation functions
 * answer in test mode whether a row is active, which the drawing highlights. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_armature.h"
#include "ED_object.h"
#include "ED_screen.h"
#include "ED_view3d_select.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "armature_types.h"
#include "bone_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include "QKE_editbone.h"
#include "notifier_codes.h"

#include <cmath>

namespace
{

// Drops the notifier when there is no context, unlike outliner_notify, which then sends it
// globally.
void notify(bContext *C, unsigned code, void *reference)
{
  if (C) {
    WM_notifier_add(C, code, reference);
  }
}

Object *active_object(Scene *scene)
{
  return scene && scene->basact ? scene->basact->object : nullptr;
}

// Gives the object a row stands for: the row's own object, or else the nearest one above it. The
// result is null for rows outside any object, so callers must check it.
Object *element_object(const SpaceOops *soops, const TreeElem *te)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  if (tselem && tselem->type == OE_ID && te->idcode == ID_OB) {
    return reinterpret_cast<Object *>(tselem->id);
  }
  return reinterpret_cast<Object *>(outliner_find_ancestor_id(soops, te, ID_OB));
}

// Does nothing when no object is being edited, so it can be called before any change of object or
// mode.
void editmode_leave(bContext *C)
{
  if (C && CTX_get_edit_object(C)) {
    ED_object_editmode_leave(C, EM_FREEDATA | 2 | EM_WAITCURSOR | EM_DO_UNDO);
  }
}

/* ---- data blocks ---- */

int material_activate(bContext *, Scene *scene, SpaceOops *soops, TreeElem *te, int set)
{
  Object *ob = reinterpret_cast<Object *>(outliner_find_ancestor_id(soops, te, ID_OB));
  if (!ob || ob != active_object(scene) || te->index < 0 || te->index >= ob->totcol ||
      !ob->matbits) {
    return 0;
  }
  const TreeStoreElem *ptselem = outliner_store_elem(soops, te->parent);
  // A material can hang on the object itself or on its data, such as a mesh. The type of the
  // parent row tells which of the two this row shows.
  const bool own_slot = ptselem && ptselem->type == OE_ID && te->parent->idcode == ID_OB;
  const int index = te->index;
  if (set) {
    // actcol counts from 1 while rows count from 0: row 2 makes actcol 3.
    ob->actcol = index + 1;
    ob->matbits[index] = own_slot ? 1 : 0;
    // colbits repeats the matbits choice as one bit per slot, so both are written together. For
    // index 2 the mask is 4, set for a material on the object and cleared for one on the data.
    if (own_slot) {
      ob->colbits |= short(1 << index);
    }
    else {
      ob->colbits &= short(~(1 << index));
    }
    WM_notifier_add_global(NOTIFY_MATERIAL | NDATA_SHADING, nullptr);
    return 1;
  }
  // The slot number alone is not enough, since the object and its data can each show a material at
  // the same index; the row must also match the place the slot currently uses.
  return ob->actcol == index + 1 && (ob->matbits[index] != 0) == own_slot;
}

// The active texture is stored in the data block that owns it, so the parent row decides where
// te->index is written or compared. Without an active object neither activation nor test succeeds.
int texture_activate(bContext *, Scene *scene, SpaceOops *soops, TreeElem *te, int set)
{
  Object *ob = active_object(scene);
  TreeElem *parent = te->parent;
  const TreeStoreElem *ptselem = outliner_store_elem(soops, parent);
  if (!ob || !ptselem || ptselem->type != OE_ID) {
    return 0;
  }
  switch (parent->idcode) {
    case ID_WO: {
      auto *wrld = reinterpret_cast<World *>(ptselem->id);
      if (set) {
        wrld->texact = te->index;
        return 1;
      }
      return scene->world == wrld && wrld->texact == te->index;
    }
    case ID_LA: {
      auto *la = reinterpret_cast<Lamp *>(ptselem->id);
      if (set) {
        la->texact = te->index;
        return 1;
      }
      // The same lamp can be shown in many places, but its texture counts as active just while the
      // active object uses that lamp.
      return ob->data == la && la->texact == te->index;
    }
    case ID_MA: {
      auto *ma = reinterpret_cast<Material *>(ptselem->id);
      if (set) {
        ma->texact = char(te->index);
        // Choosing a texture also makes its material the active slot, so that the texture shown
        // belongs to the material shown. The parent's index is turned into the 1-based actcol.
        ob->actcol = parent->index + 1;
        return 1;
      }
      // Relies on the parent material row having been marked ELEM_ACTIVE_DRAWN already, so parents
      // have to be tested and marked before their textures.
      return (parent->flag & ELEM_ACTIVE_DRAWN) && ma->texact == te->index;
    }
    default:
      return 0;
  }
}

int lamp_activate(bContext *, Scene *scene, SpaceOops *soops, TreeElem *te, int set)
{
  // Clicking a lamp changes nothing here, because outliner_activate_object has by then made the
  // owning object active. The test simply asks whether that owner is the active object.
  if (set) {
    return 0;
  }
  Object *ob = active_object(scene);
  return ob && outliner_find_ancestor_id(soops, te, ID_OB) == &ob->id;
}

// Activating a world means switching to the scene it hangs under; nothing is stored in the world.
// A world row without a parent counts as active.
int world_activate(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te, int set)
{
  const TreeStoreElem *ptselem = outliner_store_elem(soops, te->parent);
  Scene *sce = ptselem && ptselem->type == OE_ID && te->parent->idcode == ID_SC
                   ? reinterpret_cast<Scene *>(ptselem->id)
                   : nullptr;
  if (set) {
    if (C && sce && sce != scene) {
      ED_screen_scene_change(C, sce);
    }
    return 0;
  }
  return !te->parent || (ptselem && reinterpret_cast<Scene *>(ptselem->id) == scene);
}

/* ---- other elements ---- */

int bone_select(bContext *C, Object *ob, bArmature *arm, Bone *bone, int set)
{
  if (!set) {
    return ob && ob->data == arm && (bone->flag & BONE_SELECTED);
  }
  // A hidden bone cannot be selected from the tree, which keeps the selection free of bones the
  // user cannot see.
  if (bone->flag & BONE_HIDDEN_P) {
    return 0;
  }
  if (set == 2) {
    bone->flag ^= BONE_SELECTED;
    // The active bone must be a selected one: toggling a bone off clears act_bone if it was that
    // bone, and toggling it on makes it active.
    if (!(bone->flag & BONE_SELECTED) && arm->act_bone == bone) {
      arm->act_bone = nullptr;
    }
    else if (bone->flag & BONE_SELECTED) {
      arm->act_bone = bone;
    }
  }
  else {
    // The other bones are deselected through the object, so this needs an object that uses this
    // very armature. Without one, the bone is added to whatever was selected.
    if (ob && ob->data == arm) {
      ED_pose_channels_select_all(ob, 0);
    }
    bone->flag |= BONE_SELECTED;
    arm->act_bone = bone;
  }
  notify(C, NOTIFY_OBJECT | NDATA_BONE_ACTIVE, ob);
  return 0;
}

// Follows the same set values as bone_select, but 2 adds the bone to the selection and does not
// toggle it off.
int editbone_select(bContext *C, bArmature *arm, EditBone *ebone, int set)
{
  if (!set) {
    return (ebone->flag & BONE_SELECTED) != 0;
  }
  if (ebone->flag & 0x400) {
    return 0;
  }
  Object *obedit = C ? CTX_get_edit_object(C) : nullptr;
  if (set == 2) {
    arm->act_edbone = nullptr;
  }
  else if (obedit && obedit->data == arm) {
    // The other edit bones are cleared just when this armature is the one being edited, since the
    // deselection works on the edit object.
    ED_armature_editbones_select_all(obedit, 0);
  }
  ebone->flag |= BONE_SELECTED | 2 | BONE_TIPSEL;
  arm->act_edbone = ebone;
  // A connected bone starts where its parent ends, so the parent's tip is the same point and has
  // to be selected with it.
  if ((ebone->flag & BONE_CONNECTED) && ebone->parent) {
    ebone->parent->flag |= BONE_TIPSEL;
  }
  notify(C, NOTIFY_OBJECT | NDATA_BONE_ACTIVE, obedit);
  return 0;
}

int posemode_toggle(bContext *C, Object *ob, int set)
{
  if (!set) {
    return ob && (ob->mode & OB_MODE_POSE);
  }
  if (!ob || !C) {
    return 0;
  }
  // Edit mode must be left before the pose mode bit is looked at, since the two modes are not
  // meant to overlap on entry.
  editmode_leave(C);
  if (ob->mode & OB_MODE_POSE) {
    ED_object_posemode_exit(C, ob);
  }
  else {
    ED_object_posemode_enter(C, ob);
  }
  return 0;
}

} // namespace

// Makes the object of a row active and selected. mode 1 replaces the selection, mode 2 toggles
// this object within it. Rows that are not objects act on the object above them.
void outliner_activate_object(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te,
                              int mode)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  Object *ob = nullptr;
  if (tselem && tselem->type == OE_ID && te->idcode == ID_OB) {
    ob = reinterpret_cast<Object *>(tselem->id);
  }
  else {
    ob = reinterpret_cast<Object *>(outliner_find_ancestor_id(soops, te, ID_OB));
    // A click on something inside the already active object must not disturb the selection or edit
    // mode. This also ends the call when there is neither an owner nor an active object.
    if (ob == active_object(scene)) {
      return;
    }
  }
  if (!ob || !scene) {
    return;
  }
  auto *sce = reinterpret_cast<Scene *>(outliner_find_ancestor_id(soops, te, ID_SC));
  if (C && sce && sce != scene) {
    ED_screen_scene_change(C, sce);
  }
  /* The base is looked up in the scene the click arrived in. */
  Base *base = nullptr;
  for (auto *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
    if (b->object == ob) {
      base = b;
      break;
    }
  }
  if (base) {
    if (mode == 2) {
      base->flag ^= BA_SELECT;
    }
    else {
      // All bases are cleared before the clicked one is selected, and each object's copy of the
      // flags follows, so exactly this base ends up with BA_SELECT.
      for (auto *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
        b->flag &= ~BA_SELECT;
        if (b->object) {
          b->object->flag = short(b->flag);
        }
      }
      base->flag |= BA_SELECT;
    }
    // Done after both branches, because the toggle and the replacement change base->flag while the
    // object's copy still has the old value.
    ob->flag = short(base->flag);
    if (C) {
      // The base becomes active even when mode 2 has just deselected it; active and selected are
      // separate states.
      ED_object_base_set_active(C, base);
    }
  }
  // Moving to another object ends editing of the current one, while clicking the edited object
  // itself keeps edit mode. This runs even if the object had no base in the scene.
  if (ob != scene->obedit) {
    editmode_leave(C);
  }
  notify(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
}

// Handles the data blocks that have an active state inside their owner. Other codes return 0,
// which means not active in test mode and nothing done otherwise.
int outliner_id_activate(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te, int set)
{
  switch (te->idcode) {
    case ID_MA:
      return material_activate(C, scene, soops, te, set);
    case ID_TE:
      return texture_activate(C, scene, soops, te, set);
    case ID_LA:
      return lamp_activate(C, scene, soops, te, set);
    case ID_WO:
      return world_activate(C, scene, soops, te, set);
    default:
      return 0;
  }
}

// set is 0 to ask whether the row is active, 1 for a plain click and 2 for an extended one.
// Nonzero values change data, so drawing code must pass 0.
int outliner_element_activate(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te,
                              TreeStoreElem *tselem, int set)
{
  Object *ob = element_object(soops, te);
  switch (tselem->type) {
    case OE_DEFGROUP:
      if (!ob) {
        return 0;
      }
      if (set) {
        // actdef counts from 1, so row 0 stores 1 and the test below adds 1 in the same way. The
        // object is then recalculated because data that depends on the group may change.
        ob->actdef = short(te->index + 1);
        DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
        notify(C, NOTIFY_OBJECT | NDATA_TRANSFORM, ob);
        return 0;
      }
      return ob == active_object(scene) && ob->actdef == te->index + 1;
    case OE_BONE: {
      auto *arm = reinterpret_cast<bArmature *>(tselem->id);
      // Bones in the armature tree are judged against the active object, since the armature itself
      // may be shared by several objects.
      return bone_select(C, active_object(scene), arm, static_cast<Bone *>(te->directdata), set);
    }
    case OE_EBONE:
      return editbone_select(C, reinterpret_cast<bArmature *>(tselem->id),
                             static_cast<EditBone *>(te->directdata), set);
    case OE_CONSTRAINT:
      if (set) {
        notify(C, NOTIFY_OBJECT | NDATA_CONSTRAINT, ob);
      }
      return 0;
    case OE_MODIFIER:
      if (set) {
        notify(C, NOTIFY_OBJECT | NDATA_MODIFIER, ob);
      }
      return 0;
    case OE_LINKED_OB:
      if (set) {
        outliner_activate_object(C, scene, soops, te, set);
        return 0;
      }
      return active_object(scene) && tselem->id == &active_object(scene)->id;
    case OE_POSE_BASE:
      return posemode_toggle(C, ob, set);
    case OE_POSE_CHANNEL: {
      auto *pchan = static_cast<bPoseChannel *>(te->directdata);
      // The chain from object to pose to bone can break at each link, and bone_select reads the
      // bone without checking it.
      if (!ob || !ob->pose || !pchan->bone) {
        return 0;
      }
      if (!set) {
        return ob == active_object(scene) && (pchan->bone->flag & BONE_SELECTED);
      }
      return bone_select(C, ob, static_cast<bArmature *>(ob->data), pchan->bone, set);
    }
    case OE_R_LAYER: {
      // tselem->id is read as a Scene next, which holds just for rows whose code is ID_SC.
      if (te->idcode != ID_SC) {
        return 0;
      }
      auto *sce = reinterpret_cast<Scene *>(tselem->id);
      if (set) {
        // Layers are numbered from 0 in both the row and actlay, so no 1 is added here, unlike the
        // vertex and pose groups.
        sce->r.actlay = tselem->nr;
        notify(C, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, sce);
        return 0;
      }
      return sce->r.actlay == tselem->nr;
    }
    case OE_POSEGRP:
      if (!ob || !ob->pose) {
        return 0;
      }
      if (set) {
        // Pose groups count from 1, as actdef does: the first row stores 1.
        ob->pose->active_group = te->index + 1;
        notify(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
        return 0;
      }
      return ob == active_object(scene) && ob->pose->active_group == te->index + 1;
    case OE_SEQUENCE:
      // Sequence rows report their state but do not react to activation.
      return !set && (static_cast<Sequence *>(te->directdata)->flag & 1);
    case OE_SEQUENCE_DUP:
      return !set && (static_cast<Sequence *>(te->directdata)->flag & 1);
    case OE_LINKED_PSYS:
      if (set) {
        notify(C, NOTIFY_OBJECT | NDATA_PARTICLE, ob);
      }
      return 0;
    case OE_KEYMAP_ITEM: {
      auto *kmi = static_cast<wmKeyMapItem *>(te->directdata);
      if (set) {
        kmi->flag ^= KMI_INACTIVE;
        return 0;
      }
      // The stored bit means inactive, so the answer is reversed: a cleared bit shows the item as
      // enabled.
      return !(kmi->flag & KMI_INACTIVE);
    }
    default:
      return 0;
  }
}

// Tests this row and then its children, and returns 1 as soon as one has used the click. A 0 tells
// the caller that no triangle, icon or name was hit.
int outliner_item_activate_at(bContext *C, Scene *scene, ARegion *region, SpaceOops *soops,
                              TreeElem *te, int extend, const float mval[2])
{
  // Both comparisons are strict, so a click exactly on the border between two rows belongs to
  // neither of them.
  const bool on_row = mval[1] > te->ys && mval[1] < te->ys + OUTLINER_ROW_HEIGHT;
  TreeStoreElem *tselem = outliner_store_elem(soops, te);
  // The triangle must be tested before the name, because its strip from xs to xs + OUTLINER_INDENT
  // also lies in the xs to xend range used below. Elements drawn as icons in their parent's row
  // have no triangle.
  if (on_row && tselem && !(te->flag & ELEM_IN_ICON_ROW) && mval[0] > te->xs &&
      mval[0] < te->xs + OUTLINER_INDENT) {
    if (extend) {
      // An extended click opens this row and then treats everything below alike: if anything there
      // is closed, all of it opens; if nothing is, all of it closes. Repeated clicks therefore
      // alternate, while the row itself stays open.
      tselem->flag &= ~STORE_CLOSED;
      const bool any_closed = outliner_flag_depth(soops, &te->subtree, STORE_CLOSED, 1) != 0;
      outliner_flag_set_all(soops, &te->subtree, STORE_CLOSED, !any_closed);
    }
    else {
      tselem->flag ^= STORE_CLOSED;
    }
    return 1;
  }
  if (on_row && tselem && mval[0] > te->xs && mval[0] < te->xend) {
    const bool sequence = tselem->type == OE_SEQUENCE || tselem->type == OE_SEQ_STRIP ||
                          tselem->type == OE_SEQUENCE_DUP;
    if (!sequence) {
      // Runs before the row's own action, so that materials, bones and edit mode below work on the
      // right object. The toggling mode 2 is kept for data-block rows; extending on a bone, for
      // example, must not deselect its object.
      outliner_activate_object(C, scene, soops, te,
                               extend && tselem->type == OE_ID ? 2 : 1);
    }
    if (tselem->type == OE_ID) {
      switch (te->idcode) {
        case ID_SC: {
          auto *sce = reinterpret_cast<Scene *>(tselem->id);
          if (C && sce != scene) {
            ED_screen_scene_change(C, sce);
          }
          break;
        }
        case ID_ME:
        case ID_CU:
        case ID_MB:
        case ID_LT:
        case ID_AR:
          // A click on object data switches edit mode. If another object was being edited, the
          // activation above has already left edit mode, so this click enters it for the new
          // object; on the edited object itself it leaves.
          if (C && CTX_get_edit_object(C)) {
            editmode_leave(C);
          }
          else if (C) {
            ED_object_editmode_enter(C, EM_WAITCURSOR);
          }
          break;
        default:
          outliner_id_activate(C, scene, soops, te, 1);
          break;
      }
    }
    else {
      outliner_element_activate(C, scene, soops, te, tselem, extend ? 2 : 1);
    }
    return 1;
  }
  // Children are searched whether or not this element is closed, since those of a closed element
  // can be drawn as icons in its row and clicked there.
  for (auto *child = static_cast<TreeElem *>(te->subtree.first); child; child = child->next) {
    if (outliner_item_activate_at(C, scene, region, soops, child, extend, mval)) {
      return 1;
    }
  }
  return 0;
}

// Finds a row by counting down *row over the open rows in display order. At 0 the row is reached,
// and a negative value ends the loops at each level. *state is decided by the first row changed
// and kept for the caller.
void outliner_row_select_toggle(SpaceOops *soops, ListBase *lb, int *row, int *state)
{
  // Take row 2 with A open, holding A1 and A2. A lowers it to 1, A1 to 0, and A2 is changed and
  // lowers it to -1. Back in A it is raised to 0 and lowered to -1, which stops the outer loop.
  for (auto *te = static_cast<TreeElem *>(lb->first); te && *row >= 0; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (*row == 0 && tselem) {
      if (!(te->flag & ELEM_IN_ICON_ROW)) {
        if (*state == OUTLINER_SELECT_UNDECIDED) {
          *state = (tselem->flag & STORE_SELECTED) ? OUTLINER_SELECT_OFF : OUTLINER_SELECT_ON;
        }
        if (*state == OUTLINER_SELECT_ON) {
          tselem->flag |= STORE_SELECTED;
        }
        else {
          tselem->flag &= ~STORE_SELECTED;
        }
      }
    }
    else if (*row > 0 && !outliner_element_closed(soops, te)) {
      /* The rows below an open element come before its next sibling. */
      (*row)--;
      // The step down before this call counts the element itself, and the step up after it cancels
      // out against the one at the end of the loop. Without it, each open element would be counted
      // twice.
      outliner_row_select_toggle(soops, &te->subtree, row, state);
      (*row)++;
    }
    (*row)--;
  }
}

namespace
{

int item_activate_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  OutlinerClick click;
  if (!outliner_click_of(C, event, &click)) {
    return OPERATOR_CANCELLED;
  }
  SpaceOops *soops = click.soops;
  ARegion *region = click.region;
  const float *mval = click.mval;
  // The scene is read once, before any click is handled, because activating a row may switch the
  // scene in the context.
  Scene *scene = CTX_get_scene(C);
  const int extend = RNA_boolean_get(op->ptr, "extend");
  // Activation gets the first chance; just a click that no element uses falls through to selecting
  // the row.
  for (auto *te = static_cast<TreeElem *>(soops->tree.first); te; te = te->next) {
    if (outliner_item_activate_at(C, scene, region, soops, te, extend, mval)) {
      ED_undo_push_step(C, "Outliner click event");
      ED_region_mark_redraw(region);
      return OPERATOR_FINISHED;
    }
  }
  // Rows run downward from y = 0 into negative values. If rows were 20 high, y = -47 would give 47
  // / 20 = 2, the third row.
  int row = int(std::lround(std::fabs(mval[1]))) / OUTLINER_ROW_HEIGHT;
  int state = OUTLINER_SELECT_UNDECIDED;
  outliner_row_select_toggle(soops, &soops->tree, &row, &state);
  // Selection lives in the store flags and does not alter the shape of the tree, so the tree is
  // asked to be kept.
  soops->storeflag |= STOREFLAG_KEEP_TREE;
  ED_undo_push_step(C, "Outliner selection event");
  ED_region_mark_redraw(region);
  return OPERATOR_FINISHED;
}

} // namespace

void OUTLINER_OT_item_activate(wmOperatorType *ot)
{
  // No option flags are given here, as the invoke function pushes its own undo step, with a
  // different name for activation and for selection.
  outliner_operator_define(ot, "OUTLINER_OT_item_activate", "Activate Item", "", 0);
  ot->on_invoke = item_activate_invoke;
  // extend defaults to on, so a key binding for a plain click has to switch it off explicitly.
  RNA_def_boolean_prop(ot->props_struct, "extend", 1, "Extend",
                       "Extend selection for activation.");
}
