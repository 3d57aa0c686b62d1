/* Particle systems in a 3D view: the vertex arrays a system keeps between redraws, the element
 * writer of each draw style, and the services of the physics kernel that are not yet built. */
#pragma once

#include <cstddef>

struct ParticleBillboardInput;
struct ParticleKey;
struct ParticleSimulationData;
struct ParticleSystem;
struct PTCacheEdit;
struct Object;
struct Base;
struct RegionView3D;
struct Scene;
struct View3D;

/* Owned by a particle system through its pdd field. */
struct ParticleDrawData {
  float *vdata, *vd;   /* 3 floats a vertex */
  float *ndata, *nd;   /* billboard normals */
  float *cdata, *cd;   /* axis colours */
  float *vedata, *ved; /* velocity lines: 2 vertices an element */
  float *ma_r, *ma_g, *ma_b;
  int totpoint_size; /* bytes of the vertex array */
  int flag;          /* PARTICLE_DRAW_DATA_FINISHED */
  int totpoint;      /* elements of the last build */
};
#define PARTICLE_DRAW_DATA_FINISHED 0x1

/* The bytes of (particles + shown children) elements of verts_per_element vertices of 3 floats,
 * times trails; 0 when that overflows an int. */
size_t view3d_particle_array_bytes(int totpart, int totchild_shown, int trail_count,
                                   int verts_per_element);
/* Frees the arrays and zeroes their counts; the record stays. */
void view3d_particle_draw_data_free(ParticleSystem *psys);
/* Frees the arrays and the record, for the system's own release. */
void view3d_particle_draw_data_release(ParticleSystem *psys);
/* The buffers are built again at the next draw. */
void view3d_particle_draw_data_outdate(ParticleSystem *psys);

void view3d_particle_system_draw(Scene *scene, RegionView3D *rv3d, View3D *v3d, Base *base,
                                 ParticleSystem *psys, int dt);
/* Particle edit mode: refreshes the edit and its paths before the system draws; draws the paths
 * and the keys or tips of the select mode. */
void view3d_particle_edit_prepare(Object *ob, PTCacheEdit *edit, Scene *scene);
void view3d_particle_edit_draw(Scene *scene, View3D *v3d, PTCacheEdit *edit);
/* The object's current particle edit when it belongs to psys (psys null: any), else null. */
PTCacheEdit *view3d_particle_edit_get(Scene *scene, Object *ob, ParticleSystem *psys);
