/* Settings that scripts may set up to the float range carry some modifiers' positions past it:
 * such a result is the modifier's error with its input passed on unchanged, and a setting in
 * range still gives a result of its own. */
#include "mod_fixture.h"

#include "QVI_math_vector.h"

#include <cfloat>
#include <functional>
#include <string>

namespace
{

struct NonFiniteModifiers : ModifierTest {
  /* Runs md on the cube, as a constructive modifier or a deform: the positions it leaves, and
   * whether a constructive one passed its input on. */
  std::vector<Co> run(ModifierData *md, DerivedMesh *cube, bool *r_input_kept)
  {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    std::vector<Co> cos(size_t(cube->vertCount(cube)));
    cube->copyVertCos(cube, reinterpret_cast<float(*)[3]>(cos.data()));
    if (mti->deformVerts) {
      mti->deformVerts(md, &ob_, cube, reinterpret_cast<float(*)[3]>(cos.data()), int(cos.size()),
                       0, 0);
      *r_input_kept = false;
      return cos;
    }
    DerivedMesh *result = apply(md, cube);
    *r_input_kept = result == cube;
    cos.resize(size_t(result->vertCount(result)));
    result->copyVertCos(result, reinterpret_cast<float(*)[3]>(cos.data()));
    if (result != cube) {
      release(result);
    }
    return cos;
  }
};

TEST_F(NonFiniteModifiers, ResultPastTheFloatRangeIsTheErrorWithTheInputKept)
{
  struct Case {
    const char *name;
    int type;
    std::function<void(ModifierData *)> set;
    bool refused;
  };
  const Case cases[] = {
      {"array, relative offset", MODIFIER_TYPE_ARRAY,
       [](ModifierData *md) {
         auto *amd = reinterpret_cast<ArrayModifierData *>(md);
         amd->offset_type = MOD_ARR_OFF_RELATIVE;
         amd->scale[0] = FLT_MAX;
       },
       true},
      {"cast, factor towards a sphere beyond the cube", MODIFIER_TYPE_CAST,
       [](ModifierData *md) {
         auto *cmd = reinterpret_cast<CastModifierData *>(md);
         cmd->fac = FLT_MAX;
         cmd->radius = 10.0f;
       },
       true},
      {"screw, offset", MODIFIER_TYPE_SCREW,
       [](ModifierData *md) { reinterpret_cast<ScrewModifierData *>(md)->screw_ofs = FLT_MAX; },
       true},
      {"solidify, even thickness", MODIFIER_TYPE_SOLIDIFY,
       [](ModifierData *md) {
         auto *smd = reinterpret_cast<SolidifyModifierData *>(md);
         smd->offset = -FLT_MAX;
         smd->offset_fac = 1.0f;
         smd->flag |= MOD_SOLIDIFY_EVEN;
       },
       true},
      {"wave, height along the normals", MODIFIER_TYPE_WAVE,
       [](ModifierData *md) {
         auto *wmd = reinterpret_cast<WaveModifierData *>(md);
         wmd->height = FLT_MAX;
         wmd->flag |= 0x10 | 0x8 | 0x2 | 0x4; /* along the normals, cyclic, in x and y */
       },
       true},
      {"array, relative offset in range", MODIFIER_TYPE_ARRAY,
       [](ModifierData *md) {
         auto *amd = reinterpret_cast<ArrayModifierData *>(md);
         amd->offset_type = MOD_ARR_OFF_RELATIVE;
         amd->scale[0] = 2.0f;
       },
       false},
      {"cast, factor in range", MODIFIER_TYPE_CAST,
       [](ModifierData *md) {
         auto *cmd = reinterpret_cast<CastModifierData *>(md);
         cmd->fac = 0.5f;
         cmd->radius = 10.0f;
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModifierData *md = QKE_modifier_create(c.type);
    c.set(md);
    DerivedMesh *cube = make_cube();
    std::vector<Co> before(8);
    cube->copyVertCos(cube, reinterpret_cast<float(*)[3]>(before.data()));
    bool input_kept = false;
    const std::vector<Co> after = run(md, cube, &input_kept);
    for (const Co &co : after) {
      EXPECT_TRUE(QVI_v3_is_finite(co.data())) << co[0] << " " << co[1] << " " << co[2];
    }
    if (c.refused) {
      EXPECT_EQ(std::string(md->error ? md->error : ""),
                "Result would have non-finite coordinates, input kept");
      EXPECT_EQ(after, before);
      if (!QKE_modifier_typeinfo_get(c.type)->deformVerts) {
        EXPECT_TRUE(input_kept);
      }
    } else {
      EXPECT_EQ(md->error, nullptr) << md->error;
      EXPECT_NE(after, before);
    }
    release(cube);
    QKE_modifier_destroy(md);
  }
}

} // namespace
