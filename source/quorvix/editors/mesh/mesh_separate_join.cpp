/* Separating part of an edit mesh into a new object (the selection, each material, each loose
 * part) and, in object mode, joining the selected meshes into the active one or into shape keys
 * of it. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QVI_math_vector.h"
#include "QKE_DerivedMesh.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "deform_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <climits>
#include <cstring>
#include <vector>

namespace
{

// Moves parts of an edit mesh into new objects and, in object mode, merges selected meshes. The
// three ways of separating share mesh_separate_selected: the material and loose-part variants
// build a selection and call it in a loop, and the operator picks a variant from its type
// property. Joining first gathers the totals, materials, deform groups and shape key blocks for
// the active object, then copies the sources' elements behind one another with running offsets and
// swaps the result in. Joining as shapes keeps the geometry and adds key blocks to the active
// mesh.
constexpr long long MAX_JOINED_VERTS = 2000000000;
// The joined slot count is stored in a short, as are the faces' material numbers, so the table
// stops growing just below 32767.
constexpr int MAX_JOINED_MATERIALS = 32766;
/* Object-editing flags of the edit-mode hooks: free the edit data, wait cursor, push undo. */
constexpr int EDITMODE_FREE = 1;
constexpr int EDITMODE_WAIT = 4;
constexpr int EDITMODE_UNDO = 8;

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// Clears the caller's pointer too, so a second call on the same field does nothing.
template <typename T> void free_if_set(T *&block)
{
  if (block) {
    MEM_free_block(block);
    block = nullptr;
  }
}

Mesh *object_mesh(Object *ob)
{
  return ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
}

/* Moves every selected element of kind T from one edit mesh's list to the other's. */
template <typename T> int move_selected(ListBase &from, ListBase &to)
{
  int moved = 0;
  for (T *element = first<T>(from); element;) {
    // Read before the move, because appending to the other list overwrites the element's own
    // links.
    T *next = element->next;
    if (element->select & EM_SELECT) {
      QVI_list_unlink(&from, element);
      QVI_list_push_back(&to, element);
      moved++;
    }
    element = next;
  }
  return moved;
}

} // namespace

// Returns 1 when the selection went into a new object. A mesh with shape keys is refused, as is an
// empty selection, before anything is created.
int mesh_separate_selected(Scene *scene, Base *base)
{
  Mesh *me = base ? object_mesh(base->object) : nullptr;
  EditMesh *em = me ? me->edit_mesh : nullptr;
  if (!em || me->key || !ED_mesh_object_hooks.base_duplicate) {
    return 0;
  }
  // The history entries point at elements that are about to change meshes, so they are dropped
  // first.
  QVI_list_free_links(&em->selected);
  EM_selectmode_apply(em);
  EM_counts_update(em);
  if (em->totvertsel == 0) {
    return 0;
  }
  // The + 2 skips the two-character prefix of the ID name.
  Mesh *me_new = QKE_mesh_create(me->id.name + 2);
  if (!me_new) {
    return 0;
  }
  Base *base_new = ED_mesh_object_hooks.base_duplicate(scene, base, 0);
  if (!base_new) {
    QKE_id_user_decrement(&me_new->id);
    return 0;
  }
  base_new->flag &= ~BA_SELECT;
  Object *ob_new = base_new->object;
  ob_new->flag &= ~BA_SELECT;
  ob_new->data = me_new;
  // The duplicated object referred to the old mesh until its data was replaced, so that user is
  // given back here.
  QKE_id_user_decrement(&me->id);
  if (me->totcol > 0) {
    // The new mesh gets its own slot array with the same order, so the moved faces' material
    // numbers stay valid. Each material in it gains a user; if the array can't be made, the count
    // stays 0.
    me_new->mat = static_cast<Material **>(MEM_duplicate_block(me->mat));
    me_new->totcol = me_new->mat ? me->totcol : 0;
    for (int i = 0; i < me_new->totcol; i++) {
      if (me_new->mat[i]) {
        QKE_id_user_increment(&me_new->mat[i]->id);
      }
    }
  }

  EM_editmesh_from_mesh(scene, ob_new);
  EditMesh *em_new = me_new->edit_mesh;
  if (!em_new) {
    return 0;
  }
  // The moved elements keep their custom data blocks, which are laid out by the source's layers,
  // so the new edit mesh needs the same layers before it receives them.
  CustomData_copy_set(&em->vdata, &em_new->vdata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  CustomData_copy_set(&em->edata, &em_new->edata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  CustomData_copy_set(&em->fdata, &em_new->fdata, CD_MASK_EDITMESH, CD_ZEROED, 0);

  /* Refused short of memory, the selection stays where it is (moving it without its copies
   * would take edges from faces that stay). */
  if (!EM_duplicate_by_flag(em, EM_SELECT)) {
    EM_editmesh_free(em_new);
    MEM_free_block(em_new);
    me_new->edit_mesh = nullptr;
    return 0;
  }
  // Must precede the move: the marked elements are removed from this mesh, while the ones still
  // selected are handed over.
  EM_delete_by_flag(em, EM_TEMP_MARK);
  EM_selectmode_apply(em);

  // Otherwise this edit mesh would keep pointing at a face that belongs to the other one and is
  // freed with it.
  if (em->act_face && (em->act_face->select & EM_SELECT)) {
    em->act_face = nullptr;
  }
  // The elements are relinked, not copied, so the counts shift by the same amounts: with 12
  // vertices of which 4 are selected, em ends with 8 and em_new with 4.
  const int verts = move_selected<EditMeshVert>(em->verts, em_new->verts);
  const int edges = move_selected<EditMeshEdge>(em->edges, em_new->edges);
  const int faces = move_selected<EditMeshFace>(em->faces, em_new->faces);
  em->totvert -= verts;
  em->totedge -= edges;
  em->totface -= faces;
  em_new->totvert = verts;
  em_new->totedge = edges;
  em_new->totface = faces;
  EM_counts_update(em);

  /* The separated part is only in em_new: short of memory it goes back (at the end of the
   * lists; its edges never left this edit mesh's hash). */
  if (!EM_mesh_from_editmesh(scene, ob_new)) {
    QVI_list_move_all_to_tail(&em->verts, &em_new->verts);
    QVI_list_move_all_to_tail(&em->edges, &em_new->edges);
    QVI_list_move_all_to_tail(&em->faces, &em_new->faces);
    em_new->totvert = em_new->totedge = em_new->totface = 0;
    EM_counts_update(em);
    // The lists were emptied just above, so this frees the new edit mesh without touching the
    // elements that went back.
    EM_editmesh_free(em_new);
    MEM_free_block(em_new);
    me_new->edit_mesh = nullptr;
    return 0;
  }
  // The separated part now lives in the new mesh's stored arrays, so its edit elements can go.
  EM_editmesh_free(em_new);
  MEM_free_block(em_new);
  me_new->edit_mesh = nullptr;

  /* The moved edges still sat in this edit mesh's hash chains. */
  EM_edge_hash_rebuild(em);

  DAG_tag_id_and_flush(&ob_new->id, OB_RECALC_DATA);
  DAG_tag_id_and_flush(&base->object->id, OB_RECALC_DATA);
  return 1;
}

// Makes a new object for each material index from 1 up; faces of index 0 stay behind. With 3
// slots, the passes take indices 1 and 2. A refused pass ends the loop with 0, and the parts
// separated before it remain separate.
int mesh_separate_material(Scene *scene, Base *base)
{
  Mesh *me = base ? object_mesh(base->object) : nullptr;
  if (!me || !me->edit_mesh) {
    return 0;
  }
  /* A full-width counter: objects may have more than 255 slots. */
  for (int material = 1; material < base->object->totcol; material++) {
    EditMesh *em = me->edit_mesh;
    // Clears the selection so that a pass takes faces of its own material and nothing selected
    // earlier.
    EM_flag_clear_all(em, EM_SELECT);
    EM_select_by_material(em, material);
    if (!mesh_separate_selected(scene, base)) {
      return 0;
    }
  }
  return 1;
}

// Splits off the part holding the first vertex until one part is left, which stays in this object:
// three loose parts give two new objects. Past the opening checks it returns 1, even when there
// was nothing to split.
int mesh_separate_loose(Scene *scene, Base *base)
{
  Mesh *me = base ? object_mesh(base->object) : nullptr;
  if (!me || !me->edit_mesh || me->key) {
    return 0;
  }
  EditMesh *em = me->edit_mesh;
  EM_flag_clear_all(em, EM_SELECT);
  // The list head is read anew in each pass, since the previous start vertex has left the mesh. A
  // successful pass shortens the list, so the loop ends.
  while (auto *start = first<EditMeshVert>(em->verts)) {
    start->select |= EM_SELECT;
    EM_linked_all_select(em);
    bool rest = false;
    // Looks for a vertex outside the linked part. Starting at the list head covers the whole list,
    // and the scan stops at the first one found.
    for (auto *eve = start; eve && !rest; eve = eve->next) {
      rest = !(eve->select & EM_SELECT);
    }
    if (!rest || !mesh_separate_selected(scene, base)) {
      break;
    }
  }
  return 1;
}

namespace
{

int mesh_separate_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Base *base = CTX_get_active_base(C);
  int done = 0;
  switch (RNA_enum_get(op->ptr, "type")) {
    case 0:
      done = mesh_separate_selected(scene, base);
      break;
    case 1:
      done = mesh_separate_material(scene, base);
      break;
    case 2:
      done = mesh_separate_loose(scene, base);
      break;
  }
  if (!done) {
    return OPERATOR_CANCELLED;
  }
  // base can't be null here, because the three separate functions return 0 for a null base.
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, base->object->data);
  return OPERATOR_FINISHED;
}

bool separate_poll(bContext *C)
{
  return ED_poll_editmesh(C) != 0;
}

/* ---- Joining ---- */

struct JoinSource {
  // Kept beside the object because removal from the scene after joining goes through the base.
  Base *base;
  Object *ob;
  Mesh *me;
};

// Non-mesh objects are skipped, and the active object is included if it is selected. The pointers
// are borrowed; the temporary context list is freed before returning.
std::vector<JoinSource> selected_meshes(bContext *C)
{
  std::vector<JoinSource> sources;
  ListBase bases{};
  CTX_get_selected_editable_bases(C, &bases);
  for (auto *item = first<ContextCollectionItem>(bases); item; item = item->next) {
    Base *base = static_cast<Base *>(item->ptr.data);
    if (Mesh *me = base ? object_mesh(base->object) : nullptr) {
      sources.push_back({base, base->object, me});
    }
  }
  QVI_list_free_links(&bases);
  return sources;
}

// Gives the first match, or -1. Null is compared like any material, so an empty slot can be found
// too: in {A, null, A}, A gives 0 and null gives 1.
int material_index(Material *const *table, int count, const Material *ma)
{
  for (int i = 0; i < count; i++) {
    if (table[i] == ma) {
      return i;
    }
  }
  return -1;
}

float *zeroed_positions(int count, const char *tag)
{
  // The size is computed in size_t, as 12 bytes for each of up to 2000000000 vertices would
  // overflow an int. The caller owns the block and must handle null.
  return static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(count), tag));
}

/* A copy of src's block in dst, with zeroed data for count vertices, placed after dst's last. */
void shape_key_block_append_copy(Key *dst, const KeyBlock *src, int count)
{
  KeyBlock *last = static_cast<KeyBlock *>(dst->block.last);
  KeyBlock *kb = MEM_calloc_struct<KeyBlock>("join_shapekey");
  if (!kb) {
    return;
  }
  *kb = *src;
  // The struct copy also took src's links, weights and data pointers, which still belong to src,
  // so they are reset before the block is linked in.
  kb->next = kb->prev = nullptr;
  kb->weights = nullptr;
  kb->data = zeroed_positions(count, "joined_shapekey");
  kb->totelem = kb->data ? count : 0;
  const float step = dst->type == KEY_RELATIVE ? 0.1f : 0.0f;
  // Relative blocks are spaced 0.1 apart, starting at -0.1: the first three get -0.1, 0.0 and 0.1.
  kb->pos = last ? last->pos + step : (dst->type == KEY_RELATIVE ? -0.1f : 0.1f);
  kb->adrcode = dst->totkey;
  QVI_list_push_back(&dst->block, kb);
  // The first block of an empty key becomes its reference; this must be tested before totkey
  // grows.
  if (dst->totkey == 0) {
    dst->refkey = kb;
  }
  dst->totkey++;
}

// Writes count positions starting at vertex number offset. A null mat means the positions are
// already in the active object's space. The block must have room for offset + count entries.
void positions_into_block(KeyBlock *kb, int offset, const float (*cos)[3], int count,
                          const float (*mat)[4])
{
  if (!kb->data) {
    return;
  }
  float(*out)[3] = static_cast<float(*)[3]>(kb->data) + offset;
  for (int i = 0; i < count; i++) {
    QVI_v3_copy(out[i], cos[i]);
    if (mat) {
      QVI_m4_transform_point(mat, out[i]);
    }
  }
}

/* The group indices of the weights of dverts, from src's groups to ob's groups of the same
 * names. */
void deform_groups_remap(MDeformVert *dverts, int count, Object *src, Object *ob)
{
  // map[i] is the index in ob of src's group i, negative when ob has no such name. With src {Arm,
  // Leg} and ob {Leg, Arm} it is {1, 0}.
  std::vector<int> map;
  for (auto *dg = first<bDeformGroup>(src->defbase); dg; dg = dg->next) {
    map.push_back(QKE_defgroup_index_of_name(ob, dg->name));
  }
  for (int i = 0; i < count; i++) {
    for (int w = 0; w < dverts[i].totweight; w++) {
      MDeformWeight &dw = dverts[i].dw[w];
      // Weights whose index lies outside src's groups, or whose group has no counterpart, keep
      // their number.
      if (dw.def_nr >= 0 && size_t(dw.def_nr) < map.size() && map[size_t(dw.def_nr)] >= 0) {
        dw.def_nr = map[size_t(dw.def_nr)];
      }
    }
  }
}

} // namespace

// Merges the other selected meshes into the active one and removes their objects. Needs object
// mode, the active object in the selection and the base_remove hook. The combined names and tables
// are completed in one pass over the sources before a second pass copies elements.
int ED_mesh_join(bContext *C, ReportList *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  if (!scene || scene->obedit || !me || !ED_mesh_object_hooks.base_remove) {
    return OPERATOR_CANCELLED;
  }
  const std::vector<JoinSource> sources = selected_meshes(C);
  long long totvert = 0, totedge = 0, totface = 0;
  int totmat = 0, keyed = 0;
  bool active_selected = false;
  for (const JoinSource &s : sources) {
    totvert += s.me->totvert;
    totedge += s.me->totedge;
    totface += s.me->totface;
    totmat += s.ob->totcol;
    active_selected |= s.ob == ob;
    keyed += s.me->key != nullptr;
  }
  // The sums are long long, so they are checked before being narrowed to int. Equal vertex totals
  // mean that the others would add no vertices.
  if (!active_selected || totvert == 0 || totvert > MAX_JOINED_VERTS || totedge > INT_MAX ||
      totface > INT_MAX || totvert == me->totvert)
  {
    return OPERATOR_CANCELLED;
  }
  const int nverts = int(totvert), nedges = int(totedge), nfaces = int(totface);

  // One entry for each slot of all sources is enough, because a source adds at most its own slots
  // and the active object is known to be among them.
  auto *matar = static_cast<Material **>(
      MEM_alloc_block_zeroed(sizeof(Material *) * size_t(totmat > 0 ? totmat : 1), "join_mesh matar"));
  if (!matar) {
    return OPERATOR_CANCELLED;
  }
  int totcol = 0;
  // The active object's slots go in first, unfiltered and in order. The table holds a user of its
  // own for each material.
  for (int slot = 1; slot <= ob->totcol; slot++) {
    Material *ma = QKE_object_material_get(ob, slot);
    matar[totcol++] = ma;
    if (ma) {
      QKE_id_user_increment(&ma->id);
    }
  }

  Key *old_key = nullptr;
  if (me->key) {
    // The blocks of me->key are about to be replaced by zeroed arrays of the joined size, so the
    // old positions are kept in a duplicate for the copying pass.
    old_key = QKE_key_duplicate(me->key);
    for (auto *kb = first<KeyBlock>(me->key->block); kb; kb = kb->next) {
      free_if_set(kb->data);
      kb->data = zeroed_positions(nverts, "join_shapekey");
      kb->totelem = kb->data ? nverts : 0;
      free_if_set(kb->weights);
    }
  }
  else if (keyed) {
    me->key = QKE_key_create_for_id(&me->id);
    if (me->key) {
      me->key->type = KEY_RELATIVE;
    }
  }

  for (const JoinSource &s : sources) {
    if (s.ob == ob) {
      continue;
    }
    // Missing groups are appended behind the existing ones, so the active object's own weights
    // keep valid indices.
    for (auto *dg = first<bDeformGroup>(s.ob->defbase); dg; dg = dg->next) {
      if (!QKE_defgroup_lookup_name(ob, dg->name)) {
        if (bDeformGroup *copy = QKE_defgroup_duplicate(dg)) {
          QVI_list_push_back(&ob->defbase, copy);
        }
      }
    }
    if (ob->defbase.first && ob->actdef == 0) {
      ob->actdef = 1;
    }
    if (s.me->totvert && totcol < MAX_JOINED_MATERIALS) {
      for (int slot = 1; slot <= s.ob->totcol && totcol < MAX_JOINED_MATERIALS; slot++) {
        Material *ma = QKE_object_material_get(s.ob, slot);
        // A material already in the table is shared, so sources using the same one don't add
        // slots.
        if (material_index(matar, totcol, ma) < 0) {
          matar[totcol++] = ma;
          if (ma) {
            QKE_id_user_increment(&ma->id);
          }
        }
      }
    }
    if (s.me->key && me->key) {
      for (auto *kb = first<KeyBlock>(s.me->key->block); kb; kb = kb->next) {
        // Blocks are matched by name. A missing one is added with zeroed positions, which the
        // copying pass fills for each source that has vertices.
        if (!QKE_key_block_named(me->key, kb->name)) {
          shape_key_block_append_copy(me->key, kb, nverts);
        }
      }
    }
  }

  CustomData vdata{}, edata{}, fdata{};
  CustomData_add_layer_of_type(&vdata, CDMVert, CD_ZEROED, nullptr, nverts);
  CustomData_add_layer_of_type(&edata, CDMEdge, CD_ZEROED, nullptr, nedges);
  CustomData_add_layer_of_type(&fdata, CDMFace, CD_ZEROED, nullptr, nfaces);
  float imat[4][4];
  QVI_m4_invert(imat, ob->obmat);

  // Running positions in the joined arrays: the next source's elements start where the previous
  // one's ended.
  int vertofs = 0, edgeofs = 0, faceofs = 0;
  for (const JoinSource &s : sources) {
    Mesh *src = s.me;
    if (src->totvert) {
      CustomData_merge_layers(&src->vdata, &vdata, CD_MASK_MESH, CD_DEFAULT, nverts);
      CustomData_copy_elements(&src->vdata, &vdata, 0, vertofs, src->totvert);
      // Looked up after the merge, since adding layers can move the layer data.
      auto *mvert = static_cast<MVert *>(CustomData_active_layer_data(&vdata, CDMVert)) + vertofs;
      if (s.ob != ob) {
        if (auto *dvert = static_cast<MDeformVert *>(
                CustomData_active_layer_data(&vdata, CDMDeformVert)))
        {
          deform_groups_remap(dvert + vertofs, src->totvert, s.ob, ob);
        }
      }
      const float(*cmat)[4] = nullptr;
      float mat[4][4];
      if (s.ob != ob) {
        // Takes a point from the source's space to world space and then into the active object's.
        // With unrotated, unscaled objects at x = 5 and x = 2, a vertex at x = 1 lands at 1 + 5 -
        // 2 = 4.
        QVI_m4_mul(mat, s.ob->obmat, imat);
        cmat = mat;
        for (int i = 0; i < src->totvert; i++) {
          QVI_m4_transform_point(mat, mvert[i].co);
        }
      }
      // Copied after the transform, so these fallback positions are passed on with a null matrix,
      // unlike key block positions, which still need cmat.
      std::vector<float> cos(size_t(src->totvert) * 3);
      auto *positions = reinterpret_cast<float(*)[3]>(cos.data());
      for (int i = 0; i < src->totvert; i++) {
        QVI_v3_copy(positions[i], mvert[i].co);
      }
      if (me->key) {
        Key *from = s.ob == ob ? old_key : src->key;
        for (auto *kb = first<KeyBlock>(me->key->block); kb; kb = kb->next) {
          KeyBlock *okb = QKE_key_block_named(from, kb->name);
          // A block that is too short or has no data can't supply all vertices, so the mesh's
          // positions are used instead.
          if (okb && okb->data && okb->totelem >= src->totvert) {
            positions_into_block(kb, vertofs, static_cast<const float(*)[3]>(okb->data),
                                 src->totvert, cmat);
          }
          else {
            positions_into_block(kb, vertofs, positions, src->totvert, nullptr);
          }
        }
      }
    }
    if (src->totface) {
      // Maps the source's slots to joined ones. With a joined table {A, B, C}, a source with slots
      // {B, C} gets {1, 2}, so its faces numbered 0 become 1. A material that isn't in the table
      // maps to 0.
      std::vector<int> matmap(size_t(s.ob->totcol > 0 ? s.ob->totcol : 1), 0);
      for (int slot = 1; slot <= s.ob->totcol; slot++) {
        const int index = material_index(matar, totcol, QKE_object_material_get(s.ob, slot));
        matmap[size_t(slot - 1)] = index > 0 ? index : 0;
      }
      CustomData_merge_layers(&src->fdata, &fdata, CD_MASK_MESH, CD_DEFAULT, nfaces);
      CustomData_copy_elements(&src->fdata, &fdata, 0, faceofs, src->totface);
      auto *mface = static_cast<MFace *>(CustomData_active_layer_data(&fdata, CDMFace)) + faceofs;
      for (int i = 0; i < src->totface; i++) {
        MFace &f = mface[i];
        f.v1 += vertofs;
        f.v2 += vertofs;
        f.v3 += vertofs;
        // Zero marks a triangle and must stay zero. At vertofs 8, a quad's fourth corner 3 becomes
        // 11, while a triangle's 0 is left alone.
        if (f.v4) {
          f.v4 += vertofs;
        }
        f.mat_nr = s.ob->totcol && f.mat_nr >= 0 && f.mat_nr < s.ob->totcol
                       ? short(matmap[size_t(f.mat_nr)])
                       : 0;
      }
    }
    if (src->totedge) {
      CustomData_merge_layers(&src->edata, &edata, CD_MASK_MESH, CD_DEFAULT, nedges);
      CustomData_copy_elements(&src->edata, &edata, 0, edgeofs, src->totedge);
      auto *medge = static_cast<MEdge *>(CustomData_active_layer_data(&edata, CDMEdge)) + edgeofs;
      for (int i = 0; i < src->totedge; i++) {
        medge[i].v1 += vertofs;
        medge[i].v2 += vertofs;
      }
    }
    vertofs += src->totvert;
    edgeofs += src->totedge;
    faceofs += src->totface;
    if (s.ob != ob) {
      // Comes last in the pass, after the source's mesh, groups and slots have been read.
      ED_mesh_object_hooks.base_remove(scene, s.base);
    }
  }

  // The active mesh was itself a source, so its old layers are freed after the loop, with the old
  // counts. The new sets are then handed over by plain assignment, and the mesh owns them.
  CustomData_release_set(&me->vdata, me->totvert);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_release_set(&me->fdata, me->totface);
  me->vdata = vdata;
  me->edata = edata;
  me->fdata = fdata;
  me->totvert = nverts;
  me->totedge = nedges;
  me->totface = nfaces;
  QKE_mesh_refresh_layer_pointers(me);

  // The table took its users earlier, so materials kept by the join don't lose their last user
  // here.
  for (int i = 0; i < ob->totcol; i++) {
    if (ob->mat && ob->mat[i]) {
      QKE_id_user_decrement(&ob->mat[i]->id);
    }
  }
  for (int i = 0; i < me->totcol; i++) {
    if (me->mat && me->mat[i]) {
      QKE_id_user_decrement(&me->mat[i]->id);
    }
  }
  free_if_set(ob->mat);
  free_if_set(ob->matbits);
  free_if_set(me->mat);
  if (totcol) {
    me->mat = matar;
    // The object's slots start empty and its bits clear, leaving the materials in the mesh's
    // table, which takes over matar.
    ob->mat = static_cast<Material **>(
        MEM_alloc_block_zeroed(sizeof(Material *) * size_t(totcol), "join obmatar"));
    ob->matbits = static_cast<char *>(MEM_alloc_block_zeroed(size_t(totcol), "join obmatbits"));
  }
  else {
    MEM_free_block(matar);
  }
  ob->totcol = me->totcol = short(totcol);
  ob->colbits = 0;
  QKE_object_material_slots_sync(&me->id);

  if (old_key) {
    // The duplicated key served just the copying pass.
    QKE_id_free_from_list(&QKE_globals.main->keys, &old_key->id);
  }

  DAG_sort_scene_bases(scene);
  if (ED_mesh_object_hooks.editmode_enter && ED_mesh_object_hooks.editmode_leave) {
    // Entering and leaving edit mode builds an edit mesh from the joined arrays, and the leave
    // call also pushes the undo step.
    ED_mesh_object_hooks.editmode_enter(C, EDITMODE_WAIT);
    ED_mesh_object_hooks.editmode_leave(C, EDITMODE_FREE | EDITMODE_WAIT | EDITMODE_UNDO);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  return OPERATOR_FINISHED;
}

// Adds the deformed shape of each other selected mesh with the same vertex count as a key block of
// the active mesh. The source objects stay in the scene.
int ED_mesh_join_shapes(bContext *C, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  if (!me) {
    return OPERATOR_CANCELLED;
  }
  std::vector<JoinSource> equal;
  bool other_count = false;
  // Meshes with another count are skipped, not fatal; they merely decide which error is reported
  // if nothing fits.
  for (const JoinSource &s : selected_meshes(C)) {
    if (s.ob == ob) {
      continue;
    }
    if (s.me->totvert == me->totvert) {
      equal.push_back(s);
    }
    else {
      other_count = true;
    }
  }
  if (equal.empty()) {
    QKE_report_list_add(reports, RPT_ERROR,
                        other_count ? "Selected meshes must have equal numbers of vertices."
                                    : "No additional selected meshes with equal vertex count to "
                                      "join.");
    return OPERATOR_CANCELLED;
  }
  if (!me->key) {
    me->key = QKE_key_create_for_id(&me->id);
    if (!me->key) {
      return OPERATOR_CANCELLED;
    }
    me->key->type = KEY_RELATIVE;
    // A new key first gets a block with the mesh's own positions, so the shapes added next have a
    // basis.
    QKE_key_block_fill_from_mesh(me, QKE_key_append_block(me->key, nullptr));
  }
  for (const JoinSource &s : equal) {
    DerivedMesh *dm = QKE_object_deform_derived(scene, s.ob, 0);
    if (!dm) {
      continue;
    }
    KeyBlock *kb = QKE_key_append_block(me->key, s.ob->id.name + 2);
    const int count = dm->vertCount(dm);
    // The positions are in the source object's own space; no object matrix is applied. If the
    // array can't be made, the block stays as it was appended.
    float *cos = kb ? zeroed_positions(count, "join_shapekey") : nullptr;
    if (cos) {
      dm->copyVertCos(dm, reinterpret_cast<float(*)[3]>(cos));
      free_if_set(kb->data);
      kb->data = cos;
      kb->totelem = count;
    }
    dm->release(dm);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  return OPERATOR_FINISHED;
}

void MESH_OT_separate(wmOperatorType *ot)
{
  // The numbers are the case labels in mesh_separate_exec, so the two must change together. The
  // entry with null names ends the list.
  static const EnumPropertyItem type_items[] = {
      {0, "SELECTED", 0, "Selection", ""},
      {1, "MATERIAL", 0, "By Material", ""},
      {2, "LOOSE", 0, "By loose parts", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  ot->ui_name = "Separate";
  ot->idname = "MESH_OT_separate";
  ot->tip = "Separate selected geometry into a new mesh";
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = mesh_separate_exec;
  ot->on_poll = separate_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", type_items, 0, "Type", "");
}
