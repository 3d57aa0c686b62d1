/* Drivers and keying-set paths for the selected property rows of the "DATABLOCKS" view: each
 * row becomes a data path relative to the first data block above it. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_drivers.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_types.h"

#include "anim_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

namespace
{

bool datablocks_poll(bContext *C)
{
  // The area can be null, so it is tested before its type is read. The view test keeps the four
  // operators below to the rows of the "DATABLOCKS" view.
  ScrArea *area = CTX_get_area(C);
  SpaceOops *soops = outliner_space_of(C);
  return area && area->spacetype == SPACE_OUTLINER && soops &&
         soops->outlinevis == OUTLINER_DATABLOCKS;
}

/* The position of child among parent's built children, from 0. */
int child_position(const TreeElem *parent, const TreeElem *child)
{
  int n = 0;
  for (auto *te = static_cast<const TreeElem *>(parent->subtree.first); te; te = te->next, n++) {
    if (te == child) {
      return n;
    }
  }
  // A child that is not in the list also gives 0, the same as the first child, so callers must
  // pass a row that really lies below parent.
  return 0;
}

void path_append(char **path, PropertyRNA *prop, int index, const char *key)
{
  // The new string is built from the old one, so the old one can be freed only after the join.
  // *path may be null for the first step, and the caller owns the result.
  char *joined = rna_path_join_item(*path, prop, index, key);
  if (*path) {
    MEM_free_block(*path);
  }
  *path = joined;
}

/* Whether te is a property or array-element row whose property can be animated. */
bool animatable_row(const TreeElem *te, const TreeStoreElem *tselem)
{
  // The type is tested before directdata is cast, because only these two row types are known here
  // to keep a property in it.
  if (!(tselem->flag & STORE_SELECTED) ||
      (tselem->type != OE_RNA_PROPERTY && tselem->type != OE_RNA_ARRAY_ELEM) || !te->directdata) {
    return false;
  }
  // The access functions take a non-const pointer, so they get a local copy and the row stays
  // unchanged.
  PointerRNA ptr = te->rnaptr;
  return RNA_property_can_animate(&ptr, static_cast<PropertyRNA *>(te->directdata));
}

// Holds the result of tree_element_to_path for one row. The path belongs to this struct and is
// freed with it, while owner is only borrowed, so a callback that needs the string for longer must
// copy it.
struct RowPath {
  ID *owner = nullptr;
  char *path = nullptr;
  int index = 0;
  short flag = 0;
  ~RowPath()
  {
    if (path) {
      MEM_free_block(path);
    }
  }
  bool usable() const { return owner && path && path[0]; }
};

RowPath row_path(SpaceOops *soops, TreeElem *te, TreeStoreElem *tselem)
{
  RowPath rp;
  tree_element_to_path(soops, te, tselem, &rp.index, &rp.owner, &rp.path, &rp.flag);
  return rp;
}

/* The indices a row stands for: one element, or every element of a whole array. */
int row_end(const TreeElem *te, const RowPath &rp)
{
  if (!(rp.flag & KSP_FLAG_WHOLE_ARRAY)) {
    return rp.index + 1;
  }
  PointerRNA ptr = te->rnaptr;
  const int length = RNA_property_array_count(&ptr, static_cast<PropertyRNA *>(te->directdata));
  // A whole array has index 0, so a length of 3 covers 0, 1 and 2. A length of 0 equals the index
  // and gives the end 1, which still yields one pass.
  return length == rp.index ? rp.index + 1 : length;
}

/* Calls fn with the data path of every selected animatable row of lb and its open subtrees
 * that has an owner and a path. */
template <typename Fn> void selected_paths_walk(SpaceOops *soops, ListBase *lb, const Fn &fn)
{
  // A parent row is handled before its children. A closed row is itself still used, but nothing
  // below it is reached, even if selected. A row without a store entry is skipped together with
  // its subtree.
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem) {
      continue;
    }
    if (animatable_row(te, tselem)) {
      const RowPath rp = row_path(soops, te, tselem);
      if (rp.usable()) {
        fn(te, rp);
      }
    }
    if (!(tselem->flag & STORE_CLOSED)) {
      selected_paths_walk(soops, &te->subtree, fn);
    }
  }
}

// Mode 0 adds drivers and any other mode deletes them. The result is finished, and the views are
// notified, even when no selected row had a usable path.
int drivers_exec(bContext *C, int mode)
{
  SpaceOops *soops = outliner_space_of(C);
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  outliner_drivers_apply(soops, &soops->tree, mode);
  outliner_notify(C, NDATA_OBJECT_KEYS, nullptr);
  return OPERATOR_FINISHED;
}

int keyingset_exec(bContext *C, wmOperator *op, int mode)
{
  SpaceOops *soops = outliner_space_of(C);
  // This creates a keying set when none is active, in remove mode too, so the null test below
  // mainly covers a context without a scene.
  KeyingSet *ks = outliner_keyingset_verify(CTX_get_scene(C));
  if (!ks) {
    if (mode == 0) {
      QKE_report_list_add(op->reports, RPT_ERROR, "Operation requires an Active Keying Set");
    }
    return OPERATOR_CANCELLED;
  }
  if (!soops) {
    return OPERATOR_CANCELLED;
  }
  outliner_keyingset_apply(soops, ks, &soops->tree, mode);
  outliner_notify(C, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
  return OPERATOR_FINISHED;
}

void define(wmOperatorType *ot, const char *idname, const char *ui_name, const char *tip,
            int (*exec)(bContext *, wmOperator *))
{
  outliner_operator_define(ot, idname, ui_name, tip, OPTYPE_UNDO);
  ot->on_exec = exec;
  ot->on_poll = datablocks_poll;
}

} // namespace

void tree_element_to_path(SpaceOops *soops, TreeElem *te, TreeStoreElem *tselem, int *r_index,
                          ID **r_owner, char **r_path, short *r_flag)
{
  *r_owner = nullptr;
  *r_path = nullptr;
  *r_index = 0;
  *r_flag = 0;
  if (tselem->type == OE_RNA_STRUCT) {
    return;
  }
  // The ancestors are pushed to the front, so the loop below reads them from the root down. te
  // itself is not in the chain and is added after the loop.
  ListBase chain = {nullptr, nullptr};
  for (TreeElem *p = te->parent; p; p = p->parent) {
    auto *link = MEM_calloc_struct<LinkData>("LinkData for tree_element_to_path()");
    link->data = p;
    QVI_list_push_front(&chain, link);
  }
  ID *owner = nullptr;
  char *path = nullptr;
  for (auto *link = static_cast<LinkData *>(chain.first); link; link = link->next) {
    auto *tem = static_cast<TreeElem *>(link->data);
    const TreeStoreElem *tse = outliner_store_elem(soops, tem);
    if (!tse) {
      continue;
    }
    // Rows down to and including the first data block add nothing to the path, which starts below
    // that block. Data blocks met deeper in the chain do not replace the owner.
    if (!owner) {
      if (tse->type == OE_RNA_STRUCT && tem->rnaptr.type &&
          RNA_struct_is_id_type(tem->rnaptr.type)) {
        owner = static_cast<ID *>(tem->rnaptr.data);
      }
      continue;
    }
    if (tse->type != OE_RNA_PROPERTY || !tem->directdata) {
      continue;
    }
    auto *prop = static_cast<PropertyRNA *>(tem->directdata);
    switch (RNA_property_value_type(prop)) {
    case PROP_POINTER:
      path_append(&path, prop, 0, nullptr);
      break;
    case PROP_COLLECTION: {
      // A collection needs the row after it to know which item is meant. For a collection, an item
      // and then te, the item supplies the key, and te's own property is appended at the end.
      auto *next = link->next;
      if (!next) {
        break;
      }
      auto *item = static_cast<TreeElem *>(next->data);
      PropertyRNA *nameprop =
          item->rnaptr.type ? RNA_struct_name_property(item->rnaptr.type) : nullptr;
      if (nameprop) {
        char buf[128];
        char *name = RNA_struct_name_read_alloc(&item->rnaptr, buf, sizeof(buf));
        path_append(&path, prop, 0, name ? name : "");
        // The name may have been read into buf or into a new block. Only the block is freed, and
        // only after path_append has used the text.
        if (name && name != buf) {
          MEM_free_block(name);
        }
      } else {
        path_append(&path, prop, child_position(tem, item), nullptr);
      }
      // The item row has been used up as the key, so the loop's own step then goes on to the row
      // behind it.
      link = next;
      break;
    }
    default:
      break;
    }
  }
  if (owner && te->directdata) {
    auto *prop = static_cast<PropertyRNA *>(te->directdata);
    // The element number is returned apart from the path, which ends with the bare property. Any
    // other array property is flagged as whole, with the index left at 0.
    if (tselem->type == OE_RNA_ARRAY_ELEM) {
      *r_index = te->index;
    } else {
      PointerRNA ptr = te->rnaptr;
      if (RNA_property_array_count(&ptr, prop) > 0) {
        *r_flag |= KSP_FLAG_WHOLE_ARRAY;
      }
    }
    path_append(&path, prop, 0, nullptr);
  }
  // Only the links are freed, as the rows they point to belong to the tree.
  QVI_list_free_links(&chain);
  *r_owner = owner;
  if (owner) {
    *r_path = path;
  } else if (path) {
    MEM_free_block(path);
  }
}

void outliner_drivers_apply(SpaceOops *soops, ListBase *lb, int mode)
{
  selected_paths_walk(soops, lb, [mode](const TreeElem *te, const RowPath &rp) {
    // Drivers work per element: a whole array of 3 makes three calls with 0, 1 and 2, and a single
    // element row makes one.
    for (int i = rp.index, end = row_end(te, rp); i < end; i++) {
      if (mode == 0) {
        ANIM_drivers_create(rp.owner, rp.path, i, rp.flag, DRIVER_TYPE_PYTHON);
      } else {
        ANIM_drivers_delete(rp.owner, rp.path, i, rp.flag);
      }
    }
  });
}

KeyingSet *outliner_keyingset_verify(Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  KeyingSet *ks = nullptr;
  // The active number counts from 1 and 0 means none. A number past the end of the list finds
  // nothing and leads to a new set, whose number is the list count because it stands last.
  if (scene->active_keyingset > 0) {
    ks =
        static_cast<KeyingSet *>(QVI_list_link_at(&scene->keyingsets, scene->active_keyingset - 1));
  }
  if (!ks) {
    ks = QKE_keyingset_create(&scene->keyingsets, "KeyingSet", KEYINGSET_ABSOLUTE, 0);
    scene->active_keyingset = QVI_list_count(&scene->keyingsets);
  }
  return ks;
}

void outliner_keyingset_apply(SpaceOops *soops, KeyingSet *ks, ListBase *lb, int mode)
{
  selected_paths_walk(soops, lb, [ks, mode](const TreeElem *, const RowPath &rp) {
    if (mode == 0) {
      // Unlike drivers, a whole array is stored as one path with its flag. active_path also counts
      // from 1, so the count selects the path just added.
      QKE_keyingset_append_path(ks, rp.owner, nullptr, rp.path, rp.index, rp.flag,
                                KSP_GROUP_KSNAME);
      ks->active_path = QVI_list_count(&ks->paths);
    } else if (KS_Path *ksp = QKE_keyingset_path_lookup(ks, rp.owner, nullptr, rp.path, rp.index,
                                                        KSP_GROUP_KSNAME)) {
      // Removing a path shifts the numbers of those after it, so the active path is reset instead
      // of adjusted.
      ks->active_path = 0;
      QKE_keyingset_remove_path(ks, ksp);
    }
  });
}

void OUTLINER_OT_drivers_add_selected(wmOperatorType *ot)
{
  // The lambda captures nothing, so it converts to the plain function pointer that on_exec takes.
  // The mode is therefore written into each of the four operators as a constant.
  define(ot, "OUTLINER_OT_drivers_add_selected", "Add Drivers for Selected",
         "Add drivers to selected items",
         [](bContext *C, wmOperator *) { return drivers_exec(C, 0); });
}

void OUTLINER_OT_drivers_delete_selected(wmOperatorType *ot)
{
  define(ot, "OUTLINER_OT_drivers_delete_selected", "Delete Drivers for Selected",
         "Delete drivers assigned to selected items",
         [](bContext *C, wmOperator *) { return drivers_exec(C, 1); });
}

void OUTLINER_OT_keyingset_add_selected(wmOperatorType *ot)
{
  define(ot, "OUTLINER_OT_keyingset_add_selected", "Keyingset Add Selected", "",
         [](bContext *C, wmOperator *op) { return keyingset_exec(C, op, 0); });
}

void OUTLINER_OT_keyingset_remove_selected(wmOperatorType *ot)
{
  define(ot, "OUTLINER_OT_keyingset_remove_selected", "Keyingset Remove Selected", "",
         [](bContext *C, wmOperator *op) { return keyingset_exec(C, op, 1); });
}
