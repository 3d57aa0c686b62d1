#include "QGE_core_hooks.h"

#include "DV_PythonSeq.h"
#include "HOOK_registry.h"
#include "PyObjectPlus.h"
#include "QGE_logic_hooks.h"
#include "SCA_IController.h"

/* A controller's "sensors" and "actuators" are views over its links, as a game object's are. */
static PyObject *core_controller_view(SCA_IController *controller, QGE_ControllerViewKind kind)
{
  PyObject *owner = controller->SharedProxy();
  if (owner == nullptr) {
    return nullptr;
  }
  PyObject *view = DV_PythonSeq::Create(
      owner, kind == QGE_VIEW_SENSORS ? DV_SEQ_CONTROLLER_SENSORS : DV_SEQ_CONTROLLER_ACTUATORS);
  Py_DECREF(owner);
  return view;
}

void QGE_core_hooks_install(void)
{
  HOOK_SET(QGE_logic_script_hooks, controller_view, core_controller_view);
}
