/* Helpers shared by the mesh and derived-mesh files of this module. */
#pragma once

#include "meshdata_types.h"

/* The unit normal of a triangle (v4 == 0) or quad, zero when degenerate. */
void qke_mesh_face_normal(const MVert *verts, const MFace *mf, float r_no[3]);
/* A unit component as a stored normal component: times 32767, truncated toward zero. */
short qke_normal_to_short(float component);
/* A weight in 0..1 as a stored byte: times 255, truncated toward zero (clamped to 0..255). */
unsigned char qke_unit_to_byte(float value);
/* Normalises an accumulated vertex normal; a zero sum takes the normalised position instead. */
void qke_vertex_normal_finish(float no[3], const float co[3]);
