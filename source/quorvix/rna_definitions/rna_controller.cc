/* Controllers of objects ("Controller"): six logic gates, an expression and a script, refined by
 * type; the expression and script keep their settings in the record the brick's data points at,
 * which a type change replaces. */
#include "rna_internal.h"
#include "rna_logic_define.h"

#include "logic_types.h"

#include <cstdio>

#ifdef RNA_RUNTIME

#include "QKE_sca.h"

// Chooses the struct under which a brick is shown by reading its type number afresh from the data.
// The six gates, the expression and the script each have their own struct, and a number outside
// these eight falls back to the plain Controller, so the result is never null. The derived structs
// register this same callback, so refining a pointer that is already refined gives the same
// answer.
static StructRNA *controller_struct_for_type(PointerRNA *ptr)
{
  switch (static_cast<bController *>(ptr->data)->type) {
  case CONT_LOGIC_AND:
    return &RNA_AndController;
  case CONT_LOGIC_OR:
    return &RNA_OrController;
  case CONT_EXPRESSION:
    return &RNA_ExpressionController;
  case CONT_PYTHON:
    return &RNA_PythonController;
  case CONT_LOGIC_NAND:
    return &RNA_NandController;
  case CONT_LOGIC_NOR:
    return &RNA_NorController;
  case CONT_LOGIC_XOR:
    return &RNA_XorController;
  case CONT_LOGIC_XNOR:
    return &RNA_XnorController;
  default:
    return &RNA_Controller;
  }
}

static void controller_type_set(PointerRNA *ptr, int value)
{
  bController *cont = static_cast<bController *>(ptr->data);
  // Choosing the type the brick already has does nothing, so an expression or a script reference
  // survives such an assignment.
  if (value != cont->type) {
    // The new type has to be stored before the init call, because that call receives nothing but
    // the brick and can learn the type only from it.
    cont->type = short(value);
    QKE_controller_init_data(cont);
  }
}

#else

void RNA_def_controller(QuorvixRNA *root)
{
  static const EnumPropertyItem type_items[] = {
      {CONT_LOGIC_AND, "LOGIC_AND", 0, "And", "Logic And"},
      {CONT_LOGIC_OR, "LOGIC_OR", 0, "Or", "Logic Or"},
      {CONT_LOGIC_NAND, "LOGIC_NAND", 0, "Nand", "Logic Nand"},
      {CONT_LOGIC_NOR, "LOGIC_NOR", 0, "Nor", "Logic Nor"},
      {CONT_LOGIC_XOR, "LOGIC_XOR", 0, "Xor", "Logic Xor"},
      {CONT_LOGIC_XNOR, "LOGIC_XNOR", 0, "Xnor", "Logic Xnor"},
      {CONT_EXPRESSION, "EXPRESSION", 0, "Expression", ""},
      {CONT_PYTHON, "PYTHON", 0, "Python Script", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  StructRNA *srna = RNA_def_struct(root, "Controller", nullptr);
  RNA_def_struct_sdna(srna, "bController");
  RNA_def_struct_ui_text_set(
      srna, "Controller",
      "Game engine logic brick to process events, connecting sensors to actuators");
  // Callbacks are given as strings because their bodies sit in the RNA_RUNTIME branch, which is
  // not compiled together with this one. Renaming a callback therefore means changing each string
  // too; this one is repeated for every derived struct below.
  RNA_def_struct_refine_func(srna, "controller_struct_for_type");

  PropertyRNA *prop = rna_def_logic_row(srna, {'s', "name", "name", "Name"});
  RNA_def_struct_name_property(srna, prop);
  prop = rna_def_logic_enum(srna, "type", "type", type_items, "Type");
  RNA_def_property_enum_funcs(prop, nullptr, "controller_type_set", nullptr);
  // Takes the type out of animation, since each change of it sets up the brick's data again.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  // Shares the field "flag" with priority below: bit 0x1 is this one and 0x10 is the other, so a
  // further switch needs a bit of its own.
  prop = rna_def_logic_row(srna, {'b', "expanded", "flag", "Expanded", 0, 0, 0x1});
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
  prop = rna_def_logic_row(
      srna, {'b', "priority", "flag", "Priority", 0, 0, 0x10, 0, 0,
             "Mark controller for execution before all non-marked controllers (good for startup "
             "scripts)"});
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);

  srna = rna_def_logic_type_struct(
      root, "ExpressionController", "Controller", "bExpressionCont", "Expression Controller",
      "Controller passing on events based on the evaluation of an expression",
      "controller_struct_for_type");
  /* 126 characters are kept. */
  rna_def_logic_row(srna, {'s', "expression", "str", "Expression", 0, 127});

  srna = rna_def_logic_type_struct(root, "PythonController", "Controller", "bPythonCont",
                                   "Python Controller", "Controller executing a python script",
                                   "controller_struct_for_type");
  // SCRIPT has the value 0, the same as the closing entry, so the end of the list is told by the
  // null identifier and not by the number.
  static const EnumPropertyItem mode_items[] = {
      {0, "SCRIPT", 0, "Script", ""},
      {1, "MODULE", 0, "Module", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_row(srna, {'b', "debug", "flag", "D", 0, 0, 0x1, 0, 0,
                           "Continuously reload the module from disk for editing external "
                           "modules without restarting"});
  rna_def_logic_enum(srna, "mode", "mode", mode_items, "Execution Method");
  prop = rna_def_logic_row(srna, {'s', "module", "module", "Module"});
  RNA_def_struct_name_property(srna, prop);
  rna_def_logic_pointer(srna, "text", "text", "Text", "Text", false);

  const struct {
    const char *identifier, *ui_name, *operation;
  } gates[] = {{"AndController", "And Controller", "AND"},
               {"OrController", "Or Controller", "OR"},
               {"NandController", "Nand Controller", "NAND"},
               {"NorController", "Nor Controller", "NOR"},
               {"XorController", "Xor Controller", "XOR"},
               {"XnorController", "Xnor Controller", "XNOR"}};
  for (const auto &gate : gates) {
    /* The texts stay with the generated records. */
    static char descriptions[6][96];
    // The row is the gate's position in the table: NandController is entry 2 and writes
    // descriptions[2]. The array has six rows for six gates, so a seventh gate needs a seventh
    // row.
    char *description = descriptions[&gate - gates];
    // The longest result, with NAND or XNOR, is 62 characters plus the terminator, well within the
    // 96 bytes of a row.
    snprintf(description, sizeof(descriptions[0]),
             "Controller passing on events based on a logical %s operation", gate.operation);
    // A null record name is passed because a gate has no settings beyond those of the base brick.
    rna_def_logic_type_struct(root, gate.identifier, "Controller", nullptr, gate.ui_name,
                              description, "controller_struct_for_type");
  }
}

#endif
