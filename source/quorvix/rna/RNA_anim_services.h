/* What the animation definitions (curves, drivers, actions) need from the animation kernel,
 * which sits above this layer and fills the table at its install. Main thread. */
#pragma once

struct AnimData;
struct ChannelDriver;
struct DriverVar;
struct FCurve;
struct FModifier;
struct KS_Path;
struct KeyingSet;
struct NlaStrip;
struct PointerRNA;
struct ID;
struct ListBase;
struct bAction;
struct bActionGroup;

struct RNA_AnimCurveHooks {
  /* The block's animation data, null when it has none (never made here). */
  AnimData *(*animdata_of_id)(ID *id);
  float (*fcurve_value_at)(FCurve *fcu, float frame);
  /* (0, 1) without keys or samples; the end is start + 1 when both meet. */
  void (*fcurve_key_range)(const FCurve *fcu, float *r_start, float *r_end);
  /* Frees the curve record with its keys, samples, path, driver and modifiers. */
  void (*fcurve_destroy)(FCurve *fcu);
  /* Null when the type has no information, or a cycles modifier is asked for a non-empty list. */
  FModifier *(*fmodifier_append)(ListBase *modifiers, int type);
  /* Unlinks and frees fcm when the list holds it; 0 otherwise. */
  int (*fmodifier_remove)(ListBase *modifiers, FModifier *fcm);
  DriverVar *(*driver_append_variable)(ChannelDriver *driver);
  void (*driver_variable_set_type)(DriverVar *dvar, int type);
  void (*driver_remove_variable)(ChannelDriver *driver, DriverVar *dvar);
  void (*action_key_range)(const bAction *act, float *r_start, float *r_end, int with_modifiers);
  /* Appended, flagged selected, named uniquely (an empty name gives "Group"). */
  bActionGroup *(*action_group_create)(bAction *act, const char *name);
  /* After the group's last curve (or the nearest earlier group's, else at the head). */
  void (*action_group_insert_fcurve)(bAction *act, bActionGroup *agrp, FCurve *fcu);
  /* Out of its group and out of the action's curve list. */
  void (*action_group_remove_fcurve)(bAction *act, FCurve *fcu);
  /* Strip timing within its list (ptr->data is the strip): neighbours and transitions follow. */
  void (*nlastrip_start_set)(PointerRNA *ptr, float value);
  void (*nlastrip_end_set)(PointerRNA *ptr, float value);
  /* Moves and scales a meta strip's children into its extents. */
  void (*nlameta_fit_children)(NlaStrip *meta);
  /* The strip's "influence" and "strip_time" curves, made for the animated switches that are on. */
  void (*nlastrip_ensure_control_curves)(NlaStrip *strip);
  /* The default name for an empty one, then unique among the strips of adt's tracks. */
  void (*nlastrip_make_name_unique)(AnimData *adt, NlaStrip *strip);
  /* Null (with a console message) without a path or block, or for a path the set has. */
  KS_Path *(*keyingset_append_path)(KeyingSet *ks, ID *id, const char *group_name,
                                    const char *rna_path, int array_index, short flag,
                                    short groupmode);
  void (*keyingset_remove_path)(KeyingSet *ks, KS_Path *ksp);
};

extern RNA_AnimCurveHooks RNA_anim_curve_hooks;


