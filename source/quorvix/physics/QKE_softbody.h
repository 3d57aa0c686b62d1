/* Runtime records of a soft body's simulation: one point per vertex and the springs between
 * them. The SoftBody settings that own them are in physics_types.h. */
#pragma once

struct BodyPoint {
  float target_start[3], target_end[3], target[3]; /* goal positions */
  float pos[3], vec[3];                            /* position and velocity */
  float force[3];
  float goal;
  float prev_pos[3], prev_vec[3], prev_dx[3], prev_dv[3];
  int spring_count;
  int *springs; /* indices into the soft body's springs touching this point */
  float choke, face_choke;
  float ball;
  short flags; /* 0x1 inside a collider in the current force pass */
  float mass;
  float spring_weight;
};

struct BodySpring {
  int v1, v2;
  float len;
  float choke;
  float ext_force[3];
  int springtype; /* 1 edge, 2 bending or lattice diagonal, 3 quad diagonal */
  short flag;     /* 0x1 intersects a collider */
};
