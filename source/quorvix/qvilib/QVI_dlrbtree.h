/* Red-black tree whose nodes are at the same time a doubly linked list in
 * sorted order, so that it can be searched in logarithmic time and walked like
 * a ListBase. The tree stores no keys: nodes are the caller's records, which
 * begin with DLRBT_TreeNode, and a comparison callback decides the order.
 *
 * Insertion does not link the new node into the list; call
 * QVI_rbtree_relink_sorted after a batch of insertions before walking the list
 * or using QVI_rbtree_find_prev / QVI_rbtree_find_next. Not thread-safe. */
#pragma once

struct DLRBT_TreeNode {
  DLRBT_TreeNode *next, *prev; /* list links in sorted order */
  DLRBT_TreeNode *left, *right;
  DLRBT_TreeNode *parent; /* null for the root */
  char colour;            /* DLRBT_RED or DLRBT_BLACK */
  char _pad[7];
};

enum { DLRBT_BLACK = 0, DLRBT_RED = 1 };

/* May be created by QVI_rbtree_create or live inside another record. first and last make it
 * usable as a ListBase. */
struct DLRBT_Tree {
  void *first, *last;
  void *root;
};

/* -1 when data orders before node (go left), 1 when after (go right), 0 when equal. */
typedef short (*DLRBT_CompareFn)(void *node, void *data);
/* Makes a node (a guarded block starting with DLRBT_TreeNode) from data; null on failure. */
typedef DLRBT_TreeNode *(*DLRBT_NewNodeFn)(void *data);
/* Called with (existing node, data) when data equals a node already in the tree. */
typedef void (*DLRBT_UpdateFn)(void *node, void *data);

/* New empty tree (guarded "DLRBT_Tree"); the caller frees it with MEM_free_block after
 * QVI_rbtree_clear. Null when memory runs out. */
DLRBT_Tree *QVI_rbtree_create(void);
/* Clears first, last and root without freeing anything. Null: nothing. */
void QVI_rbtree_init(DLRBT_Tree *tree);
/* Frees every node with the guarded allocator (through the list when first is set, else
 * through the tree) and clears the record, which itself is not freed. Null: nothing. */
void QVI_rbtree_clear(DLRBT_Tree *tree);

/* Inserts a node made by new_node(data) and rebalances; returns it (not yet in the list). When
 * a node equal to data exists, calls update(node, data) when given and returns null. Null also
 * when tree, compare or new_node is null or when new_node returns null. */
DLRBT_TreeNode *QVI_rbtree_add(DLRBT_Tree *tree, DLRBT_CompareFn compare, DLRBT_NewNodeFn new_node,
                               DLRBT_UpdateFn update, void *data);
/* Rebuilds next, prev, first and last from the tree by an in-order walk. Null: nothing. */
void QVI_rbtree_relink_sorted(DLRBT_Tree *tree);

/* Node where a search for data ends: an equal node or the last node on the path. Null for an
 * empty or null tree or a null compare. */
DLRBT_TreeNode *QVI_rbtree_find_closest(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data);
/* Node comparing equal to data, else null. */
DLRBT_TreeNode *QVI_rbtree_find_exact(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data);
/* Last node ordering before data, else null. Needs a relinked list. */
DLRBT_TreeNode *QVI_rbtree_find_prev(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data);
/* First node ordering after data, else null. Needs a relinked list. */
DLRBT_TreeNode *QVI_rbtree_find_next(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data);

/* The name other modules call QVI_rbtree_create by. */
inline DLRBT_Tree *QVI_rbtree_new(void)
{
  return QVI_rbtree_create();
}
