/* ShapeKey, Armature and Boolean: the decisions they make before handing over. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "MOD_boolean.h"
#include "MOD_util.h"
#include "QKE_key.h"
#include "QVI_listbase.h"
#include "key_types.h"
#include "mesh_types.h"
#include "mod_intern.h"

#include <cstring>
#include <string>

namespace
{

class ThinTest : public ModifierTest
{};

TEST_F(ThinTest, ShapeKeyOfAnotherElementCountLeavesThePositions)
{
  Mesh *me = QKE_mesh_create("Keyed");
  DerivedMesh *tri = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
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
  ob->shapenr = 2;
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SHAPEKEY);
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SHAPEKEY);

  std::vector<Co> four = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  mti->deformVerts(md, ob, nullptr, reinterpret_cast<float(*)[3]>(four.data()), 4, 0, 0);
  EXPECT_EQ(four[0], (Co{9, 9, 9}));

  std::vector<Co> three = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  mti->deformVerts(md, ob, nullptr, reinterpret_cast<float(*)[3]>(three.data()), 3, 0, 0);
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
  second->multi = 1;
  ListBase stack = {};
  QVI_list_push_back(&stack, first);
  QVI_list_push_back(&stack, second);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_ARMATURE);
  std::vector<Co> cos = {{1, 2, 3}};
  mti->deformVerts(&first->modifier, &ob_, nullptr, reinterpret_cast<float(*)[3]>(cos.data()), 1,
                   0, 0);
  ASSERT_NE(second->prevCos, nullptr); /* handed over to the following multi armature */
  EXPECT_EQ(second->prevCos[2], 3.0f);
  EXPECT_EQ(first->prevCos, nullptr);
  mti->deformVerts(&second->modifier, &ob_, nullptr, reinterpret_cast<float(*)[3]>(cos.data()), 1,
                   0, 0);
  EXPECT_EQ(second->prevCos, nullptr);
  /* Without an object it cannot run (the object is not the first field). */
  first->object = nullptr;
  EXPECT_TRUE(mti->isDisabled(&first->modifier, 0));
  EXPECT_FALSE(mti->isDisabled(&second->modifier, 0));
  QKE_modifier_destroy(&first->modifier);
  QKE_modifier_destroy(&second->modifier);
}

class BooleanTest : public ModifierTest
{
protected:
  MOD_ThinHooks saved_ = {};
  static inline int calls_ = 0;
  static inline int operation_ = 0;
  void SetUp() override
  {
    ModifierTest::SetUp();
    saved_ = MOD_thin_hooks;
    calls_ = 0;
  }
  void TearDown() override
  {
    MOD_thin_hooks = saved_;
    ModifierTest::TearDown();
  }
};

DerivedMesh *tetrahedron()
{
  return ModifierTest::make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{0, 2, 1, 0}, {0, 1, 3, 0}, {1, 2, 3, 0}, {0, 3, 2, 0}});
}

TEST_F(BooleanTest, OperandSizeAndFailures)
{
  struct Case {
    const char *name;
    DerivedMesh *(*operand)();
    bool modeller_gives;
    bool reaches;
    const char *error;
  };
  const Case cases[] = {
      {"tetrahedron", tetrahedron, true, true, nullptr},
      {"lone triangle", [] { return make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}); },
       true, false, nullptr},
      {"lone quad",
       [] { return make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}); }, true,
       false, nullptr},
      {"failed boolean", tetrahedron, false, true, "Can't execute boolean operation."},
  };
  for (const Case &c : cases) {
    MOD_thin_hooks.boolean_dm_new = c.modeller_gives ?
        [](DerivedMesh *, Object *, DerivedMesh *dm, Object *, int op) -> DerivedMesh * {
          calls_++;
          operation_ = op;
          return CDDM_copy(dm);
        } :
        [](DerivedMesh *, Object *, DerivedMesh *, Object *, int) -> DerivedMesh * {
          calls_++;
          return nullptr;
        };
    calls_ = 0;
    Object operand = {};
    operand.derivedFinal = c.operand();
    BooleanModifierData *bmd = create<BooleanModifierData>(MODIFIER_TYPE_BOOLEAN);
    bmd->object = &operand;
    bmd->operation = 2;
    DerivedMesh *cube = make_cube();
    DerivedMesh *result = apply(&bmd->modifier, cube);
    EXPECT_EQ(calls_, c.reaches ? 1 : 0) << c.name;
    EXPECT_EQ(result != cube, c.reaches && c.modeller_gives) << c.name;
    if (c.reaches && c.modeller_gives) {
      EXPECT_EQ(operation_, 3) << c.name;
      release(result);
    }
    if (c.error) {
      ASSERT_NE(bmd->modifier.error, nullptr) << c.name;
      EXPECT_EQ(std::string(bmd->modifier.error), c.error);
    } else {
      EXPECT_EQ(bmd->modifier.error, nullptr) << c.name;
    }
    release(cube);
    release(operand.derivedFinal);
    QKE_modifier_destroy(&bmd->modifier);
  }
}

TEST_F(BooleanTest, WithoutTheModellerTheBooleanFails)
{
  MOD_thin_hooks.boolean_dm_new = nullptr;
  Object operand = {};
  operand.derivedFinal = tetrahedron();
  BooleanModifierData *bmd = create<BooleanModifierData>(MODIFIER_TYPE_BOOLEAN);
  bmd->object = &operand;
  DerivedMesh *cube = make_cube();
  EXPECT_EQ(apply(&bmd->modifier, cube), cube);
  ASSERT_NE(bmd->modifier.error, nullptr);
  EXPECT_STREQ(bmd->modifier.error, "Can't execute boolean operation.");
  release(cube);
  release(operand.derivedFinal);
  QKE_modifier_destroy(&bmd->modifier);
}

TEST_F(ThinTest, MultiresCopyKeepsTheTargetsSimpleAndFlags)
{
  MultiresModifierData *a = create<MultiresModifierData>(MODIFIER_TYPE_MULTIRES);
  MultiresModifierData *b = create<MultiresModifierData>(MODIFIER_TYPE_MULTIRES);
  a->lvl = 2;
  a->totlvl = 3;
  a->simple = 1;
  b->flags = 1;
  QKE_modifier_copy_settings(&a->modifier, &b->modifier);
  EXPECT_EQ(b->lvl, 2);
  EXPECT_EQ(b->totlvl, 3);
  EXPECT_EQ(b->simple, 0);
  EXPECT_EQ(b->flags, 1);
  QKE_modifier_destroy(&a->modifier);
  QKE_modifier_destroy(&b->modifier);
}

} // namespace
