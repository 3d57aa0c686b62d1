/* The slots of the kernel that wait for the game logic, and the logic's own slot that waits for
 * the game core. */
#pragma once

#include <Python.h>

class SCA_IController;

/* The kinds of brick a controller's sequence view presents. */
enum QGE_ControllerViewKind { QGE_VIEW_SENSORS = 0, QGE_VIEW_ACTUATORS = 1 };

struct QGE_LogicScriptHooks {
  /* A new script sequence view over the sensors or actuators linked to the controller, as its
   * "sensors" and "actuators" attributes give: the game core's sequence type. */
  PyObject *(*controller_view)(SCA_IController *controller, QGE_ControllerViewKind kind);
};
extern QGE_LogicScriptHooks QGE_logic_script_hooks;

/* Fills them; the program calls it once at start-up. */
void QGE_logic_hooks_install(void);
