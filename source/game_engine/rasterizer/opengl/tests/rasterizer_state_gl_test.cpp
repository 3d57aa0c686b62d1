/* The OpenGL rasterizer's frame state read back from GL on the tests' X server: culling under
 * wireframe, fog, stereo eyes, polygon offset and the texture-coordinate source tables. */
#include <GL/glew.h>

#include "RAS_OpenGLRasterizer.h"
#include "RAS_VAOpenGLRasterizer.h"
#include "gl_test_canvas.h"
#include "gpu_test_context.h"

#include <gtest/gtest.h>

namespace
{

using RasterizerStateInGL = GPUContextTest;

TEST_F(RasterizerStateInGL, WireframeTurnsCullingOffUntilASolidFrameOrSetCullFace)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SOLID, 0.0);
  ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
  rasty.SetDrawingMode(RAS_IRasterizer::DRAW_WIREFRAME);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  rasty.SetDrawingMode(RAS_IRasterizer::DRAW_TEXTURED);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "a later mode alone does not bring culling back";
  rasty.SetCullFace(true);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  rasty.SetDrawingMode(RAS_IRasterizer::DRAW_WIREFRAME);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SHADED, 0.0);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  /* The vertex-array rasterizer only stores the mode. */
  RAS_VAOpenGLRasterizer va(&canvas);
  va.SetDrawingMode(RAS_IRasterizer::DRAW_WIREFRAME);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RasterizerStateInGL, FogColourAloneEnablesFogAndSolidModesApplyIt)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.SetFogStart(2.0f);
  rasty.DisableFog();
  EXPECT_FALSE(rasty.IsFogEnabled());
  rasty.SetFogColour(0.5f, 0.25f, 1.0f);
  EXPECT_TRUE(rasty.IsFogEnabled());
  rasty.SetFogEnd(3.0f);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SOLID, 0.0);
  rasty.ApplyFog();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  float end = 0, colour[4] = {};
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_COLOR, colour);
  EXPECT_FLOAT_EQ(end, 5.0f);
  EXPECT_FLOAT_EQ(colour[1], 0.25f);
  EXPECT_FLOAT_EQ(colour[3], 0.0f);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_WIREFRAME, 0.0);
  rasty.ApplyFog();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(RasterizerStateInGL, OnlySomeStereoModesClearDepthForTheRightEye)
{
  struct Row {
    const char *name;
    int mode;
    bool clears;
  };
  const Row rows[] = {
      {"anaglyph", RAS_IRasterizer::STEREO_ANAGLYPH, true},
      {"quad-buffered", RAS_IRasterizer::STEREO_QUADBUFFERED, false},
      {"interlaced rows", RAS_IRasterizer::STEREO_INTERLACED, true},
      {"interlaced columns", RAS_IRasterizer::STEREO_VINTERLACE, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    GLTestCanvas canvas(64, 64);
    RAS_OpenGLRasterizer rasty(&canvas);
    rasty.SetStereoMode(row.mode);
    rasty.SetEye(RAS_IRasterizer::EYE_LEFT);
    EXPECT_TRUE(canvas.clears.empty());
    rasty.SetEye(RAS_IRasterizer::EYE_RIGHT);
    EXPECT_EQ(!canvas.clears.empty(), row.clears);
    if (row.clears) {
      EXPECT_EQ(canvas.clears.back(), int(RAS_ICanvas::DEPTH_BUFFER));
    }
    glDrawBuffer(GL_BACK);
    glDisable(GL_POLYGON_STIPPLE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
}

TEST_F(RasterizerStateInGL, AnaglyphEyesWriteTheirOwnChannels)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.SetStereoMode(RAS_IRasterizer::STEREO_ANAGLYPH);
  GLboolean mask[4];
  rasty.SetEye(RAS_IRasterizer::EYE_LEFT);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_FALSE);
  EXPECT_EQ(mask[1], GL_TRUE);
  rasty.SetEye(RAS_IRasterizer::EYE_RIGHT);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_TRUE);
  EXPECT_EQ(mask[2], GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

TEST_F(RasterizerStateInGL, PolygonOffsetActsOnLinesInSolidModeAndOnFacesAbove)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SOLID, 0.0);
  rasty.SetPolygonOffset(1.0f, 2.0f);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  rasty.SetPolygonOffset(0.0f, 0.0f);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  rasty.BeginFrame(RAS_IRasterizer::DRAW_TEXTURED, 0.0);
  rasty.SetPolygonOffset(1.0f, 0.0f);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  rasty.SetPolygonOffset(0.0f, 0.0f);
}

TEST_F(RasterizerStateInGL, SourceTablesKeepTheirBounds)
{
  RAS_OpenGLRasterizer rasty(nullptr);
  rasty.SetTexCoordCount(12);
  EXPECT_EQ(rasty.GetTexCoordCount(), 8);
  rasty.SetAttribCount(20);
  EXPECT_EQ(rasty.GetAttribCount(), 16);
  rasty.SetTexCoordSource(RAS_IRasterizer::TEXCO_UV2, 9);
  rasty.SetTexCoordSource(RAS_IRasterizer::TEXCO_NORM, 7);
  EXPECT_EQ(rasty.GetTexCoordSource(7), int(RAS_IRasterizer::TEXCO_NORM));
  for (int unit = 0; unit < 7; unit++) {
    EXPECT_NE(rasty.GetTexCoordSource(unit), int(RAS_IRasterizer::TEXCO_UV2));
  }
}

TEST_F(RasterizerStateInGL, MotionBlurStates)
{
  RAS_OpenGLRasterizer rasty(nullptr);
  EXPECT_EQ(rasty.GetMotionBlurState(), 0);
  EXPECT_FLOAT_EQ(rasty.GetMotionBlurValue(), -1.0f);
  rasty.EnableMotionBlur(0.6f);
  EXPECT_EQ(rasty.GetMotionBlurState(), 1);
  rasty.SetMotionBlurState(2);
  rasty.EnableMotionBlur(0.3f);
  EXPECT_EQ(rasty.GetMotionBlurState(), 2) << "a running blur keeps its state";
  EXPECT_FLOAT_EQ(rasty.GetMotionBlurValue(), 0.3f);
  rasty.SetMotionBlurState(7);
  EXPECT_EQ(rasty.GetMotionBlurState(), 2);
  rasty.DisableMotionBlur();
  EXPECT_EQ(rasty.GetMotionBlurState(), 0);
  EXPECT_FLOAT_EQ(rasty.GetMotionBlurValue(), -1.0f);
}

TEST_F(RasterizerStateInGL, StereoFrustumWithoutFocalLengthUsesThirtyEyeSeparations)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.SetStereoMode(RAS_IRasterizer::STEREO_ANAGLYPH);
  rasty.SetEyeSeparation(0.1f);
  rasty.SetEye(RAS_IRasterizer::EYE_LEFT);
  const MT_Mat4 m = rasty.GetFrustumMatrix(-1, 1, -1, 1, 1, 10, 0.0f, true);
  EXPECT_FLOAT_EQ(rasty.GetFocalLength(), 3.0f);
  /* left and right shifted by 0.1 * 0.5 * 1 / 3: (r + l) / (r - l) in row 1, column 3. */
  EXPECT_NEAR(m[0][2], (2.0 * 0.1 * 0.5 / 3.0) / 2.0, 1e-6);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace
