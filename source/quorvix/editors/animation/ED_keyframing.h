/* The keyframing layer: the one road by which keys enter and leave F-curves, and the keying
 * sets that key named groups of properties together. Main thread. */
#pragma once

#include "listbase_types.h"

struct AnimData;
struct AnimFilterContext;
struct BezTriple;
struct FCurve;
struct ID;
struct KeyingSet;
struct KeyingSetInfo;
struct Object;
struct PointerRNA;
struct PropertyRNA;
struct Scene;
struct StructRNA;
struct bAction;
struct bContext;

/* KeyframeInsertFlag */
enum {
  KEYINS_ONLY_NEEDED = 0x01,
  KEYINS_VISUAL = 0x02,
  KEYINS_FAST = 0x04,
  KEYINS_REPLACE_ONLY = 0x10,
  KEYINS_XYZ_TO_RGB = 0x20,
};

/* KeyframeFindFlag */
enum {
  KEYFIND_LOCAL = 0x001,
  KEYFIND_MUTED = 0x002,
  KEYFIND_ACTIVE_MATERIAL = 0x004,
  KEYFIND_NO_MATERIALS = 0x200,
  KEYFIND_NO_SHAPEKEY = 0x400,
};

/* The preference bits of UserDef.autokey_flag the insert flags come from. */
#define AUTOKEY_FLAG_VISUAL 0x4
#define AUTOKEY_FLAG_XYZ_TO_RGB 0x8
/* ToolSettings.autokey_mode */
#define AUTOKEY_ON 0x1
#define AUTOKEY_MODE_ADD_REPLACE 3
#define AUTOKEY_MODE_REPLACE 5

/* ---- F-curves and keys ---- */

/* Deletes the key at index (negative: from the end); past the end nothing. */
void ANIM_fcurve_key_delete_at(FCurve *fcu, int index, bool recalc);
/* Unlinks fcu from its group and action, or from adt's drivers in drivers mode, and frees it. */
void ANIM_fcurve_remove_from_animdata(AnimFilterContext *ac, AnimData *adt, FCurve *fcu);
/* The insert flags of the preferences; with include_mode the replace-only of the auto-key
 * mode. */
short ANIM_keyframing_flags_get(Scene *scene, bool include_mode);
/* id's action, made (with its animation data) when add is set; null on failure. */
bAction *ANIM_id_action_ensure(ID *id, bool add);
/* The action's F-curve for path and index, made when add is set. */
FCurve *ANIM_action_fcurve_ensure(bAction *act, const char *group_name, const char *rna_path,
                                  int array_index, bool add);
/* Inserts bezt in frame order or moves the key within 0.01 of its frame; the index or -1. */
int ANIM_fcurve_bezt_insert(FCurve *fcu, const BezTriple *bezt, short flag);
/* A key at frame and value with the preferences' interpolation and handles; index or -1. */
int ANIM_fcurve_key_insert(FCurve *fcu, float frame, float value, short flag);
/* The key that insertion at frame with value adds: handles a frame to each side, selected, with
 * the preferred interpolation and handle type. */
BezTriple ANIM_bezt_new_key(float frame, float value);
/* Keys the current value of the property fcu animates; 1 when a key was inserted. */
int ANIM_keyframe_insert_fcurve(PointerRNA *ptr, PropertyRNA *prop, FCurve *fcu, float frame,
                                short flag);
/* Keys path (index -1: every element) of id at frame; the number of keys. */
short ANIM_keyframe_insert_path(ID *id, bAction *act, const char *group_name,
                                const char *rna_path, int array_index, float frame, short flag);
/* Deletes the keys at frame of path; the number deleted. */
short ANIM_keyframe_delete_path(ID *id, bAction *act, const char *group_name,
                                const char *rna_path, int array_index, float frame, short flag);
/* 1 when visual keying applies to the property. */
int visualkey_can_use(PointerRNA *ptr, PropertyRNA *prop);

int ANIM_fcurve_has_key_at(FCurve *fcu, float frame, short filter);
int ANIM_action_has_key_at(bAction *act, float frame, short filter);
int ANIM_object_has_key_at(Object *ob, float frame, short filter);
int ANIM_id_has_key_at(ID *id, float frame, short filter);
/* 1 when automatic keying may key id at the scene's current frame. */
int ANIM_autokey_allowed(Scene *scene, ID *id);

/* ---- Keying sets ---- */

/* Results of ANIM_keyingset_apply besides counts. */
#define KEYINGSET_APPLY_UNUSABLE (-1)
#define KEYINGSET_APPLY_NO_KIND (-2)

KeyingSetInfo *ANIM_keyingset_kind_lookup(const char *idname);
KeyingSet *ANIM_builtin_keyingset_by_name(KeyingSet *prev, const char *name);
void ANIM_keyingset_kind_add(bContext *C, KeyingSetInfo *ksi);
void ANIM_keyingset_kind_remove(bContext *C, KeyingSetInfo *ksi);
void ANIM_keyingset_kinds_free_all(void);
/* The process-wide list of built-in keying sets, one per registered kind. */
ListBase *ANIM_builtin_keyingsets(void);
KeyingSet *ANIM_scene_active_keyingset(Scene *scene);
/* position + 1 in the scene's list, -(position + 1) in the built-in list, 0 when neither. */
int ANIM_scene_keyingset_position(Scene *scene, KeyingSet *ks);
/* The keying set "type" names: 0 the active one, n the scene's n-th, -n the n-th built-in. */
KeyingSet *ANIM_keyingset_by_type(Scene *scene, int type);
void ANIM_relative_keyingset_source_add(ListBase *sources, ID *id, StructRNA *type, void *data);
/* Frees the sources added by ANIM_relative_keyingset_source_add. */
void ANIM_relative_keyingset_sources_free(ListBase *sources);
/* mode 0 inserts, 1 deletes; the number of keys, or KEYINGSET_APPLY_*. */
int ANIM_keyingset_apply(bContext *C, ListBase *sources, bAction *act, KeyingSet *ks, short mode,
                         float frame);
void ANIM_keyingset_menu_show(bContext *C, const char *title, const char *op_name);
bool ANIM_keyingset_usable(bContext *C, KeyingSet *ks);

/* ---- Registration ---- */

void ANIM_OT_keyframe_insert(struct wmOperatorType *ot);
void ANIM_OT_keyframe_insert_menu(struct wmOperatorType *ot);
void ANIM_OT_keyframe_delete(struct wmOperatorType *ot);
void ANIM_OT_keyframe_delete_v3d(struct wmOperatorType *ot);
void ANIM_OT_keyframe_insert_button(struct wmOperatorType *ot);
void ANIM_OT_keyframe_delete_button(struct wmOperatorType *ot);
void ANIM_OT_keyingset_button_add(struct wmOperatorType *ot);
void ANIM_OT_keyingset_button_remove(struct wmOperatorType *ot);
void ANIM_OT_keying_set_add(struct wmOperatorType *ot);
void ANIM_OT_keying_set_remove(struct wmOperatorType *ot);
void ANIM_OT_keying_set_path_add(struct wmOperatorType *ot);
void ANIM_OT_keying_set_path_remove(struct wmOperatorType *ot);
void ANIM_OT_keying_set_active_set(struct wmOperatorType *ot);
