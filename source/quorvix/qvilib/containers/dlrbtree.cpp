/*
 * Keeps nodes in a red-black tree whose nodes can also be chained as a sorted doubly linked list.
 * Searches descend the tree through the caller's compare function, and insertion hangs a red node
 * where such a search ended, then repairs the colours. Insertion leaves the list alone, so
 * QVI_rbtree_relink_sorted has to run after a batch of additions before anything relies on prev,
 * next, first or last. The previous and next lookups and the clearing of a linked tree read those
 * list links.
 */
#include "QVI_dlrbtree.h"

#include "MEM_guardedalloc.h"

static DLRBT_TreeNode *qvi_root(const DLRBT_Tree *tree)
{
  return static_cast<DLRBT_TreeNode *>(tree->root);
}

/* Comparison results other than -1, 0 and 1 are taken by their sign. */
static int qvi_compare(DLRBT_CompareFn compare, DLRBT_TreeNode *node, void *data)
{
  const short result = compare(node, data);
  return (result > 0) - (result < 0);
}

DLRBT_Tree *QVI_rbtree_create(void)
{
  return MEM_calloc_struct<DLRBT_Tree>("DLRBT_Tree");
}

// Only resets the pointers: nodes still attached are not freed, so a filled tree goes through
// QVI_rbtree_clear instead.
void QVI_rbtree_init(DLRBT_Tree *tree)
{
  if (tree == nullptr) {
    return;
  }
  tree->first = tree->last = nullptr;
  tree->root = nullptr;
}

/* Post-order without recursion: descend to a leaf, free it, climb to its parent. The parent's
 * child pointer is cleared first so the climb does not come back down. */
static void qvi_rbtree_free_subtree(DLRBT_TreeNode *node)
{
  while (node) {
    if (node->left) {
      node = node->left;
      continue;
    }
    if (node->right) {
      node = node->right;
      continue;
    }
    DLRBT_TreeNode *parent = node->parent;
    if (parent) {
      if (parent->left == node) {
        parent->left = nullptr;
      } else {
        parent->right = nullptr;
      }
    }
    MEM_free_block(node);
    node = parent;
  }
}

// A non-null first means the list is taken to hold every node, so relink after the last insertion
// before clearing. With first null, as in a tree never relinked, the nodes are reached through
// their child links. The tree record itself stays allocated and ends up empty.
void QVI_rbtree_clear(DLRBT_Tree *tree)
{
  if (tree == nullptr) {
    return;
  }
  if (tree->first) {
    DLRBT_TreeNode *node = static_cast<DLRBT_TreeNode *>(tree->first);
    while (node) {
      DLRBT_TreeNode *next = node->next;
      MEM_free_block(node);
      node = next;
    }
  } else {
    qvi_rbtree_free_subtree(qvi_root(tree));
  }
  QVI_rbtree_init(tree);
}

static DLRBT_TreeNode *qvi_leftmost(DLRBT_TreeNode *node)
{
  while (node && node->left) {
    node = node->left;
  }
  return node;
}

/* In-order successor through parent links, so the walk needs no stack. */
static DLRBT_TreeNode *qvi_successor(DLRBT_TreeNode *node)
{
  if (node->right) {
    return qvi_leftmost(node->right);
  }
  // Without a right subtree, the successor is the first ancestor reached from its left side;
  // climbing out of the largest node ends at null.
  DLRBT_TreeNode *parent = node->parent;
  while (parent && parent->right == node) {
    node = parent;
    parent = parent->parent;
  }
  return parent;
}

// Rebuilds the whole list by an in-order walk, in time linear in the node count. The walk reads
// only left, right and parent, so overwriting prev and next on the way cannot disturb it.
void QVI_rbtree_relink_sorted(DLRBT_Tree *tree)
{
  if (tree == nullptr) {
    return;
  }
  tree->first = tree->last = nullptr;
  DLRBT_TreeNode *prev = nullptr;
  for (DLRBT_TreeNode *node = qvi_leftmost(qvi_root(tree)); node; node = qvi_successor(node)) {
    node->prev = prev;
    node->next = nullptr;
    if (prev) {
      prev->next = node;
    } else {
      tree->first = node;
    }
    prev = node;
  }
  tree->last = prev;
}

// Gives the match, or else the last node on the search path, which is the in-order neighbour just
// before or after data and not necessarily the nearer one. With 10 at the root and 30 as its right
// child, searching 12 returns 30. Null only for an empty tree or a null argument.
DLRBT_TreeNode *QVI_rbtree_find_closest(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data)
{
  if (tree == nullptr || compare == nullptr) {
    return nullptr;
  }
  DLRBT_TreeNode *node = qvi_root(tree);
  while (node) {
    const int side = qvi_compare(compare, node, data);
    DLRBT_TreeNode *child = side < 0 ? node->left : side > 0 ? node->right : nullptr;
    if (child == nullptr) {
      return node;
    }
    node = child;
  }
  return nullptr;
}

DLRBT_TreeNode *QVI_rbtree_find_exact(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data)
{
  DLRBT_TreeNode *node = QVI_rbtree_find_closest(tree, compare, data);
  if (node && qvi_compare(compare, node, data) == 0) {
    return node;
  }
  return nullptr;
}

DLRBT_TreeNode *QVI_rbtree_find_prev(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data)
{
  DLRBT_TreeNode *node = QVI_rbtree_find_closest(tree, compare, data);
  if (node == nullptr) {
    return nullptr;
  }
  // A positive result means data sorts after node, so node itself is the predecessor. On a match
  // or a negative result the answer is one step back in the list. With 20 at the root over 10 and
  // 30, searching 25 ends at 30 and yields 20.
  return qvi_compare(compare, node, data) > 0 ? node : node->prev;
}

DLRBT_TreeNode *QVI_rbtree_find_next(DLRBT_Tree *tree, DLRBT_CompareFn compare, void *data)
{
  DLRBT_TreeNode *node = QVI_rbtree_find_closest(tree, compare, data);
  if (node == nullptr) {
    return nullptr;
  }
  return qvi_compare(compare, node, data) < 0 ? node : node->next;
}

/* Insertion repair (Cormen et al., "Introduction to Algorithms", 13.3): a red node with a red
 * parent is fixed by recolouring while the uncle is red, which moves the fault two levels up,
 * or by at most two rotations when the uncle is black or missing. */

static bool qvi_is_red(const DLRBT_TreeNode *node)
{
  return node && node->colour == DLRBT_RED;
}

/* Puts replacement where node hung from its parent (or at the root). */
static void qvi_replace_child(DLRBT_Tree *tree, DLRBT_TreeNode *node, DLRBT_TreeNode *replacement)
{
  DLRBT_TreeNode *parent = node->parent;
  replacement->parent = parent;
  if (parent == nullptr) {
    tree->root = replacement;
  } else if (parent->left == node) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

// Needs a right child, which moves up into node's place while its left subtree passes to node;
// in-order sequence is unchanged. node->parent may be overwritten only after qvi_replace_child has
// read it.
static void qvi_rotate_left(DLRBT_Tree *tree, DLRBT_TreeNode *node)
{
  DLRBT_TreeNode *pivot = node->right;
  node->right = pivot->left;
  if (pivot->left) {
    pivot->left->parent = node;
  }
  qvi_replace_child(tree, node, pivot);
  pivot->left = node;
  node->parent = pivot;
}

static void qvi_rotate_right(DLRBT_Tree *tree, DLRBT_TreeNode *node)
{
  DLRBT_TreeNode *pivot = node->left;
  node->left = pivot->right;
  if (pivot->right) {
    pivot->right->parent = node;
  }
  qvi_replace_child(tree, node, pivot);
  pivot->right = node;
  node->parent = pivot;
}

static void qvi_rbtree_insert_repair(DLRBT_Tree *tree, DLRBT_TreeNode *node)
{
  while (qvi_is_red(node->parent)) {
    DLRBT_TreeNode *parent = node->parent;
    /* A red parent is never the root, so the grandparent exists. */
    DLRBT_TreeNode *grandparent = parent->parent;
    const bool parent_is_left = grandparent->left == parent;
    DLRBT_TreeNode *uncle = parent_is_left ? grandparent->right : grandparent->left;

    if (qvi_is_red(uncle)) {
      parent->colour = DLRBT_BLACK;
      uncle->colour = DLRBT_BLACK;
      grandparent->colour = DLRBT_RED;
      node = grandparent;
      continue;
    }
    // A node on the inner side is first rotated to the outer side, since the grandparent rotation
    // below would otherwise leave two reds in a row. The old parent becomes the lower node, hence
    // the fresh read of parent afterwards.
    if (parent_is_left && node == parent->right) {
      qvi_rotate_left(tree, parent);
      node = parent;
    } else if (!parent_is_left && node == parent->left) {
      qvi_rotate_right(tree, parent);
      node = parent;
    }
    parent = node->parent;
    // Example: adding 10, 20, 30 puts red 30 under red 20 with no uncle. 20 turns black, 10 turns
    // red, and the left rotation makes 20 the root over 10 and 30. The subtree's top is now black,
    // so the loop ends.
    parent->colour = DLRBT_BLACK;
    grandparent->colour = DLRBT_RED;
    if (parent_is_left) {
      qvi_rotate_right(tree, grandparent);
    } else {
      qvi_rotate_left(tree, grandparent);
    }
  }
  // Covers both a first node, inserted red, and a red that recolouring pushed up to the root.
  qvi_root(tree)->colour = DLRBT_BLACK;
}

// Null is returned for a duplicate as well as for a failure, so it does not by itself signal an
// error. Nodes from new_node must be guarded allocator blocks, because clearing releases them with
// MEM_free_block.
DLRBT_TreeNode *QVI_rbtree_add(DLRBT_Tree *tree, DLRBT_CompareFn compare, DLRBT_NewNodeFn new_node,
                               DLRBT_UpdateFn update, void *data)
{
  if (tree == nullptr || compare == nullptr || new_node == nullptr) {
    return nullptr;
  }
  DLRBT_TreeNode *parent = QVI_rbtree_find_closest(tree, compare, data);
  int side = 0;
  if (parent) {
    side = qvi_compare(compare, parent, data);
    if (side == 0) {
      if (update) {
        update(parent, data);
      }
      return nullptr;
    }
  }

  // Called only once data is known to be new, so a duplicate allocates nothing; a null result
  // leaves the tree untouched.
  DLRBT_TreeNode *node = new_node(data);
  if (node == nullptr) {
    return nullptr;
  }
  node->next = node->prev = nullptr;
  node->left = node->right = nullptr;
  node->parent = parent;
  // Red keeps the number of black nodes equal on every path, leaving a red parent as the only rule
  // to repair.
  node->colour = DLRBT_RED;
  if (parent == nullptr) {
    tree->root = node;
  } else if (side < 0) {
    parent->left = node;
  } else {
    parent->right = node;
  }
  qvi_rbtree_insert_repair(tree, node);
  return node;
}
