/*
 * Checks the parser that turns GLSL function heads into GPUFunction records keyed by name, then
 * the built-in library text, and finally what library functions compute. Parser tests go through
 * parse, which fills a new hash and captures stderr, and end with free_parsed. The lookup test
 * asks for library functions by name instead. The GL tests compile the library in front of a
 * fragment shader, and gpu_eval draws one pixel with it and reads the result from the red channel.
 */
#include "GPU_functions.h"

#include <GL/glew.h>

#include <cstring>
#include <string>
#include <vector>

#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "gpu_functions_intern.h"
#include "gpu_test_context.h"

/* Parses code into a fresh hash; the caller deletes it with free_parsed. */
static GHash *parse(const char *code, std::string *err)
{
  GHash *hash = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "test functions");
  testing::internal::CaptureStderr();
  gpu_parse_library(hash, code);
  *err = testing::internal::GetCapturedStderr();
  return hash;
}

static void free_function(void *fn)
{
  MEM_free_block(fn);
}
static void free_parsed(GHash *hash)
{
  // The null callback leaves the keys alone; only the records stored as values are freed.
  QVI_ghash_delete(hash, nullptr, free_function);
}

TEST(GPUSkipToken, CopiesAndSkipsSeparators)
{
  char token[8];
  // The word is copied up to the first separator, and then the whole run of spaces, commas and
  // opening brackets is skipped, which leaves "a".
  const char *rest = gpu_skip_token("vec3 , (a", token, sizeof(token));
  EXPECT_STREQ(token, "vec3");
  EXPECT_STREQ(rest, "a");
  // A size of 4 keeps three characters and the terminator, but the full word is still skipped, so
  // the rest begins at the closing bracket, which is not skipped.
  rest = gpu_skip_token("abcdefghijk)", token, 4);
  EXPECT_STREQ(token, "abc");
  EXPECT_STREQ(rest, ")");
}

TEST(GPUParseLibrary, ParameterTypesAndQualifiers)
{
  struct Row {
    const char *name, *code, *function;
    std::vector<int> types, quals;
    const char *err;
  };
  // Vector and matrix types are coded by their number of floats, so vec3 is 3 and mat4 is 16,
  // while samplers use codes from 1001. Qualifiers are 0 for in or none, 1 for out and 2 for
  // inout. The third row has no body, as the head alone is enough. In the last row int is refused:
  // the vec2 before it is kept and the float after it is dropped, leaving a count of 1.
  const Row rows[] = {
      {"in and out", "void f(vec3 a, out float b)\n{\n}\n", "f", {3, 1}, {0, 1}, ""},
      {"inout and sampler", "void g(inout float x, sampler1D s) {}", "g", {1, 1001}, {2, 0}, ""},
      {"explicit in, matrices, shadow",
       "void h(in mat4 m, mat3 n, sampler2DShadow s, sampler2D t)",
       "h",
       {16, 9, 1003, 1002},
       {0, 0, 0, 0},
       ""},
      {"int stops the list",
       "void k(vec2 a, int n, float c) {}",
       "k",
       {2},
       {0},
       "GPU invalid function parameter in k.\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::string err;
    GHash *hash = parse(row.code, &err);
    EXPECT_EQ(err, row.err);
    auto *fn = static_cast<GPUFunction *>(QVI_ghash_lookup(hash, row.function));
    ASSERT_NE(fn, nullptr);
    ASSERT_EQ(fn->param_count, int(row.types.size()));
    for (size_t i = 0; i < row.types.size(); i++) {
      EXPECT_EQ(fn->param_type[i], row.types[i]) << i;
      EXPECT_EQ(fn->param_qualifier[i], row.quals[i]) << i;
    }
    free_parsed(hash);
  }
}

TEST(GPUParseLibrary, VoidInCommentStartsARecord)
{
  std::string err;
  // The parser does not recognise comments, so "void note(" inside one is registered like a real
  // function. Library comments must be worded with this in mind.
  GHash *hash = parse("/* void note(float why) */\nvoid real(vec4 c, out vec4 o) {}\n", &err);
  EXPECT_EQ(err, "");
  EXPECT_NE(QVI_ghash_lookup(hash, "note"), nullptr);
  EXPECT_NE(QVI_ghash_lookup(hash, "real"), nullptr);
  free_parsed(hash);
}

TEST(GPUParseLibrary, EmptyParameterListStopsParsing)
{
  std::string err;
  // A head without parameters is an error that ends the whole parse: a is already stored and
  // stays, but b is never reached.
  GHash *hash = parse("void a(float x) {}\nvoid main() {}\nvoid b(float y) {}\n", &err);
  EXPECT_EQ(err, "GPU functions parse error.\n");
  EXPECT_NE(QVI_ghash_lookup(hash, "a"), nullptr);
  EXPECT_EQ(QVI_ghash_lookup(hash, "b"), nullptr);
  free_parsed(hash);
}

TEST(GPUParseLibrary, TooManyParametersStopAtTheLimit)
{
  std::string code = "void many(";
  // Builds "float p0, float p1" and so on up to p39, more than a record can hold; the surplus is
  // reported and the first GPU_MAX_FUNCTION_PARAMS are kept.
  for (int i = 0; i < 40; i++) {
    code += (i ? ", float p" : "float p") + std::to_string(i);
  }
  code += ") {}";
  std::string err;
  GHash *hash = parse(code.c_str(), &err);
  EXPECT_EQ(err, "GPU invalid function parameter in many.\n");
  auto *fn = static_cast<GPUFunction *>(QVI_ghash_lookup(hash, "many"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->param_count, GPU_MAX_FUNCTION_PARAMS);
  free_parsed(hash);
}

TEST(GPULibrary, EveryHeadParsesCleanly)
{
  const char *text = GPU_library_text();
  EXPECT_EQ(text[0], '\n');
  EXPECT_NE(strstr(text, "#define M_PI 3.14159265358979323846"), nullptr);
  std::string err;
  GHash *hash = parse(text, &err);
  EXPECT_EQ(err, "");
  // Has to be changed whenever a function head is added to the library or removed from it.
  EXPECT_EQ(QVI_ghash_size(hash), 172u);
  free_parsed(hash);
}

TEST(GPULookupFunction, LibraryFunctions)
{
  struct Row {
    const char *name;
    std::vector<int> types, quals;
  };
  // Uses the same codes as the parser rows: mtex_image takes a vec3 and a sampler2D and returns a
  // float, a vec4 and a vec3 through out parameters.
  const Row rows[] = {
      {"mtex_image", {3, 1002, 1, 4, 3}, {0, 0, 1, 1, 1}},
      {"test_shadowbuf", {3, 1003, 16, 1, 1, 1}, {0, 0, 0, 0, 0, 1}},
      {"mtex_value_vars", {1, 1, 1}, {2, 0, 1}},
      {"lamp_falloff_curve", {1, 1001, 1, 1}, {0, 0, 0, 1}},
      {"shade_is_no_diffuse", {1}, {1}},
      {"texco_object", {16, 16, 3, 3}, {0, 0, 0, 1}},
      {"mix_blend", {1, 4, 4, 4}, {0, 0, 0, 1}},
      {"math_add", {1, 1, 1}, {0, 0, 1}},
      {"shade_mist_factor", {3, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    GPUFunction *fn = GPU_lookup_function(row.name);
    ASSERT_NE(fn, nullptr);
    ASSERT_EQ(fn->param_count, int(row.types.size()));
    for (size_t i = 0; i < row.types.size(); i++) {
      EXPECT_EQ(fn->param_type[i], row.types[i]) << i;
      EXPECT_EQ(fn->param_qualifier[i], row.quals[i]) << i;
    }
  }
  /* The float helpers are not heads. */
  EXPECT_EQ(GPU_lookup_function("exp_quorvix"), nullptr);
  EXPECT_EQ(GPU_lookup_function("fresnel_fac"), nullptr);
  EXPECT_EQ(GPU_lookup_function("no_such_function"), nullptr);
  EXPECT_STREQ(GPU_datatype_name(GPU_MAT4), "mat4");
  // 5 is no data type, and the answer is an empty string rather than null.
  EXPECT_STREQ(GPU_datatype_name(5), "");
  GPU_codegen_exit();
}

using GPULibraryGLTest = GPUContextTest;

// The parser looks only at heads, so errors inside function bodies show up only when a GLSL
// compiler reads the text, as here.
TEST_F(GPULibraryGLTest, LibraryCompilesInFrontOfAFragmentShader)
{
  testing::internal::CaptureStderr();
  GPUShader *shader =
      GPU_shader_build(nullptr, "void main() { gl_FragColor = vec4(1.0); }\n", GPU_library_text());
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(shader, nullptr) << err;
  GPU_shader_free(shader);
}

/* Runs one library call in a fragment shader over a 1x1 off-screen buffer; returns red. */
static float gpu_eval(const std::string &body)
{
  // The body is pasted into main after r is declared and must leave its result in r.
  const std::string frag = "void main()\n{\n  float r = 0.0;\n  " + body +
                           "\n  gl_FragColor = vec4(r, 0.0, 0.0, 1.0);\n}\n";
  GPUShader *shader = GPU_shader_build(nullptr, frag.c_str(), GPU_library_text());
  if (!shader) {
    // No expected value lies near -1, so a shader that fails to build also fails its row.
    return -1.0f;
  }
  GPUOffScreen *ofs = GPU_offscreen_new(1, 1);
  GPU_offscreen_bind(ofs);
  GPU_shader_bind(shader);
  // With no vertex shader and the default matrices, these corners span the whole view and cover
  // the single pixel.
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  float pixel[4] = {-1, -1, -1, -1};
  // Read while the off-screen buffer is still bound; the unbinding and freeing come after.
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
  GPU_shader_unbind(shader);
  GPU_offscreen_unbind(ofs);
  GPU_offscreen_free(ofs);
  GPU_shader_free(shader);
  return pixel[0];
}

TEST_F(GPULibraryGLTest, FunctionResults)
{
  struct Row {
    const char *body;
    float expected;
  };
  // Results must lie between 0 and 1 to survive the colour buffer, so larger ones are scaled in
  // the body: the base 2 logarithm of 8 is 3, and 3 / 4 gives 0.75. Inputs outside a function's
  // domain, such as a division by zero or the arcsine of 2, are expected to give 0. In the
  // mtex_rgb_blend row the two factors multiply, 0.5 * 0.5 = 0.25. The tolerance is one step of an
  // 8-bit channel.
  const Row rows[] = {
      {"math_divide(1.0, 0.0, r);", 0.0f},
      {"math_pow(-2.0, 2.0, r);", 0.0f},
      {"math_log(8.0, 2.0, r); r /= 4.0;", 0.75f},
      {"math_round(0.4, r);", 0.0f},
      {"math_asin(2.0, r);", 0.0f},
      {"rgbtobw(vec4(1.0, 0.0, 0.0, 1.0), r);", 0.35f},
      {"ramp_rgbtobw(vec3(0.0, 1.0, 0.0), r);", 0.58f},
      {"mtex_har_multiply_clamp(10.0, r); r /= 1000.0;", 0.511f},
      {"mtex_rgbtoint(vec4(0.0, 0.0, 1.0, 1.0), r);", 0.2f},
      {"float f = 0.5; float m; mtex_value_vars(f, -1.0, m); r = f;", 0.5f},
      {"mtex_value_blend(0.2, 1.0, 0.5, 1.0, r);", 0.6f},
      {"vec3 c; mtex_rgb_blend(vec3(0.0), vec3(1.0), 0.5, 0.5, c); r = c.g;", 0.25f},
      {"lamp_falloff_invsquare(1.0, 1.0, r);", 0.5f},
      {"lamp_visibility_spot(0.5, 0.0, 0.4, 1.0, r);", 0.0f},
      {"lamp_visibility_clamp(0.0005, r);", 0.0f},
      {"vec3 v; mtex_2d_mapping(vec3(-1.0, 0.0, 0.3), v); r = v.x + v.z;", 0.3f},
      {"vec4 c; hsv_to_rgb(vec4(0.0, 1.0, 1.0, 1.0), c); r = c.r - c.g;", 1.0f},
      {"vec4 h; rgb_to_hsv(vec4(0.0, 0.0, 1.0, 1.0), h); r = h.x * 1.5;", 1.0f},
      {"vec4 c; mix_blend(0.25, vec4(0.0), vec4(1.0), c); r = c.r;", 0.25f},
      {"vec4 c; invert(1.0, vec4(0.2), c); r = c.r;", 0.8f},
      {"shade_cooktorr_spec(vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), 1.0, "
       "r);",
       1.0f / 1.1f},
      {"squeeze(0.0, 1.0, 0.0, r);", 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    /* The colour buffer holds 8 bits. */
    EXPECT_NEAR(gpu_eval(row.body), row.expected, 1.0f / 255.0f);
  }
}
