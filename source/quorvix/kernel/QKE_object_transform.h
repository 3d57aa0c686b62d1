/* Object transform evaluation: an object's local matrices from location, rotation and scale,
 * its world matrix obmat through the parent kinds (object, curve path, bone, one and three
 * vertices, armature or lattice deform), slow parents, time offsets and the frame-to-time
 * mapping, constraints; the per-object update of the scene update; and the view parameters of
 * an object used as the viewing camera.
 *
 * Work of other subsystems goes through QKE_object_eval_hooks (QKE_object_eval_hooks.h). The
 * sub-frame offsets and the switches below are process-wide, and an evaluation temporarily
 * overwrites and restores its parent's record: main thread only, one evaluation at a time. */
#pragma once

struct Object;
struct RenderData;
struct Scene;
struct rctf;

/* Local matrices (row layout; a point is a row vector, so A.B applies A first). */

/* The diagonal of size + dsize. */
void QKE_object_scale_matrix3(const Object *ob, float out[3][3]);
/* R.D of the rotation and the delta rotation by rotmode. Quaternion modes normalise ob->quat in
 * place first (a zero quaternion becomes (0, 1, 0, 0)). */
void QKE_object_rotation_matrix3(Object *ob, float out[3][3]);
/* S.R.D: scale, then the rotations. */
void QKE_object_rot_scale_to_mat3(Object *ob, float out[3][3]);
/* The 4x4 of QKE_object_rot_scale_to_mat3 moved to loc + dloc. */
void QKE_object_local_matrix4(Object *ob, float out[4][4]);
/* Stores the rotation of mat (rows may carry scale) in the fields of ob's rotmode; with
 * use_compat, Euler angles nearest to the current rot. */
void QKE_object_store_rotation_from_matrix3(Object *ob, const float mat[3][3], int use_compat);
/* loc, size and the rotation from a 4x4 (shear is lost). */
void QKE_object_set_transform_from_matrix(Object *ob, const float mat[4][4]);

/* Time. */

/* sf, plus the parent's offset (recursively) while ipoflag has 0x800. A parent loop counts each
 * object once. Null: 0. */
float QKE_object_time_offset(const Object *ob);
/* ((field offset + blur offset) + frame) * framelen (scene may be null: no scaling) - offset.
 * ob is not used. */
float QKE_scene_frame_to_time(Scene *scene, Object *ob, float frame, float offset);
/* The renderer's sub-frame offsets, both 0 at start. */
void QKE_time_set_blur_offset(float value);
void QKE_time_set_field_offset(float value);
/* While on (the start), curve-path parents follow the curve's animated time; the frame
 * duplicator turns it off around objects without "use_dupli_frames_speed". */
void QKE_object_set_curve_speed_switch(int on);
/* While non-zero, parents are never re-evaluated at another time (0 at start). */
void QKE_object_set_no_parent_reevaluation(int value);
/* The upper 3x3 of parentinv.P of the last object evaluated with a parent (not simulated). */
void QKE_object_origin_matrix(float out[3][3]);

/* Parenting. */

/* Position of vertex or point index of parent in parent's local space; (0, 0, 0) when not
 * found, for other types and while the geometry kernel is not there. Null parent: (0, 0, 0). */
void QKE_object_parent_vertex_position(Object *parent, int index, float out[3]);

/* Evaluation. Null object: nothing. Null scene: frame 0. */

/* Computes ob->obmat at time: drivers, parent (re-evaluated at the time when its ctime differs,
 * then restored), slow parent, constraints and the negative-scale bit. A parent that is being
 * evaluated further up the same chain (a parent loop) is used as it stands. */
void QKE_object_evaluate_transform_at_time(Scene *scene, Object *ob, float time);
/* The same at the scene's current frame. */
void QKE_object_evaluate_transform(Scene *scene, Object *ob);
/* Without time offsets or parent re-evaluation (lamps of the GPU layer); constraints always at
 * the scene frame; transflag untouched. */
void QKE_object_evaluate_simulated(Scene *scene, Object *ob);
/* Zeroes the caller's work record, copies ob's parent settings and constraint list pointers into
 * it and evaluates it: work->obmat is what the parent and constraints give. work is not in any
 * main database; nothing needs freeing. */
void QKE_object_evaluate_parent_only(Scene *scene, Object *ob, Object *work);
/* The update of a tagged object (transform, data, particles, quick cache, proxy), clearing
 * recalc bits 1, 2 and 4; also points ob's proxy back at ob. Null scene or ob: nothing. */
void QKE_object_run_update(Scene *scene, Object *ob);

/* Viewing. */

/* The projection of camera_ob (a camera, a lamp or any object) over winx x winy pixels: sets
 * or clears render mode bits 8 (orthographic) and sets 0x400 (panorama) in rd; lens, clipsta and
 * clipend are read for other objects and written for cameras and lamps (a camera or lamp
 * without data counts as another object). winx and winy must be above 0. Null rd or
 * camera_ob: nothing. */
void QKE_object_camera_view_params(RenderData *rd, Object *camera_ob, int winx, int winy,
                                   int field_second, float winmat[4][4], rctf *viewplane,
                                   float *clipsta, float *clipend, float *lens, float *ycor,
                                   float *viewdx, float *viewdy);
/* The focus distance of a camera object: YF_dofdist, or |z| of dof_ob's origin in the camera's
 * space; 0 for other objects and for a camera without data. */
float QKE_camera_dof_distance(const Object *ob);
