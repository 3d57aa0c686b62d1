/* The end of a run: keys cleaned under dropped keys, markers following keys, NLA tracks sorted,
 * automatic keying of objects and pose channels, caches and tags of moved objects. The
 * animation editors' channel lists, key removal and keying sets are the test's own records, as
 * those editors are not there yet. */

#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_fcurve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "QKE_object.h"
#include "QKE_softbody.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* What the stand-ins for the animation editors saw. */
struct Seen {
  std::vector<FCurve *> curves;       /* the channels the filter lists */
  std::vector<NlaTrack *> tracks;
  // Reported by the context hook; the graph editor test switches it to the F-curve type.
  int datatype = TRANS_ANIMCONT_DOPESHEET;
  std::vector<std::string> keyingsets; /* applied, by name */
  std::vector<std::string> paths;      /* inserted into existing F-curves */
  int refreshes = 0;
  // The answer of the hook that asks whether automatic keying may key; tests set it to false to
  // block keying.
  bool allowed = true;
};
// The hooks are lambdas without captures, as they must convert to plain function pointers, so they
// reach the running test's records through this pointer. It is valid while that test's fixture
// lives.
Seen *g_seen = nullptr;

// Kept at file scope because the lookup hook hands out pointers to these sets.
KeyingSet g_builtin[4] = {};

// Overwrites the global hooks, so the caller must save them first, as SetUp() does. Hooks that are
// not assigned here keep their earlier value.
void install_stand_ins(Seen *seen)
{
  g_seen = seen;
  const char *names[] = {"Location", "Rotation", "Scale", "LocRotScale"};
  for (int i = 0; i < 4; i++) {
    QVI_str_copy_bounded(g_builtin[i].name, names[i], sizeof(g_builtin[i].name));
  }
  TransServiceHooks &h = TRANS_service_hooks;
  h.anim_context_from_editor = [](TransAnimContext *ac) {
    ac->datatype = g_seen->datatype;
    return 1;
  };
  // The filter argument is ignored: curves come first, then tracks. A test therefore fills just
  // the list that its editor should see.
  h.anim_filter_channels = [](TransAnimContext *, ListBase *list, int, void *, int) {
    for (FCurve *fcu : g_seen->curves) {
      auto *ch = MEM_calloc_struct<TransAnimChannel>("bAnimListElem");
      ch->type = TRANS_ANIMTYPE_FCURVE;
      ch->key_data = fcu;
      QVI_list_push_back(list, ch);
    }
    for (NlaTrack *track : g_seen->tracks) {
      auto *ch = MEM_calloc_struct<TransAnimChannel>("bAnimListElem");
      ch->type = TRANS_ANIMTYPE_NLATRACK;
      ch->data = track;
      QVI_list_push_back(list, ch);
    }
    return QVI_list_count(list);
  };
  h.anim_channels_free = [](ListBase *list) { QVI_list_free_links(list); };
  // Closes the gap in place without reallocating. With 3 keys and index 1, one key moves from slot
  // 2 to slot 1 and totvert becomes 2; for the last key zero bytes are moved. Later keys shift
  // down by one, which a caller looping over the keys has to allow for.
  h.anim_fcurve_key_delete_at = [](FCurve *fcu, int index, int) {
    std::memmove(&fcu->bezt[index], &fcu->bezt[index + 1],
                 sizeof(BezTriple) * size_t(fcu->totvert - index - 1));
    fcu->totvert--;
  };
  h.anim_editkeyframes_refresh = [](TransAnimContext *) { g_seen->refreshes++; };
  h.anim_autokey_allowed = [](Scene *, ID *) { return int(g_seen->allowed); };
  h.anim_builtin_keyingset_by_name = [](KeyingSet *, const char *name) -> KeyingSet * {
    for (KeyingSet &ks : g_builtin) {
      if (std::strcmp(ks.name, name) == 0) {
        return &ks;
      }
    }
    return nullptr;
  };
  // Records the name and reports success without making a key, so one object can go through
  // several runs in a test.
  h.anim_keyingset_apply = [](bContext *, ListBase *, bAction *, KeyingSet *ks, int, float) {
    g_seen->keyingsets.emplace_back(ks->name);
    return 1;
  };
  // Path and index are joined, so index 2 of "location" is recorded as "location[2]".
  h.anim_keyframe_insert_path = [](ID *, bAction *, const char *, const char *path, int index,
                                   float, int) {
    g_seen->paths.push_back(std::string(path) + "[" + std::to_string(index) + "]");
    return 1;
  };
}

class TransformUpdate : public ::testing::Test
{
protected:
  Scene *scene = nullptr;
  TransInfo *t = nullptr;
  TransServiceHooks saved_services = {};
  short saved_autokey_flag = 0;
  Seen seen;
  std::vector<FCurve *> owned_curves;

  void SetUp() override
  {
    // Hooks and preference are global, so both are saved before anything in the test can change
    // them.
    saved_services = TRANS_service_hooks;
    saved_autokey_flag = QKE_userdef.autokey_flag;
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    // Also the frame that divides left from right in the marker test, whose markers start at 4 and
    // 12.
    scene->r.cfra = 10;
    t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
    t->scene = scene;
    t->settings = scene->toolsettings;
    t->state = TRANS_CONFIRM;
    t->mode = TFM_TRANSLATION;
    t->spacetype = SPACE_VIEW3D;
    t->side_of_frame = 'B';
    install_stand_ins(&seen);
  }
  // Destroying main takes the scene and its objects with it, so a test that hangs local records on
  // them (animation data, pose, markers) has to unlink those before it ends.
  void TearDown() override
  {
    for (FCurve *fcu : owned_curves) {
      QKE_fcurve_destroy(fcu);
    }
    // The run is released as a plain block, not through trans_free(), so its elements need their
    // own free.
    if (t->elements) {
      MEM_free_block(t->elements);
    }
    MEM_free_block(t);
    TRANS_service_hooks = saved_services;
    QKE_userdef.autokey_flag = saved_autokey_flag;
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  /* Keys at frames; selected marks which have their key point selected. */
  FCurve *curve(std::initializer_list<float> frames, std::initializer_list<bool> selected)
  {
    auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->totvert = int(frames.size());
    fcu->bezt = MEM_calloc_array<BezTriple>(frames.size(), "BezTriple");
    int i = 0;
    for (float f : frames) {
      BezTriple *b = &fcu->bezt[i];
      b->vec[0][0] = f - 1.0f;
      b->vec[1][0] = f;
      b->vec[2][0] = f + 1.0f;
      b->vec[1][1] = float(i);
      b->ipo = 2;
      i++;
    }
    i = 0;
    // A list shorter than frames leaves the remaining keys unselected, since the array starts
    // zeroed; a longer one would write past its end.
    for (bool s : selected) {
      fcu->bezt[i++].f2 = s ? 1 : 0;
    }
    owned_curves.push_back(fcu);
    return fcu;
  }
  std::vector<float> frames_of(const FCurve *fcu)
  {
    std::vector<float> out;
    for (int i = 0; i < fcu->totvert; i++) {
      out.push_back(fcu->bezt[i].vec[1][0]);
    }
    return out;
  }
  // Meant to be called once per test: a second call would replace the elements pointer, and
  // TearDown() frees just the current one. Fields other than object and flag stay zero.
  void objects(std::initializer_list<std::pair<Object *, int>> list)
  {
    t->count = int(list.size());
    t->elements = MEM_calloc_array<TransData>(list.size(), "TransOb");
    int i = 0;
    for (auto [ob, flag] : list) {
      t->elements[i].object = ob;
      t->elements[i].flag = flag;
      i++;
    }
  }
};

TEST_F(TransformUpdate, DopesheetKeysDroppedOnKeysRemoveTheUnselectedOnes)
{
  struct Case {
    const char *what;
    short state;
    const char *undo_name;
    int space_flag;
    std::vector<float> expect;
  };
  // Keys 1, 5, 5 have the last one selected, so cleaning drops the unselected 5 and gives 1, 5. A
  // plain cancel keeps all three, while a cancelled "Duplicate Keys" still cleans; the undo name
  // alone tells these two cases apart.
  const Case cases[] = {
      {"confirmed", TRANS_CONFIRM, "Translate", 0, {1, 5}},
      {"cancelled", TRANS_CANCEL, "Translate", 0, {1, 5, 5}},
      {"cancelled duplication", TRANS_CANCEL, "Duplicate Keys", 0, {1, 5}},
      {"the space forbids cleaning", TRANS_CONFIRM, "Translate", 0x10, {1, 5, 5}},
  };
  SpaceAction saction = {};
  ScrArea area = {};
  QVI_list_push_back(&area.spacedata, &saction);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    t->spacetype = TRANS_SPACE_DOPESHEET;
    t->area = &area;
    // No elements are allocated, so t->elements stays null and the keys are reached through the
    // channel list.
    t->count = 1;
    t->state = c.state;
    t->undo_name = c.undo_name;
    // Bit 0x1 is set again for each case, so the check below proves that cancelled and uncleaned
    // runs clear it too.
    saction.flag = c.space_flag | 0x1;
    // A new curve per case, because cleaning removes keys from the one it is given.
    FCurve *fcu = curve({1, 5, 5}, {false, false, true});
    seen.curves = {fcu};
    trans_after_update(nullptr, t);
    EXPECT_EQ(frames_of(fcu), c.expect);
    EXPECT_EQ(saction.flag & 0x1, 0) << "the moving flag is cleared";
  }
  // One refresh per case, 4 in all, including the cases that remove no key.
  EXPECT_EQ(seen.refreshes, int(std::size(cases)));
}

TEST_F(TransformUpdate, KeyCleaningExaminesEveryKeyOnce)
{
  struct Case {
    const char *what;
    std::vector<float> frames;
    std::vector<bool> selected;
    std::vector<float> expect;
  };
  // In the first row, removing key 0 moves the second unselected key into slot 0. A loop that
  // stepped on to slot 1 after the removal would pass over it and leave 5, 5. The second row has
  // unselected keys on both sides of the selected one, and both go. Doubled keys stay when all of
  // them or none of them are selected.
  const Case cases[] = {
      {"two unselected under one selected", {5, 5, 5}, {false, false, true}, {5}},
      {"selected between unselected", {3, 3, 3, 7}, {false, true, false, false}, {3, 7}},
      {"all selected", {2, 2}, {true, true}, {2, 2}},
      {"none selected", {2, 2}, {false, false}, {2, 2}},
      {"within FLT_EPSILON", {4, 4.00000001f, 6}, {true, false, false}, {4, 6}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Built by hand because curve() takes initializer lists, which cannot be made from the vectors
    // of the case table.
    auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->totvert = int(c.frames.size());
    fcu->bezt = MEM_calloc_array<BezTriple>(c.frames.size(), "BezTriple");
    for (size_t i = 0; i < c.frames.size(); i++) {
      fcu->bezt[i].vec[1][0] = c.frames[i];
      fcu->bezt[i].f2 = c.selected[i] ? 1 : 0;
    }
    owned_curves.push_back(fcu);
    trans_fcurve_clean(fcu);
    EXPECT_EQ(frames_of(fcu), c.expect);
  }
}

TEST_F(TransformUpdate, GraphEditorCleansUnlessItsSpaceForbids)
{
  SpaceIpo sipo = {};
  ScrArea area = {};
  QVI_list_push_back(&area.spacedata, &sipo);
  t->area = &area;
  t->spacetype = TRANS_SPACE_GRAPH;
  t->count = 1;
  seen.datatype = TRANS_ANIMCONT_FCURVES;
  FCurve *fcu = curve({1, 1}, {true, false});
  seen.curves = {fcu};
  // With 0x2 set both keys survive, so the same curve can serve the second run, where the cleared
  // flag lets the unselected key be removed.
  sipo.flag = 0x2;
  trans_after_update(nullptr, t);
  EXPECT_EQ(frames_of(fcu).size(), 2u);
  sipo.flag = 0;
  trans_after_update(nullptr, t);
  EXPECT_EQ(frames_of(fcu).size(), 1u);
}

TEST_F(TransformUpdate, DopesheetMarkersFollowTranslatedKeys)
{
  SpaceAction saction = {};
  ScrArea area = {};
  QVI_list_push_back(&area.spacedata, &saction);
  t->area = &area;
  t->spacetype = TRANS_SPACE_DOPESHEET;
  t->mode = TFM_TIME_TRANSLATE;
  t->count = 1;
  TimeMarker left = {}, right = {}, unselected = {};
  left.frame = 4;
  left.flag = MARKER_SELECT;
  right.frame = 12;
  right.flag = MARKER_SELECT;
  unselected.frame = 20;
  QVI_list_push_back(&scene->markers, &left);
  QVI_list_push_back(&scene->markers, &right);
  QVI_list_push_back(&scene->markers, &unselected);
  struct Case {
    const char *what;
    char side;
    float translation;
    int flag;
    int expect_left, expect_right;
  };
  // The cases build on each other, as the markers keep their frames. First 4 + 2.6 = 6.6 rounds to
  // 7 and 12 + 2.6 = 14.6 to 15. Then, with the current frame at 10, side 'R' leaves the marker at
  // 7 alone and moves the other to 15 - 1.4 = 13.6, rounded to 14. The last case lacks space flag
  // 0x800, so a translation of 5 moves nothing.
  const Case cases[] = {
      {"both sides", 'B', 2.6f, 0x800, 7, 15},
      {"right of the frame", 'R', -1.4f, 0x800, 7, 14},
      {"markers stay", 'B', 5.0f, 0, 7, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    t->side_of_frame = c.side;
    t->last_translation[0] = c.translation;
    saction.flag = c.flag;
    trans_after_update(nullptr, t);
    EXPECT_EQ(left.frame, c.expect_left);
    EXPECT_EQ(right.frame, c.expect_right);
    EXPECT_EQ(unselected.frame, 20);
  }
  // The markers are locals of this test and must be out of the scene's list before TearDown()
  // destroys it.
  scene->markers = {};
}

TEST_F(TransformUpdate, NlaTracksAreSortedAndTemporaryMetasDissolved)
{
  t->spacetype = SPACE_NLA;
  t->count = 1;
  AnimData adt = {};
  NlaTrack *track = QKE_nlatrack_create(&adt, nullptr);
  // Appends without sorting, which lets the test put strips out of time order.
  auto add = [&](float start, int flag) {
    auto *s = MEM_calloc_struct<NlaStrip>("NlaStrip");
    s->start = start;
    s->end = start + 5.0f;
    s->repeat = s->scale = 1.0f;
    s->flag = flag;
    QVI_list_push_back(&track->strips, s);
  };
  add(30.0f, 0x2);
  add(36.0f, 0x2);
  // Strips 30 to 35 and 36 to 41 are both selected (0x2), so they are grouped; the 1 asks for a
  // temporary meta.
  QKE_nlastrips_group_selected(&track->strips, 1);
  ASSERT_EQ(QVI_list_count(&track->strips), 1) << "the strips became one temporary meta";
  add(10.0f, 0); /* moved before the meta during the run */
  seen.tracks = {track};
  trans_after_update(nullptr, t);
  std::vector<float> starts;
  for (auto *s = static_cast<NlaStrip *>(track->strips.first); s; s = s->next) {
    starts.push_back(s->start);
  }
  // Before the run the track holds the meta and then the strip at 10. The result shows both
  // effects: the strip at 10 has moved to the front, and the meta has given back its two strips.
  EXPECT_EQ(starts, (std::vector<float>{10, 30, 36}));
  // The animation data is a local that main does not know, so its tracks are freed here.
  QKE_nlatrack_list_free(&adt.nla_tracks);
}

/* ---- Objects ---- */

TEST_F(TransformUpdate, AvailableKeysOnlyExistingCurves)
{
  // With 0x1, keys go into F-curves that already exist, one insert per curve, and no keying set is
  // applied.
  QKE_userdef.autokey_flag = 0x1;
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  AnimData adt = {};
  ob->adt = &adt;
  bAction *act = QKE_action_create("Action");
  adt.action = act;
  objects({{ob, TDF_SELECTED}});
  trans_after_update(nullptr, t);
  EXPECT_TRUE(seen.paths.empty()) << "no F-curves, no key";
  EXPECT_TRUE(seen.keyingsets.empty());

  auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = QVI_str_dup("location");
  fcu->array_index = 2;
  // Set so that the test can see the run clear it.
  fcu->flag = FCURVE_SELECTED;
  // The action owns this curve from here on, so it must not go into owned_curves, which TearDown()
  // destroys.
  QVI_list_push_back(&act->curves, fcu);
  trans_after_update(nullptr, t);
  EXPECT_EQ(seen.paths, std::vector<std::string>{"location[2]"});
  EXPECT_EQ(fcu->flag & FCURVE_SELECTED, 0);
  ob->adt = nullptr;
  QKE_action_release(act);
}

TEST_F(TransformUpdate, NeededKeysWhatTheModeChanged)
{
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  // Without an active object, ob counts as a non-active one. The next test shows that this
  // matters: the active object gets no location key when it turns about the cursor.
  scene->basact = nullptr;
  View3D v3d = {};
  // The pivot and the align flag are varied through the 3D view, so the run needs one in t->view.
  t->view = &v3d;
  struct Case {
    const char *what;
    int mode;
    short around;
    int v3d_flag;
    std::vector<std::string> expect;
  };
  // Turning or scaling about a point other than the object's own origin also moves the object, so
  // the cursor and active pivots expect "Location" ahead of the mode's own set. About the median,
  // rotation expects its own set alone.
  const Case cases[] = {
      {"grab", TFM_TRANSLATION, V3D_AROUND_MEDIAN, 0, {"Location"}},
      {"rotation about the cursor", TFM_ROTATION, TRANS_AROUND_CURSOR, 0, {"Location", "Rotation"}},
      {"rotation about the median", TFM_ROTATION, V3D_AROUND_MEDIAN, 0, {"Rotation"}},
      {"rotation about the active", TFM_ROTATION, TRANS_AROUND_ACTIVE, 0, {"Location", "Rotation"}},
      {"rotation with align", TFM_ROTATION, V3D_AROUND_MEDIAN, 0x400, {}},
      {"scale about the cursor", TFM_RESIZE, TRANS_AROUND_CURSOR, 0, {"Location", "Scale"}},
      {"shear keys nothing", TFM_SHEAR, TRANS_AROUND_CURSOR, 0, {}},
  };
  // With 0x2, the sets to apply are chosen from the mode and the pivot, in place of the full
  // "LocRotScale".
  QKE_userdef.autokey_flag = 0x2;
  objects({{ob, TDF_SELECTED}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    seen.keyingsets.clear();
    t->mode = c.mode;
    v3d.around = c.around;
    v3d.flag = c.v3d_flag;
    trans_after_update(nullptr, t);
    EXPECT_EQ(seen.keyingsets, c.expect);
  }
}

TEST_F(TransformUpdate, NeededRotationOfTheActiveObjectKeysNoLocation)
{
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  // Adding an object makes it the active one; the rest of the test depends on this.
  ASSERT_NE(scene->basact, nullptr);
  ASSERT_EQ(scene->basact->object, ob);
  View3D v3d = {};
  v3d.around = TRANS_AROUND_CURSOR;
  t->view = &v3d;
  t->mode = TFM_ROTATION;
  QKE_userdef.autokey_flag = 0x2;
  objects({{ob, TDF_SELECTED}});
  trans_after_update(nullptr, t);
  // The same mode and cursor pivot give "Location" and "Rotation" for an object that is not
  // active.
  EXPECT_EQ(seen.keyingsets, std::vector<std::string>{"Rotation"});
}

TEST_F(TransformUpdate, KeyingChoiceByPreference)
{
  struct Case {
    const char *what;
    short pref;
    bool active_set;
    std::vector<std::string> expect;
  };
  KeyingSet active = {};
  QVI_str_copy_bounded(active.name, "Mine", sizeof(active.name));
  // Static so that the lambda below can read it without a capture and still convert to a function
  // pointer.
  static KeyingSet *g_active = nullptr;
  g_active = &active;
  // Preference 0x40 asks for the scene's active keying set. When there is none, the choice falls
  // back to "LocRotScale", the same as with no preference.
  const Case cases[] = {
      {"default", 0, false, {"LocRotScale"}},
      {"only the active set, none", 0x40, false, {"LocRotScale"}},
      {"only the active set", 0x40, true, {"Mine"}},
  };
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  objects({{ob, TDF_SELECTED}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    seen.keyingsets.clear();
    QKE_userdef.autokey_flag = c.pref;
    KeyingSet *(*active_of)(Scene *) = [](Scene *) { return g_active; };
    // A null hook stands for a scene without an active set, so the keying code must accept the
    // hook being null.
    TRANS_service_hooks.anim_scene_active_keyingset = c.active_set ? active_of : nullptr;
    trans_after_update(nullptr, t);
    EXPECT_EQ(seen.keyingsets, c.expect);
  }
}

TEST_F(TransformUpdate, SkippedAndCancelledObjects)
{
  Object *library_ob = QKE_object_add_of_type(scene, OB_EMPTY);
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  Object *outside = QKE_object_add_of_type(scene, OB_EMPTY);
  objects({{library_ob, TDF_SKIP}, {ob, TDF_SELECTED}, {outside, TDF_NOACTION}});
  /* Each object has a soft body whose simulation counts as valid until its cache is reset. */
  const std::vector<Object *> all = {library_ob, ob, outside};
  for (Object *o : all) {
    o->soft = QKE_softbody_new(scene);
    ASSERT_NE(o->soft->pointcache, nullptr);
  }
  // Returns the objects whose valid bit was cleared since the last call and sets the bit again on
  // all of them, so each call starts a new round of observation.
  auto cache_resets = [&] {
    std::vector<Object *> reset;
    for (Object *o : all) {
      if (!(o->soft->pointcache->flag & PTCACHE_SIMULATION_VALID)) {
        reset.push_back(o);
      }
      o->soft->pointcache->flag |= PTCACHE_SIMULATION_VALID;
    }
    return reset;
  };
  // Sets the bit on the new caches for the first time; the result is of no interest.
  cache_resets();

  trans_after_update(nullptr, t);
  // Just ob is reset: library_ob is held back by TDF_SKIP and outside by TDF_NOACTION.
  EXPECT_EQ(cache_resets(), std::vector<Object *>{ob}) << "a TDF_SKIP object is left alone";
  EXPECT_EQ(seen.keyingsets, std::vector<std::string>{"LocRotScale"}) << "one key, for ob";

  seen.keyingsets.clear();
  t->state = TRANS_CANCEL;
  trans_after_update(nullptr, t);
  // Cancelling still resets the cache of ob, although it must not key.
  EXPECT_EQ(cache_resets(), std::vector<Object *>{ob});
  EXPECT_TRUE(seen.keyingsets.empty()) << "a cancelled run keys nothing";

  t->state = TRANS_CONFIRM;
  seen.allowed = false;
  trans_after_update(nullptr, t);
  // Called to set the valid bits again; otherwise the resets of this run would show up in the
  // check of the TFM_DUMMY run.
  cache_resets();
  EXPECT_TRUE(seen.keyingsets.empty()) << "automatic keying may not key now";

  // The state is still confirmed and keying is allowed again, so the mode is the one thing left
  // that can hold back resets and keys.
  t->mode = TFM_DUMMY;
  seen.allowed = true;
  trans_after_update(nullptr, t);
  EXPECT_TRUE(cache_resets().empty()) << "the centre-finding run does nothing";
  EXPECT_TRUE(seen.keyingsets.empty());
  for (Object *o : all) {
    QKE_softbody_free(o->soft);
    // Cleared after the free, so that destroying the objects in TearDown() does not meet a freed
    // soft body.
    o->soft = nullptr;
  }
}

TEST_F(TransformUpdate, ModalRunPutsTheManipulatorBack)
{
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  objects({{ob, TDF_SELECTED}});
  View3D v3d = {};
  // Starts different from the saved value 7, so the check can tell that the run, flagged TF_MODAL,
  // copied it back.
  v3d.twtype = 0;
  t->view = &v3d;
  t->saved_twtype = 7;
  t->flag = TF_MODAL;
  trans_after_update(nullptr, t);
  EXPECT_EQ(v3d.twtype, 7);
}

/* ---- Pose channels ---- */

TEST_F(TransformUpdate, PoseChannelsKeyedOrMarkedUnkeyed)
{
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  bPose pose = {};
  bPoseChannel moved = {}, still = {};
  Bone moved_bone = {}, still_bone = {};
  moved.bone = &moved_bone;
  still.bone = &still_bone;
  QVI_str_copy_bounded(moved.name, "Arm", sizeof(moved.name));
  QVI_str_copy_bounded(still.name, "Leg", sizeof(still.name));
  // 0x8 marks the bone as transformed, which selects its channel for keying, and 0x2000 is the
  // unkeyed mark. The mark is set beforehand so that a successful key can be seen to clear it. The
  // other bone has neither bit.
  moved_bone.flag = 0x8 | 0x2000;
  QVI_list_push_back(&pose.chanbase, &moved);
  QVI_list_push_back(&pose.chanbase, &still);
  ob->pose = &pose;
  AnimData adt = {};
  bAction *act = QKE_action_create("Action");
  adt.action = act;
  ob->adt = &adt;
  // "Armature" begins with "Arm", so matching the bone name as a mere prefix would key its curve
  // as well. The "Leg" curve exists but belongs to a bone that was not transformed.
  for (const char *path : {"pose.bones[\"Arm\"].location", "pose.bones[\"Armature\"].location",
                           "pose.bones[\"Leg\"].rotation_euler"})
  {
    auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->rna_path = QVI_str_dup(path);
    QVI_list_push_back(&act->curves, fcu);
  }

  QKE_userdef.autokey_flag = 0x1;
  trans_autokey_pose(nullptr, scene, nullptr, ob, TFM_TRANSLATION, 0);
  // The index is 0 because the curves are zeroed when allocated and array_index is not set.
  EXPECT_EQ(seen.paths, std::vector<std::string>{"pose.bones[\"Arm\"].location[0]"});
  EXPECT_EQ(moved_bone.flag & 0x2000, 0);

  QKE_userdef.autokey_flag = 0x2;
  // The last argument, 1 here and 0 in the other calls, says that the grab solved a targetless
  // chain. Such a grab turns the bones, so rotation is keyed where a plain grab would key
  // location.
  trans_autokey_pose(nullptr, scene, nullptr, ob, TFM_TRANSLATION, 1);
  EXPECT_EQ(seen.keyingsets, std::vector<std::string>{"Rotation"})
      << "a grab with a targetless chain keys rotation";

  seen.allowed = false;
  trans_autokey_pose(nullptr, scene, nullptr, ob, TFM_TRANSLATION, 0);
  // When keying is not allowed, the transformed bone gets the unkeyed mark back; the bone without
  // 0x8 stays unmarked.
  EXPECT_NE(moved_bone.flag & 0x2000, 0);
  EXPECT_EQ(still_bone.flag & 0x2000, 0);

  // Pose and animation data are locals, so the object must let go of them before main is
  // destroyed.
  ob->pose = nullptr;
  ob->adt = nullptr;
  QKE_action_release(act);
}

/* A confirmed grab writes the solved targetless IK into the pose; every grab works the
 * channels' IK flags out again; the automatic IK ends whatever happens. */
TEST_F(TransformUpdate, PoseRunEndsItsAutomaticIk)
{
  struct Case {
    const char *what;
    short state;
    int mode;
    bool applied, flags_recomputed, keyed;
  };
  const Case cases[] = {
      {"confirmed grab", TRANS_CONFIRM, TFM_TRANSLATION, true, true, true},
      {"cancelled grab", TRANS_CANCEL, TFM_TRANSLATION, false, true, false},
      {"confirmed rotation", TRANS_CONFIRM, TFM_ROTATION, false, false, true},
  };
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  bPose pose = {};
  bPoseChannel pchan = {};
  Bone bone = {};
  bone.flag = 0x8; /* transformed */
  // With an identity rest matrix and no parent, the rotation in pose_mat is also the channel's own
  // rotation, which makes the expected quaternion easy to work out.
  QVI_m3_identity(bone.bone_mat);
  pchan.bone = &bone;
  bConstraint con = {};
  bKinematicConstraint ik = {};
  con.type = CONSTRAINT_TYPE_KINEMATIC;
  con.enforce = 1.0f;
  con.data = &ik;
  QVI_list_push_back(&pchan.constraints, &con);
  QVI_list_push_back(&pose.chanbase, &pchan);
  ob->pose = &pose;
  t->flag = TF_POSE;
  t->pose_object = ob;
  t->count = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    seen.keyingsets.clear();
    // Set again for each case, since every run clears the automatic bit 0x4.
    ik.flag = 0x4 | 0x1; /* automatic, the chain starts at its own bone */
    pchan.constflag = 0;
    const float identity[4] = {1, 0, 0, 0};
    std::memcpy(pchan.quat, identity, sizeof(pchan.quat));
    /* Solved: a quarter turn about Z. */
    QVI_m4_identity(pchan.pose_mat);
    // The X axis now points along Y and the Y axis along -X. As a quaternion this is (cos 45°, 0,
    // 0, sin 45°), so quat[3] is about 0.7071 once the solved pose is written to the channel, and
    // 0 while it keeps the identity set above.
    pchan.pose_mat[0][0] = pchan.pose_mat[1][1] = 0.0f;
    pchan.pose_mat[0][1] = 1.0f;
    pchan.pose_mat[1][0] = -1.0f;
    t->state = c.state;
    t->mode = c.mode;
    trans_after_update(nullptr, t);
    // Compared without its sign, because a quaternion and its negative describe the same rotation.
    EXPECT_NEAR(std::fabs(pchan.quat[3]), c.applied ? float(M_SQRT1_2) : 0.0f, 1e-5f);
    // A grab gives 0x1 | 0x8 whether confirmed or cancelled; the rotation leaves the 0 set at the
    // start of the case.
    EXPECT_EQ(pchan.constflag, c.flags_recomputed ? 0x1 | 0x8 : 0) << "has IK, targetless";
    EXPECT_EQ(ik.flag & 0x4, 0);
    // Checks whether anything was keyed, not which set: both confirmed cases key and the cancelled
    // one does not.
    EXPECT_EQ(!seen.keyingsets.empty(), c.keyed);
  }
  ob->pose = nullptr;
}

} // namespace
