/* What the UV editing files share: the edit object's edit mesh and a walk over shown faces. */
#pragma once

#include "ED_uvedit.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"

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
float uvedit_stretch_angle_value(const EditMeshFace *efa, const float uv[4][2], int corner);
float uvedit_stretch_area_value(float area, float uv_area);
/* Pins are drawn about twice the vertex size, kept odd or even like it. */
int uvedit_pin_point_size(int size);
