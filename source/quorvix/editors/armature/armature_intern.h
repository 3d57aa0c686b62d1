/* Helpers shared by the armature editing files. */
#pragma once

#include "ED_armature.h"

struct bPose;
struct bPoseChannel;
struct wmOperatorType;

/* D[i][j] = sum_k a[i][k] b[k][j]. */
void armature_m3_product(float d[3][3], const float a[3][3], const float b[3][3]);
/* The roll that turns orientation m0 (from a direction with roll 0) into a: atan2(D[2][0],
 * D[2][2]) of a . m0^-1. */
float armature_roll_between(const float a[3][3], const float m0[3][3]);
/* The unique-name rule over any set of names: taken(name, user) tells a clash. */
void armature_unique_name_by(char name[32], int (*taken)(const char *name, void *user), void *user);
/* The free-and-unlink of one edit bone without re-parenting its children. */
void armature_editbone_free(ListBase *edbo, EditBone *bone);
/* A byte copy under tag (links and pointers as in src). */
EditBone *armature_editbone_byte_copy(const EditBone *src, const char *tag);
/* Data of the object when it is an armature, else null. */
bArmature *armature_of(Object *ob);

/* Operator types of each file. */
void ARMATURE_OT_flip_names(wmOperatorType *ot);
void ARMATURE_OT_autoside_names(wmOperatorType *ot);
void POSE_OT_flip_names(wmOperatorType *ot);
void POSE_OT_autoside_names(wmOperatorType *ot);
