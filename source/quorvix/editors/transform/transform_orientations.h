/* Transform orientations: the axes constraints and the manipulator use, the normal and tangent
 * a selection yields, and the custom orientations a scene stores. Main thread only. */
#pragma once

struct bContext;
struct ReportList;
struct TransformOrientation;
struct TransInfo;
struct Object;

/* Kinds transform_orientation_selection_normal finds. */
#define ORIENTATION_NONE 0
#define ORIENTATION_NORMAL 1
#define ORIENTATION_VERT 2
#define ORIENTATION_EDGE 3
#define ORIENTATION_FACE 4

/* Length a stored orientation name is compared and kept on (the record holds 36 bytes). */
#define TRANS_ORIENT_NAME_MAX 35


/* name: a 36-byte buffer, filled with a default when empty and made unique unless overwrite. */
void transform_orientation_create(bContext *C, ReportList *reports, char *name, int use,
                                  int overwrite);
void transform_orientation_remove_index(bContext *C, int index);
void transform_orientation_select(bContext *C, TransformOrientation *ts);
void transform_orientation_select_value(bContext *C, int value);
void transform_orientation_clear_all(bContext *C);
int transform_orientation_count(bContext *C);
TransformOrientation *transform_orientation_find_by_name(bContext *C, const char *name);
/* name: a buffer of at least 36 bytes. */
void transform_orientation_name_make_unique(bContext *C, char *name);
TransformOrientation *transform_orientation_add_matrix(bContext *C, const float mat[3][3],
                                                       char *name, int overwrite);
/* The current custom orientation's matrix and name (r_name: 36 bytes, may be null); 1 when there
 * is one, 0 (outputs untouched) otherwise. */
int transform_orientation_apply(bContext *C, float r_mat[3][3], char *r_name);
int transform_orientation_selection_normal(bContext *C, float r_normal[3], float r_tangent[3],
                                           int active_only);
/* Identity for an empty or degenerate selection. */
void transform_orientation_selection_matrix(bContext *C, float r_mat[3][3], int active_only);
/* Guarded, freed by the caller. */
char *transform_orientation_menu_string(bContext *C, const char *title);
int transform_orientation_matrix_from_normal(float mat[3][3], const float normal[3]);
int transform_orientation_matrix_from_normal_tangent(float mat[3][3], const float normal[3],
                                                     const float tangent[3]);
