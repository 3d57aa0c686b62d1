/*
 * Builds small node graphs with GPU_link, generates shader text from them and compares that text
 * with exact strings. The fixture holds the graph in mat and the result in generated: a test links
 * nodes, generates from one output link, then reads the fragment and vertex text, the attributes,
 * the builtins and the pass. Generation empties the node list and hands the needed inputs to the
 * pass, so whatever a test wants from a node must be fetched beforehand. The conversion table and
 * the attribute limit are tested without generating a pass.
 */
#include "gpu_codegen.h"

#include <string>

#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QVI_dynstr.h"
#include "QVI_listbase.h"
#include "gpu_material_intern.h"
#include "gpu_test_context.h"
#include "gpu_test_glsl.h"
#include "image_types.h"

// The variable exists only so that the registration runs during static initialisation, before the
// tests start. The test framework owns the environment and deletes it.
static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
static int count_of(const std::string &text, const std::string &what)
{
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

class GPUCodegenTest : public GPUGLSLTest
{
protected:
  void TearDown() override
  {
    // A failed compile leaves the pass null, hence the check. The node list is freed as well, for
    // a test that stops before generating.
    if (generated.pass) {
      GPU_pass_free(generated.pass);
    }
    gpu_nodes_free(&mat.nodes);
  }
  /* Generates the pass of the graph in mat and checks its text with glslang. */
  void generate(GPUNodeLink *outlink)
  {
    // The result goes into the member because TearDown frees the pass from there. Tests that call
    // gpu_test_generate themselves assign to it for the same reason.
    generated = gpu_test_generate(&mat.nodes, outlink);
    EXPECT_TRUE(gpu_test_glslang_accepts_pass(generated));
  }
  GPUMaterial mat = {};
  GPUTestGenerated generated;
};

TEST(GPUCodegenConvert, TypeConversionTable)
{
  // Types 1 to 4 are component counts and 16 is a mat4. The expected text is the expression that
  // turns the variable tmp7 of type from into type to.
  struct Row {
    int from, to;
    const char *expected;
  };
  // Equal types pass the name through unchanged. A pair without a conversion writes nothing, as
  // the last two rows show, and the generated call then lacks an argument.
  const Row rows[] = {
      {1, 1, "tmp7"},
      {2, 1, "tmp7.r"},
      {3, 1, "dot(tmp7, vec3(0.33))"},
      {4, 1, "dot(tmp7.rgb, vec3(0.35, 0.45, 0.2))"},
      {1, 2, "vec2(tmp7, 1.0)"},
      {3, 2, "vec2(dot(tmp7.rgb, vec3(0.33)), 1.0)"},
      {4, 2, "vec2(dot(tmp7.rgb, vec3(0.35, 0.45, 0.2)), tmp7.a)"},
      {1, 3, "vec3(tmp7, tmp7, tmp7)"},
      {2, 3, "vec3(tmp7.r, tmp7.r, tmp7.r)"},
      {4, 3, "tmp7.rgb"},
      {1, 4, "vec4(tmp7, tmp7, tmp7, 1.0)"},
      {2, 4, "vec4(tmp7.r, tmp7.r, tmp7.r, tmp7.g)"},
      {3, 4, "vec4(tmp7, 1.0)"},
      {16, 16, "tmp7"},
      {3, 16, ""},
      {1002, 4, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    DynStr *ds = QVI_dynstr_create();
    codegen_convert_datatype(ds, row.from, row.to, "tmp", 7);
    char *text = QVI_dynstr_make_cstring(ds);
    EXPECT_STREQ(text, row.expected);
    // The C string is an allocation of its own, so it is freed separately from the DynStr.
    MEM_free_block(text);
    QVI_dynstr_destroy(ds);
  }
}

TEST_F(GPUCodegenTest, ImageSharedBySamplersDeclaredOnce)
{
  Image ima = {};
  ImageUser iuser = {};
  float coords[3] = {0.5f, 0.5f, 0.0f};
  GPUNodeLink *v1, *c1, *n1, *v2, *c2, *n2, *sum;
  // Both calls get the same Image and ImageUser pointers, which is what makes them share a
  // sampler.
  GPU_link(&mat, "mtex_image", GPU_uniform(coords), GPU_image(&ima, &iuser), &v1, &c1, &n1);
  GPU_link(&mat, "mtex_image", GPU_uniform(coords), GPU_image(&ima, &iuser), &v2, &c2, &n2);
  GPU_link(&mat, "shade_add", c1, c2, &sum);
  // Fetched before generating, because the nodes are gone afterwards. Index 1 is the image: the
  // coordinates are input 0.
  GPUInput *first = static_cast<GPUInput *>(
      QVI_list_link_at(&static_cast<GPUNode *>(QVI_list_link_at(&mat.nodes, 0))->inputs, 1));
  generated = gpu_test_generate(&mat.nodes, sum);
  EXPECT_TRUE(gpu_test_glslang_accepts_pass(generated));
  // The first count matches a sampler of whatever number and the second only samp0, so together
  // they rule out a samp1.
  EXPECT_EQ(count_of(generated.fragment, "uniform sampler2D samp"), 1);
  EXPECT_EQ(count_of(generated.fragment, "uniform sampler2D samp0;\n"), 1);
  EXPECT_EQ(count_of(generated.fragment, "mtex_image(cons"), 2);
  EXPECT_EQ(count_of(generated.fragment, ", samp0, tmp"), 2);
  ASSERT_NE(generated.pass, nullptr);
  /* Only the binding input moved to the pass. */
  ASSERT_EQ(QVI_list_count(&generated.pass->inputs), 1);
  // Comparing addresses shows that the input itself was moved into the pass and not copied.
  EXPECT_EQ(generated.pass->inputs.first, first);
  EXPECT_EQ(first->tex_id, 0);
  EXPECT_EQ(first->bind_tex, 1);
  EXPECT_STREQ(first->uniform_name, "samp0");
}

TEST_F(GPUCodegenTest, FloatOutputWrittenAsColour)
{
  // The input keeps the address of this variable, so it must live until the last uniform update.
  float half = 0.5f;
  GPUNodeLink *value, *product;
  GPU_link(&mat, "set_value", GPU_dynamic_uniform(&half), &value);
  GPU_link(&mat, "math_multiply", value, value, &product);
  generate(product);
  ASSERT_NE(generated.pass, nullptr);
  /* The setter is pruned: its dynamic input was copied into both arguments (ids 1 and 2). */
  EXPECT_EQ(generated.fragment.find("set_value"), std::string::npos);
  EXPECT_NE(generated.fragment.find("\tmath_multiply(unf1, unf2, tmp3);\n"), std::string::npos);
  // The float result is widened as in the 1 to 4 row of the conversion table. The closing brace in
  // the search text shows that this is the last statement of the shader.
  EXPECT_NE(generated.fragment.find("\tgl_FragColor = vec4(tmp3, tmp3, tmp3, 1.0);\n}\n"),
            std::string::npos)
      << generated.fragment;
  /* The dynamic uniforms are in the pass with their locations, and are set at each update. */
  ASSERT_EQ(QVI_list_count(&generated.pass->inputs), 2);
  const GPUInput *uniform = static_cast<const GPUInput *>(generated.pass->inputs.first);
  EXPECT_EQ(uniform->dynamic_values, &half);
  EXPECT_STREQ(uniform->uniform_name, "unf1");
  // GL reports -1 for a uniform that the linked program does not use, so zero or more means it was
  // found.
  EXPECT_GE(uniform->location, 0);
  // Uniform values are written to the program in use, so the pass is bound before the update.
  GPU_pass_bind(generated.pass, 0.0, 0);
  GPU_pass_update_uniforms(generated.pass);
  GPU_pass_unbind(generated.pass);
}

TEST_F(GPUCodegenTest, BuiltinsDeclaredOnce)
{
  GPUNodeLink *view, *global, *sum;
  GPU_link(&mat, "shade_view", GPU_builtin(GPU_VIEW_POSITION), &view);
  // The view position is now wanted by two nodes, yet one varying has to serve both.
  GPU_link(&mat, "texco_global", GPU_builtin(GPU_INVERSE_VIEW_MATRIX),
           GPU_builtin(GPU_VIEW_POSITION), &global);
  GPU_link(&mat, "vec_math_add", view, global, &sum, nullptr);
  generate(sum);
  EXPECT_NE(generated.pass, nullptr);
  EXPECT_EQ(count_of(generated.fragment, "varying vec3 varposition;"), 1);
  EXPECT_EQ(count_of(generated.fragment, "uniform mat4 unfinvviewmat;"), 1);
  EXPECT_EQ(generated.builtins, GPU_VIEW_POSITION | GPU_INVERSE_VIEW_MATRIX);
}

TEST_F(GPUCodegenTest, AttributesPassedToVaryings)
{
  GPUNodeLink *tangent, *uv, *uv2, *sum, *sum2;
  GPU_link(&mat, "texco_tangent", GPU_attribute(18, ""), &tangent);
  GPU_link(&mat, "texco_uv", GPU_attribute(5, "UVTex"), &uv);
  GPU_link(&mat, "texco_uv", GPU_attribute(5, "UVTex"), &uv2);
  GPU_link(&mat, "vec_math_add", tangent, uv, &sum, nullptr);
  GPU_link(&mat, "vec_math_add", sum, uv2, &sum2, nullptr);
  generate(sum2);
  EXPECT_NE(generated.pass, nullptr);
  EXPECT_NE(generated.vertex.find("attribute vec3 att0;\nvarying vec3 var0;\n"), std::string::npos);
  // The tangent is turned by the normal matrix on its way to the fragment shader, while the UV
  // below is copied as it is.
  EXPECT_NE(generated.vertex.find("\tvar0 = gl_NormalMatrix * att0;\n"), std::string::npos);
  EXPECT_NE(generated.vertex.find("\tvar1 = att1;\n"), std::string::npos);
  EXPECT_EQ(count_of(generated.vertex, "attribute vec2 att1;"), 1);
  EXPECT_EQ(count_of(generated.fragment, "varying vec2 var1;"), 1);
  EXPECT_EQ(count_of(generated.fragment, "texco_uv(var1, tmp"), 2);
  // Three attribute links give two layers, because the two UV links have the same type and name.
  EXPECT_EQ(generated.attribs.totlayer, 2);
  EXPECT_EQ(generated.attribs.layer[1].type, 5);
  EXPECT_STREQ(generated.attribs.layer[1].name, "UVTex");
}

TEST_F(GPUCodegenTest, UnusedNodesPruned)
{
  float one = 1.0f;
  GPUNodeLink *unused, *value;
  // Nothing consumes this output, so both the call and its attribute have to vanish from the
  // result.
  GPU_link(&mat, "texco_orco", GPU_attribute(14, ""), &unused);
  GPU_link(&mat, "set_value", GPU_uniform(&one), &value);
  generate(value);
  EXPECT_NE(generated.pass, nullptr);
  EXPECT_EQ(generated.fragment.find("texco_orco"), std::string::npos);
  EXPECT_EQ(generated.attribs.totlayer, 0);
  // Position 0 means the constant's declaration opens the fragment text.
  EXPECT_EQ(generated.fragment.find("const float cons1 = float(1.000000);\n"), 0u);
}

TEST_F(GPUCodegenTest, FailedCompileGivesNoPass)
{
  /* A vec3 fed to a mat4 parameter converts to nothing: the call does not compile. */
  GPUNodeLink *uv, *view, *global;
  GPU_link(&mat, "texco_uv", GPU_attribute(5, ""), &uv);
  GPU_link(&mat, "shade_view", GPU_builtin(GPU_VIEW_POSITION), &view);
  GPU_link(&mat, "texco_global", uv, view, &global);
  // The compile error is expected, so its output is captured to keep it out of the test log.
  testing::internal::CaptureStderr();
  generated = gpu_test_generate(&mat.nodes, global);
  testing::internal::GetCapturedStderr();
  // glslang has to refuse the text too, which shows that the pass is missing because of the
  // shader. The library text goes in front since the fragment calls its functions.
  EXPECT_FALSE(gpu_test_glslang_accepts(std::string(GPU_library_text()) + generated.fragment,
                                        "frag"));
  EXPECT_EQ(generated.pass, nullptr);
  // Attributes and builtins are cleared along with the missing pass, and the node list is emptied
  // even on failure.
  EXPECT_EQ(generated.attribs.totlayer, 0);
  EXPECT_EQ(generated.attribs.layer[0].type, 0);
  EXPECT_EQ(generated.builtins, 0);
  EXPECT_EQ(mat.nodes.first, nullptr);
}

TEST(GPUCodegenAttributes, ThirtyThirdDistinctAttributeNotRecorded)
{
  GPUMaterial mat = {};
  char names[33][8];
  // All 33 attributes have type 5, so only the names uv0 to uv32 keep them apart.
  for (int i = 0; i < 33; i++) {
    snprintf(names[i], sizeof(names[i]), "uv%d", i);
    GPUNodeLink *uv;
    GPU_link(&mat, "texco_uv", GPU_attribute(5, names[i]), &uv);
  }
  GPUVertexAttribs attribs;
  gpu_nodes_get_vertex_attributes(&mat.nodes, &attribs);
  EXPECT_EQ(attribs.totlayer, 32);
  EXPECT_STREQ(attribs.layer[31].name, "uv31");
  // The last node holds uv32, the attribute beyond the 32 layers. Its attrib_first stays 0, so it
  // does not claim a layer.
  const GPUInput *last = static_cast<const GPUInput *>(
      static_cast<GPUNode *>(mat.nodes.last)->inputs.first);
  EXPECT_EQ(last->attrib_first, 0);
  gpu_nodes_free(&mat.nodes);
}
