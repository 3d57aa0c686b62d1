/* The geometry of single particle samples and path segments: ribbons, wires, lines, halos and
 * billboards. */
#include "convert_fixture.h"

#include "RE_particles.h"
#include "particles.h"

#include "particle_types.h"

#include <cmath>
#include <cstring>

namespace {

// Feeds hand-made points and particle states straight to the geometry functions, then reads back
// the faces and halos they left in the object's render data. SetUp gives a constant strand width
// and a simple perspective camera, so expected sizes can be worked out by hand. The state sd
// carries over from one segment to the next: a path starts with first set, which must be cleared
// before its second point, while line makes a segment stand alone.
struct ParticleGeometryTest : ConvertFixture {
  RE_ParticleHooks saved_particle_hooks = {};
  Object *ob = nullptr;
  Material *ma = nullptr;
  ObjectRen *obr = nullptr;
  ParticleRenderState sd = {};
  float orco[3] = {0.0f, 0.0f, 0.0f};

  void SetUp() override
  {
    ConvertFixture::SetUp();
    saved_particle_hooks = RE_particle_hooks;
    ob = add_object(OB_MESH, "Hair");
    // Differs from the 1 passed to rdb_new_object below, so a halo with layer 4 must have taken it
    // from the object.
    ob->lay = 4;
    ma = QKE_material_add("Hair");
    ma->strand_sta = ma->strand_end = 1.0f;
    ma->strand_ease = 0.0f;
    ma->material_type = MA_TYPE_SURFACE;
    // With this bit set the face flag gains 0x88 (see the flag test), and the exact flag
    // comparisons of the ribbon tests would fail.
    ma->mode &= ~0x1000000;
    obr = rdb_new_object(re, ob, nullptr, 0, 1, 1);
    sd.orco = orco;
    sd.generated_uv_layer = -1;
    /* A perspective camera: w = -z. */
    re->win_width = 200;
    // 200 x 2 and 100 x 4 are both 400, so a camera-space length measures the same along x and y.
    re->win_height = 100;
    re->win_mat[0][0] = 2.0f;
    re->win_mat[1][1] = 4.0f;
    re->win_mat[2][3] = -1.0f;
    re->win_mat[3][3] = 0.0f;
  }

  void TearDown() override
  {
    RE_particle_hooks = saved_particle_hooks;
    ConvertFixture::TearDown();
  }

  /* The pixel measure the ribbon width is given in: a camera-space offset at depth z. (One unit
   * of it is half a raster pixel: the window spans 2 units of normalised x.) */
  float pixels(const float d[3], float z) const
  {
    // An x offset of 0.01 at z = -4 gives 200 x 0.01 x 2 / 4 = 1 unit. The depth must be negative,
    // as the divisor is -z.
    const float dx = float(re->win_width) * d[0] * re->win_mat[0][0];
    const float dy = float(re->win_height) * d[1] * re->win_mat[1][1];
    return std::sqrt(dx * dx + dy * dy) / (re->win_mat[2][3] * z + re->win_mat[3][3]);
  }

  float edge_pixels(const RenderVertex *a, const RenderVertex *b) const
  {
    float d[3];
    QVI_v3_sub(d, a->co, b->co);
    // Measured at the mean depth of the two ends, which is exact when both lie at the same depth.
    return pixels(d, 0.5f * (a->co[2] + b->co[2]));
  }

  // p is the new point and q the one before it on the path.
  void segment(const float p[3], const float q[3])
  {
    render_particle_strand_ribbon(re, obr, ma, &sd, p, q);
  }

  RenderFace *face(int i) { return findOrAddVlak(obr, i); }
};

TEST_F(ParticleGeometryTest, StrandEaseBendsThePathTime)
{
  struct Case {
    float t, ease, expect;
  };
  // The expected values are powers of t: 0.25 squared is 0.0625 for ease 0.5, and its square root
  // is 0.5 for ease -0.5. Ease 0 leaves t as it is, and the path's end stays at 1.
  for (const Case &c : {Case{0.25f, 0.5f, 0.0625f}, Case{0.25f, -0.5f, 0.5f},
                        Case{0.25f, 0.0f, 0.25f}, Case{1.0f, 0.9f, 1.0f}}) {
    EXPECT_NEAR(particle_strand_ease(c.t, c.ease), c.expect, 1e-6f) << c.t << " " << c.ease;
  }
}

TEST_F(ParticleGeometryTest, EasedWidthRunsFromStartToEnd)
{
  ma->strand_sta = 2.0f;
  ma->strand_end = 0.0f;
  ma->strand_ease = 0.5f;
  sd.line = 1;
  sd.path_time = 0.25f;
  const float p[3] = {0.0f, 0.1f, -4.0f}, q[3] = {0.0f, -0.1f, -4.0f};
  segment(p, q);
  /* e = 0.0625: width 2 x 0.9375 on either side. */
  EXPECT_NEAR(edge_pixels(face(0)->v1, face(0)->v2), 2.0f * 2.0f * 0.9375f, 1e-4f);
}

TEST_F(ParticleGeometryTest, PixelWidthRibbonsAreTwoPixelsWideAtEveryDepth)
{
  sd.line = 1;
  for (float z : {-1.0f, -10.0f, -100.0f}) {
    // y grows with the depth, so the segment projects to the same length each time, while the
    // ribbon's camera-space width has to grow a hundredfold from z = -1 to z = -100.
    const float p[3] = {0.3f, 0.2f * -z, z}, q[3] = {0.3f, 0.1f * -z, z};
    segment(p, q);
    RenderFace *f = face(obr->totface - 1);
    EXPECT_NEAR(edge_pixels(f->v1, f->v2), 2.0f, 1e-4f) << z;
    EXPECT_NEAR(edge_pixels(f->v4, f->v3), 2.0f, 1e-4f) << z;
    EXPECT_EQ(f->flag, R_FACE_SMOOTH | R_FACE_STRAND) << z;
    EXPECT_EQ(f->edcode, 2);
    EXPECT_FLOAT_EQ(f->v1->scratch, -1.0f);
    // path_time is still 0 here, so the end value 1 shows that a single line runs from -1 to 1
    // whatever the path time.
    EXPECT_FLOAT_EQ(f->v3->scratch, 1.0f);
  }
}

TEST_F(ParticleGeometryTest, FaceFlagFollowsTangentShadingAndStrandStart)
{
  struct Case {
    int mode;
    float sta;
    int flag;
  };
  sd.line = 1;
  const float p[3] = {0.0f, 0.1f, -4.0f}, q[3] = {0.0f, -0.1f, -4.0f};
  // Bit 0x04 appears where strand_sta is exactly 1; both 0.5 and 2 drop it. The mode bit adds 0x88
  // in either case.
  for (const Case &c : {Case{0, 1.0f, 0x05}, Case{0x1000000, 1.0f, 0x8D}, Case{0, 0.5f, 0x01},
                        Case{0x1000000, 2.0f, 0x89}}) {
    ma->mode = c.mode;
    ma->strand_sta = c.sta;
    segment(p, q);
    EXPECT_EQ(face(obr->totface - 1)->flag, c.flag) << c.mode << " " << c.sta;
  }
}

TEST_F(ParticleGeometryTest, WorldUnitRibbonsKeepTheirWidthUnlessBelowTheMinimum)
{
  ma->mode |= 0x40000000;
  ma->strand_min = 3.0f;
  sd.line = 1;
  const float p[3] = {0.0f, 0.5f, -20.0f}, q[3] = {0.0f, -0.5f, -20.0f};
  // At z = -20 this width projects to 400 x 0.0001 / 20 = 0.002 units, far below the minimum,
  // which then applies on either side of the path: 2 x 3 = 6.
  ma->strand_sta = ma->strand_end = 1e-4f;
  segment(p, q);
  EXPECT_NEAR(edge_pixels(face(0)->v1, face(0)->v2), 2.0f * 3.0f, 1e-3f);
  ma->strand_sta = ma->strand_end = 2.0f;
  segment(p, q);
  // In world units the strand width is the whole width, not the half on either side. Here it
  // projects to 40 units, well above the minimum of 6, and is kept.
  EXPECT_NEAR(QVI_v3_dist(face(1)->v1->co, face(1)->v2->co), 2.0f, 1e-5f);
}

TEST_F(ParticleGeometryTest, AdaptiveRibbonMergesStraightSegmentsAndSplitsAtBends)
{
  sd.adaptive = 1;
  // A turn of more than 10 degrees starts a new face. The first three segments run straight up;
  // the last one turns by 90 degrees.
  sd.adapt_cos = std::cos(10.0f * float(M_PI) / 180.0f);
  sd.adapt_pixels = 1.0f;
  const float pts[5][3] = {
      {0.0f, 0.0f, -5.0f}, {0.0f, 0.1f, -5.0f}, {0.0f, 0.2f, -5.0f}, {0.0f, 0.3f, -5.0f},
      {1.0f, 0.3f, -5.0f}};
  // A point one step behind the start gives the first call a direction. That call makes no face of
  // its own.
  const float before[3] = {0.0f, -0.1f, -5.0f};
  sd.first = 1;
  segment(pts[0], before);
  sd.first = 0;
  for (int k = 1; k < 4; k++) {
    sd.path_time = 0.25f * float(k);
    segment(pts[k], pts[k - 1]);
  }
  ASSERT_EQ(obr->totface, 1);
  // The one face has been stretched to the latest point instead of a face being added for each
  // segment. The width runs along x here, so y stays that of the path.
  EXPECT_NEAR(face(0)->v4->co[1], 0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(face(0)->v3->scratch, 2.0f * 0.75f - 1.0f);
  sd.path_time = 1.0f;
  segment(pts[4], pts[3]);
  ASSERT_EQ(obr->totface, 2);
  // The new face starts from the old one's end vertex, so the ribbon has no gap at the bend.
  EXPECT_EQ(face(1)->v1, face(0)->v4);
  EXPECT_NEAR(face(1)->v4->co[0], 1.0f, 0.05f);
}

TEST_F(ParticleGeometryTest, RibbonFacesCarryEmitterLayersAndGeneratedStrandUvs)
{
  float uvs[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  MCol colour = {255, 10, 20, 30};
  float surface_normal[3] = {0.0f, 0.0f, 1.0f};
  // Two layers of one u, v pair each. Layer 1 is named as the generated one, so its 0.3, 0.4 must
  // not reach the face.
  sd.uvs = uvs;
  sd.uv_count = 2;
  sd.generated_uv_layer = 1;
  sd.colours = &colour;
  sd.colour_count = 1;
  sd.surface_normal = surface_normal;
  const float p0[3] = {0.0f, 0.0f, -5.0f}, p1[3] = {0.0f, 0.1f, -5.0f};
  const float before[3] = {0.0f, -0.1f, -5.0f};
  sd.first = 1;
  segment(p0, before);
  sd.first = 0;
  sd.path_time = 0.5f;
  segment(p1, p0);
  RenderFace *f = face(0);
  const MTFace *plain = rdb_face_uv(obr, f, 0, nullptr, 0);
  const MTFace *generated = rdb_face_uv(obr, f, 1, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(generated, nullptr);
  for (int c = 0; c < 4; c++) {
    EXPECT_FLOAT_EQ(plain->uv[c][0], 0.1f);
    EXPECT_FLOAT_EQ(plain->uv[c][1], 0.2f);
  }
  // u runs across the ribbon from 0 to 1 and v is the path time: 0 at the first point, 0.5 at the
  // second.
  const float expect[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}, {0.0f, 0.5f}};
  for (int c = 0; c < 4; c++) {
    EXPECT_FLOAT_EQ(generated->uv[c][0], expect[c][0]) << c;
    EXPECT_FLOAT_EQ(generated->uv[c][1], expect[c][1]) << c;
  }
  const MCol *mc = rdb_face_colour(obr, f, 0, nullptr, 0);
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc[3].b, 30);
  EXPECT_FLOAT_EQ(rdb_face_surface_normal(obr, f, 0)[2], 1.0f);
}

TEST_F(ParticleGeometryTest, WireSegmentsAreTwoVertexFaces)
{
  const float p0[3] = {0, 0, -1}, p1[3] = {0, 1, -1}, p2[3] = {0, 3, -1};
  // With first set, the call adds a vertex and no face. The next two calls add a vertex and a face
  // each: 3 vertices and 2 faces.
  render_particle_wire(obr, ma, p0, p0, 1, 0);
  render_particle_wire(obr, ma, p1, p0, 0, 0);
  render_particle_wire(obr, ma, p2, p1, 0, 0);
  ASSERT_EQ(obr->totface, 2);
  EXPECT_EQ(obr->totvert, 3);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(face(i)->v2, face(i)->v3);
    EXPECT_EQ(face(i)->v4, nullptr);
    EXPECT_EQ(face(i)->edcode, 1);
    EXPECT_FLOAT_EQ(face(i)->no[1], 1.0f);
  }
  EXPECT_EQ(face(1)->v1, face(0)->v2);
  // A line segment shares nothing with the chain: it adds two vertices of its own, 3 + 2 = 5. Its
  // v1 is the first point passed, while in a chain v1 is the older one.
  render_particle_wire(obr, ma, p2, p0, 0, 1);
  EXPECT_EQ(obr->totvert, 5);
  EXPECT_FLOAT_EQ(face(2)->v1->co[1], 3.0f);
  EXPECT_FLOAT_EQ(face(2)->v2->co[1], 0.0f);
}

TEST_F(ParticleGeometryTest, LineParticleRunsAlongItsVelocity)
{
  ParticleSettings part = {};
  part.draw_line[0] = 0.5f;
  part.draw_line[1] = 2.0f;
  ma->material_type = MA_TYPE_WIRE;
  ParticleKey state = {};
  state.co[2] = -3.0f;
  state.vel[0] = 4.0f;
  struct Case {
    short draw;
    float tail, head;
  };
  // The particle moves along x at speed 4. Without the flag the line reaches 0.5 back and 2 ahead;
  // with it both lengths are multiplied by the speed, giving 2 and 8.
  for (const Case &c : {Case{0, -0.5f, 2.0f}, Case{PART_DRAW_VEL_LENGTH, -2.0f, 8.0f}}) {
    part.draw = c.draw;
    render_particle_geometry(PART_DRAW_LINE, &part, re, obr, nullptr, ma, &sd, nullptr, &state, 0,
                             0.1f);
    const RenderFace *f = face(obr->totface - 1);
    EXPECT_FLOAT_EQ(f->v1->co[0], c.tail);
    EXPECT_FLOAT_EQ(f->v2->co[0], c.head);
    // sd.line starts at 0, so the call itself has to set it.
    EXPECT_EQ(sd.line, 1);
  }
}

TEST_F(ParticleGeometryTest, HaloParticlesTakeTheObjectsLayers)
{
  ma->material_type = MA_TYPE_HALO;
  ma->hasize = 0.5f;
  ParticleSettings part = {};
  ParticleKey state = {};
  state.co[2] = -3.0f;
  render_particle_geometry(PART_DRAW_DOT, &part, re, obr, nullptr, ma, &sd, nullptr, &state, 3,
                           0.5f);
  const float p[3] = {0, 1, -3}, q[3] = {0, 0, -3};
  // Differs from half the segment's length, so the size checked below cannot have come from here.
  sd.halo_size = 0.25f;
  render_particle_curve(re, obr, nullptr, ma, &sd, p, q, 4);
  ASSERT_EQ(obr->tothalo, 2);
  EXPECT_EQ(findOrAddHalo(obr, 0)->lay, 4u);
  EXPECT_EQ(findOrAddHalo(obr, 1)->lay, 4u);
  /* A line halo's size is half its segment's length. */
  EXPECT_FLOAT_EQ(findOrAddHalo(obr, 1)->size, 0.5f);
  EXPECT_FLOAT_EQ(findOrAddHalo(obr, 0)->size, 0.5f);
  EXPECT_TRUE(findOrAddHalo(obr, 1)->kind & R_HALO_LINE);
}

TEST_F(ParticleGeometryTest, BillboardTilesOfASplitTexture)
{
  // The hook answers with half axes of 0.5, so the quad reaches 0.5 to each side of its position.
  // TearDown restores the table, or later tests would get this answer too.
  RE_particle_hooks.billboard_make = [](const ParticleBillboardInput *bb, float c[3], float x[3],
                                        float y[3], float n[3]) {
    QVI_v3_copy(c, bb->position);
    x[0] = 0.5f, x[1] = x[2] = 0.0f;
    y[1] = 0.5f, y[0] = y[2] = 0.0f;
    n[0] = n[1] = 0.0f, n[2] = 1.0f;
  };
  struct Case {
    short anim, offset;
    float vel[3];
    float time, random;
    float tile_u, tile_v;
  };
  // A split of 2 gives four tiles, counted from the top left. Time 0.3 plus random 0.9 is 1.2,
  // which wraps to 0.2; 0.2 x 4 = 0.8 falls in tile 0 at (0, 0.5). An angle of 0.25 falls in tile
  // 1, and 0.25 + 0.25 = 0.5 in tile 2 at (0, 0).
  const Case cases[] = {
      {PART_BB_ANIM_NONE, PART_BB_OFF_LINEAR, {0, 0, 0}, 0.0f, 0.0f, 0.5f, 0.5f},
      {PART_BB_ANIM_NONE, PART_BB_OFF_NONE, {0, 0, 0}, 0.0f, 0.0f, 0.0f, 0.5f},
      {PART_BB_ANIM_TIME, PART_BB_OFF_RANDOM, {0, 0, 0}, 0.3f, 0.9f, 0.0f, 0.5f},
      /* The angle of a y velocity around z is 0.25; the linear offset adds 0.25. */
      {PART_BB_ANIM_ANGLE, PART_BB_OFF_NONE, {0, 1, 3}, 0.0f, 0.0f, 0.5f, 0.5f},
      {PART_BB_ANIM_ANGLE, PART_BB_OFF_LINEAR, {0, 1, 3}, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    ParticleBillboardInput bb = {};
    bb.position[2] = -4.0f;
    QVI_v3_copy(bb.velocity, c.vel);
    bb.uv_layers[0] = 0;
    bb.uv_layers[1] = 1;
    bb.uv_layers[2] = 2;
    bb.uv_split = 2;
    bb.align = PART_BB_Z;
    bb.anim = c.anim;
    bb.split_offset = c.offset;
    bb.time = c.time;
    bb.random = c.random;
    bb.index = 1;
    bb.count = 4;
    render_particle_billboard(re, obr, ma, &bb);
    RenderFace *f = face(obr->totface - 1);
    const MTFace *split = rdb_face_uv(obr, f, 2, nullptr, 0);
    ASSERT_NE(split, nullptr);
    EXPECT_NEAR(split->uv[2][0], c.tile_u, 1e-6f) << c.anim << " " << c.offset;
    EXPECT_NEAR(split->uv[2][1], c.tile_v, 1e-6f) << c.anim << " " << c.offset;
    // Corner 0 is the upper right and corner 2 the lower left, one tile width of 1 / 2 apart.
    EXPECT_NEAR(split->uv[0][0], c.tile_u + 0.5f, 1e-6f);
    const MTFace *number = rdb_face_uv(obr, f, 1, nullptr, 0);
    EXPECT_FLOAT_EQ(number->uv[3][0], c.time);
    // The v of this layer is the particle's place among all: index 1 of 4 gives 0.25.
    EXPECT_FLOAT_EQ(number->uv[3][1], 0.25f);
  }
  RenderFace *f = face(0);
  EXPECT_FLOAT_EQ(f->v1->co[0], 0.5f);
  EXPECT_FLOAT_EQ(f->v1->co[1], 0.5f);
  EXPECT_FLOAT_EQ(f->v3->co[0], -0.5f);
  // Either sign of the normal passes; the test asks only that it lies along z.
  EXPECT_NEAR(std::fabs(f->no[2]), 1.0f, 1e-6f);
  const MTFace *plain = rdb_face_uv(obr, f, 0, nullptr, 0);
  EXPECT_FLOAT_EQ(plain->uv[1][0], 0.0f);
  EXPECT_FLOAT_EQ(plain->uv[1][1], 1.0f);
}

} // namespace
