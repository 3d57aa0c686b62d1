/* Edit-mesh vertices and edges as elements: the select modes, face centres with individual
 * origins, connected distances (against repeated relaxation of every connection), X-mirror
 * sides, partners and the plane, the active vertex, bevel weights, edges, and the cage
 * rotation of one corner. */

#include "transform_test_editmesh.h"

#include "QKE_geometry.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "modifier_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace
{

// Gathers addresses, not coordinates, so a test can tell which vertices were taken whatever the
// order of the elements. A set hides duplicates, which is why callers compare the element count as
// well.
std::set<const float *> selected_locs(const TransInfo *t)
{
  std::set<const float *> locs;
  for (int i = 0; i < t->count; i++) {
    if (t->elements[i].flag & TDF_SELECTED) {
      locs.insert(t->elements[i].loc);
    }
  }
  return locs;
}

/* Two quads side by side (0..3 and 1,4,5,2), a loose vertex 6 and a hidden vertex 7. */
struct TwoQuads : TestEditMesh {
  std::vector<EditMeshVert *> v;
  EditMeshFace *left = nullptr, *right = nullptr;
  TwoQuads()
  {
    // The left quad spans X 0 to 1 and the right one 1 to 2, which puts the face centres at (0.5,
    // 0.5) and (1.5, 0.5). Vertices 1 and 2 are shared by both.
    v = {vert(0, 0, 0), vert(1, 0, 0), vert(1, 1, 0), vert(0, 1, 0),
         vert(2, 0, 0), vert(2, 1, 0), vert(5, 5, 0), vert(9, 9, 0)};
    left = face(v[0], v[1], v[2], v[3]);
    right = face(v[1], v[4], v[5], v[2]);
    v[7]->hide = 1;
  }
};

TEST(TransformEditMesh, SelectModesChooseVertices)
{
  struct Case {
    const char *name;
    int selectmode;
    int mode;
    std::vector<int> expected;
  };
  /* Selection: vertices 0, 1 and 6 and the hidden 7, edge 1-4, the right face. */
  const Case cases[] = {
      {"vertex", SCE_SELECT_VERTEX, TFM_TRANSLATION, {0, 1, 6}},
      {"vertex wins over face", SCE_SELECT_VERTEX | SCE_SELECT_FACE, TFM_TRANSLATION, {0, 1, 6}},
      {"edge", SCE_SELECT_EDGE, TFM_TRANSLATION, {1, 4}},
      {"face", SCE_SELECT_FACE, TFM_TRANSLATION, {1, 2, 4, 5}},
      {"edge slide forces edges", SCE_SELECT_FACE, TFM_EDGESLIDE, {1, 4}},
  };
  for (const Case &c : cases) {
    TwoQuads m;
    for (int i : {0, 1, 6, 7}) {
      // The flags are written straight to the elements without carrying the selection over to
      // neighbouring edges and faces; doing so would make the three selections agree.
      m.v[i]->select |= EM_SELECT;
    }
    EM_edge_lookup(m.em, m.v[1], m.v[4])->select |= EM_SELECT;
    m.right->select |= EM_SELECT;
    m.settings->selectmode = short(c.selectmode);
    m.run.t->mode = c.mode;
    trans_editmesh_create(nullptr, m.run.t);
    std::set<const float *> expected;
    for (int i : c.expected) {
      expected.insert(m.v[i]->co);
    }
    // The count catches a vertex taken twice, or an unselected one taken as well, neither of which
    // shows in the set compared next.
    EXPECT_EQ(m.run.t->count, int(c.expected.size())) << c.name;
    EXPECT_EQ(selected_locs(m.run.t), expected) << c.name;
  }
}

TEST(TransformEditMesh, NothingMarkedConvertsNothing)
{
  for (int flag : {0, TF_PROP_EDIT}) {
    TwoQuads m;
    // Vertex 7 is hidden, so its selection counts for nothing and the mesh is treated as having no
    // selection, even with proportional editing.
    m.v[7]->select |= EM_SELECT; /* hidden */
    m.run.t->flag = flag;
    trans_editmesh_create(nullptr, m.run.t);
    EXPECT_EQ(m.run.t->count, 0) << flag;
    EXPECT_EQ(m.run.t->elements, nullptr) << flag;
  }
}

TEST(TransformEditMesh, FillsLocationNormalAndValue)
{
  for (int mode : {TFM_TRANSLATION, TFM_BWEIGHT}) {
    TwoQuads m;
    m.v[6]->select |= EM_SELECT;
    m.v[6]->bweight = 0.25f;
    // The normal is set along Z so that the third row of axes can be checked against it; the first
    // row must be at right angles to it and so has no fixed X.
    m.v[6]->no[2] = 1.0f;
    m.run.t->mode = mode;
    trans_editmesh_create(nullptr, m.run.t);
    ASSERT_EQ(m.run.t->count, 1);
    const TransData *td = &m.run.t->elements[0];
    EXPECT_EQ(td->loc, m.v[6]->co);
    EXPECT_FLOAT_EQ(td->loc_init[0], 5.0f);
    EXPECT_FLOAT_EQ(td->center[1], 5.0f);
    EXPECT_FLOAT_EQ(td->axes[2][2], 1.0f);
    EXPECT_FLOAT_EQ(td->axes[0][0], 0.0f);
    if (mode == TFM_BWEIGHT) {
      // Bevel weight mode makes the vertex's own weight the edited value, with 0.25 kept as its
      // start. Translation edits the location alone, so value is null there.
      EXPECT_EQ(td->value, &m.v[6]->bweight);
      EXPECT_FLOAT_EQ(td->value_init, 0.25f);
    }
    else {
      EXPECT_EQ(td->value, nullptr);
    }
  }
}

TEST(TransformEditMesh, ActiveVertexIsNewestHistoryEntry)
{
  TwoQuads m;
  m.v[0]->select |= EM_SELECT;
  m.v[1]->select |= EM_SELECT;
  EM_selection_history_add(m.em, m.v[1], EDITVERT);
  // Added after vertex 1, so vertex 0 is the newest entry. Both are selected, and just the newest
  // may carry TDF_ACTIVE.
  EM_selection_history_add(m.em, m.v[0], EDITVERT);
  trans_editmesh_create(nullptr, m.run.t);
  EXPECT_TRUE(m.element_of(m.v[0])->flag & TDF_ACTIVE);
  EXPECT_FALSE(m.element_of(m.v[1])->flag & TDF_ACTIVE);

  TwoQuads f;
  f.v[0]->select |= EM_SELECT;
  EM_selection_history_add(f.em, f.v[0], EDITVERT);
  // The face is now the newest entry. Vertex 0 is still in the history, but an older vertex must
  // not be promoted to active in its place.
  EM_selection_history_add(f.em, f.left, EDITFACE);
  trans_editmesh_create(nullptr, f.run.t);
  EXPECT_FALSE(f.element_of(f.v[0])->flag & TDF_ACTIVE);
}

TEST(TransformEditMesh, FaceModeIndividualOriginsTakeFirstFaceCentre)
{
  struct Case {
    int around;
    int selectmode;
    bool face_centres;
  };
  const Case cases[] = {
      {TRANS_AROUND_INDIVIDUAL, SCE_SELECT_FACE, true},
      {V3D_AROUND_MEDIAN, SCE_SELECT_FACE, false},
      {TRANS_AROUND_INDIVIDUAL, SCE_SELECT_VERTEX, false},
  };
  for (const Case &c : cases) {
    TwoQuads m;
    // Selecting the face this way marks its vertices too, so the row in vertex mode also gets all
    // 4 + 4 - 2 = 6 of them.
    EM_face_select_flag_set(m.left, 1);
    EM_face_select_flag_set(m.right, 1);
    m.settings->selectmode = short(c.selectmode);
    m.run.t->around = short(c.around);
    trans_editmesh_create(nullptr, m.run.t);
    ASSERT_EQ(m.run.t->count, 6);
    const TransData *shared = m.element_of(m.v[1]);
    const TransData *right_only = m.element_of(m.v[4]);
    if (c.face_centres) {
      // Vertex 1 belongs to both faces. The left one was made first and wins, so the centre is at
      // 0.5 and not 1.5; vertex 4 touches the right face alone.
      EXPECT_FLOAT_EQ(shared->center[0], 0.5f);
      EXPECT_FLOAT_EQ(shared->center[1], 0.5f);
      EXPECT_FLOAT_EQ(right_only->center[0], 1.5f);
    }
    else {
      EXPECT_FLOAT_EQ(shared->center[0], 1.0f);
      EXPECT_FLOAT_EQ(shared->center[1], 0.0f);
      EXPECT_FLOAT_EQ(right_only->center[0], 2.0f);
    }
  }
}

TEST(TransformEditMesh, FaceCentreOfVertexSkipsUnselectedFaces)
{
  TwoQuads m;
  m.right->select |= EM_SELECT;
  float centre[3];
  // Vertex 1 also touches the left face, which comes first but is not selected, so it is passed
  // over. Vertex 0 has no selected face, and then the result is null with a zeroed centre.
  EXPECT_EQ(trans_editmesh_face_center_of_vertex(centre, m.em, m.v[1]), m.right);
  EXPECT_FLOAT_EQ(centre[0], 1.5f);
  EXPECT_EQ(trans_editmesh_face_center_of_vertex(centre, m.em, m.v[0]), nullptr);
  EXPECT_FLOAT_EQ(centre[0], 0.0f);
}

TEST(TransformEditMesh, ConnectedProportionalLeavesIslandUnconnected)
{
  TestEditMesh m;
  // Three quads in a row: vertices 0 to 3 along the bottom and 4 to 7 along the top. With the four
  // vertices of the island this gives 12 elements, as the hidden vertex stays out.
  std::vector<EditMeshVert *> strip = m.grid(3, 1);
  std::vector<EditMeshVert *> island = m.grid(1, 1, 10.0f);
  EditMeshVert *hidden = m.vert(20, 0, 0);
  hidden->hide = 1;
  strip[0]->select |= EM_SELECT;
  m.run.t->flag = TF_PROP_EDIT | TF_PROP_CONNECTED;
  trans_editmesh_create(nullptr, m.run.t);
  ASSERT_EQ(m.run.t->count, 12);
  for (EditMeshVert *eve : island) {
    const TransData *td = m.element_of(eve);
    EXPECT_TRUE(td->flag & TDF_NOTCONNECTED);
    EXPECT_EQ(td->prop_dist, FLT_MAX);
    EXPECT_FALSE(td->flag & TDF_SELECTED);
  }
  EXPECT_EQ(m.element_of(strip[0])->prop_dist, 0.0f);
  EXPECT_TRUE(m.element_of(strip[0])->flag & TDF_SELECTED);
  /* Along the bottom edges, and across the first quad's diagonal. */
  EXPECT_NEAR(m.element_of(strip[3])->prop_dist, 3.0f, 1e-5f);
  EXPECT_NEAR(m.element_of(strip[5])->prop_dist, std::sqrt(2.0f), 1e-5f);
  // A quad's diagonal counts as one step: crossing one quad and following two edges gives 2 +
  // 1.414 = 3.414, shorter than the 4 that edges alone would take.
  EXPECT_NEAR(m.element_of(strip[7])->prop_dist, 2.0f + std::sqrt(2.0f), 1e-5f);
  EXPECT_FALSE(m.element_of(strip[7])->flag & TDF_NOTCONNECTED);
  EXPECT_EQ(m.element_of(hidden), nullptr);
}

TEST(TransformEditMesh, ConnectedDistancesUseObjectScaleAndSortLast)
{
  TestEditMesh m;
  std::vector<EditMeshVert *> strip = m.grid(2, 1);
  std::vector<EditMeshVert *> island = m.grid(1, 1, 10.0f);
  strip[2]->select |= EM_SELECT;
  // Doubles X in global space, so the two unit edges between vertices 2 and 0 measure 4 instead of
  // 2.
  m.ob->obmat[0][0] = 2.0f;
  m.run.t->flag = TF_PROP_EDIT | TF_PROP_CONNECTED;
  // Goes through the general entry point, because the order of the elements is tested here and not
  // just their contents. The selected vertex is third in the mesh but must come first.
  trans_data_create(nullptr, m.run.t);
  ASSERT_EQ(m.run.t->count, 10);
  EXPECT_EQ(m.run.t->elements[0].loc, strip[2]->co);
  EXPECT_NEAR(m.element_of(strip[0])->prop_dist, 4.0f, 1e-5f);
  float previous = 0.0f;
  for (int i = 1; i < m.run.t->count; i++) {
    const TransData *td = &m.run.t->elements[i];
    EXPECT_GE(td->prop_dist, previous) << i;
    previous = td->prop_dist;
    // The strip has 6 vertices and the island 4, so the unconnected ones must fill indices 6 to 9,
    // behind every vertex that has a path.
    EXPECT_EQ((td->flag & TDF_NOTCONNECTED) != 0, i >= 6) << i;
  }
}

/* Repeated relaxation of every edge and quad diagonal until nothing changes. */
std::vector<float> relaxed_distances(EditMesh *em, const float to_global[3][3],
                                     std::vector<int> &state)
{
  std::vector<EditMeshVert *> verts;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    // The position in the vertex list is kept in tmp so that edges and faces can find the array
    // entries of their vertices. The value holds until other code uses tmp.
    eve->tmp.l = intptr_t(verts.size());
    verts.push_back(eve);
  }
  std::vector<float> dist(verts.size(), 0.0f);
  state.assign(verts.size(), 0);
  for (size_t i = 0; i < verts.size(); i++) {
    // State 2 is a selected source at distance 0, 1 a vertex reached from one, and 0 a vertex not
    // reached yet. The caller compares these numbers with the states of the tested function.
    state[i] = (verts[i]->select & EM_SELECT) ? 2 : 0;
  }
  std::vector<std::pair<EditMeshVert *, EditMeshVert *>> pairs;
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    pairs.emplace_back(eed->v1, eed->v2);
  }
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    // A triangle has no fourth vertex and no diagonal, and its sides are already in the list as
    // edges.
    if (efa->v4) {
      pairs.emplace_back(efa->v1, efa->v3);
      pairs.emplace_back(efa->v2, efa->v4);
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (auto [va, vb] : pairs) {
      const int a = int(va->tmp.l), b = int(vb->tmp.l);
      float vec[3];
      QVI_v3_sub(vec, vb->co, va->co);
      // The difference is transformed before it is measured, so lengths are those in global space
      // and follow uneven scale and shear.
      QVI_m3_transform_v3(to_global, vec);
      const float d = QVI_v3_length(vec);
      // The sum is 4 only when both ends are selected (2 + 2). Both are at 0 already, so the pair
      // has nothing to pass on.
      if (state[a] + state[b] == 4) {
        continue;
      }
      // A vertex that has not been reached takes the first distance offered, however long. Later
      // passes shorten it if a better way turns up.
      if (state[b] == 0 && state[a] != 0) {
        state[b] = 1;
        dist[b] = dist[a] + d;
        changed = true;
      }
      else if (state[a] == 0 && state[b] != 0) {
        state[a] = 1;
        dist[a] = dist[b] + d;
        changed = true;
      }
      else if (state[a] != 0 && state[b] != 0) {
        // The margin keeps rounding from setting changed again and again: each change either
        // reaches a new vertex or shortens a distance by more than 0.0001, so the loop ends. A
        // selected vertex stays at 0, since no sum of lengths is below that.
        if (dist[a] + d + 0.0001f < dist[b]) {
          dist[b] = dist[a] + d;
          changed = true;
        }
        else if (dist[b] + d + 0.0001f < dist[a]) {
          dist[a] = dist[b] + d;
          changed = true;
        }
      }
    }
  }
  return dist;
}

TEST(TransformEditMesh, ConnectedDistancesMatchRelaxation)
{
  TestEditMesh m;
  // 7 by 5 quads give 8 * 6 = 48 vertices, eight to a row, so g[8] lies above g[0] and g[40]
  // starts the top row.
  std::vector<EditMeshVert *> g = m.grid(7, 5, 0.0f, 0.5f);
  /* Irregular positions, triangles beside the quads and two sources far apart. */
  for (size_t i = 0; i < g.size(); i++) {
    g[i]->co[0] += 0.13f * std::sin(float(i) * 1.7f);
    g[i]->co[1] += 0.11f * std::cos(float(i) * 2.3f);
    g[i]->co[2] = 0.2f * std::sin(float(i));
  }
  EditMeshVert *tip = m.vert(-1.0f, 0.3f, 0.0f);
  m.face(g[0], tip, g[8]);
  g[3]->select |= EM_SELECT;
  g[40]->select |= EM_SELECT;
  float to_global[3][3];
  QVI_m3_identity(to_global);
  // A Y scale of 1.5 and a part of X carried into Z make global lengths differ from local ones, so
  // a measurement that skips the matrix gives other results than the relaxation.
  to_global[1][1] = 1.5f;
  to_global[0][2] = 0.3f;
  std::vector<int> state;
  // Computed once, before the loop: the relaxation walks the lists and never reads the element
  // counts, so the same expectation serves both rounds.
  const std::vector<float> expected = relaxed_distances(m.em, to_global, state);
  const int totedge = m.em->totedge, totface = m.em->totface;
  /* Element counts that have fallen behind the lists must not lose connections. */
  for (bool stale_counts : {false, true}) {
    // The counts claim one edge and no faces while the lists still hold all of them. Anything
    // sized by the counts alone would be too small for the connections.
    m.em->totedge = stale_counts ? 1 : totedge;
    m.em->totface = stale_counts ? 0 : totface;
    std::vector<float> dist(expected.size());
    std::vector<unsigned char> got(expected.size());
    ASSERT_TRUE(trans_editmesh_connectivity_distances(m.em, to_global, int(dist.size()),
                                                      dist.data(), got.data()));
    for (size_t i = 0; i < expected.size(); i++) {
      EXPECT_EQ(int(got[i]), state[i]) << i << (stale_counts ? " stale" : "");
      EXPECT_NEAR(dist[i], expected[i], 1e-4f) << i << (stale_counts ? " stale" : "");
    }
  }
  // The true counts are put back before the mesh is torn down.
  m.em->totedge = totedge;
  m.em->totface = totface;
}

TEST(TransformEditMesh, ConnectedDistancesRefuseAWrongCount)
{
  TestEditMesh m;
  m.grid(1, 1);
  float identity[3][3];
  QVI_m3_identity(identity);
  // The quad has 4 vertices, so 3 is one too few and 5 one too many. The arrays hold 6 entries,
  // and the last must keep its 9, which shows that nothing is written beyond the given count.
  for (int count : {3, 5}) {
    std::vector<float> dist(6, -1.0f);
    std::vector<unsigned char> state(6, 9);
    EXPECT_FALSE(trans_editmesh_connectivity_distances(m.em, identity, count, dist.data(),
                                                       state.data()))
        << count;
    EXPECT_EQ(state[5], 9) << count;
  }
}

TEST(TransformEditMesh, MirrorSideFromFirstMarkedOffCentreVertex)
{
  struct Case {
    const char *name;
    float first_x; /* the first marked vertex; 0 is passed over */
    float second_x;
    short side;
  };
  const Case cases[] = {
      {"positive", 1.0f, -1.0f, 1},
      {"negative", -1.0f, 1.0f, -1},
      {"centre passed over", 0.0f, -1.0f, -1},
  };
  for (const Case &c : cases) {
    TestEditMesh m;
    // Creation order is list order, so this vertex is the first marked one that the conversion
    // meets.
    EditMeshVert *first = m.vert(c.first_x, 0, 0, true);
    EditMeshVert *second = m.vert(c.second_x, 1, 0, true);
    // A vertex at X 0 would have its mirror image in its own place, so no partner is made for it.
    EditMeshVert *first_partner = c.first_x != 0.0f ? m.vert(-c.first_x, 0, 0) : nullptr;
    EditMeshVert *second_partner = m.vert(-c.second_x, 1, 0);
    m.run.t->flag = TF_MIRROR;
    trans_editmesh_create(nullptr, m.run.t);
    EXPECT_EQ(m.run.t->mirror_side, c.side) << c.name;
    const TransData *tf = m.element_of(first), *ts = m.element_of(second);
    /* Only vertices on the working side take a partner; one on the plane is its own. */
    const bool first_on_side = c.first_x * float(c.side) > 0.0f;
    // The product of X and side is positive on the working side. With X -1 and side -1 it is 1 and
    // the partner is linked; with X -1 and side 1 it is -1 and the link stays null.
    EXPECT_EQ(tf->link, first_on_side ? first_partner : nullptr) << c.name;
    EXPECT_EQ(ts->link, c.second_x * float(c.side) > 0.0f ? second_partner : nullptr) << c.name;
  }
}

TEST(TransformEditMesh, MirrorPlaneVerticesFlagged)
{
  const float xs[] = {0.0f, 0.000005f, -0.00001f, 0.00002f, 1.0f};
  // The plane has a thickness of 0.00001 to either side with the limit included, so -0.00001 still
  // belongs to it and 0.00002 does not. Without mirroring no vertex gets the flag, not even the
  // one at 0.
  const bool on_plane[] = {true, true, true, false, false};
  for (int mirror : {0, 1}) {
    TestEditMesh m;
    std::vector<EditMeshVert *> verts;
    for (float x : xs) {
      verts.push_back(m.vert(x, 1, 0, true));
    }
    m.run.t->flag = mirror ? TF_MIRROR : 0;
    trans_editmesh_create(nullptr, m.run.t);
    for (size_t i = 0; i < verts.size(); i++) {
      EXPECT_EQ((m.element_of(verts[i])->flag & TDF_MIRROR_EDGE) != 0, mirror && on_plane[i])
          << i;
    }
  }
}

TEST(TransformEditMesh, MirrorPartnersFollowMovedVertices)
{
  /* A lookup table from an earlier run must not pair by old positions. */
  TestEditMesh m;
  EditMeshVert *a = m.vert(1, 0, 0, true);
  EditMeshVert *b = m.vert(-1, 0, 0);
  EditMeshVert *c = m.vert(-2, 0, 0);
  m.run.t->flag = TF_MIRROR;
  trans_editmesh_create(nullptr, m.run.t);
  EXPECT_EQ(m.element_of(a)->link, b);
  trans_free(nullptr, m.run.t);
  // The count is set back by hand so that the second conversion starts on the same run as if it
  // were new.
  m.run.t->count = 0;
  // Moves the vertex directly, with no call that would announce the change. Its mirror image is
  // now at -2, so the partner has to change from b to c.
  a->co[0] = 2.0f;
  trans_editmesh_create(nullptr, m.run.t);
  EXPECT_EQ(m.element_of(a)->link, c);
}

TEST(TransformEditMesh, EdgesForCreaseAndBevelWeight)
{
  struct Case {
    int mode;
    int flag;
    int count;
  };
  const Case cases[] = {
      {TFM_CREASE, 0, 1}, {TFM_BWEIGHT, 0, 1}, {TFM_CREASE, TF_PROP_EDIT, 6}};
  for (const Case &c : cases) {
    TwoQuads m;
    // The edge from (1, 0) to (2, 0), whose middle at X 1.5 is the expected centre. Crease and
    // bevel weight differ, so the value shows which of them the mode chose.
    EditMeshEdge *sel = EM_edge_lookup(m.em, m.v[1], m.v[4]);
    sel->select |= EM_SELECT;
    sel->crease = 0.5f;
    sel->bweight = 0.75f;
    // Two quads with one shared edge have 4 + 4 - 1 = 7 edges. Hiding this one leaves the 6 that
    // proportional editing takes.
    EM_edge_lookup(m.em, m.v[4], m.v[5])->hide |= EM_EDGE_HIDDEN;
    m.run.t->mode = c.mode;
    m.run.t->flag = c.flag;
    trans_edges_create(nullptr, m.run.t);
    ASSERT_EQ(m.run.t->count, c.count) << c.mode;
    const TransData *td = nullptr;
    for (int i = 0; i < m.run.t->count; i++) {
      if (m.run.t->elements[i].flag & TDF_SELECTED) {
        td = &m.run.t->elements[i];
      }
    }
    ASSERT_NE(td, nullptr);
    EXPECT_EQ(td->value, c.mode == TFM_BWEIGHT ? &sel->bweight : &sel->crease);
    EXPECT_FLOAT_EQ(td->value_init, c.mode == TFM_BWEIGHT ? 0.75f : 0.5f);
    EXPECT_FLOAT_EQ(td->center[0], 1.5f);
    // These modes change a number on the edge and move nothing, so there is no location to write
    // to.
    EXPECT_EQ(td->loc, nullptr);
  }
}

TEST(TransformEditMesh, NoSelectedEdgeConvertsNothing)
{
  TwoQuads m;
  m.run.t->mode = TFM_CREASE;
  m.run.t->flag = TF_PROP_EDIT;
  trans_edges_create(nullptr, m.run.t);
  EXPECT_EQ(m.run.t->count, 0);
}

TEST(TransformEditMesh, CageQuatIsRotationFromUndeformedToMapped)
{
  // A corner with one side along X and one along Y. Turning all three points about the origin also
  // moves the corner itself, which must not matter: the rotation comes from the directions of the
  // sides.
  const float v[3] = {1, 0, 0}, n[3] = {2, 0, 0}, p[3] = {1, 1, 0};
  /* The mapped corner turned about Z by each angle. */
  for (float angle : {0.0f, 0.5f, 1.5707964f, 3.0f}) {
    float rot[4], mv[3], mn[3], mp[3];
    const float z[3] = {0, 0, 1};
    QVI_axis_angle_to_quat(rot, z, angle);
    QVI_v3_copy(mv, v);
    QVI_v3_copy(mn, n);
    QVI_v3_copy(mp, p);
    QVI_quat_rotate_v3(rot, mv);
    QVI_quat_rotate_v3(rot, mn);
    QVI_quat_rotate_v3(rot, mp);
    float q[4];
    trans_crazyspace_quat(q, v, n, p, mv, mn, mp);
    float dir[3] = {1, 0, 0}, expected[3] = {1, 0, 0};
    // The quaternions are compared by what they do to a direction, since q and -q have different
    // components but are the same rotation.
    QVI_quat_rotate_v3(q, dir);
    QVI_quat_rotate_v3(rot, expected);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(dir[k], expected[k], 1e-5f) << angle;
    }
  }
}

TEST(TransformEditMesh, CageQuatsOnlyForMarkedCornersOnce)
{
  TwoQuads m;
  int count = 0;
  for (auto *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next) {
    count++;
  }
  // The answers start at 9, so a 0 in the check below proves that unmarked vertices are written
  // too and not just left alone.
  std::vector<unsigned char> marked(size_t(count), 0), has(size_t(count), 9);
  // Vertex 1 is a corner of both quads and gets a rotation. Vertex 6 is loose: without a face it
  // has no sides to take a rotation from, so its answer must be 0 although it is marked.
  marked[1] = marked[6] = 1;
  std::vector<float> mapped(size_t(count) * 3), quats(size_t(count) * 4);
  /* The cage turned a quarter about Z. */
  int i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next, i++) {
    // Sends (x, y) to (-y, x), a quarter turn that takes the X direction to Y.
    mapped[size_t(i) * 3] = -eve->co[1];
    mapped[size_t(i) * 3 + 1] = eve->co[0];
    mapped[size_t(i) * 3 + 2] = eve->co[2];
  }
  // No undeformed positions are passed, so the vertices' own co serve as the undeformed side and
  // the whole quarter turn has to show in the result.
  trans_crazyspace_quats_set(m.em, marked.data(), nullptr,
                             reinterpret_cast<const float(*)[3]>(mapped.data()),
                             reinterpret_cast<float(*)[4]>(quats.data()), has.data());
  for (int k = 0; k < count; k++) {
    EXPECT_EQ(has[size_t(k)], k == 1 ? 1 : 0) << k;
  }
  float dir[3] = {1, 0, 0};
  // Each quaternion has four floats, so index 4 is where that of vertex 1 starts.
  QVI_quat_rotate_v3(&quats[4], dir);
  EXPECT_NEAR(dir[0], 0.0f, 1e-5f);
  EXPECT_NEAR(dir[1], 1.0f, 1e-5f);
}

} // namespace

namespace
{

TEST(TransformEditMeshCage, SubsurfOnCageToggledAndBack)
{
  struct Case {
    int type;
    int mode;
    bool toggled;
  };
  // Both conditions are needed: the second modifier is a subsurf that is not on the cage, the
  // third is on the cage but of another type, and neither may be touched.
  const Case cases[] = {
      {MODIFIER_TYPE_SUBSURF, MOD_MODE_REALTIME | MOD_MODE_ON_CAGE, true},
      {MODIFIER_TYPE_SUBSURF, MOD_MODE_REALTIME, false},
      {MODIFIER_TYPE_ARMATURE, MOD_MODE_REALTIME | MOD_MODE_ON_CAGE, false},
  };
  TestEditMesh m;
  std::vector<ModifierData *> mods;
  for (const Case &c : cases) {
    /* The toggle reads only the common header. */
    auto *md = MEM_calloc_struct<ModifierData>("test modifier");
    md->type = c.type;
    md->mode = c.mode;
    QVI_list_push_back(&m.ob->modifiers, md);
    mods.push_back(md);
  }
  // The result tells whether any modifier was switched. The second call finds the same modifier
  // again and clears the temporary bit, so calls have to come in pairs.
  EXPECT_EQ(trans_subsurf_cage_toggle(m.ob), 1);
  for (size_t i = 0; i < mods.size(); i++) {
    EXPECT_EQ((mods[i]->mode & MOD_MODE_DISABLE_TEMP) != 0, cases[i].toggled) << i;
  }
  EXPECT_EQ(trans_subsurf_cage_toggle(m.ob), 1);
  for (size_t i = 0; i < mods.size(); i++) {
    // Compares the whole mode, so the round trip must leave every other bit as it was.
    EXPECT_EQ(mods[i]->mode, cases[i].mode) << i;
  }
  // Without the one modifier that qualifies, the call must report 0. It is put back afterwards so
  // that the loop below can unlink and free all three alike.
  QVI_list_unlink(&m.ob->modifiers, mods[0]);
  EXPECT_EQ(trans_subsurf_cage_toggle(m.ob), 0);
  QVI_list_push_back(&m.ob->modifiers, mods[0]);
  for (ModifierData *md : mods) {
    QVI_list_unlink(&m.ob->modifiers, md);
    MEM_free_block(md);
  }
}

TEST(TransformEditMeshCage, MappedCoordsWithoutModifiersAreTheVertices)
{
  QKE_geometry_init();
  TestEditMesh m;
  std::vector<EditMeshVert *> g = m.grid(2, 1);
  // Lifts one vertex off the plane; otherwise all Z values would be 0 and a lost third coordinate
  // would go unnoticed.
  g[4]->co[2] = 0.5f;
  int count = 0;
  float(*mapped)[3] = trans_crazyspace_mapped_coords(m.run.t, &count);
  ASSERT_NE(mapped, nullptr);
  ASSERT_EQ(count, int(g.size()));
  for (size_t i = 0; i < g.size(); i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(mapped[i][k], g[i]->co[k]) << i;
    }
  }
  // The array is handed over to the caller, who frees it. The meshes cached on the object are
  // cleared while the object still exists.
  MEM_free_block(mapped);
  QKE_mesh_caches_clear(m.ob);
}

} // namespace

namespace
{

/* What the stand-in deformer does: scale X by 2 (matrices, positions and cage alike), or leave
 * matrices and positions alone and turn only the cage a quarter about Z. */
enum class Deform { SCALE_X, CAGE_TURNED };
// The registered callbacks capture nothing, so they learn the kind of deformation from this
// variable. Each case sets it before converting.
Deform deform_kind = Deform::SCALE_X;

// cage tells the two callers apart. The matrix pass hands in false, so with CAGE_TURNED its
// positions stay as they are and the turn appears in the cage alone.
void deform_positions(float (*positions)[3], int count, bool cage)
{
  for (int i = 0; i < count; i++) {
    if (deform_kind == Deform::SCALE_X) {
      positions[i][0] *= 2.0f;
    }
    else if (cage) {
      // X is kept before it is overwritten, because the new Y needs the old value.
      const float x = positions[i][0];
      positions[i][0] = -positions[i][1];
      positions[i][1] = x;
    }
  }
}

/* A deform-only armature type that supports edit mode, registered for one test. */
class TransformEditMeshCrazySpace : public ::testing::Test
{
protected:
  const ModifierTypeRecord *saved = nullptr;
  ModifierTypeRecord record = {};

  void SetUp() override
  {
    QKE_geometry_init();
    saved = QKE_modifier_typeinfo_get(MODIFIER_TYPE_ARMATURE);
    std::strcpy(record.name, "Armature");
    std::strcpy(record.structName, "ArmatureModifierData");
    record.structSize = int(sizeof(ArmatureModifierData));
    record.kind = MODIFIER_KIND_DEFORM_ONLY;
    record.flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_MAPPING | MOD_TYPE_SUPPORTS_EDITMODE;
    record.deformVertsEdit = [](ModifierData *, Object *, EditMesh *, DerivedMesh *,
                                float(*positions)[3], int count) {
      deform_positions(positions, count, true);
    };
    record.deformMatricesEdit = [](ModifierData *, Object *, EditMesh *, DerivedMesh *,
                                   float(*positions)[3], float(*matrices)[3][3], int count) {
      deform_positions(positions, count, false);
      // With CAGE_TURNED the loop does not run and the matrices stay as given, so any rotation
      // found in the elements must come from comparing the cage with the undeformed mesh.
      for (int i = 0; i < count && deform_kind == Deform::SCALE_X; i++) {
        matrices[i][0][0] *= 2.0f;
      }
    };
    QKE_modifier_type_register(MODIFIER_TYPE_ARMATURE, &record);
  }
  // The record is a member of the fixture and goes away with it, so the old one is registered
  // again first. TearDown also runs when an assertion ends the test early.
  void TearDown() override { QKE_modifier_type_register(MODIFIER_TYPE_ARMATURE, saved); }
};

TEST_F(TransformEditMeshCrazySpace, ElementMatricesUndoTheCageDeformation)
{
  struct Case {
    const char *name;
    Deform kind;
    int run_flag;
    int mode; /* of the modifier */
    float x_axis[3]; /* where to_global takes local X */
    float y_axis[3];
  };
  const int on_cage = MOD_MODE_REALTIME | MOD_MODE_EDITMODE | MOD_MODE_ON_CAGE;
  // The scaling reaches the elements through the matrices and the turn through the cage positions.
  // Proportional editing applies neither, and a modifier without MOD_MODE_EDITMODE is not run in
  // edit mode, so both of those rows keep the plain axes.
  const Case cases[] = {
      {"scaled", Deform::SCALE_X, 0, on_cage, {2, 0, 0}, {0, 1, 0}},
      {"cage turned", Deform::CAGE_TURNED, 0, on_cage, {0, 1, 0}, {-1, 0, 0}},
      {"proportional editing", Deform::SCALE_X, TF_PROP_EDIT, on_cage, {1, 0, 0}, {0, 1, 0}},
      {"off in edit mode", Deform::SCALE_X, 0, MOD_MODE_REALTIME | MOD_MODE_ON_CAGE, {1, 0, 0},
       {0, 1, 0}},
  };
  for (const Case &c : cases) {
    deform_kind = c.kind;
    TestEditMesh m;
    m.ob->mode = 1; /* edit mode */
    EditMeshVert *corners[4] = {m.vert(0, 0, 0, true), m.vert(1, 0, 0, true),
                                m.vert(1, 1, 0, true), m.vert(0, 1, 0, true)};
    // The face is required for the turned case, because a corner's rotation is worked out from the
    // sides of a face.
    m.face(corners[0], corners[1], corners[2], corners[3]);
    ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_ARMATURE);
    ASSERT_NE(md, nullptr);
    md->mode = c.mode;
    QVI_list_push_back(&m.ob->modifiers, md);
    m.run.t->flag = c.run_flag;
    trans_editmesh_create(nullptr, m.run.t);
    ASSERT_EQ(m.run.t->count, 4) << c.name;
    for (int i = 0; i < 4; i++) {
      const TransData *td = &m.run.t->elements[i];
      float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
      QVI_m3_transform_v3(td->to_global, x);
      QVI_m3_transform_v3(td->to_global, y);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(x[k], c.x_axis[k], 1e-5f) << c.name << " corner " << i;
        EXPECT_NEAR(y[k], c.y_axis[k], 1e-5f) << c.name << " corner " << i;
      }
      float back[3];
      // x already holds the result of to_global, so from_global must bring it back to (1, 0, 0).
      // This checks that the two matrices are inverses even with the deformation included.
      QVI_m3_transform_v3_to(back, td->from_global, x);
      EXPECT_NEAR(back[0], 1.0f, 1e-5f) << c.name;
      EXPECT_NEAR(back[1], 0.0f, 1e-5f) << c.name;
    }
    // The modifier is taken off the object before it is destroyed, so the list never holds a freed
    // entry when the mesh fixture is torn down.
    QVI_list_unlink(&m.ob->modifiers, md);
    QKE_modifier_destroy(md);
    QKE_mesh_caches_clear(m.ob);
  }
}

/* Meshes without extent or without anything visible, with proportional editing (plain and
 * connected) and X mirror: conversion gives one element per visible vertex that may move, and
 * every number in them is finite. */
TEST(TransformEditMesh, DegenerateMeshesConvertToFiniteElements)
{
  struct Case {
    const char *name;
    /* Builds the mesh in m; returns how many elements conversion must give. */
    int (*build)(TestEditMesh &m);
  };
  const Case cases[] = {
      {"one vertex",
       [](TestEditMesh &m) {
         m.vert(0, 0, 0, true);
         return 1;
       }},
      {"zero-length edge",
       [](TestEditMesh &m) {
         EditMeshVert *a = m.vert(1, 1, 1, true), *b = m.vert(1, 1, 1);
         // Both ends are at the same point, so the connection has length 0 and any division by
         // that length would give a number that is not finite.
         EM_edge_create(m.em, a, b, nullptr);
         return 2;
       }},
      {"collapsed grid, one corner selected",
       [](TestEditMesh &m) {
         // A spacing of 0 puts all 3 * 3 = 9 vertices at one point: faces without area, centres
         // that coincide and connected distances of 0 throughout.
         m.grid(2, 2, 0.0f, 0.0f)[0]->select |= EM_SELECT;
         return 9;
       }},
      {"everything hidden",
       [](TestEditMesh &m) {
         for (EditMeshVert *eve : m.grid(1, 1)) {
           eve->select |= EM_SELECT;
           eve->hide = 1;
         }
         return 0;
       }},
  };
  for (const Case &c : cases) {
    // The third combination adds mirroring to meshes that partly lie on the plane X = 0, where a
    // vertex is its own mirror image.
    for (int flag : {TF_PROP_EDIT, TF_PROP_EDIT | TF_PROP_CONNECTED,
                     TF_PROP_EDIT | TF_PROP_CONNECTED | TF_MIRROR}) {
      SCOPED_TRACE(std::string(c.name) + " flag " + std::to_string(flag));
      TestEditMesh m;
      const int expected = c.build(m);
      m.run.t->flag = flag;
      trans_editmesh_create(nullptr, m.run.t);
      EXPECT_EQ(m.run.t->count, expected);
      for (int i = 0; i < m.run.t->count; i++) {
        const TransData *td = &m.run.t->elements[i];
        EXPECT_FALSE(std::isnan(td->prop_dist)) << i;
        EXPECT_TRUE(std::isfinite(td->factor)) << i;
        for (int k = 0; k < 3; k++) {
          EXPECT_TRUE(std::isfinite(td->center[k])) << i;
          for (int j = 0; j < 3; j++) {
            EXPECT_TRUE(std::isfinite(td->axes[k][j])) << i;
            EXPECT_TRUE(std::isfinite(td->to_global[k][j])) << i;
            EXPECT_TRUE(std::isfinite(td->from_global[k][j])) << i;
          }
        }
      }
      /* Selected first, and a connected distance only where a path exists. */
      if ((flag & TF_PROP_CONNECTED) && m.run.t->count > 0) {
        EXPECT_EQ(m.run.t->elements[0].prop_dist, 0.0f);
      }
    }
  }
}

} // namespace
