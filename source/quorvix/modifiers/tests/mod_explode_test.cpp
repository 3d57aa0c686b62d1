/* "Explode": faces assigned to their nearest particle, carried by it, hidden by its state, and
 * quads cut along particle borders. */
#include "mod_particle_fixture.h"

#include "MEM_guardedalloc.h"
#include "mod_intern.h"

#include <cstring>

namespace
{

// Tests how explode ties each face to a particle, then moves, scales, hides or cuts the faces
// accordingly. The fixture puts a particle system modifier ahead of the explode modifier on one
// object, and tests steer the outcome through the particles and their states. A run first fills
// facepa with one particle number per face, then places each piece by its particle. The assignment
// outlives the run on the modifier, so later runs in a test may reuse it, and the cutting tests
// have to save and restore it by hand.
class ExplodeModifier : public ParticleModifierTest
{
protected:
  ParticleSystemModifierData *psmd_ = nullptr;
  ExplodeModifierData *emd_ = nullptr;

  void SetUp() override
  {
    ParticleModifierTest::SetUp();
    psmd_ = create<ParticleSystemModifierData>(MODIFIER_TYPE_PARTICLE_SYSTEM);
    psmd_->psys = &psys_;
    psmd_->dm = make_cube();
    emd_ = create<ExplodeModifierData>(MODIFIER_TYPE_EXPLODE);
    emd_->modifier.scene = &scene_;
    // The order of these two calls matters: explode only uses a particle system that stands before
    // it in the list.
    QVI_list_push_back(&ob_.modifiers, psmd_);
    QVI_list_push_back(&ob_.modifiers, emd_);
  }

  void TearDown() override
  {
    while (ModifierData *md = static_cast<ModifierData *>(ob_.modifiers.first)) {
      // Destroying frees the block that holds the list links, so each modifier is unlinked first.
      // Otherwise the loop would read the next one from freed memory.
      QVI_list_unlink(&ob_.modifiers, md);
      QKE_modifier_destroy(md);
    }
    ParticleModifierTest::TearDown();
  }

  /* Two unit quads apart: corners 0-3 at x 0..1, 4-7 at x 5..6, with a particle born at the
   * centre of each. */
  DerivedMesh *two_quads()
  {
    // Both positions of a particle are equal, so its quad stays in place until a test changes
    // states_.
    add_particle({0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f});
    add_particle({5.5f, 0.5f, 0.0f}, {5.5f, 0.5f, 0.0f});
    return make_dm(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}},
        {{0, 1, 2, 3}, {4, 5, 6, 7}});
  }

  /* The x range of the corners of face f. */
  static std::pair<float, float> face_x(DerivedMesh *dm, int f)
  {
    const MFace mf = face(dm, f);
    float lo = 1e30f, hi = -1e30f;
    // Reads four corners, so it suits quads only: the 0 in a triangle's fourth place would bring
    // in vertex 0.
    for (int v : {mf.v1, mf.v2, mf.v3, mf.v4}) {
      lo = std::min(lo, position(dm, v)[0]);
      hi = std::max(hi, position(dm, v)[0]);
    }
    return {lo, hi};
  }
};

TEST_F(ExplodeModifier, PassesTheMeshWithoutAParticleSystemAbove)
{
  DerivedMesh *dm = two_quads();
  /* Below the explode modifier the system does not count. */
  QVI_list_unlink(&ob_.modifiers, psmd_);
  // Moves the system behind explode but keeps it linked, so that TearDown still destroys it.
  QVI_list_push_back(&ob_.modifiers, psmd_);
  EXPECT_EQ(apply(&emd_->modifier, dm), dm);
  QVI_list_unlink(&ob_.modifiers, psmd_);
  QVI_list_push_front(&ob_.modifiers, psmd_);
  // A system in the right place but without particles is treated like none, and the input mesh
  // comes back.
  psys_.totpart = 0;
  EXPECT_EQ(apply(&emd_->modifier, dm), dm);
  release(dm);
}

TEST_F(ExplodeModifier, PiecesFlyWithTheirParticles)
{
  EXPECT_EQ(emd_->flag, 0x38);
  DerivedMesh *dm = two_quads();
  states_[0].co[0] += 10.0f;
  particles_[0].size = 2.0f;
  // Flag 0x2 makes the particle size count.
  emd_->flag |= 0x2;
  DerivedMesh *result = apply(&emd_->modifier, dm);
  ASSERT_NE(result, dm);
  EXPECT_EQ(counts(result), (Counts{8, 8, 2}));
  ASSERT_NE(emd_->facepa, nullptr);
  EXPECT_EQ(emd_->facepa[0], 0);
  EXPECT_EQ(emd_->facepa[1], 1);
  /* Scaled by the size 2 about the birth place, then carried 10 along x. */
  EXPECT_EQ(face_x(result, 0), std::make_pair(9.5f, 11.5f));
  EXPECT_EQ(face_x(result, 1), std::make_pair(5.0f, 6.0f));
  release(result);
  release(dm);
}

TEST_F(ExplodeModifier, ProtectedVerticesStayWithTheirFaces)
{
  DerivedMesh *dm = two_quads();
  states_[0].co[0] += 10.0f;
  states_[1].co[0] += 10.0f;
  MDeformVert *dvert =
      static_cast<MDeformVert *>(DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
  for (int v = 0; v < 8; v++) {
    dvert[v].dw =
        static_cast<MDeformWeight *>(MEM_alloc_block_zeroed(sizeof(MDeformWeight), "deformWeight"));
    dvert[v].dw->def_nr = 0;
    /* With protect 1 the threshold is 0.5 whatever the random draws. */
    dvert[v].dw->weight = v == 2 ? 0.6f : 0.4f;
    dvert[v].totweight = 1;
  }
  // The modifier's group number starts at 1, so 1 selects the weights stored with def_nr 0.
  emd_->vgroup = 1;
  emd_->protect = 1.0f;
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_EXPLODE);
  EXPECT_EQ(mti->requiredLayers(&ob_, &emd_->modifier), CD_MASK_OF(CDMDeformVert));
  DerivedMesh *result = apply(&emd_->modifier, dm);
  ASSERT_NE(result, dm);
  // Valid particle numbers here are 0 and 1, so the particle count 2 stands for no particle. Such
  // a face keeps its place although particle 0 has moved.
  EXPECT_EQ(emd_->facepa[0], 2) << "no particle: a corner is protected";
  EXPECT_EQ(face_x(result, 0), std::make_pair(0.0f, 1.0f));
  EXPECT_EQ(face_x(result, 1), std::make_pair(15.0f, 16.0f));
  release(result);
  release(dm);
}

TEST_F(ExplodeModifier, ParticleStatesShowOrHideTheirFaces)
{
  struct Case {
    const char *name;
    short alive;
    float birth;
    short flag;
    bool shown, moved;
  };
  // Bit 0x8 shows unborn, 0x10 alive and 0x20 dead particles. The hidden rows set the other two
  // bits and leave out their own, so a mixed-up bit would show the face. A dying particle shows
  // its face with no bit set.
  const Case cases[] = {
      {"unborn hidden", PARS_UNBORN, 20.0f, 0x30, false, false},
      {"unborn shown stays put", PARS_UNBORN, 20.0f, 0x38, true, false},
      {"alive shown", PARS_ALIVE, 1.0f, 0x10, true, true},
      {"alive hidden", PARS_ALIVE, 1.0f, 0x28, false, false},
      {"dead hidden", PARS_DEAD, 1.0f, 0x18, false, false},
      {"dying always shown", PARS_DYING, 1.0f, 0x0, true, true},
  };
  DerivedMesh *dm = two_quads();
  states_[0].co[0] += 10.0f;
  /* The second quad's particle is in a state that always shows. */
  particles_[1].alive = PARS_DYING;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    particles_[0].alive = c.alive;
    particles_[0].time = c.birth;
    emd_->flag = c.flag;
    DerivedMesh *result = apply(&emd_->modifier, dm);
    ASSERT_NE(result, dm);
    EXPECT_EQ(result->faceCount(result), 2) << "hidden faces stay in the result";
    const MFace mf = face(result, 0);
    if (c.shown) {
      EXPECT_EQ(face_x(result, 0),
                c.moved ? std::make_pair(10.0f, 11.0f) : std::make_pair(0.0f, 1.0f));
    } else {
      // A hidden face is not removed but has all its corners set to 0, which keeps face numbers in
      // step with the input.
      EXPECT_EQ(std::make_tuple(mf.v1, mf.v2, mf.v3, mf.v4), std::make_tuple(0, 0, 0, 0));
    }
    EXPECT_EQ(face_x(result, 1), std::make_pair(5.0f, 6.0f));
    release(result);
  }
  release(dm);
}

TEST_F(ExplodeModifier, QuadsAreCutAlongParticleBorders)
{
  /* Quads A (0, 1, 4, 3) and B (1, 2, 5, 4) share the edge 1-4; each has its particle. The
   * shared corners follow B, the face that uses them last, so A is cut across. */
  add_particle({0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f});
  add_particle({1.5f, 0.5f, 0.0f}, {1.5f, 0.5f, 0.0f});
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                            {{0, 1, 4, 3}, {1, 2, 5, 4}});
  QKE_explode_assign_faces(dm, emd_, psmd_);
  // The cut replaces facepa with a longer array for the cut mesh and does not free the old one.
  // The pointer is saved here so that the test can free the new array and put the old one back.
  int *kept = emd_->facepa;
  DerivedMesh *cut = QKE_explode_cut_edges(dm, emd_);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(counts(cut).verts, 8);
  EXPECT_EQ(counts(cut).faces, 3);
  // A's corners 1 and 4 follow particle 1 while 0 and 3 follow particle 0. Its sides 0-1 and 3-4
  // are therefore halved at x 0.5 by the new vertices 6 and 7. Face 0 keeps the left half, and the
  // right half is added as face 2 with particle 1.
  EXPECT_EQ(std::vector<int>(emd_->facepa, emd_->facepa + 3), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(position(cut, 6), (Co{0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(position(cut, 7), (Co{0.5f, 1.0f, 0.0f}));
  const MFace rewritten = face(cut, 0), added = face(cut, 2);
  EXPECT_EQ(std::make_tuple(rewritten.v1, rewritten.v2, rewritten.v3, rewritten.v4),
            std::make_tuple(0, 6, 7, 3));
  EXPECT_EQ(std::make_tuple(added.v1, added.v2, added.v3, added.v4), std::make_tuple(6, 1, 4, 7));
  mod_free(emd_->facepa);
  emd_->facepa = kept;
  release(cut);

  // Flag 0x4 makes a normal run do the cutting itself.
  emd_->flag |= 0x4;
  states_[1].co[1] += 3.0f;
  DerivedMesh *result = apply(&emd_->modifier, dm);
  ASSERT_NE(result, dm);
  EXPECT_EQ(result->faceCount(result), 3);
  EXPECT_EQ(emd_->facepa, kept) << "the assignment of the uncut mesh is kept";
  // The second corner of the added face is vertex 1, which starts at y 0, so y 3 is exactly the
  // move given to particle 1.
  EXPECT_EQ(position(result, face(result, 2).v2)[1], 3.0f) << "the cut-off piece follows B";
  release(result);
  release(dm);
}

TEST_F(ExplodeModifier, TrianglesAndOneParticleQuadsAreNeverCut)
{
  add_particle({0.3f, 0.3f, 0.0f}, {0.3f, 0.3f, 0.0f});
  add_particle({0.7f, 0.7f, 0.0f}, {0.7f, 0.7f, 0.0f});
  add_particle({5.5f, 0.5f, 0.0f}, {5.5f, 0.5f, 0.0f});
  // The first two faces are triangles with different particles, and the last is a quad whose
  // corners share one particle. Neither gives the cutter anything to do.
  DerivedMesh *dm = make_dm(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}},
      {{0, 1, 3, 0}, {1, 2, 3, 0}, {4, 5, 6, 7}});
  QKE_explode_assign_faces(dm, emd_, psmd_);
  EXPECT_NE(emd_->facepa[0], emd_->facepa[1]);
  int *kept = emd_->facepa;
  DerivedMesh *cut = QKE_explode_cut_edges(dm, emd_);
  ASSERT_NE(cut, nullptr);
  // The cutter still returns a new mesh and a new facepa when nothing is cut. The vertex and face
  // counts match the input, and the result has no edges.
  EXPECT_EQ(counts(cut), (Counts{8, 0, 3}));
  mod_free(emd_->facepa);
  emd_->facepa = kept;
  release(cut);
  release(dm);
}

TEST_F(ExplodeModifier, AChangedFaceCountRecomputesTheAssignment)
{
  DerivedMesh *dm = two_quads();
  release(apply(&emd_->modifier, dm));
  // The length of the block tells how many faces the stored assignment covers. The one-face mesh
  // must shrink it to a single int, as an assignment for two faces would not match.
  EXPECT_EQ(MEM_block_length(emd_->facepa), 2 * sizeof(int));
  DerivedMesh *one = make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  release(apply(&emd_->modifier, one));
  EXPECT_EQ(MEM_block_length(emd_->facepa), sizeof(int));
  release(one);
  release(dm);

  ExplodeModifierData *copy = create<ExplodeModifierData>(MODIFIER_TYPE_EXPLODE);
  emd_->protect = 0.25f;
  emd_->vgroup = 3;
  QKE_modifier_copy_settings(&emd_->modifier, &copy->modifier);
  // The assignment belongs to one modifier's last mesh, so a copy starts without it; sharing the
  // pointer would let both free the same block.
  EXPECT_EQ(copy->facepa, nullptr);
  EXPECT_EQ(copy->protect, 0.25f);
  EXPECT_EQ(copy->vgroup, 3);
  // The copy was never linked into ob_.modifiers, so TearDown would not reach it.
  QKE_modifier_destroy(&copy->modifier);
}

} // namespace
