/* The modifier stack of an object: adding with the rules that keep the stack valid, removing
 * with each type's clean-up, moving, copying, applying to the data or into a shape key,
 * turning hair into a mesh, and the Multiresolution, Mesh Deform and Explode commands. */

#include "ED_object_data.h"
#include "object_data_intern.h"
#include "ED_armature.h"
#include "ED_object.h"

#include "ED_screen.h"
#include "HOOK_registry.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_DerivedMesh.h"
#include "QKE_displist.h"
#include "QKE_lattice.h"
#include "QKE_mball.h"
#include "QKE_effect.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_multires.h"
#include "QKE_object.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_particle_system.h"
#include "QKE_report.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "RE_particles.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"

#include "curve_types.h"
#include "id_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cstring>
#include <initializer_list>

namespace
{

// Sent as one notifier after a command has changed the stack, so add_exec and finish() announce
// the change in the same way.
constexpr unsigned NOTE_MODIFIER = NOTIFY_OBJECT | NDATA_MODIFIER;

/* Reports through the formatted form: it keeps the list's own flags in background mode, so a
 * script's caller still finds the message. */
void report(ReportList *reports, ReportType type, const char *text)
{
  // The text goes through "%s" rather than serving as the format itself, so a percent sign inside
  // it, for instance in a multires error text, is printed and not read as a conversion.
  QKE_report_list_add_formatted(reports, type, "%s", text);
}

// Can return null for a type that has no record. The two predicates below treat that as "no", and
// the create and commit functions refuse such a type before they use the record.
const ModifierTypeRecord *typeinfo(int type)
{
  return QKE_modifier_typeinfo_get(type);
}

// False for a type without a record, so an unknown modifier counts as one that may change the
// geometry.
bool deform_only(const ModifierData *md)
{
  const ModifierTypeRecord *mti = typeinfo(md->type);
  return mti && mti->kind == MODIFIER_KIND_DEFORM_ONLY;
}

bool needs_original(const ModifierData *md)
{
  const ModifierTypeRecord *mti = typeinfo(md->type);
  return mti && (mti->flags & MOD_TYPE_NEEDS_ORIGINAL_DATA);
}

// Finds the end of the leading run of deform-only modifiers. For a stack of deform, deform,
// constructive, deform it returns the third entry; the later deform modifier is not looked at. The
// result is null when the stack is empty or holds deform-only modifiers alone.
ModifierData *first_non_deform(Object *ob)
{
  auto *md = static_cast<ModifierData *>(ob->modifiers.first);
  while (md && deform_only(md)) {
    md = md->next;
  }
  return md;
}

void tag_data(Object *ob)
{
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
}

/* A multires operation refused short of memory gives its reason as the error text of a multires
 * modifier of the object (the one operated on, or the first), which the evaluation that follows
 * clears before the panel is drawn: the operator reports it instead. Texts of the evaluation
 * before are cleared first, so that only the operation's own count. */
void multires_errors_clear(Object *ob)
{
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_MULTIRES && md->error) {
      MEM_free_block(md->error);
      md->error = nullptr;
    }
  }
}

// Tells whether the last multires operation failed by looking for an error text, since the delete
// and subdivide commands get no result they can test. It gives the right answer only if
// multires_errors_clear() ran before the operation. The first text found is reported and the
// search stops there.
bool multires_refused(ReportList *reports, Object *ob)
{
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_MULTIRES && md->error) {
      report(reports, RPT_ERROR, md->error);
      return true;
    }
  }
  return false;
}

// The scene may be null, in which case nothing is sorted. Collision and surface modifiers call
// this when they are added or removed, and the particle conversion calls it for its new object.
void sort_scene(Scene *scene)
{
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

} // namespace

// Returns the new modifier, already in the stack under a unique name, or null after a report. The
// object is tagged for re-evaluation here, but the notifier is left to the caller. A null object
// is refused as well, which is why add_exec passes its object on unchecked.
ModifierData *ED_object_modifier_create(ReportList *reports, Scene *scene, Object *ob,
                                        const char *name, int type)
{
  const ModifierTypeRecord *mti = typeinfo(type);
  if (!ob || !mti) {
    report(reports, RPT_ERROR, "Unknown modifier type");
    return nullptr;
  }
  // The test looks for a modifier of the same type anywhere in the stack, and it comes before
  // anything is allocated, so a refusal leaves the object untouched.
  if ((mti->flags & MOD_TYPE_SINGLE) && QKE_modifier_find_of_type(ob, type)) {
    report(reports, RPT_WARNING, "Only one modifier of this type allowed.");
    return nullptr;
  }
  ModifierData *md = nullptr;
  // Particle systems take their own path: the call returns the modifier together with its system,
  // so the creation, insertion and naming steps below are skipped. An empty name is passed as
  // null.
  if (type == MODIFIER_TYPE_PARTICLE_SYSTEM) {
    md = QKE_particlesystem_add(scene, ob, name && name[0] ? name : nullptr);
    if (!md) {
      report(reports, RPT_ERROR, "Particle systems can only be added to meshes");
      return nullptr;
    }
    tag_data(ob);
    return md;
  }
  md = QKE_modifier_create(type);
  if (!md) {
    report(reports, RPT_ERROR, "Unknown modifier type");
    return nullptr;
  }
  // A modifier that needs the original data must not come after one that changes the geometry.
  // With a stack of deform, constructive, the new one goes between the two, giving deform, new,
  // constructive. Other types are added at the end. The raise and lower functions keep this same
  // order.
  if (mti->flags & MOD_TYPE_NEEDS_ORIGINAL_DATA) {
    QVI_list_insert_before(&ob->modifiers, first_non_deform(ob), md);
  }
  else {
    QVI_list_push_back(&ob->modifiers, md);
  }
  if (name && name[0]) {
    QVI_str_copy_bounded_utf8(md->name, name, sizeof(md->name));
  }
  // Runs after the insertion, with the stack and the new member as arguments. The uniqueness
  // matters because the operators store a modifier's name and look it up again by that name.
  QKE_modifier_make_name_unique(&ob->modifiers, md);
  if (type == MODIFIER_TYPE_SOFTBODY) {
    // Existing soft body settings are kept as they are, flags included; the two flag bits are set
    // only together with a newly made settings block.
    if (!ob->soft) {
      ob->soft = QKE_softbody_new(scene);
      ob->softflag |= 2 | 4;
    }
  }
  else if (type == MODIFIER_TYPE_COLLISION) {
    // The deflection settings may already exist, because deleting a collision modifier only clears
    // the deflect field and leaves the block on the object. They are then switched on again with
    // their other values intact.
    if (!ob->pd) {
      ob->pd = QKE_partdeflect_create(0);
    }
    if (ob->pd) {
      ob->pd->deflect = 1;
    }
    sort_scene(scene);
  }
  else if (type == MODIFIER_TYPE_SURFACE) {
    sort_scene(scene);
  }
  tag_data(ob);
  return md;
}

// Returns 1 once the modifier is gone and 0 after a report. The clean-up of each type runs first,
// while the modifier can still be read; after a return of 1 the caller must not use md again.
int ED_object_modifier_delete(ReportList *reports, Scene *scene, Object *ob, ModifierData *md)
{
  // Membership is tested by address, so a modifier that belongs to another object is refused even
  // if this object has one of the same name. Either pointer may be null, and the message then
  // shows an empty name in its place.
  if (!ob || !md || QVI_list_index_of(&ob->modifiers, md) < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Modifier '%s' not in object '%s'.",
                                  md ? md->name : "", ob ? ob->id.name + 2 : "");
    return 0;
  }
  switch (md->type) {
    case MODIFIER_TYPE_SOFTBODY:
      // The settings pointer is cleared only when the hook has actually freed the block. The soft
      // body flags are reset in either case.
      if (ob->soft && QKE_object_hooks.softbody_free) {
        QKE_object_hooks.softbody_free(ob->soft);
        ob->soft = nullptr;
      }
      ob->softflag = 0;
      break;
    case MODIFIER_TYPE_PARTICLE_SYSTEM: {
      auto *pmd = reinterpret_cast<ParticleSystemModifierData *>(md);
      if (pmd->psys) {
        // The system leaves the object's list before it is destroyed, and the modifier's pointer
        // to it is cleared, so that neither the list nor the destruction of the modifier further
        // down meets freed memory.
        QVI_list_unlink(&ob->particlesystem, pmd->psys);
        QKE_particlesystem_destroy(ob, pmd->psys);
        pmd->psys = nullptr;
      }
      break;
    }
    case MODIFIER_TYPE_COLLISION:
      if (ob->pd) {
        ob->pd->deflect = 0;
      }
      sort_scene(scene);
      break;
    case MODIFIER_TYPE_MULTIRES:
      // The displacements live in a face layer of the mesh and not in the modifier, so they have
      // to be removed here as a separate step. If they are kept in an external file, they are
      // loaded before the layer is removed.
      if (ob->type == OB_MESH && ob->data) {
        Mesh *me = static_cast<Mesh *>(ob->data);
        if (CustomData_external_is_set(&me->fdata, CDMDisps)) {
          CustomData_external_load(&me->fdata, &me->id, CD_MASK_OF(CDMDisps), me->totface);
        }
        CustomData_remove_all_of_type(&me->fdata, CDMDisps, me->totface);
      }
      break;
    case MODIFIER_TYPE_SURFACE:
      if (ob->pd && ob->pd->shape == 2) {
        ob->pd->shape = 1;
      }
      sort_scene(scene);
      break;
    case MODIFIER_TYPE_SMOKE: ob->dt = OB_TEXTURE; break;
    default: break;
  }
  // The order matters: the modifier leaves the stack, the object's id is told that the block is
  // going, and only then is the memory released. The tag comes last, so the evaluation it asks for
  // sees the shortened stack.
  QVI_list_unlink(&ob->modifiers, md);
  QKE_id_data_block_freed(&ob->id, md);
  QKE_modifier_destroy(md);
  tag_data(ob);
  return 1;
}

// Swaps the modifier with the one before it. Being first already counts as success, so the
// operator still finishes. The object is not tagged here; move_up_exec does that through finish().
// The modifier must be a member of this object's stack.
int ED_object_modifier_raise(ReportList *reports, Object *ob, ModifierData *md)
{
  if (!md->prev) {
    return 1;
  }
  // A modifier that is not deform-only may not pass above one that needs original data, since its
  // changed geometry would then reach that one. A deform-only modifier may pass.
  if (!deform_only(md) && needs_original(md->prev)) {
    report(reports, RPT_WARNING, "Cannot move above a modifier requiring original data.");
    return 0;
  }
  // The neighbour is saved first, because it serves as the insertion point after md has been taken
  // out of the list.
  ModifierData *prev = md->prev;
  QVI_list_unlink(&ob->modifiers, md);
  QVI_list_insert_before(&ob->modifiers, prev, md);
  return 1;
}

// The mirror image of raising: being last already is a success, and tagging is left to
// move_down_exec.
int ED_object_modifier_lower(ReportList *reports, Object *ob, ModifierData *md)
{
  if (!md->next) {
    return 1;
  }
  // The same rule seen from the other side. For a stack of A, B, where A needs original data and B
  // is constructive, lowering A and raising B would give the same forbidden order, and both are
  // refused.
  if (needs_original(md) && !deform_only(md->next)) {
    report(reports, RPT_WARNING, "Cannot move beyond a non-deforming modifier.");
    return 0;
  }
  ModifierData *next = md->next;
  QVI_list_unlink(&ob->modifiers, md);
  QVI_list_insert_after(&ob->modifiers, next, md);
  return 1;
}

namespace
{

// Stores the modifier's result as a new shape key named after the modifier, leaving the mesh's own
// vertices in place. The caller must have checked that the type has a record, because mti is used
// here without a test.
int apply_shape(ReportList *reports, Scene *scene, Object *ob, ModifierData *md)
{
  const ModifierTypeRecord *mti = typeinfo(md->type);
  if (ob->type != OB_MESH) {
    report(reports, RPT_ERROR, "Cannot apply modifier for this object type");
    return 0;
  }
  if (mti->kind != MODIFIER_KIND_DEFORM_ONLY && mti->kind != MODIFIER_KIND_NONCONSTRUCTIVE) {
    report(reports, RPT_ERROR, "Only deforming modifiers can be applied to Shapes");
    return 0;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  QKE_mesh_partial_visibility_clear(ob, me);
  DerivedMesh *dm = QKE_mesh_derived_for_modifier(scene, ob, md);
  if (!dm) {
    report(reports, RPT_ERROR, "Modifier is disabled or returned error, skipping apply");
    return 0;
  }
  // A mesh without keys first gets a relative key whose "Basis" block holds the undeformed
  // positions. It has to be added before the modifier's block, so that the new shape has the
  // original form to be measured against.
  if (!me->key) {
    Key *key = QKE_key_create_for_id(&me->id);
    if (key) {
      me->key = key;
      key->type = KEY_RELATIVE;
      if (KeyBlock *basis = QKE_key_append_block(key, "Basis")) {
        QKE_key_block_fill_from_mesh(me, basis);
      }
    }
  }
  KeyBlock *kb = me->key ? QKE_key_append_block(me->key, md->name) : nullptr;
  // The copy writes one position for each derived vertex into a block filled for the mesh's
  // vertices, so the two counts must be equal. A mesh of 8 vertices with a result of 16 would
  // write past the end. The data pointer is read only after the fill has prepared the block.
  if (kb && dm->vertCount(dm) == me->totvert) {
    QKE_key_block_fill_from_mesh(me, kb);
    float(*positions)[3] = static_cast<float(*)[3]>(kb->data);
    dm->copyVertCos(dm, positions);
  }
  dm->release(dm);
  return 1;
}

// Writes the modifier's result into the object's own data. Meshes take a whole derived mesh, or a
// multires reshape; curves and surfaces take only moved control points. It returns 0 after a
// report, and commit then keeps the modifier in the stack.
int apply_data(ReportList *reports, Scene *scene, Object *ob, ModifierData *md)
{
  const ModifierTypeRecord *mti = typeinfo(md->type);
  // A modifier switched off for the viewport is refused, as is one whose own isDisabled test says
  // it cannot run. That callback is optional, so its pointer is checked first.
  if (!(md->mode & MOD_MODE_REALTIME) || (mti->isDisabled && mti->isDisabled(md, 0))) {
    report(reports, RPT_ERROR, "Modifier is disabled, skipping apply");
    return 0;
  }
  if (ob->type == OB_MESH) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    // This holds for deform-only modifiers too. On a mesh with shape keys, applying as a shape is
    // the route that remains, and it adds one more key block.
    if (me->key) {
      report(reports, RPT_ERROR, "Modifier cannot be applied to Mesh with Shape Keys");
      return 0;
    }
    QKE_mesh_partial_visibility_clear(ob, me);
    if (md->type == MODIFIER_TYPE_MULTIRES) {
      QKE_multires_force_update(ob);
    }
    // With multires on the object, a deform-only modifier is applied by reshaping the multires
    // data, and the function returns without writing a derived mesh to the base mesh. Old error
    // texts are cleared first, so a text found after a failure belongs to this reshape; if there
    // is none, the general message is reported.
    if (QKE_multires_modifier_of(ob) && mti->kind == MODIFIER_KIND_DEFORM_ONLY) {
      multires_errors_clear(ob);
      if (!QKE_multires_reshape_from_deform(ob, md)) {
        if (!multires_refused(reports, ob)) {
          report(reports, RPT_ERROR, "Modifier is returned error, skipping apply");
        }
        return 0;
      }
      return 1;
    }
    DerivedMesh *dm = QKE_mesh_derived_for_modifier(scene, ob, md);
    if (!dm) {
      report(reports, RPT_ERROR, "Modifier is returned error, skipping apply");
      return 0;
    }
    // The derived mesh belongs to this function, which releases it once its contents have been
    // written to the mesh.
    DM_write_to_mesh(dm, me);
    dm->release(dm);
    return 1;
  }
  if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
    // Only control point positions can be written back on this path, so a modifier that builds new
    // geometry has nowhere to put its result.
    if (mti->kind == MODIFIER_KIND_CONSTRUCTIVE) {
      report(reports, RPT_ERROR, "Cannot apply constructive modifiers on curve");
      return 0;
    }
    Curve *cu = static_cast<Curve *>(ob->data);
    report(reports, RPT_INFO,
           "Applied modifier only changed CV points, not tesselated/bevel vertices");
    int count = 0;
    // The positions are a temporary array owned by this function: deformVerts changes it in place,
    // the curve takes the values back, and then the array is freed.
    float(*positions)[3] = QKE_curve_vertex_cos_get(cu, &cu->nurb, &count);
    if (positions) {
      if (mti->deformVerts) {
        mti->deformVerts(md, ob, nullptr, positions, count, 0, 0);
      }
      QKE_curve_vertex_cos_apply(cu, &cu->nurb, positions);
      MEM_free_block(positions);
    }
    tag_data(ob);
    return 1;
  }
  report(reports, RPT_ERROR, "Cannot apply modifier for this object type");
  return 0;
}

} // namespace

// Makes the checks common to both ways of applying, runs the one that mode asks for, and takes the
// modifier out of the stack only if that succeeded. After a return of 1 md has been freed; after 0
// it is still in its place.
int ED_object_modifier_commit(ReportList *reports, Scene *scene, Object *ob, ModifierData *md,
                              int mode)
{
  if (scene && scene->obedit) {
    report(reports, RPT_ERROR, "Modifiers cannot be applied in editmode");
    return 0;
  }
  // The data may be used by several objects, and writing the result into it would change the
  // others as well, so it must have a single user.
  if (ob->data && static_cast<ID *>(ob->data)->us > 1) {
    report(reports, RPT_ERROR, "Modifiers cannot be applied to multi-user data");
    return 0;
  }
  // Both apply functions read the type record without testing it and rely on this check.
  if (!typeinfo(md->type)) {
    report(reports, RPT_ERROR, "Cannot apply modifier for this object type");
    return 0;
  }
  // This is a notice and not a refusal. Applying the second modifier of a stack A, B puts B's
  // result into the data while A stays in the stack, so A then works on data that B has already
  // changed, the reverse of the order before.
  if (md != ob->modifiers.first) {
    report(reports, RPT_INFO, "Applied modifier was not first, result may not be as expected.");
  }
  const int applied = mode == ED_MODIFIER_APPLY_SHAPE ? apply_shape(reports, scene, ob, md)
                                                   : apply_data(reports, scene, ob, md);
  if (!applied) {
    return 0;
  }
  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
  return 1;
}

// Builds a new mesh object from the cached particle paths, with a vertex for each path point and
// an edge between neighbouring points. It goes over the caches twice, once to count and once to
// fill, and both passes must skip the same paths, since the arrays are sized by the first.
// Unsuitable input returns 0 without a report. The source modifier stays on its object.
int ED_object_modifier_particles_to_mesh(ReportList *, Scene *scene, Object *ob,
                                         ModifierData *md)
{
  if (md->type != MODIFIER_TYPE_PARTICLE_SYSTEM || (ob->mode & OB_MODE_PARTICLE_EDIT)) {
    return 0;
  }
  ParticleSystem *psys = reinterpret_cast<ParticleSystemModifierData *>(md)->psys;
  if (!psys || !psys->part || psys->part->ren_as != 6 || !psys->pathcache) {
    return 0;
  }
  // Parent paths are left out when child paths are cached and the draw bit 0x100 is clear. With
  // 100 cached children and the bit clear, only the children are converted; with the bit set, or
  // with no children, the parents are included.
  const bool parents =
      !(psys->totchildcache && psys->childcache && !(psys->part->draw & 0x100));
  int verts = 0, edges = 0;
  auto count_paths = [&](ParticleCacheKey **cache, int total) {
    for (int i = 0; cache && i < total; i++) {
      // A path with steps = n has n + 1 points, so steps = 4 adds 5 vertices and 4 edges, and
      // steps = 0 adds a single vertex without an edge. A missing path becomes -1 and adds
      // nothing.
      const int steps = cache[i] ? cache[i]->steps : -1;
      if (steps >= 0) {
        verts += steps + 1;
        edges += steps;
      }
    }
  };
  if (parents) {
    count_paths(psys->pathcache, psys->totcached);
  }
  count_paths(psys->childcache, psys->totchildcache);
  // Tested before the object is made, so that a system without usable paths does not leave an
  // empty mesh object in the scene.
  if (verts == 0) {
    return 0;
  }
  Object *made = QKE_object_add_of_type(scene, OB_MESH);
  if (!made || !made->data) {
    return 0;
  }
  Mesh *me = static_cast<Mesh *>(made->data);
  me->totvert = verts;
  me->totedge = edges;
  me->mvert = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, verts));
  me->medge = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, edges));
  me->mface = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 0));
  MVert *mv = me->mvert;
  MEdge *med = me->medge;
  int index = 0;
  // The vertex and edge cursors and the running index are captured by reference and carry on from
  // the parent call to the child call, so the child vertices are numbered after the parent ones.
  auto fill_paths = [&](ParticleCacheKey **cache, int total) {
    for (int i = 0; cache && i < total; i++) {
      ParticleCacheKey *key = cache[i];
      if (!key || key->steps < 0) {
        continue;
      }
      for (int k = 0; k <= key->steps; k++, mv++, index++) {
        std::memcpy(mv->co, key[k].co, sizeof(mv->co));
        // The first point of a path makes no edge, which keeps separate paths unconnected. If the
        // first path has 5 points, it uses vertices 0 to 4; the second starts at index 5, and its
        // first edge joins 5 and 6.
        if (k == 0) {
          mv->flag |= 1;
        }
        else {
          med->v1 = unsigned(index - 1);
          med->v2 = unsigned(index);
          med->flag = 0xA2;
          med++;
        }
      }
    }
  };
  if (parents) {
    fill_paths(psys->pathcache, psys->totcached);
  }
  fill_paths(psys->childcache, psys->totchildcache);
  sort_scene(scene);
  return 1;
}

// Places the copy directly below the original. Returns 0 if no modifier of that type could be
// created. Tagging is left to copy_exec.
int ED_object_modifier_duplicate(ReportList *, Object *ob, ModifierData *md)
{
  ModifierData *copy = QKE_modifier_create(md->type);
  if (!copy) {
    return 0;
  }
  QKE_modifier_copy_settings(md, copy);
  // The mode and the name are carried over here, separately from the type's settings. The name is
  // then a duplicate until the call below, made once the copy is in the stack, gives it one of its
  // own.
  copy->mode = md->mode;
  std::memcpy(copy->name, md->name, sizeof(copy->name));
  QVI_list_insert_after(&ob->modifiers, md, copy);
  QKE_modifier_make_name_unique(&ob->modifiers, copy);
  return 1;
}

// Builds the path that the file selector suggests for external displacements. A mesh named
// "Head/Left" gives "//Head_Left.btx". A null name is treated as empty, and a name longer than 63
// bytes is cut to fit the local buffer.
void ED_object_multires_external_path(const char *name, char *r_path, int size)
{
  char safe[64];
  QVI_str_copy_bounded(safe, name ? name : "", sizeof(safe));
  /* The name is the user's: a separator in it would point the file outside the folder. */
  QVI_str_replace_char(safe, '/', '_');
  QVI_str_replace_char(safe, '\\', '_');
  QVI_str_format_bounded(r_path, size_t(size), "//%s.btx", safe);
}

/* ---- Operators ---- */

namespace
{

// The values are passed on as modifier type numbers, to typeinfo() and to
// ED_object_modifier_create(), so they must agree with the MODIFIER_TYPE constants. Entries with
// an empty identifier are group headings, and the entry with a null identifier ends the table.
const EnumPropertyItem modifier_type_items[] = {
    {0, "", 0, "Generate", ""},
    {12, "ARRAY", ICON_MOD_ARRAY, "Array", ""},
    {24, "BEVEL", ICON_MOD_BEVEL, "Bevel", ""},
    {11, "BOOLEAN", ICON_MOD_BOOLEAN, "Boolean", ""},
    {4, "BUILD", ICON_MOD_BUILD, "Build", ""},
    {6, "DECIMATE", ICON_MOD_DECIM, "Decimate", ""},
    {13, "EDGE_SPLIT", ICON_MOD_EDGESPLIT, "Edge Split", ""},
    {27, "MASK", ICON_MOD_MASK, "Mask", ""},
    {5, "MIRROR", ICON_MOD_MIRROR, "Mirror", ""},
    {29, "MULTIRES", ICON_MOD_MULTIRES, "Multiresolution", ""},
    {34, "SCREW", ICON_MOD_SCREW, "Screw", ""},
    {33, "SOLIDIFY", ICON_MOD_SOLIDIFY, "Solidify", ""},
    {1, "SUBSURF", ICON_MOD_SUBSURF, "Subdivision Surface", ""},
    {15, "UV_PROJECT", ICON_MOD_UVPROJECT, "UV Project", ""},
    {0, "", 0, "Deform", ""},
    {8, "ARMATURE", ICON_MOD_ARMATURE, "Armature", ""},
    {17, "CAST", ICON_MOD_CAST, "Cast", ""},
    {3, "CURVE", ICON_MOD_CURVE, "Curve", ""},
    {14, "DISPLACE", ICON_MOD_DISPLACE, "Displace", ""},
    {9, "HOOK", ICON_HOOK, "Hook", ""},
    {2, "LATTICE", ICON_MOD_LATTICE, "Lattice", ""},
    {18, "MESH_DEFORM", ICON_MOD_MESHDEFORM, "Mesh Deform", ""},
    {25, "SHRINKWRAP", ICON_MOD_SHRINKWRAP, "Shrinkwrap", ""},
    {28, "SIMPLE_DEFORM", ICON_MOD_SIMPLEDEFORM, "Simple Deform", ""},
    {16, "SMOOTH", ICON_MOD_SMOOTH, "Smooth", ""},
    {7, "WAVE", ICON_MOD_WAVE, "Wave", ""},
    {0, "", 0, "Simulate", ""},
    {22, "CLOTH", ICON_MOD_CLOTH, "Cloth", ""},
    {23, "COLLISION", ICON_MOD_PHYSICS, "Collision", ""},
    {21, "EXPLODE", ICON_MOD_EXPLODE, "Explode", ""},
    {26, "FLUID_SIMULATION", ICON_MOD_FLUIDSIM, "Fluid Simulation", ""},
    {20, "PARTICLE_INSTANCE", ICON_MOD_PARTICLES, "Particle Instance", ""},
    {19, "PARTICLE_SYSTEM", ICON_MOD_PARTICLES, "Particle System", ""},
    {31, "SMOKE", ICON_MOD_SMOKE, "Smoke", ""},
    {10, "SOFT_BODY", ICON_MOD_SOFT, "Soft Body", ""},
    {30, "SURFACE", ICON_MOD_PHYSICS, "Surface", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

Object *operator_object(bContext *C, const char *struct_name)
{
  bool linked = false;
  return object_data_context_owner(C, "modifier", struct_name, &linked);
}

// Narrows the type menu to what the object can take. Without a context or an object it hands out
// the static table with free set to 0, because that table must not be freed; otherwise it builds a
// new list and sets free to 1.
EnumPropertyItem *add_type_items(bContext *C, PointerRNA *, int *free)
{
  Object *ob = C ? operator_object(C, "Modifier") : nullptr;
  if (!ob) {
    *free = 0;
    return const_cast<EnumPropertyItem *>(modifier_type_items);
  }
  EnumPropertyItem *items = nullptr;
  int count = 0;
  for (const EnumPropertyItem *item = modifier_type_items; item->identifier; item++) {
    // Headings skip the tests and are copied as they are, so a group's title stays even when none
    // of its types fit the object.
    if (item->identifier[0]) {
      const ModifierTypeRecord *mti = typeinfo(item->value);
      if (!mti || (mti->flags & MOD_TYPE_NO_USER_ADD)) {
        continue;
      }
      // A type that accepts points is offered for any object here, one that only accepts meshes
      // just for mesh objects. On a curve, a type with the mesh flag alone is therefore left out.
      if (!(mti->flags & MOD_TYPE_ACCEPTS_POINTS) &&
          !(ob->type == OB_MESH && (mti->flags & MOD_TYPE_ACCEPTS_MESH))) {
        continue;
      }
    }
    RNA_enum_item_append(&items, &count, item);
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

bool add_poll(bContext *C)
{
  Object *ob = operator_object(C, "Modifier");
  return ob && !ob->id.lib;
}

int add_exec(bContext *C, wmOperator *op)
{
  Object *ob = operator_object(C, "Modifier");
  if (!ED_object_modifier_create(op->reports, CTX_get_scene(C), ob, nullptr,
                                 RNA_enum_get(op->ptr, "type"))) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTE_MODIFIER, ob);
  return OPERATOR_FINISHED;
}

// Editing needs an object that is not linked from a library. The struct name narrows the context:
// if the "modifier" member there is of another type, no object comes back and the command is
// unavailable.
bool poll_of(bContext *C, const char *struct_name)
{
  bool linked = false;
  Object *ob = object_data_context_owner(C, "modifier", struct_name, &linked);
  return ob && !ob->id.lib && !linked;
}

bool modifier_poll(bContext *C)
{
  return poll_of(C, "Modifier");
}
bool multires_poll(bContext *C)
{
  return poll_of(C, "MultiresModifier");
}
bool meshdeform_poll(bContext *C)
{
  return poll_of(C, "MeshDeformModifier");
}
bool explode_poll(bContext *C)
{
  return poll_of(C, "ExplodeModifier");
}

// When started from the interface, takes the modifier from the context and stores its name in the
// operator's property, because the exec functions look only at the name. A name already set by the
// caller wins. With neither, the operator is cancelled.
int edit_invoke_then(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!RNA_property_was_set(op->ptr, "modifier")) {
    auto *md = static_cast<ModifierData *>(CTX_get_pointer(C, "modifier").data);
    if (!md) {
      return OPERATOR_CANCELLED;
    }
    RNA_string_set(op->ptr, "modifier", md->name);
  }
  return op->type->on_exec(C, op);
}

/* The operator's object and its modifier named "modifier" (of type, when not 0). */
ModifierData *edit_modifier(bContext *C, wmOperator *op, int type, Object **r_ob)
{
  *r_ob = operator_object(C, "Modifier");
  if (!*r_ob) {
    return nullptr;
  }
  // The buffer has the same size as the limit of 32 given to the "modifier" property in
  // edit_properties(), and the two must be changed together.
  char name[32];
  RNA_string_get(op->ptr, "modifier", name);
  ModifierData *md = QKE_modifier_find_by_name(*r_ob, name);
  // The type test is what makes the callers' casts to a specific modifier struct valid. They pass
  // the type they cast to, and a modifier of another type with the right name comes back as null.
  return md && (type == 0 || md->type == type) ? md : nullptr;
}

void edit_properties(wmOperatorType *ot)
{
  RNA_def_string_prop(ot->props_struct, "modifier", "", 32, "Modifier",
                      "Name of the modifier to edit");
}

// The common registration step. With with_name set, the operator also gets the "modifier" property
// and the invoke function that fills it. Operators with an invoke function of their own pass false
// and set it after this call.
void define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
            bool (*poll)(bContext *), int (*exec)(bContext *, wmOperator *), bool with_name)
{
  object_data_operator_define(ot, name, idname, tip, poll, exec);
  if (with_name) {
    ot->on_invoke = edit_invoke_then;
    edit_properties(ot);
  }
}

int finish(bContext *C, Object *ob, bool tag)
{
  if (tag) {
    tag_data(ob);
  }
  WM_notifier_add(C, NOTE_MODIFIER, ob);
  return OPERATOR_FINISHED;
}

int remove_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  ModifierData *md = edit_modifier(C, op, 0, &ob);
  if (!md || !ED_object_modifier_delete(op->reports, CTX_get_scene(C), ob, md)) {
    return OPERATOR_CANCELLED;
  }
  // The delete function has already tagged the object, so only the notifier is sent. From here on
  // md points to freed memory and is not used.
  return finish(C, ob, false);
}

int move_up_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  ModifierData *md = edit_modifier(C, op, 0, &ob);
  if (!md || !ED_object_modifier_raise(op->reports, ob, md)) {
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

int move_down_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  ModifierData *md = edit_modifier(C, op, 0, &ob);
  if (!md || !ED_object_modifier_lower(op->reports, ob, md)) {
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

int apply_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  ModifierData *md = edit_modifier(C, op, 0, &ob);
  // On success the modifier has been freed, so only the object is used afterwards. finish() tags
  // it, which the mesh paths of commit leave undone.
  if (!md || !ED_object_modifier_commit(op->reports, CTX_get_scene(C), ob, md,
                                        RNA_enum_get(op->ptr, "apply_as"))) {
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

int convert_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  ModifierData *md = edit_modifier(C, op, 0, &ob);
  if (!md || !ED_object_modifier_particles_to_mesh(op->reports, CTX_get_scene(C), ob, md)) {
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

int copy_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  ModifierData *md = edit_modifier(C, op, 0, &ob);
  if (!md || !ED_object_modifier_duplicate(op->reports, ob, md)) {
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

int multires_delete_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  auto *mmd = reinterpret_cast<MultiresModifierData *>(
      edit_modifier(C, op, MODIFIER_TYPE_MULTIRES, &ob));
  if (!mmd) {
    return OPERATOR_CANCELLED;
  }
  // The clearing, the operation and the test form one sequence. The operation's result is not
  // looked at, so an old text left in place would be taken for a new refusal.
  multires_errors_clear(ob);
  QKE_multires_delete_higher_levels(mmd, ob, 1);
  if (multires_refused(op->reports, ob)) {
    /* The object's results were dropped all the same. */
    finish(C, ob, true);
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, false);
}

int multires_subdivide_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  auto *mmd = reinterpret_cast<MultiresModifierData *>(
      edit_modifier(C, op, MODIFIER_TYPE_MULTIRES, &ob));
  if (!mmd) {
    return OPERATOR_CANCELLED;
  }
  multires_errors_clear(ob);
  QKE_multires_subdivide(mmd, ob, 0, mmd->simple);
  if (multires_refused(op->reports, ob)) {
    // Called for its tag and notifier alone: the object is evaluated and drawn again even though
    // the operator reports itself as cancelled.
    finish(C, ob, true);
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

int multires_reshape_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  auto *mmd = reinterpret_cast<MultiresModifierData *>(
      edit_modifier(C, op, MODIFIER_TYPE_MULTIRES, &ob));
  if (!mmd) {
    return OPERATOR_CANCELLED;
  }
  // The source shape is the first selected editable mesh object other than the one being reshaped.
  // With more than two meshes selected, the order of the context's list decides which one is used.
  Object *other = nullptr;
  ListBase list = {};
  CTX_get_selected_editable_objects(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    auto *candidate = static_cast<Object *>(item->ptr.data);
    if (candidate && candidate->type == OB_MESH && candidate != ob) {
      other = candidate;
      break;
    }
  }
  // Frees the list's links and not the objects they refer to, so "other" stays valid. It comes
  // before the test below so that both ways out leave no list behind.
  QVI_list_free_links(&list);
  if (!other) {
    report(op->reports, RPT_ERROR, "Second selected mesh object require to copy shape from.");
    return OPERATOR_CANCELLED;
  }
  multires_errors_clear(ob);
  if (!QKE_multires_reshape_from_object(ob, other)) {
    // A refusal by multires has its own text and is reported in its place; the message about
    // vertex counts is used only when no such text was left.
    if (!multires_refused(op->reports, ob)) {
      report(op->reports, RPT_ERROR, "Objects do not have the same number of vertices.");
    }
    return OPERATOR_CANCELLED;
  }
  return finish(C, ob, true);
}

// Returns null unless the operator's name leads to a multires modifier on a mesh object.
Mesh *multires_mesh(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  if (!edit_modifier(C, op, MODIFIER_TYPE_MULTIRES, &ob) || ob->type != OB_MESH) {
    return nullptr;
  }
  return static_cast<Mesh *>(ob->data);
}

int save_external_exec(bContext *C, wmOperator *op)
{
  Mesh *me = multires_mesh(C, op);
  // After the file selector, the context may no longer lead to the modifier. The mesh that the
  // invoke function stored in customdata is then used instead.
  if (!me && op->customdata) {
    me = static_cast<Mesh *>(op->customdata);
  }
  // Displacements that are already external are not saved to a second place; they have to be
  // packed first.
  if (!me || CustomData_external_is_set(&me->fdata, CDMDisps)) {
    return OPERATOR_CANCELLED;
  }
  char path[240];
  RNA_string_get(op->ptr, "path", path);
  // The layer must be tied to the file path before the save, because the save call itself is given
  // no path.
  CustomData_external_attach(&me->fdata, &me->id, CDMDisps, me->totface, path);
  CustomData_external_save(&me->fdata, &me->id, CD_MASK_MESH | CD_MASK_OF(CDMDisps), me->totface,
                           0);
  return OPERATOR_FINISHED;
}

// Opens the file selector unless a path was given, in which case it saves at once. The checks on
// the mesh are made here as well as in exec, so the selector does not open for a mesh that could
// not be saved.
int save_external_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!RNA_property_was_set(op->ptr, "modifier")) {
    if (auto *md = static_cast<ModifierData *>(CTX_get_pointer(C, "modifier").data)) {
      RNA_string_set(op->ptr, "modifier", md->name);
    }
  }
  Mesh *me = multires_mesh(C, op);
  if (!me || CustomData_external_is_set(&me->fdata, CDMDisps)) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_property_was_set(op->ptr, "path")) {
    return save_external_exec(C, op);
  }
  // Everything exec needs is set before the selector opens: the mesh in customdata and a suggested
  // path made from the mesh's name without its first two characters.
  op->customdata = me;
  char path[240];
  ED_object_multires_external_path(me->id.name + 2, path, sizeof(path));
  RNA_string_set(op->ptr, "path", path);
  WM_event_add_fileselect(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Works on the object's mesh and does not look up a modifier by name, which is why this operator
// is registered without the "modifier" property.
int pack_external_exec(bContext *C, wmOperator *)
{
  Object *ob = operator_object(C, "Modifier");
  if (!ob || ob->type != OB_MESH) {
    return OPERATOR_CANCELLED;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (!CustomData_external_is_set(&me->fdata, CDMDisps)) {
    return OPERATOR_CANCELLED;
  }
  CustomData_external_detach(&me->fdata, &me->id, CDMDisps, me->totface);
  return OPERATOR_FINISHED;
}

// Returns the modifier to its unbound state. The pointers are cleared along with the memory, since
// a set bindcagecos is what marks the modifier as bound, and the counts are zeroed because the
// arrays they describe are gone.
void meshdeform_unbind(MeshDeformModifierData *mmd)
{
  for (void **block : {reinterpret_cast<void **>(&mmd->bindweights),
                       reinterpret_cast<void **>(&mmd->bindcagecos),
                       reinterpret_cast<void **>(&mmd->dyngrid),
                       reinterpret_cast<void **>(&mmd->dyninfluences),
                       reinterpret_cast<void **>(&mmd->dynverts)}) {
    if (*block) {
      MEM_free_block(*block);
      *block = nullptr;
    }
  }
  mmd->totvert = mmd->totcagevert = mmd->totinfluence = 0;
}

// Works as a switch: a bound modifier is unbound and the command ends there, while an unbound one
// is bound by running an evaluation of the object.
int meshdeform_bind_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  auto *mmd = reinterpret_cast<MeshDeformModifierData *>(
      edit_modifier(C, op, MODIFIER_TYPE_MESHDEFORM, &ob));
  if (!mmd) {
    return OPERATOR_CANCELLED;
  }
  if (mmd->bindcagecos) {
    meshdeform_unbind(mmd);
    return finish(C, ob, true);
  }
  Scene *scene = CTX_get_scene(C);
  // The modifier is given the bind function and switched on for the viewport, because one that is
  // switched off would be passed over by the evaluation. The full mode is saved first, so a
  // modifier the user had hidden is hidden again afterwards.
  const int mode = mmd->modifier.mode;
  mmd->bindfunc = meshdeform_cage_bind;
  mmd->modifier.mode |= MOD_MODE_REALTIME;
  if (ob->type == OB_MESH) {
    // The evaluation is run for its effect on the modifier, so the derived mesh it returns is
    // released at once. The other object types have their own evaluation calls.
    if (DerivedMesh *dm = QKE_mesh_view_derived(scene, ob, 0)) {
      dm->release(dm);
    }
  }
  else if (ob->type == OB_LATTICE) {
    QKE_lattice_eval_modifiers(scene, ob);
  }
  else if (ob->type == OB_META) {
    QKE_mball_build_displist(scene, ob);
  }
  else if (ob->type == OB_CURVE || ob->type == OB_SURFACE || ob->type == OB_TEXT) {
    QKE_curve_build_displists(scene, ob, 0);
  }
  // The bind function is set only for this one evaluation; if it stayed, later evaluations would
  // find it as well.
  mmd->bindfunc = nullptr;
  mmd->modifier.mode = mode;
  return OPERATOR_FINISHED;
}

int explode_refresh_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  auto *emd = reinterpret_cast<ExplodeModifierData *>(
      edit_modifier(C, op, MODIFIER_TYPE_EXPLODE, &ob));
  if (!emd) {
    return OPERATOR_CANCELLED;
  }
  // Only marks the modifier; nothing is computed here. The tag set by finish() brings on the
  // evaluation that can act on the mark.
  emd->flag |= 1;
  return finish(C, ob, true);
}

} // namespace

// Finds the object a command should work on, in three steps. A context member of the wanted type
// gives its owner; a member of another type gives null, so that the command does not fall back on
// an unrelated object; no member at all gives the context's object. With "ExplodeModifier" wanted
// and a Bevel modifier in the context, the result is null.
Object *object_data_context_owner(bContext *C, const char *member, const char *struct_name,
                                  bool *r_member_linked)
{
  *r_member_linked = false;
  /* Until the data-access layer describes the type, any member of that name is taken. */
  StructRNA *type = RNA_struct_find(struct_name);
  PointerRNA ptr = type ? CTX_get_pointer_of_type(C, member, type) : CTX_get_pointer(C, member);
  if (ptr.data) {
    *r_member_linked = ptr.owner_id && ptr.owner_id->lib;
    // The owner is taken to be an object without a check, so the member must be one that objects
    // own. The cast also relies on the id being the first part of Object.
    return reinterpret_cast<Object *>(ptr.owner_id);
  }
  if (CTX_get_pointer(C, member).data) {
    return nullptr; /* a member of another type */
  }
  return ED_object_context_object(C);
}

void OBJECT_OT_modifier_add(wmOperatorType *ot)
{
  define(ot, "Add Modifier", "OBJECT_OT_modifier_add", "Add a modifier to the active object",
         add_poll, add_exec, false);
  // Set after define(), which was told not to install its own invoke function. The menu it opens
  // shows the property stored in menu_prop, with the items filtered by add_type_items(). The
  // default value 1 is the table's "SUBSURF" entry.
  ot->on_invoke = WM_menu_invoke;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "type", modifier_type_items, 1, "Type", "");
  RNA_def_enum_item_callback(prop, add_type_items);
  ot->menu_prop = prop;
}

void OBJECT_OT_modifier_remove(wmOperatorType *ot)
{
  define(ot, "Remove Modifier", "OBJECT_OT_modifier_remove",
         "Remove a modifier from the active object", modifier_poll, remove_exec, true);
}

void OBJECT_OT_modifier_move_up(wmOperatorType *ot)
{
  define(ot, "Move Up Modifier", "OBJECT_OT_modifier_move_up", "Move modifier up in the stack",
         modifier_poll, move_up_exec, true);
}

void OBJECT_OT_modifier_move_down(wmOperatorType *ot)
{
  define(ot, "Move Down Modifier", "OBJECT_OT_modifier_move_down",
         "Move modifier down in the stack", modifier_poll, move_down_exec, true);
}

void OBJECT_OT_modifier_apply(wmOperatorType *ot)
{
  // Static, so that the table outlives this registration call. The values are handed unchanged to
  // ED_object_modifier_commit() as its mode.
  static const EnumPropertyItem apply_as[] = {
      {ED_MODIFIER_APPLY_DATA, "DATA", 0, "Object Data", "Apply modifier to the object's data"},
      {ED_MODIFIER_APPLY_SHAPE, "SHAPE", 0, "New Shape",
       "Apply deform-only modifier to a new shape on this object"},
      {0, nullptr, 0, nullptr, nullptr}};
  define(ot, "Apply Modifier", "OBJECT_OT_modifier_apply",
         "Apply modifier and remove from the stack", modifier_poll, apply_exec, true);
  RNA_def_enum(ot->props_struct, "apply_as", apply_as, ED_MODIFIER_APPLY_DATA, "Apply as",
               "How to apply the modifier to the geometry");
}

void OBJECT_OT_modifier_convert(wmOperatorType *ot)
{
  define(ot, "Convert Modifier", "OBJECT_OT_modifier_convert", "Convert particles to a mesh object",
         modifier_poll, convert_exec, true);
}

void OBJECT_OT_modifier_copy(wmOperatorType *ot)
{
  define(ot, "Copy Modifier", "OBJECT_OT_modifier_copy",
         "Duplicate modifier at the same position in the stack", modifier_poll, copy_exec, true);
}

void OBJECT_OT_multires_higher_levels_delete(wmOperatorType *ot)
{
  define(ot, "Delete Higher Levels", "OBJECT_OT_multires_higher_levels_delete", nullptr,
         multires_poll, multires_delete_exec, true);
}

void OBJECT_OT_multires_subdivide(wmOperatorType *ot)
{
  define(ot, "Multires Subdivide", "OBJECT_OT_multires_subdivide",
         "Add a new level of subdivision", multires_poll, multires_subdivide_exec, true);
}

void OBJECT_OT_multires_reshape(wmOperatorType *ot)
{
  define(ot, "Multires Reshape", "OBJECT_OT_multires_reshape",
         "Copy vertex coordinates from other object", multires_poll, multires_reshape_exec, true);
}

void OBJECT_OT_multires_save_external(wmOperatorType *ot)
{
  define(ot, "Multires Save External", "OBJECT_OT_multires_save_external",
         "Save displacements to an external file", multires_poll, save_external_exec, false);
  // This invoke function fills in the modifier name itself and can also open the file selector, so
  // define() is called without the name option and the "modifier" property is added separately
  // below.
  ot->on_invoke = save_external_invoke;
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_BTX, 9, true);
  edit_properties(ot);
}

void OBJECT_OT_multires_pack_external(wmOperatorType *ot)
{
  define(ot, "Multires Pack External", "OBJECT_OT_multires_pack_external",
         "Pack displacements from an external file", multires_poll, pack_external_exec, false);
}

void OBJECT_OT_meshdeform_bind(wmOperatorType *ot)
{
  define(ot, "Mesh Deform Bind", "OBJECT_OT_meshdeform_bind",
         "Bind mesh to cage in mesh deform modifier", meshdeform_poll, meshdeform_bind_exec, true);
}

void OBJECT_OT_explode_refresh(wmOperatorType *ot)
{
  define(ot, "Explode Refresh", "OBJECT_OT_explode_refresh", "Refresh data in the Explode modifier",
         explode_poll, explode_refresh_exec, true);
}
