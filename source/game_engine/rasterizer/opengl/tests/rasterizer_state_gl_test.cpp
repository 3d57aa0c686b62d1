/* The OpenGL rasterizer's frame state read back from GL on the tests' X server: culling under
 * wireframe, fog, stereo eyes, polygon offset, and the texture-coordinate and attribute source
 * tables with what each source hands GL from a vertex. */
#include <GL/glew.h>

#include "RAS_OpenGLRasterizer.h"
#include "RAS_VAOpenGLRasterizer.h"
#include "gl_test_canvas.h"
#include "gpu_test_context.h"
#include "test_slots.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using RasterizerStateInGL = GPUContextTest;

TEST_F(RasterizerStateInGL, WireframeTurnsCullingOffUntilASolidFrameOrSetCullFace)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SOLID, 0.0);
  // The checks below mean something only if culling was on to begin with, hence an assertion that
  // ends the test.
  ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
  rasty.SetDrawingMode(RAS_IRasterizer::DRAW_WIREFRAME);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  rasty.SetDrawingMode(RAS_IRasterizer::DRAW_TEXTURED);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "a later mode alone does not bring culling back";
  rasty.SetCullFace(true);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  // Culling is switched off once more, so that BeginFrame has something to bring back.
  rasty.SetDrawingMode(RAS_IRasterizer::DRAW_WIREFRAME);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SHADED, 0.0);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  /* The vertex-array rasterizer only stores the mode. */
  RAS_VAOpenGLRasterizer va(&canvas);
  // Both rasterizers act on the same context, where culling is still on from the BeginFrame above.
  // Finding it on shows that this call did not touch GL.
  va.SetDrawingMode(RAS_IRasterizer::DRAW_WIREFRAME);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RasterizerStateInGL, FogColourAloneEnablesFogAndSolidModesApplyIt)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  // The start distance is set first and outlives DisableFog; the end checked below still builds on
  // it.
  rasty.SetFogStart(2.0f);
  rasty.DisableFog();
  EXPECT_FALSE(rasty.IsFogEnabled());
  rasty.SetFogColour(0.5f, 0.25f, 1.0f);
  EXPECT_TRUE(rasty.IsFogEnabled());
  // The end is given relative to the start: GL receives 2 + 3 = 5.
  rasty.SetFogEnd(3.0f);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SOLID, 0.0);
  rasty.ApplyFog();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  float end = 0, colour[4] = {};
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_COLOR, colour);
  EXPECT_FLOAT_EQ(end, 5.0f);
  EXPECT_FLOAT_EQ(colour[1], 0.25f);
  // The colour is set with three components, and the fourth reaches GL as 0.
  EXPECT_FLOAT_EQ(colour[3], 0.0f);
  // Fog was not disabled in between. It is the wireframe mode of the frame that makes ApplyFog
  // turn GL_FOG off.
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
    // A new canvas for each row starts with an empty list of clears, so whatever is recorded comes
    // from this row's two SetEye calls.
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
    // Selecting an eye can leave a draw buffer, a stipple or a colour mask behind in the context,
    // depending on the mode. All three are put back so that the next row and later tests start
    // from the defaults.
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
  // The left eye leaves out red and writes green; the right eye below writes red and leaves out
  // blue.
  EXPECT_EQ(mask[0], GL_FALSE);
  EXPECT_EQ(mask[1], GL_TRUE);
  rasty.SetEye(RAS_IRasterizer::EYE_RIGHT);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_TRUE);
  EXPECT_EQ(mask[2], GL_FALSE);
  // The right eye's mask would otherwise stay in force and limit what later tests draw and clear.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

TEST_F(RasterizerStateInGL, PolygonOffsetActsOnLinesInSolidModeAndOnFacesAbove)
{
  GLTestCanvas canvas(64, 64);
  RAS_OpenGLRasterizer rasty(&canvas);
  rasty.BeginFrame(RAS_IRasterizer::DRAW_SOLID, 0.0);
  // The mode given to BeginFrame picks the target: lines for the solid frame here, filled faces
  // for the textured one below.
  rasty.SetPolygonOffset(1.0f, 2.0f);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  // Two zeros switch the offset off. This happens while the frame is still solid, so it is the
  // line offset that goes.
  rasty.SetPolygonOffset(0.0f, 0.0f);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  rasty.BeginFrame(RAS_IRasterizer::DRAW_TEXTURED, 0.0);
  // One non-zero argument is enough to enable the offset.
  rasty.SetPolygonOffset(1.0f, 0.0f);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  rasty.SetPolygonOffset(0.0f, 0.0f);
}

TEST_F(RasterizerStateInGL, SourceTablesKeepTheirBounds)
{
  RAS_OpenGLRasterizer rasty(nullptr);
  // Counts above the table size are cut to it: 12 texture coordinates become 8 and 20 attributes
  // become 16.
  rasty.SetTexCoordCount(12);
  EXPECT_EQ(rasty.GetTexCoordCount(), 8);
  rasty.SetAttribCount(20);
  EXPECT_EQ(rasty.GetAttribCount(), 16);
  // Valid units are 0 to 7, so the write to 9 must be dropped, while the one to 7 reaches the last
  // entry.
  rasty.SetTexCoordSource(RAS_IRasterizer::TEXCO_UV2, 9);
  rasty.SetTexCoordSource(RAS_IRasterizer::TEXCO_NORM, 7);
  EXPECT_EQ(rasty.GetTexCoordSource(7), int(RAS_IRasterizer::TEXCO_NORM));
  // Looks for the dropped source in the other entries, in case the write to unit 9 landed on one
  // of them.
  for (int unit = 0; unit < 7; unit++) {
    EXPECT_NE(rasty.GetTexCoordSource(unit), int(RAS_IRasterizer::TEXCO_UV2));
  }
}

/* What a source hands one texture unit or attribute: components, where they start in the vertex
 * record and, drawn in immediate mode, the current value GL then holds; no components leaves
 * the unit as it was. */
struct SourceFeed {
  int size;
  // In bytes from the start of the vertex.
  int offset;
  float value[4];
  // Compared for attributes only, and only in the vertex array runs.
  GLenum type;
};

TEST_F(RasterizerStateInGL, EachSourceFeedsItsUnitFromTheVertex)
{
  const int unit = 1, index = 1;
  // The same numbers as in none.value, so a unit that was handed nothing still compares equal
  // after the draw.
  const float untouched[4] = {9, 9, 9, 9};
  const SourceFeed none = {0, 0, {9, 9, 9, 9}, GL_FLOAT};
  // The offsets follow the vertex record: position 12 bytes, first uv 8 from 12, second uv 8 from
  // 20, colour 4 from 28, tangent 16 from 32, normal from 48. A change to that layout has to be
  // followed here. Where a source gives fewer than four components, GL fills in 0 for z and 1 for
  // w.
  const SourceFeed position = {3, 0, {0.125f, 0.25f, -0.5f, 1}, GL_FLOAT};
  const SourceFeed uv1 = {2, 12, {0.5f, 0.75f, 0, 1}, GL_FLOAT};
  const SourceFeed uv2 = {2, 20, {0.375f, 0.625f, 0, 1}, GL_FLOAT};
  const SourceFeed normal = {3, 48, {0, 0.6f, 0.8f, 1}, GL_FLOAT};
  const SourceFeed tangent = {4, 32, {1, 2, 3, 4}, GL_FLOAT};
  // The bytes arrive as 10 to 40 and not scaled to the range 0 to 1, so the attribute is passed
  // without normalisation.
  const SourceFeed colour = {4, 28, {10, 20, 30, 40}, GL_UNSIGNED_BYTE};
  struct Row {
    const char *name;
    int source;
    int second_uv_unit; /* -1: the vertex has no second uv set */
    SourceFeed texture, attribute;
  };
  // In the last two rows the vertex names a unit for its second uv set. When that is the unit
  // being fed, 1, the first-uv source gives the second set; with 3 it does not. Attributes take
  // the first set either way.
  const Row rows[] = {
      {"object coordinates", RAS_IRasterizer::TEXCO_ORCO, -1, position, position},
      {"global coordinates", RAS_IRasterizer::TEXCO_GLOB, -1, position, position},
      {"first uv", RAS_IRasterizer::TEXCO_UV1, -1, uv1, uv1},
      {"second uv", RAS_IRasterizer::TEXCO_UV2, -1, uv2, uv2},
      {"normal", RAS_IRasterizer::TEXCO_NORM, -1, normal, normal},
      {"tangent", RAS_IRasterizer::TEXCO_TANGENT, -1, tangent, tangent},
      {"vertex colour, to attributes only", RAS_IRasterizer::TEXCO_VCOL, -1, none, colour},
      {"generated coordinates", RAS_IRasterizer::TEXCO_GEN, -1, none, none},
      {"disabled", RAS_IRasterizer::TEXCO_DISABLE, -1, none, none},
      {"the vertex's second uv set for its own texture unit", RAS_IRasterizer::TEXCO_UV1, unit,
       uv2, uv1},
      {"the vertex's second uv set for another texture unit", RAS_IRasterizer::TEXCO_UV1, 3, uv1,
       uv1},
  };
  for (const bool arrays : {false, true}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(row.name);
      SCOPED_TRACE(arrays ? "vertex arrays" : "immediate mode");
      std::unique_ptr<RAS_OpenGLRasterizer> rasty(arrays ? new RAS_VAOpenGLRasterizer(nullptr) :
                                                           new RAS_OpenGLRasterizer(nullptr));
      // The tables are used up to their count, so unit 1 needs a count of 2.
      rasty->SetTexCoordCount(unit + 1);
      rasty->SetTexCoordSource(row.source, unit);
      rasty->SetAttribCount(index + 1);
      rasty->SetAttribSource(row.source, index);
      PassMaterial material;
      RAS_MaterialBucket bucket(&material);
      RAS_MeshSlot *base = bucket.NewMeshSlot(3);
      RAS_MeshVertex vertex(MT_Point3(0.125, 0.25, -0.5), MT_Vector2{0.5, 0.75},
                            MT_Vector2{0.375, 0.625}, MT_Vector4(1, 2, 3, 4),
                            rgba_bytes(10, 20, 30, 40), MT_Vector3(0, 0.6, 0.8), false, 0);
      if (row.second_uv_unit >= 0) {
        vertex.SetFlag(RAS_MeshVertex::SECOND_UV);
        vertex.SetUnit(uint32_t(row.second_uv_unit));
      }
      // All three corners are the same vertex. Immediate mode leaves the value of the last one
      // current, and so it does not matter which corner was sent last.
      for (int corner = 0; corner < 3; corner++) {
        base->AddIndex(base->AddVertex(vertex));
      }
      double matrix[16];
      RAS_MeshSlot *slot = queue_copy(bucket, base, matrix, 0, 0, 0, nullptr);

      while (glGetError() != GL_NO_ERROR) {
        /* An earlier test's error is not this row's. */
      }
      // Marks the unit and the attribute before the draw, with nines as current values and null as
      // array pointers. A source that hands over nothing leaves these marks, and the pointers of
      // an earlier row cannot be taken for this row's.
      glMultiTexCoord4fvARB(GLenum(GL_TEXTURE0_ARB + unit), untouched);
      glVertexAttrib4fvARB(index, untouched);
      glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
      glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
      glClientActiveTextureARB(GL_TEXTURE0_ARB);
      glVertexAttribPointerARB(index, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
      rasty->DrawPrimitivesMulti(*slot);

      if (arrays) {
        void *record = nullptr;
        // The position is at offset 0, so the vertex array pointer is the start of the record, and
        // the other pointers are measured from it.
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &record);
        const auto expect_array = [record](const char *what, const SourceFeed &feed,
                                           void *pointer, GLint size) {
          SCOPED_TRACE(what);
          if (feed.size == 0) {
            // Still the null set before the draw.
            EXPECT_EQ(pointer, nullptr);
            return;
          }
          EXPECT_EQ(static_cast<char *>(pointer) - static_cast<char *>(record), feed.offset);
          EXPECT_EQ(size, feed.size);
        };
        void *pointer = nullptr;
        GLint size = 0, type = 0;
        // Texture coordinate array state is kept per client unit, so the unit has to be selected
        // before the query and unit 0 restored after it.
        glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        expect_array("texture unit", row.texture, pointer, size);
        glGetVertexAttribPointervARB(index, GL_VERTEX_ATTRIB_ARRAY_POINTER_ARB, &pointer);
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB, &size);
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_TYPE_ARB, &type);
        expect_array("attribute", row.attribute, pointer, size);
        // Without a feed the type is only the one set before the draw and says nothing.
        if (row.attribute.size != 0) {
          EXPECT_EQ(GLenum(type), row.attribute.type);
        }
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "arrays are off after the draw";
      }
      else {
        float texture[4] = {}, attribute[4] = {};
        // Current texture coordinates are read from the active unit, which is a different selector
        // from the client unit used for arrays.
        glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texture);
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glGetVertexAttribfvARB(index, GL_CURRENT_VERTEX_ATTRIB_ARB, attribute);
        for (int i = 0; i < 4; i++) {
          EXPECT_FLOAT_EQ(texture[i], row.texture.value[i]) << "texture unit, component " << i;
          EXPECT_FLOAT_EQ(attribute[i], row.attribute.value[i]) << "attribute, component " << i;
        }
      }
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      bucket.DeleteMeshSlot(slot);
    }
  }
}

TEST_F(RasterizerStateInGL, MotionBlurStates)
{
  RAS_OpenGLRasterizer rasty(nullptr);
  EXPECT_EQ(rasty.GetMotionBlurState(), 0);
  // The value -1 goes with state 0, both at the start and again after DisableMotionBlur.
  EXPECT_FLOAT_EQ(rasty.GetMotionBlurValue(), -1.0f);
  rasty.EnableMotionBlur(0.6f);
  // Enabling from state 0 goes to 1. Enabling again from state 2 below changes only the value.
  EXPECT_EQ(rasty.GetMotionBlurState(), 1);
  rasty.SetMotionBlurState(2);
  rasty.EnableMotionBlur(0.3f);
  EXPECT_EQ(rasty.GetMotionBlurState(), 2) << "a running blur keeps its state";
  EXPECT_FLOAT_EQ(rasty.GetMotionBlurValue(), 0.3f);
  // The 7 is not stored, and the state stays at 2.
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
  // The focal length was never set, so this call derives it from the eye separation: 30 * 0.1 =
  // 3.0. Mode, separation and eye have to be set before it.
  const MT_Mat4 m = rasty.GetFrustumMatrix(-1, 1, -1, 1, 1, 10, 0.0f, true);
  EXPECT_FLOAT_EQ(rasty.GetFocalLength(), 3.0f);
  /* left and right shifted by 0.1 * 0.5 * 1 / 3: (r + l) / (r - l) in row 1, column 3. */
  EXPECT_NEAR(m[0][2], (2.0 * 0.1 * 0.5 / 3.0) / 2.0, 1e-6);
  // Undoes the channel mask that the anaglyph eye left in the context.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace
