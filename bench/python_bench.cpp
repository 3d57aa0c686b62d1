/* Scripts reading and writing an object's int and float properties through the struct wrapper,
 * side by side with pybind11's def_readwrite of the same schema struct, in one interpreter; and
 * a scripted driver with two variables beside PyEval_EvalCode of its expression with the same
 * two variable values as locals. Each Python loop does 1000 accesses; the rate counts them.
 * Last, foreach_get of the positions of a million vertices into an array('f') beside a pybind11
 * function that copies the same floats into the same kind of buffer. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include <pybind11/embed.h>

#include "RNA_access.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"

#include "QVI_string.h"

#include "fcurve_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace py = pybind11;

PYBIND11_EMBEDDED_MODULE(peer, m)
{
  py::class_<Object>(m, "Object")
      .def_readwrite("pass_index", &Object::index)
      .def_readwrite("empty_draw_size", &Object::empty_drawsize);
  py::class_<Mesh>(m, "Mesh");
  /* The peer of foreach_get('co', buffer): every vertex position into a float buffer. */
  m.def("fill_co", [](const Mesh &me, py::buffer out) {
    py::buffer_info info = out.request(true);
    if (info.format != py::format_descriptor<float>::format() ||
        info.size != py::ssize_t(me.totvert) * 3) {
      throw py::value_error("fill_co: expected a float buffer of 3 floats per vertex");
    }
    float *dst = static_cast<float *>(info.ptr);
    for (int i = 0; i < me.totvert; i++) {
      std::memcpy(dst + 3 * i, me.mvert[i].co, sizeof(float[3]));
    }
  });
}

namespace
{

constexpr int kLoop = 1000;

struct BenchScene {
  bContext *C = nullptr;
  Object *ob = nullptr;
  PyObject *globals = nullptr;
  ChannelDriver driver = {};
  Mesh *mesh = nullptr;

  BenchScene()
  {
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    QKE_globals_init();
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
    RNA_init();
    QPY_hooks_install();
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    ob = QKE_object_create_bare(OB_EMPTY, "Cube");
    ob->index = 3;
    ob->col[0] = 0.5f;
    QPY_context_assign(C);
    const char *argv[] = {"python_bench"};
    QPY_interpreter_start(1, argv);

    PyGILState_STATE lock = PyGILState_Ensure();
    globals = qpy_namespace_new(nullptr);
    PointerRNA ptr;
    RNA_pointer_make_for_id(&ob->id, &ptr);
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    PyDict_SetItemString(globals, "ob", wrapper);
    Py_DECREF(wrapper);
    py::module_ peer = py::module_::import("peer");
    PyDict_SetItemString(globals, "pb", py::cast(ob, py::return_value_policy::reference).ptr());
    PyObject *loop = PyObject_CallFunction(reinterpret_cast<PyObject *>(&PyRange_Type), "i", kLoop);
    PyDict_SetItemString(globals, "r", loop);
    Py_DECREF(loop);
    /* A mesh of a million vertices with distinct positions and two zeroed output buffers. */
    PyObject *made = PyRun_String(
        "import qpy\nfrom array import array\n"
        "me = qpy.data.meshes.new('Million')\nme.add_geometry(1000000, 0, 0)\n"
        "expected = array('f', (i * 0.25 for i in range(3000000)))\n"
        "me.verts.foreach_set('co', expected)\n"
        "out_qpy = array('f', bytes(12000000))\nout_peer = array('f', bytes(12000000))\n",
        Py_file_input, globals, globals);
    if (!made) {
      PyErr_Print();
    }
    Py_XDECREF(made);
    mesh = static_cast<Mesh *>(QKE_globals.main->meshes.last);
    PyDict_SetItemString(globals, "pbme", py::cast(mesh, py::return_value_policy::reference).ptr());
    PyDict_SetItemString(globals, "fill_co", peer.attr("fill_co").ptr());
    PyGILState_Release(lock);

    driver.type = DRIVER_TYPE_PYTHON;
    QVI_str_copy_bounded(driver.expression, "a + b", sizeof(driver.expression));
    const char *names[] = {"a", "b"};
    const char *paths[] = {"pass_index", "color[0]"};
    for (int i = 0; i < 2; i++) {
      DriverVar *dvar = QKE_driver_append_variable(&driver);
      QVI_str_copy_bounded(dvar->name, names[i], sizeof(dvar->name));
      dvar->targets[0].id = &ob->id;
      dvar->targets[0].rna_path = QVI_str_dup(paths[i]);
    }
  }
};

BenchScene &scene()
{
  static BenchScene *s = new BenchScene; /* one interpreter for the whole run */
  return *s;
}

/* Evaluates code once per iteration in the scene's namespace. */
void eval_each_iteration(benchmark::State &state, const char *code)
{
  BenchScene &s = scene();
  PyGILState_STATE lock = PyGILState_Ensure();
  PyObject *compiled = Py_CompileString(code, "<bench>", Py_file_input);
  for (auto _ : state) {
    PyObject *result = PyEval_EvalCode(compiled, s.globals, s.globals);
    if (!result) {
      PyErr_Print();
      state.SkipWithError("script failed");
      break;
    }
    Py_DECREF(result);
  }
  Py_DECREF(compiled);
  PyGILState_Release(lock);
}

void run_loop(benchmark::State &state, const char *code)
{
  eval_each_iteration(state, code);
  state.SetItemsProcessed(state.iterations() * kLoop);
}

} // namespace

static void BM_QPY_IntRead(benchmark::State &state)
{
  run_loop(state, "for _ in r: ob.pass_index\n");
}
BENCHMARK(BM_QPY_IntRead);
static void BM_Pybind11_IntRead(benchmark::State &state)
{
  run_loop(state, "for _ in r: pb.pass_index\n");
}
BENCHMARK(BM_Pybind11_IntRead);

static void BM_QPY_FloatRead(benchmark::State &state)
{
  run_loop(state, "for _ in r: ob.empty_draw_size\n");
}
BENCHMARK(BM_QPY_FloatRead);
static void BM_Pybind11_FloatRead(benchmark::State &state)
{
  run_loop(state, "for _ in r: pb.empty_draw_size\n");
}
BENCHMARK(BM_Pybind11_FloatRead);

static void BM_QPY_IntWrite(benchmark::State &state)
{
  run_loop(state, "for _ in r: ob.pass_index = 7\n");
}
BENCHMARK(BM_QPY_IntWrite);
static void BM_Pybind11_IntWrite(benchmark::State &state)
{
  run_loop(state, "for _ in r: pb.pass_index = 7\n");
}
BENCHMARK(BM_Pybind11_IntWrite);

static void BM_QPY_FloatWrite(benchmark::State &state)
{
  run_loop(state, "for _ in r: ob.empty_draw_size = 2.5\n");
}
BENCHMARK(BM_QPY_FloatWrite);
static void BM_Pybind11_FloatWrite(benchmark::State &state)
{
  run_loop(state, "for _ in r: pb.empty_draw_size = 2.5\n");
}
BENCHMARK(BM_Pybind11_FloatWrite);

static void BM_QPY_DriverTwoVariables(benchmark::State &state)
{
  BenchScene &s = scene();
  for (auto _ : state) {
    benchmark::DoNotOptimize(QPY_driver_expression_eval(&s.driver));
  }
}
BENCHMARK(BM_QPY_DriverTwoVariables);

/* The peer: the same expression's code evaluated with the two variables' values (read by the
 * animation kernel, as the driver reads them) as fresh locals, under the lock taken per
 * evaluation as the driver does. */
static void BM_PyEval_EvalCode_TwoVariables(benchmark::State &state)
{
  BenchScene &s = scene();
  PyGILState_STATE lock = PyGILState_Ensure();
  PyObject *code = Py_CompileString("a + b", "<peer>", Py_eval_input);
  PyObject *globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  PyObject *a = PyUnicode_InternFromString("a"), *b = PyUnicode_InternFromString("b");
  PyGILState_Release(lock);
  for (auto _ : state) {
    PyGILState_STATE inner = PyGILState_Ensure();
    PyObject *locals = PyDict_New();
    DriverVar *first = static_cast<DriverVar *>(s.driver.variables.first);
    PyObject *va = PyFloat_FromDouble(QKE_driver_variable_value(&s.driver, first));
    PyObject *vb = PyFloat_FromDouble(QKE_driver_variable_value(&s.driver, first->next));
    PyDict_SetItem(locals, a, va);
    PyDict_SetItem(locals, b, vb);
    Py_DECREF(va);
    Py_DECREF(vb);
    PyObject *result = PyEval_EvalCode(code, globals, locals);
    benchmark::DoNotOptimize(PyFloat_AsDouble(result));
    Py_DECREF(result);
    Py_DECREF(locals);
    PyGILState_Release(inner);
  }
  lock = PyGILState_Ensure();
  Py_DECREF(a);
  Py_DECREF(b);
  Py_DECREF(globals);
  Py_DECREF(code);
  PyGILState_Release(lock);
}
BENCHMARK(BM_PyEval_EvalCode_TwoVariables);

/* One call moves the 3,000,000 floats; each run ends by comparing its buffer with the
 * positions set, so both are known to have filled the same floats. */
void run_fill(benchmark::State &state, const char *code, const char *out)
{
  eval_each_iteration(state, code);
  BenchScene &s = scene();
  PyGILState_STATE lock = PyGILState_Ensure();
  PyObject *filled = PyDict_GetItemString(s.globals, out);
  PyObject *expected = PyDict_GetItemString(s.globals, "expected");
  PyObject *same = filled && expected ? PyObject_RichCompare(filled, expected, Py_EQ) : nullptr;
  if (!same || !PyObject_IsTrue(same)) {
    state.SkipWithError("foreach_get and the peer filled different floats");
  }
  Py_XDECREF(same);
  PyGILState_Release(lock);
  state.SetItemsProcessed(state.iterations() * 1000000);
}

static void BM_QPY_ForeachGetCo1M(benchmark::State &state)
{
  run_fill(state, "me.verts.foreach_get('co', out_qpy)\n", "out_qpy");
}
BENCHMARK(BM_QPY_ForeachGetCo1M)->Unit(benchmark::kMillisecond);
static void BM_Pybind11_FillCo1M(benchmark::State &state)
{
  run_fill(state, "fill_co(pbme, out_peer)\n", "out_peer");
}
BENCHMARK(BM_Pybind11_FillCo1M)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
