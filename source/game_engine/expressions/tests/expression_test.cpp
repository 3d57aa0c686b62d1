/* Expression trees: IF evaluates only the chosen branch and wants a boolean guard, two-operand
 * nodes keep their result while no operand needs reevaluation, unary nodes give new values,
 * identifiers look up their context. */
#include "BoolValue.h"
#include "ConstExpr.h"
#include "EmptyValue.h"
#include "IdentifierExpr.h"
#include "IfExpr.h"
#include "IntValue.h"
#include "Operator1Expr.h"
#include "Operator2Expr.h"
#include "StringValue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/* Counts its evaluations. */
struct CountingExpr : CExpression {
  GUARDED_CLASS_ALLOC("CountingExpr")
  int *count;
  // The counter is borrowed, so it must outlive every evaluation of the node.
  explicit CountingExpr(int *c) : count(c) {}
  CValue *Evaluate() override
  {
    (*count)++;
    return new CIntValue(99);
  }
  int KindId() override { return 0; }
  bool NeedsReevaluation() override { return true; }
};

// The node takes over the caller's reference: the tests pass fresh values in and don't release
// them afterwards.
CExpression *C(CValue *value)
{
  return new CConstExpr(value);
}

// Copies the text before releasing the value, since AsText gives a reference that may die with it.
// The tree stays with the caller, who still has to drop it.
std::string evaluated(CExpression *expr)
{
  CValue *value = expr->Evaluate();
  std::string out = value->AsText().Text();
  value->ReleaseReference();
  return out;
}

TEST(ExpressionTree, IfEvaluatesOnlyTheChosenBranch)
{
  // The then branch gives 1 and the counting else branch 99, so the text shows which one ran. A
  // guard that isn't boolean runs neither: the text "TRUE" is refused although it reads like the
  // boolean.
  struct Row {
    const char *name;
    CValue *guard;
    const char *expected;
    int then_count, else_count;
  } rows[] = {
      {"true guard", new CBoolValue(true), "1", 0, 0},
      {"false guard", new CBoolValue(false), "99", 0, 1},
      {"integer guard", new CIntValue(1), "[Guard should be of boolean type]", 0, 0},
      {"text TRUE is no boolean", new CStringValue("TRUE", ""), "[Guard should be of boolean type]", 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int else_count = 0;
    CExpression *tree = new CIfExpr(C(row.guard), C(new CIntValue(1)), new CountingExpr(&else_count));
    EXPECT_EQ(evaluated(tree), row.expected);
    EXPECT_EQ(else_count, row.else_count);
    tree->Drop();
  }
}

TEST(ExpressionTree, IfWithoutElseGivesTheEmptyValue)
{
  CEmptyValue *empty = new CEmptyValue;
  CExpression *tree = new CIfExpr(C(new CBoolValue(false)), C(new CIntValue(1)), C(empty));
  CValue *value = tree->Evaluate();
  // Comparing pointers shows that the constant hands out its stored value itself, not a copy. The
  // extra reference from Evaluate is released separately from the tree.
  EXPECT_EQ(value, empty);
  value->ReleaseReference();
  tree->Drop();
}

TEST(ExpressionTree, TwoOperandNodeKeepsItsResultWhileNothingChanged)
{
  CExpression *tree = new COperator2Expr(VALUE_ADD_OPERATOR, C(new CIntValue(2)), C(new CIntValue(3)));
  // Both results stay referenced until they are compared, so the second can't happen to reuse the
  // address of the first.
  CValue *first = tree->Evaluate();
  CValue *second = tree->Evaluate();
  EXPECT_NE(first, second); /* constants keep their modified mark */
  second->ReleaseReference();
  first->ReleaseReference();

  // Clearing has to come before the next two evaluations: while an operand is marked modified, the
  // node computes a new result each time.
  tree->ClearModifiedMarks();
  EXPECT_FALSE(tree->NeedsReevaluation());
  CValue *a = tree->Evaluate();
  CValue *b = tree->Evaluate();
  EXPECT_EQ(a, b);
  // The three references are a, b and the one the node keeps for its stored result.
  EXPECT_EQ(a->ReferenceCount(), 3);
  EXPECT_EQ(std::string(a->AsText().Text()), "5");
  a->ReleaseReference();
  b->ReleaseReference();
  tree->Drop();
}

TEST(ExpressionTree, UnaryMinusGivesANewValueEachTime)
{
  CExpression *tree = new COperator1Expr(VALUE_NEG_OPERATOR, C(new CIntValue(5)));
  CValue *a = tree->Evaluate();
  CValue *b = tree->Evaluate();
  EXPECT_NE(a, b);
  EXPECT_EQ(std::string(a->AsText().Text()), "-5");
  a->ReleaseReference();
  b->ReleaseReference();
  tree->Drop();
}

TEST(ExpressionTree, IdentifiersLookUpTheirContext)
{
  CIntValue *context = new CIntValue(0);
  CIntValue *health = new CIntValue(12);
  context->StoreProperty("health", health);
  // The property store holds its own reference, so health lives on through the context after this
  // release.
  health->ReleaseReference();
  CExpression *known = new CIdentifierExpr("health", context);
  CExpression *unknown = new CIdentifierExpr("mana", context);
  // A node without a context answers like one whose name is missing, with an error value.
  CExpression *without = new CIdentifierExpr("health", nullptr);
  context->ReleaseReference(); /* the nodes hold their own */
  EXPECT_EQ(evaluated(known), "12");
  EXPECT_EQ(evaluated(unknown), "[mana not found]");
  EXPECT_EQ(evaluated(without), "[health not found]");
  known->Drop();
  unknown->Drop();
  without->Drop();
}

TEST(ExpressionTree, GraftOnLeftReplacesALeftConstant)
{
  CExpression *sum = new COperator2Expr(VALUE_ADD_OPERATOR, C(new CIntValue(0)), C(new CIntValue(1)));
  CExpression *seven = C(new CIntValue(7));
  CExpression *negated = new COperator1Expr(VALUE_NEG_OPERATOR, sum);
  // The unary node passes the graft down to the sum, whose left constant 0 becomes 7. The result
  // is then -(7 + 1) = -8.
  EXPECT_TRUE(negated->GraftOnLeft(seven));
  EXPECT_FALSE(seven->GraftOnLeft(sum));
  // The tree has its own reference to the grafted node, so dropping this one doesn't take the 7
  // away.
  seven->Drop();
  EXPECT_EQ(evaluated(negated), "-8");
  negated->Drop();
}

TEST(ExpressionTree, LinkCheckDropsConstantsWhoseValueIsToBeReleased)
{
  CIntValue *doomed = new CIntValue(1);
  CExpression *tree = new COperator1Expr(VALUE_NEG_OPERATOR, C(doomed));
  std::vector<CBrokenLinkInfo *> links;
  EXPECT_EQ(tree->ValidateLinks(links), tree);
  doomed->SetReleaseRequested(true);
  // Once its operand is to go, the unary node answers null for itself as well. That doesn't free
  // the node, so the test still drops it.
  EXPECT_EQ(tree->ValidateLinks(links), nullptr);
  EXPECT_TRUE(links.empty());
  tree->Drop();
}

} // namespace
