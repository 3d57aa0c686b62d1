/* Spline IK: a chain of bones fitted along a curve object. While a pose is solved, a tree is
 * built for every chain tip carrying a spline-IK constraint, its joints bound to fractions of the
 * curve, and the chain evaluated from its root to its tip; the trees live only for that solve.
 * Main thread only. */
#pragma once

struct Object;
struct Scene;
struct bConstraint;
struct bPoseChannel;
struct bSplineIKConstraint;

/* bSplineIKConstraint.flag */
#define SPLINEIK_BOUND 0x1
#define SPLINEIK_CHAIN_OFFSET 0x2
#define SPLINEIK_NO_STRETCH 0x4
#define SPLINEIK_EVEN_DIVISIONS 0x8
#define SPLINEIK_NO_CURVERADIUS 0x10

/* bSplineIKConstraint.xzScaleMode */
#define SPLINEIK_XZS_NONE 0
#define SPLINEIK_XZS_ORIGINAL 1
#define SPLINEIK_XZS_VOLUMETRIC 2

/* The channel flag of a root that has spline-IK trees. */
#define POSE_IKSPLINE 0x8000
#define POSE_DONE_TREE 0x400 /* bPoseChannel.flag: solved as part of a tree this evaluation */

/* One chain of one solve (allocation "SplineIK Tree"), in its root channel's iktree list. The
 * first three fields are shared with the other kinds of tree kept in that list. */
struct SplineIKTree {
  SplineIKTree *next, *prev;
  int type; /* the constraint type, 22 */
  int free_points; /* points is a duplicate made for this solve */
  int chainlen;    /* channels in chain */
  float *points;   /* chainlen + 1 joint fractions, tip first */
  bPoseChannel **chain; /* tip to root ("SplineIK Chain") */
  bPoseChannel *root;
  bConstraint *con;
  bSplineIKConstraint *ik_data;
};

/* Builds the tree of the tip pchan (binding its joints when they are not bound yet). */
void splineik_tree_from_channel(Scene *scene, bPoseChannel *pchan);
/* Every channel of ob's pose that carries spline IK builds its tree. */
void splineik_init_trees(Scene *scene, Object *ob, float ctime);
/* Evaluates every spline-IK tree of root from the root to the tip, then frees them. */
void splineik_tree_execute(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
/* Fits the channel at index (0 the tip) of the tree's chain to the curve. */
void splineik_bone_solve(SplineIKTree *tree, Scene *scene, Object *ob, bPoseChannel *pchan,
                         int index, float ctime);
