/* Particle systems in the render database: the conversion of one system into hair strands,
 * ribbons, wires, halos, lines or billboards, and the geometry of one particle sample or one
 * path segment.
 *
 * Building thread only: the open end of the current ribbon or wire is process-wide, so only one
 * system converts at a time. */
#pragma once

#include "RE_particles.h"

struct DerivedMesh;
struct Material;
struct MCol;
struct ObjectRen;
struct ParticleKey;
struct ParticleSettings;
struct ParticleSystem;
struct RenderSession;

/* The per-particle work record, zeroed at the start of a conversion. */
struct ParticleRenderState {
  MCol *colours;          /* one per emitter colour layer, or null */
  float *orco;            /* the current particle's 3 original coordinates */
  float *uvs;             /* one pair per emitter UV layer, or null */
  float *surface_normal;  /* emitter normal in camera space, or null */
  float path_time;        /* 0..1 along the path */
  float adapt_cos;
  float adapt_pixels;
  float halo_size;
  int uv_count, colour_count;
  int first;              /* the next call starts a new path */
  int line;               /* the next call makes one whole segment */
  int adaptive;
  int generated_uv_layer; /* gets strand coordinates instead of emitter UVs; -1 none */
};

/* 1 when the system was handled (also for systems drawn as objects or groups), 0 when it cannot
 * be rendered. */
int render_particles_init(RenderSession *re, ObjectRen *obr, ParticleSystem *psys, int timeoffset);
/* The emitter face's UVs and colours at the particle's weights (face and volume emission). */
void render_particle_emitter_layers(int from, DerivedMesh *dm, const float fuv[4], int face,
                                    ParticleRenderState *sd);

/* One particle at one time; state holds its world-space position and velocity. */
void render_particle_geometry(int ren_as, ParticleSettings *part, RenderSession *re,
                              ObjectRen *obr, DerivedMesh *dm, Material *ma,
                              ParticleRenderState *sd, ParticleBillboardInput *bb,
                              const ParticleKey *state, int seed, float hasize);
/* One path segment from prev to p (camera space), or a path's start with sd->first. */
void render_particle_curve(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, Material *ma,
                           ParticleRenderState *sd, const float p[3], const float prev[3],
                           int seed);
void render_particle_strand_ribbon(RenderSession *re, ObjectRen *obr, Material *ma,
                                   ParticleRenderState *sd, const float p[3], const float prev[3]);
void render_particle_wire(ObjectRen *obr, Material *ma, const float p[3], const float prev[3],
                          int first, int line);
void render_particle_billboard(RenderSession *re, ObjectRen *obr, Material *ma,
                               const ParticleBillboardInput *bb);
/* The eased position along a strand: t^(1 + ease) below 0, t^(1 / (1 - ease)) above. */
float particle_strand_ease(float t, float ease);
