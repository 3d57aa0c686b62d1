/* UV drawing into a real GL context: what is sent is caught in GL's feedback mode (primitives
 * with their colours in window pixels), point sizes are read back from the off-screen pixels. */
#include "ED_image.h"
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "editmesh_records_fixture.h"
#include "editmesh_scene_fixture.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "gpu_test_context.h"
#include "gpu_test_feedback.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_colortools.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_image.h"
#include "QKE_modifier_stack.h"
#include "QVI_threads.h"
#include "UI_resources.h"

#include "image_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

// Side of the off-screen buffer in pixels. The projection maps the unit UV square onto it, so a
// window coordinate divided by this gives the UV back.
constexpr int kSize = 64;
/* SpaceImage.flag */
constexpr int SI_IMAGE_PAINTING = 0x8;
constexpr int SI_DRAW_STRETCH = 0x200000;

using Colour = std::array<int, 3>;

/* A primitive of the feedback with its vertex colours in bytes. */
struct FeedbackVertex {
  float x, y;
  Colour colour;
};
struct Primitive {
  GLenum kind;
  std::vector<FeedbackVertex> verts;

  // Needs at least one vertex, since the sum is divided by their number.
  float centre_x() const
  {
    float s = 0.0f;
    for (const FeedbackVertex &v : verts) {
      s += v.x;
    }
    return s / float(verts.size());
  }
};

// Rounds to the nearest step, so a byte colour that GL turned into a float comes back as the same
// byte.
Colour bytes(float r, float g, float b)
{
  return {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
}

// Expected stretch colours come from the ramp function itself, so the tests need no colour table
// of their own.
Colour ramp(float value)
{
  float r, g, b;
  QKE_weight_ramp_color(value, &r, &g, &b);
  return bytes(r, g, b);
}

// Looks the colour up at call time in the theme space that SetUp makes current, and leaves out the
// alpha.
Colour theme(int colorid)
{
  unsigned char c[4];
  UI_theme_color_get_bytes4(colorid, c);
  return {c[0], c[1], c[2]};
}

// Holds a minimal UV editor: an edit mesh in a Mesh in an Object, an image space and a region,
// drawn into an off-screen buffer. These are plain members linked by pointers, so the mesh data
// needs no freeing of its own. Tests add faces, set flags and compare what draw_uvedit_main sends.
class UvDrawGL : public EditMeshSceneTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  EditMeshRecords rec;
  Mesh me{};
  Object ob{};
  SpaceImage sima{};
  ARegion region{};

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      // The skip returns before the base fixture is set up, so TearDown has to check for it.
      GTEST_SKIP() << "no GL context: " << reason;
    }
    QVI_threads_api_init();
    EditMeshSceneTest::SetUp();
    UI_theme_default_init();
    UI_theme_set(SPACE_IMAGE, 0);
    // The buffer stays bound for the whole test, so the drawing and the pixel reads both go to it.
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is the full width of the buffer, in line with the view rectangle set below.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The drawing starts from the object and reaches the edit mesh through these links.
    me.edit_mesh = &rec.em;
    me.drawflag = ME_DRAW_EDGES | ME_DRAW_FACES;
    ob.type = OB_MESH;
    ob.data = &me;
    rec.uv_layer_add();
    sima.spacetype = SPACE_IMAGE;
    sima.zoom = 1.0f;
    sima.iuser.ok = 1;
    sima.cursor[0] = sima.cursor[1] = 0.5f;
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
    // Sync selection is off unless a test turns it on. Without it, the editor shows only faces
    // selected in the mesh.
    scene->toolsettings->uv_flag = 0;
  }
  void TearDown() override
  {
    // A skipped test has no buffer, theme or scene to release, and the base class was not set up
    // either.
    if (IsSkipped()) {
      return;
    }
    QKE_scopes_free(&sima.scopes);
    // The buffer can be null here, because TearDown also runs after the assertion in SetUp has
    // failed.
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
    EditMeshSceneTest::TearDown();
  }

  MTFace *tf(int f) { return ED_uvedit_face_uv(&rec.em, rec.faces[size_t(f)]); }

  /* A face from 3D positions (z 0) with its UVs, selected in the mesh. */
  EditMeshFace *face(std::vector<std::array<float, 2>> co, std::vector<std::array<float, 2>> uv)
  {
    // Each face gets vertices of its own, so faces made here never share an edge in the mesh, even
    // where their positions meet.
    const int base = int(rec.verts.size());
    for (const auto &c : co) {
      rec.vert(c[0], c[1], 0.0f);
    }
    EditMeshFace *efa = co.size() == 4 ? rec.face(base, base + 1, base + 2, base + 3) :
                                         rec.face(base, base + 1, base + 2);
    // Zero-filled, so a triangle's unused fourth UV has a defined value.
    std::array<std::array<float, 2>, 4> uvs{};
    for (size_t i = 0; i < uv.size(); i++) {
      uvs[i] = uv[i];
    }
    rec.uvs_set(efa, uvs);
    efa->select = EM_SELECT;
    return efa;
  }

  /* What draw sends to GL. */
  static std::vector<Primitive> capture(const std::function<void()> &draw)
  {
    std::vector<Primitive> out;
    for (const GPUFeedbackPrimitive &p : gpu_test_feedback_capture(draw)) {
      Primitive q{p.kind, {}};
      for (const GPUFeedbackVertex &v : p.verts) {
        q.verts.push_back({v.x, v.y, bytes(v.rgba[0], v.rgba[1], v.rgba[2])});
      }
      out.push_back(q);
    }
    return out;
  }
  std::vector<Primitive> draw_main()
  {
    return capture([&] { draw_uvedit_main(&sima, &region, scene, &ob); });
  }
  static std::vector<Primitive> of_kind(const std::vector<Primitive> &all, GLenum kind)
  {
    std::vector<Primitive> out;
    for (const Primitive &p : all) {
      if (p.kind == kind) {
        out.push_back(p);
      }
    }
    return out;
  }

  /* Pixels of exactly colour c after drawing. */
  int pixels_of(Colour c)
  {
    // Clears to a mid grey, so the background cannot be counted as the pure colour a test looks
    // for.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_uvedit_main(&sima, &region, scene, &ob);
    std::vector<unsigned char> px(size_t(kSize) * kSize * 4);
    // A row is 64 * 4 = 256 bytes, a multiple of GL's default pack alignment, so the rows follow
    // each other without padding.
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int count = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      // Adds 1 for each pixel whose three channels all match; alpha is not compared.
      count += px[i] == c[0] && px[i + 1] == c[1] && px[i + 2] == c[2];
    }
    return count;
  }
  static void set_theme_value(int colorid, unsigned char value)
  {
    // Writes into the theme itself. Each test starts from a fresh default theme, so the change
    // does not reach the next one.
    auto *th = static_cast<bTheme *>(QKE_userdef.themes.first);
    *const_cast<unsigned char *>(UI_theme_color_ptr(th, SPACE_IMAGE, colorid)) = value;
  }
};

}  // namespace

TEST_F(UvDrawGL, ImagePaintingDrawsOnlyGreyOutlinesAndNoCursor)
{
  face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.1f, 0.4f}});
  face({{1, 0}, {2, 0}, {1, 1}}, {{0.6f, 0.6f}, {0.9f, 0.6f}, {0.6f, 0.9f}});
  rec.faces[1]->select = 0; /* shadows show faces the UV editor would not */

  // The normal mode is drawn first to show that the cursor would be seen. Without that, its
  // absence in painting mode would prove nothing.
  const auto editing = draw_main();
  bool cursor_white = false;
  for (const Primitive &p : of_kind(editing, GL_LINE_TOKEN)) {
    cursor_white |= p.verts[0].colour == Colour{255, 255, 255};
  }
  EXPECT_TRUE(cursor_white) << "editing draws the cursor";

  sima.flag |= SI_IMAGE_PAINTING;
  const auto painting = draw_main();
  ASSERT_EQ(painting.size(), 7u) << "four and three outline edges, nothing else";
  for (const Primitive &p : painting) {
    EXPECT_EQ(p.kind, GLenum(GL_LINE_TOKEN));
    for (const FeedbackVertex &v : p.verts) {
      EXPECT_EQ(v.colour, (Colour{112, 112, 112}));
    }
  }
}

TEST_F(UvDrawGL, AScaledCopyOfTheFaceIsRampZeroInBothStretchModes)
{
  /* A parallelogram whose UVs, times the 512 x 256 image's aspect (2, 1), are a quarter of it. */
  face({{0, 0}, {2, 0}, {3, 1}, {1, 1}},
       {{0, 0}, {0.25f, 0}, {0.375f, 0.25f}, {0.125f, 0.25f}});
  const float black[4] = {0, 0, 0, 1};
  // Generated images give the drawing a known size, from which it takes the aspect ratio.
  sima.image = QKE_image_add_generated("Wide", 512, 256, 0, 0, black);
  sima.flag |= SI_DRAW_STRETCH;
  // The UVs times (2, 1) are (0, 0), (0.5, 0), (0.75, 0.25) and (0.25, 0.25), each a quarter of
  // the position. Angles and area shares both match, so both modes have to give the lowest ramp
  // colour.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode ? "area" : "angle");
    sima.dt_uvstretch = char(mode);
    const auto polygons = of_kind(draw_main(), GL_POLYGON_TOKEN);
    ASSERT_FALSE(polygons.empty());
    for (const Primitive &p : polygons) {
      for (const FeedbackVertex &v : p.verts) {
        EXPECT_EQ(v.colour, ramp(0.0f));
      }
    }
  }
  /* Without the aspect the angles differ. */
  sima.image = QKE_image_add_generated("Square", 256, 256, 0, 0, black);
  sima.dt_uvstretch = 0;
  const auto square = of_kind(draw_main(), GL_POLYGON_TOKEN);
  ASSERT_FALSE(square.empty());
  // With a square image the UV angle at corner 0 is about 63 degrees against 45 in the mesh, so
  // the colour has to leave the low end. This shows that the aspect is used.
  EXPECT_NE(square[0].verts[0].colour, ramp(0.0f));
}

TEST_F(UvDrawGL, UvsAtOnePointDrawEveryVisibleFaceRedInAreaMode)
{
  /* Triangles: GL reports a quad as two of them. */
  for (int f = 0; f < 3; f++) {
    // The triangles are spread out in 3D and have a real area; only their UVs collapse.
    const float x = float(f) * 2;
    face({{x, 0}, {x + 1, 0}, {x, 1}}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
  }
  rec.faces[2]->select = 0; /* not shown without sync selection */
  sima.flag |= SI_DRAW_STRETCH;
  sima.dt_uvstretch = 1;
  /* One point has no area to draw: the faces are caught by their colour before rasterising. */
  const auto polygons = of_kind(draw_main(), GL_POLYGON_TOKEN);
  int red = 0;
  for (const Primitive &p : polygons) {
    red += p.verts[0].colour == Colour{255, 0, 0};
  }
  // Three faces were made and one is deselected, so two remain, each reported as one polygon.
  EXPECT_EQ(red, 2);
}

TEST_F(UvDrawGL, AHiddenActiveFaceIsNeitherFilledNorStippled)
{
  // With sync selection a face is shown by its hide flag and not by its selection, so the
  // unselected face 1 is still filled.
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.1f, 0.4f}});
  face({{2, 0}, {3, 0}, {3, 1}, {2, 1}}, {{0.6f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.4f}, {0.6f, 0.4f}});
  rec.faces[1]->select = 0;
  rec.em.act_face = rec.faces[0];
  /* Fills by the side they lie on (GL reports each quad as two triangles). */
  auto fills = [&](std::vector<Colour> *left, std::vector<Colour> *right) {
    for (const Primitive &p : of_kind(draw_main(), GL_POLYGON_TOKEN)) {
      (p.centre_x() < 0.5f * kSize ? left : right)->push_back(p.verts[0].colour);
    }
  };
  /* Shown, the active face is drawn once, through the stipple, in the active colour. */
  std::vector<Colour> left, right;
  fills(&left, &right);
  // Two triangles make up the one quad. A plain fill under the stipple would add two more entries.
  EXPECT_EQ(left, std::vector<Colour>(2, theme(THC_EDITMESH_ACTIVE)));
  EXPECT_EQ(right, std::vector<Colour>(2, theme(THC_FACE)));

  rec.faces[0]->hide = 1;
  // The lambda appends, so both lists must be emptied before the second drawing.
  left.clear();
  right.clear();
  fills(&left, &right);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(right, std::vector<Colour>(2, theme(THC_FACE)));
}

TEST_F(UvDrawGL, PinsAreDrawnAboutTwiceTheVertexSize)
{
  // Edge and face drawing are off and the cursor is moved out of view, so the pin is the only
  // thing that can leave red pixels.
  me.drawflag = 0;
  sima.dt_uv = 2; /* black edges */
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  // Corner 0 lies in the middle of the buffer, so its point is not cut off at the border.
  face({{0, 0}, {1, 0}, {0, 1}}, {{0.5f, 0.5f}, {0.9f, 0.1f}, {0.9f, 0.9f}});
  tf(0)->unwrap = UV_CORNER_PIN(0);
  const struct {
    int size, pin;
  } cases[] = {{3, 5}, {4, 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    set_theme_value(THC_VERTEX_SIZE, (unsigned char)c.size);
    // The pin is a filled square, so its pixel count is the side squared: 25 for a vertex size of
    // 3 and 64 for a vertex size of 4.
    EXPECT_EQ(pixels_of({255, 0, 0}), c.pin * c.pin);
  }
}

TEST_F(UvDrawGL, SelectedEdgesChangeColourOnlyWhereTheSelectionChanges)
{
  face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.1f, 0.4f}});
  // Corners 0 and 1 are the two ends of the first edge, the only edge with both ends selected.
  tf(0)->flag = UV_CORNER_SEL(0) | UV_CORNER_SEL(1);
  scene->toolsettings->uv_selectmode = 2; /* edge: one colour per edge */
  me.drawflag = ME_DRAW_EDGES;
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  std::vector<Colour> edges;
  for (const Primitive &p : of_kind(draw_main(), GL_LINE_TOKEN)) {
    // Leaves out the black outline underneath, so only the coloured pass is compared.
    if (p.verts[0].colour != Colour{0, 0, 0}) {
      edges.push_back(p.verts[0].colour);
    }
  }
  ASSERT_EQ(edges.size(), 4u) << "the grey and selected pass over the black outline";
  EXPECT_EQ(edges[0], theme(THC_VERTEX_SELECT)) << "edge 1-2 is selected";
  for (size_t i = 1; i < 4; i++) {
    EXPECT_EQ(edges[i], (Colour{192, 192, 192}));
  }
}

TEST_F(UvDrawGL, OtherSelectedObjectsShowTheirOutlinesOfTheActiveFacesImage)
{
  const float black[4] = {0, 0, 0, 1};
  Image *shown = QKE_image_add_generated("Shown", 64, 64, 0, 0, black);
  Image *other_image = QKE_image_add_generated("Other", 64, 64, 0, 0, black);
  face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.1f, 0.4f}});
  tf(0)->tpage = shown;
  rec.em.act_face = rec.faces[0];
  /* Another mesh object of the scene, selected on a shown layer, with a quad and a triangle. */
  Object *other = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                              {{0, 1, 2, 3}, {0, 1, 2, 0}});
  Mesh *ome = static_cast<Mesh *>(other->data);
  CustomData_add_layer_of_type(&ome->fdata, CDMTFace, CD_ZEROED, nullptr, ome->totface);
  // Adding the layer does not set ome->mtface by itself; the refresh does, and the loop below
  // writes through it.
  QKE_mesh_refresh_layer_pointers(ome);
  const float uv[4][2] = {{0.6f, 0.6f}, {0.9f, 0.6f}, {0.9f, 0.9f}, {0.6f, 0.9f}};
  for (int a = 0; a < 2; a++) {
    // Both faces get the same UVs, so only their image tells them apart in the count.
    std::memcpy(ome->mtface[a].uv, uv, sizeof(uv));
  }
  ome->mtface[0].tpage = shown;
  ome->mtface[1].tpage = other_image;
  sima.flag |= 0x800000; /* "draw_other_objects" */
  me.drawflag = 0;
  sima.dt_uv = 3; /* white */
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  auto grey_lines = [&] {
    int n = 0;
    for (const Primitive &p : of_kind(draw_main(), GL_LINE_TOKEN)) {
      n += p.verts[0].colour == Colour{96, 96, 96};
    }
    return n;
  };
  EXPECT_EQ(grey_lines(), 4) << "the quad of the same image, not the triangle";
  Base *base = static_cast<Base *>(scene->base.last);
  // The checks below change the flags of this base, so it must really be the other object's.
  ASSERT_EQ(base->object, other);
  base->flag &= ~BA_SELECT;
  EXPECT_EQ(grey_lines(), 0) << "unselected";
  // Selected again, so that the last zero can only come from the viewport restriction.
  base->flag |= BA_SELECT;
  other->restrictflag |= OB_RESTRICT_VIEW;
  EXPECT_EQ(grey_lines(), 0) << "hidden in the viewport";
}

TEST_F(UvDrawGL, DashedEdgesStippleOverADarkOutline)
{
  face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.1f, 0.4f}});
  me.drawflag = 0;
  sima.dt_uv = 1;
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  int dark = 0, light = 0;
  // Feedback is taken before rasterisation, where stippling applies, so a dashed line still
  // arrives as one whole primitive.
  for (const Primitive &p : of_kind(draw_main(), GL_LINE_TOKEN)) {
    dark += p.verts[0].colour == Colour{17, 17, 17};
    light += p.verts[0].colour == Colour{144, 144, 144};
  }
  EXPECT_EQ(dark, 4);
  EXPECT_EQ(light, 4) << "1-2, 1-4 and the strip 2-3-4";
}

TEST_F(UvDrawGL, FaceDotsAndUvPointsFollowTheSelectMode)
{
  me.drawflag = 0;
  sima.dt_uv = 2; /* black edges */
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  face({{0, 0}, {1, 0}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.1f, 0.4f}});
  face({{2, 0}, {3, 0}, {2, 1}}, {{0.6f, 0.6f}, {0.9f, 0.6f}, {0.6f, 0.9f}});
  // Without sync the selection is read from the UV flags, with sync from the mesh. Face 0 is
  // selected both ways, so the expected dot colours hold for both kinds of row.
  tf(0)->flag = UV_FACE_SEL_ALL; /* face 0 selected without sync */
  const struct {
    bool sync;
    short selectmode, uv_selectmode;
    bool dots, uvs;
  } cases[] = {
      {false, SCE_SELECT_VERTEX, 4, true, true},
      {false, SCE_SELECT_FACE, 1, false, true},
      {false, SCE_SELECT_FACE, 8, false, true}, /* island mode has no dots */
      {true, SCE_SELECT_FACE, 1, true, false},  /* face mode alone: dots instead of UVs */
      {true, SCE_SELECT_VERTEX | SCE_SELECT_FACE, 1, true, true},
      {true, SCE_SELECT_VERTEX, 4, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "sync " << c.sync << " selectmode " << c.selectmode
                                    << " uv_selectmode " << c.uv_selectmode);
    scene->toolsettings->uv_flag = c.sync ? UV_SYNC_SELECTION : 0;
    scene->toolsettings->selectmode = c.selectmode;
    scene->toolsettings->uv_selectmode = c.uv_selectmode;
    /* With sync selection the mesh's face flag is the face's selection. */
    rec.faces[1]->select = c.sync ? 0 : EM_SELECT;
    std::vector<Primitive> dots;
    int uvs = 0;
    for (const Primitive &p : of_kind(draw_main(), GL_POINT_TOKEN)) {
      // Turns pixels back into UVs. The triangles' centres are (0.2, 0.2) and (0.7, 0.7), as (0.1
      // + 0.4 + 0.1) / 3 = 0.2, and no corner lies within 0.02 of them, so position alone
      // separates dots from UV points.
      const float u = p.verts[0].x / kSize, v = p.verts[0].y / kSize;
      const bool centre = std::fabs(u - 0.2f) < 0.02f || std::fabs(u - 0.7f) < 0.02f;
      if (centre && std::fabs(u - v) < 0.02f) {
        dots.push_back(p);
      }
      else {
        uvs++;
      }
    }
    // Two triangles with three corners each; both faces are shown in each row.
    EXPECT_EQ(uvs, c.uvs ? 6 : 0);
    if (!c.dots) {
      EXPECT_TRUE(dots.empty());
      continue;
    }
    ASSERT_EQ(dots.size(), 2u);
    /* The unselected face's dot first, in the wire colour, then the selected one's. */
    EXPECT_NEAR(dots[0].verts[0].x / kSize, 0.7f, 0.02f);
    EXPECT_EQ(dots[0].verts[0].colour, theme(THC_WIRE));
    EXPECT_NEAR(dots[1].verts[0].x / kSize, 0.2f, 0.02f);
    EXPECT_EQ(dots[1].verts[0].colour, theme(THC_FACE_DOT));
  }
}

TEST_F(UvDrawGL, VertexModeOutlinesShadeEachCornerBySelection)
{
  face({{0, 0}, {1, 0}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.1f, 0.4f}});
  // The two edges at corner 0 run from the selection colour to grey, and the third edge is grey at
  // both ends.
  tf(0)->flag = UV_CORNER_SEL(0);
  scene->toolsettings->uv_selectmode = 1; /* vertex: colours interpolate along the edges */
  me.drawflag = ME_DRAW_EDGES;
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  int lines = 0;
  for (const Primitive &p : of_kind(draw_main(), GL_LINE_TOKEN)) {
    // Both ends must be black: a coloured line may have any colour at a single end.
    if (p.verts[0].colour == Colour{0, 0, 0} && p.verts[1].colour == Colour{0, 0, 0}) {
      continue; /* the dark outline under it */
    }
    lines++;
    for (const FeedbackVertex &v : p.verts) {
      // Lines can start at either end, so the corner is found by its position and not by its index
      // in the primitive.
      const bool at_corner_0 = std::fabs(v.x / kSize - 0.1f) < 0.02f &&
                               std::fabs(v.y / kSize - 0.1f) < 0.02f;
      EXPECT_EQ(v.colour, (at_corner_0 ? theme(THC_VERTEX_SELECT) : Colour{192, 192, 192}))
          << "at " << v.x << ", " << v.y;
    }
  }
  EXPECT_EQ(lines, 3);
}

TEST_F(UvDrawGL, ModifiedEdgesComeFromTheFinalMeshUnlessSyncSelectionShowsTheCage)
{
  GPU_hooks_install(); /* derived meshes draw through the GPU module */
  face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.1f, 0.4f}});
  me.drawflag = 0;
  sima.dt_uv = 3; /* white */
  sima.cursor[0] = sima.cursor[1] = -1.0f;
  sima.flag |= 0x20; /* "draw_modified_edges" */
  auto grey_lines = [&] {
    int n = 0;
    for (const Primitive &p : of_kind(draw_main(), GL_LINE_TOKEN)) {
      n += p.verts[0].colour == Colour{112, 112, 112};
    }
    return n;
  };
  /* Without modifiers the cage is the final mesh, whose UVs sync selection shows already. */
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  // Drawing also evaluates the edit mesh, which fills the derived meshes checked next. It
  // therefore has to come before them.
  EXPECT_EQ(grey_lines(), 0);
  ASSERT_NE(rec.em.derived_final, nullptr) << "drawing evaluated the edit mesh";
  // With no modifiers both pointers name the same mesh, which matters again when it is released
  // below.
  EXPECT_EQ(rec.em.derived_final, rec.em.derived_cage);
  scene->toolsettings->uv_flag = 0;
  EXPECT_EQ(grey_lines(), 4);

  /* A final mesh of its own with UVs (a modifier's result) is drawn in any selection mode. */
  Object *result = mesh_object({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  Mesh *rme = static_cast<Mesh *>(result->data);
  CustomData_add_layer_of_type(&rme->fdata, CDMTFace, CD_ZEROED, nullptr, rme->totface);
  // The face layer was just added, so rme->mtface has to be refreshed before UVs are written
  // through it.
  QKE_mesh_refresh_layer_pointers(rme);
  const float uv[3][2] = {{0.6f, 0.6f}, {0.9f, 0.6f}, {0.6f, 0.9f}};
  std::memcpy(rme->mtface[0].uv, uv, sizeof(uv));
  DerivedMesh *own = CDDM_from_mesh(rme, result);
  DerivedMesh *evaluated = rec.em.derived_final;
  rec.em.derived_final = own;
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  // The result is a single triangle, so three lines replace the quad's four. This shows that the
  // final mesh is read and not the cage.
  EXPECT_EQ(grey_lines(), 3);
  sima.flag &= ~0x20;
  EXPECT_EQ(grey_lines(), 0) << "only when asked";

  // Put back before the other mesh is released, so the edit mesh does not point at freed memory.
  rec.em.derived_final = evaluated;
  own->release(own);
  // Marks the mesh to be freed by the release that follows. As cage and final are one mesh, it is
  // released once and both pointers are cleared.
  evaluated->freeOnRelease = 1;
  evaluated->release(evaluated);
  rec.em.derived_final = rec.em.derived_cage = nullptr;
  MEM_free_block(ob.bb); /* the evaluation's bounds */
  ob.bb = nullptr;
  // Comes last, after both derived meshes are gone, since their buffers came from this pool.
  GPU_buffer_pool_free(nullptr); /* the shared pool the derived mesh drew from */
}
