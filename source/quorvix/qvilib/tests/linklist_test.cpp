/*
 * Checks the singly linked chain functions on short chains whose values are mostly small integers
 * cast to pointers, flattening a chain to a vector so that its whole order is compared at once. A
 * chain is just a head pointer that starts null, and the building and reversing calls take its
 * address because they may replace it. Heap nodes are released with QVI_linknode_free_all, whose
 * second argument decides whether the values go too; arena nodes leave with their arena.
 */
#include "QVI_linklist.h"

#include "QVI_memarena.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// The result is only compared or cast back, not dereferenced, so no storage has to stand behind
// it.
void *as_value(intptr_t v)
{
  return reinterpret_cast<void *>(v);
}

std::vector<intptr_t> values_of(const LinkNode *node)
{
  std::vector<intptr_t> values;
  for (; node; node = node->next) {
    values.push_back(reinterpret_cast<intptr_t>(node->value));
  }
  return values;
}

} // namespace

TEST(LinkNode, PrependThenReverseGivesInsertionOrder)
{
  LinkNode *chain = nullptr;
  for (intptr_t v = 1; v <= 3; v++) {
    LinkNode *node = QVI_linknode_prepend(&chain, as_value(v));
    EXPECT_EQ(node, chain);
  }
  EXPECT_EQ(values_of(chain), (std::vector<intptr_t>{3, 2, 1}));
  QVI_linknode_reverse(&chain);
  EXPECT_EQ(values_of(chain), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(QVI_linknode_count(chain), 3);
  EXPECT_EQ(QVI_linknode_index_of(chain, as_value(3)), 2);
  EXPECT_EQ(QVI_linknode_index_of(chain, as_value(9)), -1);
  QVI_linknode_free_all(chain, nullptr);
}

TEST(LinkNode, AppendAndEmptyChain)
{
  LinkNode *chain = nullptr;
  EXPECT_EQ(QVI_linknode_count(chain), 0);
  EXPECT_EQ(QVI_linknode_index_of(chain, nullptr), -1);
  QVI_linknode_reverse(&chain);
  EXPECT_EQ(chain, nullptr);

  QVI_linknode_append(&chain, as_value(1));
  QVI_linknode_append(&chain, as_value(2));
  // A prepend between appends shows that appending still finds the tail after the head has
  // changed.
  QVI_linknode_prepend(&chain, as_value(0));
  QVI_linknode_append(&chain, as_value(3));
  EXPECT_EQ(values_of(chain), (std::vector<intptr_t>{0, 1, 2, 3}));
  QVI_linknode_free_all(chain, nullptr);

  EXPECT_EQ(QVI_linknode_prepend(nullptr, as_value(1)), nullptr);
  QVI_linknode_append(nullptr, as_value(1));
  QVI_linknode_reverse(nullptr);
}

static void collect(void *value, void *user_data)
{
  static_cast<std::vector<intptr_t> *>(user_data)->push_back(reinterpret_cast<intptr_t>(value));
}

static void free_value(void *value)
{
  MEM_free_block(value);
}

TEST(LinkNode, ApplyVisitsInOrderAndFreeAllFreesValues)
{
  LinkNode *chain = nullptr;
  for (intptr_t v = 1; v <= 4; v++) {
    QVI_linknode_append(&chain, as_value(v));
  }
  std::vector<intptr_t> seen;
  QVI_linknode_apply(chain, collect, &seen);
  EXPECT_EQ(seen, (std::vector<intptr_t>{1, 2, 3, 4}));
  QVI_linknode_apply(chain, nullptr, nullptr);
  QVI_linknode_free_all(chain, nullptr);

  /* Values owned by the chain go with it; the leak check at exit catches a miss. */
  const size_t blocks_before = MEM_blocks_in_use();
  LinkNode *owned = nullptr;
  for (int i = 0; i < 3; i++) {
    QVI_linknode_prepend(&owned, MEM_alloc_block(16, "test value"));
  }
  // Three values plus the three nodes that hold them make the 6 extra blocks.
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before + 6);
  QVI_linknode_free_all(owned, free_value);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
}

TEST(LinkNode, ArenaNodesComeFromTheArena)
{
  MemoryArena *arena = QVI_memarena_create(1024, "test arena");
  ASSERT_NE(arena, nullptr);
  // Counted after the arena exists, so the limit below covers just what adding the nodes costs.
  const size_t blocks_before = MEM_blocks_in_use();
  LinkNode *chain = nullptr;
  for (intptr_t v = 1; v <= 20; v++) {
    ASSERT_NE(QVI_linknode_prepend_arena(&chain, as_value(v), arena), nullptr);
  }
  /* Twenty nodes fit one buffer (plus its bookkeeping), not twenty guarded blocks. */
  EXPECT_LE(MEM_blocks_in_use(), blocks_before + 2);
  QVI_linknode_reverse(&chain);
  EXPECT_EQ(QVI_linknode_count(chain), 20);
  EXPECT_EQ(QVI_linknode_index_of(chain, as_value(20)), 19);
  EXPECT_EQ(QVI_linknode_prepend_arena(&chain, as_value(1), nullptr), nullptr);
  // The nodes are arena memory, so they go with it and QVI_linknode_free_all is not called on this
  // chain.
  QVI_memarena_delete(arena);
}
