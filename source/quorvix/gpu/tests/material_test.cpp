/*
 * Checks how materials become shader passes, how their records are kept per scene and how lamps
 * reach them. MaterialScenes ties a material, a lamp object and two scenes together by pointer;
 * most tests ask GPU_material_get for a record and then inspect its pass, lamps or alpha mode. The
 * layer test also runs bind, bind_uniforms and unbind in that order and reads the result from the
 * GPULamp. Other tests build a node graph by hand or use a zeroed GPUMaterial.
 */
#include "GPU_material.h"

#include <cstring>
#include <string>

#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QKE_dupli.h"
#include "QKE_material.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "gpu_codegen.h"
#include "gpu_material_intern.h"
#include "gpu_test_context.h"
#include "gpu_test_glsl.h"
#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"

static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

/* Two scenes; the first holds a point lamp on layer lamp_lay. */
struct MaterialScenes {
  Scene scene = {}, other = {};
  Base base = {};
  Object lamp_ob = {};
  Lamp la = {};
  Material ma = {};

  // The scene's list holds &base and base holds &lamp_ob, so an instance must stay where it was
  // built: a copy would still point into the original. The lamp's layer goes into both the object
  // and its base.
  explicit MaterialScenes(int lamp_lay = 1, int lamp_mode = 0)
  {
    QKE_material_init(&ma);
    gpu_test_lamp_object(&lamp_ob, &la, LA_LOCAL);
    lamp_ob.lay = lamp_lay;
    la.mode = lamp_mode;
    la.energy = 2.0f;
    base.object = &lamp_ob;
    base.lay = lamp_lay;
    QVI_list_push_back(&scene.base, &base);
  }
  // Material and lamp are plain members, so their GPU data is released here while they still
  // exist. OneRecordPerScene has already freed the lamp by then, so GPU_lamp_free also runs on an
  // object without lamp data.
  ~MaterialScenes()
  {
    GPU_material_free(&ma);
    GPU_lamp_free(&lamp_ob);
  }
};

using GPUMaterialGLTest = GPUGLSLTest;


TEST_F(GPUMaterialGLTest, OneRecordPerScene)
{
  MaterialScenes s;
  gpu_test_expect_settings_graph_valid(&s.scene, &s.ma);
  GPUMaterial *first = GPU_material_get(&s.scene, &s.ma);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->pass, nullptr);
  EXPECT_EQ(GPU_material_get(&s.scene, &s.ma), first);
  GPUMaterial *second = GPU_material_get(&s.other, &s.ma);
  EXPECT_NE(second, first);
  // Three gets for two scenes leave two records, since the repeated one found the first.
  EXPECT_EQ(QVI_list_count(&s.ma.gpumaterial), 2);
  /* The lamp and the material know each other. */
  EXPECT_EQ(QVI_list_count(&first->lamps), 1);
  EXPECT_EQ(QVI_list_count(&second->lamps), 0);
  GPULamp *lamp = GPU_lamp_get(&s.scene, &s.lamp_ob, nullptr);
  EXPECT_EQ(static_cast<LinkData *>(lamp->materials.first)->data, &s.ma);

  /* Freeing the lamp frees the materials that read it. */
  GPU_lamp_free(&s.lamp_ob);
  // Both records are gone, even the one for the other scene, which used no lamp, so first and
  // second dangle from here on.
  EXPECT_EQ(s.ma.gpumaterial.first, nullptr);
}

TEST_F(GPUMaterialGLTest, BuiltinsOnlyHaveNoAttributes)
{
  MaterialScenes s;
  s.ma.mode |= MA_SHLESS;
  gpu_test_expect_settings_graph_valid(&s.other, &s.ma);
  GPUMaterial *mat = GPU_material_get(&s.other, &s.ma);
  ASSERT_NE(mat->pass, nullptr);
  GPUVertexAttribs attribs;
  // Filled with ones first, so the zero checked below must have been written by the call.
  memset(&attribs, 0xff, sizeof(attribs));
  GPU_material_vertex_attributes(mat, &attribs);
  EXPECT_EQ(attribs.totlayer, 0);
}

TEST_F(GPUMaterialGLTest, AttributeWithoutLocationDropped)
{
  /* The first attribute only feeds a product with zero, which the driver removes. */
  Material ma = {};
  float zero = 0.0f;
  // Builds the same graph twice, once to look at the generated code and once to compile it. The
  // value is dot(uv, uv) * 0 + orco, so attribute 5 is linked into the graph but has no effect on
  // the result.
  auto build = [&](GPUMaterial &mat) {
    mat.material = &ma;
    GPUNodeLink *uv, *vec, *val, *unused, *orco, *sum;
    GPU_link(&mat, "texco_uv", GPU_attribute(5, "UVTex"), &uv);
    GPU_link(&mat, "vec_math_dot", uv, uv, &vec, &val);
    GPU_link(&mat, "math_multiply", val, GPU_uniform(&zero), &unused);
    GPU_link(&mat, "texco_orco", GPU_attribute(14, ""), &orco);
    GPU_link(&mat, "math_add", unused, orco, &sum);
    GPU_material_output_link(&mat, sum);
    GPU_material_output_link(&mat, uv); /* the first call wins */
  };
  GPUMaterial checked = {};
  build(checked);
  GPUTestGenerated generated = gpu_test_generate(&checked.nodes, checked.output_link);
  EXPECT_TRUE(gpu_test_glslang_accepts_pass(generated));
  EXPECT_EQ(generated.attribs.totlayer, 2);
  if (generated.pass) {
    GPU_pass_free(generated.pass);
  }

  GPUMaterial mat = {};
  build(mat);
  ASSERT_EQ(GPU_material_construct_end(&mat), 1);
  EXPECT_EQ(mat.attribs.totlayer, 1);
  // The attribute that kept its location moves down to layer 0, and the slot it left is cleared.
  // GL reports -1 for a name that is not active, hence the glindex check.
  EXPECT_EQ(mat.attribs.layer[0].type, 14);
  EXPECT_GE(mat.attribs.layer[0].glindex, 0);
  EXPECT_EQ(mat.attribs.layer[1].type, 0);
  GPU_pass_free(mat.pass);
}

TEST_F(GPUMaterialGLTest, LampEnergyFollowsLayers)
{
  struct Row {
    const char *name;
    int lamp_lay, lamp_mode, oblay, viewlay;
    float energy;
  };
  // The first row gives 2 although the object is on layer 4, as a lamp without GPU_LAMP_LAYER
  // ignores object layers. In the second, lamp layer 2 and view layer 1 share no bit, so the
  // energy is 0. In the third the view sees the lamp, but lamp and object share no bit.
  const Row rows[] = {
      {"visible", 1, 0, 4, 1, 2.0f},
      {"outside the view layers", 2, 0, 2, 1, 0.0f},
      {"layer lamp, object elsewhere", 1, GPU_LAMP_LAYER, 2, 1, 0.0f},
      {"layer lamp, object on its layer", 1, GPU_LAMP_LAYER, 1, 1, 2.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MaterialScenes s(row.lamp_lay, row.lamp_mode);
    GPUMaterial *mat = GPU_material_get(&s.scene, &s.ma);
    ASSERT_NE(mat->pass, nullptr);
    GPULamp *lamp = GPU_lamp_get(&s.scene, &s.lamp_ob, nullptr);
    GPU_material_bind(mat, row.oblay, row.viewlay, 1.0, 0);
    EXPECT_EQ(GPU_material_bound(mat), 1);
    float obmat[4][4], viewmat[4][4], viewinv[4][4];
    QVI_m4_identity(obmat);
    QVI_m4_identity(viewmat);
    QVI_m4_identity(viewinv);
    viewmat[3][2] = -3.0f;
    float obcol[4] = {1.0f, 1.0f, 1.0f, 2.0f};
    GPU_material_bind_uniforms(mat, obmat, viewmat, viewinv, obcol);
    GPU_material_unbind(mat);
    EXPECT_EQ(GPU_material_bound(mat), 0);
    EXPECT_FLOAT_EQ(lamp->dynenergy, row.energy);
    EXPECT_FLOAT_EQ(lamp->dyncol[0], row.energy);
    EXPECT_FLOAT_EQ(lamp->dynco[2], -3.0f); /* the position in view space */
  }
}

TEST_F(GPUMaterialGLTest, AlphaModes)
{
  struct Row {
    const char *name;
    int mode, shade_flag;
    float obalpha;
    int alpha_mode;
  };
  // The last two rows build the same material and differ only in the alpha passed at query time,
  // so the mode cannot be settled when the shader is built.
  const Row rows[] = {
      {"opaque", 0, 0, 0.5f, 0},
      {"transparent with z", MA_TRANSP | MA_ZTRANSP, 0, 1.0f, 2},
      {"object colour alpha below 1", 0, MA_SHADE_OBCOLOR, 0.5f, 2},
      {"object colour alpha 1", 0, MA_SHADE_OBCOLOR, 1.0f, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MaterialScenes s;
    s.ma.mode |= row.mode;
    s.ma.shade_flag = short(row.shade_flag);
    gpu_test_expect_settings_graph_valid(&s.scene, &s.ma);
    GPUMaterial *mat = GPU_material_get(&s.scene, &s.ma);
    EXPECT_NE(mat->pass, nullptr);
    float obcol[4] = {1.0f, 1.0f, 1.0f, row.obalpha};
    EXPECT_EQ(GPU_material_alpha_mode(mat, obcol), row.alpha_mode);
  }
}

// The zeroed material has no pass and no output link, so binding must leave it unbound and
// construct_end must return 0.
TEST(GPUMaterial, WithoutShaderBindingDoesNothing)
{
  GPUMaterial mat = {};
  float m[4][4] = {};
  float col[4] = {};
  GPU_material_bind(&mat, 1, 1, 0.0, 0);
  GPU_material_bind_uniforms(&mat, m, m, m, col);
  GPU_material_unbind(&mat);
  EXPECT_EQ(GPU_material_bound(&mat), 0);
  EXPECT_EQ(GPU_material_construct_end(&mat), 0);
}

TEST_F(GPUMaterialGLTest, LampsInstancedByGroupsLightThroughTheirParent)
{
  /* Two empties instance a group holding the lamp; the lamp itself is in no scene. */
  MaterialScenes s;
  QVI_list_unlink(&s.scene.base, &s.base);
  // The lamp's x of 1 and parent i's y of i + 1 give instances at (1, 1) and (1, 2), so both
  // matrices show in the result.
  s.lamp_ob.obmat[3][0] = 1.0f;
  GroupObject member = {};
  member.ob = &s.lamp_ob;
  Group group = {};
  group.layer = 1;
  QVI_list_push_back(&group.gobject, &member);
  Object parents[2] = {};
  Base bases[2] = {};
  for (int i = 0; i < 2; i++) {
    parents[i].transflag = OB_DUPLIGROUP;
    parents[i].dup_group = &group;
    parents[i].lay = 1;
    QVI_m4_identity(parents[i].obmat);
    parents[i].obmat[3][1] = float(i + 1);
    bases[i].object = &parents[i];
    bases[i].lay = 1;
    QVI_list_push_back(&s.scene.base, &bases[i]);
  }
  const QKE_SceneHooks saved = QKE_scene_hooks;
  QKE_scene_hooks.object_make_duplilist = QKE_object_make_duplilist;
  QKE_scene_hooks.object_release_duplilist = QKE_object_release_duplilist;

  GPUMaterial *mat = GPU_material_get(&s.scene, &s.ma);
  // The hooks are global. They are put back before the assertions, because a failed ASSERT returns
  // at once and would leave them set for later tests.
  QKE_scene_hooks = saved;
  EXPECT_NE(mat->pass, nullptr);
  ASSERT_EQ(QVI_list_count(&mat->lamps), 2);
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const GPULamp *lamp =
        static_cast<const GPULamp *>(static_cast<LinkData *>(QVI_list_link_at(&mat->lamps, i))->data);
    EXPECT_EQ(lamp->par, &parents[i]);
    EXPECT_FLOAT_EQ(lamp->co[0], 1.0f);
    EXPECT_FLOAT_EQ(lamp->co[1], float(i + 1)); /* placed by the instance matrix */
  }
  EXPECT_EQ(QVI_list_count(&s.lamp_ob.gpulamp), 2);
  EXPECT_FLOAT_EQ(s.lamp_ob.obmat[3][1], 0.0f); /* the lamp's own matrix is restored */
}
