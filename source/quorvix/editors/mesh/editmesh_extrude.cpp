/* Geometry operations driven by a selection flag: region, face, edge and vertex extrusion,
 * duplication, deletion, moving the flagged vertices, and the extrude-to-mouse invoke. Bit 128 of
 * select is a marker inside one call and is cleared again (duplication leaves it on the
 * originals). */

#include "EM_editmesh.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "WM_event_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cmath>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

template <typename T> T *last(const ListBase &list)
{
  return static_cast<T *>(list.last);
}

bool flagged(unsigned char select, int flag)
{
  return (select & flag) != 0;
}

/* A normal that points against the sum so far is subtracted, so that the two sides of a closed
 * region do not cancel out. */
void normal_accumulate(float sum[3], const float n[3])
{
  if (QVI_v3_dot(n, sum) < -0.9999f) {
    QVI_v3_sub(sum, sum, n);
  }
  else {
    QVI_v3_add(sum, sum, n);
  }
}

char normal_finish(float nor[3])
{
  return QVI_v3_normalize(nor) != 0.0f ? 'n' : 'g';
}

void vert_unlink_release(EditMesh *em, EditMeshVert *eve)
{
  QVI_list_unlink(&em->verts, eve);
  EM_vert_release(em, eve);
}

void face_unlink_release(EditMesh *em, EditMeshFace *efa)
{
  QVI_list_unlink(&em->faces, efa);
  EM_face_release(em, efa);
}

void edge_detach_release(EditMesh *em, EditMeshEdge *eed)
{
  EM_edge_detach(em, eed);
  EM_edge_release(em, eed);
}

/* The last elements and the active face before a call creates anything: whatever follows them
 * the call made. */
struct ElementEnds {
  EditMeshVert *vert;
  EditMeshEdge *edge;
  EditMeshFace *face;
  EditMeshFace *act_face;
};

ElementEnds element_ends(const EditMesh *em)
{
  return {last<EditMeshVert>(em->verts), last<EditMeshEdge>(em->edges),
          last<EditMeshFace>(em->faces), em->act_face};
}

/* Short of memory part way, a call takes back what it made, newest first, before it has changed
 * anything it found, so the mesh is as it was. */
void release_made_since(EditMesh *em, const ElementEnds &ends)
{
  em->act_face = ends.act_face;
  for (EditMeshFace *efa; (efa = last<EditMeshFace>(em->faces)) != ends.face;) {
    face_unlink_release(em, efa);
  }
  for (EditMeshEdge *eed; (eed = last<EditMeshEdge>(em->edges)) != ends.edge;) {
    edge_detach_release(em, eed);
  }
  for (EditMeshVert *eve; (eve = last<EditMeshVert>(em->verts)) != ends.vert;) {
    vert_unlink_release(em, eve);
  }
}

/* An extrusion refused part way: what it made taken back, no vertex left pointing at a copy, no
 * normal. */
char extrude_refused(EditMesh *em, const ElementEnds &ends, float nor[3])
{
  release_made_since(em, ends);
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->tmp.v = nullptr;
  }
  QVI_v3_zero(nor);
  return EM_EXTRUDE_OUT_OF_MEMORY;
}

/* The copy of eve made by this call, made now when it has none yet. */
EditMeshVert *vert_copy_ensure(EditMesh *em, EditMeshVert *eve)
{
  if (!eve->tmp.v) {
    eve->tmp.v = EM_vert_create(em, eve->co, eve);
  }
  return eve->tmp.v;
}

/* Records for what one extrusion creates, taken from one block each instead of one allocation
 * per record; the counts are upper bounds. */
struct RecordReserve {
  RecordReserve(EditMesh *em, int verts, int edges, int faces)
  {
    em_block_reserve(em, verts, edges, faces);
  }
  RecordReserve(const RecordReserve &) = delete;
  RecordReserve &operator=(const RecordReserve &) = delete;
  ~RecordReserve() { em_block_alloc_end(); }
};

/* The copy of an old face shares the copies of the old face's edges: each old edge names its
 * copy in tmp.e (made on first use), so copying a region needs no edge lookup and every copied
 * edge takes the crease, seams and marks of the edge it copies, whichever way the copy winds. */
struct FaceCopy {
  EditMesh *em;
  const EditMeshFace *old;
};

EditMeshEdge *copied_edge_find(void *ctx, const EditMeshVert *va, const EditMeshVert *vb)
{
  const auto *copy = static_cast<const FaceCopy *>(ctx);
  const int n = em_face_corner_count(copy->old);
  for (int i = 0; i < n; i++) {
    EditMeshVert *a = em_face_vert(copy->old, i)->tmp.v;
    EditMeshVert *b = em_face_vert(copy->old, (i + 1) % n)->tmp.v;
    if ((a == va && b == vb) || (a == vb && b == va)) {
      EditMeshEdge *old_edge = em_face_edge(copy->old, i);
      if (!old_edge->tmp.e) {
        old_edge->tmp.e = em_edge_create_absent(copy->em, a, b, old_edge);
      }
      return old_edge->tmp.e;
    }
  }
  return nullptr;
}

/* A face over copies of old's corners (c4 null for a triangle) with old's material, flags and
 * data. Every old edge's tmp.e must be its copy or null. */
EditMeshFace *face_copy_create(EditMesh *em, const EditMeshFace *old, EditMeshVert *c1,
                               EditMeshVert *c2, EditMeshVert *c3, EditMeshVert *c4)
{
  FaceCopy ctx{em, old};
  return em_face_create_found(em, c1, c2, c3, c4, copied_edge_find, &ctx, old);
}

/* The copy-to-copy side of a side face made for old edge (v1, v2, copy of v2, copy of v1, or
 * the reverse): its third side. */
EditMeshEdge *side_copy_edge(EditMesh *em, const EditMeshFace *side, const EditMeshEdge *old)
{
  return side ? side->e3 : EM_edge_lookup(em, old->v1->tmp.v, old->v2->tmp.v);
}

/* Only the copies (the vertices old ones name in tmp.v) selected, with the edges and faces all of
 * whose vertices are, the history dropped and the counts set. Copies lie after their originals in
 * the list, so one backward walk clears and selects. */
void select_only_copies(EditMesh *em)
{
  QVI_list_free_links(&em->selected);
  int verts = 0, edges = 0, faces = 0;
  for (EditMeshVert *eve = last<EditMeshVert>(em->verts); eve; eve = eve->prev) {
    eve->select &= ~EM_SELECT;
    if (eve->tmp.v && !(eve->tmp.v->select & EM_SELECT)) {
      eve->tmp.v->select |= EM_SELECT;
      verts++;
    }
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    const bool on = (eed->v1->select & eed->v2->select & EM_SELECT) != 0;
    eed->select = on ? (eed->select | EM_SELECT) : (eed->select & ~EM_SELECT);
    edges += on;
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    bool on = true;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      on = on && (em_face_vert(efa, i)->select & EM_SELECT);
    }
    efa->select = on ? (efa->select | EM_SELECT) : (efa->select & ~EM_SELECT);
    faces += on;
  }
  em->totvertsel = verts;
  em->totedgesel = edges;
  em->totfacesel = faces;
}

/* Edges on a clipping mirror plane would extrude into a wall between the two halves: every edge
 * whose mark2 is mark gains 1 for each clipped axis along which both ends lie on the plane. */
void mirror_clip_edges(Object *obedit, EditMesh *em, int mark)
{
  if (!obedit) {
    return;
  }
  for (auto *md = first<ModifierData>(obedit->modifiers); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_MIRROR) {
      continue;
    }
    const auto *mmd = reinterpret_cast<const MirrorModifierData *>(md);
    if (!(mmd->flag & MOD_MIR_CLIPPING)) {
      continue;
    }
    float mtx[4][4];
    const bool in_mirror_space = mmd->mirror_ob != nullptr;
    if (in_mirror_space) {
      float imtx[4][4];
      QVI_m4_invert(imtx, mmd->mirror_ob->obmat);
      QVI_m4_mul(mtx, obedit->obmat, imtx);
    }
    const int axis_bits[3] = {MOD_MIR_AXIS_X, MOD_MIR_AXIS_Y, MOD_MIR_AXIS_Z};
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->mark2 != mark) {
        continue;
      }
      float co1[3], co2[3];
      QVI_v3_copy(co1, eed->v1->co);
      QVI_v3_copy(co2, eed->v2->co);
      if (in_mirror_space) {
        QVI_m4_transform_point(mtx, co1);
        QVI_m4_transform_point(mtx, co2);
      }
      for (int axis = 0; axis < 3; axis++) {
        if ((mmd->flag & axis_bits[axis]) && std::fabs(co1[axis]) < mmd->tolerance &&
            std::fabs(co2[axis]) < mmd->tolerance)
        {
          eed->mark2++;
        }
      }
    }
  }
}

} // namespace

void em_edge_directions_from_faces(int limit, EditMesh *em)
{
  bool any_selected = false;
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!(efa->select & EM_SELECT)) {
      continue;
    }
    any_selected = true;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      EditMeshEdge *eed = em_face_edge(efa, i);
      if (eed && eed->mark2 < limit) {
        eed->dir = eed->v1 == em_face_vert(efa, i) ? 0 : 1;
      }
    }
  }
  if (any_selected) {
    return;
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (EditMeshEdge *eed = em_face_edge(efa, i)) {
        eed->dir = eed->v1 == em_face_vert(efa, i) ? 0 : 1;
      }
    }
  }
}

/* ---- Region extrusion in vertex mode ----
 *
 * Edge mark2 after the counting: 0 not extruded, 1 flagged edge in no flagged face, 2 in exactly
 * one (a border of the region), 3 inside the region. Edge mark1: 1 an old edge, 2 one that a
 * partly flagged face uses as well. */

char EM_extrude_vert_flag(Object *obedit, EditMesh *em, int flag, float nor[3], int all)
{
  QVI_v3_zero(nor);
  int flagged_verts = 0, loose_verts = 0, flagged_edges = 0, flagged_faces = 0;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = flagged(eve->select, flag) ? 1 : 0;
    flagged_verts += eve->mark1;
  }
  loose_verts = flagged_verts;
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (flagged(eed->v1->select, flag) && flagged(eed->v2->select, flag)) {
      eed->mark2 = 1;
      loose_verts -= eed->v1->mark1 + eed->v2->mark1;
      eed->v1->mark1 = eed->v2->mark1 = 0;
      flagged_edges++;
    }
    else {
      eed->mark2 = 0;
    }
    eed->mark1 = 1;
    eed->tmp.f = nullptr;
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
    const int sides = em_face_corner_count(efa);
    int corners_flagged = 0;
    for (int i = 0; i < sides; i++) {
      corners_flagged += flagged(em_face_vert(efa, i)->select, flag);
    }
    if (corners_flagged == sides) {
      for (int i = 0; i < sides; i++) {
        EditMeshEdge *eed = em_face_edge(efa, i);
        if (eed->mark2 < 3) {
          eed->mark2++;
        }
      }
      efa->mark1 = 1;
      flagged_faces++;
    }
    else if (corners_flagged > 1) {
      for (int i = 0; i < sides; i++) {
        EditMeshEdge *eed = em_face_edge(efa, i);
        if (flagged(eed->v1->select, flag) && flagged(eed->v2->select, flag)) {
          eed->mark1 = 2;
        }
      }
    }
    for (int i = 0; i < sides; i++) {
      em_face_edge(efa, i)->tmp.f = efa;
    }
  }
  em_edge_directions_from_faces(3, em);
  mirror_clip_edges(obedit, em, 2);
  if (flagged_verts == 0) {
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      eve->select &= ~EM_TEMP_MARK;
      eve->tmp.v = nullptr;
    }
    return 0;
  }

  /* The region moves out (its old faces go) only when it is attached to unselected faces. */
  bool remove_old = false;
  int side_faces = 0;
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark2 == 1 || eed->mark2 == 2) {
      side_faces++;
      remove_old |= eed->mark1 == 2;
    }
  }
  remove_old = remove_old && flagged_faces > 0 && !all;

  EditMeshVert *const last_vert = last<EditMeshVert>(em->verts);
  EditMeshEdge *const last_edge = last<EditMeshEdge>(em->edges);
  EditMeshFace *const last_face = last<EditMeshFace>(em->faces);
  const ElementEnds ends = element_ends(em);
  const RecordReserve reserve(em, flagged_verts, flagged_edges + 2 * side_faces + loose_verts,
                              flagged_faces + side_faces);

  /* Everything is made first and the old elements change only once it all was: short of memory
   * the new ones go again. */
  bool made = true;
  for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
    eve->tmp.v = nullptr;
    if (made && flagged(eve->select, flag)) {
      EditMeshVert *copy = EM_vert_create(em, eve->co, nullptr);
      made = copy != nullptr;
      if (copy) {
        QVI_v3_copy(copy->no, eve->no);
        copy->select = eve->select & static_cast<unsigned char>(~EM_TEMP_MARK);
        eve->tmp.v = copy;
      }
    }
  }
  for (EditMeshEdge *eed = last_edge; made && eed; eed = eed->prev) {
    if (eed->mark2 != 1 && eed->mark2 != 2) {
      eed->tmp.e = nullptr;
      continue;
    }
    EditMeshVert *v1 = eed->v1, *v2 = eed->v2;
    EditMeshFace *side = eed->dir != int(remove_old)
                             ? EM_face_create(em, v1, v2, v2->tmp.v, v1->tmp.v, eed->tmp.f, nullptr)
                             : EM_face_create(em, v2, v1, v1->tmp.v, v2->tmp.v, eed->tmp.f, nullptr);
    /* Four different corners: no face only for want of memory. */
    made = side != nullptr;
    if (side) {
      for (int i = 0; i < em_face_corner_count(side); i++) {
        em_face_edge(side, i)->crease = eed->crease;
      }
      eed->tmp.e = side_copy_edge(em, side, eed);
    }
  }
  if (made && last_face) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces), *stop = last_face->next;
         made && efa != stop; efa = efa->next) {
      if (efa->mark1 == 1) {
        EditMeshVert *c4 = efa->v4 ? efa->v4->tmp.v : nullptr;
        made = (remove_old
                    ? face_copy_create(em, efa, efa->v1->tmp.v, efa->v2->tmp.v, efa->v3->tmp.v, c4)
                    : face_copy_create(em, efa, efa->v3->tmp.v, efa->v2->tmp.v, efa->v1->tmp.v,
                                       c4)) != nullptr;
        normal_accumulate(nor, efa->n);
      }
    }
  }
  for (EditMeshVert *eve = last_vert; made && eve; eve = eve->prev) {
    if (eve->tmp.v && eve->mark1 == 1) {
      made = EM_edge_create(em, eve, eve->tmp.v, nullptr) != nullptr;
    }
  }
  if (!made) {
    return extrude_refused(em, ends, nor);
  }

  for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
    eve->select &= ~EM_TEMP_MARK;
    if (eve->tmp.v) {
      eve->select &= static_cast<unsigned char>(~flag);
    }
  }
  for (EditMeshEdge *eed = last_edge; eed; eed = eed->prev) {
    /* Any old edge that stays keeps its ends: an inside edge shared with a partly flagged face
     * (three faces on one edge) would otherwise be left pointing at a released vertex. */
    if (eed->mark2 < 3 || (remove_old && eed->mark1 != 1)) {
      eed->v1->select |= EM_TEMP_MARK;
      eed->v2->select |= EM_TEMP_MARK;
    }
  }
  /* The old faces are released before the inside edges. */
  if (remove_old && last_face) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces), *stop = last_face->next;
         efa != stop;)
    {
      EditMeshFace *next = efa->next;
      if (efa->mark1 == 1) {
        face_unlink_release(em, efa);
      }
      efa = next;
    }
  }
  if (remove_old && last_edge) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges), *stop = last_edge->next;
         eed != stop;)
    {
      EditMeshEdge *next = eed->next;
      /* An edge on two or three clipping planes counts once per plane: inside all the same. */
      if (eed->mark2 >= 3 && eed->mark1 == 1) {
        edge_detach_release(em, eed);
      }
      eed = next;
    }
  }
  for (EditMeshVert *eve = last_vert; remove_old && eve;) {
    EditMeshVert *prev = eve->prev;
    if (eve->tmp.v && eve->mark1 != 1 && !(eve->select & EM_TEMP_MARK)) {
      vert_unlink_release(em, eve);
    }
    eve = prev;
  }
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->select &= ~EM_TEMP_MARK;
  }

  EM_selectmode_flush(em);
  return normal_finish(nor);
}

/* ---- Region extrusion in edge and face mode ----
 *
 * Edge mark1 counts the unselected faces using it, mark2 the selected ones; vertex mark1 marks
 * the ends of selected edges. */

char EM_extrude_edge_face_flag(Object *obedit, EditMesh *em, float nor[3], int all)
{
  QVI_v3_zero(nor);
  EM_normals_recompute(em);
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->tmp.v = nullptr;
    eve->mark1 = 0;
  }
  int edge_ends = 0, selected_faces = 0;
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = eed->mark2 = 0;
    eed->tmp.f = nullptr;
    if (eed->select & EM_SELECT) {
      edge_ends += 2 - eed->v1->mark1 - eed->v2->mark1;
      eed->v1->mark1 = eed->v2->mark1 = 1;
    }
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    const bool selected = (efa->select & EM_SELECT) != 0;
    selected_faces += selected;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      EditMeshEdge *eed = em_face_edge(efa, i);
      if (selected) {
        eed->mark2++;
        eed->tmp.f = efa;
      }
      else {
        eed->mark1++;
      }
    }
  }
  mirror_clip_edges(obedit, em, 1);
  em_edge_directions_from_faces(2, em);
  int side_faces = 0, copied_edges = 0;
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    const bool selected = (eed->select & EM_SELECT) != 0;
    side_faces += selected && eed->mark2 < 2;
    copied_edges += selected || eed->mark2 > 0;
  }

  bool remove_old = false;
  if (!all) {
    for (auto *efa = last<EditMeshFace>(em->faces); efa && !remove_old; efa = efa->prev) {
      if (!(efa->select & EM_SELECT)) {
        continue;
      }
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        if (em_face_edge(efa, i)->mark1 != 0) {
          remove_old = true;
          break;
        }
      }
    }
  }

  EditMeshEdge *const last_edge = last<EditMeshEdge>(em->edges);
  EditMeshFace *const last_face = last<EditMeshFace>(em->faces);
  const ElementEnds ends = element_ends(em);
  const RecordReserve reserve(em, edge_ends, copied_edges + 2 * side_faces,
                              selected_faces + side_faces);
  bool made = true;
  for (EditMeshEdge *eed = last_edge; made && eed; eed = eed->prev) {
    if (!(eed->select & EM_SELECT) || eed->mark2 >= 2) {
      eed->tmp.e = nullptr;
      continue;
    }
    EditMeshVert *v1 = eed->v1, *v2 = eed->v2;
    EditMeshVert *c1 = vert_copy_ensure(em, v1), *c2 = vert_copy_ensure(em, v2);
    EditMeshFace *side = nullptr;
    if (c1 && c2) {
      side = eed->dir != int(remove_old) ? EM_face_create(em, v1, v2, c2, c1, eed->tmp.f, nullptr)
                                         : EM_face_create(em, v2, v1, c1, c2, eed->tmp.f, nullptr);
    }
    made = side != nullptr;
    eed->tmp.e = side ? side_copy_edge(em, side, eed) : nullptr;
  }
  for (EditMeshFace *efa = last_face; made && efa; efa = efa->prev) {
    efa->tmp.f = nullptr;
    if (!(efa->select & EM_SELECT)) {
      continue;
    }
    EditMeshVert *c[4] = {};
    for (int i = 0; made && i < em_face_corner_count(efa); i++) {
      c[i] = vert_copy_ensure(em, em_face_vert(efa, i));
      made = c[i] != nullptr;
    }
    if (!made) {
      break;
    }
    if (remove_old) {
      efa->tmp.f = face_copy_create(em, efa, c[0], c[1], c[2], c[3]);
    }
    else if (c[3]) {
      efa->tmp.f = face_copy_create(em, efa, c[3], c[2], c[1], c[0]);
    }
    else {
      efa->tmp.f = face_copy_create(em, efa, c[2], c[1], c[0], nullptr);
    }
    made = efa->tmp.f != nullptr;
    normal_accumulate(nor, efa->n);
  }
  if (!made) {
    return extrude_refused(em, ends, nor);
  }
  if (em->act_face && (em->act_face->select & EM_SELECT) && em->act_face->tmp.f) {
    em->act_face = em->act_face->tmp.f;
  }

  if (remove_old) {
    for (auto *efa = first<EditMeshFace>(em->faces); efa;) {
      EditMeshFace *next = efa->next;
      if (efa->select & EM_SELECT) {
        face_unlink_release(em, efa);
      }
      efa = next;
    }
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->mark1 = 0;
    }
    for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        em_face_edge(efa, i)->mark1 = 1;
      }
    }
    for (auto *eed = first<EditMeshEdge>(em->edges); eed;) {
      EditMeshEdge *next = eed->next;
      if ((eed->select & EM_SELECT) && eed->mark1 == 0) {
        edge_detach_release(em, eed);
      }
      eed = next;
    }
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->v1->mark1 = eed->v2->mark1 = 0;
    }
    for (auto *eve = first<EditMeshVert>(em->verts); eve;) {
      EditMeshVert *next = eve->next;
      if (eve->mark1) {
        if (eve->tmp.v) {
          eve->tmp.v->tmp.v = eve->tmp.v;
        }
        vert_unlink_release(em, eve);
      }
      eve = next;
    }
  }

  select_only_copies(em);
  return normal_finish(nor);
}

char EM_extrude_by_flag(Object *obedit, EditMesh *em, int flag, float nor[3], int all)
{
  if (em->selectmode & SCE_SELECT_VERTEX) {
    return EM_extrude_vert_flag(obedit, em, flag, nor, all);
  }
  return EM_extrude_edge_face_flag(obedit, em, nor, all);
}

/* ---- Individual extrusions ---- */

char EM_extrude_faces_individual(EditMesh *em)
{
  EM_normals_recompute(em);
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  const ElementEnds ends = element_ends(em);
  bool made = true;
  for (EditMeshFace *efa = last<EditMeshFace>(em->faces); made && efa; efa = efa->prev) {
    if (!(efa->select & EM_SELECT)) {
      continue;
    }
    const int sides = em_face_corner_count(efa);
    EditMeshVert *v[4] = {}, *c[4] = {};
    for (int i = 0; made && i < sides; i++) {
      v[i] = em_face_vert(efa, i);
      c[i] = EM_vert_create(em, v[i]->co, v[i]);
      made = c[i] != nullptr;
      if (made) {
        c[i]->mark1 = 1;
        QVI_v3_copy(c[i]->no, efa->n);
      }
    }
    /* The walls from the second corner round, the one closing at the first corner last. */
    for (int k = 1; made && k <= sides; k++) {
      const int i = k % sides, j = k - 1;
      made = EM_face_create(em, v[i], c[i], c[j], v[j], efa, nullptr) != nullptr;
    }
    made = made && EM_face_create(em, c[0], c[1], c[2], c[3], efa, efa) != nullptr;
  }
  if (!made) {
    release_made_since(em, ends);
    return EM_EXTRUDE_OUT_OF_MEMORY;
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa;) {
    EditMeshFace *next = efa->next;
    if (efa->select & EM_SELECT) {
      face_unlink_release(em, efa);
    }
    efa = next;
  }
  EM_flag_clear_all(em, EM_SELECT);
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->mark1) {
      eve->select |= EM_SELECT;
    }
  }
  EM_flush_select_from_verts(em);
  return 'n';
}

char EM_extrude_edges_individual(EditMesh *em, int flag, float nor[3])
{
  QVI_v3_zero(nor);
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->tmp.v = nullptr;
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->tmp.f = nullptr;
    eed->mark2 = flagged(eed->select, flag) ? 1 : 0;
  }
  em_edge_directions_from_faces(2, em);
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      em_face_edge(efa, i)->tmp.f = efa;
    }
  }
  EditMeshEdge *const last_edge = last<EditMeshEdge>(em->edges);
  const ElementEnds ends = element_ends(em);
  bool made = true;
  if (last_edge) {
    for (auto *eed = first<EditMeshEdge>(em->edges), *stop = last_edge->next; made && eed != stop;
         eed = eed->next) {
      if (!flagged(eed->select, flag)) {
        continue;
      }
      EditMeshVert *v1 = eed->v1, *v2 = eed->v2;
      EditMeshVert *c1 = vert_copy_ensure(em, v1), *c2 = vert_copy_ensure(em, v2);
      if (!c1 || !c2) {
        made = false;
      } else if (eed->dir == 1) {
        made = EM_face_create(em, v1, v2, c2, c1, eed->tmp.f, nullptr) != nullptr;
      } else {
        made = EM_face_create(em, v2, v1, c1, c2, eed->tmp.f, nullptr) != nullptr;
      }
      if (eed->tmp.f && (eed->tmp.f->select & EM_SELECT)) {
        normal_accumulate(nor, eed->tmp.f->n);
      }
    }
  }
  if (!made) {
    return extrude_refused(em, ends, nor);
  }
  const char result = normal_finish(nor);
  EM_flag_clear_all(em, EM_SELECT);
  for (EditMeshVert *eve = last<EditMeshVert>(em->verts); eve; eve = eve->prev) {
    if (eve->tmp.v) {
      eve->tmp.v->select |= static_cast<unsigned char>(flag);
    }
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (flagged(eed->v1->select, flag) && flagged(eed->v2->select, flag)) {
      eed->select |= static_cast<unsigned char>(flag);
    }
  }
  return result;
}

char EM_extrude_verts_individual(EditMesh *em, int flag)
{
  EditMeshVert *const last_vert = last<EditMeshVert>(em->verts);
  const ElementEnds ends = element_ends(em);
  bool made = true;
  for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
    eve->tmp.v = nullptr;
    if (made && flagged(eve->select, flag)) {
      eve->tmp.v = EM_vert_create(em, eve->co, eve);
      made = eve->tmp.v && EM_edge_create(em, eve, eve->tmp.v, nullptr);
    }
  }
  if (!made) {
    release_made_since(em, ends);
    for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
      eve->tmp.v = nullptr;
    }
    return EM_EXTRUDE_OUT_OF_MEMORY;
  }
  EM_flag_clear_all(em, EM_SELECT);
  for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
    if (eve->tmp.v) {
      eve->tmp.v->select |= static_cast<unsigned char>(flag);
    }
  }
  return 'g';
}

/* ---- Duplication and deletion ---- */

namespace
{

/* The copy carries the selection; the original is marked 128. */
template <typename T> void selection_hand_over(T *original, T *copy, int flag)
{
  copy->select = original->select;
  original->select &= static_cast<unsigned char>(~flag);
  original->select |= EM_TEMP_MARK;
}

/* The copy of eve made by this call, made now when it has none yet; null short of memory. */
EditMeshVert *vert_duplicate_ensure(EditMesh *em, EditMeshVert *eve)
{
  if (!eve->tmp.v) {
    eve->tmp.v = EM_vert_create(em, eve->co, eve);
  }
  return eve->tmp.v;
}

} // namespace

/* The copies are all made before any original hands its selection over: short of memory they go
 * again and the originals are as they were. */
bool EM_duplicate_by_flag(EditMesh *em, int flag)
{
  EM_flag_clear_all(em, EM_TEMP_MARK);
  EM_selectmode_apply(em);

  EditMeshVert *const last_vert = last<EditMeshVert>(em->verts);
  EditMeshEdge *const last_edge = last<EditMeshEdge>(em->edges);
  EditMeshFace *const last_face = last<EditMeshFace>(em->faces);
  const ElementEnds ends = element_ends(em);
  bool made = true;
  for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
    eve->tmp.v = nullptr;
    if (made && flagged(eve->select, flag)) {
      made = vert_duplicate_ensure(em, eve) != nullptr;
    }
  }
  for (EditMeshEdge *eed = last_edge; eed; eed = eed->prev) {
    eed->tmp.e = nullptr;
    if (!made || !flagged(eed->select, flag)) {
      continue;
    }
    EditMeshVert *c1 = vert_duplicate_ensure(em, eed->v1);
    EditMeshVert *c2 = vert_duplicate_ensure(em, eed->v2);
    eed->tmp.e = EM_edge_create(em, c1, c2, eed);
    /* Two different ends (the original's): no edge only for want of memory. */
    made = eed->tmp.e != nullptr;
  }
  for (EditMeshFace *efa = last_face; efa; efa = efa->prev) {
    efa->tmp.f = nullptr;
    if (!made || !flagged(efa->select, flag)) {
      continue;
    }
    EditMeshVert *c[4] = {};
    for (int i = 0; made && i < em_face_corner_count(efa); i++) {
      c[i] = vert_duplicate_ensure(em, em_face_vert(efa, i));
      made = c[i] != nullptr;
    }
    efa->tmp.f = made ? EM_face_create(em, c[0], c[1], c[2], c[3], efa, efa) : nullptr;
    made = efa->tmp.f != nullptr;
  }
  if (!made) {
    release_made_since(em, ends);
    for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
      eve->tmp.v = nullptr;
    }
    return false;
  }

  for (EditMeshVert *eve = last_vert; eve; eve = eve->prev) {
    if (eve->tmp.v) {
      selection_hand_over(eve, eve->tmp.v, flag);
    }
  }
  for (EditMeshEdge *eed = last_edge; eed; eed = eed->prev) {
    if (eed->tmp.e) {
      selection_hand_over(eed, eed->tmp.e, flag);
    }
  }
  for (EditMeshFace *efa = last_face; efa; efa = efa->prev) {
    if (efa->tmp.f) {
      selection_hand_over(efa, efa->tmp.f, flag);
      if (em->act_face == efa) {
        em->act_face = efa->tmp.f;
      }
    }
  }
  EM_fgon_flags_compute(em);
  return true;
}

void EM_delete_by_flag(EditMesh *em, int flag)
{
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark2 = flagged(eed->select, flag) ? 1 : 0;
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa;) {
    EditMeshFace *next = efa->next;
    if (flagged(efa->select, flag)) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        em_face_edge(efa, i)->mark2 = 1;
      }
      face_unlink_release(em, efa);
    }
    efa = next;
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      em_face_edge(efa, i)->mark2 = 0;
    }
  }
  const auto keep = static_cast<unsigned char>(~flag);
  for (auto *eed = first<EditMeshEdge>(em->edges); eed;) {
    EditMeshEdge *next = eed->next;
    if (eed->mark2 == 1) {
      edge_detach_release(em, eed);
    }
    else {
      eed->select &= keep;
      eed->v1->select &= keep;
      eed->v2->select &= keep;
    }
    eed = next;
  }
  for (auto *eve = first<EditMeshVert>(em->verts); eve;) {
    EditMeshVert *next = eve->next;
    if (flagged(eve->select, flag)) {
      vert_unlink_release(em, eve);
    }
    eve = next;
  }
}

/* ---- Moving the flagged vertices ---- */

void EM_rotate_by_flag(EditMesh *em, int flag, const float center[3], const float mat[3][3])
{
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (flagged(eve->select, flag)) {
      float local[3];
      QVI_v3_sub(local, eve->co, center);
      QVI_m3_transform_v3(mat, local);
      QVI_v3_add(eve->co, local, center);
    }
  }
}

void EM_translate_by_flag(EditMesh *em, int flag, const float vec[3])
{
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (flagged(eve->select, flag)) {
      QVI_v3_add(eve->co, eve->co, vec);
    }
  }
}

/* ---- Extrude to the mouse ---- */

namespace
{

/* The rotation that turns the selection's outward direction d towards the offset o; identity
 * when they (nearly) agree or oppose. */
void turn_towards_offset(float mat[3][3], const float d[3], const float o[3])
{
  QVI_m3_identity(mat);
  float u[3];
  QVI_v3_normalize_to(u, o);
  const float k = QVI_v3_dot(u, d);
  if (std::fabs(k) >= 0.999f) {
    return;
  }
  float axis[3];
  QVI_v3_cross(axis, d, u);
  QVI_v3_normalize(axis);
  const float angle = k <= -1.0f ? float(M_PI) : (k >= 1.0f ? 0.0f : std::acos(k));
  const float h = 0.5f * angle;
  const float q[4] = {std::cos(h), axis[0] * std::sin(h), axis[1] * std::sin(h),
                      axis[2] * std::sin(h)};
  QVI_quat_to_m3(mat, q);
}

/* point (world space) moved to the mouse in the view plane through it. */
void point_to_mouse(ViewContext3D *vc, float point[3], const short mouse[2])
{
  short mval[2] = {mouse[0], mouse[1]};
  ED_view3d_move_point_under_mouse(vc, point, mval);
}

/* False short of memory, with the mesh as it was. */
bool extrude_selection_to_mouse(ViewContext3D *vc, Object *obedit, EditMesh *em,
                                const short mouse[2])
{
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      for (int i = 0; i < 3; i++) {
        min[i] = std::fmin(min[i], eve->co[i]);
        max[i] = std::fmax(max[i], eve->co[i]);
      }
    }
  }
  float center[3];
  QVI_v3_midpoint(center, min, max);

  float dir[3] = {0.0f, 0.0f, 0.0f};
  bool has_dir = false;
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    const bool s1 = (eed->v1->select & EM_SELECT) != 0, s2 = (eed->v2->select & EM_SELECT) != 0;
    if (s1 == s2) {
      continue;
    }
    float step[3];
    QVI_v3_sub(step, s1 ? eed->v1->co : eed->v2->co, s1 ? eed->v2->co : eed->v1->co);
    QVI_v3_add(dir, dir, step);
    has_dir = true;
  }
  if (has_dir) {
    QVI_v3_normalize(dir);
  }

  float target[3];
  QVI_m4_transform_point_to(target, obedit->obmat, center);
  point_to_mouse(vc, target, mouse);
  float imat[4][4];
  QVI_m4_invert(imat, obedit->obmat);
  QVI_m4_transform_point(imat, target);
  float offset[3];
  QVI_v3_sub(offset, target, center);

  float mat[3][3];
  if (has_dir) {
    turn_towards_offset(mat, dir, offset);
  }
  else {
    QVI_m3_identity(mat);
  }
  float nor[3];
  if (EM_extrude_by_flag(obedit, em, EM_SELECT, nor, 0) == EM_EXTRUDE_OUT_OF_MEMORY) {
    return false;
  }
  EM_rotate_by_flag(em, EM_SELECT, center, mat);
  EM_translate_by_flag(em, EM_SELECT, offset);
  EM_normals_recompute(em);
  return true;
}

} // namespace

int dupli_extrude_cursor_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  Object *obedit = vc.edit_object;
  EditMesh *em = vc.edit_mesh;
  if (!em || !vc.region || !vc.region_view || !event) {
    return OPERATOR_CANCELLED;
  }
  const short mouse[2] = {event->region_x, event->region_y};
  ReportList *reports = op ? op->reports : nullptr;

  bool any_selected = false;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      any_selected = true;
      break;
    }
  }
  if (any_selected) {
    if (!extrude_selection_to_mouse(&vc, obedit, em, mouse)) {
      QKE_report_list_add(reports, RPT_ERROR,
                          "Out of memory for the extrusion, nothing was extruded");
      return OPERATOR_CANCELLED;
    }
  }
  else {
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (vc.scene) {
      QVI_v3_copy(point, ED_view3d_cursor_location(vc.scene, vc.view3d));
    }
    point_to_mouse(&vc, point, mouse);
    float imat[4][4];
    QVI_m4_invert(imat, obedit->obmat);
    QVI_m4_transform_point(imat, point);
    EditMeshVert *eve = EM_vert_create(em, point, nullptr);
    if (!eve) {
      QKE_report_list_add(reports, RPT_ERROR, "Out of memory for the vertex, none was added");
      return OPERATOR_CANCELLED;
    }
    eve->select = EM_SELECT;
  }

  Mesh *me = static_cast<Mesh *>(obedit->data);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  return OPERATOR_FINISHED;
}
