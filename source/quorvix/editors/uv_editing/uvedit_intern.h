/* What the UV editing files share: the edit object's edit mesh and a walk over shown faces. */
#pragma once

#include "ED_uvedit.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"

/* The UV selection bits a face has: three corners for a triangle, four for a quad. */
inline int uvedit_face_select_mask(const EditMeshFace *efa)
{
  return efa->v4 ? UV_FACE_SEL_ALL : 0x1c;
}

/* The edit mesh of a mesh object, or null. */
inline EditMesh *uvedit_edit_mesh(Object *obedit)
{
  if (!obedit || obedit->type != OB_MESH || !obedit->data) {
    return nullptr;
  }
  return static_cast<Mesh *>(obedit->data)->edit_mesh;
}

/* fn(efa, tf) for every face of em that takes part in UV editing for image. */
template<typename Fn> void uvedit_foreach_shown_face(Scene *scene, Image *image, EditMesh *em, Fn fn)
{
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    if (tf && uvedit_face_shown(scene, image, efa, tf)) {
      fn(efa, tf);
    }
  }
}

/* fn(efa, tf, corner) for every selected corner of a face that takes part; whether any face
 * takes part. */
template<typename Fn>
bool uvedit_foreach_selected_corner(Scene *scene, Image *image, EditMesh *em, Fn fn)
{
  bool shown = false;
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    shown = true;
    for (int i = 0; i < (efa->v4 ? 4 : 3); i++) {
      if (uvedit_corner_test(scene, efa, tf, i)) {
        fn(efa, tf, i);
      }
    }
  });
  return shown;
}

/* UV drawing in the image editor's main region, in view space. */
struct ARegion;
struct SpaceImage;
/* Grey outlines with image painting on, else the UV edit data; the 2D cursor when editing. */
void draw_uvedit_main(SpaceImage *sima, ARegion *region, Scene *scene, Object *obedit);
void draw_uvs(SpaceImage *sima, Scene *scene, Object *obedit);
void draw_uvs_shadow(Object *obedit);
/* Faces coloured by angle or area distortion of the aspect-scaled UVs against the 3D shape. */
void draw_uvs_stretch(SpaceImage *sima, Scene *scene, EditMesh *em, MTFace *active_tf);
/* Outlines of the faces of the other selected, visible mesh objects showing the same image. */
void draw_uvs_other(MTFace *active_tf, Scene *scene, Object *obedit);
void draw_uv_cursor(SpaceImage *sima, ARegion *region);
/* The ramp values of the stretch map: of one corner by angle (uv aspect-scaled), of a face by
 * its shares of the 3D and UV areas. */
void uvedit_stretch_angle_values(const EditMeshFace *efa, const float uv[4][2],
                                 float r_values[4]);
float uvedit_stretch_area_value(float area, float uv_area);
/* Pins are drawn about twice the vertex size, kept odd or even like it. */
int uvedit_pin_point_size(int size);

struct bContext;
struct wmOperatorType;

/* SpaceImage.flag: hiding and revealing work on whole faces. */
#define UV_SIMA_FACE_MODE 0x40
/* SpaceImage.sticky */
#define UV_STICKY_DISABLED 1

/* ED_poll_uvedit as an operator poll; the second also needs an image editor in the context. */
bool uvedit_ops_poll(bContext *C);
bool uvedit_ops_poll_image_editor(bContext *C);
/* Names an operator type with the register and undo flags and the poll uvedit_ops_poll. */
void uvedit_operator_base(wmOperatorType *ot, const char *name, const char *idname,
                          const char *tip);
/* After UVs changed: the edit object's data tagged, the UV-data notifier with its mesh;
 * FINISHED. */
int uvedit_uvs_changed(bContext *C, Object *obedit);

void UV_OT_align(wmOperatorType *ot);
void UV_OT_weld(wmOperatorType *ot);
void UV_OT_stitch(wmOperatorType *ot);
void UV_OT_snap_cursor(wmOperatorType *ot);
void UV_OT_snap_selection(wmOperatorType *ot);
void UV_OT_pin(wmOperatorType *ot);
void UV_OT_hide(wmOperatorType *ot);
void UV_OT_reveal(wmOperatorType *ot);
void UV_OT_cursor_set(wmOperatorType *ot);
void UV_OT_tile_set(wmOperatorType *ot);

struct PHandle;
struct wmOperatorType;

/* A parametrizer handle of the edit mesh's unhidden faces (with sel only the selected ones;
 * implicit: only faces with a selected corner UV, the UVs giving the islands, else seams cut
 * them); correct_aspect takes the active face image's aspect. Built, ready for the solvers. */
PHandle *uvedit_build_handle(Scene *scene, EditMesh *em, bool implicit, bool fill, bool sel,
                             bool correct_aspect);

void UV_OT_unwrap(wmOperatorType *ot);
void UV_OT_reset(wmOperatorType *ot);
void UV_OT_sphere_project(wmOperatorType *ot);
void UV_OT_cylinder_project(wmOperatorType *ot);
void UV_OT_cube_project(wmOperatorType *ot);
void UV_OT_project_from_view(wmOperatorType *ot);
void UV_OT_minimize_stretch(wmOperatorType *ot);
void UV_OT_pack_islands(wmOperatorType *ot);
void UV_OT_average_islands_scale(wmOperatorType *ot);

/* Selection operator types. */
void UV_OT_select(wmOperatorType *ot);
void UV_OT_select_loop(wmOperatorType *ot);
void UV_OT_select_linked(wmOperatorType *ot);
void UV_OT_select_linked_pick(wmOperatorType *ot);
void UV_OT_unlink_selection(wmOperatorType *ot);
void UV_OT_select_all(wmOperatorType *ot);
void UV_OT_select_inverse(wmOperatorType *ot);
void UV_OT_select_pinned(wmOperatorType *ot);
void UV_OT_select_border(wmOperatorType *ot);
void UV_OT_circle_select(wmOperatorType *ot);
