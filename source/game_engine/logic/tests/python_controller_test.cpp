/* The python controller in a logic frame: module functions and their argument counts, script
 * errors with their traceback, actuators started from scripts, and the sensors that triggered
 * the run. */
#include "SCA_PythonController.h"
#include "logic_test_bricks.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/* Makes module name from source, in the module table. */
void install_module(const char *name, const std::string &source)
{
  PyObject *text = PyUnicode_FromString(source.c_str());
  // Entering the module in sys.modules lets a later import of that name find it without a file.
  // The source goes into exec() as a Python literal, so its quotes and newlines need no care from
  // the caller.
  const std::string code = "import sys, types\n"
                           "m = types.ModuleType('" + std::string(name) + "')\n"
                           "sys.modules['" + name + "'] = m\n"
                           "exec(" + script_repr(text) + ", m.__dict__)\n";
  Py_DECREF(text);
  // ASSERT leaves only this helper, not the calling test, so after a failure here the test runs on
  // without the module.
  ASSERT_EQ(PyRun_SimpleString(code.c_str()), 0);
}

/* One object with a switch sensor into a python controller into an actuator. */
struct ScriptRig {
  // The scene member is already built when this body runs. The controller's mask is 1, and the
  // closing ChangeState(1) makes it live once its text, sensors and actuator are all linked.
  ScriptRig(int mode, const std::string &text)
  {
    object = scene.Object("Cube");
    controller = scene.Add(object, new SCA_PythonController(object, mode));
    controller->SetValueName("Run");
    controller->AssignScriptText(TextString(text.c_str()));
    controller->AssignScriptName(TextString("run.py"));
    controller->AssignStateMask(1);
    sensor = scene.Add(object, new SwitchSensor(object, scene.basic, "Switch"));
    // Never switched by Fire, so a script can tell a linked sensor that triggered from one that
    // did not.
    idle = scene.Add(object, new SwitchSensor(object, scene.basic, "Idle"));
    actuator = scene.Add(object, new NotingActuator(object, "Act"));
    scene.manager.ConnectSensor(controller, sensor);
    scene.manager.ConnectSensor(controller, idle);
    scene.manager.ConnectActuator(controller, actuator);
    object->ChangeState(1);
  }
  /* One frame in which the switch sensor fires; what it printed on both streams. */
  std::string Fire()
  {
    // A sensor triggers its controllers when its reading changes. Flipping it on each call, true
    // then false and so on, makes every Fire run the controller once.
    sensor->reading = !sensor->reading;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    scene.Frame();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // Standard error is appended after standard output, so the text is grouped by stream and not
    // in the order it was printed.
    out += testing::internal::GetCapturedStderr();
    return out;
  }

  LogicScene scene;
  SCA_IObject *object;
  SCA_PythonController *controller;
  SwitchSensor *sensor, *idle;
  NotingActuator *actuator;
};

std::string global_text(const char *name)
{
  // A name that was not set reads as "None", which is what the tables expect when a function must
  // not have run.
  return script_eval("result = __import__('builtins').__dict__.get('" + std::string(name) +
                     "', None)");
}

void reset_globals()
{
  // The builtins belong to the whole interpreter and outlive a rig, so values from one run would
  // show up in the next. The default given to pop keeps a missing name from raising.
  PyRun_SimpleString("import builtins\n"
                     "for n in ('seen', 'calls'):\n"
                     "    builtins.__dict__.pop(n, None)\n");
}

TEST(PythonController, ModuleFunctionsByTheirArgumentCount)
{
  // The functions leave traces in the builtins: none() counts its calls and one() notes the
  // controller's name. two() would set calls to -1, so a wrong call of it would show against the
  // expected "None".
  install_module("ctlmod", "import builtins\n"
                           "def none():\n"
                           "    builtins.calls = getattr(builtins, 'calls', 0) + 1\n"
                           "def one(cont):\n"
                           "    builtins.seen = cont.name\n"
                           "def two(a, b):\n"
                           "    builtins.calls = -1\n"
                           "value = 3\n");
  // The calls column is for a single run, and "None" in calls or seen means the name was never
  // set.
  struct Row {
    const char *name;
    const char *text;
    const char *printed; /* empty: nothing */
    const char *calls;
    const char *seen;
  };
  const Row rows[] = {
      {"no argument", "ctlmod.none", "", "1", "None"},
      {"the controller", "ctlmod.one", "", "None", "Run"},
      {"no dot", "ctlmod",
       "Python module name formatting error \"Run\":\n\texpected \"SomeModule.Func\", got "
       "\"ctlmod\"\n",
       "None", "None"},
      {"two parameters", "ctlmod.two",
       "Python module function has \"Run\":\n \"ctlmod.two\" takes 2 args, should be zero or 1 "
       "controller arg\n",
       "None", "None"},
      {"not callable", "ctlmod.value",
       "Python module function error \"Run\":\n \"ctlmod.value\" not callable\n", "None", "None"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Must come before each row, or the count left by "no argument" would still be there for the
    // rows that expect "None".
    reset_globals();
    ScriptRig rig(SCA_PythonController::SCA_PYEXEC_MODULE, row.text);
    EXPECT_EQ(rig.Fire(), row.printed);
    /* A failed import is not retried: the second frame prints nothing. */
    EXPECT_EQ(rig.Fire(), "");
    // Two frames were fired by now, so a row that counts one call per run must read 2, while
    // "None" stays as it is.
    EXPECT_EQ(global_text("calls"), std::string(row.calls) == "1" ? "2" : row.calls);
    EXPECT_EQ(global_text("seen"), row.seen);
    // The running controller is set only for the length of a run and must be cleared afterwards,
    // also when the run ended in an error.
    EXPECT_EQ(SCA_PythonController::Running(), nullptr);
  }
}

TEST(PythonController, MissingModulesAndFunctionsAreReported)
{
  {
    ScriptRig rig(SCA_PythonController::SCA_PYEXEC_MODULE, "no_such_module_here.f");
    const std::string out = rig.Fire();
    // Calling rfind with position 0 can match only at the start, so a result of 0 means "begins
    // with". The rest is Python's own error text, which differs between Python versions.
    EXPECT_EQ(out.rfind("Python module not found - controller \"Run\":\n", 0), 0u) << out;
    EXPECT_NE(out.find("ModuleNotFoundError"), std::string::npos) << out;
  }
  {
    // The empty module is in the module table, so the import succeeds and the lookup of f is what
    // fails. That gives the other message.
    install_module("ctlempty", "");
    ScriptRig rig(SCA_PythonController::SCA_PYEXEC_MODULE, "ctlempty.f");
    const std::string out = rig.Fire();
    EXPECT_EQ(out.rfind("Python controller found the module but could not access the function - "
                        "controller \"Run\":\n",
                        0),
              0u)
        << out;
  }
}

TEST(PythonController, RaisingScriptPrintsItsTracebackAndKeepsNone)
{
  ScriptRig rig(SCA_PythonController::SCA_PYEXEC_SCRIPT, "x = 1\nraise ValueError('boom')\n");
  // Removes what an earlier error in this interpreter may have left, so the hasattr check below
  // speaks of this run only.
  PyRun_SimpleString("import sys\nsys.__dict__.pop('last_traceback', None)\n");
  const std::string out = rig.Fire();
  EXPECT_EQ(out.rfind("Python script error from controller \"Run\":\n", 0), 0u) << out;
  EXPECT_NE(out.find("Traceback (most recent call last):"), std::string::npos) << out;
  // The file name comes from AssignScriptName, and the raise stands on the second line of the
  // text.
  EXPECT_NE(out.find("File \"run.py\", line 2"), std::string::npos) << out;
  EXPECT_NE(out.find("ValueError: boom"), std::string::npos) << out;
  // A stored traceback keeps its frames alive, and with them every object the failed script had in
  // its variables.
  EXPECT_EQ(script_eval("result = hasattr(__import__('sys'), 'last_traceback')"), "False");
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  /* The next frame runs it again. */
  EXPECT_NE(rig.Fire().find("ValueError: boom"), std::string::npos);
}

/* A script's SystemExit is an error of that script, not the end of the program. */
TEST(PythonController, SystemExitFromAScriptIsReportedOnly)
{
  // Python's usual error printing ends the process on SystemExit. Reported that way, this script
  // would stop the whole test program with status 3.
  ScriptRig rig(SCA_PythonController::SCA_PYEXEC_SCRIPT, "raise SystemExit(3)\n");
  const std::string out = rig.Fire();
  EXPECT_EQ(out.rfind("Python script error from controller \"Run\":\n", 0), 0u) << out;
  EXPECT_NE(out.find("SystemExit: 3"), std::string::npos) << out;
  EXPECT_EQ(script_eval("import sys\nresult = [hasattr(sys, n) for n in "
                        "('last_type', 'last_value', 'last_traceback')]"),
            "[False, False, False]");
}

TEST(PythonController, CompileErrorsAreReportedOnce)
{
  // This text does not parse. The second Fire flips the sensor again but prints nothing, as the
  // failed text is not compiled a second time.
  ScriptRig rig(SCA_PythonController::SCA_PYEXEC_SCRIPT, "def (:\n");
  const std::string out = rig.Fire();
  EXPECT_EQ(out.rfind("Python error compiling script - controller \"Run\":\n", 0), 0u) << out;
  EXPECT_NE(out.find("SyntaxError"), std::string::npos) << out;
  EXPECT_EQ(rig.Fire(), "");
}

/* The script stores what it saw in the builtins, where the test reads it. */
constexpr const char *kActivateScript =
    "import builtins\n"
    "cont = builtins.current()\n"
    "def result(fn):\n"
    "    try:\n"
    "        fn()\n"
    "        return 'ok'\n"
    "    except Exception as e:\n"
    "        return type(e).__name__ + ': ' + str(e)\n"
    "builtins.seen = ' | '.join([\n"
    "    result(lambda: cont.activate('Act')),\n"
    "    result(lambda: cont.activate('Missing')),\n"
    "    result(lambda: builtins.other.activate('Act')),\n"
    "    str([s.triggered for s in builtins.sensors]),\n"
    "    str(cont.mode)])\n";

TEST(PythonController, ActuatorsFromTheRunningScriptOnly)
{
  ScriptRig rig(SCA_PythonController::SCA_PYEXEC_SCRIPT, kActivateScript);
  // A second rig with its own scene and an empty script. Its controller is not the running one
  // while rig fires, so activating through it has to be refused.
  ScriptRig other(SCA_PythonController::SCA_PYEXEC_SCRIPT, "");
  // Borrowed reference: it must not be released here, unlike the objects created below.
  PyObject *builtins = PyEval_GetBuiltins();
  // Static because the function object keeps a pointer to this definition and does not copy it.
  static PyMethodDef current_def = {"current",
                                    [](PyObject *, PyObject *) -> PyObject * {
                                      return SCA_PythonController::RunningControllerProxy();
                                    },
                                    METH_NOARGS, nullptr};
  PyObject *current = PyCFunction_New(&current_def, nullptr);
  // The dictionary takes its own reference and does not steal ours, so each object stored this way
  // still needs the Py_DECREF at the end.
  PyDict_SetItemString(builtins, "current", current);
  PyObject *other_proxy = other.controller->SharedProxy();
  PyDict_SetItemString(builtins, "other", other_proxy);
  // The N format hands both proxy references over to the list, so releasing the list is enough and
  // the proxies must not be released one by one.
  PyObject *sensors = Py_BuildValue("[NN]", rig.sensor->SharedProxy(), rig.idle->SharedProxy());
  PyDict_SetItemString(builtins, "sensors", sensors);

  const int steps_before = rig.actuator->steps;
  EXPECT_EQ(rig.Fire(), "");
  // The parts follow the script: its own actuator works, an unknown name is a ValueError, the
  // other rig's controller is refused, only the switched sensor counts as triggered, and the mode
  // is 0.
  EXPECT_EQ(global_text("seen"),
            "ok | ValueError: ''Missing'' not in this python controllers actuator list | "
            "SystemError: Cannot add an actuator from a non-active controller | [1, 0] | 0");
  // Activation takes effect in the same frame: one Fire gives exactly one more step.
  EXPECT_EQ(rig.actuator->steps, steps_before + 1) << "the activated actuator stepped";
  // No controller is running between frames, so asking for the current one is an error and not a
  // null or stale proxy.
  EXPECT_EQ(script_eval("result = __import__('builtins').current()"),
            "error: SystemError: GameLogic.getCurrentController(), this function is being run "
            "outside the python controllers context, or quorvixs internal state is corrupt.");
  // The same sensor read 1 during the run; outside of one there is no running controller to have
  // been triggered, so both read 0.
  EXPECT_EQ(script_eval("result = [s.triggered for s in __import__('builtins').sensors]"), "[0, 0]");

  // The names leave the builtins while both rigs are still alive, so no later script can reach
  // proxies of destroyed objects.
  PyRun_SimpleString("import builtins\n"
                     "for n in ('current', 'other', 'sensors', 'seen'):\n"
                     "    builtins.__dict__.pop(n, None)\n");
  Py_DECREF(sensors);
  Py_DECREF(other_proxy);
  Py_DECREF(current);
}

TEST(PythonController, ScriptAttributeTakesOnlyText)
{
  ScriptRig rig(SCA_PythonController::SCA_PYEXEC_SCRIPT, "import builtins\nbuiltins.seen = 1\n");
  PyObject *proxy = rig.controller->SharedProxy();
  // A refused value leaves the old text in place and gives a TypeError with the attribute's own
  // message.
  EXPECT_EQ(script_eval("c.script = 5", proxy, "c"),
            "error: TypeError: controller.script = string: Python Controller, expected a string "
            "script text");
  // An empty result means the assignment raised nothing. The doubled backslashes reach Python as
  // \n inside its string, so the stored text has real line breaks, as the next check shows.
  EXPECT_EQ(script_eval("c.script = 'import builtins\\nbuiltins.seen = 2\\n'", proxy, "c"), "");
  EXPECT_EQ(script_eval("result = c.script", proxy, "c"), "import builtins\nbuiltins.seen = 2\n");
  // The mode can be read but not written. Only the start is compared because the rest of the
  // message is Python's.
  EXPECT_EQ(script_eval("c.mode = 1", proxy, "c").rfind("error: AttributeError", 0), 0u);
  // The first run comes after the change: seen would be 1 from the constructor's text and is 2
  // from the assigned one.
  rig.Fire();
  EXPECT_EQ(global_text("seen"), "2") << "the new text was compiled";
  Py_DECREF(proxy);
  reset_globals();
}

} // namespace
