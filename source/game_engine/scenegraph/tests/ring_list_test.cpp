/* The rings: the alone rule of adding and unlinking, unlinking while walking, destruction in
 * both rings, and copying a typed head by replicas. */
#include "SG_DList.h"
#include "SG_QList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Through SG_QList an item can sit in both rings at once, which the tests on independence and
// destruction rely on.
struct Item : SG_QList {
  int id;
  Item *replica = nullptr;
  explicit Item(int i) : id(i) {}
  // Supplies the element that a copied SG_DListHead links in place of this one.
  Item *GetReplica() { return replica; }
};

std::vector<int> ids(const SG_DList &head)
{
  std::vector<int> out;
  // The head is itself part of the ring, so the walk ends on returning to it, and at once for an
  // empty list. The cast holds because the tests link nothing but Items behind a head.
  for (SG_DList *it = head.Next(); it != &head; it = it->Next()) {
    out.push_back(static_cast<Item *>(it)->id);
  }
  return out;
}

std::vector<int> queue_ids(const SG_QList &head)
{
  std::vector<int> out;
  for (SG_QList *it = head.QNext(); it != &head; it = it->QNext()) {
    out.push_back(static_cast<Item *>(it)->id);
  }
  return out;
}

TEST(RingList, AddingAnElementAlreadyInARingAnswersFalse)
{
  SG_DList head, other;
  Item a(1), b(2), c(3);
  EXPECT_TRUE(head.AddBack(&a));
  EXPECT_TRUE(head.AddBack(&b));
  EXPECT_TRUE(head.AddFront(&c));
  // 1 and 2 went to the back in turn, then 3 to the front.
  EXPECT_EQ(ids(head), (std::vector<int>{3, 1, 2}));

  struct Row {
    const char *name;
    SG_DList *target;
    bool front;
  } rows[] = {{"back of same list", &head, false},
              {"front of same list", &head, true},
              {"back of another list", &other, false},
              {"front of another list", &other, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // a is linked in head throughout, so all four attempts must be refused, leaving it in the
    // middle of head and other still empty.
    EXPECT_FALSE(row.front ? row.target->AddFront(&a) : row.target->AddBack(&a));
    EXPECT_EQ(ids(head), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(other.Empty());
  }
  EXPECT_EQ(head.First(), &c);
  EXPECT_EQ(head.Last(), &b);
}

TEST(RingList, UnlinkingAnAloneElementChangesNothing)
{
  SG_DList head;
  Item a(1);
  EXPECT_FALSE(a.Delink());
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(head.First(), nullptr);
  EXPECT_EQ(head.Last(), nullptr);
  head.AddBack(&a);
  EXPECT_TRUE(a.Delink());
  // The first Delink left a alone again, so the second has nothing to undo and answers false.
  EXPECT_FALSE(a.Delink());
  EXPECT_TRUE(head.Empty());
}

TEST(RingList, UnlinkingEveryElementWhileWalkingEmptiesTheList)
{
  SG_DList head;
  Item items[] = {Item(1), Item(2), Item(3), Item(4)};
  for (Item &item : items) {
    head.AddBack(&item);
  }
  int seen = 0;
  // next is read before the body unlinks the current element. An unlinked element leads back to
  // itself, so stepping from it would never reach the head.
  for (SG_DList *it = head.Next(), *next = it->Next(); it != &head; it = next, next = it->Next()) {
    EXPECT_TRUE(it->Delink());
    seen++;
  }
  EXPECT_EQ(seen, 4);
  EXPECT_TRUE(head.Empty());
  for (Item &item : items) {
    // Checks the items as well as the head: each must be alone again and ready to be added
    // elsewhere.
    EXPECT_TRUE(item.Empty());
  }
}

TEST(RingList, QueueRingIsIndependentOfTheFirst)
{
  SG_QList qhead;
  SG_DList head;
  Item a(1), b(2);
  head.AddBack(&a);
  EXPECT_TRUE(qhead.QAddBack(&a));
  EXPECT_TRUE(qhead.QAddFront(&b));
  // b is in the queue ring already, so the second add is refused and the order stays 2, 1.
  EXPECT_FALSE(qhead.QAddBack(&b));
  EXPECT_EQ(queue_ids(qhead), (std::vector<int>{2, 1}));
  EXPECT_EQ(qhead.QFirst(), &b);
  EXPECT_EQ(qhead.QLast(), &a);
  EXPECT_TRUE(a.QDelink());
  EXPECT_FALSE(a.QDelink());
  // Leaving the queue ring must not take a out of the first ring.
  EXPECT_EQ(ids(head), (std::vector<int>{1}));
  EXPECT_EQ(queue_ids(qhead), (std::vector<int>{2}));
}

TEST(RingList, DestroyingAnObjectInBothRingsLeavesBothConsistent)
{
  SG_DList head;
  SG_QList qhead;
  Item a(1), c(3);
  // Allocated on the heap so that it can be destroyed while its neighbours are still linked to it.
  Item *b = new Item(2);
  for (Item *item : {&a, b, &c}) {
    head.AddBack(item);
    qhead.QAddBack(item);
  }
  delete b;
  EXPECT_EQ(ids(head), (std::vector<int>{1, 3}));
  EXPECT_EQ(queue_ids(qhead), (std::vector<int>{1, 3}));
  // The walks above follow forward links only; these four checks also cover the backward links
  // between the two neighbours.
  EXPECT_EQ(a.Next(), &c);
  EXPECT_EQ(c.Prev(), &a);
  EXPECT_EQ(a.QNext(), &c);
  EXPECT_EQ(c.QPrev(), &a);
}

TEST(RingList, CopyingAHeadSkipsReplicasAlreadyInARing)
{
  SG_DListHead<Item> head;
  SG_DList elsewhere;
  Item a(1), b(2), c(3), ra(10), rb(20), rc(30);
  a.replica = &ra;
  b.replica = &rb;
  c.replica = &rc;
  head.AddBack(&a);
  head.AddBack(&b);
  head.AddBack(&c);
  // rb now belongs to another ring, so the copy cannot link it: 20 is missing below, while 10 and
  // 30 keep their order.
  elsewhere.AddBack(&rb);

  SG_DListHead<Item> copy(head);
  EXPECT_EQ(ids(copy), (std::vector<int>{10, 30}));
  EXPECT_EQ(ids(head), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(copy.After(copy.First()), &rc);
  // After answers null past the last element instead of returning the head.
  EXPECT_EQ(copy.After(&rc), nullptr);
}

} // namespace
