/* Object groups: a new group from the selection, adding the selection to or removing it from the
 * groups of the active object, leaving all groups, and the object panel's group commands. */

#include "ED_object.h"
#include "object_data_intern.h"

#include "ED_screen.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_group.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "group_types.h"
#include "id_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"

#include <vector>

namespace
{

// Adds objects to groups and takes them out, through two families of operators. The GROUP_OT
// commands work on the selected editable bases and pass scene and base along to the group calls.
// Those that reach their end re-sort the scene's bases and send a group notifier. The OBJECT_OT
// commands take one object from the context's "object" pointer, pass null for scene and base, and
// send a draw notifier for that object. The exec callbacks sit in the anonymous namespace, and the
// definition functions at the end bind them to operator types.
constexpr unsigned NOTE_GROUP = NOTIFY_GROUP | NOTIFY_ACTION_EDITED;
constexpr unsigned NOTE_OB_DRAW = NOTIFY_OBJECT | NDATA_DRAW;

bool scene_poll(bContext *C)
{
  return ED_poll_scene_editable(C) != 0;
}

// The context's list is copied into a vector and its links are freed before returning, so callers
// own nothing and can change group membership while they walk the result. Entries without a base
// or an object are dropped here, which is why callers use base->object unchecked.
std::vector<Base *> selected_editable_bases(bContext *C)
{
  std::vector<Base *> bases;
  ListBase list = {};
  CTX_get_selected_editable_bases(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    if (auto *base = static_cast<Base *>(item->ptr.data); base && base->object) {
      bases.push_back(base);
    }
  }
  QVI_list_free_links(&list);
  return bases;
}

/* Every group of the main database that holds the active object, with the selection added or
 * removed; false when the active object is in none. */
bool active_groups_apply(bContext *C, bool add)
{
  Scene *scene = CTX_get_scene(C);
  Object *active = scene && scene->basact ? scene->basact->object : nullptr;
  const std::vector<Base *> bases = selected_editable_bases(C);
  bool found = false;
  // Each search continues from the group handed back in. The walk therefore goes on to the next
  // group even when the selection includes the active object and removal has just taken it out of
  // this one.
  for (Group *group = QKE_group_find_with_object(active, nullptr); group;
       group = QKE_group_find_with_object(active, group)) {
    found = true;
    for (Base *base : bases) {
      if (add) {
        QKE_group_add_object(group, base->object, scene, base);
      }
      else {
        QKE_group_remove_object(group, base->object, scene, base);
      }
    }
  }
  return found;
}

int active_exec(bContext *C, wmOperator *op, bool add)
{
  Scene *scene = CTX_get_scene(C);
  // active_groups_apply searches by the active object, so a missing scene, active base or object
  // has to end the command before the search starts.
  if (!scene || !scene->basact || !scene->basact->object) {
    return OPERATOR_CANCELLED;
  }
  // Finding no group is reported as an error, but the command still runs on to the sort and the
  // notifier and returns finished.
  if (!active_groups_apply(C, add)) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "Active Object contains no groups");
  }
  DAG_sort_scene_bases(scene);
  WM_notifier_add(C, NOTE_GROUP, nullptr);
  return OPERATOR_FINISHED;
}

int add_active_exec(bContext *C, wmOperator *op)
{
  return active_exec(C, op, true);
}

int remove_active_exec(bContext *C, wmOperator *op)
{
  return active_exec(C, op, false);
}

int remove_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  for (Base *base : selected_editable_bases(C)) {
    Group *group = nullptr;
    // The group just handled is passed back as the starting point, so one pass over the groups is
    // enough for each object.
    while ((group = QKE_group_find_with_object(base->object, group))) {
      QKE_group_remove_object(group, base->object, scene, base);
    }
  }
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  WM_notifier_add(C, NOTE_GROUP, nullptr);
  return OPERATOR_FINISHED;
}

int create_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  char name[32];
  RNA_string_get(op->ptr, "name", name);
  Group *group = QKE_group_add(name);
  if (!group) {
    return OPERATOR_CANCELLED;
  }
  // With nothing selected this loop does nothing and the new group stays empty; the command still
  // finishes.
  for (Base *base : selected_editable_bases(C)) {
    QKE_group_add_object(group, base->object, scene, base);
  }
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  WM_notifier_add(C, NOTE_GROUP, nullptr);
  return OPERATOR_FINISHED;
}

Object *context_object(bContext *C)
{
  return static_cast<Object *>(CTX_get_pointer(C, "object").data);
}

int group_add_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  Group *group = QKE_group_add("Group");
  if (!group) {
    return OPERATOR_CANCELLED;
  }
  QKE_group_add_object(group, ob, nullptr, nullptr);
  WM_notifier_add(C, NOTE_OB_DRAW, ob);
  return OPERATOR_FINISHED;
}

EnumPropertyItem *group_items(bContext *C, PointerRNA *, int *free)
{
  Main *main = C ? CTX_get_main(C) : nullptr;
  // The free flag tells the caller who owns the returned array: 0 for the shared static table,
  // which must not be freed, and 1 for the array built below.
  if (!main) {
    *free = 0;
    return const_cast<EnumPropertyItem *>(object_data_no_items);
  }
  EnumPropertyItem *items = nullptr;
  int count = 0, i = 0;
  for (auto *group = static_cast<Group *>(main->groups.first); group;
       group = static_cast<Group *>(group->id.next), i++) {
    // Linked groups are left out of the menu, but i still advances past them. With groups A, B
    // (linked) and C, the values offered are 0 and 2, which is what group_link_exec needs to find
    // C by its position in the full list.
    if (group->id.lib) {
      continue;
    }
    // ID names start with a two-letter type code, so name + 2 is the part a user sees.
    const EnumPropertyItem item = {i, group->id.name + 2, 0, group->id.name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

int group_link_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  Main *main = CTX_get_main(C);
  // The enum value is a position in main->groups with linked groups counted, as group_items
  // assigned it.
  auto *group = main ? static_cast<Group *>(
                           QVI_list_link_at(&main->groups, RNA_enum_get(op->ptr, "group")))
                     : nullptr;
  if (!ob || !group) {
    return OPERATOR_CANCELLED;
  }
  QKE_group_add_object(group, ob, nullptr, nullptr);
  WM_notifier_add(C, NOTE_OB_DRAW, ob);
  return OPERATOR_FINISHED;
}

int group_remove_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  auto *group = static_cast<Group *>(CTX_get_pointer(C, "group").data);
  // This operator type has no poll, so the null test here is what guards a call from a context
  // without an object or group.
  if (!ob || !group) {
    return OPERATOR_CANCELLED;
  }
  QKE_group_remove_object(group, ob, nullptr, nullptr);
  WM_notifier_add(C, NOTE_OB_DRAW, ob);
  return OPERATOR_FINISHED;
}

constexpr auto define = object_data_operator_define;

} // namespace

void GROUP_OT_objects_add_active(wmOperatorType *ot)
{
  define(ot, "Add Selected To Active Group", "GROUP_OT_objects_add_active",
         "Add the object to an object group that contains the active object", scene_poll,
         add_active_exec);
}

void GROUP_OT_objects_remove_active(wmOperatorType *ot)
{
  define(ot, "Remove Selected From Active Group", "GROUP_OT_objects_remove_active",
         "Remove the object from an object group that contains the active object", scene_poll,
         remove_active_exec);
}

void GROUP_OT_objects_remove(wmOperatorType *ot)
{
  define(ot, "Remove From Groups", "GROUP_OT_objects_remove",
         "Remove selected objects from all groups", scene_poll, remove_exec);
}

void GROUP_OT_create(wmOperatorType *ot)
{
  define(ot, "Create New Group", "GROUP_OT_create", "Create an object group from selected objects",
         scene_poll, create_exec);
  // The length of 32 matches the name buffer in create_exec; change the two together.
  RNA_def_string_prop(ot->props_struct, "name", "Group", 32, "Name", "Name of the new group");
}

void OBJECT_OT_group_add(wmOperatorType *ot)
{
  define(ot, "Add to Group", "OBJECT_OT_group_add", "Add an object to a new group", nullptr,
         group_add_exec);
}

void OBJECT_OT_group_link(wmOperatorType *ot)
{
  define(ot, "Link to Group", "OBJECT_OT_group_link", "Add an object to an existing group",
         nullptr, group_link_exec);
  // The search popup lets the user pick a group before exec runs. The static table given to the
  // enum is a placeholder, and group_items supplies the real entries from the current database.
  ot->on_invoke = WM_enum_search_popup_invoke;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "group", object_data_no_items, 0, "Group", "");
  RNA_def_enum_item_callback(prop, group_items);
  ot->menu_prop = prop;
}

void OBJECT_OT_group_remove(wmOperatorType *ot)
{
  define(ot, "Remove Group", "OBJECT_OT_group_remove", nullptr, nullptr, group_remove_exec);
}
