/* "Bevel", "Subsurf", "Multires", "Lattice" and "Curve": what each hands to the geometry kernel's
 * operation and takes back. */
#include "mod_fixture.h"

#include <string>

#include "MEM_guardedalloc.h"
#include "MOD_util.h"
#include "QKE_customdata.h"
#include "QKE_lattice.h"
#include "QKE_mesh.h"
#include "QKE_multires.h"
#include "QKE_subsurf.h"
#include "mod_intern.h"
#include "deform_types.h"
#include "scene_types.h"

#include "qv_test_address_space_limit.h"

#include <cstring>

/* Where the subdivision's memory check reads the system's figures. */
extern const char *QKE_subsurf_system_root;

namespace
{

class WrapperModifiers : public ModifierTest
{
};

TEST_F(WrapperModifiers, BevelPassesTheUnionOfItsOptionSets)
{
  BevelModifierData *bmd = create<BevelModifierData>(MODIFIER_TYPE_BEVEL);
  EXPECT_FLOAT_EQ(bmd->value, 0.1f);
  EXPECT_EQ(bmd->res, 1);
  EXPECT_FLOAT_EQ(bmd->bevel_angle, 30.0f);
  struct Case {
    short flags, val_flags, lim_flags, e_flags;
    int options;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},           {0x2, 0, 0, 0, 0x2},
      {0, 0x10, 0x8, 0, 0x18},   {0x2, 0x80, 0x8, 0x100, 0x18a},
      {0x1, 0x1, 0x1, 0x1, 0x1},
  };
  for (const Case &c : cases) {
    bmd->flags = c.flags;
    bmd->val_flags = c.val_flags;
    bmd->lim_flags = c.lim_flags;
    bmd->e_flags = c.e_flags;
    EXPECT_EQ(QKE_bevel_options(bmd), c.options);
  }
  QKE_modifier_destroy(&bmd->modifier);
}

TEST_F(WrapperModifiers, BevelCutsTheCubesEdges)
{
  BevelModifierData *bmd = create<BevelModifierData>(MODIFIER_TYPE_BEVEL);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_BEVEL);
  EXPECT_EQ(mti->requiredLayers(&ob_, &bmd->modifier), CustomDataMask(0));
  std::strcpy(bmd->defgrp_name, "Group");
  EXPECT_EQ(mti->requiredLayers(&ob_, &bmd->modifier), CD_MASK_OF(CDMDeformVert));

  DerivedMesh *cube = make_cube();
  DerivedMesh *result = apply(&bmd->modifier, cube);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result, cube);
  /* Every edge becomes a strip and every corner a face: 6 + 12 + 8. */
  EXPECT_EQ(result->faceCount(result), 26);
  EXPECT_EQ(result->vertCount(result), 24);
  for (int i = 0; i < result->vertCount(result); i++) {
    MVert mv;
    result->copyVert(result, i, &mv);
    for (int k = 0; k < 3; k++) {
      EXPECT_LE(std::fabs(mv.co[k]), 1.0f + 1e-5f);
    }
  }
  release(result);

  BevelModifierData *copy = create<BevelModifierData>(MODIFIER_TYPE_BEVEL);
  bmd->res = 3;
  bmd->e_flags = 0x10;
  QKE_modifier_copy_settings(&bmd->modifier, &copy->modifier);
  EXPECT_EQ(copy->res, 3);
  EXPECT_EQ(copy->e_flags, 0x10);
  EXPECT_STREQ(copy->defgrp_name, "Group");
  release(cube);
  QKE_modifier_destroy(&bmd->modifier);
  QKE_modifier_destroy(&copy->modifier);
}

TEST_F(WrapperModifiers, SubsurfInactiveAtLevelZero)
{
  SubsurfModifierData *smd = create<SubsurfModifierData>(MODIFIER_TYPE_SUBSURF);
  EXPECT_EQ(smd->levels, 1);
  EXPECT_EQ(smd->renderLevels, 2);
  EXPECT_TRUE(smd->flags & 8);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SUBSURF);
  Scene scene = {};
  struct Case {
    const char *name;
    short levels, render_levels;
    bool simplify;
    short simplify_level;
    int viewport_inactive, render_inactive;
  };
  const Case cases[] = {
      {"defaults", 1, 2, false, 0, 0, 0},       {"viewport level 0", 0, 2, false, 0, 1, 0},
      {"render level 0", 1, 0, false, 0, 0, 1}, {"simplified to 0", 1, 2, true, 0, 1, 1},
      {"simplified to 1", 0, 2, true, 1, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    smd->levels = c.levels;
    smd->renderLevels = c.render_levels;
    scene.r.mode = c.simplify ? R_SIMPLIFY : 0;
    scene.r.simplify_subsurf = c.simplify_level;
    smd->modifier.scene = &scene;
    EXPECT_EQ(mti->isDisabled(&smd->modifier, 0), c.viewport_inactive);
    EXPECT_EQ(mti->isDisabled(&smd->modifier, 1), c.render_inactive);
  }
  smd->modifier.scene = nullptr;
  QKE_modifier_destroy(&smd->modifier);
}

TEST_F(WrapperModifiers, SubsurfGivesACopyOutsideFinalViewportDisplay)
{
  SubsurfModifierData *smd = create<SubsurfModifierData>(MODIFIER_TYPE_SUBSURF);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SUBSURF);
  DerivedMesh *cube = make_cube();
  struct Case {
    int render, final;
    bool kernel_mesh;
  };
  for (const Case c : {Case{0, 1, true}, Case{0, 0, false}, Case{1, 1, false}}) {
    SCOPED_TRACE(c.render * 10 + c.final);
    DerivedMesh *result = mti->apply(&smd->modifier, &ob_, cube, c.render, c.final);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->kind == DM_KIND_CDDM, !c.kernel_mesh);
    /* One level in the viewport, two in rendering: 24 or 96 quads. */
    EXPECT_EQ(result->faceCount(result), c.render ? 96 : 24);
    release(result);
  }
  DerivedMesh *edit = mti->applyEdit(&smd->modifier, &ob_, nullptr, cube);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->faceCount(edit), 24);
  release(edit);
  release(cube);
  /* The cached kernels go with the modifier (the runner counts leaked blocks). */
  QKE_modifier_destroy(&smd->modifier);
}

/* Scripts and drivers may set levels up to 32767 and files may hold up to 13: a level whose
 * subdivision memory cannot hold is the modifier's error, with the input kept, in every path. */
TEST_F(WrapperModifiers, SubsurfLevelBeyondMemoryKeepsTheInput)
{
  SubsurfModifierData *smd = create<SubsurfModifierData>(MODIFIER_TYPE_SUBSURF);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SUBSURF);
  DerivedMesh *cube = make_cube();
  struct Case {
    const char *name;
    short levels, render_levels;
    int render, final, edit;
  };
  const Case cases[] = {
      {"viewport final", 13, 2, 0, 1, 0}, {"viewport", 32767, 2, 0, 0, 0},
      {"render", 1, 13, 1, 1, 0},         {"edit mode", 13, 2, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    smd->levels = c.levels;
    smd->renderLevels = c.render_levels;
    if (smd->modifier.error) {
      MEM_free_block(smd->modifier.error);
      smd->modifier.error = nullptr;
    }
    DerivedMesh *result = c.edit ? mti->applyEdit(&smd->modifier, &ob_, nullptr, cube)
                                 : mti->apply(&smd->modifier, &ob_, cube, c.render, c.final);
    EXPECT_EQ(result, cube);
    ASSERT_NE(smd->modifier.error, nullptr);
    EXPECT_EQ(std::string(smd->modifier.error).rfind("Subdivision level 13 needs ", 0), 0u)
        << smd->modifier.error;
  }
  release(cube);
  QKE_modifier_destroy(&smd->modifier);
}

/* A subdivision that fits while its copy (made outside final viewport display) does not: the
 * copy left out the arrays it could not allocate and went on as the result, a mesh without
 * faces. It is the modifier's error with the input kept. In a child, whose address space is
 * limited to what the subdivision took and part of what its copy takes; the memory check is
 * pointed at figures without the process's own, so that it lets the level through. */
TEST_F(WrapperModifiers, SubsurfCopyShortOfMemoryKeepsTheInput)
{
  qv_test::run_with_limited_address_space("subsurf_copy", [this](const std::string &root) {
    QKE_subsurf_system_root = root.c_str();
    SubsurfModifierData *smd = create<SubsurfModifierData>(MODIFIER_TYPE_SUBSURF);
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SUBSURF);
    smd->levels = 10;
    DerivedMesh *cube = make_cube();
    DerivedMesh *dm = QKE_subsurf_make_derived(cube, smd, 0, nullptr, 0, 0);
    int failures = dm == nullptr;
    if (dm) {
      const size_t copy = size_t(dm->numVerts) * (sizeof(MVert) + sizeof(int)) +
                          size_t(dm->numEdges) * (sizeof(MEdge) + sizeof(int)) +
                          size_t(dm->numFaces) * (sizeof(MFace) + sizeof(int));
      qv_test::limit_address_space(copy / 2);
      dm->release(dm);
      DerivedMesh *result = mti->apply(&smd->modifier, &ob_, cube, 0, 0);
      if (result != cube || !smd->modifier.error) {
        fprintf(stderr, "a result of %d faces, error %s\n", result->faceCount(result),
                smd->modifier.error ? smd->modifier.error : "none");
        failures++;
      }
    }
    return failures;
  });
}

/* Outside final viewport display the multires result is a copy of the subdivision; short of
 * memory for the copy the input went on with no error text, as if the modifier had done its
 * work. In a child limited to what the subdivision takes and part of what its copy takes. */
TEST_F(WrapperModifiers, MultiresCopyShortOfMemoryKeepsTheInputWithItsError)
{
  qv_test::run_with_limited_address_space("multires_copy", [this](const std::string &root) {
    QKE_subsurf_system_root = root.c_str();
    MultiresModifierData *mmd = create<MultiresModifierData>(MODIFIER_TYPE_MULTIRES);
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_MULTIRES);
    /* A cube as the object's own mesh: multires reads its displacements there. */
    Mesh *me = QKE_mesh_create("Cube");
    DerivedMesh *cube = make_cube();
    me->totvert = cube->numVerts;
    me->totface = cube->numFaces;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    cube->copyVertArray(cube, mv);
    cube->copyFaceArray(cube, mf);
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_build_edges(me, 0);
    release(cube);
    ob_.data = me;
    mmd->lvl = mmd->totlvl = 9;
    DerivedMesh *input = CDDM_from_mesh(me, &ob_);
    int failures = 0;
    /* Free blocks earlier tests left in the heap would hold the copy. */
    qv_test::limit_address_space(0);
    const qv_test::HeapTaken holes;
    qv_test::lift_address_space_limit();
    DerivedMesh *copy = mti->apply(&mmd->modifier, &ob_, input, 0, 0);
    if (copy == input || copy->kind != DM_KIND_CDDM || mmd->modifier.error) {
      fprintf(stderr, "unlimited: no copy of the subdivision\n");
      return 1;
    }
    copy->release(copy);
    /* The subdivision held while the limit is set, released to make room for the next one. */
    DerivedMesh *subdivided = QKE_multires_make_result(mmd, 0, input, &ob_, 0, 0);
    const size_t bytes =
        size_t(subdivided->vertCount(subdivided)) * (sizeof(MVert) + sizeof(int)) +
        size_t(subdivided->edgeCount(subdivided)) * (sizeof(MEdge) + sizeof(int)) +
        size_t(subdivided->faceCount(subdivided)) * (sizeof(MFace) + sizeof(int));
    qv_test::limit_address_space(bytes / 2);
    subdivided->release(subdivided);
    DerivedMesh *result = mti->apply(&mmd->modifier, &ob_, input, 0, 0);
    if (result != input || !mmd->modifier.error ||
        std::string(mmd->modifier.error).rfind("Out of memory", 0) != 0)
    {
      fprintf(stderr, "a result of %d faces, error %s\n", result->faceCount(result),
              mmd->modifier.error ? mmd->modifier.error : "none");
      failures++;
    }
    return failures;
  });
}

TEST_F(WrapperModifiers, LatticeMovesThePositionsWithItsPoints)
{
  Object *ltob = QKE_object_create_bare(OB_LATTICE, "Lattice");
  ASSERT_NE(ltob, nullptr);
  Lattice *lt = QKE_lattice_create("Lattice");
  ltob->data = lt;
  QVI_m4_identity(ltob->obmat);
  for (int i = 0; i < lt->pntsu * lt->pntsv * lt->pntsw; i++) {
    lt->def[i].vec[0] += 1.0f;
  }
  LatticeModifierData *lmd = create<LatticeModifierData>(MODIFIER_TYPE_LATTICE);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_LATTICE);
  EXPECT_EQ(mti->isDisabled(&lmd->modifier, 0), 1);
  lmd->object = ltob;
  EXPECT_EQ(mti->isDisabled(&lmd->modifier, 0), 0);
  float positions[2][3] = {{0.0f, 0.0f, 0.0f}, {0.25f, -0.25f, 0.1f}};
  mti->deformVerts(&lmd->modifier, &ob_, nullptr, positions, 2, 0, 0);
  EXPECT_NEAR(positions[0][0], 1.0f, 1e-5f);
  EXPECT_NEAR(positions[1][0], 1.25f, 1e-5f);
  EXPECT_NEAR(positions[1][1], -0.25f, 1e-5f);

  LatticeModifierData *copy = create<LatticeModifierData>(MODIFIER_TYPE_LATTICE);
  std::strcpy(lmd->name, "Group");
  QKE_modifier_copy_settings(&lmd->modifier, &copy->modifier);
  EXPECT_EQ(copy->object, ltob);
  EXPECT_STREQ(copy->name, "Group");
  QKE_modifier_destroy(&lmd->modifier);
  QKE_modifier_destroy(&copy->modifier);
}

TEST_F(WrapperModifiers, CurveDefaultsAndCopy)
{
  CurveModifierData *cmd = create<CurveModifierData>(MODIFIER_TYPE_CURVE);
  EXPECT_EQ(cmd->defaxis, 1);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_CURVE);
  EXPECT_EQ(mti->isDisabled(&cmd->modifier, 0), 1);
  CurveModifierData *copy = create<CurveModifierData>(MODIFIER_TYPE_CURVE);
  Object curve = {};
  cmd->object = &curve;
  cmd->defaxis = 5;
  std::strcpy(cmd->name, "Group");
  QKE_modifier_copy_settings(&cmd->modifier, &copy->modifier);
  EXPECT_EQ(copy->object, &curve);
  EXPECT_EQ(copy->defaxis, 5);
  EXPECT_STREQ(copy->name, "Group");
  cmd->object = copy->object = nullptr;
  QKE_modifier_destroy(&cmd->modifier);
  QKE_modifier_destroy(&copy->modifier);
}

} // namespace
