/* ShapeKey, Armature and Boolean: the decisions they make before handing over. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "MOD_boolean.h"
#include "MOD_util.h"
#include "QKE_key.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "key_types.h"
#include "mesh_types.h"
#include "mod_intern.h"

#include <cstring>
#include <string>

namespace
{

// Checks what ShapeKey, Armature and Boolean decide around their main work: whether the input
// fits, what is passed on and when the input comes back unchanged. It also checks which Multires
// settings a copy carries over. ShapeKey and Armature are called through their type records,
// Boolean through the fixture's apply. The armature test depends on call order, since the first
// modifier leaves data in the second.
class ThinTest : public ModifierTest
{};

TEST_F(ThinTest, ShapeKeyOfAnotherElementCountLeavesThePositions)
{
  Mesh *me = QKE_mesh_create("Keyed");
  DerivedMesh *tri = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  // The mesh needs its three vertices before the key blocks are filled from it, since they take
  // their element count from there.
  DM_write_to_mesh(tri, me);
  release(tri);
  Object *ob = QKE_object_create_bare(OB_MESH, "Keyed");
  ob->data = me;
  me->key = QKE_key_create_for_id(&me->id);
  ASSERT_NE(me->key, nullptr);
  KeyBlock *basis = QKE_key_append_block(me->key, "Basis");
  KeyBlock *raised = QKE_key_append_block(me->key, "Raised");
  QKE_key_block_fill_from_mesh(me, basis);
  QKE_key_block_fill_from_mesh(me, raised);
  ASSERT_EQ(raised->totelem, 3);
  static_cast<float *>(raised->data)[2] = 5.0f; /* vertex 0 up in the absolute key */
  // Counted from 1, so 2 picks the second block, "Raised".
  ob->shapenr = 2;
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SHAPEKEY);
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SHAPEKEY);

  // The 9s are markers. Four positions do not match the key's three elements, so the callback must
  // leave them alone.
  std::vector<Co> four = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  mti->deformVerts(md, ob, nullptr, reinterpret_cast<float(*)[3]>(four.data()), 4, 0, 0);
  EXPECT_EQ(four[0], (Co{9, 9, 9}));

  std::vector<Co> three = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  mti->deformVerts(md, ob, nullptr, reinterpret_cast<float(*)[3]>(three.data()), 3, 0, 0);
  // Vertex 1 is at (1, 0, 0) in the key, so a marker still standing here would mean the key was
  // not applied.
  EXPECT_NE(three[1], (Co{9, 9, 9})); /* the key's positions were taken */
  QKE_modifier_destroy(md);
}

TEST_F(ThinTest, ArmaturePreviousPositionsLastOneEvaluation)
{
  Object armature = {};
  armature.type = OB_ARMATURE;
  QVI_m4_identity(armature.obmat);
  ArmatureModifierData *first = create<ArmatureModifierData>(MODIFIER_TYPE_ARMATURE);
  ArmatureModifierData *second = create<ArmatureModifierData>(MODIFIER_TYPE_ARMATURE);
  EXPECT_EQ(first->deformflag, 3);
  first->object = second->object = &armature;
  // This flag on the second modifier makes the first one hand over the positions it was given.
  second->multi = 1;
  ListBase stack = {};
  // The first modifier finds its follower through the list links, so both must be in one list, in
  // this order.
  QVI_list_push_back(&stack, first);
  QVI_list_push_back(&stack, second);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_ARMATURE);
  std::vector<Co> cos = {{1, 2, 3}};
  mti->deformVerts(&first->modifier, &ob_, nullptr, reinterpret_cast<float(*)[3]>(cos.data()), 1,
                   0, 0);
  ASSERT_NE(second->prevCos, nullptr); /* handed over to the following multi armature */
  // The z of the position that went into the first modifier.
  EXPECT_EQ(second->prevCos[2], 3.0f);
  EXPECT_EQ(first->prevCos, nullptr);
  mti->deformVerts(&second->modifier, &ob_, nullptr, reinterpret_cast<float(*)[3]>(cos.data()), 1,
                   0, 0);
  // The second modifier uses the positions up and clears the pointer, so a later evaluation cannot
  // pick up old ones.
  EXPECT_EQ(second->prevCos, nullptr);
  /* Without an object it cannot run (the object is not the first field). */
  first->object = nullptr;
  EXPECT_TRUE(mti->isDisabled(&first->modifier, 0));
  EXPECT_FALSE(mti->isDisabled(&second->modifier, 0));
  QKE_modifier_destroy(&first->modifier);
  QKE_modifier_destroy(&second->modifier);
}

using BooleanTest = ModifierTest;

// The faces are wound so that their normals point outward; a 0 in the fourth place marks a
// triangle. The volume is 1 / 6, which the difference below relies on.
DerivedMesh *tetrahedron()
{
  return ModifierTest::make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{0, 2, 1, 0}, {0, 1, 3, 0}, {1, 2, 3, 0}, {0, 3, 2, 0}});
}

/* A tetrahedron one of whose faces names a vertex the mesh does not have. */
DerivedMesh *broken_tetrahedron()
{
  DerivedMesh *dm = tetrahedron();
  // The mesh has vertices 0 to 3, so 40 lies outside it.
  dm->faceArray(dm)[2].v3 = 40;
  return dm;
}

TEST_F(BooleanTest, OperandSizeAndFailures)
{
  struct Case {
    const char *name;
    DerivedMesh *(*operand)();
    // True when the operand gets as far as the boolean itself. A lone face encloses no volume and
    // is turned away without an error.
    bool reaches;
    const char *error;
  };
  const Case cases[] = {
      {"tetrahedron", tetrahedron, true, nullptr},
      {"lone triangle", [] { return make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}); },
       false, nullptr},
      {"lone quad",
       [] { return make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}); },
       false, nullptr},
      {"failed boolean", broken_tetrahedron, true, "Can't execute boolean operation."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    /* The operand sits inside the cube, sharing none of its planes. */
    Object operand = {};
    QVI_m4_identity(operand.obmat);
    for (int a = 0; a < 3; a++) {
      // The tetrahedron now spans -0.5 to 0.5 in a cube that spans -1 to 1.
      operand.obmat[3][a] = -0.5f;
    }
    // The modifier reads the operand's evaluated mesh from here. The test fills it in by hand and
    // releases it at the end of the pass.
    operand.derivedFinal = c.operand();
    BooleanModifierData *bmd = create<BooleanModifierData>(MODIFIER_TYPE_BOOLEAN);
    bmd->object = &operand;
    bmd->operation = 2;
    DerivedMesh *cube = make_cube();
    // The failure text goes to standard output. The capture is ended on every pass, whether or not
    // text is expected.
    testing::internal::CaptureStdout();
    DerivedMesh *result = apply(&bmd->modifier, cube);
    const std::string said = testing::internal::GetCapturedStdout();
    // A new mesh comes back just when the operation ran and succeeded; otherwise the result is the
    // input pointer itself.
    EXPECT_EQ(result != cube, c.reaches && !c.error);
    // When both pointers are the same mesh, releasing the result here as well would release the
    // cube twice.
    if (result != cube) {
      /* Operation 2 is the difference: the cube less the tetrahedron. */
      EXPECT_NEAR(volume(result), 8.0 - 1.0 / 6.0, 1e-4);
      release(result);
    }
    if (c.error) {
      // An assert, because the next line builds a string from the pointer and must not get null.
      ASSERT_NE(bmd->modifier.error, nullptr);
      EXPECT_EQ(std::string(bmd->modifier.error), c.error);
      EXPECT_EQ(said, "Unknown internal error in boolean");
    } else {
      EXPECT_EQ(bmd->modifier.error, nullptr);
    }
    release(cube);
    release(operand.derivedFinal);
    QKE_modifier_destroy(&bmd->modifier);
  }
}

TEST_F(ThinTest, MultiresCopyKeepsTheTargetsSimpleAndFlags)
{
  MultiresModifierData *a = create<MultiresModifierData>(MODIFIER_TYPE_MULTIRES);
  MultiresModifierData *b = create<MultiresModifierData>(MODIFIER_TYPE_MULTIRES);
  a->lvl = 2;
  a->totlvl = 3;
  a->simple = 1;
  b->flags = 1;
  // Source and target differ beforehand, so each field shows what happened to it: the levels 2 and
  // 3 arrive, while the source's simple of 1 does not and the target keeps its own flags of 1.
  QKE_modifier_copy_settings(&a->modifier, &b->modifier);
  EXPECT_EQ(b->lvl, 2);
  EXPECT_EQ(b->totlvl, 3);
  EXPECT_EQ(b->simple, 0);
  EXPECT_EQ(b->flags, 1);
  QKE_modifier_destroy(&a->modifier);
  QKE_modifier_destroy(&b->modifier);
}

} // namespace
