/* Runtime records of one cloth modifier's simulation and the operations that build, step and
 * free them. The persistent settings are in physics_types.h. All positions are world space;
 * velocities are position changes per frame. Main thread only. */
#pragma once

struct BVHTree;
struct ClothModifierData;
struct CollisionModifierData;
struct DerivedMesh;
struct EdgeHash;
struct LinkNode;
struct ListBase;
struct MFace;
struct Object;
struct Scene;

#define CLOTH_VERTEX_PINNED 0x1

/* ClothSpring.spring_type */
#define CLOTH_SPRING_STRUCTURAL 0x2
#define CLOTH_SPRING_SHEAR 0x4
#define CLOTH_SPRING_BENDING 0x8
#define CLOTH_SPRING_GOAL 0x10
/* ClothSpring.spring_flags: the spring acts in the current force evaluation. */
#define CLOTH_SPRING_ACTIVE 0x4

/* ClothSimSettings.flags */
#define CLOTH_SIM_NO_COLLISION 0x4
#define CLOTH_SIM_PIN 0x8
#define CLOTH_SIM_STIFFNESS_SCALING 0x100
/* Structural and shear springs push back when compressed too (hair). */
#define CLOTH_SIM_SPRINGS_PUSH 0x2000

/* ClothCollSettings.flags */
#define CLOTH_COLL_ENABLED 0x2
#define CLOTH_COLL_SELF 0x4

struct ClothVertex {
  int flags;
  float velocity[3];      /* position change per frame */
  float goal_position[3]; /* pinning target on the evaluated mesh */
  float position[3];
  float previous_position[3]; /* goal position of the previous frame */
  float step_position[3], step_start[3], step_velocity[3];
  float mass;
  float goal;
  float impulse[3];
  float (*rest_position)[3]; /* own position, or an entry of the mesh's rest-shape layer */
  int impulse_count;
  float average_spring_length; /* 0.49 x mean rest length of its structural springs */
  float structural_weight, bending_weight, shear_weight;
  int attached_springs;
};

struct ClothSpring {
  int vertex_a, vertex_b; /* vertex_a < vertex_b; equal for goal springs */
  float rest_length;
  int block_index; /* off-diagonal block in the solver's matrices */
  int spring_type;
  int spring_flags;
  float jacobian_position[3][3], jacobian_velocity[3][3];
  float force[3];
  float stiffness_weight;
};

struct Cloth {
  ClothVertex *vertices;
  LinkNode *springs; /* ClothSpring, newest first */
  unsigned int vertex_count, spring_count, face_count;
  unsigned char old_solver_type;
  BVHTree *face_tree, *vertex_tree;
  MFace *faces;
  void *solver_data;
  EdgeHash *spring_edges; /* vertex pairs joined by a spring */
};

/* One entry of the solver table; the operations return 1 on success. */
struct ClothSolverType {
  const char *name;
  int id;
  int (*init)(Object *ob, ClothModifierData *clmd);
  int (*solver)(Object *ob, float frame, ClothModifierData *clmd, ListBase *effectors);
  int (*free)(ClothModifierData *clmd);
};
extern const ClothSolverType QKE_cloth_solvers[];
/* The table entry of the settings' solver_type, or null past the table. */
const ClothSolverType *QKE_cloth_solver_of(const ClothModifierData *clmd);

/* The modifier's step at its place in the stack: a new mesh with the simulated positions (the
 * caller releases it), or the input itself when no copy could be made. */
DerivedMesh *QKE_cloth_modifier_step(ClothModifierData *clmd, Scene *scene, Object *ob,
                                     DerivedMesh *dm, int use_render, int final_evaluation);
/* Frees the runtime record; nothing without one. */
void cloth_free_modifier(Object *ob, ClothModifierData *clmd);
void cloth_free_modifier_extern(ClothModifierData *clmd);
int cloth_uses_vertex_groups(const ClothModifierData *clmd);
/* Builds the record from dm (world space through ob's obmat); 0 with the modifier's error set
 * and no record. */
int cloth_from_object(Object *ob, ClothModifierData *clmd, DerivedMesh *dm);
int cloth_build_springs(ClothModifierData *clmd, DerivedMesh *dm);

/* Settings defaults of a new modifier; existing effector weights are kept. */
void QKE_cloth_settings_defaults(ClothModifierData *clmd);
/* One frame: vertex history, new goals from dm, the effector list and the solver. */
int cloth_step(Object *ob, ClothModifierData *clmd, DerivedMesh *dm, int framenr);

/* Collision. */
struct CollPair {
  double distance;
  float normal[3];     /* unit */
  float separation[3]; /* from the collider triangle towards the cloth triangle */
  float cloth_point[3], collider_point[3];
  int flag;
  int cloth_v1, cloth_v2, cloth_v3;
  int collider_v1, collider_v2, collider_v3;
};

/* Face tree (4-ary, 26 axes) and vertex tree (4-ary, 6 axes) at previous_position; null without
 * a cloth, faces or vertices. */
BVHTree *cloth_bvh_build(ClothModifierData *clmd, float epsilon);
BVHTree *cloth_bvh_build_self(ClothModifierData *clmd, float epsilon);
/* Refits to step_start, swept to step_position when moving. */
void cloth_bvh_update(ClothModifierData *clmd, int moving);
void cloth_bvh_update_self(ClothModifierData *clmd, int moving);
/* Contacts of cloth face face_a against collider face face_b (up to four triangle pairs) into
 * out; returns the number written. */
int cloth_collision_pair_test(ClothModifierData *clmd, CollisionModifierData *collmd, int face_a,
                              int face_b, CollPair *out);
/* Corrects step_position and step_velocity against the colliders and the cloth itself; 1 when
 * object contacts changed velocities. step and step_length are fractions of the frame. */
int QKE_cloth_collide_objects(Object *ob, ClothModifierData *clmd, float step, float step_length);
/* Whether QKE_cloth_collide_objects can find anything to respond to: a collider with a tree or
 * self collision. Without either it changes no position or velocity. */
int QKE_cloth_collision_needed(Object *ob, ClothModifierData *clmd);

/* The implicit solver (the table's only entry). */
int implicit_init(Object *ob, ClothModifierData *clmd);
int implicit_solver_step(Object *ob, float frame, ClothModifierData *clmd, ListBase *effectors);
int implicit_release(ClothModifierData *clmd);
void implicit_set_positions(ClothModifierData *clmd);
