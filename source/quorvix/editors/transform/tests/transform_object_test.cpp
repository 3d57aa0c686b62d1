/* Objects as elements in a kernel scene whose selection the screen's context answers: children
 * of moved parents, individual-origin rotation, library objects, proportional editing, the
 * constraints that keep their start matrix, the flags after the run, and the selection centre
 * for the 3D view. */

#include "transform.h"
#include "transform_orientations.h"
#include "transform_services.h"

#include "view3d_border_cursor.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "constraint_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

class TransformObjects : public ::testing::Test
{
protected:
  CTX_ServiceHooks saved_hooks = {};
  Scene *scene = nullptr;
  bScreen screen = {};
  wmWindow win = {};
  bContext *C = nullptr;
  TransInfo *t = nullptr;
  Library library = {};
  std::vector<std::pair<Object *, bool>> wanted;

  void SetUp() override
  {
    saved_hooks = CTX_hooks;
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->lay = 1;
    screen.scene = scene;
    screen.context = reinterpret_cast<void *>(&ED_screen_context_lookup);
    win.screen = &screen;
    C = CTX_create();
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
    t->scene = scene;
    t->settings = scene->toolsettings;
    t->state = TRANS_RUNNING;
    t->value_index_max = 2;
    QVI_m4_identity(t->viewinv);
    QVI_m4_identity(t->persinv);
    numeric_input_clear(&t->numeric);
  }
  void TearDown() override
  {
    trans_free(C, t);
    MEM_free_block(t);
    CTX_free(C);
    CTX_hooks = saved_hooks;
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  Object *add(float x, bool selected, Object *parent = nullptr)
  {
    Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
    ob->loc[0] = x;
    ob->parent = parent;
    if (parent) {
      QVI_m4_identity(ob->parentinv);
    }
    QKE_object_evaluate_transform(scene, ob);
    wanted.emplace_back(ob, selected);
    return ob;
  }
  /* Adding an object selects it alone: the selection is set once all are added. */
  void apply_selection()
  {
    for (auto [ob, selected] : wanted) {
      Base *base = base_of(ob);
      if (selected) {
        base->flag |= BA_SELECT;
      }
      else {
        base->flag &= ~BA_SELECT;
      }
    }
  }
  Base *base_of(Object *ob)
  {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->object == ob) {
        return base;
      }
    }
    return nullptr;
  }
  void begin(int mode, int around = V3D_AROUND_MEDIAN)
  {
    apply_selection();
    t->mode = mode;
    t->around = short(around);
    trans_data_create(C, t);
    trans_proportional_factors_calculate(t);
    trans_center_calculate(t);
  }
  TransData *element_of(Object *ob)
  {
    for (int i = 0; i < t->count; i++) {
      if (t->elements[i].object == ob) {
        return &t->elements[i];
      }
    }
    return nullptr;
  }
};

TEST_F(TransformObjects, GrabbedChildOfGrabbedParentFollowsIt)
{
  Object *parent = add(1.0f, true);
  Object *child = add(2.0f, true, parent);
  const float child_start = child->obmat[3][0];
  begin(TFM_TRANSLATION);
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(t->elements[0].object, parent);
  EXPECT_TRUE(t->flag & TF_OBJECT);
  EXPECT_FALSE(base_of(child)->flag & BA_SELECT);

  trans_translation_init(t);
  t->values[0] = 3.0f;
  t->apply_op(t, t->mouse_pos);
  EXPECT_FLOAT_EQ(parent->loc[0], 4.0f);
  EXPECT_FLOAT_EQ(child->loc[0], 2.0f);
  QKE_scene_update_tagged(scene);
  EXPECT_FLOAT_EQ(child->obmat[3][0], child_start + 3.0f);

  t->state = TRANS_CONFIRM;
  trans_after_update(C, t);
  EXPECT_TRUE(base_of(child)->flag & BA_SELECT);
  EXPECT_EQ(base_of(child)->flag & 0x2106, 0);
}

TEST_F(TransformObjects, IndividualRotationTurnsChildInPlace)
{
  Object *parent = add(1.0f, true);
  Object *child = add(2.0f, true, parent);
  begin(TFM_ROTATION, TRANS_AROUND_INDIVIDUAL);
  ASSERT_EQ(t->count, 2);
  TransData *td = element_of(child);
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(td->flag & (TDF_SELECTED | TDF_NOCENTER | TDF_NO_LOC),
            TDF_SELECTED | TDF_NOCENTER | TDF_NO_LOC);
  /* The child has a parent, so its matrices carry the parent's space. */
  EXPECT_TRUE(base_of(child)->flag & BA_SELECT);
  trans_rotation_init(t);
  t->values[0] = 1.0f;
  t->apply_op(t, t->mouse_pos);
  EXPECT_FLOAT_EQ(child->loc[0], 2.0f);
  EXPECT_NE(child->rot[2], 0.0f);
  trans_after_update(C, t);
}

TEST_F(TransformObjects, LibraryObjectIsListedButNeverMoved)
{
  Object *local = add(0.0f, true);
  Object *linked = add(5.0f, true);
  linked->id.lib = &library;
  begin(TFM_TRANSLATION);
  ASSERT_EQ(t->count, 2);
  ASSERT_NE(element_of(linked), nullptr);
  EXPECT_TRUE(element_of(linked)->flag & TDF_SKIP);
  EXPECT_FALSE(element_of(local)->flag & TDF_SKIP);
  trans_translation_init(t);
  t->values[0] = 1.0f;
  t->apply_op(t, t->mouse_pos);
  EXPECT_FLOAT_EQ(local->loc[0], 1.0f);
  EXPECT_FLOAT_EQ(linked->loc[0], 5.0f);
  linked->id.lib = nullptr;
}

TEST_F(TransformObjects, ProportionalAddsOnlyUnrelatedVisibleObjects)
{
  Object *grand = add(-4.0f, false);
  Object *moved = add(0.0f, true, grand);
  Object *child = add(1.0f, false, moved);
  Object *near = add(1.5f, false);
  Object *far = add(30.0f, false);
  Object *hidden = add(2.0f, false);
  hidden->restrictflag |= 1;
  t->flag |= TF_PROP_EDIT;
  t->prop_radius = 10.0f;
  begin(TFM_TRANSLATION);
  EXPECT_EQ(element_of(grand), nullptr);
  EXPECT_EQ(element_of(child), nullptr);
  EXPECT_EQ(element_of(hidden), nullptr);
  ASSERT_EQ(t->count, 3);
  EXPECT_EQ(t->elements[0].object, moved);
  EXPECT_EQ(t->elements[1].object, near);
  EXPECT_EQ(t->elements[2].object, far);
  EXPECT_GT(t->elements[1].factor, 0.0f);
  EXPECT_TRUE(t->elements[2].flag & TDF_NOACTION);
  trans_after_update(C, t);
  EXPECT_EQ(grand->flag & 0x2000, 0);
  EXPECT_EQ(child->flag & 0x100, 0);
}

TEST_F(TransformObjects, NothingSelectedConvertsNothingAndClearsFlags)
{
  Object *parent = add(0.0f, false);
  add(1.0f, false, parent);
  begin(TFM_TRANSLATION);
  EXPECT_EQ(t->count, 0);
  EXPECT_EQ(t->elements, nullptr);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    EXPECT_EQ(base->flag & 0x210e, 0);
  }
}

TEST_F(TransformObjects, ChildOfConstraintKeepsStartMatrixAndNeedsInverse)
{
  Object *ob = add(1.0f, true);
  bConstraint *con = QKE_constraint_add_to_object(ob, "Child Of", CONSTRAINT_TYPE_CHILDOF);
  ASSERT_NE(con, nullptr);
  t->mode = TFM_TRANSLATION;
  EXPECT_EQ(trans_constraints_need_inverse(t, &ob->constraints), 1);
  con->flag |= CONSTRAINT_DISABLE;
  EXPECT_EQ(trans_constraints_need_inverse(t, &ob->constraints), 0);
  con->flag &= ~CONSTRAINT_DISABLE;

  ob->size[0] = 2.0f;
  QKE_object_evaluate_transform(scene, ob);
  begin(TFM_TRANSLATION);
  ASSERT_EQ(t->count, 1);
  /* Without a parent, the channels' space still goes through the matrices. */
  float g[3] = {1.0f, 0.0f, 0.0f};
  QVI_m3_transform_v3(t->elements[0].from_global, g);
  float back[3];
  QVI_m3_transform_v3_to(back, t->elements[0].to_global, g);
  EXPECT_NEAR(back[0], 1.0f, 1e-5f);
  EXPECT_EQ(t->elements[0].first_constraint, con);
  QKE_constraint_list_free(&ob->constraints);
}

TEST_F(TransformObjects, ElementFromParentedObject)
{
  Object *parent = add(1.0f, false);
  parent->size[0] = parent->size[1] = parent->size[2] = 2.0f;
  QKE_object_evaluate_transform(scene, parent);
  Object *child = add(1.0f, true, parent);
  scene->basact = base_of(child);
  begin(TFM_TRANSLATION);
  ASSERT_EQ(t->count, 1);
  TransData *td = &t->elements[0];
  EXPECT_TRUE(td->flag & TDF_ACTIVE);
  EXPECT_FLOAT_EQ(td->center[0], child->obmat[3][0]);
  /* A global move of 2 is a move of 1 in the scaled parent's space. */
  trans_translation_init(t);
  t->values[0] = 2.0f;
  t->apply_op(t, t->mouse_pos);
  EXPECT_FLOAT_EQ(child->loc[0], 2.0f);
  EXPECT_EQ(td->extension->size, child->size);
  EXPECT_EQ(td->extension->rot, child->rot);
}

TEST_F(TransformObjects, SelectionCentreForView)
{
  add(1.0f, true);
  add(3.0f, true);
  add(11.0f, false);
  apply_selection();
  const ED_View3DHooks saved = ED_view3d_hooks;
  const ED_View3DManipulatorHooks saved_manipulator = ED_view3d_manipulator_hooks;
  const TransServiceHooks saved_services = TRANS_service_hooks;
  ED_transform_hooks_install();
  float centre[3] = {9.0f, 9.0f, 9.0f};
  ASSERT_NE(ED_view3d_hooks.selection_centre, nullptr);
  EXPECT_EQ(ED_view3d_hooks.selection_centre(C, centre), 1);
  EXPECT_FLOAT_EQ(centre[0], 2.0f);
  EXPECT_FLOAT_EQ(centre[1], 0.0f);
  ED_view3d_hooks = saved;
  ED_view3d_manipulator_hooks = saved_manipulator;
  TRANS_service_hooks = saved_services;

  QKE_scene_deselect_all_bases(scene);
  centre[0] = 9.0f;
  EXPECT_EQ(trans_center_calculate_for_view(C, V3D_AROUND_MEDIAN, centre), 0);
  EXPECT_EQ(centre[0], 9.0f);
}

} // namespace
