/* The property, random and 2D-filter actuators and the random source. */
#include "BoolValue.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "MT_random.h"
#include "RAS_OpenGLRasterizer.h"
#include "SCA_2DFilterActuator.h"
#include "SCA_PropertyActuator.h"
#include "SCA_RandomActuator.h"
#include "SCA_RandomSource.h"
#include "StringValue.h"
#include "logic_test_bricks.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// Uses up the caller's reference, so a test can pass a new value directly and leave the object to
// keep it alive.
void store(SCA_IObject *object, const char *name, CValue *value)
{
  object->StoreProperty(name, value);
  value->ReleaseReference();
}

/* One positive event and one step. */
void fire(SCA_IActuator *actuator)
{
  actuator->PostEvent(true);
  actuator->Step();
}

// Runs each mode on a property p that exists or is missing, with a fresh scene for each row. On a
// missing property, add does nothing, while assign and toggle create it.
TEST(PropertyActuator, ModesOnPresentAndMissingProperties)
{
  struct Row {
    const char *name;
    int mode;
    CValue *start; /* null: the property is missing */
    const char *value;
    const char *expected; /* null: still missing */
  };
  // The value text is an expression, so "7 * 2" assigns 14. Toggle turns a missing or false
  // property into TRUE and the integer 5 into 0. The text "3 +" does not parse, and the property
  // keeps its 3.
  const Row rows[] = {
      {"add 2 to 3", SCA_PropertyActuator::KX_ACT_PROP_ADD, new CIntValue(3), "2", "5"},
      {"add to missing", SCA_PropertyActuator::KX_ACT_PROP_ADD, nullptr, "2", nullptr},
      {"assign", SCA_PropertyActuator::KX_ACT_PROP_ASSIGN, new CIntValue(3), "7 * 2", "14"},
      {"assign creates", SCA_PropertyActuator::KX_ACT_PROP_ASSIGN, nullptr, "1 + 1", "2"},
      {"toggle missing", SCA_PropertyActuator::KX_ACT_PROP_TOGGLE, nullptr, "", "TRUE"},
      {"toggle 0", SCA_PropertyActuator::KX_ACT_PROP_TOGGLE, new CBoolValue(false), "", "TRUE"},
      {"toggle 5", SCA_PropertyActuator::KX_ACT_PROP_TOGGLE, new CIntValue(5), "", "0"},
      {"unparsable", SCA_PropertyActuator::KX_ACT_PROP_ASSIGN, new CIntValue(3), "3 +", "3"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    SCA_IObject *object = scene.Object("Cube");
    if (row.start != nullptr) {
      // store() uses up the row's value, so each row can run only once.
      store(object, "p", row.start);
    }
    SCA_PropertyActuator *actuator = scene.Add(
        object, new SCA_PropertyActuator(object, nullptr, "p", TextString(row.value), row.mode));
    fire(actuator);
    CValue *found = object->FindProperty("p");
    if (row.expected == nullptr) {
      EXPECT_EQ(found, nullptr);
    }
    else {
      ASSERT_NE(found, nullptr);
      // Compared as text so that the type shows as well: a toggled boolean reads TRUE, a toggled
      // integer 0.
      EXPECT_STREQ(found->AsText().Text(), row.expected);
    }
  }
}

// The first copy creates "mine" with the source's 12. After the source is gone, the same actuator
// must step without touching the property or the dead object.
TEST(PropertyActuator, CopiesFromTheSourceAndForgetsAGoneSource)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  // Kept out of the scene, so the test holds the reference and can end the source half way.
  SCA_IObject *source = new SCA_IObject();
  store(source, "score", new CIntValue(12));
  SCA_PropertyActuator *actuator = scene.Add(
      object, new SCA_PropertyActuator(object, source, "mine", "score",
                                       SCA_PropertyActuator::KX_ACT_PROP_COPY));
  fire(actuator);
  ASSERT_NE(object->FindProperty("mine"), nullptr);
  EXPECT_EQ(object->FindProperty("mine")->AsNumber(), 12);
  /* The source's removal reaches the actuator, whose next copy does nothing. */
  source->ReleaseReference();
  // Set back to 0 so that a second copy would show as 12.
  store(object, "mine", new CIntValue(0));
  fire(actuator);
  EXPECT_EQ(object->FindProperty("mine")->AsNumber(), 0);
}

// The text "step" names a property that changes from 1 to 10 between two additions.
TEST(PropertyActuator, ParsesTheValueTextAgainOnlyWhenItChanges)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  store(object, "p", new CIntValue(0));
  store(object, "step", new CIntValue(1));
  SCA_PropertyActuator *actuator = scene.Add(
      object,
      new SCA_PropertyActuator(object, nullptr, "p", "step", SCA_PropertyActuator::KX_ACT_PROP_ADD));
  fire(actuator);
  /* The kept expression still reads the property anew. */
  store(object, "step", new CIntValue(10));
  fire(actuator);
  // 0 + 1 + 10: the second addition has to see the new value of step, not the 1 it read first.
  EXPECT_EQ(object->FindProperty("p")->AsNumber(), 11);
  actuator->SetValueText("100");
  fire(actuator);
  // 11 + 100 shows that SetValueText replaces the expression parsed earlier.
  EXPECT_EQ(object->FindProperty("p")->AsNumber(), 111);
}

/* Notes its own end. */
struct EndingObject : SCA_IObject {
  // Holds a reference to the test's flag, so the flag must outlive the object.
  explicit EndingObject(bool &ended) : ended(ended) {}
  ~EndingObject() override { ended = true; }
  bool &ended;
};

// An actuator that keeps a parsed expression naming its object's properties must not thereby keep
// the object alive. The rows cover plain names, names nested in IF, a missing name and, for
// comparison, a value without names.
TEST(PropertyActuator, ObjectEndsWithItsSceneWhenTheValueNamesItsProperties)
{
  struct Row {
    const char *name;
    int mode;
    const char *value;
  };
  const Row rows[] = {
      {"assign from a property", SCA_PropertyActuator::KX_ACT_PROP_ASSIGN, "p + 1"},
      {"add a property", SCA_PropertyActuator::KX_ACT_PROP_ADD, "step"},
      {"names inside IF", SCA_PropertyActuator::KX_ACT_PROP_ASSIGN, "IF(p > 0, step, p)"},
      {"a missing name", SCA_PropertyActuator::KX_ACT_PROP_ADD, "nothing"},
      {"no names", SCA_PropertyActuator::KX_ACT_PROP_ADD, "2"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bool ended = false;
    {
      // The inner block destroys the scene before the flag is read. The flag is declared outside
      // it because the object's destructor still writes to it.
      LogicScene scene;
      SCA_IObject *object = new EndingObject(ended);
      scene.objects.push_back(object);
      store(object, "p", new CIntValue(1));
      store(object, "step", new CIntValue(2));
      SCA_PropertyActuator *actuator = scene.Add(
          object, new SCA_PropertyActuator(object, nullptr, "p", row.value, row.mode));
      // Fired twice, so the expression has been parsed and then used again before the scene ends.
      fire(actuator);
      fire(actuator);
    }
    EXPECT_TRUE(ended);
  }
}

// Seeds both generators alike and compares them draw by draw. 1500 draws go past the 624 words of
// the MT19937 state, so its renewal is compared as well as the first pass.
TEST(RandomSource, DrawsAsTheFoundationGenerator)
{
  // The last seed has its top bit set and turns negative as int32_t, which checks that the cast
  // keeps its bits.
  for (uint32_t seed : {1u, 4357u, 0xdeadbeefu}) {
    SCOPED_TRACE(seed);
    SCA_RandomSource *source = new SCA_RandomSource(int32_t(seed));
    MT_random_seed(seed);
    for (int i = 0; i < 1500; i++) {
      ASSERT_EQ(source->Draw(), MT_random_uint32()) << "draw " << i;
    }
    source->ReleaseReference();
  }
}

// A die with bounds 1 and 6. Comparing whole sets demands that each face turns up and that nothing
// outside the bounds does. The fixed seed makes the rolls the same on every run.
TEST(RandomActuator, IntUniformCoversItsBoundsExactly)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  store(object, "roll", new CIntValue(0));
  SCA_RandomActuator *actuator = scene.Add(
      object, new SCA_RandomActuator(object, 7, SCA_RandomActuator::KX_RANDOMACT_INT_UNIFORM, 1,
                                     6, "roll"));
  std::set<int> seen;
  for (int i = 0; i < 2000; i++) {
    fire(actuator);
    seen.insert(int(object->FindProperty("roll")->AsNumber()));
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// Storing "roll" again puts a new value object under the same name. An actuator that still wrote
// to the object it found on the first step would leave the new one at 0.
TEST(RandomActuator, WritesIntoThePropertyThatReplacedTheOneItWroteBefore)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  store(object, "roll", new CIntValue(0));
  SCA_RandomActuator *actuator = scene.Add(
      object, new SCA_RandomActuator(object, 7, SCA_RandomActuator::KX_RANDOMACT_INT_CONST, 5, 0,
                                     "roll"));
  fire(actuator);
  store(object, "roll", new CIntValue(0));
  fire(actuator);
  EXPECT_EQ(object->FindProperty("roll")->AsNumber(), 5);
}

// Each row has a single possible result whatever the source yields, so all 20 steps must give it.
// The constructor's clamping is covered by the Bernoulli row, where 4 becomes 1, and by the
// negative exponential row, where -2 becomes 0.
TEST(RandomActuator, DistributionsAndTheirLimits)
{
  struct Row {
    const char *name;
    int seed;
    int distribution;
    float p1, p2;
    double expected;
  };
  const Row rows[] = {
      {"normal with seed 0 gives the mean", 0, 9, 2.5f, 1.0f, 2.5},
      {"int const floors", 3, 4, 2.7f, 0, 2},
      {"bool const", 3, 1, 0.5f, 0, 1},
      {"Bernoulli above 1 clamps to always", 3, 3, 4.0f, 0, 1},
      {"negative exponential below 0 clamps to 0", 3, 10, -2.0f, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    SCA_IObject *object = scene.Object("Cube");
    // No row expects -9, so a step that writes nothing fails the test.
    store(object, "v", new CFloatValue(-9.0f));
    SCA_RandomActuator *actuator = scene.Add(
        object, new SCA_RandomActuator(object, row.seed, row.distribution, row.p1, row.p2, "v"));
    for (int i = 0; i < 20; i++) {
      fire(actuator);
      ASSERT_DOUBLE_EQ(object->FindProperty("v")->AsNumber(), row.expected);
    }
  }
}

// Unlike the property actuator's assign mode, a random actuator does not create its property.
TEST(RandomActuator, AMissingPropertyOrANegativeOnlyFrameChangesNothing)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  SCA_RandomActuator *actuator =
      scene.Add(object, new SCA_RandomActuator(object, 1, 7, 3.0f, 0, "absent"));
  fire(actuator);
  EXPECT_EQ(object->FindProperty("absent"), nullptr);

  store(object, "v", new CFloatValue(0.0f));
  SCA_RandomActuator *other = scene.Add(object, new SCA_RandomActuator(object, 1, 7, 3.0f, 0, "v"));
  // With only a negative event waiting, Step returns before drawing and v keeps its 0.
  other->PostEvent(false);
  EXPECT_FALSE(other->Step());
  EXPECT_EQ(object->FindProperty("v")->AsNumber(), 0.0);
}

// The original takes the first number of the sequence and the replica the second, both checked
// against a separate source with the same seed. A replica with a source of its own would repeat
// the first number.
TEST(RandomActuator, ReplicasShareOneSource)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  store(object, "v", new CIntValue(0));
  SCA_RandomActuator *actuator = scene.Add(
      object, new SCA_RandomActuator(object, 5, SCA_RandomActuator::KX_RANDOMACT_INT_UNIFORM, 0,
                                     1000000, "v"));
  SCA_RandomActuator *replica = static_cast<SCA_RandomActuator *>(actuator->MakeReplica());
  SCA_RandomSource expected(5);
  fire(actuator);
  const double first = object->FindProperty("v")->AsNumber();
  fire(replica);
  const double second = object->FindProperty("v")->AsNumber();
  // The range 0 to 1000000 has 1000001 whole numbers, the + 1 of the inclusive upper bound. The
  // product is computed in float, as the actuator does, since other rounding could give a
  // different integer.
  EXPECT_EQ(first, double(std::floor(expected.DrawUnit() * 1000001.0f)));
  EXPECT_EQ(second, double(std::floor(expected.DrawUnit() * 1000001.0f)));
  // The replica was not added to the scene, so the test has to release it.
  replica->ReleaseReference();
}

/* Motion blur goes to the rasterizer; the scene's filters are shown with a game scene in the
 * core's tests. */
TEST(FilterActuator, MotionBlurSwitchesThroughTheRasterizer)
{
  struct Row {
    const char *name;
    int mode;
    short disable;
    int state;
    float value;
  };
  // Only the first row changes what the rasterizer reports. The last one has a mode other than
  // motion blur and must leave both state and value as they were.
  const Row rows[] = {
      {"motion blur on", 1, 0, RAS_IRasterizer::MOTIONBLUR_SWITCHED_ON, 0.6f},
      {"motion blur off", 1, 1, RAS_IRasterizer::MOTIONBLUR_OFF, -1.0f},
      {"a filter mode leaves the blur alone", 4, 0, RAS_IRasterizer::MOTIONBLUR_OFF, -1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    SCA_IObject *object = scene.Object("Cube");
    RAS_OpenGLRasterizer rasterizer(nullptr);
    // Switching the blur on and off again first gives each row the same start: off, with a value
    // of -1. A blur switched on by the actuator then shows its own 0.6, not the earlier 0.2.
    rasterizer.EnableMotionBlur(0.2f);
    rasterizer.DisableMotionBlur();
    SCA_2DFilterActuator *actuator = scene.Add(
        object, new SCA_2DFilterActuator(object, row.mode, row.disable, 0.6f, 3, &rasterizer,
                                         nullptr));
    fire(actuator);
    EXPECT_EQ(rasterizer.GetMotionBlurState(), row.state);
    EXPECT_FLOAT_EQ(rasterizer.GetMotionBlurValue(), row.value);
  }
}

}  // namespace
