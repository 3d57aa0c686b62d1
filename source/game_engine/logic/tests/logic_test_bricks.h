/* Small bricks for the logic tests: a sensor whose reading the test sets, a controller and an
 * actuator that note when they run. */
#pragma once

#include "SCA_BasicEventManager.h"
#include "SCA_IActuator.h"
#include "SCA_IController.h"
#include "SCA_IObject.h"
#include "SCA_ISensor.h"
#include "SCA_LogicManager.h"
#include "BoolValue.h"

#include <string>
#include <vector>

/* Reports a change whenever its reading differs from the last evaluation. */
struct SwitchSensor : SCA_ISensor {
  SwitchSensor(SCA_IObject *owner, SCA_EventManager *manager, const char *name)
      : SCA_ISensor(owner, manager)
  {
    SetValueName(name);
  }
  /* With reading true and last false it returns true once; the next call finds them equal and
     returns false. Tests thus set the reading before a frame to trigger the controllers. */
  bool EvaluateSensor() override
  {
    evaluations++;
    const bool changed = reading != last;
    last = reading;
    return changed;
  }
  /* The inversion applies to the result alone; changes are detected on the raw reading. */
  bool ReadsPositive() override { return reading != m_invert; }
  /* After a reset a true reading counts as a change again, while a false one doesn't. */
  void ResetSensor() override
  {
    resets++;
    last = false;
  }
  CValue *MakeReplica() override { return nullptr; }

  bool reading = false;
  bool last = false;
  int evaluations = 0;
  int resets = 0;
};

/* It ignores its sensors' states and sends a positive event at each run, so tests can study
   triggering and order apart from gate logic. */
struct NotingController : SCA_IController {
  NotingController(SCA_IObject *owner, const char *name, std::vector<std::string> *log)
      : SCA_IController(owner), m_log(log)
  {
    SetValueName(name);
  }
  void RunController(SCA_LogicManager *manager) override
  {
    /* A null log is allowed; the run is then just counted. */
    if (m_log != nullptr) {
      m_log->push_back(ValueName().Text());
    }
    runs++;
    SendToActuators(manager, true);
  }
  CValue *MakeReplica() override { return nullptr; }

  int runs = 0;

private:
  /* Borrowed from the test, so it must outlive the controller's runs. */
  std::vector<std::string> *m_log;
};

/* Stays running while keep_running; notes the events of each step. */
struct NotingActuator : SCA_IActuator {
  NotingActuator(SCA_IObject *owner, const char *name) : SCA_IActuator(owner, 0)
  {
    SetValueName(name);
  }
  bool Step() override
  {
    steps++;
    /* The events must be read before they are cleared below. A step with no event isn't negative,
       so the actuator then goes on while keep_running is set. */
    saw_negative_only = !m_positive_event && m_negative_event;
    ClearEvents();
    return keep_running && !saw_negative_only;
  }
  CValue *MakeReplica() override { return nullptr; }

  bool keep_running = true;
  bool saw_negative_only = false;
  int steps = 0;
};

/* One scene's logic: a manager with a basic event manager, and objects whose bricks the
 * fixture releases. */
struct LogicScene {
  /* The manager is declared before basic, so it is already built when its address is passed on. */
  LogicScene() : basic(new SCA_BasicEventManager(&manager)) { manager.AppendEventManager(basic); }
  /* Bricks are disconnected while their object still holds them, and the object is released last.
     The manager is a member, so it outlives this body. */
  ~LogicScene()
  {
    for (SCA_IObject *object : objects) {
      for (SCA_ISensor *s : object->Sensors()) {
        manager.DisconnectSensor(s);
      }
      for (SCA_IController *c : object->Controllers()) {
        manager.DisconnectController(c);
      }
      for (SCA_IActuator *a : object->Actuators()) {
        manager.DisconnectActuator(a);
      }
      object->ReleaseReference();
    }
  }
  SCA_IObject *Object(const char *name)
  {
    SCA_IObject *object = new SCA_IObject();
    object->SetValueName(name);
    objects.push_back(object);
    return object;
  }
  /* After the append the object holds the brick and the creation reference is dropped. The
     returned pointer is borrowed: it is good while the object keeps the brick. */
  template <typename T> T *Add(SCA_IObject *object, T *brick)
  {
    /* The choice is made at compile time from the brick's type; whatever is neither sensor nor
       controller is appended as an actuator. */
    if constexpr (std::is_base_of_v<SCA_ISensor, T>) {
      object->AppendSensor(brick);
    }
    else if constexpr (std::is_base_of_v<SCA_IController, T>) {
      object->AppendController(brick);
    }
    else {
      object->AppendActuator(brick);
    }
    brick->ReleaseReference();
    return brick;
  }
  /* Sensors and controllers run first, then the actuators act on the events sent. Since the step
     clears those events, tests that inspect them call StartLogicFrame alone. */
  void Frame(double fixed_step = 1.0 / 60.0)
  {
    manager.StartLogicFrame(0.0, fixed_step);
    manager.StepActuators(0.0, true);
    manager.FinishLogicFrame();
  }

  SCA_LogicManager manager;
  SCA_BasicEventManager *basic;
  /* Holds one reference to each object, given up in the destructor. */
  std::vector<SCA_IObject *> objects;
};
