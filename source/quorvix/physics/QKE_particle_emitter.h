/* Places on an emitter face: interpolation of locations, normals, tangents, texture
 * coordinates and colours by corner weights, weights within an undeformed face, and the face
 * frame that hair space is built on. */
#pragma once

/* num_dmcache: the element was not found in the derived mesh; a child whose num is a derived
 * element already. */
#define DMCACHE_NOTFOUND -1
#define DMCACHE_ISCHILD -2

struct DerivedMesh;
struct LinkNode;
struct MCol;
struct MFace;
struct MTFace;
struct MVert;
struct Object;
struct OrigSpaceFace;
struct ParticleData;
struct ParticleSystem;
struct ParticleSystemModifierData;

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

/* Place of an element record (from, undeformed index, derived index, weights, depth) on the
 * derived mesh dm. An element that cannot be mapped gives location 0, normal (0, 0, 1), zero
 * tangents and orco, undeformed normal (0, 0, 1). Any output may be null. */
void QKE_particle_on_derived_mesh(DerivedMesh *dm, int from, int index, int index_dmcache,
                                  const float fw[4], float foffset, float vec[3], float nor[3],
                                  float utan[3], float vtan[3], float orco[3], float ornor[3]);
/* The same on the modifier's mesh; grid places are the location stored in fw. Without a
 * modifier every output is zero. */
void QKE_particle_on_emitter(ParticleSystemModifierData *psmd, int from, int index,
                             int index_dmcache, const float fw[4], float foffset, float vec[3],
                             float nor[3], float utan[3], float vtan[3], float orco[3],
                             float ornor[3]);
/* 1 with the derived element and its weights when the record maps onto dm. */
int QKE_particle_map_index_on_dm(DerivedMesh *dm, int from, int index, int index_dmcache,
                                 const float fw[4], float foffset, int *mapindex,
                                 float mapfw[4]);
/* The derived face holding the point fw of undeformed face index, searched among candidates
 * (list values are derived face indices) or all faces; -1 when there is none. */
int QKE_particle_dm_face_lookup(Object *ob, DerivedMesh *dm, int index, const float fw[4],
                                LinkNode *candidates);
/* Frame of the particle's face (undeformed coordinates with orco); identity when the particle
 * is on no face of dm. */
void QKE_particle_face_matrix(Object *ob, DerivedMesh *dm, const ParticleData *pa,
                              float mat[4][4], int orco);
/* Hair space to object, undeformed object and world space: the face frame with the particle's
 * place as its last row. */
void QKE_particle_hair_to_object_matrix(Object *ob, DerivedMesh *dm, int from,
                                        const ParticleData *pa, float hairmat[4][4]);
void QKE_particle_hair_to_orco_matrix(Object *ob, DerivedMesh *dm, int from,
                                      const ParticleData *pa, float hairmat[4][4]);
void QKE_particle_hair_to_world_matrix(Object *ob, DerivedMesh *dm, int from,
                                       const ParticleData *pa, float hairmat[4][4]);
/* Hair space of particle point of psys to world space on the system's emitter mesh; the
 * identity without that mesh or particle. */
void QKE_particle_hair_to_global_matrix(Object *ob, ParticleSystem *psys, int point,
                                        float mat[4][4]);
/* vec (object direction) into the frame of the particle's face. */
void QKE_particle_vec_rot_to_face(DerivedMesh *dm, const ParticleData *pa, float vec[3]);
