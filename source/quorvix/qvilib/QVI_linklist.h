/* Singly linked chains of pointers (LinkNode), built by prepending and often
 * reversed once at the end. A chain is held by a pointer to its first node;
 * the empty chain is null. Nodes are guarded blocks "nlink" unless taken from
 * an arena. Not thread-safe: a chain belongs to one thread at a time. */
#pragma once

struct MemoryArena;

struct LinkNode {
  LinkNode *next;
  void *value;
};

typedef void (*QVI_LinkNodeFreeFn)(void *value);
typedef void (*QVI_LinkNodeApplyFn)(void *value, void *user_data);

/* New node holding value at the front of *chain; returns it. Null chain address or no memory:
 * null, chain unchanged. */
LinkNode *QVI_linknode_prepend(LinkNode **chain, void *value);
/* The same with the node taken from arena; such chains are never freed node by node (the arena
 * releases them). Null when chain or arena is null. */
LinkNode *QVI_linknode_prepend_arena(LinkNode **chain, void *value, MemoryArena *arena);
/* New node holding value at the end of *chain (walks the chain). Nothing on null chain address
 * or no memory. */
void QVI_linknode_append(LinkNode **chain, void *value);
/* Reverses *chain in place and stores the new first node. Null address: nothing. */
void QVI_linknode_reverse(LinkNode **chain);
/* Number of nodes from first on; 0 for null. */
int QVI_linknode_count(const LinkNode *first);
/* 0-based position of the first node holding value; -1 when none. */
int QVI_linknode_index_of(const LinkNode *first, const void *value);
/* Calls apply(value, user_data) for every node in order. Null apply: nothing. */
void QVI_linknode_apply(LinkNode *first, QVI_LinkNodeApplyFn apply, void *user_data);
/* Calls free_value (when given) on each value and frees each node, in order. Only for chains of
 * guarded "nlink" nodes, never for arena chains. */
void QVI_linknode_free_all(LinkNode *first, QVI_LinkNodeFreeFn free_value);
