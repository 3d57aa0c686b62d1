/*
 * Checks the doubly linked list functions: inserting, unlinking, freeing, joining, copying,
 * lookup, sorting and unique naming. Fixture tests link records from a small array and free
 * nothing, while the tests of freeing and copying allocate their links and must release them.
 * Where order matters the list goes through keys_checked, which verifies both link directions and
 * the tail while it collects the keys, so one comparison covers order and structure. Functions
 * that need a name reach it through a byte offset into the record, since the list code does not
 * know the record type.
 */
#include "QVI_listbase.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The links come first, next before prev, because the list functions receive untyped pointers and
// look for the links at the start of a record. The name holds 128 bytes so that the largest
// capacity that still renames in the unique name table fits the record.
struct Item {
  Item *next, *prev;
  int key;
  int tag; /* second key, to show that ties keep their order */
  char name[128];
};

/* Records on the stack; the tests that free links allocate their own. */
struct ListFixture : testing::Test {
  // googletest builds a new fixture for each TEST_F, so the list starts empty and the links start
  // null even though many tests link the same records.
  ListBase list = {nullptr, nullptr};
  Item items[8] = {};

  void SetUp() override
  {
    // Key equals index, so an expected key vector also names the records: {0, 7, 1, 2} means that
    // items[7] sits right after items[0].
    for (int i = 0; i < 8; i++) {
      items[i].key = i;
    }
  }
};

/* Checks the invariants (first->prev and last->next null, links agree both ways) and returns
 * the keys in order. */
std::vector<int> keys_checked(const ListBase &list)
{
  std::vector<int> keys;
  const Item *prev = nullptr;
  for (const Item *item = static_cast<const Item *>(list.first); item; item = item->next) {
    EXPECT_EQ(item->prev, prev) << "prev link broken at key " << item->key;
    keys.push_back(item->key);
    prev = item;
    // A wrongly joined next pointer could make this walk endless; the cap turns that into a test
    // failure. Lists passed in here must stay below it.
    if (keys.size() > 1000) {
      ADD_FAILURE() << "cycle in list";
      break;
    }
  }
  // At this point prev is the last link reached, or null if there was none, so an empty list must
  // have a null tail as well as a null head.
  EXPECT_EQ(list.last, prev);
  return keys;
}

// The link comes from the guarded allocator because QVI_list_free_links and QVI_list_unlink_free
// give links back to it, and the block counts in the tests rely on that. A name longer than 127
// characters is cut.
Item *new_item(int key, const char *name = "")
{
  Item *item = MEM_calloc_struct<Item>("test item");
  item->key = key;
  std::snprintf(item->name, sizeof(item->name), "%s", name);
  return item;
}

} // namespace

TEST_F(ListFixture, PushBackAndFront)
{
  QVI_list_push_back(&list, &items[1]);
  QVI_list_push_back(&list, &items[2]);
  QVI_list_push_front(&list, &items[0]);
  EXPECT_EQ(keys_checked(list), (std::vector<int>{0, 1, 2}));

  // A null list or null link is ignored, and the check afterwards shows that the existing links
  // were not disturbed.
  QVI_list_push_back(nullptr, &items[3]);
  QVI_list_push_back(&list, nullptr);
  QVI_list_push_front(&list, nullptr);
  EXPECT_EQ(keys_checked(list), (std::vector<int>{0, 1, 2}));
}

TEST_F(ListFixture, InsertAfterAndBefore)
{
  struct Row {
    const char *name;
    bool after;    /* insert_after, else insert_before */
    int neighbour; /* index into the list 0, 1, 2 (keys 0..2); -1 for null */
    std::vector<int> expected;
  };
  const Row rows[] = {
      {"after first", true, 0, {0, 7, 1, 2}},
      {"after last moves the tail", true, 2, {0, 1, 2, 7}},
      {"after null goes to the head", true, -1, {7, 0, 1, 2}},
      {"before last", false, 2, {0, 1, 7, 2}},
      {"before first moves the head", false, 0, {7, 0, 1, 2}},
      {"before null goes to the tail", false, -1, {0, 1, 2, 7}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The same records serve each row, so they still carry links from the row before. Only the
    // list itself is reset; pushing a record must overwrite its old next and prev.
    list = {nullptr, nullptr};
    for (int i = 0; i < 3; i++) {
      QVI_list_push_back(&list, &items[i]);
    }
    // A null neighbour selects an end of the list: insert_after then puts the link at the head, as
    // if after nothing, and insert_before puts it at the tail.
    void *neighbour = row.neighbour < 0 ? nullptr : &items[row.neighbour];
    void *result = row.after ? QVI_list_insert_after(&list, neighbour, &items[7])
                             : QVI_list_insert_before(&list, neighbour, &items[7]);
    EXPECT_EQ(result, &items[7]);
    EXPECT_EQ(keys_checked(list), row.expected);
  }
}

TEST_F(ListFixture, InsertIntoEmptyListIgnoresNeighbour)
{
  /* Stale pointers in both the neighbour and the new link must not leak into the list. */
  items[3].next = &items[5];
  items[3].prev = &items[6];
  // items[4] was never pushed to a list. With the list empty there is nothing to insert next to,
  // so the new link must become both head and tail with null links.
  EXPECT_EQ(QVI_list_insert_after(&list, &items[4], &items[3]), &items[3]);
  EXPECT_EQ(list.first, &items[3]);
  EXPECT_EQ(list.last, &items[3]);
  EXPECT_EQ(items[3].next, nullptr);
  EXPECT_EQ(items[3].prev, nullptr);

  ListBase other = {nullptr, nullptr};
  items[2].next = &items[5];
  EXPECT_EQ(QVI_list_insert_before(&other, &items[4], &items[2]), &items[2]);
  EXPECT_EQ(keys_checked(other), (std::vector<int>{2}));

  ListBase third = {nullptr, nullptr};
  items[1].prev = &items[5];
  QVI_list_insert_link(&third, &items[4], &items[1]);
  EXPECT_EQ(keys_checked(third), (std::vector<int>{1}));
}

TEST_F(ListFixture, InsertWithNullArguments)
{
  EXPECT_EQ(QVI_list_insert_after(nullptr, nullptr, &items[0]), nullptr);
  EXPECT_EQ(QVI_list_insert_after(&list, nullptr, nullptr), nullptr);
  EXPECT_EQ(QVI_list_insert_before(nullptr, nullptr, &items[0]), nullptr);
  EXPECT_EQ(QVI_list_insert_before(&list, nullptr, nullptr), nullptr);
  // The calls with a valid list but no link must leave it empty, not half linked.
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
}

TEST_F(ListFixture, Unlink)
{
  struct Row {
    const char *name;
    int removed;
    std::vector<int> expected;
  };
  const Row rows[] = {
      {"first", 0, {1, 2}},
      {"middle", 1, {0, 2}},
      {"last", 2, {0, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    list = {nullptr, nullptr};
    for (int i = 0; i < 3; i++) {
      QVI_list_push_back(&list, &items[i]);
    }
    Item *removed = &items[row.removed];
    // Saved before the call so that untouched pointers can be told from cleared ones. An end link
    // has one null side, so the middle row is the one that tests both pointers with real
    // neighbours.
    Item *old_next = removed->next;
    Item *old_prev = removed->prev;
    QVI_list_unlink(&list, removed);
    EXPECT_EQ(keys_checked(list), row.expected);
    /* The link's own pointers are left alone: callers walking forward rely on next. */
    EXPECT_EQ(removed->next, old_next);
    EXPECT_EQ(removed->prev, old_prev);
  }

  // With a single link, one call has to clear head and tail together.
  list = {nullptr, nullptr};
  QVI_list_push_back(&list, &items[0]);
  QVI_list_unlink(&list, &items[0]);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
}

TEST_F(ListFixture, UnlinkIfPresent)
{
  ListBase other = {nullptr, nullptr};
  for (int i = 0; i < 3; i++) {
    QVI_list_push_back(&list, &items[i]);
  }
  QVI_list_push_back(&other, &items[5]);
  QVI_list_push_back(&other, &items[6]);

  // items[5] has a live neighbour in the other list, so unlinking it on the strength of its own
  // pointers would damage that list. The call must report 0 and leave both lists as they are.
  EXPECT_EQ(QVI_list_unlink_if_present(&list, &items[5]), 0);
  EXPECT_EQ(keys_checked(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(keys_checked(other), (std::vector<int>{5, 6}));

  EXPECT_EQ(QVI_list_unlink_if_present(&list, &items[1]), 1);
  EXPECT_EQ(keys_checked(list), (std::vector<int>{0, 2}));
  // After its removal items[1] may still point at its old neighbours, so the answer has to come
  // from the list and not from the link.
  EXPECT_EQ(QVI_list_unlink_if_present(&list, &items[1]), 0);

  EXPECT_EQ(QVI_list_unlink_if_present(nullptr, &items[0]), 0);
  EXPECT_EQ(QVI_list_unlink_if_present(&list, nullptr), 0);
}

TEST(ListFree, GuardedLinks)
{
  const size_t blocks_before = MEM_blocks_in_use();
  ListBase list = {nullptr, nullptr};
  for (int i = 0; i < 4; i++) {
    QVI_list_push_back(&list, new_item(i));
  }
  // Position 1 holds key 1, so keys 0, 2 and 3 remain, with three of the four blocks still in use.
  QVI_list_unlink_free(&list, QVI_list_link_at(&list, 1));
  EXPECT_EQ(keys_checked(list), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before + 3);

  QVI_list_free_links(&list);
  // Freeing also resets the head and tail, so the list does not keep pointers to released links
  // and can be used again.
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);

  QVI_list_free_links(nullptr);
  QVI_list_unlink_free(&list, nullptr);
}

TEST(ListFree, SystemHeapLinks)
{
  ListBase list = {nullptr, nullptr};
  for (int i = 0; i < 3; i++) {
    // These links come from the system heap, which the guarded allocator did not issue, so they
    // need QVI_list_free_links_system and not QVI_list_free_links.
    Item *item = static_cast<Item *>(std::calloc(1, sizeof(Item)));
    QVI_list_push_back(&list, item);
  }
  QVI_list_free_links_system(&list);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
}

TEST_F(ListFixture, MoveAllToTail)
{
  struct Row {
    const char *name;
    // The numbers are both keys and indices into items. A row must not repeat a number across dst
    // and src, because a record has one pair of links and can be in only one list at a time.
    std::vector<int> dst, src, expected;
  };
  const Row rows[] = {
      {"both filled", {0, 1}, {2, 3, 4}, {0, 1, 2, 3, 4}},
      {"empty destination", {}, {2, 3}, {2, 3}},
      {"empty source", {0, 1}, {}, {0, 1}},
      {"both empty", {}, {}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ListBase dst = {nullptr, nullptr};
    ListBase src = {nullptr, nullptr};
    for (int key : row.dst) {
      QVI_list_push_back(&dst, &items[key]);
    }
    for (int key : row.src) {
      QVI_list_push_back(&src, &items[key]);
    }
    QVI_list_move_all_to_tail(&dst, &src);
    EXPECT_EQ(keys_checked(dst), row.expected);
    // The source has to end up empty, otherwise two lists would claim the same links and a change
    // through one would corrupt the other.
    EXPECT_EQ(src.first, nullptr);
    EXPECT_EQ(src.last, nullptr);
  }
}

TEST_F(ListFixture, MoveAllToTailOfItselfKeepsList)
{
  for (int i = 0; i < 3; i++) {
    QVI_list_push_back(&list, &items[i]);
  }
  // Joining a list to itself would tie its tail to its own head, and clearing the source
  // afterwards would lose the links, so the call has to leave the list unchanged.
  QVI_list_move_all_to_tail(&list, &list);
  EXPECT_EQ(keys_checked(list), (std::vector<int>{0, 1, 2}));
}

TEST(ListDuplicate, CopiesInOrderAndSharesOtherPointers)
{
  ListBase src = {nullptr, nullptr};
  int payloads[3] = {10, 11, 12};
  for (int i = 0; i < 3; i++) {
    LinkData *node = QVI_genericNodeN(&payloads[i]);
    QVI_list_push_back(&src, node);
  }
  /* A non-empty destination is emptied without being freed. */
  LinkData stale = {nullptr, nullptr, nullptr};
  // stale lives on the stack, so an attempt to free the old contents of the destination would hand
  // the allocator a block it never issued.
  ListBase dst = {&stale, &stale};
  QVI_list_duplicate(&dst, &src);

  // This has to be an ASSERT: the loop below dereferences three copied nodes, and a shorter copy
  // would run it into a null pointer.
  ASSERT_EQ(QVI_list_count(&dst), 3);
  const LinkData *copy = static_cast<const LinkData *>(dst.first);
  const LinkData *orig = static_cast<const LinkData *>(src.first);
  const LinkData *prev = nullptr;
  for (int i = 0; i < 3; i++) {
    EXPECT_NE(copy, orig);
    EXPECT_EQ(copy->data, &payloads[i]);
    EXPECT_EQ(copy->prev, prev);
    prev = copy;
    copy = copy->next;
    orig = orig->next;
  }
  EXPECT_EQ(dst.last, prev);
  EXPECT_EQ(QVI_list_count(&src), 3);

  // Source and copy own separate nodes, so both lists are freed. The payloads are shared by the
  // two and live on the stack, so neither list may free them.
  QVI_list_free_links(&dst);
  QVI_list_free_links(&src);
}

TEST(ListDuplicate, OntoItselfGivesCopies)
{
  ListBase list = {nullptr, nullptr};
  Item *a = new_item(1);
  Item *b = new_item(2);
  QVI_list_push_back(&list, a);
  QVI_list_push_back(&list, b);
  // With the same list on both sides, the head is replaced by the copies and the original links
  // can no longer be reached from it. The test keeps a and b so that it can free them itself at
  // the end.
  QVI_list_duplicate(&list, &list);
  EXPECT_EQ(keys_checked(list), (std::vector<int>{1, 2}));
  EXPECT_NE(list.first, a);
  QVI_list_free_links(&list);
  MEM_free_block(a);
  MEM_free_block(b);
}

TEST_F(ListFixture, CountIndexAndLookup)
{
  EXPECT_EQ(QVI_list_count(&list), 0);
  EXPECT_EQ(QVI_list_count(nullptr), 0);
  EXPECT_EQ(QVI_list_link_at(&list, 0), nullptr);
  EXPECT_EQ(QVI_list_index_of(&list, &items[0]), -1);

  for (int i = 0; i < 4; i++) {
    QVI_list_push_back(&list, &items[i]);
  }
  EXPECT_EQ(QVI_list_count(&list), 4);
  EXPECT_EQ(QVI_list_link_at(&list, 0), &items[0]);
  EXPECT_EQ(QVI_list_link_at(&list, 3), &items[3]);
  // Four links have positions 0 to 3, so 4 is one past the end. That and -1 give null; a negative
  // position does not count from the tail.
  EXPECT_EQ(QVI_list_link_at(&list, 4), nullptr);
  EXPECT_EQ(QVI_list_link_at(&list, -1), nullptr);
  EXPECT_EQ(QVI_list_link_at(nullptr, 0), nullptr);
  EXPECT_EQ(QVI_list_index_of(&list, &items[2]), 2);
  EXPECT_EQ(QVI_list_index_of(&list, &items[6]), -1);
  EXPECT_EQ(QVI_list_index_of(&list, nullptr), -1);
  EXPECT_EQ(QVI_list_index_of(nullptr, &items[0]), -1);
}

TEST_F(ListFixture, FindNameAtOffset)
{
  // Lamp appears twice to show that the first match wins, at index 1 and not 3. Cube and cube show
  // that case matters, and the later search for Cub shows that a prefix is not a match.
  const char *names[] = {"Cube", "Lamp", "cube", "Lamp"};
  for (int i = 0; i < 4; i++) {
    std::strcpy(items[i].name, names[i]);
    QVI_list_push_back(&list, &items[i]);
  }
  const int offset = int(offsetof(Item, name));
  EXPECT_EQ(QVI_list_find_name_at(&list, "Lamp", offset), &items[1]);
  EXPECT_EQ(QVI_list_index_of_name_at(&list, "Lamp", offset), 1);
  EXPECT_EQ(QVI_list_find_name_at(&list, "cube", offset), &items[2]);
  EXPECT_EQ(QVI_list_find_name_at(&list, "Cub", offset), nullptr);
  EXPECT_EQ(QVI_list_index_of_name_at(&list, "Camera", offset), -1);
  EXPECT_EQ(QVI_list_find_name_at(nullptr, "Cube", offset), nullptr);
  EXPECT_EQ(QVI_list_find_name_at(&list, nullptr, offset), nullptr);
  EXPECT_EQ(QVI_list_index_of_name_at(nullptr, "Cube", offset), -1);
}

// Returns 1 only if a belongs strictly after b. Equal keys give 0, which leaves ties in their
// input order and so makes the sort stable.
static int compare_keys_after(void *a, void *b)
{
  return static_cast<Item *>(a)->key > static_cast<Item *>(b)->key ? 1 : 0;
}

// Claims that no link comes after another, so the input order must survive whatever the keys are.
static int compare_never(void *, void *)
{
  return 0;
}

/* -1 must not move anything either: only an exact 1 means "comes after". */
static int compare_minus_one(void *, void *)
{
  return -1;
}

TEST_F(ListFixture, SortInsertion)
{
  // In these rows the tag is the input position. {3, 0} ahead of {3, 2} in the expected order
  // therefore shows that the two links with key 3 did not swap.
  struct Item2 {
    int key, tag;
  };
  struct Row {
    const char *name;
    QVI_ListCompareFn compare;
    std::vector<Item2> input;
    std::vector<Item2> expected;
  };
  const Row rows[] = {
      {"ascending with stable ties",
       compare_keys_after,
       {{3, 0}, {1, 1}, {3, 2}, {0, 3}, {1, 4}},
       {{0, 3}, {1, 1}, {1, 4}, {3, 0}, {3, 2}}},
      {"reversed input", compare_keys_after, {{2, 0}, {1, 1}, {0, 2}}, {{0, 2}, {1, 1}, {2, 0}}},
      {"comparison always 0", compare_never, {{2, 0}, {0, 1}, {1, 2}}, {{2, 0}, {0, 1}, {1, 2}}},
      {"comparison always -1", compare_minus_one, {{2, 0}, {0, 1}}, {{2, 0}, {0, 1}}},
      {"one link", compare_keys_after, {{5, 0}}, {{5, 0}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    list = {nullptr, nullptr};
    // The records come from the fixture, so a row can hold at most eight links.
    for (size_t i = 0; i < row.input.size(); i++) {
      items[i].key = row.input[i].key;
      items[i].tag = row.input[i].tag;
      QVI_list_push_back(&list, &items[i]);
    }
    QVI_list_sort_insertion(&list, row.compare);
    // Called only for its link and tail checks. The keys it returns lack the tags, so the pairs
    // are gathered separately below.
    keys_checked(list);
    std::vector<std::pair<int, int>> got, want;
    for (Item *item = static_cast<Item *>(list.first); item; item = item->next) {
      got.emplace_back(item->key, item->tag);
    }
    for (const Item2 &e : row.expected) {
      want.emplace_back(e.key, e.tag);
    }
    EXPECT_EQ(got, want);
  }
  QVI_list_sort_insertion(nullptr, compare_keys_after);
  QVI_list_sort_insertion(&list, nullptr);
}

TEST(ListGenericNode, HoldsPointerAndRejectsNull)
{
  const size_t blocks_before = MEM_blocks_in_use();
  EXPECT_EQ(QVI_genericNodeN(nullptr), nullptr);
  // A refused null must not leave a node behind, which the null result alone would not show.
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);

  int payload = 0;
  LinkData *node = QVI_genericNodeN(&payload);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->data, &payload);
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(node->prev, nullptr);
  MEM_free_block(node);
}

TEST(ListUniqueName, Table)
{
  struct Row {
    const char *name;
    std::vector<std::string> others;
    const char *start;
    const char *default_name;
    char delimiter;
    // Counts the terminating null. Capacity 6 leaves five characters, so Material is cut to Mater.
    // Capacity 8 leaves seven, of which .001 takes four, so Abcdefg keeps three and becomes
    // Abc.001.
    int capacity;
    const char *expected;
  };
  // The renamed rows can all be worked out the same way: cut the name at its last delimiter, then
  // add the lowest three-digit number that gives a free name. Cube.001 is cut to Cube, 001 is
  // taken, and the result is Cube.002; Cube.7 is cut to Cube as well, but 001 is free there.
  const Row rows[] = {
      {"next free number", {"Name", "Name.001", "Name.002"}, "Name", "X", '.', 24, "Name.003"},
      {"first clash", {"Cube"}, "Cube", "X", '.', 24, "Cube.001"},
      {"numbered clash", {"Cube.001"}, "Cube.001", "X", '.', 24, "Cube.002"},
      {"numbered clash skips taken",
       {"Cube.001", "Cube.002"},
       "Cube.001",
       "X",
       '.',
       24,
       "Cube.003"},
      {"short number restarts", {"Cube.7"}, "Cube.7", "X", '.', 24, "Cube.001"},
      {"gap is filled", {"Cube", "Cube.002"}, "Cube", "X", '.', 24, "Cube.001"},
      {"cut at the last delimiter", {"my.name"}, "my.name", "X", '.', 24, "my.001"},
      {"no clash keeps name", {"Cube"}, "Sphere", "X", '.', 24, "Sphere"},
      {"clash is exact", {"cube"}, "Cube", "X", '.', 24, "Cube"},
      {"empty takes default", {"Cube"}, "", "Material", '.', 24, "Material"},
      {"default clashes", {"Material"}, "", "Material", '.', 24, "Material.001"},
      {"default cut to capacity", {}, "", "Material", '.', 6, "Mater"},
      {"other delimiter", {"Bone"}, "Bone", "X", '_', 24, "Bone_001"},
      {"capacity 129 leaves name", {"Name"}, "Name", "X", '.', 129, "Name"},
      {"capacity 128 is allowed", {"Name"}, "Name", "X", '.', 128, "Name.001"},
      {"capacity 0 leaves name", {}, "", "Material", '.', 0, ""},
      /* The number must survive the copy into a short array, else the clash comes back. */
      {"base shortened for the number", {"Abcdefg"}, "Abcdefg", "X", '.', 8, "Abc.001"},
      {"shortened base with taken numbers",
       {"Abcdefg", "Abc.001"},
       "Abcdefg",
       "X",
       '.',
       8,
       "Abc.002"},
      /* "Ab" followed by the two bytes of U+00E9: the cut may not split the character. */
      {"shortening keeps UTF-8 whole", {"Ab\xc3\xa9xy"}, "Ab\xc3\xa9xy", "X", '.', 7, "Ab.001"},
  };
  const int offset = int(offsetof(Item, name));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ListBase list = {nullptr, nullptr};
    // Sized once and not grown afterwards, because the list points into the vector's storage and a
    // reallocation would leave those pointers dangling.
    std::vector<Item> others(row.others.size());
    for (size_t i = 0; i < row.others.size(); i++) {
      std::snprintf(others[i].name, sizeof(others[i].name), "%s", row.others[i].c_str());
      QVI_list_push_back(&list, &others[i]);
    }
    Item self = {};
    std::snprintf(self.name, sizeof(self.name), "%s", row.start);
    // The link being named is in the list too, so its own name must not count as a clash;
    // otherwise Sphere could not keep its name.
    QVI_list_push_back(&list, &self);
    QVI_list_make_unique_name(&list, &self, row.default_name, row.delimiter, offset, row.capacity);
    EXPECT_STREQ(self.name, row.expected);
  }
}

TEST(ListUniqueName, AllNumbersTakenLeavesCutName)
{
  const int offset = int(offsetof(Item, name));
  std::vector<Item> others(1000);
  ListBase list = {nullptr, nullptr};
  std::snprintf(others[0].name, sizeof(others[0].name), "Name");
  QVI_list_push_back(&list, &others[0]);
  // Numbers 001 to 999 plus the bare Name at index 0 fill the 1000 records, so no three-digit
  // suffix is left.
  for (int i = 1; i < 1000; i++) {
    std::snprintf(others[size_t(i)].name, sizeof(others[0].name), "Name.%03d", i);
    QVI_list_push_back(&list, &others[size_t(i)]);
  }
  Item self = {};
  std::strcpy(self.name, "Name.500");
  QVI_list_make_unique_name(&list, &self, "X", '.', offset, 24);
  // The number is dropped and none replaces it, so the result equals the name of others[0].
  // Callers cannot count on a unique name once the numbers run out.
  EXPECT_STREQ(self.name, "Name");
}

TEST(ListUniqueName, NullArguments)
{
  const int offset = int(offsetof(Item, name));
  Item self = {};
  /* Without a list only the default name is applied. */
  QVI_list_make_unique_name(nullptr, &self, "Lamp", '.', offset, 24);
  EXPECT_STREQ(self.name, "Lamp");

  Item blank = {};
  // With no default to fall back on, an empty name stays empty.
  QVI_list_make_unique_name(nullptr, &blank, nullptr, '.', offset, 24);
  EXPECT_STREQ(blank.name, "");
  QVI_list_make_unique_name(nullptr, nullptr, "Lamp", '.', offset, 24);
}
