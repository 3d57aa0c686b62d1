/* Script math: Vector +, Vector.dot and 4x4 Matrix * Vector through the math module, side by side
 * with a pybind11 binding of glm::vec3 and glm::mat4 doing the same, in one interpreter. Each
 * Python loop does 1000 operations; the rate counts them. */
#include "mathutils.h"

#include <pybind11/embed.h>
#include <pybind11/operators.h>

#include <glm/glm.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace py = pybind11;

// The macro registers glmpeer during static initialisation, before Interpreter starts Python, and
// the body runs when the setup script imports it.
PYBIND11_EMBEDDED_MODULE(glmpeer, m)
{
  py::class_<glm::vec3>(m, "vec3")
      .def(py::init<float, float, float>())
      .def(py::self + py::self)
      .def("dot", [](const glm::vec3 &a, const glm::vec3 &b) { return glm::dot(a, b); });
  // Needs only a constructor, as vec4 serves just as the operand and result of the mat4 product.
  py::class_<glm::vec4>(m, "vec4").def(py::init<float, float, float, float>());
  py::class_<glm::mat4>(m, "mat4")
      .def(py::init<float>())
      .def("__mul__", [](const glm::mat4 &a, const glm::vec4 &v) { return glm::vec4(a * v); },
           py::is_operator());
}

namespace
{

constexpr int kLoop = 1000;

// The guard member is constructed before the constructor body runs, so Python is already up when
// the body makes its first API call.
struct Interpreter {
  py::scoped_interpreter guard;
  PyObject *globals = nullptr;
  Interpreter()
  {
    // Must come before the script below, which imports mathutils by name.
    Py_XDECREF(mathutils_module_init());
    globals = PyDict_New();
    // Lets code run in this dictionary find built-in names such as range. The dictionary takes its
    // own reference to the borrowed one.
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyRun_String("import mathutils, glmpeer\n"
                 "a = mathutils.Vector((1.0, 2.0, 3.0))\n"
                 "b = mathutils.Vector((4.0, 5.0, 6.0))\n"
                 "m = mathutils.Matrix()\n"
                 "v = mathutils.Vector((1.0, 2.0, 3.0, 1.0))\n"
                 "ga = glmpeer.vec3(1.0, 2.0, 3.0)\n"
                 "gb = glmpeer.vec3(4.0, 5.0, 6.0)\n"
                 "gm = glmpeer.mat4(1.0)\n"
                 "gv = glmpeer.vec4(1.0, 2.0, 3.0, 1.0)\n",
                 Py_file_input, globals, globals);
  }
};

Interpreter &interpreter()
{
  // Never deleted, so the guard's destructor doesn't run and Python isn't finalised while other
  // statics are torn down at exit.
  static Interpreter *it = new Interpreter;
  return *it;
}

void run_loop(benchmark::State &state, const char *body)
{
  Interpreter &it = interpreter();
  // For "c = a + b" this gives "for _ in range(1000):", then the body indented by four spaces. The
  // body must therefore be a single line.
  const std::string code = std::string("for _ in range(") + std::to_string(kLoop) + "):\n    " + body + "\n";
  // Compiled once, outside the timed loop, so only execution is measured.
  PyObject *compiled = Py_CompileString(code.c_str(), "<bench>", Py_file_input);
  for (auto _ : state) {
    // Globals and locals are the same dictionary, so the loop finds the operands made at setup.
    // Each assignment replaces the last result, so freeing the old object is timed too, for both
    // libraries.
    PyObject *r = PyEval_EvalCode(compiled, it.globals, it.globals);
    // Null means that Python raised: the traceback is printed and the loop left, as there is no
    // result to release.
    if (!r) {
      PyErr_Print();
      state.SkipWithError("the loop raised");
      break;
    }
    Py_DECREF(r);
  }
  Py_DECREF(compiled);
  state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_VectorAdd_Mathutils(benchmark::State &state)
{
  run_loop(state, "c = a + b");
}
void BM_VectorAdd_Pybind11Glm(benchmark::State &state)
{
  run_loop(state, "c = ga + gb");
}
void BM_VectorDot_Mathutils(benchmark::State &state)
{
  run_loop(state, "d = a.dot(b)");
}
void BM_VectorDot_Pybind11Glm(benchmark::State &state)
{
  run_loop(state, "d = ga.dot(gb)");
}
void BM_MatrixTimesVector_Mathutils(benchmark::State &state)
{
  run_loop(state, "r = m * v");
}
void BM_MatrixTimesVector_Pybind11Glm(benchmark::State &state)
{
  run_loop(state, "r = gm * gv");
}

} // namespace

BENCHMARK(BM_VectorAdd_Mathutils);
BENCHMARK(BM_VectorAdd_Pybind11Glm);
BENCHMARK(BM_VectorDot_Mathutils);
BENCHMARK(BM_VectorDot_Pybind11Glm);
BENCHMARK(BM_MatrixTimesVector_Mathutils);
BENCHMARK(BM_MatrixTimesVector_Pybind11Glm);

BENCHMARK_MAIN();
