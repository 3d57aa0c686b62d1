/* Start-up registration of meshes with the core kernel: the type dispatch, the object hooks for
 * mesh data, the material slots of meshes and the shape-key owner hooks. */
#include "QKE_mesh.h"
#include "HOOK_registry.h"
#include "QVI_math_vector.h"
#include "QVI_editmesh_types.h"

#include "QKE_DerivedMesh.h"
#include "QKE_key.h"

#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_material_hooks.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "key_intern.h"
#include "key_types.h"
#include "object_types.h"

// Connects the mesh functions to the kernel's tables of function pointers, so that code knowing
// only an ID or an Object can work on meshes. The small adapters turn the generic ID into a Mesh,
// which relies on the ID lying at the start of the struct, and pass the call on.
// QKE_mesh_register_types fills the tables and has to run before the kernel calls through them.
// The texture-space slot is chained to its earlier holder, while the edit-mesh adapters share one
// lookup that gives null for other data.
static Mesh *as_mesh(ID *id)
{
  return reinterpret_cast<Mesh *>(id);
}

/* ---- Type dispatch ---- */

static void mesh_free_id(ID *id)
{
  QKE_mesh_free_data(as_mesh(id));
}

static ID *mesh_copy_id(ID *id)
{
  Mesh *copy = QKE_mesh_duplicate(as_mesh(id));
  // A failed duplicate is passed on as null instead of as the address of a member of a null mesh.
  return copy ? &copy->id : nullptr;
}

static void mesh_make_local_id(ID *id)
{
  QKE_mesh_make_local(as_mesh(id));
}

static ID *mesh_shape_key_id(ID *id)
{
  Key *key = as_mesh(id)->key;
  return key ? &key->id : nullptr;
}

/* ---- Object hooks ---- */

static ID *mesh_create_id(const char *name)
{
  Mesh *me = QKE_mesh_create(name);
  return me ? &me->id : nullptr;
}

static void mesh_unlink_id(ID *id)
{
  QKE_mesh_unlink(as_mesh(id));
}

static void derived_mesh_release_fully(DerivedMesh *dm)
{
  // The flag is set before the call, since dm may no longer exist once release returns.
  dm->freeOnRelease = 1;
  dm->release(dm);
}

/* The texture-space slot is shared with curves and metaballs: another kind of data goes to the
 * function that held the slot before. */
static int (*previous_texture_space)(ID *data, short **texflag, float **loc, float **size,
                                     float **rot) = nullptr;

static int mesh_texture_space(ID *data, short **r_texflag, float **r_loc, float **r_size,
                              float **r_rot)
{
  // Returns 1 when the data was handled and 0 when neither this function nor an earlier holder of
  // the slot takes it.
  if (!data || QKE_id_code(data) != ID_ME) {
    return previous_texture_space ? previous_texture_space(data, r_texflag, r_loc, r_size, r_rot)
                                  : 0;
  }
  Mesh *me = as_mesh(data);
  // The texture space is brought up to date first, because the caller receives pointers into the
  // mesh rather than copies and may read or write through them.
  if (!me->bb) {
    QKE_mesh_texture_space_auto(me);
  }
  if (r_texflag) {
    *r_texflag = &me->texflag;
  }
  if (r_loc) {
    *r_loc = me->loc;
  }
  if (r_size) {
    *r_size = me->size;
  }
  if (r_rot) {
    *r_rot = me->rot;
  }
  return 1;
}

static void derived_mesh_vertices(DerivedMesh *dm, QKE_ParentPointFn fn, void *user)
{
  const int count = dm->vertCount(dm);
  const MVert *verts = static_cast<const MVert *>(dm->vertLayerArray(dm, CDMVert));
  const int *origindex = static_cast<const int *>(dm->vertLayerArray(dm, CDOrigIndex));
  if (!verts) {
    return;
  }
  for (int i = 0; i < count; i++) {
    // With an original-index layer the callback gets the original vertex number in place of the
    // position in the derived mesh.
    fn(user, origindex ? origindex[i] : i, verts[i].co);
  }
}

static EditMesh *mesh_edit_data(ID *mesh)
{
  // The type is checked before the cast, so a curve's ID, for example, gives null.
  return (mesh && QKE_id_code(mesh) == ID_ME) ? as_mesh(mesh)->edit_mesh : nullptr;
}

/* ---- The edit mesh, for parents and shape keys ---- */

static int mesh_edit_vertices(Object *ob, QKE_ParentPointFn fn, void *user)
{
  const EditMesh *em = ob && ob->data ? mesh_edit_data(static_cast<ID *>(ob->data)) : nullptr;
  // 0 tells the caller that there is no edit mesh; an edit mesh without vertices still returns 1.
  if (!em) {
    return 0;
  }
  for (const EditMeshVert *eve = static_cast<const EditMeshVert *>(em->verts.first); eve;
       eve = eve->next) {
    // Passes on the vertex's stored key_index, not its place in the list.
    fn(user, eve->key_index, eve->co);
  }
  return 1;
}

int mesh_key_edit_vertex_count(ID *mesh)
{
  const EditMesh *em = mesh_edit_data(mesh);
  // -1 means no edit mesh, which keeps it apart from an edit mesh with 0 vertices.
  return em ? em->totvert : -1;
}

int mesh_key_edit_vertices(ID *mesh, float (*r_positions)[3], void **r_blocks, int count)
{
  const EditMesh *em = mesh_edit_data(mesh);
  int written = 0;
  // Stops at the shorter of the list and count, so the output arrays need room for count entries.
  // Either array may be null, and the return value tells how many entries were filled.
  for (const EditMeshVert *eve = em ? static_cast<const EditMeshVert *>(em->verts.first) : nullptr;
       eve && written < count; eve = eve->next, written++) {
    if (r_positions) {
      QVI_v3_copy(r_positions[written], eve->co);
    }
    if (r_blocks) {
      // Hands out the vertex's own data pointer, not a copy, so the block stays with the edit
      // mesh.
      r_blocks[written] = eve->data;
    }
  }
  return written;
}

CustomData *mesh_key_edit_vertex_data(ID *mesh)
{
  EditMesh *em = mesh_edit_data(mesh);
  return em ? &em->vdata : nullptr;
}

/* ---- Material slots ---- */

static Material ***mesh_material_array(ID *data)
{
  // The address of the field is returned, so the caller can replace the array itself; the same
  // goes for the count below.
  return &as_mesh(data)->mat;
}

static short *mesh_material_count(ID *data)
{
  return &as_mesh(data)->totcol;
}

static void mesh_material_index_removed(ID *data, int index, int /*object_type*/)
{
  QKE_mesh_material_index_remove(as_mesh(data), index);
}

/* ---- Shape-key owner ---- */

MVert *mesh_key_vertices(ID *mesh, int *r_count)
{
  Mesh *me = as_mesh(mesh);
  *r_count = me->mvert ? me->totvert : 0;
  return me->mvert;
}

MDeformVert *mesh_key_deform_vertices(ID *mesh)
{
  return as_mesh(mesh)->dvert;
}

void QKE_mesh_register_types(void)
{
  // A type without an entry in the table is skipped, here and for the materials below.
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_ME)) {
    ops->free = mesh_free_id;
    ops->copy = mesh_copy_id;
    ops->make_local = mesh_make_local_id;
    ops->shape_key = mesh_shape_key_id;
  }

  QKE_ObjectHooks &hooks = QKE_object_hooks;
  HOOK_SET(hooks, mesh_create, mesh_create_id);
  HOOK_SET(hooks, mesh_unlink_data, mesh_unlink_id);
  HOOK_SET(hooks, mesh_bound_box, QKE_object_bound_box);
  HOOK_SET(hooks, derivedmesh_release, derived_mesh_release_fully);
  // Without this test a second registration would store mesh_texture_space as its own predecessor,
  // and a request for other data would then call itself without end. The old holder has to be
  // saved before the slot is replaced.
  if (hooks.obdata_texture_space != mesh_texture_space) {
    previous_texture_space = hooks.obdata_texture_space;
    HOOK_REPLACE(QKE_object_hooks, obdata_texture_space, mesh_texture_space);
  }

  HOOK_SET(QKE_object_eval_hooks, derived_mesh_vertices, derived_mesh_vertices);
  HOOK_SET(QKE_object_eval_hooks, mesh_edit_data, mesh_edit_data);

  if (QKE_MaterialDataType *type = QKE_material_data_type(ID_ME)) {
    HOOK_SET(*type, material_array, mesh_material_array);
    HOOK_SET(*type, material_count, mesh_material_count);
    HOOK_SET(*type, material_index_removed, mesh_material_index_removed);
  }

  HOOK_SET(QKE_object_eval_hooks, mesh_edit_vertices, mesh_edit_vertices);
}
