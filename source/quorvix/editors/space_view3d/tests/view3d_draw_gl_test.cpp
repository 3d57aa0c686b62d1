/*
 * Runs the 3D view's drawing in a real off-screen GL context and checks the calls it makes, the
 * pixels and depths it leaves and the state it restores. The main fixture builds a scene, a view
 * and a context, and puts a recorder in place of the per-object drawer; the recorder logs to a
 * global list, can queue a base for the x-ray pass and can leave a known depth behind. Tests add
 * bases, draw, then read the log, the framebuffer or the view. Hooks and user settings are shared
 * by the whole process, so set-up saves them and tear-down puts them back.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "GPU_extensions.h"
#include "gpu_test_context.h"

#include "QKE_context.h"
#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_threads.h"

#include "UI_resources.h"

#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "RNA_access.h"
#include "QKE_report.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "camera_types.h"
#include "group_types.h"
#include "image_types.h"
#include "object_types.h"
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
#include <vector>

namespace
{

/* What the per-object drawer saw at each call. */
struct DrawCall {
  Base *base; /* only for scene bases: instances are drawn through a temporary base */
  Object *object;
  int base_flag;
  int flag;
  short zbuf, xray, transp;
  int list_index; /* the display list being compiled, 0 when drawing directly */
  std::array<unsigned char, 3> colour;
  int pass; /* how many times the drawer had been called before for this base */
};

// In call order. It keeps growing over several draws until a test clears it, so a test that draws
// twice and counts calls has to clear it in between.
std::vector<DrawCall> g_calls;
/* Bases the recorder queues for the x-ray pass on their first call. */
std::vector<Base *> g_xray;
/* Bases whose drawing leaves a depth of 0.25 behind (a stand-in for drawn geometry). */
std::vector<Base *> g_writes_depth;

// Takes the place of the object drawer in view3d_draw_slots. The call is logged first, before any
// queueing, so a queued base shows up twice: once when it is put off and once in its own pass.
// Queueing returns early, so such a base writes no depth on its first call.
void record_draw(Scene *, ARegion *, View3D *v3d, Base *base, int flag)
{
  DrawCall call{};
  call.base = base;
  call.object = base->object;
  call.base_flag = base->flag;
  call.flag = flag;
  call.zbuf = v3d->zbuf;
  call.xray = v3d->xray;
  call.transp = v3d->transp;
  GLint index = 0;
  // GL answers queries at once even while a display list is being compiled, so this sees the
  // list's name from inside it.
  glGetIntegerv(GL_LIST_INDEX, &index);
  call.list_index = index;
  float c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  for (int i = 0; i < 3; i++) {
    call.colour[size_t(i)] = (unsigned char)(c[i] * 255.0f + 0.5f);
  }
  // Bases are compared by address, so the first call for a base gives 0 and the next gives 1.
  for (const DrawCall &earlier : g_calls) {
    call.pass += earlier.base == base ? 1 : 0;
  }
  g_calls.push_back(call);
  // During the x-ray pass the base must be drawn, not queued again, or the queue would be refilled
  // while it is being worked off.
  if (!v3d->xray) {
    for (Base *b : g_xray) {
      if (b == base) {
        ED_view3d_after_add(v3d, base, VIEW_AFTER_XRAY, flag);
        return;
      }
    }
  }
  for (Base *b : g_writes_depth) {
    if (b == base) {
      // A clear fills the depth buffer with the clear value, which saves drawing real geometry.
      // The value goes back to 1.0 because later clears use whatever was set last.
      glClearDepth(0.25);
      glClear(GL_DEPTH_BUFFER_BIT);
      glClearDepth(1.0);
    }
  }
}

// Globals, because the hooks that count are plain function pointers and cannot capture the
// fixture.
int g_gpencil_calls, g_sketch_calls;

// Owns everything a test draws: the off-screen target, the context, the scene, one view with its
// region, and the objects. Bases belong to the scene's list and objects to the vector, and
// tear-down frees the two separately.
class DrawGLTest : public GPUContextTest
{
protected:
  static constexpr int kSize = 200;
  GPUOffScreen *ofs = nullptr;
  CTX_ServiceHooks saved_ctx = {};
  ED_View3DHooks saved_hooks = {};
  View3DDrawSlots saved_slots = {};
  QKE_SceneHooks saved_scene_hooks = {};
  UserDef saved_userdef = {};
  bContext *C = nullptr;
  Scene *scene = nullptr;
  View3D *v3d = nullptr;
  ARegion *region = nullptr;
  RegionView3D *rv3d = nullptr;
  ScrArea area{};
  std::vector<Object *> objects;

  // Without a usable GL context the base class skips the test. The check is repeated here because
  // a skip inside the parent's set-up does not stop this function from going on.
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    // Viewport and scissor cover exactly the target, so region pixels and framebuffer pixels are
    // the same.
    glViewport(0, 0, kSize, kSize);
    glScissor(0, 0, kSize, kSize);
    // These copies have to be taken before the lines below and the tests change the originals.
    saved_ctx = CTX_hooks;
    saved_hooks = ED_view3d_hooks;
    saved_slots = view3d_draw_slots;
    saved_scene_hooks = QKE_scene_hooks;
    saved_userdef = QKE_userdef;
    UI_theme_default_init();
    UI_theme_set(SPACE_VIEW3D, RGN_TYPE_WINDOW);
    QKE_userdef.uiflag = 0;
    QKE_userdef.rvisize = 15;
    QKE_userdef.rvibright = 8;

    ED_spacetype_view3d();
    C = CTX_create();
    scene = MEM_calloc_struct<Scene>("test scene");
    scene->lay = 1;
    scene->r.xasp = scene->r.yasp = 1.0f;
    scene->r.xsch = scene->r.ysch = 100;
    scene->r.frs_sec = 25;
    scene->r.frs_sec_base = 1.0f;
    scene->r.cfra = 1;
    CTX_set_scene(C, scene);
    // The view is made by its registered space type, so the registration above has to come first.
    // The last region in the new view is the one that gets drawn.
    SpaceType *st = QKE_spacetype_find_by_id(SPACE_VIEW3D);
    v3d = reinterpret_cast<View3D *>(st->create(C));
    region = static_cast<ARegion *>(v3d->regionbase.last);
    rv3d = static_cast<RegionView3D *>(region->regiondata);
    region->winx = region->winy = kSize;
    // The rectangle's limits are inclusive: 0 to 199 is 200 pixels.
    region->winrct = {0, kSize - 1, 0, kSize - 1};
    /* Looking straight down from above, orthographic, so world (x, y) maps linearly. */
    rv3d->persp = RV3D_ORTHO;
    rv3d->view = 0;
    // At this distance the 200 pixels span 20 units, so one unit is 10 pixels; many expected
    // positions in the tests rest on that.
    rv3d->dist = 10.0f;
    area.spacetype = SPACE_VIEW3D;
    area.spacedata.first = area.spacedata.last = v3d;
    CTX_set_area(C, &area);
    CTX_set_region(C, region);

    // These outlive a fixture, so entries from an earlier test would otherwise still be here, with
    // pointers to freed bases.
    g_calls.clear();
    g_xray.clear();
    g_writes_depth.clear();
    g_gpencil_calls = g_sketch_calls = 0;
    view3d_draw_slots.object_draw = record_draw;
    ED_view3d_hooks.gpencil_draw = [](Scene *, View3D *, ARegion *, int) { g_gpencil_calls++; };
    ED_view3d_hooks.sketch_draw = [](const bContext *) { g_sketch_calls++; };
  }
  // Runs after a skipped test too, when nothing was built, hence the check. The view is freed
  // while its space type is still registered, and the GL target goes last.
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    // The free function takes a list of spaces, so the single view is wrapped in a temporary one.
    ListBase list = {};
    QVI_list_push_back(&list, v3d);
    QKE_spacedata_free_list(&list);
    QVI_list_free_links(&scene->base);
    for (Object *ob : objects) {
      // A box hung on an object must be a heap block, because it is freed here; a box on the stack
      // would have to be taken off first.
      if (ob->bb) {
        MEM_free_block(ob->bb);
      }
      MEM_free_block(ob);
    }
    MEM_free_block(scene);
    CTX_free(C);
    QKE_spacetypes_free();
    // The default theme made in set-up hangs on the current settings. It has to be freed before
    // the saved copy overwrites the list head and the pointer is lost.
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_userdef = saved_userdef;
    QKE_scene_hooks = saved_scene_hooks;
    view3d_draw_slots = saved_slots;
    ED_view3d_hooks = saved_hooks;
    CTX_hooks = saved_ctx;
    GPU_offscreen_unbind(ofs);
    GPU_offscreen_free(ofs);
  }

  // Adds the object at the end of the scene, on layer 1, which is the scene's layer too. It
  // returns the object; base_of() finds the base, which is what the recorder's lists hold.
  Object *add_object(short type, int flag = 0)
  {
    Object *ob = MEM_calloc_struct<Object>("test object");
    ob->type = type;
    ob->dt = 3;
    for (int i = 0; i < 4; i++) {
      // The allocation is zeroed, and a zero matrix would collapse the object to nothing; the
      // identity leaves it at the origin.
      ob->obmat[i][i] = 1.0f;
    }
    objects.push_back(ob);
    Base *base = MEM_calloc_struct<Base>("test base");
    base->object = ob;
    base->lay = 1;
    base->flag = flag;
    QVI_list_push_back(&scene->base, base);
    return ob;
  }
  // Null for an object without a base, such as one that exists only as an instance.
  Base *base_of(const Object *ob)
  {
    for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
      if (b->object == ob) {
        return b;
      }
    }
    return nullptr;
  }
  void draw()
  {
    view3d_main_region_draw(C, region);
  }
  std::array<unsigned char, 3> pixel(int x, int y)
  {
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << x << ", " << y;
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  /* Whether colour is within one pixel of (x, y). */
  bool near(int x, int y, std::array<unsigned char, 3> colour)
  {
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        if (pixel(x + dx, y + dy) == colour) {
          return true;
        }
      }
    }
    return false;
  }
  std::array<unsigned char, 3> theme(int id)
  {
    unsigned char c[3];
    UI_theme_color_get_bytes3(id, c);
    return {c[0], c[1], c[2]};
  }
  /* The colour of floor lines other than every tenth. */
  std::array<unsigned char, 3> grid_line()
  {
    const auto g = theme(THC_GRID);
    // The sum is cut to a byte, so this holds for grid channels up to 245; 250 would wrap round to
    // 4.
    return {(unsigned char)(g[0] + 10), (unsigned char)(g[1] + 10), (unsigned char)(g[2] + 10)};
  }
  /* The region pixel of a world point. */
  std::array<int, 2> project(float x, float y, float z)
  {
    const float p[3] = {x, y, z};
    int out[2];
    // The projection uses the region's current matrices, so call this after a draw or after
    // view3d_matrices_setup().
    ED_view3d_project_int(region, p, out);
    return {out[0], out[1]};
  }
  // Exact matches only. The whole target is read in one go, 200 * 200 * 4 = 160000 bytes, which is
  // far cheaper than calling pixel() for each position.
  int count_colour(std::array<unsigned char, 3> colour)
  {
    std::vector<unsigned char> px(size_t(kSize) * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      n += (px[i] == colour[0] && px[i + 1] == colour[1] && px[i + 2] == colour[2]) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(DrawGLTest, WireframeLeavesZbufOffAndDrawsXrayWithoutClearingDepth)
{
  Object *plain = add_object(OB_MESH);
  Object *xray = add_object(OB_MESH);
  g_writes_depth.push_back(base_of(plain));
  g_xray.push_back(base_of(xray));

  // The two types lie on either side of the limit: the depth buffer is switched on for 3 and stays
  // off for 2.
  for (short drawtype : {short(2), short(3)}) {
    g_calls.clear();
    v3d->drawtype = drawtype;
    draw();
    ASSERT_EQ(g_calls.size(), 3u) << "plain, xray queued, xray drawn in its pass";
    EXPECT_EQ(g_calls[0].zbuf, drawtype > 2 ? 1 : 0);
    const DrawCall &late = g_calls[2];
    EXPECT_EQ(late.base, base_of(xray));
    EXPECT_EQ(late.xray, 1);
    EXPECT_EQ(v3d->xray, 0);
    EXPECT_EQ(v3d->afterdraw.first, nullptr) << "the queue is empty after the draw";
    EXPECT_EQ(v3d->zbuf, 0) << "reset at the end of the passes";
  }
  /* The depth left by the plain object survives into the x-ray pass only in wireframe. */
  float depth = 0.0f;
  // With nothing queued there is no x-ray pass, so the 0.25 written by the plain object must still
  // be there at the end.
  g_calls.clear();
  v3d->drawtype = 2;
  g_xray.clear();
  draw();
  glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25f, 1e-3f);

  g_xray.push_back(base_of(xray));
  // Now the x-ray pass runs, and its base writes no depth. In solid drawing the buffer is cleared
  // before that pass, so 1.0 is read; in wireframe it is not, so 0.25 stays.
  for (short drawtype : {short(2), short(3)}) {
    v3d->drawtype = drawtype;
    draw();
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, drawtype == 2 ? 0.25f : 1.0f, 1e-3f) << "drawtype " << drawtype;
  }
}

// The plain object is added last but must be drawn first. The selected and the edited one follow
// in scene order, each drawn once.
TEST_F(DrawGLTest, SelectedAndEditedObjectsAreDrawnInTheSecondPass)
{
  Object *selected = add_object(OB_MESH, BA_SELECT);
  Object *edited = add_object(OB_MESH);
  Object *plain = add_object(OB_MESH);
  scene->obedit = edited;
  draw();
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0].base, base_of(plain));
  EXPECT_EQ(g_calls[1].base, base_of(selected));
  EXPECT_EQ(g_calls[2].base, base_of(edited)) << "an unselected edit object is still drawn";
  EXPECT_NE(v3d->flag & V3D_FLAG_BACKBUF_DIRTY, 0);
  for (const DrawCall &c : g_calls) {
    EXPECT_EQ(c.flag, 0);
  }
  // The bases are on layer 1 and the view shows only layer 2, which share no bit, so nothing is
  // drawn. The layers in use are still gathered from the hidden bases.
  v3d->lay = 0x2;
  g_calls.clear();
  draw();
  EXPECT_TRUE(g_calls.empty()) << "bases on hidden layers";
  EXPECT_EQ(v3d->lay_used, 1);
}

TEST_F(DrawGLTest, RenderOverrideDropsGridCursorAndStrokesButKeepsTheMiniAxis)
{
  QKE_userdef.uiflag = V3D_USER_SHOW_MINI_AXIS;
  v3d->gridflag = V3D_SHOW_FLOOR;
  const auto red = std::array<unsigned char, 3>{255, 0, 0};
  const auto back = theme(THC_BACK);

  draw();
  // This point lies on the line y = 1, halfway between x = 3 and x = 4, so only that one line can
  // be near it. The view does not move, so the same pixel serves for the second draw.
  const auto on_line = project(3.5f, 1.0f, 0.0f);
  EXPECT_GT(count_colour(red), 0) << "cursor ring";
  EXPECT_TRUE(near(on_line[0], on_line[1], grid_line())) << "a floor line";
  EXPECT_EQ(g_gpencil_calls, 2) << "strokes in 3D and in pixels";
  EXPECT_EQ(g_sketch_calls, 1);

  // The same scene is drawn again with only this flag added, so each difference comes from the
  // override.
  v3d->flag2 |= V3D_RENDER_OVERRIDE;
  g_gpencil_calls = g_sketch_calls = 0;
  draw();
  EXPECT_EQ(count_colour(red), 0) << "no cursor";
  EXPECT_FALSE(near(on_line[0], on_line[1], grid_line())) << "no floor";
  EXPECT_EQ(g_gpencil_calls, 0);
  EXPECT_EQ(g_sketch_calls, 0);
  // Counts all pixels that are not background, wherever they are. If the 40 by 40 corner below
  // holds the same number, nothing was drawn outside it.
  const int remaining = kSize * kSize - count_colour(back);
  EXPECT_GT(remaining, 0) << "the mini axis is still drawn";
  int corner = 0;
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 40; x++) {
      corner += pixel(x, y) != back ? 1 : 0;
    }
  }
  EXPECT_EQ(corner, remaining) << "all that is left lies in the mini axis's corner";
}

TEST_F(DrawGLTest, FloorGridNeedsThreeLines)
{
  // The axes are asked for as well, to show that too few lines suppress them along with the floor.
  v3d->gridflag = V3D_SHOW_FLOOR | V3D_SHOW_X | V3D_SHOW_Y | V3D_SHOW_Z;
  const auto back = theme(THC_BACK);
  for (short lines : {short(0), short(1), short(2), short(3), short(16)}) {
    v3d->gridlines = lines;
    v3d->flag2 = V3D_RENDER_OVERRIDE; /* no cursor */
    /* The override also drops the grid, so draw the floor directly. */
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawing the floor directly skips the region draw that would set up the matrices, so it is
    // done here.
    view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
    view3d_grid_floor_draw(scene, v3d, region);
    // No particular colour is looked for: a pixel that differs from the cleared background counts
    // as drawn.
    const int drawn = kSize * kSize - count_colour(back);
    if (lines < 3) {
      EXPECT_EQ(drawn, 0) << lines << " grid lines draw no floor, axes included";
    }
    else {
      EXPECT_GT(drawn, 0) << lines;
    }
  }
}

TEST_F(DrawGLTest, FloorLinesAndAxesTakeTheirThemeColours)
{
  v3d->gridlines = 16;
  v3d->grid = 1.0f;
  v3d->flag2 = V3D_RENDER_OVERRIDE;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  view3d_grid_floor_draw(scene, v3d, region);
  const auto grid = theme(THC_GRID);
  unsigned char x_axis[3], y_axis[3];
  // The axis colours are derived from the grid colour, so the expected values come from the same
  // function and follow the theme.
  UI_theme_axis_color_make(grid.data(), x_axis, 'x');
  UI_theme_axis_color_make(grid.data(), y_axis, 'y');
  // The half units keep the samples clear of neighbouring lines: at 10 pixels a unit the nearest
  // crossing line is 5 pixels off, while near() looks only 1 pixel away. The third point sits on x
  // = 2, which is neither an axis nor a tenth line.
  const auto on_x_axis = project(3.5f, 0.0f, 0.0f);
  const auto on_y_axis = project(0.0f, 3.5f, 0.0f);
  const auto on_line = project(2.0f, 3.5f, 0.0f);
  EXPECT_TRUE(near(on_x_axis[0], on_x_axis[1], {x_axis[0], x_axis[1], x_axis[2]}));
  EXPECT_TRUE(near(on_y_axis[0], on_y_axis[1], {y_axis[0], y_axis[1], y_axis[2]}));
  const std::array<unsigned char, 3> shaded = {(unsigned char)(grid[0] + 10),
                                               (unsigned char)(grid[1] + 10),
                                               (unsigned char)(grid[2] + 10)};
  EXPECT_TRUE(near(on_line[0], on_line[1], shaded));
}

TEST_F(DrawGLTest, CursorRingAndArms)
{
  // Fewer than three lines draw no floor, so the cursor stands on plain background.
  v3d->gridlines = 0;
  scene->cursor[0] = 1.0f;
  draw();
  const auto c = project(1.0f, 0.0f, 0.0f);
  // The ring has a radius of 10 pixels and alternates between red and white, so either colour is
  // right at its top. The arms are black and reach past the ring, which the sample at 15 pixels
  // tests.
  EXPECT_TRUE(near(c[0], c[1] + 10, {255, 0, 0}) || near(c[0], c[1] + 10, {255, 255, 255}));
  EXPECT_TRUE(near(c[0] - 15, c[1], {0, 0, 0}));
  EXPECT_EQ(pixel(c[0], c[1]), theme(THC_BACK)) << "the centre stays open";
}

/* Three instances of one object, then two of a lamp. */
Object *g_repeated = nullptr, *g_lamp = nullptr;

// Installed as a scene hook, so the objects reach it through the globals above. The new list
// belongs to the caller until release_duplis() gets it back.
ListBase *make_duplis(Scene *, Object *)
{
  ListBase *list = MEM_calloc_struct<ListBase>("test dupli list");
  Object *obs[5] = {g_repeated, g_repeated, g_repeated, g_lamp, g_lamp};
  for (int i = 0; i < 5; i++) {
    DupliObject *dob = MEM_calloc_struct<DupliObject>("test dupli");
    dob->ob = obs[i];
    for (int k = 0; k < 4; k++) {
      dob->mat[k][k] = 1.0f;
    }
    // The fourth row of the matrix is the translation, so the instances stand at x = 0, 1, 2, 3
    // and 4.
    dob->mat[3][0] = float(i);
    QVI_list_push_back(list, dob);
  }
  return list;
}

// Frees the instances and the list head but not the objects, which the fixture owns.
void release_duplis(ListBase *list)
{
  QVI_list_free_links(list);
  MEM_free_block(list);
}

TEST_F(DrawGLTest, RepeatedInstancesCompileOneDisplayListLampsNever)
{
  QKE_scene_hooks.object_make_duplilist = make_duplis;
  QKE_scene_hooks.object_release_duplilist = release_duplis;
  Object *duplicator = add_object(OB_EMPTY);
  duplicator->transflag = OB_DUPLIVERTS;
  g_repeated = MEM_calloc_struct<Object>("test instanced");
  g_repeated->type = OB_META;
  g_repeated->dt = 3;
  // A zeroed heap block, freed with the object in tear-down.
  g_repeated->bb = MEM_calloc_struct<BoundBox>("test box");
  g_lamp = MEM_calloc_struct<Object>("test lamp");
  g_lamp->type = OB_LAMP;
  // Adding them to the vector alone gives them an owner but no base, so they appear in the log
  // only as instances.
  objects.push_back(g_repeated);
  objects.push_back(g_lamp);

  draw();
  int compiled = 0, direct_repeated = 0, direct_lamp = 0;
  for (const DrawCall &c : g_calls) {
    // The duplicator has a base of its own and is drawn as well; it would spoil the counts.
    if (c.object == duplicator) {
      continue;
    }
    EXPECT_EQ(c.flag, OBDRAW_FIXED_COLOUR);
    EXPECT_NE(c.base_flag & BA_FROMDUPLI, 0);
    // The recorder runs once, while the list is being compiled. Replaying that list for the three
    // instances does not call it again, so one compiled call and no direct ones is the expected
    // result.
    if (c.list_index != 0) {
      compiled++;
      EXPECT_EQ(c.object, g_repeated);
    }
    else if (c.object == g_repeated) {
      direct_repeated++;
    }
    else {
      direct_lamp++;
    }
  }
  EXPECT_EQ(compiled, 1) << "one display list for the three instances";
  EXPECT_EQ(direct_repeated, 0);
  EXPECT_EQ(direct_lamp, 2) << "lamps are drawn each time";
  EXPECT_EQ(g_repeated->bb->flag, 0) << "the box flag is cleared after compiling";
}

TEST_F(DrawGLTest, InstancesOfAGroupWithoutUsersUseTheAlertColour)
{
  QKE_scene_hooks.object_make_duplilist = make_duplis;
  QKE_scene_hooks.object_release_duplilist = release_duplis;
  Group group = {};
  Object *duplicator = add_object(OB_EMPTY);
  duplicator->transflag = OB_DUPLIGROUP;
  duplicator->dup_group = &group;
  // Both globals name the same lamp, so all five instances are lamps. These are drawn directly,
  // with their colour already set in GL when the recorder reads it.
  g_repeated = g_lamp = MEM_calloc_struct<Object>("test lamp");
  g_lamp->type = OB_LAMP;
  objects.push_back(g_lamp);

  unsigned char expected[3];
  // Half the given theme colour and half the background, with no shade. The buffer is shared
  // between calls, but each result is returned as a copy.
  auto mixed = [&](int id) {
    UI_color_mix_shade(UI_theme_color_ptr(static_cast<bTheme *>(QKE_userdef.themes.first),
                                          SPACE_VIEW3D, id),
                       UI_theme_color_ptr(static_cast<bTheme *>(QKE_userdef.themes.first),
                                          SPACE_VIEW3D, THC_BACK),
                       expected, 0.5f, 0);
    return std::array<unsigned char, 3>{expected[0], expected[1], expected[2]};
  };
  // With 0 users the expected mix starts from the alert colour, with 1 user from the normal wire
  // colour.
  for (short users : {short(0), short(1)}) {
    group.id.us = users;
    g_calls.clear();
    draw();
    ASSERT_GT(g_calls.size(), 1u);
    // The instances are drawn before the duplicator itself, so the first entry is one of them.
    const DrawCall &instance = g_calls[0];
    EXPECT_EQ(instance.object, g_lamp);
    EXPECT_EQ(instance.colour, mixed(users ? THC_WIRE : THC_ALERT)) << users << " users";
  }
}

TEST_F(DrawGLTest, OffscreenDrawingRestoresTheOpenglRenderFlag)
{
  // Both starting states are tried, because code that simply cleared the flag afterwards would
  // pass with only the first.
  for (int before : {0, GLOBAL_FLAG_OPENGL_RENDER}) {
    QKE_globals.flags = (QKE_globals.flags & ~GLOBAL_FLAG_OPENGL_RENDER) | before;
    int during = -1;
    // Replaces the recorder for this test and uses the entry's flag field to hold the global state
    // seen during the draw.
    view3d_draw_slots.object_draw = [](Scene *, ARegion *, View3D *, Base *, int) {
      g_calls.push_back({});
      g_calls.back().flag = QKE_globals.flags & GLOBAL_FLAG_OPENGL_RENDER;
    };
    add_object(OB_MESH);
    g_calls.clear();
    // The size differs from the region's 200 by 200, so a region left at the off-screen size would
    // be noticed.
    ED_view3d_draw_offscreen(scene, v3d, region, 64, 48, nullptr, nullptr);
    ASSERT_FALSE(g_calls.empty());
    during = g_calls[0].flag;
    EXPECT_EQ(during, GLOBAL_FLAG_OPENGL_RENDER);
    EXPECT_EQ(QKE_globals.flags & GLOBAL_FLAG_OPENGL_RENDER, before);
    EXPECT_EQ(region->winx, kSize) << "the region's size comes back";
  }
  // The fixture does not save QKE_globals, so the bit is cleared here for the tests that follow.
  QKE_globals.flags &= ~GLOBAL_FLAG_OPENGL_RENDER;
}

TEST_F(DrawGLTest, OffscreenImageHoldsTheSceneAtTheAskedSize)
{
  add_object(OB_MESH);
  ImBuf *ibuf = ED_view3d_draw_offscreen_imbuf(scene, v3d, region, 64, 48);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 64);
  EXPECT_EQ(ibuf->height, 48);
  const auto back = theme(THC_BACK);
  // The buffer holds packed 32-bit pixels; seen as bytes, the first three are the red, green and
  // blue of one corner. The recorder paints nothing, so that corner shows plain background.
  const auto *px = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  EXPECT_EQ((std::array<unsigned char, 3>{px[0], px[1], px[2]}), back) << "no world: the theme's";
  IMB_imbuf_release(ibuf);
  // A plain image alone would not prove that the objects were visited; the log does.
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(region->winx, kSize);
  EXPECT_EQ(QKE_globals.flags & GLOBAL_FLAG_OPENGL_RENDER, 0);
}

TEST_F(DrawGLTest, CameraImageDrawsThroughTheSceneCameraWithRenderOverride)
{
  EXPECT_EQ(ED_view3d_draw_offscreen_imbuf_camera(scene, 32, 24, 3), nullptr) << "no camera";
  Object *camera = add_object(OB_CAMERA);
  Camera cam{};
  cam.lens = 35.0f;
  cam.clipsta = 0.1f;
  cam.clipend = 100.0f;
  camera->data = &cam;
  // Ten units up with no rotation, the camera looks down its negative z axis at the origin.
  camera->obmat[3][2] = 10.0f;
  scene->camera = camera;
  short override_seen = -1, zbuf_seen = -1;
  // The drawer must be a plain function pointer, so its lambda cannot capture. Static pointers
  // give it access to the locals, and they are set again on each run.
  static short *s_override, *s_zbuf;
  s_override = &override_seen;
  s_zbuf = &zbuf_seen;
  view3d_draw_slots.object_draw = [](Scene *, ARegion *, View3D *v, Base *, int) {
    *s_override = short(v->flag2 & V3D_RENDER_OVERRIDE);
    *s_zbuf = v->zbuf;
  };
  ImBuf *ibuf = ED_view3d_draw_offscreen_imbuf_camera(scene, 32, 24, 3);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 32);
  EXPECT_EQ(ibuf->height, 24);
  EXPECT_EQ(override_seen, V3D_RENDER_OVERRIDE);
  EXPECT_EQ(zbuf_seen, 1) << "solid drawing tests depth";
  IMB_imbuf_release(ibuf);
}

TEST_F(DrawGLTest, DepthCaptureReadsTheRegionOnce)
{
  UI_theme_clear_color(THC_BACK);
  // Gives the whole buffer a depth that an ordinary clear to 1.0 would not leave, so the capture
  // can be told from its later contents.
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  ED_view3d_depths_update(region);
  ASSERT_NE(rv3d->depths, nullptr);
  EXPECT_EQ(rv3d->depths->width, kSize);
  EXPECT_EQ(rv3d->depths->stale, 0);
  EXPECT_NEAR(rv3d->depths->values[0], 0.5f, 1e-3f);
  // The buffer now holds 1.0. The stored 0.5 therefore proves that the second update kept the old
  // capture, and the tag is what makes the third one read again.
  glClear(GL_DEPTH_BUFFER_BIT);
  ED_view3d_depths_update(region);
  EXPECT_NEAR(rv3d->depths->values[0], 0.5f, 1e-3f) << "not reread until tagged";
  ED_view3d_depths_tag_damaged(rv3d);
  ED_view3d_depths_update(region);
  EXPECT_NEAR(rv3d->depths->values[0], 1.0f, 1e-3f);
}

TEST_F(DrawGLTest, DepthUnderAPositionGivesTheWorldPointThere)
{
  Object *ob = add_object(OB_MESH);
  g_writes_depth.push_back(base_of(ob));
  // The lookup redraws the scene but needs the view's matrices to turn a pixel and a depth into a
  // world point.
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  const short position[2] = {60, 140};
  float point[3] = {};
  // There must be no capture yet: whether the lookup drops or keeps the depths afterwards depends
  // on it.
  ASSERT_EQ(rv3d->depths, nullptr);
  ASSERT_EQ(view3d_depth_point_redraw(scene, region, v3d, position, point), 1);
  float back[2];
  // Projecting the found point back has to land on the pixel it came from, which checks the
  // unprojection without working out the world position by hand.
  ED_view3d_project_float_noclip(region, point, back);
  EXPECT_NEAR(back[0], 60.0f, 0.01f);
  EXPECT_NEAR(back[1], 140.0f, 0.01f);
  ASSERT_NE(rv3d->depths, nullptr);
  EXPECT_EQ(rv3d->depths->values, nullptr) << "a capture made only for the lookup is let go";
  EXPECT_EQ(rv3d->depths->stale, 1);

  /* The same depth unprojects the same way without a redraw. */
  view3d_depth_prepare(scene, region, v3d, 0);
  float again[3] = {};
  ASSERT_EQ(view3d_depth_point(region, position, again, 0, nullptr), 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(again[i], point[i], 1e-3f) << "axis " << i;
  }
  float depth = 0.0f;
  EXPECT_EQ(view3d_depth_sample(region, position, 2, &depth), 1);
  EXPECT_NEAR(depth, 0.25f, 1e-3f);

  // With no base writing depth, the redraw leaves the far value 1.0 everywhere, which counts as no
  // surface.
  g_writes_depth.clear();
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  EXPECT_EQ(view3d_depth_point_redraw(scene, region, v3d, position, point), 0)
      << "nothing drawn: no surface";
  EXPECT_NE(rv3d->depths->values, nullptr) << "an earlier capture is kept";
}

TEST_F(DrawGLTest, AutoDepthRotatesAboutTheSurfaceAndLooksAtItsNearestPoint)
{
  Object *ob = add_object(OB_MESH);
  g_writes_depth.push_back(base_of(ob));
  rv3d->persp = RV3D_PERSP;
  // The squares add up to 0.64 + 0.16 + 0.04 + 0.16 = 1, so normalising only removes rounding. A
  // tilted view makes mistakes in the axes show.
  const float turned[4] = {0.8f, 0.4f, 0.2f, 0.4f};
  QVI_quat_copy(rv3d->viewquat, turned);
  QVI_quat_normalize(rv3d->viewquat);
  rv3d->ofs[0] = 1.0f;
  rv3d->ofs[1] = -2.0f;
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  QKE_userdef.uiflag = 0x8000;
  float eye[3];
  QVI_v3_negate(eye, rv3d->ofs);
  // The offset is the negated point looked at, and the third row of the inverse view matrix points
  // from there towards the eye. The eye is therefore that point plus the distance along this row.
  QVI_v3_madd(eye, eye, rv3d->viewinv[2], rv3d->dist);

  /* The region's GL state is made current through its window. */
  wmWindow win = {};
  wmSubWindow swin = {};
  // The same number as the region's swinid below, which ties the region to this sub-window.
  swin.sub_id = 1;
  swin.win_rect = region->winrct;
  QVI_list_push_back(&win.subwindows, &swin);
  region->swinid = 1;
  // Setting the window clears the area and region, so they are set again after it.
  CTX_set_window(C, &win);
  CTX_set_scene(C, scene);
  CTX_set_area(C, &area);
  CTX_set_region(C, region);

  wmOperator op = {};
  wmEvent press = {};
  press.kind = MIDDLEMOUSE;
  press.win_x = 40;
  press.win_y = 150;
  ASSERT_EQ(view3d_nav_begin(C, &op, &press), 1);
  auto *vod = static_cast<ViewNavData *>(op.customdata);
  ASSERT_EQ(vod->use_pivot, 1) << "a surface under the mouse";
  float surface[3];
  // The pivot is stored negated, as the view offset is.
  QVI_v3_negate(surface, vod->pivot);
  /* The view now looks along the same line from the same eye at the point nearest the
   * surface point. */
  float centre[3], moved_eye[3], to_surface[3];
  QVI_v3_negate(centre, rv3d->ofs);
  QVI_v3_madd(moved_eye, centre, rv3d->viewinv[2], rv3d->dist);
  QVI_v3_sub(to_surface, surface, centre);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(moved_eye[i], eye[i], 1e-3f) << "axis " << i;
    // The navigation data must start from the moved view; the old offset would make the first step
    // jump.
    EXPECT_EQ(vod->start_offset[i], rv3d->ofs[i]);
  }
  // The nearest point on the line of sight is where the direction to the surface stands at right
  // angles to that line, so their dot product is 0.
  EXPECT_NEAR(QVI_v3_dot(to_surface, rv3d->viewinv[2]), 0.0f, 1e-3f);
  EXPECT_EQ(vod->start_distance, rv3d->dist);
  // The target slid along the line while the eye stayed put, so the distance cannot still be 10.
  EXPECT_NE(rv3d->dist, 10.0f);
  view3d_nav_end(C, &op);
  EXPECT_EQ(op.customdata, nullptr);
  // The window is a local variable, so the context and the region drop it before it goes out of
  // scope.
  CTX_set_window(C, nullptr);
  region->swinid = 0;
}

TEST(MiniAxisColour, FullBrightnessGivesValueOneOnEveryAxis)
{
  // This test has no fixture to restore the settings, so it keeps its own copy.
  const UserDef saved = QKE_userdef;
  // The largest channels are 100, 130 and 160. All of them must come out as 1.0 at full
  // brightness, so the result cannot be a fixed factor times the input.
  const unsigned char dull[3][3] = {{100, 38, 38}, {28, 130, 28}, {40, 40, 160}};
  for (short bright : {short(15), short(0)}) {
    QKE_userdef.rvibright = bright;
    for (int axis = 0; axis < 3; axis++) {
      float rgb[3];
      view3d_mini_axis_color(dull[axis], axis, rgb);
      // The value of a colour in HSV is its largest channel. At brightness 0 it is 0.3 for the
      // first two axes and 0.5 for the third.
      const float value = std::max({rgb[0], rgb[1], rgb[2]});
      if (bright == 15) {
        EXPECT_FLOAT_EQ(value, 1.0f) << "axis " << axis;
      }
      else {
        EXPECT_FLOAT_EQ(value, axis == 2 ? 0.5f : 0.3f) << "axis " << axis;
      }
    }
  }
  QKE_userdef = saved;
}

TEST(FpsText, BelowTheSceneRateShowsTwoDecimalsAsAnAlert)
{
  Scene *scene = MEM_calloc_struct<Scene>("test scene");
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  char text[16];
  int alert = 0;
  // Without a playback record the function returns 0 and must still empty the text, which is
  // uninitialised here.
  EXPECT_EQ(view3d_fps_text(scene, text, sizeof(text), &alert), 0.0f);
  EXPECT_STREQ(text, "") << "no record";

  scene->fps_info = MEM_alloc_block_zeroed(56, "test fps");
  // The record starts with two times as doubles; the rate comes from the gap between them. From
  // 10.0 to 10.05 is 0.05 seconds, or 20 frames a second.
  auto *times = static_cast<double *>(scene->fps_info);
  struct Case {
    double step;
    const char *text;
    int alert;
  };
  const Case cases[] = {{1.0 / 20.0, "fps: 20.00", 1}, {1.0 / 25.0, "fps: 25", 0}};
  for (const Case &c : cases) {
    // Each call adds a sample to the record, so the ones from the previous case are wiped first.
    std::memset(scene->fps_info, 0, 56);
    times[0] = 10.0;
    times[1] = 10.0 + c.step;
    view3d_fps_text(scene, text, sizeof(text), &alert);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(alert, c.alert);
  }
  /* The mean of the samples: 20 then 30 shows 25. */
  std::memset(scene->fps_info, 0, 56);
  times[0] = 10.0;
  times[1] = 10.05;
  view3d_fps_text(scene, text, sizeof(text), &alert);
  // Only the second time changes, so the next call adds a sample of 30 to the earlier 20. Their
  // mean, 25, reaches the scene's rate and is shown without decimals.
  times[1] = 10.0 + 1.0 / 30.0;
  view3d_fps_text(scene, text, sizeof(text), &alert);
  EXPECT_STREQ(text, "fps: 25");
  MEM_free_block(scene->fps_info);
  MEM_free_block(scene);
}

TEST(ViewName, AxisUserAndCameraViews)
{
  View3D v3d{};
  RegionView3D rv3d{};
  Object empty{};
  empty.type = OB_EMPTY;
  struct Case {
    short view, persp;
    Object *camera;
    const char *name;
  };
  // Views 1 and 6 have names of their own; 0 and 7 do not and read as user views. Through a camera
  // view, a missing object gives the same name as one that is not a camera.
  const Case cases[] = {
      {1, RV3D_PERSP, nullptr, "Front Persp"}, {6, RV3D_ORTHO, nullptr, "Bottom Ortho"},
      {0, RV3D_ORTHO, nullptr, "User Ortho"},  {7, RV3D_PERSP, nullptr, "User Persp"},
      {0, RV3D_CAMOB, &empty, "Object as Camera"}, {0, RV3D_CAMOB, nullptr, "Object as Camera"},
  };
  for (const Case &c : cases) {
    rv3d.view = c.view;
    rv3d.persp = c.persp;
    v3d.camera = c.camera;
    EXPECT_STREQ(view3d_view_name(&rv3d, &v3d), c.name);
  }
}

TEST(ObjectInfo, FrameNameAndMarker)
{
  Scene *scene = MEM_calloc_struct<Scene>("test scene");
  scene->r.cfra = 12;
  char text[128];
  // Without an object only the frame in brackets is written.
  view3d_object_info_text(nullptr, scene, text, sizeof(text));
  EXPECT_STREQ(text, "(12)");
  Object *ob = MEM_calloc_struct<Object>("test object");
  // The first two letters are the type code of the ID and do not appear in the text.
  std::strcpy(ob->id.name, "OBLamp");
  ob->type = OB_LAMP;
  view3d_object_info_text(ob, scene, text, sizeof(text));
  EXPECT_STREQ(text, "(12) Lamp");
  ob->type = OB_MESH;
  view3d_object_info_text(ob, scene, text, sizeof(text));
  EXPECT_STREQ(text, "(12) Lamp ") << "meshes carry the (empty) shape-key part";
  MEM_free_block(ob);
  MEM_free_block(scene);
}

} // namespace

namespace
{

class OrthoGridTest : public DrawGLTest
{
protected:
  const char *unit_name = nullptr;
  /* Draws the orthographic grid of the top view at dist; the count of pixels in THC_GRID. */
  int grid_pixels(float dist)
  {
    rv3d->persp = RV3D_ORTHO;
    rv3d->view = 5;
    rv3d->viewquat[0] = 1.0f;
    rv3d->dist = dist;
    view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
    rv3d->gridview = v3d->grid;
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    // Cleared beforehand, so a name found after the call was set by this draw.
    unit_name = nullptr;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel. The shift of 0.375 keeps whole-number coordinates off the pixel
    // edges, where rounding could move a line to its neighbour.
    glOrtho(-0.375, kSize - 0.375, -0.375, kSize - 0.375, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    view3d_grid_ortho_draw(region, &scene->unit, v3d, &unit_name);
    return count_colour(theme(THC_GRID));
  }
};

TEST_F(OrthoGridTest, SubdividesWithZoomUntilTheGridIsTooFine)
{
  v3d->grid = 1.0f;
  // Each step multiplies the spacing by ten while the lines are closer than 6 pixels, for at most
  // three steps.
  v3d->gridsubdiv = 10;
  /* 200 pixels span 20 units: one unit is 10 pixels, its tenfold 100. */
  EXPECT_GT(grid_pixels(10.0f), 0);
  EXPECT_FLOAT_EQ(rv3d->gridview, 1.0f);
  EXPECT_EQ(unit_name, nullptr);
  /* One unit 0.01 pixel: three steps of ten make 10 pixels, one grid is drawn. */
  EXPECT_GT(grid_pixels(10000.0f), 0);
  EXPECT_FLOAT_EQ(rv3d->gridview, 1000.0f);
  /* One unit 0.001 pixel: still below 6 pixels after three steps, no grid. */
  EXPECT_EQ(grid_pixels(100000.0f), 0);
  // The step has still grown to 1000 units, but 1000 * 0.001 is only 1 pixel, so nothing is drawn.
  EXPECT_FLOAT_EQ(rv3d->gridview, 1000.0f);
}

TEST_F(OrthoGridTest, UnitSystemNamesTheFinestUnitOfTwelvePixelsOrMore)
{
  scene->unit.system = 1; /* metric */
  scene->unit.scale_length = 1.0f;
  // One metre is 0.00001 pixel here, so even a kilometre is only 0.01 pixel. No unit qualifies, no
  // name is set and the grid step stays as it was.
  EXPECT_EQ(grid_pixels(1.0e7f), 0) << "every unit finer than 12 pixels";
  EXPECT_EQ(unit_name, nullptr);
  EXPECT_FLOAT_EQ(rv3d->gridview, v3d->grid);

  grid_pixels(10.0f); /* one metre is 10 pixels */
  ASSERT_NE(unit_name, nullptr);
  // The step is in world units of 10 pixels each. A one-metre grid would be 10 pixels apart, under
  // the limit of 12, so a coarser unit has to be chosen.
  const float pixels = rv3d->gridview * 10.0f;
  EXPECT_GE(pixels, 12.0f) << unit_name;
  EXPECT_LE(pixels, 1000.0f) << unit_name;
}

TEST_F(DrawGLTest, CameraFrameFollowsTheRenderAspectZoomAndShift)
{
  region->winx = 200;
  region->winy = 100;
  scene->r.xsch = 1920;
  scene->r.ysch = 1080;
  rv3d->camzoom = 0.0f;
  rctf r;
  view3d_camera_frame_rect(scene, region, rv3d, v3d, &r);
  /* f = (0 + sqrt 2)^2 / 4 = 0.5 of the 200-pixel frame. */
  EXPECT_NEAR(r.xmin, 50.0f, 1e-4f);
  EXPECT_NEAR(r.xmax, 150.0f, 1e-4f);
  // The wider side sets the scale: a frame 100 pixels wide at 1920 by 1080 is 56.25 high, centred
  // on the region's middle at 50.
  EXPECT_NEAR(r.ymax - r.ymin, 100.0f * 1080.0f / 1920.0f, 1e-3f);
  EXPECT_NEAR((r.ymin + r.ymax) / 2.0f, 50.0f, 1e-4f);

  rv3d->camdx = 0.0f;
  Camera cam{};
  cam.shiftx = 0.1f;
  Object camera{};
  camera.type = OB_CAMERA;
  camera.data = &cam;
  v3d->camera = &camera;
  view3d_camera_frame_rect(scene, region, rv3d, v3d, &r);
  // The larger side is 100 pixels, so a shift of 0.1 moves the frame by 10, from 50 to 60.
  EXPECT_NEAR(r.xmin, 60.0f, 1e-4f) << "shift by a tenth of the larger side";
  // The camera is a local variable, so the view must not keep it until tear-down.
  v3d->camera = nullptr;
  region->winx = region->winy = kSize;
}

} // namespace

namespace
{

// Puts one red 16 by 16 image behind the view. The image lives in a temporary main database, which
// is swapped in for the test and back out afterwards.
class BackgroundPictureTest : public DrawGLTest
{
protected:
  Main *saved_main = nullptr;
  BGpic *bgpic = nullptr;

  void SetUp() override
  {
    DrawGLTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    /* The program's start-up marks the main thread; image frees off it are deferred. */
    QVI_threads_api_init();
    saved_main = QKE_globals.main;
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    QKE_image_idtype_init();
    Image *ima = QKE_image_add_generated("Pic", 16, 16, 0, IMA_GENTYPE_BLANK, nullptr);
    ASSERT_NE(ima, nullptr);
    ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
    ASSERT_NE(ibuf, nullptr);
    for (int i = 0; i < 16 * 16; i++) {
      ibuf->byte_pixels[i] = 0xFF0000FFu; /* opaque red, bytes R G B A */
    }
    bgpic = MEM_calloc_struct<BGpic>("test bgpic");
    bgpic->ima = ima;
    bgpic->size = 1.0f;
    bgpic->iuser.ok = 1; /* as a picture added to a view has it */
    bgpic->iuser.fie_ima = 2;
    // The view's picture counts as a user of the image, as it would if it had been added in the
    // program.
    ima->id.us++;
    QVI_list_push_back(&v3d->bgpicbase, bgpic);
    // The tests draw the pictures directly, without the region draw that would otherwise set the
    // matrices.
    view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  }
  void TearDown() override
  {
    if (!IsSkipped()) {
      QKE_main_destroy(QKE_globals.main);
      QKE_globals.main = saved_main;
      /* The view's free drops the picture's user; the image went with the main. */
      QVI_list_free_links(&v3d->bgpicbase);
    }
    DrawGLTest::TearDown();
  }
  // Moves the picture sideways, in world units, and returns how many pixels of it show. The clear
  // removes the picture of the previous call.
  int red_pixels(float xof)
  {
    bgpic->xof = xof;
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    view3d_background_pictures_draw(scene, region, v3d);
    return count_colour({255, 0, 0});
  }
};

TEST_F(BackgroundPictureTest, DrawnWhenPartlyInTheRegionNotWhenWhollyOutside)
{
  /* Ten pixels a unit: the picture is 20 pixels square around its offset. */
  EXPECT_EQ(red_pixels(0.0f), 20 * 20);
  // The view reaches from -10 to 10 and the picture is 2 units wide, so at 9.5 it spans 8.5 to
  // 10.5 and is cut by the right edge. At 12 it starts at 11, wholly outside.
  const int partly = red_pixels(9.5f);
  EXPECT_GT(partly, 0);
  EXPECT_LT(partly, 20 * 20);
  EXPECT_EQ(red_pixels(12.0f), 0);
  bgpic->view = 1 << 3; /* left views only */
  EXPECT_EQ(red_pixels(0.0f), 0) << "a user view does not show it";
}

} // namespace

namespace
{

TEST_F(DrawGLTest, BorderZoomOverEmptySpaceInPerspectiveReportsDepthTooLarge)
{
  // The property system must be up before the operator types are registered, since their
  // properties are set by name below.
  RNA_init();
  view3d_framing_operatortypes();
  // No animated transition, so the new distance can be read as soon as the operator returns.
  QKE_userdef.smooth_viewtx = 0;
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  screen.scene = scene;
  win.screen = &screen;
  const rcti whole = {0, kSize - 1, 0, kSize - 1};
  region->swinid = wm_subwindow_add(&win, &whole);
  CTX_set_window_manager(C, &wm);
  CTX_set_window(C, &win);
  /* A window change clears the area and region. */
  CTX_set_screen(C, &screen);
  CTX_set_area(C, &area);
  CTX_set_region(C, region);
  CTX_set_scene(C, scene);
  struct Case {
    short persp;
    int result;
  };
  for (const Case &c : {Case{RV3D_PERSP, OPERATOR_CANCELLED}, Case{RV3D_ORTHO, OPERATOR_FINISHED}}) {
    SCOPED_TRACE(c.persp);
    rv3d->persp = c.persp;
    // The orthographic case changes the distance, so each case starts from the same value.
    rv3d->dist = 10.0f;
    ReportList reports;
    // Reports are stored, so the error text can be read back.
    QKE_report_list_init(&reports, RPT_STORE);
    wmOperator *op = wm_operator_instance_create(
        &wm, WM_operatortype_lookup_silent("VIEW3D_OT_zoom_border"), nullptr, &reports);
    RNA_int_set(op->ptr, "xmin", 50);
    RNA_int_set(op->ptr, "xmax", 100);
    RNA_int_set(op->ptr, "ymin", 50);
    RNA_int_set(op->ptr, "ymax", 100);
    // The exec callback is called directly with the rectangle already in the properties, so no
    // border has to be dragged.
    EXPECT_EQ(op->type->on_exec(C, op), c.result);
    char *text = QKE_report_list_to_string(&reports, RPT_ERROR);
    if (c.persp == RV3D_PERSP) {
      EXPECT_NE(text ? std::strstr(text, "Depth Too Large") : nullptr, nullptr);
      EXPECT_EQ(rv3d->dist, 10.0f);
    }
    else {
      /* Nothing under the rectangle: a quarter of the region scales the distance. */
      EXPECT_EQ(text, nullptr);
      // The rectangle is 50 of 200 pixels wide, a quarter, so the distance goes from 10 to 2.5.
      EXPECT_FLOAT_EQ(rv3d->dist, 10.0f * 50.0f / float(kSize));
    }
    if (text) {
      MEM_free_block(text);
    }
    if (c.persp == RV3D_PERSP) {
      EXPECT_EQ(rv3d->depths ? rv3d->depths->values : nullptr, nullptr)
          << "a capture made for the zoom is not kept";
    }
    // The operator was given the report list, so it is released before the list is cleared.
    WM_operator_release(op);
    QKE_report_list_clear(&reports);
  }
  wm_subwindows_release(&win);
  wm_notifier_queue_free(&wm);
  // The window, screen and manager are locals, so the context drops them. That also clears the
  // area and region, which are then set again along with the scene.
  CTX_set_window(C, nullptr);
  CTX_set_window_manager(C, nullptr);
  CTX_set_area(C, &area);
  CTX_set_region(C, region);
  CTX_set_scene(C, scene);
  WM_operatortypes_free_all();
  RNA_shutdown();
}

} // namespace
