/* Release and deep copy of NLA strips and tracks: ownership of members, F-curves and modifiers,
 * action users, list heads. */

#include "QKE_nla.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "anim_types.h"
#include "id_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

/* An action as far as strips see it: an ID header first. */
struct TestAction {
  // action() hands this record out as a bAction and users() reads it back as an ID, so the header
  // has to stay the first member; a field placed before it would shift the user count that both
  // sides read.
  ID id;
};

/* Stand-ins for the animation kernel's F-curves and modifiers: plain links that carry a tag, so a
 * test can tell a copy from its source. */
struct TestCurve {
  TestCurve *next, *prev;
  int tag;
  int pad;
};

// Serves as both the F-curve and the modifier release hook, since the tests build both lists from
// TestCurve links.
void test_list_destroy(ListBase *list)
{
  QVI_list_free_links(list);
}

// Whatever dst held is dropped without being freed. A head that still names the source's links is
// therefore harmless: it is cleared before the first append instead of having copies linked behind
// the source's own curves.
void test_list_copy(ListBase *dst, const ListBase *src)
{
  dst->first = dst->last = nullptr;
  for (const TestCurve *c = static_cast<const TestCurve *>(src->first); c; c = c->next) {
    TestCurve *copy = static_cast<TestCurve *>(MEM_duplicate_block(c));
    // The duplicated block brings the source's links with it, so they are cleared before the copy
    // joins dst. The loop steps through c, not the copy, and is not affected.
    copy->next = copy->prev = nullptr;
    QVI_list_push_back(dst, copy);
  }
}

// Swaps the global animation hooks for the list functions above and measures leaks against a block
// count taken at the start. Strips and tracks belong to the test, which has to release them, while
// actions belong to the fixture: releasing a strip lowers the user count but leaves the action's
// block in place.
struct NlaFixture : testing::Test {
  QKE_NlaAnimHooks saved = {};
  std::vector<TestAction *> actions;
  size_t blocks_at_start = 0;

  void SetUp() override
  {
    // The hooks are global and outlive the test, so the previous set is kept for TearDown to put
    // back, even after a test has replaced them again.
    saved = QKE_nla_anim_hooks;
    QKE_nla_anim_hooks.fcurve_list_destroy = test_list_destroy;
    QKE_nla_anim_hooks.fmodifier_list_destroy = test_list_destroy;
    QKE_nla_anim_hooks.fcurve_list_copy = test_list_copy;
    QKE_nla_anim_hooks.fmodifier_list_copy = test_list_copy;
    blocks_at_start = MEM_blocks_in_use();
  }
  void TearDown() override
  {
    // Actions go last, so a test can still read their user counts after the strips that played
    // them are gone.
    for (TestAction *act : actions) {
      MEM_free_block(act);
    }
    QKE_nla_anim_hooks = saved;
  }

  // The starting count is the caller's choice, because strip() stores the action without adding a
  // user. For a balanced release pass the number of strips that will play it, such as 3 for
  // nested_meta().
  bAction *action(short users)
  {
    TestAction *act = MEM_calloc_struct<TestAction>("test action");
    act->id.us = users;
    actions.push_back(act);
    return reinterpret_cast<bAction *>(act);
  }
  static short users(bAction *act) { return reinterpret_cast<ID *>(act)->us; }

  /* Blocks allocated since SetUp, not counting the actions. */
  size_t live_blocks() const { return MEM_blocks_in_use() - blocks_at_start - actions.size(); }

  static void add_curve(ListBase *list, int tag)
  {
    TestCurve *c = MEM_calloc_struct<TestCurve>("test fcurve");
    c->tag = tag;
    QVI_list_push_back(list, c);
  }

  static NlaStrip *strip(const char *name, bAction *act, short type = NLASTRIP_TYPE_CLIP)
  {
    NlaStrip *s = MEM_calloc_struct<NlaStrip>("NlaStrip");
    // The block is zeroed and the last byte is never written, so a name that is too long is cut
    // but still terminated.
    std::strncpy(s->name, name, sizeof(s->name) - 1);
    s->act = act;
    s->type = type;
    return s;
  }

  static NlaTrack *track(const char *name, int index, int flag)
  {
    NlaTrack *t = MEM_calloc_struct<NlaTrack>("NlaTrack");
    std::strncpy(t->name, name, sizeof(t->name) - 1);
    t->index = index;
    t->flag = flag;
    return t;
  }

  /* meta "outer" { meta "inner" { clip "leaf" } }, all three playing act, each with one F-curve
   * and one modifier. */
  NlaStrip *nested_meta(bAction *act)
  {
    NlaStrip *outer = strip("outer", act, NLASTRIP_TYPE_META);
    NlaStrip *inner = strip("inner", act, NLASTRIP_TYPE_META);
    NlaStrip *leaf = strip("leaf", act);
    for (NlaStrip *s : {outer, inner, leaf}) {
      add_curve(&s->fcurves, 1);
      add_curve(&s->modifiers, 2);
    }
    QVI_list_push_back(&inner->strips, leaf);
    QVI_list_push_back(&outer->strips, inner);
    return outer;
  }
};

// Follows next from first, so a wrong prev or last goes unnoticed here; tests that care about
// those check them separately.
std::vector<std::string> strip_names(const ListBase &list)
{
  std::vector<std::string> names;
  for (const NlaStrip *s = static_cast<const NlaStrip *>(list.first); s; s = s->next) {
    names.emplace_back(s->name);
  }
  return names;
}

} // namespace

using NlaRelease = NlaFixture;

TEST_F(NlaRelease, NestedMetaStripReleasesEveryRecordAndOneUserPerStrip)
{
  bAction *act = action(3);
  NlaStrip *outer = nested_meta(act);
  EXPECT_EQ(live_blocks(), 9u); /* three strips, three curves, three modifiers */

  // The one call on the outer strip has to reach inner and leaf as well: each of the three gives
  // back one user, 3 - 3 = 0.
  QKE_nlastrip_free(nullptr, outer);
  EXPECT_EQ(live_blocks(), 0u);
  EXPECT_EQ(users(act), 0);
}

TEST_F(NlaRelease, StripWithoutListLeavesListsAlone)
{
  ListBase holder = {};
  NlaStrip *kept = strip("kept", nullptr);
  NlaStrip *loose = strip("loose", action(1));
  QVI_list_push_back(&holder, kept);

  // This strip was never linked, so null is passed for the list and both ends of holder must stay
  // on kept.
  QKE_nlastrip_free(nullptr, loose);
  EXPECT_EQ(holder.first, kept);
  EXPECT_EQ(holder.last, kept);
  EXPECT_EQ(users(reinterpret_cast<bAction *>(actions[0])), 0);

  // Given its list, the strip is unlinked as well as freed; as the sole member it leaves both ends
  // null.
  QKE_nlastrip_free(&holder, kept);
  EXPECT_EQ(holder.first, nullptr);
  EXPECT_EQ(holder.last, nullptr);
  EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(NlaRelease, StripInMiddleOfListKeepsNeighboursLinked)
{
  ListBase holder = {};
  NlaStrip *a = strip("a", nullptr), *b = strip("b", nullptr), *c = strip("c", nullptr);
  QVI_list_push_back(&holder, a);
  QVI_list_push_back(&holder, b);
  QVI_list_push_back(&holder, c);

  // Taking out b has to repair two links: a's next, which the name walk shows, and c's prev, which
  // is checked on its own. Removing c afterwards tests the tail, where last must move back to a.
  QKE_nlastrip_free(&holder, b);
  EXPECT_EQ(strip_names(holder), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(c->prev, a);
  QKE_nlastrip_free(&holder, c);
  EXPECT_EQ(holder.last, a);
  QKE_nlastrip_free(&holder, a);
}

TEST_F(NlaRelease, TrackReleasesEverythingUnderIt)
{
  // a1 starts one user short of the three strips in nested_meta(), so its count ends at 2 - 3 =
  // -1, while a2 matches its single strip and ends at 0.
  bAction *a1 = action(2), *a2 = action(1);
  ListBase tracks = {};
  NlaTrack *t = track("Track", 0, 0);
  QVI_list_push_back(&tracks, t);
  QVI_list_push_back(&t->strips, nested_meta(a1));
  QVI_list_push_back(&t->strips, strip("solo", a2));

  QKE_nlatrack_free(&tracks, t);
  EXPECT_EQ(tracks.first, nullptr);
  EXPECT_EQ(tracks.last, nullptr);
  EXPECT_EQ(live_blocks(), 0u);
  EXPECT_EQ(users(a1), -1); /* three strips played it: counts are not clamped */
  EXPECT_EQ(users(a2), 0);
}

TEST_F(NlaRelease, NullArgumentsChangeNothing)
{
  QKE_nlastrip_free(nullptr, nullptr);
  QKE_nlatrack_free(nullptr, nullptr);
  QKE_nlatrack_list_free(nullptr);
  EXPECT_EQ(QKE_nlastrip_copy(nullptr), nullptr);
  EXPECT_EQ(QKE_nlatrack_copy(nullptr), nullptr);
  QKE_nlatrack_list_copy(nullptr, nullptr);
  EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(NlaRelease, TrackListEmptiedOrLeftAsItWas)
{
  /* An empty list whose last is stale must not be touched (only first decides emptiness). */
  ListBase empty = {nullptr, reinterpret_cast<void *>(0x10)};
  QKE_nlatrack_list_free(&empty);
  EXPECT_EQ(empty.last, reinterpret_cast<void *>(0x10));

  ListBase tracks = {};
  for (int i = 0; i < 3; i++) {
    NlaTrack *t = track("T", i, 0);
    QVI_list_push_back(&t->strips, strip("s", nullptr));
    QVI_list_push_back(&tracks, t);
  }
  // With first set, the release takes the other path: three tracks and their three strips go, and
  // both ends of the head are cleared, unlike the stale last above.
  QKE_nlatrack_list_free(&tracks);
  EXPECT_EQ(tracks.first, nullptr);
  EXPECT_EQ(tracks.last, nullptr);
  EXPECT_EQ(live_blocks(), 0u);
}

using NlaCopy = NlaFixture;

TEST_F(NlaCopy, StripCopyCarriesFieldsAndSharesOnlyActionAndRemap)
{
  bAction *act = action(1);
  NlaStrip *src = strip("Walk", act);
  src->remap = reinterpret_cast<AnimMapper *>(&src->pad2); /* any address: never dereferenced */
  src->influence = 0.5f;
  src->start = 10.0f;
  src->end = 20.0f;
  src->repeat = 2.0f;
  src->blendin = 1.5f;
  src->blendmode = NLASTRIP_MODE_ADD;
  src->extendmode = NLASTRIP_EXTEND_NOTHING;
  src->flag = 0x800;
  add_curve(&src->fcurves, 7);
  add_curve(&src->modifiers, 8);
  ListBase holder = {};
  QVI_list_push_back(&holder, src);
  // The neighbour gives src a non-null next, so the null next expected in the copy shows that the
  // link was reset and not merely empty in the source.
  QVI_list_push_back(&holder, strip("neighbour", nullptr));

  NlaStrip *copy = QKE_nlastrip_copy(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->prev, nullptr);
  EXPECT_STREQ(copy->name, "Walk");
  EXPECT_EQ(copy->remap, src->remap);
  EXPECT_EQ(copy->act, act);
  // The source strip is covered by the starting count of 1, and the copy adds its own user.
  EXPECT_EQ(users(act), 2);
  EXPECT_EQ(copy->influence, 0.5f);
  EXPECT_EQ(copy->start, 10.0f);
  EXPECT_EQ(copy->end, 20.0f);
  EXPECT_EQ(copy->repeat, 2.0f);
  EXPECT_EQ(copy->blendin, 1.5f);
  EXPECT_EQ(copy->blendmode, NLASTRIP_MODE_ADD);
  EXPECT_EQ(copy->extendmode, NLASTRIP_EXTEND_NOTHING);
  EXPECT_EQ(copy->flag, 0x800);
  ASSERT_NE(copy->fcurves.first, nullptr);
  EXPECT_NE(copy->fcurves.first, src->fcurves.first);
  EXPECT_EQ(static_cast<TestCurve *>(copy->fcurves.first)->tag, 7);
  EXPECT_NE(copy->modifiers.first, src->modifiers.first);
  EXPECT_EQ(static_cast<TestCurve *>(copy->modifiers.first)->tag, 8);

  // Releasing the copy takes its user back, 2 to 1, and must leave the source's curves readable,
  // which would fail if the two strips shared a list.
  QKE_nlastrip_free(nullptr, copy);
  EXPECT_EQ(users(act), 1);
  EXPECT_EQ(static_cast<TestCurve *>(src->fcurves.first)->tag, 7);
  // Each release unlinks the head strip, so first moves on to the next one and the loop ends on an
  // empty list.
  while (holder.first) {
    QKE_nlastrip_free(&holder, static_cast<NlaStrip *>(holder.first));
  }
  EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(NlaCopy, ActionUsersGrowByCopiedStripsThatPlayIt)
{
  struct Row {
    const char *name;
    bool meta; /* the nested meta (3 strips on the action) or one clip */
    bool with_action;
    // Counted from a start of 1 that does not depend on the source: the nested meta adds one user
    // for each of its three strips, 1 + 3 = 4, and a clip without the action leaves 1.
    short expected_users_after_copy;
  };
  const Row rows[] = {
      {"clip without action", false, false, 1},
      {"clip with action", false, true, 2},
      {"nested meta with action", true, true, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new action for each row keeps the counts independent. live_blocks() subtracts the number
    // of actions, so the growing collection does not disturb the leak check.
    bAction *act = action(1);
    bAction *played = row.with_action ? act : nullptr;
    NlaStrip *src = row.meta ? nested_meta(played) : strip("clip", played);
    NlaStrip *copy = QKE_nlastrip_copy(src);
    EXPECT_EQ(users(act), row.expected_users_after_copy);
    QKE_nlastrip_free(nullptr, copy);
    QKE_nlastrip_free(nullptr, src);
    EXPECT_EQ(live_blocks(), 0u);
  }
}

TEST_F(NlaCopy, MetaCopyHoldsOwnMembersInOrder)
{
  NlaStrip *meta = strip("meta", nullptr, NLASTRIP_TYPE_META);
  for (const char *name : {"m1", "m2", "m3"}) {
    QVI_list_push_back(&meta->strips, strip(name, nullptr));
  }
  NlaStrip *copy = QKE_nlastrip_copy(meta);
  EXPECT_EQ(strip_names(copy->strips), (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_NE(copy->strips.first, meta->strips.first);
  // The name walk covers next alone; this step back from the tail and forward again checks the
  // prev link of the last member.
  EXPECT_EQ(static_cast<NlaStrip *>(copy->strips.last)->prev->next, copy->strips.last);

  /* Releasing the source leaves the copy whole, and the copy then goes on its own. */
  QKE_nlastrip_free(nullptr, meta);
  EXPECT_EQ(strip_names(copy->strips), (std::vector<std::string>{"m1", "m2", "m3"}));
  QKE_nlastrip_free(nullptr, copy);
  EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(NlaCopy, TrackCopyKeepsIndexFlagAndName)
{
  NlaTrack *src = track("Upper body", 4, 0x2 | 0x8);
  QVI_list_push_back(&src->strips, strip("a", nullptr));
  QVI_list_push_back(&src->strips, strip("b", nullptr));
  NlaTrack *copy = QKE_nlatrack_copy(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name, "Upper body");
  EXPECT_EQ(copy->index, 4);
  EXPECT_EQ(copy->flag, 0x2 | 0x8);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(strip_names(copy->strips), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(copy->strips.first, src->strips.first);
  // Neither track was put in a list, so null is passed for both, and each release takes its own
  // two strips along.
  QKE_nlatrack_free(nullptr, copy);
  QKE_nlatrack_free(nullptr, src);
  EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(NlaCopy, TrackListCopyOverwritesDestinationHead)
{
  ListBase src = {};
  for (const char *name : {"bottom", "top"}) {
    NlaTrack *t = track(name, 0, 0);
    QVI_list_push_back(&t->strips, strip(name, nullptr));
    QVI_list_push_back(&src, t);
  }

  /* A null source leaves even a full destination as it was. */
  ListBase dst = src;
  // dst is a plain copy of the head at this point, so both heads name the same two tracks.
  QKE_nlatrack_list_copy(&dst, nullptr);
  EXPECT_EQ(dst.first, src.first);

  /* A freshly duplicated record still names the source's tracks: they must survive. */
  QKE_nlatrack_list_copy(&dst, &src);
  ASSERT_NE(dst.first, nullptr);
  EXPECT_NE(dst.first, src.first);
  std::vector<std::string> names;
  for (NlaTrack *t = static_cast<NlaTrack *>(dst.first); t; t = t->next) {
    names.emplace_back(t->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"bottom", "top"}));

  ListBase empty = {};
  ListBase target = {};
  // An empty source, unlike a null one, is still copied and gives an empty head.
  QKE_nlatrack_list_copy(&target, &empty);
  EXPECT_EQ(target.first, nullptr);
  EXPECT_EQ(target.last, nullptr);

  // Each list now owns two tracks with one strip apiece. Releasing both in turn brings the count
  // to zero only if the copy shares none of them.
  QKE_nlatrack_list_free(&dst);
  QKE_nlatrack_list_free(&src);
  EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(NlaCopy, WithoutAnimationKernelCopyStartsWithoutCurves)
{
  // Clears all the hooks, so there is nothing to copy or release curves with; TearDown restores
  // them.
  QKE_nla_anim_hooks = {};
  NlaStrip *src = strip("s", nullptr);
  /* Addresses that must never be followed or shared by the copy. */
  src->fcurves.first = src->fcurves.last = &src->pad2;
  NlaStrip *copy = QKE_nlastrip_copy(src);
  EXPECT_EQ(copy->fcurves.first, nullptr);
  EXPECT_EQ(copy->modifiers.first, nullptr);
  QKE_nlastrip_free(nullptr, copy);
  // The made-up address has to be gone before the source is released, so that the release finds an
  // empty list and not a pointer into the strip itself.
  src->fcurves.first = src->fcurves.last = nullptr;
  QKE_nlastrip_free(nullptr, src);
  EXPECT_EQ(live_blocks(), 0u);
}
