/* Link lines made from the caller's pointers and deleted from them. */
#include "interface_test_fixture.h"

#include "UI_link.h"

#include <algorithm>
#include <vector>

namespace {

// Builds source and target buttons on one block and checks the lines composed between them, along
// with what happens to the caller's own storage. A source is given the address of a pointer, or
// the addresses of an array and its count, so the code under test can replace, shrink or null the
// caller's data. Lines come from uiBlockComposeLinks, which reads that data, so a test composes
// before it looks at a line or deletes one.
class LinkTest : public InterfaceTest {
 protected:
  int a = 0, b = 0, c = 0;
  uiBlock *block = nullptr;
  void SetUp() override
  {
    InterfaceTest::SetUp();
    block = region_block("links");
  }
  uiBut *source(void **pointer, void ***array, short *count)
  {
    uiBut *but = uiButDefine(block, BTYPE_LINK, 0, "", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
    // The 7 is the same number target() passes to its button; a target made with 3 in that place
    // is refused a connection.
    uiButLinkSet(but, pointer, array, count, 1, 7);
    return but;
  }
  uiBut *target(void *item)
  {
    return uiButDefine(block, BTYPE_INLINK, 0, "", 50, 0, 10, 10, item, 7, 0, 0, 0, "");
  }
  static void **array_of(std::initializer_list<void *> items)
  {
    // Comes from the guarded allocator because deleting lines can free the array; memory owned by
    // a container could not be handed over like this.
    void **array = MEM_calloc_array<void *>(items.size(), "test link array");
    int i = 0;
    for (void *item : items) {
      array[i++] = item;
    }
    return array;
  }
};

TEST_F(LinkTest, LinesGoToTheFirstTargetOfEachEntry)
{
  void **array = array_of({&a, &c, &b});
  short count = 3;
  uiBut *from = source(nullptr, &array, &count);
  uiBut *to_a = target(&a);
  uiBut *to_b = target(&b);
  // A second target on the same item: the lookup must still return the earlier one, and no third
  // line may appear.
  target(&a);
  EXPECT_EQ(uiBlockFindInlink(block, &a), to_a);
  EXPECT_EQ(uiBlockFindInlink(block, &c), nullptr);
  uiBlockComposeLinks(block);
  ASSERT_EQ(QVI_list_count(&from->link->lines), 2) << "c has no target";
  auto *first = static_cast<uiLinkLine *>(from->link->lines.first);
  EXPECT_EQ(first->from, from);
  EXPECT_EQ(first->to, to_a);
  EXPECT_EQ(first->next->to, to_b);
  uiBlockComposeLinks(block);
  EXPECT_EQ(QVI_list_count(&from->link->lines), 2) << "made again, not added";
  MEM_free_block(array);
}

TEST_F(LinkTest, DeletingTakesThePointerOutOfTheCallersData)
{
  struct Case {
    const char *name;
    std::vector<void *> entries;
    std::vector<void *> left;
  };
  const Case cases[] = {
      {"only entry", {&a}, {}},
      {"middle entry", {&b, &a, &c}, {&b, &c}},
      {"named twice", {&a, &b, &a}, {&b}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    void **array = MEM_calloc_array<void *>(row.entries.size(), "test link array");
    std::copy(row.entries.begin(), row.entries.end(), array);
    short count = short(row.entries.size());
    uiBut *from = source(nullptr, &array, &count);
    target(&a);
    target(&b);
    target(&c);
    uiBlockComposeLinks(block);
    auto *line = static_cast<uiLinkLine *>(from->link->lines.first);
    // Lines follow the order of the entries, so in the middle row the line to a is the second. The
    // loop ends because each row names a and a target for it was made above.
    while (line->to->data != &a) {
      line = line->next;
    }
    // Removal goes by pointer value, not by position: {a, b, a} loses both its a entries and the
    // count falls from 3 to 1.
    uiLinkLineDelete(line, from);
    ASSERT_EQ(count, short(row.left.size()));
    if (row.left.empty()) {
      EXPECT_EQ(array, nullptr) << "a one-entry array is freed";
    }
    for (size_t i = 0; i < row.left.size(); i++) {
      EXPECT_EQ(array[i], row.left[i]) << i;
    }
    if (array) {
      MEM_free_block(array);
    }
    // The buttons hold the addresses of this round's array and count, so they go before those
    // variables leave scope.
    uiBlocksFree(C, &region.uiblocks);
    block = region_block("links");
  }
}

TEST_F(LinkTest, SinglePointerSource)
{
  void *pointer = &b;
  uiBut *from = source(&pointer, nullptr, nullptr);
  target(&a);
  uiBut *to_b = target(&b);
  uiBlockComposeLinks(block);
  ASSERT_EQ(QVI_list_count(&from->link->lines), 1);
  auto *line = static_cast<uiLinkLine *>(from->link->lines.first);
  EXPECT_EQ(line->to, to_b);
  uiLinkLineDelete(line, from);
  EXPECT_EQ(pointer, nullptr);
  EXPECT_EQ(from->link->lines.first, nullptr);
}

TEST_F(LinkTest, ConnectingAddsRefusesOrRemoves)
{
  void **array = nullptr;
  short count = 0;
  uiBut *from = source(nullptr, &array, &count);
  uiBut *to_a = target(&a);
  uiBut *to_b = target(&b);
  uiBut *wrong = uiButDefine(block, BTYPE_INLINK, 0, "", 50, 0, 10, 10, &c, 3, 0, 0, 0, "");
  EXPECT_EQ(ui_link_connect(from, wrong), 0) << "another type code";
  EXPECT_EQ(ui_link_connect(to_a, to_b), 0) << "two targets";
  // The array starts null with a count of 0, so the first connection has to create it and the
  // second to extend it.
  EXPECT_EQ(ui_link_connect(from, to_a), 1);
  EXPECT_EQ(ui_link_connect(from, to_b), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(array[0], &a);
  EXPECT_EQ(array[1], &b);
  uiBlockComposeLinks(block);
  EXPECT_EQ(ui_link_connect(from, to_a), 1) << "connected already: removed";
  ASSERT_EQ(count, 1);
  EXPECT_EQ(array[0], &b);
  EXPECT_EQ(QVI_list_count(&from->link->lines), 1);
  uiBlockComposeLinks(block);
  EXPECT_EQ(ui_link_connect(from, to_b), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(array, nullptr);
}

}  // namespace
