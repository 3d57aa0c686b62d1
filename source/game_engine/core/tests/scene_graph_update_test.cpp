/* The scene's update of its nodes, driven as the game scene drives it: schedule callbacks fill
 * an update list (roots in front), and each frame takes the first node until the list is empty. */
#include "DV_ParentRelations.h"
#include "SG_Controller.h"
#include "SG_Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

// The nodes get this object as their callback info, so scheduling, rescheduling and change reports
// all end up in its three members. The first two hold links that run through the nodes themselves,
// not copies.
struct Scene {
  SG_DList updateList;
  SG_QList rescheduleQueue;
  std::map<SG_IObject *, int> recomputed;

  static bool schedule(SG_IObject *node, void *, void *info)
  {
    Scene *scene = static_cast<Scene *>(info);
    SG_Node *n = static_cast<SG_Node *>(node);
    // Roots go to the front so that a parent is computed before its children. A child behind it is
    // then updated on the way down from the parent and needs no turn of its own.
    return n->GetParent() == nullptr ? scene->updateList.AddFront(n) : scene->updateList.AddBack(n);
  }
  static bool reschedule(SG_IObject *node, void *, void *info)
  {
    // A queue of its own, because a node that asks again while the frame runs would, on the update
    // list, come up again in the same frame, and the loop could go on without end.
    return static_cast<Scene *>(info)->rescheduleQueue.QAddBack(node);
  }
  static void changed(SG_IObject *node, void *, void *info)
  {
    static_cast<Scene *>(info)->recomputed[node]++;
  }
  SG_CallbackSet callbacks() const
  {
    SG_CallbackSet set;
    set.schedule = schedule;
    set.reschedule = reschedule;
    set.transformChanged = changed;
    return set;
  }
  // The default argument is evaluated at each call, so every node gets a relation of its own.
  SG_Node *node(SG_ParentRelation *relation = new DV_NormalParentRelation)
  {
    SG_Node *n = new SG_Node(nullptr, this, callbacks());
    n->AttachRelation(relation);
    return n;
  }
  void frame()
  {
    // The counts cover one frame only.
    recomputed.clear();
    // The first node is looked up anew each time, since updating one node can take others off the
    // list.
    while (SG_DList *first = updateList.First()) {
      first->Delink();
      static_cast<SG_Node *>(first)->UpdateWorld(0.0, false);
    }
    // Runs after the update list is empty, so the nodes moved over here wait for the next frame.
    while (SG_QList *queued = rescheduleQueue.QFirst()) {
      queued->QDelink();
      schedule(static_cast<SG_Node *>(queued), nullptr, this);
    }
  }
};

struct SceneGraphUpdate : testing::Test {
  Scene scene;
  SG_Node *root = nullptr;
  SG_Node *child = nullptr;
  SG_Node *grandchild = nullptr;
  void SetUp() override
  {
    root = scene.node();
    child = scene.node();
    grandchild = scene.node();
    root->AddChildNode(child);
    child->AddChildNode(grandchild);
    // This first frame works off what building the chain scheduled, so a test sees only the
    // effects of its own changes.
    scene.frame();
  }
  void TearDown() override { root->Destruct(); }
};

TEST_F(SceneGraphUpdate, LocalChangeRecomputesTheNodeAndItsChildrenOnly)
{
  child->SetLocalLocation(MT_Point3(1, 2, 3));
  scene.frame();
  // count is used because indexing would add an entry for the root.
  EXPECT_EQ(scene.recomputed.count(root), 0u);
  EXPECT_EQ(scene.recomputed[child], 1);
  EXPECT_EQ(scene.recomputed[grandchild], 1);
  // The grandchild has no offset of its own and so takes over the child's z of 3.
  EXPECT_EQ(grandchild->GetWorldLocation()[2], 3.0);
}

TEST_F(SceneGraphUpdate, RootFirstAndChildNotRecomputedTwice)
{
  child->SetLocalLocation(MT_Point3(1, 0, 0));
  // The child is already on the list when the root is scheduled, and the root still comes out
  // first.
  root->SetLocalLocation(MT_Point3(0, 5, 0));
  EXPECT_EQ(scene.updateList.First(), root);
  scene.frame();
  EXPECT_EQ(scene.recomputed[root], 1);
  // The root's pass recomputed the child, which had been on the list itself, and that must not
  // lead to a second pass.
  EXPECT_EQ(scene.recomputed[child], 1);
  EXPECT_EQ(child->GetWorldLocation()[0], 1.0);
  EXPECT_EQ(child->GetWorldLocation()[1], 5.0);
}

// Returning true from Update tells the node that its world transform has been set, so the node
// leaves out its parent relation.
struct PinningController : SG_Controller {
  bool Update(double) override
  {
    static_cast<SG_Spatial *>(m_node)->SetWorldLocation(MT_Point3(7, 7, 7));
    return true;
  }
  void SetSimulationTime(double) override {}
  SG_Controller *MakeReplica(SG_IObject *) override { return nullptr; }
  void SetOption(int, int) override {}
};

TEST_F(SceneGraphUpdate, ControllerThatSetsTheTransformSuppressesTheRelation)
{
  PinningController *controller = new PinningController;
  // Update writes through m_node, so the node has to be set before the first frame.
  controller->SetNode(child);
  child->AddController(controller);
  // This schedules the child. The x of 1 would show up in the world location if the relation ran.
  child->SetLocalLocation(MT_Point3(1, 0, 0));
  scene.frame();
  EXPECT_EQ(child->GetWorldLocation()[0], 7.0);
  EXPECT_TRUE(child->IsModified()); /* the relation never ran */
  /* The grandchild got parentUpdated as it came in (false) and is unmodified. */
  EXPECT_EQ(scene.recomputed.count(grandchild), 0u);
}

constexpr double kPi = 3.14159265358979323846;

MT_Mat3 turn_z(double angle)
{
  return MT_Mat3(std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1);
}

/* A parent at (10, 0, 0) turned a quarter about z, and a child at local (1, 0, 0). */
struct TurnedParent : testing::Test {
  // With empty callbacks the nodes are not scheduled anywhere; the tests call a relation on them
  // directly.
  SG_Node parent{nullptr, nullptr, SG_CallbackSet()};
  SG_Node child{nullptr, nullptr, SG_CallbackSet()};
  void place(const MT_Vector3 &parentScaling)
  {
    // The parent's world values are set directly because no update pass runs to derive them from
    // local ones.
    parent.SetWorldScaling(parentScaling);
    parent.SetWorldRotation(turn_z(kPi / 2));
    parent.SetWorldLocation(MT_Point3(10, 0, 0));
    child.SetLocalLocation(MT_Point3(1, 0, 0));
  }
};

TEST_F(TurnedParent, NormalScalesAlongTheParentsWorldAxesAfterTurning)
{
  place(MT_Vector3(2, 1, 1));
  DV_NormalParentRelation relation;
  bool updated = false;
  EXPECT_TRUE(relation.UpdateChild(&child, &parent, updated));
  EXPECT_TRUE(updated);
  // The local (1, 0, 0) turns to (0, 1, 0), the scaling (2, 1, 1) leaves that as it is, and adding
  // (10, 0, 0) gives (10, 1, 0). Scaling before turning would give y 2.
  EXPECT_NEAR(child.GetWorldLocation()[0], 10.0, 1e-12);
  EXPECT_NEAR(child.GetWorldLocation()[1], 1.0, 1e-12);
  EXPECT_EQ(child.GetWorldScaling()[0], 2.0);
}

TEST_F(TurnedParent, VertexTakesOnlyTheParentsPosition)
{
  place(MT_Vector3(2, 2, 2));
  DV_VertexParentRelation relation;
  bool updated = false;
  EXPECT_TRUE(relation.UpdateChild(&child, &parent, updated));
  // The flag stays false, so the second call below sees an unchanged parent.
  EXPECT_FALSE(updated);
  // The parent's x of 10 plus the child's own 1, with the parent's turn and scaling left out.
  EXPECT_EQ(child.GetWorldLocation()[0], 11.0);
  EXPECT_EQ(child.GetWorldScaling()[0], 1.0);
  EXPECT_EQ(child.GetWorldRotation()[0][1], 0.0);
  /* Unmodified under an unchanged parent: not recomputed. */
  EXPECT_FALSE(relation.UpdateChild(&child, &parent, updated));
}

TEST(ParentRelations, SlowJumpsFirstThenHalvesTheDistanceWithRelaxOne)
{
  Scene scene;
  SG_Node *parent = scene.node();
  SG_Node *child = scene.node(new DV_SlowParentRelation(1.0));
  parent->AddChildNode(child);
  child->SetLocalLocation(MT_Point3(1, 0, 0));
  scene.frame();
  EXPECT_EQ(child->GetWorldLocation()[0], 1.0); /* jumped to the target */

  parent->SetLocalLocation(MT_Point3(8, 0, 0));
  // The target is 8 + 1 = 9. With relax 1 each frame takes the mean of the target and the last
  // position: from 1 to 5, then 7, 8 and 8.5.
  const double expected[] = {5.0, 7.0, 8.0, 8.5};
  for (double x : expected) {
    // The parent moved only once, so the later steps happen because the relation puts the child
    // back in the queue each time.
    scene.frame();
    EXPECT_DOUBLE_EQ(child->GetWorldLocation()[0], x);
  }
  /* Still in the reschedule cycle while the parent stands still. */
  EXPECT_FALSE(child->SG_DList::Empty());
  parent->Destruct();
}

TEST(ParentRelations, SlowCloneStartsOver)
{
  DV_SlowParentRelation relation(3.0);
  SG_ParentRelation *clone = relation.Clone();
  // The clone comes back as the base type, so its kind is checked before the cast below.
  EXPECT_TRUE(clone->IsSlowRelation());
  EXPECT_EQ(static_cast<DV_SlowParentRelation *>(clone)->GetRelax(), 3.0);
  delete clone;
}

struct Replication {
  // A null result refuses the node. For a node without an object this returns the marker's
  // address, so such a node is not dropped for being refused but for having neither object nor
  // children.
  static void *keep(SG_IObject *, void *clientobj, void *) { return clientobj ? clientobj : &keep_marker; }
  static void *refuse(SG_IObject *, void *, void *) { return nullptr; }
  static int keep_marker;
};
int Replication::keep_marker = 0;

TEST(SceneGraphReplica, ObjectlessBranchesAndRefusedNodesDrop)
{
  int object = 1;
  SG_CallbackSet keep;
  keep.replicate = Replication::keep;
  SG_Node *root = new SG_Node(&object, nullptr, keep);
  root->AttachRelation(new DV_NormalParentRelation);
  SG_Node *bare = new SG_Node(nullptr, nullptr, keep); /* no object, no children */
  SG_Node *carrier = new SG_Node(&object, nullptr, keep);
  root->AddChildNode(bare);
  root->AddChildNode(carrier);

  SG_Node *replica = root->MakeReplica();
  ASSERT_NE(replica, nullptr);
  // Of the two children only the one with an object is copied.
  ASSERT_EQ(replica->GetChildren().size(), 1u);
  EXPECT_EQ(replica->GetChildren()[0]->GetParent(), replica);
  // The relation is cloned too, so the replica and the original can each destroy their own.
  EXPECT_NE(replica->GetParentRelation(), root->GetParentRelation());
  replica->Destruct();

  SG_CallbackSet refuse;
  refuse.replicate = Replication::refuse;
  SG_Node *refused = new SG_Node(&object, nullptr, refuse);
  EXPECT_EQ(refused->MakeReplica(), nullptr);
  refused->Destruct();
  root->Destruct();
}

} // namespace

namespace
{

/* An armature stand-in: one bone turned a quarter about z at (0, 0, 5), length 2. */
struct Armature {
  const Bone *known;
  static bool pose(void *armature, const Bone *bone, MT_Mat4 &out)
  {
    // Any other bone is turned down and the matrix is left alone, which sends the relation to its
    // fallback.
    if (bone != static_cast<Armature *>(armature)->known) {
      return false;
    }
    out = MT_Mat4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1);
    return true;
  }
  static float length(void *, const Bone *) { return 2.0f; }
};
const DV_BonePoseReader armature_reader = {Armature::pose, Armature::length};

TEST(ParentRelations, BoneFollowsThePoseOrFallsBackToLocal)
{
  // The two addresses serve only as different identities and are not read as bones. They differ
  // because length is not the first member of the reader.
  const Bone *bone = reinterpret_cast<const Bone *>(&armature_reader);
  const Bone *other = reinterpret_cast<const Bone *>(&armature_reader.length);
  struct Row {
    const char *name;
    const Bone *asked;
    bool with_armature;
    bool result;
    MT_Point3 location;
  };
  // On the first row (-3, 0, 5) doubles to (-6, 0, 10), and the parent's 10 in x makes it (4, 0,
  // 10). The fallback rows keep the child's local location and ignore the parent's place and
  // scaling.
  const Row rows[] = {
      /* parent at (10, 0, 0) scaled 2: tail (0, 2 + 1, 0) turned to (-3, 0, 0), then + (0, 0, 5),
       * then scaled and moved by the parent. */
      {"known bone", bone, true, true, MT_Point3(4, 0, 10)},
      {"unknown bone", other, true, false, MT_Point3(0, 1, 0)},
      {"parent without armature", bone, false, false, MT_Point3(0, 1, 0)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Declared before the nodes, whose callbacks point at it, so it outlives them.
    Scene scene;
    Armature armature{bone};
    SG_Node parent(row.with_armature ? &armature : nullptr, &scene, scene.callbacks());
    parent.SetWorldScaling(MT_Vector3(2, 2, 2));
    parent.SetWorldLocation(MT_Point3(10, 0, 0));
    SG_Node child(nullptr, &scene, scene.callbacks());
    child.SetLocalLocation(MT_Point3(0, 1, 0));
    // Setting the location put the child on the update list. It is taken off, since no frame runs
    // here to do so.
    child.Delink();
    DV_BoneParentRelation relation(row.asked, &armature_reader);
    bool updated = false;
    EXPECT_EQ(relation.UpdateChild(&child, &parent, updated), row.result);
    // The flag is raised on the fallback rows too, so the result alone tells them apart from a
    // followed bone.
    EXPECT_TRUE(updated);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(child.GetWorldLocation()[i], row.location[i], 1e-12) << i;
    }
    if (row.result) {
      EXPECT_NEAR(child.GetWorldScaling()[0], 2.0, 1e-12);
      // The bone's quarter turn reaches the child: the matrix entry that takes x to y is 1.
      EXPECT_NEAR(child.GetWorldRotation()[1][0], 1.0, 1e-12);
    }
    EXPECT_FALSE(child.QEmpty()); /* rescheduled in every case */
  }
}

} // namespace
