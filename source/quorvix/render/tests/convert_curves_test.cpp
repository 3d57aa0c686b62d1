/* Curve, text, surface and metaball conversion from hand-made display lists. */
#include "convert_fixture.h"

#include "convert_curves.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_modifier.h"
#include "curve_types.h"
#include "modifier_types.h"

#include <cstring>

#include <cmath>

namespace {

// Lists that a test builds are linked into disp, which the fixture owns, and all conversions of a
// test go into the one obr. Since mat and ob->imat are both identity, converted coordinates and
// normals can be compared with the list's own numbers.
struct CurveConvertTest : ConvertFixture {
  ObjectRen *obr = nullptr;
  Object *ob = nullptr;
  Material *table[1] = {nullptr};
  float mat[4][4];
  ListBase disp = {nullptr, nullptr};

  // The base set-up runs first because add_object and rdb_new_object need its scene and render
  // session.
  void SetUp() override
  {
    ConvertFixture::SetUp();
    ob = add_object(OB_MESH, "Shape");
    obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
    table[0] = QKE_material_add("Material");
    QVI_m4_identity(mat);
    QVI_m4_identity(ob->imat);
  }

  // The lists go before the base tears down, so a test may leave whatever it added in disp.
  void TearDown() override
  {
    QKE_displist_free_list(&disp);
    ConvertFixture::TearDown();
  }

  // Copies the vectors into guarded blocks that belong to the list, so callers can pass
  // temporaries. verts holds three floats per point; index stays null when no indices are given.
  DisplayList *add_list(int type, int parts, int points, const std::vector<float> &verts,
                        const std::vector<int> &index = {})
  {
    DisplayList *dl = QKE_displist_new(type);
    dl->parts = parts;
    dl->points = points;
    dl->verts = MEM_calloc_array<float>(verts.size(), "test displist verts");
    std::copy(verts.begin(), verts.end(), dl->verts);
    if (!index.empty()) {
      dl->index = MEM_calloc_array<int>(index.size(), "test displist index");
      std::copy(index.begin(), index.end(), dl->index);
    }
    QVI_list_push_back(&disp, dl);
    return dl;
  }

  // Takes the face's index over all conversions into obr so far; tests check totface before
  // relying on it.
  RenderFace *face(int i) { return findOrAddVlak(obr, i); }
};

// Two index quads give three faces: the plain one is split into two triangles, and the one whose
// last two corners are equal gives a single triangle.
TEST_F(CurveConvertTest, MetaballQuadWithRepeatedCornerIsOneTriangle)
{
  DisplayList *dl = add_list(DL_QUADS, 2, 5,
                             {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0},
                             {0, 1, 2, 3, /* a quad */ 1, 4, 2, 2 /* v4 = v3 */});
  float imat[3][3];
  QVI_m3_identity(imat);
  render_mball_displist_add(obr, dl, table[0], nullptr, mat, imat, false);
  EXPECT_EQ(obr->totvert, 5);
  ASSERT_EQ(obr->totface, 3);
  for (int f = 0; f < 3; f++) {
    EXPECT_EQ(face(f)->v4, nullptr);
    EXPECT_EQ(face(f)->flag, 9);
  }
  EXPECT_EQ(face(1)->v2, face(0)->v3); /* the quad's second half (i0, i2, i3) */
  /* Wound (v3, v2, v1): counter-clockwise in the list faces -z. */
  EXPECT_NEAR(face(0)->no[2], -1.0f, 1e-6f);
  // The second conversion appends to the same obr, so its first triangle is face 3. Only the last
  // argument differs, and it turns the normal from -z to +z.
  render_mball_displist_add(obr, dl, table[0], nullptr, mat, imat, true);
  EXPECT_NEAR(face(3)->no[2], 1.0f, 1e-6f);
}

// The two caps list their corners in opposite order, so the stored face normals must come out
// opposite: -1 for the front cap and +1 for the back one.
TEST_F(CurveConvertTest, ExtrudedTextCapsFaceOutwards)
{
  /* Front cap at z = 0.1, back cap at z = -0.1; the object's z axis is n. */
  add_list(DL_TRIANGLES, 1, 3, {0, 0, 0.1f, 1, 0, 0.1f, 0, 1, 0.1f}, {0, 1, 2});
  add_list(DL_TRIANGLES, 1, 3, {0, 0, -0.1f, 0, 1, -0.1f, 1, 0, -0.1f}, {0, 1, 2});
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 0);
  ASSERT_EQ(obr->totface, 2);
  EXPECT_NEAR(face(0)->no[2], -1.0f, 1e-6f);
  EXPECT_NEAR(face(1)->no[2], 1.0f, 1e-6f);
  EXPECT_EQ(findOrAddVert(obr, 0)->no[2], -1.0f);

  /* With a time offset the fill gets vertices only. */
  const int faces = obr->totface;
  // Each pass adds 2 x 3 = 6 vertices, so two passes leave 12, while the face count stays at the 2
  // of the first pass.
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 1);
  EXPECT_EQ(obr->totface, faces);
  EXPECT_EQ(obr->totvert, 12);
}

// The grid's faces are made row by row: 0 and 1 lie between point rows 0 and 1, 2 and 3 between
// rows 1 and 2. The split falls on the shared point row 1.
TEST_F(CurveConvertTest, BevelSplitRowOwnsItsVertices)
{
  /* Three rows of three points: two rows of two quads. */
  std::vector<float> verts;
  for (int r = 0; r < 3; r++) {
    for (int p = 0; p < 3; p++) {
      verts.insert(verts.end(), {float(p), float(r), 0.0f});
    }
  }
  DisplayList *dl = add_list(DL_SURFACE, 3, 3, verts);
  dl->splitFlags = MEM_calloc_array<unsigned int>(1, "test split flags");
  // Bit r of the word flags row r, so 1u << 1 splits at row 1 and one word is enough for three
  // rows.
  dl->splitFlags[0] = 1u << 1;
  // The time offset is 1 here too, yet faces are expected: the split flags make the difference
  // from the last part of this test.
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 1);
  ASSERT_EQ(obr->totface, 4);
  EXPECT_EQ(face(0)->edcode, 7);
  EXPECT_EQ(face(2)->edcode, 6);
  /* Row 1's faces no longer share their v1/v2 corners with row 0's v3/v4 corners. */
  for (int f = 2; f < 4; f++) {
    for (RenderVertex *v : {face(f)->v1, face(f)->v2}) {
      for (int g = 0; g < 2; g++) {
        EXPECT_NE(v, face(g)->v3);
        EXPECT_NE(v, face(g)->v4);
      }
    }
  }
  // The split separates rows only; neighbours within the row still share their corner vertex.
  EXPECT_EQ(face(2)->v2, face(3)->v1);

  /* Without split flags a time offset makes no bevel faces. */
  QKE_displist_free_list(&disp);
  // The rebuilt list has the same points but null splitFlags. obr keeps the 4 faces made before,
  // so an unchanged count means that this pass added none.
  add_list(DL_SURFACE, 3, 3, verts);
  render_curve_displists_add(obr, &disp, table, nullptr, mat, 1);
  EXPECT_EQ(obr->totface, 4);
}

// Cyclic in both directions, 3 x 3 points give 3 x 3 = 9 faces. Faces 0, 2, 6 and 8 meet at the
// grid's first point, which exists as four separate vertices, one at each corner of the 4 x 4
// layout.
TEST_F(CurveConvertTest, CyclicSurfaceCornersSumFourFaces)
{
  /* A 3 x 3 grid cyclic both ways. */
  std::vector<float> verts;
  for (int r = 0; r < 3; r++) {
    for (int p = 0; p < 3; p++) {
      // 2.0944 is about a third of a full turn, so the three columns go once round and the cyclic
      // column closes the ring. In row 0 the points start at (2, 0, 0) and (-1, 0.87, 0).
      const float a = float(p) * 2.0944f;
      verts.insert(verts.end(), {std::cos(a) * (2.0f + float(r)), std::sin(a), float(r)});
    }
  }
  DisplayList *dl = add_list(DL_SURFACE, 3, 3, verts);
  dl->flag = DL_CYCLIC_U | DL_CYCLIC_V;
  Curve cu = {};
  // The curve is a local, so ob->data points to it only during the call and is reset before
  // teardown can reach it.
  ob->data = &cu;
  const int used = render_surface_grid_add(obr, dl, table, nullptr, mat);
  ob->data = nullptr;
  EXPECT_EQ(used, 0);
  EXPECT_EQ(obr->totvert, 16); /* 4 x 4 with the repeated column and row */
  ASSERT_EQ(obr->totface, 9);
  float sum[3];
  // The expected normal is the plain sum of the four unit face normals, normalised at the end,
  // with no weighting by area or angle.
  QVI_v3_add(sum, face(0)->no, face(8)->no);
  QVI_v3_add(sum, sum, face(2)->no);
  QVI_v3_add(sum, sum, face(6)->no);
  QVI_v3_normalize(sum);
  // All four copies must carry the same summed normal, or shading would show a seam where the
  // surface closes.
  for (RenderVertex *v : {face(0)->v1, face(8)->v3, face(2)->v2, face(6)->v4}) {
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(v->no[c], sum[c], 1e-5f);
    }
  }
}

/* Curves, texts and surfaces whose modifiers make a mesh. */
struct DerivedCurveTest : ConvertFixture {
  void SetUp() override
  {
    ConvertFixture::SetUp();
    QKE_geometry_init();
  }

  // The same type goes to the object and to its curve data, so the two agree.
  Object *add_curve_object(short type)
  {
    Object *ob = add_object(type, "Curve");
    ob->data = QKE_curve_create("Curve", type);
    return ob;
  }

  static Curve *curve_of(Object *ob) { return static_cast<Curve *>(ob->data); }

  ObjectRen *new_object(Object *ob) { return rdb_new_object(re, ob, nullptr, 0, 0, 1); }
};

/* Two unit quads side by side in z = 0, the second of material slot 1 and listed first. */
static Mesh *two_quads_mesh()
{
  // Vertices 1 and 2 are shared, which makes 6 vertices for two quads. Listing the slot 1 quad
  // first lets a test tell slot order from mesh order.
  Mesh *me = ConvertFixture::make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0},
                                        {2, 1, 0}},
                                       {{1, 4, 5, 2}, {0, 1, 2, 3}});
  me->mface[0].mat_nr = 1;
  return me;
}

// Faces come out by material slot, not in mesh order: mesh face 1 (slot 0) becomes render face 0.
// Vertices keep their mesh order.
TEST_F(DerivedCurveTest, DerivedMeshFacesGoSlotBySlot)
{
  Object *ob = add_curve_object(OB_CURVE);
  Material *first = add_material(ob, 1, "First");
  add_material(ob, 2, "Second");
  first->alpha = 0.0f; /* no visibility test here: converted all the same */
  Mesh *me = two_quads_mesh();
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  float mat[4][4];
  QVI_m4_identity(mat);
  mat[3][2] = -5.0f;
  // Must outlive the vertex checks below, since each render vertex points into this array (vertex
  // v at 3 * v) instead of holding a copy.
  std::vector<float> orco(6 * 3, 0.5f);

  ObjectRen *obr = new_object(ob);
  render_derived_mesh_init(obr, dm, re, 0, orco.data(), mat);
  // The caller releases the derived mesh; the checks that follow read only what the conversion
  // stored in obr.
  dm->release(dm);

  ASSERT_EQ(obr->totvert, 6);
  for (int v = 0; v < 6; v++) {
    RenderVertex *ver = findOrAddVert(obr, v);
    EXPECT_FLOAT_EQ(ver->co[2], -5.0f);
    EXPECT_EQ(ver->orco, orco.data() + 3 * v);
    EXPECT_NEAR(std::fabs(ver->no[2]), 1.0f, 1e-6f); /* vertex normals computed */
  }
  ASSERT_EQ(obr->totface, 2);
  RenderFace *slot0 = findOrAddVlak(obr, 0), *slot1 = findOrAddVlak(obr, 1);
  EXPECT_EQ(slot0->v1, findOrAddVert(obr, 0));
  // mat_nr counts from 0 and render_material_get from 1, so mat_nr 0 is looked up as slot 1.
  EXPECT_EQ(slot0->mat, render_material_get(re, ob, 1));
  EXPECT_EQ(slot1->v1, findOrAddVert(obr, 1));
  EXPECT_EQ(slot1->mat, render_material_get(re, ob, 2));

  /* With a time offset only the vertices follow. */
  dm = CDDM_from_mesh(me, ob);
  render_derived_mesh_init(obr, dm, re, 1, nullptr, mat);
  dm->release(dm);
  EXPECT_EQ(obr->totvert, 12);
  EXPECT_EQ(obr->totface, 2);
  // Vertex 6 is the first of the second batch, converted with a null orco array.
  EXPECT_EQ(findOrAddVert(obr, 6)->orco, nullptr);
}

// Curve flag 0x40 becomes face flag 0x08 for curves and texts but not for surfaces. The mesh
// face's own 0x01 is kept beside it, so the second face of a flagged curve has 0x09.
TEST_F(DerivedCurveTest, NeverFlippedOnlyForCurvesAndTexts)
{
  struct Case {
    short type;
    short curve_flag;
    char face_flag;
  };
  const Case cases[] = {
      {OB_CURVE, 0x40, 0x08}, {OB_TEXT, 0x40, 0x08}, {OB_SURFACE, 0x40, 0}, {OB_CURVE, 0, 0}};
  Mesh *me = two_quads_mesh();
  me->mface[0].mat_nr = 0; /* no material slots: one pass over slot 0 */
  me->mface[1].flag = 0x01;
  float mat[4][4];
  QVI_m4_identity(mat);
  for (const Case &c : cases) {
    Object *ob = add_curve_object(c.type);
    curve_of(ob)->flag = c.curve_flag;
    ObjectRen *obr = new_object(ob);
    DerivedMesh *dm = CDDM_from_mesh(me, ob);
    render_derived_mesh_init(obr, dm, re, 0, nullptr, mat);
    dm->release(dm);
    ASSERT_EQ(obr->totface, 2);
    EXPECT_EQ(findOrAddVlak(obr, 0)->flag, c.face_flag) << c.type;
    EXPECT_EQ(findOrAddVlak(obr, 1)->flag, char(c.face_flag | 0x01)) << c.type;
  }
}

/* A constructive modifier standing in for a subdivision: keeps the mesh the curve's display lists made. */
static DerivedMesh *keep_mesh(ModifierData *, Object *, DerivedMesh *, int, int)
{
  return nullptr;
}

TEST_F(DerivedCurveTest, CurveWithMeshModifierConvertsItsMesh)
{
  ModifierTypeRecord record = {};
  std::strcpy(record.name, "Subsurf");
  std::strcpy(record.structName, "SubsurfModifierData");
  record.structSize = int(sizeof(SubsurfModifierData));
  record.kind = MODIFIER_KIND_CONSTRUCTIVE;
  record.flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS;
  record.apply = keep_mesh;
  // Read before registering, as it is what the end of the test puts back for the tests that
  // follow.
  const ModifierTypeRecord *saved = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SUBSURF);
  ASSERT_TRUE(QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, &record));

  /* A filled square. */
  Nurb *nu = poly_square();
  Object *ob = add_curve_object(OB_CURVE);
  Curve *cu = curve_of(ob);
  // The curve takes over the nurb here; the test does not free it.
  QVI_list_push_back(&cu->nurb, nu);
  cu->flag = CU_FRONT | CU_BACK;
  // With an identity view matrix, this offset alone puts each vertex of the flat square at z = -4.
  ob->obmat[3][2] = -4.0f;

  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SUBSURF);
  ASSERT_NE(md, nullptr);
  QVI_list_push_back(&ob->modifiers, md);
  ObjectRen *derived = new_object(ob);
  render_curve_init(re, derived, 0);
  EXPECT_GT(derived->totface, 0);
  ASSERT_GT(derived->totvert, 0);
  for (int v = 0; v < derived->totvert; v++) {
    EXPECT_FLOAT_EQ(findOrAddVert(derived, v)->co[2], -4.0f);
  }

  // The modifier is unlinked before it is destroyed, so the object's list never holds a freed
  // block, and the previous type record returns only after that.
  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
  QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, saved);
}

} // namespace
