/*
 * Handles singly linked chains of value pointers, where a chain is just a pointer to its first
 * node and null means empty. Functions that can change the head take its address, while those that
 * only walk or free take the first node.
 */
#include "QVI_linklist.h"

#include "QVI_memarena.h"

#include "MEM_guardedalloc.h"

static void qvi_linknode_link_front(LinkNode **chain, LinkNode *node, void *value)
{
  node->value = value;
  node->next = *chain;
  *chain = node;
}

LinkNode *QVI_linknode_prepend(LinkNode **chain, void *value)
{
  if (chain == nullptr) {
    return nullptr;
  }
  LinkNode *node = static_cast<LinkNode *>(MEM_alloc_block(sizeof(LinkNode), "nlink"));
  if (node == nullptr) {
    return nullptr;
  }
  qvi_linknode_link_front(chain, node, value);
  return node;
}

// The node belongs to the arena and goes away with it, so such a chain must not be passed to
// QVI_linknode_free_all, which frees each node as a separate block.
LinkNode *QVI_linknode_prepend_arena(LinkNode **chain, void *value, MemoryArena *arena)
{
  if (chain == nullptr || arena == nullptr) {
    return nullptr;
  }
  LinkNode *node = static_cast<LinkNode *>(QVI_memarena_take(arena, sizeof(LinkNode)));
  if (node == nullptr) {
    return nullptr;
  }
  qvi_linknode_link_front(chain, node, value);
  return node;
}

void QVI_linknode_append(LinkNode **chain, void *value)
{
  if (chain == nullptr) {
    return;
  }
  LinkNode *node = static_cast<LinkNode *>(MEM_alloc_block(sizeof(LinkNode), "nlink"));
  if (node == nullptr) {
    return;
  }
  node->next = nullptr;
  node->value = value;
  // Points at the pointer to overwrite, first the head and then each next field, so an empty chain
  // needs no special case.
  LinkNode **slot = chain;
  while (*slot) {
    slot = &(*slot)->next;
  }
  *slot = node;
}

void QVI_linknode_reverse(LinkNode **chain)
{
  if (chain == nullptr) {
    return;
  }
  LinkNode *reversed = nullptr;
  LinkNode *node = *chain;
  while (node) {
    LinkNode *next = node->next;
    node->next = reversed;
    reversed = node;
    node = next;
  }
  *chain = reversed;
}

int QVI_linknode_count(const LinkNode *first)
{
  int count = 0;
  for (; first; first = first->next) {
    count++;
  }
  return count;
}

int QVI_linknode_index_of(const LinkNode *first, const void *value)
{
  int index = 0;
  for (; first; first = first->next) {
    if (first->value == value) {
      return index;
    }
    index++;
  }
  return -1;
}

void QVI_linknode_apply(LinkNode *first, QVI_LinkNodeApplyFn apply, void *user_data)
{
  if (apply == nullptr) {
    return;
  }
  // The next field is read after the callback returns, so the callback must not free the node.
  for (; first; first = first->next) {
    apply(first->value, user_data);
  }
}

// The head is passed by value, so the caller's own pointer still holds the old address afterwards.
void QVI_linknode_free_all(LinkNode *first, QVI_LinkNodeFreeFn free_value)
{
  while (first) {
    LinkNode *next = first->next;
    if (free_value) {
      free_value(first->value);
    }
    MEM_free_block(first);
    first = next;
  }
}
