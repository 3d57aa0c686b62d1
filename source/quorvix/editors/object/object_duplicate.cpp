/* Deleting and copying objects: the delete, duplicate, add-named and make-duplicates-real
 * commands and the copying core that the separate commands of the edit modes share. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_armature.h"
#include "QKE_base_select.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_displist.h"
#include "QKE_dupli.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_lamp_camera.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mball.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_object_hooks.h"
#include "QKE_object_transform.h"
#include "QKE_particle.h"
#include "QKE_sca.h"
#include "QKE_texture.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "armature_types.h"
#include "curve_types.h"
#include "dupli_types.h"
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
#include "userdef_types.h"

#include <cstring>

namespace
{

/* What a copy of data with id's code becomes; null when that kind is not copied here. */
ID *data_copy(ID *id, short code)
{
  // A null result makes copy_or_share hand back the source with its user count untouched, so an
  // object whose data is of another kind goes on sharing that data.
  switch (code) {
    case ID_ME: return &QKE_mesh_duplicate(reinterpret_cast<Mesh *>(id))->id;
    case ID_CU: return &QKE_curve_duplicate(reinterpret_cast<Curve *>(id))->id;
    case ID_MB: return &QKE_mball_duplicate(reinterpret_cast<MetaBall *>(id))->id;
    case ID_LA: return &QKE_lamp_duplicate(reinterpret_cast<Lamp *>(id))->id;
    case ID_AR: return &QKE_armature_duplicate(reinterpret_cast<bArmature *>(id))->id;
    case ID_CA: return &QKE_camera_duplicate(reinterpret_cast<Camera *>(id))->id;
    case ID_LT: return &QKE_lattice_duplicate(reinterpret_cast<Lattice *>(id))->id;
    default: return nullptr;
  }
}

/* The copy of id made in this operation (one user more), else a new copy; the source loses the
 * user the object copy gave it. Returns what the slot should hold. */
template <typename T, typename Copy> T *copy_or_share(T *source, Copy copy)
{
  // Empty slots stay empty, so callers can pass material, particle settings and data pointers
  // without testing them.
  if (!source) {
    return nullptr;
  }
  ID *id = reinterpret_cast<ID *>(source);
  T *result;
  // Take two duplicated objects that share one mesh. The first finds newid null and makes the
  // copy; the second finds newid set, takes that same copy and adds a user to it. The two copies
  // then share one new mesh, as their sources share the old one.
  if (id->newid) {
    result = reinterpret_cast<T *>(id->newid);
    QKE_id_user_increment(id->newid);
  }
  else {
    result = copy(source);
    // On a failed copy the slot keeps the source, so this must return before the decrement below:
    // the user given by the object copy is still in use.
    if (!result) {
      return source;
    }
  }
  QKE_id_user_decrement(id);
  return result;
}

// Replaces the slots in place. A material that fills two slots is copied for the first and shared
// by the second through its newid. A null array is skipped whatever totcol says.
void material_array_copy(Material **mat, int totcol)
{
  for (int a = 0; mat && a < totcol; a++) {
    mat[a] = copy_or_share(mat[a], QKE_material_copy);
  }
}

/* The material slots of object data, when it has them. */
bool data_materials(ID *id, Material ***r_mat, int *r_totcol)
{
  // The array handed out is the data's own, so writing to its slots changes the data. On false
  // neither output is set, and the caller must not read them.
  switch (QKE_id_code(id)) {
    case ID_ME: {
      Mesh *me = reinterpret_cast<Mesh *>(id);
      *r_mat = me->mat;
      *r_totcol = me->totcol;
      return true;
    }
    case ID_CU: {
      Curve *cu = reinterpret_cast<Curve *>(id);
      *r_mat = cu->mat;
      *r_totcol = cu->totcol;
      return true;
    }
    case ID_MB: {
      MetaBall *mb = reinterpret_cast<MetaBall *>(id);
      *r_mat = mb->mat;
      *r_totcol = mb->totcol;
      return true;
    }
    default: return false;
  }
}

/* The duplication bit that asks for a copy of data of object type type; cameras and lattices
 * go with any bit. */
int data_bit_of_type(int type)
{
  switch (type) {
    case OB_MESH: return DUP_MESH;
    case OB_CURVE: return DUP_CURVE;
    case OB_SURFACE: return DUP_SURF;
    case OB_TEXT: return DUP_FONT;
    case OB_META: return DUP_MBALL;
    case OB_LAMP: return DUP_LAMP;
    case OB_ARMATURE: return DUP_ARM;
    case OB_CAMERA:
    // All bits set means that the test against dupflag passes for any nonzero dupflag and fails
    // for 0, the value of a linked duplicate.
    case OB_LATTICE: return ~0;
    default: return 0;
  }
}

void preview_changed(Base *basen)
{
  // The hook is optional and gets the ID of the object's data, not that of the object.
  if (ED_object_service_hooks.preview_id_changed && basen->object) {
    ED_object_service_hooks.preview_id_changed(QKE_globals.main,
                                               static_cast<ID *>(basen->object->data));
  }
}

// Must run before a copying pass: copy_or_share takes any newid it finds for a copy made in this
// pass, so one left by an earlier operation would be shared by mistake.
void newid_clear()
{
  QKE_main_clear_new_pointers();
  QKE_logic_clear_new_pointers();
}

} // namespace

// Copies one object and its base, and leaves the rest to the caller: clearing newid beforehand,
// then relinking, sorting the bases and moving the selection. Because newid is not cleared here,
// consecutive calls share the copies they make. Returns null, with the scene unchanged, for an
// empty base, an object in pose mode or a failed object copy.
Base *object_duplicate_base_internal(Base *base, Scene *scene, int dupflag)
{
  Object *ob = base->object;
  if (!ob || (ob->mode & OB_MODE_POSE)) {
    return nullptr;
  }
  Object *obn = QKE_object_duplicate(ob);
  if (!obn) {
    return nullptr;
  }
  obn->recalc |= OB_RECALC_OB | OB_RECALC_DATA | OB_RECALC_TIME;
  Base *basen = static_cast<Base *>(MEM_duplicate_block(base));
  // The block copy also took over the neighbours of the source base, so the links are reset before
  // the new base is put into the list. Its flags are kept, selection included, and
  // object_duplicate_relink depends on that.
  basen->next = basen->prev = nullptr;
  QVI_list_push_front(&scene->base, basen);
  basen->object = obn;

  // The copy joins each group that holds the source object, not just the first one found.
  if (base->flag & OB_FROMGROUP) {
    for (Group *group = static_cast<Group *>(QKE_globals.main->groups.first); group;
         group = static_cast<Group *>(group->id.next)) {
      if (QKE_group_contains_object(ob, group)) {
        QKE_group_add_object(group, obn, scene, basen);
      }
    }
  }
  if (dupflag & DUP_MAT) {
    // These are the object's own slots; the slots of its data are handled further down, once the
    // data itself has been copied.
    material_array_copy(obn->mat, obn->totcol);
  }
  if (dupflag & DUP_PSYS) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(obn->particlesystem.first); psys;
         psys = psys->next) {
      psys->part = copy_or_share(psys->part, QKE_particlesettings_duplicate);
    }
  }

  ID *data = static_cast<ID *>(obn->data);
  // The new object still points at the source's data here. Without the matching bit it stays that
  // way and both objects share the data.
  if (data && (dupflag & data_bit_of_type(obn->type)) && dupflag != 0) {
    // Must be read before copy_or_share, since making the copy sets newid. It tells a fresh copy
    // from one that an earlier object in the batch made. Without it, a second object sharing the
    // mesh would run material_array_copy over slots that already hold copied materials.
    const bool was_copied = data->newid != nullptr;
    const short code = QKE_id_code(data);
    ID *result = copy_or_share(data, [code](ID *id) { return data_copy(id, code); });
    obn->data = result;
    // The result equals data when no copy could be made; its material slots then belong to the
    // source and must not be replaced.
    if (result != data && !was_copied) {
      if (obn->type == OB_ARMATURE && QKE_object_hooks.pose_rebuild_channels) {
        QKE_object_hooks.pose_rebuild_channels(obn, result);
      }
      Material **mat = nullptr;
      int totcol = 0;
      if ((dupflag & DUP_MAT) && data_materials(result, &mat, &totcol)) {
        material_array_copy(mat, totcol);
      }
    }
  }
  // Done for linked duplicates too: the new object's pose has to be evaluated again even when the
  // armature is shared.
  if (obn->type == OB_ARMATURE) {
    obn->recalc |= OB_RECALC_DATA;
    if (obn->pose) {
      obn->pose->flag |= POSE_RECALC;
    }
  }
  return basen;
}

// Duplicates a single base and leaves the newid links set, so that ED_object_duplicate_relink can
// still redirect pointers to the copy. A second call before that relink clears the links of the
// first.
Base *ED_object_duplicate_base(Scene *scene, Base *base, int dupflag)
{
  if (!scene || !base) {
    return nullptr;
  }
  newid_clear();
  Base *basen = object_duplicate_base_internal(base, scene, dupflag);
  if (basen) {
    DAG_sort_scene_bases(scene);
    preview_changed(basen);
  }
  return basen;
}

namespace
{

// Called for each object pointer a modifier holds; it gets the address of the pointer and can
// therefore redirect it in place.
void object_newid_replace(void *, Object *, Object **pointer)
{
  if (*pointer && (*pointer)->id.newid) {
    *pointer = reinterpret_cast<Object *>((*pointer)->id.newid);
  }
}

template <typename T> T *newid_or(T *pointer)
{
  // Reading any T as an ID works because these structs begin with their ID. A target that was not
  // copied has no newid and is returned as it is, null included.
  ID *id = reinterpret_cast<ID *>(pointer);
  return id && id->newid ? reinterpret_cast<T *>(id->newid) : pointer;
}

// Expects the copied material, whose slots still name the source's textures. Materials using the
// same texture end up sharing one copy of it.
void material_textures_copy(Material *ma, int dupflag)
{
  if (!(dupflag & DUP_TEX)) {
    return;
  }
  for (MTex *mtex : ma->mtex) {
    if (mtex && mtex->tex) {
      mtex->tex = copy_or_share(mtex->tex, QKE_texture_duplicate);
    }
  }
}

} // namespace

// Redirects links between objects copied together. If a parent and its child were both copied, the
// new child moves to the new parent; if only the child was copied, it keeps the old parent. It
// needs the newid links of the copying pass and clears them at the end, so it runs once, after the
// last copy.
void object_duplicate_relink(Scene *scene, int dupflag)
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    // Selection marks what to relink: the copies inherit it from their sources, and
    // object_duplicate_bases deselects the sources so that their own links stay as they are.
    if (!ob || !(base->flag & BA_SELECT) || QKE_object_is_library_data(ob)) {
      continue;
    }
    QKE_constraint_list_remap_new_ids(&ob->constraints);
    if (ob->pose) {
      for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        QKE_constraint_list_remap_new_ids(&pchan->constraints);
      }
    }
    if (QKE_object_hooks.modifiers_foreach_object_link) {
      QKE_object_hooks.modifiers_foreach_object_link(ob, object_newid_replace, nullptr);
    }
    ob->parent = newid_or(ob->parent);
    ob->proxy = newid_or(ob->proxy);
    ob->proxy_group = newid_or(ob->proxy_group);
  }
  if (dupflag & DUP_MAT) {
    for (Material *ma = static_cast<Material *>(QKE_globals.main->materials.first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      // A newid marks a material copied in this pass. Walking the material list, not the objects,
      // handles each copied material once, however many slots use it.
      if (ma->id.newid) {
        material_textures_copy(reinterpret_cast<Material *>(ma->id.newid), dupflag);
      }
    }
  }
  // Has to come before newid_clear, which resets the logic new-pointers together with those of the
  // IDs.
  QKE_logic_set_new_pointers();
  newid_clear();
}

void ED_object_duplicate_relink(bContext *C, int dupflag)
{
  if (Scene *scene = CTX_get_scene(C)) {
    object_duplicate_relink(scene, dupflag);
  }
}

void ED_object_base_remove_and_release(Scene *scene, Base *base)
{
  if (!scene || !base) {
    return;
  }
  // The object is read out first because the base is freed before the object's user is released.
  Object *ob = base->object;
  QVI_list_unlink(&scene->base, base);
  // Cleared so that the scene does not keep an active base that points to freed memory. No other
  // base is made active.
  if (scene->basact == base) {
    scene->basact = nullptr;
  }
  QKE_id_data_block_freed(&scene->id, base);
  MEM_free_block(base);
  if (ob) {
    QKE_id_free_user(&QKE_globals.main->objects, &ob->id);
  }
}

/* ---- Operators ---- */

namespace
{

/* The bases of a context collection, copied out so the list may change while they are used. */
int context_bases(bContext *C, const char *member, Base ***r_bases)
{
  // The caller owns the array and frees it when it is not null. An empty collection and a failed
  // allocation both give a null array and a count of 0, so a loop over the result needs no further
  // test.
  ListBase list = CTX_get_collection(C, member);
  const int count = QVI_list_count(&list);
  *r_bases = count ? MEM_calloc_array<Base *>(size_t(count), "context bases") : nullptr;
  int i = 0;
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    if (*r_bases) {
      (*r_bases)[i++] = static_cast<Base *>(item->ptr.data);
    }
  }
  // Frees only the collection's own links; the bases still belong to the scene.
  QVI_list_free_links(&list);
  return *r_bases ? i : 0;
}

bool scene_editable_poll(bContext *C)
{
  return ED_poll_scene_editable(C) != 0;
}

} // namespace

int object_delete_bases(Scene *scene, Base **bases, int count)
{
  bool lamp_deleted = false;
  for (int i = 0; i < count; i++) {
    // The type must be read before the release, which may free the object along with its last
    // user.
    if (bases[i]->object && bases[i]->object->type == OB_LAMP) {
      lamp_deleted = true;
    }
    ED_object_base_remove_and_release(scene, bases[i]);
  }
  // Once after the loop is enough, however many lamps were removed.
  if (lamp_deleted) {
    QKE_scene_displists_reset(scene);
  }
  DAG_sort_scene_bases(scene);
  DAG_flush_updates_of_current_scene(0);
  return lamp_deleted;
}

static int delete_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  // Deleting is refused while an object is being edited, since its edit data and scene->obedit
  // would still refer to it.
  if (!scene || CTX_get_edit_object(C)) {
    return OPERATOR_CANCELLED;
  }
  Base **bases = nullptr;
  const int count = context_bases(C, "selected_bases", &bases);
  object_delete_bases(scene, bases, count);
  if (bases) {
    MEM_free_block(bases);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  return OPERATOR_FINISHED;
}

void OBJECT_OT_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete";
  ot->idname = "OBJECT_OT_delete";
  ot->tip = "Delete selected objects";
  // Invoking from the interface asks for confirmation first; running the operator directly goes
  // straight to delete_exec.
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = delete_exec;
  ot->on_poll = scene_editable_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void object_duplicate_bases(bContext *C, Scene *scene, Base **bases, int count, int dupflag)
{
  // One clearing for the whole batch: clearing inside the loop would lose the links that let later
  // objects share copied data and find copied parents.
  newid_clear();
  for (int i = 0; i < count; i++) {
    Base *base = bases[i];
    Base *basen = object_duplicate_base_internal(base, scene, dupflag);
    // Comes after the copy was made, because the new base takes its flags from the source. The
    // other way round, the copies would be unselected and object_duplicate_relink would skip them.
    // A base that could not be copied is deselected as well.
    ED_object_base_select_set(base, 0);
    if (basen) {
      preview_changed(basen);
    }
    // The active role passes to the copy of the active base. Callers without a context get the
    // plain assignment.
    if (basen && scene->basact == base) {
      if (C) {
        ED_object_base_set_active(C, basen);
      }
      else {
        scene->basact = basen;
      }
    }
  }
  // Waits until the whole batch exists, so a child copied before its parent still finds the
  // parent's copy.
  object_duplicate_relink(scene, dupflag);
  DAG_sort_scene_bases(scene);
  DAG_flush_updates_of_current_scene(0);
}

static int duplicate_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // With 0, object data, materials and particle settings all stay shared; otherwise the user
  // preference bits choose what is copied.
  const int dupflag = RNA_boolean_get(op->ptr, "linked") ? 0 : QKE_userdef.dupflag;
  Base **bases = nullptr;
  const int count = context_bases(C, "selected_editable_bases", &bases);
  object_duplicate_bases(C, scene, bases, count, dupflag);
  if (bases) {
    MEM_free_block(bases);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
  return OPERATOR_FINISHED;
}

void OBJECT_OT_duplicate(wmOperatorType *ot)
{
  ot->ui_name = "Duplicate";
  ot->idname = "OBJECT_OT_duplicate";
  ot->tip = "Duplicate selected objects";
  ot->on_exec = duplicate_exec;
  ot->on_poll = scene_editable_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "linked", 0, "Linked",
                       "Duplicate object but not object data, linking to the original data.");
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, 2147483647, "Mode", "", 0, 2147483647);
}

static int add_named_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  // Zeroed, and larger than the 24 characters that the name property is defined with.
  char name[32] = {};
  RNA_string_get(op->ptr, "name", name);
  Object *ob = reinterpret_cast<Object *>(QKE_main_find_id("OB", name));
  if (!scene || !ob) {
    return OPERATOR_CANCELLED;
  }
  // The copying core works from a base, but the named object need not have one in this scene. This
  // stand-alone base is never linked into the scene and is freed on each path out.
  Base *temp = MEM_calloc_struct<Base>("duplibase");
  if (!temp) {
    return OPERATOR_CANCELLED;
  }
  // The core reads OB_FROMGROUP from these flags to decide on group membership, and the new base
  // inherits them.
  temp->flag = ob->flag;
  temp->object = ob;
  newid_clear();
  const int dupflag = RNA_boolean_get(op->ptr, "linked") ? 0 : QKE_userdef.dupflag;
  Base *basen = object_duplicate_base_internal(temp, scene, dupflag);
  if (!basen) {
    MEM_free_block(temp);
    return OPERATOR_CANCELLED;
  }
  // The copy lands on the scene's current layers and at the 3D cursor, wherever the named object
  // itself lies.
  basen->object->lay = basen->lay = scene->lay;
  std::memcpy(basen->object->loc, ED_view3d_cursor_location(scene, CTX_get_view3d_space(C)),
              sizeof(float[3]));
  ED_object_base_set_active(C, basen);
  object_duplicate_relink(scene, dupflag);
  DAG_sort_scene_bases(scene);
  DAG_flush_updates_of_current_scene(0);
  MEM_free_block(temp);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
  return OPERATOR_FINISHED;
}

static bool add_named_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  // Having no active object is fine; an active one must be in plain object mode.
  return ED_poll_scene_editable(C) && (!ob || ob->mode == 0);
}

void OBJECT_OT_add_named(wmOperatorType *ot)
{
  ot->ui_name = "Add Named Object";
  ot->idname = "OBJECT_OT_add_named";
  ot->tip = "Add named object";
  ot->on_exec = add_named_exec;
  ot->on_poll = add_named_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "linked", 0, "Linked",
                       "Duplicate object but not object data, linking to the original data.");
  RNA_def_string_prop(ot->props_struct, "name", "Cube", 24, "Name", "Object name to add.");
}

// Turns each instance that the owner generates into an independent object with its own base. The
// object data stays shared with the instanced object, since only the object is duplicated. Expects
// newid to be clear on entry.
void object_duplicates_make_real(Scene *scene, Base *base)
{
  Object *owner = base->object;
  if (!owner || !(owner->transflag & OB_DUPLI)) {
    return;
  }
  ListBase *list = QKE_object_make_duplilist(scene, owner);
  if (!list) {
    return;
  }
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    Object *obn = QKE_object_duplicate(dob->ob);
    if (!obn) {
      continue;
    }
    // Keeps the slot count in step with the missing array, so code looping up to totcol does not
    // index a null pointer.
    if (!obn->mat) {
      obn->totcol = 0;
    }
    // Copied from the owner's base, so the new object gets the owner's layers and selection, not
    // those of the instanced object.
    Base *basen = static_cast<Base *>(MEM_duplicate_block(base));
    basen->next = basen->prev = nullptr;
    basen->flag &= ~OB_FROMDUPLI;
    basen->lay = base->lay;
    basen->object = obn;
    QVI_list_push_front(&scene->base, basen);
    // An instanced object may itself generate duplicates; the real copy must not go on producing
    // them.
    obn->transflag &= ~OB_DUPLI;
    // The instance matrix already holds the final placement. Animation, tracking or a parent would
    // be applied on top of it and move the object away.
    obn->ipo = nullptr;
    obn->track = nullptr;
    obn->parent = nullptr;
    QKE_displist_free_list(&obn->disp);
    obn->lay = base->lay;
    std::memcpy(obn->obmat, dob->mat, sizeof(obn->obmat));
    // Derives the object's own transform values from the matrix, so that the next evaluation
    // rebuilds the same placement.
    QKE_object_set_transform_from_matrix(obn, obn->obmat);
  }
  // Also clears newid, which leaves the next owner in the caller's loop with a clean start.
  object_duplicate_relink(scene, 0);
  // Only now, since the loop reads each instance's object and matrix from this list.
  QKE_object_release_duplilist(list);
  // Otherwise the owner would go on showing its instances on top of the real objects.
  owner->transflag &= ~OB_DUPLI;
}

static int duplicates_make_real_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // Covers the first base; after that, each relink clears the links for the next one.
  QKE_main_clear_new_pointers();
  Base **bases = nullptr;
  // The list is fixed before the loop, so the new bases, which are selected too, are not
  // themselves processed.
  const int count = context_bases(C, "selected_editable_bases", &bases);
  for (int i = 0; i < count; i++) {
    object_duplicates_make_real(scene, bases[i]);
  }
  if (bases) {
    MEM_free_block(bases);
  }
  DAG_sort_scene_bases(scene);
  DAG_flush_updates_of_current_scene(0);
  WM_notifier_add(C, NOTIFY_SCENE, scene);
  return OPERATOR_FINISHED;
}

void OBJECT_OT_duplicates_make_real(wmOperatorType *ot)
{
  ot->ui_name = "Make Duplicates Real";
  ot->idname = "OBJECT_OT_duplicates_make_real";
  ot->tip = "Make dupli objects attached to this object real";
  ot->on_exec = duplicates_make_real_exec;
  ot->on_poll = scene_editable_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
