/* Beginning a run and saving its outcome: what the record takes from the 3D view, the tool
 * settings, the user preferences and the operator's properties, a run with nothing to transform,
 * and what is written back into the operator and the tool settings. */

#include "transform_test_run.h"

#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_screen.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "WM_cursors.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace
{

// The two custom entries let a test store an orientation the scene does not have. The row with the
// null identifier ends the list, here and in the two tables below.
const EnumPropertyItem orientation_items[] = {
    {0, "GLOBAL", 0, "Global", ""}, {1, "LOCAL", 0, "Local", ""},
    {2, "NORMAL", 0, "Normal", ""}, {3, "VIEW", 0, "View", ""},
    {4, "GIMBAL", 0, "Gimbal", ""}, {5, "CUSTOM_0", 0, "Custom", ""},
    {6, "CUSTOM_1", 0, "Custom", ""}, {0, nullptr, 0, nullptr, nullptr},
};
// A run turns 1 into TF_PROP_EDIT alone and 2 into TF_PROP_EDIT with TF_PROP_CONNECTED.
const EnumPropertyItem proportional_items[] = {
    {0, "DISABLED", 0, "Disable", ""}, {1, "ENABLED", 0, "Enable", ""},
    {2, "CONNECTED", 0, "Connected", ""}, {0, nullptr, 0, nullptr, nullptr},
};
const EnumPropertyItem falloff_items[] = {
    {0, "SMOOTH", 0, "Smooth", ""}, {1, "SPHERE", 0, "Sphere", ""},
    {2, "ROOT", 0, "Root", ""},     {3, "SHARP", 0, "Sharp", ""},
    {4, "LINEAR", 0, "Linear", ""}, {5, "CONSTANT", 0, "Constant", ""},
    {6, "RANDOM", 0, "Random", ""}, {0, nullptr, 0, nullptr, nullptr},
};

/* An operator carrying every property a run reads; the real operator types come with the
 * transform operators. */
void define_test_transform(wmOperatorType *ot)
{
  ot->ui_name = "Test Transform";
  ot->idname = "TEST_OT_transform";
  RNA_def_float_xyz_prop(ot->props_struct, "value", 4, nullptr, -1e30f, 1e30f, "Values", "", -1e30f,
                         1e30f);
  RNA_def_float_xyz_prop(ot->props_struct, "axis", 3, nullptr, -1.0f, 1.0f, "Axis", "", -1.0f, 1.0f);
  RNA_def_boolean_xyz_prop(ot->props_struct, "constraint_axis", 3, nullptr, "Constraint Axis", "");
  RNA_def_enum(ot->props_struct, "constraint_orientation", orientation_items, 0, "Orientation", "");
  RNA_def_boolean_prop(ot->props_struct, "mirror", 0, "Mirror Editing", "");
  RNA_def_enum(ot->props_struct, "proportional", proportional_items, 0, "Proportional Editing", "");
  RNA_def_enum(ot->props_struct, "proportional_editing_falloff", falloff_items, 0, "Falloff", "");
  // The range starts at 0 so that a test can store a zero size and see the run replace it with 1.
  RNA_def_float_prop(ot->props_struct, "proportional_size", 1.0f, 0.0f, 1e30f, "Proportional Size", "",
                     0.0f, 100.0f);
  RNA_def_boolean_prop(ot->props_struct, "release_confirm", 0, "Confirm on Release", "");
}

// Gives each test a context with one 3D view, an operator and a zeroed run record. The tests then
// call the begin, notify and save functions directly. The screen data are members linked by
// pointer, so nothing frees them; the operator, the record and the context are allocated and are
// released in TearDown.
struct TransformBegin : testing::Test {
  CTX_ServiceHooks saved_hooks = {};
  UserDef saved_userdef = {};
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  View3D v3d = {};
  RegionView3D rv3d = {};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  ToolSettings settings = {};
  wmOperator *op = nullptr;
  TransInfo *t = nullptr;

  void SetUp() override
  {
    // Context hooks and user preferences are global, so they are copied before anything changes
    // them and put back at the very end of TearDown.
    saved_hooks = CTX_hooks;
    saved_userdef = QKE_userdef;
    // With the preferences cleared, a test sees just the flags it sets itself.
    QKE_userdef.flag = 0;
    RNA_init();
    WM_operatortype_register(define_test_transform);

    *scene = Scene{};
    scene->toolsettings = &settings;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.far = 100.0f;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    region.regiontype = RGN_TYPE_WINDOW;
    // The bounds are inclusive: 10 to 209 is 200 pixels wide and 20 to 119 is 100 high, which
    // agrees with winx and winy. The corner at (10, 20) is off the origin, so window and region
    // coordinates differ.
    region.winrct = {10, 209, 20, 119};
    region.winx = 200;
    region.winy = 100;
    region.regiondata = &rv3d;
    QVI_list_push_back(&area.regionbase, &region);
    // Identity matrices keep the view from altering any coordinates.
    for (int i = 0; i < 4; i++) {
      rv3d.persmat[i][i] = rv3d.persinv[i][i] = rv3d.viewinv[i][i] = rv3d.viewmat[i][i] = 1.0f;
    }
    rv3d.persp = RV3D_PERSP;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, scene.get());
    // Needs the type registered above, which it finds by name.
    op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_transform"),
                                     nullptr, nullptr);
    // The tests rely on a zeroed record: some set a field or two and call a function without
    // trans_info_init.
    t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
  }
  void TearDown() override
  {
    /* The object conversion flushes tags through the scene's graph, which the scene owns. */
    if (scene->theDag) {
      // Frees what the graph holds; the next line frees the block itself. Both come before the
      // scene is destroyed along with the fixture.
      dag_forest_free(scene->theDag);
      MEM_free_block(scene->theDag);
    }
    // Runs while the context is still complete, since it is passed in. The record's own block goes
    // afterwards.
    trans_free(C, t);
    MEM_free_block(t);
    // Released before its type is freed further down.
    WM_operator_release(op);
    wm_paint_cursors_free(&wm);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_hooks = saved_hooks;
    QKE_userdef = saved_userdef;
  }
};

// Passes no operator, so each setting has to come from the view, the preferences or the event.
TEST_F(TransformBegin, InteractiveRunReadsViewAndPreferences)
{
  v3d.twtype = 5;
  v3d.twmode = TRANS_ORIENT_NORMAL;
  v3d.around = TRANS_AROUND_CURSOR;
  v3d.flag = 0x400;
  QKE_userdef.flag = 1 << 21;
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS, 60, 70);
  trans_info_init(C, t, nullptr, &e);
  EXPECT_TRUE(t->flag & TF_MODAL);
  EXPECT_TRUE(t->flag & TF_V3D_ALIGN);
  EXPECT_TRUE(t->flag & TF_RELEASE_CONFIRM);
  // The event is in window coordinates: 60 - 10 and 70 - 20 give 50, 50 inside the region.
  EXPECT_EQ(t->start_mouse[0], 50);
  EXPECT_EQ(t->start_mouse[1], 50);
  EXPECT_EQ(t->mouse_pos[0], 50);
  EXPECT_EQ(t->constraint.start_mouse[1], 50);
  EXPECT_EQ(t->saved_twtype, 5);
  // An interactive run switches the view's setting off and remembers the old value in the record.
  EXPECT_EQ(v3d.twtype, 0);
  EXPECT_EQ(t->orientation, TRANS_ORIENT_NORMAL);
  EXPECT_EQ(t->around, TRANS_AROUND_CURSOR);
  EXPECT_EQ(t->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(t->persp, RV3D_PERSP);
  EXPECT_EQ(t->redraw, TREDRAW_HARD);
  EXPECT_EQ(t->prop_radius, 0.0f);
  EXPECT_EQ(t->ndof.factor[1], 1.0f);
  EXPECT_EQ(t->last_matrix[2][2], 1.0f);
}

// A null event means a scripted run: it is not modal, has no mouse position and leaves the view's
// setting on.
TEST_F(TransformBegin, ScriptedRunLeavesViewSetting)
{
  v3d.twtype = 5;
  trans_info_init(C, t, nullptr, nullptr);
  EXPECT_FALSE(t->flag & TF_MODAL);
  EXPECT_EQ(v3d.twtype, 5);
  EXPECT_EQ(t->start_mouse[0], 0);
}

// Each property is given a value that differs from the setting or default it competes with, so the
// result shows which one the run used.
TEST_F(TransformBegin, OperatorPropertiesOverrideSettings)
{
  QKE_userdef.flag = 1 << 21;
  settings.proportional_size = 3.0f;
  // Preference bit 21 gave TF_RELEASE_CONFIRM in the interactive test; here it is set again, and
  // the property has to win over it.
  RNA_boolean_set(op->ptr, "release_confirm", 0);
  RNA_boolean_set(op->ptr, "mirror", 1);
  RNA_enum_set(op->ptr, "proportional", 2);
  RNA_float_set(op->ptr, "proportional_size", 0.0f);
  RNA_enum_set(op->ptr, "proportional_editing_falloff", PROP_RANDOM);
  RNA_enum_set(op->ptr, "constraint_orientation", 6); /* no custom orientation exists */
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS);
  trans_info_init(C, t, op, &e);
  EXPECT_FALSE(t->flag & TF_RELEASE_CONFIRM);
  EXPECT_TRUE(t->flag & TF_MIRROR);
  EXPECT_EQ(t->mirror_side, 1);
  EXPECT_EQ(t->flag & (TF_PROP_EDIT | TF_PROP_CONNECTED), TF_PROP_EDIT | TF_PROP_CONNECTED);
  // The property counts as set although it is 0, so the radius does not come from the 3.0 in the
  // tool settings; the run raises the 0 to 1.
  EXPECT_EQ(t->prop_radius, 1.0f);
  EXPECT_EQ(t->falloff, PROP_RANDOM);
  // An orientation that does not exist falls back to the global one.
  EXPECT_EQ(t->orientation, TRANS_ORIENT_GLOBAL);
}

// The operator is passed but none of its properties are set, so an interactive run takes all three
// values from the tool settings.
TEST_F(TransformBegin, InteractiveProportionalFromToolSettings)
{
  settings.proportional = 1;
  settings.proportional_size = 2.5f;
  settings.prop_mode = PROP_SHARP;
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS);
  trans_info_init(C, t, op, &e);
  EXPECT_EQ(t->flag & (TF_PROP_EDIT | TF_PROP_CONNECTED), TF_PROP_EDIT);
  EXPECT_EQ(t->prop_radius, 2.5f);
  EXPECT_EQ(t->falloff, PROP_SHARP);
}

// Differs from the test above in the null event: a script's result must not depend on what the
// user last switched on.
TEST_F(TransformBegin, ScriptedProportionalIgnoresToolSettings)
{
  settings.proportional = 1;
  trans_info_init(C, t, op, nullptr);
  EXPECT_FALSE(t->flag & TF_PROP_EDIT);
}

TEST_F(TransformBegin, NothingToTransformFreesWhatBeginSetUp)
{
  // A tweak event is not a mouse button itself, so the run has to translate it into the button
  // that started the drag.
  wmEvent e = test_event(EVT_TWEAK_R, WM_EVENT_PRESS, 60, 70);
  EXPECT_EQ(trans_run_begin(C, t, op, &e, TFM_TRANSLATION), 0);
  EXPECT_EQ(t->start_button, RIGHTMOUSE);
  EXPECT_EQ(t->cursor_handle, nullptr);
  // The cursor list belongs to the window manager, not to the run, so an entry left behind would
  // outlive the run.
  EXPECT_EQ(wm.paintcursors.first, nullptr);
  EXPECT_EQ(t->count, 0);

  // Begins again on the same record, this time without an event: the button must become -1 and not
  // keep the earlier one.
  EXPECT_EQ(trans_run_begin(C, t, op, nullptr, TFM_TRANSLATION), 0);
  EXPECT_EQ(t->start_button, -1);
}

TEST_F(TransformBegin, DrawCallbacksRemovedWhenNothingToTransform)
{
  ARegionType art = {};
  // The fixture's region has no type. Draw callbacks are stored in the type's list, so this test
  // supplies one to see them come and go.
  region.type = &art;
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS);
  EXPECT_EQ(trans_run_begin(C, t, op, &e, TFM_TRANSLATION), 0);
  EXPECT_EQ(art.drawcalls.first, nullptr);
  EXPECT_EQ(t->draw_apply_handle, nullptr);
  EXPECT_EQ(t->draw_view_handle, nullptr);
  // art is a local variable and the region lives on until TearDown, so the pointer is cleared
  // here.
  region.type = nullptr;
}

TEST_F(TransformBegin, GrabOfConnectedBoneStartsAsRotation)
{
  /* A posed chain of two bones, the second connected to the first; only the second selected,
   * no IK: it cannot move, so the grab turns it instead. */
  bArmature arm = {};
  // The armature and both bones share layer 1.
  arm.layer = 1;
  Object ob = {};
  ob.type = OB_ARMATURE;
  ob.data = &arm;
  ob.mode = 0x40;
  QVI_m4_identity(ob.obmat);
  Bone *bones[2];
  for (int i = 0; i < 2; i++) {
    bones[i] = static_cast<Bone *>(MEM_alloc_block_zeroed(sizeof(Bone), "test bone"));
    std::snprintf(bones[i]->name, sizeof(bones[i]->name), "bone%d", i);
    // The heads stay at zero, so this gives each bone a length of 1.
    bones[i]->tail[1] = 1.0f;
    bones[i]->layer = 1;
  }
  QVI_list_push_back(&arm.bonebase, bones[0]);
  bones[1]->parent = bones[0];
  bones[1]->flag = 0x10 | 0x1;
  QVI_list_push_back(&bones[0]->childbase, bones[1]);
  // The bone tree is complete by now: the rest matrices are computed from it, and the pose
  // channels are built after them.
  QKE_armature_rest_matrices(&arm);
  QKE_pose_rebuild_channels(&ob, &arm);
  Base base = {};
  base.object = &ob;
  scene->basact = &base;
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS, 60, 70);
  EXPECT_EQ(trans_run_begin(C, t, op, &e, TFM_TRANSLATION), 1);
  // Translation was asked for, yet the record ends in rotation mode, with that mode's apply
  // function and one item to transform.
  EXPECT_EQ(t->mode, TFM_ROTATION);
  EXPECT_EQ(t->apply_op, trans_rotation_apply) << "the run initialises the mode it became";
  EXPECT_EQ(t->count, 1);
  // Frees the run while the armature and object it worked on still exist, as both are local to
  // this test. TearDown calls trans_free on the same record again.
  trans_free(C, t);
  // The base is a local variable too, so the scene must not keep it.
  scene->basact = nullptr;
  QKE_pose_destroy(ob.pose);
  QKE_bone_list_release(&arm.bonebase);
}

struct NotifyCase {
  const char *name;
  char spacetype;
  unsigned int code;
};

TEST_F(TransformBegin, EditorNotificationAfterStep)
{
  const NotifyCase cases[] = {
      {"3D view", SPACE_VIEW3D, 0x05100000u},
      {"graph editor", TRANS_SPACE_GRAPH, 0x0e470000u},
      {"dopesheet", TRANS_SPACE_DOPESHEET, 0x0e470000u},
      {"NLA", SPACE_NLA, 0x0e4c0000u},
      {"node editor", SPACE_NODE, 0x0f100000u},
      {"sequencer", TRANS_SPACE_SEQUENCER, 0x04060000u},
  };
  for (const NotifyCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The editor type is the one field a case changes; the run is not begun, so the notification
    // depends on little else.
    t->spacetype = c.spacetype;
    trans_view_redraw_notify(C, t);
    EXPECT_TRUE(wm_notifier_is_queued(&wm, c.code, nullptr));
    // Emptied after each case, otherwise a later case could pass on a notification queued by an
    // earlier one.
    QVI_list_free_links(&wm.queue);
  }
}

TEST_F(TransformBegin, KeysNotifiedWhilePlayingWithAutoKeying)
{
  trans_info_init(C, t, op, nullptr);
  int timer_stand_in = 0;
  // The run holds a timer while an animation plays. Any non-null pointer will do in this test; no
  // real timer is created.
  t->playback_timer = reinterpret_cast<wmTimer *>(&timer_stand_in);
  trans_view_redraw_notify(C, t);
  // Playback alone is not enough: the notification appears in the second call, after auto-keying
  // is switched on.
  EXPECT_FALSE(wm_notifier_is_queued(&wm, 0x05170000u, nullptr));
  settings.autokey_mode = 1;
  trans_view_redraw_notify(C, t);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x05170000u, nullptr));
  QVI_list_free_links(&wm.queue);
}

TEST_F(TransformBegin, LockedImageEditorNotifiesEditedGeometry)
{
  SpaceImage sima = {};
  sima.lock = 1;
  ScrArea image_area = {};
  QVI_list_push_back(&image_area.spacedata, &sima);
  Mesh me = {};
  Object ob = {};
  ob.data = &me;
  t->spacetype = SPACE_IMAGE;
  t->area = &image_area;
  t->obedit = &ob;
  trans_view_redraw_notify(C, t);
  // The notification names the edited mesh, the object's data, and not the object.
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105b0000u, &me));
  QVI_list_free_links(&wm.queue);
  // The queue was just emptied, so with the lock off a single call that queues anything fails the
  // test.
  sima.lock = 0;
  trans_view_redraw_notify(C, t);
  EXPECT_EQ(wm.queue.first, nullptr);
  // image_area is a local variable, and TearDown still passes the record to trans_free.
  t->area = nullptr;
}

TEST_F(TransformBegin, CentreForViewWithNothingSelected)
{
  // Recognisable values show that a failed calculation leaves the result untouched, as the header
  // promises.
  float centre[3] = {7.0f, 8.0f, 9.0f};
  EXPECT_EQ(trans_center_calculate_for_view(C, V3D_AROUND_MEDIAN, centre), 0);
  EXPECT_EQ(centre[0], 7.0f);
  EXPECT_EQ(centre[2], 9.0f);
}

TEST_F(TransformBegin, SaveWritesValuesAndConstraint)
{
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS);
  trans_info_init(C, t, op, &e);
  t->values[0] = 2.0f;
  t->values[3] = 4.0f;
  t->orientation = TRANS_ORIENT_NORMAL;
  // The constraint uses another orientation than the run, so the test can tell which is saved
  // where: the operator gets the constraint's global one and the view gets the run's normal one.
  trans_constraint_set_user(t, TRANS_ORIENT_GLOBAL, TC_APPLY | TC_AXIS_X | TC_AXIS_Z, "%s");
  t->modifiers |= TM_SNAP_TOGGLE;
  trans_properties_save(C, t, op);
  float values[4];
  RNA_float_get_array(op->ptr, "value", values);
  EXPECT_EQ(values[0], 2.0f);
  EXPECT_EQ(values[3], 4.0f);
  int axes[3];
  RNA_boolean_get_array(op->ptr, "constraint_axis", axes);
  EXPECT_EQ(axes[0], 1);
  EXPECT_EQ(axes[1], 0);
  EXPECT_EQ(axes[2], 1);
  EXPECT_EQ(RNA_enum_get(op->ptr, "constraint_orientation"), TRANS_ORIENT_GLOBAL);
  // The snap toggle pressed during the run ends up in the tool settings, which started at 0.
  EXPECT_EQ(settings.snap_flag & 1, 1);
  /* The caller did not set the orientation: the view keeps the run's. */
  EXPECT_EQ(v3d.twmode, TRANS_ORIENT_NORMAL);
}

TEST_F(TransformBegin, SaveWithoutConstraintWritesRunOrientation)
{
  trans_info_init(C, t, op, nullptr);
  t->orientation = TRANS_ORIENT_VIEW;
  trans_properties_save(C, t, op);
  // Starts at 1 so that zeros can come from the saved property alone.
  int axes[3] = {1, 1, 1};
  RNA_boolean_get_array(op->ptr, "constraint_axis", axes);
  EXPECT_EQ(axes[0] | axes[1] | axes[2], 0);
  // With no constraint to supply an orientation, the operator records that of the run.
  EXPECT_EQ(RNA_enum_get(op->ptr, "constraint_orientation"), TRANS_ORIENT_VIEW);
}

// With TF_AUTOVALUES the values came from the caller. The 99 is what the run computed, and saving
// it would alter the operator's input, so the given 3 is written.
TEST_F(TransformBegin, GivenValuesAreSavedBackUnchanged)
{
  trans_info_init(C, t, op, nullptr);
  t->flag |= TF_AUTOVALUES;
  t->given_values[1] = 3.0f;
  t->values[1] = 99.0f;
  trans_properties_save(C, t, op);
  float values[4];
  RNA_float_get_array(op->ptr, "value", values);
  EXPECT_EQ(values[1], 3.0f);
}

TEST_F(TransformBegin, SaveWritesToolSettingsOnlyWhenInteractiveAndUnset)
{
  settings.proportional_size = 1.0f;
  wmEvent e = test_event(LEFTMOUSE, WM_EVENT_PRESS);
  // Set before the run, so the falloff counts as the caller's choice. Size and the proportional
  // switch stay unset and are therefore free to be saved to the tool settings.
  RNA_enum_set(op->ptr, "proportional_editing_falloff", PROP_ROOT);
  trans_info_init(C, t, op, &e);
  t->flag |= TF_PROP_EDIT;
  t->prop_radius = 4.0f;
  t->falloff = PROP_LIN;
  trans_properties_save(C, t, op);
  EXPECT_EQ(settings.proportional, 1);
  EXPECT_EQ(settings.proportional_size, 4.0f);
  EXPECT_EQ(settings.prop_mode, 0); /* set by the caller: kept */
  EXPECT_EQ(RNA_enum_get(op->ptr, "proportional"), 1);
  EXPECT_EQ(RNA_float_get(op->ptr, "proportional_size"), 4.0f);

  // A second record, because the first one belongs to an interactive run. TearDown knows just the
  // fixture's record, so this one is freed at the end of the test.
  TransInfo *scripted =
      static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
  settings.proportional = 0;
  trans_info_init(C, scripted, op, nullptr);
  scripted->flag |= TF_PROP_EDIT;
  trans_properties_save(C, scripted, op);
  // Editing was on in the record, but a scripted run must leave the user's settings as they were.
  EXPECT_EQ(settings.proportional, 0);
  trans_free(C, scripted);
  MEM_free_block(scripted);
}

} // namespace
