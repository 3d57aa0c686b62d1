/* Sharing and ownership: local proxies of linked objects, moving objects between layers, linking
 * them into another scene, sharing the active object's data, single-user copies, making library
 * data local and dropping a material on an object. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_screen.h"
#include "ED_view3d_select.h"
#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_event_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_displist.h"
#include "QKE_idprop.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_sca.h"
#include "QKE_scene.h"
#include "QKE_texture.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "armature_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "view3d_types.h"
#include "world_types.h"
#include "screen_types.h"

#include <cstdio>
#include <cstring>

namespace
{

// Changes who uses, shares and owns objects and their data: proxies, layers, links between scenes
// and objects, single-user copies, local copies of library data and dropped materials. Whenever a
// pointer moves to another block, the user counts of the old and new block must move with it. The
// single-user and make-local steps also share state through ID newid, which leads from an original
// to its copy. Objects are therefore handled before the pointers that refer to them, and the newid
// marks are cleared only after the last step that reads them.
constexpr unsigned NOTE_OB_DRAW = NOTIFY_OBJECT | NDATA_DRAW;
constexpr unsigned NOTE_VIEW3D = NOTIFY_SPACE | NDATA_SPACE_VIEW3D;
constexpr unsigned NOTE_WINDOW = NOTIFY_WINDOW;
// The top eight bits of lay mark local views and the other twenty-four belong to the scene. Moving
// between layers must not mix the two ranges.
constexpr int LOCAL_VIEW_BITS = int(0xFF000000u);
constexpr int SCENE_LAYER_BITS = 0x00FFFFFF;
constexpr int OBJECT_NAME_MAX = 21; /* name field of 24 bytes less the two-letter code */

bool poll_object_active(bContext *C)
{
  return CTX_get_active_object(C) != nullptr;
}

const EnumPropertyItem no_items[] = {{0, "DEFAULT", 0, "Default", ""},
                                     {0, nullptr, 0, nullptr, nullptr}};

// Gives the copy of a block if one was recorded in newid, otherwise the pointer itself; null stays
// null. The cast requires T to begin with its ID. Results are current only if stale newid marks
// were cleared before the copying began.
template <typename T> T *newid_or(T *pointer)
{
  ID *id = reinterpret_cast<ID *>(pointer);
  return id && id->newid ? reinterpret_cast<T *>(id->newid) : pointer;
}

/* ---- Proxies ---- */

EnumPropertyItem *proxy_group_items(bContext *C, PointerRNA *, int *free)
{
  Object *ob = CTX_get_active_object(C);
  EnumPropertyItem *items = nullptr;
  int count = 0;
  if (ob && ob->dup_group) {
    // index counts every group member, including those without an object that are left out of the
    // menu. It therefore matches the list position that proxy_make_exec looks up: if the second of
    // three members has no object, the values are 0 and 2.
    int index = 0;
    for (auto *go = static_cast<GroupObject *>(ob->dup_group->gobject.first); go;
         go = go->next, index++) {
      if (!go->ob) {
        continue;
      }
      EnumPropertyItem item = {index, go->ob->id.name + 2, 0, go->ob->id.name + 2, ""};
      RNA_enum_item_append(&items, &count, &item);
    }
  }
  // An empty menu gets one placeholder entry, so the array is always allocated here and can always
  // be handed over with the free flag at 1.
  if (!items) {
    RNA_enum_item_append(&items, &count, &no_items[0]);
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

int proxy_make_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!scene || scene->id.lib || !ob) {
    return OPERATOR_CANCELLED;
  }
  // A linked group is tested first, since the user then has to choose which member to stand in
  // for. A linked object needs only a confirmation, and anything else is refused with an error.
  if (ob->dup_group && ob->dup_group->id.lib) {
    WM_enum_search_popup_invoke(C, op, event);
  } else if (ob->id.lib) {
    uiPupMenuRecord *menu = uiPupMenuBegin(C, "OK?", ICON_QUESTION);
    if (uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr) {
      // The menu entry calls this operator in its exec context, so choosing it goes straight to
      // proxy_make_exec and does not open the menu again.
      uiItemOpFull(layout, op->type->idname, op->type->ui_name, 0, nullptr, WM_OP_EXEC_REGION_WIN,
                   0);
    }
    if (menu) {
      uiPupMenuFinish(C, menu);
    }
  } else {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Can only make proxy for a referenced object or group");
  }
  // Invoke itself changes nothing, so it returns cancelled on every path; the proxy is made by the
  // call that follows from the popup.
  return OPERATOR_CANCELLED;
}

int proxy_make_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *act = CTX_get_active_object(C);
  Base *old_base = scene ? scene->basact : nullptr;
  if (!scene || !act || !old_base) {
    return OPERATOR_CANCELLED;
  }
  Object *target = act, *gob = nullptr;
  // For a group instance the target is the chosen member and gob keeps the instance object.
  // Otherwise the target is the active object itself and gob stays null, which later decides
  // whether the old base is removed.
  if (act->dup_group) {
    gob = act;
    auto *go = static_cast<GroupObject *>(
        QVI_list_link_at(&act->dup_group->gobject, RNA_enum_get(op->ptr, "type")));
    target = go ? go->ob : nullptr;
  }
  if (!target) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "No object to make proxy for");
    return OPERATOR_CANCELLED;
  }
  /* A local target would lose its base to an empty that stands in for nothing. */
  if (!target->id.lib) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Can only make proxy for a referenced object or group");
    return OPERATOR_CANCELLED;
  }
  // Read now because old_base may be freed further down.
  const int layers = old_base->lay;
  Object *proxy = QKE_object_add_of_type(scene, OB_EMPTY);
  if (!proxy) {
    return OPERATOR_CANCELLED;
  }
  /* The suffix must survive the name field, so the base name gives way. */
  char name[64];
  // The name is cut to 15 characters so that the 6 of "_proxy" still fit in 21:
  // "LongCharacterName01" becomes "LongCharacterNa_proxy". For a group instance the name comes
  // from the instance, not from the member.
  std::snprintf(name, sizeof(name), "%.*s_proxy", OBJECT_NAME_MAX - 6,
                (gob ? gob : target)->id.name + 2);
  QKE_id_rename(&proxy->id, name);
  Base *proxy_base = QKE_scene_find_base(proxy, scene);
  proxy->lay = layers;
  if (proxy_base) {
    proxy_base->lay = layers;
  }
  // A directly linked object is replaced in the scene by its proxy, so its base goes and the user
  // that base held is given up. A group instance stays, because its other members are still shown
  // through it.
  if (!gob) {
    QVI_list_unlink(&scene->base, old_base);
    MEM_free_block(old_base);
    QKE_id_user_decrement(&act->id);
  }
  QKE_object_become_proxy(proxy, target, gob);
  // The proxy adds new relations, so the bases are sorted again and the object is tagged for full
  // re-evaluation.
  DAG_sort_scene_bases(scene);
  proxy->recalc |= OB_RECALC_ALL;
  WM_notifier_add(C, NOTE_OB_DRAW, proxy);
  return OPERATOR_FINISHED;
}

/* ---- Layers ---- */

View3D *local_view(bContext *C)
{
  View3D *v3d = CTX_get_view3d_space(C);
  return v3d && v3d->localvd ? v3d : nullptr;
}

// Returns the layers as a bit mask. If the property was set, its flags are packed: entries 0 and 2
// give 1 + 4 = 5. If not, the layers of all selected bases are joined and written to the property,
// so that a popup opens showing where the objects are now. In that second case the mask can carry
// bits above the twenty layers, which the exec step masks off.
int move_to_layer_bits(bContext *C, wmOperator *op)
{
  int values[20] = {};
  int lay = 0;
  if (RNA_property_was_set(op->ptr, "layer")) {
    RNA_boolean_get_array(op->ptr, "layer", values);
    for (int i = 0; i < 20; i++) {
      if (values[i]) {
        lay |= 1 << i;
      }
    }
    return lay;
  }
  for (Base *base : object_context_bases(C, "selected_editable_bases")) {
    lay |= base->lay;
  }
  for (int i = 0; i < 20; i++) {
    values[i] = (lay >> i) & 1;
  }
  RNA_boolean_set_array(op->ptr, "layer", values);
  return lay;
}

int move_to_layer_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  // An empty mask is refused, as it would leave the objects on no layer at all.
  const int lay = move_to_layer_bits(C, op) & SCENE_LAYER_BITS;
  if (!lay || !scene) {
    return OPERATOR_CANCELLED;
  }
  bool lamp_moved = false;
  // In local view the command takes the objects out of that view and does not use the chosen
  // layers. Clearing the view's bits makes them vanish from it, so they are also deselected. The
  // bases were gathered before the loop starts, so changing the selection does not disturb it.
  if (View3D *v3d = local_view(C)) {
    for (Base *base : object_context_bases(C, "selected_editable_bases")) {
      base->lay &= ~v3d->lay;
      base->object->lay = base->lay;
      base->flag &= ~BA_SELECT;
      base->object->flag = short(base->flag);
      lamp_moved |= base->object->type == OB_LAMP;
    }
  } else {
    for (Base *base : object_context_bases(C, "selected_editable_bases")) {
      // Local view bits on the base are kept and only the scene layers are replaced: a base with
      // 0x01000001 moved to mask 0x4 ends up with 0x01000004. The object itself gets the scene
      // layers alone.
      base->lay = (base->lay & LOCAL_VIEW_BITS) | lay;
      base->object->lay = lay;
      lamp_moved |= base->object->type == OB_LAMP;
    }
  }
  // Moving a lamp changes the lighting of other objects, so the shaded display lists are reset
  // only in that case.
  if (lamp_moved) {
    QKE_scene_displists_reset(scene);
  }
  WM_notifier_add(C, NOTE_OB_DRAW, scene);
  DAG_sort_scene_bases(scene);
  return OPERATOR_FINISHED;
}

int move_to_layer_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (local_view(C)) {
    uiPupMenuRecord *menu = uiPupMenuBegin(C, "OK?", ICON_QUESTION);
    if (uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr) {
      // The menu entry gets its own duplicate of the properties, because this operator call ends
      // as cancelled while the menu is still open.
      IDProperty *props = op->properties ? IDP_duplicate(op->properties) : nullptr;
      uiItemOpFull(layout, op->type->idname, "Move from localview", 0, props, WM_OP_EXEC_REGION_WIN,
                   0);
    }
    if (menu) {
      uiPupMenuFinish(C, menu);
    }
    return OPERATOR_CANCELLED;
  }
  // Called for its effect of filling in the "layer" property, so the popup starts from the
  // objects' current layers.
  move_to_layer_bits(C, op);
  return WM_operator_exec_with_redo_popup(C, op);
}

/* ---- Linking into a scene and linking data ---- */

EnumPropertyItem *scene_items(bContext *C, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  Main *main = CTX_get_main(C);
  int index = 0;
  // Every scene is listed, so the value equals the position in main->scenes that
  // make_links_scene_exec looks up. The current scene and linked scenes appear too and are refused
  // only when chosen.
  for (auto *sce = main ? static_cast<Scene *>(main->scenes.first) : nullptr; sce;
       sce = static_cast<Scene *>(sce->id.next), index++) {
    EnumPropertyItem item = {index, sce->id.name + 2, 0, sce->id.name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  if (!items) {
    RNA_enum_item_append(&items, &count, &no_items[0]);
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

int make_links_scene_exec(bContext *C, wmOperator *op)
{
  Main *main = CTX_get_main(C);
  Scene *current = CTX_get_scene(C);
  auto *target =
      main ? static_cast<Scene *>(QVI_list_link_at(&main->scenes, RNA_enum_get(op->ptr, "scene")))
           : nullptr;
  // The null test must stay first, since the later conditions read from target.
  const char *refusal = !target             ? "Scene not found"
                        : target == current ? "Can't link objects into the same scene"
                        : target->id.lib    ? "Can't link objects into a linked scene"
                                            : nullptr;
  if (refusal) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", refusal);
    return OPERATOR_CANCELLED;
  }
  for (Base *base : object_context_bases(C, "selected_bases")) {
    // An object already in the target scene is skipped, so running the command twice adds no
    // second base and no extra user.
    if (QKE_scene_find_base(base->object, target)) {
      continue;
    }
    // The base is duplicated but the object is shared, so both scenes show the same object and its
    // user count rises by one. The copied next and prev still point into the source scene's list
    // and are cleared before the base joins the other one.
    auto *copy = static_cast<Base *>(MEM_duplicate_block(base));
    copy->next = copy->prev = nullptr;
    QVI_list_push_front(&target->base, copy);
    QKE_id_user_increment(&base->object->id);
  }
  if (current) {
    DAG_scene_flush_tags(current, int(current->lay), 0);
  }
  return OPERATOR_FINISHED;
}

enum { LINK_OBDATA = 1, LINK_MATERIAL, LINK_ANIMATION, LINK_DUPLIGROUP, LINK_MODIFIERS };

int make_links_data_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *act = CTX_get_active_object(C);
  const int type = RNA_enum_get(op->ptr, "type");
  if (!act) {
    return OPERATOR_CANCELLED;
  }
  for (Object *ob : object_selected_editable_objects(C)) {
    if (ob == act) {
      continue;
    }
    switch (type) {
    case LINK_OBDATA:
      /* Data of another kind would break the object. */
      if (ob->type != act->type || !act->data || ob->data == act->data) {
        break;
      }
      // The old data loses a user and the new data gains one, so counts stay right when the
      // pointer changes. The material slots are then synced, because the new data may have a
      // different number of them.
      if (ob->data) {
        QKE_id_user_decrement(static_cast<ID *>(ob->data));
      }
      ob->data = act->data;
      QKE_id_user_increment(static_cast<ID *>(ob->data));
      QKE_object_material_slots_sync(static_cast<ID *>(ob->data));
      ob->recalc |= OB_RECALC_DATA;
      break;
    case LINK_MATERIAL:
      // Slots count from 1. Only as many as the active object has are assigned, so further slots
      // on the other object keep their materials.
      for (int slot = 1; slot <= act->totcol; slot++) {
        QKE_object_material_assign(ob, QKE_object_material_get(act, slot), slot);
      }
      break;
    case LINK_ANIMATION:
      QKE_animdata_copy_between_ids(&ob->id, &act->id);
      // Animation on the data is copied only between data of the same kind, since animated
      // properties of a mesh would have no counterpart on, say, a lamp.
      if (ob->data && act->data &&
          QKE_id_code(static_cast<ID *>(ob->data)) == QKE_id_code(static_cast<ID *>(act->data))) {
        QKE_animdata_copy_between_ids(static_cast<ID *>(ob->data), static_cast<ID *>(act->data));
      }
      break;
    case LINK_DUPLIGROUP:
      // The old group is released before the new one is taken. If both are the same group, the
      // count drops by one and rises again, so nothing changes.
      if (ob->dup_group) {
        QKE_id_user_decrement(&ob->dup_group->id);
      }
      ob->dup_group = act->dup_group;
      if (ob->dup_group) {
        QKE_id_user_increment(&ob->dup_group->id);
        ob->transflag |= OB_DUPLIGROUP;
      }
      break;
    case LINK_MODIFIERS:
      QKE_object_replace_modifiers_from(ob, act);
      ob->recalc |= OB_RECALC_ALL;
      break;
    default:
      break;
    }
  }
  if (scene) {
    DAG_scene_flush_tags(scene, int(scene->lay), 0);
  }
  WM_notifier_add(C, NOTE_VIEW3D, CTX_get_view3d_space(C));
  return OPERATOR_FINISHED;
}

/* ---- Making local ---- */

void object_material_make_local(Material *ma)
{
  // Callers pass slots straight from material arrays, where an empty slot is null.
  if (!ma) {
    return;
  }
  QKE_id_make_local(&ma->id, 0);
  for (MTex *mtex : ma->mtex) {
    if (mtex && mtex->tex) {
      QKE_id_make_local(&mtex->tex->id, 0);
    }
  }
  if (AnimData *adt = QKE_animdata_of_id(&ma->id)) {
    QKE_animdata_localize_actions(adt);
  }
}

enum { LOCAL_SELECTED = 1, LOCAL_SELECTED_DATA = 2, LOCAL_ALL = 3 };

int make_local_exec(bContext *C, wmOperator *op)
{
  const int mode = RNA_enum_get(op->ptr, "type");
  if (mode == LOCAL_ALL) {
    QKE_main_make_library_local(nullptr, 0);
    WM_notifier_add(C, NOTE_WINDOW, nullptr);
    return OPERATOR_FINISHED;
  }
  // Marks left by earlier operations would make the parent step below point at unrelated blocks,
  // so they are cleared before anything is made local.
  QKE_main_clear_new_pointers();
  const std::vector<Base *> bases = object_context_bases(C, "selected_bases");
  for (Base *base : bases) {
    if (base->object->id.lib) {
      QKE_id_make_local(&base->object->id, 0);
    }
  }
  // Runs as a separate pass because a child can come before its parent in the selection; only
  // after the first loop has every selected object been dealt with. Objects that are still linked
  // are left alone.
  for (Base *base : bases) {
    Object *ob = base->object;
    if (!ob->id.lib) {
      ob->parent = newid_or(ob->parent);
    }
  }
  for (Base *base : bases) {
    Object *ob = base->object;
    if (mode == LOCAL_SELECTED_DATA && ob->data) {
      ID *data = static_cast<ID *>(ob->data);
      QKE_id_make_local(data, 0);
      if (AnimData *adt = QKE_animdata_of_id(data)) {
        QKE_animdata_localize_actions(adt);
      }
    }
    // Particle settings and the object's own actions are made local in both selection modes; the
    // object data only when data was asked for.
    for (auto *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part) {
        QKE_id_make_local(reinterpret_cast<ID *>(psys->part), 0);
      }
    }
    if (AnimData *adt = QKE_animdata_of_id(&ob->id)) {
      QKE_animdata_localize_actions(adt);
    }
  }
  if (mode == LOCAL_SELECTED_DATA) {
    for (Base *base : bases) {
      Object *ob = base->object;
      // Lamps hold their textures directly and have no materials, so they are finished here.
      if (ob->type == OB_LAMP && ob->data) {
        for (MTex *mtex : static_cast<Lamp *>(ob->data)->mtex) {
          if (mtex && mtex->tex) {
            QKE_id_make_local(&mtex->tex->id, 0);
          }
        }
        continue;
      }
      // Materials can sit on the object or on its data, so both arrays are walked. Either can hold
      // empty slots, and object types without data materials are handled by the tests on array and
      // count.
      for (int i = 0; i < ob->totcol; i++) {
        object_material_make_local(ob->mat ? ob->mat[i] : nullptr);
      }
      Material ***array = QKE_object_data_material_array(ob);
      short *count = QKE_object_data_material_count(ob);
      for (int i = 0; array && *array && count && i < *count; i++) {
        object_material_make_local((*array)[i]);
      }
    }
  }
  WM_notifier_add(C, NOTE_WINDOW, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Single users ---- */

bool base_matches(const Base *base, int mask)
{
  // A mask of 0 matches every base, which is how the "All" choice and ED_object_single_users_make
  // ask for the whole scene.
  return (base->flag & mask) == mask;
}

// Callback for the walk over modifier object pointers: redirects each to the copy when there is
// one.
void relink_object_pointer(void *, Object *, Object **pointer)
{
  *pointer = newid_or(*pointer);
}

void single_users_objects(Scene *scene, View3D *v3d, int mask)
{
  QKE_logic_clear_new_pointers();
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    // Only local objects with more than one user are copied. An object with a single user already
    // belongs to this base alone, and a linked one cannot be owned by the scene.
    if (!base_matches(base, mask) || ob->id.lib || ob->id.us <= 1) {
      continue;
    }
    if (Object *copy = QKE_object_duplicate(ob)) {
      // The base gives up the original and takes the copy, so the original loses the user this
      // base held.
      base->object = copy;
      QKE_id_user_decrement(&ob->id);
    }
  }
  scene->camera = newid_or(scene->camera);
  if (v3d) {
    v3d->camera = newid_or(v3d->camera);
  }
  // Visits every base, not just those matching the mask, because an unselected object may have a
  // parent, constraint or modifier target that was copied above. It has to follow the copying
  // loop, when all newid marks are in place.
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (ob->id.lib) {
      continue;
    }
    QKE_constraint_list_remap_new_ids(&ob->constraints);
    if (ob->pose) {
      for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        QKE_constraint_list_remap_new_ids(&pchan->constraints);
      }
    }
    QKE_modifiers_for_each_object(ob, relink_object_pointer, nullptr);
    ob->parent = newid_or(ob->parent);
  }
  // Closes the bracket opened by QKE_logic_clear_new_pointers: logic links are redirected once all
  // object copies exist.
  QKE_logic_set_new_pointers();
}

// Lists the object types whose data can be copied. False means an unlisted type or a failed copy,
// and r_copy is then not to be used.
bool single_data_copy(Object *ob, ID *data, ID **r_copy)
{
  switch (ob->type) {
  case OB_MESH:
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT:
  case OB_META:
  case OB_CAMERA:
  case OB_LATTICE:
  case OB_ARMATURE:
  case OB_LAMP:
    return QKE_id_copy(data, r_copy, 0) != 0;
  default:
    return false;
  }
}

void single_users_data(Scene *scene, int mask)
{
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    auto *data = static_cast<ID *>(ob->data);
    // The test on users lets the last object keep the original. With three objects sharing one
    // mesh, the first takes a copy and leaves 2 users, the second leaves 1, and the third is
    // skipped.
    if (!base_matches(base, mask) || ob->id.lib || !data || data->lib || data->us <= 1) {
      continue;
    }
    if (ob->type == OB_LAMP && data->us < 2) {
      continue;
    }
    ob->recalc = OB_RECALC_DATA;
    ID *copy = nullptr;
    if (!single_data_copy(ob, data, &copy)) {
      if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
        std::printf("ERROR single_obdata_users: can't copy %s\n", data->name);
      }
      return;
    }
    if (!copy) {
      continue;
    }
    switch (ob->type) {
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT: {
      auto *cu = reinterpret_cast<Curve *>(copy);
      // Bevel and taper objects follow to their copies only if the object step ran before and its
      // newid marks are still set. The lamp textures' objects below depend on the same order.
      cu->bevobj = newid_or(cu->bevobj);
      cu->taperobj = newid_or(cu->taperobj);
      break;
    }
    case OB_LAMP:
      for (MTex *mtex : reinterpret_cast<Lamp *>(copy)->mtex) {
        if (mtex) {
          mtex->object = newid_or(mtex->object);
        }
      }
      break;
    case OB_ARMATURE:
      // Pose channels refer to bones of the armature, so they are rebuilt against the copy before
      // the object switches to it.
      QKE_pose_rebuild_channels(ob, reinterpret_cast<bArmature *>(copy));
      break;
    default:
      break;
    }
    ob->data = copy;
    QKE_id_user_decrement(data);
    // Recorded for the texcomesh loop below and for later steps. If the same data is copied
    // several times, the mark leads to the latest copy.
    data->newid = copy;
  }
  Main *main = QKE_globals.main;
  // Goes through all meshes of the database, because a mesh outside this scene can also take its
  // texture coordinates from one that was copied.
  for (auto *me = main ? static_cast<Mesh *>(main->meshes.first) : nullptr; me;
       me = static_cast<Mesh *>(me->id.next)) {
    me->texcomesh = newid_or(me->texcomesh);
  }
}

void single_users_materials(Scene *scene, int mask, bool textures)
{
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    // A mask of 0 lets every base through here as well, and linked objects are left alone.
    if (ob->id.lib || (mask && !(base->flag & mask))) {
      continue;
    }
    for (int slot = 1; slot <= ob->totcol; slot++) {
      Material *ma = QKE_object_material_get(ob, slot);
      if (!ma || ma->id.us <= 1) {
        continue;
      }
      Material *copy = QKE_material_copy(ma);
      if (!copy) {
        continue;
      }
      // The copy starts without users, so assigning it to the slot accounts for its only one.
      copy->id.us = 0;
      QKE_object_material_assign(ob, copy, slot);
      if (!textures) {
        continue;
      }
      for (MTex *mtex : copy->mtex) {
        // Looks at textures of materials copied in this call. A texture with one user is already
        // exclusive and stays; a shared one is replaced by a duplicate and loses the user this
        // slot held.
        if (mtex && mtex->tex && mtex->tex->id.us > 1) {
          Tex *tex = mtex->tex;
          mtex->tex = QKE_texture_duplicate(tex);
          QKE_id_user_decrement(&tex->id);
        }
      }
    }
  }
}

/* Material arrays of new blocks take the copies made in this pass; shared local ones are
 * copied. */
void new_id_array_relink(Material **array, int count)
{
  for (int i = 0; array && i < count; i++) {
    Material *ma = array[i];
    if (!ma || ma->id.lib) {
      continue;
    }
    // When an earlier array has already caused a copy, this one joins it instead of making
    // another. Say two new objects share a material with 3 users: the first array makes the copy
    // and leaves 2 users, the second finds newid, takes the same copy and leaves 1. Sharing among
    // the new blocks is thus kept, while the outside user retains the original.
    if (ma->id.newid) {
      array[i] = reinterpret_cast<Material *>(ma->id.newid);
      QKE_id_user_increment(ma->id.newid);
      QKE_id_user_decrement(&ma->id);
    } else if (ma->id.us > 1) {
      if (Material *copy = QKE_material_copy(ma)) {
        array[i] = copy;
        QKE_id_user_decrement(&ma->id);
        // Recording the copy is what lets the next array that holds this material find it.
        ma->id.newid = &copy->id;
      }
    }
  }
}

// Works like new_id_array_relink, for texture slots: a texture copied earlier in the pass is
// shared through newid, a shared local one is copied, and linked ones stay. slots must have
// MAX_MTEX entries.
void textures_expand(MTex **slots)
{
  for (int i = 0; i < MAX_MTEX; i++) {
    MTex *mtex = slots[i];
    if (!mtex || !mtex->tex || mtex->tex->id.lib) {
      continue;
    }
    Tex *tex = mtex->tex;
    if (tex->id.newid) {
      mtex->tex = reinterpret_cast<Tex *>(tex->id.newid);
      QKE_id_user_increment(tex->id.newid);
      QKE_id_user_decrement(&tex->id);
    } else if (tex->id.us > 1) {
      if (Tex *copy = QKE_texture_duplicate(tex)) {
        mtex->tex = copy;
        QKE_id_user_decrement(&tex->id);
        tex->id.newid = &copy->id;
      }
    }
  }
}

// Gives the new blocks their own materials and textures. Objects, meshes, curves and metaballs
// come first, as relinking their arrays can add material copies. The materials loop after them
// then also reaches those copies that carry the new flag and expands their textures.
void single_users_expand(Main *main)
{
  if (!main) {
    return;
  }
  for (auto *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->id.flag & ID_FLAG_NEW) {
      new_id_array_relink(ob->mat, ob->totcol);
    }
  }
  for (auto *me = static_cast<Mesh *>(main->meshes.first); me;
       me = static_cast<Mesh *>(me->id.next)) {
    if (me->id.flag & ID_FLAG_NEW) {
      new_id_array_relink(me->mat, me->totcol);
    }
  }
  for (auto *cu = static_cast<Curve *>(main->curves.first); cu;
       cu = static_cast<Curve *>(cu->id.next)) {
    if (cu->id.flag & ID_FLAG_NEW) {
      new_id_array_relink(cu->mat, cu->totcol);
    }
  }
  for (auto *mb = static_cast<MetaBall *>(main->metaballs.first); mb;
       mb = static_cast<MetaBall *>(mb->id.next)) {
    if (mb->id.flag & ID_FLAG_NEW) {
      new_id_array_relink(mb->mat, mb->totcol);
    }
  }
  for (auto *ma = static_cast<Material *>(main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    if (!(ma->id.flag & ID_FLAG_NEW)) {
      continue;
    }
    for (MTex *mtex : ma->mtex) {
      if (mtex) {
        // Redirects texture coordinate objects to their copies, so the newid marks on objects must
        // still be set at this point.
        mtex->object = newid_or(mtex->object);
      }
    }
    textures_expand(ma->mtex);
  }
  for (auto *la = static_cast<Lamp *>(main->lamps.first); la;
       la = static_cast<Lamp *>(la->id.next)) {
    if (la->id.flag & ID_FLAG_NEW) {
      textures_expand(la->mtex);
    }
  }
  for (auto *wo = static_cast<World *>(main->worlds.first); wo;
       wo = static_cast<World *>(wo->id.next)) {
    if (wo->id.flag & ID_FLAG_NEW) {
      textures_expand(wo->mtex);
    }
  }
}

enum { SINGLE_ALL = 0, SINGLE_SELECTED = 1 };

int make_single_user_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // Any choice other than the selection gives a mask of 0, which takes in all bases.
  const int mask = RNA_enum_get(op->ptr, "type") == SINGLE_SELECTED ? BA_SELECT : 0;
  // Objects go first because the data step looks up bevel, taper and texture objects through the
  // newid marks left here. The marks are cleared once, after all steps.
  if (RNA_boolean_get(op->ptr, "object")) {
    single_users_objects(scene, CTX_get_view3d_space(C), mask);
  }
  if (RNA_boolean_get(op->ptr, "obdata")) {
    single_users_data(scene, mask);
  }
  if (RNA_boolean_get(op->ptr, "material")) {
    single_users_materials(scene, mask, false);
  }
  if (RNA_boolean_get(op->ptr, "texture")) {
    single_users_materials(scene, mask, true);
  }
  /* Animation data stays shared: copying actions per object is not asked of this command. */
  QKE_main_clear_new_pointers();
  WM_notifier_add(C, NOTE_WINDOW, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Dropping a material ---- */

int drop_named_material_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Without an event the pick falls back to the region's corner at 0, 0.
  const short mouse[2] = {short(event ? event->region_x : 0), short(event ? event->region_y : 0)};
  Base *base = ED_view3d_pick_base(C, mouse);
  // The 24 bytes match the length given to the "name" property in the operator's definition;
  // change both together.
  char name[24];
  RNA_string_get(op->ptr, "name", name);
  // The type code and the name are given apart, so name holds only the visible part without the
  // "MA" prefix.
  auto *ma = reinterpret_cast<Material *>(QKE_main_find_id("MA", name));
  if (!base || !ma) {
    return OPERATOR_CANCELLED;
  }
  // Slots count from 1, so the dropped material goes into the first slot of the object under the
  // mouse.
  QKE_object_material_assign(base->object, ma, 1);
  if (Scene *scene = CTX_get_scene(C)) {
    DAG_scene_flush_tags(scene, int(scene->lay), 0);
  }
  WM_notifier_add(C, NOTE_VIEW3D, CTX_get_view3d_space(C));
  return OPERATOR_FINISHED;
}

} // namespace

void ED_object_single_users_make(Scene *scene, bool full)
{
  if (!scene) {
    return;
  }
  // No view is passed, so only the scene's own camera is redirected to its copy, and the mask of 0
  // takes in every base.
  single_users_objects(scene, nullptr, 0);
  // The data and expand steps read the newid marks of the object step, which is why clearing them
  // waits until after this block.
  if (full) {
    single_users_data(scene, 0);
    single_users_expand(QKE_globals.main);
  }
  QKE_main_clear_new_pointers();
}

void OBJECT_OT_proxy_make(wmOperatorType *ot)
{
  object_operator_define(
      ot, "Make Proxy", "OBJECT_OT_proxy_make",
      "Add empty object to become local replacement data of a library-linked object",
      proxy_make_exec, poll_object_active);
  ot->on_invoke = proxy_make_invoke;
  RNA_def_string_prop(ot->props_struct, "object", "", 19, "Proxy Object",
                      "Name of lib-linked/grouped object to make a proxy for.");
  // The placeholder table stands in until proxy_group_items lists the members of the active
  // object's group.
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "type", no_items, 0, "Type", "Group object");
  RNA_def_enum_item_callback(prop, proxy_group_items);
  ot->menu_prop = prop;
}

void OBJECT_OT_move_to_layer(wmOperatorType *ot)
{
  object_operator_define(ot, "Move to Layer", "OBJECT_OT_move_to_layer",
                         "Move the object to different layers", move_to_layer_exec,
                         object_poll_scene_editable);
  ot->on_invoke = move_to_layer_invoke;
  // The count of 20 matches the arrays that move_to_layer_bits reads and writes.
  RNA_def_boolean_layer_membership_prop(ot->props_struct, "layer", 20, nullptr, "Layer", "");
}

void OBJECT_OT_make_links_scene(wmOperatorType *ot)
{
  object_operator_define(ot, "Link Objects to Scene", "OBJECT_OT_make_links_scene",
                         "Make linked data local to each object", make_links_scene_exec, nullptr);
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "scene", no_items, 0, "Scene", "");
  RNA_def_enum_item_callback(prop, scene_items);
  ot->menu_prop = prop;
}

void OBJECT_OT_make_links_data(wmOperatorType *ot)
{
  // The table is static so that it outlives this call. Its values are the cases that
  // make_links_data_exec switches on.
  static const EnumPropertyItem items[] = {{LINK_OBDATA, "OBDATA", 0, "Object Data", ""},
                                           {LINK_MATERIAL, "MATERIAL", 0, "Materials", ""},
                                           {LINK_ANIMATION, "ANIMATION", 0, "Animation Data", ""},
                                           {LINK_DUPLIGROUP, "DUPLIGROUP", 0, "DupliGroup", ""},
                                           {LINK_MODIFIERS, "MODIFIERS", 0, "Modifiers", ""},
                                           {0, nullptr, 0, nullptr, nullptr}};
  object_operator_define(ot, "Link Data", "OBJECT_OT_make_links_data",
                         "Make links from the active object to other selected objects",
                         make_links_data_exec, object_poll_scene_editable);
  RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
}

void OBJECT_OT_make_local(wmOperatorType *ot)
{
  static const EnumPropertyItem items[] = {
      {LOCAL_SELECTED, "SELECTED_OBJECTS", 0, "Selected Objects", ""},
      {LOCAL_SELECTED_DATA, "SELECTED_OBJECTS_DATA", 0, "Selected Objects and Data", ""},
      {LOCAL_ALL, "ALL", 0, "All", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  object_operator_define(ot, "Make Local", "OBJECT_OT_make_local",
                         "Make library linked datablocks local to this file", make_local_exec,
                         object_poll_scene_editable);
  // The menu asks for the scope first, and the chosen value decides in make_local_exec how far the
  // work reaches.
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
}

void OBJECT_OT_make_single_user(wmOperatorType *ot)
{
  static const EnumPropertyItem items[] = {
      {SINGLE_SELECTED, "SELECTED_OBJECTS", 0, "Selected Objects", ""},
      {SINGLE_ALL, "ALL", 0, "All", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  object_operator_define(ot, "Make Single User", "OBJECT_OT_make_single_user",
                         "Make linked data local to each object", make_single_user_exec,
                         object_poll_scene_editable);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, SINGLE_ALL, "Type", "");
  struct Flag {
    const char *id, *name, *tip;
  };
  static const Flag flags[] = {
      {"object", "Object", "Make single user objects"},
      {"obdata", "Object Data", "Make single user object data"},
      {"material", "Materials", "Make materials local to each datablock"},
      {"texture", "Textures", "Make textures local to each material"},
      {"animation", "Animation Data", "Make animation data local to each object"}};
  // Every flag is off by default, so unless at least one is set the command makes no copies.
  for (const Flag &f : flags) {
    RNA_def_boolean_prop(ot->props_struct, f.id, 0, f.name, f.tip);
  }
}

// Has an invoke callback and no exec, because the target object is found from the mouse position
// in the event. The fields are filled in directly here instead of through object_operator_define,
// and the flag is undo alone.
void OBJECT_OT_drop_named_material(wmOperatorType *ot)
{
  ot->ui_name = "Drop Named Material on Object";
  ot->idname = "OBJECT_OT_drop_named_material";
  ot->tip = "";
  ot->on_invoke = drop_named_material_invoke;
  ot->on_poll = object_poll_scene_editable;
  ot->flag = OPTYPE_UNDO;
  RNA_def_string_prop(ot->props_struct, "name", "Material", 24, "Name", "Material name to assign.");
}
