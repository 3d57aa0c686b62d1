/* Places on an emitter face: interpolation of locations, normals, tangents, texture
 * coordinates and colours by corner weights, weights within an undeformed face, and the face
 * frame that hair space is built on. */
#pragma once

struct MCol;
struct MFace;
struct MTFace;
struct MVert;
struct OrigSpaceFace;

/* Any output may be null; tangents are written only when both are asked for. */
void QKE_particle_interpolate_face(const MVert *mvert, const MFace *mface, const MTFace *tface,
                                   const float (*orco)[3], const float w[4], float vec[3],
                                   float nor[3], float utan[3], float vtan[3], float orco_out[3],
                                   float ornor[3]);
void QKE_particle_interpolate_uv(const MTFace *tface, int quad, const float w[4], float uv[2]);
void QKE_particle_interpolate_mcol(const MCol *mcol, int quad, const float w[4], MCol *out);
void QKE_particle_weights_to_origspace(const OrigSpaceFace *osface, int quad, const float w[4],
                                       float neww[4]);
/* Row-vector frame of a triangle: row 2 its normal, row 1 the direction texture coordinate A
 * grows in (zero when the corners' coordinates are degenerate), row 0 = row 1 x row 2. */
void QKE_particle_tri_matrix(const float p1[3], const float p2[3], const float p3[3],
                             const float (*uv)[2], float mat[4][4]);
