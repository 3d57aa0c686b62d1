#include "QVI_dlrbtree.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

struct KeyNode {
  DLRBT_TreeNode head;
  int key;
  int updates;
};

short compare_key(void *node, void *data)
{
  const int key = static_cast<KeyNode *>(node)->key;
  const int wanted = *static_cast<int *>(data);
  if (wanted < key) {
    return -1;
  }
  return wanted > key ? 1 : 0;
}

DLRBT_TreeNode *new_key_node(void *data)
{
  KeyNode *node = MEM_calloc_struct<KeyNode>("test key node");
  node->key = *static_cast<int *>(data);
  return &node->head;
}

DLRBT_TreeNode *new_node_fails(void *)
{
  return nullptr;
}

void count_update(void *node, void *)
{
  static_cast<KeyNode *>(node)->updates++;
}

int key_of(const void *node)
{
  return node ? static_cast<const KeyNode *>(node)->key : -1;
}

/* Checks the red-black and search-tree properties below node and returns its black height.
 * lo and hi bound the keys the subtree may hold. */
int check_subtree(const DLRBT_TreeNode *node, const DLRBT_TreeNode *parent, long lo, long hi,
                  int *count)
{
  if (node == nullptr) {
    return 1;
  }
  (*count)++;
  EXPECT_EQ(node->parent, parent) << "parent link of key " << key_of(node);
  const int key = key_of(node);
  EXPECT_GT(key, lo);
  EXPECT_LT(key, hi);
  if (node->colour == DLRBT_RED) {
    EXPECT_TRUE(node->left == nullptr || node->left->colour == DLRBT_BLACK)
        << "red key " << key << " has a red left child";
    EXPECT_TRUE(node->right == nullptr || node->right->colour == DLRBT_BLACK)
        << "red key " << key << " has a red right child";
  }
  const int left = check_subtree(node->left, node, lo, key, count);
  const int right = check_subtree(node->right, node, key, hi, count);
  EXPECT_EQ(left, right) << "black heights differ below key " << key;
  return left + (node->colour == DLRBT_BLACK ? 1 : 0);
}

/* Returns the number of nodes after checking every invariant. */
int check_tree(const DLRBT_Tree &tree)
{
  const DLRBT_TreeNode *root = static_cast<const DLRBT_TreeNode *>(tree.root);
  if (root) {
    EXPECT_EQ(root->colour, DLRBT_BLACK);
  }
  int count = 0;
  check_subtree(root, nullptr, -1000000, 1000000, &count);
  return count;
}

std::vector<int> list_keys(const DLRBT_Tree &tree)
{
  std::vector<int> keys;
  const DLRBT_TreeNode *prev = nullptr;
  for (const DLRBT_TreeNode *node = static_cast<const DLRBT_TreeNode *>(tree.first); node;
       node = node->next) {
    EXPECT_EQ(node->prev, prev);
    keys.push_back(key_of(node));
    prev = node;
  }
  EXPECT_EQ(tree.last, prev);
  return keys;
}

struct TreeFixture : testing::Test {
  DLRBT_Tree tree = {nullptr, nullptr, nullptr};

  void add_all(const std::vector<int> &keys)
  {
    for (int key : keys) {
      ASSERT_NE(QVI_rbtree_add(&tree, compare_key, new_key_node, count_update, &key), nullptr)
          << "key " << key;
    }
    QVI_rbtree_relink_sorted(&tree);
  }

  void TearDown() override { QVI_rbtree_clear(&tree); }
};

} // namespace

TEST_F(TreeFixture, InsertionOrdersKeepBalanceAndSortedList)
{
  std::vector<int> shuffled(200);
  for (int i = 0; i < 200; i++) {
    shuffled[size_t(i)] = i;
  }
  std::mt19937 rng(12345);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);

  struct Row {
    const char *name;
    std::vector<int> keys;
  };
  const Row rows[] = {
      {"ascending 1..7", {1, 2, 3, 4, 5, 6, 7}},
      {"descending", {7, 6, 5, 4, 3, 2, 1}},
      {"zigzag (inner rotations)", {10, 1, 9, 2, 8, 3, 7, 4, 6, 5}},
      {"single", {42}},
      {"shuffled 0..199", shuffled},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    add_all(row.keys);
    std::vector<int> sorted = row.keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list_keys(tree), sorted);
    EXPECT_EQ(check_tree(tree), int(row.keys.size()));
    QVI_rbtree_clear(&tree);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.first, nullptr);
  }
}

TEST_F(TreeFixture, EqualKeyCallsUpdateAndLeavesTree)
{
  add_all({10, 20, 30});
  const void *root = tree.root;
  int key = 20;
  EXPECT_EQ(QVI_rbtree_add(&tree, compare_key, new_key_node, count_update, &key), nullptr);
  KeyNode *existing = reinterpret_cast<KeyNode *>(QVI_rbtree_find_exact(&tree, compare_key, &key));
  ASSERT_NE(existing, nullptr);
  EXPECT_EQ(existing->updates, 1);
  EXPECT_EQ(tree.root, root);
  EXPECT_EQ(check_tree(tree), 3);

  /* Without an update callback the duplicate is simply refused. */
  EXPECT_EQ(QVI_rbtree_add(&tree, compare_key, new_key_node, nullptr, &key), nullptr);
  EXPECT_EQ(check_tree(tree), 3);
}

TEST_F(TreeFixture, FindNeighbours)
{
  add_all({10, 20, 30});
  struct Row {
    const char *name;
    int key;
    int exact, prev, next; /* -1: none */
  };
  const Row rows[] = {
      {"on a node", 20, 20, 10, 30},  {"between nodes", 25, -1, 20, 30},
      {"before all", 5, -1, -1, 10},  {"after all", 35, -1, 30, -1},
      {"first node", 10, 10, -1, 20}, {"last node", 30, 30, 20, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int key = row.key;
    EXPECT_EQ(key_of(QVI_rbtree_find_exact(&tree, compare_key, &key)), row.exact);
    EXPECT_EQ(key_of(QVI_rbtree_find_prev(&tree, compare_key, &key)), row.prev);
    EXPECT_EQ(key_of(QVI_rbtree_find_next(&tree, compare_key, &key)), row.next);
    const int closest = key_of(QVI_rbtree_find_closest(&tree, compare_key, &key));
    if (row.exact != -1) {
      EXPECT_EQ(closest, row.exact);
    } else {
      /* The search ends beside the gap the key falls into. */
      EXPECT_TRUE(closest == row.prev || closest == row.next) << closest;
    }
  }
}

TEST_F(TreeFixture, NullAndEmptyArguments)
{
  int key = 1;
  EXPECT_EQ(QVI_rbtree_find_closest(&tree, compare_key, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_find_exact(&tree, compare_key, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_find_prev(&tree, compare_key, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_find_next(&tree, compare_key, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_find_closest(nullptr, compare_key, &key), nullptr);

  EXPECT_EQ(QVI_rbtree_add(nullptr, compare_key, new_key_node, nullptr, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_add(&tree, nullptr, new_key_node, nullptr, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_add(&tree, compare_key, nullptr, nullptr, &key), nullptr);
  EXPECT_EQ(QVI_rbtree_add(&tree, compare_key, new_node_fails, nullptr, &key), nullptr);
  EXPECT_EQ(tree.root, nullptr);

  add_all({1});
  EXPECT_EQ(QVI_rbtree_find_closest(&tree, nullptr, &key), nullptr);

  QVI_rbtree_init(nullptr);
  QVI_rbtree_clear(nullptr);
  QVI_rbtree_relink_sorted(nullptr);
}

TEST_F(TreeFixture, ClearWithoutRelinkFreesThroughTree)
{
  /* Nodes never relinked are reachable only from the root; the leak check at exit catches a
   * clear that walks the empty list instead. */
  const size_t blocks_before = MEM_blocks_in_use();
  for (int key = 0; key < 50; key++) {
    QVI_rbtree_add(&tree, compare_key, new_key_node, nullptr, &key);
  }
  EXPECT_EQ(tree.first, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before + 50);
  QVI_rbtree_clear(&tree);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
  EXPECT_EQ(tree.root, nullptr);
}

TEST(TreeCreate, NewTreeIsEmptyGuardedRecord)
{
  DLRBT_Tree *tree = QVI_rbtree_create();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->root, nullptr);
  EXPECT_EQ(tree->first, nullptr);
  int key = 3;
  QVI_rbtree_add(tree, compare_key, new_key_node, nullptr, &key);
  QVI_rbtree_relink_sorted(tree);
  EXPECT_EQ(key_of(tree->first), 3);
  QVI_rbtree_clear(tree);
  MEM_free_block(tree);
}
