/* The key tools on one F-curve and the copy/paste buffer between curves. */
#include "ED_keyframes_general.h"
#include "anim_fixture.h"

#include "ED_keyframing.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_material.h"

#include "curve_types.h"
#include "fcurve_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace
{
// vec[1] is the key's own point and vec[0] and vec[2] are its handles. Within a point, element 0
// is the frame and element 1 the value.
std::vector<float> frames(const FCurve *fcu)
{
  std::vector<float> out;
  for (int i = 0; i < fcu->totvert; i++) {
    out.push_back(fcu->bezt[i].vec[1][0]);
  }
  return out;
}

std::vector<float> values(const FCurve *fcu)
{
  std::vector<float> out;
  for (int i = 0; i < fcu->totvert; i++) {
    out.push_back(fcu->bezt[i].vec[1][1]);
  }
  return out;
}

// Replaces the whole selection: keys whose index is not in which are deselected, and an empty list
// deselects all. Handles and point get the same state.
void select_keys(FCurve *fcu, std::vector<int> which)
{
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple &b = fcu->bezt[i];
    const bool sel = std::find(which.begin(), which.end(), i) != which.end();
    b.f1 = b.f2 = b.f3 = sel ? BEZT_SELECT : 0;
  }
}
} // namespace

// Each test builds curves on fresh objects, runs a key tool on them and compares the frames and
// values that are left. Tools for one curve take the FCurve itself, while copy and paste take a
// list of channels, which channels_of() wraps around the curves. Copy fills a buffer shared by the
// whole process and paste reads it later, placing keys relative to the frame set by context_at().
class KeyTools : public AnimFixture
{
protected:
  void TearDown() override
  {
    ANIM_keyframe_copybuf_free();
    // Frees the channel elements only. The curves belong to the actions of their objects.
    QVI_list_free_links(&channels);
    AnimFixture::TearDown();
  }
  // Every call makes a new object with its own action, so several curves with the same path and
  // index can exist side by side in one test.
  FCurve *keyed(std::vector<std::pair<float, float>> keys, int index = 0,
                const char *path = "location")
  {
    Object *ob = object();
    return curve(action_of(&ob->id), nullptr, path, index, keys);
  }
  // Returns the one member list and empties it first, so the result of an earlier call is gone
  // after the next. Use it at once, as the calls below do.
  ListBase &channels_of(std::vector<FCurve *> curves)
  {
    QVI_list_free_links(&channels);
    for (FCurve *fcu : curves) {
      QVI_list_push_back(&channels, anim_list_elem_make(fcu, ANIMCHAN_FCURVE, nullptr, 0, nullptr));
    }
    return channels;
  }
  AnimFilterContext context_at(int frame)
  {
    // This changes the scene itself, not just the returned context: the current frame is where a
    // paste puts the first copied key.
    scene->r.cfra = frame;
    AnimFilterContext ac = {};
    ac.scene = scene;
    return ac;
  }
  ListBase channels = {};
};

TEST_F(KeyTools, DeletingByIndexCountsFromTheEndAndStopsAtTheEnds)
{
  struct Case {
    int index;
    std::vector<float> left;
  } cases[] = {{-1, {1, 2}}, {3, {1, 2, 3}}, {-3, {2, 3}}, {-4, {1, 2, 3}}, {0, {2, 3}}};
  // With three keys, -1 is the last and -3 the first. Both 3 and -4 lie outside and leave the
  // curve alone instead of being clamped to an end.
  for (const Case &c : cases) {
    FCurve *fcu = keyed({{1, 0}, {2, 0}, {3, 0}});
    ANIM_fcurve_key_delete_at(fcu, c.index, true);
    EXPECT_EQ(frames(fcu), c.left) << "index " << c.index;
  }
}

TEST_F(KeyTools, SelectedKeysAreDeletedAndDuplicatedInOrder)
{
  FCurve *fcu = keyed({{1, 0}, {2, 5}, {3, 0}});
  select_keys(fcu, {1});
  ANIM_fcurve_selected_keys_duplicate(fcu);
  // The copy stands directly after its source on the same frame, so the array stays in order.
  ASSERT_EQ(frames(fcu), (std::vector<float>{1, 2, 2, 3}));
  EXPECT_EQ(fcu->bezt[1].f2 & BEZT_SELECT, 0) << "the source is deselected";
  // Joining the three flags with & demands the bit in every one of them, so both handles and the
  // point must be selected.
  EXPECT_EQ(fcu->bezt[2].f1 & fcu->bezt[2].f2 & fcu->bezt[2].f3 & BEZT_SELECT, BEZT_SELECT);

  // Only the copy is selected now, so deleting brings back the original three keys.
  ANIM_fcurve_selected_keys_delete(fcu);
  EXPECT_EQ(frames(fcu), (std::vector<float>{1, 2, 3}));
  select_keys(fcu, {0, 1, 2});
  ANIM_fcurve_selected_keys_delete(fcu);
  EXPECT_EQ(fcu->totvert, 0);
  EXPECT_EQ(fcu->bezt, nullptr) << "an emptied curve holds no array";
}

TEST_F(KeyTools, DuplicatesFollowTheirSourcesWithAllTheirData)
{
  struct Row {
    const char *name;
    std::vector<int> selected;
    std::vector<int> sources; /* the key each new key was copied from, in order */
  } rows[] = {
      {"none", {}, {0, 1, 2, 3}},
      {"first and last", {0, 3}, {0, 0, 1, 2, 3, 3}},
      {"neighbours", {1, 2}, {0, 1, 1, 2, 2, 3}},
      {"all", {0, 1, 2, 3}, {0, 0, 1, 1, 2, 2, 3, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FCurve *fcu = keyed({{1, 0}, {2, 5}, {3, -1}, {4, 2}});
    select_keys(fcu, row.selected);
    for (int i = 0; i < fcu->totvert; i++) {
      fcu->bezt[i].h1 = HD_FREE;
      fcu->bezt[i].h2 = HD_ALIGN;
      fcu->bezt[i].ipo = BEZT_IPO_LIN;
      // Each key gets its own handle height, so a copy that mixes up its source or recalculates
      // the handles shows in the comparison of vec.
      fcu->bezt[i].vec[0][1] = float(i) * 0.25f;
      fcu->bezt[i].f1 &= ~BEZT_SELECT; /* a key counts by its point alone */
    }
    // Copied by value first, because duplicating may replace the key array that fcu->bezt points
    // to.
    const std::vector<BezTriple> before(fcu->bezt, fcu->bezt + fcu->totvert);
    ANIM_fcurve_selected_keys_duplicate(fcu);
    ASSERT_EQ(fcu->totvert, int(row.sources.size()));
    for (int i = 0; i < fcu->totvert; i++) {
      const BezTriple &key = fcu->bezt[i];
      const BezTriple &source = before[size_t(row.sources[size_t(i)])];
      // A key is the copy when it has the same source as the key before it. In {0, 0, 1, 2, 3, 3}
      // these are the keys at 1 and 5.
      const bool copied = i > 0 && row.sources[size_t(i)] == row.sources[size_t(i - 1)];
      const bool source_selected = source.f2 & BEZT_SELECT;
      // Selection moves from source to copy: the source loses all three flags and the copy has all
      // three, even though the source's f1 was cleared above.
      const unsigned char sel = copied ? BEZT_SELECT : 0;
      EXPECT_EQ(std::memcmp(key.vec, source.vec, sizeof(key.vec)), 0) << i;
      EXPECT_EQ(std::tie(key.h1, key.h2, key.ipo), std::tie(source.h1, source.h2, source.ipo)) << i;
      if (source_selected) {
        EXPECT_EQ(std::tie(key.f1, key.f2, key.f3), std::tie(sel, sel, sel)) << i;
      } else {
        EXPECT_EQ(std::tie(key.f1, key.f2, key.f3), std::tie(source.f1, source.f2, source.f3)) << i;
      }
    }
  }
}

TEST_F(KeyTools, CleaningKeepsWhatChangesTheCurve)
{
  struct Case {
    std::vector<std::pair<float, float>> keys;
    float threshold;
    std::vector<float> kept;
  } cases[] = {
      {{{1, 2}, {5, 2}, {9, 2}, {12, 2}}, 0.001f, {1}},
      /* the smallest possible step still counts with no threshold */
      {{{1, 2}, {5, std::nextafter(2.0f, 3.0f)}, {9, std::nextafter(2.0f, 3.0f)}}, 0.0f, {1, 5}},
      {{{1, 0}, {5, 0}, {9, 1}, {12, 1}}, 0.01f, {1, 5, 9}},
      {{{1, 0}, {5, 0.005f}, {9, 0}}, 0.01f, {1}},
  };
  // A key is kept when its value differs from the last kept key or from the next one by more than
  // the threshold. In 0, 0, 1, 1 the key at 5 stays because the next differs, the key at 9 because
  // the previous differs, and the last goes. In the fourth row 0.005 is within 0.01 of both sides,
  // so only the first key is left.
  for (const Case &c : cases) {
    FCurve *fcu = keyed(c.keys);
    ANIM_fcurve_clean(fcu, c.threshold);
    EXPECT_EQ(frames(fcu), c.kept);
  }
  FCurve *single = keyed({{3, 1}});
  // The first key is kept whatever the threshold, so cleaning never empties a curve that has a
  // key.
  ANIM_fcurve_clean(single, 1.0f);
  EXPECT_EQ(frames(single), (std::vector<float>{3}));
}

/* Cleaning as it was first written: each kept key inserted with the handles recalculated. */
static void clean_key_by_key(FCurve *fcu, float threshold)
{
  // The old array is taken off the curve and the kept keys are inserted into an empty one. The
  // curve must have at least one key, since old[0] is read without a check.
  BezTriple *old = fcu->bezt;
  const int count = fcu->totvert;
  fcu->bezt = nullptr;
  fcu->totvert = 0;
  // The limit itself counts as near, so with a threshold of 0 equal values still match.
  auto near = [threshold](float a, float b) { return std::fabs(a - b) <= threshold; };
  ANIM_fcurve_key_insert(fcu, old[0].vec[1][0], old[0].vec[1][1], 0);
  for (int i = 1; i < count; i++) {
    const BezTriple &cur = old[i];
    const BezTriple *next = i + 1 < count ? &old[i + 1] : nullptr;
    // Compares with the last key of the new curve and not with old[i - 1], so a slow drift adds up
    // until it passes the threshold. The reference holds only until the next insert, which may
    // replace the array.
    const BezTriple &prev = fcu->bezt[fcu->totvert - 1];
    bool keep;
    // The threshold is used for frames as well as values. Of keys on nearly the same frame one
    // with a new value is kept, unless the next one shares the frame, differs from the last kept
    // key too and is at least as high.
    if (near(cur.vec[1][0], prev.vec[1][0])) {
      keep = !near(cur.vec[1][1], prev.vec[1][1]);
      if (keep && next && near(next->vec[1][0], cur.vec[1][0]) &&
          !near(next->vec[1][1], prev.vec[1][1])) {
        keep = cur.vec[1][1] > next->vec[1][1];
      }
    } else if (next) {
      // Within a plateau a key goes only if it matches both sides. For the values 0, 0, 0, 1 the
      // second is dropped and the third stays, so the rise still starts at its frame.
      keep = !near(cur.vec[1][1], prev.vec[1][1]) || !near(cur.vec[1][1], next->vec[1][1]);
    } else {
      // The last key has no next one, so it stays only if it differs from the last kept key.
      keep = !near(cur.vec[1][1], prev.vec[1][1]);
    }
    if (keep) {
      ANIM_fcurve_key_insert(fcu, cur.vec[1][0], cur.vec[1][1], 0);
    }
  }
  // Freed only after the loop, because cur and next point into it.
  MEM_free_block(old);
}

TEST_F(KeyTools, CleaningGivesTheKeysAndHandlesOfInsertingKeyByKey)
{
  struct Row {
    const char *name;
    std::vector<std::pair<float, float>> keys;
  } rows[] = {
      {"plateaus and steps", {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 0.5f}, {7, 3}}},
      {"frames closer than a key apart",
       {{1, 0}, {1.005f, 2}, {1.008f, 1}, {2, 2}, {2.003f, 2}, {2.2f, -1}, {3, 0}}},
      {"unsorted", {{5, 1}, {1, 2}, {3, 0}, {2, 4}, {4, -1}, {0.5f, 2}}},
      {"peaks", {{0, 0}, {1, 10}, {2, 0}, {3, 10}, {4, 0}, {10, 5}, {10.4f, 5}}},
      {"a long wave", {}},
  };
  // Fills the "a long wave" row, the fifth one: 60 keys at a spacing of 1.5 frames, with a height
  // that drops to 0 at every seventh key.
  for (int i = 0; i < 60; i++) {
    rows[4].keys.push_back({float(i) * 1.5f, std::sin(float(i) * 0.7f) * float(i % 7)});
  }
  // The preferences are global and decide the handles and interpolation of new keys, so they are
  // put back after the loops.
  const short saved_handles = QKE_userdef.keyhandles_new;
  const short saved_ipo = QKE_userdef.ipo_new;
  // Five rows with 4 handle types, 3 interpolations, 2 flags, 2 extrapolations and 3 thresholds
  // make 720 combinations. SCOPED_TRACE names the one that fails.
  for (const Row &row : rows) {
    for (short handles : {HD_FREE, HD_AUTO, HD_VECT, HD_ALIGN}) {
      for (short ipo : {BEZT_IPO_CONST, BEZT_IPO_LIN, BEZT_IPO_BEZ}) {
        for (short flag : {0, int(FCURVE_AUTO_HANDLES)}) {
          for (short extend : {FCURVE_EXTRAPOLATE_CONSTANT, FCURVE_EXTRAPOLATE_LINEAR}) {
            for (float threshold : {0.0f, 0.01f, 0.6f}) {
              SCOPED_TRACE(testing::Message() << row.name << " handles " << handles << " ipo "
                                              << ipo << " flag " << flag << " extend "
                                              << extend << " threshold " << threshold);
              QKE_userdef.keyhandles_new = handles;
              QKE_userdef.ipo_new = ipo;
              FCurve *curves[2];
              // Two equal curves, one for each way of cleaning. No action owns them, so they are
              // destroyed by hand below.
              for (FCurve *&fcu : curves) {
                fcu = MEM_calloc_struct<FCurve>("FCurve");
                fcu->flag = flag;
                fcu->extend = extend;
                fcu->totvert = int(row.keys.size());
                fcu->bezt = MEM_calloc_array<BezTriple>(row.keys.size(), "beztriple");
                for (size_t k = 0; k < row.keys.size(); k++) {
                  // Written straight into the array and not inserted, so the "unsorted" row keeps
                  // its order and close frames stay separate.
                  fcu->bezt[k] = ANIM_bezt_new_key(row.keys[k].first, row.keys[k].second);
                  fcu->bezt[k].vec[0][1] -= 0.5f; /* handles the clean forgets */
                }
              }
              clean_key_by_key(curves[0], threshold);
              ANIM_fcurve_clean(curves[1], threshold);
              // Has to stop the test on a mismatch, or the loop below could read past the end of
              // the shorter array.
              ASSERT_EQ(curves[1]->totvert, curves[0]->totvert);
              for (int k = 0; k < curves[0]->totvert; k++) {
                // Compares every byte of the key, so handles, their types, selection and
                // interpolation have to agree as well as the point.
                EXPECT_EQ(std::memcmp(&curves[1]->bezt[k], &curves[0]->bezt[k], sizeof(BezTriple)),
                          0)
                    << "key " << k;
              }
              QKE_fcurve_destroy(curves[0]);
              QKE_fcurve_destroy(curves[1]);
            }
          }
        }
      }
    }
  }
  QKE_userdef.keyhandles_new = saved_handles;
  QKE_userdef.ipo_new = saved_ipo;
}

TEST_F(KeyTools, SmoothingTwoKeysOnlyFlattensTheirHandles)
{
  FCurve *fcu = keyed({{1, 0}, {5, 10}});
  fcu->bezt[0].h1 = fcu->bezt[0].h2 = HD_AUTO;
  fcu->bezt[1].h1 = fcu->bezt[1].h2 = HD_VECT;
  ANIM_fcurve_smooth(fcu);
  // Two keys have no middle one to smooth, so the values stay and only the handles are brought
  // level with their points.
  EXPECT_EQ(values(fcu), (std::vector<float>{0, 10}));
  for (int i = 0; i < 2; i++) {
    EXPECT_FLOAT_EQ(fcu->bezt[i].vec[0][1], fcu->bezt[i].vec[1][1]);
    EXPECT_FLOAT_EQ(fcu->bezt[i].vec[2][1], fcu->bezt[i].vec[1][1]);
    EXPECT_EQ(fcu->bezt[i].h1, HD_ALIGN) << "auto handles would undo the flattening";
    EXPECT_EQ(fcu->bezt[i].h2, HD_ALIGN);
  }

  /* Three keys: the middle one moves toward its neighbours, the ends stay. */
  FCurve *three = keyed({{1, 0}, {5, 12}, {9, 0}});
  ANIM_fcurve_smooth(three);
  // The weights 3, 5, 2, 1 and 1 add up to 12. Only the middle key is not zero, so both sums are
  // 24 / 12 = 2 and the key falls from 12 to 2.
  const float h1 = (3 * 0 + 5 * 0 + 2 * 12 + 0 + 0) / 12.0f;
  const float h2 = (0 + 0 + 2 * 12 + 5 * 0 + 3 * 0) / 12.0f;
  EXPECT_EQ(values(three), (std::vector<float>{0, (h1 + h2) / 2, 0}));
}

TEST_F(KeyTools, SamplingAddsBreakdownsOnWholeFramesBetweenSelectedKeys)
{
  FCurve *fcu = keyed({{1, 0}, {4, 3}});
  fcu->bezt[0].ipo = fcu->bezt[1].ipo = BEZT_IPO_LIN;
  // Read before sampling, while the curve still has only its two keys. On the straight line from
  // (1, 0) to (4, 3) the values are 1 and 2.
  const float at2 = QKE_fcurve_value_at(fcu, 2), at3 = QKE_fcurve_value_at(fcu, 3);
  ANIM_fcurve_sample(fcu);
  ASSERT_EQ(frames(fcu), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], at2);
  EXPECT_FLOAT_EQ(fcu->bezt[2].vec[1][1], at3);
  // hide holds the kind of key here: added keys are marked as breakdowns, while the original end
  // key stays a keyframe.
  EXPECT_EQ(fcu->bezt[1].hide, BEZT_KEYTYPE_BREAKDOWN);
  EXPECT_EQ(fcu->bezt[2].hide, BEZT_KEYTYPE_BREAKDOWN);
  EXPECT_EQ(fcu->bezt[3].hide, BEZT_KEYTYPE_KEYFRAME);

  FCurve *close = keyed({{1, 0}, {1.5f, 3}});
  // No whole frame lies between 1 and 1.5, so nothing is added.
  ANIM_fcurve_sample(close);
  EXPECT_EQ(close->totvert, 2);

  /* Three selected keys: the second is the end of one span and the start of the next. */
  FCurve *spans = keyed({{1, 0}, {3, 2}, {6, 0}});
  // The span 1 to 3 gets frame 2, and the span 3 to 6 gets 4 and 5. The shared key at 3 is not
  // doubled.
  ANIM_fcurve_sample(spans);
  EXPECT_EQ(frames(spans), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

/* What sampling leaves on curves of odd spans: keys between the selected ones that are not
 * selected, keys next to a whole frame, and spans that reach past the frames a scene can have
 * (those stop at frame -300000 and 300000 instead of filling memory, or for ever). */
TEST_F(KeyTools, SamplingOddSpans)
{
  struct Row {
    const char *name;
    std::vector<std::pair<float, float>> keys;
    std::vector<int> selected;
    std::vector<float> frames_after; /* empty: only the count and the ends are checked */
    int count_after;
  };
  // Counts are the samples plus the keys that remain. From -300010 to -299995 the samples run from
  // -300000 to -299996, so 5 + 2 = 7. A span over the whole range gets 600001 frames plus its two
  // outer keys, 600003. The row with a third key at 0 has the same count, because that key already
  // stands on one of those frames.
  const Row rows[] = {
      {"an unselected key on a whole frame takes the sampled value",
       {{1, 0}, {3, 5}, {5, 0}}, {0, 2}, {1, 2, 3, 4, 5}, 5},
      {"a sample next to the start key replaces it", {{1.995f, 0}, {4, 3}}, {0, 1},
       {1.995f, 3, 4}, 3},
      {"keys of one frame apart get none", {{1, 0}, {2, 1}, {3, 0}}, {0, 1, 2}, {1, 2, 3}, 3},
      {"a span starting before the first frame", {{-300010, 0}, {-299995, 1}}, {0, 1},
       {-300010, -300000, -299999, -299998, -299997, -299996, -299995}, 7},
      {"a span ending past the last frame", {{299998, 0}, {300004, 1}}, {0, 1},
       {299998, 299999, 300000, 300004}, 4},
      {"keys at the ends of the float range", {{-3e38f, 0}, {3e38f, 1}}, {0, 1}, {}, 600003},
      {"keys a billion frames out", {{-1e9f, 0}, {0, 1}, {1e9f, 0}}, {0, 1, 2}, {}, 600003},
      {"an infinite key is no span", {{0, 0}, {INFINITY, 1}}, {0, 1}, {0, INFINITY}, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FCurve *fcu = keyed(row.keys);
    select_keys(fcu, row.selected);
    ANIM_fcurve_sample(fcu);
    // Checked first and fatally, because the reads from both ends below need the expected number
    // of keys.
    ASSERT_EQ(fcu->totvert, row.count_after);
    if (!row.frames_after.empty()) {
      EXPECT_EQ(frames(fcu), row.frames_after);
    } else {
      // With the far keys at both ends, the second key and the last but one must be the limits
      // themselves.
      EXPECT_EQ(fcu->bezt[1].vec[1][0], -300000.0f);
      EXPECT_EQ(fcu->bezt[fcu->totvert - 2].vec[1][0], 300000.0f);
    }
    for (int i = 1; i < fcu->totvert; i++) {
      // Strictly less, so two keys on the same frame fail as well.
      EXPECT_LT(fcu->bezt[i - 1].vec[1][0], fcu->bezt[i].vec[1][0]) << "keys stay in order";
    }
  }
}

TEST_F(KeyTools, PasteOffsetsKeysToTheCurrentFrame)
{
  FCurve *src = keyed({{10, 1}, {20, 2}, {30, 3}});
  // The key at 30 is left out and must not turn up in the paste.
  select_keys(src, {0, 1});
  AnimFilterContext ac = context_at(50);
  ASSERT_EQ(ANIM_keyframes_copy(&ac, &channels_of({src})), 0);
  EXPECT_FLOAT_EQ(ANIM_keyframe_copybuf_first_frame(), 10.0f);

  FCurve *dst = keyed({}, 0);
  ASSERT_EQ(ANIM_keyframes_paste(&ac, &channels_of({dst})), 0);
  // The offset is the current frame minus the first copied one, 50 - 10 = 40, so 10 and 20 land on
  // 50 and 60.
  EXPECT_EQ(frames(dst), (std::vector<float>{50, 60}));
  EXPECT_EQ(values(dst), (std::vector<float>{1, 2}));
  ASSERT_EQ(ANIM_keyframes_paste(&ac, &channels_of({dst})), 0);
  EXPECT_EQ(frames(dst), (std::vector<float>{50, 60})) << "a second paste replaces";
}

TEST_F(KeyTools, BufferItemsMatchByPathAndIndex)
{
  FCurve *x = keyed({{1, 1}}, 0), *y = keyed({{1, 2}}, 1);
  AnimFilterContext ac = context_at(5);
  ASSERT_EQ(ANIM_keyframes_copy(&ac, &channels_of({x})), 0);
  FCurve *other_index = keyed({}, 2), *other_path = keyed({}, 0, "scale");
  // With a single buffered curve the index is ignored but the path is not: index 2 of location
  // takes the key, scale does not.
  ANIM_keyframes_paste(&ac, &channels_of({other_index, other_path}));
  EXPECT_EQ(values(other_index), (std::vector<float>{1})) << "one buffered curve fits any index";
  EXPECT_EQ(other_path->totvert, 0);

  ASSERT_EQ(ANIM_keyframes_copy(&ac, &channels_of({x, y})), 0);
  // Two and not three: unlike the modifier buffer, this one starts afresh with each copy.
  EXPECT_EQ(QVI_list_count(ANIM_keyframe_copybuf_items()), 2);
  FCurve *second = keyed({}, 1), *third = keyed({}, 2);
  ANIM_keyframes_paste(&ac, &channels_of({second, third}));
  EXPECT_EQ(values(second), (std::vector<float>{2}));
  EXPECT_EQ(third->totvert, 0) << "two buffered curves match by index";
}

TEST_F(KeyTools, EmptyBufferAndNothingSelected)
{
  AnimFilterContext ac = context_at(5);
  FCurve *fcu = keyed({{1, 1}, {2, 2}});
  // Nothing has been copied in this test, and the paste reports that with -1 instead of changing
  // the curve.
  EXPECT_EQ(ANIM_keyframes_paste(&ac, &channels_of({fcu})), -1);
  select_keys(fcu, {});
  EXPECT_EQ(ANIM_keyframes_copy(&ac, &channels_of({fcu})), -1);
  // With no key copied the first frame stays at this huge start value, so it means something only
  // after a copy that returned 0.
  EXPECT_FLOAT_EQ(ANIM_keyframe_copybuf_first_frame(), 1000000000.0f);
  // A failed copy leaves nothing that could be pasted.
  EXPECT_EQ(ANIM_keyframes_paste(&ac, &channels_of({fcu})), -1);
}

TEST_F(KeyTools, CopyingManyKeysKeepsThemAll)
{
  Object *ob = object();
  FCurve *fcu = curve(action_of(&ob->id), nullptr, "location", 0);
  for (int i = 0; i < 1000; i++) {
    ANIM_fcurve_key_insert(fcu, float(i), float(i % 7), KEYINS_FAST);
  }
  AnimFilterContext ac = context_at(0);
  ASSERT_EQ(ANIM_keyframes_copy(&ac, &channels_of({fcu})), 0);
  // The item belongs to the buffer, so it may be read only until the next copy or the freeing of
  // the buffer.
  auto *item = static_cast<const AnimCopybufItem *>(ANIM_keyframe_copybuf_items()->first);
  ASSERT_EQ(item->totvert, 1000);
  // Doubling from a power of two gives 1024 places for 1000 keys, and one step more than needed
  // would reach the limit.
  EXPECT_LT(item->bezt_capacity, 2048) << "the array grows by doubling";
  // The last key shows that the contents survived each growth of the array, not only the count.
  EXPECT_FLOAT_EQ(item->bezt[999].vec[1][0], 999.0f);
}
