#include "QKE_id.h"

#include "main_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

struct NameSplitCase {
  const char *name;
  const char *input;
  const char *stem;
  int number;
};

const NameSplitCase split_cases[] = {
    {"numbered", "Cube.012", "Cube", 12},
    {"zero", "Cube.0", "Cube", 0},
    {"digits without dot", "Cube5", "Cube5", 0},
    {"trailing dot", "Cube.", "Cube.", 0},
    {"digits only", "123", "123", 0},
    {"only a number", ".5", "", 5},
    {"last dot counts", "a.b.3", "a.b", 3},
    {"dot inside the name", "a.b", "a.b", 0},
    {"huge number is capped", "Cube.99999999999999", "Cube", 999999999},
    {"cut to 21 characters first", "ABCDEFGHIJKLMNOPQR.123456", "ABCDEFGHIJKLMNOPQR", 12},
};

TEST(IDNameSplit, StemAndNumber)
{
  for (const NameSplitCase &row : split_cases) {
    SCOPED_TRACE(row.name);
    char stem[32];
    int number = -1;
    QKE_id_name_split(row.input, stem, &number);
    EXPECT_STREQ(stem, row.stem);
    EXPECT_EQ(number, row.number);
  }
}

struct ExistingBlock {
  std::string name;
  bool library;
};

struct UniqueNameCase {
  const char *name;
  std::vector<ExistingBlock> existing;
  const char *requested;
  const char *expected;
  int result;
};

std::vector<ExistingBlock> numbered(const char *stem, int first, int last, int skip = -1)
{
  std::vector<ExistingBlock> blocks;
  for (int n = first; n <= last; n++) {
    if (n == skip) {
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "%s.%03d", stem, n);
    blocks.push_back({name, false});
  }
  return blocks;
}

std::vector<ExistingBlock> join(std::vector<ExistingBlock> a, const std::vector<ExistingBlock> &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

#define STEM17 "ABCDEFGHIJKLMNOPQ"
#define STEM15 "ABCDEFGHIJKLMNO"

/* Expected names worked by hand from the numbering rule: the lowest number below 32 that no
 * block of the stem uses, below one past the largest in use. */
const UniqueNameCase unique_cases[] = {
    {"free name is kept", {{"Cube", false}}, "Sphere", "Sphere", 0},
    {"first copy", {{"Cube", false}}, "Cube", "Cube.001", 1},
    {"gap is reused",
     {{"Cube", false}, {"Cube.001", false}, {"Cube.003", false}},
     "Cube",
     "Cube.002",
     1},
    {"numbers from 32 are never marked",
     {{"Cube", false}, {"Cube.040", false}},
     "Cube",
     "Cube.001",
     1},
    {"one past the largest once 0 to 31 are taken",
     join({{"Cube", false}, {"Cube.040", false}}, numbered("Cube", 1, 31)), "Cube", "Cube.041", 1},
    {"free number below 32 wins over the largest",
     join({{"Cube", false}}, numbered("Cube", 1, 40, 17)), "Cube", "Cube.017", 1},
    {"number of the request is a candidate only",
     {{"Cube", false}, {"Cube.5", false}},
     "Cube.5",
     "Cube.001",
     1},
    {"free bare stem shortens the request", {{"Cube.001", false}}, "Cube.001", "Cube.00", 1},
    {"shortening stops at two characters",
     {{"a.12", false}, {"a.1", false}, {"a.", false}},
     "a.12",
     "a.000",
     1},
    {"21 characters are cut to 20",
     {{"ABCDEFGHIJKLMNOPQRSTU", false}},
     "ABCDEFGHIJKLMNOPQRSTU",
     "ABCDEFGHIJKLMNOPQRST",
     1},
    {"past 999 a 17-character stem is cut to 16",
     join({{STEM17, false}, {STEM17 ".999", false}}, numbered(STEM17, 1, 31)), STEM17,
     "ABCDEFGHIJKLMNOP", 0},
    {"library blocks never clash", {{"Cube", true}}, "Cube", "Cube", 0},
    {"library blocks are not counted",
     {{"Cube", false}, {"Cube.001", true}},
     "Cube",
     "Cube.001",
     1},
    {"case matters", {{"cube", false}}, "Cube", "Cube", 0},
    /* One stem and number, spelled apart: each spelling is a name of its own. */
    {"a number with more zeros is another name", {{"Cube.0012", false}}, "Cube.012", "Cube.012", 0},
    {"a number with fewer zeros is another name", {{"Cube.012", false}}, "Cube.0012", "Cube.0012", 0},
    {"the bare stem is not .000", {{"Cube.000", false}}, "Cube", "Cube", 0},
    {"nor is .0", {{"Cube.0", false}, {"Cube", false}}, "Cube.000", "Cube.000", 0},
    {"a number cut to the largest is another name",
     {{"Cube.999999999", false}},
     "Cube.9999999999",
     "Cube.9999999999",
     0},
    {"the largest number as written clashes",
     {{"Cube", false}, {"Cube.9999999999", false}, {"Cube.999999999", false}},
     "Cube.999999999",
     "Cube.001",
     1},
};

/* The block at position n of lb, or null. */
ID *nth(ListBase *lb, size_t n)
{
  ID *id = static_cast<ID *>(lb->first);
  while (n-- && id) {
    id = static_cast<ID *>(id->next);
  }
  return id;
}

struct UniqueNameTest : MainFixture {
  Library library = {};
};

TEST_F(UniqueNameTest, RequestedNameAgainstList)
{
  for (const UniqueNameCase &row : unique_cases) {
    SCOPED_TRACE(row.name);
    ListBase *objects = list(ID_OB);
    for (const ExistingBlock &block : row.existing) {
      ID *id = add_bare_block(objects, ID_OB, block.name.c_str());
      id->lib = block.library ? &library : nullptr;
    }
    ID *id = add_bare_block(objects, ID_OB, "");
    EXPECT_EQ(QKE_id_assign_unique_name(objects, id, row.requested), row.result);
    EXPECT_STREQ(id->name + 2, row.expected);
    while (objects->first) {
      QKE_id_free_from_list(objects, static_cast<ID *>(objects->first));
    }
  }
}

TEST_F(UniqueNameTest, EmptyNameBecomesUntitled)
{
  ID *first = QKE_id_create_in_list(list(ID_OB), ID_OB, "");
  ID *second = QKE_id_create_in_list(list(ID_OB), ID_OB, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->name + 2, "Untitled");
  EXPECT_STREQ(second->name + 2, "Untitled.001");
}

TEST_F(UniqueNameTest, LongNumberNeverOverflowsTheField)
{
  /* A 15-character stem with every number below 32 and 99999 in use asks for number 100000:
   * "stem.100000" would be 22 characters. */
  ListBase *objects = list(ID_OB);
  add_bare_block(objects, ID_OB, STEM15);
  add_bare_block(objects, ID_OB, STEM15 ".99999");
  for (const ExistingBlock &block : numbered(STEM15, 1, 31)) {
    add_bare_block(objects, ID_OB, block.name.c_str());
  }
  ID *id = QKE_id_create_in_list(objects, ID_OB, STEM15);
  ASSERT_NE(id, nullptr);
  EXPECT_LE(std::strlen(id->name + 2), size_t(MAX_ID_NAME_LEN));
  EXPECT_EQ(QKE_id_find_duplicate_name(objects, id, id->name + 2), nullptr) << id->name + 2;
}

TEST_F(UniqueNameTest, LibraryBlockKeepsItsName)
{
  ListBase *objects = list(ID_OB);
  add_bare_block(objects, ID_OB, "Cube");
  ID *linked = add_bare_block(objects, ID_OB, "Cube");
  linked->lib = &library;
  EXPECT_EQ(QKE_id_assign_unique_name(objects, linked, "Cube"), 0);
  EXPECT_STREQ(linked->name + 2, "Cube");
  EXPECT_EQ(list_names(objects), (std::vector<std::string>{"Cube", "Cube"}));
}

TEST_F(UniqueNameTest, LocalBlocksSortAheadOfLibraryBlocks)
{
  ListBase *objects = list(ID_OB);
  ID *linked = add_bare_block(objects, ID_OB, "Apple");
  linked->lib = &library;
  for (const char *name : {"cherry", "Banana", "apple"}) {
    QKE_id_create_in_list(objects, ID_OB, name);
  }
  /* Case-insensitive, and every local block before the first library block. */
  EXPECT_EQ(list_names(objects), (std::vector<std::string>{"apple", "Banana", "cherry", "Apple"}));
  EXPECT_EQ(objects->last, linked);
}

TEST_F(UniqueNameTest, SingleBlockListIsLeftAlone)
{
  ListBase *objects = list(ID_OB);
  ID *only = add_bare_block(objects, ID_OB, "Zed");
  ID stranger = {};
  /* first == last: nothing is unlinked or inserted, not even a block from elsewhere. */
  QKE_id_sort_by_name(objects, &stranger);
  EXPECT_EQ(objects->first, only);
  EXPECT_EQ(objects->last, only);
  EXPECT_EQ(only->next, nullptr);
  EXPECT_EQ(only->prev, nullptr);
}

TEST_F(UniqueNameTest, RenameMakesUniqueInCurrentMain)
{
  QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  ID *other = QKE_id_create_in_list(list(ID_OB), ID_OB, "Sphere");
  QKE_id_rename(other, "Cube");
  EXPECT_STREQ(other->name + 2, "Cube.001");
  EXPECT_EQ(list_names(list(ID_OB)), (std::vector<std::string>{"Cube", "Cube.001"}));
}

TEST_F(UniqueNameTest, NameButtonEditIsTestedAndSorted)
{
  ID *apple = QKE_id_create_in_list(list(ID_OB), ID_OB, "Apple");
  QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  /* The name button writes into the block and then asks for the test. */
  std::strcpy(apple->name + 2, "Cube");
  QKE_id_name_test_and_sort(apple->name + 2);
  EXPECT_STREQ(apple->name + 2, "Cube.001");
  EXPECT_EQ(list(ID_OB)->last, apple);
}

TEST_F(UniqueNameTest, FindByCodeAndName)
{
  ID *cube = QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  EXPECT_EQ(QKE_main_find_id("OB", "Cube"), cube);
  EXPECT_EQ(QKE_main_find_id("OBJECT", "Cube"), cube); /* only two bytes are the code */
  EXPECT_EQ(QKE_main_find_id("OB", "cube"), nullptr);
  EXPECT_EQ(QKE_main_find_id("ME", "Cube"), nullptr);
  EXPECT_EQ(QKE_main_find_id("ZZ", "Cube"), nullptr);
  EXPECT_EQ(QKE_main_find_id(nullptr, "Cube"), nullptr);
}

/* The current main database's lists are named through an index; a list outside it is scanned.
 * The same steps on both must give the same names in the same order, whatever the mix of new
 * blocks, renames, name-button edits, frees, linked blocks, blocks made local, copies and
 * renames as scripts make them; and the index must agree with its list after every step. */
TEST_F(UniqueNameTest, IndexedListNamesAsAScannedOne)
{
  ListBase *indexed = list(ID_OB);
  ListBase scanned = {};
  ListBase *both[2] = {indexed, &scanned};
  const char *requests[] = {"Cube",     "cube",    "Cube.001", "Cube.5",  "Cube.",
                            "a.12",     "a.1",     "a",        "",        STEM17,
                            STEM15,     "Sphere",  "Cube.031", "Cube.999", STEM17 ".1000",
                            "ABCDEFGHIJKLMNOPQRSTU", "Cube.0012", "Cube.012", "Cube.000",
                            "Cube.0", "Cube.999999999", "Cube.9999999999", "Cube.1000",
                            /* Bytes past 0x7F sort after every ASCII one. */
                            "W\xC3\xBCrfel", "W\xC3\xBCrfel.001", "\xC3\x9C", "Wz"};
  std::mt19937 random(7);
  auto pick = [&](size_t n) { return size_t(random() % n); };
  size_t count = 0;
  for (int step = 0; step < 3000; step++) {
    SCOPED_TRACE(step);
    const size_t kind = pick(count < 8 ? 2 : 9);
    const char *request = requests[pick(std::size(requests))];
    const size_t which = count ? pick(count) : 0;
    for (ListBase *lb : both) {
      switch (kind) {
        case 0:
        case 1:
          QKE_id_create_in_list(lb, ID_OB, request);
          break;
        case 2:
          QKE_id_assign_unique_name(lb, nth(lb, which), request);
          break;
        case 3: {
          /* A name button writes the text, then the name is tested. */
          ID *id = nth(lb, which);
          QVI_str_copy_bounded(id->name + 2, request, MAX_ID_NAME_LEN + 1);
          QKE_id_assign_unique_name(lb, id, id->name + 2);
          break;
        }
        case 4:
          QKE_id_free_from_list(lb, nth(lb, which));
          break;
        case 5:
          /* Linking appends library blocks as they are named in their library. */
          add_bare_block(lb, ID_OB, request)->lib = &library;
          break;
        case 6: {
          ID *id = nth(lb, which);
          if (id->lib) {
            id->lib = nullptr;
            QKE_id_assign_unique_name(lb, id, nullptr);
          }
          break;
        }
        case 7: {
          /* A copy asks for its source's name; only the current main database copies. */
          ID *source = nth(lb, which);
          if (lb == indexed) {
            QKE_id_copy_generic(source);
          } else {
            QKE_id_create_in_list(lb, ID_OB, source->name + 2);
          }
          break;
        }
        case 8: {
          /* A script's rename writes the name, then makes it unique in the current main. */
          ID *id = nth(lb, which);
          if (lb == indexed) {
            QKE_id_rename(id, request);
          } else {
            QVI_str_copy_bounded(id->name + 2, request, MAX_ID_NAME_LEN + 1);
            QKE_id_assign_unique_name(lb, id, request);
          }
          break;
        }
      }
    }
    count += (kind <= 1 || kind == 5 || kind == 7) ? 1 : (kind == 4 ? size_t(-1) : 0);
    ASSERT_EQ(list_names(indexed), list_names(&scanned));
    ASSERT_TRUE(QKE_id_name_index_agrees());
  }
  while (scanned.first) {
    QKE_id_free_from_list(&scanned, static_cast<ID *>(scanned.first));
  }
}

/* Names that differ only in case sort as equals; enough of them for the sorted order to keep
 * them in several runs, then frees until the list is empty and growing again, so that runs
 * split, empty and come back. Indexed and scanned lists must stay alike at every step. */
TEST_F(UniqueNameTest, IndexedListGrowsAndEmptiesAsAScannedOne)
{
  struct Phase {
    const char *name;
    int steps;
    int creates, renames, frees; /* weights */
  };
  const Phase phases[] = {
      {"grow", 1500, 8, 1, 1},
      {"churn", 800, 1, 2, 1},
      {"shrink to empty", 2000, 0, 1, 4},
      {"grow again", 600, 6, 1, 1},
  };
  const char *requests[] = {"Cube", "CUBE", "cube", "cUBE", "Cube.7", "cube.07", "Lamp", "lamp.200"};
  ListBase *indexed = list(ID_OB);
  ListBase scanned = {};
  ListBase *both[2] = {indexed, &scanned};
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return size_t(random() % n); };
  size_t count = 0;
  for (const Phase &phase : phases) {
    SCOPED_TRACE(phase.name);
    for (int step = 0; step < phase.steps; step++) {
      SCOPED_TRACE(step);
      int kind = int(pick(size_t(phase.creates + phase.renames + phase.frees)));
      if (count == 0) {
        if (phase.creates == 0) {
          break;
        }
        kind = 0;
      }
      const char *request = requests[pick(std::size(requests))];
      const size_t which = count ? pick(count) : 0;
      for (ListBase *lb : both) {
        if (kind < phase.creates) {
          QKE_id_create_in_list(lb, ID_OB, request);
        } else if (kind < phase.creates + phase.renames) {
          QKE_id_assign_unique_name(lb, nth(lb, which), request);
        } else {
          QKE_id_free_from_list(lb, nth(lb, which));
        }
      }
      count += kind < phase.creates ? 1 : (kind >= phase.creates + phase.renames ? size_t(-1) : 0);
      ASSERT_EQ(list_names(indexed), list_names(&scanned));
      ASSERT_TRUE(QKE_id_name_index_agrees());
    }
  }
  EXPECT_GT(count, 0u);
  while (scanned.first) {
    QKE_id_free_from_list(&scanned, static_cast<ID *>(scanned.first));
  }
}

/* Numbers asked for in any order, then freed and asked for again: a stem's numbers are kept in
 * ascending runs that fill, split and empty in the middle, and names made one after another
 * are placed from the last one. Indexed and scanned lists must stay alike. */
TEST_F(UniqueNameTest, NumbersInAnyOrderKeepTheIndexedListAsAScannedOne)
{
  ListBase *indexed = list(ID_OB);
  ListBase scanned = {};
  ListBase *both[2] = {indexed, &scanned};
  std::mt19937 random(5);
  std::vector<int> numbers(1200);
  for (size_t i = 0; i < numbers.size(); i++) {
    numbers[i] = int(i) * 3 + 1;
  }
  std::shuffle(numbers.begin(), numbers.end(), random);
  size_t count = 0;
  for (int step = 0; step < 3000; step++) {
    SCOPED_TRACE(step);
    char request[32];
    const int kind = step < 1200 ? 0 : int(random() % 3);
    std::snprintf(request, sizeof(request), kind == 2 ? "Cube" : "Cube.%03d",
                  kind == 0 && step < 1200 ? numbers[size_t(step)] : int(random() % 4000));
    const size_t which = count ? size_t(random() % count) : 0;
    for (ListBase *lb : both) {
      if (kind == 1 && count > 0) {
        QKE_id_free_from_list(lb, nth(lb, which));
      } else {
        QKE_id_create_in_list(lb, ID_OB, request);
      }
    }
    count += (kind == 1 && count > 0) ? size_t(-1) : 1;
    if (step % 25 == 0 || step > 2950) {
      ASSERT_EQ(list_names(indexed), list_names(&scanned));
      ASSERT_TRUE(QKE_id_name_index_agrees());
    }
  }
  while (scanned.first) {
    QKE_id_free_from_list(&scanned, static_cast<ID *>(scanned.first));
  }
}

TEST_F(UniqueNameTest, ManyCopiesAreNumberedInOrder)
{
  ListBase *objects = list(ID_OB);
  /* Past "Circle.999" each new name sorts a few places past the last one ("Circle.1000" after
   * "Circle.100"): the list stays as a scanned one sorts it. */
  ListBase scanned = {};
  for (int i = 0; i < 1200; i++) {
    QKE_id_create_in_list(objects, ID_OB, "Circle");
    QKE_id_create_in_list(&scanned, ID_OB, "Circle");
  }
  EXPECT_EQ(list_names(objects), list_names(&scanned));
  while (scanned.first) {
    QKE_id_free_from_list(&scanned, static_cast<ID *>(scanned.first));
  }
  ID *extra = QKE_id_create_in_list(objects, ID_OB, "Circle");
  EXPECT_STREQ(extra->name + 2, "Circle.1200");
  /* Freeing one frees its number below 32 only. */
  ID *seven = QKE_main_find_id("OB", "Circle.007");
  ASSERT_NE(seven, nullptr);
  QKE_id_free_from_list(objects, seven);
  EXPECT_STREQ(QKE_id_create_in_list(objects, ID_OB, "Circle")->name + 2, "Circle.007");
  EXPECT_STREQ(QKE_id_create_in_list(objects, ID_OB, "Circle")->name + 2, "Circle.1201");
}

/* The index is system data: its tables are guarded blocks, so that one kept past its main
 * database shows as a leak, and they go when it is cleared. */
TEST_F(UniqueNameTest, IndexTablesAreGuardedBlocks)
{
  ListBase *objects = list(ID_OB);
  for (int i = 0; i < 3000; i++) {
    QKE_id_create_in_list(objects, ID_OB, i % 2 ? "Cube" : "Cube.7");
  }
  /* At least an entry of a full name per block. */
  const size_t least = 3000 * sizeof(ID::name);
  const size_t blocks = MEM_blocks_in_use();
  const size_t bytes = MEM_bytes_in_use();
  QKE_id_name_index_clear();
  EXPECT_LT(MEM_blocks_in_use(), blocks);
  EXPECT_GE(bytes - MEM_bytes_in_use(), least);
  /* Built again by the next name. */
  const size_t cleared = MEM_bytes_in_use();
  QKE_id_create_in_list(objects, ID_OB, "Cube");
  EXPECT_GE(MEM_bytes_in_use() - cleared, least);
  EXPECT_TRUE(QKE_id_name_index_agrees());
}

} // namespace
