/*
 * Builds small shader trees with the fixture's helpers and checks sorting, execution and grouping
 * on them. Sorting puts feeding nodes before the nodes they feed, and sets the levels and socket
 * links checked here. Execution then works on a stack indexed by output socket, between a begin
 * call that returns the stack's size and an end call that drops it. Grouping moves the selected
 * nodes into a tree listed in a Main and leaves a group node in their place. Newly added nodes
 * count as selected, so the tests clear the flag on those that should stay outside.
 */
#include <string>

#include "QKE_id.h"
#include "QKE_main.h"
#include "node_test_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

/* Counts the calls of a node type's execute callback with the caller data it was given. */
static int exec_calls = 0;
// A plain function pointer cannot carry state, so the count lives in a file-level variable that
// the test resets before each run.
static void counting_exec(void *, bNode *, bNodeStack **, bNodeStack **)
{
  exec_calls++;
}

// Adds a Main for the groups that grouping creates; those are not in the fixture's list of trees
// and need their own cleanup.
class NodeGroupTest : public NodeTest {
 protected:
  void TearDown() override
  {
    /* the trees holding group nodes go before the groups they point at */
    for (bNodeTree *tree : trees_) {
      QKE_node_tree_free(tree);
      MEM_free_block(tree);
    }
    // Emptied so that the base TearDown does not free the same trees again.
    trees_.clear();
    // Takes the first group until the list is empty. The tree's contents are freed before the list
    // entry, since freeing the entry ends the life of the group itself.
    while (bNodeTree *group = static_cast<bNodeTree *>(main_.node_groups.first)) {
      QKE_node_tree_free(group);
      QKE_id_free_from_list(&main_.node_groups, &group->id);
    }
    NodeTest::TearDown();
  }
  Main main_ = {};
};

TEST_F(NodeTest, SortingLevelsLinksAndOutputs)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  bNode *mix = QKE_node_add(t, 103, nullptr, nullptr);
  bNode *rgb_a = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *rgb_b = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *second_output = QKE_node_add(t, 1, nullptr, nullptr);
  link(t, mix, 0, output, 0);
  link(t, rgb_a, 0, mix, 1);
  // A second link into an input that already has one: after sorting, the socket must refer to the
  // link added last.
  bNodeLink *later = link(t, rgb_b, 0, mix, 1);
  output->flag |= NODE_DO_OUTPUT;
  // Two outputs ask to be the active one. Only the first, which is also the linked one, may keep
  // the flag after sorting.
  second_output->flag |= NODE_DO_OUTPUT;
  QKE_node_tree_solve_order(t);
  /* feeding nodes come first */
  EXPECT_LT(QVI_list_index_of(&t->nodes, rgb_b), QVI_list_index_of(&t->nodes, mix));
  EXPECT_LT(QVI_list_index_of(&t->nodes, mix), QVI_list_index_of(&t->nodes, output));
  EXPECT_EQ(in(mix, 1)->link, later);
  EXPECT_EQ(rgb_a->level, NODE_LEVEL_UNLINKED);
  EXPECT_EQ(second_output->level, NODE_LEVEL_UNLINKED);
  EXPECT_EQ(output->level, 1);
  // Levels count away from the end of the tree: output is 1 and mix, which feeds it, is 2. Nodes
  // without input links get NODE_LEVEL_UNLINKED instead, as rgb_a does even though it feeds mix.
  EXPECT_EQ(mix->level, 2);
  EXPECT_TRUE(output->flag & NODE_DO_OUTPUT);
  EXPECT_FALSE(second_output->flag & NODE_DO_OUTPUT);

  bNodeTree *none = tree(NTREE_SHADER);
  bNode *first = QKE_node_add(none, 1, nullptr, nullptr);
  bNode *other = QKE_node_add(none, 1, nullptr, nullptr);
  // With no output flagged at all, sorting has to pick one, and it picks the first.
  first->flag &= ~NODE_DO_OUTPUT;
  other->flag &= ~NODE_DO_OUTPUT;
  QKE_node_tree_solve_order(none);
  EXPECT_TRUE(first->flag & NODE_DO_OUTPUT);
  EXPECT_FALSE(other->flag & NODE_DO_OUTPUT);
}

TEST_F(NodeTest, ALongChainSortsWithoutDeepRecursion)
{
  bNodeTree *t = tree(NTREE_SHADER);
  const int count = 100000;
  /* nodes made directly: naming 100,000 nodes one by one is not what is tested here */
  bNode *proto = QKE_node_add(t, 105, nullptr, nullptr);
  // The prototype only lends its type and sockets; left in the list it would be an extra, unlinked
  // node in the tree under test.
  QVI_list_unlink(&t->nodes, proto);
  bNode *previous = nullptr, *first = nullptr;
  for (int a = 0; a < count; a++) {
    bNode *next = MEM_calloc_struct<bNode>("new node");
    next->type = proto->type;
    next->typeinfo = proto->typeinfo;
    QKE_node_sockets_from_type(next, proto->typeinfo);
    QVI_list_push_back(&t->nodes, next);
    if (previous) {
      QKE_node_link_add(t, previous, out(previous, 0), next, in(next, 0));
    }
    else {
      first = next;
    }
    previous = next;
  }
  QVI_list_push_back(&t->nodes, proto);
  QKE_node_free(t, proto);
  /* the chain's end first in the list: the visit walks the whole chain from it */
  QVI_list_unlink(&t->nodes, previous);
  // After the loop previous is the chain's last node. Starting there makes the visit 100,000 nodes
  // deep, which a sort calling itself per node would pay for in call stack.
  QVI_list_push_front(&t->nodes, previous);
  QKE_node_tree_solve_order(t);
  EXPECT_EQ(t->nodes.first, first);
  EXPECT_EQ(t->nodes.last, previous);
  EXPECT_EQ(first->level, NODE_LEVEL_UNLINKED);
  EXPECT_EQ(previous->level, 1);
  /* a tree too large for its 16-bit stack indices executes nothing */
  CaptureStdout();
  // Every node has at least one output, so the tree needs 100,000 slots or more, beyond the 65,535
  // that even an unsigned 16-bit index can reach.
  EXPECT_EQ(QKE_node_tree_begin_exec(t), 0);
  GetCapturedStdout();
  // Callers may run and end a tree whose setup gave nothing; both calls must cope with the absent
  // stack.
  QKE_node_tree_exec(t, nullptr, 0);
  QKE_node_tree_end_exec(t);
}

TEST_F(NodeTest, EmptyTreeHasNoStackAndRunsNothing)
{
  bNodeTree *t = tree(NTREE_SHADER);
  EXPECT_EQ(QKE_node_tree_begin_exec(t), 0);
  EXPECT_EQ(t->stack, nullptr);
  // The same sequence of calls as for a real tree has to work without a stack, and must not leave
  // the tree marked as set up.
  QKE_node_tree_exec(t, nullptr, 0);
  QKE_node_tree_end_exec(t);
  EXPECT_FALSE(t->init & NTREE_EXEC_INIT);
}

TEST_F(NodeTest, StacksThreadStacksAndCycleTest)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *value = QKE_node_add(t, 102, nullptr, nullptr);
  bNode *math = QKE_node_add(t, 115, nullptr, nullptr);
  link(t, value, 0, math, 0);
  QKE_node_tree_solve_order(t);
  // One slot for each output socket: the value node's and the math node's. The linked input gets
  // no slot of its own.
  EXPECT_EQ(QKE_node_tree_begin_exec(t), 2);
  // A socket's stack_index is an offset into the tree's stack, so this is the slot that math reads
  // its input from.
  bNodeStack *feeding = t->stack + out(value, 0)->stack_index;
  EXPECT_EQ(feeding->hasinput, 1);
  EXPECT_EQ(feeding->hasoutput, 1);
  EXPECT_EQ(feeding->sockettype, SOCK_VALUE);
  EXPECT_EQ(math->need_exec, 1);
  bNodeThreadStack *a = QKE_node_tree_thread_stack(t, 3);
  // The first stack for thread 3 is still in use, so a second request for the same thread must not
  // hand it out again.
  bNodeThreadStack *b = QKE_node_tree_thread_stack(t, 3);
  EXPECT_NE(a, b);
  // Clearing used gives the stack back, and the next request for that thread reuses it instead of
  // making a third.
  a->used = 0;
  EXPECT_EQ(QKE_node_tree_thread_stack(t, 3), a);
  /* thread numbers are asserted below 64; without assertions the call gives nothing */
#ifdef NDEBUG
  EXPECT_EQ(QKE_node_tree_thread_stack(t, NODE_MAXTHREADS), nullptr);
#else
  EXPECT_DEATH(QKE_node_tree_thread_stack(t, NODE_MAXTHREADS), "thread");
#endif
  QKE_node_tree_end_exec(t);
  EXPECT_EQ(t->threadstack, nullptr);

  /* a link back up the order fails the cycle test and keeps its node from running */
  link(t, math, 0, value, 0);
  bNode *second = QKE_node_add(t, 115, nullptr, nullptr);
  link(t, math, 0, second, 0);
  // math and second now feed each other, so no order can put both behind their inputs.
  link(t, second, 0, math, 1);
  QKE_node_tree_solve_order(t);
  QKE_node_tree_begin_exec(t);
  // Which of the two ends up with the link from a later node depends on the sort, so the test
  // accepts either one being held back.
  EXPECT_TRUE(math->need_exec == 0 || second->need_exec == 0);
  QKE_node_tree_end_exec(t);
}

TEST_F(NodeGroupTest, GroupingRefusesAChainWithOnlyItsEndsSelected)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *a = QKE_node_add(t, 102, nullptr, nullptr);
  bNode *b = QKE_node_add(t, 115, nullptr, nullptr);
  bNode *c = QKE_node_add(t, 115, nullptr, nullptr);
  link(t, a, 0, b, 0);
  link(t, b, 0, c, 0);
  // With b outside and its neighbours inside, the group node would feed b and also be fed by it,
  // which is a cycle. Grouping must refuse and leave no half-made group in the Main.
  b->flag &= ~NODE_SELECT;
  EXPECT_EQ(QKE_node_group_make(&main_, t), nullptr);
  EXPECT_EQ(main_.node_groups.first, nullptr);
}

TEST_F(NodeGroupTest, GroupingExposesSocketsAndKeepsOuterLinks)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *value = QKE_node_add(t, 102, nullptr, nullptr);
  bNode *math = QKE_node_add(t, 115, nullptr, nullptr);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  link(t, value, 0, math, 0);
  link(t, math, 0, output, 1);
  // An unlinked input with a value of its own; the group node's matching input has to take the
  // value over.
  in(math, 1)->ns.vec[0] = 0.25f;
  value->flag &= ~NODE_SELECT;
  output->flag &= ~NODE_SELECT;
  bNode *gnode = QKE_node_group_make(&main_, t);
  ASSERT_NE(gnode, nullptr);
  bNodeTree *group = reinterpret_cast<bNodeTree *>(gnode->id);
  EXPECT_STREQ(gnode->name, "NodeGroup");
  // Both inputs of math are exposed, the linked one and the unlinked one. The two links that
  // crossed the border now end at the group node.
  EXPECT_EQ(QVI_list_count(&gnode->inputs), 2);
  EXPECT_EQ(QVI_list_count(&gnode->outputs), 1);
  EXPECT_EQ(in(gnode, 1)->ns.vec[0], 0.25f);
  EXPECT_EQ(QVI_list_count(&t->links), 2);
  for (bNodeLink *l = static_cast<bNodeLink *>(t->links.first); l; l = l->next) {
    EXPECT_TRUE(l->fromnode == gnode || l->tonode == gnode);
  }

  /* exposed sockets keep their own index: hiding one keeps the other's link */
  const int own = in(math, 0)->own_index;
  // Hiding takes effect in steps: the users are checked, the group's type is rebuilt from its
  // sockets, and only then is the group node's socket list matched to that type.
  in(math, 1)->flag |= SOCK_HIDDEN;
  QKE_node_group_verify_users(&main_, group);
  QKE_node_group_make_type(group);
  EXPECT_EQ(in(math, 0)->own_index, own);
  QKE_node_verify_socket_list(t, &gnode->inputs, gnode->typeinfo->inputs);
  EXPECT_EQ(QVI_list_count(&gnode->inputs), 1);
  // The socket that went away was the unlinked one, so both outer links survive.
  EXPECT_EQ(QVI_list_count(&t->links), 2);

  /* ungrouping puts the nodes back and reconnects them */
  EXPECT_EQ(QKE_node_group_ungroup(&main_, t, gnode), 1);
  // value, math and output are back, and the group node itself is gone.
  EXPECT_EQ(QVI_list_count(&t->nodes), 3);
  EXPECT_EQ(QVI_list_count(&t->links), 2);
  EXPECT_EQ(main_.node_groups.first, group); /* the group itself stays a data block */
}

TEST_F(NodeGroupTest, MixedSocketsAndGroupsInGroupsAreRefused)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *value = QKE_node_add(t, 102, nullptr, nullptr);
  bNode *math = QKE_node_add(t, 115, nullptr, nullptr);
  bNode *other = QKE_node_add(t, 115, nullptr, nullptr);
  link(t, math, 0, other, 0);
  link(t, value, 0, math, 0);
  /* an input that is linked from outside and also hidden cannot be exposed */
  in(math, 0)->flag |= SOCK_HIDDEN;
  value->flag &= ~NODE_SELECT;
  other->flag &= ~NODE_SELECT;
  CaptureStdout();
  bNode *gnode = QKE_node_group_make(&main_, t);
  EXPECT_EQ(GetCapturedStdout(),
            "Removed link, cannot mix internal and external sockets in group\n");
  ASSERT_NE(gnode, nullptr);
  bNodeTree *group = reinterpret_cast<bNodeTree *>(gnode->id);

  /* a group may not hold a group node */
  gnode->flag |= NODE_SELECT;
  EXPECT_EQ(QKE_node_group_make(&main_, t), nullptr);
  // Put in directly, past the check in the grouping call, to see how rebuilding the type deals
  // with it: it prints a message and keeps the previous type.
  bNode *nested = QKE_node_add(group, NODE_GROUP, group, nullptr);
  ASSERT_NE(nested, nullptr);
  bNodeType *before = group->owntype;
  CaptureStdout();
  QKE_node_group_make_type(group);
  EXPECT_EQ(GetCapturedStdout(), "group in group, not supported yet\n");
  EXPECT_EQ(group->owntype, before);
  // Removed before TearDown, so the group no longer holds a node whose type belongs to the group
  // being freed.
  QKE_node_free(group, nested);
}

TEST_F(NodeGroupTest, ExposedSocketsStopAtTheCallArraySize)
{
  bNodeTree *t = tree(NTREE_SHADER);
  for (int a = 0; a < 40; a++) {
    QKE_node_add(t, 115, nullptr, nullptr); /* two inputs and one output each */
  }
  bNode *gnode = QKE_node_group_make(&main_, t);
  ASSERT_NE(gnode, nullptr);
  // The 40 nodes offer 80 inputs, more than NODE_MAXSOCKETS, so exposure stops at the limit; the
  // 40 outputs all fit.
  EXPECT_EQ(QVI_list_count(&gnode->inputs), NODE_MAXSOCKETS);
  EXPECT_EQ(QVI_list_count(&gnode->outputs), 40);
  bNodeTree *group = reinterpret_cast<bNodeTree *>(gnode->id);
  int exposed = 0;
  for (bNode *node = static_cast<bNode *>(group->nodes.first); node; node = node->next) {
    for (bNodeSocket *s = static_cast<bNodeSocket *>(node->inputs.first); s; s = s->next) {
      // An intern value of 0 marks an exposed socket. The count inside the group must match the
      // group node's inputs, or the two sides would disagree about which sockets exist.
      exposed += s->intern == 0;
    }
  }
  EXPECT_EQ(exposed, NODE_MAXSOCKETS);
}

TEST_F(NodeGroupTest, GroupOutputsRunOnlyWhenTheGroupIsOpened)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  bNode *value = QKE_node_add(t, 102, nullptr, nullptr);
  link(t, value, 0, output, 1);
  value->flag &= ~NODE_SELECT;
  bNode *gnode = QKE_node_group_make(&main_, t);
  ASSERT_NE(gnode, nullptr);
  bNodeTree *group = reinterpret_cast<bNodeTree *>(gnode->id);
  bNode *inner = static_cast<bNode *>(group->nodes.first);
  ASSERT_EQ(inner->type, 1);
  bNodeType *original = inner->typeinfo;
  // A local copy of the type carries the counting callback, so the registered type, which other
  // nodes share, is not changed.
  bNodeType counting = *original;
  counting.execfunc = counting_exec;
  inner->typeinfo = &counting;
  inner->flag |= NODE_DO_OUTPUT;

  for (const bool opened : {false, true}) {
    exec_calls = 0;
    // Only the edit bit differs between the two runs. The flag is a short and the bit operations
    // yield an int, hence the cast.
    gnode->flag = short(opened ? (gnode->flag | NODE_GROUP_EDIT) : (gnode->flag & ~NODE_GROUP_EDIT));
    QKE_node_tree_exec(t, nullptr, 0);
    EXPECT_EQ(exec_calls, opened ? 1 : 0) << opened;
  }
  EXPECT_EQ(NODE_GROUP_EDIT, 0x80);
  QKE_node_tree_end_exec(t);
  // Must happen before the function returns: counting is a local, and TearDown still frees this
  // node afterwards.
  inner->typeinfo = original;
}
