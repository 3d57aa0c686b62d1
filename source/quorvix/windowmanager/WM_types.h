/* Operator types, macro steps and operator instances. */
#pragma once

#include "QKE_screen.h"
#include "listbase_types.h"
#include "report_types.h"

struct IDProperty;
struct PointerRNA;
struct PropertyRNA;
struct StructRNA;
struct bContext;
struct uiLayout;
struct wmEvent;
struct wmKeyMap;

/* Answers of the operator callbacks; the window manager adds OPERATOR_HANDLED for an operator
 * concluded inside another call. */
enum {
  OPERATOR_RUNNING_MODAL = 1,
  OPERATOR_CANCELLED = 2,
  OPERATOR_FINISHED = 4,
  OPERATOR_PASS_THROUGH = 8,
  OPERATOR_HANDLED = 16,
};

/* wmOperatorType.flag */
enum {
  OPTYPE_REGISTER = 1,
  OPTYPE_UNDO = 2,
  OPTYPE_BLOCKING = 4,
  OPTYPE_MACRO = 8,
  OPTYPE_GRAB_POINTER = 16,
};

struct wmOperator;

struct wmOperatorType {
  wmOperatorType *next, *prev;
  const char *ui_name;
  const char *idname; /* MODULE_OT_name, at most 63 characters */
  const char *tip;
  int (*on_exec)(bContext *C, wmOperator *op);
  int (*on_invoke)(bContext *C, wmOperator *op, const wmEvent *event);
  int (*on_cancel)(bContext *C, wmOperator *op);
  int (*on_modal)(bContext *C, wmOperator *op, const wmEvent *event);
  bool (*on_poll)(bContext *C);
  void (*on_draw)(bContext *C, wmOperator *op);
  StructRNA *props_struct;
  PropertyRNA *menu_prop;
  ListBase macro; /* wmOperatorTypeMacro */
  short flag;
  short removed;  /* unregistered while instances lived: freed with the last one */
  int instances;  /* live wmOperator of this type */
  wmKeyMap *modal_keymap;
  bool (*script_poll)(bContext *C, wmOperatorType *type);
  void *script_data; /* set: the type owns its identifier text */
  QKE_TypeExtension ext; /* a type registered from a script class */
};

/* One step of a macro (tag "wmOperatorTypeMacro"). */
struct wmOperatorTypeMacro {
  wmOperatorTypeMacro *next, *prev;
  char idname[64];
  IDProperty *properties; /* "wmOpItemProp" */
  PointerRNA *ptr;        /* "wmOpItemPtr" */
};

/* An operator instance (allocation tag: the type's identifier). */
struct wmOperator {
  wmOperator *next, *prev;
  char idname[64];
  IDProperty *properties;
  wmOperatorType *type;
  void *customdata;
  void *py_instance;
  PointerRNA *ptr; /* "wmOperatorPtrRNA" */
  ReportList *reports;
  ListBase macro; /* the steps of a macro */
  wmOperator *opm; /* a step: its macro; a running macro: the running step */
  uiLayout *layout;
  short flag; /* 0x1: grab the pointer */
  short pad[3];
};

/* Macro run data (tag "MacroData"). */
struct MacroData {
  int done;
};
