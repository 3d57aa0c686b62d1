/*
 * Tests scenes from creation through copying and unlinking to evaluation, together with timeline
 * markers, render simplification and the walks over bases and objects. The plain tests use
 * SceneFixture directly, while three derived fixtures prepare cameras on markers, a fake dupli
 * list and a recording point cache. The fakes are installed as kernel hooks and report through
 * static members, which the fixtures reset before each test. Many tests run a table of rows
 * through one scene and therefore restore the changed fields at the start of each row.
 */
#include "QKE_scene.h"

#include "scene_fixture.h"

#include "QKE_duplilist.h"
#include "QKE_idprop.h"
#include "QKE_object_eval_hooks.h"
#include "QVI_math_matrix.h"

#include "group_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "screen_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using SceneTest = SceneFixture;

// Returns the names in list order, so one comparison checks the number, the order and the names of
// the layers.
static std::vector<std::string> render_layer_names(const Scene *scene)
{
  std::vector<std::string> names;
  for (const SceneRenderLayer *srl = static_cast<const SceneRenderLayer *>(scene->r.layers.first);
       srl; srl = srl->next) {
    names.push_back(srl->name);
  }
  return names;
}

TEST_F(SceneTest, NewSceneRendersFullHdAtQuarterSizeOverTwoHundredFiftyFrames)
{
  Scene *scene = QKE_scene_add("Scene");
  ASSERT_NE(scene, nullptr);
  // An ID name starts with a two-letter type code, here SC. Other tests skip it with name + 2.
  EXPECT_STREQ(scene->id.name, "SCScene");
  EXPECT_EQ(scene->id.us, 1);
  EXPECT_EQ(scene->r.xsch, 1920);
  EXPECT_EQ(scene->r.ysch, 1080);
  EXPECT_EQ(scene->r.size, 25);
  EXPECT_EQ(scene->r.sfra, 1);
  EXPECT_EQ(scene->r.efra, 250);
  EXPECT_EQ(scene->r.cfra, 1);
  EXPECT_EQ(scene->lay, 1);

  // Checked with ASSERT because the first layer is read through its pointer right below.
  ASSERT_EQ(render_layer_names(scene), std::vector<std::string>{"RenderLayer"});
  const SceneRenderLayer *srl = static_cast<const SceneRenderLayer *>(scene->r.layers.first);
  EXPECT_EQ(srl->lay, 0xFFFFF);
  EXPECT_EQ(srl->layflag, 0x7FFF);
  EXPECT_EQ(srl->passflag, 3);

  ASSERT_NE(scene->toolsettings, nullptr);
  const ParticleEditSettings &pset = scene->toolsettings->particle;
  EXPECT_FLOAT_EQ(pset.brush[PE_BRUSH_COMB].strength, 0.5f);
  EXPECT_FLOAT_EQ(pset.brush[PE_BRUSH_CUT].strength, 100.0f);
  EXPECT_EQ(pset.brush[PE_BRUSH_WEIGHT].size, 0) << "the weight brush stays zero";
  EXPECT_FLOAT_EQ(scene->physics_settings.gravity[2], -9.81f);
}

// Scene names are unique among the scenes, layer names only within their scene: the second scene
// still has a plain RenderLayer although the first one has its own.
TEST_F(SceneTest, SceneNamesAndRenderLayerNamesAreMadeUnique)
{
  QKE_scene_add("Scene");
  Scene *second = QKE_scene_add("Scene");
  EXPECT_STREQ(second->id.name, "SCScene.001");

  QKE_scene_add_render_layer(second);
  EXPECT_EQ(render_layer_names(second),
            (std::vector<std::string>{"RenderLayer", "RenderLayer.001"}));
}

// A scene can use another as its set, and that one can have a set in turn. Walks follow this
// chain, so a loop in it would never end.
TEST_F(SceneTest, SetCyclesAreBrokenWhenTheSceneIsMadeCurrent)
{
  Scene *own = QKE_scene_add("Own");
  // The shortest loop is a scene that is its own set.
  own->set = own;
  QKE_scene_prepare_as_current(own);
  EXPECT_EQ(own->set, nullptr);

  Scene *a = QKE_scene_add("A");
  Scene *b = QKE_scene_add("B");
  a->set = b;
  // Returns 1 when the chain ends, as with A to B. Once B points back to A it returns 0 and clears
  // the set of the scene it was given.
  EXPECT_EQ(QKE_scene_check_set_cycle(a), 1);
  EXPECT_EQ(a->set, b) << "a set chain that ends is kept";
  b->set = a;
  EXPECT_EQ(QKE_scene_check_set_cycle(a), 0);
  EXPECT_EQ(a->set, nullptr);
}

// Two markers at frames 10 and 20 carry a camera each. The third camera belongs to no marker, so a
// test can tell an untouched scene camera from a switched one.
struct MarkerCameraFixture : SceneFixture {
  Scene *scene = nullptr;
  Object *cam10 = nullptr;
  Object *cam20 = nullptr;
  Object *original = nullptr;

  void SetUp() override
  {
    SceneFixture::SetUp();
    scene = QKE_scene_add("Scene");
    cam10 = add_object("Cam10", OB_CAMERA);
    cam20 = add_object("Cam20", OB_CAMERA);
    original = add_object("Original", OB_CAMERA);
    scene->camera = original;
    add_marker(10, "ten", cam10);
    add_marker(20, "twenty", cam20);
  }

  // The scene's list owns the marker. New markers go to the end whatever their frame, so list
  // order and frame order can differ.
  TimeMarker *add_marker(int frame, const char *name, Object *camera)
  {
    TimeMarker *m = MEM_calloc_struct<TimeMarker>("test marker");
    m->frame = frame;
    // The struct is zero-filled and the last byte is left out of the copy, so the name stays
    // terminated even when it is cut off.
    std::strncpy(m->name, name, sizeof(m->name) - 1);
    m->camera = camera;
    QVI_list_push_back(&scene->markers, m);
    return m;
  }
};

// The latest marker at or before the current frame decides: frame 15 gives the camera of marker
// 10, frame 20 already that of marker 20. At frame 5 there is none, so the call returns 0 and
// leaves the camera alone.
TEST_F(MarkerCameraFixture, MarkerCameraAtOrBeforeTheFrameBecomesTheSceneCamera)
{
  struct Row {
    const char *name;
    int frame;
    int switched;
    const char *camera;
  };
  const Row rows[] = {
      {"between markers", 15, 1, "Cam10"},
      {"on the second marker", 20, 1, "Cam20"},
      {"after the last marker", 400, 1, "Cam20"},
      {"before every marker", 5, 0, "Original"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The row before may have switched the camera, and the last row would then find Cam20 instead
    // of Original.
    scene->camera = original;
    scene->r.cfra = row.frame;
    EXPECT_EQ(QKE_scene_switch_camera_by_markers(scene), row.switched);
    EXPECT_STREQ(scene->camera->id.name + 2, row.camera);
  }
}

// At frame 25 marker 20 is the nearest, but its camera is hidden from rendering, so the search
// falls back to marker 10.
TEST_F(MarkerCameraFixture, CameraExcludedFromRenderingIsSkipped)
{
  cam20->restrictflag |= OB_RESTRICT_RENDER;
  scene->r.cfra = 25;
  EXPECT_EQ(QKE_scene_camera_from_markers(scene), cam10);
}

// The second marker at frame 10 is appended behind the first, so on equal frames the one earlier
// in the list keeps its place.
TEST_F(MarkerCameraFixture, FirstOfSeveralMarkersAtOneFrameWins)
{
  Object *late = add_object("Late", OB_CAMERA);
  add_marker(10, "ten again", late);
  scene->r.cfra = 12;
  EXPECT_EQ(QKE_scene_camera_from_markers(scene), cam10);
}

// The two new markers have no camera, which does not matter for finding names. Frame 25 shows the
// difference between the calls: no marker sits exactly there, but marker 20 lies before it.
TEST_F(MarkerCameraFixture, MarkerNamesAreFoundAtAndBeforeFrames)
{
  add_marker(30, "thirty", nullptr);
  add_marker(40, "forty", nullptr);
  struct Row {
    const char *name;
    int frame;
    const char *at;
    const char *at_or_before;
  };
  const Row rows[] = {
      {"first marker", 10, "ten", "ten"},    {"inner marker from the tail", 30, "thirty", "thirty"},
      {"last marker", 40, "forty", "forty"}, {"between markers", 25, nullptr, "twenty"},
      {"before all", 1, nullptr, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const char *at = QKE_scene_marker_name_at_frame(scene, row.frame);
    const char *before = QKE_scene_marker_name_at_or_before_frame(scene, row.frame);
    // A null result is turned into an empty string first, since a std::string must not be built
    // from a null pointer.
    EXPECT_EQ(at ? std::string(at) : "", row.at ? std::string(row.at) : "");
    EXPECT_EQ(before ? std::string(before) : "",
              row.at_or_before ? std::string(row.at_or_before) : "");
  }
}

// The split frame itself belongs to the right side. With a shift of 5 at frame 10, R moves 10 to
// 15 and 20 to 25, while L moves only 9 to 14. The return value is the number of markers moved.
TEST_F(MarkerCameraFixture, MarkerShiftBySideSplitsAtTheFrame)
{
  TimeMarker *m9 = add_marker(9, "nine", nullptr);
  struct Row {
    const char *name;
    char side;
    int moved;
    int frame9, frame10, frame20;
  };
  const Row rows[] = {
      {"right side moves the frame and later", 'R', 2, 9, 15, 25},
      {"left side moves earlier frames", 'L', 1, 14, 10, 20},
      {"unknown side moves nothing", 'X', 0, 9, 10, 20},
  };
  // Marker 9 was appended last, so the list still begins with the fixture's markers 10 and 20.
  TimeMarker *m10 = static_cast<TimeMarker *>(scene->markers.first);
  TimeMarker *m20 = m10->next;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The previous row has shifted the frames, so each row starts again from 9, 10 and 20.
    m9->frame = 9;
    m10->frame = 10;
    m20->frame = 20;
    EXPECT_EQ(QKE_scene_markers_shift_side(scene, 5, 0, 10, row.side), row.moved);
    EXPECT_EQ(m9->frame, row.frame9);
    EXPECT_EQ(m10->frame, row.frame10);
    EXPECT_EQ(m20->frame, row.frame20);
  }

  m10->flag = MARKER_SELECT;
  // Here the flag filters: only marker 10 is selected, so it alone moves, from 10 to 9.
  EXPECT_EQ(QKE_scene_markers_shift(scene, -1, MARKER_SELECT), 1);
  EXPECT_EQ(m10->frame, 9);
}

// Needs no scene, because the functions read nothing but the render settings passed in.
TEST(RenderSimplify, AppliesOnlyWhenSimplifyIsOn)
{
  RenderData r = {};
  r.simplify_subsurf = 2;
  r.simplify_shadowsamples = 4;
  r.simplify_particles = 0.5f;
  r.simplify_aosss = 0.5f;
  struct Row {
    const char *name;
    int mode;
    int level, subsurf;
    int samples, shadow;
    int count, particles;
    float error, aosss;
  };
  // Levels and samples are capped by the setting: 4 becomes 2, but 1 stays 1. Particle counts are
  // multiplied and cut to whole numbers, so 3 at 0.5 gives 1.5 and then 1. The error grows
  // instead: at a setting of 0.5 it is six times the input, so 0.5 becomes 3.0.
  const Row rows[] = {
      {"off returns every input", 0, 4, 4, 8, 8, 10, 10, 1.0f, 1.0f},
      {"on lowers to the settings", R_SIMPLIFY, 4, 2, 8, 4, 10, 5, 1.0f, 6.0f},
      {"on keeps smaller inputs", R_SIMPLIFY, 1, 1, 0, 0, 3, 1, 0.5f, 3.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    r.mode = row.mode;
    EXPECT_EQ(QKE_render_simplify_subsurf_level(&r, row.level), row.subsurf);
    EXPECT_EQ(QKE_render_simplify_shadow_samples(&r, row.samples), row.shadow);
    EXPECT_EQ(QKE_render_simplify_child_particles(&r, row.count), row.particles);
    EXPECT_FLOAT_EQ(QKE_render_simplify_ao_sss_error(&r, row.error), row.aosss);
  }
}

// The chain runs from Scene over Set and Empty to Last. The scene without bases in the middle
// checks that the walk passes over it and does not stop there.
TEST_F(SceneTest, BaseWalkContinuesIntoTheSetChain)
{
  Scene *scene = QKE_scene_add("Scene");
  Scene *set = QKE_scene_add("Set");
  Scene *empty_set = QKE_scene_add("Empty");
  Scene *last_set = QKE_scene_add("Last");
  scene->set = set;
  set->set = empty_set;
  empty_set->set = last_set;
  append_base(scene, add_object("A"));
  append_base(scene, add_object("B"));
  append_base(set, add_object("C"));
  append_base(last_set, add_object("D"));

  std::vector<std::pair<std::string, Scene *>> walked;
  // The walk moves iter on to the scene that owns the returned base. It has to be kept between
  // calls along with the base, and a null base asks for the first one.
  Scene *iter = scene;
  for (Base *base = QKE_scene_next_base_with_sets(&iter, nullptr); base;
       base = QKE_scene_next_base_with_sets(&iter, base)) {
    walked.emplace_back(base->object->id.name + 2, iter);
  }
  const std::vector<std::pair<std::string, Scene *>> expected = {
      {"A", scene}, {"B", scene}, {"C", set}, {"D", last_set}};
  EXPECT_EQ(walked, expected);
}

// Selection is kept on both the base and its object, so the two flags have to change together.
TEST_F(SceneTest, SelectingABaseDeselectsTheOthersAndMakesItActive)
{
  Scene *scene = QKE_scene_add("Scene");
  Base *a = append_base(scene, add_object("A"));
  Base *b = append_base(scene, add_object("B", OB_CAMERA));
  a->flag = BA_SELECT;
  QKE_scene_select_base(scene, b);
  EXPECT_EQ(a->flag & BA_SELECT, 0);
  EXPECT_EQ(a->object->flag & BA_SELECT, 0);
  EXPECT_EQ(b->object->flag & BA_SELECT, BA_SELECT);
  EXPECT_EQ(scene->basact, b);
  EXPECT_EQ(QKE_scene_find_base(b->object, scene), b);
  // B is the only object of camera type, as add_object makes empties by default.
  EXPECT_EQ(QKE_scene_find_any_camera(scene), b->object);
}

/* The object walk with duplis: a dupli list of two instances of one object, made by a fake of
 * the animation kernel. */
struct ObjectWalkFixture : SceneFixture {
  // Must be set before a walk reaches a dupli object, because make_duplilist reads its matrix.
  static inline Object *instanced = nullptr;
  static inline int lists_made = 0;
  static inline int lists_released = 0;
  // When set, make_duplilist tries to reset the walk while that walk is still waiting for its
  // list. The answer is kept in nested_result.
  static inline Scene *nested_scene = nullptr;
  static inline int nested_result = 0;

  // Each call returns a new list on the heap, which the walk has to hand back to
  // release_duplilist.
  static ListBase *make_duplilist(Scene *, Object *)
  {
    lists_made++;
    if (nested_scene) {
      nested_result = QKE_scene_next_object(nested_scene, 0, nullptr, nullptr);
    }
    ListBase *list = MEM_calloc_struct<ListBase>("duplilist");
    for (int i = 0; i < 2; i++) {
      DupliObject *dob = MEM_calloc_struct<DupliObject>("dupliobject");
      dob->ob = instanced;
      // The matrix is copied from the object and then gets its own x position, 1 or 2, so an
      // instance can be told from the object standing at 7.
      QVI_m4_copy(dob->omat, instanced->obmat);
      dob->mat[3][0] = float(i + 1); /* distinct instance matrices */
      QVI_list_push_back(list, dob);
    }
    return list;
  }

  // The links go first, since the list header that leads to them is freed after them.
  static void release_duplilist(ListBase *list)
  {
    lists_released++;
    QVI_list_free_links(list);
    MEM_free_block(list);
  }

  void SetUp() override
  {
    SceneFixture::SetUp();
    lists_made = lists_released = 0;
    nested_scene = nullptr;
    QKE_scene_hooks.object_make_duplilist = make_duplilist;
    QKE_scene_hooks.object_release_duplilist = release_duplilist;
    // The walk keeps its state between calls, outside of any scene. This reset keeps a walk left
    // open by an earlier test from carrying over into this one.
    QKE_scene_next_object(nullptr, 0, nullptr, nullptr);
  }
};

// The phase is 1 for objects of the scene, 2 for those of its set and 3 for instances. Verts does
// not appear itself: its two instances take its place, and the walk then goes on with C in the
// set.
TEST_F(ObjectWalkFixture, DuplisInTheSetAreWalkedOnceThenTheSetContinues)
{
  Scene *scene = QKE_scene_add("Scene");
  Scene *set = QKE_scene_add("Set");
  scene->set = set;
  append_base(scene, add_object("A"));
  Base *dupli_base = append_base(set, add_object("Verts"));
  dupli_base->object->transflag = OB_DUPLIVERTS;
  append_base(set, add_object("C"));
  instanced = add_object("Instanced");
  instanced->obmat[3][0] = 7.0f;

  std::vector<std::pair<int, std::string>> walk;
  Base *base = nullptr;
  Object *ob = nullptr;
  int phase;
  // The return value is the phase, and 0 ends the walk. base and ob are carried from one call to
  // the next.
  while ((phase = QKE_scene_next_object(scene, 1, &base, &ob)) != 0) {
    walk.emplace_back(phase, ob->id.name + 2);
    // A walk that keeps returning objects would hang the test, so it is stopped at ten steps, well
    // above the four expected.
    ASSERT_LT(walk.size(), 10u) << "the walk does not end";
    if (phase == 3) {
      EXPECT_TRUE(base->flag & BA_FROMDUPLI);
      EXPECT_NE(ob->obmat[3][0], 7.0f) << "a dupli shows its instance matrix";
    }
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "A"}, {3, "Instanced"}, {3, "Instanced"}, {2, "C"}};
  EXPECT_EQ(walk, expected);
  // Both instances come from one list, made once on reaching Verts and released once after the
  // second instance.
  EXPECT_EQ(lists_made, 1);
  EXPECT_EQ(lists_released, 1);
  EXPECT_FLOAT_EQ(instanced->obmat[3][0], 7.0f) << "the object's own matrix is back";
  EXPECT_EQ(dupli_base->flag & BA_FROMDUPLI, 0);
}

// The first step reaches Verts and asks for its dupli list, and the fake then calls the reset from
// inside that step. The inner call has to return -1 and print the error, while the outer walk
// still delivers its first instance with phase 3.
TEST_F(ObjectWalkFixture, ResetDuringAWalkIsRefused)
{
  Scene *scene = QKE_scene_add("Scene");
  append_base(scene, add_object("Verts"))->object->transflag = OB_DUPLIVERTS;
  instanced = add_object("Instanced");
  nested_scene = scene;

  Base *base = nullptr;
  Object *ob = nullptr;
  // The refusal is reported on standard output, so the output is captured around the step that
  // causes it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_scene_next_object(scene, 1, &base, &ob), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: MetaBall generation called recursively, not supported\n");
  EXPECT_EQ(nested_result, -1);

  /* An abandoned walk is put back by the next reset. */
  nested_scene = nullptr;
  // The walk stopped after the first of two instances with its list still open. The reset returns
  // 0 and releases that list.
  EXPECT_EQ(QKE_scene_next_object(scene, 0, nullptr, nullptr), 0);
  EXPECT_EQ(lists_released, 1);
}

// The source has two render layers, but the copy starts with a single default one. The other
// render settings are carried over, as the width of 640 shows.
TEST_F(SceneTest, EmptyCopyKeepsRenderSettingsWithItsOwnRenderLayer)
{
  Scene *source = QKE_scene_add("Source");
  source->r.xsch = 640;
  QKE_scene_add_render_layer(source);

  Scene *copy = QKE_scene_copy(bmain(), source, SCE_COPY_EMPTY);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->id.name, "SCSource.001");
  EXPECT_EQ(copy->r.xsch, 640);
  EXPECT_EQ(render_layer_names(copy), std::vector<std::string>{"RenderLayer"});
  // Sharing layer records would let one scene's freeing pull them from under the other.
  EXPECT_NE(copy->r.layers.first, source->r.layers.first);
  EXPECT_EQ(render_layer_names(source).size(), 2u);
}

// A linked copy shares the objects but needs its own bases, markers, tool settings and codec data,
// because each scene frees these itself. Blocks that stay shared, such as objects and brushes,
// gain a user instead.
TEST_F(SceneTest, LinkedCopyOwnsItsListsAndCountsItsUsers)
{
  Scene *source = QKE_scene_add("Source");
  Object *a = add_object("A");
  Object *b = add_object("B");
  append_base(source, a);
  source->basact = append_base(source, b);
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("test marker");
  QVI_list_push_back(&source->markers, marker);

  ID *brush = add_bare_block(list(ID_BR), ID_BR, "Brush");
  Paint &paint = source->toolsettings->imapaint.paint;
  paint.brushes = MEM_calloc_array<Brush *>(1, "Brush slots");
  paint.brushes[0] = reinterpret_cast<Brush *>(brush);
  paint.brush_count = 1;

  source->r.avicodecdata = MEM_calloc_struct<AviCodecData>("avicodecdata");
  source->r.avicodecdata->lpFormat = MEM_alloc_block_zeroed(16, "avi format");
  // cbFormat gives the size of the lpFormat block in bytes, so it has to agree with the 16
  // allocated above.
  source->r.avicodecdata->cbFormat = 16;
  IDPropertyTemplate val = {};
  source->r.ffcodecdata.properties = IDP_create(IDP_GROUP, val, "ffmpeg");

  // Taken after the source's base has added its user, so the copy should raise it by exactly one.
  const short users_a = a->id.us;
  Scene *copy = QKE_scene_copy(bmain(), source, SCE_COPY_LINK_OB);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(base_names(copy), (std::vector<std::string>{"A", "B"}));
  EXPECT_NE(copy->base.first, source->base.first);
  EXPECT_EQ(a->id.us, users_a + 1);
  ASSERT_NE(copy->basact, nullptr);
  EXPECT_NE(copy->basact, source->basact);
  // The active base has to be the copy's own base for B. Keeping the source's pointer would tie
  // the copy to a base it does not own.
  EXPECT_EQ(copy->basact->object, b);
  EXPECT_NE(copy->markers.first, source->markers.first);
  EXPECT_NE(copy->toolsettings, source->toolsettings);
  EXPECT_NE(copy->toolsettings->imapaint.paint.brushes, paint.brushes);
  // The brush slots of the source and of the copy each count as one user.
  EXPECT_EQ(brush->us, 2);
  EXPECT_NE(copy->r.avicodecdata, source->r.avicodecdata);
  EXPECT_NE(copy->r.avicodecdata->lpFormat, source->r.avicodecdata->lpFormat);
  EXPECT_NE(copy->r.ffcodecdata.properties, source->r.ffcodecdata.properties);
  EXPECT_EQ(copy->theDag, nullptr);

  QKE_id_free_from_list(list(ID_SC), &copy->id);
  EXPECT_EQ(a->id.us, users_a) << "freeing the copy drops its users of the objects";
}

TEST_F(SceneTest, FullCopyGetsItsOwnWorldAndLeavesTheSourcesUsers)
{
  Scene *source = QKE_scene_add("Source");
  ID *world = add_bare_block(list(ID_WO), ID_WO, "World");
  source->world = reinterpret_cast<World *>(world);
  // Replaces the world copy with a fake that makes a bare block. The lambda captures nothing, so
  // it takes the main database from QKE_globals and not from the fixture.
  QKE_idtype_ops(ID_WO)->copy = [](ID *id) {
    ID *copy = add_bare_block(QKE_main_list_of_idcode(QKE_globals.main, ID_WO), ID_WO, "Copy");
    // Records the copy on the source block, so that later code can find it from the old pointer.
    id->newid = copy;
    return copy;
  };

  Scene *linked = QKE_scene_copy(bmain(), source, SCE_COPY_LINK_OB);
  EXPECT_EQ(linked->world, source->world);
  EXPECT_EQ(world->us, 2) << "a linked copy shares the world";

  Scene *full = QKE_scene_copy(bmain(), source, SCE_COPY_FULL);
  ASSERT_NE(full->world, nullptr);
  EXPECT_NE(full->world, source->world);
  // The two users are the source and the linked scene. If the full copy took one while it was made
  // and did not give it back, the count would be 3.
  EXPECT_EQ(world->us, 2) << "the full copy holds no user of the source's world";
  EXPECT_EQ(reinterpret_cast<ID *>(full->world)->us, 1);
}

// Two kinds of pointers lead to a scene here and are treated differently: a set is optional and
// becomes null, while a screen is moved to the replacement.
TEST_F(SceneTest, UnlinkClearsSetsAndRepointsScreens)
{
  Scene *doomed = QKE_scene_add("Doomed");
  Scene *user = QKE_scene_add("User");
  Scene *replacement = QKE_scene_add("Replacement");
  user->set = doomed;
  bScreen *screen =
      reinterpret_cast<bScreen *>(QKE_id_create_in_list(list(ID_SR), ID_SR, "Screen"));
  ASSERT_NE(screen, nullptr);
  screen->scene = doomed;

  QKE_scene_unlink(bmain(), doomed, replacement);
  EXPECT_EQ(user->set, nullptr);
  EXPECT_EQ(screen->scene, replacement);
  // Doomed is gone from the main list, and the list is sorted by name, so Replacement comes before
  // User although it was added later.
  EXPECT_EQ(list_names(list(ID_SC)), (std::vector<std::string>{"Replacement", "User"}));
}

/* The scene update runs the real object update; the point caches it walks (a physics call)
 * record which object was updated, for which scene and at which frame. */
struct SceneUpdateFixture : SceneFixture {
  // Names and frame are stored as values, so a record still shows the state at the time of the
  // call after the scenes have changed.
  struct Call {
    std::string scene;
    std::string object;
    int frame; /* the evaluation scene's frame at the time of the call */
    bool operator==(const Call &) const = default;
    // GoogleTest finds this function by itself and prints a failed comparison in the form
    // Set/Cached@12.
    friend void PrintTo(const Call &call, std::ostream *os)
    {
      *os << call.scene << "/" << call.object << "@" << call.frame;
    }
  };
  // Static, because point_caches is installed as a plain function and has no fixture to write to.
  static inline std::vector<Call> calls;
  static inline int quick_cache_runs = 0;

  /* "Cached" holds a quick cache that is not valid yet. */
  static void point_caches(Object *ob, Scene *scene, int, QKE_PointCacheFn fn, void *user)
  {
    calls.push_back({scene->id.name + 2, ob->id.name + 2, scene->r.cfra});
    if (std::strcmp(ob->id.name + 2, "Cached") == 0) {
      fn(user, PTCACHE_QUICK_CACHE, 1);
    }
  }
  static void quick_cache_all(Scene *) { quick_cache_runs++; }

  // SceneFixture saves the scene, graph and object hooks but not these, so this fixture puts them
  // back on its own.
  QKE_ObjectEvalHooks saved_eval_hooks = {};
  Scene *scene = nullptr;
  Scene *set = nullptr;
  Object *own = nullptr;
  Object *cached = nullptr;

  void SetUp() override
  {
    SceneFixture::SetUp();
    saved_eval_hooks = QKE_object_eval_hooks;
    calls.clear();
    quick_cache_runs = 0;
    QKE_object_eval_hooks.ptcache_foreach = point_caches;
    QKE_scene_hooks.ptcache_quick_cache_all = quick_cache_all;
    scene = QKE_scene_add("Scene");
    set = QKE_scene_add("Set");
    scene->set = set;
    // The two scenes stand at different frames, so a record shows whether an object in the set was
    // updated at 12 or at the set's own 3.
    scene->r.cfra = 12;
    set->r.cfra = 3;
    own = add_object("Own");
    cached = add_object("Cached");
    const float own_loc[3] = {1, 2, 3}, cached_loc[3] = {-4, 5, 0};
    for (auto [ob, loc] : {std::pair{own, own_loc}, std::pair{cached, cached_loc}}) {
      std::memcpy(ob->loc, loc, sizeof(ob->loc));
      ob->size[0] = ob->size[1] = ob->size[2] = 1.0f;
      // Only tagged objects are updated, so without this tag no call would be recorded.
      ob->recalc = OB_RECALC_OB;
    }
    // One object sits in the scene and the other in its set, so an update has to follow the set
    // chain to reach both.
    append_base(scene, own);
    append_base(set, cached);
  }
  void TearDown() override
  {
    // Undone in the reverse order of SetUp, before the base fixture takes the rest down.
    QKE_object_eval_hooks = saved_eval_hooks;
    SceneFixture::TearDown();
  }

  /* Each object was updated once: placed at its location, its tags cleared. */
  void expect_objects_updated()
  {
    for (const Object *ob : {own, cached}) {
      SCOPED_TRACE(ob->id.name + 2);
      EXPECT_EQ(ob->recalc & OB_RECALC_ALL, 0);
      for (int i = 0; i < 3; i++) {
        // Row 3 of the matrix holds the position. The objects have no parent, so it must equal
        // loc.
        EXPECT_FLOAT_EQ(ob->obmat[3][i], ob->loc[i]);
      }
    }
  }
};

// The set goes first, so that the scene's objects can build on it. Its objects are updated with
// the set as their scene, but at frame 12, which the set takes on only for the update.
TEST_F(SceneUpdateFixture, FrameUpdateRunsSetsFirstAtTheScenesFrame)
{
  QKE_scene_evaluate_frame(scene, 1);
  const std::vector<Call> expected = {{"Set", "Cached", 12}, {"Scene", "Own", 12}};
  EXPECT_EQ(calls, expected);
  expect_objects_updated();
  EXPECT_EQ(set->r.cfra, 3) << "the set's own frame is restored";
  EXPECT_NE(scene->theDag, nullptr);
  EXPECT_NE(set->theDag, nullptr);

  calls.clear();
  // The first run cleared the tags, and evaluating the same frame again must not set them anew.
  QKE_scene_evaluate_frame(scene, 1);
  EXPECT_TRUE(calls.empty()) << "objects without tags are left alone";
}

// Unlike the frame update, this one passes the top scene for objects of the set too, so Cached is
// recorded under Scene. The set's object still comes first.
TEST_F(SceneUpdateFixture, TaggedUpdatePassesTheSceneAndRunsTheQuickCache)
{
  QKE_scene_update_tagged(scene);
  const std::vector<Call> expected = {{"Scene", "Cached", 12}, {"Scene", "Own", 12}};
  EXPECT_EQ(calls, expected);
  expect_objects_updated();
  // Matches the 1 that point_caches hands over for Cached. That unfinished quick cache is also
  // what makes the cache run happen, once for the whole update.
  EXPECT_EQ(scene->physics_settings.quick_cache_step, 1);
  EXPECT_EQ(quick_cache_runs, 1);
}

// Preparing a scene copies layers and flags from the bases to their objects and works out the
// group marks anew from the group lists.
TEST_F(SceneTest, PreparedSceneGivesObjectsTheLayersAndGroupMarksOfTheirBases)
{
  Scene *scene = QKE_scene_add("Scene");
  Object *member = add_object("Member");
  Object *loose = add_object("Loose");
  member->flag = BA_SELECT;
  Base *member_base = append_base(scene, member);
  Base *loose_base = append_base(scene, loose);
  // The object was put on layer 1 by add_object, so the 4 found on it later can only come from its
  // base.
  member_base->lay = 4;
  // No group lists this object, so its group mark is out of date and has to go, while the
  // selection stays.
  loose_base->flag = BA_SELECT | BA_FROMGROUP;

  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Group"));
  GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
  go->ob = member;
  QVI_list_push_back(&group->gobject, go);

  QKE_scene_prepare_as_current(scene);
  EXPECT_EQ(member->lay, 4);
  EXPECT_EQ(member_base->flag & BA_FROMGROUP, BA_FROMGROUP);
  EXPECT_EQ(member->flag & OB_FROMGROUP, OB_FROMGROUP);
  EXPECT_EQ(loose_base->flag & BA_FROMGROUP, 0) << "the mark follows the group lists";
  EXPECT_EQ(loose->flag, BA_SELECT) << "the object takes its base's flag";
  EXPECT_FLOAT_EQ(member->ctime, -1234567.0f);
  EXPECT_NE(scene->theDag, nullptr);

  // The group object was allocated by the test, which frees it here and leaves the list empty.
  QVI_list_free_links(&group->gobject);
}
