/*
 * Runs small shader trees and compares the colour and alpha they give back. Most tests build a
 * tree, put values into socket defaults and pass it to a helper that sorts, executes and ends the
 * execution in that order. The dot product test does these steps by hand to reach the stack
 * between them, and the last test converts a single stack entry without a tree.
 */
#include <cmath>
#include <cstring>

#include "node_test_fixture.h"
#include "RE_shading.h"

/* Runs a shader tree on a zeroed sample and gives back its result. */
class ShaderTreeTest : public NodeTest {
 protected:
  ShadingOutput run(bNodeTree *t)
  {
    ShadingPoint shi;
    std::memset(&shi, 0, sizeof(shi));
    ShadingOutput shr;
    QKE_node_tree_solve_order(t);
    QKE_node_shader_execute(t, &shi, &shr);
    QKE_node_tree_end_exec(t);
    return shr;
  }
  /* A Math node of the operation fed by two Value nodes (or unlinked inputs). */
  float math(int op, float a, float b, bool link_a = true, bool link_b = true)
  {
    bNodeTree *t = tree(NTREE_SHADER);
    bNode *va = QKE_node_add(t, 102, nullptr, nullptr);
    bNode *vb = QKE_node_add(t, 102, nullptr, nullptr);
    bNode *m = QKE_node_add(t, 115, nullptr, nullptr);
    bNode *o = QKE_node_add(t, 1, nullptr, nullptr);
    m->custom1 = short(op);
    out(va, 0)->ns.vec[0] = a;
    out(vb, 0)->ns.vec[0] = b;
    // 7 differs from the operands in use, so a result made from an unlinked input is recognisable.
    in(m, 0)->ns.vec[0] = 7.0f; /* unlinked defaults */
    in(m, 1)->ns.vec[0] = 7.0f;
    if (link_a) {
      link(t, va, 0, m, 0);
    }
    if (link_b) {
      link(t, vb, 0, m, 1);
    }
    // The result leaves through the alpha input, since negative colours would be raised to 0.
    link(t, m, 0, o, 1);
    return run(t).alpha;
  }
};

TEST_F(ShaderTreeTest, NegativeColourIsRaisedToZeroButAlphaIsNot)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *rgb = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *alpha = QKE_node_add(t, 102, nullptr, nullptr);
  bNode *o = QKE_node_add(t, 1, nullptr, nullptr);
  const float col[3] = {-0.5f, 0.25f, -2.0f};
  std::memcpy(out(rgb, 0)->ns.vec, col, sizeof(col));
  out(alpha, 0)->ns.vec[0] = -0.75f;
  link(t, rgb, 0, o, 0);
  link(t, alpha, 0, o, 1);
  const ShadingOutput shr = run(t);
  EXPECT_EQ(shr.combined[0], 0.0f);
  EXPECT_EQ(shr.combined[1], 0.25f);
  EXPECT_EQ(shr.combined[2], 0.0f);
  EXPECT_EQ(shr.alpha, -0.75f);
}

TEST_F(ShaderTreeTest, OnlyTheEnabledOutputWrites)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *rgb = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *first = QKE_node_add(t, 1, nullptr, nullptr);
  bNode *second = QKE_node_add(t, 1, nullptr, nullptr);
  out(rgb, 0)->ns.vec[0] = 0.3f;
  link(t, rgb, 0, second, 0);
  // The first output added stays the enabled one: its own 0.9 comes back, not the 0.3 linked to
  // the second.
  in(first, 0)->ns.vec[0] = 0.9f;
  EXPECT_EQ(run(t).combined[0], 0.9f);
  EXPECT_FALSE(second->flag & NODE_DO_OUTPUT);
  (void)first;
}

TEST_F(ShaderTreeTest, MathOperations)
{
  // Operands outside an operation's domain give 0 rather than infinity or NaN. Operation 3
  // divides, and 4 / 0 gives 0. Operation 10 raises to a power, and a negative base gives 0 even
  // where the exponent is 2. Operation 11 is a logarithm: 8 to base 2 gives 3, and -8 gives 0.
  const struct {
    int op;
    float a, b, expected;
  } cases[] = {
      {0, 1.5f, 2.0f, 3.5f},   {3, 4.0f, 0.0f, 0.0f},  {3, 4.0f, 2.0f, 2.0f},
      {10, -2.0f, 2.0f, 0.0f}, {10, 2.0f, 3.0f, 8.0f}, {11, 8.0f, 2.0f, 3.0f},
      {11, -8.0f, 2.0f, 0.0f}, {7, 2.0f, 0.0f, 0.0f},  {14, -1.4f, 0.0f, -0.0f},
      {14, 1.6f, 0.0f, 2.0f},  {15, 1.0f, 2.0f, 1.0f}, {16, 1.0f, 2.0f, 0.0f},
      {99, 1.0f, 2.0f, 0.0f}, /* unknown: the output keeps its zero */
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(math(c.op, c.a, c.b), c.expected, 1e-5f) << c.op << " " << c.a << " " << c.b;
  }
}

TEST_F(ShaderTreeTest, SingleOperandReadsTheSecondInputWhenOnlyItIsLinked)
{
  // Operation 4 is the sine. The first input is used when it is linked or when neither is; here it
  // would give sin(7).
  EXPECT_NEAR(math(4, 0.0f, 1.0f, false, true), std::sin(1.0f), 1e-6f);
  EXPECT_NEAR(math(4, 0.5f, 1.0f, true, true), std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(math(4, 0.0f, 0.0f, false, false), std::sin(7.0f), 1e-6f);
}

TEST_F(ShaderTreeTest, VectorDotProductLeavesTheVectorOutput)
{
  bNodeTree *t = tree(NTREE_SHADER);
  bNode *vm = QKE_node_add(t, 116, nullptr, nullptr);
  vm->custom1 = 3;
  const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  std::memcpy(in(vm, 0)->ns.vec, a, sizeof(a));
  std::memcpy(in(vm, 1)->ns.vec, b, sizeof(b));
  QKE_node_tree_solve_order(t);
  QKE_node_tree_begin_exec(t);
  bNodeThreadStack *nts = QKE_node_tree_thread_stack(t, 0);
  // The sort and begin_exec come first, as stack_index is needed to find the output's entry on the
  // thread stack.
  bNodeStack *vec_out = nts->stack + out(vm, 0)->stack_index;
  const float marker[3] = {9, 9, 9};
  std::memcpy(vec_out->vec, marker, sizeof(marker));
  bNodeStack *ins[NODE_MAXSOCKETS], *outs[NODE_MAXSOCKETS];
  QKE_node_get_stack(vm, nts->stack, ins, outs);
  vm->typeinfo->execfunc(nullptr, vm, ins, outs);
  // 1 * 4 + 2 * 5 + 3 * 6 = 32 goes to the second output; the 9s show that the vector output was
  // not written.
  EXPECT_EQ(outs[1]->vec[0], 32.0f);
  EXPECT_EQ(vec_out->vec[0], 9.0f);
  EXPECT_EQ(vec_out->vec[2], 9.0f);
  // The thread stack was taken by hand, so it is marked as unused by hand before the execution
  // ends.
  nts->used = 0;
  QKE_node_tree_end_exec(t);
}

TEST_F(ShaderTreeTest, ReadingValuesBySocketType)
{
  bNodeStack ns = {};
  const float v[4] = {0.3f, 0.6f, 0.9f, 0.5f};
  std::memcpy(ns.vec, v, sizeof(v));
  float r[4];
  ns.sockettype = SOCK_RGBA;
  QKE_node_stack_get_vector(r, SOCK_VALUE, &ns);
  // A colour read as a value is the mean of its first three floats, (0.3 + 0.6 + 0.9) / 3 = 0.6;
  // counting the fourth would give 0.575.
  EXPECT_NEAR(r[0], 0.6f, 1e-5f);
  ns.sockettype = SOCK_VALUE;
  QKE_node_stack_get_vector(r, SOCK_RGBA, &ns);
  EXPECT_EQ(r[1], 0.3f);
  // Neither a value nor a vector has an alpha, so it becomes 1 and the stored 0.5 is ignored.
  EXPECT_EQ(r[3], 1.0f);
  ns.sockettype = SOCK_VECTOR;
  QKE_node_stack_get_vector(r, SOCK_RGBA, &ns);
  EXPECT_EQ(r[2], 0.9f);
  EXPECT_EQ(r[3], 1.0f);
}
