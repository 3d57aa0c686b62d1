/* Controller panels in both drawings: the expression text and the script controller's text
 * block or module; the logic gates have no settings. */
#include "logic_panels.h"

#include "MEM_guardedalloc.h"
#include "RNA_access.h"
#include "UI_interface.h"
#include "UI_layout.h"

#include "id_types.h"
#include "logic_types.h"

// Draws a controller's settings in one of two ways, picked by its type: fixed coordinates in the
// first function, an automatic layout over RNA properties in the second. The first returns the
// height it used, 28 with settings and 4 for the bare strip, which an expression controller
// without data also gets. Both allocate a Python controller's data when it is missing, so drawing
// can change the controller.
int logic_controller_panel_old_style(uiBlock *block, bController *cont, int x, int y, int width)
{
  if (cont->type == CONT_EXPRESSION && cont->data) {
    auto *ec = static_cast<bExpressionCont *>(cont->data);
    logic_panel_rect(x, y, width, 28);
    logic_text_field(block, "Exp:", x + 10, y - 21, width - 20, ec->str, 127, "Expression");
    return 28;
  }
  if (cont->type == CONT_PYTHON) {
    // The buttons below bind to addresses inside this struct, so it has to exist first. Zeroed
    // memory means mode 0, Script, with no text chosen.
    if (!cont->data) {
      cont->data = MEM_calloc_struct<bPythonCont>("pycont");
    }
    auto *pc = static_cast<bPythonCont *>(cont->data);
    logic_panel_rect(x, y, width, 28);
    uiBlockAlignStart(block);
    uiButDefineInt(block, BTYPE_MENU, 1, "Execution Method%t|Script%x0|Module%x1", x + 4, y - 23,
                   66, 19, &pc->mode, 0, 0, 0, 0,
                   "Python script type (textblock or module - faster)");
    if (pc->mode == 0) {
      logic_id_field(block, ID_TX, "", x + 70, y - 23, width - 74,
                     reinterpret_cast<ID **>(&pc->text), "Quorvix textblock to run as a script");
    }
    else {
      // Starting at x + 70 and width - 95 wide, the field ends at x + width - 25, exactly where
      // the D toggle begins. With a width of 300 that is 70 to 275.
      logic_text_field(block, "", x + 70, y - 23, width - 95, pc->module, 63,
                       "Module name and function to run e.g. \"someModule.main\". Internal "
                       "texts and external python files can be used");
      uiButDefineBitInt(block, BTYPE_TOGGLE, 1, 1, "D", x + width - 25, y - 23, 19, 19,
                        &pc->flag, 0, 0, 0, 0,
                        "Continuously reload the module from disk for editing external modules "
                        "without restarting");
    }
    uiBlockAlignStop(block);
    return 28;
  }
  logic_panel_rect(x, y, width, 4);
  return 4;
}

void logic_controller_panel_layout(uiLayout *layout, PointerRNA *ptr)
{
  auto *cont = static_cast<bController *>(ptr->data);
  if (cont->type == CONT_EXPRESSION) {
    uiItemR(layout, ptr, "expression", 0, "", 0);
  }
  else if (cont->type == CONT_PYTHON) {
    // Needed before pc->mode is read below to choose between the module and text fields.
    if (!cont->data) {
      cont->data = MEM_calloc_struct<bPythonCont>("pycont");
    }
    auto *pc = static_cast<bPythonCont *>(cont->data);
    uiLayout *split = uiLayoutSplitItem(layout, 0.3f, true);
    uiItemR(split, ptr, "mode", 0, "", 0);
    if (pc->mode == 1) {
      uiLayout *module = uiLayoutSplitItem(split, 0.8f, false);
      uiItemR(module, ptr, "module", 0, "", 0);
      uiItemR(module, ptr, "debug", PROP_ITEM_TOGGLE, nullptr, 0);
    }
    else {
      uiItemR(split, ptr, "text", 0, "", 0);
    }
  }
}
