/*
 * Fills a parametrizer handle from the edit mesh and returns it to the caller with its charts
 * built. Vertices are numbered first, because faces and seams both refer to them by that number.
 * Faces go in next, then the seams, and the chart build comes last because it works on what was
 * added before.
 */
#include "ED_uvedit.h"
#include "UV_parametrizer.h"
#include "uvedit_intern.h"

#include "ED_image.h"
#include "EM_editmesh.h"
#include "QVI_editmesh_types.h"
#include "meshdata_types.h"

PHandle *uvedit_build_handle(Scene *scene, EditMesh *em, bool implicit, bool fill, bool sel,
                             bool correct_aspect)
{
  PHandle *handle = param_handle_create();
  if (correct_aspect) {
    EditMeshFace *active = EM_active_face_get(em, 1);
    MTFace *tf = active ? ED_uvedit_face_uv(em, active) : nullptr;
    if (tf) {
      float aspx, aspy;
      ED_image_uv_aspect(tf->tpage, &aspx, &aspy);
      // Equal aspects leave the handle as it was created, as does a missing active face or one
      // without UVs.
      if (aspx != aspy) {
        param_handle_set_aspect(handle, aspx, aspy);
      }
    }
  }

  intptr_t index = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = index++;
  }

  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    if (!tf || efa->hide || (sel && !(efa->select & EM_SELECT))) {
      continue;
    }
    // A triangle has a null v4, so only the first three slots of the arrays below are filled.
    const int nverts = efa->v4 ? 4 : 3;
    EditMeshVert *verts[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    ParamKey vkeys[4];
    float *co[4], *uv[4];
    ParamBool pin[4], select[4];
    bool any_selected = false;
    for (int i = 0; i < nverts; i++) {
      vkeys[i] = verts[i]->tmp.l;
      // Both co and uv are addresses inside the mesh data, not copies.
      co[i] = verts[i]->co;
      uv[i] = tf->uv[i];
      pin[i] = (tf->unwrap & UV_CORNER_PIN(i)) != 0;
      select[i] = uvedit_corner_test(scene, efa, tf, i) != 0;
      any_selected |= select[i] != 0;
    }
    /* Implicit charts are the islands of the UVs the user picked. */
    if (implicit && !any_selected) {
      continue;
    }
    param_handle_add_face(handle, ParamKey(efa), nverts, vkeys, co, uv, pin, select);
  }

  // Implicit charts are built without any seams being marked.
  if (!implicit) {
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->seam) {
        param_handle_mark_seam(handle, eed->v1->tmp.l, eed->v2->tmp.l);
      }
    }
  }
  param_handle_build_charts(handle, fill, implicit);
  return handle;
}
