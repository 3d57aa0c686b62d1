#include "convert_fixture.h"

#include "QKE_texture.h"
#include "texture_types.h"

#include <cmath>

namespace
{

/* RenderFace.flag: the quad is divided along corners 2-4. */
const unsigned char face_divide_24 = 0x40;

struct VertexNormalsTest : ConvertFixture {
  /* Two triangles hinged on the x axis whose normals are degrees apart, both smooth, with
   * auto-smooth at 30 degrees. */
  Object *hinge(float degrees)
  {
    const float a = degrees * float(M_PI) / 180.0f;
    Object *ob =
        add_mesh_object("Hinge", {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -cosf(a), sinf(a)}},
                        {{0, 1, 2, 0}, {1, 0, 3, 0}});
    Mesh *me = mesh_of(ob);
    me->flag |= ME_AUTOSMOOTH;
    me->smoothresh = 30;
    me->mface[0].flag = me->mface[1].flag = 0x01;
    return ob;
  }

  /* A material displacing along the normal by (0.5 - intensity) · dispfac (ADD), the intensity
   * a blend texture of type stype under contrast and brightness at the global coordinates. */
  Material *displacing_material(Object *ob, short stype, float contrast, float bright,
                                float dispfac)
  {
    Material *ma = add_material(ob, 1);
    Tex *tex = QKE_texture_add("Ramp");
    tex->type = TEX_BLEND;
    tex->stype = stype;
    tex->contrast = contrast;
    tex->bright = bright;
    tex->id.us--;
    MTex *mtex = add_mtex();
    mtex->tex = tex;
    mtex->texco = TEXCO_GLOB;
    mtex->mapto = 0x1000;
    mtex->blendtype = 2;
    mtex->dispfac = dispfac;
    mtex->norfac = 0.0f; /* no bump share */
    ma->mtex[0] = mtex;
    ma->mapto |= 0x1000;
    ma->texco |= TEXCO_GLOB;
    return ma;
  }
};

TEST_F(VertexNormalsTest, AutoSmoothSplitsBeyondTheAngleOnly)
{
  struct Row {
    const char *name;
    float degrees;
    bool shared;
  };
  const Row rows[] = {{"30 degrees", 30.0f, true}, {"31 degrees", 31.0f, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ObjectRen *obr = convert_mesh(hinge(row.degrees));
    const RenderFace *f0 = findOrAddVlak(obr, 0);
    const RenderFace *f1 = findOrAddVlak(obr, 1);
    const bool shares_v0 = f0->v1 == f1->v2 && f0->v2 == f1->v1;
    EXPECT_EQ(shares_v0, row.shared);
    EXPECT_EQ(obr->totvert, row.shared ? 4 : 8);
    if (!row.shared) {
      /* Each face's copies carry that face's own normal. */
      EXPECT_NEAR(QVI_v3_dot(f0->v1->no, f0->no), 1.0f, 1e-5f);
      EXPECT_NEAR(QVI_v3_dot(f1->v1->no, f1->no), 1.0f, 1e-5f);
    }
  }
}

TEST_F(VertexNormalsTest, OppositeNormalsCountAsParallel)
{
  Object *ob =
      add_mesh_object("Folded", {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}}, {{0, 1, 2, 0}, {1, 0, 2, 0}});
  Mesh *me = mesh_of(ob);
  me->flag |= ME_AUTOSMOOTH;
  me->smoothresh = 30;
  ObjectRen *obr = convert_mesh(ob);
  EXPECT_EQ(obr->totvert, 3);
}

TEST_F(VertexNormalsTest, VertexOfOnlyFlatFacesTakesTheFirstFacesNormal)
{
  Object *ob = add_mesh_object("Flat", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{0, 1, 2, 0}, {0, 3, 1, 0}});
  ObjectRen *obr = convert_mesh(ob);
  const RenderVertex *v0 = findOrAddVert(obr, 0);
  const RenderFace *f0 = findOrAddVlak(obr, 0);
  EXPECT_FLOAT_EQ(v0->no[0], f0->no[0]);
  EXPECT_FLOAT_EQ(v0->no[1], f0->no[1]);
  EXPECT_FLOAT_EQ(v0->no[2], f0->no[2]);
  /* Vertex 3 is only in the second face. */
  EXPECT_FLOAT_EQ(findOrAddVert(obr, 3)->no[1], findOrAddVlak(obr, 1)->no[1]);
}

TEST_F(VertexNormalsTest, SmoothNormalsAreAngleWeighted)
{
  /* A right-angled corner of two triangles: the shared vertex leans 45 degrees. */
  Object *ob = add_mesh_object("Corner", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{0, 1, 2, 0}, {0, 3, 1, 0}});
  Mesh *me = mesh_of(ob);
  me->mface[0].flag = me->mface[1].flag = 0x01;
  ObjectRen *obr = convert_mesh(ob);
  const RenderVertex *v0 = findOrAddVert(obr, 0);
  EXPECT_NEAR(fabsf(v0->no[1]), sqrtf(0.5f), 1e-5f);
  EXPECT_NEAR(fabsf(v0->no[2]), sqrtf(0.5f), 1e-5f);
}

/* Two triangles sharing vertex 0, whose UVs there lie offset apart; the triangles' own
 * tangents point along x and along y. */
ObjectRen *nmap_pair(VertexNormalsTest &t, float offset)
{
  Object *ob = t.add_mesh_object("Pair", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}, {-1, 0, -5}},
                                 {{0, 1, 2, 0}, {0, 2, 3, 0}});
  t.add_uv_layer(ConvertFixture::mesh_of(ob), [offset](int f, int c) {
    if (f == 0) {
      const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
      return std::array<float, 2>{c < 3 ? uv[c][0] : 0.0f, c < 3 ? uv[c][1] : 0.0f};
    }
    const float uv[3][2] = {{offset, 0}, {offset + 1, 0}, {offset, -1}};
    return std::array<float, 2>{c < 3 ? uv[c][0] : 0.0f, c < 3 ? uv[c][1] : 0.0f};
  });
  Material *ma = t.add_material(ob, 1);
  ma->mode_l |= 0x8000000;
  return t.convert_mesh(ob);
}

TEST_F(VertexNormalsTest, CloseUvsShareANormalMapTangent)
{
  struct Row {
    const char *name;
    float offset;
    bool shared;
  };
  const Row rows[] = {{"0.00005 apart", 0.00005f, true}, {"0.0002 apart", 0.0002f, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ObjectRen *obr = nmap_pair(*this, row.offset);
    const float *t0 = rdb_face_tangents(obr, findOrAddVlak(obr, 0), 0);
    const float *t1 = rdb_face_tangents(obr, findOrAddVlak(obr, 1), 0);
    ASSERT_NE(t0, nullptr);
    ASSERT_NE(t1, nullptr);
    const bool same = fabsf(t0[0] - t1[0]) < 1e-6f && fabsf(t0[1] - t1[1]) < 1e-6f &&
                      fabsf(t0[2] - t1[2]) < 1e-6f;
    EXPECT_EQ(same, row.shared);
    EXPECT_NEAR(QVI_v3_length(t0), 1.0f, 1e-5f);
  }
}

TEST_F(VertexNormalsTest, StressOfCoincidentOriginalCoordinatesIsOne)
{
  Mesh *me = make_mesh({}, {});
  me->texflag = 0;
  me->size[0] = me->size[1] = me->size[2] = 1.0f;
  Object *ob = add_object(OB_MESH, "Stress");
  ObjectRen *obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
  float orco[3][3] = {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}};
  const float co[3][3] = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}};
  RenderVertex *v[3];
  for (int i = 0; i < 3; i++) {
    v[i] = findOrAddVert(obr, obr->totvert++);
    QVI_v3_copy(v[i]->co, co[i]);
    v[i]->orco = orco[i];
  }
  RenderFace *f = findOrAddVlak(obr, obr->totface++);
  f->v1 = v[0];
  f->v2 = v[1];
  f->v3 = v[2];

  render_stress_compute(me, obr);
  /* Edges: 0-1 coincident (1), 1-2 stretched 3/2, 2-0 stretched 4/2. */
  EXPECT_FLOAT_EQ(*rdb_vertex_stress(obr, v[0], 0), (1.0f + 2.0f) / 2.0f);
  EXPECT_FLOAT_EQ(*rdb_vertex_stress(obr, v[1], 0), (1.0f + 1.5f) / 2.0f);
  EXPECT_FLOAT_EQ(*rdb_vertex_stress(obr, v[2], 0), (1.5f + 2.0f) / 2.0f);
  /* The original coordinates are left as they were. */
  EXPECT_FLOAT_EQ(orco[2][0], 2.0f);
}

TEST_F(VertexNormalsTest, DisplacementMovesEachVertexOnceAndPicksTheQuadDiagonal)
{
  Object *ob =
      add_mesh_object("Quads", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}, {0, 1, -5}}, {{0, 1, 2, 3}});
  ob->size[0] = ob->size[1] = ob->size[2] = 2.0f;
  /* Intensity 0.5 - x / 2: no displacement at x = 0, 1 along the normal (-z, away from the
   * camera) at x = 1. */
  displacing_material(ob, 0, -1.0f, 1.0f, 2.0f);
  ObjectRen *obr = convert_mesh(ob);
  EXPECT_FLOAT_EQ(findOrAddVert(obr, 1)->co[2], -7.0f); /* 1 x scale 2, once */
  EXPECT_FLOAT_EQ(findOrAddVert(obr, 0)->co[2], -5.0f);
  /* v1, v3 moved by 0 and 1, v2, v4 by 1 and 0: equal spreads keep the 1-3 diagonal. */
  EXPECT_FALSE(findOrAddVlak(obr, 0)->flag & face_divide_24);
}

TEST_F(VertexNormalsTest, DisplacementSpreadAlongOneThreeDividesAlongTwoFour)
{
  Object *ob =
      add_mesh_object("Quad", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}, {0, 1, -5}}, {{0, 1, 2, 3}});
  /* The diagonal blend (2 + x + y) / 4 under contrast -1 displaces by x + y. */
  displacing_material(ob, 3, -1.0f, 1.0f, 4.0f);
  ObjectRen *obr = convert_mesh(ob);
  /* Squared displacements 0, 1, 4, 1: v2 and v4 agree, v1 and v3 differ by 4. */
  EXPECT_FLOAT_EQ(findOrAddVert(obr, 2)->scratch, 4.0f);
  EXPECT_TRUE(findOrAddVlak(obr, 0)->flag & face_divide_24);
}

/* A smooth triangle leaves vertex 3 with a normal along -z; a smooth quad facing +z then meets
 * it: the quad's share at that corner is negated unless the quad keeps its normals. */
RenderVertex *flipped_corner(VertexNormalsTest &t, bool noflip)
{
  Object *ob = t.add_object(OB_MESH, "Flip");
  ObjectRen *obr = rdb_new_object(t.re, ob, nullptr, 0, 0, 1);
  const float cos[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}};
  RenderVertex *v[5];
  for (int i = 0; i < 5; i++) {
    v[i] = findOrAddVert(obr, obr->totvert++);
    QVI_v3_copy(v[i]->co, cos[i]);
  }
  RenderFace *tri = findOrAddVlak(obr, obr->totface++);
  tri->v1 = v[3];
  tri->v2 = v[4];
  tri->v3 = v[0];
  tri->no[2] = -1.0f;
  tri->flag = R_FACE_SMOOTH;
  RenderFace *quad = findOrAddVlak(obr, obr->totface++);
  quad->v1 = v[0];
  quad->v2 = v[1];
  quad->v3 = v[2];
  quad->v4 = v[3];
  quad->no[2] = 1.0f;
  quad->flag = R_FACE_SMOOTH | (noflip ? R_FACE_NOPUNOFLIP : 0);
  render_vertex_normals_compute(t.re, obr, 0, 0);
  return v[3];
}

TEST_F(VertexNormalsTest, SmoothQuadCornerAgainstTheRunningNormalIsNegated)
{
  /* Triangle angle at vertex 3 is 45 degrees, the quad's 90. */
  EXPECT_FLOAT_EQ(flipped_corner(*this, false)->no[2], -1.0f);
  EXPECT_FLOAT_EQ(flipped_corner(*this, true)->no[2], 1.0f);
}

TEST_F(VertexNormalsTest, WithoutUvsTangentsComeFromOriginalCoordinates)
{
  Object *ob = add_mesh_object("Orco", {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {{0, 1, 2, 0}});
  Material *ma = add_material(ob, 1);
  ma->mode_l |= 0x4000000;
  ObjectRen *obr = convert_mesh(ob);
  const RenderVertex *v = findOrAddVert(obr, 1);
  ASSERT_NE(v->orco, nullptr);
  const float *tang = rdb_vertex_tangent(obr, const_cast<RenderVertex *>(v), 0);
  ASSERT_NE(tang, nullptr);
  EXPECT_NEAR(QVI_v3_length(tang), 1.0f, 1e-5f);
  EXPECT_NEAR(QVI_v3_dot(tang, v->no), 0.0f, 1e-5f);
}

TEST_F(VertexNormalsTest, DisplacementTexturesSeeTheSessionBeingBuilt)
{
  render_active->settings.scemode |= 0x2000; /* textures off, left by an earlier render */
  re->settings.scemode &= ~0x2000;
  Object *ob = add_mesh_object("Quad", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}}, {{0, 1, 2}});
  /* Intensity 0 everywhere: 0.5 · 2 along the normal. */
  displacing_material(ob, 0, 0.0f, 0.5f, 2.0f);
  ObjectRen *obr = convert_mesh(ob);
  render_active->settings.scemode &= ~0x2000;
  EXPECT_FLOAT_EQ(findOrAddVert(obr, 0)->co[2], -5.0f - 1.0f);
}

} // namespace
