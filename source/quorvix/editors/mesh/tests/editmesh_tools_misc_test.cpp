/* Shape propagation and blending, the shortest vertex path, region and loop conversion, UV and
 * colour permutations and axis selection, through their operators in edit mode. */

#include "editmesh_operator_fixture.h"

#include "QKE_key.h"
#include "key_types.h"

#include <cmath>

namespace
{

// Corners run counter-clockwise seen from +z, so index i is also corner i of the one face {0, 1,
// 2, 3}. Vertex 1 is the one at x = 1, which the blend cases depend on.
const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The helpers address elements by their place in the edit mesh's lists, which for a freshly
// entered mesh is the index given to edit(). A test builds a mesh with edit(), sets the selection
// or history, runs an operator by name and then reads the edit mesh or key back. Elements made
// later come after the original ones, so the indices in the expected values stay valid.
class MiscTools : public EditMeshOperatorTest
{
protected:
  Mesh *mesh() const { return static_cast<Mesh *>(obedit->data); }

  /* A key on the mesh with blocks "Basis" and "Key 1" filled from the stored vertices. */
  Key *add_key()
  {
    Key *key = QKE_key_create_for_id(&mesh()->id);
    // The key is attached to the mesh before any block exists. The blocks copy the stored mesh and
    // not the edit mesh, so coordinates changed after edit() do not show up in them.
    mesh()->key = key;
    for (const char *name : {"Basis", "Key 1"}) {
      QKE_key_fill_block(key, name);
    }
    return key;
  }
  // This is a separate function because a fatal assertion returns from the function it is in, and
  // that function has to return void. A failure here ends only this call, and add_key() carries on
  // with the next name.
  void QKE_key_fill_block(Key *key, const char *name)
  {
    KeyBlock *kb = QKE_key_append_block(key, name);
    ASSERT_NE(kb, nullptr);
    QKE_key_block_fill_from_mesh(mesh(), kb);
  }
  // Block 0 is "Basis" and block 1 is "Key 1". The data is read as three packed floats per
  // element, so element 2 starts at float 6. Neither index is checked here, so both must exist in
  // the key.
  static float *key_co(Key *key, int block, int element)
  {
    auto *kb = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, block));
    return static_cast<float *>(kb->data) + 3 * element;
  }
  // Callers use the result without a null check, so a and b must be the two ends of an existing
  // edge.
  EditMeshEdge *edge_of(int a, int b) const { return EM_edge_lookup(em(), vert(a), vert(b)); }
  // The order of the list is the order of selection, the last vertex being the most recent. Calls
  // add to what the history already holds, and only the vertices are flagged: their edges and
  // faces stay as they were.
  void history(std::initializer_list<int> verts) const
  {
    for (int i : verts) {
      vert(i)->select |= EM_SELECT;
      EM_selection_history_add(em(), vert(i), EDITVERT);
    }
  }
  // Indices come out in ascending list order whatever the order of selection, so a result can be
  // compared directly with a literal list.
  std::vector<int> selected_verts() const
  {
    std::vector<int> out;
    int i = 0;
    for (EditMeshVert *eve = vert(0); eve; eve = eve->next, i++) {
      if (eve->select & EM_SELECT) {
        out.push_back(i);
      }
    }
    return out;
  }
};

TEST_F(MiscTools, ShapePropagateReportsAMissingKeyAndStillFinishes)
{
  edit(square, {{0, 1, 2, 3}});
  EXPECT_EQ(run("MESH_OT_shape_propagate_to_all"), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(), "Object Has No Key");
  // A key without blocks gets past the first check and reaches the second one, which has its own
  // report.
  mesh()->key = QKE_key_create_for_id(&mesh()->id);
  EXPECT_EQ(run("MESH_OT_shape_propagate_to_all"), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(), "Object Has No Blendshapes");
}

TEST_F(MiscTools, ShapePropagateSkipsVerticesWithoutAnElement)
{
  edit(square, {{0, 1, 2, 3}});
  Key *key = add_key();
  auto *short_block = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, 1));
  // Only the count is lowered: the data still holds four elements. Elements 2 and 3 can therefore
  // still be read below, to show that nothing was written past the count.
  short_block->totelem = 2;
  const float far[3] = {5, 5, 5};
  // A vertex made in edit mode has no counterpart in the stored mesh, which its key index of -1
  // records. It is selected along with the rest, so the operator meets it and must not use that
  // index as an offset.
  EditMeshVert *made = EM_vert_create(em(), far, nullptr);
  EXPECT_EQ(made->key_index, -1);
  EM_flag_set_all(em(), EM_SELECT);
  for (EditMeshVert *eve = vert(0); eve != made; eve = eve->next) {
    eve->co[2] = 2.0f;
  }
  EXPECT_EQ(run("MESH_OT_shape_propagate_to_all"), OPERATOR_FINISHED);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(key_co(key, 0, i)[2], 2.0f) << i;
    // Element 1 is within the shortened count of 2 and takes the new height 2.0, while element 2
    // keeps the 0.0 it was filled with. The full "Basis" block takes all four.
    EXPECT_EQ(key_co(key, 1, i)[2], i < 2 ? 2.0f : 0.0f) << "past the block's elements: " << i;
  }
}

TEST_F(MiscTools, BlendFromShapeAddsOrMixesTheBlockCoordinates)
{
  struct Case {
    bool add;
    float blend;
    float expected_x; /* of vertex 1 at x 1, whose key element is at x 3 */
  };
  // Adding puts the whole key coordinate times the factor on top: 1 + 3 * 1 = 4. Mixing moves
  // towards it: 1 + (3 - 1) * 0.5 = 2, and a factor of 1 lands on the key's own 3.
  const Case cases[] = {{true, 1.0f, 4.0f}, {false, 0.5f, 2.0f}, {false, 1.0f, 3.0f}};
  for (const Case &c : cases) {
    edit(square, {{0, 1, 2, 3}});
    Key *key = add_key();
    key_co(key, 1, 1)[0] = 3.0f;
    obedit->shapenr = 1; /* "Basis" active: "Key 1" is offered at position 1 */
    select_verts({1});
    EXPECT_EQ(run("MESH_OT_blend_from_shape",
                  [&](PointerRNA *p) {
                    RNA_enum_set(p, "shape", 1);
                    RNA_boolean_set(p, "add", c.add);
                    RNA_float_set(p, "blend", c.blend);
                  }),
              OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(vert(1)->co[0], c.expected_x);
    EXPECT_FLOAT_EQ(vert(0)->co[0], 0.0f) << "unselected";
    // The operator has moved vertex 1, so the edit mesh is dropped and the next case starts again
    // from the stored square at x = 1.
    edit_mesh_free(obedit);
  }
}

TEST_F(MiscTools, BlendFromShapeWithoutAnyVertexIsCancelled)
{
  edit(square, {{0, 1, 2, 3}});
  select_verts({1});
  EXPECT_EQ(run("MESH_OT_blend_from_shape"), OPERATOR_CANCELLED) << "no key";
  // With a key in place and the selection cleared, the missing selection is the only reason left
  // to cancel.
  add_key();
  EM_flag_clear_all(em(), EM_SELECT);
  EXPECT_EQ(run("MESH_OT_blend_from_shape"), OPERATOR_CANCELLED) << "nothing selected";
}

TEST_F(MiscTools, VertexPathNeedsTwoVerticesInTheHistory)
{
  edit(square, {{0, 1, 2, 3}});
  EM_flag_clear_all(em(), EM_SELECT);
  // The history is not emptied between rounds, so the operator sees no vertex first and one vertex
  // second.
  for (std::initializer_list<int> h : {std::initializer_list<int>{}, {0}}) {
    history(h);
    EXPECT_EQ(run("MESH_OT_select_vertex_path"), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report(), "Path Selection requires that exactly two vertices be selected");
  }
  // The history now reads vertex 0, face 0, vertex 2. It holds two vertices, but the latest two
  // entries are a face and a vertex, and that is refused.
  EM_selection_history_add(em(), face(0), EDITFACE);
  history({2});
  EXPECT_EQ(run("MESH_OT_select_vertex_path"), OPERATOR_CANCELLED) << "a face is the older";
}

TEST_F(MiscTools, VertexPathAcrossIslandsSelectsNothingAndFinishes)
{
  // Two loose edges with no connection between them: vertex 0 can reach 1 but not 3, so only the
  // two ends stay selected.
  edit({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}}, {}, {{0, 1}, {2, 3}});
  EM_flag_clear_all(em(), EM_SELECT);
  history({0, 3});
  EXPECT_EQ(run("MESH_OT_select_vertex_path"), OPERATOR_FINISHED);
  EXPECT_EQ(selected_verts(), (std::vector<int>{0, 3}));
  EXPECT_FALSE(edge_of(0, 1)->select & EM_SELECT);
}

TEST_F(MiscTools, VertexPathByLengthTakesTheShortestRoute)
{
  /* S=0 reaches C=1 sooner than A=2, and first reaches B=3 through C (1 + 2.02), but the route
   * through A is shorter (1.1 + 0.85). E=4 hangs on B. */
  edit({{0, 0, 0}, {1, 0, 0}, {0, 1.1f, 0}, {0.3f, 1.9f, 0}, {0.3f, 2.9f, 0}}, {},
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 4}});
  EM_flag_clear_all(em(), EM_SELECT);
  history({0, 4});
  EXPECT_EQ(run("MESH_OT_select_vertex_path", [](PointerRNA *p) {
              RNA_enum_set_identifier(p, "type", "EDGE_LENGTH");
            }),
            OPERATOR_FINISHED);
  // The route through A is about 1.95 long at B, the one through C about 3.02. A search that
  // settled B's distance when first reaching it would give 1 in place of 2. E puts B inside the
  // path, so the correction has to happen before the end is reached.
  EXPECT_EQ(selected_verts(), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_TRUE(edge_of(2, 3)->select & EM_SELECT);
}

TEST_F(MiscTools, TopologicalVertexPathHasTheFewestEdges)
{
  /* A 4 x 4 vertex grid of unit quads; corner to corner takes six edges. */
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < 4; x++) {
      cos.push_back({float(x), float(y), 0});
      if (x < 3 && y < 3) {
        // For x = 1, y = 2 this gives 9, 10, 14, 13, counter-clockwise around the unit square.
        faces.push_back({y * 4 + x, y * 4 + x + 1, y * 4 + x + 5, y * 4 + x + 4});
      }
    }
  }
  edit(cos, faces);
  EM_flag_clear_all(em(), EM_SELECT);
  history({0, 15});
  EXPECT_EQ(run("MESH_OT_select_vertex_path",
                [](PointerRNA *p) { RNA_enum_set_identifier(p, "type", "TOPOLOGICAL"); }),
            OPERATOR_FINISHED);
  // Six edges in a row pass seven vertices. Several routes are equally short, so the test checks
  // the counts and not which vertices were taken.
  EXPECT_EQ(selected_verts().size(), 7u);
  EXPECT_EQ(EM_count_selected_edges(em()), 6);
}

TEST_F(MiscTools, RegionToLoopSelectsTheBoundaryInEdgeMode)
{
  edit({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
       {{0, 1, 4, 3}, {1, 2, 5, 4}});
  select_faces({0});
  EXPECT_EQ(run("MESH_OT_region_to_loop"), OPERATOR_FINISHED);
  EXPECT_EQ(em()->selectmode, SCE_SELECT_EDGE);
  EXPECT_EQ(scene->toolsettings->selectmode, SCE_SELECT_EDGE);
  // The edge 1-4 between the two quads counts as boundary because just one of its faces is
  // selected. With the three outer edges of face 0 that makes four.
  EXPECT_EQ(EM_count_selected_edges(em()), 4);
  EXPECT_FALSE(edge_of(2, 5)->select & EM_SELECT);

  EM_flag_clear_all(em(), EM_SELECT);
  EXPECT_EQ(run("MESH_OT_region_to_loop"), OPERATOR_CANCELLED) << "no selected face";
}

/* A square tube of 4 faces around, rings of 4 vertices at z = 0 .. segments. */
void tube(std::vector<std::array<float, 3>> &cos, std::vector<std::array<int, 4>> &faces,
          int segments)
{
  const float ring[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k <= segments; k++) {
    for (const auto &p : ring) {
      // Vertex i of ring k has index 4 * k + i, which the faces below and the edge lookups in the
      // test both rely on.
      cos.push_back({p[0], p[1], float(k)});
    }
  }
  for (int k = 0; k < segments; k++) {
    for (int i = 0; i < 4; i++) {
      const int j = (i + 1) % 4;
      // The remainder closes the ring: k = 1, i = 3 gives j = 0 and the face 7, 4, 8, 11. Faces of
      // segment k are numbered 4 * k to 4 * k + 3, and the two ends of the tube stay open.
      faces.push_back({4 * k + i, 4 * k + j, 4 * (k + 1) + j, 4 * (k + 1) + i});
    }
  }
}

TEST_F(MiscTools, LoopToRegionOnATubeTakesTheSmallerSide)
{
  struct Case {
    int segments, ring;
    std::vector<int> faces; /* selected afterwards */
  };
  const Case cases[] = {
      {3, 1, {0, 1, 2, 3}},           /* below the ring one segment, above two */
      {3, 2, {8, 9, 10, 11}},         /* two below, one above */
      /* Two and two: the second side, the one whose face comes later in the list. */
      {4, 2, {8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case &c : cases) {
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 4>> faces;
    tube(cos, faces, c.segments);
    scene->toolsettings->selectmode = SCE_SELECT_EDGE;
    edit(cos, faces);
    EM_flag_clear_all(em(), EM_SELECT);
    // For ring 1 these are the edges 4-5, 5-6, 6-7 and 7-4, a closed loop that parts the tube in
    // two.
    for (int i = 0; i < 4; i++) {
      EM_edge_select_flag_set(edge_of(4 * c.ring + i, 4 * c.ring + (i + 1) % 4), 1);
    }
    EXPECT_EQ(run("MESH_OT_loop_to_region"), OPERATOR_FINISHED);
    std::vector<int> selected;
    int i = 0;
    for (EditMeshFace *efa = face(0); efa; efa = efa->next, i++) {
      if (efa->select & EM_SELECT) {
        selected.push_back(i);
      }
    }
    EXPECT_EQ(selected, c.faces) << "ring " << c.ring;
    edit_mesh_free(obedit);
  }
}

TEST_F(MiscTools, UVAndColourPermutationsUndoEachOther)
{
  struct Case {
    const char *op, *prop, *value;
    const char *back; /* the value that undoes it, by the same operator */
  };
  const Case cases[] = {
      {"MESH_OT_uvs_rotate", "direction", "CW", "CCW"},
      {"MESH_OT_uvs_mirror", "axis", "X", "X"},
      {"MESH_OT_uvs_mirror", "axis", "Y", "Y"},
      {"MESH_OT_colors_rotate", "direction", "CCW", "CW"},
      {"MESH_OT_colors_mirror", "axis", "Y", "Y"},
  };
  /* A quad and a triangle. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, {{0, 1, 2, 3}, {1, 4, 2, 0}});
  EM_data_layer_add(em(), &em()->fdata, CDMTFace);
  EM_data_layer_add(em(), &em()->fdata, CDMCol);
  auto tface = [this](EditMeshFace *efa) {
    return static_cast<MTFace *>(CustomData_block_active_element(&em()->fdata, efa->data, CDMTFace));
  };
  auto mcol = [this](EditMeshFace *efa) {
    return static_cast<MCol *>(CustomData_block_active_element(&em()->fdata, efa->data, CDMCol));
  };
  for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
    // Every corner gets its own value, and the fourth slot is filled on the triangle as well, so a
    // permutation that reached into it would be noticed.
    for (int k = 0; k < 4; k++) {
      tface(efa)->uv[k][0] = float(k);
      tface(efa)->uv[k][1] = float(10 + k);
      mcol(efa)[k].r = (unsigned char)(k + 1);
    }
  }
  EM_flag_set_all(em(), EM_SELECT);
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.op, [&](PointerRNA *p) { RNA_enum_set_identifier(p, c.prop, c.value); }),
              OPERATOR_FINISHED);
    const bool colours = std::string(c.op).find("colors") != std::string::npos;
    // Without this check an operator that did nothing would pass the round trip.
    EXPECT_NE(colours ? mcol(face(0))[0].r : (unsigned char)tface(face(0))->uv[0][0],
              colours ? 1 : 0) << c.op << " " << c.value << " moves the first corner";
    EXPECT_EQ(run(c.op, [&](PointerRNA *p) { RNA_enum_set_identifier(p, c.prop, c.back); }),
              OPERATOR_FINISHED);
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      // Face 1 has no fourth vertex, so its round trip is compared on three corners only.
      for (int k = 0; k < (efa->v4 ? 4 : 3); k++) {
        EXPECT_EQ(tface(efa)->uv[k][0], float(k)) << c.op << " " << c.value;
        EXPECT_EQ(tface(efa)->uv[k][1], float(10 + k));
        EXPECT_EQ(mcol(efa)[k].r, k + 1);
      }
    }
  }
  /* CW on the triangle: uv0 <- uv1, uv1 <- uv2, uv2 <- old uv0. */
  EXPECT_EQ(run("MESH_OT_uvs_rotate"), OPERATOR_FINISHED);
  EXPECT_EQ(tface(face(1))->uv[0][0], 1.0f);
  EXPECT_EQ(tface(face(1))->uv[1][0], 2.0f);
  EXPECT_EQ(tface(face(1))->uv[2][0], 0.0f);
  // The triangle's unused fourth slot keeps the 3 written at the start, so the rotation went round
  // three corners and not four.
  EXPECT_EQ(tface(face(1))->uv[3][0], 3.0f);

  EM_flag_clear_all(em(), EM_SELECT);
  EXPECT_EQ(run("MESH_OT_uvs_rotate"), OPERATOR_CANCELLED) << "no face selected";
}

TEST_F(MiscTools, PermutationsNeedTheirLayer)
{
  struct Case {
    const char *op, *report;
  };
  const Case cases[] = {
      {"MESH_OT_uvs_rotate", "Mesh has no uv/image layers."},
      {"MESH_OT_uvs_mirror", "Mesh has no uv/image layers."},
      {"MESH_OT_colors_rotate", "Mesh has no color layers."},
      {"MESH_OT_colors_mirror", "Mesh has no color layers"},
  };
  edit(square, {{0, 1, 2, 3}});
  // With all faces selected, the missing layer is the only reason to cancel.
  EM_flag_set_all(em(), EM_SELECT);
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.op), OPERATOR_CANCELLED);
    // The texts are compared whole, down to the full stop at the end.
    EXPECT_EQ(last_report(), c.report);
  }
}

TEST_F(MiscTools, SelectAxisComparesWithTheLastSelectedVertex)
{
  struct Case {
    const char *mode;
    std::vector<int> selected;
  };
  // Vertex 2 is 0.00005 off the reference in x, well inside the limit of 0.001, so it counts as
  // aligned and is part of all three results. Vertex 3 is further along x and vertex 0 further
  // back, and each joins in one mode.
  const Case cases[] = {
      {"ALIGNED", {1, 2}},
      {"POSITIVE", {1, 2, 3}},
      {"NEGATIVE", {0, 1, 2}},
  };
  edit({{0, 0, 0}, {1, 0, 0}, {1.00005f, 1, 0}, {2, 0, 0}}, {}, {{0, 1}, {1, 2}, {2, 3}});
  scene->toolsettings->doublimit = 0.001f;
  for (const Case &c : cases) {
    EM_flag_clear_all(em(), EM_SELECT);
    // The flags and the history are separate, so both are emptied; otherwise an entry of the
    // previous case would stay in the list.
    QVI_list_free_links(&em()->selected);
    history({1});
    EXPECT_EQ(run("MESH_OT_select_axis",
                  [&](PointerRNA *p) {
                    RNA_enum_set_identifier(p, "mode", c.mode);
                    RNA_enum_set_identifier(p, "axis", "X_AXIS");
                  }),
              OPERATOR_FINISHED);
    EXPECT_EQ(selected_verts(), c.selected) << c.mode;
  }
  // The vertices of the last case are still flagged here, which shows that the reference comes
  // from the history and not from the flags.
  QVI_list_free_links(&em()->selected);
  EXPECT_EQ(run("MESH_OT_select_axis"), OPERATOR_CANCELLED) << "empty history";
}

} // namespace
