/* MeshDeform: compaction of the binder's weights, the static and dynamic deformation, bind on
 * demand through a stand-in binder, and bound data from documents that does not fit. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "mod_intern.h"

#include <cstring>

namespace
{

// Holds a cage object with an evaluated mesh and a modifier that points to it. Tests either bind
// by hand through bind() or leave the modifier unbound, then call deform() and compare positions.
class MeshDeformTest : public ModifierTest
{
protected:
  Object cage_ = {};
  DerivedMesh *cage_dm_ = nullptr;
  MeshDeformModifierData *mmd_ = nullptr;

  void SetUp() override
  {
    ModifierTest::SetUp();
    cage_.type = OB_MESH;
    QVI_m4_identity(cage_.obmat);
    /* The cage moved: vertex 0 by +1 in x, vertex 1 by +2 in y, vertex 2 not at all. */
    cage_dm_ = make_dm({{1, 0, 0}, {0, 3, 0}, {0, 0, 1}}, {}, {});
    // The object only borrows the mesh; the fixture keeps it and releases it in TearDown, after
    // the modifier is gone.
    cage_.derivedFinal = cage_dm_;
    mmd_ = create<MeshDeformModifierData>(MODIFIER_TYPE_MESHDEFORM);
    mmd_->object = &cage_;
  }
  void TearDown() override
  {
    QKE_modifier_destroy(&mmd_->modifier);
    release(cage_dm_);
    ModifierTest::TearDown();
  }

  template<typename T> static T *block(std::vector<T> values, const char *tag)
  {
    // The arrays are handed over to the modifier, so they come from the guarded allocator and not
    // from new. The values are copied as bytes, so T must be a plain type.
    T *out = static_cast<T *>(MEM_alloc_block(sizeof(T) * values.size(), tag));
    memcpy(out, values.data(), sizeof(T) * values.size());
    return out;
  }

  /* Bound to 2 object vertices over the 3 cage vertices at their rest places. */
  void bind(std::vector<float> weights)
  {
    // The totals must be set before compaction, which uses them to walk the weights. These form
    // one row per object vertex with one column per cage vertex, so six values are expected here.
    mmd_->totvert = 2;
    mmd_->totcagevert = 3;
    QVI_m4_identity(mmd_->bindmat);
    mmd_->bindcagecos = block<float>({0, 0, 0, 0, 1, 0, 0, 0, 1}, "bindcagecos");
    mmd_->bindweights = block(weights, "bindweights");
    QKE_meshdeform_weights_compact(mmd_);
  }

public:
  // Takes the positions by value, lets the modifier change them in place and returns them. It is
  // public because a test body calls it through a MeshDeformTest pointer, which protected access
  // would forbid.
  std::vector<Co> deform(std::vector<Co> cos)
  {
    DerivedMesh *dm = make_dm(cos, {}, {});
    QKE_modifier_typeinfo_get(MODIFIER_TYPE_MESHDEFORM)
        ->deformVerts(&mmd_->modifier, &ob_, dm, reinterpret_cast<float(*)[3]>(cos.data()),
                      int(cos.size()), 0, 0);
    release(dm);
    return cos;
  }
};

TEST_F(MeshDeformTest, NewModifierIsUnboundAndLeavesTheMesh)
{
  EXPECT_EQ(mmd_->gridsize, 5);
  EXPECT_EQ(mmd_->bindcagecos, nullptr);
  const std::vector<Co> start = {{0.5f, 0, 0}, {0, 0.5f, 0}};
  EXPECT_EQ(deform(start), start);
}

TEST_F(MeshDeformTest, CompactionDropsTinyWeightsAndNormalisesRuns)
{
  // Row 0 keeps 0.5 and 1.5, which sum to 2 and so become 0.25 and 0.75. Nothing in row 1 is above
  // 0.00001, so that vertex ends up without influences.
  bind({0.00001f, 0.5f, 1.5f, 0.000001f, 0.00001f, 0.0f});
  EXPECT_EQ(mmd_->bindweights, nullptr);
  ASSERT_NE(mmd_->bindoffsets, nullptr);
  EXPECT_EQ(mmd_->totinfluence, 2);
  // There is one offset more than there are vertices: run i goes from offset i up to, but not
  // including, offset i + 1.
  EXPECT_EQ(mmd_->bindoffsets[0], 0);
  EXPECT_EQ(mmd_->bindoffsets[1], 2);
  EXPECT_EQ(mmd_->bindoffsets[2], mmd_->totinfluence); /* the second run is empty */
  EXPECT_EQ(mmd_->bindinfluences[0].vertex, 1);
  EXPECT_FLOAT_EQ(mmd_->bindinfluences[0].weight, 0.25f);
  EXPECT_EQ(mmd_->bindinfluences[1].vertex, 2);
  EXPECT_FLOAT_EQ(mmd_->bindinfluences[0].weight + mmd_->bindinfluences[1].weight, 1.0f);

  /* Vertex 0 follows cage vertices 1 (+2 y, a quarter) and 2 (still); vertex 1 has no run. */
  const std::vector<Co> out = deform({{0, 0, 0}, {5, 5, 5}});
  EXPECT_EQ(out[0], (Co{0, 0.5f, 0}));
  EXPECT_EQ(out[1], (Co{5, 5, 5}));
}

TEST_F(MeshDeformTest, BindingThatNoLongerFitsLeavesTheMesh)
{
  // Vertex 0 follows cage vertex 0 alone and vertex 1 follows cage vertex 1, so compaction leaves
  // two influences and the offsets 0, 1, 2.
  bind({1, 0, 0, 0, 1, 0});
  EXPECT_EQ(deform({{0, 0, 0}, {0, 0, 0}}), (std::vector<Co>{{1, 0, 0}, {0, 2, 0}}));
  /* A vertex added after binding: undeformed and no error. */
  const std::vector<Co> three = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(deform(three), three);
  EXPECT_EQ(mmd_->modifier.error, nullptr);

  struct Case {
    const char *name;
    void (*damage)(MeshDeformModifierData *);
  };
  const Case cases[] = {
      {"cage index", [](MeshDeformModifierData *m) { m->bindinfluences[0].vertex = 3; }},
      {"negative cage index", [](MeshDeformModifierData *m) { m->bindinfluences[1].vertex = -1; }},
      {"decreasing offsets", [](MeshDeformModifierData *m) { m->bindoffsets[1] = 0; m->bindoffsets[0] = 1; }},
      {"offset past the influences", [](MeshDeformModifierData *m) { m->bindoffsets[2] = 9; }},
  };
  const std::vector<Co> start = {{0, 0, 0}, {0, 0, 0}};
  for (const Case &c : cases) {
    MeshDeformModifierData saved = *mmd_;
    // The damage is written into the modifier's own arrays, and copying the struct copies only its
    // pointers, so their contents are saved separately and put back for the next case.
    std::vector<MDefInfluence> inf(mmd_->bindinfluences, mmd_->bindinfluences + 2);
    std::vector<int> off(mmd_->bindoffsets, mmd_->bindoffsets + 3);
    c.damage(mmd_);
    // Both vertices must stay put, even one whose own run is still intact: a bad entry rejects the
    // whole binding, not just the vertex it belongs to.
    EXPECT_EQ(deform(start), start) << c.name;
    memcpy(mmd_->bindinfluences, inf.data(), sizeof(MDefInfluence) * 2);
    memcpy(mmd_->bindoffsets, off.data(), sizeof(int) * 3);
    (void)saved;
  }
}

TEST_F(MeshDeformTest, DamagedDynamicGridLeavesTheMesh)
{
  bind({1, 0, 0, 0, 1, 0});
  mmd_->flag = 0x2;
  mmd_->dyngridsize = 1;
  mmd_->dyncellwidth = 1.0f;
  mmd_->dyngrid = block<MDefCell>({{0, 2}}, "dyngrid");
  mmd_->dyninfluences = block<MDefInfluence>({{0, 0.5f}, {1, 0.5f}}, "dyninfluences");
  // One entry per object vertex: vertex 0 is deformed, vertex 1 is left where it is.
  mmd_->dynverts = block<int>({1, 0}, "dynverts");
  /* Every point samples the single cell: half of (+1 x) and half of (+2 y). */
  EXPECT_EQ(deform({{7, 7, 7}, {0, 0, 0}}), (std::vector<Co>{{7.5f, 8, 7}, {0, 0, 0}}));
  // Claims three influences where the array holds two, so the cell would read past its end.
  mmd_->dyngrid[0].totinfluence = 3;
  EXPECT_EQ(deform({{7, 7, 7}, {0, 0, 0}}), (std::vector<Co>{{7, 7, 7}, {0, 0, 0}}));
}

TEST_F(MeshDeformTest, BindOnDemandRunsOnceEvenWhenTheBinderEvaluatesAgain)
{
  // The lambda captures nothing, so the counter and the fixture reach it as statics. They outlive
  // a run, which is why both are set again before use.
  static int calls;
  calls = 0;
  static MeshDeformTest *self;
  self = this;
  mmd_->bindfunc = [](Scene *, DerivedMesh *, MeshDeformModifierData *, float *, int,
                      float[4][4]) {
    calls++;
    /* An evaluation from inside the binder must not bind again. */
    self->deform({{0, 0, 0}, {0, 0, 0}});
  };
  deform({{0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(mmd_->bindcagecos, nullptr);
}

TEST_F(MeshDeformTest, CopyTakesGridsizeAndCageOnly)
{
  // Binds the source first, so that the null in the copy shows the bound data was left behind.
  bind({1, 0, 0, 0, 1, 0});
  mmd_->gridsize = 7;
  MeshDeformModifierData *copy = create<MeshDeformModifierData>(MODIFIER_TYPE_MESHDEFORM);
  QKE_modifier_copy_settings(&mmd_->modifier, &copy->modifier);
  EXPECT_EQ(copy->gridsize, 7);
  EXPECT_EQ(copy->object, &cage_);
  EXPECT_EQ(copy->bindcagecos, nullptr);
  QKE_modifier_destroy(&copy->modifier);
}

} // namespace
