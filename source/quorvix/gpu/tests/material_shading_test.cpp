/*
 * Checks the node graph that material settings produce and the shaders generated from it. A
 * ShadingScene holds the settings; a test changes them, builds the shade input and then the shade
 * result, and can look at node names and links while the graph exists. Generating comes last
 * because it frees the nodes; it also sends the text through glslang and builds the pass with the
 * driver, and the test then releases that pass.
 */
#include "GPU_material.h"

#include <string>
#include <vector>

#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QKE_material.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "gpu_codegen.h"
#include "gpu_material_intern.h"
#include "gpu_test_context.h"
#include "gpu_test_glsl.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "world_types.h"

static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

/* A scene with one lamp object, a material with a new material's settings and one optional
 * texture slot. */
struct ShadingScene {
  Scene scene = {};
  Base base = {};
  Object lamp_ob = {};
  Lamp la = {};
  World world = {};
  Material ma = {};
  MTex mtex = {};
  Tex tex = {};
  Image ima = {};
  GPUMaterial mat = {};
  GPUShadeInput shi = {};
  GPUShadeResult shr = {};

  // The members are wired to each other by address, so a ShadingScene must not be copied or moved;
  // the helpers take it by reference.
  ShadingScene()
  {
    QKE_material_init(&ma);
    gpu_test_lamp_object(&lamp_ob, &la, LA_LOCAL);
    la.falloff_type = LA_FALLOFF_INVSQUARE;
    base.object = &lamp_ob;
    base.lay = 1;
    QVI_list_push_back(&scene.base, &base);
    scene.lay = 1;
    world.range = 1.0f;
    mat.scene = &scene;
    mat.material = &ma;
  }
  ~ShadingScene()
  {
    // Covers a graph that was built but never generated, as generation frees the nodes itself. The
    // lamp links go before the GPU lamps they were made for.
    gpu_nodes_free(&mat.nodes);
    QVI_list_free_links(&mat.lamps);
    GPU_lamp_free(&lamp_ob);
  }
  /* An image texture in slot 0, mapped to colour. */
  void add_image_slot()
  {
    tex.type = 8;
    tex.ima = &ima;
    mtex.tex = &tex;
    mtex.texco = 16; /* UV */
    mtex.mapto = 1;
    mtex.size[0] = mtex.size[1] = mtex.size[2] = 1.0f;
    mtex.colfac = 1.0f;
    mtex.r = 1.0f;
    ma.mtex[0] = &mtex;
  }
  void build()
  {
    // The result is worked out from the links the input step leaves in shi, so the two cannot
    // change places. Tests that need a link from between them make the two calls themselves.
    GPU_shadeinput_set(&mat, &ma, &shi);
    GPU_shaderesult_set(&shi, &shr);
  }
  // Names come in list order, which the lamp order test relies on. To be called before the pass is
  // generated, while the nodes still exist.
  std::vector<std::string> node_names() const
  {
    std::vector<std::string> names;
    for (GPUNode *node = static_cast<GPUNode *>(mat.nodes.first); node; node = node->next) {
      names.push_back(node->name);
    }
    return names;
  }
};

static bool has_name_with_prefix(const std::vector<std::string> &names, const std::string &prefix)
{
  for (const std::string &name : names) {
    if (name.compare(0, prefix.size(), prefix) == 0) {
      return true;
    }
  }
  return false;
}

/* The names from the first occurrence of first on. */
static std::vector<std::string> names_from(const std::vector<std::string> &names,
                                           const std::string &first)
{
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i] == first) {
      return std::vector<std::string>(names.begin() + long(i), names.end());
    }
  }
  // An absent first gives an empty list, so a comparison fails instead of running past the end.
  return {};
}

class GPUShadingGLTest : public GPUGLSLTest
{
protected:
  /* Generates the pass of the fixture's graph, checks it with glslang and the driver. */
  GPUTestGenerated generate(ShadingScene &s)
  {
    GPUTestGenerated generated = gpu_test_generate(&s.mat.nodes, s.shr.combined);
    EXPECT_TRUE(gpu_test_glslang_accepts_pass(generated));
    EXPECT_NE(generated.pass, nullptr);
    return generated;
  }
  // The pass belongs to the test, which frees it after its checks; null stands for a pass that
  // could not be built.
  void release(GPUTestGenerated &generated)
  {
    if (generated.pass) {
      GPU_pass_free(generated.pass);
    }
  }
};

TEST_F(GPUShadingGLTest, ShadelessHasNoLampFunctions)
{
  ShadingScene s;
  s.ma.mode |= MA_SHLESS;
  s.build();
  const std::vector<std::string> names = s.node_names();
  EXPECT_FALSE(has_name_with_prefix(names, "lamp_"));
  EXPECT_FALSE(has_name_with_prefix(names, "shade_inp"));
  EXPECT_EQ(s.shr.combined->output->node->name, std::string("shade_alpha_opaque"));
  EXPECT_EQ(s.mat.lamps.first, nullptr);
  GPUTestGenerated generated = generate(s);
  // The bracket makes this match a call. The text searched is the generated part alone, since the
  // library is put in front only for glslang.
  EXPECT_NE(generated.fragment.find("mtex_alpha_to_col("), std::string::npos);
  release(generated);
}

TEST_F(GPUShadingGLTest, PointLampCallsInOrder)
{
  struct Row {
    int falloff;
    const char *function; /* null: constant falloff adds nothing */
  };
  const Row rows[] = {
      {LA_FALLOFF_CONSTANT, nullptr},
      {LA_FALLOFF_INVLINEAR, "lamp_falloff_invlinear"},
      {LA_FALLOFF_INVSQUARE, "lamp_falloff_invsquare"},
      {LA_FALLOFF_SLIDERS, "lamp_falloff_sliders"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.falloff);
    ShadingScene s;
    s.ma.emit = 0.0f;
    s.la.falloff_type = short(row.falloff);
    s.build();
    // The part that belongs to the lamp, in call order: visibility, falloff, clamp, then diffuse
    // and specular. Without a falloff function it has 11 names, otherwise 12.
    std::vector<std::string> expected = {"lamp_visibility_other"};
    if (row.function) {
      expected.push_back(row.function);
    }
    for (const char *name : {"lamp_visibility_clamp", "shade_inp", "shade_visifac", "set_value",
                             "shade_mul_value", "shade_madd", "shade_cooktorr_spec",
                             "shade_spec_t", "shade_add_spec", "shade_add"}) {
      expected.push_back(name);
    }
    std::vector<std::string> names = names_from(s.node_names(), "lamp_visibility_other");
    // Later nodes are left out of the comparison. The minimum keeps a list that is too short from
    // being padded with empty names.
    names.resize(std::min(names.size(), expected.size()));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(QVI_list_count(&s.mat.lamps), 1);
    EXPECT_EQ(s.mat.lamp_properties, GPU_DYNAMIC_LAMP_POSITION);
    GPUTestGenerated generated = generate(s);
    release(generated);
  }
}

TEST_F(GPUShadingGLTest, LampKindsCompile)
{
  struct Row {
    const char *name;
    int type, mode, diff_shader, spec_shader;
  };
  // Diffuse and specular shader numbers 0 to 4 each appear once, spread over the lamp types in
  // place of a row for each combination.
  const Row rows[] = {
      {"sun, Oren-Nayar, Phong", LA_SUN, 0, 1, 1},
      {"hemi", LA_HEMI, 0, 0, 0},
      {"square spot, toon, Blinn", LA_SPOT, GPU_LAMP_SQUARE | GPU_LAMP_SPHERE, 2, 2},
      {"area, Minnaert, Ward", LA_AREA, 0, 3, 4},
      {"spot, Fresnel, toon", LA_SPOT, 0, 4, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ShadingScene s;
    s.la.type = short(row.type);
    s.la.mode = row.mode;
    s.ma.diff_shader = short(row.diff_shader);
    s.ma.spec_shader = short(row.spec_shader);
    s.ma.emit = 0.5f;
    s.scene.world = &s.world;
    s.world.ambr = s.world.ambg = 0.2f;
    s.world.exp = 0.5f;
    s.build();
    GPUTestGenerated generated = generate(s);
    release(generated);
  }
}

TEST_F(GPUShadingGLTest, NonImageSlotAddsNothing)
{
  ShadingScene plain;
  plain.build();
  GPUTestGenerated without = generate(plain);

  ShadingScene s;
  s.add_image_slot();
  s.tex.type = 1; /* clouds */
  s.mtex.texco = 1;
  s.build();
  GPUTestGenerated with = generate(s);
  // The slot is in use and mapped to colour, yet the whole texts must match, so even an unused
  // variable or attribute would fail.
  EXPECT_EQ(with.fragment, without.fragment);
  EXPECT_EQ(with.vertex, without.vertex);
  release(without);
  release(with);
}

TEST_F(GPUShadingGLTest, BlendTypeSelectsColourFunction)
{
  struct Row {
    int blendtype;
    const char *function;
    int uv_layers; /* a zeroed colour no longer reads the texture */
  };
  const Row rows[] = {
      {0, "mtex_rgb_blend", 1},  {1, "mtex_rgb_mul", 1},  {8, "mtex_rgb_screen", 1},
      {13, "mtex_rgb_color", 1}, {14, "set_rgb_zero", 0}, {20, "set_rgb_zero", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.blendtype);
    ShadingScene s;
    s.ma.mode |= MA_SHLESS;
    s.add_image_slot();
    s.mtex.blendtype = short(row.blendtype);
    // Called apart from the result step so that the untextured colour link can be kept for
    // comparison.
    GPU_shadeinput_set(&s.mat, &s.ma, &s.shi);
    GPUNodeLink *base_rgb = s.shi.rgb;
    GPU_shaderesult_set(&s.shi, &s.shr);
    ASSERT_NE(s.shi.rgb, base_rgb);
    EXPECT_EQ(s.shi.rgb->output->node->name, std::string(row.function));
    GPUTestGenerated generated = generate(s);
    EXPECT_EQ(generated.attribs.totlayer, row.uv_layers);
    // When the colour is set to zero nothing reads the UV layer, so layer[0] stays as
    // GPUTestGenerated zeroed it.
    EXPECT_EQ(generated.attribs.layer[0].type, row.uv_layers ? 5 : 0);
    release(generated);
  }
}

TEST_F(GPUShadingGLTest, ExtraTexturesOffKeepsAlphaMapping)
{
  ShadingScene s;
  s.add_image_slot();
  s.mtex.mapto = 2 | 256 | 0x80; /* normal, hardness, alpha */
  s.mtex.alphafac = 1.0f;
  s.mtex.hardfac = 1.0f;
  s.tex.imaflag = 0x800; /* normal map */
  s.scene.gm.flag = GPU_GAME_GLSL_NO_EXTRA_TEX;
  GPU_shadeinput_set(&s.mat, &s.ma, &s.shi);
  // Remembered before the texture is applied: equal pointers afterwards mean no node was put
  // behind them, a new one means the mapping took effect.
  GPUNodeLink *vn = s.shi.vn, *har = s.shi.har, *alpha = s.shi.alpha;
  GPU_shaderesult_set(&s.shi, &s.shr);
  EXPECT_EQ(s.shi.vn, vn);
  EXPECT_EQ(s.shi.har, har);
  ASSERT_NE(s.shi.alpha, alpha);
  EXPECT_EQ(s.shi.alpha->output->node->name, std::string("mtex_value_clamp"));
  GPUTestGenerated generated = generate(s);
  release(generated);
}

TEST_F(GPUShadingGLTest, TextureMappingsCompile)
{
  struct Row {
    const char *name;
    int texco, mapto, texflag, imaflag, normapspace;
    float norfac;
  };
  const Row rows[] = {
      {"orco colour stencil", 1, 1 | 4, 2, 2, 0, 1.0f},
      {"object normal map", 32, 2, 0, 0x800, 0, -0.5f},
      {"tangent-space normal map", 1, 2, 0, 0x800, 3, 1.0f},
      {"global, inverted, all values", 8, 16 | 32 | 64 | 256 | 0x80 | 0x800, 4, 0, 0, 1.0f},
      {"reflection, intensity", 2, 1 | 0x80, 1 | 4, 0, 0, 1.0f},
      {"normal coordinates", 4, 1, 0, 2, 0, 1.0f},
      {"tangent coordinates", 0x1000, 1, 0, 0, 0, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ShadingScene s;
    // Gives the slot its defaults first; the row's values then overwrite texco and mapto, so the
    // order matters.
    s.add_image_slot();
    s.mtex.texco = short(row.texco);
    s.mtex.mapto = short(row.mapto);
    s.mtex.texflag = short(row.texflag);
    s.mtex.normapspace = short(row.normapspace);
    s.mtex.norfac = row.norfac;
    // A colour factor of 0.5 and, below, a size of 2 replace the neutral 1 from add_image_slot, so
    // the scaling takes part too.
    s.mtex.colfac = 0.5f;
    s.mtex.difffac = s.mtex.specfac = s.mtex.emitfac = 0.5f;
    s.mtex.hardfac = s.mtex.alphafac = s.mtex.ambfac = 1.0f;
    s.mtex.size[0] = 2.0f;
    s.tex.imaflag = short(row.imaflag);
    s.build();
    GPUTestGenerated generated = generate(s);
    release(generated);
  }
}
