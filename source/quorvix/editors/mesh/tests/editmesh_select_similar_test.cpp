/* Select Similar through its operator: the numeric criteria and their threshold, the hidden
 * elements, the refusal when nothing can be added, and the criteria the menu offers. */

#include "editmesh_operator_fixture.h"

#include "WM_operator_api.h"

namespace
{

// Builds small meshes with known lengths, normals or face counts, selects a base element and runs
// Select Similar to see which others join it. similar() passes the criterion as an operator
// property but the threshold through the scene's tool settings. The result is finished when
// something was added and cancelled when nothing could be. The last test runs no selection: it
// asks the operator's menu property for its items in each select mode.
class SelectSimilar : public EditMeshOperatorTest
{
protected:
  /* One loose edge along x per length, each on its own row. */
  void edges_of_lengths(const std::vector<float> &lengths)
  {
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 2>> edges;
    for (size_t i = 0; i < lengths.size(); i++) {
      cos.push_back({0, float(i), 0});
      cos.push_back({lengths[i], float(i), 0});
      // Edge i owns vertices 2i and 2i + 1, so no two edges share an end and a selected vertex
      // belongs to exactly one edge.
      edges.push_back({int(2 * i), int(2 * i + 1)});
    }
    edit(cos, {}, edges);
  }
  EditMeshEdge *edge(int i) const
  {
    // Follows the list in creation order and gives null when i is past the end.
    auto *eed = static_cast<EditMeshEdge *>(em()->edges.first);
    while (eed && i-- > 0) {
      eed = eed->next;
    }
    return eed;
  }
  int similar(int type, float thresh)
  {
    scene->toolsettings->select_thresh = thresh;
    return run("MESH_OT_select_similar", [type](PointerRNA *p) { RNA_enum_set(p, "type", type); });
  }
};

TEST_F(SelectSimilar, LengthWithinScaleReachesHalfAsFarBelow)
{
  struct Case {
    float thresh;
    std::vector<bool> selected; /* for 0.94, 0.95, 1 (the base), 1.1, 1.11 */
  };
  // With base length 1 and threshold 0.1 the reach is 1 + 0.1 = 1.1 upwards but 1 - 0.1 / 2 = 0.95
  // downwards, both ends included.
  const Case cases[] = {
      {0.1f, {false, true, true, true, false}},
      {0.0f, {false, false, true, false, false}},
  };
  for (const Case &c : cases) {
    edges_of_lengths({0.94f, 0.95f, 1.0f, 1.1f, 1.11f});
    em()->selectmode = SCE_SELECT_EDGE;
    EM_flag_clear_all(em(), EM_SELECT);
    // Edge 2, of length 1, is the only base.
    EM_edge_select_flag_set(edge(2), 1);
    const int result = similar(SIMEDGE_LENGTH, c.thresh);
    // At threshold 0 only an equal length matches; no other edge has one, so nothing is added and
    // the operator cancels.
    EXPECT_EQ(result, c.thresh > 0 ? OPERATOR_FINISHED : OPERATOR_CANCELLED);
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(bool(edge(i)->select & EM_SELECT), c.selected[size_t(i)])
          << "t " << c.thresh << " edge " << i;
      // The selection must reach the ends of each matched edge as well.
      EXPECT_EQ(bool(edge(i)->v1->select & EM_SELECT), c.selected[size_t(i)]);
    }
    edit_mesh_free(obedit);
  }
}

TEST_F(SelectSimilar, HiddenEdgesAreNeitherBasesNorSelected)
{
  edges_of_lengths({1.0f, 1.0f, 2.0f, 2.0f});
  em()->selectmode = SCE_SELECT_EDGE;
  EM_flag_clear_all(em(), EM_SELECT);
  EM_edge_select_flag_set(edge(0), 1);
  EM_edge_select_flag_set(edge(2), 1);
  // Hidden after the selection is made, so edge 2 keeps its select bit yet must not serve as a
  // base. Edge 1 matches the visible base but is hidden itself, and edge 3 matches only the hidden
  // base, so nothing can be added.
  edge(1)->hide = EM_EDGE_HIDDEN;
  edge(2)->hide = EM_EDGE_HIDDEN;
  EXPECT_EQ(similar(SIMEDGE_LENGTH, 0.0f), OPERATOR_CANCELLED);
  EXPECT_FALSE(edge(1)->select & EM_SELECT);
  EXPECT_FALSE(edge(3)->select & EM_SELECT) << "a hidden base of length 2";
}

TEST_F(SelectSimilar, OppositeNormalsMatchOnlyAtThresholdOne)
{
  struct Case {
    float thresh;
    int result;
  };
  // Opposite normals are 180 degrees apart, the largest angle possible, so only the full threshold
  // spans it.
  for (const Case c : {Case{0.99f, OPERATOR_CANCELLED}, Case{1.0f, OPERATOR_FINISHED}}) {
    /* The first quad faces +z, the second -z. */
    edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}},
         {{0, 1, 2, 3}, {4, 7, 6, 5}});
    em()->selectmode = SCE_SELECT_FACE;
    // The criterion compares face normals, so they have to be up to date before the operator runs.
    EM_normals_recompute(em());
    select_faces({0});
    EXPECT_EQ(similar(SIMFACE_NORMAL, c.thresh), c.result) << c.thresh;
    EXPECT_EQ(bool(face(1)->select & EM_SELECT), c.result == OPERATOR_FINISHED);
    edit_mesh_free(obedit);
  }
}

TEST_F(SelectSimilar, VertexFaceCountSetsBitsWithoutFlushing)
{
  /* Vertex 1 and 2 are used by both quads, the rest by one. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
       {{0, 1, 2, 3}, {1, 4, 5, 2}});
  EM_flag_clear_all(em(), EM_SELECT);
  vert(0)->select |= EM_SELECT;
  EXPECT_EQ(similar(SIMVERT_FACE, 0.0f), OPERATOR_FINISHED);
  // Vertex 0 lies in one face, so vertices 3, 4 and 5 join it, while 1 and 2 lie in two faces and
  // stay out.
  const bool expected[] = {true, false, false, true, true, true};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(bool(vert(i)->select & EM_SELECT), expected[i]) << i;
  }
  EXPECT_FALSE(face(0)->select & EM_SELECT);
}

TEST_F(SelectSimilar, EverythingSelectedIsCancelled)
{
  edges_of_lengths({1.0f, 2.0f});
  em()->selectmode = SCE_SELECT_EDGE;
  EM_flag_set_all(em(), EM_SELECT);
  // Threshold 1 reaches from 1 up to 2, so the two lengths do match, but both edges are selected
  // already.
  EXPECT_EQ(similar(SIMEDGE_LENGTH, 1.0f), OPERATOR_CANCELLED);
}

TEST_F(SelectSimilar, MenuOffersTheCriteriaOfTheSelectMode)
{
  struct Case {
    short selectmode;
    std::vector<int> values;
  };
  // When several modes are on, the lowest kind decides: vertex with edge offers the vertex
  // criteria only.
  const Case cases[] = {
      {SCE_SELECT_VERTEX | SCE_SELECT_EDGE, {0, 1, 2}},
      {SCE_SELECT_EDGE, {101, 102, 103, 104, 105, 106, 107}},
      {SCE_SELECT_FACE, {201, 202, 203, 204, 205, 206}},
  };
  edges_of_lengths({1.0f});
  wmOperatorType *ot = WM_operatortype_lookup_silent("MESH_OT_select_similar");
  // Stops the test here because ot->menu_prop is read below.
  ASSERT_NE(ot, nullptr);
  PointerRNA *ptr = nullptr;
  IDProperty *properties = nullptr;
  WM_op_item_properties_ensure(&ptr, &properties, "MESH_OT_select_similar");
  for (const Case &c : cases) {
    em()->selectmode = c.selectmode;
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    // The item list depends on the current select mode, so it is fetched again for each case; free
    // tells whether this call allocated it.
    RNA_property_enum_item_list(C, ptr, ot->menu_prop, &items, &count, &free);
    std::vector<int> values;
    // An item without an identifier ends the list.
    for (const EnumPropertyItem *it = items; it && it->identifier; it++) {
      values.push_back(it->value);
    }
    EXPECT_EQ(values, c.values);
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
  }
  // The properties are released through ptr, so this comes before the block of ptr itself is
  // freed.
  WM_op_properties_release(ptr);
  MEM_free_block(ptr);
}

} // namespace
