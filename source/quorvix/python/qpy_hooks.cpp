/* The script slots the lower modules left for this layer, filled at start-up. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "HOOK_registry.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_idtype.h"
#include "QKE_text.h"
#include "UI_hooks.h"
#include "WM_hooks.h"
#include "WM_operator_api.h"
#include "WM_types.h"

static bool qpy_hook_script_run(bContext *C, const char *path, ReportList *reports)
{
  return QPY_script_run(C, path, nullptr, reports) == 1;
}

static void qpy_hook_operator_instance_release(wmOperator *op)
{
  /* A script may have kept the instance or its properties past the run; their wrappers may be
   * owned by the screen the operator ran in, or by nothing. */
  qpy_owner_links_mark_data_freed(nullptr, op, sizeof(*op));
  IDProperty *properties = op->ptr ? static_cast<IDProperty *>(op->ptr->data) : op->properties;
  if (properties) {
    qpy_idprop_wrappers_release(properties);
  }
  QPY_object_release(op->py_instance);
  op->py_instance = nullptr;
}

void QPY_hooks_install(void)
{
  HOOK_SET(WM_module_hooks, script_context_assign, QPY_context_assign);
  HOOK_SET(WM_module_hooks, script_interpreter_start, QPY_interpreter_start);
  HOOK_SET(WM_module_hooks, script_text_modules_load, QPY_text_modules_load);
  HOOK_SET(WM_module_hooks, script_interpreter_end, QPY_interpreter_end);
  HOOK_SET(WM_module_hooks, script_threads_stop, QPY_script_threads_stop);
  HOOK_SET(WM_module_hooks, script_classes_release, QPY_script_classes_release);
  HOOK_SET(WM_module_hooks, script_run, qpy_hook_script_run);
  HOOK_SET(WM_operator_hooks, script_instance_release, qpy_hook_operator_instance_release);
  HOOK_SET(UI_hooks, script_expression_eval, QPY_button_expression_eval);
  HOOK_SET(CTX_hooks, script_member_get, QPY_context_member_get);
  HOOK_SET(QKE_text_hooks, compiled_free, qpy_text_compiled_free);
  HOOK_SET(QKE_anim_script_hooks, pydriver_eval, QPY_driver_expression_eval);
  /* Script constraints run no script in this system: their target and evaluation calls leave
   * the target matrix and the owner as the constraint stack computed them. */
  HOOK_SET(QKE_constraint_hooks, script_target_matrix,
           [](bPythonConstraint *, bConstraintTarget *) {});
  HOOK_SET(QKE_constraint_hooks, script_evaluate,
           [](bPythonConstraint *, bConstraintOb *, ListBase *) {});
  HOOK_SET(QKE_anim_script_hooks, object_release, QPY_object_release);
  HOOK_SET(QKE_id_hooks, id_freed, qpy_owner_links_mark_freed);
  HOOK_SET(QKE_id_hooks, id_data_freed, qpy_owner_links_mark_data_freed);
  qpy_anim_keys_install();
}
