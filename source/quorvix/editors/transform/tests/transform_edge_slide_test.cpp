/* Edge slide on hand-built edit meshes: chains across a grid and around a tube slide along
 * their rails to both ends, the selections that cannot slide cancel the run, UVs follow except
 * where a seam splits them, and a cancelled slide leaves positions and UVs as they were. */

#include "transform_test_editmesh.h"

#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QVI_ghash.h"
#include "QVI_linklist.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct SlideMesh : TestEditMesh {
  HeaderArea header{run.t};

  ~SlideMesh()
  {
    /* Before the edit mesh goes. */
    trans_free(nullptr, run.t);
  }
  SlideMesh()
  {
    run.t->mode = TFM_EDGESLIDE;
    // The select mode is held both in the tool settings and in the edit mesh, and the two are kept
    // equal here.
    settings->selectmode = SCE_SELECT_EDGE;
    em->selectmode = SCE_SELECT_EDGE;
  }
  // Flags the edge and both its vertices by hand, as nothing here flushes a selection from one to
  // the other. Call it before begin(), which converts whatever is selected by then.
  void select(EditMeshVert *a, EditMeshVert *b)
  {
    EditMeshEdge *eed = EM_edge_lookup(em, a, b);
    ASSERT_NE(eed, nullptr);
    eed->select |= EM_SELECT;
    a->select |= EM_SELECT;
    b->select |= EM_SELECT;
  }
  /* The converted elements and the slide's init, as a run begins them. */
  void begin()
  {
    // The elements have to exist before the slide's init runs on them.
    trans_editmesh_create(nullptr, run.t);
    trans_edge_slide_init(run.t);
  }
  SlideData *slide() const
  {
    // Null after an init that refused the selection, so tests check it before they use chain() or
    // far_end().
    return static_cast<SlideData *>(run.t->mode_data);
  }
  void apply(float fraction)
  {
    // Sets the value directly and skips the mouse input. The fraction is absolute: 1 followed by
    // -1 goes from one end of the rails to the other, and 0 returns to the start.
    run.t->values[0] = fraction;
    run.t->apply_op(run.t, run.t->mouse_pos);
  }
  std::vector<EditMeshVert *> chain() const
  {
    std::vector<EditMeshVert *> out;
    for (LinkNode *node = slide()->vertex_list; node; node = node->next) {
      out.push_back(static_cast<EditMeshVert *>(node->value));
    }
    return out;
  }
  /* The far end of v's rail on the side of fraction's sign. */
  const EditMeshVert *far_end(EditMeshVert *v, bool up) const
  {
    // v has to be a vertex of the chain, since the lookup result is used unchecked.
    auto *sv = static_cast<SlideVert *>(QVI_ghash_lookup(slide()->vertex_hash, v));
    const EditMeshEdge *rail = up ? sv->up : sv->down;
    // A rail's vertices come in no fixed order, so the far end is whichever one is not v.
    return rail->v1 == v ? rail->v2 : rail->v1;
  }
};

MTFace *uv_layer(EditMesh *em, EditMeshFace *efa, int layer)
{
  // The index counts layers of this type alone, not all the layers of the face data.
  return static_cast<MTFace *>(CustomData_block_nth_element(&em->fdata, efa->data, CDMTFace, layer));
}

/* A 3 x 2 grid with its middle row of horizontal edges selected: a chain of 4 vertices whose
 * ends lie on the grid's border. */
struct GridRow : SlideMesh {
  // Vertices are stored row by row, four to a row, so v[4 + i] is the one at (i, 1). The member is
  // filled before the constructor body selects from it.
  std::vector<EditMeshVert *> v = grid(3, 2);
  GridRow()
  {
    for (int i = 0; i < 3; i++) {
      select(v[4 + i], v[5 + i]);
    }
  }
};

TEST(TransformEdgeSlide, ChainAcrossAGridReachesBothEndsOfItsRails)
{
  GridRow m;
  m.begin();
  ASSERT_NE(m.slide(), nullptr);
  ASSERT_EQ(m.chain().size(), 4u);
  /* All up rails lead to one side of the chain. */
  const float up_y = m.far_end(m.chain()[0], true)->co[1];
  EXPECT_TRUE(up_y == 0.0f || up_y == 2.0f) << up_y;
  for (EditMeshVert *eve : m.chain()) {
    EXPECT_EQ(m.far_end(eve, true)->co[1], up_y);
    EXPECT_EQ(m.far_end(eve, false)->co[1], 2.0f - up_y);
  }
  struct Case {
    float fraction;
    float y;
  };
  // With up_y at 2, a fraction of 0.5 gives (1 + 2) / 2 = 1.5 and -0.25 gives 1 + (1 - 2) * 0.25 =
  // 0.75. With up_y at 0 the same formulas give 0.5 and 1.25.
  const Case cases[] = {
      {1.0f, up_y}, {-1.0f, 2.0f - up_y}, {0.0f, 1.0f}, {0.5f, (1.0f + up_y) / 2.0f},
      {-0.25f, 1.0f + (1.0f - up_y) * 0.25f}, {1.7f, up_y} /* clamped */,
  };
  // The cases share one mesh and follow each other, so a slide that added to the previous position
  // instead of the original would fail from the second case on.
  for (const Case &c : cases) {
    m.apply(c.fraction);
    EXPECT_EQ(m.run.t->state, TRANS_RUNNING);
    for (int i = 0; i < 4; i++) {
      // The rails run straight up and down, so x must not change at any fraction.
      EXPECT_FLOAT_EQ(m.v[4 + i]->co[0], float(i)) << c.fraction;
      EXPECT_FLOAT_EQ(m.v[4 + i]->co[1], c.y) << c.fraction;
    }
  }
}

TEST(TransformEdgeSlide, ClosedLoopAroundATubeSlides)
{
  SlideMesh m;
  /* Four columns around the Z axis, three rings; faces join ring j to ring j + 1. */
  EditMeshVert *ring[3][4];
  const float xy[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int j = 0; j < 3; j++) {
    for (int i = 0; i < 4; i++) {
      ring[j][i] = m.vert(xy[i][0], xy[i][1], float(j));
    }
  }
  for (int j = 0; j < 2; j++) {
    for (int i = 0; i < 4; i++) {
      // The modulo joins column 3 back to column 0, which closes the tube and leaves the middle
      // ring without ends.
      m.face(ring[j][i], ring[j][(i + 1) % 4], ring[j + 1][(i + 1) % 4], ring[j + 1][i]);
    }
  }
  for (int i = 0; i < 4; i++) {
    m.select(ring[1][i], ring[1][(i + 1) % 4]);
  }
  m.begin();
  ASSERT_NE(m.slide(), nullptr);
  EXPECT_EQ(m.chain().size(), 4u) << "each vertex once";
  m.apply(1.0f);
  // As on the grid, the up side is read from the result: ring 0 at height 0 or ring 2 at height 2.
  const float top = ring[1][0]->co[2];
  EXPECT_TRUE(top == 0.0f || top == 2.0f) << top;
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(ring[1][i]->co[2], top);
    EXPECT_FLOAT_EQ(ring[1][i]->co[0], xy[i][0]);
  }
  m.apply(-0.5f);
  for (int i = 0; i < 4; i++) {
    // Half way to the opposite end: 1 + (1 - 2) * 0.5 = 0.5 when up is 2, or 1.5 when up is 0.
    EXPECT_FLOAT_EQ(ring[1][i]->co[2], 1.0f + (1.0f - top) * 0.5f);
  }
}

TEST(TransformEdgeSlide, SelectionsThatCannotSlideCancelTheRun)
{
  struct Case {
    const char *name;
    /* Selects the edges of m, a 3 x 3 grid (vertex (i, j) is v[j * 4 + i]). */
    void (*select)(SlideMesh &m, std::vector<EditMeshVert *> &v);
  };
  const Case cases[] = {
      {"border loop",
       [](SlideMesh &m, std::vector<EditMeshVert *> &v) {
         // Edges on the border have a face on one side only, so there is no rail on the other.
         for (int i = 0; i < 3; i++) {
           m.select(v[i], v[i + 1]);
         }
       }},
      {"two parallel edges on one quad",
       [](SlideMesh &m, std::vector<EditMeshVert *> &v) {
         // These run from (1, 1) to (1, 2) and from (2, 1) to (2, 2), opposite sides of the same
         // quad. Each would have to slide towards the other.
         m.select(v[5], v[9]);
         m.select(v[6], v[10]);
       }},
      {"two edges of one quad meeting at a corner",
       [](SlideMesh &m, std::vector<EditMeshVert *> &v) {
         m.select(v[5], v[6]);
         m.select(v[5], v[9]);
       }},
      {"two separate chains",
       [](SlideMesh &m, std::vector<EditMeshVert *> &v) {
         // One edge lies in row 1 and the other in row 2. They share no vertex and no quad, so
         // they can't be walked as one chain.
         m.select(v[4], v[5]);
         m.select(v[10], v[11]);
       }},
      {"an edge with three faces",
       [](SlideMesh &m, std::vector<EditMeshVert *> &v) {
         EditMeshVert *extra = m.vert(1.0f, 1.5f, 1.0f);
         EditMeshVert *extra2 = m.vert(2.0f, 1.5f, 1.0f);
         // The edge from v[5] to v[6] is inside the grid and already has two faces. This quad adds
         // a third, so the edge no longer has just two sides.
         m.face(v[5], v[6], extra2, extra);
         m.select(v[5], v[6]);
       }},
      {"a chain vertex with five edges",
       [](SlideMesh &m, std::vector<EditMeshVert *> &v) {
         EditMeshVert *extra = m.vert(1.5f, 1.5f, 1.0f);
         EditMeshVert *extra2 = m.vert(2.0f, 1.5f, 1.0f);
         // The triangle hangs off v[5], the middle vertex of the chain, and gives it more edges
         // than the grid's four. One rail up and one down can't be told from that.
         m.face(v[5], extra, extra2);
         m.select(v[4], v[5]);
         m.select(v[5], v[6]);
       }},
      {"no selected edge", [](SlideMesh &, std::vector<EditMeshVert *> &) {}},
  };
  for (const Case &c : cases) {
    SlideMesh m;
    std::vector<EditMeshVert *> v = m.grid(3, 3);
    c.select(m, v);
    // Taken after the selection, because two of the cases add vertices. The check below walks the
    // same list in the same order, with k running along the flat coordinates.
    std::vector<float> before;
    for (auto *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next) {
      before.insert(before.end(), eve->co, eve->co + 3);
    }
    /* With proportional editing every vertex is an element, selected edges or not. */
    m.run.t->flag |= TF_PROP_EDIT;
    m.run.t->prop_radius = 1.0f;
    m.begin();
    EXPECT_EQ(m.slide(), nullptr) << c.name;
    // Applying has to work without slide data: the run ends as cancelled with a message in the
    // header, and no vertex moves.
    m.apply(0.5f);
    EXPECT_EQ(m.run.t->state, TRANS_CANCEL) << c.name;
    EXPECT_EQ(m.header.text(), "Invalid Edge Selection") << c.name;
    size_t k = 0;
    for (auto *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next) {
      for (int i = 0; i < 3; i++) {
        // Compared exactly, as a position that was never written can't differ even by rounding.
        EXPECT_EQ(eve->co[i], before[k++]) << c.name;
      }
    }
  }
}

/* Two UV layers: layer 0 maps (x, y) to (x / 3, y / 2), layer 1 to (y, x). */
void uvs_fill(EditMesh *em)
{
  EM_data_layer_add(em, &em->fdata, CDMTFace);
  EM_data_layer_add(em, &em->fdata, CDMTFace);
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    // The fourth corner is read without a check, so this works on quads only.
    EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (int c = 0; c < 4; c++) {
      // The two layers use different scales and swapped axes so that a mix-up shows: vertex (2, 1)
      // gets (0.667, 0.5) in layer 0 and (1, 2) in layer 1.
      uv_layer(em, efa, 0)->uv[c][0] = corners[c]->co[0] / 3.0f;
      uv_layer(em, efa, 0)->uv[c][1] = corners[c]->co[1] / 2.0f;
      uv_layer(em, efa, 1)->uv[c][0] = corners[c]->co[1];
      uv_layer(em, efa, 1)->uv[c][1] = corners[c]->co[0];
    }
  }
}

/* Every corner UV of eve in layer. */
std::vector<std::pair<float, float>> corner_uvs(EditMesh *em, const EditMeshVert *eve, int layer)
{
  std::vector<std::pair<float, float>> out;
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (int c = 0; c < 4; c++) {
      // Yields one entry for each face around the vertex, in face list order. In this grid that is
      // four for an inner chain vertex and two for an end.
      if (corners[c] == eve) {
        const float *uv = uv_layer(em, efa, layer)->uv[c];
        out.emplace_back(uv[0], uv[1]);
      }
    }
  }
  return out;
}

TEST(TransformEdgeSlide, UVsFollowPerLayerExceptAcrossASeam)
{
  GridRow m;
  uvs_fill(m.em);
  /* A seam at vertex (2, 1) in layer 0: the faces right of it use other UVs there. */
  EditMeshVert *seam = m.v[6];
  for (auto *efa = static_cast<EditMeshFace *>(m.em->faces.first); efa; efa = efa->next) {
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    // The x values of a quad's corners add up to 2, 6 or 10 for the three columns, so only the
    // last column passes.
    const bool right = efa->v1->co[0] + efa->v2->co[0] + efa->v3->co[0] + efa->v4->co[0] > 8.0f;
    for (int c = 0; c < 4; c++) {
      if (corners[c] == seam && right) {
        // Two of the four corners at the seam move from u 0.667 to 1.167, so the vertex has no
        // single UV in this layer.
        uv_layer(m.em, efa, 0)->uv[c][0] += 0.5f;
      }
    }
  }
  const auto seam_before = corner_uvs(m.em, seam, 0);
  ASSERT_EQ(seam_before.size(), 4u);
  m.begin();
  ASSERT_NE(m.slide(), nullptr);
  m.apply(1.0f);
  const float y = m.v[4]->co[1];
  // If the chain had not moved, the UV checks below would pass without showing anything.
  ASSERT_NE(y, 1.0f);
  EXPECT_EQ(corner_uvs(m.em, seam, 0), seam_before) << "split UVs stay";
  EXPECT_FLOAT_EQ(seam->co[1], y) << "while the vertex slides";
  // Index 2 is the seam vertex and is left out here. The loop over layer 1 includes it, since that
  // layer has no split.
  for (int i : {0, 1, 3}) {
    const EditMeshVert *eve = m.v[4 + i];
    for (const auto &uv : corner_uvs(m.em, eve, 0)) {
      EXPECT_FLOAT_EQ(uv.first, float(i) / 3.0f);
      EXPECT_FLOAT_EQ(uv.second, y / 2.0f);
    }
  }
  for (int i = 0; i < 4; i++) {
    for (const auto &uv : corner_uvs(m.em, m.v[4 + i], 1)) {
      EXPECT_FLOAT_EQ(uv.first, y) << "the second layer slides on its own";
      EXPECT_FLOAT_EQ(uv.second, float(i));
    }
  }
}

TEST(TransformEdgeSlide, CancelPutsPositionsAndUVsBack)
{
  bContext *C = CTX_create();
  GridRow m;
  uvs_fill(m.em);
  m.begin();
  ASSERT_NE(m.slide(), nullptr);
  m.apply(0.75f);
  // Shows that there is something to put back before the cancel is tried.
  ASSERT_NE(m.v[5]->co[1], 1.0f);
  wmEvent esc = test_press(ESC);
  // The key goes through the run's own event handling, so the test covers the path from Escape to
  // the restored mesh.
  trans_event_handle(m.run.t, &esc);
  EXPECT_EQ(trans_end(C, m.run.t), 2);
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(m.v[4 + i]->co[1], 1.0f);
    for (int layer = 0; layer < 2; layer++) {
      for (const auto &uv : corner_uvs(m.em, m.v[4 + i], layer)) {
        // The component that follows y is the second one in layer 0, where y 1 gives 0.5, and the
        // first in layer 1, where it gives 1.
        EXPECT_FLOAT_EQ(layer == 0 ? uv.second : uv.first, layer == 0 ? 0.5f : 1.0f);
      }
    }
  }
  // The pointer has to be cleared, because the destructor of the mesh calls trans_free on this run
  // once more.
  EXPECT_EQ(m.run.t->mode_data, nullptr);
  CTX_free(C);
}

TEST(TransformEdgeSlide, HeaderShowsTheFractionItself)
{
  struct Case {
    float fraction;
    const char *header;
  };
  const Case cases[] = {{0.5f, "Edge Slide Percent: 0.50"}, {-0.25f, "Edge Slide Percent: -0.25"}};
  for (const Case &c : cases) {
    GridRow m;
    m.begin();
    m.apply(c.fraction);
    EXPECT_EQ(m.header.text(), c.header);
  }
  GridRow typed;
  typed.begin();
  for (int key : {ZERO, PERIOD, FIVE}) {
    wmEvent e = test_press(key);
    numeric_input_event(&typed.run.t->numeric, &e);
  }
  // The typed 0.5 has to win over the 0 passed here, which stands for a mouse that has not moved.
  typed.apply(0.0f);
  // A search limited to position 0 tests for a prefix, so the header may carry more text after the
  // number.
  EXPECT_EQ(typed.header.text().rfind("Edge Slide Percent: 0.5", 0), 0u) << typed.header.text();
  EXPECT_FLOAT_EQ(typed.v[5]->co[1], (1.0f + typed.far_end(typed.v[5], true)->co[1]) / 2.0f);
}

TEST(TransformEdgeSlide, MouseAtTheSlideEndGoesToTheDownRails)
{
  GridRow m;
  /* A view that maps object space to pixels: 10 pixels a unit about the region's middle. */
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      m.run.rv3d.winmat[i][j] = i == j ? (i < 2 ? 0.1f : 1.0f) : 0.0f;
    }
  }
  // The view and the mouse position are in place before begin(), as the slide's start and end
  // points are read right after it.
  m.run.t->mouse_pos[0] = 100;
  m.run.t->mouse_pos[1] = 50;
  m.begin();
  ASSERT_NE(m.slide(), nullptr);
  const SlideData *sld = m.slide();
  EXPECT_NE(sld->end[1], sld->start[1]) << "the rails cross the chain on screen";
  EXPECT_EQ(sld->end[0], sld->start[0]);

  const short at_end[2] = {sld->end[0], sld->end[1]};
  // The value comes from the mouse input this time. apply() would overwrite it, so the operation
  // is called directly below.
  trans_mouse_input_apply(m.run.t, &m.run.t->mouse, at_end, m.run.t->values);
  EXPECT_FLOAT_EQ(m.run.t->values[0], -1.0f);
  m.run.t->apply_op(m.run.t, m.run.t->mouse_pos);
  for (int i = 0; i < 4; i++) {
    // At a full fraction the vertex lands exactly on the rail's end, without rounding.
    EXPECT_EQ(m.v[4 + i]->co[1], m.far_end(m.v[4 + i], false)->co[1]);
  }
}

TEST(TransformEdgeSlide, ShownEdgeLengthsSelectTheRails)
{
  GridRow m;
  // Has to be set before begin(), since the rails are selected while the slide starts.
  m.me->drawflag |= ME_DRAW_EDGELEN;
  m.begin();
  ASSERT_NE(m.slide(), nullptr);
  for (int i = 0; i < 4; i++) {
    // Offsets 0 and 8 name the rows below and above the chain, so both rails of each chain vertex
    // are checked.
    for (int other : {0, 8}) {
      EditMeshEdge *eed = EM_edge_lookup(m.em, m.v[4 + i], m.v[other + i]);
      EXPECT_TRUE(eed->select & EM_SELECT);
      EXPECT_TRUE(eed->mark2 & 16) << "selected only to show its length";
    }
  }
}

} // namespace

/* A collapsed grid (every vertex at one point) and zero-length rails: the slide's direction and
 * every position it writes stay finite. */
TEST(TransformEdgeSlide, CollapsedGridSlidesToFinitePositions)
{
  // Zero gives rails with no length at all. 1e-30 gives a length that is not zero but whose
  // square, 1e-60, underflows to zero in a float, so a test of the plain difference against zero
  // would miss it.
  for (float step : {0.0f, 1e-30f}) {
    SlideMesh m;
    std::vector<EditMeshVert *> v = m.grid(3, 2, 0.0f, step);
    for (int i = 0; i < 3; i++) {
      m.select(v[4 + i], v[5 + i]);
    }
    m.begin();
    // The faces and edges are still those of a proper grid, so the slide has to start in spite of
    // the collapsed shape.
    ASSERT_NE(m.slide(), nullptr) << step;
    for (float fraction : {0.5f, -1.0f, 1.0f}) {
      m.apply(fraction);
      // Checks the whole grid and not just the chain, since a bad value must not reach the
      // neighbours either.
      for (EditMeshVert *eve : v) {
        for (float c : eve->co) {
          EXPECT_TRUE(std::isfinite(c)) << step << " " << fraction;
        }
      }
    }
  }
}
