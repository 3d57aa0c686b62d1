/* Shape action actuators on a mesh with relative keys: the key values mix from those shown
 * before over the mix length, an owner without keys stops the actuator, and the script checks
 * name the shape actuator. This binary has no data-access definitions, so the key's curves
 * cannot be evaluated here; the values set between frames stand for what they would give. */

#include "QV_ShapeActionActuator.h"

#include "DV_DravelEngine.h"
#include "script_eval.h"
#include "shaped_mesh_fixture.h"

#include <gtest/gtest.h>

namespace
{

struct ShapeActionFixture : ShapeFixture {
  void SetUp() override
  {
    ShapeFixture::SetUp();
    DV_DravelEngine::SetAnimFrameRate(25.0);
  }
  static QV_ShapeActionActuator *Make(SCA_IObject *owner, short blendin)
  {
    return new QV_ShapeActionActuator(owner, "", "", 1, 100, nullptr,
                                      QV_BlendedActuator::PLAY, blendin, 0, 0.0f);
  }
};

/* blendin 10 at 25 frames per second; the mix starts with the first frame whose time has moved
 * on from the saved one. */
TEST_F(ShapeActionFixture, KeyValuesMixFromTheShownOnesOverTheMixLength)
{
  QV_DeformableGameObject *user = MakeShaped();
  QV_ShapeActionActuator *act = Make(user, 10);
  up->curval = 1.0f; /* shown before the action starts */
  act->PostEvent(true);
  EXPECT_TRUE(act->Step(0.0, true));
  EXPECT_TRUE(act->Step(0.04, true));
  EXPECT_FLOAT_EQ(up->curval, 1.0f);

  struct Row {
    double time;
    float mix_before; /* progress at the start of the frame */
    float shown;      /* Up's value after the frame, with the action giving 0 */
  };
  const Row rows[] = {{0.24, 0.0f, 1.0f}, {0.44, 5.0f, 0.5f}, {0.6, 10.0f, 0.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.time);
    EXPECT_NEAR(act->MixProgress(), row.mix_before, 1e-4);
    up->curval = 0.0f;
    EXPECT_TRUE(act->Step(row.time, true));
    EXPECT_NEAR(up->curval, row.shown, 1e-5);
  }
  /* The owner's frame moved on, so its shape deformer mixes the keys again. */
  EXPECT_DOUBLE_EQ(user->GetLastFrame(), 0.6);
  act->ReleaseReference();
  Dispose(user);
}

TEST_F(ShapeActionFixture, AnOwnerWithoutKeysStopsItAtOnce)
{
  QV_DeformableGameObject *user = MakeUser(false);
  QV_ShapeActionActuator *act = Make(user, 0);
  act->PostEvent(true);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(act->Step(0.0, true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  act->ReleaseReference();
  Dispose(user);
}

TEST_F(ShapeActionFixture, ScriptMessagesNameTheShapeActuator)
{
  QV_DeformableGameObject *user = MakeShaped();
  QV_ShapeActionActuator *act = Make(user, 0);
  PyObject *proxy = act->SharedProxy();
  EXPECT_EQ(script_eval("a.mode = 1", proxy, "a"),
            "error: ValueError: Shape Action Actuator, invalid play type supplied");
  EXPECT_EQ(script_eval("result = a.mode", proxy, "a"), "0");
  EXPECT_EQ(script_eval("a.action = 3", proxy, "a"),
            "error: ValueError: actuator.action = val: Shape Action Actuator, expected the "
            "string name of the action");
  EXPECT_EQ(script_eval("a.action = 'Smile'", proxy, "a"),
            "error: ValueError: actuator.action = val: Shape Action Actuator, action not found!");
  EXPECT_EQ(script_eval("a.action = ''\nresult = repr(a.action)", proxy, "a"), "''");
  EXPECT_EQ(script_eval("result = hasattr(a, 'useContinue') or hasattr(a, 'channelNames')",
                        proxy, "a"),
            "False");
  Py_DECREF(proxy);
  act->ReleaseReference();
  Dispose(user);
}

} // namespace
