/* The header's layers operator, mode menu string and button handling on plain view, scene and
 * edit-mesh records. */

#include "view3d_header.h"
#include "view3d_view_test_fixture.h"

#include "ED_editmesh_index.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_editmesh_types.h"
#include "UI_interface.h"
#include "UI_hooks.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "WM_undo_api.h"

#include "particle_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "style_types.h"

#include <string>
#include <vector>

namespace
{

// The records are plain members linked together by the helpers, and the edit-mesh hooks are
// replaced by recorders, so a test sees which conversions were asked for without a real mesh being
// changed.
class HeaderTest : public ViewFixture
{
protected:
  ToolSettings settings = {};
  Base base = {};
  Object ob = {};
  Mesh mesh = {};
  EditMesh em = {};
  EM_MeshEditHooks saved_mesh_hooks = {};

  void SetUp() override
  {
    ViewFixture::SetUp();
    scene.toolsettings = &settings;
    saved_mesh_hooks = EM_mesh_edit_hooks;
    EM_mesh_edit_hooks.select_mode_convert = [](EditMesh *, int old_mode, int new_mode) {
      converts().push_back({old_mode, new_mode});
    };
    EM_mesh_edit_hooks.select_mode_apply = [](EditMesh *) { applies()++; };
    // The recorders are statics that outlive a test, so each test has to start by emptying them.
    converts().clear();
    applies() = 0;
  }
  void TearDown() override
  {
    EM_mesh_edit_hooks = saved_mesh_hooks;
    ViewFixture::TearDown();
  }
  // Static because the hook lambdas capture nothing and can reach the list only this way. Each
  // pair is the old mode and the new mode.
  static std::vector<std::pair<int, int>> &converts()
  {
    static std::vector<std::pair<int, int>> list;
    return list;
  }
  static int &applies()
  {
    static int count = 0;
    return count;
  }
  // Makes the object active through basact alone; it is not linked into the scene's base list,
  // which a test has to do itself when that list matters.
  void active_object(int type, int mode)
  {
    ob.type = short(type);
    ob.mode = mode;
    base.object = &ob;
    scene.basact = &base;
  }
  // Edit mode needs all of these links: the object's mode, the mesh with its edit mesh, and the
  // scene's edited object.
  void mesh_in_edit_mode(int selectmode)
  {
    active_object(OB_MESH, 1);
    mesh.edit_mesh = &em;
    ob.data = &mesh;
    em.selectmode = short(selectmode);
    scene.obedit = &ob;
  }
  // Sets all three properties and sends no event, so the result depends on the arguments alone and
  // not on modifier keys.
  int layers(int nr, bool extend, bool toggle = true)
  {
    return run("VIEW3D_OT_layers", [&](PointerRNA *ptr) {
      RNA_int_set(ptr, "nr", nr);
      RNA_boolean_set(ptr, "extend", extend);
      RNA_boolean_set(ptr, "toggle", toggle);
    });
  }
  // Sets only the layer number, as the number keys do; whether to extend and whether to add ten
  // have to come from the event's modifiers.
  int layer_key(int nr, bool shift, bool alt, bool ctrl = false)
  {
    wmEvent event = {};
    event.shift_key = shift;
    event.alt_key = alt;
    event.ctrl_key = ctrl;
    return run("VIEW3D_OT_layers", [&](PointerRNA *ptr) { RNA_int_set(ptr, "nr", nr); }, &event);
  }
};

TEST_F(HeaderTest, LayerKeysAddRemoveAndReplace)
{
  struct Case {
    const char *what;
    int lay, layact;
    int nr;
    bool shift, alt;
    int want_lay, want_layact;
  };
  // Layer nr is bit nr - 1: layer 3 is 0x4, so adding it to 0x1 gives 0x5. Alt adds ten first, so
  // 2 becomes layer 12, bit 11, and 10 becomes layer 20, bit 19. Removing the last visible layer
  // is refused, which keeps the mask from becoming zero.
  const Case cases[] = {
      {"shift adds", 0x1, 0x1, 3, true, false, 0x5, 0x4},
      {"shift again removes", 0x5, 0x4, 3, true, false, 0x1, 0x1},
      {"the only layer stays", 0x4, 0x4, 3, true, false, 0x4, 0x4},
      {"plain key replaces", 0x5, 0x1, 2, false, false, 0x2, 0x2},
      {"alt adds ten", 0x1, 0x1, 2, false, true, 1 << 11, 1 << 11},
      {"alt with shift adds layer 20", 0x1, 0x1, 10, true, true, 0x1 | (1 << 19), 1 << 19},
  };
  for (const Case &c : cases) {
    v3d.lay = c.lay;
    v3d.layact = c.layact;
    EXPECT_EQ(layer_key(c.nr, c.shift, c.alt), OPERATOR_FINISHED) << c.what;
    EXPECT_EQ(v3d.lay, c.want_lay) << c.what;
    EXPECT_EQ(v3d.layact, c.want_layact) << c.what;
  }
}

TEST_F(HeaderTest, LayerKeyWithControlPassesThrough)
{
  v3d.lay = 0x1;
  // Passing through leaves the event for other handlers, and the view's layers must be untouched
  // by then.
  EXPECT_EQ(layer_key(3, false, false, true), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(v3d.lay, 0x1);
}

TEST_F(HeaderTest, ZeroShowsAllLayersThenOnlyTheActiveOne)
{
  // Layer 5 is both visible and active. The first call shows all twenty layers, 0xFFFFF, and the
  // second finds them all visible and returns to the active one.
  v3d.lay = 0x10;
  v3d.layact = 0x10;
  EXPECT_EQ(layers(0, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0xFFFFF);
  EXPECT_EQ(layers(0, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0x10);

  // With no active layer there would be nothing to return to, so the call that shows all layers
  // also makes layer 1 active.
  v3d.layact = 0;
  EXPECT_EQ(layers(0, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.layact, 1);
  EXPECT_EQ(v3d.lay, 0xFFFFF);
  EXPECT_EQ(layers(0, false, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0xFFFFF) << "without toggle all layers stay";
}

TEST_F(HeaderTest, EditedObjectStaysVisible)
{
  mesh_in_edit_mode(SCE_SELECT_VERTEX);
  // The object is on layers 2 and 4, and neither is visible at the start.
  ob.lay = 0x2 | 0x8;
  v3d.lay = 0x1;
  // Layer 5 alone would hide the edited object, so the lowest of its layers, 0x2, is added: 0x10 |
  // 0x2. The active layer is still the one asked for.
  EXPECT_EQ(layers(5, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0x2 | 0x10);
  EXPECT_EQ(v3d.layact, 0x10);

  EXPECT_EQ(layers(4, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0x8) << "the edited object is already on layer 4";
}

TEST_F(HeaderTest, ActiveLayerFollowsWhatIsVisible)
{
  // Layer 3 is visible, so extending with it removes it, and the active layer has to move to one
  // that is left.
  v3d.lay = 0x1 | 0x4;
  v3d.layact = 0x4;
  EXPECT_EQ(layers(3, true), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0x1);
  EXPECT_EQ(v3d.layact, 0x1) << "the active layer went out of view";

  // Layer 2 is already visible; without toggle it stays, and the call just makes it active.
  v3d.lay = 0x1 | 0x2;
  v3d.layact = 0x1;
  EXPECT_EQ(layers(2, true, false), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.lay, 0x3) << "extend without toggle only adds";
  EXPECT_EQ(v3d.layact, 0x2);
}

TEST_F(HeaderTest, LockedViewHandsItsLayersToTheScene)
{
  Object camera = {};
  v3d.scenelock = 1;
  v3d.camera = &camera;
  v3d.lay = 0x1;
  scene.lay = 0x1;
  // Layer 7 is bit 6, 0x40. The scene takes the view's layers and also its camera, which was unset
  // there before.
  EXPECT_EQ(layers(7, false), OPERATOR_FINISHED);
  EXPECT_EQ(scene.lay, 0x40);
  EXPECT_EQ(scene.camera, &camera);

  v3d.scenelock = 0;
  // Layer 8 would be 0x80, so an unchanged 0x40 shows that nothing was copied.
  EXPECT_EQ(layers(8, false), OPERATOR_FINISHED);
  EXPECT_EQ(scene.lay, 0x40) << "an unlocked view keeps its layers to itself";
}

/* A second screen of the scene with one locked camera view, next to the context's view. */
class SceneLockTest : public HeaderTest
{
protected:
  Main main = {};
  bScreen other_screen = {};
  ScrArea other_area = {};
  View3D other_v3d = {};
  ARegion other_region = {};
  RegionView3D other_rv3d = {};
  Object camera = {};

  void SetUp() override
  {
    HeaderTest::SetUp();
    QVI_list_push_back(&main.screens, &screen);
    // The context's own area is linked as well, so a walk over the screens meets the view that the
    // copy starts from.
    QVI_list_push_back(&screen.areabase, &area);
    other_screen.scene = &scene;
    QVI_list_push_back(&main.screens, &other_screen);
    QVI_list_push_back(&other_screen.areabase, &other_area);
    other_area.spacetype = SPACE_VIEW3D;
    other_v3d.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&other_area.spacedata, &other_v3d);
    other_region.regiontype = RGN_TYPE_WINDOW;
    other_region.regiondata = &other_rv3d;
    // The region is linked to the view itself and not to its area, and the switch to perspective
    // is expected to reach it there.
    QVI_list_push_back(&other_v3d.regionbase, &other_region);
    CTX_set_main(C, &main);
    v3d.spacetype = SPACE_VIEW3D;
    v3d.scenelock = other_v3d.scenelock = 1;
    // Layer 3 here against layer 1 in the scene and the other view, and no camera against a set
    // one, make every copied value visible.
    v3d.lay = v3d.layact = 0x4;
    v3d.camera = nullptr;
    scene.lay = other_v3d.lay = other_v3d.layact = 0x1;
    scene.camera = other_v3d.camera = &camera;
    other_rv3d.persp = RV3D_CAMOB;
  }
};

TEST_F(SceneLockTest, ALocalOrUnlockedViewLeavesTheSceneAndOtherViewsAlone)
{
  View3D local = {};
  // Two reasons to do nothing, one per pass: 0 is an unlocked view outside local view, 1 is a
  // locked view inside it.
  for (int locked_local : {0, 1}) {
    v3d.scenelock = short(locked_local);
    v3d.localvd = locked_local ? &local : nullptr;
    ED_view3d_scene_lock_copy(C);
    EXPECT_EQ(scene.lay, 0x1) << locked_local;
    EXPECT_EQ(scene.camera, &camera) << locked_local;
    EXPECT_EQ(other_v3d.lay, 0x1) << locked_local;
    EXPECT_EQ(other_rv3d.persp, RV3D_CAMOB) << locked_local;
  }
  // The pointer leads to a variable of this test, so it is cleared before that variable goes.
  v3d.localvd = nullptr;
}

TEST_F(SceneLockTest, ClearingTheCameraTurnsOtherLockedCameraViewsToPerspective)
{
  // The copy runs in two stages: the scene takes layers 0x4 and the empty camera from the
  // context's view, then the other locked view takes them from the scene.
  ED_view3d_scene_lock_copy(C);
  EXPECT_EQ(scene.lay, 0x4);
  EXPECT_EQ(scene.camera, nullptr);
  EXPECT_EQ(other_v3d.lay, 0x4);
  EXPECT_EQ(other_v3d.layact, 0x4) << "the active layer follows into view";
  EXPECT_EQ(other_v3d.camera, nullptr);
  // A view looking through a camera has nothing to look through once the camera is cleared.
  EXPECT_EQ(other_rv3d.persp, RV3D_PERSP);
}

TEST_F(HeaderTest, LayersMadeVisibleAreEvaluated)
{
  /* A mesh edited while its layer was hidden lost its tag in the flush. */
  ob.type = OB_MESH;
  ob.lay = 0x2;
  base.object = &ob;
  base.lay = 0x2;
  // The update goes through the scene's bases, so here the base has to be in the list, unlike in
  // the tests that only need an active object.
  QVI_list_push_back(&scene.base, &base);
  v3d.lay = 0x1;
  testing::internal::CaptureStdout();
  // Extending 0x1 with layer 2 brings the object's layer into view, and that change must tag its
  // data again.
  EXPECT_EQ(layers(2, true), OPERATOR_FINISHED);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(ob.recalc & OB_RECALC_DATA, 0);
  // The base is a fixture member, so it is unlinked and not freed.
  QVI_list_unlink(&scene.base, &base);
}

TEST_F(HeaderTest, LayersNeedAViewOutsideLocalView)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("VIEW3D_OT_layers");
  ASSERT_NE(ot, nullptr);
  EXPECT_TRUE(ot->on_poll(C));
  View3D local = {};
  v3d.localvd = &local;
  EXPECT_FALSE(ot->on_poll(C));
  v3d.localvd = nullptr;
}

TEST_F(HeaderTest, ModeMenuByObjectType)
{
  struct Case {
    int type, mode;
    const char *want;
  };
  // An item's %x value is the mode bit to switch, combined with pose mode when that is on: for an
  // armature in mode 64 the edit item carries 64 | 1 = 65, and in mode 0 just 1. Types without an
  // edit mode, such as the camera, get object mode alone.
  const Case cases[] = {
      {OB_ARMATURE, 64,
       "Mode: %t|Object Mode %x0 %i159|Edit Mode %x65 %i131|Pose Mode %x64 %i137"},
      {OB_ARMATURE, 0, "Mode: %t|Object Mode %x0 %i159|Edit Mode %x1 %i131|Pose Mode %x64 %i137"},
      {OB_MESH, 0,
       "Mode: %t|Object Mode %x0 %i159|Edit Mode %x1 %i131|Sculpt Mode %x2 %i136|Vertex Paint "
       "%x4 %i133|Texture Paint %x16 %i134|Weight Paint %x8 %i135"},
      {OB_LATTICE, 0, "Mode: %t|Object Mode %x0 %i159|Edit Mode %x1 %i131"},
      {OB_CAMERA, 0, "Mode: %t|Object Mode %x0 %i159"},
  };
  for (const Case &c : cases) {
    active_object(c.type, c.mode);
    EXPECT_EQ(std::string(view3d_mode_menu_string(&scene)), c.want) << c.type;
  }
  scene.basact = nullptr;
  EXPECT_STREQ(view3d_mode_menu_string(&scene), "Mode: %t|Object Mode %x0 %i159");

  // A single particle system is enough to add the particle item, even on an empty, which has no
  // edit mode.
  ParticleSystem psys = {};
  active_object(OB_EMPTY, 0);
  QVI_list_push_back(&ob.particlesystem, &psys);
  EXPECT_STREQ(view3d_mode_menu_string(&scene),
               "Mode: %t|Object Mode %x0 %i159|Particle Mode %x32 %i138");
  QVI_list_unlink(&ob.particlesystem, &psys);
}

TEST_F(HeaderTest, SelectModeButtonsShiftKeepsPlainClickIsExclusive)
{
  struct Case {
    const char *what;
    int before; /* after the toggle flipped the clicked bit */
    int event;
    bool shift, ctrl;
    int want;
    std::vector<std::pair<int, int>> want_converts;
  };
  // The clicked bit is already flipped here. For ctrl on edges, 0x3 without the edge bit 0x2
  // leaves 0x1 as the old mode, so the conversion goes from 0x1 to 0x2 and the result is 0x2. With
  // 0x2 alone no old mode is left, so nothing is converted. An empty mask gets the clicked bit
  // back.
  const Case cases[] = {
      {"shift keeps both", 0x3, V3D_HEADER_EVENT_SELECT_EDGE, true, false, 0x3, {}},
      {"plain click is exclusive", 0x3, V3D_HEADER_EVENT_SELECT_EDGE, false, false, 0x2, {}},
      {"shift with nothing left", 0x0, V3D_HEADER_EVENT_SELECT_VERTEX, true, false, 0x1, {}},
      {"ctrl converts vertices to edges", 0x3, V3D_HEADER_EVENT_SELECT_EDGE, false, true, 0x2,
       {{0x1, 0x2}}},
      {"ctrl converts edges to faces", 0x6, V3D_HEADER_EVENT_SELECT_FACE, false, true, 0x4,
       {{0x2, 0x4}}},
      {"ctrl without a mixed mode", 0x2, V3D_HEADER_EVENT_SELECT_EDGE, false, true, 0x2, {}},
  };
  for (const Case &c : cases) {
    mesh_in_edit_mode(c.before);
    converts().clear();
    applies() = 0;
    // The modifiers come from the state and not from an event, because the handler receives just
    // the button's number.
    state.shift_key = c.shift;
    state.ctrl_key = c.ctrl;
    view3d_header_buttons_handle(C, nullptr, c.event);
    EXPECT_EQ(em.selectmode, c.want) << c.what;
    // The mode is written to the tool settings as well as to the edit mesh, and the two must
    // agree.
    EXPECT_EQ(settings.selectmode, c.want) << c.what;
    // The selection is brought in line with the new mode once per click, also when nothing was
    // converted.
    EXPECT_EQ(applies(), 1) << c.what;
    EXPECT_EQ(converts(), c.want_converts) << c.what;
  }
  state.shift_key = state.ctrl_key = 0;
}

TEST_F(HeaderTest, SelectModeButtonsNeedAnEditMesh)
{
  // The edit mesh is attached, but the object is in mode 0 and the scene has no edited object, so
  // the click must change nothing.
  active_object(OB_MESH, 0);
  ob.data = &mesh;
  mesh.edit_mesh = &em;
  em.selectmode = 0x3;
  view3d_header_buttons_handle(C, nullptr, V3D_HEADER_EVENT_SELECT_EDGE);
  EXPECT_EQ(em.selectmode, 0x3);
  EXPECT_EQ(applies(), 0);
}

TEST_F(HeaderTest, ManipulatorButtons)
{
  struct Case {
    int before, event;
    bool shift;
    int want;
  };
  // The same rule as for the select modes: a plain click leaves just the clicked bit, 0x3 to 0x4;
  // shift keeps the mask, 0x7; and an empty mask gets the clicked bit back, 0x2 for rotate.
  const Case cases[] = {
      {0x3, V3D_HEADER_EVENT_MANIPULATOR_SCALE, false, 0x4},
      {0x7, V3D_HEADER_EVENT_MANIPULATOR_SCALE, true, 0x7},
      {0x0, V3D_HEADER_EVENT_MANIPULATOR_ROTATE, true, 0x2},
      {0x5, V3D_HEADER_EVENT_MANIPULATOR_TRANSLATE, false, 0x1},
  };
  for (const Case &c : cases) {
    v3d.twtype = short(c.before);
    state.shift_key = c.shift;
    view3d_header_buttons_handle(C, nullptr, c.event);
    EXPECT_EQ(v3d.twtype, c.want) << c.event;
  }
  state.shift_key = 0;
}

/* The header's buttons drawn into a block; the labels, and the mode menu's shown text. */
TEST_F(HeaderTest, ModeMenuShowsTheModeAndEditModeEndsTheRow)
{
  uiStyle style = {};
  const UI_ToolkitHooks saved_ui_hooks = UI_hooks;
  ob.data = &mesh;
  // Rebuilds the header from nothing, returns the buttons' event numbers in their order and writes
  // the mode button's shown text to menu_text.
  auto draw = [&](std::string *menu_text) {
    uiBlocksFree(C, &region.uiblocks);
    uiBlock *block = uiBlockCreate(C, &region, "header", EMBOSS_NORMAL);
    uiLayout *layout = uiLayoutRootBegin(block, 0, 0, 0, 0, 20, 20, &style);
    view3d_header_buttons_draw(layout, C);
    std::vector<int> events;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      events.push_back(but->retvalue);
      if (but->retvalue == V3D_HEADER_EVENT_MODE) {
        // The shown text is worked out from the current value by this update, so it has to run
        // before drawtext is read.
        ui_but_update(but);
        *menu_text = but->drawtext;
        /* The blank before the item's value code stays in its text. */
        while (!menu_text->empty() && menu_text->back() == ' ') {
          menu_text->pop_back();
        }
      }
    }
    return events;
  };
  std::string text;
  active_object(OB_MESH, 0);
  std::vector<int> events = draw(&text);
  EXPECT_EQ(text, "Object Mode");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), V3D_HEADER_EVENT_MODE);
  EXPECT_EQ(v3d.modeselect, 0);

  mesh_in_edit_mode(SCE_SELECT_VERTEX);
  // Cleared first, so the edit flag checked below can only have been set by drawing the header.
  v3d.flag = 0;
  events = draw(&text);
  EXPECT_EQ(text, "Edit Mode");
  EXPECT_EQ(v3d.modeselect, 1);
  EXPECT_TRUE(v3d.flag & V3D_MODE_EDIT);
  // Compares the last three buttons and their order; what stands between them and the mode menu is
  // left open.
  const std::vector<int> tail(events.end() - 3, events.end());
  EXPECT_EQ(tail, (std::vector<int>{V3D_HEADER_EVENT_SELECT_VERTEX, V3D_HEADER_EVENT_SELECT_EDGE,
                                    V3D_HEADER_EVENT_SELECT_FACE}))
      << "the select modes end the header in edit mode";
  // The region is a fixture member that keeps its blocks, so they are freed here while the style
  // they were laid out with still exists.
  uiBlocksFree(C, &region.uiblocks);
  UI_hooks = saved_ui_hooks;
}

TEST_F(HeaderTest, OrientationMenuThroughTheTransformSlots)
{
  uiStyle style = {};
  const View3DHeaderHooks saved = view3d_header_hooks;
  // Two custom orientations follow the built-in 0 to 4 and take 5 and 6, so 6 is the last valid
  // mode and 7 must fall back to 0.
  view3d_header_hooks.transform_orientation_count = [](bContext *) { return 2; };
  view3d_header_hooks.transform_orientation_menu_string = [](bContext *, const char *title) {
    const std::string text = std::string(title) + "%t|Global %x0|Local %x1";
    char *str = static_cast<char *>(MEM_alloc_block_zeroed(text.size() + 1, "test menu"));
    std::memcpy(str, text.c_str(), text.size());
    return str;
  };
  active_object(OB_EMPTY, 0);
  struct Case {
    int twmode, want;
  };
  for (const Case &c : {Case{6, 6}, Case{7, 0}}) {
    v3d.twmode = short(c.twmode);
    uiBlocksFree(C, &region.uiblocks);
    uiBlock *block = uiBlockCreate(C, &region, "header", EMBOSS_NORMAL);
    view3d_header_buttons_draw(uiLayoutRootBegin(block, 0, 0, 0, 0, 20, 20, &style), C);
    // Drawing the header is what corrects the mode; no button was pressed.
    EXPECT_EQ(v3d.twmode, c.want) << "two custom orientations after the five built-in ones";
    uiBut *menu = nullptr;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->retvalue == V3D_HEADER_EVENT_ORIENTATION) {
        menu = but;
      }
    }
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->tip, "Transform Orientation");
    // rfind from position 0 matches only at the start, so this checks that the label begins with
    // the word.
    EXPECT_EQ(std::string(menu->label).rfind("Orientation", 0), 0u);
  }
  uiBlocksFree(C, &region.uiblocks);
  view3d_header_hooks = saved;
}

} // namespace
