/*
 * Keeps an image's metadata as a linked list of key/value strings owned by the image. Lookup walks
 * from the head, so the first node with a matching key answers. Setting replaces that node's
 * value, or appends a new node through the add path when the key is not there yet.
 */
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <cstring>

int IMB_metadata_get(const ImBuf *ibuf, const char *key, char *buffer, size_t length)
{
  if (!ibuf || !key) {
    return 0;
  }
  for (const ImMetaData *info = ibuf->meta_list; info; info = info->next) {
    if (std::strcmp(info->key, key) == 0) {
      if (buffer && length > 0) {
        QVI_str_copy_bounded(buffer, info->value, length);
      }
      return 1;
    }
  }
  return 0;
}

// Appends without looking for the key: a second add of the same key leaves a node that
// IMB_metadata_get does not reach.
int IMB_metadata_add(ImBuf *ibuf, const char *key, const char *value)
{
  if (!ibuf || !key || !value) {
    return 0;
  }
  ImMetaData *info = MEM_calloc_struct<ImMetaData>("ImMetaData");
  if (!info) {
    return 0;
  }
  info->key = QVI_str_dup(key);
  info->value = QVI_str_dup(value);
  if (!info->key || !info->value) {
    if (info->key) {
      MEM_free_block(info->key);
    }
    if (info->value) {
      MEM_free_block(info->value);
    }
    MEM_free_block(info);
    return 0;
  }
  // Walking the links rather than the nodes lets an empty list and a filled one share the same
  // final store.
  ImMetaData **tail = &ibuf->meta_list;
  while (*tail) {
    tail = &(*tail)->next;
  }
  *tail = info;
  return 1;
}

int IMB_metadata_set(ImBuf *ibuf, const char *key, const char *value)
{
  if (!ibuf || !key || !value) {
    return 0;
  }
  for (ImMetaData *info = ibuf->meta_list; info; info = info->next) {
    if (std::strcmp(info->key, key) == 0) {
      // The copy is made before the old value is freed, so a failed allocation keeps the old
      // value, and value may even point into it.
      char *copy = QVI_str_dup(value);
      if (!copy) {
        return 0;
      }
      MEM_free_block(info->value);
      info->value = copy;
      return 1;
    }
  }
  return IMB_metadata_add(ibuf, key, value);
}

void IMB_metadata_free(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  ImMetaData *info = ibuf->meta_list;
  while (info) {
    ImMetaData *next = info->next;
    MEM_free_block(info->key);
    MEM_free_block(info->value);
    MEM_free_block(info);
    info = next;
  }
  ibuf->meta_list = nullptr;
}
