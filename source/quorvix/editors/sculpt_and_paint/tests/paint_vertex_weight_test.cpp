/* Vertex and weight painting: the mixing rules, the stroke-start clamps, shared-colour
 * averaging, normalisation, X-mirror painting, one paint per vertex per dab, and the paint
 * operators' brush handling and keymaps. */
#include "edit_context_fixture.h"
#include "paint_vertex_weight.h"
#include "sculpt_intern.h"

#include "ED_sculpt.h"
#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_brush.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_idprop.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_keymap_api.h"
#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "ED_object_data.h"

#include "brush_types.h"
#include "deform_types.h"
#include "event_codes.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds a colour word whose bytes lie in memory as alpha, blue, green, red. Copying the bytes
// instead of shifting keeps that layout the same on either byte order.
unsigned int word(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
{
  const unsigned char bytes[4] = {a, b, g, r};
  unsigned int w;
  std::memcpy(&w, bytes, 4);
  return w;
}

// The reverse of word(): out[0] is alpha, out[1] blue, out[2] green and out[3] red.
void bytes_of(unsigned int w, unsigned char out[4])
{
  std::memcpy(out, &w, 4);
}

/* Red, green, blue of a colour word. */
std::vector<int> rgb(unsigned int w)
{
  unsigned char b[4];
  bytes_of(w, b);
  return {b[3], b[2], b[1]};
}

} // namespace

/* A mesh object with vertex and weight paint settings and one brush in each. */
class PaintVertexWeight : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Brush *brush = nullptr;
  VPaint *vp = nullptr;
  // A separate struct from vp, so flags such as VP_SPRAY are set for each mode on its own, while
  // both modes share the one brush.
  VPaint *wp = nullptr;
  ARegion region{};
  RegionView3D rv3d{};
  ViewContext3D vc{};

  void SetUp() override
  {
    EditContextFixture::SetUp();
    QKE_anim_hooks_install();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ob = active(OB_MESH);
    brush = QKE_brush_create("Brush");
    ASSERT_NE(brush, nullptr);
    vp = MEM_calloc_struct<VPaint>("VPaint");
    wp = MEM_calloc_struct<VPaint>("VPaint");
    // Operators that get only the context reach the paint settings through the scene, as the
    // brush-adding test relies on.
    scene->toolsettings->vpaint = vp;
    scene->toolsettings->wpaint = wp;
    QKE_paint_select_brush(&vp->paint, brush);
    QKE_paint_select_brush(&wp->paint, brush);
  }
  void TearDown() override
  {
    // Saving from no vertices leaves no start weights behind. This and the next step use wp and
    // vp, so they come before the base class tears down the scene.
    wpaint_save_start_weights(wp, nullptr, 0);
    if (vp->vpaint_prev) {
      MEM_free_block(vp->vpaint_prev);
    }
    // The call takes no mesh, so the mirror lookup is shared state; ending it keeps one test's
    // mesh out of the next.
    ED_mesh_mirror_end();
    EditContextFixture::TearDown();
  }
  Mesh *mesh() { return static_cast<Mesh *>(ob->data); }

  /* Vertices at the given positions and faces of the given corners (v4 0: a triangle; a quad
   * never has corner 0 last). */
  void mesh_fill(const std::vector<std::array<float, 3>> &co,
                 const std::vector<std::array<int, 4>> &faces)
  {
    Mesh *me = mesh();
    // The counts come before the layers, because they give the number of elements each layer is
    // created with.
    me->totvert = int(co.size());
    me->totface = int(faces.size());
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (size_t i = 0; i < co.size(); i++) {
      for (int k = 0; k < 3; k++) {
        mv[i].co[k] = co[i][k];
      }
      // The largest short along z is a full-length normal pointing at the viewer of view_setup().
      // It is written by hand because no normals are computed here.
      mv[i].no[2] = 32767;
    }
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (size_t i = 0; i < faces.size(); i++) {
      mf[i].v1 = faces[i][0];
      mf[i].v2 = faces[i][1];
      mf[i].v3 = faces[i][2];
      mf[i].v4 = faces[i][3];
    }
    // The mesh's direct pointers, such as mface, do not follow newly added layers by themselves,
    // and the tests read through them.
    QKE_mesh_refresh_layer_pointers(me);
  }
  // Call after mesh_fill(), as it needs the vertex count, and before anything that reads
  // mesh()->dvert.
  void weights_create() { ED_vgroup_weights_create(&mesh()->id); }

  /* 100 x 100 pixels looking down z, 10 pixels a unit, the origin at pixel (50, 50). */
  void view_setup()
  {
    region.regiontype = RGN_TYPE_WINDOW;
    region.winrct = {0, 99, 0, 99};
    region.winx = region.winy = 100;
    region.regiondata = &rv3d;
    rv3d.persp = RV3D_ORTHO;
    for (int k = 0; k < 4; k++) {
      // Half the region is 50 pixels wide, so a scale of 0.2 maps one unit to 0.2 * 50 = 10
      // pixels, and x = 1 lands on pixel 60.
      const float s = k < 3 ? 0.2f : 1.0f;
      rv3d.viewmat[k][k] = rv3d.viewinv[k][k] = 1.0f;
      rv3d.winmat[k][k] = rv3d.persmat[k][k] = s;
      rv3d.persinv[k][k] = 1.0f / s;
    }
    vc.scene = scene;
    vc.active_object = ob;
    vc.region = &region;
    vc.region_view = &rv3d;
  }
};

/* ---- Vertex paint ---- */

TEST_F(PaintVertexWeight, ColourWordsClampEachChannel)
{
  unsigned char b[4];
  // 1.2 and -0.1 are held to 1 and 0 before scaling, and 0.5 * 255 = 127.5 is cut off to 127, not
  // rounded up.
  bytes_of(vpaint_color_pack(1.2f, -0.1f, 0.5f, 1.0f), b);
  EXPECT_EQ(b[3], 255) << "red";
  EXPECT_EQ(b[2], 0) << "green";
  EXPECT_EQ(b[1], 127) << "blue";
  EXPECT_EQ(b[0], 255) << "alpha";
}

TEST_F(PaintVertexWeight, MixingToolsByTheTable)
{
  // Alpha 7 is deliberately not opaque, so a result that keeps the first colour's word can be told
  // from a mixed one.
  const unsigned int grey = word(100, 100, 100, 7);
  const unsigned int dark = word(10, 20, 30);
  const unsigned int light = word(200, 210, 220);
  struct Case {
    int tool;
    unsigned int c1, c2;
    // The factor runs from 0 to 255. Mixing at 51 gives red (100 * 204 + 200 * 51) / 255 = 120,
    // and adding the dark colour at 128 gives red 100 + 1280 / 255 = 105, since integer division
    // drops the rest.
    int f;
    std::vector<int> expected;
  } cases[] = {
      {VP_MIX, grey, light, 255, rgb(light)},
      {VP_MIX, grey, light, 0, rgb(grey)},
      {VP_MIX, grey, light, 51, {(100 * 204 + 200 * 51) / 255, (100 * 204 + 210 * 51) / 255,
                                 (100 * 204 + 220 * 51) / 255}},
      {VP_ADD, grey, light, 255, {255, 255, 255}},
      {VP_ADD, grey, dark, 128, {100 + 10 * 128 / 255, 100 + 20 * 128 / 255, 100 + 30 * 128 / 255}},
      {VP_SUB, grey, light, 255, {0, 0, 0}},
      {VP_MUL, grey, dark, 255, {100 * 10 / 255, 100 * 20 / 255, 100 * 30 / 255}},
      /* A darker paint colour leaves "LIGHTEN" alone, except at 255. */
      {VP_LIGHTEN, grey, dark, 200, rgb(grey)},
      {VP_LIGHTEN, grey, dark, 255, rgb(dark)},
      {VP_LIGHTEN, grey, light, 255, rgb(light)},
      {VP_DARKEN, grey, light, 200, rgb(grey)},
      {VP_DARKEN, grey, dark, 255, rgb(dark)},
  };
  for (const Case &c : cases) {
    const unsigned int out = vpaint_tool_mix(c.tool, c.c1, c.c2, c.f);
    EXPECT_EQ(rgb(out), c.expected) << "tool " << c.tool << " factor " << c.f;
    // Results that are one of the two input words unchanged keep that word's own alpha, so the
    // opacity check applies only to colours that were really computed.
    if (c.f != 0 && !(c.f >= 255 && out == c.c2) && out != c.c1) {
      unsigned char b[4];
      bytes_of(out, b);
      EXPECT_EQ(b[0], 255) << "tool " << c.tool << ": mixed colours are opaque";
    }
  }
  // Compares the whole word, so the alpha of 7 must survive too, which rgb() would not show.
  EXPECT_EQ(vpaint_tool_mix(VP_ADD, grey, light, 0), grey) << "factor 0 returns c1 as is";
}

TEST_F(PaintVertexWeight, WithoutSprayAStrokeStopsAtOneFullApplication)
{
  brush->vertexpaint_tool = VP_ADD;
  brush->alpha = 0.5f;
  const unsigned int start = word(100, 100, 100);
  const unsigned int red = word(255, 0, 0);
  for (int spray = 0; spray < 2; spray++) {
    vp->flag = spray ? VP_SPRAY : 0;
    unsigned int colour = start;
    for (int dab = 0; dab < 10; dab++) {
      // The first dab already reaches the limit without spray, so the nine after it must change
      // nothing. With spray the second dab goes past 255 and is clamped.
      vpaint_apply_color(vp, &colour, &start, red, 127);
    }
    // The limit is one application of the brush's own strength to the start colour: int(127.5) =
    // 127, so red stops at 100 + 127 = 227 however many dabs follow.
    const int once = 100 + 255 * int(0.5f * 255.0f) / 255;
    EXPECT_EQ(rgb(colour)[0], spray ? 255 : once) << (spray ? "spray" : "no spray");
    EXPECT_EQ(rgb(colour)[1], 100);
  }
}

TEST_F(PaintVertexWeight, BlurAveragesTheFace)
{
  const unsigned int c[4] = {word(0, 0, 0), word(200, 100, 50), word(90, 60, 30), word(10, 10, 10)};
  const unsigned int mean12 = vpaint_mix_color(c[0], c[1], 128);
  // The mean of two corners gets 170 / 255, two thirds of the weight, so each corner counts for
  // one third. For red the mean is 100 and the result (90 * 85 + 100 * 170) / 255 = 96.
  EXPECT_EQ(vpaint_face_average(c, 0), vpaint_mix_color(c[2], mean12, 170))
      << "a triangle mixes corner 3 with the mean of 1 and 2 at 170";
  // The second argument tells a quad from a triangle; a quad is the mean of two pair means, each
  // at 128.
  EXPECT_EQ(vpaint_face_average(c, 1),
            vpaint_mix_color(mean12, vpaint_mix_color(c[2], c[3], 128), 128));
}

/* Two triangles sharing the edge 1-2; only the first is marked "shared". */
TEST_F(PaintVertexWeight, SharedColourAveragingFollowsThePaintMask)
{
  // Colours are stored four to a face, even for triangles, so corner c of face f is at f * 4 + c.
  // Vertex 1 is therefore at index 1 in face 0 and index 4 in face 1.
  mesh_fill({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}});
  Mesh *me = mesh();
  ASSERT_TRUE(vpaint_ensure_color_layer(ob));
  CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface);
  // Needed after adding the layer, because the next line writes through me->mtface.
  QKE_mesh_refresh_layer_pointers(me);
  me->mtface[0].mode = VP_TF_SHAREDCOL;
  // Reads me->mcol again at each use instead of keeping a pointer to the layer.
  auto colours = [&]() { return reinterpret_cast<unsigned int *>(me->mcol); };
  auto paint = [&]() {
    for (int i = 0; i < 8; i++) {
      colours()[i] = word(0, 0, 0);
    }
    colours()[1] = word(200, 100, 40); /* face 0 corner of vertex 1 */
    colours()[4] = word(100, 50, 20);  /* face 1 corner of vertex 1 */
  };
  paint();
  vpaint_average_shared_colors(me);
  // Red is (200 + 100) / 2 = 150, green (100 + 50) / 2 = 75 and blue (40 + 20) / 2 = 30, written
  // back to both corners.
  EXPECT_EQ(rgb(colours()[1]), (std::vector<int>{150, 75, 30})) << "mask off: every face";
  EXPECT_EQ(rgb(colours()[4]), (std::vector<int>{150, 75, 30}));
  // The first averaging overwrote the corners, so the colours are set again before the masked run.
  paint();
  me->editflag |= QKE_ME_EDIT_PAINT_MASK;
  vpaint_average_shared_colors(me);
  // With the mask on, only faces marked VP_TF_SHAREDCOL take part. Face 0 alone gives vertex 1 a
  // sum of one colour, so its average is that same colour.
  EXPECT_EQ(rgb(colours()[1]), (std::vector<int>{200, 100, 40})) << "only one shared corner";
  EXPECT_EQ(rgb(colours()[4]), (std::vector<int>{100, 50, 20})) << "unshared face untouched";
}

TEST_F(PaintVertexWeight, SetVertexColoursFillsTheSelectedFacesWithTheMask)
{
  mesh_fill({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}});
  Mesh *me = mesh();
  ASSERT_TRUE(vpaint_ensure_color_layer(ob));
  EXPECT_EQ(rgb(reinterpret_cast<unsigned int *>(me->mcol)[0]),
            (std::vector<int>{255, 255, 255})) << "a new layer is white";
  me->editflag |= QKE_ME_EDIT_PAINT_MASK;
  // Only face 1 is selected, so indices 4 and up are filled and face 0 stays white.
  me->mface[1].flag |= ME_FACE_SEL;
  vpaint_fill_faces(ob, word(1, 2, 3));
  EXPECT_EQ(rgb(reinterpret_cast<unsigned int *>(me->mcol)[0])[0], 255);
  EXPECT_EQ(rgb(reinterpret_cast<unsigned int *>(me->mcol)[4]), (std::vector<int>{1, 2, 3}));
}

/* ---- Weight paint ---- */

TEST_F(PaintVertexWeight, WeightToolsWithFlipAndTheStrokeStartClamp)
{
  // Here w is the weight before the dab, start the weight at the start of the stroke, alpha the
  // strength of this dab, paint the weight being painted and strength the brush's own alpha.
  struct Case {
    int tool, flip, spray;
    float w, start, alpha, paint, strength, expected;
  } cases[] = {
      {VP_ADD, 0, 1, 0.5f, 0.5f, 0.5f, 0.4f, 1.0f, 0.7f},
      {VP_ADD, 1, 1, 0.5f, 0.5f, 0.5f, 0.4f, 1.0f, 0.3f}, /* Shift subtracts */
      {VP_SUB, 1, 1, 0.5f, 0.5f, 0.5f, 0.4f, 1.0f, 0.7f},
      {VP_MIX, 1, 1, 0.5f, 0.5f, 1.0f, 0.2f, 1.0f, 0.8f}, /* Shift paints 1 - weight */
      {VP_MUL, 0, 1, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 0.25f},
      {VP_LIGHTEN, 0, 1, 0.6f, 0.6f, 1.0f, 0.2f, 1.0f, 0.6f},
      {VP_LIGHTEN, 1, 1, 0.6f, 0.6f, 1.0f, 0.2f, 1.0f, 0.2f}, /* acts as darken */
      {VP_ADD, 0, 1, 0.9f, 0.9f, 1.0f, 0.5f, 1.0f, 1.0f},     /* clamped to 1 */
      /* Without spray "ADD" 0.5 at strength 0.5 stops at the start weight + 0.25. */
      {VP_ADD, 0, 0, 0.6f, 0.2f, 1.0f, 0.5f, 0.5f, 0.45f},
      {VP_SUB, 0, 0, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.25f},
  };
  for (const Case &c : cases) {
    brush->vertexpaint_tool = char(c.tool);
    // The brush's strength sets the limit used without spray, apart from the dab's alpha. Adding
    // 0.5 to 0.6 would clamp to 1, but the limit is 0.2 + 0.5 * 0.5 = 0.45, so the weight even
    // drops. In the last row the limit 0.5 - 0.25 = 0.25 lifts a weight of 0 in the same way.
    brush->alpha = c.strength;
    wp->flag = c.spray ? VP_SPRAY : 0;
    MDeformWeight dw = {0, c.w}, start = {0, c.start};
    // Without flip or limit, the first row is 0.5 + 0.4 * 0.5 = 0.7. Flip swaps add with subtract
    // and lighten with darken, and turns a mix weight of 0.2 into 0.8.
    wpaint_apply_weight(wp, &dw, &start, c.alpha, c.paint, c.flip);
    EXPECT_NEAR(dw.weight, c.expected, 1e-6f) << "tool " << c.tool << " flip " << c.flip;
  }
}

TEST_F(PaintVertexWeight, AutoNormaliseScalesOnlyDeformingGroups)
{
  /* Groups 0..2 deform; 3 does not; 7 names no group at all. */
  const unsigned char valid[4] = {1, 1, 1, 0};
  MDeformWeight entries[5] = {{0, 0.8f}, {1, 0.3f}, {2, 0.1f}, {3, 0.5f}, {7, 0.9f}};
  MDeformVert dv = {entries, 5, 0};
  // Group 0 is the active one and keeps its 0.8, leaving 0.2 for the other deforming groups. They
  // add up to 0.4, so both are halved: 0.3 becomes 0.15 and 0.1 becomes 0.05.
  wpaint_auto_normalize(valid, 4, 0, &dv);
  EXPECT_FLOAT_EQ(entries[0].weight, 0.8f);
  EXPECT_NEAR(entries[1].weight, 0.15f, 1e-6f);
  EXPECT_NEAR(entries[2].weight, 0.05f, 1e-6f);
  EXPECT_FLOAT_EQ(entries[3].weight, 0.5f) << "not a deforming bone's group";
  // Group 7 lies past the four entries of the map, so it must be checked against the count before
  // it is used as an index.
  EXPECT_FLOAT_EQ(entries[4].weight, 0.9f) << "an entry naming no group is skipped";
  EXPECT_EQ(wpaint_valid_group_map(ob), nullptr) << "no vertex groups, no map";
}

TEST_F(PaintVertexWeight, XMirrorWritesTheCounterpartGroupOnThePartner)
{
  // Vertices 0 and 1 are mirror partners at x = -1 and x = 1, while vertex 2 lies on the mirror
  // plane.
  mesh_fill({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  weights_create();
  ASSERT_NE(ED_vgroup_new_named(ob, "Arm.L"), nullptr);
  // The active group counts from 1, whereas weight entries and the mirror group count from 0;
  // actdef 1 is thus group 0.
  ob->actdef = 1;
  mesh()->editflag |= VP_ME_MIRROR_X;
  const int mirror = wpaint_mirror_group(ob);
  EXPECT_EQ(mirror, 1) << "the counterpart is created";
  ASSERT_NE(QKE_defgroup_lookup_name(ob, "Arm.R"), nullptr);
  // Adding the counterpart must not make it active, or the rest of the stroke would go to the
  // wrong side.
  EXPECT_EQ(ob->actdef, 1) << "the left group stays active";
  wp->flag = VP_SPRAY;
  brush->vertexpaint_tool = VP_MIX;
  // Start weights are saved before any painting, as at the start of a stroke.
  wpaint_save_start_weights(wp, mesh()->dvert, mesh()->totvert);
  wpaint_paint_vertex(wp, ob, 0, 1.0f, 0.75f, 0, mirror, nullptr);
  EXPECT_FLOAT_EQ(QKE_defvert_weight_of_group(&mesh()->dvert[0], 0), 0.75f);
  EXPECT_FLOAT_EQ(QKE_defvert_weight_of_group(&mesh()->dvert[1], 1), 0.75f)
      << "the partner gets the counterpart group";
  // Group 0 must not appear on the partner; the painted weight goes there under the counterpart's
  // number only.
  EXPECT_EQ(QKE_defvert_weight_lookup(&mesh()->dvert[1], 0), nullptr);
  EXPECT_EQ(wpaint_mirror_group(ob), 1) << "found, not added twice";
  EXPECT_EQ(QVI_list_count(&ob->defbase), 2);
}

TEST_F(PaintVertexWeight, AnActiveGroupPastTheGroupsPaintsNothing)
{
  mesh_fill({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  weights_create();
  ASSERT_NE(ED_vgroup_new_named(ob, "Group"), nullptr);
  // With one group the only valid value is 1, so 5 would stand for group 4, and no entry may be
  // created for it.
  ob->actdef = 5;
  wp->flag = VP_SPRAY;
  wpaint_save_start_weights(wp, mesh()->dvert, mesh()->totvert);
  wpaint_paint_vertex(wp, ob, 0, 1.0f, 1.0f, 0, -1, nullptr);
  EXPECT_EQ(mesh()->dvert[0].totweight, 0);
  mesh()->editflag |= QKE_ME_EDIT_PAINT_MASK;
  wpaint_fill_faces(wp, ob, 1.0f);
  EXPECT_EQ(mesh()->dvert[0].totweight, 0);
}

/* The centre vertex of a 2 x 2 grid belongs to four faces. */
TEST_F(PaintVertexWeight, AVertexOfFourFacesGetsOnePaintPerDab)
{
  // Vertices run row by row from (-1, -1), which makes number 4 the centre at (0, 0), and each
  // face below includes it.
  std::vector<std::array<float, 3>> co;
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 3; x++) {
      co.push_back({float(x - 1), float(y - 1), 0.0f});
    }
  }
  mesh_fill(co, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}});
  weights_create();
  ASSERT_NE(ED_vgroup_new_named(ob, "Group"), nullptr);
  ob->actdef = 1;
  view_setup();
  wp->flag = VP_SPRAY;
  brush->vertexpaint_tool = VP_ADD;
  brush->alpha = 1.0f;
  // At 10 pixels a unit the nearest neighbours are 10 pixels from the centre, so a radius of 5
  // reaches vertex 4 only.
  brush->size = 5;
  scene->toolsettings->vgroup_weight = 0.1f;
  float *co_no = paint_mapped_co_no(nullptr, ob);
  // The identity fits the unrotated view set up by view_setup().
  float inv[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Face numbers passed to the dab count from 1, so these are faces 0 to 3 of the mesh.
  const int faces[4] = {1, 2, 3, 4};
  // The pixel of the origin, right on vertex 4.
  const float mouse[2] = {50.0f, 50.0f};
  wpaint_save_start_weights(wp, mesh()->dvert, mesh()->totvert);
  wpaint_dab_faces(wp, ob, &vc, inv, co_no, faces, 4, mouse, 1.0f, 0, -1, nullptr);
  // One add of 0.1 is expected; painting once for each face would give 0.4.
  EXPECT_NEAR(QKE_defvert_weight_of_group(&mesh()->dvert[4], 0), 0.1f, 1e-6f);
  EXPECT_EQ(QKE_defvert_weight_lookup(&mesh()->dvert[0], 0), nullptr)
      << "a corner 14 pixels away is outside the 5-pixel brush";
  for (int i = 0; i < mesh()->totvert; i++) {
    EXPECT_EQ(mesh()->dvert[i].flag, 0) << "visit marks are cleared";
  }
  // The array returned by paint_mapped_co_no() belongs to the caller.
  MEM_free_block(co_no);
}

/* ---- Paint operators and keymaps ---- */

TEST_F(PaintVertexWeight, WeightSetAndFaceSelectionWorkOnlyWithThePaintMask)
{
  ED_paint_register_operators();
  // Vertices 0 and 1 are shared by both faces, vertex 2 is only in face 0 and vertex 3 only in
  // face 1, which lets the checks tell the faces apart.
  mesh_fill({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 1, 2, 0}, {0, 3, 1, 0}});
  weights_create();
  ASSERT_NE(ED_vgroup_new_named(ob, "Group"), nullptr);
  ob->actdef = 1;
  ob->mode = OB_MODE_WEIGHT_PAINT;
  scene->toolsettings->vgroup_weight = 0.4f;
  wmOperator *select_all = op("PAINT_OT_face_select_all");
  wmOperator *weight_set = op("PAINT_OT_weight_set");
  ASSERT_NE(select_all, nullptr);
  ASSERT_NE(weight_set, nullptr);
  EXPECT_FALSE(select_all->type->on_poll(C)) << "no paint mask";
  EXPECT_FALSE(weight_set->type->on_poll(C));
  mesh()->editflag |= QKE_ME_EDIT_PAINT_MASK;
  ASSERT_TRUE(select_all->type->on_poll(C));
  RNA_enum_set(select_all->ptr, "action", 2); /* deselect */
  EXPECT_EQ(exec(select_all), OPERATOR_FINISHED);
  // Marking one face after deselecting all leaves a known selection: vertices 0, 3 and 1 get the
  // weight and vertex 2 does not.
  mesh()->mface[1].flag |= ME_FACE_SEL;
  EXPECT_EQ(exec(weight_set), OPERATOR_FINISHED);
  EXPECT_EQ(QKE_defvert_weight_lookup(&mesh()->dvert[2], 0), nullptr) << "only selected faces";
  for (int v : {0, 1, 3}) {
    EXPECT_FLOAT_EQ(QKE_defvert_weight_of_group(&mesh()->dvert[v], 0), 0.4f) << v;
    // The fill must leave no marks on the vertices, including the two that both faces use.
    EXPECT_EQ(mesh()->dvert[v].flag, 0);
  }
  RNA_enum_set(select_all->ptr, "action", 1); /* select */
  exec(select_all);
  EXPECT_TRUE(mesh()->mface[0].flag & ME_FACE_SEL);
}

TEST_F(PaintVertexWeight, AddedBrushGoesToTheModeBeingPainted)
{
  ED_paint_register_operators();
  ob->mode = OB_MODE_VERTEX_PAINT;
  wmOperator *add = op("BRUSH_OT_add");
  ASSERT_NE(add, nullptr);
  // The type names a different mode from the object's on purpose: the object's mode decides which
  // settings get the brush.
  RNA_enum_set(add->ptr, "type", OB_MODE_SCULPT);
  EXPECT_EQ(exec(add), OPERATOR_FINISHED);
  Brush *added = QKE_paint_active_brush(&vp->paint);
  EXPECT_NE(added, brush) << "vertex paint got the new brush";
  EXPECT_EQ(QKE_paint_active_brush(&wp->paint), brush);
  // Asking for the sculpt type must not create sculpt settings as a side effect.
  EXPECT_EQ(scene->toolsettings->sculpt, nullptr) << "sculpt settings untouched";
}

TEST_F(PaintVertexWeight, PaintOperatorsRegisterInOrder)
{
  ED_paint_register_operators();
  const char *names[] = {
      "BRUSH_OT_add", "BRUSH_OT_curve_preset", "PAINT_OT_texture_paint_toggle",
      "PAINT_OT_weight_paint_toggle", "PAINT_OT_weight_paint", "PAINT_OT_weight_set",
      "PAINT_OT_weight_from_bones", "PAINT_OT_vertex_paint_radial_control",
      "PAINT_OT_vertex_paint_toggle", "PAINT_OT_vertex_paint", "PAINT_OT_vertex_color_set",
      "PAINT_OT_face_select_linked", "PAINT_OT_face_select_linked_pick",
      "PAINT_OT_face_select_all"};
  for (const char *name : names) {
    // EXPECT does not stop the loop, so one run reports each operator that is not registered.
    EXPECT_NE(WM_operatortype_lookup_silent(name), nullptr) << name;
  }
}

namespace
{

struct Item {
  std::string idname;
  int type, shift, ctrl;
  // Points into the keymap item and is not a copy, so an Item's properties must not be used once
  // the key configuration is deleted.
  IDProperty *props;
};

// Copies the items in keymap order, which the checks on the right mouse button and the face mask
// depend on.
std::vector<Item> items_of(wmKeyMap *km)
{
  std::vector<Item> out;
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    out.push_back({kmi->idname, kmi->type, kmi->shift, kmi->ctrl, kmi->properties});
  }
  return out;
}

int int_prop(const Item &item, const char *name)
{
  IDProperty *p = item.props ? IDP_group_find_by_name(item.props, name) : nullptr;
  // The odd fallback cannot be mistaken for a real setting; returning 0 would let a missing
  // "level" pass as level 0.
  return p ? IDP_int_get(p) : -12345;
}

} // namespace

TEST_F(PaintVertexWeight, KeymapsBindTheDocumentedItems)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "paint test");
  ED_paint_keymaps_define(keyconf);
  wmKeyMap *sculpt = WM_keymap_ensure(keyconf, "Sculpt", 0, 0);
  // Both stay false unless a matching item is found, so an absent binding fails just as a wrong
  // value does.
  bool zero_slot = false, ctrl_zero_level = false;
  for (const Item &item : items_of(sculpt)) {
    if (item.type == ZERO && !item.ctrl && item.idname == "WM_OT_context_set_int") {
      // Brush slots count from 0, so the value 9 is the tenth slot.
      zero_slot = int_prop(item, "value") == 9;
    }
    if (item.type == ZERO && item.ctrl && item.idname == "OBJECT_OT_subdivision_set") {
      ctrl_zero_level = int_prop(item, "level") == 0;
    }
    if (item.type == RIGHT_BRACKET) {
      IDProperty *value = IDP_group_find_by_name(item.props, "value");
      ASSERT_NE(value, nullptr);
      EXPECT_FLOAT_EQ(IDP_float_get(value), 1.1111112f);
    }
  }
  EXPECT_TRUE(zero_slot) << "0 picks brush slot 9";
  EXPECT_TRUE(ctrl_zero_level) << "Ctrl 0 sets multires level 0";
  std::vector<std::string> right;
  for (const Item &item : items_of(WM_keymap_ensure(keyconf, "Image Paint", 0, 0))) {
    if (item.type == RIGHTMOUSE) {
      right.push_back(item.idname);
    }
  }
  // Both operators use the same button, so their order in the keymap is compared as well as their
  // names.
  EXPECT_EQ(right, (std::vector<std::string>{"PAINT_OT_grab_clone", "PAINT_OT_sample_color"}));
  const std::vector<Item> mask = items_of(WM_keymap_ensure(keyconf, "Face Mask", 0, 0));
  // Stops the test here on a wrong count, since mask[1] is read next.
  ASSERT_EQ(mask.size(), 3u);
  EXPECT_EQ(mask[1].idname, "PAINT_OT_face_select_linked");
  EXPECT_EQ(mask[1].ctrl, 1);
  EXPECT_EQ(items_of(WM_keymap_ensure(keyconf, "Vertex Paint", 0, 0)).size(), 18u);
  EXPECT_EQ(items_of(WM_keymap_ensure(keyconf, "Weight Paint", 0, 0)).size(), 18u);
  // Comes last, because the properties read above belong to the items of this configuration.
  WM_keyconfig_delete(&wm, keyconf);
}
