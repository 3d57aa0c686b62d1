/* Shared by the derived-mesh files of this module. */
#pragma once

struct CustomData;
struct DerivedMesh;

/* The face layer set of the edit mesh behind an edit-mesh derived mesh (block form), or null for
 * any other kind. */
CustomData *qke_editderived_face_data(DerivedMesh *dm);
