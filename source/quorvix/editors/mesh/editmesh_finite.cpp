/* Operations whose numbers scripts may set up to the float range can carry coordinates past it:
 * a snapshot of the edit mesh before, and the mesh put back with a report after when a vertex
 * came out inf or NaN, so a document never holds such vertices. */
#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "QKE_report.h"
#include "QVI_math_vector.h"
#include "WM_types.h"

bool EM_coords_finite(const EditMesh *em)
{
  for (auto *eve = static_cast<const EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (!QVI_v3_is_finite(eve->co)) {
      return false;
    }
  }
  return true;
}

void *EM_finite_guard_begin(EditMesh *em)
{
  return em ? mesh_undo_from_editmesh(em) : nullptr;
}

int EM_finite_guard_end(void *guard, EditMesh *em, ReportList *reports, int ret)
{
  if (!guard) {
    return ret;
  }
  if ((ret & OPERATOR_FINISHED) && !EM_coords_finite(em)) {
    if (mesh_undo_to_editmesh(guard, em)) {
      EM_report_nonfinite(reports);
      ret = OPERATOR_CANCELLED;
    } else {
      /* Left finished, so that an undo step can take the result back. */
      QKE_report_list_add(reports, RPT_ERROR,
                          "Result has non-finite coordinates, and there was no memory to put "
                          "the mesh back");
    }
  }
  mesh_undo_free(guard);
  return ret;
}

void EM_report_nonfinite(ReportList *reports)
{
  QKE_report_list_add(reports, RPT_ERROR_INVALID_INPUT, "Result would have non-finite coordinates");
}
