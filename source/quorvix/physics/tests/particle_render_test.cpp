/* Render settings swapped in and out, and the simplification of child strands. */
#include <gtest/gtest.h>

#include <cmath>

#include "QKE_particle_distribute.h"
#include "QKE_particle_path.h"
#include "QKE_particle_render.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "physics_test_emitter.h"

namespace {

const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

/* The triangle emitter rendered through identity view and window matrices on 100 x 100 pixels,
 * its ten strand children all on its one face. */
class ParticleRender : public Simulation {
 protected:
  ParticleThreadContext ctx = {};
  int index[10] = {};
  void SetUp() override
  {
    Simulation::SetUp();
    QKE_globals.rendering = 1;
    part->ren_as = PART_DRAW_PATH;
    part->draw |= PART_DRAW_REN_STRAND;
    part->simplify_flag = PART_SIMPLIFY_ENABLE;
    part->simplify_rate = 1.0f;
    part->simplify_refsize = 1;
    ctx.scene = &s.scene;
    ctx.ob = ob;
    ctx.psys = psys;
    ctx.dm = psmd->dm;
    ctx.index = index;
  }
  void TearDown() override
  {
    if (ctx.skip) {
      MEM_free_block(ctx.skip);
    }
    QKE_particle_render_restore(ob, psys);
    QKE_globals.rendering = 0;
    Simulation::TearDown();
  }
  void render(int timeoffset = 0)
  {
    QKE_particle_render_set(ob, psys, kIdentity, kIdentity, 100, 100, timeoffset);
  }
};

}  // namespace

TEST_F(ParticleRender, TheViewportCachesComeBackAfterTheRender)
{
  ChildParticle *viewport_children = MEM_calloc_array<ChildParticle>(3, "child");
  psys->child = viewport_children;
  psys->totchild = 3;
  DerivedMesh *viewport_dm = psmd->dm;
  render();
  ASSERT_NE(psys->renderdata, nullptr);
  EXPECT_EQ(psys->child, nullptr);
  EXPECT_EQ(psys->totchild, 0);
  /* A second begin keeps the first record. */
  ParticleRenderData *first = psys->renderdata;
  render();
  EXPECT_EQ(psys->renderdata, first);
  /* Children made for the render are dropped at the end. */
  psys->child = MEM_calloc_array<ChildParticle>(7, "child");
  psys->totchild = 7;
  QKE_particle_render_restore(ob, psys);
  EXPECT_EQ(psys->renderdata, nullptr);
  EXPECT_EQ(psys->child, viewport_children);
  EXPECT_EQ(psys->totchild, 3);
  EXPECT_NE(psmd->dm, nullptr);
  EXPECT_NE(psmd->dm, viewport_dm); /* the render's copy replaces the mesh it changed */
}

TEST_F(ParticleRender, NothingIsSwappedOutsideARender)
{
  QKE_globals.rendering = 0;
  render();
  EXPECT_EQ(psys->renderdata, nullptr);
}

TEST_F(ParticleRender, ATimeOffsetDistributesNoStrandChildren)
{
  render(1);
  EXPECT_EQ(QKE_particle_render_simplify_distribution(&ctx, 10), 0);
  part->draw &= ~PART_DRAW_REN_STRAND;
  EXPECT_EQ(QKE_particle_render_simplify_distribution(&ctx, 10), 10);
}

TEST_F(ParticleRender, ATinyFaceKeepsOneChild)
{
  part->simplify_refsize = 32767; /* the face is tiny against the reference size */
  part->simplify_transition = 0.0f;
  render();
  ASSERT_EQ(QKE_particle_render_simplify_distribution(&ctx, 10), 1);
  EXPECT_EQ(ctx.skip[0], 0);
  const SimplifyFaceElem &elem = psys->renderdata->elems[0];
  EXPECT_EQ(elem.totchild, 10);
  EXPECT_EQ(elem.reduce, 1);
  EXPECT_FLOAT_EQ(elem.lambda, 0.1f);
  /* The renderer walks the children: the kept one is drawn whole. */
  ChildParticle child = {};
  float params[2];
  ASSERT_EQ(QKE_particle_render_simplify_params(psys, &child, params), 1);
  EXPECT_FLOAT_EQ(params[0], elem.scalemax);
  EXPECT_EQ(params[1], 1.0f);
}

TEST_F(ParticleRender, RatesWithoutALogarithmSwitchSimplificationOff)
{
  for (float rate : {2.0f, 0.0f, -1.0f}) {
    SCOPED_TRACE(rate);
    part->simplify_rate = rate;
    part->simplify_refsize = 32767;
    render();
    EXPECT_EQ(QKE_particle_render_simplify_distribution(&ctx, 10), 10);
  }
}

TEST_F(ParticleRender, AFaceAScreenWidthLeftGetsTheViewportRate)
{
  render();
  float viewport = 0.0f;
  /* x = -3 maps to -100 pixels on the 100 pixel wide window; a zero area has radius 0. */
  const float centre[3] = {-3.0f, 0.0f, 0.0f};
  EXPECT_EQ(QKE_particle_render_projected_area(psys, centre, 0.0f, 0.25, &viewport), 0.0f);
  EXPECT_FLOAT_EQ(viewport, 0.25f);
  const float inside[3] = {0.0f, 0.0f, 0.0f};
  QKE_particle_render_projected_area(psys, inside, 0.0f, 0.25, &viewport);
  EXPECT_EQ(viewport, 1.0f);
}

TEST_F(ParticleRender, DuplicatesTakeTheUVOfTheirPlaceOnTheEmitter)
{
  MTFace *tface = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&psmd->dm->faceData, CDMTFace, CD_ZEROED, nullptr, 1));
  ASSERT_NE(tface, nullptr);
  tface->uv[1][0] = 0.25f;
  tface->uv[1][1] = 0.75f;
  ParticleData pa = {};
  pa.num_dmcache = -1;
  pa.fuv[1] = 1.0f;
  ChildParticle child = {};
  child.fuv[1] = 1.0f;
  struct Case {
    const char *what;
    bool particle;
    int childtype;
    float u, v;
  } cases[] = {{"particle", true, 0, 0.25f, 0.75f},
               {"face child", false, PART_CHILD_FACES, 0.25f, 0.75f},
               {"particle child", false, PART_CHILD_PARTICLES, 0.0f, 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    part->childtype = short(c.childtype);
    float uv[2] = {-1, -1}, orco[3];
    QKE_particle_dupli_texture(psys, part, psmd, c.particle ? &pa : nullptr, &child, uv, orco);
    EXPECT_FLOAT_EQ(uv[0], c.u);
    EXPECT_FLOAT_EQ(uv[1], c.v);
  }
}

TEST_F(ParticleRender, ObjectsAlongAPathTurnWithIt)
{
  /* The emitter's face lies in z = 0: its normal is z. Without a rotation mode the object
   * turns with the path. */
  part->rotmode = 0;
  QVI_m4_invert(ob->imat, ob->obmat);
  ParticleData pa = {};
  pa.num_dmcache = -1;
  pa.fuv[0] = pa.fuv[1] = pa.fuv[2] = 1.0f / 3.0f;
  ParticleSimContext sim = {&s.scene, ob, psys, psmd, nullptr};
  struct Case {
    const char *what;
    float tip[3];
    float dir[3], normal[3];
  } cases[] = {{"along the normal", {0, 0, 3}, {0, 0, 1}, {1, 0, 0}},
               {"along x", {3, 0, 0}, {1, 0, 0}, {0, 0, 1}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ParticleCacheKey keys[3] = {};
    keys[0].steps = 2;
    for (int k = 0; k < 3; k++) {
      QVI_v3_scale(keys[k].co, c.tip, float(k) / 2.0f);
    }
    float mat[4][4], scale = 0.0f;
    QKE_particle_dupli_path_transform(&sim, &pa, nullptr, keys, mat, &scale);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(mat[0][i], c.dir[i], 1e-6f);
      EXPECT_NEAR(mat[2][i], c.normal[i], 1e-6f);
    }
    /* The path up to the key before its last. */
    EXPECT_NEAR(scale, 1.5f, 1e-6f);
  }
}
