/* The store behind the rows: claiming stored state, growth, compaction, bad stores from a
 * document, and the tree walks. */
#include "outliner_fixture.h"

#include "MEM_guardedalloc.h"

namespace
{

class OutlinerStore : public OutlinerFixture
{
protected:
  // Adds a row by hand and binds it to the store, which sets its store_index. Without a list it
  // becomes a top row. The parent pointer is not set, so tests that need it fill it in themselves.
  TreeElem *element(int type, void *owner, int nr, ListBase *lb = nullptr)
  {
    auto *te = MEM_calloc_struct<TreeElem>("tree elem");
    QVI_list_push_back(lb ? lb : &soops.tree, te);
    outliner_store_find_or_add(&soops, type, te, owner, nr);
    return te;
  }
  // Only the addresses matter: they stand as owner pointers in the store keys.
  int a = 0, b = 0;
};

TEST_F(OutlinerStore, StoredStateComesBackForItsKey)
{
  TreeElem *closed = element(OE_MODIFIER, &a, 1);
  TreeElem *opened = element(OE_MODIFIER, &a, 2);
  open(opened);
  // Freeing the rows leaves the store in place. The clean then clears the used marks, without
  // which the old elements would count as claimed and the next build would add new, closed ones.
  outliner_tree_free(&soops.tree);
  outliner_store_clean(&soops);

  /* Reverse order: the key, not the position, finds the state. */
  TreeElem *again_opened = element(OE_MODIFIER, &a, 2);
  TreeElem *again_closed = element(OE_MODIFIER, &a, 1);
  EXPECT_FALSE(tselem(again_opened)->flag & STORE_CLOSED);
  EXPECT_TRUE(tselem(again_closed)->flag & STORE_CLOSED);
  // Still two elements, so both rows found their old state and nothing was added.
  EXPECT_EQ(soops.treestore->usedelem, 2);
  (void)closed;
  /* Type 0 ignores the number. */
  TreeElem *id_elem = element(OE_ID, &b, 0);
  open(id_elem);
  outliner_tree_free(&soops.tree);
  outliner_store_clean(&soops);
  EXPECT_FALSE(tselem(element(OE_ID, &b, 7))->flag & STORE_CLOSED);
}

TEST_F(OutlinerStore, TwoStoredElementsOfOneKeyAreClaimedOncePerBuild)
{
  TreeElem *first = element(OE_DEFGROUP, &a, 3);
  /* A second element of the key in the same build shares the new, unclaimed store element. */
  TreeElem *second = element(OE_DEFGROUP, &a, 3);
  EXPECT_EQ(first->store_index, second->store_index);
  // The first row added element 0 without marking it used, and the second found it and claimed it.
  // The third finds no free element of this key and so adds element 1.
  TreeElem *third = element(OE_DEFGROUP, &a, 3);
  EXPECT_NE(third->store_index, first->store_index);
  outliner_tree_free(&soops.tree);
  outliner_store_clean(&soops);

  // Both elements are free again after the clean, so they are claimed in store order, 0 and then
  // 1, and the count stays at 2.
  TreeElem *x = element(OE_DEFGROUP, &a, 3);
  TreeElem *y = element(OE_DEFGROUP, &a, 3);
  EXPECT_EQ(x->store_index, 0);
  EXPECT_EQ(y->store_index, 1);
  EXPECT_EQ(soops.treestore->usedelem, 2);
}

TEST_F(OutlinerStore, GrowsBy128KeepingTheFirst)
{
  std::vector<int> owners(129);
  for (int i = 0; i < 128; i++) {
    element(OE_CONSTRAINT, &owners[i], i);
  }
  EXPECT_EQ(soops.treestore->totelem, 128);
  // Set before the store grows, so the check below shows that the old contents were carried over
  // into the larger array.
  tselem(static_cast<TreeElem *>(soops.tree.first))->flag = STORE_SELECTED;
  // The 129th key no longer fits into 128 places, so the capacity goes up by another 128 to 256.
  element(OE_CONSTRAINT, &owners[128], 128);
  EXPECT_EQ(soops.treestore->totelem, 256);
  EXPECT_EQ(soops.treestore->usedelem, 129);
  EXPECT_EQ(soops.treestore->data[0].flag, STORE_SELECTED);
  for (int i = 0; i < 129; i++) {
    EXPECT_EQ(soops.treestore->data[i].id, reinterpret_cast<ID *>(&owners[i]));
    EXPECT_EQ(soops.treestore->data[i].nr, i);
  }
}

TEST_F(OutlinerStore, CompactionDropsElementsWithoutOwner)
{
  element(OE_MODIFIER, &a, 0);
  element(OE_MODIFIER, &b, 0);
  // The rows go first because compaction moves elements: the one for b goes from index 1 to 0, and
  // a row that kept its old store_index would point at the wrong place.
  outliner_tree_free(&soops.tree);
  // Compaction runs only on request. An element counts as ownerless when its id is null, which the
  // next line brings about for the first one.
  soops.storeflag = STOREFLAG_COMPACT;
  soops.treestore->data[0].id = nullptr;
  outliner_store_clean(&soops);
  ASSERT_EQ(soops.treestore->usedelem, 1);
  EXPECT_EQ(soops.treestore->totelem, 1);
  EXPECT_EQ(soops.treestore->data[0].id, reinterpret_cast<ID *>(&b));

  soops.treestore->data[0].id = nullptr;
  outliner_store_clean(&soops);
  // With no element left the array itself is released, and both counts return to 0.
  EXPECT_EQ(soops.treestore->data, nullptr);
  EXPECT_EQ(soops.treestore->usedelem, 0);
  EXPECT_EQ(soops.treestore->totelem, 0);
  // The clean does not take back the request, even after it has emptied the store.
  EXPECT_EQ(soops.storeflag, STOREFLAG_COMPACT);
}

TEST_F(OutlinerStore, StoresFromABadDocumentAreResetNotRead)
{
  struct Case {
    const char *what;
    int totelem, usedelem;
    bool with_array;
  };
  const Case cases[] = {
      {"used above capacity", 2, 5, true},
      {"negative used", 4, -1, true},
      {"negative capacity", -3, 0, true},
      {"counts without an array", 8, 8, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    outliner_tree_free(&soops.tree);
    outliner_store_free(&soops);
    soops.treestore = MEM_calloc_struct<TreeStore>("treestore");
    soops.treestore->totelem = c.totelem;
    soops.treestore->usedelem = c.usedelem;
    // The array has two elements whatever the counts claim, so a loop that believed a capacity of
    // 4 or a use of 5 would run past its end.
    soops.treestore->data = c.with_array ? MEM_calloc_array<TreeStoreElem>(2, "treestore data")
                                         : nullptr;
    outliner_store_clean(&soops);
    EXPECT_EQ(soops.treestore->usedelem, 0);
    EXPECT_EQ(soops.treestore->totelem, 0);
    // The store must be usable after the reset: the first new element gets index 0 and a regular
    // array of 128.
    TreeElem *te = element(OE_MODIFIER, &a, 0);
    EXPECT_EQ(te->store_index, 0);
    EXPECT_EQ(soops.treestore->totelem, 128);
  }
}

/* The store's plain first-unused scan, to hold the hashed lookup against. */
struct ScanStore {
  std::vector<TreeStoreElem> elems;
  // Returns the index of the first unused element with this key, or appends one. An appended
  // element stays unused, so the next claim of the same key in this pass returns it again, just as
  // the store does.
  int claim(int type, void *owner, int nr)
  {
    for (size_t i = 0; i < elems.size(); i++) {
      TreeStoreElem &t = elems[i];
      if (t.id == owner && t.used == 0 && t.type == type && (type == 0 || t.nr == nr)) {
        t.used = 1;
        return int(i);
      }
    }
    TreeStoreElem t = {};
    t.type = short(type);
    // Type 0 is stored with number 0, since its lookup does not compare numbers.
    t.nr = type == 0 ? 0 : short(nr);
    t.id = static_cast<ID *>(owner);
    t.flag = STORE_CLOSED;
    elems.push_back(t);
    return int(elems.size()) - 1;
  }
  void clean()
  {
    for (TreeStoreElem &t : elems) {
      t.used = 0;
    }
  }
};

TEST_F(OutlinerStore, HashedClaimsMatchTheFirstUnusedScan)
{
  std::vector<int> owners(7);
  ScanStore scan;
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed repeats the same sequence on every run. The
  // upper bits are taken because the low bits of such a generator repeat after short periods.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int build = 0; build < 6; build++) {
    SCOPED_TRACE(build);
    outliner_tree_free(&soops.tree);
    outliner_store_clean(&soops);
    scan.clean();
    // There are 7 keys of type 0 and 28 each for types 4 and 8, 63 in all. With 300 claims most
    // keys come up several times, which is where the order among equal keys shows.
    for (int i = 0; i < 300; i++) {
      const int type = int(next() % 3) * 4; /* 0, 4 and 8: type 0 ignores the number */
      void *owner = &owners[next() % owners.size()];
      const int nr = int(next() % 4);
      TreeElem *te = element(type, owner, nr);
      ASSERT_EQ(te->store_index, scan.claim(type, owner, nr)) << i;
    }
    ASSERT_EQ(soops.treestore->usedelem, int(scan.elems.size()));
  }
}

TEST_F(OutlinerStore, TreeWalks)
{
  // Depth counts from the 1 passed in, and 0 means that no row carries the flag.
  EXPECT_EQ(outliner_flag_depth(&soops, &soops.tree, STORE_SELECTED, 1), 0);
  TreeElem *top = element(OE_MODIFIER, &a, 0);
  TreeElem *child = element(OE_MODIFIER, &a, 1, &top->subtree);
  child->parent = top;
  TreeElem *grandchild = element(OE_MODIFIER, &a, 2, &child->subtree);
  grandchild->parent = child;
  EXPECT_EQ(outliner_flag_depth(&soops, &soops.tree, STORE_SELECTED, 1), 0);
  tselem(grandchild)->flag |= STORE_SELECTED;
  EXPECT_EQ(outliner_flag_depth(&soops, &soops.tree, STORE_SELECTED, 1), 3);
  tselem(top)->flag |= STORE_SELECTED;
  // The grandchild is still selected at depth 3, but the top row at depth 1 wins.
  EXPECT_EQ(outliner_flag_depth(&soops, &soops.tree, STORE_SELECTED, 1), 1);

  // Clears the closed flag throughout, since new rows start closed and would hide the levels below
  // them.
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  int h = 0, w = 0;
  outliner_rows_height(&soops, &soops.tree, &h);
  outliner_rows_width(&soops, &soops.tree, &w, 0);
  EXPECT_EQ(h, 3 * OUTLINER_ROW_HEIGHT);
  EXPECT_EQ(w, 2 * OUTLINER_INDENT + 100);
  // Closing the child hides only what is below it. The child still counts, leaving two rows and
  // one indent.
  close(child);
  h = w = 0;
  outliner_rows_height(&soops, &soops.tree, &h);
  outliner_rows_width(&soops, &soops.tree, &w, 0);
  EXPECT_EQ(h, 2 * OUTLINER_ROW_HEIGHT);
  EXPECT_EQ(w, OUTLINER_INDENT + 100);
  // The remaining walks ignore the closed state: the depth is still 3 and the hidden grandchild
  // can still be found.
  EXPECT_EQ(outliner_max_depth(&soops, &soops.tree, 0), 3);
  EXPECT_EQ(outliner_find_by_store_index(&soops.tree, grandchild->store_index), grandchild);
  EXPECT_EQ(outliner_find_for_store_elem(&soops, tselem(child)), child);
}

} // namespace
