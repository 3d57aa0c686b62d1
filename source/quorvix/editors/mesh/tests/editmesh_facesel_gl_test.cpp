/* Face selection of a face-masked painted mesh through the 3D view's index back-buffer, drawn
 * into an off-screen buffer under the private X server and reached through a context: clicks
 * between faces, hidden faces, border selection and linked selection from the face under the
 * mouse. */

#include "ED_mesh.h"

#include "ED_view3d_select.h"
#include "editmesh_context_rig.h"
#include "editmesh_scene_fixture.h"
#include "paint_faces_fixture.h"
#include "view3d_gl_scene_fixture.h"

#include "QKE_paint.h"

#include "rect_types.h"

#include <cstring>
#include <string>

namespace
{

/* Seen from +z orthographically: face A over region pixels x 20..62, B over 65..85 and C over
 * 86..107 (B and C share their side at x 86), all over y 20..107. The object paints vertices
 * with face masking on. */
class FaceSelectGL : public View3DGLSceneTest
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;
  ContextRig rig;
  bContext *C = nullptr;

  // The provider callback gets no pointer to the test, so it reaches the running fixture through
  // this static. SetUp sets it before the rig starts and TearDown clears it after the rig ends, so
  // the callback always has a live object to read from.
  static inline FaceSelectGL *current = nullptr;

  // Returns 1 when it has filled the result and 0 for a member it doesn't know. Only the scene and
  // the active object are answered here; the view and region are handed to the rig directly in
  // SetUp.
  static int provide(const bContext *, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = current->scene;
    }
    else if (std::strcmp(member, "active_object") == 0) {
      result->ptr.data = current->ob;
    }
    else {
      return 0;
    }
    return 1;
  }

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be tested again here
    // before anything touches GL. TearDown makes the same test, which keeps `rig.end()` from
    // running without a matching `begin`.
    if (IsSkipped()) {
      return;
    }
    ED_mesh_hooks_install();
    QKE_geometry_init();
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    rv3d.persp = RV3D_ORTHO;
    v3d.drawtype = OB_SOLID;
    // The matrices must be in place before the first `world_at` call below, because that helper
    // projects through the region to find its scale.
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);

    // Each x gives a column of two vertices, 2i at y 20 and 2i + 1 at y 108. Columns 63 and 65
    // belong to different faces and leave a gap, while column 86 is used by both B and C, which
    // makes those two linked.
    const float xs[] = {20, 63, 65, 86, 108};
    std::vector<std::array<float, 3>> cos;
    for (float x : xs) {
      cos.push_back(world_at(x, 20));
      cos.push_back(world_at(x, 108));
    }
    /* A: 0 2 3 1; B: 4 6 7 5; C: 6 8 9 7. */
    ob = scene_mesh_object(scene, cos, {{0, 2, 3, 1}, {4, 6, 7, 5}, {6, 8, 9, 7}});
    ASSERT_NE(ob, nullptr);
    me = static_cast<Mesh *>(ob->data);
    ob->mode = OB_MODE_VERTEX_PAINT;
    me->editflag |= QKE_ME_EDIT_PAINT_MASK;
    ASSERT_TRUE(QKE_paint_face_mask_enabled(ob));
    scene->basact = QKE_scene_find_base(ob, scene);

    current = this;
    rig.begin(scene, &v3d, &region, &provide);
    C = rig.C;
    backbuf_draw();
  }

  void TearDown() override
  {
    if (!IsSkipped()) {
      rig.end();
      current = nullptr;
    }
    View3DGLSceneTest::TearDown();
  }

  /* The world point on z = 0 that projects onto region pixel (x, y). */
  std::array<float, 3> world_at(float x, float y)
  {
    // Projects the origin and the unit x point to get pixels per world unit, then inverts that. If
    // they landed on x 64 and 74, the scale would be 10 and pixel 20 would map to -4.4. One scale
    // serves both axes, which holds for this unrotated orthographic view but not for a perspective
    // one.
    const float o[3] = {0, 0, 0}, ux[3] = {1, 0, 0};
    float po[2], px[2];
    ED_view3d_project_float_noclip(&region, o, po);
    ED_view3d_project_float_noclip(&region, ux, px);
    const float s = px[0] - po[0];
    return {(x - po[0]) / s, (y - po[1]) / s, 0.0f};
  }
  void backbuf_draw()
  {
    v3d.flag |= V3D_FLAG_BACKBUF_DIRTY;
    load_view();
    ViewContext3D vc{};
    ED_view3d_context_fill(C, &vc);
    ED_view3d_backbuf_validate(&vc);
  }
  // One character per face: '.' for no flag, 's' selected, 'h' hidden, 'b' both. `selected()`
  // answers with 1 or 0 per face and reports the select bit of hidden faces too, so "b.." reads
  // back as "100".
  void set_faces(const std::string &state) { paint_faces_set(me, state); }
  std::string selected() const { return paint_faces_selected(me); }
};

TEST_F(FaceSelectGL, AClickBetweenFacesStillSelectsOneOfThem)
{
  // Pixel 64 lies two columns right of A, which ends at 62, and one left of B, which starts at 65.
  // The start value 99 is no valid face index, so an index left unwritten would fail the check
  // below.
  const short gap[2] = {64, 64};
  unsigned int index = 99;
  EXPECT_EQ(ED_facesel_face_pick(C, me, gap, &index, 0), 0) << "no face under the pixel";
  ASSERT_EQ(ED_facesel_face_pick(C, me, gap, &index, 1), 1);
  EXPECT_LE(index, 1u) << "A or B, beside the gap";

  // Selection and active face both start on C, away from the gap, so the pick has to move both to
  // pass.
  set_faces("..s");
  me->act_face = 2;
  ASSERT_EQ(ED_facesel_pick_select(C, ob, gap, 0), 1);
  EXPECT_EQ(selected(), index == 0 ? "100" : "010");
  EXPECT_EQ(me->act_face, int(index));
  EXPECT_NE(rig.wm.queue.first, nullptr) << "a selection notifier";

  const short outside[2] = {5, 5};
  EXPECT_EQ(ED_facesel_pick_select(C, ob, outside, 0), 0);
  EXPECT_EQ(selected(), index == 0 ? "100" : "010") << "a miss changes nothing";
}

TEST_F(FaceSelectGL, ExtendTogglesThePickedFace)
{
  const short on_c[2] = {96, 64};
  set_faces("s..");
  ASSERT_EQ(ED_facesel_pick_select(C, ob, on_c, 1), 1);
  EXPECT_EQ(selected(), "101");
  // The second click on the same pixel takes C out again, yet C stays the active face: the active
  // index follows the last pick, not the selection.
  ASSERT_EQ(ED_facesel_pick_select(C, ob, on_c, 1), 1);
  EXPECT_EQ(selected(), "100");
  EXPECT_EQ(me->act_face, 2);
}

TEST_F(FaceSelectGL, HiddenFacesAreNeverPickedButAClickClearsThem)
{
  const short on_a[2] = {40, 64}, on_b[2] = {75, 64};
  // A is hidden and selected. Clicking it must miss and leave both its bit and the active face
  // alone; the later click on B then drops that bit, giving "010".
  set_faces("b..");
  me->act_face = 2;
  EXPECT_EQ(ED_facesel_pick_select(C, ob, on_a, 0), 0);
  EXPECT_EQ(selected(), "100");
  EXPECT_EQ(me->act_face, 2);
  ASSERT_EQ(ED_facesel_pick_select(C, ob, on_b, 0), 1);
  EXPECT_EQ(selected(), "010") << "a pick without extend clears hidden faces too";
}

TEST_F(FaceSelectGL, BorderSelectionKeepsOrReplacesTheSelection)
{
  struct Case {
    const char *what;
    const char *state;
    rcti rect;
    int select, extend;
    const char *expected;
  };
  // Rectangles are given as x range, then y range. 90..104 stays inside C, while 70..104 starts
  // within B and so touches both faces.
  const rcti over_c = {90, 104, 40, 90}, over_b_and_c = {70, 104, 40, 90};
  // The reversed rectangle covers the same pixels as `over_b_and_c` and must give the same faces.
  // In "sb." A is cleared, hidden B keeps its bit and C is added, so "011", unlike a plain click,
  // which clears hidden faces as well. The zero-width case runs without extend, so "100" shows
  // that the old selection isn't cleared first.
  const Case cases[] = {
      {"extend keeps A", "s..", over_c, 1, 1, "101"},
      {"without extend only C stays", "ss.", over_c, 1, 0, "001"},
      {"rectangle given corner first", "...", {104, 70, 90, 40}, 1, 0, "011"},
      {"deselect clears only what it covers", "sss", over_b_and_c, 0, 0, "100"},
      {"a hidden face is never selected", ".h.", over_b_and_c, 1, 1, "001"},
      {"a hidden face keeps its bit without extend", "sb.", over_c, 1, 0, "011"},
      {"a rectangle of no width does nothing", "s..", {90, 90, 40, 90}, 1, 0, "100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_faces(c.state);
    ViewContext3D vc{};
    ED_view3d_context_fill(C, &vc);
    ED_facesel_border_select(&vc, &c.rect, c.select, c.extend);
    EXPECT_EQ(selected(), c.expected);
  }
}

TEST_F(FaceSelectGL, LinkedSelectionStartsFromTheFaceUnderTheMouse)
{
  const short on_a[2] = {40, 64}, on_c[2] = {96, 64}, outside[2] = {5, 5};
  struct Case {
    const char *what;
    const char *state;
    const short *mouse;
    int mode;
    int done;
    const char *expected;
  };
  // Mode 0 replaces the selection, mode 1 toggles the linked part and mode 2 grows what is
  // selected. With "s.s" toggled on C, the part B and C is partly selected and gets cleared, while
  // A is outside it and stays. Mode 2 doesn't need a face under the mouse, so it succeeds at a
  // point where mode 0 returns 0.
  const Case cases[] = {
      {"C takes B along", "s..", on_c, 0, 1, "011"},
      {"A stands alone", ".ss", on_a, 0, 1, "100"},
      {"toggle of a partly selected part deselects it", "s.s", on_c, 1, 1, "100"},
      {"toggle of an unselected part selects it", "s..", on_c, 1, 1, "111"},
      {"from nothing nothing happens", "s..", outside, 0, 0, "100"},
      {"mode 2 grows from the selection anywhere", "..s", outside, 2, 1, "011"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_faces(c.state);
    EXPECT_EQ(ED_facesel_linked_select(C, ob, c.mouse, c.mode), c.done);
    EXPECT_EQ(selected(), c.expected);
  }
}

} // namespace
