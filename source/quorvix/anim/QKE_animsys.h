/* Animation data of data blocks and its evaluation: the path writer, the evaluation of actions,
 * drivers, overrides and the NLA stack, renaming of data paths, and keying sets. Main thread
 * only. Failures are silent unless the debug flag is on; they never stop other curves. */
#pragma once

#include "anim_types.h"
#include "listbase_types.h"

struct FCurve;
struct ID;
struct Main;
struct PointerRNA;
struct bAction;
struct bActionGroup;

/* Animation data. */

int QKE_id_type_has_animdata(const ID *id);
AnimData *QKE_animdata_of_id(ID *id);
AnimData *QKE_animdata_ensure(ID *id);
void QKE_animdata_release(ID *id);
AnimData *QKE_animdata_duplicate(AnimData *adt);
int QKE_animdata_copy_between_ids(ID *to, ID *from);
void QKE_animdata_localize_actions(AnimData *adt);

typedef void (*QKE_AnimDataVisitor)(ID *owner, AnimData *adt, void *user_data);
void QKE_animdata_main_foreach(Main *main, QKE_AnimDataVisitor visitor, void *user_data);

void QKE_animdata_rename_paths(ID *owner, AnimData *adt, const char *prefix, const char *old_name,
                               const char *new_name, int old_index, int new_index, int verify);
void QKE_animdata_rename_paths_all(const char *prefix, const char *old_name,
                                   const char *new_name);

/* Evaluation. */

/* 1 on success (and when the property exists but cannot be animated), 0 on failure. */
int animsys_write_path_value(PointerRNA *ptr, const char *path, int array_index, float value);
void animsys_eval_fcurve_list(PointerRNA *ptr, ListBase *list, float time);
void animsys_eval_action(PointerRNA *ptr, bAction *act, void *remap, float time);
void animsys_eval_action_group(PointerRNA *ptr, bAction *act, bActionGroup *agrp, void *remap,
                               float time);
void animsys_eval_drivers(PointerRNA *ptr, AnimData *adt, float time);
void animsys_eval_nla(PointerRNA *ptr, AnimData *adt, float time);
void QKE_animsys_eval_animdata(ID *id, AnimData *adt, float time, int recalc);
void QKE_animsys_eval_main(Main *main, float time);

/* Keying sets. */

KeyingSet *QKE_keyingset_create(ListBase *list, const char *name, short flag, short keyingflag);
KS_Path *QKE_keyingset_append_path(KeyingSet *ks, ID *id, const char *group_name,
                                   const char *rna_path, int array_index, short flag,
                                   short groupmode);
KS_Path *QKE_keyingset_path_lookup(KeyingSet *ks, ID *id, const char *group_name,
                                   const char *rna_path, int array_index, int groupmode);
void QKE_keyingset_remove_path(KeyingSet *ks, KS_Path *ksp);
void QKE_keyingsets_duplicate(ListBase *new_list, const ListBase *list);
void QKE_keyingset_clear(KeyingSet *ks);
void QKE_keyingsets_release(ListBase *list);
