/* F-curves, their modifier stacks and drivers: evaluation at a time, key search, ranges, handle
 * upkeep, baking to samples, copy and free. Main thread only; nothing here locks. Messages go to
 * standard output as the animation kernel's convention asks. */
#pragma once

#include "fcurve_types.h"
#include "listbase_types.h"

struct BezTriple;
struct ID;
struct PointerRNA;
struct PropertyRNA;
struct StructRNA;
struct bAction;

/* Curves. */

float QKE_fcurve_value_at(FCurve *fcu, float time);
/* Stores the value in curval, unless the curve has no points and neither a valid driver nor a
 * curve-generating modifier (then curval keeps its old value). */
void QKE_fcurve_calculate(FCurve *fcu, float time);
FCurve *QKE_fcurve_lookup(ListBase *list, const char *path, int index);
FCurve *QKE_fcurve_next_with_path(FCurve *fcu, const char *path);
FCurve *QKE_fcurve_of_property(PointerRNA *ptr, PropertyRNA *prop, int index, bAction **r_action,
                               int *r_driven);
FCurve *QKE_fcurve_of_data_property(ID *id, void *data, StructRNA *type, const char *prop_name,
                                    int index);
/* The insertion index of time among count keys; *r_replace 1 when a key lies within 0.01. */
int binarysearch_bezt_index(const BezTriple *keys, float time, int count, int *r_replace);
void QKE_fcurve_key_range(const FCurve *fcu, float *r_start, float *r_end);
/* Scales the handles v2 (of key v1) and v3 (of key v4) towards their keys when their x extents
 * together exceed the segment's, so the segment has no loop in x. */
void QKE_bezier_correct_segment(float v1[2], float v2[2], float v3[2], float v4[2]);
void QKE_fcurve_bounds(const FCurve *fcu, float *r_xmin, float *r_xmax, float *r_ymin,
                       float *r_ymax);
void QKE_fcurve_recalc_handles(FCurve *fcu);
/* One key's part of QKE_fcurve_recalc_handles, beside its neighbours as they are now. */
void QKE_fcurve_key_handles_recalc(FCurve *fcu, int index);
/* Key insertion into one curve, for the curve definitions and the scripting layer's keys. */
enum {
  FCURVE_INSERT_NEEDED = 0x1,
  FCURVE_INSERT_FAST = 0x4,
  FCURVE_INSERT_REPLACE = 0x10,
};
/* Index of the inserted key or of the existing key at its frame moved to its value; -1 when
 * nothing was inserted. */
int QKE_fcurve_key_insert(FCurve *fcu, const BezTriple *bezt, int options);
/* bezt as the key at index, the later ones moved up one, the array grown by doubling when
 * full; no handles recalculated. */
void QKE_fcurve_key_insert_at(FCurve *fcu, int index, const BezTriple *bezt);
/* A key at frame with handles one frame either side, handle types and interpolation from the
 * preferences, inserted in frame order or moving the key already at that frame to value;
 * handles recalculated unless fast; with three or more keys (and not replace-only) it takes
 * the previous key's interpolation (the next one's when first). The key's index, or -1 when
 * nothing was inserted or moved (replace-only at an empty frame, or a sampled curve). */
int QKE_fcurve_point_insert(FCurve *fcu, float frame, float value, int options);
void QKE_fcurve_update_handle_types(FCurve *fcu);
/* Whether the handles are what a full recalculation of the keys as they are now leaves. */
bool QKE_fcurve_handles_settled(const FCurve *fcu);
/* Whoever changes keys, handle types or the handle mode without recalculating every key's
 * handles says so: the next key insertion then recalculates them all instead of only those
 * beside the new key. */
void QKE_fcurve_handles_unsettle(FCurve *fcu);
/* For the curve of owner (an action, or a block with animation data) whose keys hold bezt. */
void QKE_fcurve_handles_unsettle_key(ID *owner, const BezTriple *bezt);
/* The handles a full recalculation gives after the key at index was inserted or its value
 * moved; when settled_before (the handles were settled just before that change) and every key
 * keeps settling, only the key and its neighbours are recalculated. */
void QKE_fcurve_recalc_handles_around(FCurve *fcu, int index, bool settled_before);
void QKE_fcurve_sort_keys(FCurve *fcu);
int QKE_fcurve_keys_unsorted(const FCurve *fcu);

typedef float (*FcuSampleFunc)(FCurve *fcu, void *data, float time);
float fcurve_sample_value_cb(FCurve *fcu, void *data, float time);
void QKE_fcurve_bake_samples(FCurve *fcu, void *data, int start, int end, FcuSampleFunc sample);

FCurve *QKE_fcurve_duplicate(const FCurve *fcu);
void QKE_fcurve_list_duplicate(ListBase *dst, const ListBase *src);
void QKE_fcurve_destroy(FCurve *fcu);
void QKE_fcurve_list_destroy(ListBase *list);

/* Modifiers. */

struct FModTypeEntry {
  short type;
  short size;
  short acttype; /* 0 time outside the keys, 2 replaces values, 3 generates the curve */
  short requirements;
  char name[64];
  char data_name[64];
  void (*free_data)(FModifier *fcm);
  void (*copy_data)(FModifier *fcm, const FModifier *src);
  void (*new_data)(void *data);
  void (*verify_data)(FModifier *fcm);
  float (*evaluate_modifier_time)(FCurve *fcu, FModifier *fcm, float cvalue, float evaltime);
  void (*evaluate_modifier)(FCurve *fcu, FModifier *fcm, float *cvalue, float evaltime);
};

#define FMI_TYPE_EXTRAPOLATION 0
#define FMI_TYPE_REPLACE_VALUES 2
#define FMI_TYPE_GENERATE_CURVE 3

const FModTypeEntry *QKE_fmodifier_typeinfo(int type);
const FModTypeEntry *QKE_fmodifier_typeinfo_of(const FModifier *fcm);
FModifier *QKE_fmodifier_append(ListBase *modifiers, int type);
FModifier *QKE_fmodifier_duplicate(const FModifier *src);
/* Frees what dst holds, then fills it with copies of src's modifiers. */
void QKE_fmodifier_list_duplicate(ListBase *dst, const ListBase *src);
int remove_fmodifier(ListBase *modifiers, FModifier *fcm);
void QKE_fmodifier_remove_at(ListBase *modifiers, int index);
void QKE_fmodifier_list_release(ListBase *modifiers);
FModifier *QKE_fmodifier_active(ListBase *modifiers);
void QKE_fmodifier_set_active(ListBase *modifiers, FModifier *fcm);
int QKE_fmodifier_list_has(const ListBase *modifiers, int type, int acttype);
float QKE_fmodifiers_time(ListBase *modifiers, FCurve *fcu, float cvalue, float evaltime);
void QKE_fmodifiers_value(ListBase *modifiers, FCurve *fcu, float *cvalue, float evaltime);
/* Generator settings after the order or mode changed: resizes the coefficient array. */
void QKE_fmodifier_generator_verify(FModifier *fcm);

/* Drivers. */

float QKE_driver_evaluate(ChannelDriver *driver, float time);
float QKE_driver_variable_value(ChannelDriver *driver, DriverVar *dvar);
DriverVar *QKE_driver_append_variable(ChannelDriver *driver);
void QKE_driver_variable_set_type(DriverVar *dvar, int type);
void QKE_driver_remove_variable(ChannelDriver *driver, DriverVar *dvar);
void QKE_driver_destroy(FCurve *fcu);
ChannelDriver *QKE_driver_duplicate(const ChannelDriver *driver);
float driver_target_value(ChannelDriver *driver, DriverTarget *dtar);
float dvar_single_property_value(ChannelDriver *driver, DriverVar *dvar);
float dvar_rotation_difference_value(ChannelDriver *driver, DriverVar *dvar);
float dvar_location_difference_value(ChannelDriver *driver, DriverVar *dvar);
float dvar_transform_channel_value(ChannelDriver *driver, DriverVar *dvar);

/* The scripting layer's evaluation of a scripted driver. Until that layer fills
 * QKE_anim_script_hooks.pydriver_eval: with automatic scripts off it prints the skip message,
 * on it marks the driver invalid; both give 0. */
float QPY_pydriver_eval(ChannelDriver *driver);

struct QKE_AnimScriptHooks {
  float (*pydriver_eval)(ChannelDriver *driver);
  /* Drops the compiled expression of a driver. */
  void (*object_release)(void *expr_comp);
};
extern QKE_AnimScriptHooks QKE_anim_script_hooks;

