/* Shrinkwrap targets that wrap back onto the object being built. */
#include "mod_fixture.h"

#include "QKE_customdata.h"
#include "QKE_modifier_stack.h"
#include "QVI_listbase.h"
#include "mesh_types.h"

#include <cmath>

namespace {

// Gives three mesh objects shrinkwrap modifiers that name each other, builds the first object and
// checks that its square comes back with four finite vertices. The fixture puts a new unit square
// and an identity matrix on the objects and takes caches and modifiers off again. The test runs
// TearDown and SetUp itself ahead of each case, so one case's modifiers do not reach the next.
class ShrinkwrapCycleTest : public ModifierTest
{
protected:
  static constexpr int N = 3;
  Object obs_[N] = {};

  void SetUp() override
  {
    ModifierTest::SetUp();
    for (Object &ob : obs_) {
      QKE_object_reset_work_record(&ob);
      ob.type = OB_MESH;
      QVI_m4_identity(ob.obmat);
      ob.data = make_square();
    }
  }

  void TearDown() override
  {
    for (Object &ob : obs_) {
      QKE_mesh_caches_clear(&ob);
      // The head is read anew on each pass, and unlinking comes before destroying, so the list
      // does not point at a destroyed modifier.
      while (ModifierData *md = static_cast<ModifierData *>(ob.modifiers.first)) {
        QVI_list_unlink(&ob.modifiers, md);
        QKE_modifier_destroy(md);
      }
    }
    ModifierTest::TearDown();
  }

  static Mesh *make_square()
  {
    Mesh *me = QKE_mesh_create("Mesh");
    // The counts come first because they size the layers added below.
    me->totvert = 4;
    me->totface = 1;
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    const float cos[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; i++) {
      for (int c = 0; c < 3; c++) {
        mv[i].co[c] = cos[i][c];
      }
    }
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    mf->v1 = 0;
    mf->v2 = 1;
    mf->v3 = 2;
    mf->v4 = 3;
    QKE_mesh_refresh_layer_pointers(me);
    return me;
  }

  Object *at(int i)
  {
    return i < 0 ? nullptr : &obs_[i];
  }
};

TEST_F(ShrinkwrapCycleTest, TargetsReachingBackToTheBuiltObjectBuildOnce)
{
  /* Per object its wrap's target and auxiliary target (-1: none); no target, no wrap. */
  struct Wrap {
    int target, aux;
  };
  struct Case {
    const char *name;
    Wrap wraps[N];
  };
  const Case cases[] = {
      {"two onto each other", {{1, -1}, {0, -1}, {-1, -1}}},
      {"a ring of three", {{1, -1}, {2, -1}, {0, -1}}},
      {"back through the auxiliary target", {{1, -1}, {2, 0}, {-1, -1}}},
      {"onto itself", {{0, -1}, {-1, -1}, {-1, -1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once and will run TearDown after the last case, so this
    // order keeps the two paired.
    TearDown();
    SetUp();
    for (int i = 0; i < N; i++) {
      if (c.wraps[i].target < 0) {
        continue;
      }
      ShrinkwrapModifierData *smd = create<ShrinkwrapModifierData>(MODIFIER_TYPE_SHRINKWRAP);
      smd->target = at(c.wraps[i].target);
      smd->auxTarget = at(c.wraps[i].aux);
      QVI_list_push_back(&obs_[i].modifiers, smd);
    }
    // Only object 0 is asked for; the others come in through its targets. In the third case 0
    // wraps onto 1, and 1 names 0 again as its auxiliary target.
    DerivedMesh *dm = QKE_object_final_derived(nullptr, &obs_[0], CD_MASK_BAREMESH);
    ASSERT_NE(dm, nullptr);
    ASSERT_EQ(dm->vertCount(dm), 4);
    for (int v = 0; v < 4; v++) {
      float co[3];
      dm->vertCo(dm, v, co);
      EXPECT_TRUE(std::isfinite(co[0]) && std::isfinite(co[1]) && std::isfinite(co[2]));
    }
  }
}

}  // namespace
