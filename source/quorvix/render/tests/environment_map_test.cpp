/* Environment maps: mosaic image files, face sizes, the cube lookup, face cameras, turning the
 * shared database and the inter-reflection passes of real face renders. */
#include "convert_fixture.h"

#include "environment_map.h"

#include "RE_pipeline.h"
#include "RE_texture.h"
#include "render_lamp.h"
#include "shadow_buffer.h"

#include "IMB_imbuf.h"
#include "QKE_image.h"
#include "QKE_texture.h"
#include "QVI_math_rotation.h"
#include "image_types.h"
#include "texture_types.h"

#include <functional>
#include <thread>
#include <string>

namespace {

// Test bed for environment maps: a probe object, a texture with a map, and session callbacks that
// lead back to this object. Through them a test counts display clears, asks for a stop and runs
// its own code in the middle of a render.
struct EnvMapTest : ConvertFixture {
  Object *probe = nullptr;
  Tex *tex = nullptr;
  EnvMap *env = nullptr;
  // Counted apart, so a test can tell clears made for single faces from those of the session's own
  // result.
  int face_clears = 0, result_clears = 0;
  bool stop = false;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    probe = add_object(OB_EMPTY, "Probe");
    tex = QKE_texture_add("Env");
    tex->type = TEX_ENVMAP;
    tex->imaflag = 0;
    tex->extend = TEX_CLIP;
    tex->texfilter = TXF_BOX;
    // A texture that already brings its own map keeps it, as overwriting the pointer would leak
    // that map.
    env = tex->env ? tex->env : (tex->env = QKE_envmap_create());
    env->object = probe;
    QVI_m3_identity(env->obimat);

    // The session stores plain function pointers, so the handle is what carries this object to the
    // static callbacks.
    re->on_display_clear = count_clear;
    re->display_clear_handle = this;
    re->test_break = test_break;
    re->test_break_handle = this;
  }

  static void count_clear(void *handle, RenderResult *rr)
  {
    EnvMapTest *t = static_cast<EnvMapTest *>(handle);
    (rr == t->re->result ? t->result_clears : t->face_clears)++;
  }
  // Polled by the renderer while it works. The hook runs before the answer is given, so it sees
  // the database as it stands during a face render.
  static int test_break(void *handle)
  {
    EnvMapTest *t = static_cast<EnvMapTest *>(handle);
    if (t->on_break) {
      t->on_break();
    }
    return t->stop;
  }
  std::function<void()> on_break;

  /* Six size x size faces, face f of red f / 10, with face 0's middle pixel red 1. */
  void faces_fill(int size)
  {
    for (int f = 0; f < 6; f++) {
      ImBuf *ibuf = IMB_imbuf_create(size, size, 24, IMBUF_FLOAT_PIXELS);
      // Each pixel is four floats. At size 5 the middle pixel is row 2, column 2, so its red lies
      // at 4 * (2 * 5 + 2) = 48.
      for (int i = 0; i < size * size; i++) {
        float *p = ibuf->float_pixels + 4 * i;
        p[0] = float(f) / 10.0f;
        p[1] = p[2] = 0.0f;
        p[3] = 1.0f;
      }
      env->cube[f] = ibuf;
    }
    env->cube[0]->float_pixels[4 * ((size / 2) * size + size / 2)] = 1.0f;
    // Marks the faces as made without oversampling. A lookup made while this is 0 finds no map.
    env->ok = 1;
  }

  TextureSampleResult lookup(const float dir[3], const float *dx = nullptr,
                             const float *dy = nullptr, int *flags = nullptr)
  {
    TextureSampleResult res = {};
    // Passing dx also switches the footprint argument on, so dx and dy must be given together.
    const int got = environment_map_lookup(tex, dir, dx, dy, dx != nullptr, &res);
    if (flags) {
      *flags = got;
    }
    return res;
  }
};

TEST_F(EnvMapTest, ImageFileMosaicBecomesFacesOrIsRefused)
{
  struct Case {
    int width, height;
    int face_size; /* 0: refused */
    bool cube;
  };
  // A cube needs a third of the width to equal half of the height: 600 / 3 = 400 / 2 = 200. A
  // square image is taken whole as a plane map. With 600 x 300 the two are 200 and 150, so no face
  // size fits.
  const Case cases[] = {{600, 400, 200, true}, {512, 512, 512, false}, {600, 300, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const float black[4] = {0, 0, 0, 1};
    Image *ima = QKE_image_add_generated("Mosaic", c.width, c.height, 1, 0, black);
    ASSERT_NE(ima, nullptr);
    ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
    ASSERT_NE(ibuf, nullptr);
    /* Red tells the 3 x 2 block a pixel lies in. */
    for (int y = 0; y < c.height; y++) {
      for (int x = 0; x < c.width; x++) {
        // For pixel (450, 250) of the cube image this is 450 / 200 + 3 * (250 / 200) = 2 + 3 = 5,
        // giving red 0.5.
        const int block = c.cube ? (x / c.face_size) + 3 * (y / c.face_size) : 0;
        ibuf->float_pixels[4 * (size_t(y) * c.width + x)] = float(block) / 10.0f;
      }
    }
    tex->ima = ima;
    env->stype = ENV_LOAD;
    env->type = c.cube ? 0 : 1;
    // The cases share one map, so the faces of the case before have to go, or the lookup would
    // have no reason to split the new image.
    QKE_envmap_free_images(env);

    testing::internal::CaptureStdout();
    int flags = 0;
    // Face 0 of a cube looks down -z, while a plane map reads face 1, which looks down +z.
    const float ahead[3] = {0.0f, 0.0f, c.cube ? -1.0f : 1.0f};
    const TextureSampleResult res = lookup(ahead, nullptr, nullptr, &flags);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.face_size == 0) {
      EXPECT_EQ(out, "Incorrect envmap size\n");
      EXPECT_EQ(flags, 0);
      EXPECT_EQ(res.intensity, 0.0f);
      EXPECT_EQ(env->ok, 0);
      // The refusal also marks the image itself as unusable, not just the map.
      EXPECT_EQ(ima->ok, 0);
      EXPECT_EQ(env->cube[1], nullptr);
      continue;
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(flags, TEX_SAMPLE_COLOUR);
    // Split faces get state 2, the same as a map rendered with oversampling, where a map rendered
    // without it gets 1.
    EXPECT_EQ(env->ok, 2);
    for (int f = 0; f < 6; f++) {
      // A plane map fills slot 1 alone and leaves the other five null.
      const bool present = c.cube || f == 1;
      ASSERT_EQ(env->cube[f] != nullptr, present) << f;
      if (present) {
        EXPECT_EQ(env->cube[f]->width, c.face_size);
        EXPECT_EQ(env->cube[f]->height, c.face_size);
        // Block and face numbers agree, so the first pixel of face f must carry the red of block
        // f.
        EXPECT_FLOAT_EQ(env->cube[f]->float_pixels[0], c.cube ? float(f) / 10.0f : 0.0f);
      }
    }
  }
}

TEST_F(EnvMapTest, ImageFileIsSplitOnceWhenThreadsLookAtOnce)
{
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  tex->ima = QKE_image_add_generated("Mosaic", 60, 40, 1, 0, grey);
  // The image buffer is made before any thread starts, which leaves the splitting into faces as
  // the work they compete for.
  ASSERT_NE(QKE_image_get_buffer(tex->ima, nullptr), nullptr);
  env->stype = ENV_LOAD;
  std::vector<float> red(15, 0.0f);
  std::vector<std::thread> pool;
  for (size_t t = 0; t < red.size(); t++) {
    // The index is captured by value because the loop changes it while threads run. The rest may
    // be captured by reference, since the joins below come before those locals end.
    pool.emplace_back([&, t] {
      const float ahead[3] = {0.0f, 0.0f, -1.0f};
      TextureSampleResult res = {};
      environment_map_lookup(tex, ahead, nullptr, nullptr, 0, &res);
      // Each thread writes its own element and the vector is not resized meanwhile, so the results
      // need no lock.
      red[t] = res.red;
    });
  }
  for (std::thread &t : pool) {
    t.join();
  }
  for (float r : red) {
    EXPECT_FLOAT_EQ(r, 0.5f);
  }
  // 60 / 3 = 40 / 2 = 20.
  EXPECT_EQ(env->cube[0]->width, 20);
}

TEST_F(EnvMapTest, FaceSizeScalesAndRoundsDownToFour)
{
  const struct {
    short cuberes;
    // The face is cuberes * size / 100, cut down to a multiple of four: 602 at 50 percent is 301,
    // hence 300, and 603 at full size becomes 600. A size of 3 falls below the first multiple and
    // gives 0.
    int size, face;
  } cases[] = {{602, 50, 300}, {600, 100, 600}, {603, 100, 600}, {3, 100, 0}};
  for (const auto &c : cases) {
    env->cuberes = c.cuberes;
    EXPECT_EQ(environment_map_face_size(env, c.size), c.face) << c.cuberes << " " << c.size;
  }
}

TEST_F(EnvMapTest, DirectionsPickTheirFace)
{
  // The largest component picks the face, and the other two, divided by it, map from -1..1 to
  // 0..1. On face 0 an x of 0.5 gives s = 0.5 + 0.5 * 0.5 = 0.75. On face 5 y runs against s: {1,
  // 0.5, 0.25} gives s = 0.5 - 0.25 = 0.25 and t = 0.5 + 0.125 = 0.625.
  const struct {
    float v[3];
    int face;
    float s, t;
  } cases[] = {
      {{0, 0, -1}, 0, 0.5f, 0.5f},     {{0.5f, 0, -1}, 0, 0.75f, 0.5f},
      {{0, 0, 1}, 1, 0.5f, 0.5f},      {{0, 1, 0}, 2, 0.5f, 0.5f},
      {{-1, 0, 0}, 3, 0.5f, 0.5f},     {{0, -1, 0}, 4, 0.5f, 0.5f},
      {{1, 0, 0}, 5, 0.5f, 0.5f},      {{1, 0.5f, 0.25f}, 5, 0.25f, 0.625f},
  };
  for (const auto &c : cases) {
    // Starting outside 0..1 makes an output that was left unwritten fail the checks.
    float s = -1, t = -1;
    EXPECT_EQ(environment_map_face(env, c.v, &s, &t), c.face) << c.v[0] << c.v[1] << c.v[2];
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(t, c.t);
  }

  // An odd size puts s = t = 0.5 inside the middle pixel: 0.5 * 5 = 2.5 lies in pixel 2.
  faces_fill(5);
  const float ahead[3] = {0, 0, -1};
  EXPECT_FLOAT_EQ(lookup(ahead).red, 1.0f); /* face 0's middle pixel */
  const float right[3] = {1, 0, 0};
  EXPECT_FLOAT_EQ(lookup(right).red, 0.5f);

  /* A plane map reads face 1 scaled by viewscale. */
  env->type = 1;
  // The projected x of 1 is halved, so s = 0.5 + 0.5 * 0.5 = 0.75. Without the scale it would be
  // 1, the very edge of the face.
  env->viewscale = 0.5f;
  float s, t;
  const float v[3] = {1, 0, 1};
  EXPECT_EQ(environment_map_face(env, v, &s, &t), 1);
  EXPECT_FLOAT_EQ(s, 0.75f);
}

TEST_F(EnvMapTest, LookupWithoutAMapReadsNothing)
{
  const float ahead[3] = {0, 0, -1};
  // Starting at -1 shows that the 0 really came from the lookup.
  int flags = -1;
  TextureSampleResult res = lookup(ahead, nullptr, nullptr, &flags); /* not made: ok 0 */
  EXPECT_EQ(flags, 0);
  faces_fill(5);
  // Complete faces are not enough: without an object the map has no frame to look from, and the
  // lookup reports nothing.
  env->object = nullptr;
  res = lookup(ahead, nullptr, nullptr, &flags);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(res.intensity, 0.0f);
}

TEST_F(EnvMapTest, FootprintOverASeamBlendsTheNeighbourFace)
{
  faces_fill(8);
  // Here s = 0.5 + 0.95 / 2 = 0.975, and dx spans 0.15 in s, so the footprint runs past 1 and onto
  // face 5.
  const float at_edge[3] = {0.95f, 0.0f, -1.0f}; /* face 0 near its +x seam with face 5 */
  const float dx[3] = {0.3f, 0.0f, 0.0f}, dy[3] = {0.0f, 0.01f, 0.0f};
  int flags = 0;
  const TextureSampleResult res = lookup(at_edge, dx, dy, &flags);
  EXPECT_EQ(flags, TEX_SAMPLE_COLOUR);
  // Both faces are opaque, so any alpha other than 1 would mean that the shares of the two faces
  // do not add up to one.
  EXPECT_FLOAT_EQ(res.alpha, 1.0f);
  /* Between face 0's 0 and face 5's 0.5. */
  EXPECT_GT(res.red, 0.05f);
  EXPECT_LT(res.red, 0.5f);

  // t = 0.5 - 0.25 = 0.25 is the border of rows 1 and 2 of 8. The red pixel sits in row 4, beyond
  // this small footprint, so the result stays exactly 0.
  const float inside[3] = {0.0f, -0.5f, -1.0f};
  const float small[3] = {0.01f, 0.0f, 0.0f}, small_y[3] = {0.0f, 0.01f, 0.0f};
  EXPECT_FLOAT_EQ(lookup(inside, small, small_y).red, 0.0f);
}

// Ties the two halves of the map together: what a face camera renders at a place in the picture
// must be what the lookup reads from that place.
TEST_F(EnvMapTest, FaceCamerasLookWhereTheLookupReads)
{
  float frame[4][4];
  QVI_m4_identity(frame);
  for (int face = 0; face < 6; face++) {
    float cam[4][4];
    environment_map_face_camera(frame, face, cam);
    /* Off the view axis to the camera's right and up. */
    float dir[3];
    for (int c = 0; c < 3; c++) {
      // The camera's rows are its right, up and backward axes. One step forward, half a step right
      // and a quarter up must land at s = 0.5 + 0.25 = 0.75 and t = 0.5 + 0.125 = 0.625 on each
      // face.
      dir[c] = -cam[2][c] + 0.5f * cam[0][c] + 0.25f * cam[1][c];
    }
    float s, t;
    EXPECT_EQ(environment_map_face(env, dir, &s, &t), face);
    EXPECT_NEAR(s, 0.75f, 1e-5f) << face;
    EXPECT_NEAR(t, 0.625f, 1e-5f) << face;
  }
}

TEST_F(EnvMapTest, TurningTheDatabaseKeepsWhatLampsAndShadowsSee)
{
  ObjectRen *obr = rdb_new_object(re, probe, nullptr, 0, 0, 1);
  float own[4][4];
  QVI_m4_identity(own);
  // The translation lives in row 3, so this instance is shifted by 2 in x.
  own[3][0] = 2.0f;
  // Two instances share one object: one without a matrix and one with its own, since turning has
  // to treat them differently.
  ObjectInstanceRen *plain = rdb_new_instance(re, obr, probe, nullptr, 0, 0, nullptr, 1);
  ObjectInstanceRen *moved = rdb_new_instance(re, obr, probe, nullptr, 1, 0, own, 1);
  RenderHalo *har = findOrAddHalo(obr, obr->tothalo++);
  har->co[0] = 1.0f;

  RenderLamp lamp = {};
  // Lamp and shadow buffer live on the stack and are only linked into the session, so the lamp
  // must be unlinked before the test returns.
  ShadowBuffer shb = {};
  lamp.position[2] = -3.0f;
  lamp.direction[2] = -1.0f;
  const float eul[3] = {0.3f, 0.2f, 0.1f};
  QVI_euler_to_m3(lamp.view_to_lamp, eul);
  lamp.halo_z_factor = 1.0f;
  lamp.shadow_buffer = &shb;
  QVI_euler_to_m4(shb.viewmat, eul);
  QVI_m4_identity(shb.winmat);
  // The offset makes the window matrix differ from identity, so a product that left it out or
  // misplaced it would show.
  shb.winmat[3][2] = 0.5f;
  QVI_m4_mul(shb.persmat, shb.viewmat, shb.winmat);
  QVI_list_push_back(&re->lamps, &lamp);

  float turn[4][4], back[4][4];
  const float turn_eul[3] = {0.5f, -1.0f, 2.0f};
  QVI_euler_to_m4(turn, turn_eul);
  turn[3][0] = 4.0f;
  turn[3][1] = -1.0f;
  // Kept from the start, because the second turn has to undo the first.
  QVI_m4_invert(back, turn);

  const float p[3] = {0.3f, 0.7f, -5.0f};
  float p_turned[3];
  QVI_m4_transform_point_to(p_turned, turn, p);
  // Reads the lamp through a reference, so the same call gives the lamp's view both before and
  // after the turn. For p the offset from the lamp starts as (0.3, 0.7, -2).
  auto lamp_local = [&](const float q[3], float out[3]) {
    const float rel[3] = {q[0] - lamp.position[0], q[1] - lamp.position[1],
                          q[2] - lamp.position[2]};
    QVI_m3_transform_v3_to(out, lamp.view_to_lamp, rel);
  };
  auto shadow_coords = [&](const float q[3], float out[4]) {
    const float h[4] = {q[0], q[1], q[2], 1.0f};
    QVI_m4_transform_v4_to(out, shb.persmat, h);
  };
  float local_before[3], shadow_before[4];
  lamp_local(p, local_before);
  shadow_coords(p, shadow_before);

  rdb_pack_instances(re);
  // Packing puts the instances in an array in order of creation. The pointers from before no
  // longer name the entries in use and have to be fetched again.
  plain = &re->instances[0];
  moved = &re->instances[1];
  environment_database_turn(re, turn, true);

  EXPECT_TRUE(plain->flag & R_INST_ENV_TRANSFORMED);
  EXPECT_TRUE(moved->flag & R_INST_ENV_TRANSFORMED);
  float expect_moved[4][4];
  // The instance's own matrix applies first and the turn second. The plain instance has nothing of
  // its own, so its matrix is the turn itself.
  QVI_m4_mul(expect_moved, own, turn);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      EXPECT_NEAR(plain->mat[i][j], turn[i][j], 1e-6f);
      EXPECT_NEAR(moved->mat[i][j], expect_moved[i][j], 1e-6f);
    }
  }
  const float halo_co[3] = {1.0f, 0.0f, 0.0f};
  float halo_expect[3];
  QVI_m4_transform_point_to(halo_expect, turn, halo_co);
  float local_after[3], shadow_after[4];
  lamp_local(p_turned, local_after);
  shadow_coords(p_turned, shadow_after);
  for (int c = 0; c < 3; c++) {
    // Halo positions are turned in the object's data, and just once, although two instances share
    // that object.
    EXPECT_NEAR(har->co[c], halo_expect[c], 1e-5f);
    // Point and lamp turn together, so the point must keep its place in the lamp's space and,
    // below, in the shadow buffer's.
    EXPECT_NEAR(local_after[c], local_before[c], 1e-5f);
  }
  for (int c = 0; c < 4; c++) {
    EXPECT_NEAR(shadow_after[c], shadow_before[c], 1e-5f);
  }

  // The last argument tells the way back from the way out: the turned mark is cleared, while the
  // moved instance stays marked as having its own matrix.
  environment_database_turn(re, back, false);
  float persmat[4][4];
  QVI_m4_mul(persmat, shb.viewmat, shb.winmat);
  EXPECT_FALSE(plain->flag & R_INST_ENV_TRANSFORMED);
  EXPECT_TRUE(moved->flag & R_INST_TRANSFORMED);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      EXPECT_NEAR(plain->mat[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
      EXPECT_NEAR(moved->mat[i][j], own[i][j], 1e-5f);
      // Compared exactly, unlike the rest: the product has to be formed afresh from its two
      // factors, since turning the old product back would leave rounding errors.
      EXPECT_EQ(shb.persmat[i][j], persmat[i][j]);
    }
  }
  lamp_local(p, local_after);
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(har->co[c], halo_co[c], 1e-5f);
    EXPECT_NEAR(local_after[c], local_before[c], 1e-5f);
  }
  // The list must not keep a pointer to a stack object after the test returns.
  QVI_list_unlink(&re->lamps, &lamp);
}

TEST_F(EnvMapTest, PassesRenderMapsAsOftenAsTheyAreOutOfDate)
{
  struct Case {
    const char *what;
    short type, stype, depth;
    int ok_before; /* a made map: 1 without oversampling */
    int mode;      /* besides R_ENVMAP */
    bool stop;
    int face_clears, ok_after;
  };
  // Clears count faces times passes, and passes are depth + 1: a plane at depth 2 gives 1 * 3 = 3,
  // a cube at depth 0 gives 6 * 1 = 6. A static map that is already made costs nothing, unless it
  // lacks the oversampling now asked for. A stop ends the work after the first face has begun.
  const Case cases[] = {
      {"animated plane, depth 2", 1, ENV_ANIM, 2, 0, 0, false, 3, 1},
      {"cube, depth 0, ray tracing kept", 0, ENV_ANIM, 0, 0, R_RAYTRACE, false, 6, 1},
      {"made static map", 1, ENV_STATIC, 0, 1, 0, false, 0, 1},
      {"made without oversampling, now with", 1, ENV_STATIC, 0, 1, R_OSA, false, 1, 2},
      {"stopped", 0, ENV_ANIM, 0, 0, 0, true, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QKE_envmap_free_images(env);
    env->type = c.type;
    env->stype = c.stype;
    env->depth = c.depth;
    env->cuberes = 8;
    env->recalc = 0;
    env->lastsize = 100;
    if (c.ok_before) {
      // Both cases that start with a made map are planes, so face 1 alone makes it complete.
      env->cube[1] = IMB_imbuf_create(8, 8, 24, IMBUF_FLOAT_PIXELS);
      env->ok = c.ok_before;
    }
    re->settings.mode = R_ENVMAP | c.mode;
    // The & binds tighter than the ?:, so this gives 5 samples just when the case sets R_OSA.
    re->settings.osa = c.mode & R_OSA ? 5 : 0;
    stop = c.stop;
    face_clears = result_clears = 0;

    environment_maps_make(re);

    EXPECT_EQ(face_clears, c.face_clears);
    // The session's own result is cleared once after a run that rendered anything, however many
    // faces it took.
    EXPECT_EQ(result_clears, c.face_clears > 0 ? 1 : 0);
    EXPECT_EQ(env->ok, c.ok_after);
    EXPECT_EQ(env->recalc, 0);
    // Whatever the face renders change in the settings, the session must get its mode back as it
    // was.
    EXPECT_EQ(re->settings.mode, R_ENVMAP | c.mode);
    if (c.ok_after) {
      ASSERT_NE(env->cube[1], nullptr);
      EXPECT_EQ(env->cube[1]->width, 8);
      EXPECT_EQ(env->cube[0] != nullptr, c.type == 0);
      if (c.face_clears > 0) {
        EXPECT_EQ(env->cube[1]->float_pixels[3], 1.0f); /* rendered faces are opaque */
      }
    }
    else {
      // A stopped map is dropped rather than kept half made, so a later render starts over.
      EXPECT_EQ(env->cube[1], nullptr);
    }
  }
  // The temporary session that renders the faces must not stay registered.
  EXPECT_EQ(RE_render_by_name("Envmap"), nullptr);
}

TEST_F(EnvMapTest, FaceRendersHideTheProbeAndLeftOutLayers)
{
  Object *left_out = add_object(OB_MESH, "Left out");
  left_out->lay = 4;
  Object *seen = add_object(OB_MESH, "Seen");
  seen->lay = 4 | 1;
  // Layers in notlay are taken away first: 4 leaves nothing of the first object's 4, but 1 of the
  // second's 5, so only the second stays in view.
  env->notlay = 4;
  env->type = 1;
  env->cuberes = 8;
  std::vector<ObjectRen *> objects;
  for (Object *ob : {probe, left_out, seen}) {
    ObjectRen *obr = rdb_new_object(re, ob, nullptr, 0, 0, int(ob->lay));
    // One face per object is enough to carry the hidden flag. The count is already 1 when the call
    // for index 0 runs.
    findOrAddVlak(obr, obr->totface++);
    objects.push_back(obr);
  }
  std::vector<bool> hidden_while_rendering;
  on_break = [&] {
    // The hook runs at each poll, so just the first one records. If it were never polled, the
    // vector would stay empty and the comparison would fail.
    if (hidden_while_rendering.empty()) {
      for (ObjectRen *obr : objects) {
        hidden_while_rendering.push_back(findOrAddVlak(obr, 0)->flag & R_FACE_HIDDEN);
      }
    }
  };
  environment_map_render(re, env);
  EXPECT_EQ(hidden_while_rendering, (std::vector<bool>{true, true, false}));
  for (ObjectRen *obr : objects) {
    EXPECT_FALSE(findOrAddVlak(obr, 0)->flag & R_FACE_HIDDEN) << "shown again";
  }
  EXPECT_EQ(env->ok, 1);
}

TEST_F(EnvMapTest, NothingWithoutEnvironmentMapsOn)
{
  // Without R_ENVMAP the call must return before it renders anything, even though the map is not
  // made.
  re->settings.mode = 0;
  environment_maps_make(re);
  EXPECT_EQ(face_clears, 0);
  EXPECT_EQ(env->ok, 0);
}

} // namespace
