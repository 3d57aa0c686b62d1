/* One logic frame of 1,000 objects, each an always sensor (positive pulses, frequency 0) into a
 * python controller in module mode calling `def f(cont): pass` with the controller, side by
 * side with a C loop calling the same function 1,000 times with PyObject_CallOneArg on the
 * same controllers' proxies. One iteration is one frame of all objects; the peer has no sensor
 * evaluation or queueing, so a third row gives the same frame with AND controllers instead:
 * what the logic costs without any script. */
#include "SCA_AlwaysSensor.h"
#include "SCA_BasicEventManager.h"
#include "SCA_IObject.h"
#include "SCA_LogicGates.h"
#include "SCA_LogicManager.h"
#include "SCA_PythonController.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kControllers = 1000;

/* The interpreter and the module "benchmod" holding f, made once for both benches. */
PyObject *bench_function()
{
  static PyObject *function = [] {
    Py_InitializeEx(0);
    PyRun_SimpleString("import sys, types\n"
                       "benchmod = types.ModuleType('benchmod')\n"
                       "exec('def f(cont): pass', benchmod.__dict__)\n"
                       "sys.modules['benchmod'] = benchmod\n");
    PyObject *module = PyImport_ImportModule("benchmod");
    PyObject *f = module != nullptr ? PyObject_GetAttrString(module, "f") : nullptr;
    Py_XDECREF(module);
    return f;
  }();
  return function;
}

/* 1,000 objects with their bricks on one logic manager. */
struct ControllerScene {
  explicit ControllerScene(bool gates = false)
  {
    basic = new SCA_BasicEventManager(&manager);
    manager.AppendEventManager(basic);
    for (int i = 0; i < kControllers; i++) {
      SCA_IObject *object = new SCA_IObject();
      SCA_AlwaysSensor *sensor = new SCA_AlwaysSensor(basic, object);
      sensor->ConfigurePulses(true, false, 0);
      SCA_IController *controller = nullptr;
      if (gates) {
        controller = new SCA_ANDController(object);
      }
      else {
        auto *script = new SCA_PythonController(object, SCA_PythonController::SCA_PYEXEC_MODULE);
        script->AssignScriptText(TextString("benchmod.f"));
        controller = script;
      }
      controller->AssignStateMask(1);
      object->AppendSensor(sensor);
      object->AppendController(controller);
      manager.ConnectSensor(controller, sensor);
      sensor->ReleaseReference();
      controller->ReleaseReference();
      object->ChangeState(1);
      objects.push_back(object);
      controllers.push_back(controller);
    }
  }
  ~ControllerScene()
  {
    for (SCA_IObject *object : objects) {
      for (SCA_ISensor *s : object->Sensors()) {
        manager.DisconnectSensor(s);
      }
      for (SCA_IController *c : object->Controllers()) {
        manager.DisconnectController(c);
      }
      object->ReleaseReference();
    }
  }
  void Frame()
  {
    manager.StartLogicFrame(0.0, 1.0 / 60.0);
    manager.StepActuators(0.0, true);
    manager.FinishLogicFrame();
  }

  SCA_LogicManager manager;
  SCA_BasicEventManager *basic;
  std::vector<SCA_IObject *> objects;
  std::vector<SCA_IController *> controllers;
};

void BM_PythonControllers_Engine(benchmark::State &state)
{
  if (bench_function() == nullptr) {
    state.SkipWithError("benchmod.f was not made");
    return;
  }
  ControllerScene scene;
  scene.Frame(); /* imports the function in every controller */
  for (auto _ : state) {
    scene.Frame();
  }
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_PythonControllers_Engine)->Unit(benchmark::kMicrosecond);

void BM_PythonControllers_LogicWithoutScripts(benchmark::State &state)
{
  ControllerScene scene(true);
  for (auto _ : state) {
    scene.Frame();
  }
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_PythonControllers_LogicWithoutScripts)->Unit(benchmark::kMicrosecond);

void BM_PythonControllers_CallOneArgLoop(benchmark::State &state)
{
  PyObject *f = bench_function();
  if (f == nullptr) {
    state.SkipWithError("benchmod.f was not made");
    return;
  }
  ControllerScene scene;
  std::vector<PyObject *> proxies;
  for (SCA_IController *controller : scene.controllers) {
    proxies.push_back(controller->SharedProxy());
  }
  for (auto _ : state) {
    for (PyObject *proxy : proxies) {
      PyObject *result = PyObject_CallOneArg(f, proxy);
      if (result == nullptr) {
        PyErr_Print();
        state.SkipWithError("f raised");
        break;
      }
      Py_DECREF(result);
    }
  }
  for (PyObject *proxy : proxies) {
    Py_DECREF(proxy);
  }
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_PythonControllers_CallOneArgLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
