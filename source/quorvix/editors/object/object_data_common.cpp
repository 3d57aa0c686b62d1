/* Pieces every object-data operator file shares: the operator set-up and the empty run-time
 * item list. */

#include "object_data_intern.h"

#include "WM_notifier_api.h"
#include "WM_types.h"

#include "QKE_depsgraph.h"

#include "RNA_define.h"

#include "object_types.h"

// Holds the set-up and the finishing step that object-data operators share, plus a placeholder
// enumeration with one blank item before its terminator.
const EnumPropertyItem object_data_no_items[] = {{0, "", 0, "", ""},
                                                 {0, nullptr, 0, nullptr, nullptr}};

// Registered operators get undo through the flags set here, so a caller wanting other flags must
// change them after this call.
void object_data_operator_define(wmOperatorType *ot, const char *name, const char *idname,
                                 const char *tip, bool (*poll)(bContext *),
                                 int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  if (tip) {
    ot->tip = tip;
  }
  ot->on_poll = poll;
  ot->on_exec = exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

int object_data_changed(bContext *C, Object *ob, unsigned int note)
{
  // The tag goes on the data block, not on the object, so ob->data must be set.
  DAG_tag_id_and_flush(static_cast<ID *>(ob->data), OB_RECALC_DATA);
  WM_notifier_add(C, note, ob);
  return OPERATOR_FINISHED;
}
