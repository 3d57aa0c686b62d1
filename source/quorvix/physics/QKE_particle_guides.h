/* Curve guides: curve objects with a "GUIDE" force field lead particles along the curve over
 * their life (or strands along their length), keeping their offset from the curve's start. */
#pragma once

struct ListBase;
struct ParticleKey;
struct ParticleSimContext;

/* One particle's relation to one guide: the entry's guide record holds one per particle. */
struct GuideEffectorData {
  float vec_to_point[3]; /* from the guide's start to the particle's start */
  float strength;
};

/* The per-particle offset and strength of every guide of the list (null: nothing). */
void QKE_particle_precalc_guides(ParticleSimContext *sim, ListBase *effectors);
/* Moves key (location and velocity) of particle p by every guide at time in [0, 1]; 1 when the
 * guides moved it. */
int QKE_particle_apply_guides(ListBase *effectors, ParticleKey *key, int p, float time);
