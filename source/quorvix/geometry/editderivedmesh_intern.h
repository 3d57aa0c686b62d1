/* Shared by the edit-mesh derived-mesh files of this module. */
#pragma once

#include "QKE_DerivedMesh.h"

#include "QVI_editmesh_types.h"

struct EditMeshDerivedMesh {
  DerivedMesh dm;
  EditMesh *editMesh;      /* not owned */
  float (*positions)[3];   /* deformed positions in vertex order, owned; null: the vertices' */
  float (*vertNormals)[3]; /* unit normals for positions, owned */
  float (*faceNormals)[3]; /* unit face normals for positions, owned */
};

inline EditMeshDerivedMesh *qke_emdm_of(DerivedMesh *dm)
{
  return reinterpret_cast<EditMeshDerivedMesh *>(dm);
}

/* Writes each vertex's list position into its scratch word. */
void qke_emdm_number_verts(EditMesh *em);
/* Position and normal of a vertex and normal of face i, from the deformed positions when there
 * are any (the vertices must be numbered), else from the edit elements. */
const float *qke_emdm_vert_co(const EditMeshDerivedMesh *emdm, const EditMeshVert *eve);
const float *qke_emdm_vert_no(const EditMeshDerivedMesh *emdm, const EditMeshVert *eve);
const float *qke_emdm_face_no(const EditMeshDerivedMesh *emdm, const EditMeshFace *efa, int i);
/* Installs the drawing slots. */
void qke_emdm_set_draw_slots(DerivedMesh *dm);
