/* libFuzzer target of the logic expression language: each input is an expression text as an
 * expression controller, a property sensor or a property actuator holds it (cut at its first zero
 * byte, as a document's text field is), parsed against a small owner of an int, a float, a string,
 * a bool and a nested value, evaluated twice (the second time from the cached nodes), its text
 * read, then applied to every property the way a property actuator assigns and adds, and
 * everything freed. A crash, a sanitizer report or a guarded block left allocated is a finding. */
#include "BoolValue.h"
#include "ConstExpr.h"
#include "Expression.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "Operator2Expr.h"
#include "Parser.h"
#include "StringValue.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include <cstdint>
#include <string>

/* The owner the identifiers are looked up in: health, speed, name, dead and a.b. */
static CValue *make_owner()
{
  CValue *owner = new CIntValue(0);
  CValue *inner = new CIntValue(3);
  CValue *deep = new CFloatValue(0.25f);
  inner->StoreProperty("b", deep);
  CValue *props[] = {new CIntValue(12), new CFloatValue(2.5f), new CStringValue("Hero", ""),
                     new CBoolValue(false), inner};
  const char *names[] = {"health", "speed", "name", "dead", "a"};
  for (int i = 0; i < 5; i++) {
    owner->StoreProperty(names[i], props[i]);
    props[i]->ReleaseReference();
  }
  deep->ReleaseReference();
  return owner;
}

/* What a property actuator does with the result: assign it to a copy of each property, and add
 * it to each through an operator node over the property's constant. */
static void apply_to_properties(CValue *owner, CExpression *tree)
{
  for (int i = 0; CValue *property = owner->PropertyAt(i); i++) {
    if (CValue *replica = property->MakeReplica()) {
      CValue *result = tree->Evaluate();
      if (!result->IsError()) {
        replica->AssignFrom(result);
      }
      (void)replica->AsText();
      result->ReleaseReference();
      replica->ReleaseReference();
    }
    CExpression *sum = new COperator2Expr(VALUE_ADD_OPERATOR, new CConstExpr(property->AddReference()),
                                          tree->Acquire());
    CValue *added = sum->Evaluate();
    (void)added->AsText();
    (void)added->AsNumber();
    added->ReleaseReference();
    sum->Drop();
  }
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string text(reinterpret_cast<const char *>(data), size);
  const size_t blocks_before = MEM_blocks_in_use();
  CValue *owner = make_owner();
  {
    CParser parser;
    parser.SetIdentifierContext(owner->AddReference());
    if (CExpression *tree = parser.ParseExpression(text.c_str())) {
      for (int pass = 0; pass < 2; pass++) {
        CValue *value = tree->Evaluate();
        (void)value->AsText().Length();
        (void)value->AsNumber();
        value->ReleaseReference();
      }
      (void)tree->NeedsReevaluation();
      apply_to_properties(owner, tree);
      tree->Drop();
    }
  }
  owner->ReleaseReference();
  MEM_fuzz_check_blocks(blocks_before, "the expression");
  return 0;
}
