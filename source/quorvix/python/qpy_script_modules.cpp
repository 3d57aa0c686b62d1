/* Creation of the script modules at interpreter start. */

#include "qpy_script_modules.h"

#include "geometry_script_module.h"
#include "mathutils.h"
#include "qgl_script_module.h"
#include "qvf_script_module.h"

#include <cstdio>

// Each module constructor's result goes through one check, which either reports a null module or
// drops the returned reference, so one failed module does not stop the next.
static void qpy_module_created(PyObject *module, const char *name)
{
  if (!module) {
    std::fprintf(stderr, "qpy: the script module \"%s\" could not be created\n", name);
    PyErr_Print();
    return;
  }
  Py_DECREF(module); /* the module table keeps it */
}

void qpy_script_modules_init(void)
{
  qpy_module_created(geometry_script_module_init(), "geometry");
  qpy_module_created(mathutils_module_init(), "mathutils");
  qpy_module_created(qgl_script_module_init(), "qgl");
  qpy_module_created(qvf_script_module_init(), "qvf");
  // An error here is reported and cleared, so start-up goes on without the math views.
  if (qpy_math_views_register() < 0) {
    std::fprintf(stderr, "qpy: the math views of array properties could not be registered\n");
    PyErr_Clear();
  }
}
