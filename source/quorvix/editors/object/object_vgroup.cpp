/* Vertex groups and their weights: creating groups, the weight records of meshes (stored or in
 * edit mode) and lattices (the edit copy while editing), single-vertex changes and lookups,
 * copying all groups between objects, and renumbering the group numbers kept outside the
 * weights. */

#include "ED_object_data.h"
#include "object_data_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "QVI_editmesh_types.h"

#include "deform_types.h"
#include "id_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

#include <cstring>
#include <initializer_list>

namespace
{

// A lattice in edit mode keeps its current points and weights in the edit copy, so size and
// records are both taken from whatever this returns, never mixed between the two.
Lattice *working_lattice(Lattice *lt)
{
  return lt->editlatt ? lt->editlatt : lt;
}

int lattice_point_count(const Lattice *lt)
{
  return int(lt->pntsu) * int(lt->pntsv) * int(lt->pntsw);
}

// A null ID matches no code, so an object without data takes the callers' path for data that
// cannot hold weights.
bool is_code(const ID *id, short code)
{
  return id && QKE_id_code(id) == code;
}

} // namespace

// The record lies inside the vertex's own data block. It is null for a vertex without a block, so
// callers test the result for each vertex; they check beforehand that the edit mesh has a weight
// layer.
MDeformVert *vgroup_edit_vert_weights(EditMesh *em, EditMeshVert *eve)
{
  if (!eve->data) {
    return nullptr;
  }
  return static_cast<MDeformVert *>(
      CustomData_block_active_element(&em->vdata, eve->data, CDMDeformVert));
}

// Null for everything but a mesh in edit mode, so the result doubles as the test that chooses edit
// vertices over the stored array.
EditMesh *vgroup_object_edit_mesh(Object *ob)
{
  if (!ob || ob->type != OB_MESH || !ob->data) {
    return nullptr;
  }
  return static_cast<Mesh *>(ob->data)->edit_mesh;
}

// actdef counts from 1 with 0 for none, while the def_nr stored in weights counts from 0: the
// third group has actdef 3 and def_nr 2.
bDeformGroup *ED_vgroup_new_named(Object *ob, const char *name)
{
  if (!ob) {
    return nullptr;
  }
  auto *group = static_cast<bDeformGroup *>(
      MEM_alloc_block_zeroed(sizeof(bDeformGroup), "add deformGroup"));
  if (!group) {
    return nullptr;
  }
  QVI_str_copy_bounded_utf8(group->name, name ? name : "", sizeof(group->name));
  QVI_list_push_back(&ob->defbase, group);
  // The name is made unique with the group already in the list, so it can differ from the one
  // asked for; callers should read it from the returned group.
  QKE_defgroup_name_unique(group, ob);
  ob->actdef = short(QVI_list_count(&ob->defbase));
  return group;
}

bDeformGroup *ED_vgroup_new(Object *ob)
{
  return ED_vgroup_new_named(ob, "Group");
}

// Mesh records are a layer of vdata that me->dvert points to; lattice records are a plain block.
// The mesh branch does not look for existing records, so the caller tests first. Zeroed records
// have no entries and a null dw, the form that the functions below treat as an empty vertex.
void ED_vgroup_weights_create(ID *data)
{
  if (is_code(data, ID_ME)) {
    Mesh *me = reinterpret_cast<Mesh *>(data);
    me->dvert = static_cast<MDeformVert *>(CustomData_add_layer_of_type(
        &me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
  }
  else if (is_code(data, ID_LT)) {
    Lattice *lt = working_lattice(reinterpret_cast<Lattice *>(data));
    const int count = lattice_point_count(lt);
    if (count > 0 && !lt->dvert) {
      lt->dvert = static_cast<MDeformVert *>(
          MEM_alloc_block_zeroed(sizeof(MDeformVert) * size_t(count), "lattice deformVert"));
    }
  }
}

// The result tells whether the data can hold weights, not whether it has them: 1 with a null array
// means that records may still be created. For a mesh this is the stored array even while an edit
// mesh exists.
int ED_vgroup_weight_array(ID *data, MDeformVert **r_array, int *r_count)
{
  *r_array = nullptr;
  *r_count = 0;
  if (is_code(data, ID_ME)) {
    Mesh *me = reinterpret_cast<Mesh *>(data);
    *r_array = me->dvert;
    *r_count = me->totvert;
    return 1;
  }
  if (is_code(data, ID_LT)) {
    Lattice *lt = working_lattice(reinterpret_cast<Lattice *>(data));
    *r_array = lt->dvert;
    *r_count = lattice_point_count(lt);
    return 1;
  }
  return 0;
}

// Gives edit vertices, whose records are scattered, and plain arrays the same form: one pointer
// per vertex. The caller frees the pointer array but not the records. A result of 0 leaves null
// and 0 in the outputs.
int ED_vgroup_weight_pointers(ID *data, MDeformVert ***r_array, int *r_count)
{
  *r_array = nullptr;
  *r_count = 0;
  MDeformVert *records = nullptr;
  int count = 0;
  if (is_code(data, ID_ME)) {
    Mesh *me = reinterpret_cast<Mesh *>(data);
    if (EditMesh *em = me->edit_mesh) {
      if (!CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
        return 0;
      }
      count = QVI_list_count(&em->verts);
      if (count == 0) {
        return 0;
      }
      auto **array = static_cast<MDeformVert **>(
          MEM_alloc_block(sizeof(MDeformVert *) * size_t(count), "vgroup parray from me"));
      int i = 0;
      // A vertex without a record still takes a slot, holding null, so that indices keep matching
      // the vertex order.
      for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
        array[i++] = vgroup_edit_vert_weights(em, eve);
      }
      *r_array = array;
      *r_count = count;
      return 1;
    }
    records = me->dvert;
    count = me->totvert;
  }
  else if (is_code(data, ID_LT)) {
    Lattice *lt = working_lattice(reinterpret_cast<Lattice *>(data));
    records = lt->dvert;
    count = lattice_point_count(lt);
  }
  if (!records || count <= 0) {
    return 0;
  }
  auto **array = static_cast<MDeformVert **>(
      MEM_alloc_block(sizeof(MDeformVert *) * size_t(count), "vgroup parray from me"));
  for (int i = 0; i < count; i++) {
    array[i] = records + i;
  }
  *r_array = array;
  *r_count = count;
  return 1;
}

/* Frees a vertex's weight array: wrappers of its weights stop reaching them. */
static void weights_free(MDeformWeight *dw)
{
  QKE_id_data_block_freed(nullptr, dw);
  MEM_free_block(dw);
}

// Removes at most one entry, the last that matches. The array is replaced by a shorter one, so
// pointers into dv->dw are invalid afterwards.
void vgroup_weight_entry_remove(MDeformVert *dv, int def_nr)
{
  for (int i = dv->totweight - 1; i >= 0; i--) {
    if (dv->dw[i].def_nr != def_nr) {
      continue;
    }
    dv->totweight--;
    if (dv->totweight == 0) {
      weights_free(dv->dw);
      dv->dw = nullptr;
    }
    else {
      // With three entries and i = 1, totweight is already 2: one entry is copied from before the
      // gap and 2 - 1 = 1 from after it.
      auto *shorter = static_cast<MDeformWeight *>(
          MEM_alloc_block(sizeof(MDeformWeight) * size_t(dv->totweight), "deformWeight"));
      std::memcpy(shorter, dv->dw, sizeof(MDeformWeight) * size_t(i));
      std::memcpy(shorter + i, dv->dw + i + 1, sizeof(MDeformWeight) * size_t(dv->totweight - i));
      weights_free(dv->dw);
      dv->dw = shorter;
    }
    return;
  }
}

// The result points into dv->dw and holds only until an entry of this vertex is added or removed.
MDeformWeight *vgroup_weight_entry_find(const MDeformVert *dv, int def_nr)
{
  for (int i = dv->totweight - 1; i >= 0; i--) {
    if (dv->dw[i].def_nr == def_nr) {
      return dv->dw + i;
    }
  }
  return nullptr;
}

// A missing entry is created for replace and add, and left missing for subtract. On an existing
// entry, 0.8 plus 0.3 is capped at 1.0, while 0.2 minus 0.3 removes the entry instead of storing
// zero.
void vgroup_weight_apply(MDeformVert *dv, int def_nr, float weight, int mode)
{
  if (MDeformWeight *dw = vgroup_weight_entry_find(dv, def_nr)) {
    switch (mode) {
      case WEIGHT_REPLACE: dw->weight = weight; break;
      case WEIGHT_ADD:
        dw->weight += weight;
        if (dw->weight >= 1.0f) {
          dw->weight = 1.0f;
        }
        break;
      case WEIGHT_SUBTRACT:
        dw->weight -= weight;
        if (dw->weight <= 0.0f) {
          vgroup_weight_entry_remove(dv, def_nr);
        }
        break;
      default: break;
    }
    return;
  }
  if (mode != WEIGHT_REPLACE && mode != WEIGHT_ADD) {
    return;
  }
  auto *grown = static_cast<MDeformWeight *>(
      MEM_alloc_block(sizeof(MDeformWeight) * size_t(dv->totweight + 1), "deformWeight"));
  if (dv->dw) {
    std::memcpy(grown, dv->dw, sizeof(MDeformWeight) * size_t(dv->totweight));
    weights_free(dv->dw);
  }
  dv->dw = grown;
  // totweight is still the old count here and so the index of the new slot; it is raised last.
  dv->dw[dv->totweight].def_nr = def_nr;
  dv->dw[dv->totweight].weight = weight;
  dv->totweight++;
}

namespace
{

/* The record of vertex in ob's direct weight array; null when absent or out of range. */
MDeformVert *direct_record(Object *ob, int vertex)
{
  MDeformVert *array = nullptr;
  int count = 0;
  if (!ED_vgroup_weight_array(static_cast<ID *>(ob->data), &array, &count) || !array ||
      vertex < 0 || vertex >= count) {
    return nullptr;
  }
  return array + vertex;
}

} // namespace

// Returns -1 when there is no object or the group is not in its list. An out-of-range vertex still
// returns 0, with nothing written.
int ED_vgroup_vertex_assign(Object *ob, bDeformGroup *group, int vertex, float weight, int mode)
{
  if (!ob) {
    return -1;
  }
  const int def_nr = QKE_defgroup_position(ob, group);
  if (def_nr < 0) {
    return -1;
  }
  MDeformVert *array = nullptr;
  int count = 0;
  ID *data = static_cast<ID *>(ob->data);
  // The first assignment creates the records. direct_record then fetches the array anew, because
  // the local pointer is still null.
  if (ED_vgroup_weight_array(data, &array, &count) && !array) {
    ED_vgroup_weights_create(data);
  }
  if (MDeformVert *dv = direct_record(ob, vertex)) {
    vgroup_weight_apply(dv, def_nr, weight, mode);
  }
  return 0;
}

void ED_vgroup_vertex_remove(Object *ob, bDeformGroup *group, int vertex)
{
  if (!ob) {
    return;
  }
  const int def_nr = QKE_defgroup_position(ob, group);
  if (def_nr < 0) {
    return;
  }
  /* Out-of-range numbers are refused here as for assignment: they would index past the array. */
  if (MDeformVert *dv = direct_record(ob, vertex)) {
    vgroup_weight_entry_remove(dv, def_nr);
  }
}

// A result of 0 can mean a stored zero, a vertex outside the group or a vertex that does not
// exist.
float ED_vgroup_vertex_weight(Object *ob, bDeformGroup *group, int vertex)
{
  if (!ob) {
    return 0.0f;
  }
  const int def_nr = QKE_defgroup_position(ob, group);
  if (def_nr < 0) {
    return 0.0f;
  }
  const MDeformVert *dv = nullptr;
  if (EditMesh *em = vgroup_object_edit_mesh(ob)) {
    if (vertex < 0 || !CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
      return 0.0f;
    }
    auto *eve = static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, vertex));
    if (!eve) {
      return 0.0f;
    }
    dv = vgroup_edit_vert_weights(em, eve);
  }
  else {
    dv = direct_record(ob, vertex);
  }
  const MDeformWeight *dw = dv ? vgroup_weight_entry_find(dv, def_nr) : nullptr;
  return dw ? dw->weight : 0.0f;
}

// A name that no group has clears the active group, while a null name leaves it as it was.
void ED_vgroup_activate_by_name(Object *ob, const char *name)
{
  if (!ob || !name) {
    return;
  }
  int position = 1;
  for (auto *group = static_cast<bDeformGroup *>(ob->defbase.first); group;
       group = group->next, position++) {
    if (std::strcmp(group->name, name) == 0) {
      ob->actdef = short(position);
      return;
    }
  }
  ob->actdef = 0;
}

// Records are matched by index, so both objects need the same non-zero number of them. Nothing is
// changed until that check has passed.
int ED_vgroup_copy_array(Object *ob, Object *source)
{
  if (!ob || !source) {
    return 0;
  }
  MDeformVert **target_records = nullptr, **source_records = nullptr;
  int target_count = 0, source_count = 0;
  ED_vgroup_weight_pointers(static_cast<ID *>(ob->data), &target_records, &target_count);
  ED_vgroup_weight_pointers(static_cast<ID *>(source->data), &source_records, &source_count);
  const int target_groups = QVI_list_count(&ob->defbase);
  const int source_groups = QVI_list_count(&source->defbase);
  if (ob == source || target_count == 0 || target_count != source_count || !target_records ||
      !source_records) {
    for (MDeformVert **array : {target_records, source_records}) {
      if (array) {
        MEM_free_block(array);
      }
    }
    return 0;
  }
  QVI_list_free_links(&ob->defbase);
  QKE_defgroup_list_duplicate(&ob->defbase, &source->defbase);
  ob->actdef = source->actdef;
  // Going from 4 groups to 2, the map is {0, 1, 2, 0, 0}: users of groups 3 and 4 now name none.
  // With as many groups or more, every old number still names a group.
  if (source_groups < target_groups) {
    int *map = static_cast<int *>(
        MEM_alloc_block(sizeof(int) * size_t(target_groups + 1), "ED_vgroup_copy_array"));
    for (int i = 0; i <= target_groups; i++) {
      map[i] = i <= source_groups ? i : 0;
    }
    ED_vgroup_remap_users(ob, map, target_groups + 1);
    MEM_free_block(map);
  }
  for (int i = 0; i < target_count; i++) {
    MDeformVert *dst = target_records[i];
    const MDeformVert *src = source_records[i];
    if (!dst || !src) {
      continue;
    }
    // The old weights are freed before their pointer is overwritten. The struct copy then shares
    // src's array until the duplicate gives dst one of its own.
    if (dst->dw) {
      weights_free(dst->dw);
    }
    *dst = *src;
    if (src->dw) {
      dst->dw = static_cast<MDeformWeight *>(MEM_duplicate_block(src->dw));
    }
  }
  MEM_free_block(target_records);
  MEM_free_block(source_records);
  return 1;
}

namespace
{

void remap_value(short *value, const int *map, int length)
{
  /* A number beyond the map names no group any more (damaged data): it becomes none. */
  *value = short(*value >= 0 && *value < length ? map[*value] : 0);
}

} // namespace

// The map is indexed by the number counted from 1, with slot 0 for none, so length is the group
// count plus one. ob->actdef is not touched; the callers set it.
void ED_vgroup_remap_users(Object *ob, const int *map, int length)
{
  if (!ob || !map) {
    return;
  }
  if (ob->soft) {
    remap_value(&ob->soft->vertgroup, map, length);
  }
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_EXPLODE) {
      remap_value(&reinterpret_cast<ExplodeModifierData *>(md)->vgroup, map, length);
    }
    else if (md->type == MODIFIER_TYPE_CLOTH) {
      ClothSimSettings *sim = reinterpret_cast<ClothModifierData *>(md)->sim_parms;
      if (sim) {
        remap_value(&sim->vgroup_mass, map, length);
        remap_value(&sim->vgroup_bend, map, length);
        remap_value(&sim->vgroup_struct, map, length);
      }
    }
  }
  for (auto *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    for (short &group : psys->vgroup) {
      remap_value(&group, map, length);
    }
  }
}

// Must run while the group is still in the list, because the list's length sizes the map. Deleting
// position 2 of 4 gives {0, 1, 0, 2, 3}.
void ED_vgroup_remap_after_delete(Object *ob, int position)
{
  if (!ob) {
    return;
  }
  const int count = QVI_list_count(&ob->defbase);
  int *map = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(count + 1), "vgroup del"));
  map[0] = 0;
  for (int i = 1; i <= count; i++) {
    map[i] = i < position ? i : (i == position ? 0 : i - 1);
  }
  ED_vgroup_remap_users(ob, map, count + 1);
  MEM_free_block(map);
}
