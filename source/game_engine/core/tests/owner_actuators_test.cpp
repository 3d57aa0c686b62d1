/* The parent, state, visibility and dynamics actuators stepped by their scene's logic manager:
 * state actuators run first and by priority, and each answers false after one change. */
#include "engine_test_services.h"

#include "DV_GameObject.h"
#include "DV_ParentActuator.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_StateActuator.h"
#include "DV_VisibilityActuator.h"
#include "SCA_LogicManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/* The parent without the reference GetParent adds. */
DV_GameObject *parent_of(DV_GameObject *object)
{
  // The returned pointer is borrowed: releasing here balances GetParent, and the parent lives on
  // through its scene. A caller must not release it again.
  DV_GameObject *parent = object->GetParent();
  if (parent != nullptr) {
    parent->ReleaseReference();
  }
  return parent;
}

/* Notes its owner's state when it steps. */
struct StateReader : SCA_IActuator {
  // The vector is borrowed and must outlive each step of the reader.
  StateReader(SCA_IObject *owner, std::vector<unsigned> *seen) : SCA_IActuator(owner, 0), seen(seen)
  {
  }
  bool Step() override
  {
    // Clearing the events and answering false makes the reader run once per trigger.
    ClearEvents();
    seen->push_back(m_owner->State());
    return false;
  }
  // Nothing in these tests replicates objects, so there is no copy to make.
  CValue *MakeReplica() override { return nullptr; }
  std::vector<unsigned> *seen;
};

// Actuators are triggered by hand and stepped through the scene's logic manager. They are not
// appended to the owner; the fixture keeps their creation references.
struct OwnerActuators : ::testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    owner = add_listed_object(scene, "Owner", MT_Point3(0, 0, 0));
  }
  void TearDown() override
  {
    for (SCA_IActuator *a : actuators) {
      // An actuator still queued must leave the queue before its reference goes, or the queue
      // would keep a pointer to a deleted actuator.
      a->LeaveActiveQueue();
      a->ReleaseReference();
    }
    delete scene;
  }
  template <typename T> T *keep(T *actuator)
  {
    actuators.push_back(actuator);
    return actuator;
  }
  /* What a controller does with a positive event. */
  void trigger(SCA_IActuator *a)
  {
    a->PostEvent(true);
    a->JoinActiveQueue(scene->GetLogicManager()->ActiveActuatorList());
  }
  // Runs the actuators queued by trigger; one that answers false drops out until it is triggered
  // again.
  void step() { scene->GetLogicManager()->StepActuators(0.0, true); }

  DV_Scene *scene = nullptr;
  DV_GameObject *owner = nullptr;
  std::vector<SCA_IActuator *> actuators;
};

// Triggered in the order reader, priority 2, priority 1, which is the reverse of the order
// expected. A reader that ran too early would note 0 or 1 instead of 2.
TEST_F(OwnerActuators, StateActuatorsRunFirstAndByPriority)
{
  std::vector<unsigned> seen;
  owner->ChangeState(0);
  SCA_IActuator *reader = keep(new StateReader(owner, &seen));
  DV_StateActuator *copy_two = keep(new DV_StateActuator(owner, DV_StateActuator::DV_STATE_OP_CPY, 2));
  DV_StateActuator *copy_one = keep(new DV_StateActuator(owner, DV_StateActuator::DV_STATE_OP_CPY, 1));
  copy_two->SetExecutePriority(2);
  copy_one->SetExecutePriority(1);
  trigger(reader);
  trigger(copy_two);
  trigger(copy_one);
  step();
  /* priority 1 copies 1, then priority 2 copies 2; the reader comes after both */
  EXPECT_EQ(seen, std::vector<unsigned>{2});
  EXPECT_EQ(owner->FirstQueuedStateActuator(), nullptr);
  EXPECT_FALSE(copy_one->IsActive());
  /* the shared queue joins the next frame's list again */
  trigger(copy_one);
  step();
  // The state was 2 after the first frame, so 1 shows that the actuator ran again.
  EXPECT_EQ(owner->State(), 1u);
}

TEST_F(OwnerActuators, StateOperations)
{
  // Masks work bit by bit: set gives 0x9 | 0x6 = 0xf, clear gives 0x7 without 0x1 = 0x6, and
  // invert gives 0x6 ^ 0x3 = 0x5. An unknown operation leaves the state alone.
  const struct {
    const char *name;
    int operation;
    unsigned mask, before, after;
  } rows[] = {
      {"copy", DV_StateActuator::DV_STATE_OP_CPY, 0x6, 0x9, 0x6},
      {"set", DV_StateActuator::DV_STATE_OP_SET, 0x6, 0x9, 0xf},
      {"clear state 1 keeps the rest", DV_StateActuator::DV_STATE_OP_CLR, 0x1, 0x7, 0x6},
      {"invert", DV_StateActuator::DV_STATE_OP_NEG, 0x3, 0x6, 0x5},
      {"unknown operation", 4, 0x3, 0x6, 0x6},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Sets the starting state anew, so no row depends on the one before.
    owner->ChangeState(row.before);
    DV_StateActuator *a = keep(new DV_StateActuator(owner, row.operation, row.mask));
    trigger(a);
    step();
    EXPECT_EQ(owner->State(), row.after);
  }
}

TEST_F(OwnerActuators, NegativeEventsAndMissingTargetsDoNothing)
{
  DV_GameObject *other = add_listed_object(scene, "Other", MT_Point3(1, 0, 0));
  DV_ParentActuator *no_parent = keep(new DV_ParentActuator(owner, DV_ParentActuator::DV_PARENT_SET,
                                                            false, false, nullptr));
  DV_SCA_DynamicActuator *dynamics =
      keep(new DV_SCA_DynamicActuator(owner, DV_SCA_DynamicActuator::DV_DYN_SET_MASS, 5.0f));
  // One actuator has no parent to set and the other an owner without a physics controller;
  // stepping both must pass without effect.
  trigger(no_parent);
  trigger(dynamics);
  step();
  EXPECT_EQ(parent_of(owner), nullptr);
  EXPECT_EQ(owner->GetPhysicsController(), nullptr) << "no physics: nothing to set";

  DV_ParentActuator *to_other = keep(new DV_ParentActuator(owner, DV_ParentActuator::DV_PARENT_SET,
                                                           false, false, other));
  to_other->PostEvent(false);
  EXPECT_FALSE(to_other->Step());
  EXPECT_EQ(parent_of(owner), nullptr) << "a negative event";
  // The same actuator now gets a positive event, which shows that only the negative one held it
  // back before.
  trigger(to_other);
  step();
  EXPECT_EQ(parent_of(owner), other);
}

TEST_F(OwnerActuators, VisibilityReachesTheChildrenOnlyWhenRecursive)
{
  DV_GameObject *child = add_listed_object(scene, "Child", MT_Point3(1, 0, 0));
  child->SetParent(owner, false, false);
  // The three flags are visible, occluder and recursive. This one hides the owner and makes it an
  // occluder without touching the child.
  DV_VisibilityActuator *flat = keep(new DV_VisibilityActuator(owner, false, true, false));
  trigger(flat);
  step();
  EXPECT_FALSE(owner->IsVisible());
  EXPECT_TRUE(child->IsVisible());
  EXPECT_TRUE(owner->IsOccluder());
  // With recursion on, the child is hidden too, and the owner's occluder setting is switched back
  // off.
  DV_VisibilityActuator *deep = keep(new DV_VisibilityActuator(owner, false, false, true));
  trigger(deep);
  step();
  EXPECT_FALSE(child->IsVisible());
  EXPECT_FALSE(owner->IsOccluder());
}

}  // namespace
