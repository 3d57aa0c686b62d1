/* Hair keys and hair dynamics: saving the grown strands as keys in hair space, the per-frame
 * step of grown hair (with the strands run through the cloth solver when hair dynamics is on),
 * and the segment-against-mesh test hair editing cuts and places strands with. Main thread
 * only. */
#pragma once

struct DerivedMesh;
struct Object;
struct ParticleSimContext;
struct Scene;

/* Appends one key per particle from its current state (keys allocated on the first). */
void QKE_particle_hair_save(ParticleSimContext *sim, float cfra);
/* The frame of grown hair: display subset, element cache on a reset, dynamics, effectors and
 * the path cache. */
void QKE_particle_hair_step(ParticleSimContext *sim, float cfra);
/* Builds the strands' solver mesh (a fake root before each strand, goal weights from the keys)
 * and runs the system's cloth modifier on it into hair_out_dm. */
void QKE_particle_hair_dynamics(ParticleSimContext *sim);

/* The segment co1-co2 (radius > 0: a sphere swept along it) against the faces of dm (null: ob's
 * final mesh with its particle systems off), at vert_cos when given. A hit nearer than *min_d
 * (a fraction of the segment) updates it, the face, and the corner weights (radius 0) or the
 * contact point (radius > 0); 1 when any did. face_minmax (min then max per face) and
 * segment_minmax may be null. Outputs stay untouched without a hit. */
int QKE_particle_intersect_mesh(Scene *scene, Object *ob, DerivedMesh *dm,
                                const float (*vert_cos)[3], const float co1[3],
                                const float co2[3], float *min_d, int *min_face, float min_w[4],
                                const float (*face_minmax)[6], const float segment_minmax[6],
                                float radius, float ipoint[3]);
/* Recomputes four corner weights of a point on a quad as its mean-value weights. */
void QKE_particle_quad_weights(float w[4], const float (*corners)[3]);
