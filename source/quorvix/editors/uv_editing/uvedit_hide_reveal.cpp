/* Hiding and revealing UVs. With sync selection they hide and reveal mesh elements. Without it
 * the UV editor shows only the mesh-selected faces, so hiding deselects mesh elements and
 * revealing selects the shown-but-unselected faces again. */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "EM_editmesh.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "QVI_editmesh_types.h"
#include "meshdata_types.h"
#include "scene_types.h"
#include "space_editors_types.h"

namespace
{

constexpr unsigned UV_NOTE_SELECT = NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT;

bool selected(short flag)
{
  return (flag & EM_SELECT) != 0;
}

// A null sima, which happens when the context has no image editor, counts as face mode off.
bool face_mode_of(const SpaceImage *sima)
{
  return sima && (sima->flag & UV_SIMA_FACE_MODE);
}

// The next pointer is read after fn returns, so fn may change flags on a face but must not unlink
// or free it.
template <typename Fn> void for_each_face(EditMesh *em, Fn fn)
{
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    fn(efa);
  }
}

/* Without sync selection: deselects the mesh elements of the faces whose UVs are hidden. */
void hide_unsynced(EditMesh *em, Scene *scene, const SpaceImage *sima, bool swap)
{
  const bool face_mode = face_mode_of(sima);
  for_each_face(em, [&](EditMeshFace *efa) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    if (!tf || !selected(efa->select)) {
      return;
    }
    const int n = em_face_corner_count(efa);
    if (!face_mode) {
      if (em->selectmode == SCE_SELECT_FACE) {
        // The mask has only three corner bits for a triangle. This matters because reveal_unsynced
        // sets UV_FACE_SEL_ALL on triangles too, and the extra bit must not count as a selected
        // corner.
        const bool any = (tf->flag & uvedit_face_select_mask(efa)) != 0;
        if (any != swap) {
          EM_face_select_flag_set(efa, 0);
        }
      } else {
        for (int i = 0; i < n; i++) {
          if (bool(tf->flag & UV_CORNER_SEL(i)) != swap) {
            // Only the vertex flag changes here. The face keeps its own flag until the flush after
            // the walk, so a neighbour sharing this vertex still passes the selected test above
            // and has its UVs handled.
            em_face_vert(efa, i)->select &= ~EM_SELECT;
          }
        }
      }
    } else if (uvedit_face_test(scene, efa, tf) != swap) {
      if (em->selectmode == SCE_SELECT_FACE) {
        // Vertices keep their flags here. Edges shared with a face that stays selected lose theirs
        // too, and the reselect walk below sets them again.
        efa->select &= ~EM_SELECT;
        for (int i = 0; i < n; i++) {
          em_face_edge(efa, i)->select &= ~EM_SELECT;
        }
      } else {
        EM_face_select_flag_set(efa, 0);
      }
    }
    // This must follow the tests above, which read these bits. It runs for each mesh-selected face
    // with UVs, including those that stay shown.
    tf->flag &= ~UV_FACE_SEL_ALL;
  });
  // This is a bit test, so mixed modes such as vertex plus face are included, while the face-only
  // steps compare with == and leave them out.
  if (em->selectmode & (SCE_SELECT_VERTEX | SCE_SELECT_EDGE)) {
    EM_flush_deselect_from_verts(em);
  }
  // Neighbouring faces share edges and vertices, so deselecting one can strip parts of another
  // that is still selected. Setting the survivors again restores them.
  if (em->selectmode == SCE_SELECT_FACE) {
    for_each_face(em, [&](EditMeshFace *efa) {
      if (selected(efa->select)) {
        EM_face_select_flag_set(efa, 1);
      }
    });
  }
  EM_selection_history_validate(em);
}

int hide_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = uvedit_edit_mesh(obedit);
  const bool swap = RNA_boolean_get(op->ptr, "unselected");
  // Sync selection picks the path: the mesh itself is hidden, or only its selection changes and no
  // hide flag is set here.
  if (scene->toolsettings->uv_flag & UV_SYNC_SELECTION) {
    EM_hide_mesh(em, swap);
  } else {
    hide_unsynced(em, scene, CTX_get_image_space(C), swap);
  }
  WM_notifier_add(C, UV_NOTE_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

bool shown_unselected(const EditMeshFace *efa)
{
  return efa->hide == 0 && !selected(efa->select);
}

/* Without sync selection: the faces neither hidden nor selected come back selected, with the
 * UVs of their corners that were not selected in the mesh. */
void reveal_unsynced(EditMesh *em, const SpaceImage *sima)
{
  const bool face_mode = face_mode_of(sima);
  const bool sticky = !sima || sima->sticky != UV_STICKY_DISABLED;
  for_each_face(em, [&](EditMeshFace *efa) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    if (!tf || !shown_unselected(efa)) {
      return;
    }
    if (em->selectmode == SCE_SELECT_FACE) {
      tf->flag |= UV_FACE_SEL_ALL;
      if (face_mode) {
        EM_face_select_flag_set(efa, 1);
      } else {
        efa->select |= EM_SELECT;
      }
      return;
    }
    const int n = em_face_corner_count(efa);
    if (!face_mode || sticky) {
      for (int i = 0; i < n; i++) {
        // If a quad has corners 0 and 1 selected in the mesh, only corners 2 and 3 get their UV
        // bits. Selecting vertices during this walk would make a later neighbour see its shared
        // corners as already selected and skip them.
        if (!selected(em_face_vert(efa, i)->select)) {
          tf->flag |= UV_CORNER_SEL(i);
        }
      }
      efa->select |= EM_SELECT;
    } else if (!EM_face_any_vert_flag(efa, EM_SELECT)) {
      tf->flag |= UV_FACE_SEL_ALL;
      efa->select |= EM_SELECT;
    }
  });
  // In this combination the first walk already selected whole faces through
  // EM_face_select_flag_set, so nothing is left to spread.
  if (face_mode && em->selectmode == SCE_SELECT_FACE) {
    return;
  }
  for_each_face(em, [&](EditMeshFace *efa) {
    if (efa->hide == 0 && selected(efa->select)) {
      EM_face_select_flag_set(efa, 1);
    }
  });
  if (face_mode) {
    EM_flush_select_from_verts(em);
  }
}

int reveal_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (scene->toolsettings->uv_flag & UV_SYNC_SELECTION) {
    EM_reveal_mesh(em);
  } else {
    reveal_unsynced(em, CTX_get_image_space(C));
  }
  WM_notifier_add(C, UV_NOTE_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

} // namespace

void UV_OT_hide(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Hide Selected", "UV_OT_hide", "Hide (un)selected UV vertices");
  ot->on_exec = hide_exec;
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Hide unselected rather than selected.");
}

void UV_OT_reveal(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Reveal Hidden", "UV_OT_reveal", "Reveal all hidden UV vertices");
  ot->on_exec = reveal_exec;
}
