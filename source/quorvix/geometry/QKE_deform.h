/* Vertex groups and deform weights: an object's named groups (its defbase list, a group's index
 * being its position there), the per-vertex weight records, and the left/right name flipping
 * that pairs mirrored groups. Absent weights read as 0. Main thread; nothing here locks. */
#pragma once

#include "deform_types.h"
#include "meshdata_types.h"

struct ListBase;
struct Object;

/* Groups of an object. */

/* The group named exactly name, or null. */
bDeformGroup *QKE_defgroup_lookup_name(Object *ob, const char *name);
/* Its index, or -1; a null or empty name gives -1. */
int QKE_defgroup_index_of_name(Object *ob, const char *name);
/* The index of group in the object's list, or -1. */
int QKE_defgroup_position(Object *ob, const bDeformGroup *group);
/* Makes the group's name unique among the object's other groups: an empty name becomes "Group",
 * a clash cuts the name at its first "." and numbers it ".001" to ".999". Null object: nothing. */
void QKE_defgroup_name_unique(bDeformGroup *group, Object *ob);
/* A new unlinked copy ("copy deformGroup"), owned by the caller; null for null. */
bDeformGroup *QKE_defgroup_duplicate(const bDeformGroup *group);
/* Empties dest (without freeing what it held) and appends a copy of every group of source. */
void QKE_defgroup_list_duplicate(ListBase *dest, const ListBase *source);
/* Writes the left/right mirrored form of name into out (32 bytes; may be name itself):
 * "Arm.L" -> "Arm.R", "L.Arm" -> "R.Arm", "ArmRight" -> "ArmLeft". A ".123" ending is kept,
 * or dropped with strip_number. Names with nothing to mirror come back unchanged. */
void QKE_defgroup_flip_name(char *out, const char *name, int strip_number);
/* A new map ("get_defgroup_flip_map", caller frees) of one entry per group: the index of the
 * group named like its flipped name, else -1 (or the group itself with use_default); null when
 * the object has no groups. */
int *get_defgroup_flip_map(Object *ob, int use_default);
/* The index of the mirror partner of group index; without one, index with use_default, else -1. */
int QKE_defgroup_flip_index(Object *ob, int index, int use_default);

/* Weights of one vertex. Group indices are not checked against any object. */

/* The record of group def_nr, or null (also for a null vertex or a negative index). */
MDeformWeight *QKE_defvert_weight_lookup(const MDeformVert *dvert, int def_nr);
/* That record, appended with weight 0 when missing ("deformWeight"); null for a null vertex, a
 * negative index or no memory. Earlier records keep their order but move: pointers into the old
 * array are invalid afterwards. */
MDeformWeight *QKE_defvert_weight_ensure(MDeformVert *dvert, int def_nr);
/* The weight of group def_nr, 0 when absent (also for a null vertex or a negative index). */
float QKE_defvert_weight_of_group(const MDeformVert *dvert, int def_nr);
/* The weight of group def_nr at vertex index of dverts; 1 when def_nr is -1 or dverts is null.
 * index is not checked. */
float QKE_defvert_array_weight(const MDeformVert *dverts, int index, int def_nr);
/* Makes dest's weights a copy of source's. */
void QKE_defvert_copy(MDeformVert *dest, const MDeformVert *source);
/* Each record's group index i becomes map[i]; map must cover every index present. */
void QKE_defvert_remap(MDeformVert *dvert, const int *map);
/* Scales the weights to sum to 1 (a single weight becomes 1); all-zero weights stay. */
void QKE_defvert_normalize(MDeformVert *dvert);
/* Each record's group index i becomes flip_map[i] where that is not negative. */
void QKE_defvert_flip(MDeformVert *dvert, const int *flip_map);
/* When both have weights, writes each source weight of group i into dest's group map[i] (skipped
 * for a negative map[i]); with existing_only only into records dest already has. */
void QKE_defvert_sync_mapped(MDeformVert *dest, const MDeformVert *source, const int *map,
                             int existing_only);
