/*
 * Builds small meshes in memory, converts them to render objects and checks the vertices, faces,
 * halos and texture layers that come out. A test sets flags, materials and custom-data layers
 * first, then calls convert_mesh, or render_mesh_init on a render object it made itself, and last
 * reads elements back by index. Mesh changes must come before the conversion, because the checks
 * look at the render object. Reading by index needs care: the findOrAdd calls can also create an
 * element, so a wrong index need not show up as a null pointer.
 */
#include "convert_fixture.h"

#include "QKE_customdata.h"
#include "QKE_DerivedMesh.h"
#include "QKE_modifier_stack.h"
#include "texture_types.h"

#include <cmath>
#include <cstring>

namespace
{

struct ConvertMeshTest : ConvertFixture {
  // A unit quad five units down the negative z axis, counter-clockwise when seen from the origin.
  // Its vertex numbers equal its corner numbers, which the index checks below rely on.
  Object *quad_object()
  {
    return add_mesh_object("Quad", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}, {0, 1, -5}},
                           {{0, 1, 2, 3}});
  }
};

TEST_F(ConvertMeshTest, VerticesAreBroughtToCameraSpace)
{
  Object *ob = quad_object();
  // Vertex 1 starts at (1, 0, -5). The object matrix adds 2 to x and the view matrix takes 1 from
  // z, giving (3, 0, -6); the inverse therefore carries the translation (-2, 0, 1).
  ob->obmat[3][0] = 2.0f;
  re->view_mat[3][2] = -1.0f;
  ObjectRen *obr = convert_mesh(ob);
  ASSERT_EQ(obr->totvert, 4);
  const RenderVertex *v = findOrAddVert(obr, 1);
  EXPECT_FLOAT_EQ(v->co[0], 3.0f);
  EXPECT_FLOAT_EQ(v->co[2], -6.0f);
  EXPECT_EQ(v->orco, nullptr);
  /* Object.imat is the inverse of object x view. */
  EXPECT_FLOAT_EQ(ob->imat[3][0], -2.0f);
  EXPECT_FLOAT_EQ(ob->imat[3][2], 1.0f);
  ASSERT_EQ(obr->totface, 1);
  const RenderFace *f = findOrAddVlak(obr, 0);
  EXPECT_EQ(f->v4, findOrAddVert(obr, 3));
  // With the quad's corners this is (-1, 1, 0) x (1, 1, 0) = (0, 0, -2), which normalises to -1 in
  // z.
  EXPECT_FLOAT_EQ(f->no[2], -1.0f); /* (v4 - v2) x (v3 - v1) of a counter-clockwise quad */
}

TEST_F(ConvertMeshTest, NeighbouringFrameGivesVerticesOnly)
{
  Object *ob = quad_object();
  ObjectRen *obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
  // The last argument asks for the conversion of a neighbouring frame, which leaves out the faces
  // unless the mesh is auto-smoothed.
  render_mesh_init(re, obr, 1);
  EXPECT_EQ(obr->totvert, 4);
  EXPECT_EQ(obr->totface, 0);

  mesh_of(ob)->flag |= ME_AUTOSMOOTH;
  // A second render object keeps the counts apart: the first one already holds four vertices.
  ObjectRen *smooth = rdb_new_object(re, ob, nullptr, 0, 0, 1);
  render_mesh_init(re, smooth, 1);
  EXPECT_EQ(smooth->totface, 1);
}

TEST_F(ConvertMeshTest, InvisibleMaterialMakesNoFaces)
{
  Object *ob = quad_object();
  Material *ma = add_material(ob, 1);
  // Both values have to be zero here; the vertices are still converted, only the face is left out.
  ma->alpha = 0.0f;
  ma->spectra = 0.0f;
  ObjectRen *obr = convert_mesh(ob);
  EXPECT_EQ(obr->totvert, 4);
  EXPECT_EQ(obr->totface, 0);
}

TEST_F(ConvertMeshTest, AlphaTextureKeepsAnInvisibleMaterialsFaces)
{
  Object *ob = quad_object();
  Material *ma = add_material(ob, 1);
  ma->alpha = 0.0f;
  ma->spectra = 0.0f;
  // The texture lives on the stack and the slot only points at it, so both must stay valid until
  // convert_mesh returns.
  Tex tex = {};
  MTex *mtex = MEM_calloc_struct<MTex>("MTex");
  mtex->tex = &tex;
  mtex->mapto = 0x80;
  ma->mtex[0] = mtex;
  ObjectRen *obr = convert_mesh(ob);
  EXPECT_EQ(obr->totface, 1);
  // The slot is cleared before the block is freed, so the material is not left with a dangling
  // pointer.
  ma->mtex[0] = nullptr;
  MEM_free_block(mtex);
}

TEST_F(ConvertMeshTest, DegenerateFaceIsDroppedAndTheNextTakesItsIndex)
{
  // Vertices 1, 3 and 4 lie on one line, so the middle triangle has no area. The third one,
  // starting at vertex 2, then becomes render face 1 instead of 2, leaving no gap in the
  // numbering. A fourth index of 0 marks a triangle.
  Object *ob = add_mesh_object("Mesh", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}, {2, 0, -5}, {3, 0, -5}},
                               {{0, 1, 2, 0}, {1, 3, 4, 0}, {2, 1, 3, 0}});
  ObjectRen *obr = convert_mesh(ob);
  ASSERT_EQ(obr->totface, 2);
  const RenderFace *f = findOrAddVlak(obr, 1);
  EXPECT_EQ(f->index, 1);
  EXPECT_EQ(f->v1, findOrAddVert(obr, 2));
}

TEST_F(ConvertMeshTest, FacesGoToTheirSlotsMaterialInSlotOrder)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}, {1, 1, -5}},
                               {{0, 1, 2, 0}, {1, 3, 2, 0}});
  Material *first = add_material(ob, 1, "First");
  Material *second = add_material(ob, 2, "Second");
  // Mesh face 0 moves to the second slot while face 1 stays in the first. Conversion goes slot by
  // slot, so render face 0 is mesh face 1, whose second corner is vertex 3.
  mesh_of(ob)->mface[0].mat_nr = 1;
  ObjectRen *obr = convert_mesh(ob);
  ASSERT_EQ(obr->totface, 2);
  EXPECT_EQ(findOrAddVlak(obr, 0)->mat, first);
  EXPECT_EQ(findOrAddVlak(obr, 0)->v2, findOrAddVert(obr, 3));
  EXPECT_EQ(findOrAddVlak(obr, 1)->mat, second);
}

TEST_F(ConvertMeshTest, SmoothAndNoFlipBitsComeFromFaceAndMesh)
{
  Object *ob = quad_object();
  mesh_of(ob)->mface[0].flag = 0x01;
  mesh_of(ob)->flag |= 0x02;
  ObjectRen *obr = convert_mesh(ob);
  EXPECT_EQ(findOrAddVlak(obr, 0)->flag & (R_FACE_SMOOTH | R_FACE_NOPUNOFLIP),
            R_FACE_SMOOTH | R_FACE_NOPUNOFLIP);
}

TEST_F(ConvertMeshTest, NinthUvLayerIsIgnored)
{
  Object *ob = quad_object();
  for (int n = 0; n < 9; n++) {
    // Each layer stores (layer number, corner number), so a value read back tells which layer and
    // which corner it came from: layer 5, corner 3 holds (5, 3).
    add_uv_layer(mesh_of(ob), [n](int, int c) { return std::array<float, 2>{float(n), float(c)}; });
  }
  ObjectRen *obr = convert_mesh(ob);
  RenderFace *f = findOrAddVlak(obr, 0);
  for (int n = 0; n < 8; n++) {
    SCOPED_TRACE(n);
    MTFace *tf = rdb_face_uv(obr, f, n, nullptr, 0);
    ASSERT_NE(tf, nullptr);
    EXPECT_FLOAT_EQ(tf->uv[0][0], float(n));
    EXPECT_FLOAT_EQ(tf->uv[3][1], 3.0f);
  }
  // Index 8 is the ninth layer; a null result shows that it was not stored at all.
  EXPECT_EQ(rdb_face_uv(obr, f, 8, nullptr, 0), nullptr);
  const CustomData *fdata = &mesh_of(ob)->fdata;
  const int first = CustomData_index_of_first_layer(fdata, CDMTFace);
  EXPECT_STREQ(obr->mtfacenames[0], fdata->layers[first].name);
}

TEST_F(ConvertMeshTest, OriginalCoordinatesComeFromTheModifierStack)
{
  Object *ob = quad_object();
  Material *ma = add_material(ob, 1);
  // This bit makes the conversion fetch original coordinates. Without it the vertices keep a null
  // orco, as the first test checks.
  ma->texco = 0x0001;
  ObjectRen *obr = convert_mesh(ob);
  const RenderVertex *v = findOrAddVert(obr, 2);
  ASSERT_NE(v->orco, nullptr);
  // Vertex 0 points at the start of the array registered for the object, so the two pointers must
  // be equal, not just the values.
  EXPECT_EQ(render_object_orco_get(re, ob), findOrAddVert(obr, 0)->orco);
}

TEST_F(ConvertMeshTest, StickyCoordinatesAreCopied)
{
  Object *ob = quad_object();
  Mesh *me = mesh_of(ob);
  MSticky *ms = static_cast<MSticky *>(
      CustomData_add_layer_of_type(&me->vdata, CDMSticky, CD_ZEROED, nullptr, me->totvert));
  ms[2].co[0] = 0.5f;
  ms[2].co[1] = 0.75f;
  // The layer was added straight to the custom data, so the mesh's own layer pointers have to be
  // brought up to date before converting.
  QKE_mesh_refresh_layer_pointers(me);
  ObjectRen *obr = convert_mesh(ob);
  const float *sticky = rdb_vertex_sticky(obr, findOrAddVert(obr, 2), 0);
  ASSERT_NE(sticky, nullptr);
  EXPECT_FLOAT_EQ(sticky[0], 0.5f);
  EXPECT_FLOAT_EQ(sticky[1], 0.75f);
}

// Sizes in halo index order, so a test can compare the whole set at once and see dropped halos as
// a shorter list.
std::vector<float> halo_sizes_of(ObjectRen *obr)
{
  std::vector<float> sizes;
  for (int i = 0; i < obr->tothalo; i++) {
    sizes.push_back(findOrAddHalo(obr, i)->size);
  }
  return sizes;
}

TEST_F(ConvertMeshTest, HaloMaterialMakesOneHaloPerVertex)
{
  Object *ob = quad_object();
  ob->lay = 5;
  Material *ma = add_material(ob, 1);
  ma->material_type = MA_TYPE_HALO;
  ma->hasize = 0.25f;
  ObjectRen *obr = convert_mesh(ob);
  EXPECT_EQ(obr->totvert, 0);
  EXPECT_EQ(obr->totface, 0);
  ASSERT_EQ(obr->tothalo, 4);
  EXPECT_EQ(findOrAddHalo(obr, 3)->lay, 5u);
  EXPECT_EQ(halo_sizes_of(obr), std::vector<float>(4, 0.25f));
  EXPECT_TRUE(re->flags & R_HALO);
}

TEST_F(ConvertMeshTest, VertexNormalHalosFacingAwayVanish)
{
  // No faces are needed, as halos come from the vertices. The last two share a position and differ
  // only in their normals.
  Object *ob = add_mesh_object("Mesh", {{0, 0, -5}, {1, 0, -5}, {1, 0, -5}}, {});
  Mesh *me = mesh_of(ob);
  me->mvert[0].no[2] = 32767;  /* towards the camera */
  me->mvert[1].no[2] = -32767; /* along the view direction: vanishes */
  me->mvert[2].no[0] = -32767; /* sideways, a little towards the camera */
  Material *ma = add_material(ob, 1);
  ma->material_type = MA_TYPE_HALO;
  ma->mode |= 0x2000;
  ma->hasize = 2.0f;
  ObjectRen *obr = convert_mesh(ob);
  /* The second, shrunk to size 0, makes no halo. */
  const std::vector<float> sizes = halo_sizes_of(obr);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_FLOAT_EQ(sizes[0], 2.0f);
  /* zn = (-1, 0, 0) . (1, 0, -5) / |(1, 0, -5)|. */
  const float zn = -1.0f / sqrtf(26.0f);
  // The fourth power drops the sign: zn is about -0.196, its fourth power 1/676, and the size
  // about 0.00296. A vertex with a positive zn faces away and gets size 0.
  EXPECT_NEAR(sizes[1], 2.0f * zn * zn * zn * zn, 1e-6f);
}

TEST_F(ConvertMeshTest, EdgeTableSortsFaceEdgesWithTheirCorners)
{
  // The triangle's edges are 3-5, 5-7 and 7-3. The last is stored with its lower vertex first, as
  // 3-7, and sorting puts it before 5-7; its corners 0 and 2 follow the vertices.
  Object *ob = add_mesh_object(
      "Mesh",
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 0, 0}, {4, 1, 0}, {5, 5, 0}},
      {{3, 5, 7, 0}});
  add_uv_layer(mesh_of(ob), [](int, int c) { return std::array<float, 2>{float(c), 0.0f}; });
  DerivedMesh *dm = QKE_mesh_render_derived(scene, ob, CustomDataMask(0x79));
  int count = 0;
  EdgeSort *table = edge_table_make(dm, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(table[0].v1, 3);
  EXPECT_EQ(table[0].v2, 5);
  EXPECT_EQ(table[1].v1, 3);
  EXPECT_EQ(table[1].v2, 7);
  EXPECT_EQ(table[1].corner1, 0);
  EXPECT_EQ(table[1].corner2, 2);

  /* A wire edge from 7 to 3: corner 0 takes vertex 3's UV, corners 1-3 vertex 7's. */
  ObjectRen *obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
  // The post-increment takes the next free index and counts the new face in one step.
  RenderFace *wire = findOrAddVlak(obr, obr->totface++);
  MEdge edge = {};
  // The ends are given in the opposite order to the table entry, so the lookup has to work for
  // either direction.
  edge.v1 = 7;
  edge.v2 = 3;
  render_wire_edge_layers_copy(obr, dm, &edge, wire, table, count);
  const MTFace *tf = rdb_face_uv(obr, wire, 0, nullptr, 0);
  ASSERT_NE(tf, nullptr);
  EXPECT_FLOAT_EQ(tf->uv[0][0], 0.0f);
  EXPECT_FLOAT_EQ(tf->uv[1][0], 2.0f);
  EXPECT_FLOAT_EQ(tf->uv[3][0], 2.0f);
  // The caller owns both results: the table is a plain block, while the derived mesh goes through
  // its own release function.
  MEM_free_block(table);
  dm->release(dm);
}

TEST_F(ConvertMeshTest, WireMaterialTurnsRenderEdgesIntoFaces)
{
  Object *ob = quad_object();
  Mesh *me = mesh_of(ob);
  MEdge *medge = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 2));
  // Adding the layer does not set the mesh's edge count, so it is set here to match the two
  // allocated edges.
  me->totedge = 2;
  medge[0].v1 = 0;
  medge[0].v2 = 1;
  medge[0].flag = ME_EDGE_RENDER;
  // This edge lacks ME_EDGE_RENDER and so yields no face. The quad itself yields none either,
  // which leaves one face in total.
  medge[1].v1 = 1;
  medge[1].v2 = 2;
  me->mvert[0].no[2] = 100;
  me->mvert[1].no[2] = 100;
  QKE_mesh_refresh_layer_pointers(me);
  Material *ma = add_material(ob, 1);
  ma->material_type = MA_TYPE_WIRE;

  ObjectRen *obr = convert_mesh(ob);
  ASSERT_EQ(obr->totface, 1);
  const RenderFace *f = findOrAddVlak(obr, 0);
  EXPECT_EQ(f->edcode, 1);
  // An edge becomes a triangle with its second end repeated, with no fourth vertex. Its normal
  // comes from the end vertices, normalised and with the sign turned: +100 in z gives -1.
  EXPECT_EQ(f->v2, f->v3);
  EXPECT_EQ(f->v4, nullptr);
  EXPECT_FLOAT_EQ(f->no[2], -1.0f);
}

TEST_F(ConvertMeshTest, WireMaterialInALaterSlotOnlyHidesItsFaces)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}, {1, 1, -5}},
                               {{0, 1, 2, 0}, {1, 3, 2, 0}});
  Mesh *me = mesh_of(ob);
  MEdge *medge = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 1));
  me->totedge = 1;
  medge[0].v1 = 0;
  medge[0].v2 = 1;
  medge[0].flag = ME_EDGE_RENDER;
  QKE_mesh_refresh_layer_pointers(me);
  Material *surface = add_material(ob, 1, "Surface");
  // Wire in the second slot hides mesh face 1 but does not turn the render edge into a face. What
  // remains is the surface triangle, whose edcode is 0.
  add_material(ob, 2, "Wire")->material_type = MA_TYPE_WIRE;
  me->mface[1].mat_nr = 1;
  ObjectRen *obr = convert_mesh(ob);
  ASSERT_EQ(obr->totface, 1);
  EXPECT_EQ(findOrAddVlak(obr, 0)->mat, surface);
  EXPECT_EQ(findOrAddVlak(obr, 0)->edcode, 0);
}

} // namespace
