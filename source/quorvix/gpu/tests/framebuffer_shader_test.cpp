/*
 * Checks framebuffer status messages, off-screen drawing, attachment and detachment, and then
 * shader building, uniforms and error reports. Failures are reported on stderr, so the tests
 * capture that stream around the call and compare the text. Whether a failed shader also lists its
 * source depends on the debug flag in QKE_globals, which the shader fixture saves and restores.
 * One test replaces the GLEW pointer for the status check to make an attachment fail on demand.
 */
#include "GPU_extensions.h"

#include <GL/glew.h>

#include <string>

#include "QKE_global.h"
#include "gpu_intern.h"
#include "gpu_test_context.h"

TEST(GPUFramebufferStatus, UnknownStatusReported)
{
  testing::internal::CaptureStderr();
  // The code is printed in decimal: 0x8CD8 is 36056 and has no message of its own, while the
  // missing attachment status one below it, 36055, has.
  gpu_framebuffer_status_print(0x8CD8);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GPUFrameBuffer: framebuffer incomplete error 36056\nUnknown.\n");
  testing::internal::CaptureStderr();
  gpu_framebuffer_status_print(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GPUFrameBuffer: framebuffer incomplete error 36055\nMissing attachment.\n");
}

using GPUFramebufferTest = GPUContextTest;

TEST_F(GPUFramebufferTest, OffscreenDrawsAndReadsBack)
{
  GPUOffScreen *ofs = GPU_offscreen_new(8, 8);
  ASSERT_NE(ofs, nullptr);
  EXPECT_EQ(ofs->framebuffer->color_texture, ofs->color);
  EXPECT_EQ(ofs->framebuffer->depth_texture, ofs->depth);
  // The link runs both ways: the framebuffer points to its textures and the colour texture points
  // back to the framebuffer.
  EXPECT_EQ(ofs->color->framebuffer, ofs->framebuffer);
  GPU_offscreen_bind(ofs);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {0, 0, 0, 0};
  // Has to happen before the unbind, since glReadPixels reads from the framebuffer bound at the
  // time.
  glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  GPU_offscreen_unbind(ofs);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  EXPECT_EQ(bound, 0);
  GPU_offscreen_free(ofs);
}

/* Refuses the second status check of an off-screen buffer: the colour attachment. */
static int status_calls = 0;
static PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC real_status = nullptr;
// Calls the real check first, then replaces only the second answer, so the first attachment
// succeeds and later checks would be truthful again.
static GLenum GLAPIENTRY refuse_second_status(GLenum target)
{
  GLenum status = real_status(target);
  return ++status_calls == 2 ? GLenum(GL_FRAMEBUFFER_UNSUPPORTED_EXT) : status;
}

TEST_F(GPUFramebufferTest, RefusedColourAttachmentFreesEverything)
{
  real_status = glCheckFramebufferStatusEXT;
  // The counter is static and keeps its value between runs, so it starts from 0 here for the
  // second check to be the refused one.
  status_calls = 0;
  glCheckFramebufferStatusEXT = refuse_second_status;
  testing::internal::CaptureStderr();
  GPUOffScreen *ofs = GPU_offscreen_new(8, 8);
  std::string err = testing::internal::GetCapturedStderr();
  // The pointer is global to the process and goes back before any check is made.
  glCheckFramebufferStatusEXT = real_status;
  EXPECT_EQ(ofs, nullptr);
  // Exactly two checks mean that creation stopped at the refused attachment.
  EXPECT_EQ(status_calls, 2);
  EXPECT_EQ(err, "GPUFrameBuffer: framebuffer incomplete error 36061\n"
                 "Unsupported framebuffer format.\n");
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  EXPECT_EQ(bound, 0);
  /* The test main reports the framebuffer or depth texture record if it leaked. */
}

TEST_F(GPUFramebufferTest, DetachClearsBothSides)
{
  GPUFrameBuffer *fb = GPU_framebuffer_new();
  ASSERT_NE(fb, nullptr);
  GPUTexture *tex = GPU_texture_new_2d(4, 4, nullptr);
  // Attaching takes no reference of its own, so the single release below is already the last one
  // and must clear the framebuffer's pointer to the texture.
  ASSERT_EQ(GPU_framebuffer_attach(fb, tex), 1);
  GPU_texture_release(tex); /* detaches on the last reference */
  EXPECT_EQ(fb->color_texture, nullptr);
  GPU_framebuffer_restore();
  GPU_framebuffer_free(fb);
}

// Lets a test set or clear the debug flag freely: TearDown also runs after a failed ASSERT, so the
// saved flags come back in either case.
class GPUShaderTest : public GPUContextTest
{
protected:
  void SetUp() override
  {
    GPUContextTest::SetUp();
    saved_flags_ = QKE_globals.flags;
  }
  void TearDown() override { QKE_globals.flags = saved_flags_; }
  int saved_flags_ = 0;
};

TEST_F(GPUShaderTest, FragmentErrorListsFragmentSourceOnly)
{
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  const char *lib = "float lib_value() { return 1.0; }\n";
  const char *frag = "void main()\n{\n  gl_FragColor = undefined_thing;\n}";
  testing::internal::CaptureStderr();
  GPUShader *shader = GPU_shader_build(nullptr, frag, lib);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shader, nullptr);
  // Numbering starts at the fragment source although the library text is compiled with it. A
  // number is printed for each line that ends in a newline, so the closing brace, which has none,
  // appears bare.
  const std::string listing = "GPUShader: compile error:\n"
                              " 1  void main()\n"
                              " 2  {\n"
                              " 3    gl_FragColor = undefined_thing;\n"
                              "}";
  // Only the start is compared, because the driver's own log follows and its wording varies.
  EXPECT_EQ(err.compare(0, listing.size(), listing), 0) << err;
  EXPECT_EQ(err.find("lib_value"), std::string::npos);
}

TEST_F(GPUShaderTest, ErrorWithoutDebugHasNoListing)
{
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
  testing::internal::CaptureStderr();
  GPUShader *shader = GPU_shader_build(nullptr, "void main() { nope; }", nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shader, nullptr);
  // With position 0, rfind can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(err.rfind("GPUShader: compile error:\n", 0), 0u);
  EXPECT_EQ(err.find(" 1  "), std::string::npos);
}

TEST_F(GPUShaderTest, VertexOnlyProgramLinks)
{
  GPUShader *shader =
      GPU_shader_build("uniform vec4 offset;\nvoid main() { gl_Position = gl_Vertex + offset; }\n",
                       nullptr, nullptr);
  ASSERT_NE(shader, nullptr);
  EXPECT_NE(shader->vertex, 0u);
  EXPECT_EQ(shader->fragment, 0u);
  // Uniform calls act on the program in use, so the shader is bound before any value is set.
  GPU_shader_bind(shader);
  int loc = GPU_shader_uniform_location(shader, "offset");
  EXPECT_GE(loc, 0);
  const float v[4] = {1, 2, 3, 4};
  GPU_shader_uniform_vector(shader, loc, 4, 1, v);
  float back[4] = {0, 0, 0, 0};
  glGetUniformfvARB(shader->program, loc, back);
  EXPECT_EQ(back[2], 3.0f);
  /* Location -1 and an unknown length change nothing. */
  const float w[4] = {9, 9, 9, 9};
  GPU_shader_uniform_vector(shader, -1, 4, 1, w);
  GPU_shader_uniform_vector(shader, loc, 5, 1, w);
  glGetUniformfvARB(shader->program, loc, back);
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GPU_shader_unbind(shader);
  GPU_shader_free(shader);
}

TEST_F(GPUShaderTest, VertexLinkFailureListsVertexSource)
{
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStderr();
  // A vertex source without main compiles but cannot link, which reaches the linking error; with
  // no fragment source given, the vertex source is the one listed.
  GPUShader *shader = GPU_shader_build("void helper() {}\n", nullptr, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shader, nullptr);
  EXPECT_EQ(err.rfind("GPUShader: linking error:\n 1  void helper() {}\n", 0), 0u) << err;
}

TEST_F(GPUShaderTest, TextureUniformOnBoundUnit)
{
  GPUShader *shader = GPU_shader_build(
      nullptr,
      "uniform sampler2D image;\nvoid main() { gl_FragColor = texture2D(image, vec2(0.5)); }\n",
      nullptr);
  ASSERT_NE(shader, nullptr);
  GPUTexture *tex = GPU_texture_new_2d(2, 2, nullptr);
  GPU_shader_bind(shader);
  // The sampler uniform receives the unit stored in the texture, so the texture must be bound to
  // unit 1 before the uniform is set.
  GPU_texture_bind(tex, 1);
  int loc = GPU_shader_uniform_location(shader, "image");
  GPU_shader_uniform_texture(shader, loc, tex);
  GLint unit = -1;
  glGetUniformivARB(shader->program, loc, &unit);
  EXPECT_EQ(unit, 1);
  GPU_texture_unbind(tex);
  GPU_shader_unbind(shader);
  GPU_texture_release(tex);
  GPU_shader_free(shader);
}
