/* GL pick selection and click selection under a real GL context: objects are drawn by a
 * stand-in drawer as single points at their origins (the per-object drawing has its own
 * tests), so which object a pick sees depends only on where the origins project. */
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_intern.h"
#include "view3d_object_flags.h"

#include "gpu_test_context.h"

#include "GPU_extensions.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_scene.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "RNA_access.h"

#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "UI_resources.h"

#include "armature_types.h"
#include "bone_types.h"
#include "dupli_types.h"
#include "group_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* What the stand-in drawer saw. */
struct PickDraw {
  Object *object;
  int flag;
  // The view's x-ray state at the time of the call, not the object's own x-ray flag.
  short xray;
  unsigned int name;
};
// A global because point_draw is installed as a plain function pointer and has nowhere else to
// keep records. SetUp clears it, and within a test the draws of successive picks add up.
std::vector<PickDraw> g_drawn;

// Draws an object as one point, so a pick hits it exactly when its origin falls in the picked
// square. The call is recorded before the x-ray branch, so an object that is only queued counts as
// drawn too.
void point_draw(Scene *, ARegion *, View3D *v3d, Base *base, int flag)
{
  GLint name_depth = 0;
  glGetIntegerv(GL_NAME_STACK_DEPTH, &name_depth);
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  g_drawn.push_back({base->object, flag, v3d->xray, unsigned(base->selcol)});
  /* An armature in pose mode names its first bone as the bone drawing does. */
  if (base->object->type == OB_ARMATURE && (base->object->mode & 0x40)) {
    // Replaces the current name for the point that follows: the base's code stays in the low 16
    // bits and bone number 1 goes above it, so base 1 is recorded as 0x10001.
    glLoadName(GLuint(base->selcol) | (1u << 16));
  }
  if (!v3d->xray && (base->object->dtx & OB_DRAWXRAY)) {
    // While the view's x-ray state is off, an x-ray object is queued and leaves no point, hence no
    // hit, in this call.
    ED_view3d_after_add(v3d, base, VIEW_AFTER_XRAY, flag);
    return;
  }
  glBegin(GL_POINTS);
  // Row 3 of the object matrix is its translation.
  glVertex3fv(base->object->obmat[3]);
  glEnd();
}

class SelectGLTest : public GPUContextTest
{
protected:
  static constexpr int kSize = 200;
  GPUOffScreen *ofs = nullptr;
  // The context hooks and draw slots are global. SetUp copies them before registering the view
  // type and installing point_draw, and TearDown puts the copies back for later tests.
  CTX_ServiceHooks saved_ctx = {};
  View3DDrawSlots saved_slots = {};
  bContext *C = nullptr;
  Scene *scene = nullptr;
  View3D *v3d = nullptr;
  ARegion *region = nullptr;
  RegionView3D *rv3d = nullptr;
  ScrArea area{};
  // Owned here, while the bases belong to the scene's list. Tests that free the bases between
  // cases leave their objects here until TearDown.
  std::vector<Object *> objects;
  ViewContext3D vc{};

  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip in the base SetUp returns from that function only, so without this check the GL calls
    // below would still run. TearDown checks too, because nothing it frees was made then.
    if (IsSkipped()) {
      return;
    }
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    glViewport(0, 0, kSize, kSize);
    saved_ctx = CTX_hooks;
    saved_slots = view3d_draw_slots;
    UI_theme_default_init();
    UI_theme_set(SPACE_VIEW3D, RGN_TYPE_WINDOW);

    ED_spacetype_view3d();
    C = CTX_create();
    scene = MEM_calloc_struct<Scene>("test scene");
    scene->lay = 1;
    CTX_set_scene(C, scene);
    SpaceType *st = QKE_spacetype_find_by_id(SPACE_VIEW3D);
    v3d = reinterpret_cast<View3D *>(st->create(C));
    v3d->lay = 1;
    v3d->drawtype = OB_SOLID;
    // The last region carries the RegionView3D that the tests project and pick through.
    region = static_cast<ARegion *>(v3d->regionbase.last);
    rv3d = static_cast<RegionView3D *>(region->regiondata);
    region->winx = region->winy = kSize;
    region->winrct = {0, kSize - 1, 0, kSize - 1};
    /* Looking straight down, orthographic: a higher z is nearer. */
    rv3d->persp = RV3D_ORTHO;
    rv3d->view = 0;
    rv3d->dist = 10.0f;
    rv3d->viewquat[0] = 1.0f;
    rv3d->viewquat[1] = rv3d->viewquat[2] = rv3d->viewquat[3] = 0.0f;
    area.spacetype = SPACE_VIEW3D;
    area.type = st;
    area.spacedata.first = area.spacedata.last = v3d;
    CTX_set_area(C, &area);
    CTX_set_region(C, region);
    // Must follow the size and view settings above and come before the first add_object, which
    // places objects by projecting through these matrices.
    view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);

    g_drawn.clear();
    view3d_draw_slots.object_draw = point_draw;
    // The last click position is global and would carry over between tests. At -100 it is more
    // than 2 pixels from every click made here, so a test's first pick never counts as a repeated
    // one.
    view3d_pick_last_mouse[0] = view3d_pick_last_mouse[1] = -100;
    fill_context();
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    QVI_list_free_links(&v3d->afterdraw);
    // The freeing function takes a list, so the view is wrapped in a temporary one; it goes before
    // the space types, one of which created it.
    ListBase list = {};
    QVI_list_push_back(&list, v3d);
    QKE_spacedata_free_list(&list);
    QVI_list_free_links(&scene->base);
    for (Object *ob : objects) {
      MEM_free_block(ob);
    }
    MEM_free_block(scene);
    CTX_free(C);
    QKE_spacetypes_free();
    QVI_list_free_links(&QKE_userdef.themes);
    view3d_draw_slots = saved_slots;
    CTX_hooks = saved_ctx;
    GPU_offscreen_unbind(ofs);
    GPU_offscreen_free(ofs);
  }

  // Clears the whole context first, so the edit object and edit mesh are null and the tests work
  // on objects.
  void fill_context()
  {
    vc = {};
    vc.scene = scene;
    vc.region = region;
    vc.view3d = v3d;
    vc.region_view = rv3d;
  }

  /* An object whose origin projects to region pixel (x, y), at height z. */
  Base *add_object(int x, int y, float z = 0.0f, int base_flag = 0)
  {
    Object *ob = MEM_calloc_struct<Object>("test object");
    ob->type = OB_EMPTY;
    ob->dt = OB_SOLID;
    for (int i = 0; i < 4; i++) {
      ob->obmat[i][i] = 1.0f;
    }
    // The scale is measured rather than computed: two points one unit apart are projected, and in
    // an orthographic view of a square region their pixel distance holds everywhere and on both
    // axes. If the centre fell on 100 and the unit point on 110, x 150 would give (150.5 - 100) /
    // 10 = 5.05. The added half aims at the middle of the pixel, so rounding cannot move the
    // origin to a neighbour.
    const float centre[3] = {0.0f, 0.0f, 0.0f}, unit_x[3] = {1.0f, 0.0f, 0.0f};
    float c[2], u[2];
    ED_view3d_project_float_noclip(region, centre, c);
    ED_view3d_project_float_noclip(region, unit_x, u);
    const float pixels_per_unit = u[0] - c[0];
    ob->obmat[3][0] = (float(x) + 0.5f - c[0]) / pixels_per_unit;
    ob->obmat[3][1] = (float(y) + 0.5f - c[1]) / pixels_per_unit;
    // Looking straight down without perspective, the height changes the depth and not the pixel.
    ob->obmat[3][2] = z;
    objects.push_back(ob);
    Base *base = MEM_calloc_struct<Base>("test base");
    base->object = ob;
    base->lay = 1;
    base->flag = base_flag;
    // Base and object each hold the selection bit, and tests check that they agree, so both start
    // equal.
    ob->flag = short(base_flag);
    QVI_list_push_back(&scene->base, base);
    return base;
  }

  /* Names hit by a click at (x, y). */
  std::vector<unsigned int> click_names(int x, int y)
  {
    // Room for 100 records of four values.
    std::vector<unsigned int> buffer(400);
    // A single pixel; the pick itself widens it to its own square.
    const rcti rect = {x, x, y, y};
    const short hits = ED_view3d_opengl_select(&vc, buffer.data(), unsigned(buffer.size()), &rect);
    std::vector<unsigned int> names;
    // A negative count, which means overflow, skips the loop and gives an empty list.
    for (int i = 0; i < hits; i++) {
      // A record is name count, nearest depth, farthest depth, name. With one name per record the
      // stride is 4 and the name is at offset 3.
      names.push_back(buffer[size_t(4 * i + 3)]);
    }
    return names;
  }

  // The last argument, 0, turns off the listing of several candidates, which
  // EnumerateTakesALoneObjectAndListsSeveral covers.
  int pick(int x, int y, int extend = 0, int center = 0)
  {
    const short mouse[2] = {short(x), short(y)};
    return view3d_object_pick(C, mouse, extend, center, 0);
  }
  bool selected(const Base *base) const { return base->flag & BA_SELECT; }
  // The type and mode bit 0x40 make point_draw use a bone name. No pose or armature data is
  // attached; a test that needs them sets them itself.
  Base *add_pose_armature(int x, int y, int base_flag = 0)
  {
    Base *base = add_object(x, y, 0.0f, base_flag);
    base->object->type = OB_ARMATURE;
    base->object->mode = 0x40;
    return base;
  }
  /* The world point whose projection is region pixel (x, y) at height 0. */
  std::array<float, 3> world_at(int x, int y)
  {
    // Reuses add_object's placement, then takes the probe's base out again so that it is neither
    // numbered nor picked. The probe's object stays in objects and is freed in TearDown.
    Base *probe = add_object(x, y);
    const std::array<float, 3> p = {probe->object->obmat[3][0], probe->object->obmat[3][1], 0.0f};
    QVI_list_unlink(&scene->base, probe);
    MEM_free_block(probe);
    return p;
  }
};

struct PickHitsCase {
  const char *what;
  std::vector<std::array<int, 2>> objects; /* x offset from the click, 1 for a pose armature */
  std::vector<unsigned int> names;         /* the chosen pass's names in drawing order */
};

// The sizes are reaches to each side: offset 7 is beyond 5 but within 9, and 12 is beyond 9 but
// within 14. Without bones the smallest square with a hit is used. A bone outranks that: with an
// object at 0 and an armature at 12, the 5-pixel square has a hit, yet the 14-pixel result is
// returned. With an armature at 7 and an object at 12 the 9-pixel square is enough, so name 3 is
// absent.
TEST_F(SelectGLTest, PickHitsPreferTheSmallestSquareThatHitABone)
{
  constexpr unsigned int BONE = 1u << 16;
  for (const PickHitsCase &c : {
           PickHitsCase{"the 5-pixel square when it hit", {{0, 0}, {7, 0}}, {1}},
           PickHitsCase{"else the 9-pixel square", {{7, 0}, {12, 0}}, {1}},
           PickHitsCase{"else the 14-pixel square", {{12, 0}}, {1}},
           PickHitsCase{"a bone in the 5-pixel square wins", {{0, 1}, {7, 0}}, {1 | BONE}},
           PickHitsCase{"a bone in the 14-pixel square wins", {{0, 0}, {12, 1}}, {1, 2 | BONE}},
           PickHitsCase{"a bone in the 9-pixel square wins", {{0, 0}, {7, 1}, {12, 0}},
                        {1, 2 | BONE}},
           PickHitsCase{"nothing in the largest square", {{20, 0}}, {}},
       }) {
    // Starts the case with an empty scene, so the names count from 1 again.
    QVI_list_free_links(&scene->base);
    for (const auto &o : c.objects) {
      if (o[1]) {
        add_pose_armature(100 + o[0], 100);
      }
      else {
        add_object(100 + o[0], 100);
      }
    }
    // view3d_pick_hits is not told the buffer's size, so the buffer must be at least as large as
    // that function takes for granted.
    std::vector<unsigned int> buffer(40000);
    const short mouse[2] = {100, 100};
    const int hits = view3d_pick_hits(&vc, buffer.data(), mouse);
    std::vector<unsigned int> names;
    for (int i = 0; i < hits; i++) {
      names.push_back(buffer[size_t(4 * i + 3)]);
    }
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// 24 pixels across means 12 to each side: offset 10 hits and 15 misses. The corner at (10, 10) is
// about 14 pixels away and still hits, so the area is a square and not a circle.
TEST_F(SelectGLTest, AClickPickTestsTheSquareOf24PixelsAroundIt)
{
  struct Case {
    int dx, dy;
    bool hit;
  };
  for (const Case &c : {Case{0, 0, true}, Case{10, 0, true}, Case{0, -10, true},
                        Case{10, 10, true}, Case{15, 0, false}, Case{0, 15, false},
                        Case{-15, -15, false}}) {
    QVI_list_free_links(&scene->base);
    add_object(100 + c.dx, 100 + c.dy);
    EXPECT_EQ(click_names(100, 100).size(), c.hit ? size_t(1) : size_t(0))
        << "origin " << c.dx << ", " << c.dy << " pixels from the click";
  }
}

TEST_F(SelectGLTest, UnselectableObjectsKeepNameZeroAndTheOthersStayDense)
{
  // All four share one pixel, so only the restrict flag and the layer decide which are hit.
  Base *a = add_object(100, 100);
  Base *hidden = add_object(100, 100);
  Base *off_layer = add_object(100, 100);
  Base *b = add_object(100, 100);
  hidden->object->restrictflag = 0x2;
  // Old codes on both excluded bases show the difference: the unselectable one is reset to 0,
  // while the one off the layers keeps its 55. Neither uses up a number, so b gets 2.
  hidden->selcol = 77;
  off_layer->lay = 2;
  off_layer->selcol = 55;
  const std::vector<unsigned int> names = click_names(100, 100);
  EXPECT_EQ(a->selcol, 1);
  EXPECT_EQ(hidden->selcol, 0);
  EXPECT_EQ(off_layer->selcol, 55) << "a base off the view's layers is not numbered";
  EXPECT_EQ(b->selcol, 2);
  EXPECT_EQ(names, (std::vector<unsigned int>{1, 2}));
  ASSERT_EQ(g_drawn.size(), size_t(2)) << "unselectable and hidden-layer objects are not drawn";
  for (const PickDraw &d : g_drawn) {
    EXPECT_EQ(d.flag, OBDRAW_PICK | OBDRAW_FIXED_COLOUR);
  }
  EXPECT_FALSE(QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT) << "cleared after the pick";
}

TEST_F(SelectGLTest, AnXrayObjectIsPickedInTheSamePass)
{
  Base *xray = add_object(100, 100);
  xray->object->dtx = OB_DRAWXRAY;
  // The hit proves that the pick turned the view's x-ray state on before drawing: otherwise
  // point_draw would have queued the object and left no name.
  EXPECT_EQ(click_names(100, 100), (std::vector<unsigned int>{1}));
  ASSERT_EQ(g_drawn.size(), size_t(1));
  EXPECT_EQ(g_drawn[0].xray, 1);
  EXPECT_EQ(v3d->xray, 0) << "the view's x-ray state is restored";
  EXPECT_EQ(QVI_list_count(&v3d->afterdraw), 0) << "nothing is left for a later pass";
}

TEST_F(SelectGLTest, AnOverflowingBufferPrintsAndGivesANegativeCount)
{
  for (int i = 0; i < 5; i++) {
    add_object(100, 100);
  }
  // Eight values hold two records; the five objects need 20.
  std::vector<unsigned int> buffer(8);
  const rcti rect = {100, 100, 100, 100};
  testing::internal::CaptureStdout();
  const short hits = ED_view3d_opengl_select(&vc, buffer.data(), unsigned(buffer.size()), &rect);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(hits, 0);
  EXPECT_EQ(out, "Too many objects in select buffer\n");
}

TEST_F(SelectGLTest, AClickWhosePicksOverflowSelectsNothing)
{
  /* Each pick record takes four of the 10000 unsigned ints. */
  for (int i = 0; i < 2600; i++) {
    // 2600 records need 10400 values, 400 more than fit.
    add_object(100, 100);
  }
  // It lies 60 pixels off the click on both axes, beyond the largest pick square, and shows that
  // neither the active object nor the selection changes.
  Base *active = add_object(40, 40, 0.0f, BA_SELECT);
  scene->basact = active;
  testing::internal::CaptureStdout();
  EXPECT_EQ(pick(100, 100), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind from position 0 tests only how the output starts, because one click can pick through
  // several squares and print the message again.
  EXPECT_EQ(out.rfind("Too many objects in select buffer\n", 0), 0u) << out;
  EXPECT_EQ(scene->basact, active);
  EXPECT_TRUE(selected(active));
  for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
    EXPECT_EQ(b->flag & BA_SELECT, b == active ? BA_SELECT : 0);
  }
}

TEST_F(SelectGLTest, ThePickRestoresTheFullProjection)
{
  add_object(100, 100);
  float winmat[4][4], persmat[4][4];
  // The copies are taken before the pick, which narrows the region's own projection to the picked
  // square.
  std::memcpy(winmat, rv3d->winmat, sizeof(winmat));
  std::memcpy(persmat, rv3d->persmat, sizeof(persmat));
  click_names(100, 100);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      // Compared with a tolerance to leave room for float rounding.
      EXPECT_NEAR(rv3d->winmat[i][j], winmat[i][j], 1e-5f);
      EXPECT_NEAR(rv3d->persmat[i][j], persmat[i][j], 1e-5f);
    }
  }
  EXPECT_EQ(v3d->zbuf, 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

/* ---- Click selection ---- */

TEST_F(SelectGLTest, SolidObjectsGiveTheNearerFirstThenCycleOnARepeatedClick)
{
  // The far object comes first in the scene, so getting near first must come from depth and not
  // from list order.
  Base *far = add_object(100, 100, 0.0f);
  Base *near = add_object(100, 100, 2.0f);
  EXPECT_EQ(pick(100, 100), 1);
  EXPECT_TRUE(selected(near));
  EXPECT_FALSE(selected(far));
  EXPECT_EQ(scene->basact, near);

  // The mouse moved 2 and 1 pixels, which still counts as the same place, so the pick goes on from
  // the active object.
  EXPECT_EQ(pick(102, 101), 1) << "within 2 pixels: the next object after the active one";
  EXPECT_EQ(scene->basact, far);
  EXPECT_TRUE(selected(far));
  EXPECT_FALSE(selected(near));

  // The distance is taken from the previous click at (102, 101), not from the first one: 105 - 102
  // = 3 ends the cycle.
  EXPECT_EQ(pick(105, 101), 1) << "3 pixels away: the nearest again";
  EXPECT_EQ(scene->basact, near);
  EXPECT_FALSE(selected(far));
}

TEST_F(SelectGLTest, WireframeDrawingAlwaysCycles)
{
  v3d->drawtype = 2;
  Base *far = add_object(100, 100, 0.0f);
  Base *near = add_object(100, 100, 2.0f);
  EXPECT_EQ(pick(100, 100), 1);
  EXPECT_EQ(scene->basact, far) << "the first object in scene order, not the nearest";
  // The miss leaves far active, so the next click goes on to near, although the mouse has been
  // elsewhere in between.
  EXPECT_EQ(pick(140, 140), 0) << "a click on nothing";
  EXPECT_EQ(pick(100, 100), 1);
  EXPECT_EQ(scene->basact, near);
  // near is last in the scene, so the cycle wraps round to the first object.
  EXPECT_EQ(pick(100, 100), 1);
  EXPECT_EQ(scene->basact, far);
}

TEST_F(SelectGLTest, ExtendDeselectsTheActiveAndOnlyActivatesAnotherSelected)
{
  Base *a = add_object(60, 60, 0.0f, BA_SELECT);
  Base *b = add_object(140, 140, 0.0f, BA_SELECT);
  Base *c = add_object(60, 140, 0.0f);
  scene->basact = a;

  // b is selected but not active, so this click only makes it active; the same click again, now on
  // the active object, deselects it.
  EXPECT_EQ(pick(140, 140, 1), 1);
  EXPECT_EQ(scene->basact, b);
  EXPECT_TRUE(selected(a));
  EXPECT_TRUE(selected(b));

  EXPECT_EQ(pick(140, 140, 1), 1);
  EXPECT_FALSE(selected(b)) << "the selected active object is deselected";
  EXPECT_EQ(scene->basact, b);
  EXPECT_EQ(b->object->flag & BA_SELECT, 0) << "the object mirrors its base";

  EXPECT_EQ(pick(60, 140, 1), 1);
  EXPECT_TRUE(selected(c));
  EXPECT_TRUE(selected(a)) << "extend keeps the others";
  EXPECT_EQ(scene->basact, c);

  EXPECT_EQ(pick(60, 60), 1);
  EXPECT_TRUE(selected(a));
  EXPECT_FALSE(selected(c)) << "without extend the others are deselected";
}

TEST_F(SelectGLTest, CentreTakesTheNearestOriginPreferringOthersOverTheActive)
{
  struct Case {
    const char *what;
    int active_dx, other_dx, other_dy;
    int expected; /* 0 none, 1 the active, 2 the other */
  };
  // The active object's Manhattan distance is handicapped by 10, and the result must stay below
  // 100. At 10 it counts as 20 and beats 25; at 20 it counts as 30 and loses. In the fourth case
  // it counts as 50 against 30 + 30 = 60 and wins, whereas the other's straight-line distance of
  // about 42 would have beaten it. In the last, 95 + 10 = 105 and 100 are both too far.
  for (const Case &c : {Case{"the other is nearer", 30, 0, -25, 2},
                        Case{"the active is nearer by more than 10", 10, 0, -25, 1},
                        Case{"the active is nearer by less than 10", 20, 0, -25, 2},
                        Case{"Manhattan distance, not Euclidean", 40, 30, 30, 1},
                        Case{"both at 100 or more", 95, 0, -100, 0}}) {
    QVI_list_free_links(&scene->base);
    Base *active = add_object(100 + c.active_dx, 100);
    Base *other = add_object(100 + c.other_dx, 100 + c.other_dy);
    // Also replaces the pointer to the previous case's active base, which has just been freed.
    scene->basact = active;
    const int picked = pick(100, 100, 0, 1);
    Base *expected = c.expected == 1 ? active : c.expected == 2 ? other : nullptr;
    EXPECT_EQ(picked, expected ? 1 : 0) << c.what;
    if (expected) {
      EXPECT_TRUE(selected(expected)) << c.what;
      EXPECT_FALSE(selected(expected == active ? other : active)) << c.what;
    }
    EXPECT_TRUE(g_drawn.empty()) << "no GL pick: " << c.what;
  }
}

TEST_F(SelectGLTest, AMissLeavesTheSelectionAlone)
{
  Base *a = add_object(60, 60, 0.0f, BA_SELECT);
  scene->basact = a;
  EXPECT_EQ(pick(150, 150), 0);
  EXPECT_TRUE(selected(a));
  EXPECT_EQ(scene->basact, a);
}

TEST_F(SelectGLTest, ABoneClickOnTheActiveArmatureNeverChangesTheObjectSelection)
{
  // Static because the hook is a plain function pointer, so its lambda cannot capture; the reset
  // keeps a repeated run from starting at the old count.
  static int bone_calls;
  bone_calls = 0;
  ED_View3DSelectHooks saved = ED_view3d_select_hooks;
  ED_view3d_select_hooks.pose_select_from_hits = [](Scene *, Base *, const unsigned int *hits,
                                                    int count, int) {
    bone_calls++;
    // Reports a selected bone when the first record's name has a bone number in its upper 16 bits.
    return (count > 0 && (hits[3] & 0xFFFF0000u)) ? 1 : 0;
  };
  Base *armature = add_pose_armature(100, 100, 0);
  Base *other = add_object(40, 40, 0.0f, BA_SELECT);
  scene->basact = armature;
  EXPECT_EQ(pick(100, 100), 1) << "the bone was selected";
  EXPECT_EQ(bone_calls, 1);
  EXPECT_TRUE(selected(armature)) << "the armature is marked selected with its bone";
  EXPECT_TRUE(selected(other)) << "the object selection stays";
  EXPECT_EQ(scene->basact, armature);

  /* A bone of another armature: it becomes the selected active object. */
  scene->basact = other;
  // The click is the same as before; what differs is that the armature is no longer the active
  // object, so now the object selection changes as well.
  EXPECT_EQ(pick(100, 100), 1);
  EXPECT_EQ(scene->basact, armature);
  EXPECT_FALSE(selected(other));
  // The hooks are global, so later tests would otherwise call the lambda above.
  ED_view3d_select_hooks = saved;
}

TEST_F(SelectGLTest, InstancesArePickedUnderTheirDuplicatorsName)
{
  // Static so that the lambdas installed as scene hooks can reach them without captures.
  static ListBase instances;
  static Object *instanced;
  Base *source = add_object(30, 30);
  instanced = source->object;
  source->lay = 2; /* only seen through the instance */
  // Gets name 1 although it is second in the scene, because the source is off the view's layers
  // and is not numbered.
  Base *duplicator = add_object(150, 150);
  duplicator->object->transflag = OB_DUPLIGROUP;
  Group group{};
  duplicator->object->dup_group = &group;
  DupliObject *dob = MEM_calloc_struct<DupliObject>("test dupli");
  dob->ob = instanced;
  const auto at = world_at(60, 140);
  for (int i = 0; i < 4; i++) {
    dob->mat[i][i] = 1.0f;
  }
  dob->mat[3][0] = at[0];
  dob->mat[3][1] = at[1];
  instances = {};
  QVI_list_push_back(&instances, dob);
  const QKE_SceneHooks saved = QKE_scene_hooks;
  QKE_scene_hooks.object_make_duplilist = [](Scene *, Object *) { return &instances; };
  // Releasing does nothing because the test owns the list and both clicks use it again; it is
  // freed at the end.
  QKE_scene_hooks.object_release_duplilist = [](ListBase *) {};
  // Drawing an instance puts the instance's matrix on the shared object for a while, so the
  // original location is kept to check that it comes back.
  const float saved_location[3] = {instanced->obmat[3][0], instanced->obmat[3][1],
                                   instanced->obmat[3][2]};

  EXPECT_EQ(click_names(60, 140), (std::vector<unsigned int>{1}))
      << "the instance carries the duplicator's name";
  EXPECT_EQ(click_names(150, 150), (std::vector<unsigned int>{1}));
  EXPECT_EQ(instanced->obmat[3][0], saved_location[0]) << "the instanced object's matrix is back";
  EXPECT_EQ(instanced->obmat[3][1], saved_location[1]);
  bool instance_drawn = false;
  for (const PickDraw &d : g_drawn) {
    instance_drawn |= d.object == instanced;
  }
  EXPECT_TRUE(instance_drawn);
  QKE_scene_hooks = saved;
  QVI_list_free_links(&instances);
}

TEST_F(SelectGLTest, LassoSelectsObjectsByOriginAndPoseBonesCrossingIt)
{
  Base *inside = add_object(50, 50);
  Base *outside = add_object(150, 150, 0.0f, BA_SELECT);
  Base *restricted = add_object(60, 60);
  restricted->object->restrictflag = 0x2;
  Base *armature = add_pose_armature(170, 40);
  bArmature arm{};
  Bone crossing{}, away{};
  bPose pose{};
  bPoseChannel pc1{}, pc2{};
  pc1.bone = &crossing;
  pc2.bone = &away;
  // The bone away is selected and active from the start, so the first lasso must leave both alone
  // and the second must clear both.
  arm.act_bone = &away;
  away.flag = 0x1;
  QVI_list_push_back(&pose.chanbase, &pc1);
  QVI_list_push_back(&pose.chanbase, &pc2);
  armature->object->pose = &pose;
  armature->object->data = &arm;
  /* Bone positions are in the armature's space: its matrix moves them to (170, 40). */
  const auto origin = world_at(170, 40), into = world_at(80, 40), far_a = world_at(180, 120),
             far_b = world_at(190, 130);
  // The armature's matrix is a pure translation to the origin, so subtracting that point gives
  // armature space.
  auto local = [&](float out[3], const std::array<float, 3> &w) {
    out[0] = w[0] - origin[0];
    out[1] = w[1] - origin[1];
    out[2] = 0.0f;
  };
  // Runs from (170, 40) to (80, 40) and so enters the lasso across its right side at x 100, while
  // the second bone lies wholly outside.
  local(pc1.pose_head, origin);
  local(pc1.pose_tail, into);
  local(pc2.pose_head, far_a);
  local(pc2.pose_tail, far_b);

  const short lasso[4][2] = {{20, 20}, {100, 20}, {100, 100}, {20, 100}};
  // The selection is not cleared first: with 1 the lasso adds what it holds, which is why outside
  // stays selected.
  view3d_lasso_select_objects(&vc, lasso, 4, 1);
  EXPECT_TRUE(selected(inside));
  EXPECT_EQ(inside->object->flag & BA_SELECT, BA_SELECT);
  EXPECT_TRUE(selected(outside)) << "left as it was";
  EXPECT_FALSE(selected(restricted));
  EXPECT_FALSE(selected(armature)) << "its origin lies outside";
  EXPECT_EQ(crossing.flag & 0x1, 0x1) << "the bone from outside into the lasso";
  EXPECT_EQ(away.flag & 0x1, 0x1) << "untouched";
  EXPECT_EQ(inside->sx, 50);
  EXPECT_EQ(inside->sy, 50);

  // Encloses the second bone, from (180, 120) to (190, 130), and stays clear of the first; the
  // final 0 deselects.
  const short around_away[4][2] = {{175, 110}, {200, 110}, {200, 140}, {175, 140}};
  view3d_lasso_select_objects(&vc, around_away, 4, 0);
  EXPECT_EQ(away.flag & 0x1, 0);
  EXPECT_EQ(arm.act_bone, nullptr) << "a deselected active bone is no longer active";
  // The pose and armature are locals, so the object, which lives until TearDown, must not keep
  // pointers to them.
  armature->object->pose = nullptr;
  armature->object->data = nullptr;
}

TEST_F(SelectGLTest, EnumerateTakesALoneObjectAndListsSeveral)
{
  struct Case {
    const char *what;
    std::vector<std::array<int, 2>> origins;
    int center;
    int picked; /* index of the one base selected, -1 none */
  };
  // With centre set, (108, 104) is 8 and 4 pixels off and counts, (130, 100) does not, and (94,
  // 100) makes a second candidate. Several candidates go to a popup, so the call returns 0 and
  // selects nothing yet.
  for (const Case &c : {Case{"one origin within 15 pixels", {{108, 104}, {130, 100}}, 1, 0},
                        Case{"two origins: the popup lists them", {{108, 104}, {94, 100}}, 1, -1},
                        Case{"one object under the mouse", {{104, 100}, {60, 60}}, 0, 0},
                        Case{"two objects under the mouse", {{104, 100}, {100, 96}}, 0, -1}}) {
    QVI_list_free_links(&scene->base);
    // The line above freed the bases, so the old active pointer must not reach the next pick.
    scene->basact = nullptr;
    std::vector<Base *> bases;
    for (const auto &o : c.origins) {
      bases.push_back(add_object(o[0], o[1]));
    }
    const short mouse[2] = {100, 100};
    EXPECT_EQ(view3d_object_pick(C, mouse, 0, c.center, 1), c.picked >= 0 ? 1 : 0) << c.what;
    for (size_t i = 0; i < bases.size(); i++) {
      // For picked = -1 no index matches, so every base has to be unselected.
      EXPECT_EQ(selected(bases[i]), int(i) == c.picked) << c.what;
    }
  }
}

TEST_F(SelectGLTest, PickBaseFindsTheObjectUnderThePosition)
{
  add_object(60, 60);
  Base *b = add_object(150, 150);
  // One pixel off the origin, still within the pick square; the second position is 40 pixels from
  // the nearest origin.
  const short at_b[2] = {150, 151};
  EXPECT_EQ(ED_view3d_pick_base(C, at_b), b);
  const short nowhere[2] = {100, 20};
  EXPECT_EQ(ED_view3d_pick_base(C, nowhere), nullptr);
}

TEST_F(SelectGLTest, TheOperatorFinishesAndPassesThroughOnAHitAndOnlyPassesThroughOtherwise)
{
  // RNA must be up before operator types are registered, and the end of the test takes the two
  // down in the reverse order.
  RNA_init();
  view3d_select_operatortypes();
  wmOperatorType *ot = WM_operatortype_lookup_silent("VIEW3D_OT_select");
  ASSERT_NE(ot, nullptr);
  EXPECT_STREQ(ot->ui_name, "Activate/Select");
  EXPECT_EQ(ot->flag, OPTYPE_UNDO);
  EXPECT_EQ(ot->on_exec, nullptr) << "invoke only";
  wmWindowManager wm{};
  add_object(100, 100);
  // The camera and the sculpted object have no base in the scene; they are handed over through the
  // context and kept in objects just to be freed.
  Object *camera = MEM_calloc_struct<Object>("test camera");
  camera->type = OB_CAMERA;
  objects.push_back(camera);
  Object *sculpted = MEM_calloc_struct<Object>("test sculpt object");
  sculpted->mode = 0x2;
  objects.push_back(sculpted);
  struct Case {
    const char *what;
    int x;
    Object *edit, *active;
    int result;
  };
  for (const Case &c :
       {Case{"a hit", 100, nullptr, nullptr, OPERATOR_FINISHED | OPERATOR_PASS_THROUGH},
        Case{"a miss", 20, nullptr, nullptr, OPERATOR_PASS_THROUGH},
        Case{"an edit object without a picker", 100, camera, camera, OPERATOR_PASS_THROUGH},
        Case{"sculpt mode", 100, nullptr, sculpted, OPERATOR_CANCELLED}}) {
    ListBase stores = {};
    // The store entries stand in front of the scene's own edit and active object, so a case can
    // give either, or null, without changing the scene.
    const PointerRNA edit = {nullptr, nullptr, c.edit}, active = {nullptr, nullptr, c.active};
    CTX_store_add(&stores, "edit_object", &edit);
    CTX_set_store(C, CTX_store_add(&stores, "active_object", &active));
    wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
    ASSERT_NE(op, nullptr);
    wmEvent e{};
    // At x 20 the click is 80 pixels from the object, well outside the pick squares.
    e.region_x = short(c.x);
    e.region_y = 100;
    view3d_pick_last_mouse[0] = view3d_pick_last_mouse[1] = -100;
    EXPECT_EQ(ot->on_invoke(C, op, &e), c.result) << c.what;
    WM_operator_release(op);
    // The store is detached before it is freed, or the context would keep a dangling pointer into
    // the next case.
    CTX_set_store(C, nullptr);
    CTX_store_free_list(&stores);
  }
  WM_operatortypes_free_all();
  RNA_shutdown();
}

} // namespace
