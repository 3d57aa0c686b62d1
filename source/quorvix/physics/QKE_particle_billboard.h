/* Billboard axes of a particle drawn or rendered as a face turned towards a viewing object. */
#pragma once

struct Object;

/* ParticleBillboard.align (the settings' bb_align values) */
#define PART_BB_ALIGN_X 0
#define PART_BB_ALIGN_Y 1
#define PART_BB_ALIGN_Z 2
#define PART_BB_ALIGN_VIEW 3
#define PART_BB_ALIGN_VEL 4

struct ParticleBillboard {
  Object *ob; /* the viewing object */
  float vec[3], vel[3];
  float offset[2];
  float size, tilt;
  int lock;
  short align;
};

/* Axes scaled by the size and turned by the tilt, the face normal, and the offset centre. A
 * non-finite location or velocity clears them all and the billboard's location and velocity. */
void QKE_particle_billboard_make(ParticleBillboard *bb, float xvec[3], float yvec[3],
                                 float zvec[3], float centre[3]);
