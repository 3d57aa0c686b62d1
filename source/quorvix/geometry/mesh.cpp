/*
 * Manages the life of mesh datablocks: creation, copying, unlinking, freeing, making local and
 * assignment to objects, plus small edits of face material numbers and smooth flags. The layer
 * sets vdata, edata and fdata hold the element arrays, while mvert, medge, mface and their like
 * are cached views into them that must be refreshed after the sets change. Freeing first unlinks,
 * which gives back users held on other datablocks, and then releases the mesh's own memory. While
 * a partial-visibility record exists, the array lengths come from it and not from the mesh.
 */
#include "QKE_mesh.h"
#include "QKE_multires.h"
#include "HOOK_registry.h"

#include "QKE_customdata.h"
#include "QKE_key.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_object_bounds.h"
#include "QKE_scene.h"
#include "image_types.h"
#include "key_types.h"
#include "material_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"

#include <cstring>

// Slots start null until another module fills them, so callers test a slot before calling it.
QKE_MeshHooks QKE_mesh_hooks = {};
HOOK_TABLE_BEGIN(QKE_MeshHooks, QKE_mesh_hooks)
  HOOK_SLOT(editmesh_free_contents)
HOOK_TABLE_END(QKE_mesh_hooks)

/* The allocator reports a null free as an error; optional arrays are freed through this. */
static void mem_free_optional(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* The element counts the layer arrays hold: while a mesh is partly hidden its sets keep the full
 * geometry's counts (as documents store them). */
static void mesh_set_counts(const Mesh *me, int *r_verts, int *r_edges, int *r_faces)
{
  const PartialVisibility *pv = me->pv;
  *r_verts = pv ? pv->totvert : me->totvert;
  *r_edges = pv ? pv->totedge : me->totedge;
  *r_faces = pv ? pv->totface : me->totface;
}

// Call this after the layer sets are copied, added to or released; otherwise the cached pointers
// still name the old arrays.
void QKE_mesh_refresh_layer_pointers(Mesh *me)
{
  me->mvert = static_cast<MVert *>(CustomData_active_layer_data(&me->vdata, CDMVert));
  me->dvert = static_cast<MDeformVert *>(CustomData_active_layer_data(&me->vdata, CDMDeformVert));
  me->msticky = static_cast<MSticky *>(CustomData_active_layer_data(&me->vdata, CDMSticky));
  me->medge = static_cast<MEdge *>(CustomData_active_layer_data(&me->edata, CDMEdge));
  me->mface = static_cast<MFace *>(CustomData_active_layer_data(&me->fdata, CDMFace));
  me->mcol = static_cast<MCol *>(CustomData_active_layer_data(&me->fdata, CDMCol));
  me->mtface = static_cast<MTFace *>(CustomData_active_layer_data(&me->fdata, CDMTFace));
}

Mesh *QKE_mesh_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  Mesh *me = reinterpret_cast<Mesh *>(QKE_id_create_in_list(&main->meshes, ID_ME, name));
  if (!me) {
    return nullptr;
  }
  me->size[0] = me->size[1] = me->size[2] = 1.0f;
  me->smoothresh = 30;
  me->texflag = ME_TEXSPACE_AUTO;
  me->flag = ME_TWOSIDED;
  me->drawflag = ME_DRAW_EDGES | ME_DRAW_FACES | ME_DRAW_CREASES;
  me->bb = QKE_boundbox_alloc_default();
  return me;
}

// The struct assignment brings over the counts along with the source's four array pointers, which
// are then replaced by duplicates because each record frees its own arrays.
static PartialVisibility *partial_visibility_duplicate(const PartialVisibility *pv)
{
  PartialVisibility *copy = MEM_calloc_struct<PartialVisibility>("PartialVisibility");
  if (!copy) {
    return nullptr;
  }
  *copy = *pv;
  copy->vert_map = static_cast<int *>(MEM_duplicate_block(pv->vert_map));
  copy->edge_map = static_cast<int *>(MEM_duplicate_block(pv->edge_map));
  copy->old_faces = static_cast<MFace *>(MEM_duplicate_block(pv->old_faces));
  copy->old_edges = static_cast<MEdge *>(MEM_duplicate_block(pv->old_edges));
  return copy;
}

/* Every image of every UV face of the mesh, with its owner layer array. */
template <typename Fn> static void mesh_foreach_tface_image(Mesh *me, int totface, Fn fn)
{
  // fn runs once per face and layer, so an image used by many faces is passed many times and fn
  // must tolerate repeats.
  for (int i = 0; i < me->fdata.totlayer; i++) {
    const CustomDataLayer *layer = &me->fdata.layers[i];
    if (layer->type != CDMTFace || !layer->data) {
      continue;
    }
    MTFace *tf = static_cast<MTFace *>(layer->data);
    for (int a = 0; a < totface; a++) {
      if (tf[a].tpage) {
        fn(tf[a].tpage);
      }
    }
  }
}

Mesh *QKE_mesh_duplicate(Mesh *me)
{
  if (!me) {
    return nullptr;
  }
  Mesh *men = reinterpret_cast<Mesh *>(QKE_id_copy_generic(&me->id));
  if (!men) {
    return nullptr;
  }
  // The material array is duplicated but the materials are shared, so each filled slot adds a
  // user. Without an array totcol drops to 0, which keeps the loop below off a null pointer.
  men->mat = static_cast<Material **>(MEM_duplicate_block(me->mat));
  if (!men->mat) {
    men->totcol = 0;
  }
  for (int a = 0; a < men->totcol; a++) {
    if (men->mat[a]) {
      QKE_id_user_increment(&men->mat[a]->id);
    }
  }
  if (men->texcomesh) {
    QKE_id_user_increment(&men->texcomesh->id);
  }

  // The layer arrays must be copied at their full length: with 8 vertices of which 5 are visible,
  // totvert is 5 but 8 elements are duplicated.
  int totvert, totedge, totface;
  mesh_set_counts(me, &totvert, &totedge, &totface);
  CustomData_copy_set(&me->vdata, &men->vdata, CD_MASK_MESH, CD_DUPLICATE, totvert);
  CustomData_copy_set(&me->edata, &men->edata, CD_MASK_MESH, CD_DUPLICATE, totedge);
  CustomData_copy_set(&me->fdata, &men->fdata, CD_MASK_MESH, CD_DUPLICATE, totface);
  // Needed before anything reads men->mtface or its siblings, so that they name the copy's arrays
  // and not the source's.
  QKE_mesh_refresh_layer_pointers(men);

  mesh_foreach_tface_image(men, totface, [](Image *ima) { QKE_id_make_extern(&ima->id); });

  // Freeing a mesh frees mselect, so the copy starts without one instead of sharing the block.
  men->mselect = nullptr;
  /* Both would free these: the copy gets its own record or none. */
  men->edit_mesh = nullptr;
  men->pv = me->pv ? partial_visibility_duplicate(me->pv) : nullptr;

  men->bb = static_cast<BoundBox *>(MEM_duplicate_block(me->bb));
  // The duplicated key must point back at the copy, since its from field names the datablock that
  // owns it.
  men->key = QKE_key_duplicate(me->key);
  if (men->key) {
    men->key->from = &men->id;
  }
  return men;
}

// Gives back the users this mesh holds but frees no memory of its own. Pointers are nulled as they
// are released, so a second call does not drop the same user twice.
void QKE_mesh_unlink(Mesh *me)
{
  if (!me) {
    return;
  }
  if (me->mat) {
    for (int a = 0; a < me->totcol; a++) {
      if (me->mat[a]) {
        QKE_id_user_decrement(&me->mat[a]->id);
      }
      me->mat[a] = nullptr;
    }
  }
  if (me->key) {
    QKE_id_user_decrement(&me->key->id);
    // The Ipo loses its user only when the last user of the key is gone; a key still used
    // elsewhere keeps it.
    if (me->key->id.us == 0 && me->key->ipo) {
      QKE_id_user_decrement(reinterpret_cast<ID *>(me->key->ipo));
    }
    me->key = nullptr;
  }
  /* The texture mesh was given a user when it was set (reader, copy), so it loses it here. */
  if (me->texcomesh) {
    QKE_id_user_decrement(&me->texcomesh->id);
    me->texcomesh = nullptr;
  }
}

static void partial_visibility_free(PartialVisibility *pv)
{
  mem_free_optional(pv->vert_map);
  mem_free_optional(pv->edge_map);
  mem_free_optional(pv->old_faces);
  mem_free_optional(pv->old_edges);
  MEM_free_block(pv);
}

// Empties the mesh but leaves the Mesh record itself to the caller. Unlinking comes first because
// it walks the material array that is freed further down.
void QKE_mesh_free_data(Mesh *me)
{
  if (!me) {
    return;
  }
  QKE_mesh_unlink(me);

  // The full counts go back into the mesh before the record is freed, because the layer sets below
  // must be released with the lengths their arrays really have.
  if (me->pv) {
    me->totvert = me->pv->totvert;
    me->totedge = me->pv->totedge;
    me->totface = me->pv->totface;
    partial_visibility_free(me->pv);
    me->pv = nullptr;
  }
  CustomData_release_set(&me->vdata, me->totvert);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_release_set(&me->fdata, me->totface);
  QKE_mesh_refresh_layer_pointers(me);

  if (me->adt) {
    if (QKE_scene_hooks.animdata_release) {
      QKE_scene_hooks.animdata_release(&me->id);
    }
    me->adt = nullptr;
  }
  mem_free_optional(me->mat);
  me->mat = nullptr;
  mem_free_optional(me->bb);
  me->bb = nullptr;
  mem_free_optional(me->mselect);
  me->mselect = nullptr;
  QKE_multires_legacy_release(me->mr);
  me->mr = nullptr;
  // The hook frees what the edit mesh contains; the block that holds it is freed here, so the hook
  // must not free that too.
  if (me->edit_mesh) {
    if (QKE_mesh_hooks.editmesh_free_contents) {
      QKE_mesh_hooks.editmesh_free_contents(me->edit_mesh);
    }
    MEM_free_block(me->edit_mesh);
    me->edit_mesh = nullptr;
  }
}

static void id_become_local(ID *id)
{
  id->lib = nullptr;
  id->flag = 0;
  QKE_id_assign_unique_name(nullptr, id, nullptr);
}

void QKE_mesh_images_make_local(Mesh *me)
{
  int totvert, totedge, totface;
  mesh_set_counts(me, &totvert, &totedge, &totface);
  // An image met again on a later face has a null lib by then and is skipped, so it is renamed
  // once only.
  mesh_foreach_tface_image(me, totface, [](Image *ima) {
    if (ima->id.lib) {
      id_become_local(&ima->id);
    }
  });
}

static void mesh_become_local(Mesh *me)
{
  id_become_local(&me->id);
  if (me->mtface) {
    QKE_mesh_images_make_local(me);
  }
}

// Supplies the shared make-local routine with the mesh steps: localise in place, duplicate, and
// hand the duplicate to an object. Assignment goes through QKE_object_mesh_assign so that user
// counts and material slots follow.
void QKE_mesh_make_local(Mesh *me)
{
  static const QKE_ObdataLocalOps ops = {
      OB_MESH,
      [](ID *id) { mesh_become_local(reinterpret_cast<Mesh *>(id)); },
      [](ID *id) -> ID * {
        Mesh *copy = QKE_mesh_duplicate(reinterpret_cast<Mesh *>(id));
        return copy ? &copy->id : nullptr;
      },
      [](Object *ob, ID *copy) { QKE_object_mesh_assign(ob, reinterpret_cast<Mesh *>(copy)); },
  };
  if (me) {
    QKE_obdata_make_local(&me->id, &ops);
  }
}

// Copies the elements and gives each its own weight array. Old weight pointers in dest are
// overwritten without being freed, so dest must not own any. A count of zero or less copies
// nothing.
void QKE_deform_verts_copy(MDeformVert *dest, const MDeformVert *source, int count)
{
  if (!dest || !source) {
    return;
  }
  std::memcpy(dest, source, sizeof(MDeformVert) * size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; i++) {
    dest[i].dw = nullptr;
    if (source[i].dw && source[i].totweight > 0) {
      dest[i].dw =
          MEM_calloc_array<MDeformWeight>(size_t(source[i].totweight), "copy_deformWeight");
      if (dest[i].dw) {
        std::memcpy(dest[i].dw, source[i].dw, sizeof(MDeformWeight) * size_t(source[i].totweight));
      } else {
        // A failed allocation leaves no weights, so the count must drop to 0 or readers would step
        // through a null array.
        dest[i].totweight = 0;
      }
    }
  }
}

// The weight arrays go first, as their pointers live in the block freed last.
void QKE_deform_verts_free(MDeformVert *dvert, int count)
{
  if (!dvert) {
    return;
  }
  for (int i = 0; i < count; i++) {
    if (dvert[i].dw) {
      MEM_free_block(dvert[i].dw);
    }
  }
  MEM_free_block(dvert);
}

Mesh *QKE_object_mesh_data(Object *ob)
{
  if (!ob || ob->type != OB_MESH) {
    return nullptr;
  }
  return static_cast<Mesh *>(ob->data);
}

// Moves the object's user from the old mesh to the new one. A null mesh leaves the object without
// data and skips the slot sync.
void QKE_object_mesh_assign(Object *ob, Mesh *me)
{
  if (!ob || ob->type != OB_MESH) {
    return;
  }
  QKE_id_user_decrement(static_cast<ID *>(ob->data));
  ob->data = me;
  if (!me) {
    return;
  }
  QKE_id_user_increment(&me->id);
  QKE_object_material_slots_sync(&me->id);
}

void QKE_mesh_material_index_remove(Mesh *me, int index)
{
  if (!me || !me->mface) {
    return;
  }
  for (int a = 0; a < me->totface; a++) {
    MFace *mf = &me->mface[a];
    // Removing index 2 turns 3 into 2 and 2 into 1, while 1 stays. Number 0 is left alone, since
    // it has no lower slot to move to.
    if (mf->mat_nr && mf->mat_nr >= index) {
      mf->mat_nr--;
    }
  }
}

void QKE_mesh_set_smooth(Object *ob, int on)
{
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me || !me->mface) {
    return;
  }
  for (int a = 0; a < me->totface; a++) {
    if (on) {
      me->mface[a].flag |= ME_FACE_SMOOTH;
    } else {
      me->mface[a].flag &= ~ME_FACE_SMOOTH;
    }
  }
}
