/* IK solver dispatch and the IK trees built from a pose's IK constraints. */

#include "ik_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Names = std::vector<std::string>;
using Ints = std::vector<int>;

// Each call runs on a pose that would otherwise be ready for a solver: a three-bone chain, an IK
// constraint on its tip and a freshly set rebuild flag. Nothing may change that state.
TEST_F(IKFixture, UnknownSolverMakesEveryEntryPointANoOp)
{
  Bone *tip = add_chain(nullptr, "B", 3);
  rebuild();
  bConstraint *con = add_ik(tip->name, 0);
  bPoseChannel *root = channel("B0");

  // The list includes a negative value, so checking the solver number against an upper bound alone
  // would not be enough.
  for (int solver : {2, 7, -1}) {
    ob.pose->iksolver = solver;
    ob.pose->flag |= POSE_WAS_REBUILT;
    int sentinel = 0;
    // The address of a local stands in for solver data. A call that freed, replaced or cleared
    // ikdata would be caught by the pointer comparison below.
    ob.pose->ikdata = &sentinel;
    QKE_ik_initialize_trees(scene, &ob, 1.0f);
    EXPECT_EQ(root->iktree.first, nullptr) << solver;
    EXPECT_FALSE(root->flag & POSE_TREE) << solver;
    EXPECT_TRUE(ob.pose->flag & POSE_WAS_REBUILT) << solver;

    /* A tree left on the root stays: no solver consumes it. */
    QKE_ik_tree_build_legacy(&ob, channel(tip->name));
    // The builder is called directly and so does not depend on iksolver. Without a tree here, the
    // later check that it survives would prove nothing.
    ASSERT_NE(root->iktree.first, nullptr);
    QKE_ik_execute_tree(scene, &ob, root, 1.0f);
    QKE_ik_release_trees(scene, &ob, 1.0f);
    QKE_ik_remove_pose_data(ob.pose);
    QKE_ik_clear_cache(ob.pose);
    QKE_ik_update_parameters(ob.pose);
    QKE_ik_test_constraint(&ob, con);
    EXPECT_NE(root->iktree.first, nullptr) << solver;
    EXPECT_EQ(ob.pose->ikdata, &sentinel) << solver;
    // The sentinel goes out of scope at the end of this pass, so the pose must not keep pointing
    // at it.
    ob.pose->ikdata = nullptr;
    // The release call above left the tree in place, so it is freed by hand. The next pass again
    // expects an empty list and a cleared POSE_TREE on the root.
    QKE_ik_trees_free(&root->iktree);
    root->flag &= ~POSE_TREE;
  }

  // A value-initialised object has a null pose. These calls have no expectations after them: the
  // test passes if they return without touching the missing pose or object.
  Object no_pose{};
  QKE_ik_initialize_trees(scene, &no_pose, 1.0f);
  QKE_ik_execute_tree(scene, &no_pose, root, 1.0f);
  QKE_ik_release_trees(scene, &no_pose, 1.0f);
  QKE_ik_test_constraint(&no_pose, con);
  QKE_ik_remove_pose_data(nullptr);
  QKE_ik_clear_cache(nullptr);
  QKE_ik_update_parameters(nullptr);
  QKE_ik_initialize_trees(scene, nullptr, 1.0f);
}

TEST_F(IKFixture, TwoTipsUnderOneRootShareOneTree)
{
  /* Root -> Mid, then the branches A0 -> A1 and B0 -> B1 both on Mid's tail. */
  Bone *mid = add_chain(nullptr, "R", 2);
  Bone *a = add_chain(mid, "A", 2);
  Bone *b = add_chain(mid, "B", 2);
  rebuild();
  bKinematicConstraint *da = nullptr, *db = nullptr;
  add_ik(a->name, 0, &da);
  add_ik(b->name, 0, &db);
  // The two constraints differ on purpose, to show how a joining chain changes the shared tree.
  // Iterations of 10 and 50 must give the larger, 50, and stretch turned off on the first chain
  // must be turned on by the second.
  da->iterations = 10;
  da->flag &= ~CONSTRAINT_IK_STRETCH;
  db->iterations = 50;

  // Both builders must give the same tree from the same constraints. The tree is freed at the end
  // of each pass so that the second builder starts from an empty root.
  for (bool legacy : {true, false}) {
    SCOPED_TRACE(legacy ? "legacy" : "Taskspace");
    build_trees(legacy);
    bPoseChannel *root = channel("R0");
    ASSERT_EQ(QVI_list_count(&root->iktree), 1);
    const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
    EXPECT_EQ(tree->kind, CONSTRAINT_TYPE_KINEMATIC);
    EXPECT_EQ(tree_channel_names(tree), (Names{"R0", "R1", "A0", "A1", "B0", "B1"}));
    // Each entry is an index into the channel list, with -1 for the root. A0 (index 2) and B0
    // (index 4) both name index 1, R1, which is where the branches part.
    EXPECT_EQ(tree_parents(tree), (Ints{-1, 0, 1, 2, 1, 4}));
    EXPECT_EQ(tree_tips(tree), (Ints{3, 5}));
    EXPECT_EQ(tree->max_iterations, 50);
    EXPECT_EQ(tree->allow_stretch, 1) << "the joining chain stretches";
    EXPECT_TRUE(root->flag & POSE_TREE);
    // The tree hangs on the root channel alone; the other channels are just members of it.
    for (const char *name : {"R1", "A0", "A1", "B0", "B1"}) {
      EXPECT_EQ(channel(name)->iktree.first, nullptr) << name;
    }
    QKE_ik_trees_free(&root->iktree);
  }
}

/* Enough chains on one root that the tree's arrays and its channel positions grow several
 * times while the chains join. */
TEST_F(IKFixture, ManyChainsUnderOneRootJoinInTheirOrder)
{
  // Forty chains of two bones plus the root make a tree of 81 channels with 40 tips.
  constexpr int chains = 40;
  Bone *root_bone = add_chain(nullptr, "R", 1);
  std::vector<std::string> prefixes;
  for (int c = 0; c < chains; c++) {
    std::string prefix = "C";
    prefix += std::to_string(c);
    // The underscore keeps the chain number apart from the bone index that add_chain appends:
    // chain 12 gives C12_0 and C12_1.
    prefix += '_';
    prefixes.push_back(prefix);
  }
  for (const std::string &prefix : prefixes) {
    add_chain(root_bone, prefix, 2);
  }
  rebuild();
  for (const std::string &prefix : prefixes) {
    std::string tip = prefix;
    // Each chain has two bones, so index 1 is its last bone and carries the constraint.
    tip += '1';
    add_ik(tip, 0);
  }
  Names names = {"R0"};
  Ints parents = {-1}, tips;
  for (int c = 0; c < chains; c++) {
    for (const char *index : {"0", "1"}) {
      std::string name = prefixes[size_t(c)];
      name += index;
      names.push_back(name);
    }
    parents.push_back(0);
    // The size is read after the first bone's entry was pushed, so size - 1 is that bone's own
    // index. For chain 1 the list then holds 4 entries, and C1_1, at index 4, gets parent 3.
    parents.push_back(int(parents.size()) - 1);
    // The names of this chain are already in the list, so its last index is the tip: 2 for chain
    // 0, 4 for chain 1.
    tips.push_back(int(names.size()) - 1);
  }
  for (bool legacy : {true, false}) {
    SCOPED_TRACE(legacy ? "legacy" : "Taskspace");
    build_trees(legacy);
    bPoseChannel *root = channel("R0");
    ASSERT_EQ(QVI_list_count(&root->iktree), 1);
    const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
    EXPECT_EQ(tree_channel_names(tree), names);
    EXPECT_EQ(tree_parents(tree), parents);
    EXPECT_EQ(tree_tips(tree), tips);
    QKE_ik_trees_free(&root->iktree);
  }
}

/* A Taskspace chain that passes another branch of the tree finds its channels further on. */
TEST_F(IKFixture, TaskspaceChainFindsItsChannelsPastAnotherBranch)
{
  Bone *root_bone = add_chain(nullptr, "R", 1);
  add_chain(root_bone, "X", 1);
  Bone *y = add_chain(root_bone, "Y", 2);
  add_chain(y, "Z", 1);
  rebuild();
  // The order of the tips matters. X0 joins first and takes index 1, so when the chain of Z0 walks
  // R0, Y0, Y1, its second channel is found at index 2 and not directly after the root.
  for (const char *tip : {"X0", "Y1", "Z0"}) {
    add_ik(tip, 0);
  }
  build_trees(false);
  bPoseChannel *root = channel("R0");
  ASSERT_EQ(QVI_list_count(&root->iktree), 1);
  const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
  EXPECT_EQ(tree_channel_names(tree), (Names{"R0", "X0", "Y0", "Y1", "Z0"}));
  EXPECT_EQ(tree_parents(tree), (Ints{-1, 0, 0, 2, 3}));
  EXPECT_EQ(tree_tips(tree), (Ints{1, 3, 4}));
  QKE_ik_trees_free(&root->iktree);
}

TEST_F(IKFixture, ChainsStopAtTheirLengthCap)
{
  // The chain is longer than both caps, and the length 0 given to add_ik sets no limit of its own,
  // so the cap alone ends it.
  Bone *tip = add_chain(nullptr, "B", 300);
  rebuild();
  add_ik(tip->name, 0);
  struct Case {
    bool legacy;
    int cap;
  };
  for (const Case &c : {Case{true, 256}, Case{false, 255}}) {
    SCOPED_TRACE(c.legacy ? "legacy" : "Taskspace");
    build_trees(c.legacy);
    /* Appended rather than "B" + string: g++ 12 warns falsely on that concatenation. */
    std::string root_name = "B";
    // The chain runs down from B299, so its root is 300 - cap: B44 for the legacy cap of 256 and
    // B45 for the Taskspace cap of 255.
    root_name += std::to_string(300 - c.cap);
    bPoseChannel *root = channel(root_name);
    ASSERT_EQ(QVI_list_count(&root->iktree), 1);
    const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
    EXPECT_EQ(tree->channel_count, c.cap);
    EXPECT_STREQ(tree->channels[c.cap - 1]->name, "B299");
    EXPECT_EQ(tree_tips(tree), (Ints{c.cap - 1}));
    QKE_ik_trees_free(&root->iktree);
  }
}

/* The chain of B399 (length 255) ends on B145, inside the chain of B200 (length 200, built
 * first): raising its length to reach that chain's root B1 would take it past its cap, so it
 * stops at the cap on a channel of another chain and builds nothing. */
TEST_F(IKFixture, TaskspaceChainRaisedIntoAnotherStopsAtTheCap)
{
  add_chain(nullptr, "B", 400);
  rebuild();
  // Length 200 counts the tip itself, so this chain covers B1 to B200 and its tip has index 199.
  // B0 stays outside.
  add_ik("B200", 200);
  add_ik("B399", 255);
  build_trees(false);
  bPoseChannel *root = channel("B1");
  ASSERT_EQ(QVI_list_count(&root->iktree), 1);
  const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
  EXPECT_EQ(tree->channel_count, 200);
  EXPECT_EQ(tree_tips(tree), (Ints{199}));
  // The second chain must leave nothing behind anywhere, neither on B145, where it first ended,
  // nor on the channel where the cap stopped it, so the whole pose is scanned.
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
       pchan = pchan->next) {
    EXPECT_TRUE(pchan == root || !pchan->iktree.first) << pchan->name;
  }
  QKE_ik_trees_free(&root->iktree);
}

TEST_F(IKFixture, WhichConstraintsStartChains)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild();
  bKinematicConstraint *data = nullptr;
  // One constraint serves all the cases. Its target, subtarget, flags and influence are rewritten
  // for each case, so no setting carries over from the one before.
  bConstraint *con = add_ik(tip->name, 0, &data);
  Object rig{};
  rig.type = OB_ARMATURE;

  enum Target { None, Empty, ArmatureOnly, ArmatureBone };
  // The last two fields hold the expected outcome for each builder: true if a tree must appear on
  // the root.
  struct Case {
    const char *what;
    Target target;
    short ik_flag, con_flag;
    float influence;
    bool legacy, taskspace;
  };
  // The builders disagree on the last two rows: a muted constraint or one with influence 0 starts
  // a chain in Taskspace but not in legacy. A target-less constraint passes in both, even at
  // influence 0.
  const Case cases[] = {
      {"object target", Empty, 0, 0, 1.0f, true, true},
      {"no target", None, 0, 0, 1.0f, false, false},
      {"target-less, no target, influence 0", None, CONSTRAINT_IK_AUTO, 0, 0.0f, true, true},
      {"armature without a bone name", ArmatureOnly, 0, 0, 1.0f, false, false},
      {"armature bone", ArmatureBone, 0, 0, 1.0f, true, true},
      {"disabled", Empty, 0, CONSTRAINT_DISABLE, 1.0f, false, false},
      {"muted", Empty, 0, CONSTRAINT_OFF, 1.0f, false, true},
      {"influence 0", Empty, 0, 0, 0.0f, false, true},
  };
  for (const Case &c : cases) {
    data->tar = c.target == None ? nullptr : (c.target == Empty ? &target : &rig);
    QVI_str_copy_bounded(data->subtarget, c.target == ArmatureBone ? "Bone" : "",
                         sizeof(data->subtarget));
    // The tip flag stays on in each case so that the chain always covers B0 and B1, and a missing
    // tree can be blamed on the setting under test.
    data->flag = short(CONSTRAINT_IK_TIP | c.ik_flag);
    con->flag = c.con_flag;
    con->enforce = c.influence;
    for (bool legacy : {true, false}) {
      build_trees(legacy);
      bPoseChannel *root = channel("B0");
      EXPECT_EQ(root->iktree.first != nullptr, legacy ? c.legacy : c.taskspace)
          << c.what << (legacy ? " (legacy)" : " (Taskspace)");
      QKE_ik_trees_free(&root->iktree);
    }
  }
}

TEST_F(IKFixture, ChainStartAndLength)
{
  Bone *tip = add_chain(nullptr, "B", 4);
  rebuild();
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  // rootbone is the chain length counted from its start, with 0 meaning up to the topmost bone.
  // Without the tip the count starts at the parent: false with length 1 gives B2 alone, although
  // the constraint sits on B3.
  struct Case {
    bool with_tip;
    int rootbone;
    Names channels;
  };
  const Case cases[] = {
      {true, 0, {"B0", "B1", "B2", "B3"}},
      {true, 2, {"B2", "B3"}},
      {false, 0, {"B0", "B1", "B2"}},
      {false, 1, {"B2"}},
  };
  for (const Case &c : cases) {
    data->flag = short(c.with_tip ? CONSTRAINT_IK_TIP : 0);
    data->rootbone = short(c.rootbone);
    for (bool legacy : {true, false}) {
      build_trees(legacy);
      // The tree is looked up on the first expected channel, so a chain of the wrong length
      // already fails at the count below.
      bPoseChannel *root = channel(c.channels.front());
      ASSERT_EQ(QVI_list_count(&root->iktree), 1) << c.rootbone;
      const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
      EXPECT_EQ(tree_channel_names(tree), c.channels) << c.with_tip << " " << c.rootbone;
      QKE_ik_trees_free(&root->iktree);
    }
  }

  /* A root bone's constraint without the tip has nothing to build. */
  channel("B0")->constflag |= 0x1;
  bConstraint *con = QKE_constraint_add_to_pose_channel(&ob, channel("B0"), nullptr,
                                                        CONSTRAINT_TYPE_KINEMATIC);
  // A valid target is set so that the missing start bone is the one reason for building nothing:
  // B0 has no parent to start from once the tip is left out.
  static_cast<bKinematicConstraint *>(con->data)->tar = &target;
  static_cast<bKinematicConstraint *>(con->data)->flag = 0;
  EXPECT_EQ(QKE_ik_tree_build_taskspace(&ob, channel("B0"), con), 0);
  QKE_ik_tree_build_legacy(&ob, channel("B0"));
  EXPECT_EQ(channel("B0")->iktree.first, nullptr);
}

TEST_F(IKFixture, TaskspaceChainEndingInsideAnotherReachesItsRoot)
{
  /* R0 -> R1 -> T on one side, S on R1's tail: the chain of S with length 2 ends on R1, which
   * the chain of T already holds. */
  Bone *r1 = add_chain(nullptr, "R", 2);
  add_chain(r1, "T", 1);
  add_chain(r1, "S", 1);
  rebuild();
  add_ik("T0", 0);
  // Length 2 covers S0 and R1, one bone short of the root R0 that the chain of T0 reaches.
  add_ik("S0", 2);

  build_trees(false);
  bPoseChannel *root = channel("R0");
  ASSERT_EQ(QVI_list_count(&root->iktree), 1);
  const PoseTree *tree = static_cast<const PoseTree *>(root->iktree.first);
  EXPECT_EQ(tree_channel_names(tree), (Names{"R0", "R1", "T0", "S0"}));
  // T0 and S0 both have parent 1, so R1 appears once in the tree and is shared by the two
  // branches.
  EXPECT_EQ(tree_parents(tree), (Ints{-1, 0, 1, 1}));
  EXPECT_EQ(tree_tips(tree), (Ints{2, 3}));
  EXPECT_EQ(channel("R1")->iktree.first, nullptr);
  QKE_ik_trees_free(&root->iktree);

  // The legacy builder does not lengthen the chain of S0. It ends on R1 and starts a second tree
  // there, so R1 belongs to two trees.
  build_trees(true);
  EXPECT_EQ(QVI_list_count(&channel("R0")->iktree), 1);
  ASSERT_EQ(QVI_list_count(&channel("R1")->iktree), 1) << "the legacy chain keeps its length";
  EXPECT_EQ(tree_channel_names(static_cast<const PoseTree *>(channel("R1")->iktree.first)),
            (Names{"R1", "S0"}));
}
