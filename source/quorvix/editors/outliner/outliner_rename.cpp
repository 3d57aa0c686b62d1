/* Renaming rows in place: the operator marks the row, the next draw opens a text field on its
 * name, and the field's rename function makes the new name unique among its kind (for bones
 * through the armature, which also renames what refers to the bone). */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_armature.h"
#include "ED_screen.h"

#include "QKE_context.h"
#include "QKE_deform.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_interface.h"
#include "UI_style.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "id_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "QKE_editbone.h"
#include "notifier_codes.h"

#include <cstddef>
#include <cstring>

namespace
{

// bone_rename writes the old name back with this capacity, so it must not exceed either array.
constexpr size_t kBoneNameSize = 32; /* Bone.name and bPoseChannel.name */

// Row types whose label cannot be edited. The default is false, so a new store type counts as
// renamable until it is listed here.
bool fixed_label(short type)
{
  switch (type) {
  case OE_NLA_BASE:
  case OE_DEFGROUP_BASE:
  case OE_CONSTRAINT_BASE:
  case OE_MODIFIER_BASE:
  case OE_POSE_BASE:
  case OE_ANIM_DATA:
  case OE_DRIVER_BASE:
  case OE_R_LAYER_BASE:
  case OE_POSEGRP_BASE:
  case OE_R_PASS:
  case OE_SEQUENCE:
  case OE_SEQ_STRIP:
  case OE_SEQUENCE_DUP:
  case OE_RNA_STRUCT:
  case OE_RNA_PROPERTY:
  case OE_RNA_ARRAY_ELEM:
    return true;
  default:
    return false;
  }
}

// The field carries the store element, not the row; outliner_rename_done looks the row up again
// from it.
void rename_done_cb(bContext *C, void *tselem, char *old_name)
{
  outliner_rename_done(C, static_cast<TreeStoreElem *>(tselem), old_name);
}

/* Renames a bone of arm from old_name to the name the field left in name, restoring name
 * first so that the armature finds the bone by its old name. */
void bone_rename(bArmature *arm, char *name, size_t capacity, const char *old_name)
{
  // The typed name must be saved before name is overwritten. With "Arm" typed over "Bone",
  // new_name becomes "Arm", name goes back to "Bone", and the armature is then asked to turn
  // "Bone" into "Arm".
  char new_name[64];
  QVI_str_copy_bounded(new_name, name, sizeof(new_name));
  QVI_str_copy_bounded(name, old_name, capacity);
  ED_armature_bone_rename(arm, old_name, new_name);
}

Object *active_object(bContext *C)
{
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  return scene && scene->basact ? scene->basact->object : nullptr;
}

// Tries the top-level rows in turn, each covering its own subtree, and stops at the first one that
// claims the click, even if that row may not be renamed.
int rename_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  OutlinerClick click;
  if (!outliner_click_of(C, event, &click)) {
    return OPERATOR_CANCELLED;
  }
  for (auto *te = static_cast<TreeElem *>(click.soops->tree.first); te; te = te->next) {
    if (outliner_item_rename_at(C, click.region, click.soops, te, click.mval)) {
      break;
    }
  }
  return OPERATOR_FINISHED;
}

} // namespace

void outliner_name_utf8_trim(char *name)
{
  QVI_str_utf8_cut(name, std::strlen(name));
}

bool outliner_row_renamable(const SpaceOops *soops, const TreeElem *te)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  if (!tselem || fixed_label(tselem->type)) {
    return false;
  }
  // A block that comes from a library keeps its name here.
  if (tselem->type == OE_ID && tselem->id && tselem->id->lib) {
    return false;
  }
  // Library rows are renamable at the top level of the tree, not when nested under another row.
  if (tselem->type == OE_ID && te->idcode == ID_LI && te->parent) {
    return false;
  }
  if (tselem->type == OE_KEYMAP_ITEM && te->directdata &&
      static_cast<const wmKeyMapItem *>(te->directdata)->propvalue) {
    return false;
  }
  /* A name the row made for itself (a key-map item's script form) is a display copy of its own
   * length that the next rebuild frees: a field would write past it or after it is gone. */
  if (te->flag & ELEM_OWNS_NAME) {
    return false;
  }
  return true;
}

// Returns 1 as soon as the click's height falls on te or a row below it, whether or not the row
// was marked, so that the caller stops searching.
int outliner_item_rename_at(bContext *, ARegion *region, SpaceOops *soops, TreeElem *te,
                            const float mval[2])
{
  TreeElem *hit = outliner_row_at(te, mval[1]);
  if (!hit) {
    return 0;
  }
  // Both bounds are strict, so a row whose xend still equals xs, as the layout leaves rows out of
  // view, cannot be hit. outliner_row_renamable also rejects rows without a store element, which
  // is why the next line can use it unchecked.
  if (mval[0] > hit->xs && mval[0] < hit->xend && outliner_row_renamable(soops, hit)) {
    outliner_store_elem(soops, hit)->flag |= STORE_RENAMING;
    if (region) {
      ED_region_mark_redraw(region);
    }
  }
  return 1;
}

// The field writes into the row's name in place, so each length must fit the array behind that
// kind of row. The terminator counts: 32 leaves room for 31 bytes of text.
int outliner_rename_field_length(const SpaceOops *soops, const TreeElem *te)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  if (tselem && (tselem->type == OE_EBONE || tselem->type == OE_MODIFIER)) {
    return 32;
  }
  if (tselem && tselem->type == OE_ID && te->idcode == ID_LI) {
    return 240;
  }
  return 22;
}

// A text 80 wide gives 90, raised to 110; one 150 wide gives 160.
int outliner_rename_field_width(const char *name)
{
  const int width = UI_style_text_width(name) + 10;
  return width < 110 ? 110 : width;
}

// Runs at each draw and goes down into open rows only. A marked row keeps its flag while out of
// view or under a closed row, and gets its field once it shows.
void outliner_rename_buttons_draw(bContext *C, uiBlock *block, ARegion *region, SpaceOops *soops,
                                  ListBase *lb)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    if ((tselem->flag & STORE_RENAMING) && te->name && outliner_row_in_view(&region->v2d, te)) {
      const int length = outliner_rename_field_length(soops, te);
      uiBut *but = uiButDefine(block, BTYPE_TEXT, 1, "", int(te->xs) + 32, int(te->ys),
                               short(outliner_rename_field_width(te->name)), 18, te->name, 0.0f,
                               float(length), 0, 0, "");
      // Without a field nothing would ever call outliner_rename_done, so the mark is dropped here;
      // otherwise each draw would try again. The same holds when activation fails below.
      if (!but) {
        tselem->flag &= ~STORE_RENAMING;
      } else {
        uiButRenameFuncSet(but, rename_done_cb, tselem);
        if (!uiButActivateOnDefine(C, block, but)) {
          tselem->flag &= ~STORE_RENAMING;
        }
      }
    }
    if (!(tselem->flag & STORE_CLOSED)) {
      outliner_rename_buttons_draw(C, block, region, soops, &te->subtree);
    }
  }
}

void outliner_rename_done(bContext *C, TreeStoreElem *tselem, const char *old_name)
{
  SpaceOops *soops = C ? outliner_space_of(C) : nullptr;
  // Without an outliner and its store the element cannot be matched to a row, so it is left as it
  // is.
  if (!soops || !soops->treestore) {
    return;
  }
  TreeElem *te = outliner_find_for_store_elem(soops, tselem);
  // Trimming comes before the name is compared or copied below, so uniqueness is settled on the
  // final text.
  if (te && te->name) {
    outliner_name_utf8_trim(te->name);
  }
  Object *obact = active_object(C);
  // A row that is no longer found gives -1, which matches no case: nothing is renamed, but the
  // mark is still cleared at the end.
  switch (te ? tselem->type : -1) {
  case OE_ID: {
    /* A library row edits its path, not a block name: there is nothing to make unique. */
    if (te->idcode != ID_LI) {
      /* The field wrote the name in place, behind the kernel's name index. */
      QKE_id_name_index_clear();
      QKE_id_name_test_and_sort(te->name);
    }
    unsigned code = 0;
    switch (te->idcode) {
    case ID_MA:
      code = NOTIFY_MATERIAL;
      break;
    case ID_SC:
      code = NOTIFY_SCENE;
      break;
    case ID_TE:
      code = NOTIFY_TEXTURE;
      break;
    case ID_IM:
      code = NOTIFY_IMAGE;
      break;
    default:
      code = NOTIFY_ID | NOTIFY_ACTION_RENAMED;
      break;
    }
    outliner_notify(C, code, nullptr);
    break;
  }
  case OE_NLA_ACTION:
    // An action's name is a block name too, so the index must be dropped before the uniqueness
    // test, as for data-block rows.
    QKE_id_name_index_clear();
    QKE_id_name_test_and_sort(te->name);
    break;
  case OE_DEFGROUP:
    QKE_defgroup_name_unique(static_cast<bDeformGroup *>(te->directdata),
                             reinterpret_cast<Object *>(tselem->id));
    break;
  case OE_BONE:
  case OE_POSE_CHANNEL: {
    // The row may belong to an armature that is not active yet. Activating it first and reading
    // the active object again makes the rename reach that armature, not the one active before the
    // click.
    outliner_activate_object(C, CTX_get_scene(C), soops, te, 1);
    obact = active_object(C);
    char *name = tselem->type == OE_BONE ? static_cast<Bone *>(te->directdata)->name
                                         : static_cast<bPoseChannel *>(te->directdata)->name;
    if (obact && obact->type == OB_ARMATURE && obact->data) {
      bone_rename(static_cast<bArmature *>(obact->data), name, kBoneNameSize, old_name);
    }
    outliner_notify(C, NOTIFY_OBJECT | NDATA_POSE, obact);
    break;
  }
  case OE_EBONE: {
    // Edit bones are renamed through the object in edit mode, not the active one, and only while
    // its armature has an edit-bone list.
    Object *obedit = CTX_get_edit_object(C);
    auto *arm =
        obedit && obedit->type == OB_ARMATURE ? static_cast<bArmature *>(obedit->data) : nullptr;
    if (arm && arm->edbo) {
      auto *ebone = static_cast<EditBone *>(te->directdata);
      bone_rename(arm, ebone->name, sizeof(ebone->name), old_name);
      outliner_notify(C, NOTIFY_OBJECT | NDATA_POSE, obact);
    }
    break;
  }
  case OE_POSEGRP: {
    auto *ob = reinterpret_cast<Object *>(tselem->id);
    auto *grp = static_cast<bActionGroup *>(te->directdata);
    if (ob && ob->pose) {
      // The list helper finds each group's name by its byte offset and size, so both must describe
      // bActionGroup.
      QVI_list_make_unique_name(&ob->pose->agroups, grp, "Group", '.',
                                int(offsetof(bActionGroup, name)), int(sizeof(grp->name)));
    }
    outliner_notify(C, NOTIFY_OBJECT | NDATA_POSE, ob);
    break;
  }
  default:
    break;
  }
  // Reached by every case, renamed or not. If the mark stayed, the next draw would open the field
  // again.
  tselem->flag &= ~STORE_RENAMING;
}

void OUTLINER_OT_item_rename(wmOperatorType *ot)
{
  outliner_operator_define(ot, "OUTLINER_OT_item_rename", "Rename Item", "", 0);
  // The operator works from an event, because the position of the click picks the row.
  ot->on_invoke = rename_invoke;
}
