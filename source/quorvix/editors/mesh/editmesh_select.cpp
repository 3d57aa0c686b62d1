/* The edit-mesh selection model: selection bits of elements and their spreading by select mode,
 * the selection history and the active element, f-gons, and the counts of selected elements. */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cstdio>
#include <initializer_list>

namespace
{

// ListBase holds untyped pointers, so the caller has to name the type that the list really stores.
// An empty list gives null, which ends the loops below before their first step.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

void select_bit(unsigned char &bits, bool on)
{
  // Other flags can share this byte, so just EM_SELECT is switched and the rest is kept.
  bits = on ? (bits | EM_SELECT) : (bits & ~EM_SELECT);
}

bool selected(unsigned char bits)
{
  return (bits & EM_SELECT) != 0;
}

// An edge's hide is a set of bits that also carries EM_EDGE_FGON, so it can't be tested as a whole
// as the hide of a vertex or face is: an inner f-gon edge would then count as hidden.
bool edge_hidden(const EditMeshEdge *eed)
{
  return (eed->hide & EM_EDGE_HIDDEN) != 0;
}

bool face_all_verts_selected(const EditMeshFace *efa)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (!selected(em_face_vert(efa, i)->select)) {
      return false;
    }
  }
  return true;
}

bool face_all_edges_selected(const EditMeshFace *efa)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (!selected(em_face_edge(efa, i)->select)) {
      return false;
    }
  }
  return true;
}

// Three further passes over the mesh, for the paths that change select bits without keeping the
// totals in step.
void counts_refresh(EditMesh *em)
{
  EM_count_selected_verts(em);
  EM_count_selected_edges(em);
  EM_count_selected_faces(em);
}

} // namespace

/* ---- Element selection ---- */

void EM_face_select_flag_set(EditMeshFace *efa, int on)
{
  // Edges and vertices are shared with neighbouring faces, so clearing one face also clears parts
  // of neighbours that stay selected. After deselecting a batch, the remaining selected faces have
  // to be set again, as deselect_nth_faces does. The totals in the edit mesh are left to the
  // caller.
  select_bit(efa->select, on);
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    select_bit(em_face_edge(efa, i)->select, on);
    select_bit(em_face_vert(efa, i)->select, on);
  }
}

// As with faces, clearing an edge clears end vertices that another selected edge may still use,
// and the totals are not updated here.
void EM_edge_select_flag_set(EditMeshEdge *eed, int on)
{
  select_bit(eed->select, on);
  select_bit(eed->v1->select, on);
  select_bit(eed->v2->select, on);
}

// Sets a whole f-gon through any one of its faces. It relies on the flags and edge numbers left by
// EM_fgon_flags_compute, so those have to be current when it is called.
void EM_face_select_with_fgon(EditMesh *em, EditMeshFace *efa, int on)
{
  if (efa->fgon_flag == 0) {
    EM_face_select_flag_set(efa, on);
    return;
  }
  // Just the inner edges carry a number, so the first edge may well hold 0 and each of the others
  // is tried too. With edge numbers 0, 3, 0 the face belongs to f-gon 3.
  short number = efa->e1->fgon_index;
  if (efa->e2->fgon_index) {
    number = efa->e2->fgon_index;
  }
  if (efa->e3->fgon_index) {
    number = efa->e3->fgon_index;
  }
  if (efa->v4 && efa->e4->fgon_index) {
    number = efa->e4->fgon_index;
  }
  if (number == 0 && (QKE_globals.flags & QKE_GFLAG_DEBUG)) {
    std::printf("wrong fgon select\n");
  }
  for (EditMeshFace *member = first<EditMeshFace>(em->faces); member; member = member->next) {
    if (!member->fgon_flag) {
      continue;
    }
    for (int i = 0; i < em_face_corner_count(member); i++) {
      if (em_face_edge(member, i)->fgon_index == number) {
        EM_face_select_flag_set(member, on);
        // The call has already set the entire face, so its other edges need no look.
        break;
      }
    }
  }
}

int EM_face_any_vert_flag(const EditMeshFace *efa, int bits)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (em_face_vert(efa, i)->select & bits) {
      return 1;
    }
  }
  return 0;
}

int EM_face_all_verts_flag(const EditMeshFace *efa, int bits)
{
  // Bits drop out as soon as one corner lacks them, so the result is true when at least one of the
  // asked bits is set on all corners; not all asked bits are needed. For bits 3, corners 1, 3, 1
  // leave 1 and give 1, while corners 1, 2, 3 leave 0.
  int shared = bits;
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    shared &= em_face_vert(efa, i)->select;
  }
  return shared != 0;
}

/* ---- Whole-mesh flags ---- */

void EM_flag_clear_all(EditMesh *em, int bits)
{
  const unsigned char keep = static_cast<unsigned char>(~bits);
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->select &= keep;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->select &= keep;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->select &= keep;
  }
  if (bits & EM_SELECT) {
    // With nothing selected any more, no history entry could pass EM_selection_history_validate,
    // so the whole history goes. The totals are known to be zero without a count.
    QVI_list_free_links(&em->selected);
    em->totvertsel = em->totedgesel = em->totfacesel = 0;
  }
}

void EM_flag_set_all(EditMesh *em, int bits)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (!eve->hide) {
      eve->select |= bits;
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!edge_hidden(eed)) {
      eed->select |= bits;
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!efa->hide) {
      efa->select |= bits;
    }
  }
  if (bits & EM_SELECT) {
    em->totvertsel = em->totvert;
    em->totedgesel = em->totedge;
    em->totfacesel = em->totface;
  }
}

/* Sets bits on an element and counts it when that selected it. */
static void set_counting(unsigned char &flags, int bits, int &turned)
{
  // The test has to come before the bits are set. A vertex shared by three edges adds 1 at the
  // first edge and 0 at the other two.
  turned += (bits & EM_SELECT) && !selected(flags);
  flags |= bits;
}

void EM_flag_set_all_by_mode(EditMesh *em, int bits)
{
  // Modes can be combined, and the first match in the order vertex, edge, face decides. In edge
  // mode vertices are reached through visible edges, and in face mode edges and vertices through
  // visible faces, so loose elements below the mode keep their bits.
  if (em->selectmode & SCE_SELECT_VERTEX) {
    EM_flag_set_all(em, bits);
    return;
  }
  int verts = 0, edges = 0, faces = 0;
  if (em->selectmode & SCE_SELECT_EDGE) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (edge_hidden(eed)) {
        continue;
      }
      set_counting(eed->select, bits, edges);
      for (EditMeshVert *eve : {eed->v1, eed->v2}) {
        if (!eve->hide) {
          set_counting(eve->select, bits, verts);
        }
      }
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (!efa->hide) {
        efa->select |= bits;
        faces++;
      }
    }
  } else if (em->selectmode & SCE_SELECT_FACE) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->hide) {
        continue;
      }
      efa->select |= bits;
      faces++;
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        EditMeshEdge *eed = em_face_edge(efa, i);
        // A hidden edge is passed over together with its ends; a visible end is still reached if
        // another visible edge of a visible face uses it.
        if (edge_hidden(eed)) {
          continue;
        }
        set_counting(eed->select, bits, edges);
        for (EditMeshVert *eve : {eed->v1, eed->v2}) {
          if (!eve->hide) {
            set_counting(eve->select, bits, verts);
          }
        }
      }
    }
  } else {
    // With none of the three mode bits set, both the elements and the totals stay as they were.
    return;
  }
  if (bits & EM_SELECT) {
    em->totvertsel = verts;
    em->totedgesel = edges;
    em->totfacesel = faces;
  }
}

/* ---- Flushing ---- */

void EM_flush_select_from_verts(EditMesh *em)
{
  /* Counted on the way: on large meshes each further pass over the records costs as much. */
  int edges = 0, faces = 0;
  // Selection is added here and not taken away: an edge that was already selected stays so, and is
  // counted, even if one end is not selected. A caller that wants edges and faces to follow the
  // vertices exactly clears their bits first, as EM_selectmode_apply does.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (selected(eed->v1->select) && selected(eed->v2->select)) {
      eed->select |= EM_SELECT;
    }
    edges += selected(eed->select) ? 1 : 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (face_all_verts_selected(efa)) {
      efa->select |= EM_SELECT;
    }
    faces += selected(efa->select) ? 1 : 0;
  }
  em->totedgesel = edges;
  em->totfacesel = faces;
}

// The counterpart of EM_flush_select_from_verts: it just clears. An unselected edge between two
// selected vertices stays unselected. The vertex total is not touched, so a caller that changed
// vertex bits has to recount them.
void EM_flush_deselect_from_verts(EditMesh *em)
{
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!(selected(eed->v1->select) && selected(eed->v2->select))) {
      eed->select &= ~EM_SELECT;
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!face_all_verts_selected(efa)) {
      efa->select &= ~EM_SELECT;
    }
  }
  EM_count_selected_edges(em);
  EM_count_selected_faces(em);
}

static void fgon_selection_sync(EditMesh *em, short largest);

/* Runs once per edit step on every element: the vertex-mode passes also count what they select
 * and find the largest f-gon number, instead of walking the lists again. */
void EM_selectmode_flush(EditMesh *em)
{
  // With several modes on, the finest one is the source of truth: vertices decide over edges, and
  // edges over faces. The vertex branch sets edges and faces both on and off, so their earlier
  // state has no influence.
  if (em->selectmode & SCE_SELECT_VERTEX) {
    int edges = 0, faces = 0;
    short largest = 0;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      const bool on = selected(eed->v1->select) && selected(eed->v2->select);
      select_bit(eed->select, on);
      edges += on;
      largest = eed->fgon_index > largest ? eed->fgon_index : largest;
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      const bool on = face_all_verts_selected(efa);
      select_bit(efa->select, on);
      faces += on;
    }
    EM_count_selected_verts(em);
    em->totedgesel = edges;
    em->totfacesel = faces;
    // Without face mode an f-gon has to look like one face, so its members are given a common
    // state. With face mode on as well, each face keeps the state that its own vertices gave it.
    if (largest > 0 && !(em->selectmode & SCE_SELECT_FACE)) {
      fgon_selection_sync(em, largest);
      // The sync may have switched faces after they were counted above, so that total is taken
      // again.
      EM_count_selected_faces(em);
    }
    return;
  }
  // Edges decide about faces here, and vertex bits are left alone. Callers have to bring the
  // vertices in line with the edges themselves, as EM_selectmode_apply does before it calls this.
  if (em->selectmode & SCE_SELECT_EDGE) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      select_bit(efa->select, face_all_edges_selected(efa));
    }
    if (!(em->selectmode & SCE_SELECT_FACE)) {
      em_fgon_selection_sync(em);
    }
  } else if (em->selectmode & SCE_SELECT_FACE) {
    // Selected faces pass their state down to edges and vertices, but nothing is cleared, so an
    // edge selected on its own stays selected.
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (selected(efa->select)) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  counts_refresh(em);
}

void EM_selectmode_set(EditMesh *em, int mode)
{
  // Setting the current mode again does nothing: the history is not stripped and no flags are
  // rebuilt.
  if (em->selectmode != mode) {
    em->selectmode = short(mode);
    EM_selectmode_apply(em);
  }
}

void EM_selectmode_apply(EditMesh *em)
{
  // The strip reads em->selectmode, so the new mode has to be stored before this function is
  // called.
  EM_selection_history_strip(em);
  if (em->selectmode & SCE_SELECT_VERTEX) {
    // The edge and face bits have to go first because EM_flush_select_from_verts just adds.
    // Afterwards an edge is selected exactly when both its ends are, and a face when all its
    // corners are.
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->select &= ~EM_SELECT;
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      efa->select &= ~EM_SELECT;
    }
    EM_flush_select_from_verts(em);
  } else if (em->selectmode & SCE_SELECT_EDGE) {
    // Vertices are rebuilt from the selected edges, so that a vertex picked by itself in vertex
    // mode does not stay selected. The flush then derives the faces from the edges.
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      eve->select &= ~EM_SELECT;
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (selected(eed->select)) {
        EM_edge_select_flag_set(eed, 1);
      }
    }
    EM_selectmode_flush(em);
  } else if (em->selectmode & SCE_SELECT_FACE) {
    // Clearing the edges also clears their end vertices while the face bits survive. The selected
    // faces then put back their own edges and corners, which leaves no edge selected outside a
    // selected face.
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      EM_edge_select_flag_set(eed, 0);
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (selected(efa->select)) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  counts_refresh(em);
}

// Grows the selection into a coarser kind of element: whatever touches a selected vertex or edge
// becomes selected. It changes neither em->selectmode nor the history.
void EM_selection_convert(EditMesh *em, int old_mode, int new_mode)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
  }
  if (old_mode == SCE_SELECT_VERTEX && new_mode == SCE_SELECT_EDGE) {
    // The choice is made on the old selection first and applied in a second loop. In a chain A-B,
    // B-C, C-D with just A selected, the marks pick A-B alone; selecting at once would turn on B,
    // then B-C through it, and so run down the chain.
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->mark1 = selected(eed->v1->select) || selected(eed->v2->select);
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->mark1) {
        EM_edge_select_flag_set(eed, 1);
      }
    }
  } else if (old_mode == SCE_SELECT_VERTEX || old_mode == SCE_SELECT_EDGE) {
    // From vertices or edges the remaining target is faces; for other pairs the selection stays
    // unchanged and only the marks have been reset.
    if (new_mode != SCE_SELECT_FACE) {
      return;
    }
    // One selected corner, or one selected edge when coming from edge mode, is enough to mark the
    // face. Marks are used here for the same reason as above, since faces share both.
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        const unsigned char bits =
            old_mode == SCE_SELECT_VERTEX ? em_face_vert(efa, i)->select : em_face_edge(efa, i)->select;
        if (selected(bits)) {
          efa->mark1 = 1;
        }
      }
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->mark1) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  } else {
    return;
  }
  em_fgon_selection_sync(em);
  counts_refresh(em);
}

void EM_selectmode_to_scene(Scene *scene, Object *obedit)
{
  // The type check has to precede the cast below, because data points to a Mesh just for mesh
  // objects.
  if (!scene || !scene->toolsettings || !obedit || obedit->type != OB_MESH || !obedit->data) {
    return;
  }
  if (const EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh) {
    scene->toolsettings->selectmode = em->selectmode;
  }
}

void EM_hide_propagate(EditMesh *em)
{
  // Hiding runs from vertices to edges to faces, so the edge loop has to finish before the faces
  // read the edge bits. One hidden vertex thus hides its edges and every face that uses one of
  // them. Nothing is shown again here.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->v1->hide || eed->v2->hide) {
      eed->hide |= EM_EDGE_HIDDEN;
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (edge_hidden(em_face_edge(efa, i))) {
        efa->hide = 1;
      }
    }
  }
}

/* ---- F-gons ----
 *
 * An f-gon is the set of faces joined through inner edges (hide bit EM_EDGE_FGON). Numbering
 * grows one f-gon at a time from its first face in list order; the member of largest area
 * stands for it. Members move behind every other face. */

static float face_area(const EditMeshFace *efa)
{
  // A triangle has a null v4, which is what tells it from a quad.
  return efa->v4 ? QVI_v3_quad_area(efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co)
                 : QVI_v3_tri_area(efa->v1->co, efa->v2->co, efa->v3->co);
}

static bool face_has_inner_edge(const EditMeshFace *efa)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (em_face_edge(efa, i)->hide & EM_EDGE_FGON) {
      return true;
    }
  }
  return false;
}

/* Joins efa to f-gon number: its inner edges take the number. */
static void fgon_join(EditMeshFace *efa, short number)
{
  // This is an assignment, so it would wipe EM_FACE_FGON_REPR; the representative can be marked
  // only after the whole f-gon has been joined.
  efa->fgon_flag = EM_FACE_FGON;
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    EditMeshEdge *eed = em_face_edge(efa, i);
    if (eed->hide & EM_EDGE_FGON) {
      eed->fgon_index = number;
    }
  }
}

void EM_fgon_flags_compute(EditMesh *em)
{
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->fgon_index = 0;
  }
  ListBase work{};
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa;) {
    // The next face is read before the move, since adding the face to the work list rewrites its
    // links.
    EditMeshFace *next = efa->next;
    efa->fgon_flag = 0;
    if (face_has_inner_edge(efa)) {
      QVI_list_unlink(&em->faces, efa);
      QVI_list_push_back(&work, efa);
    }
    efa = next;
  }

  // Numbering starts at 1 because 0 on an edge means that it belongs to no f-gon.
  short number = 1;
  for (EditMeshFace *start = first<EditMeshFace>(work); start; start = start->next) {
    if (start->fgon_flag) {
      continue;
    }
    fgon_join(start, number);
    EditMeshFace *largest = start;
    float largest_area = face_area(start);
    // A scan may pass a face before its neighbour has joined, so scans repeat until one adds
    // nothing. With faces F1, F2, F3 where F1 meets F3 and F3 meets F2, the first scan joins F3,
    // the second F2, and the third ends the loop. Since an f-gon is complete before the next
    // number is used, an inner edge is not claimed by two.
    for (bool grew = true; grew;) {
      grew = false;
      for (EditMeshFace *efa = first<EditMeshFace>(work); efa; efa = efa->next) {
        if (efa->fgon_flag) {
          continue;
        }
        bool touches = false;
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          touches |= em_face_edge(efa, i)->fgon_index == number;
        }
        if (!touches) {
          continue;
        }
        fgon_join(efa, number);
        grew = true;
        const float area = face_area(efa);
        // The comparison is strict, so among members of equal area the one that joined first stays
        // the representative.
        if (area > largest_area) {
          largest_area = area;
          largest = efa;
        }
      }
    }
    largest->fgon_flag |= EM_FACE_FGON_REPR;
    number++;
  }
  QVI_list_move_all_to_tail(&em->faces, &work);

  // Each face with an inner edge has been numbered by now, so an edge still at 0 that has the
  // inner bit lies on no face. The bit is dropped because it joins nothing.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->fgon_index == 0) {
      eed->hide &= ~EM_EDGE_FGON;
    }
  }
}

/* What a freshly built edit mesh needs, with the result of EM_selectmode_apply, then
 * EM_hide_propagate, then EM_fgon_flags_compute. In vertex mode each element's outcome depends
 * only on its vertices' bits and its edges' outcomes, so one pass per list does all three; the
 * f-gon numbering runs in full only when some face has an inner edge. */
void em_load_flags_apply(EditMesh *em)
{
  // In the other modes the selection can't be derived from vertices in one pass, so the three
  // steps run in full.
  if (!(em->selectmode & SCE_SELECT_VERTEX)) {
    EM_selectmode_apply(em);
    EM_hide_propagate(em);
    EM_fgon_flags_compute(em);
    return;
  }
  EM_selection_history_strip(em);
  int verts = 0, edges = 0, faces = 0;
  bool inner_edge_flag = false, face_with_inner_edge = false;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    verts += selected(eve->select);
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    const bool on = selected(eed->v1->select) && selected(eed->v2->select);
    select_bit(eed->select, on);
    edges += on;
    // This has to happen in the edge pass, because the face pass below reads the hidden bit of
    // finished edges.
    if (eed->v1->hide || eed->v2->hide) {
      eed->hide |= EM_EDGE_HIDDEN;
    }
    eed->fgon_index = 0;
    inner_edge_flag |= (eed->hide & EM_EDGE_FGON) != 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    const bool on = face_all_verts_selected(efa);
    select_bit(efa->select, on);
    faces += on;
    efa->fgon_flag = 0;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      const EditMeshEdge *eed = em_face_edge(efa, i);
      if (edge_hidden(eed)) {
        efa->hide = 1;
      }
      face_with_inner_edge |= (eed->hide & EM_EDGE_FGON) != 0;
    }
  }
  em->totvertsel = verts;
  em->totedgesel = edges;
  em->totfacesel = faces;
  // The numbering clears and sets the f-gon fields itself, so it can follow the resets made above
  // without harm.
  if (face_with_inner_edge) {
    EM_fgon_flags_compute(em);
  }
  else if (inner_edge_flag) {
    // No face uses an inner edge, so every number would come out as 0. All that the full numbering
    // would change is this bit, and the order of the faces stays as it is.
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->hide &= ~EM_EDGE_FGON;
    }
  }
}

/* The f-gon a face belongs to: its first numbered edge's, 0 for none. */
static short face_fgon_number(const EditMeshFace *efa)
{
  // The first number found is enough, because fgon_join gives all inner edges of a face the same
  // one.
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (em_face_edge(efa, i)->fgon_index) {
      return em_face_edge(efa, i)->fgon_index;
    }
  }
  return 0;
}

void em_fgon_selection_sync(EditMesh *em)
{
  short largest = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->fgon_index > largest) {
      largest = eed->fgon_index;
    }
  }
  // With no numbered edge there are no groups to sync, and the face list keeps its order.
  if (largest > 0) {
    fgon_selection_sync(em, largest);
  }
}

static void fgon_selection_sync(EditMesh *em, short largest)
{
  // One list for each number, indexed by the number itself, hence one more than the largest; slot
  // 0 stays empty. Zeroed memory makes every list a valid empty one.
  auto *groups = static_cast<ListBase *>(
      MEM_alloc_block_zeroed(sizeof(ListBase) * (size_t(largest) + 1), "listbase array"));
  // Without the table the function leaves before any face has been moved, so the mesh stays whole.
  if (!groups) {
    return;
  }
  // From here until the last group is moved back, em->faces lacks the f-gon members, so nothing in
  // between may rely on that list being complete.
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa;) {
    EditMeshFace *next = efa->next;
    if (const short number = face_fgon_number(efa); number > 0) {
      QVI_list_unlink(&em->faces, efa);
      QVI_list_push_back(&groups[number], efa);
    }
    efa = next;
  }
  for (short number = 1; number <= largest; number++) {
    bool seen_selected = false, seen_unselected = false;
    // Just the outline decides, that is, the edges without a number; the state of inner edges has
    // no say. The walk stops once both states have been seen, as the result is then settled.
    for (EditMeshFace *efa = first<EditMeshFace>(groups[number]);
         efa && !(seen_selected && seen_unselected); efa = efa->next) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        const EditMeshEdge *eed = em_face_edge(efa, i);
        if (eed->fgon_index == 0) {
          (selected(eed->select) ? seen_selected : seen_unselected) = true;
        }
      }
    }
    // The f-gon is selected when its outline is selected throughout. A group with no outer edge at
    // all has seen neither state and ends up unselected.
    const bool on = seen_selected && !seen_unselected;
    for (EditMeshFace *efa = first<EditMeshFace>(groups[number]); efa; efa = efa->next) {
      // Just the face bits are set; edges and vertices keep theirs, as does the outline that the
      // result came from.
      select_bit(efa->select, on);
    }
    // The members return behind the other faces, grouped by rising number, so the order of
    // em->faces can change with each sync.
    QVI_list_move_all_to_tail(&em->faces, &groups[number]);
  }
  MEM_free_block(groups);
}

/* ---- Every n-th element ----
 *
 * Ages spread from the start one ring at a time through tmp.l: the elements touching the
 * previous ring (faces through edges, edges and vertices through vertices and edges) form the
 * next, and when no ring is left an element at ring d of R rings (the start's being 0) ends
 * with age 2 + R - d; elements never reached keep 0. The rings are found by a breadth-first
 * walk over the links, each element and link looked at once. */

namespace
{

/* for_links(element, fn) calls fn on each link of the element. Elements and links are numbered
 * through their tmp.l in list order while the walk runs. */
template <typename T, typename L, typename ForLinks>
void ages_through_links(const ListBase &elements, const ListBase &links, T *start,
                        ForLinks for_links)
{
  int total = 0, total_links = 0;
  // The numbers overwrite whatever tmp held, on the links as well. The start has to be in the
  // elements list, since its number is used as an index below.
  for (T *element = first<T>(elements); element; element = element->next) {
    element->tmp.l = total++;
  }
  for (L *link = first<L>(links); link; link = link->next) {
    link->tmp.l = total_links++;
  }
  /* The elements on each link: users[starts[l]] up to users[starts[l + 1]]. */
  auto *starts = MEM_calloc_array<int>(size_t(total_links) + 2, "nth ages");
  int uses = 0;
  for (T *element = first<T>(elements); element; element = element->next) {
    for_links(element, [&](L *link) {
      // Counts go in two slots beyond the link's number, which lets the fill below use the slot in
      // between as its write position.
      starts[link->tmp.l + 2]++;
      uses++;
    });
  }
  // For two links with 2 and 1 users the counts are 0, 0, 2, 3 after this sum. Filling link 0
  // moves slot 1 from 0 to 2 and filling link 1 moves slot 2 from 2 to 3. That leaves 0, 2, 3, so
  // link 0 owns users 0 to 1 and link 1 owns user 2.
  for (int i = 0; i < total_links; i++) {
    starts[i + 2] += starts[i + 1];
  }
  auto *users = MEM_calloc_array<T *>(size_t(uses) + 1, "nth ages");
  for (T *element = first<T>(elements); element; element = element->next) {
    for_links(element, [&](L *link) { users[starts[link->tmp.l + 1]++] = element; });
  }
  auto *ring = MEM_calloc_array<int>(size_t(total) + 1, "nth ages");
  auto *queue = MEM_calloc_array<T *>(size_t(total) + 1, "nth ages");
  // -1 marks an element that has not been reached. Ring 0 can't serve for that, as it belongs to
  // the start.
  for (int i = 0; i < total; i++) {
    ring[i] = -1;
  }
  int head = 0, tail = 0, rings = 0;
  ring[start->tmp.l] = 0;
  queue[tail++] = start;
  while (head < tail) {
    T *element = queue[head++];
    const int next = ring[element->tmp.l] + 1;
    for_links(element, [&](L *link) {
      for (int i = starts[link->tmp.l]; i < starts[link->tmp.l + 1]; i++) {
        T *other = users[i];
        // An element enters the queue just once, when it gets its ring, so the queue can't outgrow
        // the number of elements. The element being expanded is among the users too and is skipped
        // by the same test.
        if (ring[other->tmp.l] < 0) {
          ring[other->tmp.l] = next;
          // The queue hands out elements in rising ring order, so the last value stored here is
          // the largest ring.
          rings = next;
          queue[tail++] = other;
        }
      }
    });
  }
  for (T *element = first<T>(elements); element; element = element->next) {
    // tmp.l still holds the element's number here and is replaced by the age in the next
    // statement, so the ring has to be read first. With rings 0 to 2 the start gets 4, ring 1 gets
    // 3 and ring 2 gets 2; the outermost ring is at 2 whatever the size.
    const int d = ring[element->tmp.l];
    element->tmp.l = d < 0 ? 0 : 2 + rings - d;
  }
  for (void *block : {static_cast<void *>(starts), static_cast<void *>(users),
                      static_cast<void *>(ring), static_cast<void *>(queue)}) {
    MEM_free_block(block);
  }
}

void ages_faces(EditMesh *em, EditMeshFace *start)
{
  // Faces touch through a common edge; two faces that meet just at a corner are not neighbours
  // here.
  ages_through_links<EditMeshFace, EditMeshEdge>(
      em->faces, em->edges, start, [](EditMeshFace *efa, auto fn) {
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          fn(em_face_edge(efa, i));
        }
      });
}

void ages_edges(EditMesh *em, EditMeshEdge *start)
{
  ages_through_links<EditMeshEdge, EditMeshVert>(em->edges, em->verts, start,
                                                 [](EditMeshEdge *eed, auto fn) {
                                                   fn(eed->v1);
                                                   fn(eed->v2);
                                                 });
}

/* Vertices touch through their edges: the edges are the links, found from each vertex through
 * a table of the edges at each vertex. */
void ages_verts(EditMesh *em, EditMeshVert *start)
{
  int total = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->tmp.l = total++;
  }
  auto *starts = MEM_calloc_array<int>(size_t(total) + 2, "nth ages");
  int uses = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // The same two-slot layout as in ages_through_links, here listing the edges at each vertex.
    // Each edge is entered twice, once for each end.
    starts[eed->v1->tmp.l + 2]++;
    starts[eed->v2->tmp.l + 2]++;
    uses += 2;
  }
  for (int i = 0; i < total; i++) {
    starts[i + 2] += starts[i + 1];
  }
  auto *edges = MEM_calloc_array<EditMeshEdge *>(size_t(uses) + 1, "nth ages");
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    edges[starts[eed->v1->tmp.l + 1]++] = eed;
    edges[starts[eed->v2->tmp.l + 1]++] = eed;
  }
  /* The walk numbers the vertices in the same list order, so the table stays valid. */
  ages_through_links<EditMeshVert, EditMeshEdge>(
      em->verts, em->edges, start, [&](EditMeshVert *eve, auto fn) {
        for (int i = starts[eve->tmp.l]; i < starts[eve->tmp.l + 1]; i++) {
          fn(edges[i]);
        }
      });
  // The walk reads both tables through references, so they can be freed only after it has
  // returned.
  MEM_free_block(starts);
  MEM_free_block(edges);
}

bool age_deselects(intptr_t age, int n)
{
  // Age 0 marks elements that were not reached, and those keep their state. For n = 3 the ages 2,
  // 4 and 5 are deselected while 3 and 6 are kept. Being kept means left as it was, not selected.
  return age != 0 && age % n != 0;
}

void deselect_nth_faces(EditMesh *em, EditMeshFace *start, int n)
{
  ages_faces(em, start);
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (age_deselects(efa->tmp.l, n)) {
      EM_face_select_flag_set(efa, 0);
    }
  }
  // Deselected faces took shared edges and corners with them, so the faces still selected have to
  // restore theirs.
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (selected(efa->select)) {
      EM_face_select_flag_set(efa, 1);
    }
  }
  counts_refresh(em);
}

void deselect_nth_edges(EditMesh *em, EditMeshEdge *start, int n)
{
  ages_edges(em, start);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (age_deselects(eed->tmp.l, n)) {
      EM_edge_select_flag_set(eed, 0);
    }
  }
  // The ends that a kept edge shared with a deselected one were cleared above and are set again
  // here.
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (selected(eed->select)) {
      eed->v1->select |= EM_SELECT;
      eed->v2->select |= EM_SELECT;
    }
  }
  // A face can't stay selected once one of its edges is not. Faces are just switched off here, so
  // none becomes selected.
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!face_all_edges_selected(efa)) {
      efa->select &= ~EM_SELECT;
    }
  }
  counts_refresh(em);
}

void deselect_nth_verts(EditMesh *em, EditMeshVert *start, int n)
{
  ages_verts(em, start);
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (age_deselects(eve->tmp.l, n)) {
      eve->select &= ~EM_SELECT;
    }
  }
  // This brings edges and faces in line with the reduced vertices and recounts both. The vertex
  // total is not part of it and is counted next.
  EM_flush_deselect_from_verts(em);
  EM_count_selected_verts(em);
}

} // namespace

int EM_deselect_nth(EditMesh *em, int n)
{
  /* every element is a multiple of 1; 0 and below have no multiples to keep */
  if (n < 1) {
    return 0;
  }
  // The newest history entry is the start of the rings, and the active face is used just when the
  // history is empty. The result is 1 if a pass ran and 0 if nothing was changed.
  if (auto *newest = static_cast<EditMeshSelection *>(em->selected.last)) {
    switch (newest->type) {
    case EDITVERT:
      deselect_nth_verts(em, static_cast<EditMeshVert *>(newest->data), n);
      return 1;
    case EDITEDGE:
      deselect_nth_edges(em, static_cast<EditMeshEdge *>(newest->data), n);
      return 1;
    default:
      return 0;
    }
  }
  if (!em->act_face) {
    return 0;
  }
  deselect_nth_faces(em, em->act_face, n);
  return 1;
}

/* ---- Selection history ---- */

static EditMeshSelection *history_find(const EditMesh *em, const void *element)
{
  for (auto *entry = static_cast<EditMeshSelection *>(em->selected.first); entry;
       entry = entry->next) {
    if (entry->data == element) {
      return entry;
    }
  }
  return nullptr;
}

void EM_selection_history_add(EditMesh *em, void *element, int type)
{
  // An element already in the history keeps its place and does not become the newest again. To
  // make it the active one, it has to be removed first.
  if (history_find(em, element)) {
    return;
  }
  auto *entry = static_cast<EditMeshSelection *>(
      MEM_alloc_block_zeroed(sizeof(EditMeshSelection), "Edit Selection"));
  // The type decides what data is cast to later, so it has to match the element. The entry just
  // points to the element and does not own it.
  entry->type = short(type);
  entry->data = element;
  QVI_list_push_back(&em->selected, entry);
}

// To be called before an element is freed: an entry left behind would still be followed by
// EM_selection_history_validate, which reads the element's select bits. An element without an
// entry is ignored.
void EM_selection_history_remove(EditMesh *em, const void *element)
{
  if (EditMeshSelection *entry = history_find(em, element)) {
    QVI_list_unlink_free(&em->selected, entry);
  }
}

static bool entry_selected(const EditMeshSelection *entry)
{
  switch (entry->type) {
  case EDITVERT:
    return selected(static_cast<const EditMeshVert *>(entry->data)->select);
  case EDITEDGE:
    return selected(static_cast<const EditMeshEdge *>(entry->data)->select);
  // Anything that is neither a vertex nor an edge is read as a face.
  default:
    return selected(static_cast<const EditMeshFace *>(entry->data)->select);
  }
}

static int mode_of_entry(const EditMeshSelection *entry)
{
  switch (entry->type) {
  case EDITVERT:
    return SCE_SELECT_VERTEX;
  case EDITEDGE:
    return SCE_SELECT_EDGE;
  default:
    return SCE_SELECT_FACE;
  }
}

template <typename Drop> static void history_filter(EditMesh *em, Drop drop)
{
  for (auto *entry = static_cast<EditMeshSelection *>(em->selected.first); entry;) {
    // Dropping frees the entry, so its successor has to be read beforehand.
    auto *next = entry->next;
    if (drop(entry)) {
      QVI_list_unlink_free(&em->selected, entry);
    }
    entry = next;
  }
}

void EM_selection_history_validate(EditMesh *em)
{
  history_filter(em, [](const EditMeshSelection *entry) { return !entry_selected(entry); });
}

void EM_selection_history_strip(EditMesh *em)
{
  // The mode can combine bits: with vertex and face both on, just the edge entries are dropped.
  const int mode = em->selectmode;
  history_filter(em,
                 [mode](const EditMeshSelection *entry) { return !(mode & mode_of_entry(entry)); });
}

int EM_active_element_get(EditMesh *em, EditMeshSelection *r_entry)
{
  *r_entry = EditMeshSelection{};
  if (const auto *newest = static_cast<const EditMeshSelection *>(em->selected.last)) {
    if (newest->type != EDITFACE) {
      /* with its links, so that the plane of a vertex finds its predecessor */
      *r_entry = *newest;
      // The copied prev and next point into the live history, so the result may be used for its
      // neighbours only until the history changes.
      return 1;
    }
    r_entry->type = EDITFACE;
    // The active face takes precedence over the face in the history, which serves when no active
    // face is set. The links stay null in this case.
    r_entry->data = em->act_face ? em->act_face : newest->data;
    return 1;
  }
  // Without any history the active face is reported. If there is none either, data is null and the
  // result is 0.
  r_entry->type = EDITFACE;
  r_entry->data = em->act_face;
  return em->act_face ? 1 : 0;
}

/* ---- Geometry of an entry ---- */

void EM_selection_center(float r_center[3], const EditMeshSelection *entry)
{
  switch (entry->type) {
  case EDITVERT:
    QVI_v3_copy(r_center, static_cast<const EditMeshVert *>(entry->data)->co);
    break;
  case EDITEDGE: {
    const auto *eed = static_cast<const EditMeshEdge *>(entry->data);
    QVI_v3_add(r_center, eed->v1->co, eed->v2->co);
    QVI_v3_scale(r_center, r_center, 0.5f);
    break;
  }
  default:
    // The stored centre is used as it is, so it has to be current for the face's corners.
    QVI_v3_copy(r_center, static_cast<const EditMeshFace *>(entry->data)->cent);
    break;
  }
}

void EM_selection_normal(float r_normal[3], const EditMeshSelection *entry)
{
  switch (entry->type) {
  case EDITVERT:
    QVI_v3_copy(r_normal, static_cast<const EditMeshVert *>(entry->data)->no);
    break;
  case EDITEDGE: {
    /* the part of the summed vertex normals perpendicular to the edge */
    const auto *eed = static_cast<const EditMeshEdge *>(entry->data);
    float sum[3], dir[3], across[3];
    QVI_v3_add(sum, eed->v1->no, eed->v2->no);
    QVI_v3_sub(dir, eed->v2->co, eed->v1->co);
    // Crossing with the edge direction twice removes the part of the sum that runs along the edge.
    // For direction (1, 0, 0) and sum (1, 0, 1), across is (0, 1, 0) and the second cross gives
    // (0, 0, 1).
    QVI_v3_cross(across, sum, dir);
    QVI_v3_cross(r_normal, dir, across);
    QVI_v3_normalize(r_normal);
    break;
  }
  default:
    QVI_v3_copy(r_normal, static_cast<const EditMeshFace *>(entry->data)->n);
    break;
  }
}

void EM_selection_plane(float r_plane[3], const EditMeshSelection *entry)
{
  switch (entry->type) {
  case EDITVERT: {
    const auto *eve = static_cast<const EditMeshVert *>(entry->data);
    // With an earlier entry the direction runs from this vertex to that entry's centre, whatever
    // its type. This needs an entry whose links are intact, such as one from
    // EM_active_element_get.
    if (entry->prev) {
      float previous[3];
      EM_selection_center(previous, entry->prev);
      QVI_v3_sub(r_plane, previous, eve->co);
    } else {
      float axis[3] = {0.0f, 0.0f, 0.0f};
      axis[eve->no[0] < 0.5f ? 0 : (eve->no[1] < 0.5f ? 1 : 2)] = 1.0f;
      QVI_v3_cross(r_plane, eve->no, axis);
    }
    break;
  }
  case EDITEDGE: {
    const auto *eed = static_cast<const EditMeshEdge *>(entry->data);
    // The direction points to the end with the larger y, so it doesn't depend on which end is
    // stored as v1. With y of 0 at v1 and 2 at v2 it is v2 - v1. At equal y the order of the ends
    // does decide.
    if (eed->v1->co[1] < eed->v2->co[1]) {
      QVI_v3_sub(r_plane, eed->v2->co, eed->v1->co);
    } else {
      QVI_v3_sub(r_plane, eed->v1->co, eed->v2->co);
    }
    break;
  }
  default: {
    const auto *efa = static_cast<const EditMeshFace *>(entry->data);
    if (efa->v4) {
      // Opposite sides are added in matching directions, and the longer sum gives the direction.
      // For corners (0,0), (4,0), (4,1), (0,1), a is (-8, 0) and b is (0, -2), so a is taken. On a
      // tie a wins too.
      float a[3], b[3], t[3];
      QVI_v3_sub(a, efa->v1->co, efa->v2->co);
      QVI_v3_sub(t, efa->v4->co, efa->v3->co);
      QVI_v3_add(a, a, t);
      QVI_v3_sub(b, efa->v2->co, efa->v3->co);
      QVI_v3_sub(t, efa->v1->co, efa->v4->co);
      QVI_v3_add(b, b, t);
      QVI_v3_copy(r_plane, QVI_v3_len_sq(a) >= QVI_v3_len_sq(b) ? a : b);
    } else {
      float sides[3][3];
      QVI_v3_sub(sides[0], efa->v1->co, efa->v2->co);
      QVI_v3_sub(sides[1], efa->v2->co, efa->v3->co);
      QVI_v3_sub(sides[2], efa->v3->co, efa->v1->co);
      // The longest side gives the direction. The strict comparison keeps the earlier side when
      // two are equally long.
      int longest = 0;
      for (int i = 1; i < 3; i++) {
        if (QVI_v3_len_sq(sides[i]) > QVI_v3_len_sq(sides[longest])) {
          longest = i;
        }
      }
      QVI_v3_copy(r_plane, sides[longest]);
    }
    break;
  }
  }
  // All cases above leave vectors of differing length, so the scaling to unit length is done once
  // here.
  QVI_v3_normalize(r_plane);
}
