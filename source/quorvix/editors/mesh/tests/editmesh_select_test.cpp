/* The selection model: spreading by select mode, mode changes, f-gons, every n-th element, the
 * history and the geometry of the active element. */

#include "EM_editmesh.h"
#include "editmesh_test_fixture.h"

#include "QKE_global.h"
#include "QVI_listbase.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// Checks how selection, hiding, f-gon flags, the selection history and the active element behave
// on edit meshes, calling the functions directly rather than through operators. Most tests write
// select bits by hand, call a flush, apply or convert function and then compare both the bits and
// the mesh's running totals. Strip builds a row of quads, FgonFixture joins such a row into one
// f-gon beside a plain face, and random_grid makes repeatable irregular meshes. The last test uses
// those to hold the single load pass against the three separate steps it must equal.
bool sel(unsigned char bits)
{
  return (bits & EM_SELECT) != 0;
}

/* Quads in a row along x sharing their side edges: face i spans x = i .. i + 1. */
struct Strip {
  std::vector<EditMeshVert *> bottom, top;
  std::vector<EditMeshFace *> faces;

  Strip(EditMeshFixture &m, int count)
  {
    // One more column of vertices than faces: face i lies between columns i and i + 1, and
    // neighbours share the vertices of a column.
    for (int i = 0; i <= count; i++) {
      bottom.push_back(m.vert(float(i), 0, 0));
      top.push_back(m.vert(float(i), 1, 0));
    }
    for (int i = 0; i < count; i++) {
      // Corners run bottom left, bottom right, top right, top left, so e1 is the bottom edge and
      // e2 the right side, which the next face shares.
      faces.push_back(EM_face_create(m.em, bottom[size_t(i)], bottom[size_t(i) + 1],
                                     top[size_t(i) + 1], top[size_t(i)], nullptr, nullptr));
    }
  }
};

int selected_edges(EditMesh *em)
{
  return EM_count_selected_edges(em);
}

TEST(EditMeshSelectMode, VertexModeFollowsTheCorners)
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_VERTEX;
  EditMeshFace *efa = m.quad(0);
  // Three corners make two complete edges, v1-v2 and v2-v3. The bits are written directly, so the
  // totals are right only after the flush.
  efa->v1->select = efa->v2->select = efa->v3->select = EM_SELECT;
  EM_selectmode_flush(m.em);
  EXPECT_EQ(selected_edges(m.em), 2);
  EXPECT_TRUE(sel(efa->e1->select));
  EXPECT_TRUE(sel(efa->e2->select));
  EXPECT_FALSE(sel(efa->select));
  EXPECT_EQ(m.em->totfacesel, 0);
  EXPECT_EQ(m.em->totvertsel, 3);
  efa->v4->select = EM_SELECT;
  EM_selectmode_flush(m.em);
  EXPECT_TRUE(sel(efa->select));
  EXPECT_EQ(m.em->totedgesel, 4);
  EXPECT_EQ(m.em->totfacesel, 1);
}

TEST(EditMeshSelectMode, EdgeModeFacesFollowTheirEdges)
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_EDGE;
  EditMeshFace *efa = m.quad(0);
  // The face bit is set by hand while one edge is missing; the flush must take it away again,
  // because in edge mode a face is selected only through all its edges.
  efa->select = EM_SELECT;
  efa->e1->select = efa->e2->select = efa->e3->select = EM_SELECT;
  EM_selectmode_flush(m.em);
  EXPECT_FALSE(sel(efa->select));
  efa->e4->select = EM_SELECT;
  EM_selectmode_flush(m.em);
  EXPECT_TRUE(sel(efa->select));
}

TEST(EditMeshSelectMode, FaceModeKeepsTheSharedEdgeOfASelectedNeighbour)
{
  for (bool other_selected : {true, false}) {
    SCOPED_TRACE(other_selected ? "other face selected" : "other face not selected");
    EditMeshFixture m;
    m.em->selectmode = SCE_SELECT_FACE;
    Strip strip(m, 2);
    EM_face_select_flag_set(strip.faces[0], 1);
    EM_face_select_flag_set(strip.faces[1], other_selected);
    // Face 0 is deselected last, and it shares the side at x = 1 with face 1. After the flush that
    // side has to follow face 1 alone.
    EM_face_select_flag_set(strip.faces[0], 0);
    EM_selectmode_flush(m.em);
    EditMeshEdge *shared = EM_edge_lookup(m.em, strip.bottom[1], strip.top[1]);
    EXPECT_EQ(sel(shared->select), other_selected);
    EXPECT_EQ(sel(strip.bottom[1]->select), other_selected);
    EXPECT_FALSE(sel(strip.bottom[0]->select));
    EXPECT_EQ(m.em->totfacesel, other_selected ? 1 : 0);
  }
}

TEST(EditMeshSelectMode, SwitchingVertexToEdgeApplyOrConvert)
{
  for (bool convert : {false, true}) {
    SCOPED_TRACE(convert ? "convert" : "apply");
    EditMeshFixture m;
    Strip strip(m, 2);
    /* opposite corners of the strip share no edge */
    strip.bottom[0]->select = EM_SELECT;
    strip.top[2]->select = EM_SELECT;
    m.em->selectmode = SCE_SELECT_EDGE;
    if (convert) {
      // Converting grows the selection: each of the two corners touches two edges, which gives
      // four, and only the middle side touches neither.
      EM_selection_convert(m.em, SCE_SELECT_VERTEX, SCE_SELECT_EDGE);
      EXPECT_EQ(m.em->totedgesel, 4) << "every edge touching either vertex";
      EXPECT_TRUE(sel(EM_edge_lookup(m.em, strip.bottom[0], strip.bottom[1])->select));
      EXPECT_TRUE(sel(EM_edge_lookup(m.em, strip.top[1], strip.top[2])->select));
      EXPECT_FALSE(sel(EM_edge_lookup(m.em, strip.bottom[1], strip.top[1])->select));
    } else {
      // Applying keeps an edge only if both its ends are selected. None is, so no edge remains and
      // the two vertices lose their bits too.
      EM_selectmode_apply(m.em);
      EXPECT_EQ(m.em->totvertsel, 0);
      EXPECT_EQ(m.em->totedgesel, 0);
    }
  }
}

TEST(EditMeshSelectMode, ConvertToFaceMode)
{
  struct Row {
    const char *name;
    int old_mode;
    int expected_faces;
  };
  for (const Row &row :
       {Row{"from vertices", SCE_SELECT_VERTEX, 2}, Row{"from edges", SCE_SELECT_EDGE, 1}}) {
    SCOPED_TRACE(row.name);
    EditMeshFixture m;
    Strip strip(m, 3);
    /* the side edge between faces 0 and 1: its vertices touch both faces */
    EditMeshEdge *side = EM_edge_lookup(m.em, strip.bottom[1], strip.top[1]);
    // A vertex at x = 1 belongs to faces 0 and 1, so both are taken. The bottom edge of face 0
    // belongs to that face alone.
    if (row.old_mode == SCE_SELECT_VERTEX) {
      strip.bottom[1]->select = EM_SELECT;
    } else {
      EditMeshEdge *outer = EM_edge_lookup(m.em, strip.bottom[0], strip.bottom[1]);
      outer->select = EM_SELECT;
    }
    m.em->selectmode = SCE_SELECT_FACE;
    EM_selection_convert(m.em, row.old_mode, SCE_SELECT_FACE);
    EXPECT_EQ(m.em->totfacesel, row.expected_faces);
    EXPECT_FALSE(sel(strip.faces[2]->select));
    // Selected in both rows, since it is a side of face 0, which both conversions take.
    EXPECT_EQ(sel(side->select), true);
  }
}

TEST(EditMeshSelectMode, ApplyingFaceModeKeepsOnlySelectedFaces)
{
  EditMeshFixture m;
  Strip strip(m, 2);
  EditMeshVert *loose = m.vert(5, 5, 5);
  loose->select = EM_SELECT;
  EM_face_select_flag_set(strip.faces[1], 1);
  // A selected edge of the unselected face 0, which face mode must drop.
  EM_edge_select_flag_set(EM_edge_lookup(m.em, strip.bottom[0], strip.top[0]), 1);
  m.em->selectmode = SCE_SELECT_FACE;
  EM_selectmode_apply(m.em);
  EXPECT_EQ(m.em->totfacesel, 1);
  // Exactly the four edges of face 1; the edge selected at x = 0 is gone.
  EXPECT_EQ(m.em->totedgesel, 4);
  EXPECT_FALSE(sel(strip.bottom[0]->select));
  EXPECT_TRUE(sel(loose->select)) << "a vertex of no edge keeps its bit";
}

TEST(EditMeshSelectMode, HistoryStripAndValidate)
{
  EditMeshFixture m;
  EditMeshFace *efa = m.quad(0);
  EM_selection_history_add(m.em, efa->v1, EDITVERT);
  EM_selection_history_add(m.em, efa->e1, EDITEDGE);
  EM_selection_history_add(m.em, efa, EDITFACE);
  // Adding v1 a second time makes no second entry.
  EM_selection_history_add(m.em, efa->v1, EDITVERT);
  EXPECT_EQ(QVI_list_count(&m.em->selected), 3) << "one entry per element";
  // Only e1 is selected, so validating drops the entries of v1 and of the face, whose bits are
  // clear.
  efa->e1->select = EM_SELECT;
  EM_selection_history_validate(m.em);
  ASSERT_EQ(QVI_list_count(&m.em->selected), 1);
  EXPECT_EQ(static_cast<EditMeshSelection *>(m.em->selected.first)->data, efa->e1);

  EM_selection_history_add(m.em, efa->v2, EDITVERT);
  EM_selection_history_add(m.em, efa, EDITFACE);
  // Stripping goes by kind and not by select bit: the edge entry goes because edge mode is off,
  // while v2 and the face stay although neither is selected.
  m.em->selectmode = SCE_SELECT_VERTEX | SCE_SELECT_FACE;
  EM_selection_history_strip(m.em);
  ASSERT_EQ(QVI_list_count(&m.em->selected), 2);
  EXPECT_EQ(static_cast<EditMeshSelection *>(m.em->selected.first)->data, efa->v2);
  EM_selection_history_remove(m.em, efa->v2);
  EXPECT_EQ(static_cast<EditMeshSelection *>(m.em->selected.first)->data, efa);
}

TEST(EditMeshSelectAll, SetAndClear)
{
  for (int mode : {SCE_SELECT_VERTEX, SCE_SELECT_EDGE, SCE_SELECT_FACE}) {
    SCOPED_TRACE(mode);
    EditMeshFixture m;
    m.em->selectmode = short(mode);
    Strip strip(m, 2);
    // Hides face 1, its far top corner and the two edges that meet there. Its bottom edge stays
    // visible, which is what lets edge mode reach bottom[2].
    strip.faces[1]->hide = 1;
    strip.top[2]->hide = 1;
    EM_edge_lookup(m.em, strip.bottom[2], strip.top[2])->hide = EM_EDGE_HIDDEN;
    EM_edge_lookup(m.em, strip.top[1], strip.top[2])->hide = EM_EDGE_HIDDEN;
    EM_flag_set_all_by_mode(m.em, EM_SELECT);
    EXPECT_FALSE(sel(strip.faces[1]->select));
    EXPECT_FALSE(sel(strip.top[2]->select));
    EXPECT_TRUE(sel(strip.faces[0]->select));
    // In vertex mode the totals are those of the whole mesh, 2 faces and 6 vertices, although the
    // hidden ones stay unselected.
    EXPECT_EQ(m.em->totfacesel, mode == SCE_SELECT_VERTEX ? 2 : 1);
    /* face mode reaches vertices through unhidden faces' edges only */
    EXPECT_EQ(sel(strip.bottom[2]->select), mode != SCE_SELECT_FACE);
    // In edge mode the five visible edges touch 5 vertices; in face mode only the 4 corners of
    // face 0 are reached.
    EXPECT_EQ(m.em->totvertsel, mode == SCE_SELECT_VERTEX ? 6 : (mode == SCE_SELECT_EDGE ? 5 : 4));
    EM_selection_history_add(m.em, strip.faces[0], EDITFACE);
    EM_flag_clear_all(m.em, EM_SELECT);
    // Clearing the select flag also empties the history.
    EXPECT_EQ(m.em->selected.first, nullptr);
    EXPECT_EQ(EM_count_selected_verts(m.em) + EM_count_selected_faces(m.em), 0);
  }
}

TEST(EditMeshSelect, CornerFlagQueriesAndHidePropagation)
{
  EditMeshFixture m;
  Strip strip(m, 2);
  EditMeshFace *efa = strip.faces[0];
  // One corner carries both flags and the others only the mark, so "any" and "all" give different
  // answers for the select flag.
  efa->v1->select = EM_SELECT | EM_TEMP_MARK;
  efa->v2->select = efa->v3->select = efa->v4->select = EM_TEMP_MARK;
  EXPECT_EQ(EM_face_any_vert_flag(efa, EM_SELECT), 1);
  EXPECT_EQ(EM_face_all_verts_flag(efa, EM_SELECT), 0);
  EXPECT_EQ(EM_face_all_verts_flag(efa, EM_TEMP_MARK), 1);
  // Face 1 shares two corners with face 0, but those carry only the mark.
  EXPECT_EQ(EM_face_any_vert_flag(strip.faces[1], EM_SELECT), 0);

  // Hiding one corner hides the face and the edges that use it. The side at x = 1 has two visible
  // ends and stays.
  strip.bottom[0]->hide = 1;
  EM_hide_propagate(m.em);
  EXPECT_TRUE(strip.faces[0]->hide);
  EXPECT_FALSE(strip.faces[1]->hide);
  EXPECT_EQ(EM_edge_lookup(m.em, strip.bottom[0], strip.bottom[1])->hide, EM_EDGE_HIDDEN);
  EXPECT_EQ(EM_edge_lookup(m.em, strip.bottom[1], strip.top[1])->hide, 0);
}

/* Three quads joined by two inner edges after a plain face: one f-gon, largest member stands for
 * it, members behind the plain face. */
struct FgonFixture {
  EditMeshFixture m;
  EditMeshFace *plain;
  std::vector<EditMeshFace *> members;
  std::vector<EditMeshEdge *> outer;

  FgonFixture()
  {
    plain = m.quad(20);
    Strip strip(m, 3);
    /* the middle face is widest */
    strip.bottom[2]->co[0] = strip.top[2]->co[0] = 2.5f;
    // The widths are now 1, 1.5 and 0.5, so the second member has the largest area. The pointers
    // are copied because strip goes away with this constructor, while the faces stay in the mesh.
    members = strip.faces;
    for (int i = 1; i <= 2; i++) {
      EM_edge_lookup(m.em, strip.bottom[size_t(i)], strip.top[size_t(i)])->hide = EM_EDGE_FGON;
    }
    /* a lone marked edge belongs to no f-gon */
    EM_edge_create(m.em, plain->v1, plain->v3, nullptr)->hide = EM_EDGE_FGON;
    // Collects the border of the f-gon, meaning edges of a member that are not marked as inner.
    // The strip has 10 edges, so 8 remain.
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(m.em->edges.first); eed; eed = eed->next) {
      bool in_strip = false;
      for (EditMeshFace *efa : members) {
        in_strip |= EM_face_uses_edge(efa, eed) != 0;
      }
      if (in_strip && !(eed->hide & EM_EDGE_FGON)) {
        outer.push_back(eed);
      }
    }
    /* list order: strip faces first, then the plain one */
    QVI_list_unlink(&m.em->faces, plain);
    // Puts the plain face last, so finding it first after the flags are computed proves that the
    // members were moved behind it.
    QVI_list_push_back(&m.em->faces, plain);
    EM_fgon_flags_compute(m.em);
  }
};

TEST(EditMeshFgon, NumberingOrderAndRepresentative)
{
  FgonFixture f;
  EXPECT_EQ(f.m.em->faces.first, f.plain);
  EXPECT_EQ(f.plain->fgon_flag, 0);
  EXPECT_EQ(f.members[0]->fgon_flag, EM_FACE_FGON);
  EXPECT_EQ(f.members[1]->fgon_flag, EM_FACE_FGON | EM_FACE_FGON_REPR);
  EXPECT_EQ(f.members[2]->fgon_flag, EM_FACE_FGON);
  // e2 of the first member is the inner edge it shares with the second. F-gons are numbered from
  // 1, and 0 stands for none.
  EXPECT_EQ(f.members[0]->e2->fgon_index, 1);
  EXPECT_EQ(f.outer.size(), 8u);
  EditMeshEdge *lone = EM_edge_lookup(f.m.em, f.plain->v1, f.plain->v3);
  EXPECT_EQ(lone->hide & EM_EDGE_FGON, 0);
  EXPECT_EQ(lone->fgon_index, 0);
}

TEST(EditMeshFgon, OuterEdgesDecideTheWholeFgon)
{
  for (bool one_unselected : {false, true}) {
    SCOPED_TRACE(one_unselected ? "one outer edge unselected" : "all outer edges selected");
    FgonFixture f;
    f.m.em->selectmode = SCE_SELECT_EDGE;
    // The inner edges stay unselected, so no member has all its own edges; selection of the f-gon
    // must come from the border alone.
    for (EditMeshEdge *eed : f.outer) {
      EM_edge_select_flag_set(eed, 1);
    }
    if (one_unselected) {
      // One missing border edge turns off all three members, including those whose own border
      // edges are all selected.
      f.outer[3]->select = 0;
    }
    EM_selectmode_flush(f.m.em);
    for (EditMeshFace *efa : f.members) {
      EXPECT_EQ(sel(efa->select), !one_unselected);
    }
    EXPECT_EQ(f.m.em->totfacesel, one_unselected ? 0 : 3);
    // The flush must not disturb the face order either.
    EXPECT_EQ(f.m.em->faces.first, f.plain);
  }
}

/* In vertex mode the flush counts as it goes; an f-gon turned off afterwards is counted out. */
TEST(EditMeshFgon, VertexModeFlushCountsTheFgonItTurnsOff)
{
  for (bool one_unselected : {false, true}) {
    SCOPED_TRACE(one_unselected ? "one corner unselected" : "every corner selected");
    FgonFixture f;
    f.m.em->selectmode = SCE_SELECT_VERTEX;
    for (EditMeshFace *efa : f.members) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        em_face_vert(efa, i)->select = EM_SELECT;
      }
    }
    if (one_unselected) {
      // This corner belongs to the first member only. The other two still have all four corners,
      // so they would count as selected until the f-gon as a whole is turned off.
      f.members[0]->v1->select = 0;
    }
    EM_selectmode_flush(f.m.em);
    int faces = 0, edges = 0;
    for (auto *efa = static_cast<EditMeshFace *>(f.m.em->faces.first); efa; efa = efa->next) {
      faces += sel(efa->select);
    }
    for (auto *eed = static_cast<EditMeshEdge *>(f.m.em->edges.first); eed; eed = eed->next) {
      edges += sel(eed->select);
    }
    for (EditMeshFace *efa : f.members) {
      EXPECT_EQ(sel(efa->select), !one_unselected);
    }
    // Compared with a fresh count of the bits rather than fixed numbers, so a total that missed
    // the faces turned off would show.
    EXPECT_EQ(f.m.em->totfacesel, faces);
    EXPECT_EQ(f.m.em->totedgesel, edges);
  }
}

TEST(EditMeshFgon, SelectingAMemberSelectsTheFgon)
{
  FgonFixture f;
  // Picks the last member, not the representative, to show that any member brings in the rest.
  EM_face_select_with_fgon(f.m.em, f.members[2], 1);
  for (EditMeshFace *efa : f.members) {
    EXPECT_TRUE(sel(efa->select));
  }
  EXPECT_FALSE(sel(f.plain->select));
  // A face outside the f-gon goes through the same call and selects only itself.
  EM_face_select_with_fgon(f.m.em, f.plain, 1);
  EXPECT_TRUE(sel(f.plain->select));
}

TEST(EditMeshDeselectNth, EveryOtherFaceOfAStripFromItsEnd)
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_FACE;
  Strip strip(m, 5);
  for (EditMeshFace *efa : strip.faces) {
    EM_face_select_flag_set(efa, 1);
  }
  // In face mode the active face is where the count starts.
  EM_active_face_set(m.em, strip.faces[0]);
  ASSERT_EQ(EM_deselect_nth(m.em, 2), 1);
  // The start has the highest age and the farthest ring has 2: age = 2 + greatest distance -
  // distance, here 2 + 4 - 0 = 6 for face 0. A face is kept when its age divides by the step, so
  // ages 6, 4 and 2 stay.
  const intptr_t ages[5] = {6, 5, 4, 3, 2};
  for (int d = 0; d < 5; d++) {
    SCOPED_TRACE(d);
    EXPECT_EQ(strip.faces[size_t(d)]->tmp.l, ages[d]);
    EXPECT_EQ(sel(strip.faces[size_t(d)]->select), d % 2 == 0);
  }
  EXPECT_EQ(m.em->totfacesel, 3);
  // The three kept faces share no corners, so they hold 3 x 4 = 12 vertices.
  EXPECT_EQ(m.em->totvertsel, 12);
  /* a shared side of a kept and a dropped face stays with the kept one */
  EXPECT_TRUE(sel(EM_edge_lookup(m.em, strip.bottom[1], strip.top[1])->select));
}

TEST(EditMeshDeselectNth, VertexAndEdgeStarts)
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_VERTEX;
  Strip strip(m, 4);
  for (EditMeshVert *v : strip.bottom) {
    v->select = EM_SELECT;
  }
  // Selects the edges between the chosen vertices and brings the totals in line before the count
  // runs.
  EM_flush_select_from_verts(m.em);
  EM_selection_history_add(m.em, strip.bottom[0], EDITVERT);
  ASSERT_EQ(EM_deselect_nth(m.em, 2), 1);
  /* ages along the bottom row: distance d from the start reached in pass d */
  int kept = 0;
  for (size_t i = 0; i < strip.bottom.size(); i++) {
    kept += sel(strip.bottom[i]->select);
    EXPECT_EQ((strip.bottom[i]->tmp.l % 2) == 0, sel(strip.bottom[i]->select));
  }
  EXPECT_GT(kept, 0);
  // Neighbours along the row differ by one in age, so with a step of 2 they are never both kept.
  EXPECT_EQ(m.em->totedgesel, 0) << "no two kept vertices are neighbours";

  EditMeshFixture e;
  e.em->selectmode = SCE_SELECT_EDGE;
  Strip row(e, 4);
  std::vector<EditMeshEdge *> bottom;
  for (size_t i = 0; i + 1 < row.bottom.size(); i++) {
    bottom.push_back(EM_edge_lookup(e.em, row.bottom[i], row.bottom[i + 1]));
    EM_edge_select_flag_set(bottom.back(), 1);
  }
  // In edge mode the start comes from an edge entry in the history.
  EM_selection_history_add(e.em, bottom[0], EDITEDGE);
  ASSERT_EQ(EM_deselect_nth(e.em, 2), 1);
  for (size_t i = 0; i < bottom.size(); i++) {
    EXPECT_EQ((bottom[i]->tmp.l % 2) == 0, sel(bottom[i]->select)) << i;
  }
  // Reads as an implication: if the first edge is kept, its first vertex must be selected as well.
  EXPECT_TRUE(sel(bottom[0]->v1->select) || !sel(bottom[0]->select));
}

/* On a 3 x 2 grid beside a lone quad the rings run diagonally: a face's ring is its step
 * count from the start face, a vertex's its step count along edges; the lone quad is never
 * reached and keeps age 0 and its selection. */
TEST(EditMeshDeselectNth, RingsOfAGridAndAnUnreachedPart)
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_FACE;
  std::vector<EditMeshVert *> v;
  for (int y = 0; y <= 2; y++) {
    for (int x = 0; x <= 3; x++) {
      v.push_back(m.vert(float(x), float(y), 0));
    }
  }
  // Vertices are stored row by row, four to a row, so (x, y) is at y * 4 + x. The faces below are
  // stored three to a row.
  auto at = [&](int x, int y) { return v[size_t(y * 4 + x)]; };
  std::vector<EditMeshFace *> faces;
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 3; x++) {
      faces.push_back(EM_face_create(m.em, at(x, y), at(x + 1, y), at(x + 1, y + 1),
                                     at(x, y + 1), nullptr, nullptr));
    }
  }
  // Shares no vertex with the grid, so the walk from faces[0] cannot get to it.
  EditMeshFace *lone = m.quad(10);
  for (auto *efa = static_cast<EditMeshFace *>(m.em->faces.first); efa; efa = efa->next) {
    EM_face_select_flag_set(efa, 1);
  }
  EM_active_face_set(m.em, faces[0]);
  ASSERT_EQ(EM_deselect_nth(m.em, 2), 1);
  // The farthest face is 3 steps away, so the age is 2 + 3 - (x + y). The start gets 5, which is
  // odd, and is therefore dropped itself: which rings survive depends on the greatest distance.
  const intptr_t face_ages[6] = {5, 4, 3, 4, 3, 2}; /* three rings after the start's */
  for (size_t i = 0; i < faces.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(faces[i]->tmp.l, face_ages[i]);
    EXPECT_EQ(sel(faces[i]->select), face_ages[i] % 2 == 0);
  }
  // Age 0 divides by every step, which is why an unreached face keeps its selection.
  EXPECT_EQ(lone->tmp.l, 0);
  EXPECT_TRUE(sel(lone->select));

  m.em->selectmode = SCE_SELECT_VERTEX;
  for (EditMeshVert *eve : v) {
    eve->select = EM_SELECT;
  }
  // Vertex mode takes its start from the vertex entry in the history, not from the active face set
  // above.
  EM_selection_history_add(m.em, at(0, 0), EDITVERT);
  ASSERT_EQ(EM_deselect_nth(m.em, 3), 1);
  for (int y = 0; y <= 2; y++) {
    for (int x = 0; x <= 3; x++) {
      SCOPED_TRACE(x + 10 * y);
      // The start has age 7 and is dropped at step 3. The ages that divide are 6 and 3, so the
      // vertices with x + y = 1 or 4 remain.
      const intptr_t age = 2 + 5 - (x + y); /* five rings after the start's */
      EXPECT_EQ(at(x, y)->tmp.l, age);
      EXPECT_EQ(sel(at(x, y)->select), age % 3 == 0);
    }
  }
}

TEST(EditMeshDeselectNth, WithoutAUsableStart)
{
  EditMeshFixture m;
  EditMeshFace *efa = m.quad(0);
  EXPECT_EQ(EM_deselect_nth(m.em, 2), 0) << "no history, no active face";
  // Without an active face, a face in the history is not accepted as a start.
  EM_selection_history_add(m.em, efa, EDITFACE);
  EXPECT_EQ(EM_deselect_nth(m.em, 2), 0) << "a face entry";
  EM_flag_clear_all(m.em, EM_SELECT);
  EM_active_face_set(m.em, efa);
  // A step of 0 is refused even though there is an active face to start from.
  EXPECT_EQ(EM_deselect_nth(m.em, 0), 0);
}

TEST(EditMeshActiveElement, FromHistoryAndActiveFace)
{
  EditMeshFixture m;
  EditMeshFace *f0 = m.quad(0), *f1 = m.quad(3);
  // Left uninitialised, because the call has to fill it: with nothing active it returns 0 and
  // still sets data to null.
  EditMeshSelection entry;
  EXPECT_EQ(EM_active_element_get(m.em, &entry), 0);
  EXPECT_EQ(entry.data, nullptr);
  EM_active_face_set(m.em, f0);
  ASSERT_EQ(EM_active_element_get(m.em, &entry), 1);
  EXPECT_EQ(entry.type, EDITFACE);
  EXPECT_EQ(entry.data, f0);
  EM_selection_history_add(m.em, f1, EDITFACE);
  EM_active_element_get(m.em, &entry);
  EXPECT_EQ(entry.data, f0) << "a face entry reports the active face";
  EM_active_face_set(m.em, nullptr);
  EM_active_element_get(m.em, &entry);
  // Once there is no active face, the newest history entry itself is reported.
  EXPECT_EQ(entry.data, f1);
  // An edge or vertex entry is reported as it stands; only a face entry gives way to the active
  // face.
  EM_selection_history_add(m.em, f1->e2, EDITEDGE);
  EM_active_element_get(m.em, &entry);
  EXPECT_EQ(entry.type, EDITEDGE);
  EXPECT_EQ(entry.data, f1->e2);
}

TEST(EditMeshActiveElement, CentreNormalAndPlane)
{
  EditMeshFixture m;
  EditMeshVert *lone = m.vert(1, 2, 3);
  lone->no[0] = 1.0f;
  EditMeshSelection entry{};
  entry.type = EDITVERT;
  entry.data = lone;
  float plane[3];
  // A lone vertex has no direction of its own, so the plane is a unit vector at right angles to
  // its normal: (1, 0, 0) gives (0, 0, 1).
  EM_selection_plane(plane, &entry);
  EXPECT_FLOAT_EQ(plane[0], 0.0f);
  EXPECT_FLOAT_EQ(plane[1], 0.0f);
  EXPECT_FLOAT_EQ(plane[2], 1.0f);

  struct Row {
    const char *name;
    float a[3], b[3], c[3], d[3];
    bool quad;
    float expected[3];
  };
  // The longer of the two summed side directions wins. For the tall quad they are (-2, 0, 0) and
  // (0, -8, 0), hence (0, -1, 0). The triangle gives (1, 3, 0) divided by the square root of 10.
  // Coinciding corners must give zeros rather than a division by zero.
  const Row rows[] = {
      /* a = (v1 - v2) + (v4 - v3) = (-4, 0, 0) * 2 is longer than b = (0, -2, 0) */
      {"wide quad", {0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}, true, {-1, 0, 0}},
      {"tall quad", {0, 0, 0}, {1, 0, 0}, {1, 4, 0}, {0, 4, 0}, true, {0, -1, 0}},
      /* sides (-2, 0, 0), (1, 3, 0), (1, -3, 0): the earlier of the two longest */
      {"triangle, tie of the longest",
       {0, 0, 0},
       {2, 0, 0},
       {1, -3, 0},
       {},
       false,
       {0.31622777f, 0.94868330f, 0}},
      {"degenerate triangle", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {}, false, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMeshVert *v1 = m.vert(row.a[0], row.a[1], row.a[2]);
    EditMeshVert *v2 = m.vert(row.b[0], row.b[1], row.b[2]);
    EditMeshVert *v3 = m.vert(row.c[0], row.c[1], row.c[2]);
    EditMeshVert *v4 = row.quad ? m.vert(row.d[0], row.d[1], row.d[2]) : nullptr;
    /* built by hand: coinciding corners make no face through EM_face_create */
    EditMeshFace face{};
    face.v1 = v1;
    face.v2 = v2;
    face.v3 = v3;
    face.v4 = v4;
    entry.type = EDITFACE;
    // Points at a local face, so the entry is good only within this pass; it is pointed at the
    // edge before its next use.
    entry.data = &face;
    EM_selection_plane(plane, &entry);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(plane[k], row.expected[k], 1e-6f) << k;
    }
  }

  /* an edge: from the end of smaller y, and the vertex normals' part across the edge */
  EditMeshVert *low = m.vert(0, 0, 0), *high = m.vert(0, 2, 0);
  low->no[1] = high->no[1] = 1.0f;
  low->no[2] = high->no[2] = 1.0f;
  // Created from the high end to the low one, so a plane of +y shows that the direction follows
  // the coordinates and not the order of v1 and v2.
  EditMeshEdge *eed = EM_edge_create(m.em, high, low, nullptr);
  entry.type = EDITEDGE;
  entry.data = eed;
  EM_selection_plane(plane, &entry);
  EXPECT_FLOAT_EQ(plane[1], 1.0f);
  float normal[3], centre[3];
  EM_selection_normal(normal, &entry);
  // Both vertex normals are (0, 1, 1). Removing the part along the edge, which is y, leaves (0, 0,
  // 1).
  EXPECT_NEAR(normal[1], 0.0f, 1e-6f);
  EXPECT_NEAR(normal[2], 1.0f, 1e-6f);
  EM_selection_center(centre, &entry);
  EXPECT_FLOAT_EQ(centre[1], 1.0f);

  /* a vertex after another entry points at it */
  EM_selection_history_add(m.em, eed, EDITEDGE);
  // Added after the edge, so the vertex is the active element and the edge, whose centre is (0, 1,
  // 0), is the entry before it.
  EM_selection_history_add(m.em, lone, EDITVERT);
  EditMeshSelection active;
  ASSERT_EQ(EM_active_element_get(m.em, &active), 1);
  EM_selection_plane(plane, &active);
  /* (0, 1, 0) - (1, 2, 3) normalised */
  const float len = std::sqrt(1.0f + 1.0f + 9.0f);
  EXPECT_NEAR(plane[0], -1.0f / len, 1e-6f);
  EXPECT_NEAR(plane[2], -3.0f / len, 1e-6f);
}

TEST(EditMeshSelectMode, CopiedBackToTheScene)
{
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_EDGE | SCE_SELECT_FACE;
  ToolSettings settings{};
  // Starts at a different mode, so the check below passes only if the function really writes the
  // setting.
  settings.selectmode = SCE_SELECT_VERTEX;
  Scene scene{};
  scene.toolsettings = &settings;
  Mesh me{};
  // The edit mesh is reached from the object through its mesh data, which is why this chain is set
  // up.
  me.edit_mesh = m.em;
  Object ob{};
  ob.type = OB_MESH;
  ob.data = &me;
  EM_selectmode_to_scene(&scene, &ob);
  EXPECT_EQ(settings.selectmode, SCE_SELECT_EDGE | SCE_SELECT_FACE);
}

} // namespace

/* A random grid with random vertex and edge bits (hidden, inner f-gon edges, selected), some
 * history; built twice from one seed it is the same mesh in the same order. */
static void random_grid(EditMeshFixture &m, unsigned seed, int selectmode)
{
  std::mt19937 rng(seed);
  // True about once in `in` draws. Every call uses up one number, so adding, removing or moving a
  // draw changes the rest of the mesh for a given seed.
  const auto coin = [&rng](int in) { return int(rng() % unsigned(in)) == 0; };
  m.em->selectmode = short(selectmode);
  constexpr int side = 7;
  EditMeshVert *grid[side][side];
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      // Heights of 0, 0.25 or 0.5 bend the grid so that face areas differ.
      grid[y][x] = m.vert(float(x), float(y), float(rng() % 3) * 0.25f);
      grid[y][x]->select = coin(2) ? 1 : 0;
      grid[y][x]->hide = coin(9) ? 1 : 0;
    }
  }
  for (int y = 0; y + 1 < side; y++) {
    for (int x = 0; x + 1 < side; x++) {
      EditMeshVert *a = grid[y][x], *b = grid[y][x + 1], *c = grid[y + 1][x + 1],
                   *d = grid[y + 1][x];
      // About a quarter of the cells become two triangles split along a-c, so both kinds of face
      // occur.
      if (coin(4)) {
        EM_face_create(m.em, a, b, c, nullptr, nullptr, nullptr);
        EM_face_create(m.em, a, c, d, nullptr, nullptr, nullptr);
      } else {
        EditMeshFace *efa = EM_face_create(m.em, a, b, c, d, nullptr, nullptr);
        efa->select = coin(2) ? 1 : 0;
      }
    }
  }
  // Joins opposite corners of the whole grid, an edge that no face uses.
  EM_edge_create(m.em, grid[0][0], grid[side - 1][side - 1], nullptr);
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(m.em->edges.first); eed; eed = eed->next) {
    // Edge, vertex and face bits are drawn independently, so they contradict each other until a
    // flush settles them.
    eed->select = coin(3) ? 1 : 0;
    // The two bits are independent, so an edge can be both hidden and marked as inner.
    eed->hide = static_cast<unsigned char>((coin(6) ? EM_EDGE_FGON : 0) | (coin(12) ? 1 : 0));
  }
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next) {
    // Entries are added whatever the element's select bit, which leaves stale ones in the history.
    if (coin(10)) {
      EM_selection_history_add(m.em, eve, EDITVERT);
    }
  }
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(m.em->faces.first); efa; efa = efa->next) {
    if (coin(10)) {
      EM_selection_history_add(m.em, efa, EDITFACE);
    }
  }
}

TEST(EditMeshLoadFlags, SameAsApplyThenHideThenFgons)
{
  // The combined mode is included because both the vertex and the face rules are switched on in
  // it.
  for (const int mode : {SCE_SELECT_VERTEX, SCE_SELECT_EDGE, SCE_SELECT_FACE,
                         SCE_SELECT_VERTEX | SCE_SELECT_FACE}) {
    for (unsigned seed = 1; seed <= 40; seed++) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " seed " << seed);
      EditMeshFixture old_way, new_way;
      // The same seed gives both fixtures the same starting mesh, so any difference below comes
      // from the way the flags were applied.
      random_grid(old_way, seed, mode);
      random_grid(new_way, seed, mode);
      // The order is part of what is compared: selection first, then hiding, then the f-gon flags
      // that may reorder the faces.
      EM_selectmode_apply(old_way.em);
      EM_hide_propagate(old_way.em);
      EM_fgon_flags_compute(old_way.em);
      em_load_flags_apply(new_way.em);

      EXPECT_EQ(old_way.em->totvertsel, new_way.em->totvertsel);
      EXPECT_EQ(old_way.em->totedgesel, new_way.em->totedgesel);
      EXPECT_EQ(old_way.em->totfacesel, new_way.em->totfacesel);
      ASSERT_EQ(QVI_list_count(&old_way.em->selected), QVI_list_count(&new_way.em->selected));
      // The two meshes hold separate elements, so the lists are walked side by side and values are
      // compared, never pointers.
      for (auto *a = static_cast<EditMeshVert *>(old_way.em->verts.first),
                *b = static_cast<EditMeshVert *>(new_way.em->verts.first);
           a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->select, b->select);
        EXPECT_EQ(a->hide, b->hide);
      }
      for (auto *a = static_cast<EditMeshEdge *>(old_way.em->edges.first),
                *b = static_cast<EditMeshEdge *>(new_way.em->edges.first);
           a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->select, b->select);
        EXPECT_EQ(a->hide, b->hide);
        EXPECT_EQ(a->fgon_index, b->fgon_index);
      }
      /* the same faces in the same order: compare by their corners' positions */
      ASSERT_EQ(QVI_list_count(&old_way.em->faces), QVI_list_count(&new_way.em->faces));
      // In this grid the x and y of v1 and v3 identify a face: v1 gives the cell, and v3 tells the
      // two triangles of a split cell apart. Equal positions all along therefore mean equal order.
      for (auto *a = static_cast<EditMeshFace *>(old_way.em->faces.first),
                *b = static_cast<EditMeshFace *>(new_way.em->faces.first);
           a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->select, b->select);
        EXPECT_EQ(a->hide, b->hide);
        EXPECT_EQ(a->fgon_flag, b->fgon_flag);
        EXPECT_EQ(a->v1->co[0], b->v1->co[0]);
        EXPECT_EQ(a->v1->co[1], b->v1->co[1]);
        EXPECT_EQ(a->v3->co[0], b->v3->co[0]);
        EXPECT_EQ(a->v3->co[1], b->v3->co[1]);
      }
    }
  }
}
