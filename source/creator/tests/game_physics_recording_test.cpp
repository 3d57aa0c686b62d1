/* Recording a running game into document animation: the physics objects are keyed where the
 * game has them. Keying resolves property paths, so this check carries the program's types. */
#include "converter_scene_fixture.h"

#include "QKE_anim.h"
#include "RNA_access.h"
#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <string>
#include <vector>

namespace {

class PhysicsRecording : public ConverterSceneTest
{
protected:
  void SetUp() override
  {
    ConverterSceneTest::SetUp();
    QKE_anim_hooks_install(); /* the object's animation data goes with it */
    RNA_init();
  }
  void TearDown() override
  {
    ConverterSceneTest::TearDown();
    RNA_shutdown();
  }
};

TEST_F(PhysicsRecording, RecordingKeysThePhysicsObjectsWhereTheGameHasThem)
{
  document->gm.physicsEngine = 5;
  Object *body = mesh_object(quad_and_triangle(), "Body");
  body->gameflag = 0x1 | 0x400 | 0x10000; /* dynamic rigid body with collisions */
  const float location[3] = {1.0f, 2.0f, 3.0f};
  std::memcpy(body->loc, location, sizeof(location));
  Object *still = mesh_object(quad_and_triangle(), "Still");
  still->gameflag = 0;
  DV_Scene *scene = convert(document);
  ASSERT_NE(find(scene, "Body")->GetPhysicsController(), nullptr);
  engine.GetScenes().push_back(scene);
  /* What is keyed comes from the game object, not from the document. */
  body->loc[0] = body->loc[1] = body->loc[2] = 0.0f;

  converter->WritePhysicsObjectsToAnimation(12);

  engine.GetScenes().clear();
  EXPECT_EQ(body->loc[0], 1.0f);
  EXPECT_EQ(body->loc[1], 2.0f);
  EXPECT_EQ(body->loc[2], 3.0f);
  ASSERT_NE(body->adt, nullptr);
  ASSERT_NE(body->adt->action, nullptr);
  std::vector<std::string> keyed;
  for (FCurve *fcu = static_cast<FCurve *>(body->adt->action->curves.first); fcu;
       fcu = fcu->next) {
    ASSERT_EQ(fcu->totvert, 1) << fcu->rna_path;
    EXPECT_EQ(fcu->bezt[0].vec[1][0], 12.0f) << fcu->rna_path;
    keyed.push_back(std::string(fcu->rna_path) + "[" + std::to_string(fcu->array_index) + "]");
  }
  EXPECT_EQ(keyed, (std::vector<std::string>{"location[0]", "location[1]", "location[2]",
                                             "rotation_euler[0]", "rotation_euler[1]",
                                             "rotation_euler[2]"}));
  EXPECT_EQ(still->adt, nullptr) << "an object without physics is not keyed";
  converter->RemoveScene(scene);
}

}  // namespace
