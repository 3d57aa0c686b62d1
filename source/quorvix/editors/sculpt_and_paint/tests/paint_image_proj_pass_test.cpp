/* Projection painting: the pixels of a bucket, the paint pass with its tools and threads, and
 * image projection. */
#include "paint_image_proj.h"
#include "paint_image_redraw.h"

#include "IMB_imbuf_types.h"
#include "QKE_brush_painter.h"
#include "QKE_customdata.h"
#include "QKE_idprop.h"
#include "QKE_image.h"
#include "QKE_mesh.h"
#include "QKE_texture_hooks.h"
#include "QVI_linklist.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"
#include "edit_context_fixture.h"
#include "sculpt_fixture.h"

#include "brush_types.h"
#include "idprop_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{

/* One triangle over a 4 x 4 image, drawn on a 100 x 100 screen at 25 pixels per image pixel. */
class ProjPaintOneFaceTest : public EditContextFixture
{
protected:
  ProjectionPaintState ps{};
  // Lent to ps as screenVerts: x, y, depth and w per corner. The array belongs to the fixture, so
  // TearDown has to detach it from ps.
  float screen[3][4] = {};
  MFace face{};
  MTFace uv{};
  Image *ima = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    const float black[4] = {0, 0, 0, 1};
    ima = QKE_image_add_generated("One", 4, 4, 0, 0, black);
    // v4 keeps its zero from the value-initialisation, which is how an MFace says that it is a
    // triangle.
    face.v1 = 0, face.v2 = 1, face.v3 = 2;
    uv.tpage = ima;
    ps.faces = &face;
    ps.face_uvs = &uv;
    ps.screenVerts = screen;
    ps.face_count = 1;
    ps.vert_count = 3;
    ps.orthographic = 1;
    ps.thread_count = 1;
    // A single bucket spans the whole screen, so fill() has to look at list 0 only.
    ps.bucket_cols = ps.bucket_rows = 1;
    ps.screen_size[0] = ps.screen_size[1] = 100.0f;
    ps.screen_max[0] = ps.screen_max[1] = 100.0f;
    // The counts and the grid size above have to be set first. The arenas and the per-bucket lists
    // used below exist only after this call.
    proj_paint_grid_alloc(&ps);
    // Taken from the state's own arena, so the fixture has no separate free for it. The memset
    // that follows gives the remaining fields, such as touched, a defined zero start.
    ps.images = static_cast<ProjectionPaintImage *>(
        QVI_memarena_take(ps.arenas[0], sizeof(ProjectionPaintImage)));
    memset(ps.images, 0, sizeof(ProjectionPaintImage));
    ps.images[0].image = ima;
    ps.images[0].ibuf = QKE_image_get_buffer(ima, nullptr);
    ps.image_count = 1;
    // The face lists store face indices cast to pointers, so nullptr here is face 0 and not an
    // empty entry.
    QVI_linknode_prepend_arena(&ps.bucketFaces[0], nullptr, ps.arenas[0]);
  }
  void TearDown() override
  {
    ps.screenVerts = nullptr;
    proj_paint_end(&ps);
    EditContextFixture::TearDown();
  }
  // Places the triangle in UV space and puts its corners at the same spot on the screen, 100
  // screen pixels per UV unit: UV 0.375 shows at 37.5. Depth stays 0 and w is 1, as for an
  // orthographic view.
  void triangle(const float uvs[3][2])
  {
    for (int i = 0; i < 3; i++) {
      uv.uv[i][0] = uvs[i][0];
      uv.uv[i][1] = uvs[i][1];
      screen[i][0] = uvs[i][0] * 100.0f;
      screen[i][1] = uvs[i][1] * 100.0f;
      screen[i][3] = 1.0f;
    }
  }
  // Rebuilds bucket 0 for the current triangle and returns the pixels in list order. The list and
  // the done flags are cleared first, otherwise records of the previous case would still be
  // counted.
  std::vector<std::pair<int, int>> fill()
  {
    ps.bucketRect[0] = nullptr;
    ps.bucketDone[0] = 0;
    const float bounds[4] = {0, 100, 0, 100};
    proj_paint_bucket_fill(&ps, 0, 0, bounds);
    std::vector<std::pair<int, int>> out;
    for (LinkNode *n = ps.bucketRect[0]; n; n = n->next) {
      auto *pp = static_cast<ProjectionPaintPixel *>(n->value);
      out.emplace_back(pp->x, pp->y);
    }
    EXPECT_TRUE(ps.bucketDone[0] & PROJ_BUCKET_DONE);
    return out;
  }
};

// The centre of pixel (x, y) is at ((x + 0.5) / 4, (y + 0.5) / 4). In the last case the triangle
// spans 0.35 to 0.65 at height 0.375, which takes in the centres 0.375 and 0.625. The vectors are
// compared element by element, so the list order counts too: the pixel added last comes first.
TEST_F(ProjPaintOneFaceTest, APixelCountsOnlyWhenItsCentreIsInside)
{
  struct Case {
    const char *name;
    float uvs[3][2];
    int backface_cull;
    std::vector<std::pair<int, int>> expected;
  };
  /* pixel (1, 1) has its centre at (0.375, 0.375) */
  const Case cases[] = {
      {"around one centre", {{0.30f, 0.30f}, {0.45f, 0.30f}, {0.375f, 0.45f}}, 1, {{1, 1}}},
      {"around one centre, both sides", {{0.30f, 0.30f}, {0.45f, 0.30f}, {0.375f, 0.45f}}, 0,
       {{1, 1}}},
      {"wound the other way", {{0.30f, 0.30f}, {0.375f, 0.45f}, {0.45f, 0.30f}}, 0, {{1, 1}}},
      {"just right of the centre", {{0.38f, 0.30f}, {0.45f, 0.30f}, {0.45f, 0.45f}}, 1, {}},
      {"over two centres", {{0.30f, 0.30f}, {0.70f, 0.30f}, {0.50f, 0.60f}}, 1,
       {{2, 1}, {1, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    triangle(c.uvs);
    // The reversed winding is run with culling off, where both sides have to give the same pixels.
    ps.use_backface_cull = short(c.backface_cull);
    EXPECT_EQ(fill(), c.expected);
  }
}

TEST_F(ProjPaintOneFaceTest, ClippingToABucketKeepsThePartInside)
{
  // On the screen the corners are (0, 0), (100, 0) and (0, 100), so a point is inside when x and y
  // are not negative and x + y is at most 100.
  const float uvs[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
  triangle(uvs);
  /* a bucket over the right-angle corner: the whole bucket lies in the triangle */
  const float corner[4] = {0, 20, 0, 20};
  // Receives UVs, not screen positions. Cutting a triangle by the four sides of a rectangle leaves
  // at most 3 + 4 = 7 corners, so eight places are enough.
  float poly[8][2];
  ASSERT_EQ(proj_paint_clip_face_to_bucket(&ps, corner, screen[0], screen[1], screen[2],
                                           uv.uv[0], uv.uv[1], uv.uv[2], poly),
            4);
  EXPECT_FLOAT_EQ(poly[0][0], 0.2f); /* (xmax, ymin) first */
  EXPECT_FLOAT_EQ(poly[0][1], 0.0f);
  /* a bucket across the long edge: a pentagon of two bucket corners, the edge crossing points
   * and none of the triangle's corners */
  const float across[4] = {30, 70, 20, 60};
  // The corners (30, 20), (70, 20) and (30, 60) satisfy x + y <= 100 and stay. (70, 60) is cut off
  // and replaced by the crossings (70, 30) and (40, 60), which makes five points.
  const int count = proj_paint_clip_face_to_bucket(&ps, across, screen[0], screen[1],
                                                   screen[2], uv.uv[0], uv.uv[1], uv.uv[2],
                                                   poly);
  ASSERT_EQ(count, 5);
  for (int i = 0; i < count; i++) {
    // UVs are screen positions divided by 100, so the long edge is u + v = 1. The slack covers
    // rounding at the two crossing points.
    EXPECT_LE(poly[i][0] + poly[i][1], 1.0f + 1e-5f) << i;
    /* counter-clockwise */
    const float *a = poly[i], *b = poly[(i + 1) % count], *c = poly[(i + 2) % count];
    // The cross product of the steps from a to b and from a to c is positive for a left turn. The
    // indices wrap, so the corners at the end of the list are checked too, and the slack admits
    // collinear points.
    EXPECT_GE((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), -1e-6f) << i;
  }
  const float away[4] = {80, 100, 80, 100};
  // The bucket overlaps the bounding box of the triangle but not the triangle itself, as its
  // nearest corner has x + y = 160. A bounds check alone would not give 0 here.
  EXPECT_EQ(proj_paint_clip_face_to_bucket(&ps, away, screen[0], screen[1], screen[2], uv.uv[0],
                                           uv.uv[1], uv.uv[2], poly),
            0);
}

TEST(ProjPaintMix, BytesAndFloats)
{
  const unsigned char a[4] = {0, 100, 200, 255}, b[4] = {255, 0, 100, 0};
  unsigned char out[4] = {1, 1, 1, 7};
  // The factor runs from 0 to 255 and weights the last argument: 0 returns a, 255 returns b.
  paint_mix_bytes(a, 0, out, b);
  EXPECT_EQ(memcmp(out, a, 4), 0);
  paint_mix_bytes(a, 255, out, b);
  EXPECT_EQ(memcmp(out, b, 4), 0);
  paint_mix_bytes(a, 128, out, b);
  EXPECT_EQ(out[0], 128); /* (128 * 255) / 255 */
  EXPECT_EQ(out[1], 49);  /* (127 * 100) / 255, integer division */
  // The four-channel calls above have overwritten this byte, so the marker is set again before the
  // three-channel call.
  out[3] = 7;
  // Here the factor weights the first colour, unlike in paint_mix_bytes: (128 * 255 + 127 * 0) /
  // 255 = 128. With the weights the other way round the result would be 127.
  paint_mix_rgb_bytes(b, 128, out, a);
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(out[3], 7); /* the fourth byte is not written */
  const float fa[4] = {0, 1, 0.5f, 1}, fb[4] = {1, 0, 0.5f, 0};
  float fo[4];
  // Output and factor come last here, and the factor weights the second colour: 0.75 * 0 + 0.25 *
  // 1 = 0.25 in the first channel.
  paint_mix_floats(fa, fb, fo, 0.25f);
  EXPECT_FLOAT_EQ(fo[0], 0.25f);
  EXPECT_FLOAT_EQ(fo[1], 0.75f);
  EXPECT_FLOAT_EQ(fo[3], 0.75f);
}

// Gives public access to grid_fill, so that a fixture which does not derive from SculptFixture can
// build the same grid.
struct PassGridMesh : SculptFixture {
  using SculptFixture::grid_fill;
};

/* A 4 x 4 quad grid (-2 .. 2) mapped onto a 64 x 64 image, seen orthographically from above
 * on a 128 x 128 region: two screen pixels per image pixel. */
class ProjPaintViewTest : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;
  Image *ima = nullptr;
  ImBuf *ibuf = nullptr;
  Brush brush{};
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  ProjectionPaintState ps{};

  void SetUp() override
  {
    EditContextFixture::SetUp();
    QVI_threads_api_init();
    CTX_set_main(C, QKE_globals.main);
    ob = active(OB_MESH);
    me = static_cast<Mesh *>(ob->data);
    PassGridMesh::grid_fill(me, 4);
    auto *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    // The mesh caches pointers to its layers, so they have to be refreshed after a layer has been
    // added.
    QKE_mesh_refresh_layer_pointers(me);
    const int corners[4] = {0, 1, 2, 3};
    for (int f = 0; f < me->totface; f++) {
      const int vi[4] = {me->mface[f].v1, me->mface[f].v2, me->mface[f].v3,
                                  me->mface[f].v4};
      for (int c : corners) {
        // Maps -2 .. 2 to 0 .. 1, so x = -1 has U 0.25 and lies at image pixel 16. One unit of the
        // mesh is 16 image pixels.
        tf[f].uv[c][0] = (me->mvert[vi[c]].co[0] + 2.0f) / 4.0f;
        tf[f].uv[c][1] = (me->mvert[vi[c]].co[1] + 2.0f) / 4.0f;
      }
    }
    region.winx = region.winy = 128;
    v3d.near = 0.1f;
    v3d.far = 100.0f;
    rv3d.persp = RV3D_ORTHO;
    for (int k = 0; k < 4; k++) {
      rv3d.viewmat[k][k] = rv3d.viewinv[k][k] = 1.0f;
      // A scale of 0.5 takes -2 .. 2 to the clip range -1 .. 1, which fills the region: x = 0
      // shows at 64 and one unit covers 32 screen pixels.
      rv3d.persmat[k][k] = k < 3 ? 0.5f : 1.0f;
    }
    // The size is a diameter in screen pixels, so the brush reaches 16 pixels from its centre.
    brush.size = 32;
    brush.alpha = 1.0f;
    brush.rgb[0] = brush.rgb[1] = brush.rgb[2] = 1.0f;
    brush.spacing = 10.0f;
  }
  void TearDown() override
  {
    // Some tests end their stroke themselves, so this also runs on a state that has already been
    // ended.
    proj_paint_end(&ps);
    // The hook is global and would otherwise stay installed for the tests that follow.
    QKE_texture_hooks.texture_slot_sample = nullptr;
    EditContextFixture::TearDown();
  }
  // Creates a fresh image in one colour and makes each face show it. Has to run before begin(),
  // which collects the images to paint from the faces. The layer is made the mesh's own before it
  // is written.
  void image(int use_float, const float colour[4])
  {
    ima = QKE_image_add_generated("Target", 64, 64, use_float, 0, colour);
    ibuf = QKE_image_get_buffer(ima, nullptr);
    auto *tf = static_cast<MTFace *>(CustomData_own_active_layer(&me->fdata, CDMTFace));
    for (int f = 0; f < me->totface; f++) {
      tf[f].tpage = ima;
    }
  }
  /* Sets the stroke up with threads painting threads; the settings are the defaults apart from
   * what the test changed in ps before. */
  void begin(int threads)
  {
    start(threads);
    // A setup that was refused leaves mesh_eval null.
    ASSERT_NE(ps.mesh_eval, nullptr);
    ASSERT_EQ(ps.thread_count, threads);
  }
  /* The scene asks for threads painting threads. */
  void start(int threads)
  {
    // Only the fields assigned below are overwritten, so a tool, mix mode or seam bleed that a
    // test stored in ps beforehand is still there when proj_paint_begin reads the state.
    scene->r.mode |= 0x80000;
    scene->r.threads = short(threads);
    ps.source = PROJ_SRC_VIEW;
    ps.scene = scene;
    ps.object = ob;
    ps.brush = &brush;
    ps.region = &region;
    ps.view_region_data = &rv3d;
    ps.view = &v3d;
    proj_paint_begin(&ps);
  }
  // A pass whose start and end coincide, that is without movement. Returns 1 when the brush
  // reached a bucket and 0 when there was none.
  int dab(float x, float y)
  {
    const float pos[2] = {x, y};
    return proj_paint_pass(&ps, nullptr, pos, pos);
  }
  unsigned char *byte_at(int x, int y)
  {
    // byte_pixels holds one 32-bit value per pixel, so the position is counted in pixels first and
    // only then viewed as four bytes, red first and alpha last.
    return reinterpret_cast<unsigned char *>(ibuf->byte_pixels + x + y * 64);
  }
  // Returns a copy, so a result can be compared after further passes or after the stroke has
  // ended.
  std::vector<unsigned int> bytes() const
  {
    return std::vector<unsigned int>(ibuf->byte_pixels, ibuf->byte_pixels + 64 * 64);
  }
};

TEST_F(ProjPaintViewTest, DabPaintsTheImagePixelsUnderTheBrush)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  begin(1);
  EXPECT_EQ(dab(64, 64), 1);
  /* screen (64, 64) is image pixel (32, 32); the brush radius of 16 screen pixels is 8 image
   * pixels */
  EXPECT_EQ(byte_at(32, 32)[0], 255);
  // The centre of pixel 38 shows at screen 77, 13 from the brush centre and within the radius of
  // 16. Pixel 41 shows at 83, 19 away, and stays black.
  EXPECT_EQ(byte_at(32 + 6, 32)[0], 255);
  EXPECT_EQ(byte_at(32 + 9, 32)[0], 0);
  EXPECT_EQ(byte_at(32, 32)[3], 255);
  // The pass marks the image as touched. The refresh reports that there was something to update
  // and clears the mark again.
  EXPECT_EQ(ps.images[0].touched, 1);
  EXPECT_EQ(proj_paint_refresh(&ps), 1);
  EXPECT_EQ(ps.images[0].touched, 0);
  EXPECT_EQ(paint_image_partial_redraw.enabled, 1);
  EXPECT_EQ(dab(500, 500), 0); /* no bucket there */
}

// Within a stroke each pixel record keeps the strongest mask it has been painted with. A dab that
// does not exceed it must leave the pixel alone, however often it is repeated.
TEST_F(ProjPaintViewTest, SecondPassAtTheSamePressureChangesNothing)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  // A dark colour at half strength stays far from 255, so the further addition by the airbrush is
  // not hidden by saturation.
  brush.rgb[0] = brush.rgb[1] = brush.rgb[2] = 0.2f;
  brush.alpha = 0.5f;
  ps.mix_mode = 1; /* add: painting twice would add twice */
  begin(1);
  dab(64, 64);
  const std::vector<unsigned int> once = bytes();
  EXPECT_GT(byte_at(32, 32)[0], 0);
  dab(64, 64);
  EXPECT_EQ(bytes(), once);

  ps.airbrush = 1; /* the airbrush adds on every pass */
  dab(64, 64);
  EXPECT_GT(byte_at(32, 32)[0], once[32 + 32 * 64] & 0xff);
}

TEST_F(ProjPaintViewTest, LockAlphaKeepsAlphaExceptInTheAlphaModes)
{
  // restored tells whether the alpha has to come out unchanged. Starting from half alpha, a change
  // in either direction would show.
  struct Case {
    int mode;
    bool restored;
  };
  for (const Case &c : {Case{0, true}, Case{6, false}}) {
    SCOPED_TRACE(c.mode);
    const float half[4] = {0, 0, 0, 0.5f};
    image(0, half);
    // Read back from the image, so the check does not depend on how 0.5 is rounded to a byte.
    const unsigned char before = byte_at(32, 32)[3];
    brush.flag = BRUSH_LOCK_ALPHA;
    ps = ProjectionPaintState{};
    ps.mix_mode = short(c.mode);
    begin(1);
    dab(64, 64);
    EXPECT_EQ(byte_at(32, 32)[3] == before, c.restored) << int(byte_at(32, 32)[3]);
    // Each round ends its own stroke, because the next one overwrites ps and would lose the
    // pointers to what this one allocated.
    proj_paint_end(&ps);
  }
}

TEST_F(ProjPaintViewTest, APixelExactlyAtTheRadiusIsNotPainted)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  begin(1);
  brush.alpha = 0.0f; /* builds the buckets and leaves the pixels alone */
  dab(64, 64);
  brush.alpha = 1.0f;
  // The temporary array lives until the end of the full expression, which is enough as only the
  // index is kept.
  const int bucket = proj_paint_bucket_at(&ps, std::array<float, 2>{64, 64}.data());
  ASSERT_GE(bucket, 0);
  // Any record will do, since its screen position is replaced below to make the distance to the
  // brush an exact number.
  auto *pp = static_cast<ProjectionPaintPixel *>(ps.bucketRect[bucket]->value);
  pp->screen_co[0] = 64, pp->screen_co[1] = 64;
  // With size 32 the radius is 16. A brush at x = 80 is exactly 16 from the record and must not
  // paint; at 79.99 it must.
  const float radius = brush.size / 2.0f;
  struct Case {
    float x;
    bool painted;
  };
  for (const Case &c : {Case{64 + radius, false}, Case{64 + radius - 0.01f, true}}) {
    // Puts the record back to its unpainted state. Without the reset of mask_max the second case
    // could be skipped because of what the first one left behind.
    pp->mask_max = 0;
    *pp->pixel.uint = pp->orig_color.uint;
    pp->new_color = pp->orig_color;
    const float pos[2] = {c.x, 64};
    proj_paint_pass(&ps, nullptr, pos, pos);
    EXPECT_EQ(*pp->pixel.uint != pp->orig_color.uint, c.painted) << c.x;
  }
}

// The sampling hook is a plain function without user data, so it has to report through globals.
// The mutex guards the set, as painting threads may call the hook at the same time.
std::mutex sample_threads_mutex;
std::set<std::thread::id> sample_threads;

// Stands in for texture sampling: notes the calling thread and gives full intensity. The colour
// outputs are left unwritten.
int record_sample_thread(MTex *, const float *, float *intensity, float *, float *, float *,
                         float *)
{
  std::lock_guard<std::mutex> lock(sample_threads_mutex);
  sample_threads.insert(std::this_thread::get_id());
  *intensity = 1.0f;
  return 0;
}

TEST_F(ProjPaintViewTest, OneThreadPaintsOnTheCallingThread)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  Tex tex{};
  brush.mtex.tex = &tex;
  QKE_texture_hooks.texture_slot_sample = record_sample_thread;
  sample_threads.clear();
  begin(1);
  ps.textured_brush = 1;
  dab(64, 64);
  // The set must hold exactly this thread's id. An empty set fails too, so the check also proves
  // that the texture was sampled at all.
  EXPECT_EQ(sample_threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
  // tex is a local variable, while the brush lives on in the fixture until after TearDown.
  brush.mtex.tex = nullptr;
}

TEST_F(ProjPaintViewTest, ThreadsPaintWhatOneThreadPaints)
{
  const float black[4] = {0, 0, 0, 1};
  struct Case {
    const char *name;
    int tool;
    float seam_bleed;
    bool islands; /* every face its own UV island, a pixel from its neighbours */
    int brush_size;
    /* Smear moves what lies under each record; where islands' bleeds overlap, which record
     * holds a pixel depends on which bucket was built first. */
    bool same_as_one_thread;
  };
  const Case cases[] = {{"draw", 0, 0.0f, false, 32, true},
                        {"smear", PAINT_TOOL_SMEAR, 0.0f, false, 32, true},
                        {"draw with seams", 0, 2.0f, false, 32, true},
                        /* the bleeds of neighbouring islands overlap, in different buckets */
                        {"draw over islands", 0, 2.0f, true, 300, true},
                        {"smear over islands", PAINT_TOOL_SMEAR, 2.0f, true, 300, false}};
  auto *tf = static_cast<MTFace *>(CustomData_own_active_layer(&me->fdata, CDMTFace));
  // The islands case overwrites the UVs in place, so the joined layout is kept here and copied
  // back at the start of each case.
  const std::vector<MTFace> joined(tf, tf + me->totface);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(joined.begin(), joined.end(), tf);
    if (c.islands) {
      // Half an image pixel on each side leaves a whole pixel between neighbours: face 0 ends at
      // 15.5 / 64 and face 1 starts at 16.5 / 64. A bleed of 2 pixels therefore reaches into the
      // next island.
      const float margin = 0.5f / 64.0f;
      for (int f = 0; f < me->totface; f++) {
        // f % 4 is the column and f / 4, in integer division, the row of the face in the grid.
        // Face 5 is in column 1 and row 1.
        const float x0 = (f % 4) / 4.0f + margin, x1 = (f % 4 + 1) / 4.0f - margin;
        const float y0 = (f / 4) / 4.0f + margin, y1 = (f / 4 + 1) / 4.0f - margin;
        const float island[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        memcpy(tf[f].uv, island, sizeof(island));
      }
    }
    std::vector<unsigned int> results[2];
    for (int run = 0; run < 2; run++) {
      image(0, black);
      /* a gradient, so that smear has something to move */
      for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
          byte_at(x, y)[0] = (unsigned char)(x * 4);
          byte_at(x, y)[1] = (unsigned char)(y * 4);
        }
      }
      ps = ProjectionPaintState{};
      ps.tool = short(c.tool);
      ps.seam_bleed = c.seam_bleed;
      brush.alpha = 0.7f;
      brush.size = 32;
      begin(run == 0 ? 1 : 8);
      // Enlarged only after begin(), because the bucket grid is sized from the brush. The grid
      // stays as fine as for size 32, and a pass with the big brush has many buckets to share
      // among the threads.
      brush.size = c.brush_size;
      float prev[2] = {20, 20};
      for (int i = 0; i < 12; i++) {
        // Twelve passes from (20, 20) to (108, 97), each starting where the last one ended. The
        // first has no movement.
        const float pos[2] = {20.0f + i * 8.0f, 20.0f + i * 7.0f};
        proj_paint_pass(&ps, nullptr, prev, pos);
        prev[0] = pos[0], prev[1] = pos[1];
      }
      results[run] = bytes();
      /* a pixel that two buckets reach is held, and so written, by one of them */
      std::map<const void *, int> holder;
      for (int b = 0; b < ps.bucket_cols * ps.bucket_rows; b++) {
        for (LinkNode *n = ps.bucketRect[b]; n; n = n->next) {
          const void *pixel = static_cast<ProjectionPaintPixel *>(n->value)->pixel.uint;
          // emplace keeps an existing entry and returns it, so a pixel found again in another
          // bucket compares the first bucket's index with b and fails. This is checked for the
          // smear over islands too, whose pixels are not compared.
          EXPECT_EQ(holder.emplace(pixel, b).first->second, b);
        }
      }
      proj_paint_end(&ps);
    }
    if (c.same_as_one_thread) {
      EXPECT_EQ(results[0], results[1]);
    }
  }
  brush.size = 32;
}

TEST_F(ProjPaintViewTest, SeamBleedPaintsJustOutsideTheFace)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  /* face 5 (x -1 .. 0, y -1 .. 0) gets its own UV island at 0.5 .. 0.75 of the image, apart
   * from its neighbours: every edge a seam */
  auto *tf = static_cast<MTFace *>(CustomData_own_active_layer(&me->fdata, CDMTFace));
  // In image pixels this is 32 .. 48 in both directions. Where the face shows on the screen still
  // follows from its vertices, not from these UVs.
  const float island[4][2] = {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.75f}, {0.5f, 0.75f}};
  memcpy(tf[5].uv, island, sizeof(island));
  for (int f = 0; f < me->totface; f++) {
    if (f != 5) {
      // Faces without an image are not painted. Otherwise the neighbours, which still have their
      // grid UVs, would paint the pixels checked around the island.
      tf[f].tpage = nullptr; /* only the island is painted */
    }
  }
  ps.seam_bleed = 2.0f;
  begin(1);
  /* the island's face sits at screen 32 .. 64; a big brush covers it */
  brush.size = 200;
  dab(48, 48);
  EXPECT_EQ(byte_at(40, 40)[0], 255); /* inside */
  // The centre of pixel 31 lies half a pixel outside the edge at 32, within the bleed of 2. Pixel
  // 29 has its centre 2.5 pixels outside.
  EXPECT_EQ(byte_at(31, 40)[0], 255); /* one pixel outside its left edge */
  EXPECT_EQ(byte_at(29, 40)[0], 0);   /* beyond the bleed */
  EXPECT_EQ(byte_at(40, 48)[0], 255); /* one pixel above its top edge */
}

TEST_F(ProjPaintViewTest, StrokeSegmentPaintsThroughThePainterAndRefreshes)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  begin(2);
  // The redraw area is global, so it is cleared to make sure that the check on enabled sees this
  // stroke and not an earlier test.
  paint_image_partial_redraw = ImagePaintPartialRedraw{};
  BrushPainter *painter = QKE_stroke_painter_create(&brush);
  ASSERT_NE(painter, nullptr);
  const int mval[2] = {64, 64};
  EXPECT_EQ(proj_paint_stroke_segment(&ps, painter, mval, 0.0, 1.0f), 1);
  EXPECT_EQ(byte_at(32, 32)[0], 255);
  EXPECT_EQ(paint_image_partial_redraw.enabled, 1);
  // Starts the painter afresh, so the far point is not treated as a continuation from (64, 64).
  QKE_stroke_painter_restart(painter);
  const int away[2] = {1000, 1000};
  EXPECT_EQ(proj_paint_stroke_segment(&ps, painter, away, 0.1, 1.0f), 0);
  QKE_stroke_painter_release(painter);
}

/* Image projection from the view stored in the projected image. */
TEST_F(ProjPaintViewTest, ProjectingOntoAFloatImageMixesFloats)
{
  const float grey[4] = {0.25f, 0.25f, 0.25f, 0.5f};
  image(1, grey);
  const float red[4] = {1, 0, 0, 1};
  Image *source = QKE_image_add_generated("Render", 64, 64, 0, 0, red);
  IDPropertyTemplate value{};
  value.array.type = IDP_FLOAT;
  value.array.len = PROJ_VIEW_DATA_SIZE;
  IDProperty *prop = IDP_create(IDP_ARRAY, value, "view_data");
  float *v = static_cast<float *>(prop->data.pointer);
  for (int k = 0; k < 4; k++) {
    // k * 5 walks the diagonal of a 4 x 4 matrix. The first 16 floats are the projection and the
    // next 16 the view, followed by the clip range and the orthographic flag.
    v[k * 5] = k < 3 ? 0.5f : 1.0f;
    v[16 + k * 5] = 1.0f;
  }
  v[32] = 0.1f, v[33] = 100.0f, v[34] = 1.0f;
  // The group takes the property over, so it is not freed here.
  IDP_group_add(IDP_id_properties_get(&source->id, 1), prop);

  scene->r.mode |= 0x80000;
  scene->r.threads = 4;
  ps.source = PROJ_SRC_IMAGE_VIEW;
  ps.scene = scene;
  ps.object = ob;
  ps.brush = &brush;
  ps.airbrush = 1;
  ps.source_image = source;
  ps.source_ibuf = QKE_image_get_buffer(source, nullptr);
  proj_paint_begin(&ps);
  ASSERT_NE(ps.mesh_eval, nullptr);
  // With a stored view every bucket is visited wherever the brush is, so the position has no
  // influence.
  const float origin[2] = {0, 0};
  EXPECT_EQ(proj_paint_pass(&ps, nullptr, origin, origin), 1);
  // Four floats per pixel, so this is pixel (20, 20). The result takes its colour from the red
  // source while keeping the target's own alpha of 0.5.
  const float *px = ibuf->float_pixels + 4 * (20 + 20 * 64);
  EXPECT_NEAR(px[0], 1.0f, 1e-5);
  EXPECT_NEAR(px[1], 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(px[3], 0.5f); /* alpha stays */
}

} // namespace

namespace
{

TEST_F(ProjPaintViewTest, PerspectivePixelsSitWhereTheirCentresProject)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  /* the grid tilted (z = x / 2), seen from z = 4 through a 90 degree lens */
  for (int v = 0; v < me->totvert; v++) {
    me->mvert[v].co[2] = me->mvert[v].co[0] * 0.5f;
  }
  rv3d.persp = RV3D_PERSP;
  memset(rv3d.persmat, 0, sizeof(rv3d.persmat));
  // Together with the two entries below this gives w = 4 - z, the distance from an eye at z = 4.
  // On the tilted grid that is 4 - x / 2.
  rv3d.persmat[0][0] = rv3d.persmat[1][1] = rv3d.persmat[2][2] = 1.0f;
  rv3d.persmat[2][3] = -1.0f;
  rv3d.persmat[3][3] = 4.0f;
  brush.size = 2;
  begin(1);
  EXPECT_EQ(ps.orthographic, 0);
  /* the centre of image pixel (56, 40): UV (56.5 / 64, 40.5 / 64) on the surface */
  const float x = 56.5f / 16.0f - 2.0f, y = 40.5f / 16.0f - 2.0f, w = 4.0f - x * 0.5f;
  // With x = 1.53125, y = 0.53125 and w = 3.234375 this is about (94.3, 74.5). Interpolating
  // screen positions without regard to w would miss it.
  const float expected[2] = {64.0f + 64.0f * x / w, 64.0f + 64.0f * y / w};
  dab(expected[0], expected[1]);
  // Buckets are filled when a pass reaches them, so the record can be looked up only after the
  // dab.
  const ProjectionPaintPixel *found = nullptr;
  for (int b = 0; b < ps.bucket_cols * ps.bucket_rows; b++) {
    for (LinkNode *n = ps.bucketRect[b]; n; n = n->next) {
      auto *pp = static_cast<ProjectionPaintPixel *>(n->value);
      if (pp->x == 56 && pp->y == 40) {
        found = pp;
      }
    }
  }
  ASSERT_NE(found, nullptr);
  EXPECT_NEAR(found->screen_co[0], expected[0], 0.02f);
  EXPECT_NEAR(found->screen_co[1], expected[1], 0.02f);
  EXPECT_EQ(byte_at(56, 40)[0], 255);
  // The centre of the next pixel shows at about x = 95.8, some 1.5 pixels from the brush centre,
  // while the brush of size 2 reaches only 1.
  EXPECT_EQ(byte_at(57, 40)[0], 0);
}

TEST_F(ProjPaintViewTest, RegionClipPlanesKeepTheirSideUnpainted)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  rv3d.rflag |= RV3D_FLAG_CLIPPING;
  // A point is kept where the plane equation is positive: the first plane keeps x > 0, while the
  // second gives 1 everywhere and clips nothing. All four planes need a value, hence the three
  // open ones.
  const float keep_right[4] = {1, 0, 0, 0}, open[4] = {0, 0, 0, 1};
  memcpy(rv3d.clip[0], keep_right, sizeof(keep_right));
  for (int i = 1; i < 4; i++) {
    memcpy(rv3d.clip[i], open, sizeof(open));
  }
  begin(1);
  brush.size = 200;
  dab(64, 64);
  EXPECT_EQ(byte_at(16, 32)[0], 0);   /* x = -1 */
  EXPECT_EQ(byte_at(48, 32)[0], 255); /* x = 1 */
}

TEST_F(ProjPaintViewTest, CloneFromTheScreenOffset)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) {
      byte_at(x, y)[0] = (unsigned char)(x * 4);
    }
  }
  /* the 3D cursor at (1, 0, 0) shows at screen (96, 64) */
  scene->cursor[0] = 1.0f;
  ps.tool = PAINT_TOOL_CLONE;
  brush.size = 4;
  begin(1);
  const float mouse[2] = {64, 64};
  // The offset is the mouse minus the cursor on the screen, 64 - 96 = -32. It has to be known
  // before the first dab, because a pixel record takes its clone colour when it is made.
  proj_paint_clone_offset_init(&ps, mouse);
  EXPECT_FLOAT_EQ(ps.clone_offset[0], -32.0f);
  EXPECT_FLOAT_EQ(ps.clone_offset[1], 0.0f);
  // (65, 65) is where the centre of image pixel (32, 32) shows, so the source is at 65 + 32 = 97,
  // the centre of pixel 48.
  dab(65, 65);
  /* pixel 32 takes what shows 32 screen pixels (16 image pixels) to its right */
  EXPECT_NEAR(byte_at(32, 32)[0], 48 * 4, 1);
}

TEST_F(ProjPaintViewTest, WithoutACloneLayerItSaysSoAndClonesFromTheScreen)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  ps.tool = PAINT_TOOL_CLONE;
  ps.use_clone_layer = 1; /* the only UV layer is the active one */
  // The message is printed while the stroke is set up, so capturing has to start before begin().
  testing::internal::CaptureStdout();
  begin(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ACK!\n");
  EXPECT_EQ(ps.use_clone_layer, 0);
  ps.clone_offset[0] = -32.0f;
  // Written after begin() and still picked up, since the bucket's records read their clone colours
  // only in the first dab. Pixel 48 is 32 screen pixels to the right of pixel 32.
  byte_at(48, 32)[1] = 200;
  dab(64, 64);
  EXPECT_EQ(byte_at(32, 32)[1], 200);
}

TEST_F(ProjPaintViewTest, CloneFromTheCloneLayer)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  /* a second UV layer as clone source, showing a red image at the same place */
  const float red[4] = {1, 0, 0, 1};
  Image *source = QKE_image_add_generated("Source", 64, 64, 0, 0, red);
  auto *active = static_cast<MTFace *>(CustomData_own_active_layer(&me->fdata, CDMTFace));
  // The UVs are copied out before the second layer is added, so filling the clone layer does not
  // depend on the first layer's pointer.
  std::vector<MTFace> copy(active, active + me->totface);
  auto *clone = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  for (int f = 0; f < me->totface; f++) {
    clone[f] = copy[size_t(f)];
    clone[f].tpage = source;
  }
  // Counts among the layers of this type: 1 is the second one, while the active layer stays the
  // first.
  CustomData_set_clone_offset(&me->fdata, CDMTFace, 1);
  QKE_mesh_refresh_layer_pointers(me);
  ps.tool = PAINT_TOOL_CLONE;
  ps.use_clone_layer = 1;
  brush.size = 4;
  begin(1);
  ASSERT_EQ(ps.use_clone_layer, 1);
  // The source comes from the same face in the other layer, so no cursor or offset is set. The
  // brush covers pixel (10, 50), whose centre shows at (21, 101).
  dab(20, 100);
  EXPECT_EQ(byte_at(10, 50)[0], 255);
  EXPECT_EQ(byte_at(10, 50)[1], 0);
}

TEST_F(ProjPaintViewTest, FloatImagesArePaintedInFloats)
{
  const float black[4] = {0, 0, 0, 1};
  image(1, black);
  brush.rgb[0] = 0.3f, brush.rgb[1] = 0.6f, brush.rgb[2] = 0.9f;
  begin(1);
  dab(64, 64);
  const float *px = ibuf->float_pixels + 4 * (32 + 32 * 64);
  // The values have to match as floats. A detour through bytes would show, as 0.3 * 255 = 76.5 is
  // no whole number.
  EXPECT_FLOAT_EQ(px[0], 0.3f);
  EXPECT_FLOAT_EQ(px[1], 0.6f);
  EXPECT_FLOAT_EQ(px[2], 0.9f);
  EXPECT_EQ(proj_paint_refresh(&ps), 1);
  EXPECT_EQ(ibuf->byte_pixels, nullptr); /* display bytes are made again from the floats */
}

TEST_F(ProjPaintViewTest, SmearWithoutMovingChangesNothing)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) {
      byte_at(x, y)[0] = (unsigned char)(x * 4);
      // Varies along both axes and wraps at 256, so a pixel taken from a neighbouring place would
      // nearly always differ.
      byte_at(x, y)[1] = (unsigned char)((x * 7 + y * 13) & 0xff);
    }
  }
  const std::vector<unsigned int> before = bytes();
  ps.tool = PAINT_TOOL_SMEAR;
  begin(4);
  dab(64, 64);
  EXPECT_EQ(bytes(), before);
  const float from[2] = {64, 64}, to[2] = {80, 64};
  // The same stroke now moves 16 pixels to the right. This shows that the pass before left the
  // image alone for lack of movement and not because smearing did nothing.
  proj_paint_pass(&ps, nullptr, from, to);
  EXPECT_NE(bytes(), before);
}

} // namespace

namespace
{

/* Occlusion, on a 100 x 100 screen: face 0 a quad over all of it at depth 0.5, face 1 a
 * triangle over its lower left half. */
TEST(ProjPaintOcclusion, AFaceHidesWhatLiesBehindIt)
{
  ProjectionPaintState ps{};
  ps.orthographic = 1;
  MFace faces[2]{};
  faces[0].v1 = 0, faces[0].v2 = 1, faces[0].v3 = 2, faces[0].v4 = 3;
  faces[1].v1 = 4, faces[1].v2 = 5, faces[1].v3 = 6;
  ps.faces = faces;
  // The list nodes live on the stack and carry face indices as pointer values. Starting at first
  // gives faces 0 and 1, starting at second only face 1.
  LinkNode second{nullptr, reinterpret_cast<void *>(intptr_t(1))};
  LinkNode first{&second, reinterpret_cast<void *>(intptr_t(0))};
  struct Case {
    const char *name;
    float depths[3]; /* of the triangle's corners */
    float point[2];
    int occluded;
  };
  const Case cases[] = {
      {"in front", {0.25f, 0.25f, 0.25f}, {20, 20}, 1},
      {"behind", {0.75f, 0.75f, 0.75f}, {20, 20}, 0},
      {"crossing, nearer at the point", {0.0f, 1.0f, 0.25f}, {10, 10}, 1},
      {"crossing, farther at the point", {0.0f, 1.0f, 0.25f}, {80, 10}, 0},
      {"in front but beside it", {0.25f, 0.25f, 0.25f}, {80, 80}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Vertices 0 to 3 are the quad and 4 to 6 the triangle, whose long edge is x + y = 100. Point
    // (80, 80) is therefore beside it.
    float screen[7][4] = {{0, 0, 0.5f, 1},   {100, 0, 0.5f, 1}, {100, 100, 0.5f, 1},
                          {0, 100, 0.5f, 1}, {0, 0, c.depths[0], 1}, {100, 0, c.depths[1], 1},
                          {0, 100, c.depths[2], 1}};
    ps.screenVerts = screen;
    const float p[3] = {c.point[0], c.point[1], 0.5f};
    // The point lies on face 0, which is passed as the face to skip, so only the triangle can hide
    // it. For the crossing triangle the depth at (10, 10) is 0.1 * 1 + 0.1 * 0.25 = 0.125, in
    // front of 0.5. At (80, 10) it is 0.8 + 0.025 = 0.825, behind it.
    EXPECT_EQ(proj_paint_point_occluded(&ps, &first, 0, p), c.occluded);
    /* a face never hides itself */
    const float q[3] = {10, 10, 0.9f};
    // At depth 0.9 the point is behind the triangle in each case, so it would count as hidden if
    // the face's own index were not skipped.
    EXPECT_EQ(proj_paint_point_occluded(&ps, &second, 1, q), 0);
  }
}

} // namespace

namespace
{

TEST_F(ProjPaintViewTest, ThreadCountStaysWithinOneToSixtyFour)
{
  const float black[4] = {0, 0, 0, 1};
  image(0, black);
  struct Case {
    int threads;
    int expected;
  };
  for (const Case &c : {Case{100, QVI_MAX_THREADS}, Case{0, 1}, Case{-3, 1}}) {
    SCOPED_TRACE(c.threads);
    ps = ProjectionPaintState{};
    // Calls start() and not begin(), because begin() insists on getting the requested number of
    // threads.
    start(c.threads);
    ASSERT_NE(ps.mesh_eval, nullptr);
    EXPECT_EQ(ps.thread_count, c.expected);
    for (int i = 0; i < ps.thread_count; i++) {
      // Each painting thread needs an arena of its own to take pixel records from.
      EXPECT_NE(ps.arenas[i], nullptr) << i;
    }
    EXPECT_EQ(dab(64, 64), 1);
    proj_paint_end(&ps);
  }
}

} // namespace
