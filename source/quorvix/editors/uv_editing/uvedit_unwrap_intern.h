/* What the unwrap and projection operators share: their type definition, the ending of every
 * exec that changed UVs, and the walk over the faces they map. */
#pragma once

#include "uvedit_intern.h"

struct bContext;
struct wmOperator;
struct wmOperatorType;

/* ToolSettings.uvcalc_flag: live unwrapping fills holes. */
#define UVCALC_FILLHOLES 0x1

/* An edit mesh with faces; a missing UV layer is made by the exec. */
bool uvedit_unwrap_poll(bContext *C);
/* Exec only, register and undo, polled by uvedit_unwrap_poll. */
void uvedit_unwrap_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                          int (*exec)(bContext *, wmOperator *));

/* fn(efa, tf, corners) for every selected face with UVs, hidden ones too: projections map what
 * the mesh selection holds. */
template<typename Fn> void uvedit_foreach_projected_face(EditMesh *em, Fn fn)
{
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    if (tf && (efa->select & EM_SELECT)) {
      fn(efa, tf, efa->v4 ? 4 : 3);
    }
  }
}
