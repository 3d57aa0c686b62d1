/* Runtime records of one cloth modifier's simulation: the vertices it moves; the springs are
 * listed from the cloth solver. The settings are in physics_types.h. */
#pragma once

struct BVHTree;
struct EdgeHash;
struct LinkNode;
struct MFace;

#define CLOTH_VERTEX_PINNED 0x1

struct ClothVertex {
  int flags;
  float velocity[3];      /* position change per frame */
  float goal_position[3]; /* pinning target on the evaluated mesh */
  float position[3];
  float previous_position[3];
  float step_position[3], step_start[3], step_velocity[3];
  float mass;
  float goal;
  float impulse[3];
  float (*rest_position)[3];
  int impulse_count;
  float average_spring_length;
  float structural_weight, bending_weight, shear_weight;
  int attached_springs;
};

struct Cloth {
  ClothVertex *vertices;
  LinkNode *springs;
  unsigned int vertex_count, spring_count, face_count;
  unsigned char old_solver_type;
  BVHTree *face_tree, *vertex_tree;
  MFace *faces;
  void *solver_data;
  EdgeHash *spring_edges;
};
