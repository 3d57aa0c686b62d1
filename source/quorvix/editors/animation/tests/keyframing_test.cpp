/* Keyframing: replacing a key within 0.01 of a frame, replace-only, the only-needed rules, the
 * value kinds' curve flags, deleting the last key, and keys found at a frame. */
#include "anim_fixture.h"
#include "key_insert_sequences.h"

#include "QKE_global.h"

#include "constraint_types.h"
#include "scene_types.h"

#include <cstring>
#include <vector>

namespace
{

// Adds nothing to AnimFixture and only gives these tests a suite name of their own. Two kinds of
// curve appear below: an FCurve on the stack, whose key array the test frees itself, and a curve
// reached through an object's action, which the tests leave alone.
class Keyframing : public AnimFixture
{
};

/* A key within 0.01 of an existing one moves that key's value and both handles alike. */
TEST_F(Keyframing, KeyNearAnExistingOneReplacesItsValue)
{
  // A zeroed curve has no keys and no samples, which is enough to insert into without an object or
  // action. The result of an insertion is the index of the key it wrote.
  FCurve fcu = {};
  ASSERT_EQ(ANIM_fcurve_key_insert(&fcu, 10.0f, 1.0f, 0), 0);
  ASSERT_EQ(ANIM_fcurve_key_insert(&fcu, 20.0f, 1.0f, 0), 1);
  // Copied by value, because the next insertion writes into this same array element.
  const BezTriple before = fcu.bezt[0];
  // 10.005 is only 0.005 from the key at 10, so index 0 comes back and no third key appears.
  // KEYINS_FAST leaves the handles unrecalculated, so the differences below show the move alone:
  // the value goes from 1 to 3 and each handle follows by 2.
  EXPECT_EQ(ANIM_fcurve_key_insert(&fcu, 10.005f, 3.0f, KEYINS_FAST), 0);
  ASSERT_EQ(fcu.totvert, 2);
  // The key stays on frame 10 exactly and does not slide to 10.005; only the vertical parts
  // change.
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[1][0], 10.0f);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[1][1], 3.0f);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[0][1] - before.vec[0][1], 2.0f);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[2][1] - before.vec[2][1], 2.0f);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[0][0], before.vec[0][0]);
  MEM_free_block(fcu.bezt);
}

/* A key moved in place by a fast insertion keeps the curve's array and count; the next
 * insertion through the curve must still recalculate that key's handles. */
TEST_F(Keyframing, KeyMovedFastIsRecalculatedByTheNextInsertion)
{
  // New keys read their handle type from this global, so it is saved and put back at the end.
  // NewKeysTakePreferencesAndNeighbourInterpolation, for one, expects the preference to give 4.
  const short saved_handles = QKE_userdef.keyhandles_new;
  QKE_userdef.keyhandles_new = HD_AUTO;
  FCurve fcu = {};
  for (float frame : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
    ANIM_fcurve_key_insert(&fcu, frame, 0.0f, 0);
  }
  // Frame 20 is the third of 0, 10, 20, 30 and 40, hence index 2. Its value jumps from 0 to 5, and
  // since auto handles follow the neighbouring keys, those at 10 and 30 are now out of date as
  // well.
  ASSERT_EQ(ANIM_fcurve_key_insert(&fcu, 20.0f, 5.0f, KEYINS_FAST), 2);
  // Frame 50 is far from the moved key, so recalculating only beside the new last key would miss
  // index 2 and its neighbours.
  QKE_fcurve_point_insert(&fcu, 50.0f, 0.0f, 0);
  // Copying the FCurve alone would share the key array, and the full recalculation would then
  // change both curves. The duplicated array keeps the reference apart from the result under test.
  BezTriple *recalculated = static_cast<BezTriple *>(MEM_duplicate_block(fcu.bezt));
  FCurve copy = fcu;
  copy.bezt = recalculated;
  QKE_fcurve_recalc_handles(&copy);
  // Handles that were up to date come out of the full recalculation unchanged, so a difference at
  // index i points to a key the insertion passed over.
  for (int i = 0; i < fcu.totvert; i++) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(fcu.bezt[i].vec[0][1], recalculated[i].vec[0][1]);
    EXPECT_FLOAT_EQ(fcu.bezt[i].vec[2][1], recalculated[i].vec[2][1]);
  }
  // Each curve is unsettled while its key array still exists, and only then is the array freed.
  // The copy has an array of its own, so it needs the same pair of calls as fcu.
  QKE_fcurve_handles_unsettle(&copy);
  MEM_free_block(recalculated);
  QKE_fcurve_handles_unsettle(&fcu);
  MEM_free_block(fcu.bezt);
  QKE_userdef.keyhandles_new = saved_handles;
}

/* Keys inserted one at a time recalculate only the handles beside the new or moved key while the
 * rest are known settled; the curve must come out bit for bit as when every insertion
 * recalculated every key's handles (twice, around taking the interpolation). */
TEST_F(Keyframing, InsertedKeysGiveTheHandlesOfAFullRecalculation)
{
  using namespace key_insert_sequences;
  // Gives frames 0 to 9 and then the same ones 0.004 later: 3 gives 3.0 and 13 gives 3.004. The
  // later ones fall within 0.01 of a key already there, so they move it instead of adding one.
  auto near = [](int i) { return float(i % 10) + (i >= 10 ? 0.004f : 0.0f); };
  // Each row holds a trace name, the handle type for new keys, the curve's flag and extrapolation,
  // and the steps to run. Together they vary what the handles depend on, and mix fast,
  // replace-only and deleting steps between ordinary insertions.
  const Row rows[] = {
      {"auto, in frame order", HD_AUTO, 0, 0, run(40, up, ADD)},
      {"clamped auto, backwards", HD_AUTO, FCURVE_AUTO_HANDLES, 0, run(40, down, ADD)},
      {"auto, scattered with repeats", HD_AUTO, 0, 0, run(60, scattered, ADD)},
      {"clamped auto, scattered with repeats", HD_AUTO, FCURVE_AUTO_HANDLES, 0,
       run(60, scattered, ADD)},
      {"auto, linear extrapolation", HD_AUTO, 0, FCURVE_EXTRAPOLATE_LINEAR, run(30, down, ADD)},
      {"auto, keys within 0.01 of others", HD_AUTO, FCURVE_AUTO_HANDLES, 0, run(20, near, ADD)},
      {"vector", HD_VECT, FCURVE_AUTO_HANDLES, 0, run(60, scattered, ADD)},
      {"aligned", HD_ALIGN, FCURVE_AUTO_HANDLES, 0, run(60, scattered, ADD)},
      {"free", HD_FREE, 0, 0, run(30, scattered, ADD)},
      {"the preferences' default", 4, FCURVE_AUTO_HANDLES, 0, run(30, scattered, ADD)},
      {"fast ones, then one recalculating", HD_AUTO, FCURVE_AUTO_HANDLES, 0,
       then(run(30, scattered, ADD_FAST), {{ADD, 12.5f, 3.0f}})},
      {"recalculating, fast ones moving keys, recalculating", HD_AUTO, 0, 0,
       then(then(run(20, up, ADD), run(4, scattered, ADD_FAST)), run(3, down, ADD))},
      {"replace-only at missing and present frames", HD_AUTO, 0, 0,
       then(run(20, up, ADD), {{REPLACE_ONLY, 3.5f, 1.0f}, {REPLACE_ONLY, 7.0f, 9.0f},
                               {ADD, 30.0f, 1.0f}})},
      {"the first key deleted between insertions", HD_AUTO, 0, 0,
       then(then(run(20, down, ADD), {{DELETE_FIRST, 0.0f, 0.0f}}), {{ADD, 50.0f, 1.0f}})},
  };
  const short saved_handles = QKE_userdef.keyhandles_new;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QKE_userdef.keyhandles_new = row.handles;
    // fcu takes the steps as they are, while every takes them fast and has all its handles
    // recalculated by the test. Both need the same flag and extrapolation, or the handles could
    // differ for reasons unrelated to the insertions.
    FCurve fcu = {}, every = {};
    for (FCurve *c : {&fcu, &every}) {
      c->flag = row.flag;
      c->extend = row.extend;
    }
    for (const Op &op : row.ops) {
      // Deleting the first key moves the others down one index, so the next insertion cannot rely
      // on what was known about the old positions.
      if (op.step == DELETE_FIRST) {
        ANIM_fcurve_key_delete_at(&fcu, 0, false);
        ANIM_fcurve_key_delete_at(&every, 0, false);
        continue;
      }
      const short flag = op.step == ADD_FAST       ? KEYINS_FAST :
                         op.step == REPLACE_ONLY ? KEYINS_REPLACE_ONLY :
                                                   0;
      const int index = ANIM_fcurve_key_insert(&fcu, op.frame, op.value, flag);
      // KEYINS_FAST is added to the step's own flag and does not replace it, so a replace-only
      // step at a missing frame is refused on this curve too. Unequal indices would make the key
      // by key comparison meaningless, hence the assertion.
      const int every_index = ANIM_fcurve_key_insert(&every, op.frame, op.value,
                                                     short(flag | KEYINS_FAST));
      ASSERT_EQ(index, every_index);
      // The reference is recalculated only where an ordinary insertion would do so: not after a
      // fast step, and not when a negative index says that no key was written, as for the
      // replace-only step at 3.5.
      if (!(flag & KEYINS_FAST) && index >= 0) {
        QKE_fcurve_recalc_handles(&every);
        // This is the second of the two passes, the one after the new key has taken its
        // interpolation. With two keys or fewer, or when only replacing, one pass is the
        // reference.
        if (every.totvert > 2 && !(flag & KEYINS_REPLACE_ONLY)) {
          QKE_fcurve_recalc_handles(&every);
        }
      }
    }
    ASSERT_EQ(fcu.totvert, every.totvert);
    for (int i = 0; i < fcu.totvert; i++) {
      SCOPED_TRACE(i);
      // Compares the whole key and not just its handles, so interpolation and handle types count
      // too, and even 0.0 against -0.0 fails. The message gives the frame, then the handle heights
      // of fcu and of the reference.
      EXPECT_EQ(std::memcmp(&fcu.bezt[i], &every.bezt[i], sizeof(BezTriple)), 0)
          << "key " << fcu.bezt[i].vec[1][0] << " handles " << fcu.bezt[i].vec[0][1] << ", "
          << fcu.bezt[i].vec[2][1] << " / " << every.bezt[i].vec[0][1] << ", "
          << every.bezt[i].vec[2][1];
    }
    MEM_free_block(fcu.bezt);
    MEM_free_block(every.bezt);
  }
  QKE_userdef.keyhandles_new = saved_handles;
}

// A new key takes its handle type from the preferences and its interpolation from the key before
// it, or from the key after it when it becomes the first. The lone first key has no neighbour to
// copy from.
TEST_F(Keyframing, NewKeysTakePreferencesAndNeighbourInterpolation)
{
  FCurve fcu = {};
  ANIM_fcurve_key_insert(&fcu, 1.0f, 0.0f, 0);
  EXPECT_EQ(fcu.bezt[0].ipo, 2);
  EXPECT_EQ(fcu.bezt[0].h1, 4);
  ANIM_fcurve_key_insert(&fcu, 10.0f, 0.0f, 0);
  // Both neighbours are set to 0 because the first key got 2 without any neighbour; a 0 on the key
  // at frame 5 must therefore come from beside it.
  fcu.bezt[0].ipo = fcu.bezt[1].ipo = 0;
  EXPECT_EQ(ANIM_fcurve_key_insert(&fcu, 5.0f, 1.0f, 0), 1);
  EXPECT_EQ(fcu.bezt[1].ipo, 0); /* the key before */
  // The keys now hold 1, 0 and 0, so a 1 on the new key at -5 can only come from the old first
  // key, which has moved to index 1.
  fcu.bezt[0].ipo = 1;
  EXPECT_EQ(ANIM_fcurve_key_insert(&fcu, -5.0f, 1.0f, 0), 0);
  EXPECT_EQ(fcu.bezt[0].ipo, 1); /* a new first key: the one after */
  MEM_free_block(fcu.bezt);

  FCurve sampled = {};
  // The pointer only has to be non-null. The insertion must give up before reading through it, as
  // it does not point at real samples.
  sampled.fpt = reinterpret_cast<FPoint *>(&sampled); /* any samples refuse keys */
  EXPECT_EQ(ANIM_fcurve_key_insert(&sampled, 1.0f, 0.0f, 0), -1);
}

// Replace-only on an object without curves returns 0 and leaves an action that is still empty.
// Once a key exists at frame 5, the same mode refuses frame 9 and overwrites frame 5.
TEST_F(Keyframing, ReplaceOnlyMakesNoCurveAndNoKey)
{
  Object *ob = object();
  scene->r.cfra = 5;
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 5.0f,
                                      KEYINS_REPLACE_ONLY),
            0);
  ASSERT_NE(ob->adt, nullptr);
  EXPECT_EQ(ob->adt->action->curves.first, nullptr);
  ob->loc[0] = 1.0f;
  ASSERT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 5.0f, 0), 1);
  // The value changes between the calls so that the last check can tell a replaced key, 4, from
  // the original one, 1.
  ob->loc[0] = 4.0f;
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 9.0f,
                                      KEYINS_REPLACE_ONLY),
            0);
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 5.0f,
                                      KEYINS_REPLACE_ONLY),
            1);
  FCurve *fcu = static_cast<FCurve *>(ob->adt->action->curves.first);
  ASSERT_EQ(fcu->totvert, 1);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][1], 4.0f);
}

/* Only needed: the same value on a flat segment adds nothing; a value equal to the last two
 * after the end adds its key and drops the old last; before the start it drops the old first. */
TEST_F(Keyframing, OnlyNeededAddsWhatChangesTheCurve)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  // Keys are given as frame and value, so this curve is flat at 2 from frame 1 to 10, the same
  // value the object gets next.
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 2}, {10, 2}});
  ob->loc[0] = 2.0f;
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 5.0f,
                                      KEYINS_ONLY_NEEDED),
            0);
  EXPECT_EQ(fcu->totvert, 2);

  // Frame 20 lies past the end, and the keys at 1 and 10 both hold 2, so 10 is no longer needed
  // once 20 is in. Frames 1, 10 become 1, 20: the count stays at 2 although the call reports one
  // key.
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 20.0f,
                                      KEYINS_ONLY_NEEDED),
            1);
  ASSERT_EQ(fcu->totvert, 2);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 1.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 20.0f);

  // The mirror case at the start: frames 1, 20 become -5, 20.
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, -5.0f,
                                      KEYINS_ONLY_NEEDED),
            1);
  ASSERT_EQ(fcu->totvert, 2);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], -5.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 20.0f);

  /* A new value in the middle is needed. */
  ob->loc[0] = 7.0f;
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 5.0f,
                                      KEYINS_ONLY_NEEDED),
            1);
  EXPECT_EQ(fcu->totvert, 3);
}

// The insertion that creates a curve also marks what kind of values it holds. A float such as
// location gets neither flag, pass_index is marked as integer, and layers and rotation_mode are
// marked as discrete too.
TEST_F(Keyframing, CurveFlagsFollowTheValueKind)
{
  Object *ob = object();
  struct Case {
    const char *path;
    int index;
    short flags;
  } cases[] = {
      {"location", 1, 0},
      {"pass_index", 0, FCURVE_INT_VALUES},
      {"layers", 0, FCURVE_INT_VALUES | FCURVE_DISCRETE_VALUES},
      {"rotation_mode", 0, FCURVE_INT_VALUES | FCURVE_DISCRETE_VALUES},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, c.path, c.index, 1.0f, 0), 1)
        << c.path;
    FCurve *fcu = QKE_fcurve_lookup(&ob->adt->action->curves, c.path, c.index);
    ASSERT_NE(fcu, nullptr);
    // Masked to the two flags under test, since a new curve may carry others.
    EXPECT_EQ(fcu->flag & (FCURVE_INT_VALUES | FCURVE_DISCRETE_VALUES), c.flags) << c.path;
  }
  /* Index -1 on an array keys every element; on a plain value it keys index 0 once. */
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "rotation_euler", -1, 2.0f, 0),
            3);
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "pass_index", -1, 2.0f, 0), 1);
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "no_such_thing", 0, 2.0f, 0),
            0);
  /* An index past the array reads nothing. */
  EXPECT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 7, 2.0f, 0), 0);
  // The refused index must not leave an empty curve behind either.
  EXPECT_EQ(QKE_fcurve_lookup(&ob->adt->action->curves, "location", 7), nullptr);
}

/* Deleting the last key removes the curve unless a generating modifier keeps it. */
TEST_F(Keyframing, DeletingTheLastKeyRemovesTheCurve)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  // This curve sits in a group so that its removal can be checked in both places that link to it,
  // the action's curve list and the group's channels.
  curve(act, "Group", "location", 0, {{1, 0}});
  FCurve *kept = curve(act, nullptr, "location", 1, {{1, 0}});
  QKE_fmodifier_append(&kept->modifiers, FMODIFIER_TYPE_GENERATOR);

  // Index -1 covers the whole array: one key goes from each of location[0] and location[1], and
  // location[2] has no curve to add to the 2.
  EXPECT_EQ(ANIM_keyframe_delete_path(&ob->id, nullptr, nullptr, "location", -1, 1.0f, 0), 2);
  EXPECT_EQ(QKE_fcurve_lookup(&act->curves, "location", 0), nullptr);
  EXPECT_EQ(QKE_action_group_lookup(act, "Group")->channels.first, nullptr);
  // Compared by pointer, so a curve removed and made again would not pass. It stays with no keys,
  // and the next deletion finds nothing and returns 0.
  EXPECT_EQ(QKE_fcurve_lookup(&act->curves, "location", 1), kept);
  EXPECT_EQ(kept->totvert, 0);
  EXPECT_EQ(ANIM_keyframe_delete_path(&ob->id, nullptr, nullptr, "location", 1, 1.0f, 0), 0);
}

TEST_F(Keyframing, KeysFoundAtFramesAndAutoKeyPermission)
{
  Object *ob = object();
  FCurve *fcu = curve(action_of(&ob->id), nullptr, "location", 0, {{10, 0}});
  // 10.004 is within the tolerance of the key at 10, while 11 is a whole frame away.
  EXPECT_EQ(ANIM_object_has_key_at(ob, 10.004f, 0), 1);
  EXPECT_EQ(ANIM_object_has_key_at(ob, 11.0f, 0), 0);
  fcu->flag |= FCURVE_MUTED;
  EXPECT_EQ(ANIM_object_has_key_at(ob, 10.0f, 0), 0);
  EXPECT_EQ(ANIM_object_has_key_at(ob, 10.0f, KEYFIND_MUTED), 1);
  fcu->flag &= ~FCURVE_MUTED;

  // Replace mode allows auto-keying only where the object already has a key, so frame 10 passes
  // and 11 does not. Add-replace accepts 11 as well, and mode 0 refuses it.
  scene->toolsettings->autokey_mode = AUTOKEY_MODE_REPLACE;
  scene->r.cfra = 10;
  EXPECT_EQ(ANIM_autokey_allowed(scene, &ob->id), 1);
  scene->r.cfra = 11;
  EXPECT_EQ(ANIM_autokey_allowed(scene, &ob->id), 0);
  scene->toolsettings->autokey_mode = AUTOKEY_MODE_ADD_REPLACE;
  EXPECT_EQ(ANIM_autokey_allowed(scene, &ob->id), 1);
  scene->toolsettings->autokey_mode = 0;
  EXPECT_EQ(ANIM_autokey_allowed(scene, &ob->id), 0);
  EXPECT_EQ(ANIM_keyframing_flags_get(scene, true), 0);
  scene->toolsettings->autokey_mode = AUTOKEY_MODE_REPLACE;
  // Passing true lets the auto-key mode add its flag, here KEYINS_REPLACE_ONLY; with false the
  // same mode adds nothing.
  EXPECT_EQ(ANIM_keyframing_flags_get(scene, true), KEYINS_REPLACE_ONLY);
  EXPECT_EQ(ANIM_keyframing_flags_get(scene, false), 0);
}

/* Visual keying of a parented object's location keys the plain value; a new vector curve gets
 * per-axis colours with the XYZ-to-RGB flag. */
TEST_F(Keyframing, VisualKeysOfParentedObjectsAndAxisColours)
{
  Object *parent = object();
  Object *ob = object();
  ob->parent = parent;
  ob->loc[0] = 2.0f;
  // Differs from loc[0] on purpose, so the keyed number shows its source: 2 is the plain value, 9
  // the world matrix.
  ob->obmat[3][0] = 9.0f;
  bConstraint *con = MEM_calloc_struct<bConstraint>("bConstraint");
  con->type = 9; /* copy location */
  con->enforce = 1.0f;
  QVI_list_push_back(&ob->constraints, con);
  PointerRNA ptr;
  RNA_pointer_make_for_id(&ob->id, &ptr);
  // The constraint copies location, so only location qualifies. The object also has a parent,
  // which is not enough for rotation to qualify.
  EXPECT_EQ(visualkey_can_use(&ptr, RNA_struct_lookup_property(&ptr, "location")), 1);
  EXPECT_EQ(visualkey_can_use(&ptr, RNA_struct_lookup_property(&ptr, "rotation_euler")), 0);

  ASSERT_EQ(ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 1.0f,
                                      KEYINS_VISUAL | KEYINS_XYZ_TO_RGB),
            1);
  FCurve *fcu = QKE_fcurve_lookup(&ob->adt->action->curves, "location", 0);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][1], 2.0f);
  EXPECT_EQ(fcu->color_mode, 1);
  /* Without a parent the world matrix's row is keyed. */
  ob->parent = nullptr;
  ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", 0, 2.0f, KEYINS_VISUAL);
  // The key at frame 2 follows the one at frame 1, hence index 1. The insertion extended the
  // existing curve, so fcu still points to it, while its key array is read afresh.
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 9.0f);
  ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "pass_index", 0, 2.0f, KEYINS_XYZ_TO_RGB);
  EXPECT_EQ(QKE_fcurve_lookup(&ob->adt->action->curves, "pass_index", 0)->color_mode, 0);
}

// A negative index counts back from the end, and an index outside the keys on either side deletes
// nothing.
TEST_F(Keyframing, KeyDeletionByIndexCountsFromTheEnd)
{
  FCurve fcu = {};
  for (float f : {1.0f, 2.0f, 3.0f}) {
    ANIM_fcurve_key_insert(&fcu, f, f, KEYINS_FAST);
  }
  ANIM_fcurve_key_delete_at(&fcu, -1, false);
  ASSERT_EQ(fcu.totvert, 2);
  EXPECT_FLOAT_EQ(fcu.bezt[1].vec[1][0], 2.0f);
  // Two keys are left, so the valid indices run from -2 to 1: 2 is one past the end and -3 one
  // before the start.
  ANIM_fcurve_key_delete_at(&fcu, 2, false);
  ANIM_fcurve_key_delete_at(&fcu, -3, false);
  EXPECT_EQ(fcu.totvert, 2);
  MEM_free_block(fcu.bezt);
}

} // namespace
