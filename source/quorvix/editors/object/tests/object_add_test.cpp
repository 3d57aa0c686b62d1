/* The typed add operators of object mode: cameras becoming the view's camera, a bare add at the
 * origin, effectors, curve primitives as new objects or as splines of the edit curve, and the
 * refusals of the text and group adds. */

#include "mesh_objects_fixture.h"

#include "ED_curve.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "qv_test_address_space_limit.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "metaball_types.h"
#include "lamp_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "view3d_types.h"

namespace
{

// Runs the add operators by name through the fixture's run and checks what they leave in the
// scene, the view and the main lists. Set-up registers the object and curve operator types after
// the base fixture is ready, because some tests go on to curve edit mode. The tests read results
// through newest, which trusts an add to make its base the active one, and through objects, which
// tells a new object from a spline put into an existing one. The last test calls the add function
// itself with little memory left.
class ObjectAdd : public MeshObjectsTest
{
protected:
  void SetUp() override
  {
    MeshObjectsTest::SetUp();
    ED_object_operatortypes_register();
    ED_curve_operatortypes_register();
  }
  void TearDown() override
  {
    // A test that enters edit mode may end there. Edit mode has to be left while the context and
    // the object still exist, so this comes before the base fixture takes them down.
    if (scene->obedit) {
      ED_object_editmode_leave(C, EM_FREEDATA);
    }
    MeshObjectsTest::TearDown();
  }
  Object *newest()
  {
    // Gives the object of the active base, or null without one. After an add that changed nothing
    // it still gives the earlier active object, so check the operator's result first.
    Base *base = scene->basact;
    return base ? base->object : nullptr;
  }
  int objects()
  {
    // Counts the main list, not the scene's bases, so an object left without a base would be
    // counted too.
    return QVI_list_count(&QKE_globals.main->objects);
  }
};

TEST_F(ObjectAdd, ACameraBecomesTheViewsCameraWhenItHasNone)
{
  v3d.scenelock = 1;
  ASSERT_EQ(run("OBJECT_OT_camera_add"), OPERATOR_FINISHED);
  Object *first = newest();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, OB_CAMERA);
  EXPECT_EQ(v3d.camera, first);
  EXPECT_EQ(scene->camera, first);
  // The view now has a camera, so the second add must make a new active object yet leave
  // v3d.camera alone.
  ASSERT_EQ(run("OBJECT_OT_camera_add"), OPERATOR_FINISHED);
  EXPECT_NE(newest(), first);
  EXPECT_EQ(v3d.camera, first);
}

TEST_F(ObjectAdd, ABareAddLandsAtTheOriginWithoutALayer)
{
  // With the cursor moved to x = 5, a location of 0 shows that the cursor was not used; at the
  // origin both would look alike.
  scene->cursor[0] = 5.0f;
  ASSERT_EQ(run("OBJECT_OT_add"), OPERATOR_FINISHED);
  Object *ob = newest();
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->type, OB_EMPTY);
  EXPECT_FLOAT_EQ(ob->loc[0], 0.0f);
  // Object and base hold their own copy of the layer mask, so both are checked.
  EXPECT_EQ(ob->lay, 0);
  EXPECT_EQ(scene->basact->lay, 0);
}

TEST_F(ObjectAdd, EffectorsAreFieldsAndACurveGuideIsAPath)
{
  struct Case {
    int type;
    const char *name;
    int drawtype;
  };
  const Case cases[] = {{4, "Field", 4}, {2, "Field", 4}, {1, "Field", OB_ARROWS}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(run("OBJECT_OT_effector_add", [&](PointerRNA *p) { RNA_enum_set(p, "type", c.type); }),
              OPERATOR_FINISHED);
    Object *ob = newest();
    EXPECT_EQ(ob->type, OB_EMPTY);
    // rfind from position 0 is a prefix test: the later rounds get a numbered name, such as
    // "Field.001", because names in a main list are unique. The + 2 skips the two-letter type
    // code.
    EXPECT_EQ(std::string(ob->id.name + 2).rfind(c.name, 0), 0u);
    EXPECT_EQ(ob->empty_drawtype, c.drawtype);
    ASSERT_NE(ob->pd, nullptr);
    EXPECT_EQ(ob->pd->forcefield, c.type);
  }
  // Type 5 is the one value here that gives a curve object instead of an empty, so it stays out of
  // the table above.
  ASSERT_EQ(run("OBJECT_OT_effector_add", [](PointerRNA *p) { RNA_enum_set(p, "type", 5); }),
            OPERATOR_FINISHED);
  Object *guide = newest();
  EXPECT_EQ(guide->type, OB_CURVE);
  EXPECT_STREQ(guide->id.name + 2, "CurveGuide");
  Curve *cu = static_cast<Curve *>(guide->data);
  EXPECT_EQ(cu->flag & (CU_3D | CU_PATH), CU_3D | CU_PATH);
  // The splines are read from cu->nurb next, which is the right list only when the curve is out of
  // edit mode.
  EXPECT_EQ(scene->obedit, nullptr);
  ASSERT_EQ(QVI_list_count(&cu->nurb), 1);
  EXPECT_EQ(static_cast<Nurb *>(cu->nurb.first)->pntsu, 5);
  EXPECT_EQ(guide->pd->forcefield, 5);
}

TEST_F(ObjectAdd, ANewCurveGetsThreeDimensionalPathAndDeformFillBits)
{
  // Each round relies on the one before having left edit mode: otherwise the add would only append
  // a spline to the open curve and newest would be the old object.
  for (int type : {257, 513, 260, 516, 1796}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(run("OBJECT_OT_curve_add", [&](PointerRNA *p) { RNA_enum_set(p, "type", type); }),
              OPERATOR_FINISHED);
    Object *ob = newest();
    ASSERT_EQ(ob->type, OB_CURVE);
    Curve *cu = static_cast<Curve *>(ob->data);
    // The masked flags are compared with the whole mask, so a curve with just one or two of the
    // three bits fails.
    EXPECT_EQ(cu->flag & (CU_3D | CU_PATH | CU_DEFORM_FILL), CU_3D | CU_PATH | CU_DEFORM_FILL);
    /* Not asked to stay in edit mode: the spline was written back. */
    EXPECT_EQ(scene->obedit, nullptr);
    EXPECT_EQ(QVI_list_count(&cu->nurb), 1);
  }
}

TEST_F(ObjectAdd, ACurveAddedInCurveEditModeIsOnlyASpline)
{
  ASSERT_EQ(run("OBJECT_OT_curve_add", [](PointerRNA *p) {
              RNA_enum_set(p, "type", 257);
              RNA_boolean_set(p, "enter_editmode", 1);
            }),
            OPERATOR_FINISHED);
  Object *ob = newest();
  ASSERT_EQ(scene->obedit, ob);
  // Counted after the first add, so that only the second one is measured.
  const int count = objects();
  ASSERT_EQ(run("OBJECT_OT_curve_add", [](PointerRNA *p) { RNA_enum_set(p, "type", 513); }),
            OPERATOR_FINISHED);
  EXPECT_EQ(objects(), count);
  EXPECT_EQ(scene->obedit, ob);
  // In edit mode the splines live in the edit list, not in cu->nurb: one from the first add and
  // one from the second.
  ListBase *editnurb = ED_curve_edit_list(ob);
  ASSERT_NE(editnurb, nullptr);
  EXPECT_EQ(QVI_list_count(editnurb), 2);
}

TEST_F(ObjectAdd, SeparatingMovesTheSelectedSplinesInOrder)
{
  // The first round makes the object and stays in edit mode; the next two append to it. The edit
  // list is then 257, 513, 1796, with 2, 4 and 5 points.
  for (int type : {257, 513, 1796}) {
    ASSERT_EQ(run("OBJECT_OT_curve_add", [&](PointerRNA *p) {
                RNA_enum_set(p, "type", type);
                RNA_boolean_set(p, "enter_editmode", 1);
              }),
              OPERATOR_FINISHED);
  }
  Object *old = scene->obedit;
  ASSERT_NE(old, nullptr);
  ListBase *editnurb = ED_curve_edit_list(old);
  ASSERT_EQ(QVI_list_count(editnurb), 3);
  Nurb *middle = static_cast<Nurb *>(QVI_list_link_at(editnurb, 1));
  // Select everything, then clear the middle spline. A Bezier point has three flags, one for the
  // knot and one for either handle, and one left set would keep the point partly selected.
  curve_select_flags_set(editnurb, 1);
  for (int i = 0; i < middle->pntsu; i++) {
    middle->bezt[i].f1 = middle->bezt[i].f2 = middle->bezt[i].f3 = 0;
  }
  const int count = objects();
  ASSERT_EQ(run("CURVE_OT_separate"), OPERATOR_FINISHED);
  ASSERT_EQ(objects(), count + 1);
  // The list pointer was taken before the operator ran, so separating must edit that list in
  // place. The unselected 4-point spline is what remains.
  ASSERT_EQ(QVI_list_count(editnurb), 1);
  EXPECT_EQ(static_cast<Nurb *>(editnurb->first)->pntsu, 4);
  // The new object is found by exclusion. The loop does not stop at a match, so it relies on main
  // holding no curve objects but old and the new one.
  Object *made = nullptr;
  for (auto *ob = static_cast<Object *>(QKE_globals.main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->type == OB_CURVE && ob != old) {
      made = ob;
    }
  }
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->data, old->data);
  Curve *cu = static_cast<Curve *>(made->data);
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2);
  // The first and third splines moved, so 2 points must come before 5; a reversed list would give
  // 5 and 2.
  EXPECT_EQ(static_cast<Nurb *>(cu->nurb.first)->pntsu, 2);
  EXPECT_EQ(static_cast<Nurb *>(cu->nurb.last)->pntsu, 5);
  EXPECT_EQ(cu->editnurb, nullptr);
  EXPECT_EQ(scene->obedit, old);
}

TEST_F(ObjectAdd, AMetaballGetsItsFirstElement)
{
  ASSERT_EQ(run("OBJECT_OT_metaball_add", [](PointerRNA *p) { RNA_enum_set(p, "type", 7); }),
            OPERATOR_FINISHED);
  Object *ball = newest();
  ASSERT_EQ(ball->type, OB_META);
  EXPECT_EQ(scene->obedit, nullptr);
  const MetaBall *mb = static_cast<const MetaBall *>(ball->data);
  ASSERT_EQ(QVI_list_count(&mb->elems), 1);
  EXPECT_EQ(static_cast<const MetaElem *>(mb->elems.first)->type, 7);
}

TEST_F(ObjectAdd, SurfacesLampsAndRefusals)
{
  ASSERT_EQ(run("OBJECT_OT_surface_add", [](PointerRNA *p) { RNA_enum_set(p, "type", 1284); }),
            OPERATOR_FINISHED);
  Object *sphere = newest();
  EXPECT_EQ(sphere->type, OB_SURFACE);
  EXPECT_STREQ(sphere->id.name + 2, "SurfSphere");
  ASSERT_EQ(run("OBJECT_OT_lamp_add", [](PointerRNA *p) { RNA_enum_set(p, "type", 2); }),
            OPERATOR_FINISHED);
  EXPECT_EQ(static_cast<Lamp *>(newest()->data)->type, 2);
  // No group was named, so there is nothing to instance.
  EXPECT_EQ(run("OBJECT_OT_group_instance_add"), OPERATOR_CANCELLED);
  ASSERT_EQ(run("OBJECT_OT_text_add", [](PointerRNA *p) { RNA_boolean_set(p, "enter_editmode", 1); }),
            OPERATOR_FINISHED);
  ASSERT_NE(scene->obedit, nullptr);
  // Counted with the text object open in edit mode; the refused add must not leave a stray object
  // behind.
  const int count = objects();
  EXPECT_EQ(run("OBJECT_OT_text_add"), OPERATOR_CANCELLED);
  EXPECT_EQ(objects(), count);
}

/* Short of memory the add went on with an object that had no data or no base (the transform
 * setup then met a null base) and gave it as added. Now it gives either the whole object (data,
 * base, active, placed) or null with nothing of it left. Run with growing room under an
 * address-space limit, so that each allocation of the add is refused in turn, till it is made. */
TEST_F(ObjectAdd, ShortOfMemoryTheAddIsWholeOrNothing)
{
  const struct {
    const char *name;
    short type;
  } cases[] = {
      {"empty", OB_EMPTY},
      {"lamp", OB_LAMP},
      {"camera", OB_CAMERA},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qv_test::run_with_limited_address_space("object_add", [&](const std::string &) {
      Main *main = QKE_globals.main;
      int failures = 0;
      // Room grows from 0 to 65536 bytes in steps of 64, at most 1025 tries, and the first add
      // that succeeds ends the run.
      for (size_t room = 0; room <= 64 * 1024; room += 64) {
        // Taken afresh for each try, since a refusal is judged against the state just before it.
        const int objects_before = objects(), bases_before = QVI_list_count(&scene->base);
        const int lamps_before = QVI_list_count(&main->lamps),
                  cameras_before = QVI_list_count(&main->cameras);
        Base *active_before = scene->basact;
        const float loc[3] = {1, 2, 3}, rot[3] = {0, 0, 0};
        const auto added = qv_test::run_with_room_left(
            room, [&] { return ED_object_add_of_type(C, c.type, loc, rot, 0, 1); });
        if (!added) {
          return failures + 1;
        }
        const int made = objects() - objects_before;
        // Lamps and cameras are summed so that one number serves the three cases: 1 for a lamp or
        // a camera, 0 for an empty.
        const int data_made = QVI_list_count(&main->lamps) - lamps_before +
                              QVI_list_count(&main->cameras) - cameras_before;
        if (Object *ob = added->result) {
          // A finished add must pass every part at once. The last test compares a count with a
          // bool: a lamp needs data_made == 1, an empty needs 0.
          if (made != 1 || QVI_list_count(&scene->base) != bases_before + 1 || newest() != ob ||
              ob->loc[2] != 3.0f || ob->type != c.type ||
              (c.type != OB_EMPTY) != (ob->data != nullptr) ||
              data_made != (c.type != OB_EMPTY)) {
            fprintf(stderr, "%zu bytes: finished with %d objects and %d data made\n", room, made,
                    data_made);
            failures++;
          }
          return failures;
        }
        // A refusal must undo all of it, the active base included.
        if (made != 0 || data_made != 0 || QVI_list_count(&scene->base) != bases_before ||
            scene->basact != active_before) {
          fprintf(stderr, "%zu bytes: refused with %d objects and %d data made\n", room, made,
                  data_made);
          failures++;
        }
      }
      // Reached when even 64 KiB was refused. It counts as a failure, or an add that gives null
      // each time would pass.
      fprintf(stderr, "the add never finished\n");
      return failures + 1;
    });
  }
}

} // namespace
