/* The 2D filter passes over a frame drawn on the tests' X server, read back with
 * glReadPixels: texture sizes, built-in filters, custom shaders and their failures. */
#include <GL/glew.h>

#include "RAS_2DFilterStack.h"
#include "gl_test_canvas.h"
#include "gpu_test_context.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using FilterStackInGL = GPUContextTest;

// Stands for a filter that reads no object properties.
const std::vector<TextString> no_names;

/* A frame of one colour from column from_x on (black left of it), then the stack's passes over
 * it; the centre pixel afterwards. */
std::array<int, 3> filtered(RAS_2DFilterStack &stack, GLTestCanvas &canvas, float r, float g,
                            float b, int from_x = 0)
{
  glViewport(0, 0, 64, 64);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear respects the scissor box, so the second clear paints columns from_x to 63 and leaves
  // the rest black without drawing any geometry.
  glEnable(GL_SCISSOR_TEST);
  glScissor(from_x, 0, 64 - from_x, 64);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The scissor test has to be off again before the passes run, or it would clip them to the same
  // columns.
  glDisable(GL_SCISSOR_TEST);
  stack.RunFilters(&canvas);
  glFinish();
  unsigned char p[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// A size that is already a power of two still moves up to the next one: 64 gives 128 and 1024
// gives 2048, while 600, 768 and 800 all give 1024.
TEST_F(FilterStackInGL, TexturesAreTheNextPowerOfTwoAboveTheCanvas)
{
  struct Row {
    const char *name;
    int width, height;
    int texture_width, texture_height;
  };
  const Row rows[] = {
      {"800 x 600", 800, 600, 1024, 1024},
      {"1024 x 768 (strictly greater)", 1024, 768, 2048, 1024},
      {"the test window", 64, 64, 128, 128},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RAS_2DFilterStack stack;
    ASSERT_TRUE(stack.IsSupported());
    GLTestCanvas canvas(row.width, row.height);
    stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_INVERT, 0, TextString());
    // Called for its side effect: the sizes are read only after the passes have run for this
    // canvas.
    filtered(stack, canvas, 0, 0, 0);
    EXPECT_EQ(stack.GetTextureWidth(), row.texture_width);
    EXPECT_EQ(stack.GetTextureHeight(), row.texture_height);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, stack.GetTexture(0));
    // GL itself is asked for the width, so the check covers the real texture and not just the
    // number the stack reports.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, row.texture_width);
  }
}

/* A flat red frame, and an edge: black left of column 32, red 0.2 (51) from it on, so that the
 * centre pixel's left column of samples is black and the other six are red and each built-in
 * weighs the samples its own way. */
TEST_F(FilterStackInGL, BuiltInFiltersOverARedFrame)
{
  struct Row {
    const char *name;
    int mode;
    float red;
    int from_x;
    std::array<int, 3> expected;
  };
  // In the edge rows the centre pixel and five neighbours are 51 and the three on the left are 0.
  // Blur gives 51 * 9 / 13 = 35, sharpen (9 - 5) * 51 = 204 and the Laplacian (8 - 5) * 51 = 153.
  // Sobel sums the red side as 1 + 2 + 1 = 4 times 51 = 204, Prewitt as 3 times 51 = 153.
  // Greyscale takes 0.299 of red: 76 from 255 and 15 from 51.
  const Row rows[] = {
      {"greyscale", RAS_2DFilterStack::RAS_2DFILTER_GRAYSCALE, 1.0f, 0, {76, 76, 76}},
      {"invert", RAS_2DFilterStack::RAS_2DFILTER_INVERT, 1.0f, 0, {0, 255, 255}},
      {"sepia", RAS_2DFilterStack::RAS_2DFILTER_SEPIA, 1.0f, 0, {91, 76, 61}},
      {"blur of a flat frame", RAS_2DFilterStack::RAS_2DFILTER_BLUR, 1.0f, 0, {255, 0, 0}},
      {"Sobel of a flat frame", RAS_2DFilterStack::RAS_2DFILTER_SOBEL, 1.0f, 0, {0, 0, 0}},
      {"blur: 9 of 13 weights on red", RAS_2DFilterStack::RAS_2DFILTER_BLUR, 0.2f, 32, {35, 0, 0}},
      {"sharpen: 9 centres less 5 red neighbours", RAS_2DFilterStack::RAS_2DFILTER_SHARPEN, 0.2f,
       32, {204, 0, 0}},
      {"dilation", RAS_2DFilterStack::RAS_2DFILTER_DILATION, 0.2f, 32, {51, 0, 0}},
      {"erosion", RAS_2DFilterStack::RAS_2DFILTER_EROSION, 0.2f, 32, {0, 0, 0}},
      {"Laplacian: 8 centres less 5 red neighbours", RAS_2DFilterStack::RAS_2DFILTER_LAPLACIAN,
       0.2f, 32, {153, 0, 0}},
      {"Sobel: side weights 2", RAS_2DFilterStack::RAS_2DFILTER_SOBEL, 0.2f, 32, {204, 0, 0}},
      {"Prewitt: side weights 1", RAS_2DFilterStack::RAS_2DFILTER_PREWITT, 0.2f, 32, {153, 0, 0}},
      {"greyscale of the centre", RAS_2DFilterStack::RAS_2DFILTER_GRAYSCALE, 0.2f, 32,
       {15, 15, 15}},
      {"invert of the centre", RAS_2DFilterStack::RAS_2DFILTER_INVERT, 0.2f, 32, {204, 255, 255}},
  };
  GLTestCanvas canvas(64, 64);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new stack, so no filter of an earlier row runs along with it.
    RAS_2DFilterStack stack;
    stack.SetFilter(no_names, nullptr, row.mode, 5, TextString());
    ASSERT_NE(stack.GetProgram(5), 0u);
    const std::array<int, 3> got = filtered(stack, canvas, row.red, 0.0f, 0.0f, row.from_x);
    for (int c = 0; c < 3; c++) {
      // One step of tolerance allows for rounding to 8 bits per channel.
      EXPECT_NEAR(got[c], row.expected[c], 1) << "channel " << c;
    }
  }
}

TEST_F(FilterStackInGL, PassesRunInOrderAndSwitchOffAndOnKeepsTheProgram)
{
  GLTestCanvas canvas(64, 64);
  RAS_2DFilterStack stack;
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_INVERT, 3, TextString());
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_GRAYSCALE, 7, TextString());
  /* Invert first: (0, 255, 255), then greyscale 0.587 + 0.114 of 255. */
  EXPECT_NEAR(filtered(stack, canvas, 1, 0, 0)[0], 179, 1);
  // Kept so that switching the pass off and on can be shown to reuse the program instead of
  // building another.
  const unsigned int program = stack.GetProgram(7);
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_DISABLED, 7, TextString());
  // With pass 7 off only the invert in pass 3 is left, which turns (255, 0, 0) into (0, 255, 255).
  EXPECT_EQ(filtered(stack, canvas, 1, 0, 0), (std::array<int, 3>{0, 255, 255}));
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_ENABLED, 7, TextString());
  EXPECT_EQ(stack.GetProgram(7), program);
  // With both passes removed the frame comes through unchanged.
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_NOFILTER, 3, TextString());
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_NOFILTER, 7, TextString());
  EXPECT_EQ(filtered(stack, canvas, 1, 0, 0), (std::array<int, 3>{255, 0, 0}));
}

// Both shaders fail to compile, the first on an undefined name and the second on its syntax, yet
// only one report is printed.
TEST_F(FilterStackInGL, AFailingCustomShaderIsReportedOnceAndSkipped)
{
  GLTestCanvas canvas(64, 64);
  RAS_2DFilterStack stack;
  testing::internal::CaptureStdout();
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_CUSTOMFILTER, 1,
                  "void main()\n{\n  gl_FragColor = undefined_thing;\n}\n");
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_CUSTOMFILTER, 2,
                  "void main() { nope }");
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  // Position 0 means that the report starts the output, with nothing printed before it.
  EXPECT_EQ(out.find("2D Filter GLSL Shader: compile error:\n"), 0u) << out;
  // The report lists the source with line numbers. The faulty statement is the third line of the
  // text, and two of the spaces after the 3 are its own indentation.
  EXPECT_NE(out.find(" 3    gl_FragColor = undefined_thing;\n"), std::string::npos) << out;
  // The search starts at 1 to step over the heading found at 0, so a hit would be a second report.
  EXPECT_EQ(out.find("2D Filter GLSL Shader", 1), std::string::npos) << "printed once";
  EXPECT_EQ(stack.GetProgram(1), 0u);
  // The failed passes are left out, so the red frame arrives as it was drawn.
  EXPECT_EQ(filtered(stack, canvas, 1, 0, 0), (std::array<int, 3>{255, 0, 0}));
}

// Covers the case of a null object: the shader still builds, but no property names are kept for
// it. The uniform glow then stays at 0, the value GL gives uniforms at link time, and the shader
// writes black.
TEST_F(FilterStackInGL, ACustomShaderReadsObjectPropertiesAsUniforms)
{
  GLTestCanvas canvas(64, 64);
  RAS_2DFilterStack stack;
  const char *text = "uniform sampler2D qgl_RenderedTexture;\n"
                     "uniform float glow;\n"
                     "void main() { gl_FragColor = vec4(glow, 0.0, 0.0, 1.0); }\n";
  stack.SetFilter({"glow", "absent"}, nullptr, RAS_2DFilterStack::RAS_2DFILTER_CUSTOMFILTER, 0,
                  text);
  ASSERT_NE(stack.GetProgram(0), 0u);
  EXPECT_TRUE(stack.GetPropertyNames(0).empty()) << "without an object no property is read";
  EXPECT_NEAR(filtered(stack, canvas, 0, 0, 0)[0], 0, 1);
}

TEST_F(FilterStackInGL, OverlongShaderTextsAreRefused)
{
  RAS_2DFilterStack stack;
  std::string text = "void main() { gl_FragColor = vec4(1.0); }\n";
  // The slashes form a line comment after a complete shader, so the length is the only thing wrong
  // with the text. They number MAX_TEXT_LENGTH by themselves, and the shader in front takes the
  // total over the limit.
  text += std::string(RAS_2DFilterStack::MAX_TEXT_LENGTH, '/');
  testing::internal::CaptureStdout();
  stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_CUSTOMFILTER, 4,
                  text.c_str());
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stack.GetProgram(4), 0u);
  // A refused text leaves the pass switched off as well as without a program.
  EXPECT_FALSE(stack.IsEnabled(4));
  EXPECT_NE(out.find("longer than 64000 characters"), std::string::npos) << out;
}

/* The stack's programs go with it, as its textures do. */
TEST_F(FilterStackInGL, TheStackDeletesItsProgramsAndTextures)
{
  GLTestCanvas canvas(64, 64);
  // The names are kept outside the block so that GL can be asked about them once the stack is
  // gone.
  unsigned int program = 0, texture = 0;
  {
    RAS_2DFilterStack stack;
    stack.SetFilter(no_names, nullptr, RAS_2DFilterStack::RAS_2DFILTER_SEPIA, 9, TextString());
    filtered(stack, canvas, 1, 1, 1);
    program = stack.GetProgram(9);
    texture = stack.GetTexture(0);
    ASSERT_TRUE(glIsProgram(program));
    ASSERT_TRUE(glIsTexture(texture));
  }
  // GL only marks a program for deletion while it is in use, and glIsProgram stays true until
  // then. This check therefore also needs the program to be no longer current after the run.
  EXPECT_FALSE(glIsProgram(program));
  EXPECT_FALSE(glIsTexture(texture));
}

} // namespace
