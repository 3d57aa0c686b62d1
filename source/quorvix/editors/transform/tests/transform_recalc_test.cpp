/* What every step of a run writes back: mirror-modifier clipping and mesh mirror partners in
 * edit mode, edit bones, NLA strips pushed, cropped and moved between tracks, graph editor keys
 * re-sorted under their elements. The animation editors' channel lists are made here, as their
 * editors are not there yet. */

#include "transform.h"

#include "ED_screen_playback.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_editbone.h"
#include "QKE_fcurve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "WM_window_api.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Calls trans_data_recalc on hand-built runs and checks what it writes to the data behind the
// elements. The fixture makes a zeroed run on a new scene; a test sets the space type, state,
// flags and elements, puts the coordinates where a mode would have moved them, and then makes the
// call. g_run and g_channels carry the run and the channel curves to functions that cannot reach
// the fixture. The graph tests replace service hooks, which are global, so the fixture saves them
// first and puts them back at the end.
TransInfo *g_run = nullptr; /* the fixture's run, for the helpers outside it */

class TransformRecalc : public ::testing::Test
{
protected:
  Scene *scene = nullptr;
  TransInfo *t = nullptr;
  TransServiceHooks saved_services = {};

  void SetUp() override
  {
    // Copied before a test can replace a hook; otherwise a later test would call into a channel
    // source that no longer exists.
    saved_services = TRANS_service_hooks;
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    // Zeroed, so no flag is set by chance and the null checks in TearDown hold for arrays a test
    // did not make.
    t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
    t->scene = scene;
    t->settings = scene->toolsettings;
    t->state = TRANS_RUNNING;
    t->spacetype = SPACE_VIEW3D;
    QVI_m3_identity(t->last_matrix);
    g_run = t;
  }
  void TearDown() override
  {
    // The run's three arrays are separate blocks. A test either leaves them to this teardown or
    // frees them itself and nulls the pointer, as a stale one would be freed twice.
    if (t->elements) {
      MEM_free_block(t->elements);
    }
    if (t->elements_2d) {
      MEM_free_block(t->elements_2d);
    }
    if (t->mode_data) {
      MEM_free_block(t->mode_data);
    }
    MEM_free_block(t);
    TRANS_service_hooks = saved_services;
    // The scene and the objects made in it go with the main database, after the run that points to
    // them.
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  // Replaces the array without freeing an earlier one, so a test that loops has to free it after
  // each case.
  void elements(int count)
  {
    t->count = count;
    t->elements = MEM_calloc_array<TransData>(size_t(count), "TransObData(Mesh EditMode)");
  }
  /* An element moving a point of its own from start to now. */
  void point(int i, std::vector<float> &store, const float start[3], const float now[3])
  {
    TransData *td = &t->elements[i];
    // Element i works on floats 3i to 3i + 2, so element 1 starts at index 3. The store needs
    // three floats per element and must not grow afterwards, since loc points into it.
    td->loc = &store[size_t(i) * 3];
    QVI_v3_copy(td->loc, now);
    QVI_v3_copy(td->loc_init, start);
    td->flag = TDF_SELECTED;
  }
  Object *edit_mesh_object()
  {
    Object *ob = QKE_object_add_of_type(scene, OB_MESH);
    t->obedit = ob;
    t->flag |= TF_EDIT;
    return ob;
  }
  MirrorModifierData *mirror(Object *ob, int flag, float tolerance)
  {
    /* A whole settings record; the object frees it with its modifiers. */
    auto *mmd = MEM_calloc_struct<MirrorModifierData>("MirrorModifierData");
    // The record is allocated by hand, so the type that marks it as a mirror modifier has to be
    // set here.
    mmd->modifier.type = MODIFIER_TYPE_MIRROR;
    mmd->flag = short(flag);
    mmd->tolerance = tolerance;
    QVI_list_push_back(&ob->modifiers, mmd);
    return mmd;
  }
};

// start goes into loc_init and now into loc; expect is what loc should hold after the call.
struct ClipCase {
  const char *what;
  float start[3], now[3], expect[3];
};

// Two rules are traced on X with a tolerance of 0.001. A point that started within the tolerance
// stays at 0: 0.0005 dragged to 0.4 gives 0. A point whose sign changes, 0.3 to -0.2, stops at 0.
// The other axes keep their dragged values, such as y = 1.5.
TEST_F(TransformRecalc, ClippingMirrorKeepsPointsOnThePlane)
{
  const ClipCase cases[] = {
      {"on the plane it cannot leave it", {0, 1, 1}, {0.5f, 1.5f, 1}, {0, 1.5f, 1}},
      {"within the tolerance counts as on it", {0.0005f, 1, 1}, {0.4f, 1, 1}, {0, 1, 1}},
      {"dragged across it stops on it", {0.3f, 1, 1}, {-0.2f, 1, 1}, {0, 1, 1}},
      {"on its own side it moves freely", {0.3f, 1, 1}, {0.6f, 1, 1}, {0.6f, 1, 1}},
  };
  Object *ob = edit_mesh_object();
  mirror(ob, MOD_MIR_CLIPPING | MOD_MIR_AXIS_X, 0.001f);
  const int n = int(std::size(cases));
  elements(n);
  std::vector<float> store(size_t(n) * 3);
  for (int i = 0; i < n; i++) {
    point(i, store, cases[i].start, cases[i].now);
  }
  trans_data_recalc(t);
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(cases[i].what);
    for (int a = 0; a < 3; a++) {
      EXPECT_FLOAT_EQ(t->elements[i].loc[a], cases[i].expect[a]);
    }
  }
}

// The point starts on the plane, so clipping would pull x back to 0; finding 0.5 shows that it did
// not run. Each row takes away one condition that the test above fulfils.
TEST_F(TransformRecalc, ClippingIsLeftAloneWhenItCannotApply)
{
  const float start[3] = {0, 0, 0}, now[3] = {0.5f, 0.5f, 0.5f};
  struct Case {
    const char *what;
    int flag;
    short state;
    int element_flag;
  };
  const Case cases[] = {
      {"clipping off", MOD_MIR_AXIS_X, TRANS_RUNNING, TDF_SELECTED},
      {"no axis", MOD_MIR_CLIPPING, TRANS_RUNNING, TDF_SELECTED},
      {"cancelling", MOD_MIR_CLIPPING | MOD_MIR_AXIS_X, TRANS_CANCEL, TDF_SELECTED},
      {"skipped element", MOD_MIR_CLIPPING | MOD_MIR_AXIS_X, TRANS_RUNNING, TDF_SKIP},
      {"outside the radius", MOD_MIR_CLIPPING | MOD_MIR_AXIS_X, TRANS_RUNNING, TDF_NOACTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row, so that the modifiers of earlier rows are not on the edited one.
    Object *ob = edit_mesh_object();
    mirror(ob, c.flag, 0.001f);
    elements(1);
    std::vector<float> store(3);
    point(0, store, start, now);
    t->elements[0].flag = c.element_flag;
    t->state = c.state;
    trans_data_recalc(t);
    EXPECT_FLOAT_EQ(store[0], 0.5f);
    // Freed and nulled here, because the next round allocates anew and TearDown frees whatever is
    // still set.
    MEM_free_block(t->elements);
    t->elements = nullptr;
  }
}

TEST_F(TransformRecalc, ClippingEveryAxisOfTheModifier)
{
  Object *ob = edit_mesh_object();
  mirror(ob, MOD_MIR_CLIPPING | MOD_MIR_AXIS_Y | MOD_MIR_AXIS_Z, 0.001f);
  elements(1);
  std::vector<float> store(3);
  // Y starts on its plane and is held at 0, Z crosses from 0.5 to -0.5 and stops at 0, and X,
  // whose axis is not flagged, keeps 0.5.
  const float start[3] = {0, 0, 0.5f}, now[3] = {0.5f, 0.5f, -0.5f};
  point(0, store, start, now);
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(store[0], 0.5f);
  EXPECT_FLOAT_EQ(store[1], 0.0f);
  EXPECT_FLOAT_EQ(store[2], 0.0f);
}

TEST_F(TransformRecalc, ClippingInTheMirrorObjectsSpace)
{
  Object *ob = edit_mesh_object();
  Object *plane = QKE_object_add_of_type(scene, OB_EMPTY);
  QVI_m4_identity(plane->obmat);
  plane->obmat[3][0] = 1.0f; /* the plane is x = 1 */
  QVI_m4_identity(ob->obmat);
  MirrorModifierData *mmd = mirror(ob, MOD_MIR_CLIPPING | MOD_MIR_AXIS_X, 0.001f);
  mmd->mirror_ob = plane;
  elements(2);
  std::vector<float> store(6);
  // Seen from the plane at x = 1 this goes from 0.5 to -0.5, a crossing, so the point lands on x =
  // 1 and keeps y = 2.
  const float across_start[3] = {1.5f, 0, 0}, across_now[3] = {0.5f, 2, 0};
  // Seen from the plane this goes from -1 to -0.5 and crosses nothing. In the object's own space
  // it would start at 0 and be held there, so the expected 0.5 shows that the mirror object's
  // space is used.
  const float free_start[3] = {0, 0, 0}, free_now[3] = {0.5f, 0, 0};
  point(0, store, across_start, across_now);
  point(1, store, free_start, free_now);
  trans_data_recalc(t);
  EXPECT_NEAR(store[0], 1.0f, 1e-6f);
  EXPECT_NEAR(store[1], 2.0f, 1e-6f);
  EXPECT_NEAR(store[3], 0.5f, 1e-6f);
}

// Three kinds of element in one call: a linked one writes its position with x negated to the
// partner, 1.5 to -1.5; an edge one has its own x set to 0, so 0.001 vanishes while y stays 2.5; a
// skipped one leaves its partner untouched at zero.
TEST_F(TransformRecalc, MeshMirrorPartnersFollowTheirElement)
{
  edit_mesh_object();
  t->flag |= TF_MIRROR;
  elements(3);
  std::vector<float> store(9);
  EditMeshVert partner = {}, skipped_partner = {};
  const float start[3] = {1, 1, 1}, now[3] = {1.5f, 1, 1};
  const float edge_start[3] = {0, 2, 0}, edge_now[3] = {0.001f, 2.5f, 0};
  point(0, store, start, now);
  t->elements[0].link = &partner;
  point(1, store, edge_start, edge_now);
  t->elements[1].flag |= TDF_MIRROR_EDGE;
  point(2, store, start, now);
  t->elements[2].flag = TDF_SKIP;
  t->elements[2].link = &skipped_partner;
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(partner.co[0], -1.5f);
  EXPECT_FLOAT_EQ(partner.co[1], 1.0f);
  EXPECT_FLOAT_EQ(partner.co[2], 1.0f);
  EXPECT_FLOAT_EQ(store[3], 0.0f);
  EXPECT_FLOAT_EQ(store[4], 2.5f);
  EXPECT_FLOAT_EQ(skipped_partner.co[0], 0.0f);
}

// The link is set but TF_MIRROR is not, so the partner has to stay where it was.
TEST_F(TransformRecalc, MeshMirrorOnlyWithMirrorEditing)
{
  edit_mesh_object();
  elements(1);
  std::vector<float> store(3);
  EditMeshVert partner = {};
  const float start[3] = {1, 1, 1}, now[3] = {1.5f, 1, 1};
  point(0, store, start, now);
  t->elements[0].link = &partner;
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(partner.co[0], 0.0f);
}

/* ---- Recording while playing back ---- */

TEST_F(TransformRecalc, WrappedPlaybackPushesTheActionIntoTheNla)
{
  struct Case {
    const char *what;
    float last_key;
    short play_flags;
    short record_flag;
    bool pushed;
  };
  const Case cases[] = {
      {"wrapped with layered recording", 10, ANIMPLAY_FLAG_JUMPED, 0x400, true},
      {"not wrapped", 10, 0, 0x400, false},
      {"no layered recording", 10, ANIMPLAY_FLAG_JUMPED, 0, false},
      {"two frames of keys", 3, ANIMPLAY_FLAG_JUMPED, 0x400, false},
  };
  // On for all rows, so that the outcomes differ by the columns of the table alone.
  scene->toolsettings->autokey_mode = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
    AnimData adt = {};
    bAction *act = QKE_action_create("Action");
    auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->totvert = 2;
    fcu->bezt = MEM_calloc_array<BezTriple>(2, "BezTriple");
    // The keys run from frame 1 to last_key. A last key at 10 is long enough to be pushed; one at
    // 3 spans two frames and is not.
    fcu->bezt[0].vec[1][0] = 1.0f;
    fcu->bezt[1].vec[1][0] = c.last_key;
    QVI_list_push_back(&act->curves, fcu);
    adt.action = act;
    // The animation data is a local lent to the object. It has to be taken off again below, before
    // the main database frees the object.
    ob->adt = &adt;
    ScreenAnimData sad = {};
    sad.play_flags = c.play_flags;
    wmTimer timer = {};
    // The play flags are reached through the run's timer and its user data, so both links are
    // needed.
    timer.user_data = &sad;
    t->playback_timer = &timer;
    scene->toolsettings->autokey_flag = c.record_flag;
    elements(1);
    t->elements[0].object = ob;
    t->elements[0].flag = TDF_SELECTED;
    trans_data_recalc(t);
    // A push moves the action out of the animation data and into a strip on a new track. Comparing
    // both with the expected flag also checks that a row without a push keeps its action and gets
    // no track.
    EXPECT_EQ(adt.action == nullptr, c.pushed);
    auto *track = static_cast<NlaTrack *>(adt.nla_tracks.first);
    ASSERT_EQ(track != nullptr, c.pushed);
    if (track) {
      auto *strip = static_cast<NlaStrip *>(track->strips.first);
      ASSERT_NE(strip, nullptr);
      EXPECT_EQ(strip->act, act);
      EXPECT_EQ(strip->extendmode, NLASTRIP_EXTEND_NOTHING);
      EXPECT_EQ(strip->flag & (0x1 | 0x2 | 0x400), 0);
      EXPECT_EQ(adt.act_extendmode, NLASTRIP_EXTEND_NOTHING);
    }
    // The tracks, whose strip refers to the action, go before the test gives up its own hold on
    // it.
    QKE_nlatrack_list_free(&adt.nla_tracks);
    ob->adt = nullptr;
    QKE_action_release(act);
    t->playback_timer = nullptr;
    MEM_free_block(t->elements);
    t->elements = nullptr;
  }
}

/* ---- Edit bones ---- */

TEST_F(TransformRecalc, EditBonesFollowTheirParentsAndKeepProportions)
{
  /* The armature record is the test's own; the object lends it for the run. */
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  bArmature armature = {};
  bArmature *arm = &armature;
  ob->type = OB_ARMATURE;
  ob->data = arm;
  t->obedit = ob;
  ListBase bones = {};
  EditBone parent = {}, extruded = {}, scaled = {}, follower = {};
  QVI_list_push_back(&bones, &parent);
  QVI_list_push_back(&bones, &extruded);
  QVI_list_push_back(&bones, &scaled);
  QVI_list_push_back(&bones, &follower);
  arm->edbo = &bones;
  /* parent (0,0,0)-(0,0,1), not tip-selected; follower connected to it with its head moved. */
  parent.tail[2] = 1.0f;
  // A bone whose old length is set has its sizes scaled by new length over old; the extruded bone
  // below keeps an old length of zero and gets fresh sizes instead.
  parent.oldlength = 1.0f;
  parent.rad_tail = 0.2f;
  parent.rad_head = 0.1f;
  parent.dist = 0.25f;
  follower.parent = &parent;
  follower.flag = 0x10;
  follower.head[2] = 1.5f;
  follower.tail[2] = 2.0f;
  follower.oldlength = 0.5f;
  /* extruded (length 2, just made), under parent: head radius capped at the parent's tail. */
  extruded.parent = &parent;
  extruded.tail[0] = 2.0f;
  /* scaled: was 1 long, now 3. */
  scaled.tail[1] = 3.0f;
  scaled.oldlength = 1.0f;
  scaled.rad_head = 0.1f;
  scaled.rad_tail = 0.05f;
  scaled.dist = 0.2f;
  t->mode = TFM_RESIZE;
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(parent.tail[2], 1.5f) << "an unselected parent tail goes to the child's head";
  // With no old length the sizes come from the length of 2: dist ends at 0.5, a quarter of it, and
  // the head radius goes no higher than the parent's tail radius of 0.2.
  EXPECT_FLOAT_EQ(extruded.length, 2.0f);
  EXPECT_FLOAT_EQ(extruded.rad_head, 0.2f);
  EXPECT_FLOAT_EQ(extruded.rad_tail, 0.2f);
  EXPECT_FLOAT_EQ(extruded.dist, 0.5f);
  // Grown from 1 to 3, so the sizes triple: 0.1 to 0.3, 0.05 to 0.15 and 0.2 to 0.6. The old
  // length then becomes 3, so that the next step does not scale by the same factor again.
  EXPECT_FLOAT_EQ(scaled.rad_head, 0.3f);
  EXPECT_FLOAT_EQ(scaled.rad_tail, 0.15f);
  EXPECT_FLOAT_EQ(scaled.dist, 0.6f);
  EXPECT_FLOAT_EQ(scaled.oldlength, 3.0f);

  parent.flag = 0x4; /* tip selected: now the child's head follows */
  parent.tail[2] = 1.2f;
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(follower.head[2], 1.2f);
  // The armature and its bones are locals, so the object becomes an empty without data before
  // teardown frees it.
  ob->type = OB_EMPTY;
  ob->data = nullptr;
}

/* ---- NLA strips ---- */

class TransformRecalcNla : public TransformRecalc
{
protected:
  AnimData adt = {};
  // Position i here is track i of the list in adt; tests name tracks by this index.
  std::vector<NlaTrack *> tracks;

  void SetUp() override
  {
    TransformRecalc::SetUp();
    // Replaces the 3D view set by the base, so that the recalculation takes the NLA path.
    t->spacetype = SPACE_NLA;
    reset();
  }
  /* Three empty tracks and no records. */
  void reset()
  {
    // Strips go with their tracks, so a pointer that strip() returned before a reset must not be
    // used afterwards.
    QKE_nlatrack_list_free(&adt.nla_tracks);
    tracks.clear();
    for (int i = 0; i < 3; i++) {
      // Each track is created after the last one, which keeps the vector and the list in the same
      // order.
      tracks.push_back(QKE_nlatrack_create(&adt, tracks.empty() ? nullptr : tracks.back()));
    }
    if (t->mode_data) {
      MEM_free_block(t->mode_data);
      t->mode_data = nullptr;
    }
  }
  void TearDown() override
  {
    QKE_nlatrack_list_free(&adt.nla_tracks);
    TransformRecalc::TearDown();
  }
  // The strip is appended to the track, which then owns it, so callers add strips in order of
  // time. Its action range runs from 0 to its length at scale 1 and one repeat: 20 to 30 gives an
  // action end of 10.
  NlaStrip *strip(int track, float start, float end, short type = NLASTRIP_TYPE_CLIP)
  {
    auto *s = MEM_calloc_struct<NlaStrip>("NlaStrip");
    s->start = start;
    s->end = end;
    s->actstart = 0.0f;
    s->actend = end - start;
    s->repeat = 1.0f;
    s->scale = 1.0f;
    s->type = type;
    QVI_list_push_back(&tracks[size_t(track)]->strips, s);
    return s;
  }
  /* Both ends of s dragged to start, end and the row of track index row. */
  TransDataNla *drag(NlaStrip *s, int track, float start, float end, int row)
  {
    t->count = 2;
    // Two records for one strip: the first carries both ends, the second stays zeroed without a
    // strip.
    auto *records = MEM_calloc_array<TransDataNla>(2, "TransDataNla (NLA Editor)");
    t->mode_data = records;
    TransDataNla *tdn = &records[0];
    tdn->strip = s;
    // Both start out the same; track is the one that follows the strip to another row.
    tdn->track = tdn->old_track = tracks[size_t(track)];
    tdn->track_index = track;
    tdn->handle = 2;
    tdn->start[0] = start;
    tdn->end[0] = end;
    // Rows are 26 units high, so row 2 is a height of 52.
    tdn->start[1] = tdn->end[1] = float(row * 26);
    return tdn;
  }
};

TEST_F(TransformRecalcNla, StripDraggedIntoANeighbourIsPushedBack)
{
  // A strip that overlaps one neighbour is shifted clear with its length kept: 5 to 15 meets the
  // strip ending at 10 and becomes 10 to 20, and 34 to 44 meets the one starting at 40 and becomes
  // 30 to 40. The third row fits the gap and is taken as it is.
  struct Case {
    const char *what;
    float start, end, expect_start, expect_end;
  };
  const Case cases[] = {
      {"into the previous one", 5, 15, 10, 20},
      {"into the next one", 34, 44, 30, 40},
      {"into the gap", 12, 18, 12, 18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    strip(0, 0, 10);
    NlaStrip *moved = strip(0, 20, 30);
    strip(0, 40, 60);
    drag(moved, 0, c.start, c.end, 0);
    trans_data_recalc(t);
    EXPECT_FLOAT_EQ(moved->start, c.expect_start);
    EXPECT_FLOAT_EQ(moved->end, c.expect_end);
  }
}

TEST_F(TransformRecalcNla, StripSqueezedBetweenTwoIsCropped)
{
  strip(0, 0, 10);
  NlaStrip *moved = strip(0, 12, 22);
  strip(0, 24, 40);
  // Dragged to a length of 18 over a gap of 14, it overlaps both neighbours, and a shift either
  // way could not clear them. Each end is cut to its neighbour instead, at 10 and 24.
  drag(moved, 0, 8, 26, 0);
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(moved->start, 10.0f);
  EXPECT_FLOAT_EQ(moved->end, 24.0f);
}

TEST_F(TransformRecalcNla, StripMovedPastItsOwnEndInOneStep)
{
  NlaStrip *moved = strip(0, 10, 20);
  // The new start of 35 lies beyond the old end of 20. Judged with just one end updated, the strip
  // would run backwards, so both ends have to arrive together.
  drag(moved, 0, 35, 45, 0);
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(moved->start, 35.0f);
  EXPECT_FLOAT_EQ(moved->end, 45.0f);
}

TEST_F(TransformRecalcNla, StripChangesTracksWhileThereIsRoom)
{
  struct Case {
    const char *what;
    int from, row;
    bool block_middle;
    int expect_track, expect_index;
  };
  const Case cases[] = {
      {"two tracks down", 2, 0, false, 0, 0},
      {"two tracks up", 0, 2, false, 2, 2},
      {"stopped by a full track", 2, 0, true, 2, 2},
      {"no change", 1, 1, false, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    if (c.block_middle) {
      // This strip covers 10 to 20 in the middle track. Track 0 is free, but the way there leads
      // through track 1, so the moved strip stays in track 2.
      strip(1, 0, 100);
    }
    NlaStrip *moved = strip(c.from, 10, 20);
    TransDataNla *tdn = drag(moved, c.from, 10, 20, c.row);
    trans_data_recalc(t);
    EXPECT_EQ(tdn->track, tracks[size_t(c.expect_track)]);
    EXPECT_EQ(tdn->track_index, c.expect_index);
    // The index is -1 for a strip that is not in the list, so this checks the list itself and not
    // just the record.
    EXPECT_GE(QVI_list_index_of(&tracks[size_t(c.expect_track)]->strips, moved), 0);
  }
}

TEST_F(TransformRecalcNla, CancellingPutsTheStripBackInItsTrack)
{
  NlaStrip *moved = strip(2, 10, 20);
  NlaStrip *transition = strip(2, 20, 25, NLASTRIP_TYPE_TRANSITION);
  TransDataNla *tdn = drag(moved, 2, 10, 20, 0);
  trans_data_recalc(t);
  ASSERT_EQ(tdn->track, tracks[0]);
  /* The run is cancelled: the restore put the handles back to where the strip began. */
  t->state = TRANS_CANCEL;
  // Values other than the original 10 and 20, so the test can tell that the restored handles are
  // what gets written.
  tdn->start[0] = 12.0f;
  tdn->end[0] = 22.0f;
  trans_data_recalc(t);
  // Back in track 2 the strip is placed after the transition, hence index 1. It now covers 12 to
  // 22 and overlaps the transition at 20, and neither of them is pushed or cropped while
  // cancelling.
  EXPECT_EQ(QVI_list_index_of(&tracks[2]->strips, moved), 1);
  EXPECT_EQ(QVI_list_index_of(&tracks[0]->strips, moved), -1);
  EXPECT_FLOAT_EQ(moved->start, 12.0f);
  EXPECT_FLOAT_EQ(moved->end, 22.0f);
  EXPECT_FLOAT_EQ(transition->start, 20.0f);
}

TEST_F(TransformRecalcNla, AutoSnapToFramesAndSeconds)
{
  SpaceNla snla = {};
  ScrArea area = {};
  // The snap settings are taken from the area's first space, so this record has to head the list.
  QVI_list_push_back(&area.spacedata, &snla);
  t->area = &area;
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  struct Case {
    const char *what;
    short autosnap, flag;
    float start, end, expect_start, expect_end;
  };
  // Each end is rounded on its own, so the length can change. In frames 10.4 becomes 10 and 20.6
  // becomes 21. In seconds at 25 frames, 30 is 1.2 and goes to 25, while 40 is 1.6 and goes to 50.
  const Case cases[] = {
      {"frames", 2, 0, 10.4f, 20.6f, 10, 21},
      {"seconds", 2, 0x4, 30.0f, 40.0f, 25, 50},
      {"none", 0, 0, 10.4f, 20.6f, 10.4f, 20.6f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    snla.autosnap = c.autosnap;
    snla.flag = c.flag;
    NlaStrip *moved = strip(0, 100, 110);
    drag(moved, 0, c.start, c.end, 0);
    trans_data_recalc(t);
    EXPECT_NEAR(moved->start, c.expect_start, 1e-4f);
    EXPECT_NEAR(moved->end, c.expect_end, 1e-4f);
  }
}

/* ---- Graph editor keys ---- */

struct ChannelSource {
  // Not owned: each test destroys the curve it made.
  std::vector<FCurve *> curves;
};
// The hooks are lambdas without captures, so they find the curves through this global. It points
// to a local of the running test.
ChannelSource *g_channels = nullptr;

// Stands in for the animation editor with three hooks: one says that the data is F-curves, one
// lists a channel per curve, and one frees such a list.
void install_channel_source(ChannelSource *source)
{
  g_channels = source;
  TRANS_service_hooks.anim_context_from_editor = [](TransAnimContext *ac) {
    ac->datatype = TRANS_ANIMCONT_FCURVES;
    return 1;
  };
  TRANS_service_hooks.anim_filter_channels = [](TransAnimContext *, ListBase *list, int, void *,
                                                int) {
    for (FCurve *fcu : g_channels->curves) {
      // Channels are allocated anew on each call and just point to the curves, so freeing the list
      // leaves the curves alone.
      auto *ch = MEM_calloc_struct<TransAnimChannel>("bAnimListElem");
      ch->type = TRANS_ANIMTYPE_FCURVE;
      ch->key_data = fcu;
      QVI_list_push_back(list, ch);
    }
    return QVI_list_count(list);
  };
  TRANS_service_hooks.anim_channels_free = [](ListBase *list) { QVI_list_free_links(list); };
}

// Builds a curve with a key at each frame in the order given, handles one frame to either side and
// a value of ten times the frame: 5 gives handles at 4 and 6 and a value of 50. The caller
// destroys it.
FCurve *curve_of_keys(std::initializer_list<float> frames)
{
  auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->totvert = int(frames.size());
  fcu->bezt = MEM_calloc_array<BezTriple>(frames.size(), "BezTriple");
  int i = 0;
  for (float f : frames) {
    BezTriple *b = &fcu->bezt[i++];
    b->vec[0][0] = f - 1.0f;
    b->vec[1][0] = f;
    b->vec[2][0] = f + 1.0f;
    b->vec[1][1] = f * 10.0f;
    b->ipo = 2;
    b->h1 = b->h2 = 3;
  }
  return fcu;
}

/* A graph editor run over the keys of fcu with count elements. */
void graph_run(ChannelSource *source, FCurve *fcu, int count)
{
  TransInfo *t = g_run;
  t->spacetype = TRANS_SPACE_GRAPH;
  source->curves.push_back(fcu);
  install_channel_source(source);
  t->count = count;
  // The two arrays run in parallel: entry i of one belongs to entry i of the other. TearDown frees
  // both.
  t->elements = MEM_calloc_array<TransData>(size_t(count), "TransData (Graph Editor)");
  t->elements_2d = MEM_calloc_array<TransData2D>(size_t(count), "TransData2D (Graph Editor)");
}

TEST_F(TransformRecalc, GraphKeysDraggedPastEachOtherAreResorted)
{
  FCurve *fcu = curve_of_keys({1, 5, 9});
  ChannelSource source;
  graph_run(&source, fcu, 2);
  /* The first key, selected with its handles following, dragged from 1 to 7. */
  BezTriple *first = &fcu->bezt[0];
  first->f2 = 1;
  t->elements_2d[0].target = first->vec[1];
  t->elements_2d[0].handle1 = first->vec[0];
  t->elements_2d[0].handle2 = first->vec[2];
  /* Its right handle selected on its own as the second element. */
  first->f3 = 1;
  t->elements_2d[1].target = first->vec[2];
  first->vec[0][0] = 6.0f;
  first->vec[1][0] = 7.0f;
  first->vec[2][0] = 8.0f;
  /* The companions hold where the mode put them; the write-back copies them into the keys. */
  t->elements_2d[0].loc[0] = 7.0f;
  // The key at frame 1 was made with the value 10, so the write-back changes its time and leaves
  // its value.
  t->elements_2d[0].loc[1] = 10.0f;
  t->elements_2d[1].loc[0] = 8.0f;
  trans_data_recalc(t);
  ASSERT_EQ(fcu->totvert, 3);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 5.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 7.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 10.0f) << "the key kept its value";
  EXPECT_FLOAT_EQ(fcu->bezt[2].vec[1][0], 9.0f);
  // Sorting moves the dragged key from index 0 to 1, between 5 and 9. The element pointers lead
  // into the key array itself, so unless they are set anew they would name the key at frame 5, and
  // the next step would move that one.
  EXPECT_EQ(t->elements_2d[0].target, fcu->bezt[1].vec[1]);
  EXPECT_EQ(t->elements_2d[0].handle1, fcu->bezt[1].vec[0]);
  EXPECT_EQ(t->elements_2d[0].handle2, fcu->bezt[1].vec[2]);
  EXPECT_EQ(t->elements_2d[1].target, fcu->bezt[1].vec[2]);
  // The elements still point into the curve, but teardown frees just their arrays and does not
  // follow the pointers.
  QKE_fcurve_destroy(fcu);
}

TEST_F(TransformRecalc, GraphKeysInOrderStayWhereTheyAre)
{
  FCurve *fcu = curve_of_keys({1, 5});
  ChannelSource source;
  graph_run(&source, fcu, 1);
  fcu->bezt[0].f2 = 1;
  // Moved from 1 to 3, still before the key at 5, so no sorting is due and the target must remain
  // the same address.
  fcu->bezt[0].vec[1][0] = 3.0f;
  t->elements_2d[0].target = fcu->bezt[0].vec[1];
  t->elements_2d[0].loc[0] = 3.0f;
  t->elements_2d[0].loc[1] = 10.0f;
  trans_data_recalc(t);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 3.0f);
  EXPECT_EQ(t->elements_2d[0].target, fcu->bezt[0].vec[1]);
  QKE_fcurve_destroy(fcu);
}

// No elements, area, mode data or hooks are set up here. There is nothing to compare afterwards;
// the test passes if each editor's step returns without touching what is absent.
TEST_F(TransformRecalc, EditorStepsWithoutTheirEditorDoNothing)
{
  const char spaces[] = {TRANS_SPACE_GRAPH, TRANS_SPACE_DOPESHEET, SPACE_NLA,
                         SPACE_NODE, TRANS_SPACE_SEQUENCER, SPACE_IMAGE};
  for (char space : spaces) {
    SCOPED_TRACE(int(space));
    t->spacetype = space;
    trans_data_recalc(t);
  }
}

} // namespace
