/* Edit-mode clicks on bones through the 3D view's GL picking, drawn into an off-screen buffer
 * under the private X server: a click on a connected bone's body, on a lone joint, and the
 * select-connected operator from the bone under the mouse. */

#include "ED_armature.h"

#include "editmesh_context_rig.h"
#include "view3d_draw_object.h"
#include "view3d_gl_scene_fixture.h"

#include "QKE_anim.h"
#include "QKE_geometry.h"
#include "QKE_object.h"
#include "RNA_define.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"

#include <array>
#include <cstring>

namespace
{

/* Seen from +z orthographically: "Root" runs over region pixels x 20..60 and its connected
 * child "Child" over 60..108, both at y 64; "Lone" lies apart at y 100, x 20..60. */
class ArmaturePickGL : public View3DGLSceneTest
{
protected:
  Object *ob = nullptr;
  bArmature *arm = nullptr;
  ContextRig rig;
  bContext *C = nullptr;
  View3DDrawSlots saved_slots = {};

  // The context callback is a plain function pointer with no room for the fixture, so it reaches
  // the running test through this static. It is set before the rig starts and cleared in TearDown.
  static inline ArmaturePickGL *current = nullptr;

  // Returns 1 when it has filled in the member and 0 for a name it does not know. The armature
  // answers as both the active and the edited object.
  static int provide(const bContext *, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = current->scene;
    }
    else if (std::strcmp(member, "active_object") == 0 || std::strcmp(member, "edit_object") == 0) {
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
    // A skip in the base SetUp returns here like a normal call, so it has to be tested before
    // anything is installed. TearDown makes the same test and undoes nothing after a skip.
    if (IsSkipped()) {
      return;
    }
    // The slots are global. They are saved before the install call fills them, so that TearDown
    // can put the old ones back.
    saved_slots = view3d_draw_slots;
    view3d_object_draw_install();
    RNA_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    // The rectangle's limits are inclusive, hence kSize - 1 for kSize pixels.
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    rv3d.persp = RV3D_ORTHO;
    v3d.drawtype = OB_SOLID;
    // This has to come before the bones are made, because world_at projects through the region.
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);

    ob = QKE_object_add_of_type(scene, OB_ARMATURE);
    ASSERT_NE(ob, nullptr);
    ASSERT_NE(ob->data, nullptr);
    scene->basact = QKE_scene_find_base(ob, scene);
    scene->basact->lay = ob->lay = 1;
    arm = static_cast<bArmature *>(ob->data);
    // The edit bone list must exist before bone() adds to it.
    ED_armature_editbones_make(ob);
    EditBone *root = bone("Root", world_at(20, 64), world_at(60, 64), nullptr);
    EditBone *child = bone("Child", world_at(60, 64), world_at(108, 64), root);
    // The flag goes with matching ends: Child's head and Root's tail both lie at pixel (60, 64),
    // so they form one joint.
    child->flag |= BONE_CONNECTED;
    bone("Lone", world_at(20, 100), world_at(60, 100), nullptr);
    scene->obedit = ob;
    ob->mode |= OB_MODE_EDIT;
    // Every test starts with nothing selected, whatever state new edit bones come in.
    ED_armature_editbones_select_all(ob, 0);

    current = this;
    rig.begin(scene, &v3d, &region, &provide);
    C = rig.C;
    ED_armature_operatortypes_register();
  }

  void TearDown() override
  {
    if (!IsSkipped()) {
      // The edit bones are freed while the object still exists, before the base TearDown.
      ED_armature_editbones_free_object(ob);
      scene->obedit = nullptr;
      rig.end();
      // Operator types point at RNA properties, so they go before RNA is shut down.
      WM_operatortypes_free_all();
      RNA_shutdown();
      view3d_draw_slots = saved_slots;
      current = nullptr;
    }
    View3DGLSceneTest::TearDown();
  }

  EditBone *bone(const char *name, std::array<float, 3> head, std::array<float, 3> tail,
                 EditBone *parent)
  {
    EditBone *eb = ED_armature_editbone_add(arm, name);
    std::memcpy(eb->head, head.data(), sizeof(eb->head));
    std::memcpy(eb->tail, tail.data(), sizeof(eb->tail));
    eb->parent = parent;
    return eb;
  }
  EditBone *named(const char *name) { return ED_armature_editbone_find_named(arm->edbo, name); }

  /* The world point on z = 0 that projects onto region pixel (x, y). */
  std::array<float, 3> world_at(float x, float y)
  {
    const float o[3] = {0, 0, 0}, ux[3] = {1, 0, 0};
    float po[2], px[2];
    ED_view3d_project_float_noclip(&region, o, po);
    ED_view3d_project_float_noclip(&region, ux, px);
    // Pixels per world unit, measured along x and used for y as well, which holds in this straight
    // orthographic view. If the origin fell on pixel 64 and x = 1 on pixel 74, s would be 10 and
    // pixel 108 would map to x 4.4.
    const float s = px[0] - po[0];
    return {(x - po[0]) / s, (y - po[1]) / s, 0.0f};
  }

  int click(short x, short y, int extend = 0)
  {
    // The view is loaded before each pick, since the bones are drawn through it.
    load_view();
    const short mouse[2] = {x, y};
    return ED_armature_editbone_mouse_select(C, mouse, extend);
  }
};

TEST_F(ArmaturePickGL, ClickOnAConnectedBodySelectsItAndItsParentsTail)
{
  // Pixel 88 lies inside Child's span of 60 to 108, well away from both joints, so the body is hit
  // and not a point.
  ASSERT_EQ(click(88, 64), 1);
  EXPECT_EQ(named("Child")->flag & BONE_SEL_ALL, BONE_SEL_ALL);
  // Root shares the joint at Child's head. That end is marked on Root as its tail, while Root's
  // body and head stay clear.
  EXPECT_EQ(named("Root")->flag & BONE_SEL_ALL, BONE_TIPSEL);
  EXPECT_EQ(arm->act_edbone, named("Child"));
  EXPECT_EQ(named("Lone")->flag & BONE_SEL_ALL, 0);

  /* Another click elsewhere without extending leaves only that bone selected. */
  ASSERT_EQ(click(40, 100), 1);
  EXPECT_NE(named("Lone")->flag & BONE_SELECTED, 0);
  EXPECT_EQ(named("Child")->flag & BONE_SEL_ALL, 0);
  EXPECT_EQ(named("Root")->flag & BONE_SEL_ALL, 0);

  /* Empty space picks nothing and changes nothing. */
  EXPECT_EQ(click(120, 10), 0);
  EXPECT_NE(named("Lone")->flag & BONE_SELECTED, 0);
}

TEST_F(ArmaturePickGL, SelectConnectedFromTheBoneUnderTheMouse)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("ARMATURE_OT_select_linked");
  ASSERT_NE(ot, nullptr);
  wmOperator *op = wm_operator_instance_create(&rig.wm, ot, nullptr, nullptr);
  wmEvent event = {};
  // The event carries the mouse position in region pixels. (40, 64) is the middle of Root, from
  // which the connection leads on to Child but not to Lone.
  event.region_x = 40;
  event.region_y = 64;
  load_view();
  EXPECT_EQ(ot->on_invoke(C, op, &event), OPERATOR_FINISHED);
  EXPECT_EQ(named("Root")->flag & BONE_SEL_ALL, BONE_SEL_ALL);
  EXPECT_EQ(named("Child")->flag & BONE_SEL_ALL, BONE_SEL_ALL);
  EXPECT_EQ(named("Lone")->flag & BONE_SEL_ALL, 0);
  event.region_x = 120;
  event.region_y = 10;
  EXPECT_EQ(ot->on_invoke(C, op, &event), OPERATOR_CANCELLED);
  // The instance is released here because TearDown frees the operator types it refers to.
  WM_operator_release(op);
}

} // namespace
