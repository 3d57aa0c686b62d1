/* What the mesh tools' operators share: the context's edit mesh, and the recalculation tag and
 * geometry notifier after a change. */
#pragma once

struct EditMesh;
struct Object;
struct bContext;
struct wmOperator;
struct wmOperatorType;

/* The context's edit object when it is a mesh in edit mode, else null; r_em its edit mesh. */
Object *mesh_tool_edit_object(bContext *C, EditMesh **r_em);
/* Tags the edit object's data for recalculation and sends the geometry notifier with its mesh. */
void mesh_tool_changed(bContext *C, Object *obedit);
/* A mesh is in edit mode. */
bool mesh_tool_poll(bContext *C);
/* An exec-only operator type polled by mesh_tool_poll, with the register and undo flags. */
void mesh_tool_define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip,
                      int (*exec)(bContext *, wmOperator *));
