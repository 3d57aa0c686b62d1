/* What the mesh tools' operators share. */

#include "mesh_tool_ops.h"

#include "ED_screen.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "EM_editmesh.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "mesh_types.h"
#include "object_types.h"

// Gives mesh operators a common frame: the definition installs the shared poll, and an exec can
// get its edit mesh here and announce changes through mesh_tool_changed.
Object *mesh_tool_edit_object(bContext *C, EditMesh **r_em)
{
  Object *obedit = CTX_get_edit_object(C);
  Mesh *me = obedit && obedit->type == OB_MESH ? static_cast<Mesh *>(obedit->data) : nullptr;
  *r_em = me ? me->edit_mesh : nullptr;
  return *r_em ? obedit : nullptr;
}

// Call after the edit is complete; obedit must not be null.
void mesh_tool_changed(bContext *C, Object *obedit)
{
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
}

bool mesh_tool_poll(bContext *C)
{
  return ED_poll_editmesh(C) != 0;
}

// The strings are stored as pointers, so they must outlive the operator type.
void mesh_tool_define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip,
                      int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
