/* The logic expression health > 10 AND NOT dead, parsed once and evaluated against a value
 * holding both properties, side by side with CPython 3.11 evaluating the compiled
 * health > 10 and not dead with a dict of the same two entries, in one interpreter. One
 * iteration is one evaluation. The parse of texts of 10,000 and 100,000 characters shows
 * the parser's time growing with the text's length. */
#include "BoolValue.h"
#include "IntValue.h"
#include "Parser.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr int kEvaluations = 1000000;

void BM_LogicExpression_Engine(benchmark::State &state)
{
  CIntValue *context = new CIntValue(0);
  CIntValue *health = new CIntValue(12);
  CBoolValue *dead = new CBoolValue(false);
  context->StoreProperty("health", health);
  context->StoreProperty("dead", dead);
  health->ReleaseReference();
  dead->ReleaseReference();
  CParser parser;
  parser.SetIdentifierContext(context->AddReference());
  CExpression *tree = parser.ParseExpression("health > 10 AND NOT dead");
  for (auto _ : state) {
    CValue *result = tree->Evaluate();
    if (&result->AsText() != &CBoolValue::TrueText()) {
      state.SkipWithError("the expression was not true");
    }
    result->ReleaseReference();
  }
  tree->Drop();
  context->ReleaseReference();
  state.SetItemsProcessed(state.iterations());
}

void BM_LogicExpression_CPython(benchmark::State &state)
{
  if (!Py_IsInitialized()) {
    Py_InitializeEx(0);
  }
  PyObject *globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  PyObject *health = PyLong_FromLong(12);
  PyDict_SetItemString(globals, "health", health);
  PyDict_SetItemString(globals, "dead", Py_False);
  Py_DECREF(health);
  PyObject *code = Py_CompileString("health > 10 and not dead", "<bench>", Py_eval_input);
  for (auto _ : state) {
    PyObject *result = PyEval_EvalCode(code, globals, globals);
    if (result != Py_True) {
      state.SkipWithError("the expression was not true");
    }
    Py_XDECREF(result);
  }
  Py_DECREF(code);
  Py_DECREF(globals);
  state.SetItemsProcessed(state.iterations());
}

void BM_ParseLongText(benchmark::State &state)
{
  const int length = int(state.range(0));
  /* A string constant and an identifier, each half the text. */
  std::string text = "\"";
  text.append(length / 2 - 4, 's');
  text.append("\" + ");
  text.append(length - int(text.size()), 'n');
  CParser parser;
  for (auto _ : state) {
    CExpression *tree = parser.ParseExpression(text.c_str());
    tree->Drop();
  }
  state.SetBytesProcessed(state.iterations() * length);
}

} // namespace

BENCHMARK(BM_LogicExpression_Engine)->Iterations(kEvaluations);
BENCHMARK(BM_LogicExpression_CPython)->Iterations(kEvaluations);
BENCHMARK(BM_ParseLongText)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
