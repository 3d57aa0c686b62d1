/* Keying sets: the registry of keying-set kinds and their built-in sets, the lookup by index,
 * applying a set (insert or delete a key for every path), the data sources of relative sets,
 * the keying-set menu, and the operators that edit the scene's sets. */
#include "ED_keyframing.h"
#include "keyingsets_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_keyingset_info.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "anim_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "notifier_codes.h"

#include <cstdio>
#include <cstring>

namespace
{
// Keeps two file-wide lists, the registered kinds and the built-in set made for each, joined by
// the kind's idname copied into the set's typeinfo. A signed number names a set throughout:
// positive for the scene's list, negative for the built-in list, zero for the active one or none.
// Applying an absolute set uses its paths as stored, while a relative one has its kind regenerate
// them first; keys are then inserted or deleted path by path. The menu hands out the numbers, the
// operators store them in the scene, and the button steps turn a property into a path of the
// active set.
ListBase keyingset_kinds = {};
ListBase builtin_keyingsets = {};

/* One data source of a relative keying set (guarded "tRKS_DSource"). */
struct tRKS_DSource {
  tRKS_DSource *next, *prev;
  // Refers to a whole data-block or to data inside one. ANIM_keyingset_apply hands its address to
  // the kind's generate callback, once for each source.
  PointerRNA ptr;
};

// Does not unlink: the set must already be off its list, or the list head must be reset
// afterwards. Wrappers are told first, while the address still belongs to the set, then the paths
// go, then the block itself.
void keyingset_free(KeyingSet *ks)
{
  /* Its owner is not known here: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, ks);
  QKE_keyingset_clear(ks);
  MEM_free_block(ks);
}

} // namespace

// Compares the whole idname, case included. Null or empty input gives null without a search, so a
// set with an empty typeinfo has no kind.
KeyingSetInfo *ANIM_keyingset_kind_lookup(const char *idname)
{
  if (!idname || !idname[0]) {
    return nullptr;
  }
  for (KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(keyingset_kinds.first); ksi;
       ksi = ksi->next) {
    if (std::strcmp(ksi->idname, idname) == 0) {
      return ksi;
    }
  }
  return nullptr;
}

KeyingSet *ANIM_builtin_keyingset_by_name(KeyingSet *prev, const char *name)
{
  if (!name || !name[0]) {
    return nullptr;
  }
  // Resumes after prev, so sets sharing a name can be visited in turn. When prev is null or the
  // last of its list, the search starts at the head, so a repeated call can return a set already
  // seen.
  KeyingSet *first = prev && prev->next ? prev->next
                                        : static_cast<KeyingSet *>(builtin_keyingsets.first);
  for (KeyingSet *ks = first; ks; ks = ks->next) {
    if (std::strcmp(ks->name, name) == 0) {
      return ks;
    }
  }
  return nullptr;
}

// The registry takes ownership of ksi: it is linked in directly and later released with
// MEM_free_block, so it must come from the guarded allocator and must not sit in another list.
void ANIM_keyingset_kind_add(bContext * /*C*/, KeyingSetInfo *ksi)
{
  if (!ksi) {
    return;
  }
  KeyingSet *ks = QKE_keyingset_create(&builtin_keyingsets, ksi->name, KEYINGSET_BUILTIN,
                                       ksi->keyingflag);
  // This copy is the only tie between the set and its kind. Lookups compare it with the full
  // idname, so an idname has to fit typeinfo, terminator included.
  QVI_str_copy_bounded(ks->typeinfo, ksi->idname, sizeof(ks->typeinfo));
  QVI_list_push_back(&keyingset_kinds, ksi);
}

// Frees ksi as well, so the caller's pointer is dead on return. Built-in sets are numbered by
// position: when the set at -2 goes, the one that was -3 becomes -2.
void ANIM_keyingset_kind_remove(bContext * /*C*/, KeyingSetInfo *ksi)
{
  if (!ksi) {
    return;
  }
  for (KeyingSet *ks = static_cast<KeyingSet *>(builtin_keyingsets.first), *next; ks; ks = next) {
    // Read before the set can be freed, because ks->next is gone afterwards.
    next = ks->next;
    if (std::strcmp(ks->typeinfo, ksi->idname) == 0) {
      QVI_list_unlink(&builtin_keyingsets, ks);
      keyingset_free(ks);
    }
  }
  // Comes after the loop, which still compares against ksi->idname.
  QVI_list_unlink_if_present(&keyingset_kinds, ksi);
  MEM_free_block(ksi);
}

void ANIM_keyingset_kinds_free_all(void)
{
  for (KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(keyingset_kinds.first), *next; ksi;
       ksi = next) {
    next = ksi->next;
    // The callback and its data are stored in ksi, so they are used before that block is freed.
    if (ksi->ext.free) {
      ksi->ext.free(ksi->ext.data);
    }
    MEM_free_block(ksi);
  }
  // The blocks were freed without being unlinked. Resetting both ends keeps a later lookup or
  // registration from walking freed memory.
  keyingset_kinds.first = keyingset_kinds.last = nullptr;
  for (KeyingSet *ks = static_cast<KeyingSet *>(builtin_keyingsets.first), *next; ks; ks = next) {
    next = ks->next;
    keyingset_free(ks);
  }
  builtin_keyingsets.first = builtin_keyingsets.last = nullptr;
}

ListBase *ANIM_builtin_keyingsets(void)
{
  return &builtin_keyingsets;
}

// Turns a signed one-based number into a set. Type 2 is link 1 of the scene's list, type -3 is
// link 2 of the built-in list, and type 0 is first replaced by the scene's stored number. If that
// is 0 too, the result is null, so callers must be ready for null.
KeyingSet *ANIM_keyingset_by_type(Scene *scene, int type)
{
  if (!scene) {
    return nullptr;
  }
  if (type == 0) {
    type = scene->active_keyingset;
  }
  if (type > 0) {
    return static_cast<KeyingSet *>(QVI_list_link_at(&scene->keyingsets, type - 1));
  }
  if (type < 0) {
    return static_cast<KeyingSet *>(QVI_list_link_at(&builtin_keyingsets, -type - 1));
  }
  return nullptr;
}

KeyingSet *ANIM_scene_active_keyingset(Scene *scene)
{
  return scene && scene->active_keyingset ? ANIM_keyingset_by_type(scene, 0) : nullptr;
}

// The inverse of ANIM_keyingset_by_type: the second scene set gives 2, the first built-in set
// gives -1. A result of 0 means not found and should be tested before it is passed back, since
// there 0 selects the active set.
int ANIM_scene_keyingset_position(Scene *scene, KeyingSet *ks)
{
  if (!scene || !ks) {
    return 0;
  }
  int index = QVI_list_index_of(&scene->keyingsets, ks);
  if (index >= 0) {
    return index + 1;
  }
  index = QVI_list_index_of(&builtin_keyingsets, ks);
  return index >= 0 ? -(index + 1) : 0;
}

void ANIM_relative_keyingset_source_add(ListBase *sources, ID *id, StructRNA *type, void *data)
{
  if (!sources || ((!type || !data) && !id)) {
    return;
  }
  tRKS_DSource *ds = MEM_calloc_struct<tRKS_DSource>("tRKS_DSource");
  // Data needs its type to be described, so both must be present. With only one of them, the
  // source falls back to the whole data-block, which the check above has made sure exists.
  if (type && data) {
    RNA_pointer_make(id, type, data, &ds->ptr);
  } else {
    RNA_pointer_make_for_id(id, &ds->ptr);
  }
  QVI_list_push_back(sources, ds);
}

void ANIM_relative_keyingset_sources_free(ListBase *sources)
{
  if (sources) {
    QVI_list_free_links(sources);
  }
}

// An absolute set carries its own paths and needs no context. A relative one depends on its kind,
// and a kind without a poll callback counts as unusable rather than as usable everywhere.
bool ANIM_keyingset_usable(bContext *C, KeyingSet *ks)
{
  if (!ks) {
    return false;
  }
  if (ks->flag & KEYINGSET_ABSOLUTE) {
    return true;
  }
  KeyingSetInfo *ksi = ANIM_keyingset_kind_lookup(ks->typeinfo);
  return ksi && ksi->poll && ksi->poll(ksi, C);
}

// Mode 0 inserts keys and any other value deletes them. The return value is the sum of what the
// per-path calls report, or one of the KEYINGSET_APPLY codes, so callers have to tell the codes
// from a count.
int ANIM_keyingset_apply(bContext *C, ListBase *sources, bAction *act, KeyingSet *ks, short mode,
                         float frame)
{
  if (!ks) {
    return 0;
  }
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  // Deletion gets no flags at all; insertion combines those of the set with those derived from the
  // scene.
  const short base_flag = mode == 0 ? short(ks->keyingflag | ANIM_keyframing_flags_get(scene, true))
                                    : short(0);
  if (!(ks->flag & KEYINGSET_ABSOLUTE)) {
    KeyingSetInfo *ksi = ANIM_keyingset_kind_lookup(ks->typeinfo);
    QKE_keyingset_clear(ks); /* regenerated on every application */
    if (!ksi) {
      // The paths have already been cleared here, so a relative set that fails at this point or at
      // the poll is left empty.
      return KEYINGSET_APPLY_NO_KIND;
    }
    if (!ksi->poll || !ksi->poll(ksi, C)) {
      return KEYINGSET_APPLY_UNUSABLE;
    }
    // Given sources replace the kind's own iteration over the context. Every generate call adds to
    // the same set, so the paths of several sources are all applied together below.
    if (sources && sources->first) {
      for (tRKS_DSource *ds = static_cast<tRKS_DSource *>(sources->first); ds; ds = ds->next) {
        if (ksi->generate) {
          ksi->generate(ksi, C, ks, &ds->ptr);
        }
      }
    } else if (ksi->iter) {
      ksi->iter(ksi, C, ks);
    }
    // A kind that produced no path is reported as unusable. An absolute set without paths skips
    // this block and simply returns 0.
    if (!ks->paths.first) {
      return KEYINGSET_APPLY_UNUSABLE;
    }
  }
  int done = 0;
  for (KS_Path *ksp = static_cast<KS_Path *>(ks->paths.first); ksp; ksp = ksp->next) {
    // The path's own flags can only add to the shared ones; they cannot switch one off.
    const short flag = mode == 0 ? short(base_flag | ksp->keyingflag) : short(0);
    const char *group = ksp->groupmode == KSP_GROUP_NONE     ? nullptr
                        : ksp->groupmode == KSP_GROUP_KSNAME ? ks->name
                                                             : ksp->group;
    // One element is the default, and it also stands when the path cannot be resolved or the
    // property is not an array.
    int first = ksp->array_index, count = 1;
    if ((ksp->flag & KSP_FLAG_WHOLE_ARRAY) && ksp->id) {
      PointerRNA id_ptr, ptr;
      PropertyRNA *prop = nullptr;
      RNA_pointer_make_for_id(ksp->id, &id_ptr);
      if (ksp->rna_path && RNA_path_resolve_to_property(&id_ptr, ksp->rna_path, &ptr, &prop) &&
          prop && RNA_property_is_array(prop)) {
        const int len = RNA_property_array_count(&ptr, prop);
        // Counts from the stored index to the end: a length of 3 with first 0 keys elements 0, 1
        // and 2, and with first 1 keys 1 and 2. An index at or past the end still gives one
        // attempt.
        count = len > first ? len - first : 1;
      }
    }
    for (int i = first; i < first + count; i++) {
      done += mode == 0 ? ANIM_keyframe_insert_path(ksp->id, act, group, ksp->rna_path, i, frame,
                                                    flag)
                        : ANIM_keyframe_delete_path(ksp->id, act, group, ksp->rna_path, i,
                                                    frame, flag);
    }
    // Tagging and notifying do not look at the key calls' results, so they also happen for a path
    // where no key changed.
    if (ksp->id) {
      if (QKE_id_code(ksp->id) == ID_OB) {
        reinterpret_cast<Object *>(ksp->id)->recalc |= 0x7;
      }
      WM_notifier_add_global(NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
    }
  }
  return done;
}

void anim_keyingset_menu_items(bContext *C, void (*add)(void *user, const char *name, int type),
                               void *user)
{
  Scene *scene = CTX_get_scene(C);
  if (scene && scene->active_keyingset) {
    // The number 0 is resolved when the item is used, so it follows whatever set is active then.
    add(user, "Active Keying Set", 0);
    add(user, nullptr, 0);
  }
  if (scene && scene->keyingsets.first) {
    int i = 1;
    // The number advances with the list and not with the items shown: if the second of three sets
    // is unusable, the items are numbered 1 and 3, matching ANIM_keyingset_by_type.
    for (KeyingSet *ks = static_cast<KeyingSet *>(scene->keyingsets.first); ks;
         ks = ks->next, i++) {
      if (ANIM_keyingset_usable(C, ks)) {
        add(user, ks->name, i);
      }
    }
    add(user, nullptr, 0);
  }
  /* Numbered by list position: a kind whose poll fails leaves a gap, so the others keep their
   * numbers. */
  int i = -1;
  for (KeyingSet *ks = static_cast<KeyingSet *>(builtin_keyingsets.first); ks; ks = ks->next, i--) {
    if (ANIM_keyingset_usable(C, ks)) {
      add(user, ks->name, i);
    }
  }
}

void ANIM_keyingset_menu_show(bContext *C, const char *title, const char *op_name)
{
  uiPupMenuRecord *pup = uiPupMenuBegin(C, title, 0);
  // Carries the layout and operator name through the user pointer, because a lambda with captures
  // could not be passed as a plain function pointer. It can live on the stack since the items are
  // all added before anim_keyingset_menu_items returns.
  struct Menu {
    uiLayout *layout;
    const char *op_name;
  } menu = {uiPupMenuLayout(pup), op_name};
  anim_keyingset_menu_items(
      C,
      [](void *user, const char *name, int type) {
        Menu *m = static_cast<Menu *>(user);
        if (name) {
          uiItemOpInt(m->layout, m->op_name, name, 0, "type", type);
        } else {
          uiItemSeparator(m->layout);
        }
      },
      &menu);
  uiPupMenuFinish(C, pup);
}

/* ---- Operators ---- */

namespace
{
bool scene_poll(bContext *C)
{
  return CTX_get_scene(C) != nullptr;
}

bool keyingset_active_poll(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  // Built-in sets have negative numbers and do not pass, which keeps the operators using this poll
  // to the scene's own sets. A number past the end of the list does pass, so the exec functions
  // still check for a null set.
  return scene && scene->active_keyingset > 0 && scene->keyingsets.first;
}

bool keyingset_active_path_poll(bContext *C)
{
  if (!keyingset_active_poll(C)) {
    return false;
  }
  KeyingSet *ks = ANIM_scene_active_keyingset(CTX_get_scene(C));
  return ks && ks->paths.first && ks->active_path > 0;
}

int keying_set_add_exec(bContext *C, wmOperator * /*op*/)
{
  Scene *scene = CTX_get_scene(C);
  QKE_keyingset_create(&scene->keyingsets, nullptr, KEYINGSET_ABSOLUTE,
                       ANIM_keyframing_flags_get(scene, false));
  // Relies on the new set being last in the list, where the count equals its one-based number.
  scene->active_keyingset = QVI_list_count(&scene->keyingsets);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
  return OPERATOR_FINISHED;
}

int keying_set_remove_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (scene->active_keyingset == 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active Keying Set to remove");
    return OPERATOR_CANCELLED;
  }
  if (scene->active_keyingset < 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot remove built in Keying Set");
    return OPERATOR_CANCELLED;
  }
  KeyingSet *ks = ANIM_scene_active_keyingset(scene);
  if (!ks) {
    /* A stored index past the list names nothing. */
    scene->active_keyingset = 0;
    QKE_report_list_add(op->reports, RPT_ERROR, "No active Keying Set to remove");
    return OPERATOR_CANCELLED;
  }
  QVI_list_unlink(&scene->keyingsets, ks);
  keyingset_free(ks);
  // Selects the set before the removed one: after removing number 3, number 2 is active. Removing
  // number 1 leaves 0, which means no active set.
  scene->active_keyingset--;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
  return OPERATOR_FINISHED;
}

int keying_set_path_add_exec(bContext *C, wmOperator *op)
{
  KeyingSet *ks = ANIM_scene_active_keyingset(CTX_get_scene(C));
  if (!ks) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active Keying Set to add empty path to");
    return OPERATOR_CANCELLED;
  }
  // The zeroed block has no data-block and no property path yet, so the entry only becomes useful
  // once those are filled in.
  KS_Path *ksp = MEM_calloc_struct<KS_Path>("KeyingSetPath Empty");
  ksp->groupmode = KSP_GROUP_KSNAME;
  ksp->idtype = ID_OB;
  QVI_list_push_back(&ks->paths, ksp);
  ks->active_path = QVI_list_count(&ks->paths);
  return OPERATOR_FINISHED;
}

int keying_set_path_remove_exec(bContext *C, wmOperator *op)
{
  KeyingSet *ks = ANIM_scene_active_keyingset(CTX_get_scene(C));
  if (!ks) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active Keying Set to remove a path from");
    return OPERATOR_CANCELLED;
  }
  // The active path is one-based, so 1 is link 0. Zero or a number past the list both end in the
  // report below.
  KS_Path *ksp = ks->active_path > 0
                     ? static_cast<KS_Path *>(QVI_list_link_at(&ks->paths, ks->active_path - 1))
                     : nullptr;
  if (!ksp) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active Keying Set Path to remove");
    return OPERATOR_CANCELLED;
  }
  QKE_keyingset_remove_path(ks, ksp);
  ks->active_path--;
  return OPERATOR_FINISHED;
}

/* The button under the mouse: its pointer, property and index; false without data or
 * property. */
bool active_button_property(bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop, int *r_index)
{
  *r_ptr = PointerRNA_NULL;
  *r_prop = nullptr;
  *r_index = 0;
  uiContextActiveButtonProperty(C, r_ptr, r_prop, r_index);
  return r_ptr->data && *r_prop;
}

int keyingset_button_add_exec(bContext *C, wmOperator *op)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  int index = 0;
  // The result can be ignored: the outputs are null when there is no button, and
  // anim_keyingset_button_add checks the data and the property itself.
  active_button_property(C, &ptr, &prop, &index);
  const int result = anim_keyingset_button_add(CTX_get_scene(C), op->reports, &ptr, prop, index,
                                               RNA_boolean_get(op->ptr, "all"));
  if (result == OPERATOR_FINISHED) {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
  }
  return result;
}

int keyingset_button_remove_exec(bContext *C, wmOperator *op)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  int index = 0;
  active_button_property(C, &ptr, &prop, &index);
  const int result = anim_keyingset_button_remove(CTX_get_scene(C), op->reports, &ptr, prop,
                                                  index);
  if (result == OPERATOR_FINISHED) {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
  }
  return result;
}

int keying_set_active_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  const int type = RNA_int_get(op->ptr, "type");
  // Zero is the menu's entry for the active set, so choosing it leaves the stored number alone.
  if (scene && type != 0) {
    scene->active_keyingset = type;
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_KEYING_SET, nullptr);
  return OPERATOR_FINISHED;
}

int keying_set_active_set_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  ANIM_keyingset_menu_show(C, op->type->ui_name, "ANIM_OT_keying_set_active_set");
  // Invoking only opens the menu and changes nothing. The change is made by on_exec, with the
  // "type" number that the chosen item carries.
  return OPERATOR_CANCELLED;
}

bool area_active_poll(bContext *C)
{
  return CTX_get_area(C) != nullptr;
}

void def_type_prop(wmOperatorType *ot)
{
  // The range has to include negative numbers, which name built-in sets. The lower bound is
  // written as a subtraction because 2147483648 does not fit an int.
  PropertyRNA *prop = RNA_def_int_prop(ot->props_struct, "type", 0, -2147483647 - 1, 2147483647,
                                       "Keying Set Number",
                                       "Index (determined internally) of the Keying Set to use",
                                       0, 1);
  (void)prop;
}

} // namespace

int anim_keyingset_button_add(Scene *scene, ReportList *reports, PointerRNA *ptr,
                              PropertyRNA *prop, int index, bool all)
{
  // Tested before the lookup, because a negative number would find a built-in set and the path
  // would be added to that.
  if (scene->active_keyingset < 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Cannot add property to built in Keying Set");
    return OPERATOR_CANCELLED;
  }
  KeyingSet *ks = ANIM_scene_active_keyingset(scene);
  if (!ks) {
    /* No set, or a stored index naming none: a new one for the buttons. */
    short keyingflag = ANIM_keyframing_flags_get(scene, false);
    if (QKE_userdef.autokey_flag & AUTOKEY_FLAG_XYZ_TO_RGB) {
      keyingflag |= KEYINS_XYZ_TO_RGB;
    }
    ks = QKE_keyingset_create(&scene->keyingsets, "ButtonKeyingSet", KEYINGSET_ABSOLUTE,
                              keyingflag);
    scene->active_keyingset = QVI_list_count(&scene->keyingsets);
  }
  if (!ptr->data || !prop || !RNA_property_can_animate(ptr, prop)) {
    return OPERATOR_CANCELLED;
  }
  // The string belongs to this function, so a return added between here and MEM_free_block has to
  // free it as well.
  char *path = RNA_path_from_id_to_property_build(ptr, prop);
  if (!path) {
    return OPERATOR_CANCELLED;
  }
  short pflag = 0;
  // Expansion to the whole array happens in ANIM_keyingset_apply, starting at the stored index, so
  // that index must be 0. For a button on element 2 of 3, all keys elements 0 to 2; without it
  // only element 2 is keyed.
  if (all) {
    pflag |= KSP_FLAG_WHOLE_ARRAY;
    index = 0;
  }
  // The lookup keeps a property from being listed twice. A pointer without an owning data-block
  // adds nothing.
  if (ptr->owner_id && !QKE_keyingset_path_lookup(ks, ptr->owner_id, nullptr, path, index,
                                                  KSP_GROUP_KSNAME)) {
    QKE_keyingset_append_path(ks, ptr->owner_id, nullptr, path, index, pflag, KSP_GROUP_KSNAME);
  }
  ks->active_path = QVI_list_count(&ks->paths);
  MEM_free_block(path);
  DAG_scene_flush_tags(scene, scene->lay, 0);
  return OPERATOR_FINISHED;
}

int anim_keyingset_button_remove(Scene *scene, ReportList *reports, PointerRNA *ptr,
                                 PropertyRNA *prop, int index)
{
  if (scene->active_keyingset == 0) {
    QKE_report_list_add(reports, RPT_ERROR, "No active Keying Set to remove property from");
    return OPERATOR_CANCELLED;
  }
  if (scene->active_keyingset < 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Cannot remove property from built in Keying Set");
    return OPERATOR_CANCELLED;
  }
  KeyingSet *ks = ANIM_scene_active_keyingset(scene);
  if (!ks || !ptr->data || !prop) {
    return OPERATOR_CANCELLED;
  }
  char *path = RNA_path_from_id_to_property_build(ptr, prop);
  if (!path) {
    return OPERATOR_CANCELLED;
  }
  bool removed = false;
  if (KS_Path *ksp = QKE_keyingset_path_lookup(ks, ptr->owner_id, ks->name, path, index,
                                               KSP_GROUP_KSNAME)) {
    /* Unlinked before it is freed, and the active path stays within the count. */
    QKE_keyingset_remove_path(ks, ksp);
    const int count = QVI_list_count(&ks->paths);
    // With three paths and number 3 active, a removal leaves a count of 2 and the active number
    // drops to 2; removing the last path gives 0, which means none.
    if (ks->active_path > count) {
      ks->active_path = count;
    }
    removed = true;
  }
  MEM_free_block(path);
  if (!removed) {
    return OPERATOR_CANCELLED;
  }
  DAG_scene_flush_tags(scene, scene->lay, 0);
  return OPERATOR_FINISHED;
}

void anim_keyingset_type_prop_define(wmOperatorType *ot)
{
  def_type_prop(ot);
}

void ANIM_OT_keying_set_add(wmOperatorType *ot)
{
  ot->ui_name = "Add Empty Keying Set";
  ot->idname = "ANIM_OT_keying_set_add";
  ot->tip = "Add a new (empty) Keying Set to the active Scene";
  ot->on_exec = keying_set_add_exec;
  ot->on_poll = scene_poll;
}

void ANIM_OT_keying_set_remove(wmOperatorType *ot)
{
  ot->ui_name = "Removed Active Keying Set";
  ot->idname = "ANIM_OT_keying_set_remove";
  ot->tip = "Remove the active Keying Set";
  ot->on_exec = keying_set_remove_exec;
  ot->on_poll = keyingset_active_poll;
}

void ANIM_OT_keying_set_path_add(wmOperatorType *ot)
{
  ot->ui_name = "Add Empty Keying Set Path";
  ot->idname = "ANIM_OT_keying_set_path_add";
  ot->tip = "Add empty path to active Keying Set";
  ot->on_exec = keying_set_path_add_exec;
  ot->on_poll = keyingset_active_poll;
}

void ANIM_OT_keying_set_path_remove(wmOperatorType *ot)
{
  ot->ui_name = "Remove Active Keying Set Path";
  ot->idname = "ANIM_OT_keying_set_path_remove";
  ot->tip = "Remove active Path from active Keying Set";
  ot->on_exec = keying_set_path_remove_exec;
  ot->on_poll = keyingset_active_path_poll;
}

void ANIM_OT_keyingset_button_add(wmOperatorType *ot)
{
  ot->ui_name = "Add to Keying Set";
  ot->idname = "ANIM_OT_keyingset_button_add";
  ot->on_exec = keyingset_button_add_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All",
                       "Add all elements of the array to a Keying Set.");
}

void ANIM_OT_keyingset_button_remove(wmOperatorType *ot)
{
  ot->ui_name = "Remove from Keying Set";
  ot->idname = "ANIM_OT_keyingset_button_remove";
  ot->on_exec = keyingset_button_remove_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ANIM_OT_keying_set_active_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Active Keying Set";
  ot->idname = "ANIM_OT_keying_set_active_set";
  ot->on_exec = keying_set_active_set_exec;
  ot->on_invoke = keying_set_active_set_invoke;
  ot->on_poll = area_active_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // The property must be defined here, since on_exec reads "type" and the menu items set it by
  // that name.
  def_type_prop(ot);
}
