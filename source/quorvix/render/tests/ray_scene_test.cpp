/* The session's ray tree from a hand-made render database: which faces enter, instance trees,
 * the largest ray distance, progress texts and cancellation. */
#include "convert_fixture.h"

#include "RE_raytrace.h"
#include "ray_scene.h"

#include <string>

namespace
{

// Builds ray trees with ray_scene_build from small rows of triangles and checks them by casting
// rays straight down and by reading the session's pointers. SetUp points the session's stats and
// break callbacks at the fixture, so a build leaves its progress texts in texts and asks on_break
// whether to stop. The tests add objects and instances first, then build, then cast. A tree must
// be freed before the same session is built again, and TearDown frees the last one before the base
// fixture goes.
struct RaySceneTest : ConvertFixture {
  Material solid, wire, volume, untraced;
  std::vector<std::string> texts;
  int breaks_after = -1; /* break once this many polls have passed; -1 never */
  int polls = 0;

  static void on_stats(void *handle, RenderStatsInfo *stats)
  {
    // The handle is the fixture that SetUp stored in stats_handle; a null info_text is kept as an
    // empty string, since std::string can't be made from null.
    static_cast<RaySceneTest *>(handle)->texts.push_back(stats->info_text ? stats->info_text : "");
  }
  static int on_break(void *handle)
  {
    RaySceneTest *t = static_cast<RaySceneTest *>(handle);
    // Polls are counted only while breaking is on. With breaks_after = 2 the first two polls
    // answer 0 and the third and later ones 1; with 0 the very first poll breaks.
    return t->breaks_after >= 0 && t->polls++ >= t->breaks_after;
  }

  void SetUp() override
  {
    ConvertFixture::SetUp();
    for (Material *ma : {&solid, &wire, &volume, &untraced}) {
      std::memset(static_cast<void *>(ma), 0, sizeof(*ma));
      ma->mode = MA_TRACEBLE;
    }
    wire.material_type = MA_TYPE_WIRE;
    volume.material_type = MA_TYPE_VOLUME;
    // With the traceable flag off, a volume face that still enters the tree can only have done so
    // because of its material type.
    volume.mode = 0;
    untraced.mode = 0;
    re->on_stats = on_stats;
    re->stats_handle = this;
    re->test_break = on_break;
    re->test_break_handle = this;
    re->settings.raytrace_structure = 0;
    re->settings.raytrace_options = 0;
    re->settings.ocres = 64;
  }

  void TearDown() override
  {
    ray_scene_free(re);
    ConvertFixture::TearDown();
  }

  /* An object of count unit triangles side by side along x at z = -5. */
  ObjectRen *object(int count, Material *ma, Object *ob = nullptr)
  {
    ObjectRen *obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
    for (int i = 0; i < count; i++) {
      RenderVertex *v[3];
      const float co[3][3] = {{float(i), 0, -5}, {float(i) + 1, 0, -5}, {float(i), 1, -5}};
      for (int k = 0; k < 3; k++) {
        // The old count is the new vertex's index, so no triangle shares vertices with its
        // neighbour. Triangle i has its corners at x = i, i + 1 and i.
        v[k] = findOrAddVert(obr, obr->totvert++);
        QVI_v3_copy(v[k]->co, co[k]);
      }
      RenderFace *f = findOrAddVlak(obr, obr->totface++);
      f->v1 = v[0];
      f->v2 = v[1];
      f->v3 = v[2];
      f->mat = ma;
    }
    return obr;
  }

  ObjectInstanceRen *instance(ObjectRen *obr, float dx = 0.0f)
  {
    float mat[4][4];
    QVI_m4_identity(mat);
    mat[3][0] = dx;
    // A shift of zero passes no matrix at all, so the default gives an untransformed instance; any
    // other dx is a translation in the matrix's last row.
    return rdb_new_instance(re, obr, obr->object, nullptr, 0, 0, dx != 0.0f ? mat : nullptr, 1);
  }

  // Casts from z = 0 along -z, so the row at z = -5 is met at distance 5. A point such as (3.2,
  // 0.2) lies inside triangle 3, because 0.2 + 0.2 < 1. On a miss r_dist normally still holds the
  // 100 it started with.
  int cast_down(float x, float y, float *r_dist = nullptr, ObjectInstanceRen **r_obi = nullptr)
  {
    RayQuery q{};
    q.start[0] = x;
    q.start[1] = y;
    q.dir[2] = -1.0f;
    q.dist = 100.0f;
    q.mode = RE_RAY_TRACE;
    q.layer_mask = -1;
    const int hit = RE_rayaccel_cast(re->ray_tree, &q);
    if (r_dist) {
      *r_dist = q.dist;
    }
    if (r_obi) {
      *r_obi = q.hit_instance;
    }
    return hit;
  }

  bool said(const char *text) const
  {
    // Compares whole texts, not parts of them, and finds a text from any build since texts was
    // last cleared.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(RaySceneTest, OnlyWireMaterialsGiveTheEmptyTree)
{
  instance(object(3, &wire));
  ray_scene_build(re);
  EXPECT_EQ(re->ray_tree, RE_rayaccel_empty());
  EXPECT_EQ(re->ray_faces, nullptr);
  // The value is sqrt(3) * 2e30, the diagonal of a cube with sides of 2e30: with no face entered,
  // the distance reflects no real geometry.
  EXPECT_NEAR(re->ray_max_dist, 3.4641016e30f, 1e24f);
  EXPECT_TRUE(said("Raytree.. preparing"));
  EXPECT_FALSE(said("Raytree.. building"));
  EXPECT_TRUE(said("Raytree finished"));
  EXPECT_EQ(cast_down(0.2f, 0.2f), 0);
}

TEST_F(RaySceneTest, EligibleFaces)
{
  Object excluded{};
  instance(object(1, &solid));                  /* x in [0, 1] */
  instance(object(1, &volume), 2.0f);           /* volumes always enter */
  instance(object(1, &untraced), 4.0f);         /* not traceable */
  // The material here is traceable, so only the match with exclude_object can keep this face out.
  instance(object(1, &solid, &excluded), 6.0f); /* the excluded object */
  re->exclude_object = &excluded;
  ray_scene_build(re);
  EXPECT_TRUE(said("Raytree.. building"));
  EXPECT_EQ(cast_down(0.2f, 0.2f), 1);
  EXPECT_EQ(cast_down(2.2f, 0.2f), 1);
  EXPECT_EQ(cast_down(4.2f, 0.2f), 0);
  EXPECT_EQ(cast_down(6.2f, 0.2f), 0);
  /* The box spans x 0..3 (the transformed volume face), y 0..1, z -5. */
  EXPECT_NEAR(re->ray_max_dist, std::sqrt(10.0f), 1e-5f);

  ray_scene_free(re);
  texts.clear();
  // When baking, the untraceable face at x = 4 enters as well, but the excluded object at x = 6
  // stays out.
  re->flags |= R_BAKE_TRACE;
  ray_scene_build(re);
  EXPECT_EQ(cast_down(4.2f, 0.2f), 1);
  EXPECT_EQ(cast_down(6.2f, 0.2f), 0);
}

TEST_F(RaySceneTest, FourFacesEnterFaceByFaceFiveAsAnInstance)
{
  re->settings.raytrace_options = 2;
  for (int options : {0, 1}) {
    SCOPED_TRACE(options ? "face primitives" : "trace faces");
    // Bit 2 asks for instance trees; bit 1 chooses whether faces are stored in ray_primitives or
    // in ray_faces. The limit of four faces must hold for both.
    re->settings.raytrace_options = 2 | options;
    ObjectRen *four = object(4, &solid);
    ObjectRen *five = object(5, &solid);
    ObjectInstanceRen *obi4 = instance(four, 100.0f);
    ObjectInstanceRen *obi5 = instance(five, 200.0f);
    ray_scene_build(re);
    EXPECT_EQ(four->ray_tree, nullptr);
    EXPECT_EQ(obi4->ray_tree, nullptr);
    // Without a tree of its own, the object's faces enter already moved by the instance matrix.
    // The five-face object keeps its faces in place and leaves the transform to its instance.
    EXPECT_EQ(obi4->primitives_transformed, 1);
    ASSERT_NE(five->ray_tree, nullptr);
    EXPECT_NE(obi5->ray_tree, nullptr);
    EXPECT_EQ(obi5->primitives_transformed, 0);
    EXPECT_EQ(five->ray_instance, obi5);
    EXPECT_EQ(options ? re->ray_primitives != nullptr : re->ray_faces != nullptr, true);

    ObjectInstanceRen *hit_obi = nullptr;
    float dist = 0;
    // 103.2 is 100 + 3.2, the last of the four triangles; 204.2 below is 200 + 4.2, the last of
    // the five.
    EXPECT_EQ(cast_down(103.2f, 0.2f, &dist, &hit_obi), 1);
    EXPECT_EQ(hit_obi, obi4);
    EXPECT_NEAR(dist, 5.0f, 1e-5f);
    EXPECT_EQ(cast_down(204.2f, 0.2f, &dist, &hit_obi), 1);
    EXPECT_EQ(hit_obi, obi5);
    EXPECT_EQ(cast_down(3.2f, 0.2f), 0); /* the untransformed place holds nothing */

    ray_scene_free(re);
    EXPECT_EQ(re->ray_tree, nullptr);
    EXPECT_EQ(five->ray_tree, nullptr);
    EXPECT_EQ(obi5->ray_tree, nullptr);
    // Empties the database so that the second round builds from its own two objects only.
    render_db_free(re);
  }
}

TEST_F(RaySceneTest, TwoInstancesShareOneObjectTree)
{
  re->settings.raytrace_options = 2;
  ObjectRen *obr = object(6, &solid);
  ObjectInstanceRen *a = instance(obr, 10.0f);
  ObjectInstanceRen *b = instance(obr, 20.0f);
  ray_scene_build(re);
  ASSERT_NE(obr->ray_tree, nullptr);
  // The object's tree is made once and remembers the first instance; each instance then gets a
  // separate wrapper around it.
  EXPECT_EQ(obr->ray_instance, a);
  ASSERT_NE(a->ray_tree, nullptr);
  ASSERT_NE(b->ray_tree, nullptr);
  EXPECT_NE(a->ray_tree, b->ray_tree);
  EXPECT_EQ(ray_object_tree_get(re, a), a->ray_tree);
  ObjectInstanceRen *hit_obi = nullptr;
  EXPECT_EQ(cast_down(10.2f, 0.2f, nullptr, &hit_obi), 1);
  EXPECT_EQ(hit_obi, a);
  // The rows cover x 10..16 and 20..26 without overlap, so 25.2 can only be the sixth triangle of
  // b.
  EXPECT_EQ(cast_down(25.2f, 0.2f, nullptr, &hit_obi), 1);
  EXPECT_EQ(hit_obi, b);
}

TEST_F(RaySceneTest, OctreeClearsTheInstanceOptions)
{
  re->settings.raytrace_structure = 1;
  // Both option bits are set on purpose: the build must clear them in the settings themselves, and
  // the faces then go to ray_faces with no object or instance trees.
  re->settings.raytrace_options = 3;
  ObjectRen *obr = object(6, &solid);
  ObjectInstanceRen *obi = instance(obr, 10.0f);
  testing::internal::CaptureStdout();
  ray_scene_build(re);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(re->settings.raytrace_options, 0);
  EXPECT_NE(re->ray_faces, nullptr);
  EXPECT_EQ(re->ray_primitives, nullptr);
  EXPECT_EQ(obi->ray_tree, nullptr);
  EXPECT_EQ(obr->ray_tree, nullptr);
  EXPECT_EQ(cast_down(12.2f, 0.2f), 1);
}

TEST_F(RaySceneTest, StructureKinds)
{
  object(1, &solid);
  for (int kind : {0, 2, 3, 4, 5, 9}) {
    SCOPED_TRACE(kind);
    testing::internal::CaptureStdout();
    RayAccelObject *tree = ray_accel_new(re, kind, 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The warning must open the output, and only for kinds 4 and 5. With nothing printed, find
    // gives npos, which is not 0.
    EXPECT_EQ(printed.find("Warning: Using VBVH (SSE was disabled at compile time)") == 0,
              kind == 4 || kind == 5);
    // The returned pointer may carry a tag in its low bits, so the record is read through its
    // untagged address.
    RayAccelObject *record = RE_rayaccel_address<RayAccelObject>(tree);
    EXPECT_EQ(record->control.data, re);
    EXPECT_NE(record->control.test_break, nullptr);
    RE_rayaccel_release(tree);
  }
}

TEST_F(RaySceneTest, CancelFreesEverything)
{
  re->settings.raytrace_options = 2;
  // Three faces enter one by one while each object of eight gets its own tree, so the breaks can
  // fall in different stages of the build.
  instance(object(3, &solid));
  instance(object(8, &solid), 5.0f);
  instance(object(8, &solid), 15.0f);
  /* Break at each poll in turn: during the fill, inside an object tree, inside the builder. */
  for (int after = 0; after < 12; after++) {
    SCOPED_TRACE(after);
    texts.clear();
    polls = 0;
    breaks_after = after;
    ray_scene_build(re);
    // The build got through with fewer polls than allowed, so larger values would only repeat it.
    if (said("Raytree finished")) {
      break;
    }
    EXPECT_TRUE(said("Raytree building canceled"));
    // A cancelled build has to clean up by itself: the next round builds again without a call to
    // ray_scene_free.
    EXPECT_EQ(re->ray_tree, nullptr);
    EXPECT_EQ(re->ray_faces, nullptr);
    for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
         obi = obi->next)
    {
      EXPECT_EQ(obi->ray_tree, nullptr);
      EXPECT_EQ(obi->object_ren->ray_tree, nullptr);
    }
  }
  breaks_after = -1;
}

}  // namespace
