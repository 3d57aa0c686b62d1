#include "QGE_logic_hooks.h"

#include "HOOK_registry.h"
#include "QKE_sca.h"
#include "QKE_text.h"
#include "logic_types.h"
#include "object_types.h"

/* A script controller that runs the unlinked text runs nothing from then on. */
static void logic_controllers_clear_text(Object *ob, Text *text)
{
  for (bController *cont = static_cast<bController *>(ob->controllers.first); cont;
       cont = cont->next) {
    if (cont->type != CONT_PYTHON || cont->data == nullptr) {
      continue;
    }
    bPythonCont *pc = static_cast<bPythonCont *>(cont->data);
    if (pc->text == text) {
      pc->text = nullptr;
    }
  }
}

/* Beside the install, which the program links, so that the table is registered with it. */
QGE_LogicScriptHooks QGE_logic_script_hooks = {};
HOOK_TABLE_BEGIN(QGE_LogicScriptHooks, QGE_logic_script_hooks)
  HOOK_SLOT(controller_view)
HOOK_TABLE_END(QGE_logic_script_hooks)

void QGE_logic_hooks_install(void)
{
  HOOK_SET(QKE_text_hooks, controllers_clear_text, logic_controllers_clear_text);
}
