/*
 * Runs the particle distribution on a small cube emitter and checks where particles and children
 * land. A fixture builds the object, its mesh, one particle system and a modifier that holds a
 * derived mesh; a test allocates the particles, sets the source and the method in the shared
 * settings, and calls the distribution. The results are read back from the particles' face number,
 * weights and offset, or from the children. Children are spread from their parents, so the
 * particles must be distributed before them. A test that swaps the modifier's mesh puts the old
 * one back, because the teardown releases whatever mesh it finds there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_particle_birth.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_emitter.h"
#include "QVI_listbase.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

namespace {

/* The cube [-1, 1]^3 as six outward quads. */
void fill_cube(Mesh *me)
{
  me->totvert = 8;
  me->totface = 6;
  MVert *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 8));
  for (int i = 0; i < 8; i++) {
    // The bits of the index choose the corner: vertex 5, binary 101, is at (1, -1, 1). Odd
    // vertices therefore make up the +x side, which the density test relies on.
    mv[i].co[0] = (i & 1) ? 1.0f : -1.0f;
    mv[i].co[1] = (i & 2) ? 1.0f : -1.0f;
    mv[i].co[2] = (i & 4) ? 1.0f : -1.0f;
  }
  MFace *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 6));
  // In order the faces are -z, +z, -y, +y, -x and +x. The density test counts on 4 being -x and 5
  // being +x.
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                            {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int f = 0; f < 6; f++) {
    mf[f] = MFace{q[f][0], q[f][1], q[f][2], q[f][3], 0, 0, 0};
  }
  // The mesh's direct pointers, such as mvert, do not follow a newly added layer by themselves, so
  // this must come after the last one.
  QKE_mesh_refresh_layer_pointers(me);
}

/* A cube mesh object in a fresh main database carrying one particle system of n particles. */
class EmitterDistribution : public ::testing::Test {
 protected:
  Main *saved = nullptr;
  Object *ob = nullptr;
  Mesh *me = nullptr;
  ParticleSystem *psys = nullptr;
  ParticleSystemModifierData *psmd = nullptr;
  ParticleSettings part = {};

  // The modifier types have to be registered before SetUp can create the particle system modifier.
  static void SetUpTestSuite()
  {
    QKE_kernel_init();
    QKE_geometry_init();
    MOD_modifiers_init();
  }
  void SetUp() override
  {
    saved = QKE_globals.main;
    // Each test works in a database of its own, and the previous one comes back in TearDown.
    QKE_globals.main = MEM_calloc_struct<Main>("Main");
    ob = QKE_object_create_bare(OB_MESH, "Emitter");
    me = QKE_mesh_create("Cube");
    fill_cube(me);
    ob->data = me;
    for (int k = 0; k < 4; k++) {
      // With an identity matrix, object and world coordinates are the same and can be compared
      // directly.
      ob->obmat[k][k] = 1.0f;
    }
    psys = MEM_calloc_struct<ParticleSystem>("particle_system");
    // The settings are a member of the fixture and not an allocated block, so nothing may free
    // them through the system.
    psys->part = &part;
    psys->seed = 7;
    part.from = PART_FROM_FACE;
    part.distr = PART_DISTR_RAND;
    part.grid_res = 4;
    part.jitfac = 1.0f;
    QVI_list_push_back(&ob->particlesystem, psys);
    psmd = reinterpret_cast<ParticleSystemModifierData *>(
        QKE_modifier_create(MODIFIER_TYPE_PARTICLE_SYSTEM));
    psmd->psys = psys;
    psmd->dm = CDDM_from_mesh(me, ob);
    QVI_list_push_back(&ob->modifiers, psmd);
  }
  void TearDown() override
  {
    /* The modifier goes first, as in an object's release: freeing it marks its system. */
    if (psmd->dm) {
      psmd->dm->release(psmd->dm);
    }
    psmd->dm = nullptr;
    QVI_list_unlink(&ob->modifiers, psmd);
    QKE_modifier_destroy(&psmd->modifier);
    // Walks the whole list, since a test may add a second system. Freeing the links does not free
    // the arrays they point to, so those go first.
    for (ParticleSystem *p = static_cast<ParticleSystem *>(ob->particlesystem.first); p;
         p = p->next) {
      if (p->particles) {
        MEM_free_block(p->particles);
      }
      if (p->child) {
        MEM_free_block(p->child);
      }
    }
    QVI_list_free_links(&ob->particlesystem);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = saved;
  }
  // Allocates zeroed particles and does not free an earlier array; a test that calls this again
  // for the same system frees the old one first.
  void particles(ParticleSystem *p, int n)
  {
    p->particles = MEM_calloc_array<ParticleData>(size_t(n), "particles");
    p->totpart = n;
  }
};

TEST_F(EmitterDistribution, WithoutAModifierOrMeshEveryParticleIsInvalid)
{
  particles(psys, 3);
  // A valid face number, so that the -1 expected later proves that the distribution wrote it.
  psys->particles[1].num = 4;
  const struct Case {
    const char *name;
    bool modifier, mesh;
    const char *message;
  } cases[] = {
      {"no modifier", false, true, "Shape emission not yet possible!\n"},
      {"modifier without mesh", true, false, "Particle distribution error!\n"},
  };
  for (const Case &c : cases) {
    // The modifier stays on the object but no longer names this system, so the system has no
    // modifier.
    psmd->psys = c.modifier ? psys : nullptr;
    DerivedMesh *dm = psmd->dm;
    if (!c.mesh) {
      psmd->dm = nullptr;
    }
    testing::internal::CaptureStderr();
    QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    EXPECT_EQ(psys->particles[1].num, -1) << c.name;
    psmd->dm = dm;
    psmd->psys = psys;
    psys->particles[1].num = 4;
  }
}

TEST_F(EmitterDistribution, DestructiveModifiersStopTheDistribution)
{
  particles(psys, 3);
  psys->particles[0].num = 2;
  /* A generated mesh that does not say which faces it came from. */
  DerivedMesh *generated = CDDM_new(3, 0, 1);
  // Without original indices a derived face cannot be traced back to a face of the object's mesh.
  CustomData_remove_all_of_type(&generated->faceData, CDOrigIndex, 1);
  DerivedMesh *dm = psmd->dm;
  psmd->dm = generated;
  testing::internal::CaptureStdout();
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Can't create particles with the current modifier stack, disable destructive "
            "modifiers\n");
  // Here the distribution stops before it touches the particles, whereas a missing mesh marks them
  // with -1.
  EXPECT_EQ(psys->particles[0].num, 2);
  generated->release(generated);
  psmd->dm = dm;
}

TEST_F(EmitterDistribution, ParticlesLandOnTheObjectsMeshAndMapOntoTheModifiersMesh)
{
  particles(psys, 60);
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  std::set<int> faces;
  for (int p = 0; p < 60; p++) {
    const ParticleData &pa = psys->particles[p];
    ASSERT_GE(pa.num, 0);
    ASSERT_LT(pa.num, 6);
    faces.insert(pa.num);
    EXPECT_EQ(pa.num_dmcache, DMCACHE_NOTFOUND); /* deform-only modifier mesh */
    float co[3];
    QKE_particle_on_emitter(psmd, PART_FROM_FACE, pa.num, pa.num_dmcache, pa.fuv, pa.foffset,
                            co, nullptr, nullptr, nullptr, nullptr, nullptr);
    /* On the surface of the cube. */
    const float m = std::fmax(std::fabs(co[0]), std::fmax(std::fabs(co[1]), std::fabs(co[2])));
    EXPECT_NEAR(m, 1.0f, 1e-5f) << p;
  }
  EXPECT_EQ(faces.size(), 6u);

  /* Volume emission: at most half way through the cube (depth 2) behind the surface. */
  part.from = PART_FROM_VOLUME;
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_VOLUME);
  int deep = 0;
  for (int p = 0; p < 60; p++) {
    EXPECT_GE(psys->particles[p].foffset, 0.0f);
    EXPECT_LE(psys->particles[p].foffset, 1.0f + 1e-5f);
    deep += psys->particles[p].foffset > 0.0f;
  }
  // More than half of the particles must really lie below the surface; offsets of 0 alone would
  // pass the range checks above.
  EXPECT_GT(deep, 30);
}

/* Seeds span the whole int range: the largest one overflowed the sum that seeds the generator
 * (undefined behaviour, stopped by the sanitizer build). */
TEST_F(EmitterDistribution, ExtremeSeedsDistributeAndInitialise)
{
  for (int seed : {INT_MAX, INT_MIN, -1}) {
    for (short distr : {PART_DISTR_RAND, PART_DISTR_JIT}) {
      SCOPED_TRACE(testing::Message() << seed << " distribution " << distr);
      psys->seed = seed;
      part.distr = distr;
      particles(psys, 8);
      QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
      for (int p = 0; p < 8; p++) {
        EXPECT_GE(psys->particles[p].num, 0);
        EXPECT_LT(psys->particles[p].num, 6);
        // Initialisation uses the seed as well, so it has to cope with the extreme values too.
        QKE_particle_initialize(nullptr, ob, psys, &psys->particles[p], p);
      }
      MEM_free_block(psys->particles);
      // Leaves nothing for TearDown to free a second time.
      psys->particles = nullptr;
    }
  }
}

TEST_F(EmitterDistribution, ElementCacheFindsTheDerivedFaces)
{
  particles(psys, 40);
  /* The modifier split every face into two: derived faces 2f and 2f + 1 come from face f, the
   * first covering u < 0.5 of it. */
  DerivedMesh *split = CDDM_new(8, 0, 12);
  auto *os = static_cast<OrigSpaceFace *>(
      CustomData_add_layer_of_type(&split->faceData, CDOrigSpace, CD_ZEROED, nullptr, 12));
  int *orig = static_cast<int *>(split->faceLayerArray(split, CDOrigIndex));
  MFace *mf = CDDM_face_array(split);
  for (int f = 0; f < 12; f++) {
    // Derived face 7, for example, comes from face 3 and covers u from 0.5 to 1.
    orig[f] = f / 2;
    mf[f] = MFace{0, 1, 2, 3, 0, 0, 0};
    const float x0 = (f % 2) ? 0.5f : 0.0f, x1 = x0 + 0.5f;
    const float uv[4][2] = {{x0, 0}, {x1, 0}, {x1, 1}, {x0, 1}};
    memcpy(os[f].uv, uv, sizeof(uv));
  }
  DerivedMesh *plain = psmd->dm;
  psmd->dm = split;
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  for (int p = 0; p < 40; p++) {
    const ParticleData &pa = psys->particles[p];
    // fuv holds one weight per corner, and only corners 1 and 2 have u = 1, so their sum is the
    // particle's u. On face 3, u 0.7 leads to derived face 2 x 3 + 1 = 7.
    const float u = pa.fuv[1] + pa.fuv[2];
    EXPECT_EQ(pa.num_dmcache, 2 * pa.num + (u > 0.5f ? 1 : 0)) << p << " u " << u;
  }
  psmd->dm = plain;
  split->release(split);
}

TEST_F(EmitterDistribution, GridCellsOnAndInsideTheMesh)
{
  const int res = 4;
  const struct Case {
    const char *name;
    int from;
    int flag;
    int expect; /* existing cells */
  } cases[] = {
      /* Surface rows cross the cube's faces in their first and last cells. */
      {"faces", PART_FROM_FACE, 0, 56},
      {"volume", PART_FROM_VOLUME, 0, 64},
      {"faces inverted", PART_FROM_FACE, PART_GRID_INVERT, 8},
  };
  // Of the 4 x 4 x 4 = 64 cells the surface misses the 2 x 2 x 2 = 8 in the middle. Emission from
  // faces keeps 56, the inverted grid those 8, and volume emission all 64.
  for (const Case &c : cases) {
    if (psys->particles) {
      MEM_free_block(psys->particles);
    }
    // New, zeroed particles, so that no PARS_UNEXIST mark of the previous case is counted.
    particles(psys, res * res * res);
    part.from = short(c.from);
    part.distr = PART_DISTR_GRID;
    part.flag = c.flag;
    QKE_particles_distribute(nullptr, ob, psys, c.from);
    int exist = 0;
    for (int p = 0; p < psys->totpart; p++) {
      exist += !(psys->particles[p].flag & PARS_UNEXIST);
    }
    EXPECT_EQ(exist, c.expect) << c.name;
    /* Cell centres: min + d/2 + i d with d = 2 / 4. */
    EXPECT_FLOAT_EQ(psys->particles[0].fuv[0], -0.75f) << c.name;
    // The last particle is cell (3, 3, 3): -1 + 0.25 + 3 x 0.5 = 0.75.
    EXPECT_FLOAT_EQ(psys->particles[res * res * res - 1].fuv[2], 0.75f) << c.name;
  }

  /* A flat mesh makes no cells across its flat side. */
  for (int v = 0; v < 8; v++) {
    me->mvert[v].co[2] = 0.0f;
  }
  part.flag = 0;
  part.from = PART_FROM_FACE;
  // The array is reused here, so the marks of the last case are cleared by hand.
  for (int p = 0; p < psys->totpart; p++) {
    psys->particles[p].flag = 0;
  }
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  int exist = 0;
  for (int p = 0; p < psys->totpart; p++) {
    exist += !(psys->particles[p].flag & PARS_UNEXIST);
  }
  EXPECT_EQ(exist, 0);
}

TEST_F(EmitterDistribution, EmissionFromParticlesSpreadsOverTheSourceParticles)
{
  ParticleSettings source_part = {};
  ParticleSystem *source = MEM_calloc_struct<ParticleSystem>("particle_system");
  source->part = &source_part;
  particles(source, 2);
  // Different coordinates for the two source particles show which one an emitted particle was
  // copied from.
  source->particles[0].fuv[0] = 0.25f;
  source->particles[1].fuv[1] = 0.75f;
  QVI_list_push_back(&ob->particlesystem, source);
  // Systems are counted from 1, so 2 is the source just added to the end of the list.
  psys->target_psys = 2;
  part.from = PART_FROM_PARTICLE;
  part.flag = 0;
  particles(psys, 6);
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_PARTICLE);
  std::vector<float> offsets[2];
  for (int p = 0; p < 6; p++) {
    const ParticleData &pa = psys->particles[p];
    ASSERT_TRUE(pa.num == 0 || pa.num == 1) << p;
    EXPECT_EQ(pa.fuv[0], source->particles[pa.num].fuv[0]);
    EXPECT_EQ(pa.fuv[1], source->particles[pa.num].fuv[1]);
    offsets[pa.num].push_back(pa.foffset);
  }
  /* Successive particles of one source particle come one weight share (2 / 6) later. */
  for (const auto &list : offsets) {
    // Six particles over two equal sources give three each, at offsets 0, 1/3 and 2/3.
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < list.size(); i++) {
      EXPECT_NEAR(list[i], float(i) * 2.0f / 6.0f, 1e-6f);
    }
  }
  /* A missing source system is nothing to emit from. */
  psys->target_psys = 5;
  testing::internal::CaptureStderr();
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_PARTICLE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Particle distribution error: Nothing to emit from!\n");
  EXPECT_EQ(psys->particles[0].num, -1);
}

TEST_F(EmitterDistribution, FaceChildrenWeighTheirNearestParents)
{
  particles(psys, 6);
  // The parents must have their places first, as the nearest ones are searched among them.
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  part.childtype = PART_CHILD_FACES;
  part.child_nbr = 8; /* eight children per parent: 48 */
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_CHILD);
  ASSERT_EQ(psys->totchild, 48);
  for (int c = 0; c < 48; c++) {
    const ChildParticle &cpa = psys->child[c];
    ASSERT_GE(cpa.num, 0);
    ASSERT_LT(cpa.num, 6);
    // The child's main parent is the first in the list, which is also the one with the largest
    // weight.
    EXPECT_EQ(cpa.parent, cpa.pa[0]);
    float total = 0.0f;
    for (int k = 0; k < 4; k++) {
      ASSERT_GE(cpa.pa[k], 0) << c; /* six parents: all four found */
      total += cpa.w[k];
      if (k > 0) {
        EXPECT_LE(cpa.w[k], cpa.w[k - 1]) << c; /* nearest first */
      }
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
  }

  /* Simple children sit inside the unit ball around their parent, parent by parent. */
  part.childtype = PART_CHILD_PARTICLES;
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_CHILD);
  for (int c = 0; c < 48; c++) {
    const ChildParticle &cpa = psys->child[c];
    // Children go round the parents in turn: child 13 belongs to parent 1. They hang on a particle
    // and not on a face, hence the number -1.
    EXPECT_EQ(cpa.parent, c % 6);
    EXPECT_EQ(cpa.num, -1);
    EXPECT_LT(cpa.fuv[0] * cpa.fuv[0] + cpa.fuv[1] * cpa.fuv[1] + cpa.fuv[2] * cpa.fuv[2], 1.0f);
  }
}

TEST_F(EmitterDistribution, DensityGroupAndHairOrder)
{
  /* Only the vertices of the +x face (1, 3, 5, 7) weigh: a face weighs the mean of its corners,
   * so no particle lands on the -x face (4), most on the +x face (5). */
  MDeformVert *dvert = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, 8));
  std::vector<MDeformWeight> weights(8);
  for (int v = 0; v < 8; v++) {
    weights[size_t(v)] = MDeformWeight{0, (v & 1) ? 1.0f : 0.0f};
    // The layer only points into the vector, whose memory it must not free; the loop further down
    // detaches it before the mesh is destroyed.
    dvert[v].dw = &weights[size_t(v)];
    dvert[v].totweight = 1;
  }
  QKE_mesh_refresh_layer_pointers(me);
  // Groups are counted from 1 here and from 0 in the weights, so this is group 0; a value of 0
  // means no group.
  psys->vgroup[0] = 1;
  particles(psys, 20);
  auto count_on = [&](int face) {
    int n = 0;
    for (int p = 0; p < 20; p++) {
      n += psys->particles[p].num == face;
    }
    return n;
  };
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  // The four faces between the two sides have two weighted corners of four, so each weighs 0.5.
  EXPECT_EQ(count_on(4), 0);
  EXPECT_NEAR(count_on(5), 20.0 / 3.0, 1.0); /* weight 1 of a total 1 + 4 x 0.5 */
  /* The inverted group swaps the two. */
  psys->vg_neg = 1;
  QKE_particles_distribute(nullptr, ob, psys, PART_FROM_FACE);
  // Inverting turns each weight w into 1 - w: the +x face drops to 0, the -x face rises to 1, and
  // the four between keep 0.5.
  EXPECT_EQ(count_on(5), 0);
  EXPECT_NEAR(count_on(4), 20.0 / 3.0, 1.0);
  for (int v = 0; v < 8; v++) {
    dvert[v].dw = nullptr;
    dvert[v].totweight = 0;
  }

  /* Hair follows the original order of the faces it grows from. */
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  int *orig = static_cast<int *>(
      CustomData_add_layer_of_type(&dm->faceData, CDOrigIndex, CD_ZEROED, nullptr, 6));
  for (int f = 0; f < 6; f++) {
    // Reversed on purpose: an order by the mesh's own face numbers would fail the check below.
    orig[f] = 5 - f;
  }
  part.type = PART_HAIR;
  psys->vgroup[0] = 0;
  // Called on a given mesh, so the modifier and its mesh play no part; 0 is success.
  ASSERT_EQ(QKE_particles_distribute_on_dm(nullptr, ob, psys, dm, PART_FROM_FACE, nullptr), 0);
  for (int p = 1; p < 20; p++) {
    // Several hairs may share a face, so equal neighbours are allowed. The original index never
    // falls, which means that the face number itself runs downwards.
    EXPECT_LE(orig[psys->particles[p - 1].num], orig[psys->particles[p].num]) << p;
  }
  dm->release(dm);
}

}  // namespace
