/* The two conversions between a stored mesh and its edit mesh: building the edit mesh when edit
 * mode starts, and writing it back (with the edges' drawing flags, the vertex references of
 * other objects and the shape keys) when it ends or the document is saved. */

#include "EM_editmesh.h"
#include "ED_mesh.h"

#include "MEM_guardedalloc.h"
#include "MEM_populate.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

constexpr int MVERT_SELECT = 0x1;
constexpr int MVERT_HIDE = 0x10;
constexpr int MEDGE_SELECT = 0x1;
constexpr int MEDGE_FGON = 0x8;
constexpr int MEDGE_HIDE = 0x10;
constexpr int ME_ALLEDGES = 0x10; /* Mesh.drawflag: "all_edges" */

/* Selection of the stored element that a history entry names; out of range counts as absent. */
static bool em_stored_selected(const Mesh *me, const MSelect *sel)
{
  const int i = sel->index;
  switch (sel->type) {
    case EDITVERT: return i >= 0 && i < me->totvert && (me->mvert[i].flag & MVERT_SELECT);
    case EDITEDGE: return i >= 0 && i < me->totedge && (me->medge[i].flag & MEDGE_SELECT);
    case EDITFACE: return i >= 0 && i < me->totface && (me->mface[i].flag & ME_FACE_SEL);
    default: return false;
  }
}

/* False short of memory, with the entries had so far in the history. */
static bool em_history_from_mesh(EditMesh *em, const Mesh *me)
{
  EM_index_arrays_build(em, 1, 1, 1);
  bool complete = true;
  for (int a = 0; a < me->totselect; a++) {
    const MSelect *sel = &me->mselect[a];
    if (!em_stored_selected(me, sel)) {
      continue;
    }
    void *element = nullptr;
    switch (sel->type) {
      case EDITVERT: element = EM_vert_at_index(sel->index); break;
      case EDITEDGE: element = EM_edge_at_index(sel->index); break;
      default: element = EM_face_at_index(sel->index); break;
    }
    /* Skipped edges and faces shorten the lists: the index may name nothing. */
    if (!element) {
      continue;
    }
    auto *ese = MEM_calloc_struct<EditMeshSelection>("Edit Selection");
    if (!ese) {
      complete = false;
      break;
    }
    ese->type = short(sel->type);
    ese->data = element;
    QVI_list_push_back(&em->selected, ese);
  }
  EM_index_arrays_release();
  return complete;
}

namespace
{

/* The stored edges filed under their lower vertex index, for the bulk load: it tells which
 * stored edge repeats an earlier pair (only those need the edge hash's lookup, the rest are new)
 * and gives each face side its edge without walking the hash's chains. The edge hash is still
 * filled as ever and stays the lookup structure afterwards. */
struct StoredEdgeTable {
  struct Slot {
    int other; /* the higher vertex index */
    int edge;  /* the stored edge */
  };
  int *first = nullptr; /* totvert + 1 starts into slots */
  int *used = nullptr;  /* slots taken per vertex */
  Slot *slots = nullptr;
  unsigned char *repeat = nullptr; /* per stored edge: its pair came before */
  EditMeshEdge **edges = nullptr;  /* per stored edge: the edit edge made for it */

  StoredEdgeTable() = default;
  StoredEdgeTable(const StoredEdgeTable &) = delete;
  StoredEdgeTable &operator=(const StoredEdgeTable &) = delete;
  ~StoredEdgeTable()
  {
    for (void *block : {static_cast<void *>(first), static_cast<void *>(used),
                        static_cast<void *>(slots), static_cast<void *>(repeat),
                        static_cast<void *>(edges)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
  }

  static bool usable(const Mesh *me, const MEdge *med)
  {
    return med->v1 >= 0 && med->v1 < me->totvert && med->v2 >= 0 && med->v2 < me->totvert &&
           med->v1 != med->v2;
  }

  /* False without memory: the load then looks everything up in the edge hash. */
  bool build(const Mesh *me)
  {
    first = MEM_calloc_array<int>(size_t(me->totvert) + 1, "stored edge starts");
    used = MEM_calloc_array<int>(size_t(me->totvert), "stored edge counts");
    repeat = MEM_calloc_array<unsigned char>(size_t(me->totedge), "stored edge repeats");
    edges = MEM_calloc_array<EditMeshEdge *>(size_t(me->totedge), "stored edge edit edges");
    if (!first || !used || !repeat || !edges) {
      return false;
    }
    for (int a = 0; a < me->totedge; a++) {
      const MEdge *med = &me->medge[a];
      if (usable(me, med)) {
        first[std::min(med->v1, med->v2) + 1]++;
      }
    }
    for (int v = 0; v < me->totvert; v++) {
      first[v + 1] += first[v];
    }
    if (first[me->totvert] > 0) {
      slots = static_cast<Slot *>(
          MEM_alloc_block(sizeof(Slot) * size_t(first[me->totvert]), "stored edge slots"));
      if (!slots) {
        return false;
      }
    }
    for (int a = 0; a < me->totedge; a++) {
      const MEdge *med = &me->medge[a];
      if (!usable(me, med)) {
        continue;
      }
      const int lo = std::min(med->v1, med->v2), hi = std::max(med->v1, med->v2);
      if (find_slot(lo, hi)) {
        repeat[a] = 1;
        continue;
      }
      slots[first[lo] + used[lo]++] = Slot{hi, a};
    }
    return true;
  }

  const Slot *find_slot(int lo, int hi) const
  {
    if (!slots) {
      return nullptr;
    }
    const Slot *end = slots + first[lo] + used[lo];
    for (const Slot *slot = slots + first[lo]; slot != end; slot++) {
      if (slot->other == hi) {
        return slot;
      }
    }
    return nullptr;
  }

  /* Vertices of the load carry their stored index in key_index. */
  static EditMeshEdge *find(void *ctx, const EditMeshVert *va, const EditMeshVert *vb)
  {
    const auto *table = static_cast<const StoredEdgeTable *>(ctx);
    const int a = va->key_index, b = vb->key_index;
    if (a == b) {
      return nullptr;
    }
    const Slot *slot = table->find_slot(std::min(a, b), std::max(a, b));
    return slot ? table->edges[slot->edge] : nullptr;
  }
};

} // namespace

/* Building: vertices from the stored vertices (or the active shape key's positions), edges and
 * faces from theirs, then the selection history, the select mode, hiding and face groups. A key
 * block shorter than the mesh still gets edges and faces: the vertices past its end take their
 * stored positions, and leaving edit mode must not lose the faces. Into em, which is empty;
 * false short of memory, em then holding what was made. */
static bool editmesh_build(Scene *scene, Object *ob, const KeyBlock *actkey, EditMesh *em)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  em->selectmode = scene && scene->toolsettings ? scene->toolsettings->selectmode : 1;
  em->act_face = nullptr;
  em->shapenr = 0;
  em->mat_nr = 0;
  if (me->totvert == 0) {
    return true;
  }
  if (ob->actcol > 0) {
    em->mat_nr = short(ob->actcol - 1);
  }

  /* Laid out first: the load reserves the element data with the records. */
  CustomData_copy_set(&me->vdata, &em->vdata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  CustomData_copy_set(&me->edata, &em->edata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  CustomData_copy_set(&me->fdata, &em->fdata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  em_block_alloc_begin(me->totvert, me->totedge, me->totface, em);

  const float *keyco = nullptr;
  int keytot = 0;
  if (actkey) {
    keyco = static_cast<const float *>(actkey->data);
    keytot = keyco ? actkey->totelem : 0;
    em->shapenr = ob->shapenr;
  }

  const bool facemask = QKE_paint_face_mask_enabled(ob) != 0;
  auto **evlist = MEM_calloc_array<EditMeshVert *>(size_t(me->totvert), "evlist");
  bool complete = evlist != nullptr;
  for (int a = 0; complete && a < me->totvert; a++) {
    const MVert *mv = &me->mvert[a];
    const float *co = a < keytot ? keyco + 3 * a : mv->co;
    EditMeshVert *eve = EM_vert_create(em, co, nullptr);
    if (!eve) {
      complete = false;
      break;
    }
    evlist[a] = eve;
    eve->key_index = a;
    CustomData_block_from_arrays(&me->vdata, &em->vdata, a, &eve->data);
    if (!facemask) {
      eve->select = mv->flag & MVERT_SELECT;
    }
    eve->hide = (mv->flag & MVERT_HIDE) ? 1 : 0;
    for (int k = 0; k < 3; k++) {
      eve->no[k] = float(mv->no[k]) / 32767.0f;
    }
    eve->bweight = float(mv->bweight) / 255.0f;
  }

  StoredEdgeTable stored_edges;
  const bool table = complete && me->totedge > 0 && stored_edges.build(me);
  for (int a = 0; complete && a < me->totedge; a++) {
    const MEdge *med = &me->medge[a];
    if (med->v1 < 0 || med->v1 >= me->totvert || med->v2 < 0 || med->v2 >= me->totvert) {
      continue;
    }
    EditMeshEdge *eed = table && !stored_edges.repeat[a]
                            ? em_edge_create_absent(em, evlist[med->v1], evlist[med->v2])
                            : EM_edge_create(em, evlist[med->v1], evlist[med->v2], nullptr);
    if (!eed) {
      /* An edge from a vertex to itself makes none; any other only for want of memory. */
      complete = med->v1 == med->v2;
      continue;
    }
    if (table) {
      stored_edges.edges[a] = eed;
    }
    eed->crease = float(med->crease) / 255.0f;
    eed->bweight = float(med->bweight) / 255.0f;
    if (med->flag & ME_EDGE_SEAM) {
      eed->seam = 1;
    }
    if (med->flag & ME_EDGE_SHARP) {
      eed->sharp = 1;
    }
    if (med->flag & MEDGE_SELECT) {
      eed->select |= 1;
    }
    if (med->flag & MEDGE_FGON) {
      eed->hide = 2;
    }
    if (med->flag & MEDGE_HIDE) {
      eed->hide |= 1;
    }
    if (em->selectmode == SCE_SELECT_EDGE) {
      EM_edge_select_flag_set(eed, eed->select & 1);
    }
    em_data_block_take(em, &em->edata, &eed->data);
    CustomData_block_from_arrays(&me->edata, &em->edata, a, &eed->data);
  }

  EditMeshFace *last_selected = nullptr;
  const auto vert_of = [&](int i) { return i >= 0 && i < me->totvert ? evlist[i] : nullptr; };
  for (int a = 0; complete && a < me->totface; a++) {
    const MFace *mf = &me->mface[a];
    EditMeshVert *v1 = vert_of(mf->v1), *v2 = vert_of(mf->v2), *v3 = vert_of(mf->v3);
    EditMeshVert *v4 = mf->v4 ? vert_of(mf->v4) : nullptr;
    if (!v1 || !v2 || !v3 || (mf->v4 && !v4)) {
      continue;
    }
    EditMeshFace *efa = table ? em_face_create_found(em, v1, v2, v3, v4, StoredEdgeTable::find,
                                                     &stored_edges)
                              : EM_face_create(em, v1, v2, v3, v4, nullptr, nullptr);
    if (!efa) {
      /* Two of the first three corners in one vertex make no face; else memory ran out. */
      complete = v1 == v2 || v2 == v3 || v1 == v3;
      continue;
    }
    CustomData_block_from_arrays(&me->fdata, &em->fdata, a, &efa->data);
    efa->mat_nr = mf->mat_nr;
    efa->flag = (unsigned char)(mf->flag & ~ME_FACE_HIDE);
    if (mf->flag & ME_FACE_HIDE) {
      efa->hide = 1;
      continue;
    }
    if (a == me->act_face) {
      EM_active_face_set(em, efa);
    }
    if (mf->flag & ME_FACE_SEL) {
      efa->select |= 1;
      if (facemask) {
        EM_face_select_flag_set(efa, 1);
      }
      last_selected = efa;
    }
  }
  if (!em->act_face && last_selected) {
    EM_active_face_set(em, last_selected);
  }
  if (evlist) {
    MEM_free_block(evlist);
  }
  em_block_alloc_end();
  if (!complete) {
    return false;
  }

  if (me->mselect && me->totselect > 0 && !em_history_from_mesh(em, me)) {
    return false;
  }
  em_load_flags_apply(em);
  if (!em->act_face && em->faces.first) {
    EM_active_face_set(em, static_cast<EditMeshFace *>(em->faces.first));
  }
  return true;
}

/* Built apart and only then put in place, so that short of memory the object keeps what it had
 * (an edit mesh too, when it is rebuilt). */
bool EM_editmesh_from_mesh(Scene *scene, Object *ob)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  /* The object's shape number names the block directly (1-based). */
  Key *key = me->key;
  const KeyBlock *actkey =
      key && key->elemsize == KEY_ELEMSIZE_POINT && ob->shapenr > 0
          ? static_cast<const KeyBlock *>(QVI_list_link_at(&key->block, ob->shapenr - 1))
          : nullptr;
  EditMesh fresh;
  std::memset(static_cast<void *>(&fresh), 0, sizeof(fresh));
  EditMesh *em = me->edit_mesh ? me->edit_mesh : MEM_calloc_struct<EditMesh>("editmesh");
  if (!em || !editmesh_build(scene, ob, actkey, &fresh)) {
    EM_editmesh_free(&fresh);
    if (em && em != me->edit_mesh) {
      MEM_free_block(em);
    }
    std::fprintf(stderr,
                 "%s: out of memory for the edit mesh of %d vertices, %d edges and %d faces; "
                 "the mesh is kept as it was\n",
                 me->id.name + 2, me->totvert, me->totedge, me->totface);
    return false;
  }
  if (actkey && me->totvert > 0) {
    ED_editmode_undo_clear();
  }
  if (em == me->edit_mesh) {
    EM_editmesh_free(em);
  }
  std::memcpy(static_cast<void *>(em), &fresh, sizeof(*em));
  me->edit_mesh = em;
  return true;
}

/* Face counts go into mark2 (up to 4) with the first face met in tmp; the second face of an edge
 * is compared with its first as it is counted (mark1 notes a bend). The element and selection
 * counts (those of EM_counts_update) and the face normals are taken in the same passes; the
 * vertex normals are summed but not yet unit (em_vert_normal_finish). */
static void em_edge_draw_count(Mesh *me, EditMesh *em)
{
  int verts = 0, verts_selected = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    verts++;
    verts_selected += (eve->select & EM_SELECT) != 0;
    eve->no[0] = eve->no[1] = eve->no[2] = 0.0f;
  }
  int edges = 0, edges_selected = 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    edges++;
    edges_selected += (eed->select & EM_SELECT) != 0;
    eed->mark1 = 0;
    eed->mark2 = 0;
    eed->tmp.p = nullptr;
  }
  const bool all_edges = (me->drawflag & ME_ALLEDGES) != 0;
  int faces = 0, faces_selected = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    faces++;
    faces_selected += (efa->select & EM_SELECT) != 0;
    em_face_normal_accumulate(efa);
    EditMeshEdge *face_edges[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    for (EditMeshEdge *eed : face_edges) {
      if (!eed) {
        continue;
      }
      if (eed->mark2 < 4) {
        eed->mark2++;
      }
      if (!eed->tmp.p) {
        eed->tmp.p = efa;
      }
      else if (eed->mark2 == 2 && !all_edges) {
        const auto *first = static_cast<const EditMeshFace *>(eed->tmp.p);
        if (first != efa) {
          const float dot = first->n[0] * efa->n[0] + first->n[1] * efa->n[1] +
                            first->n[2] * efa->n[2];
          eed->mark1 = (dot > -0.999f && dot < 0.999f) ? 1 : 0;
        }
      }
    }
  }
  em->totvert = verts;
  em->totedge = edges;
  em->totface = faces;
  em->totvertsel = verts_selected;
  em->totedgesel = edges_selected;
  em->totfacesel = faces_selected;
}

/* The drawing class of a counted edge: 0 stays loose, an edge between two faces within the
 * flatness tolerance keeps 2 (not drawn), every other edge becomes 1 (drawn). */
static void em_edge_draw_settle(EditMeshEdge *eed, bool all_edges)
{
  if (all_edges) {
    if (eed->mark2 >= 2) {
      eed->mark2 = 1;
    }
  }
  else if (eed->mark2 != 0 && (eed->mark2 != 2 || eed->mark1)) {
    eed->mark2 = 1;
  }
  eed->mark1 = 0;
}

void em_edge_draw_flags(Mesh *me, EditMesh *em)
{
  em_edge_draw_count(me, em);
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    em_vert_normal_finish(eve);
  }
  const bool all_edges = (me->drawflag & ME_ALLEDGES) != 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    em_edge_draw_settle(eed, all_edges);
  }
}

/* Whether another object names vertices of ob's mesh by index: vertex parents of children of ob
 * and hook modifiers of the objects using the mesh. */
static bool em_vertex_references_exist(const Object *ob, const Mesh *me)
{
  const Main *bmain = QKE_globals.main;
  if (!bmain) {
    return false;
  }
  for (const Object *other = static_cast<const Object *>(bmain->objects.first); other;
       other = static_cast<const Object *>(other->id.next)) {
    const int partype = other->partype & PARTYPE;
    if (other->parent == ob && (partype == PARVERT1 || partype == PARVERT3)) {
      return true;
    }
    if (other->data != me) {
      continue;
    }
    for (const ModifierData *md = static_cast<const ModifierData *>(other->modifiers.first); md;
         md = md->next) {
      if (md->type == MODIFIER_TYPE_HOOK) {
        return true;
      }
    }
  }
  return false;
}

/* Those references follow the renumbering: vertmap (old_totvert long, zeroed) maps an old index
 * to its edit vertex, whose tmp holds the new index. */
static void em_vertex_references_renumber(Object *ob, Mesh *me, EditMesh *em, int old_totvert,
                                          EditMeshVert **vertmap)
{
  Main *bmain = QKE_globals.main;
  if (!bmain || !vertmap) {
    return;
  }
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (eve->key_index >= 0 && eve->key_index < old_totvert) {
      vertmap[eve->key_index] = eve;
    }
  }

  for (Object *other = static_cast<Object *>(bmain->objects.first); other;
       other = static_cast<Object *>(other->id.next)) {
    const int partype = other->partype & PARTYPE;
    if (other->parent == ob && (partype == PARVERT1 || partype == PARVERT3)) {
      int *par[3] = {&other->par1, &other->par2, &other->par3};
      for (int *p : par) {
        if (*p >= 0 && *p < old_totvert) {
          if (EditMeshVert *eve = vertmap[*p]) {
            *p = int(eve->tmp.l);
          }
        }
      }
    }
    if (other->data != me) {
      continue;
    }
    for (ModifierData *md = static_cast<ModifierData *>(other->modifiers.first); md;
         md = md->next) {
      if (md->type != MODIFIER_TYPE_HOOK) {
        continue;
      }
      auto *hmd = reinterpret_cast<HookModifierData *>(md);
      int kept = 0;
      for (int i = 0; i < hmd->totindex; i++) {
        const int index = hmd->indexar[i];
        if (index >= 0 && index < old_totvert) {
          if (EditMeshVert *eve = vertmap[index]) {
            hmd->indexar[kept++] = int(eve->tmp.l);
          }
        }
        else {
          hmd->indexar[kept++] = index;
        }
      }
      hmd->totindex = kept;
    }
  }
}

/* The arrays the shape keys are written into, made before anything is replaced. */
struct ShapeKeyArrays {
  char **data = nullptr;        /* one per block, in block order */
  float (*offsets)[3] = nullptr; /* the edit's offsets, for blocks relative to the edited one */
  int count = 0;

  ShapeKeyArrays() = default;
  ShapeKeyArrays(const ShapeKeyArrays &) = delete;
  ShapeKeyArrays &operator=(const ShapeKeyArrays &) = delete;
  ~ShapeKeyArrays()
  {
    if (data) {
      for (int i = 0; i < count; i++) {
        if (data[i]) {
          MEM_free_block(data[i]);
        }
      }
      MEM_free_block(data);
    }
    if (offsets) {
      MEM_free_block(offsets);
    }
  }
};

static KeyBlock *em_shape_key_edited(const Mesh *me, const EditMesh *em)
{
  return em->shapenr > 0 ? static_cast<KeyBlock *>(QVI_list_link_at(&me->key->block,
                                                                     em->shapenr - 1))
                         : nullptr;
}

/* False short of memory. old_verts: whether the mesh has stored vertices. */
static bool em_shape_key_arrays_make(const Mesh *me, const EditMesh *em, bool old_verts,
                                     ShapeKeyArrays &arrays)
{
  const Key *key = me->key;
  const KeyBlock *actkey = em_shape_key_edited(me, em);
  if (key->type == KEY_RELATIVE && old_verts && actkey) {
    for (const KeyBlock *kb = static_cast<const KeyBlock *>(key->block.first); kb; kb = kb->next) {
      if (kb->relative == em->shapenr - 1 && kb != actkey) {
        arrays.offsets = MEM_calloc_array<float[3]>(size_t(em->totvert) + 1, "currkey->data");
        if (!arrays.offsets) {
          return false;
        }
        break;
      }
    }
  }
  const int blocks = QVI_list_count(&key->block);
  if (blocks == 0) {
    return true;
  }
  arrays.data = MEM_calloc_array<char *>(size_t(blocks), "shape key arrays");
  if (!arrays.data) {
    return false;
  }
  arrays.count = blocks;
  for (int i = 0; i < blocks; i++) {
    arrays.data[i] = static_cast<char *>(MEM_alloc_block_zeroed(
        KEY_ELEMSIZE_POINT * size_t(em->totvert) + 1, "currkey->data"));
    if (!arrays.data[i]) {
      return false;
    }
  }
  return true;
}

/* Every block gets one position per edit vertex. The edited block takes the edit positions; a
 * non-reference edited block also puts the basis back into the stored vertices. Blocks relative
 * to the edited block move by the edit offsets. old_verts may be null (no stored vertices). The
 * arrays pass to the blocks. */
static void em_shape_keys_write(Mesh *me, EditMesh *em, const MVert *old_verts, int old_totvert,
                                ShapeKeyArrays &arrays)
{
  Key *key = me->key;
  KeyBlock *actkey = em_shape_key_edited(me, em);
  const auto valid_old = [&](int i) { return old_verts && i >= 0 && i < old_totvert; };

  float(*offsets)[3] = arrays.offsets;
  /* The edit's own offsets: from the edited block's old positions. */
  if (offsets) {
    const auto *act_co = static_cast<const float(*)[3]>(actkey->data);
    if (act_co) {
      int a = 0;
      for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
           eve = eve->next, a++) {
        if (eve->key_index >= 0 && eve->key_index < actkey->totelem) {
          for (int k = 0; k < 3; k++) {
            offsets[a][k] = eve->co[k] - act_co[eve->key_index][k];
          }
        }
      }
    }
  }

  const size_t elemsize = KEY_ELEMSIZE_POINT;
  int block = 0;
  for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next, block++) {
    char *data = arrays.data[block];
    arrays.data[block] = nullptr;
    const char *old = static_cast<const char *>(kb->data);
    const bool relative = offsets && kb != actkey && kb->relative == em->shapenr - 1;
    int a = 0;
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
         eve = eve->next, a++) {
      auto *fp = reinterpret_cast<float *>(data + elemsize * size_t(a));
      const int ki = eve->key_index;
      if (ki < 0 || ki >= kb->totelem || !old) {
        std::memcpy(fp, eve->co, sizeof(float[3]));
      }
      else if (kb == actkey) {
        std::memcpy(fp, eve->co, sizeof(float[3]));
        if (actkey != key->refkey && valid_old(ki)) {
          std::memcpy(me->mvert[a].co, old_verts[ki].co, sizeof(float[3]));
        }
      }
      else {
        std::memcpy(fp, old + elemsize * size_t(ki), sizeof(float[3]));
      }
      if (relative) {
        for (int k = 0; k < 3; k++) {
          fp[k] += offsets[a][k];
        }
      }
    }
    kb->totelem = em->totvert;
    if (kb->data) {
      QKE_id_data_block_freed(&key->id, kb->data);
      MEM_free_block(kb->data);
    }
    kb->data = data;
  }
}

/* The stored mesh's new layers are written whole, element by element: their pages are made in
 * one call each rather than faulted in one by one. */
static void populate_layers(const CustomData *set, int count)
{
  for (int i = 0; i < set->totlayer; i++) {
    const CustomDataLayer &layer = set->layers[i];
    if (layer.data && count > 0) {
      MEM_pages_populate(layer.data, size_t(CustomData_type_size(layer.type)) * size_t(count));
    }
  }
}

/* Whether copying source's layers of mask into the empty dest gave dest every one of them. */
static bool em_set_copied_whole(const CustomData *source, const CustomData *dest,
                                CustomDataMask mask)
{
  if (source->external && !dest->external) {
    return false;
  }
  int expected = 0, flag = 0, last_type = -1;
  for (int i = 0; i < source->totlayer; i++) {
    const CustomDataLayer &layer = source->layers[i];
    if (layer.type != last_type) {
      last_type = layer.type;
      flag = layer.flag;
    }
    if (!(flag & CD_FLAG_NOCOPY) && layer.type >= 0 && layer.type < 32 &&
        (mask & CD_MASK_OF(layer.type))) {
      expected++;
    }
  }
  return dest->totlayer == expected;
}

/* The stored mesh's new element and layer arrays, made whole before the old ones are given up. */
struct StoredArrays {
  CustomData vdata, edata, fdata;
  int totvert = 0, totedge = 0, totface = 0;
  MSelect *mselect = nullptr;
  EditMeshVert **vertmap = nullptr;

  StoredArrays()
  {
    std::memset(static_cast<void *>(&vdata), 0, sizeof(vdata));
    std::memset(static_cast<void *>(&edata), 0, sizeof(edata));
    std::memset(static_cast<void *>(&fdata), 0, sizeof(fdata));
  }
  StoredArrays(const StoredArrays &) = delete;
  StoredArrays &operator=(const StoredArrays &) = delete;
  ~StoredArrays()
  {
    CustomData_release_set(&vdata, totvert);
    CustomData_release_set(&edata, totedge);
    CustomData_release_set(&fdata, totface);
    if (mselect) {
      MEM_free_block(mselect);
    }
    if (vertmap) {
      MEM_free_block(vertmap);
    }
  }

  /* The set's element array of type, made zeroed of count + 1 elements (never null for an empty
   * mesh); false short of memory. */
  static bool element_layer_add(CustomData *set, int type, size_t elem_size, int count,
                                const char *tag)
  {
    void *array = em_block_alloc_zeroed_huge(elem_size * (size_t(count) + 1), tag);
    if (!array) {
      return false;
    }
    /* A set that refuses an array leaves it with us. */
    if (!CustomData_add_layer_of_type(set, type, CD_ASSIGN, array, count)) {
      MEM_free_block(array);
      return false;
    }
    return true;
  }

  bool make(const Mesh *me, const EditMesh *em, bool vertex_references)
  {
    totvert = em->totvert;
    totedge = em->totedge;
    totface = em->totface;
    CustomData_copy_set(&em->vdata, &vdata, CD_MASK_MESH, CD_ZEROED, totvert);
    CustomData_copy_set(&em->edata, &edata, CD_MASK_MESH, CD_ZEROED, totedge);
    CustomData_copy_set(&em->fdata, &fdata, CD_MASK_MESH, CD_ZEROED, totface);
    if (!em_set_copied_whole(&em->vdata, &vdata, CD_MASK_MESH) ||
        !em_set_copied_whole(&em->edata, &edata, CD_MASK_MESH) ||
        !em_set_copied_whole(&em->fdata, &fdata, CD_MASK_MESH)) {
      return false;
    }
    populate_layers(&vdata, totvert);
    populate_layers(&edata, totedge);
    populate_layers(&fdata, totface);
    if (!element_layer_add(&vdata, CDMVert, sizeof(MVert), totvert, "loadeditMesh vert") ||
        !element_layer_add(&edata, CDMEdge, sizeof(MEdge), totedge, "loadeditMesh edge") ||
        !element_layer_add(&fdata, CDMFace, sizeof(MFace), totface, "loadeditMesh face")) {
      return false;
    }
    const int selections = QVI_list_count(&em->selected);
    if (selections > 0) {
      mselect = MEM_calloc_array<MSelect>(size_t(selections), "loadeditMesh selections");
      if (!mselect) {
        return false;
      }
    }
    if (vertex_references && me->totvert > 0) {
      vertmap = MEM_calloc_array<EditMeshVert *>(size_t(me->totvert), "vertMap");
      if (!vertmap) {
        return false;
      }
    }
    return true;
  }
};

/* Writing back: drawing flags and counts, new stored arrays in list order (each element's tmp
 * holds its new index meanwhile), the references of other objects, the shape keys, the history,
 * then the stored normals. Every new array is made before the old ones are given up, so that
 * short of memory the stored mesh stays as it was. The edit mesh stays usable. */
bool EM_mesh_from_editmesh(Scene *scene, Object *ob)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  EditMesh *em = me->edit_mesh;
  if (!em) {
    return true;
  }
  em_edge_draw_count(me, em);
  const bool all_edges = (me->drawflag & ME_ALLEDGES) != 0;
  /* Without history entries of a kind, nothing reads those elements' new index: their tmp is
   * cleared as they are written instead of in a pass of its own. */
  bool edge_history = false, face_history = false;
  for (const auto *ese = static_cast<const EditMeshSelection *>(em->selected.first); ese;
       ese = ese->next) {
    edge_history |= ese->type == EDITEDGE;
    face_history |= ese->type == EDITFACE;
  }

  /* The shape keys still need the old positions. */
  const bool keys = me->key && me->key->elemsize == KEY_ELEMSIZE_POINT;
  const bool have_old_verts = CustomData_active_layer_data(&me->vdata, CDMVert) != nullptr;
  StoredArrays fresh;
  ShapeKeyArrays key_arrays;
  if (!fresh.make(me, em, em_vertex_references_exist(ob, me)) ||
      (keys && !em_shape_key_arrays_make(me, em, have_old_verts, key_arrays))) {
    std::fprintf(stderr,
                 "%s: out of memory for the stored arrays of %d vertices, %d edges and %d faces; "
                 "the mesh is kept as it was\n",
                 me->id.name + 2, em->totvert, em->totedge, em->totface);
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      em_vert_normal_finish(eve);
    }
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      em_edge_draw_settle(eed, all_edges);
    }
    return false;
  }

  /* Every element and layer array of the mesh is replaced. */
  QKE_id_data_freed(&me->id, nullptr, 0);
  auto *old_verts = static_cast<MVert *>(CustomData_active_layer_data(&me->vdata, CDMVert));
  if (keys) {
    CustomData_replace_active_layer_data(&me->vdata, CDMVert, nullptr);
  }
  else {
    old_verts = nullptr;
  }
  const int old_totvert = me->totvert;
  CustomData_release_set(&me->vdata, me->totvert);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_release_set(&me->fdata, me->totface);
  me->vdata = fresh.vdata;
  me->edata = fresh.edata;
  me->fdata = fresh.fdata;
  std::memset(static_cast<void *>(&fresh.vdata), 0, sizeof(fresh.vdata));
  std::memset(static_cast<void *>(&fresh.edata), 0, sizeof(fresh.edata));
  std::memset(static_cast<void *>(&fresh.fdata), 0, sizeof(fresh.fdata));
  me->totvert = em->totvert;
  me->totedge = em->totedge;
  me->totface = em->totface;
  QKE_mesh_refresh_layer_pointers(me);
  MVert *mvert = me->mvert;
  MEdge *medge = me->medge;
  MFace *mface = me->mface;

  int a = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
       eve = eve->next, a++) {
    MVert *mv = &mvert[a];
    em_vert_normal_finish(eve);
    std::memcpy(mv->co, eve->co, sizeof(mv->co));
    for (int k = 0; k < 3; k++) {
      mv->no[k] = short(eve->no[k] * 32767.0f);
    }
    mv->mat_nr = 32767; /* marks a vertex written from edit mode */
    CustomData_block_to_arrays(&em->vdata, &me->vdata, eve->data, a);
    eve->tmp.l = a;
    mv->flag = char((eve->select & 1) ? MVERT_SELECT : 0);
    if (eve->hide) {
      mv->flag |= MVERT_HIDE;
    }
    mv->bweight = (unsigned char)(eve->bweight * 255.0f);
  }

  a = 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed;
       eed = eed->next, a++) {
    MEdge *med = &medge[a];
    em_edge_draw_settle(eed, all_edges);
    med->v1 = int(eed->v1->tmp.l);
    med->v2 = int(eed->v2->tmp.l);
    int flag = (eed->select & 1) | ME_EDGE_RENDER;
    if (eed->mark2 < 2) {
      flag |= ME_EDGE_DRAW;
    }
    if (eed->mark2 == 0) {
      flag |= ME_EDGE_LOOSE;
    }
    if (eed->sharp) {
      flag |= ME_EDGE_SHARP;
    }
    if (eed->seam) {
      flag |= ME_EDGE_SEAM;
    }
    if (eed->hide & 2) {
      flag |= MEDGE_FGON;
    }
    if (eed->hide & 1) {
      flag |= MEDGE_HIDE;
    }
    med->flag = short(flag);
    med->crease = (unsigned char)(eed->crease * 255.0f);
    med->bweight = (unsigned char)(eed->bweight * 255.0f);
    CustomData_block_to_arrays(&em->edata, &me->edata, eed->data, a);
    eed->tmp.l = edge_history ? a : 0;
  }

  me->act_face = -1;
  EditMeshFace *active = EM_active_face_get(em, 0);
  a = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa;
       efa = efa->next, a++) {
    MFace *mf = &mface[a];
    mf->v1 = int(efa->v1->tmp.l);
    mf->v2 = int(efa->v2->tmp.l);
    mf->v3 = int(efa->v3->tmp.l);
    mf->v4 = efa->v4 ? int(efa->v4->tmp.l) : 0;
    mf->mat_nr = efa->mat_nr;
    int flag = efa->flag;
    if (efa->hide) {
      flag = (flag | ME_FACE_HIDE) & ~ME_FACE_SEL;
    }
    else if (efa->select & 1) {
      flag |= ME_FACE_SEL;
    }
    else {
      flag &= ~ME_FACE_SEL;
    }
    mf->flag = char(flag);
    CustomData_block_to_arrays(&em->fdata, &me->fdata, efa->data, a);
    QKE_mesh_reorder_face_indices(mf, &me->fdata, a, efa->v4 ? 4 : 3);
    if (efa == active) {
      me->act_face = a;
    }
    efa->tmp.l = face_history ? a : 0;
  }

  em_vertex_references_renumber(ob, me, em, old_totvert, fresh.vertmap);
  /* A key of another layout is not converted (its blocks keep their elements). */
  if (keys) {
    em_shape_keys_write(me, em, old_verts, old_totvert, key_arrays);
  }
  if (old_verts) {
    MEM_free_block(old_verts);
  }

  if (me->mselect) {
    MEM_free_block(me->mselect);
    me->mselect = nullptr;
  }
  me->totselect = QVI_list_count(&em->selected);
  if (me->totselect > 0) {
    me->mselect = fresh.mselect;
    fresh.mselect = nullptr;
    a = 0;
    for (EditMeshSelection *ese = static_cast<EditMeshSelection *>(em->selected.first); ese;
         ese = ese->next, a++) {
      me->mselect[a].type = ese->type;
      switch (ese->type) {
        case EDITVERT:
          me->mselect[a].index = int(static_cast<EditMeshVert *>(ese->data)->tmp.l);
          break;
        case EDITEDGE:
          me->mselect[a].index = int(static_cast<EditMeshEdge *>(ese->data)->tmp.l);
          break;
        default: me->mselect[a].index = int(static_cast<EditMeshFace *>(ese->data)->tmp.l); break;
      }
    }
  }

  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = 0;
  }
  if (edge_history) {
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      eed->tmp.l = 0;
    }
  }
  if (face_history) {
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      efa->tmp.l = 0;
    }
  }

  if (me->id.us > 1 && scene) {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->object && base->object->data == me) {
        base->object->recalc |= OB_RECALC_DATA;
      }
    }
  }
  QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  return true;
}
