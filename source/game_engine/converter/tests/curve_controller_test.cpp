/* Object curves become a transform controller and, for colour curves, a colour controller on
 * the game object's node; channels without a curve keep the document's values. */

#include "QV_CurveControllerConversion.h"

#include "DV_GameObject.h"
#include "DV_IpoSGController.h"
#include "DV_MaterialIpoController.h"
#include "DV_ObColorIpoSGController.h"
#include "DV_QuorvixSceneConverter.h"

#include "anim_fixture.h"
#include "kept_hook_tables.h"
#include "QKE_geometry.h"
#include "QKE_mesh.h"

#include "HashedStringMap.h"

#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Each test fills the action of a document object or material with curves, runs a conversion
// against a game object, and looks for the resulting controller on that game object's node. A
// controller is then given a time and updated, and either its own fields or the game object's
// location are read back. The fixture holds both sides of the conversion: the document object with
// its animation data, and the game object whose node collects the controllers.
struct CurveFixture : AnimFixture {
  KeptHookTables hook_tables;
  Object ob{};
  AnimData *adt = nullptr;
  DV_GameObject *object = nullptr;
  DV_QuorvixSceneConverter *converter = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    /* The material curves reach a mesh's slots. */
    QKE_geometry_register_types();
    QKE_mesh_register_types();
    ob.loc[0] = 1.0f;
    ob.loc[1] = 2.0f;
    ob.loc[2] = 3.0f;
    // Set because the zeroed object would otherwise have a scale of zero.
    ob.size[0] = ob.size[1] = ob.size[2] = 1.0f;
    adt = MEM_calloc_struct<AnimData>("test animdata");
    adt->action = QKE_action_create("Move");
    ob.adt = adt;
    object = new DV_EmptyObject(nullptr, SG_CallbackSet{});
    // Same location as ob.loc, so an axis that no curve drives can be checked against 1 or 3 after
    // an update.
    object->SetLocalLocation(MT_Point3(1, 2, 3));
    object->UpdateWorldNow(0.0);
    converter = new DV_QuorvixSceneConverter(QKE_globals.main, nullptr);
  }
  void TearDown() override
  {
    delete converter;
    // Read before the reference is released, since the object may be gone afterwards; the node is
    // deleted here separately.
    SG_Node *node = object->GetNode();
    object->ReleaseReference();
    delete node;
    MEM_free_block(adt);
    AnimFixture::TearDown();
  }
  void Animate(const char *path, int index, float from, float to)
  {
    // Two keys, at 0 and 10, so time 5 gives the middle value; equal from and to make a constant
    // curve.
    QVI_list_push_back(&adt->action->curves, make_fcurve(path, index, {{0, from}, {10, to}}));
  }
  template <typename T> T *Controller()
  {
    // Returns the first match in the node's order, or null, which the tests use to show that a
    // kind of controller was not made.
    for (SG_Controller *c : object->GetNode()->GetControllers()) {
      if (T *found = dynamic_cast<T *>(c)) {
        return found;
      }
    }
    return nullptr;
  }
};

TEST_F(CurveFixture, OnlyTheAnimatedLocationAxisMoves)
{
  // Index 1 is y: 0 to 20 over ten frames gives 10 at time 5, while x and z must stay exactly 1
  // and 3.
  Animate("location", 1, 0.0f, 20.0f);
  QV_ConvertObjectCurves(&ob, object, converter);
  DV_IpoSGController *controller = Controller<DV_IpoSGController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(Controller<DV_ObColorIpoSGController>(), nullptr);
  controller->SetSimulationTime(5.0);
  controller->Update(5.0);
  const MT_Point3 at = object->GetLocalLocation();
  EXPECT_DOUBLE_EQ(at[0], 1.0);
  EXPECT_NEAR(at[1], 10.0, 1e-4);
  EXPECT_DOUBLE_EQ(at[2], 3.0);
}

TEST_F(CurveFixture, AlphaCurveAloneGivesABlackColour)
{
  // Only index 3, alpha, has a curve, and it holds 0.5 throughout, so the time chosen below does
  // not affect the result.
  Animate("color", 3, 0.5f, 0.5f);
  QV_ConvertObjectCurves(&ob, object, converter);
  DV_ObColorIpoSGController *color = Controller<DV_ObColorIpoSGController>();
  ASSERT_NE(color, nullptr);
  color->SetSimulationTime(2.0);
  color->Update(2.0);
  EXPECT_DOUBLE_EQ(color->m_rgba[0], 0.0);
  EXPECT_DOUBLE_EQ(color->m_rgba[1], 0.0);
  EXPECT_DOUBLE_EQ(color->m_rgba[2], 0.0);
  EXPECT_NEAR(color->m_rgba[3], 0.5, 1e-6);
}

TEST_F(CurveFixture, AnimationWithoutKnownChannelsStillGetsAController)
{
  // A path that is neither a location nor a colour; the transform controller is expected all the
  // same.
  Animate("hide", 0, 0.0f, 1.0f);
  QV_ConvertObjectCurves(&ob, object, converter);
  EXPECT_NE(Controller<DV_IpoSGController>(), nullptr);
}

/* A mesh object with two material slots, "Red" animated in its green channel and "Blue" without
 * animation data. */
TEST_F(CurveFixture, AnimatedMaterialsGetAControllerKeyedByTheirName)
{
  Mesh me{};
  QVI_str_copy_bounded(me.id.name, "MEMesh", sizeof(me.id.name));
  me.totcol = 2;
  Material red{}, blue{};
  // The two leading letters belong to the name that is hashed, so the expected key comes from
  // "MARed" and not "Red".
  QVI_str_copy_bounded(red.id.name, "MARed", sizeof(red.id.name));
  QVI_str_copy_bounded(blue.id.name, "MABlue", sizeof(blue.id.name));
  red.r = 0.8f;
  red.alpha = 0.25f;
  red.har = 50;
  AnimData material_adt{};
  material_adt.action = QKE_action_create("Shine");
  red.adt = &material_adt;
  Material *slots[2] = {&red, &blue};
  char bits[2] = {1, 1};
  Object meshob{};
  meshob.type = OB_MESH;
  meshob.data = &me;
  meshob.totcol = 2;
  // The mesh gets no material array of its own; the materials sit in the object's array, with each
  // slot's bit set to 1.
  meshob.mat = slots;
  meshob.matbits = bits;
  QVI_list_push_back(&material_adt.action->curves,
                     make_fcurve("diffuse_color", 1, {{0, 0.0f}, {10, 1.0f}}));

  struct Row {
    const char *name;
    short slots;
    unsigned int key;
  };
  // With two slots the key is the hash of the material's name; with a single slot it is 0.
  const Row rows[] = {
      {"two slots", 2, HashedTextString("MARed").Hash(0)},
      {"one slot", 1, 0u},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Mesh and object must agree on the count. Lowering it to 1 leaves just the animated material
    // in use.
    me.totcol = meshob.totcol = row.slots;
    QV_ConvertMaterialCurves(&meshob, object, converter);
    // All matches are gathered, unlike in Controller(), because the count matters: the material
    // without animation data must add none.
    std::vector<DV_MaterialIpoController *> found;
    for (SG_Controller *c : object->GetNode()->GetControllers()) {
      if (auto *m = dynamic_cast<DV_MaterialIpoController *>(c)) {
        found.push_back(m);
      }
    }
    ASSERT_EQ(found.size(), 1u);
    DV_MaterialIpoController *controller = found[0];
    EXPECT_EQ(controller->MaterialHash(), row.key);
    // Checked before any update: red, alpha and hardness have no curve and come from the material
    // itself.
    EXPECT_NEAR(controller->m_rgba[0], 0.8, 1e-6);
    EXPECT_NEAR(controller->m_rgba[3], 0.25, 1e-6);
    EXPECT_DOUBLE_EQ(controller->m_hard, 50.0);
    controller->SetSimulationTime(5.0);
    controller->Update(5.0);
    EXPECT_NEAR(controller->m_rgba[1], 0.5, 1e-4);
    std::vector<SG_Controller *> &controllers = object->GetNode()->GetControllers();
    // Taken off the node before it is deleted, or the next row would cast a dangling pointer and
    // the teardown would meet it too.
    controllers.erase(std::find(controllers.begin(), controllers.end(), controller));
    delete controller;
  }
}

} // namespace
