/* Projection painting setup: bucket grid size, settings, faces sorted into buckets and the
 * bucket iterator. */
#include "paint_image_proj.h"

#include "QKE_brush.h"
#include "QKE_paint.h"
#include "QVI_linklist.h"
#include "edit_context_fixture.h"

#include "brush_types.h"
#include "meshdata_types.h"
#include "scene_types.h"

#include <cmath>
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace
{

// A bucket is meant to be a quarter of the brush size wide, and the count is kept within 4 to 256.
// For 1000 and 50 that is 1000 / 12.5 = 80. Size 2 would give 2000 and is cut to 256, size 2000
// would give 2 and is raised to 4, and an empty extent also ends at 4.
TEST(ProjPaintGrid, BucketCountFollowsBrushSizeWithinLimits)
{
  struct Case {
    float extent;
    int brush_size;
    int expected;
  };
  const Case cases[] = {
      {1000.0f, 50, 80}, {1000.0f, 2, 256}, {1000.0f, 2000, 4}, {1000.0f, 250, 16}, {0.0f, 50, 4}};
  for (const Case &c : cases) {
    EXPECT_EQ(proj_paint_bucket_count(c.extent, c.brush_size), c.expected)
        << c.extent << " / " << c.brush_size;
  }
}

/* A 100 x 100 screen cut into 4 x 4 buckets of 25 pixels, with screen vertices given. */
class ProjPaintBucketsTest : public ::testing::Test
{
protected:
  ProjectionPaintState ps{};
  Brush brush{};
  // Owns the vertices that ps.screenVerts points to, so it must not be resized between mesh() and
  // the end of the test.
  std::vector<float[4]> screen;
  std::vector<MFace> faces;

  void SetUp() override
  {
    ps.bucket_cols = ps.bucket_rows = 4;
    ps.screen_min[0] = ps.screen_min[1] = 0.0f;
    ps.screen_max[0] = ps.screen_max[1] = 100.0f;
    ps.screen_size[0] = ps.screen_size[1] = 100.0f;
    ps.source = PROJ_SRC_VIEW;
    // A diameter, so the brush reaches 10 pixels from its centre.
    brush.size = 20;
    ps.brush = &brush;
  }
  void TearDown() override
  {
    ps.screenVerts = nullptr; /* owned by the vector */
    proj_paint_end(&ps);
  }
  // Stores the vertices and faces in the fixture, points ps at them and allocates the lists. Depth
  // and w are left at 0, as sorting into buckets needs x and y only.
  void mesh(std::vector<std::array<float, 2>> verts, std::vector<MFace> f)
  {
    // Built at its full size in one go, because elements of array type cannot be appended or
    // assigned one at a time.
    screen = std::vector<float[4]>(verts.size());
    for (size_t i = 0; i < verts.size(); i++) {
      screen[i][0] = verts[i][0];
      screen[i][1] = verts[i][1];
      screen[i][2] = screen[i][3] = 0.0f;
    }
    // Moved before data() is taken, so that ps points into the fixture's vector and not into the
    // parameter, which ends with this call.
    faces = std::move(f);
    ps.screenVerts = screen.data();
    ps.faces = faces.data();
    ps.face_count = int(faces.size());
    ps.vert_count = int(screen.size());
    // Comes last because the lists are sized from the grid and from the face and vertex counts.
    proj_paint_grid_alloc(&ps);
  }
  // Passing 0 as d makes a triangle, since a zero v4 means that there is no fourth corner. Vertex
  // 0 can therefore never be the fourth corner of a quad.
  static MFace quad(int a, int b, int c, int d)
  {
    MFace f{};
    f.v1 = a;
    f.v2 = b;
    f.v3 = c;
    f.v4 = d;
    return f;
  }
  // Searches the lists of the whole grid for a face index. The indices are stored as pointer
  // values, so they are compared as integers.
  std::set<int> buckets_of(int face)
  {
    std::set<int> out;
    for (int b = 0; b < ps.bucket_cols * ps.bucket_rows; b++) {
      for (LinkNode *n = ps.bucketFaces[b]; n; n = n->next) {
        if (intptr_t(n->value) == face) {
          out.insert(b);
        }
      }
    }
    return out;
  }
};

TEST_F(ProjPaintBucketsTest, FacesGoToTheBucketsTheyMeet)
{
  /* a small quad inside bucket 5 (x 25..50, y 25..50) and a triangle over buckets 0, 1, 4 that stops short of
   * the corner it would touch in bucket 5 */
  mesh({{30, 30}, {40, 30}, {40, 40}, {30, 40}, {5, 5}, {40, 5}, {5, 40}},
       {quad(0, 1, 2, 3), quad(4, 5, 6, 0)});
  proj_paint_face_to_buckets(&ps, 0);
  proj_paint_face_to_buckets(&ps, 1);
  EXPECT_EQ(buckets_of(0), (std::set<int>{5}));
  // The long edge of the triangle is x + y = 45. Bucket 5 begins at (25, 25), where the sum is 50,
  // so it is left out although the triangle's bounding box reaches to 40 in both directions.
  EXPECT_EQ(buckets_of(1), (std::set<int>{0, 1, 4}));
}

TEST_F(ProjPaintBucketsTest, BucketAtPointAndOutside)
{
  // No faces are needed: a single vertex is enough to get the grid allocated.
  mesh({{0, 0}}, {});
  const float inside[2] = {60, 30}, outside[2] = {50, 120}, left[2] = {-30, -30};
  // 60 / 25 gives column 2 and 30 / 25 gives row 1. Buckets are numbered row by row, hence 2 + 1 *
  // 4 = 6.
  EXPECT_EQ(proj_paint_bucket_at(&ps, inside), 2 + 1 * 4);
  EXPECT_EQ(proj_paint_bucket_at(&ps, outside), -1);
  EXPECT_EQ(proj_paint_bucket_at(&ps, left), -1);
}

/* A long face seen at a grazing angle reaches further past the screen than an int counts
 * buckets: it still goes to the buckets it crosses, and a point that far lies in none. */
TEST_F(ProjPaintBucketsTest, FaceReachingFarPastTheScreenGoesToTheBucketsItCrosses)
{
  // 1.0e12 / 25 is 4.0e10, far more than the 2.1e9 that a 32-bit int can hold, so the position has
  // to be limited to the grid before it becomes a bucket number.
  mesh({{10, 10}, {1.0e12f, 10}, {10, 20}, {-1.0e12f, 80}, {90, 90}, {90, 70}},
       {quad(0, 1, 2, 0), quad(3, 4, 5, 3)});
  proj_paint_face_to_buckets(&ps, 0);
  proj_paint_face_to_buckets(&ps, 1);
  // Between y = 10 and y = 20 the face stays in the bottom row and runs through its four columns.
  EXPECT_EQ(buckets_of(0), (std::set<int>{0, 1, 2, 3}));
  // On the screen the face is a band from about y = 70 to y = 90, which crosses the row border at
  // 75 and so takes in rows 2 and 3 completely.
  EXPECT_EQ(buckets_of(1), (std::set<int>{8, 9, 10, 11, 12, 13, 14, 15}));
  const float far_right[2] = {1.0e12f, 30}, far_up[2] = {30, 1.0e12f};
  EXPECT_EQ(proj_paint_bucket_at(&ps, far_right), -1);
  EXPECT_EQ(proj_paint_bucket_at(&ps, far_up), -1);
}

TEST_F(ProjPaintBucketsTest, IteratorHandsOutBucketsNearTheBrushOnce)
{
  mesh({{0, 0}}, {});
  const float mval[2] = {50, 50};
  // Stores the range to walk in ps, so it has to run before each loop over the buckets. A return
  // of 0 means that the brush touches none and there is nothing to walk.
  ASSERT_EQ(proj_paint_bucket_iter_init(&ps, mval), 1);
  std::set<int> seen;
  float bounds[4];
  int index;
  while (proj_paint_bucket_iter_next(&ps, bounds, &index, mval)) {
    // insert reports false for an index that is already there, so a bucket handed out twice fails
    // here. With several painting threads that would mean two of them writing the same pixels.
    EXPECT_TRUE(seen.insert(index).second) << index;
  }
  /* the brush square 40..60 spans buckets 1..2 in both directions */
  EXPECT_EQ(seen, (std::set<int>{5, 6, 9, 10}));

  const float away[2] = {500, 500};
  EXPECT_EQ(proj_paint_bucket_iter_init(&ps, away), 0);

  ps.source = PROJ_SRC_IMAGE_VIEW; /* every bucket */
  ASSERT_EQ(proj_paint_bucket_iter_init(&ps, mval), 1);
  int count = 0;
  while (proj_paint_bucket_iter_next(&ps, bounds, &index, mval)) {
    count++;
  }
  EXPECT_EQ(count, 16);
}

// Adds nothing of its own; it only gives the tests a context with a scene and its tool settings.
class ProjPaintSettingsTest : public EditContextFixture
{
};

TEST_F(ProjPaintSettingsTest, AnglesAndFlagsFromImagePaintSettings)
{
  ImagePaintSettings *ips = &scene->toolsettings->imapaint;
  ips->normal_angle = 30;
  ips->seam_bleed = 2;
  // X-ray switches occlusion off. The bits for flat painting and for back faces are not set, which
  // leaves the falloff and the culling on.
  ips->flag = IMAGEPAINT_PROJECT_XRAY | IMAGEPAINT_PROJECT_LAYER_CLONE;
  ProjectionPaintState ps{};
  proj_paint_settings_from_context(C, &ps, nullptr);
  EXPECT_EQ(ps.use_occlusion, 0);
  EXPECT_EQ(ps.use_backface_cull, 1);
  EXPECT_EQ(ps.use_normal_falloff, 1);
  EXPECT_EQ(ps.use_clone_layer, 0); /* only for the clone tool */
  EXPECT_FLOAT_EQ(ps.seam_bleed, 2.0f);
  EXPECT_NEAR(ps.normal_angle_inner, 30.0 * M_PI / 180.0, 1e-6);
  // The outer angle lies midway between the inner one and 90 degrees: (30 + 90) / 2 = 60. The mask
  // fades out between the two.
  EXPECT_NEAR(ps.normal_angle, 60.0 * M_PI / 180.0, 1e-6);

  ips->normal_angle = 90; /* no room left for a falloff */
  // Clears the flags, so the loss of the falloff can come from the angle alone: (90 + 90) / 2 is
  // 90 again and the range is empty.
  ips->flag = 0;
  proj_paint_settings_from_context(C, &ps, nullptr);
  EXPECT_EQ(ps.use_normal_falloff, 0);

  ips->normal_angle = 40;
  ips->flag = IMAGEPAINT_PROJECT_FLAT;
  proj_paint_settings_from_context(C, &ps, nullptr);
  EXPECT_EQ(ps.use_normal_falloff, 0);
  // With flat painting the outer angle is not moved outwards, so both stay at 40 degrees.
  EXPECT_FLOAT_EQ(ps.normal_angle, ps.normal_angle_inner);
}

} // namespace

#include "IMB_imbuf_types.h"
#include "QKE_customdata.h"
#include "QKE_idprop.h"
#include "QKE_image.h"
#include "QKE_mesh.h"
#include "QVI_string.h"
#include "QVI_threads.h"
#include "image_types.h"
#include "idprop_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "sculpt_fixture.h"
#include "screen_types.h"
#include "view3d_types.h"

namespace
{

// Opens grid_fill to the fixture below, which derives from EditContextFixture and not from
// SculptFixture.
struct GridMesh : SculptFixture {
  using SculptFixture::grid_fill;
};

/* A 4 x 4 quad grid (-2 .. 2) whose UV faces show a 64 x 64 image, projected from the view
 * stored in that image: orthographic, scaled so that the grid fills the image exactly. */
class ProjPaintBeginTest : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;
  Image *ima = nullptr;
  Brush brush{};
  ProjectionPaintState ps{};

  void SetUp() override
  {
    EditContextFixture::SetUp();
    QVI_threads_api_init();
    CTX_set_main(C, QKE_globals.main);
    ob = active(OB_MESH);
    me = static_cast<Mesh *>(ob->data);
    GridMesh::grid_fill(me, 4);
    const float colour[4] = {0, 0, 0, 1};
    ima = QKE_image_add_generated("Target", 64, 64, 0, 0, colour);
    auto *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    for (int f = 0; f < me->totface; f++) {
      // Only the image is set. The UVs stay at zero, as these tests look at the setup and at the
      // sorting of faces and paint nothing.
      tf[f].tpage = ima;
    }
    QKE_mesh_refresh_layer_pointers(me);
    brush.size = 50;
    ps.source = PROJ_SRC_IMAGE_VIEW;
    ps.scene = scene;
    ps.object = ob;
    ps.brush = &brush;
    // The same image is source and target here: it carries the stored view and is also what the
    // faces show.
    ps.source_image = ima;
    ps.source_ibuf = QKE_image_get_buffer(ima, nullptr);
  }
  void TearDown() override
  {
    proj_paint_end(&ps);
    EditContextFixture::TearDown();
  }
  // Attaches a view of count floats to the image. The matrices are diagonal, with the projection
  // in 0 to 15 and the view in 16 to 31. A count other than the full size gives an array that
  // proj_paint_begin has to refuse.
  void store_view(int count)
  {
    IDPropertyTemplate value{};
    value.array.type = IDP_FLOAT;
    value.array.len = short(count);
    IDProperty *prop = IDP_create(IDP_ARRAY, value, "view_data");
    float *v = static_cast<float *>(prop->data.pointer);
    for (int k = 0; k < 4; k++) {
      v[k * 5] = k < 3 ? 0.5f : 1.0f; /* projection */
      // Keeps the writes inside the array when a test asks for a short one.
      if (count > 16 + k * 5) {
        v[16 + k * 5] = 1.0f; /* view */
      }
    }
    // The last three floats, the clip range and the orthographic flag, exist only in an array of
    // full length.
    if (count == PROJ_VIEW_DATA_SIZE) {
      v[32] = 0.1f;
      v[33] = 100.0f;
      v[34] = 1.0f;
    }
    // Hands the property over to the image's group, which frees it along with the image.
    IDP_group_add(IDP_id_properties_get(&ima->id, 1), prop);
  }
  // Collects the faces over all buckets. A face that lies in several of them counts once, so the
  // size of the set is the number of faces accepted.
  std::set<int> listed_faces()
  {
    std::set<int> out;
    for (int b = 0; b < ps.bucket_cols * ps.bucket_rows; b++) {
      for (LinkNode *n = ps.bucketFaces[b]; n; n = n->next) {
        out.insert(int(intptr_t(n->value)));
      }
    }
    return out;
  }
};

TEST_F(ProjPaintBeginTest, StoredViewCoversTheImage)
{
  store_view(PROJ_VIEW_DATA_SIZE);
  proj_paint_begin(&ps);
  ASSERT_NE(ps.mesh_eval, nullptr);
  // Without a region the size of the target comes from the source image.
  EXPECT_EQ(ps.target_w, 64);
  EXPECT_FLOAT_EQ(ps.screen_size[0], 64.0f);
  // 64 / 12.5 is 5.12, and the fraction is dropped.
  EXPECT_EQ(ps.bucket_cols, 5); /* 64 / (50 / 4) */
  // Images are gathered once each, however many faces show them.
  EXPECT_EQ(ps.image_count, 1);
  EXPECT_EQ(listed_faces().size(), size_t(me->totface));
  // The first vertex is at (-2, -2), which the scale of 0.5 takes to the lower left corner of the
  // image. The last one is at the opposite corner.
  EXPECT_NEAR(ps.screenVerts[0][0], 0.0f, 1e-4);
  EXPECT_NEAR(ps.screenVerts[me->totvert - 1][1], 64.0f, 1e-4);
}

TEST_F(ProjPaintBeginTest, OrthographicViewProjectsThroughTheRegion)
{
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  region.winx = region.winy = 100;
  v3d.near = 0.1f;
  v3d.far = 100.0f;
  rv3d.persp = RV3D_ORTHO;
  for (int k = 0; k < 4; k++) {
    rv3d.viewmat[k][k] = rv3d.viewinv[k][k] = 1.0f;
    // The scale of 0.2 leaves a margin around the grid: its corner at 2 comes to 0.4 of the half
    // width, so it covers 30 .. 70 of the 100 pixels.
    rv3d.persmat[k][k] = k < 3 ? 0.2f : 1.0f;
  }
  // Replaces the source chosen in SetUp. The view then comes from the region, its 3D data and the
  // clip range of v3d, which all have to be set before proj_paint_begin.
  ps.source = PROJ_SRC_VIEW;
  ps.region = &region;
  ps.view_region_data = &rv3d;
  ps.view = &v3d;
  proj_paint_begin(&ps);
  ASSERT_NE(ps.mesh_eval, nullptr);
  EXPECT_EQ(ps.orthographic, 1);
  /* the grid's corner (-2, -2) at 50 - 50 * 0.4 */
  EXPECT_NEAR(ps.screenVerts[0][0], 30.0f, 1e-4);
  EXPECT_NEAR(ps.screenVerts[0][1], 30.0f, 1e-4);
  EXPECT_EQ(listed_faces().size(), size_t(me->totface));
}

TEST_F(ProjPaintBeginTest, StoredViewOfWrongLengthIsRefused)
{
  // One float short, so the flag at the end is missing. The length has to be checked before the
  // values are read.
  store_view(PROJ_VIEW_DATA_SIZE - 1);
  proj_paint_begin(&ps);
  EXPECT_EQ(ps.mesh_eval, nullptr);
}

TEST_F(ProjPaintBeginTest, FaceMaskAndImagesWithoutPixels)
{
  store_view(PROJ_VIEW_DATA_SIZE);
  me->editflag |= ME_EDIT_PAINT_MASK;
  for (int f = 0; f < me->totface; f++) {
    // With the paint mask on, only faces that carry this bit are taken, here 0 and 1.
    me->mface[f].flag = f < 2 ? 0x2 : 0;
  }
  Image *empty = QKE_image_alloc("Empty", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  // The path leads to no file, so no pixels can be loaded for this image.
  QVI_str_copy_bounded(empty->name, "/nonexistent/missing.png", sizeof(empty->name));
  static_cast<MTFace *>(CustomData_own_active_layer(&me->fdata, CDMTFace))[1].tpage = empty;
  proj_paint_begin(&ps);
  ASSERT_NE(ps.mesh_eval, nullptr);
  // Faces from 2 on fail the mask and face 1 has an image without pixels, which leaves face 0.
  EXPECT_EQ(listed_faces(), (std::set<int>{0}));
  // An image without a buffer must not take a place in the list, since painting goes through the
  // buffers of the listed images.
  EXPECT_EQ(ps.image_count, 1);
  EXPECT_EQ(ps.images[0].image, ima);
}

TEST_F(ProjPaintBeginTest, WithoutUVLayerNothingIsPainted)
{
  const int index = CustomData_index_of_first_layer(&me->fdata, CDMTFace);
  CustomData_remove_layer_at(&me->fdata, CDMTFace, me->totface, index);
  QKE_mesh_refresh_layer_pointers(me);
  ASSERT_FALSE(CustomData_has_layer_type(&me->fdata, CDMTFace));
  // The stored view is complete, so the refusal checked below can only come from the lack of a UV
  // layer.
  store_view(PROJ_VIEW_DATA_SIZE);
  proj_paint_begin(&ps);
  EXPECT_EQ(ps.mesh_eval, nullptr);
}

} // namespace

#include "paint_pick.h"

namespace
{

TEST(PaintPick, FaceOnMeshWithoutFacesReadsNothing)
{
  Mesh me{};
  const short mval[2] = {10, 10};
  // A marker value: the index must not be written when no face is found.
  unsigned int index = 7;
  /* no view context: reading the back buffer would crash */
  EXPECT_EQ(paint_pick_face(nullptr, &me, mval, &index), 0);
  EXPECT_EQ(index, 7u);
}

} // namespace

namespace
{

/* Two quads A (0 1 4 3) and B (1 2 5 4) sharing the edge 1-4: A's edge 1, B's wrapping edge 3. */
class ProjPaintSeamTest : public EditContextFixture
{
protected:
  ProjectionPaintState ps{};
  MFace faces[2]{};
  MTFace uvs[2]{};
  MVert verts[6]{};
  Image *ima = nullptr, *other = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    const float colour[4] = {1, 1, 1, 1};
    ima = QKE_image_add_generated("A", 4, 4, 0, 0, colour);
    other = QKE_image_add_generated("B", 4, 4, 0, 0, colour);
    // Edge n runs from corner n to the next one. A's edge 1 joins the vertices 1 and 4, and B's
    // edge 3 goes from its last corner, 4, back to its first, 1.
    const int fv[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    // Both faces have U = 0.5 along the shared edge, so without further changes the UVs join
    // there.
    const float fuv[2][4][2] = {{{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}},
                                {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}};
    for (int f = 0; f < 2; f++) {
      faces[f].v1 = fv[f][0];
      faces[f].v2 = fv[f][1];
      faces[f].v3 = fv[f][2];
      faces[f].v4 = fv[f][3];
      memcpy(uvs[f].uv, fuv[f], sizeof(fuv[f]));
      uvs[f].tpage = ima;
    }
    ps.faces = faces;
    ps.face_uvs = uvs;
    ps.verts = verts;
    ps.face_count = 2;
    ps.vert_count = 6;
    ps.seam_bleed = 2.0f;
    ps.bucket_cols = ps.bucket_rows = 1;
    proj_paint_grid_alloc(&ps);
    // Lists for each vertex the faces that use it, which is how the seam check finds a neighbour.
    // Vertices 1 and 4 get both faces, the other four only one.
    for (int f = 0; f < 2; f++) {
      for (int v : fv[f]) {
        QVI_linknode_prepend_arena(&ps.vertFaces[v], reinterpret_cast<void *>(intptr_t(f)),
                                   ps.arenas[0]);
      }
    }
  }
  void TearDown() override
  {
    proj_paint_end(&ps);
    EditContextFixture::TearDown();
  }
};

// The limit lies between 0.0007 and 0.001 in UV. Whole-number offsets do not count, because an
// image repeats: V = 1 and V = 0 are the same place.
TEST_F(ProjPaintSeamTest, SharedEdgeIsASeamOnlyWhenUVsOrImagesDiffer)
{
  struct Case {
    const char *name;
    float b_uv_at_1[2]; /* B's UV at vertex 1 */
    bool other_image;
    bool seam;
  };
  const Case cases[] = {
      {"equal", {0.5f, 0.0f}, false, false},
      {"within limit", {0.5007f, 0.0f}, false, false},
      {"beyond limit", {0.501f, 0.0f}, false, true},
      {"wrapped 1.0 and 0.0", {0.5f, 1.0f}, false, false},
      {"other image", {0.5f, 0.0f}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The flags also record which edges have already been looked at, so results of the previous
    // case have to be cleared before computing again.
    memset(ps.faceSeamFlags, 0, 2);
    // Corner 0 of B is vertex 1. Its UV at vertex 4 is left matching, so a difference at one end
    // is enough to make the edge a seam.
    uvs[1].uv[0][0] = c.b_uv_at_1[0];
    uvs[1].uv[0][1] = c.b_uv_at_1[1];
    uvs[1].tpage = c.other_image ? other : ima;
    proj_paint_face_seams_compute(&ps, 0);
    // The low four bits mark seams, one per edge. The high four bits mark edges that were checked
    // and found joined. For edge 1 these are 2 and 32.
    const unsigned char a_bit = c.seam ? (1 << 1) : (16 << 1);
    const unsigned char b_bit = c.seam ? (1 << 3) : (16 << 3);
    EXPECT_EQ(ps.faceSeamFlags[0] & ((1 << 1) | (16 << 1)), a_bit);
    // Only face 0 was computed. The result is written to the neighbour's edge as well, so that it
    // need not be found a second time.
    EXPECT_EQ(ps.faceSeamFlags[1] & ((1 << 3) | (16 << 3)), b_bit);
    EXPECT_TRUE(ps.faceSeamFlags[0] & (1 << 0)); /* the open edge 0-1 */
    EXPECT_TRUE(ps.faceSeamFlags[0] & (1 << 2));
    EXPECT_TRUE(ps.faceSeamFlags[0] & (1 << 3));
  }
}

TEST_F(ProjPaintSeamTest, StencilMask)
{
  /* a white opaque stencil: (765 / 768) * (255 / 256) of the mask is taken away */
  ps.use_stencil_layer = 1;
  // The stencil uses the same UVs as the faces, so it samples the white image A.
  ps.stencil_uvs = uvs;
  const float w[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
  const float white = (765.0f / 768.0f) * (255.0f / 256.0f);
  EXPECT_NEAR(proj_paint_pixel_mask(&ps, 0, 0, w), 1.0f - white, 1e-6);
  // Even full white leaves about 0.008 of the mask, because the divisors are 768 and 256 and not
  // 765 and 255.
  EXPECT_GT(proj_paint_pixel_mask(&ps, 0, 0, w), 0.0f);
  ps.invert_stencil = 1;
  EXPECT_NEAR(proj_paint_pixel_mask(&ps, 0, 0, w), white, 1e-6);
  uvs[0].tpage = nullptr; /* no stencil image: nothing painted */
  EXPECT_EQ(proj_paint_pixel_mask(&ps, 0, 0, w), 0.0f);
}

TEST_F(ProjPaintSeamTest, NormalFalloffMask)
{
  for (MVert &v : verts) {
    // Vertex normals are stored as shorts, where 32767 is 1.0: each vertex faces straight along z.
    // With equal normals the weights in w have no influence on the angle.
    v.no[2] = 32767;
  }
  ps.use_normal_falloff = 1;
  ps.orthographic = 1;
  const float tilt = 0.6f;
  ps.view_dir[0] = std::sin(tilt);
  ps.view_dir[2] = std::cos(tilt);
  // Taken back from the rounded cosine and not from tilt itself, so that it equals the angle the
  // mask computes and the limits below are met exactly.
  const float angle = std::acos(ps.view_dir[2]);
  const float w[3] = {0.2f, 0.3f, 0.5f};

  ps.normal_angle = angle; /* exactly at the outer angle */
  ps.normal_angle_inner = angle / 2;
  ps.normal_angle_range = ps.normal_angle - ps.normal_angle_inner;
  // The outer limit is exclusive: a pixel that reaches it gets nothing.
  EXPECT_EQ(proj_paint_pixel_mask(&ps, 0, 1, w), 0.0f);

  ps.normal_angle = 2 * angle; /* inner = angle: no falloff yet */
  ps.normal_angle_inner = angle;
  ps.normal_angle_range = angle;
  EXPECT_FLOAT_EQ(proj_paint_pixel_mask(&ps, 0, 1, w), 1.0f);

  ps.normal_angle_inner = angle / 2; /* halfway through the falloff range */
  ps.normal_angle_range = ps.normal_angle - ps.normal_angle_inner;
  // With an angle of 0.6 the outer limit is 1.2 and the inner 0.3, so the mask is (1.2 - 0.6) /
  // 0.9, about 0.67.
  EXPECT_NEAR(proj_paint_pixel_mask(&ps, 0, 1, w), (2 * angle - angle) / (1.5f * angle), 1e-5);
}

} // namespace

namespace
{

TEST(ProjPaintSeamUVs, SquareCornersMoveOutDiagonally)
{
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  float out[4][2];
  proj_paint_seam_uvs_outset(out, uvs, 1, 2.0f, 100, 100);
  /* a right angle taken as degrees: factor 1 / cos(pi/2 * pi/180) */
  const float factor = 1.0f / std::cos(float(M_PI / 2 * M_PI / 180));
  // The corner moves 2 pixels along the diagonal, which is 2 / sqrt(2) = 1.41 pixels on each axis,
  // or about 0.0141 in UV on an image 100 pixels wide.
  const float step = 2.0f * factor / std::sqrt(2.0f) / 100.0f;
  const float expected[4][2] = {
      {-step, -step}, {1 + step, -step}, {1 + step, 1 + step}, {-step, 1 + step}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(out[i][0], expected[i][0], 1e-6) << i;
    EXPECT_NEAR(out[i][1], expected[i][1], 1e-6) << i;
  }
}

TEST_F(ProjPaintBucketsTest, PickFaceTakesTheNearestSide)
{
  /* two overlapping quads over the screen, the second nearer (smaller depth) */
  mesh({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}},
       {quad(0, 1, 2, 3), quad(4, 5, 6, 7)});
  ps.orthographic = 1;
  for (int i = 0; i < 8; i++) {
    // Set after mesh(), which leaves the depths at 0. ps.screenVerts points at this same storage,
    // so the change is seen at once.
    screen[i][2] = i < 4 ? 0.5f : 0.25f;
  }
  for (int b = 0; b < 16; b++) {
    // The lists are filled by hand with both faces in each bucket, so the choice has to come from
    // the depths and not from the sorting.
    QVI_linknode_prepend_arena(&ps.bucketFaces[b], reinterpret_cast<void *>(intptr_t(0)),
                               ps.arenas[0]);
    QVI_linknode_prepend_arena(&ps.bucketFaces[b], reinterpret_cast<void *>(intptr_t(1)),
                               ps.arenas[0]);
  }
  int side = -1;
  float w[3];
  const float lower_right[2] = {80, 10}, upper_left[2] = {10, 80}, outside[2] = {150, 10};
  EXPECT_EQ(proj_paint_pick_face(&ps, lower_right, &side, w), 1);
  // A quad is split along the diagonal from its first to its third corner. Side 0 is the triangle
  // of corners 1, 2 and 3, which covers the lower right; side 1 has corners 1, 3 and 4.
  EXPECT_EQ(side, 0);
  EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6);
  EXPECT_EQ(proj_paint_pick_face(&ps, upper_left, &side, w), 1);
  EXPECT_EQ(side, 1);
  // Face indices start at 0, so a miss has to be reported as -1.
  EXPECT_EQ(proj_paint_pick_face(&ps, outside, &side, w), -1);
}

} // namespace

namespace
{

// Scales by 255, rounds to nearest and limits to 0 .. 255. The step to 255 is at 254.5 / 255,
// about 0.99804: 0.998 gives 254.49 and stays 254, while 0.9981 gives 254.52 and becomes 255.
TEST(ProjPaintColour, FloatToByte)
{
  const std::pair<float, int> cases[] = {
      {-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {0.998f, 254}, {0.9981f, 255}, {2.0f, 255}};
  for (const auto &c : cases) {
    EXPECT_EQ(proj_paint_float_to_byte(c.first), c.second) << c.first;
  }
}

/* One screen-filling quad whose UVs map 1:1 onto a 4 x 4 image with one red pixel at (3, 0). */
class ProjPaintPickColourTest : public EditContextFixture
{
protected:
  ProjectionPaintState ps{};
  float screen[4][4] = {{0, 0, 0, 1}, {100, 0, 0, 1}, {100, 100, 0, 1}, {0, 100, 0, 1}};
  MFace face{};
  MTFace uv{};
  void SetUp() override
  {
    EditContextFixture::SetUp();
    const float black[4] = {0, 0, 0, 1};
    for (int use_float : {0, 1}) {
      images[use_float] = QKE_image_add_generated(use_float ? "F" : "B", 4, 4, use_float, 0,
                                                  black);
      ImBuf *ibuf = QKE_image_get_buffer(images[use_float], nullptr);
      if (use_float) {
        // Four floats per pixel: index 12 is the red channel of pixel (3, 0).
        ibuf->float_pixels[4 * 3] = 1.0f;
      }
      else {
        ibuf->byte_pixels[3] = 0xff0000ffu; /* R in the lowest byte */
      }
    }
    face.v1 = 0, face.v2 = 1, face.v3 = 2, face.v4 = 3;
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    memcpy(uv.uv, uvs, sizeof(uvs));
    ps.faces = &face;
    ps.face_uvs = &uv;
    ps.screenVerts = screen;
    ps.orthographic = 1;
    ps.bucket_cols = ps.bucket_rows = 4;
    ps.screen_size[0] = ps.screen_size[1] = 100.0f;
    ps.screen_max[0] = ps.screen_max[1] = 100.0f;
    proj_paint_grid_alloc(&ps);
    for (int b = 0; b < 16; b++) {
      // The null pointer is face index 0. The quad fills the screen, so it belongs in each of the
      // 16 buckets.
      QVI_linknode_prepend_arena(&ps.bucketFaces[b], nullptr, ps.arenas[0]);
    }
  }
  void TearDown() override
  {
    // The array belongs to the fixture, so ps must let go of it before proj_paint_end frees what
    // the state owns.
    ps.screenVerts = nullptr;
    proj_paint_end(&ps);
    EditContextFixture::TearDown();
  }
  // Indexed by use_float: 0 is the byte image, 1 the float image.
  Image *images[2] = {};
};

TEST_F(ProjPaintPickColourTest, NearestPixelInEitherKind)
{
  // (90, 10) has UV (0.9, 0.1), which times 4 is (3.6, 0.4) and so falls in pixel (3, 0). (10, 10)
  // falls in pixel (0, 0).
  const float red_pixel[2] = {90, 10}, black_pixel[2] = {10, 10};
  for (int use_float : {0, 1}) {
    SCOPED_TRACE(use_float);
    uv.tpage = images[use_float];
    float f[4];
    unsigned char b[4];
    // The colour goes to whichever output is given, as floats or as bytes, and is converted if the
    // image is of the other kind. The last argument 0 asks for the nearest pixel without
    // interpolation.
    ASSERT_EQ(proj_paint_pick_color(&ps, red_pixel, f, nullptr, 0), 1);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
    ASSERT_EQ(proj_paint_pick_color(&ps, red_pixel, nullptr, b, 0), 1);
    EXPECT_EQ(b[0], 255);
    ASSERT_EQ(proj_paint_pick_color(&ps, black_pixel, nullptr, b, 0), 1);
    EXPECT_EQ(b[0], 0);
  }
  const float off_screen[2] = {150, 10};
  float f[4];
  EXPECT_EQ(proj_paint_pick_color(&ps, off_screen, f, nullptr, 0), 0);
}

} // namespace

namespace
{

TEST_F(ProjPaintPickColourTest, PixelRecordsAndCloneSource)
{
  uv.tpage = images[0];
  ImBuf *ibuf = QKE_image_get_buffer(images[0], nullptr);
  const float w[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
  const float co[2] = {10, 10};
  ps.tool = 0;
  ProjectionPaintPixel *pp = proj_paint_pixel_new(&ps, 0, ibuf, 3, 2, 0.5f, 0, 0, co, 0, w);
  // The record points straight into the image buffer, so painting through it changes the image.
  EXPECT_EQ(pp->pixel.uint, ibuf->byte_pixels + 3 + 2 * 4);
  EXPECT_EQ(pp->orig_color.uint, pp->new_color.uint);
  // The mask is kept as a 16-bit number: 0.5 * 65535 is 32767.5, cut to 32767.
  EXPECT_EQ(pp->mask, 32767);
  // The image is divided into 8 x 8 redraw cells. Pixel (3, 2) of 4 x 4 is in column 3 * 8 / 4 = 6
  // and row 2 * 8 / 4 = 4, which makes cell 6 + 4 * 8 = 38.
  EXPECT_EQ(pp->redraw_cell, 6 + 8 * 4);

  /* clone from the screen: the source 80 pixels to the left is the red pixel */
  ps.tool = PAINT_TOOL_CLONE;
  // The offset is subtracted from the pixel's screen position: 10 - (-80) = 90, and (90, 10) is on
  // the red pixel.
  ps.clone_offset[0] = -80;
  const float src[2] = {10, 10};
  pp = proj_paint_pixel_new(&ps, 0, ibuf, 0, 0, 1.0f, 0, 0, src, 0, w);
  // The clone record starts with the plain one, so the pointer can be viewed as either. This holds
  // only for records made while the clone tool is set.
  const auto *clone = reinterpret_cast<ProjectionPaintPixelClone *>(pp);
  EXPECT_EQ(clone->clone_color.ch[3], 255);
  ps.clone_offset[0] = 500; /* nothing there */
  pp = proj_paint_pixel_new(&ps, 0, ibuf, 0, 0, 1.0f, 0, 0, src, 0, w);
  // The source would be at 10 - 500 = -490, where there is no face. Alpha 0 marks a clone colour
  // with nothing to paint.
  EXPECT_EQ(reinterpret_cast<ProjectionPaintPixelClone *>(pp)->clone_color.ch[3], 0);
}

} // namespace
