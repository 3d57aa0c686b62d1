/* Shape keys: the Key data block of a mesh, curve or lattice, its blocks (shapes), conversions
 * between blocks and owner points, and the evaluation that mixes the blocks into one array of
 * positions: relative keys add each block's difference to its relative block, scaled by the
 * block's value and an optional vertex-group weight; absolute keys pick the blocks around a
 * time and blend up to four of them with linear, cardinal or B-spline weights.
 *
 * A key whose element size does not match its owner's kind (12 bytes for meshes and lattices,
 * 16 for curves) is not evaluated or converted. Where a block has fewer elements than its data
 * holds, only what the data holds is read. Main thread; evaluation is not re-entrant. */
#pragma once

#include "key_types.h"

struct AnimData;
struct CustomData;
struct Curve;
struct Lattice;
struct ListBase;
struct MDeformVert;
struct MVert;
struct Mesh;
struct Object;
struct PropertyRNA;
struct Scene;
struct StructRNA;
struct PointerRNA;

/* Byte size of one element of the key layouts. */
#define KEY_ELEMSIZE_POINT 12 /* meshes and lattices: x, y, z */
#define KEY_ELEMSIZE_CURVE 16 /* curves: x, y, z, tilt */

/* Copy modes of the block-range functions. */
#define KEY_MODE_DUMMY 0     /* meshes and lattices: one point per element */
#define KEY_MODE_BPOINT 1    /* curve control points: one element each */
#define KEY_MODE_BEZTRIPLE 2 /* Bezier points: three elements each, 10 floats out */

/* One spline of a curve as the key code sees it: its points and where their coordinates and
 * tilt lie inside each point record. */
struct QKE_KeySpline {
  int kind;            /* KEY_SPLINE_* */
  int count;           /* control points (pntsu * pntsv) or Bezier points (pntsu) */
  char *points;        /* the first point record */
  int stride;          /* bytes from one point record to the next */
  int position_offset; /* to x, y, z (control point) or the 9 floats handle, point, handle */
  int tilt_offset;     /* to the tilt float */
  int pad;
};

#define KEY_SPLINE_NONE 0   /* neither kind: skipped */
#define KEY_SPLINE_POINTS 1 /* control points */
#define KEY_SPLINE_BEZIER 2 /* Bezier points */

/* Calls into the animation kernel, object evaluation and the data-access layer, filled at
 * start-up. While a slot is empty its part is skipped (no animation data is released or
 * evaluated, no data path is built). */
struct QKE_KeyHooks {
  /* Animation kernel: frees the block's animation data (the caller clears the pointer). */
  void (*animdata_release)(ID *id);
  /* Animation kernel: evaluates the animation data at time; recalc 1 evaluates drivers only. */
  void (*animsys_eval_animdata)(ID *id, AnimData *adt, float time, int recalc);
  /* Data access: the struct type of key blocks, the lookup of a struct's property and the path
   * from the owner block to a property (a guarded string the caller frees, or null). */
  StructRNA *key_block_struct;
  PropertyRNA *(*struct_lookup_property)(PointerRNA *ptr, const char *identifier);
  char *(*path_from_id_to_property)(PointerRNA *ptr, PropertyRNA *prop);
};

extern QKE_KeyHooks QKE_key_hooks;

/* Lattice.flag: the inner points follow the outer ones. */
#define KEY_LATTICE_OUTSIDE 2

/* 1 while mesh and curve evaluation with slurph may sample time in coarse steps; the render
 * conversion sets it to 0 while it runs. */
extern int key_slurph_speedup;

/* Data block. */

/* A new key "Key" in the current main database for owner (ME and LT: point layout, CU: curve
 * layout), absolute, from = owner; null for another code, without a main database or on no
 * memory. */
Key *QKE_key_create_for_id(ID *owner);
/* A copy in the current main database with its own blocks and data; null for null. */
Key *QKE_key_duplicate(Key *key);
/* Frees the animation data and every block with its data; the record stays. */
void QKE_key_release(Key *key);
/* Clears the library link and makes the name unique in the current main database. */
void QKE_key_make_local(Key *key);
/* Appends a block named name (null: "Basis" for the first, else "Key N"), made unique; null on
 * no memory. The first block made becomes the reference. */
KeyBlock *QKE_key_append_block(Key *key, const char *name);
/* The key of the object's mesh, curve or lattice data, or null. */
Key *QKE_object_shape_key(Object *ob);
/* Block shapenr - 1 of that key, or null. */
KeyBlock *QKE_object_active_key_block(Object *ob);
/* The key's reference block, or null. */
KeyBlock *QKE_object_reference_key_block(Object *ob);
/* Block index for 1 <= index < totkey, else null (index 0 is never returned). */
KeyBlock *QKE_key_block_at(Key *key, int index);
/* The block named exactly name, or null (also for a null key or name). */
KeyBlock *QKE_key_block_named(Key *key, const char *name);
/* The data path of the block's "value" relative to the key (caller frees), or null. */
char *QKE_key_block_value_path(Key *key, KeyBlock *kb);

/* Conversions between blocks and owner points; each copies as many points as both hold. */

void QKE_key_block_fill_from_mesh(Mesh *mesh, KeyBlock *kb);
void QKE_key_block_to_mesh(const KeyBlock *kb, Mesh *mesh);
void QKE_key_block_fill_from_lattice(Lattice *lattice, KeyBlock *kb);
void QKE_key_block_to_lattice(const KeyBlock *kb, Lattice *lattice);
void QKE_key_block_fill_from_curve(Curve *curve, KeyBlock *kb, ListBase *splines);
void QKE_key_block_to_curve(const KeyBlock *kb, Curve *curve, ListBase *splines);

/* Evaluation. */

/* The mixed positions of the object's key ("do_ob_key out", caller frees): 3 floats per mesh
 * vertex or lattice point; for curves spline after spline 10 floats per Bezier point and 4 per
 * control point. Null without key, blocks or points, or for a mismatched element size. */
float *do_ob_key(Scene *scene, Object *ob);
/* The four basis weights at t for KEY_LINEAR, KEY_CARDINAL or KEY_BSPLINE (others: linear). */
void QKE_key_interp_weights(float t, float weights[4], int type);
void QKE_key_interp_derivative_weights(float t, float weights[4], int type);
/* The positions to read for kb: for the active block of a mesh in edit mode whose edit mesh has
 * kb's element count, a temporary array of the edit positions stored in *r_free (caller frees);
 * otherwise kb->data and *r_free = null. */
char *key_block_get_data(Key *key, KeyBlock *active, KeyBlock *kb, char **r_free);
/* The weights of group name per vertex or lattice point ("weights", caller frees), or null for
 * an empty name, another object type, data without deform weights or no such group. */
float *QKE_key_group_weights(Object *ob, const char *name);

/* Block ranges: elements start to end of total; out holds the items of elements 0 to total (3
 * floats each for KEY_MODE_DUMMY). A block whose element count differs from total is resampled
 * (except in relative mixing, which passes over it). */

/* Copies kb; with weights (meshes and lattices) out = ref + w * (kb - ref). */
void QKE_key_copy_block_range(int start, int end, int total, float *out, Key *key, KeyBlock *active,
                              KeyBlock *kb, const float *weights, int mode);
/* out = t0 k0 + t1 k1 + t2 k2 + t3 k3. */
void QKE_key_mix_range(int start, int end, int total, float *out, Key *key, KeyBlock *active,
                       KeyBlock *k[4], const float t[4], int mode);
/* The reference block, plus every unmuted block with a value: value (times its run-time group
 * weight) * (block - its relative block). */
void QKE_key_mix_relative_range(int start, int end, int total, float *out, Key *key,
                                KeyBlock *active, int mode);

/* The same over a curve's splines (elements start to end of the key's element space), each
 * spline in its own mode, output items of a spline directly after the previous spline's. */
void QKE_key_copy_block_curve(int start, int end, float *out, Key *key, KeyBlock *active,
                              KeyBlock *kb, ListBase *splines);
void QKE_key_mix_curve(int start, int end, float *out, Key *key, KeyBlock *active, KeyBlock *k[4],
                       const float t[4], ListBase *splines);
void QKE_key_mix_relative_curve(int start, int end, float *out, Key *key, KeyBlock *active,
                                ListBase *splines);
