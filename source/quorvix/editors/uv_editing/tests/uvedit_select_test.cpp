/* The UV selection operators through the window manager's calls: picking with the sticky modes,
 * loops, linked islands, the gestures, select all, inverse and pinned, the sync-selection
 * refusals, and the "UV Editor" keymap. */
#include "uvedit_select_fixture.h"

#include "ED_object.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_transform.h"
#include "QKE_idprop.h"
#include "WM_gesture_api.h"
#include "WM_keymap_api.h"

#include "event_codes.h"
#include "idprop_types.h"

#include <vector>

namespace {

/* Two quads side by side: A = 0 1 4 3 and B = 1 2 5 4, UVs at a quarter of the positions. */
const std::vector<std::array<float, 3>> strip_cos = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                     {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
// Both faces end in a nonzero index, which matters because a 0 in the fourth place makes a
// triangle in these lists. Vertices 1 and 4 are shared, so each has one UV in A and one in B.
const std::vector<std::array<int, 4>> strip_faces = {{0, 1, 4, 3}, {1, 2, 5, 4}};

/* A grid of cols x rows unit quads, vertex y * (cols + 1) + x, faces row by row. */
std::vector<std::array<float, 3>> grid_cos(int cols, int rows)
{
  // The loops include their upper bound, because n quads in a row need n + 1 vertices: a 4 x 2
  // grid has 5 * 3 = 15.
  std::vector<std::array<float, 3>> cos;
  for (int y = 0; y <= rows; y++) {
    for (int x = 0; x <= cols; x++) {
      cos.push_back({float(x), float(y), 0.0f});
    }
  }
  return cos;
}
// The corners run round the quad from its lowest vertex. With 4 columns, the quad at (0, 1) is 5,
// 6, 11, 10. The last index is above 0, so a grid face is not mistaken for a triangle.
std::array<int, 4> grid_quad(int cols, int x, int y)
{
  const int v = y * (cols + 1) + x;
  return {v, v + 1, v + cols + 2, v + cols + 1};
}

// One pixel in UV units, as the fixture's region shows 0 to 1 across 256 pixels.
const float kPixel = 1.0f / 256.0f;

}  // namespace

// The pick lands on A's UV, and the sticky mode decides whether B's UV of the same mesh vertex is
// deselected with it. Shared location compares UV distances, while shared vertex ignores them.
TEST_F(UvSelectTest, ShiftClickOnASelectedUvDeselectsItAndItsStickyPartners)
{
  struct Case {
    const char *name;
    int sticky, vert;
    bool partner_stays;
  } cases[] = {
      {"disabled: only the picked UV", SI_STICKY_DISABLE, 1, true},
      {"shared location: the UV 0.04 pixels away too", SI_STICKY_LOC, 1, false},
      {"shared location: not the one 0.06 pixels away", SI_STICKY_LOC, 4, true},
      {"shared vertex: wherever it lies", SI_STICKY_VERTEX, 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit(strip_cos, strip_faces);
    uvs_from_positions(0.25f);
    /* B's UVs of vertices 1 and 4 lie just within and just beyond 0.05 pixels of A's. */
    tf(1)->uv[corner_of(1, 1)][0] += 0.04f * kPixel;
    // Both offsets are applied in every case. The vertex that a row picks decides whether the near
    // or the far one is tested.
    tf(1)->uv[corner_of(1, 4)][0] += 0.06f * kPixel;
    // Everything starts selected, since picking with extend toggles: it deselects only when the UV
    // under the mouse is already selected.
    tf(0)->flag = tf(1)->flag = UV_FACE_SEL_ALL;
    sima.sticky = char(c.sticky);
    /* Just inside A's corner, so A's UV wins the tie with B's. */
    const float u = vert(c.vert)->co[0] * 0.25f - 0.002f;
    // Vertex 1 lies on the lower edge of A and vertex 4 on the upper one, so the step into the
    // face goes up for the first and down for the second.
    const float v = vert(c.vert)->co[1] * 0.25f + (c.vert == 4 ? -0.002f : 0.002f);
    EXPECT_EQ(run("UV_OT_select", at(u, v, true)), OPERATOR_FINISHED | OPERATOR_PASS_THROUGH);
    EXPECT_FALSE(uv_selected(0, c.vert));
    EXPECT_EQ(uv_selected(1, c.vert), c.partner_stays);
    EXPECT_TRUE(uv_selected(0, 0)) << "the others stay selected";
    edit_mesh_free(obedit);
  }
}

// B's UV is moved far away from the mouse, so it can be selected only by belonging to the same
// mesh vertex. Shared location has to leave it alone.
TEST_F(UvSelectTest, SharedVertexPickSelectsEveryUvOfTheVertex)
{
  for (int sticky : {SI_STICKY_VERTEX, SI_STICKY_LOC}) {
    SCOPED_TRACE(sticky);
    edit(strip_cos, strip_faces);
    uvs_from_positions(0.25f);
    /* B's UV of vertex 1 far from A's. */
    tf(1)->uv[corner_of(1, 1)][0] = 0.9f;
    tf(1)->uv[corner_of(1, 1)][1] = 0.9f;
    // A UV that the pick doesn't touch is selected beforehand, to show that picking without extend
    // clears it.
    uv_select(0, 3);
    sima.sticky = char(sticky);
    run("UV_OT_select", at(0.248f, 0.002f));
    EXPECT_TRUE(uv_selected(0, 1));
    EXPECT_EQ(uv_selected(1, 1), sticky == SI_STICKY_VERTEX);
    EXPECT_FALSE(uv_selected(0, 3)) << "a pick without extend clears the rest";
    // The count is by mesh vertex, so it is 1 in both modes, whether one or two UVs of vertex 1
    // are selected.
    EXPECT_EQ(verts_with_selected_uv().size(), 1u);
    edit_mesh_free(obedit);
  }
}

// Here the location comes from a mouse position in the region and not from the property, so the
// conversion from pixels to UVs is covered too.
TEST_F(UvSelectTest, PickingThroughInvokeUsesTheRegionPosition)
{
  edit(strip_cos, strip_faces);
  uvs_from_positions(0.25f);
  // Pixel (127, 63) is one pixel inside the UV of vertex 5 at (0.5, 0.25), which only B uses.
  EXPECT_EQ(invoke_at("UV_OT_select", px(0.5f) - 1, px(0.25f) - 1),
            OPERATOR_FINISHED | OPERATOR_PASS_THROUGH);
  EXPECT_EQ(verts_with_selected_uv(), std::vector<int>{5});

  /* Face mode: the face whose centre is nearest, which becomes the active face. */
  scene->toolsettings->uv_selectmode = UV_SELECT_FACE;
  // This is pixel (36, 31). A's centre is at (32, 32) and B's at (96, 32), so A is nearest by a
  // wide margin.
  invoke_at("UV_OT_select", px(0.14f), px(0.12f));
  EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, UV_FACE_SEL_ALL);
  EXPECT_EQ(tf(1)->flag & UV_FACE_SEL_ALL, 0);
  EXPECT_EQ(em->act_face, face(0));

  /* Nothing shown: nothing to pick. */
  for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
    // Without sync selection, a face deselected in the mesh is not shown, so no UV remains that a
    // pick could find.
    efa->select = 0;
  }
  EXPECT_EQ(run("UV_OT_select", at(0.1f, 0.1f)), OPERATOR_CANCELLED);
}

// With sync selection on, the pick changes the mesh selection, so the result is read from vertices
// and faces and not from the UV bits.
TEST_F(UvSelectTest, SyncVertexPickSelectsTheMeshVertexAndFlushes)
{
  edit(strip_cos, strip_faces);
  uvs_from_positions(0.25f);
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  // Starting with everything selected means that the first pick has to deselect the other elements
  // as well as keep vertex 0.
  EM_flag_set_all(em, EM_SELECT);
  run("UV_OT_select", at(0.002f, 0.002f));
  EXPECT_TRUE(vert(0)->select & EM_SELECT);
  EXPECT_FALSE(vert(1)->select & EM_SELECT);
  EXPECT_FALSE(face(0)->select & EM_SELECT) << "the deselection reached the faces";
  /* Extending picks the rest of A: its face becomes selected by the flush. */
  for (int v : {1, 4, 3}) {
    const float co[2] = {vert(v)->co[0] * 0.25f, vert(v)->co[1] * 0.25f};
    // The offset keeps the mouse slightly off the exact UV. Where A and B meet, it makes no
    // difference which face is nearest, since their UVs lead to the same mesh vertex.
    run("UV_OT_select", at(co[0] + (v == 1 ? -0.002f : 0.002f), co[1], true));
  }
  EXPECT_TRUE(face(0)->select & EM_SELECT);
  // B has vertices 1 and 4 from A by now but still lacks 2 and 5, so the flush must not select it.
  EXPECT_FALSE(face(1)->select & EM_SELECT);
}

// Each case picks the same edge of a 4 x 2 grid, whose middle row is vertices 5 to 9, and changes
// the faces further along to see where the walk ends.
TEST_F(UvSelectTest, LoopsStopAtPolesAndAtFaceCountChanges)
{
  struct Case {
    const char *name;
    bool pole, short_top_row;
    std::vector<int> expected;
  } cases[] = {
      {"the whole middle row", false, false, {5, 6, 7, 8, 9}},
      {"a five-corner pole at 7", true, false, {5, 6}},
      {"edges with one face beyond 7", false, true, {5, 6, 7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<int, 4>> faces;
    for (int y = 0; y < 2; y++) {
      for (int x = 0; x < 4; x++) {
        // Leaving out the two right quads of the upper row gives the edges 7-8 and 8-9 a single
        // face. The edge before them has two, so the loop includes vertex 7 and ends there.
        if (c.short_top_row && y == 1 && x >= 2) {
          continue;
        }
        if (c.pole && x == 1 && y == 0) {
          /* Two triangles around 7: it has five corners. */
          faces.push_back({1, 2, 7, 0});
          // The diagonal from 1 to 7 replaces one quad corner at vertex 7 by two triangle corners;
          // with the three other quads that makes five. The 0 in the last place marks each face as
          // a triangle.
          faces.push_back({1, 7, 6, 0});
          continue;
        }
        faces.push_back(grid_quad(4, x, y));
      }
    }
    edit(grid_cos(4, 2), faces);
    uvs_from_positions(0.2f);
    // Vertex 0 is off the loop and is in none of the expected lists, so a pick that failed to
    // clear the old selection would be noticed.
    uv_select(0, 0);
    /* The middle of edge 5-6. */
    EXPECT_EQ(run("UV_OT_select_loop", at(0.1f, 0.2f)), OPERATOR_FINISHED | OPERATOR_PASS_THROUGH);
    // At this scale the picked edge runs from (0, 0.2) to (0.2, 0.2), and the mouse is at its
    // middle, so neither end is preferred.
    EXPECT_EQ(verts_with_selected_uv(), c.expected);
    edit_mesh_free(obedit);
  }
}

TEST_F(UvSelectTest, LinkedSelectionOfIslands)
{
  /* Island 1: the strip (faces 0, 1); island 2: a quad of its own (face 2). */
  std::vector<std::array<float, 3>> cos = strip_cos;
  // The strip has six vertices, so these become 6 to 9. The new quad shares none of them with the
  // strip, which makes it an island of its own.
  for (auto co : std::vector<std::array<float, 3>>{{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}}) {
    cos.push_back(co);
  }
  std::vector<std::array<int, 4>> faces = strip_faces;
  faces.push_back({6, 7, 8, 9});
  struct Case {
    const char *name, *op;
    bool extend;
    std::vector<bool> selected_before; /* one corner of each face */
    std::vector<bool> whole_after;     /* each face fully selected, else unselected */
  } cases[] = {
      {"pick island 2: only it", "UV_OT_select_linked_pick", false, {1, 0, 0}, {0, 0, 1}},
      {"extend on a partly selected island deselects it", "UV_OT_select_linked_pick", true,
       {1, 0, 1}, {0, 0, 1}},
      {"extend on an unselected island selects it", "UV_OT_select_linked_pick", true,
       {0, 0, 1}, {1, 1, 1}},
      {"no pick: islands of the selection", "UV_OT_select_linked", false, {0, 1, 0}, {1, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit(cos, faces);
    uvs_from_positions(0.2f);
    for (int f = 0; f < 3; f++) {
      tf(f)->flag = c.selected_before[size_t(f)] ? UV_CORNER_SEL(0) : 0;
      // Picks with extend fall on island 1 and must not touch island 2. It starts whole here
      // because the check at the end accepts a face only if it is fully selected or fully
      // unselected.
      if (c.whole_after[2] && c.extend && f == 2) {
        tf(f)->flag = UV_FACE_SEL_ALL;
      }
    }
    /* Picks fall on island 2 without extend, on island 1 with it. */
    const float u = c.extend ? 0.05f : 0.65f;
    // Only the pick takes a location; the other operator grows what is already selected. At this
    // scale, u = 0.65 is next to vertex 6 at 0.6, and u = 0.05 is next to vertex 0.
    const bool pick = std::strcmp(c.op, "UV_OT_select_linked_pick") == 0;
    EXPECT_EQ(run(c.op, pick ? at(u, 0.05f, c.extend) :
                               [&](PointerRNA *ptr) { RNA_boolean_set(ptr, "extend", c.extend); }),
              OPERATOR_FINISHED);
    for (int f = 0; f < 3; f++) {
      EXPECT_EQ(tf(f)->flag & UV_FACE_SEL_ALL, c.whole_after[size_t(f)] ? UV_FACE_SEL_ALL : 0)
          << "face " << f;
    }
    edit_mesh_free(obedit);
  }
}

// With sync selection on, the selection is that of the mesh, where these operators on UV bits have
// nothing to act on. They have to cancel with a message instead of quietly doing nothing.
TEST_F(UvSelectTest, SyncSelectionIsRefusedWhereTheUvBitsWouldBeUsed)
{
  edit(strip_cos, strip_faces);
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  struct Case {
    const char *op, *message;
  } cases[] = {
      {"UV_OT_select_linked", "Can't select linked when sync selection is enabled."},
      {"UV_OT_select_linked_pick", "Can't select linked when sync selection is enabled."},
      {"UV_OT_unlink_selection", "Can't unlink selection when sync selection is enabled."},
  };
  for (const Case &c : cases) {
    // No properties are passed, not even a location for the pick, as the refusal doesn't depend on
    // where the mouse is.
    EXPECT_EQ(run(c.op), OPERATOR_CANCELLED) << c.op;
    EXPECT_EQ(last_report, c.message);
  }
}

TEST_F(UvSelectTest, UnlinkKeepsOnlyFullySelectedFaces)
{
  /* A quad with three corners, a triangle with its three, a triangle with two. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
       {{0, 1, 2, 3}, {1, 4, 2, 0}, {4, 5, 2, 0}});
  // The same bits, corners 0 to 2, mean different things by face: on this quad corner 3 is missing
  // from 0x3c, while on the triangle below 0x1c is complete.
  tf(0)->flag = 0x1c;
  tf(1)->flag = 0x1c;
  tf(2)->flag = 0x0c;
  EXPECT_EQ(run("UV_OT_unlink_selection"), OPERATOR_FINISHED);
  // A partly selected face loses all of its bits, not just some of them, so afterwards each face
  // is either whole or empty.
  EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, 0);
  EXPECT_EQ(tf(1)->flag & UV_FACE_SEL_ALL, 0x1c);
  EXPECT_EQ(tf(2)->flag & UV_FACE_SEL_ALL, 0);
}

TEST_F(UvSelectTest, CircleSelectionReachesFacesThatAreNotShown)
{
  edit(strip_cos, strip_faces);
  uvs_from_positions(0.25f);
  face(1)->hide = 1;
  // B is both hidden and deselected in the mesh, so neither of the two conditions can be what lets
  // the circle reach it.
  face(1)->select = 0;
  // Centre and radius are in region pixels, so UV points go through px() first: u = 0.5 becomes
  // 128.
  auto circle = [](float u, float v, int radius, int mode) {
    return [=](PointerRNA *ptr) {
      RNA_int_set(ptr, "x", px(u));
      RNA_int_set(ptr, "y", px(v));
      RNA_int_set(ptr, "radius", radius);
      RNA_int_set(ptr, "gesture_mode", mode);
    };
  };
  EXPECT_EQ(run("UV_OT_circle_select", circle(0.5f, 0.0f, 4, GESTURE_MODAL_SELECT)),
            OPERATOR_FINISHED);
  EXPECT_TRUE(uv_selected(1, 2)) << "B is hidden, yet its UV is reached";
  // Vertex 2 is used by B alone, so finding it selected proves that the circle reached the hidden
  // face.
  EXPECT_EQ(verts_with_selected_uv(), std::vector<int>{2});

  /* Vertex 1's two UVs are 0.25 away: 64 pixels; a circle of 63 misses them, 65 reaches. */
  run("UV_OT_circle_select", circle(0.5f, 0.0f, 63, GESTURE_MODAL_SELECT));
  EXPECT_FALSE(uv_selected(0, 1));
  run("UV_OT_circle_select", circle(0.5f, 0.0f, 65, GESTURE_MODAL_SELECT));
  EXPECT_TRUE(uv_selected(0, 1) && uv_selected(1, 1));
  // The small circle at the same place covers only vertex 2, so vertex 1, selected by the larger
  // one, has to survive.
  run("UV_OT_circle_select", circle(0.5f, 0.0f, 4, GESTURE_MODAL_DESELECT));
  EXPECT_FALSE(uv_selected(1, 2));
  EXPECT_EQ(run("UV_OT_circle_select", circle(0.5f, 0.0f, 0, GESTURE_MODAL_DESELECT)),
            OPERATOR_FINISHED) << "a circle of no size changes nothing";
  EXPECT_TRUE(uv_selected(0, 1));
}

TEST_F(UvSelectTest, SelectAllInverseAndPinned)
{
  /* A quad, a triangle (mask 0x1c) and a quad that is not shown. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}},
       {{0, 1, 2, 3}, {1, 4, 2, 0}, {4, 5, 6, 2}});
  // Not being selected in the mesh keeps the third face out of view. Its one UV bit, 0x8, must
  // come through every step unchanged.
  face(2)->select = 0;
  auto action = [](int value) { return [=](PointerRNA *ptr) { RNA_enum_set(ptr, "action", value); }; };
  tf(0)->flag = UV_CORNER_SEL(0);
  tf(2)->flag = UV_CORNER_SEL(1);
  // The steps build on one another: each starts from the selection that the one before has left,
  // so their order is part of the test.
  struct Step {
    const char *name, *op;
    int action;
    int quad, tri, hidden;
  } steps[] = {
      {"invert flips every shown UV", "UV_OT_select_all", 3, 0x38, 0x1c, 0x8},
      {"toggle with a selection deselects", "UV_OT_select_all", 0, 0, 0, 0x8},
      {"toggle without one selects", "UV_OT_select_all", 0, 0x3c, 0x1c, 0x8},
      {"deselect", "UV_OT_select_all", 2, 0, 0, 0x8},
      {"inverse", "UV_OT_select_inverse", -1, 0x3c, 0x1c, 0x8},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    // An action of -1 stands for an operator that gets no properties. In the first step the quad
    // goes from 0x04 to 0x38, the other three of its bits in 0x3c, and the empty triangle to 0x1c.
    EXPECT_EQ(run(s.op, s.action >= 0 ? action(s.action) : std::function<void(PointerRNA *)>{}),
              OPERATOR_FINISHED);
    EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, s.quad);
    EXPECT_EQ(tf(1)->flag & UV_FACE_SEL_ALL, s.tri);
    EXPECT_EQ(tf(2)->flag & UV_FACE_SEL_ALL, s.hidden);
  }

  uv_clear();
  // One pin is on a shown face and one on the face out of view, so a selection by pins alone would
  // be caught by the second.
  tf(0)->unwrap = UV_CORNER_PIN(2);
  tf(2)->unwrap = UV_CORNER_PIN(0);
  EXPECT_EQ(run("UV_OT_select_pinned"), OPERATOR_FINISHED);
  EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, UV_CORNER_SEL(2));
  EXPECT_EQ(tf(2)->flag & UV_FACE_SEL_ALL, 0) << "not shown";

  /* Sync selection changes the mesh instead. */
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  EM_flag_clear_all(em, EM_SELECT);
  run("UV_OT_select_all", action(1));
  // The third face was out of reach for all the steps above. With sync selection on, selecting all
  // works on the whole mesh, so it is selected now.
  EXPECT_TRUE(face(2)->select & EM_SELECT);
  run("UV_OT_select_inverse");
  EXPECT_FALSE(vert(0)->select & EM_SELECT);
}

// In face mode the border tests the centres of the faces, in vertex mode the UVs themselves. The
// pinned option narrows the latter.
TEST_F(UvSelectTest, BorderSelection)
{
  auto border = [](int x0, int y0, int x1, int y1, bool pinned = false) {
    return [=](PointerRNA *ptr) {
      RNA_int_set(ptr, "xmin", x0);
      RNA_int_set(ptr, "ymin", y0);
      RNA_int_set(ptr, "xmax", x1);
      RNA_int_set(ptr, "ymax", y1);
      RNA_int_set(ptr, "gesture_mode", GESTURE_MODAL_SELECT);
      RNA_boolean_set(ptr, "pinned", pinned);
    };
  };
  edit(strip_cos, strip_faces);
  uvs_from_positions(0.25f);

  /* Face mode: A's centre is at pixel 32, 32. */
  scene->toolsettings->uv_selectmode = UV_SELECT_FACE;
  // The border holds the UV of vertex 0 at pixel (0, 0), but A's centre is at (32, 32). As no face
  // is hit, the operator cancels and leaves the selection empty.
  EXPECT_EQ(run("UV_OT_select_border", border(0, 0, 10, 10)), OPERATOR_CANCELLED)
      << "corners inside, no face centre";
  EXPECT_TRUE(verts_with_selected_uv().empty());
  struct Case {
    int sticky;
    bool partner; /* B's UVs at A's vertices 1 and 4 */
  } cases[] = {{SI_STICKY_DISABLE, false}, {SI_STICKY_LOC, true}, {SI_STICKY_VERTEX, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sticky);
    uv_clear();
    sima.sticky = char(c.sticky);
    // Only A's centre is inside, as B's is at (96, 32). B's UVs at vertices 1 and 4 lie exactly on
    // A's, so shared location gives the same result here as shared vertex.
    EXPECT_EQ(run("UV_OT_select_border", border(20, 20, 40, 40)), OPERATOR_FINISHED);
    EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, UV_FACE_SEL_ALL);
    EXPECT_EQ(uv_selected(1, 1) && uv_selected(1, 4), c.partner);
    EXPECT_FALSE(uv_selected(1, 2));
  }

  /* Vertex mode, corners inside; pinned only the pinned ones. */
  uv_clear();
  sima.sticky = SI_STICKY_DISABLE;
  scene->toolsettings->uv_selectmode = UV_SELECT_VERTEX;
  tf(1)->unwrap = UV_CORNER_PIN(corner_of(1, 1));
  // Four UVs are inside: those of vertex 1 at pixel (64, 0) and of vertex 4 at (64, 64), once for
  // each face. Only B's at vertex 1 is pinned.
  EXPECT_EQ(run("UV_OT_select_border", border(60, -5, 70, 70, true)), OPERATOR_FINISHED);
  EXPECT_EQ(verts_with_selected_uv(), std::vector<int>{1});
  EXPECT_FALSE(uv_selected(0, 1));
  run("UV_OT_select_border", border(70, 70, 60, -5));
  // B's UV at vertex 1 was selected by the border before, so it proves nothing here; the other
  // three are the ones checked.
  EXPECT_TRUE(uv_selected(0, 1) && uv_selected(0, 4) && uv_selected(1, 4))
      << "corners given in either order";
}

/* ---- Keymap ---- */

class UvKeymap : public testing::Test
{
protected:
  wmWindowManager wm{};
  wmKeyConfig *keyconf = nullptr;

  void SetUp() override
  {
    // RNA comes up before the operator types are registered and the key configuration is made, as
    // these build on it. TearDown goes the opposite way, with the items freed first and RNA shut
    // down last.
    RNA_init();
    ED_transform_hooks_install();
    ED_transform_operatortypes();
    keyconf = WM_keyconfig_create(&wm, "test");
  }
  void TearDown() override
  {
    WM_keyconfig_delete(&wm, keyconf);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
};

// Only the stored pointer is compared; the keymap itself is not built through the slot.
TEST_F(UvKeymap, StartUpSlotIsFilled)
{
  ED_uvedit_hooks_install();
  EXPECT_EQ(ED_editor_hooks.keymaps[ED_KM_UV], ED_uvedit_keymap_define);
}

// The keymap is walked once with a single item pointer: first against the table, then against a
// reference built by the shared helpers, and at the end there must be nothing left over.
TEST_F(UvKeymap, ItemsInOrderThenProportionalAndTransformItems)
{
  ED_uvedit_keymap_define(keyconf);
  // The name and the two zero ids have to match those used by the define function, otherwise this
  // would be a different, empty keymap and the first row would fail.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "UV Editor", 0, 0);
  EXPECT_EQ(km->poll, ED_poll_uvedit);
  EXPECT_EQ(km->spaceid, 0);
  EXPECT_EQ(km->regionid, 0);
  // The trailing underscores keep these modifier names apart from the key codes A, C and S, which
  // the table uses as well.
  constexpr int S_ = KM_SHIFT, C_ = KM_CTRL, A_ = KM_ALT;
  struct Row {
    const char *idname;
    int type, modifiers;
    const char *prop; /* boolean set on, or the menu's name */
  } rows[] = {
      {"UV_OT_select", SELECTMOUSE, 0, nullptr},
      {"UV_OT_select", SELECTMOUSE, S_, "extend"},
      {"UV_OT_select_loop", SELECTMOUSE, A_, nullptr},
      {"UV_OT_select_loop", SELECTMOUSE, S_ | A_, "extend"},
      {"UV_OT_select_border", B, 0, nullptr},
      {"UV_OT_select_border", B, S_, "pinned"},
      {"UV_OT_circle_select", C, 0, nullptr},
      {"UV_OT_select_linked", L, C_, nullptr},
      {"UV_OT_select_linked_pick", L, 0, nullptr},
      {"UV_OT_select_linked", L, S_ | C_, "extend"},
      {"UV_OT_select_linked_pick", L, S_, "extend"},
      {"UV_OT_unlink_selection", L, A_, nullptr},
      {"UV_OT_select_all", A, 0, nullptr},
      {"UV_OT_select_inverse", I, C_, nullptr},
      {"UV_OT_select_pinned", P, S_, nullptr},
      {"WM_OT_call_menu", W, 0, "IMAGE_MT_uvs_weldalign"},
      {"UV_OT_stitch", V, 0, nullptr},
      {"UV_OT_pin", P, 0, nullptr},
      {"UV_OT_pin", P, A_, "clear"},
      {"UV_OT_unwrap", E, 0, nullptr},
      {"UV_OT_minimize_stretch", V, C_, nullptr},
      {"UV_OT_pack_islands", P, C_, nullptr},
      {"UV_OT_average_islands_scale", A, C_, nullptr},
      {"UV_OT_hide", H, 0, nullptr},
      {"UV_OT_hide", H, S_, "unselected"},
      {"UV_OT_reveal", H, A_, nullptr},
      {"UV_OT_cursor_set", ACTIONMOUSE, 0, nullptr},
      {"UV_OT_tile_set", ACTIONMOUSE, S_, nullptr},
      {"WM_OT_call_menu", S, S_, "IMAGE_MT_uvs_snap"},
  };
  auto *kmi = static_cast<wmKeyMapItem *>(km->items.first);
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.idname) + " " + std::to_string(r.type));
    // The keymap can be shorter than the table, so this stops the test before the item is read.
    ASSERT_NE(kmi, nullptr);
    EXPECT_STREQ(kmi->idname, r.idname);
    EXPECT_EQ(kmi->type, r.type);
    EXPECT_EQ(kmi->val, WM_EVENT_PRESS);
    // Each modifier is compared by whether it is set at all, and the unset ones are checked too,
    // so an item with one modifier too many fails as well.
    EXPECT_EQ(kmi->shift != 0, (r.modifiers & S_) != 0);
    EXPECT_EQ(kmi->ctrl != 0, (r.modifiers & C_) != 0);
    EXPECT_EQ(kmi->alt != 0, (r.modifiers & A_) != 0);
    if (r.prop && std::strcmp(r.idname, "WM_OT_call_menu") == 0) {
      IDProperty *name = IDP_group_find_by_name(kmi->properties, "name");
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(static_cast<const char *>(name->data.pointer), r.prop);
    } else if (r.prop) {
      // An item without properties has a null group. It is turned into a null result here, so the
      // assertion below reports it and the lookup is not called on nothing.
      IDProperty *prop = kmi->properties ? IDP_group_find_by_name(kmi->properties, r.prop) :
                                           nullptr;
      ASSERT_NE(prop, nullptr);
      EXPECT_EQ(prop->data.val, 1);
    }
    kmi = kmi->next;
  }

  /* The rest: proportional editing at level 1, then the image editor's transform keys. */
  wmKeyMap *ref = WM_keymap_ensure(keyconf, "Reference", 0, 0);
  // The reference is filled by the same two calls, in the same order, that the UV keymap is
  // expected to end with. A change to those shared items therefore needs no change here.
  ED_keymap_proportional_editing_items(keyconf, ref, 1);
  ED_transform_keymap_items_for_space(keyconf, ref, SPACE_IMAGE);
  // With an empty reference, the loop below would compare nothing and pass, so the number of its
  // items is checked first.
  EXPECT_GT(QVI_list_count(&ref->items), 2);
  // The item pointer is not reset: it stands just behind the last row of the table, where the
  // shared items have to begin.
  for (auto *r = static_cast<wmKeyMapItem *>(ref->items.first); r; r = r->next) {
    ASSERT_NE(kmi, nullptr);
    EXPECT_STREQ(kmi->idname, r->idname);
    EXPECT_TRUE(WM_keymap_item_same_binding(kmi, r)) << r->idname;
    kmi = kmi->next;
  }
  // A null pointer means that both lists ended together; anything else is an item added after the
  // transform keys.
  EXPECT_EQ(kmi, nullptr);
}
