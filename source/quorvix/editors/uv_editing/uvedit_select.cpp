/* Picking UVs in the image editor: a vertex, edge, face or island under the mouse, with the
 * sticky modes that carry a pick to the UVs sharing its location or mesh vertex; edge loops and
 * linked islands; unlinking partly selected faces. */
#include "uvedit_select_intern.h"

#include "ED_image.h"
#include "ED_screen.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_mesh.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "meshdata_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cfloat>
#include <cmath>
#include <vector>

/* ---- Shared by the selection operators ---- */

bool uvedit_select_scope(bContext *C, UvSelectScope *s)
{
  *s = UvSelectScope{};
  s->scene = CTX_get_scene(C);
  s->obedit = CTX_get_edit_object(C);
  s->em = uvedit_edit_mesh(s->obedit);
  // A true result promises the scene, its tool settings and the edit mesh. The image space, image
  // and region may still be null, so users of the scope have to allow for that.
  if (!s->scene || !s->scene->toolsettings || !s->em) {
    return false;
  }
  s->ts = s->scene->toolsettings;
  s->sima = CTX_get_image_space(C);
  s->image = s->sima ? s->sima->image : nullptr;
  s->region = CTX_get_region(C);
  s->sync = (s->ts->uv_flag & UV_SYNC_SELECTION) != 0;
  return true;
}

// With sync selection the mesh elements themselves hold the selection, so there is nothing to
// carry over between UVs. Without an image space there is no sticky setting to read.
int uvedit_select_sticky(const UvSelectScope &s)
{
  return (s.sync || !s.sima) ? SI_STICKY_DISABLE : s.sima->sticky;
}

// The distance within which two UVs count as one place. It comes from the pixel size with a factor
// of 0.05, so it follows the image space instead of being a fixed UV length.
void uvedit_select_limit(const UvSelectScope &s, float r_limit[2])
{
  uvedit_pixel_size(s.sima, r_limit, 0.05f);
}

// The notifier goes out in each case, while tag decides whether the object's data is also marked
// for recalculation.
void uvedit_select_done(bContext *C, const UvSelectScope &s, bool tag)
{
  if (tag) {
    DAG_tag_id_and_flush(&s.obedit->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, s.obedit->data);
}

// The sign gives the direction: 1 spreads selected vertices to edges and faces, -1 spreads
// deselection, and 0 leaves the mesh alone.
void uvedit_select_flush(const UvSelectScope &s, int flush)
{
  if (flush == 1) {
    EM_flush_select_from_verts(s.em);
  } else if (flush == -1) {
    EM_flush_deselect_from_verts(s.em);
  }
}

// Finds the head of the run that holds face f at vertex v. An entry with separate set begins a
// run, and those after it share its UV location: for faces 3, 7, 2, 5 with separate on 3 and 2,
// asking for 5 returns the entry of 2. Null means the face has no entry at this vertex.
UvMapVert *uvedit_run_of(UvVertMap *vmap, int v, int f)
{
  UvMapVert *run = nullptr;
  for (UvMapVert *it = EM_uv_vert_map_get(vmap, v); it; it = it->next) {
    if (it->separate) {
      run = it;
    }
    if (it->face == f) {
      return run;
    }
  }
  return nullptr;
}

// Steps within one run. It ends at the end of the list, at the head of the next run, or on coming
// back to run itself.
UvMapVert *uvedit_run_next(const UvMapVert *run, const UvMapVert *it)
{
  UvMapVert *next = it->next;
  return (next && next != run && !next->separate) ? next : nullptr;
}

// Reads the vertex's scratch integer, so it holds only while that contains the list index. The
// sticky vertex branch of uvedit_faces_select_sticky overwrites it with 0 and 1.
static int corner_vert_index(const EditMeshFace *efa, int i)
{
  return int(em_face_vert(efa, i)->tmp.l);
}

/* Faces get their list index as scratch integer, the vertex map's face numbers. */
static void index_faces(EditMesh *em)
{
  intptr_t i = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    efa->tmp.l = i++;
  }
}

void uvedit_corner_set(Scene *scene, EditMeshFace *efa, MTFace *tf, int i, bool select)
{
  if (select) {
    uvedit_corner_mark(scene, efa, tf, i);
  } else {
    uvedit_corner_unmark(scene, efa, tf, i);
  }
}

static void uvedit_edge_set(Scene *scene, EditMeshFace *efa, MTFace *tf, int i, bool select)
{
  if (select) {
    uvedit_edge_mark(scene, efa, tf, i);
  } else {
    uvedit_edge_unmark(scene, efa, tf, i);
  }
}

static void uvedit_face_set(Scene *scene, EditMeshFace *efa, MTFace *tf, bool select)
{
  if (select) {
    uvedit_face_mark(scene, efa, tf);
  } else {
    uvedit_face_unmark(scene, efa, tf);
  }
}

// Sets or clears the faces whose mark1 the caller has set, and carries the change to other corners
// as the sticky mode asks.
void uvedit_faces_select_sticky(const UvSelectScope &s, bool select)
{
  EditMesh *em = s.em;
  Scene *scene = s.scene;
  const int sticky = s.sync ? SI_STICKY_DISABLE : uvedit_select_sticky(s);
  auto faces = [&]() { return static_cast<EditMeshFace *>(em->faces.first); };

  if (sticky == SI_STICKY_VERTEX) {
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      eve->tmp.l = 0;
    }
    // Tagged faces mark their vertices first, and a second pass changes each corner on a marked
    // vertex. One pass would miss faces that come before a tagged neighbour in the list.
    for (EditMeshFace *efa = faces(); efa; efa = efa->next) {
      if (efa->mark1) {
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          em_face_vert(efa, i)->tmp.l = 1;
        }
      }
    }
    for (EditMeshFace *efa = faces(); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      for (int i = 0; tf && i < em_face_corner_count(efa); i++) {
        if (em_face_vert(efa, i)->tmp.l) {
          uvedit_corner_set(scene, efa, tf, i, select);
        }
      }
    }
    return;
  }
  if (sticky != SI_STICKY_LOC) {
    for (EditMeshFace *efa = faces(); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      if (efa->mark1 && tf) {
        uvedit_face_set(scene, efa, tf, select);
      }
    }
    return;
  }
  /* Shared location: each tagged corner with the corners of its run. */
  float limit[2];
  uvedit_select_limit(s, limit);
  EM_index_arrays_build(em, 0, 0, 1);
  UvVertMap *vmap = EM_uv_vert_map_build(em, 0, 0, limit);
  if (vmap) {
    index_faces(em);
    for (EditMeshFace *efa = faces(); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      if (!efa->mark1 || !tf) {
        continue;
      }
      // The index matches the face numbers in the map, so it finds this corner's own run and lets
      // the walk below skip the face itself.
      const int f = int(efa->tmp.l);
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        uvedit_corner_set(scene, efa, tf, i, select);
        UvMapVert *run = uvedit_run_of(vmap, corner_vert_index(efa, i), f);
        for (UvMapVert *it = run; it; it = uvedit_run_next(run, it)) {
          if (it->face == f) {
            continue;
          }
          EditMeshFace *other = EM_face_at_index(it->face);
          MTFace *other_tf = other ? ED_uvedit_face_uv(em, other) : nullptr;
          if (other_tf) {
            uvedit_corner_set(scene, other, other_tf, it->corner, select);
          }
        }
      }
    }
  }
  // Reached with or without a map, so the index arrays built above are released on both paths.
  EM_uv_vert_map_free(vmap);
  EM_index_arrays_release();
}

/* ---- Loops ---- */

namespace {

/* Run marks of one vertex map, by entry. */
struct LoopMarks {
  UvVertMap *vmap;
  std::vector<unsigned char> mark;

  // Marks are kept per run under the position of its head entry, so a pointer into the middle of a
  // run would address a different mark. The head has to come from the same map's buffer.
  unsigned char &of(const UvMapVert *run) { return mark[size_t(run - vmap->buf)]; }

  static int length(const UvMapVert *run)
  {
    int n = 0;
    for (const UvMapVert *it = run; it; it = uvedit_run_next(run, it)) {
      n++;
    }
    return n;
  }
  /* Runs of five corners or more are poles: loops stop there. */
  void mark_unless_pole(const UvMapVert *run)
  {
    // In a regular grid four corners meet, which leaves one clear way on. With five or more there
    // is none, so the run stays unmarked and the walk does not go on from it.
    if (length(run) < 5) {
      of(run) = 1;
    }
  }
};

/* Tags the faces that runs a and b share when none is tagged already and their number matches
 * the first edge's (face_count 0: this is the first edge and sets it). */
bool tag_shared_faces(const UvMapVert *a, const UvMapVert *b, int *face_count)
{
  // The faces are gathered before one is tagged, so a refused edge leaves the tags as they were.
  std::vector<EditMeshFace *> shared;
  for (const UvMapVert *ia = a; ia; ia = uvedit_run_next(a, ia)) {
    for (const UvMapVert *ib = b; ib; ib = uvedit_run_next(b, ib)) {
      if (ia->face == ib->face) {
        EditMeshFace *efa = EM_face_at_index(ia->face);
        if (!efa || efa->mark1) {
          return false;
        }
        shared.push_back(efa);
        break;
      }
    }
  }
  // An edge inside an island has two shared faces and one on its border has one. A loop begun on
  // an inner edge thus refuses border edges, and the other way round.
  const int count = int(shared.size());
  if (*face_count == 0) {
    *face_count = count;
  } else if (count != *face_count) {
    return false;
  }
  for (EditMeshFace *efa : shared) {
    efa->mark1 = 1;
  }
  return true;
}

}  // namespace

/* Selects the loop of UV edges through the picked edge; 1 selected, -1 deselected, 0 when the
 * map could not be made. */
static int uvedit_select_loop(const UvSelectScope &s, const UvNearestHit &hit,
                              const float limit[2], bool extend)
{
  EditMesh *em = s.em;
  Scene *scene = s.scene;
  EM_index_arrays_build(em, 0, 0, 1);
  UvVertMap *vmap = EM_uv_vert_map_build(em, 0, 0, limit);
  if (!vmap) {
    EM_index_arrays_release();
    return 0;
  }
  size_t corners = 0;
  intptr_t index = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    // Without extend the whole selection is cleared in the same pass that numbers the faces and
    // resets the tags the walk depends on.
    if (!extend && tf) {
      uvedit_face_unmark(scene, efa, tf);
    }
    efa->tmp.l = index++;
    efa->mark1 = 0;
    corners += size_t(em_face_corner_count(efa));
  }
  // One mark per face corner of the mesh, which leaves room for each entry a corner can have in
  // the map.
  LoopMarks marks{vmap, std::vector<unsigned char>(corners, 0)};
  auto run_at = [&](EditMeshFace *efa, int i) {
    return uvedit_run_of(vmap, corner_vert_index(efa, i), int(efa->tmp.l));
  };

  const int n = em_face_corner_count(hit.efa);
  UvMapVert *r1 = run_at(hit.efa, hit.edge);
  UvMapVert *r2 = run_at(hit.efa, (hit.edge + 1) % n);
  // Stays 0 when an end of the picked edge has no run, and the caller then flushes nothing.
  int result = 0;
  if (r1 && r2) {
    marks.mark_unless_pole(r1);
    marks.mark_unless_pole(r2);
    int face_count = 0;
    // Tags the faces beside the picked edge and sets the count that later edges must match. These
    // tags also keep the walk from turning off sideways.
    tag_shared_faces(r2, r1, &face_count);

    bool looking = marks.of(r1) || marks.of(r2);
    // Passes are repeated until one adds nothing. Each accepted edge tags a face that was
    // untagged, so the walk ends after at most as many steps as there are faces.
    while (looking) {
      looking = false;
      uvedit_foreach_shown_face(scene, s.image, em, [&](EditMeshFace *efa, MTFace *) {
        if (efa->mark1) {
          return;
        }
        const int fn = em_face_corner_count(efa);
        for (int i = 0; i < fn; i++) {
          UvMapVert *a = run_at(efa, i);
          UvMapVert *b = run_at(efa, (i + 1) % fn);
          if (!a || !b || !(marks.of(a) || marks.of(b))) {
            continue;
          }
          // At a grid vertex with four faces, two are already tagged by the last edge. The side
          // edges each touch one of those and are refused; the edge between the two untagged faces
          // passes, and that is the one straight ahead.
          if (tag_shared_faces(b, a, &face_count)) {
            looking = true;
            efa->mark1 = 1;
            marks.mark_unless_pole(a);
            marks.mark_unless_pole(b);
            break;
          }
        }
      });
    }

    // Marked only after the walk: the picked edge is to be selected even if it ends in a pole, but
    // an earlier mark would have let the walk run on through that pole.
    marks.of(r1) = 1;
    marks.of(r2) = 1;
    // Decided before a corner changes. With extend, a picked edge whose first corner is selected
    // turns the whole loop off; without it the selection was cleared above, and the loop is
    // selected.
    const bool select = !(extend && uvedit_corner_test(scene, hit.efa, hit.tf, hit.edge));
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      for (int i = 0; tf && i < em_face_corner_count(efa); i++) {
        UvMapVert *run = run_at(efa, i);
        if (run && marks.of(run)) {
          uvedit_corner_set(scene, efa, tf, i, select);
        }
      }
    }
    result = select ? 1 : -1;
  }
  EM_uv_vert_map_free(vmap);
  EM_index_arrays_release();
  return result;
}

/* ---- Linked islands ---- */

/* Selects the islands reached from the picked face (hit non-null; a hit without face seeds
 * nothing) or, without a pick, from the shown faces with a selected UV. */
static void uvedit_select_linked(const UvSelectScope &s, const UvNearestHit *hit,
                                 const float limit[2], bool extend)
{
  EditMesh *em = s.em;
  EM_index_arrays_build(em, 0, 0, 1);
  UvVertMap *vmap = EM_uv_vert_map_build(em, 1, 0, limit);
  if (!vmap) {
    EM_index_arrays_release();
    return;
  }
  const int totface = em->totface;
  // A face is pushed at most once, so totface entries are enough; the extra one avoids a request
  // for zero bytes on an empty mesh. The index tests against totface keep all writes inside both
  // arrays.
  int *stack = MEM_calloc_array<int>(size_t(totface) + 1, "UvLinkStack");
  char *flag = MEM_calloc_array<char>(size_t(totface) + 1, "UvLinkFlag");
  if (!stack || !flag) {
    MEM_free_block(stack);
    MEM_free_block(flag);
    EM_uv_vert_map_free(vmap);
    EM_index_arrays_release();
    return;
  }
  int depth = 0;
  auto first_face = [&]() { return static_cast<EditMeshFace *>(em->faces.first); };
  int a = 0;
  for (EditMeshFace *efa = first_face(); efa && a < totface; efa = efa->next, a++) {
    bool seed;
    if (hit) {
      // With a pick that found no face this matches nothing. No island is flagged then, and
      // without extend the step below clears the selection.
      seed = efa == hit->efa;
    } else {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      seed = tf && uvedit_face_shown(s.scene, s.image, efa, tf) && (tf->flag & UV_FACE_SEL_ALL);
    }
    if (seed) {
      stack[depth++] = a;
      flag[a] = 1;
      if (hit) {
        break;
      }
    }
  }

  // Flood fill over faces. It crosses only between corners in the same run, so two faces that
  // share a mesh vertex but have their UVs apart there stay in separate islands unless another
  // corner joins them.
  while (depth > 0) {
    const int f = stack[--depth];
    EditMeshFace *efa = EM_face_at_index(f);
    for (int i = 0; efa && i < em_face_corner_count(efa); i++) {
      UvMapVert *run = uvedit_run_of(vmap, corner_vert_index(efa, i), f);
      for (UvMapVert *it = run; it; it = uvedit_run_next(run, it)) {
        if (it->face < totface && !flag[it->face]) {
          // Flagged when pushed, not when popped; otherwise a face met from several corners would
          // be stacked more than once and could overrun the stack.
          flag[it->face] = 1;
          stack[depth++] = it->face;
        }
      }
    }
  }

  // Writes every face: the reached islands become fully selected and all others are cleared.
  if (!extend) {
    a = 0;
    for (EditMeshFace *efa = first_face(); efa && a < totface; efa = efa->next, a++) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      if (tf) {
        tf->flag = flag[a] ? char(tf->flag | UV_FACE_SEL_ALL) : char(tf->flag & ~UV_FACE_SEL_ALL);
      }
    }
  } else {
    // Extending toggles the reached islands as a whole. One selected corner anywhere in them is
    // enough to deselect them all; only if none is selected are they selected. Faces outside keep
    // their state.
    bool any_selected = false;
    a = 0;
    for (EditMeshFace *efa = first_face(); efa && a < totface; efa = efa->next, a++) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      if (flag[a] && tf && (tf->flag & uvedit_face_select_mask(efa))) {
        any_selected = true;
        break;
      }
    }
    a = 0;
    for (EditMeshFace *efa = first_face(); efa && a < totface; efa = efa->next, a++) {
      MTFace *tf = ED_uvedit_face_uv(em, efa);
      if (flag[a] && tf) {
        tf->flag = any_selected ? char(tf->flag & ~UV_FACE_SEL_ALL) :
                                  char(tf->flag | UV_FACE_SEL_ALL);
      }
    }
  }

  MEM_free_block(stack);
  MEM_free_block(flag);
  EM_uv_vert_map_free(vmap);
  EM_index_arrays_release();
}

/* ---- Picking ---- */

namespace {

/* The picked element's vertices (-1 in empty slots) and UVs, for sticky matching. */
struct StickyPick {
  int vert[4] = {-1, -1, -1, -1};
  const float *uv[4] = {};

  void add(const UvNearestHit &hit, int corner)
  {
    // The corner number is also the slot, so a picked edge fills two of the four and a face three
    // or four. Empty slots hold -1, which no vertex index equals.
    vert[corner] = corner_vert_index(hit.efa, corner);
    uv[corner] = hit.tf->uv[corner];
  }

  // Both modes first need the same mesh vertex. The location mode also needs the two UVs to lie
  // closer than the limit on each axis, so corners of other vertices are left out even when they
  // coincide.
  bool matches(int sticky, const float limit[2], int v, const float co[2]) const
  {
    if (sticky == SI_STICKY_DISABLE) {
      return false;
    }
    for (int i = 0; i < 4; i++) {
      if (vert[i] != v) {
        continue;
      }
      if (sticky == SI_STICKY_VERTEX) {
        return true;
      }
      if (sticky == SI_STICKY_LOC && std::fabs(uv[i][0] - co[0]) < limit[0] &&
          std::fabs(uv[i][1] - co[1]) < limit[1]) {
        return true;
      }
    }
    return false;
  }
};

// With sync selection the mesh's select mode decides, and the larger element wins when several
// bits are set: face and vertex together give face. The island mode can thus only come up without
// sync.
int pick_mode(const UvSelectScope &s)
{
  if (!s.sync) {
    return s.ts->uv_selectmode;
  }
  if (s.ts->selectmode & SCE_SELECT_FACE) {
    return UV_SELECT_FACE;
  }
  return (s.ts->selectmode & SCE_SELECT_EDGE) ? UV_SELECT_EDGE : UV_SELECT_VERTEX;
}

}  // namespace

/* Selects the UV element nearest to co in the current select mode (or the loop through the
 * nearest edge); FINISHED with PASS_THROUGH, CANCELLED when nothing is near. */
static int uvedit_mouse_select(bContext *C, const float co[2], bool extend, bool loop)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s)) {
    return OPERATOR_CANCELLED;
  }
  EditMesh *em = s.em;
  Scene *scene = s.scene;
  const int mode = pick_mode(s);
  const int sticky = uvedit_select_sticky(s);
  float limit[2], penalty[2];
  uvedit_select_limit(s, limit);
  // Only the vertex pick uses this distance; the island pick passes null in its place.
  uvedit_pixel_size(s.sima, penalty, 5.0f);

  UvNearestHit hit{};
  StickyPick pick;
  int flush = 0;
  bool picked = false; /* a vertex, edge or face that the steps below select */
  if (loop) {
    uvedit_find_nearest_edge(em, scene, s.image, co, &hit);
    if (!hit.efa) {
      return OPERATOR_CANCELLED;
    }
    // The loop does its own selecting, so picked stays false and the sticky and extend steps below
    // are passed over.
    flush = uvedit_select_loop(s, hit, limit, extend);
  } else if (mode == UV_SELECT_VERTEX) {
    uvedit_find_nearest_corner(em, scene, s.image, co, penalty, &hit);
    if (hit.efa) {
      pick.add(hit, hit.corner);
    }
    picked = true;
  } else if (mode == UV_SELECT_EDGE) {
    uvedit_find_nearest_edge(em, scene, s.image, co, &hit);
    if (hit.efa) {
      pick.add(hit, hit.edge);
      pick.add(hit, (hit.edge + 1) % em_face_corner_count(hit.efa));
    }
    picked = true;
  } else if (mode == UV_SELECT_FACE) {
    uvedit_find_nearest_face(em, scene, s.image, co, &hit);
    if (hit.efa) {
      // A face pick also makes the face the active one, in addition to selecting it.
      EM_active_face_set(em, hit.efa);
      for (int i = 0; i < em_face_corner_count(hit.efa); i++) {
        pick.add(hit, i);
      }
    }
    picked = true;
  } else if (mode == UV_SELECT_ISLAND) {
    uvedit_find_nearest_corner(em, scene, s.image, co, nullptr, &hit);
    if (!hit.efa) {
      return OPERATOR_CANCELLED;
    }
    uvedit_select_linked(s, &hit, limit, extend);
  } else {
    return OPERATOR_CANCELLED;
  }
  // Leaves before a selection flag has changed, so a click that hits nothing keeps the current
  // selection.
  if (picked && !hit.efa) {
    return OPERATOR_CANCELLED;
  }

  // Goes over the shown faces and gives the matching corners the state of the pick. The result
  // says whether a shown face was visited, not whether a corner matched.
  auto sticky_pass = [&](bool select) {
    bool any = false;
    uvedit_foreach_shown_face(scene, s.image, em, [&](EditMeshFace *efa, MTFace *tf) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        if (pick.matches(sticky, limit, corner_vert_index(efa, i), tf->uv[i])) {
          uvedit_corner_set(scene, efa, tf, i, select);
        }
      }
      any = true;
    });
    return any;
  };

  // Extending toggles: the picked element's state is read first, its opposite is set, and the
  // sticky pass carries that same state to the matching corners.
  if (picked && extend) {
    bool select = true;
    if (mode == UV_SELECT_VERTEX) {
      select = !uvedit_corner_test(scene, hit.efa, hit.tf, hit.corner);
      uvedit_corner_set(scene, hit.efa, hit.tf, hit.corner, select);
      flush = 1;
    } else if (mode == UV_SELECT_EDGE) {
      select = !uvedit_edge_test(scene, hit.efa, hit.tf, hit.edge);
      uvedit_edge_set(scene, hit.efa, hit.tf, hit.edge, select);
      flush = 1;
    } else {
      select = !uvedit_face_test(scene, hit.efa, hit.tf);
      uvedit_face_set(scene, hit.efa, hit.tf, select);
      flush = -1;
    }
    if (sticky != SI_STICKY_DISABLE) {
      sticky_pass(select);
      flush = select ? 1 : -1;
    }
  } else if (picked) {
    // Clears everything before marking, since the other order would wipe out the new pick as well.
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      if (MTFace *tf = ED_uvedit_face_uv(em, efa)) {
        uvedit_face_unmark(scene, efa, tf);
      }
    }
    if (mode == UV_SELECT_VERTEX) {
      uvedit_corner_mark(scene, hit.efa, hit.tf, hit.corner);
      flush = 1;
    } else if (mode == UV_SELECT_EDGE) {
      uvedit_edge_mark(scene, hit.efa, hit.tf, hit.edge);
      flush = 1;
    } else {
      uvedit_face_mark(scene, hit.efa, hit.tf);
    }
    if (sticky != SI_STICKY_DISABLE && sticky_pass(true)) {
      flush = 1;
    }
  }

  // Without sync only UV flags have changed, so the mesh has nothing to flush. In pure face mode
  // the faces were set directly and do not depend on their vertices.
  if (s.sync && s.ts->selectmode != SCE_SELECT_FACE) {
    uvedit_select_flush(s, flush);
  }
  uvedit_select_done(C, s, true);
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

/* ---- Operator types ---- */

void uvedit_select_props_extend(wmOperatorType *ot)
{
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend",
                       "Extend selection rather than clearing the existing selection.");
}

// Kept as a property so that the operator can run again, or from a script, without a mouse event.
void uvedit_select_props_location(wmOperatorType *ot)
{
  PropertyRNA *prop = RNA_def_property(ot->props_struct, "location", PROP_FLOAT, PROP_NONE);
  RNA_def_property_array(prop, 2);
  RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
  RNA_def_property_ui_range(prop, -100.0, 100.0, 1, 3);
  RNA_def_property_ui_text_set(
      prop, "Location",
      "Mouse location in normalized coordinates, 0.0 to 1.0 is within the image bounds.");
}

// Turns the mouse position into view coordinates, stores it in the location property and runs the
// operator's own exec, which reads it back from there. Any operator that uses this must define
// location with uvedit_select_props_location.
int uvedit_select_location_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  float co[2];
  UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &co[0], &co[1]);
  RNA_float_set_array(op->ptr, "location", co);
  return op->type->on_exec(C, op);
}

static int pick_exec(bContext *C, wmOperator *op, bool loop)
{
  float co[2];
  RNA_float_get_array(op->ptr, "location", co);
  return uvedit_mouse_select(C, co, RNA_boolean_get(op->ptr, "extend") != 0, loop);
}

/* Linked selection works on the UV bits; with sync selection the mesh selection decides. */
static int select_linked_run(bContext *C, wmOperator *op, bool pick)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s)) {
    return OPERATOR_CANCELLED;
  }
  // Refused because uvedit_select_linked writes the UV flags of the faces directly, while with
  // sync on the selection lives in the mesh.
  if (s.sync) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Can't select linked when sync selection is enabled.");
    return OPERATOR_CANCELLED;
  }
  float limit[2];
  uvedit_select_limit(s, limit);
  const bool extend = RNA_boolean_get(op->ptr, "extend") != 0;
  if (pick) {
    float co[2];
    RNA_float_get_array(op->ptr, "location", co);
    UvNearestHit hit{};
    uvedit_find_nearest_corner(s.em, s.scene, s.image, co, nullptr, &hit);
    uvedit_select_linked(s, &hit, limit, extend);
  } else {
    // Null means no pick at all, so the islands grow from what is selected now. That differs from
    // a pick that hit nothing, which passes a hit without a face.
    uvedit_select_linked(s, nullptr, limit, extend);
  }
  uvedit_select_done(C, s, true);
  return OPERATOR_FINISHED;
}

static int unlink_selection_exec(bContext *C, wmOperator *op)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s)) {
    return OPERATOR_CANCELLED;
  }
  if (s.sync) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Can't unlink selection when sync selection is enabled.");
    return OPERATOR_CANCELLED;
  }
  uvedit_foreach_shown_face(s.scene, s.image, s.em, [&](EditMeshFace *efa, MTFace *tf) {
    const int mask = uvedit_face_select_mask(efa);
    // The mask holds the corner bits the face really has, so a triangle is not judged by a fourth
    // corner. A quad with three of its four corners selected loses all three, while a fully
    // selected face is kept.
    if ((tf->flag & mask) != mask) {
      tf->flag &= char(~UV_FACE_SEL_ALL);
    }
  });
  uvedit_select_done(C, s, true);
  return OPERATOR_FINISHED;
}

void UV_OT_select(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Select", "UV_OT_select", "Select UV vertice");
  // The lambda captures nothing and so converts to the plain function pointer the operator type
  // holds; the loop choice is fixed here, not offered as a property.
  ot->on_exec = [](bContext *C, wmOperator *op) { return pick_exec(C, op, false); };
  ot->on_invoke = uvedit_select_location_invoke;
  uvedit_select_props_extend(ot);
  uvedit_select_props_location(ot);
}

void UV_OT_select_loop(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Loop Select", "UV_OT_select_loop",
                       "Select a loop of connected UV vertices");
  ot->on_exec = [](bContext *C, wmOperator *op) { return pick_exec(C, op, true); };
  ot->on_invoke = uvedit_select_location_invoke;
  uvedit_select_props_extend(ot);
  uvedit_select_props_location(ot);
}

// Needs neither an invoke nor a location, as it starts from the current selection and not from the
// mouse.
void UV_OT_select_linked(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Select Linked", "UV_OT_select_linked",
                       "Select all UV vertices linked to the active UV map");
  ot->on_exec = [](bContext *C, wmOperator *op) { return select_linked_run(C, op, false); };
  uvedit_select_props_extend(ot);
}

void UV_OT_select_linked_pick(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Select Linked Pick", "UV_OT_select_linked_pick",
                       "Select all UV vertices linked under the mouse");
  // The same run as for the linked operator, but with pick set it reads location, which the invoke
  // has filled in from the mouse.
  ot->on_exec = [](bContext *C, wmOperator *op) { return select_linked_run(C, op, true); };
  ot->on_invoke = uvedit_select_location_invoke;
  uvedit_select_props_extend(ot);
  uvedit_select_props_location(ot);
}

void UV_OT_unlink_selection(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Unlink Selection", "UV_OT_unlink_selection",
                       "Unlink selected UV vertices from active UV map");
  // Works on the current selection alone, so it defines no properties.
  ot->on_exec = unlink_selection_exec;
}
