/*
 * Checks what a render session learns from an object's materials and how it obtains the
 * coordinates used for generated texture mapping. The material tests read their results from the
 * material and from the flags of the shared session re. The coordinate tests go through
 * render_object_orco_get, which makes an array at the first request and hands out the same one
 * afterwards. Several tests hang structs from their own stack on objects of the fixture and must
 * detach them before they end, because teardown runs later.
 */
#include "convert_fixture.h"

#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_mball.h"
#include "RE_hooks.h"
#include "RE_pipeline.h"
#include "material_shade.h"
#include "shading_point.h"
#include "node_types.h"
#include "texture_types.h"

#include <cstring>

namespace
{

struct RenderMaterialsTest : ConvertFixture {
};

TEST_F(RenderMaterialsTest, EmptySlotsGiveTheDefaultMaterialMarkedUsed)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  ASSERT_EQ(ob->totcol, 0);
  // A stale value, so that the 0 below shows the summary was worked out again and not merely left
  // empty.
  QKE_material_default.mapto_textured = 0x7F;
  Material *ma = render_material_get(re, ob, 1);
  EXPECT_EQ(ma, &QKE_material_default);
  EXPECT_TRUE(ma->flag & MA_IS_USED);
  EXPECT_EQ(ma->mapto_textured, 0);

  /* Its faces convert with it. */
  ObjectRen *obr = convert_mesh(ob);
  ASSERT_EQ(obr->totface, 1);
  EXPECT_EQ(findOrAddVlak(obr, 0)->mat, &QKE_material_default);
}

TEST_F(RenderMaterialsTest, MappingSummaryCountsTexturedColourLikeChannels)
{
  struct Row {
    const char *name;
    short mapto;
    bool has_texture;
    int expected;
  };
  // The summary keeps the bits of textured channels except 0x02 and 0x100: 0xFF becomes 0xFD, and
  // 0x02 | 0x100 becomes 0.
  const Row rows[] = {
      {"colour and alpha", 0x01 | 0x80, true, 0x81},
      {"normal and hardness", 0x02 | 0x100, true, 0},
      {"all colour-like channels", 0xFF, true, 0xFD},
      {"no texture", 0x01, false, 0},
  };
  Tex tex = {};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Material ma = {};
    MTex mtex = {};
    mtex.mapto = row.mapto;
    mtex.tex = row.has_texture ? &tex : nullptr;
    ma.mtex[0] = &mtex;
    ma.mapto_textured = 0x40;
    render_material_mapping_summary(&ma);
    EXPECT_EQ(ma.mapto_textured, row.expected);
  }
}

TEST_F(RenderMaterialsTest, VolumeMaterialsBecomeTransparentWithoutBufferShadows)
{
  Object *ob = add_object(OB_MESH, "Mesh");
  QKE_object_mesh_assign(ob, make_mesh({}, {}));
  mesh_of(ob)->id.us--;
  Material *ma = add_material(ob, 1);
  ma->material_type = MA_TYPE_VOLUME;
  ma->mode = 0x2000000;
  render_material_get(re, ob, 1);
  // Equality, not a bit test: the bit set above has to be gone as well as transparency added.
  EXPECT_EQ(ma->mode, MA_TRANSP);
  EXPECT_EQ(re->flags & R_ZTRA, 0);
}

TEST_F(RenderMaterialsTest, ZTransparencyInsideANodeGroupIsNoted)
{
  Object *ob = add_object(OB_MESH, "Mesh");
  QKE_object_mesh_assign(ob, make_mesh({}, {}));
  mesh_of(ob)->id.us--;
  Material *ma = add_material(ob, 1, "Outer");
  Material inner = {};
  strcpy(inner.id.name, "MAInner");
  inner.mode = MA_TRANSP | MA_ZTRANSP;

  bNodeTree group = {};
  strcpy(group.id.name, "NTGroup");
  bNode material_node = {};
  material_node.id = &inner.id;
  QVI_list_push_back(&group.nodes, &material_node);

  bNodeTree tree = {};
  bNode group_node = {};
  group_node.type = 2;
  group_node.id = &group.id;
  QVI_list_push_back(&tree.nodes, &group_node);
  // The search has to go two levels down: the outer tree holds a group node, whose tree holds the
  // node that names the inner material.
  ma->nodetree = &tree;
  ma->use_nodes = 1;

  render_material_get(re, ob, 1);
  EXPECT_TRUE(re->flags & R_ZTRA);
  EXPECT_TRUE(inner.flag & MA_IS_USED);
  // tree is a local of this test, so the material must let go of it before teardown.
  ma->nodetree = nullptr;
}

TEST_F(RenderMaterialsTest, OrcoCacheMakesCurveCoordinatesOnce)
{
  QKE_geometry_init();
  Object *curve = add_object(OB_CURVE, "Curve");
  Curve *cu = QKE_curve_create("Curve", OB_CURVE);
  curve->data = cu;
  Nurb *nu = poly_square();
  QVI_list_push_back(&cu->nurb, nu);
  Object *lamp = add_lamp(LA_LOCAL, 0);

  float *first = render_object_orco_get(re, curve);
  ASSERT_NE(first, nullptr);
  // Counted after the first read, so that any block made by the second one shows.
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(render_object_orco_get(re, curve), first);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "the second read makes nothing";
  EXPECT_EQ(render_object_orco_get(re, lamp), nullptr);
}

TEST_F(RenderMaterialsTest, SurfaceCoordinatesComeFromTheGeometryKernel)
{
  Object *ob = add_object(OB_SURFACE, "Surface");
  Curve cu{};
  cu.flag = CU_UV_ORCO;
  Nurb nu{};
  nu.type = CU_NURBS;
  nu.pntsu = nu.pntsv = 2;
  nu.resolu = nu.resolv = 1;
  QVI_list_push_back(&cu.nurb, &nu);
  ob->data = &cu;
  const float *orco = render_object_orco_get(re, ob);
  ASSERT_NE(orco, nullptr);
  // Two points each way spread over -1 to 1, with x running fastest: point 1 is (1, -1), point 2
  // is (-1, 1). The Nurb was given no control points, so the grid alone yields these values.
  const float expect[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  for (int p = 0; p < 4; p++) {
    for (int c = 0; c < 3; c++) {
      EXPECT_FLOAT_EQ(orco[3 * p + c], expect[p][c]) << "point " << p << " axis " << c;
    }
  }
  QVI_list_unlink(&cu.nurb, &nu);
  ob->data = nullptr;
}

TEST_F(RenderMaterialsTest, MetaballCoordinatesComeFromTheGeometryKernel)
{
  Object *ob = add_object(OB_META, "Mball");
  /* Two polygon vertices at the corners of a box from (0, 0, 0) to (2, 4, 6). */
  auto *dl = static_cast<DisplayList *>(MEM_alloc_block_zeroed(sizeof(DisplayList), "test dl"));
  dl->type = DL_TRIANGLES;
  dl->points = 2;
  dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * 2, "test verts"));
  dl->verts[3] = 2, dl->verts[4] = 4, dl->verts[5] = 6;
  QVI_list_push_back(&ob->disp, dl);
  // Has to run once the display list is linked and before the coordinates are read. The box has
  // centre (1, 2, 3) and half size (1, 2, 3), so its corners map to -1 and 1 on each axis, for
  // instance (6 - 3) / 3 = 1 in z.
  QKE_mball_texture_space(ob);
  const float *orco = render_object_orco_get(re, ob);
  ASSERT_NE(orco, nullptr);
  for (int c = 0; c < 3; c++) {
    EXPECT_FLOAT_EQ(orco[c], -1.0f);
    EXPECT_FLOAT_EQ(orco[3 + c], 1.0f);
  }
  QKE_displist_free_list(&ob->disp);
}

TEST_F(RenderMaterialsTest, OrcoCacheOwnsWhatTheMeshConverterHandsIt)
{
  Object *ob = add_object(OB_MESH, "Mesh");
  float *orco = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]), "orco"));
  // From here on the cache owns the block; the test does not free it.
  EXPECT_EQ(render_object_orco_set(re, ob, orco), 1);
  EXPECT_EQ(render_object_orco_get(re, ob), orco);
}

} // namespace
