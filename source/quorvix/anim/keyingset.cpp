/* Keying sets: named lists of data paths that the keyframing tools key together. */

#include "QKE_animsys.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

KeyingSet *QKE_keyingset_create(ListBase *list, const char *name, short flag, short keyingflag)
{
  KeyingSet *ks = MEM_calloc_struct<KeyingSet>("KeyingSet");
  QVI_str_copy_bounded_utf8(ks->name, name && name[0] ? name : "KeyingSet", sizeof(ks->name));
  ks->flag = flag;
  ks->keyingflag = keyingflag;
  QVI_list_push_back(list, ks);
  QVI_list_make_unique_name(list, ks, "KeyingSet", '.', offsetof(KeyingSet, name),
                            sizeof(ks->name));
  return ks;
}

KS_Path *QKE_keyingset_path_lookup(KeyingSet *ks, ID *id, const char * /*group_name*/,
                                   const char *rna_path, int array_index, int /*groupmode*/)
{
  if (!ks || !id || !rna_path) {
    return nullptr;
  }
  for (KS_Path *ksp = static_cast<KS_Path *>(ks->paths.first); ksp; ksp = ksp->next) {
    if (ksp->id != id) {
      continue;
    }
    if (ksp->rna_path && std::strcmp(ksp->rna_path, rna_path) != 0) {
      continue;
    }
    if (ksp->array_index == array_index) {
      return ksp;
    }
  }
  return nullptr;
}

KS_Path *QKE_keyingset_append_path(KeyingSet *ks, ID *id, const char *group_name,
                                   const char *rna_path, int array_index, short flag,
                                   short groupmode)
{
  if (!ks || !rna_path) {
    std::printf("ERROR: no Keying Set and/or RNA Path to add path with \n");
    return nullptr;
  }
  if (!id) {
    std::printf("ERROR: No ID provided for Keying Set Path. \n");
    return nullptr;
  }
  if (QKE_keyingset_path_lookup(ks, id, group_name, rna_path, array_index, groupmode)) {
    if (anim_debug()) {
      std::printf("ERROR: destination already exists in Keying Set \n");
    }
    return nullptr;
  }
  KS_Path *ksp = MEM_calloc_struct<KS_Path>("KeyingSet Path");
  ksp->id = id;
  ksp->idtype = QKE_id_code(id);
  QVI_str_copy_bounded_utf8(ksp->group, group_name ? group_name : "", sizeof(ksp->group));
  ksp->rna_path = QVI_str_dup(rna_path);
  ksp->array_index = array_index;
  ksp->flag = flag;
  ksp->groupmode = groupmode;
  QVI_list_push_back(&ks->paths, ksp);
  return ksp;
}

void QKE_keyingset_remove_path(KeyingSet *ks, KS_Path *ksp)
{
  if (!ks || !ksp) {
    return;
  }
  QKE_id_data_block_freed(nullptr, ksp);
  if (ksp->rna_path) {
    MEM_free_block(ksp->rna_path);
  }
  QVI_list_unlink(&ks->paths, ksp);
  MEM_free_block(ksp);
}

void QKE_keyingset_clear(KeyingSet *ks)
{
  if (!ks) {
    return;
  }
  while (ks->paths.first) {
    QKE_keyingset_remove_path(ks, static_cast<KS_Path *>(ks->paths.first));
  }
}

void QKE_keyingsets_release(ListBase *list)
{
  if (!list) {
    return;
  }
  KeyingSet *ks = static_cast<KeyingSet *>(list->first);
  while (ks) {
    KeyingSet *next = ks->next;
    QKE_keyingset_clear(ks);
    MEM_free_block(ks);
    ks = next;
  }
  list->first = list->last = nullptr;
}

void QKE_keyingsets_duplicate(ListBase *new_list, const ListBase *list)
{
  if (!new_list || !list) {
    return;
  }
  QVI_list_duplicate(new_list, list);
  for (KeyingSet *ks = static_cast<KeyingSet *>(new_list->first); ks; ks = ks->next) {
    ListBase paths = ks->paths;
    QVI_list_duplicate(&ks->paths, &paths);
    for (KS_Path *ksp = static_cast<KS_Path *>(ks->paths.first); ksp; ksp = ksp->next) {
      if (ksp->rna_path) {
        ksp->rna_path = QVI_str_dup(ksp->rna_path);
      }
    }
  }
}
