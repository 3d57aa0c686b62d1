/*
 * Turns the renderer's requests into fixed-function OpenGL calls and draws mesh slots in immediate
 * mode. A frame runs from BeginFrame through the eye, matrix and material settings to the drawing
 * calls, then EndFrame and SwapBuffers. The drawing mode decides depth testing, fog and how much
 * vertex data is sent, while the stereo mode and current eye shape the viewport, masks and
 * matrices, so the eye must be set before those are computed. Many setters only store values that
 * a later call sends to OpenGL. Derived meshes draw through callbacks that read a file-wide state.
 */
#include "RAS_OpenGLRasterizer.h"

#include <GL/glew.h>

#include "QKE_DerivedMesh.h"
#include "RAS_GLCapabilities.h"
#include "RAS_GPUServices.h"
#include "RAS_ICanvas.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_IRenderTools.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"
#include "RAS_PrimitiveArray.h"

#include <cstring>

/* Rows alternate for interlaced stereo: word i is all ones for odd i; the right eye starts one
 * word later, so it draws the other rows. Columns alternate through the bit patterns. */
static GLuint ras_row_stipple[33];
// The two patterns are complementary, 01010101 against 10101010 in each byte, so the eyes never
// share a column. All four bytes of a word are equal, which makes the byte order irrelevant.
static GLuint ras_left_column_stipple[32];
static GLuint ras_right_column_stipple[32];

static void ras_stipple_masks_init()
{
  for (int i = 0; i < 32; i++) {
    ras_row_stipple[i] = (i & 1) ? 0xFFFFFFFFu : 0u;
    ras_left_column_stipple[i] = 0x55555555u;
    ras_right_column_stipple[i] = 0xAAAAAAAAu;
  }
  // A stipple is 32 words, and the right eye reads words 1 to 32, so this extra word keeps its
  // read inside the array.
  ras_row_stipple[32] = 0;
}

static void ras_mat4_to_gl(const MT_Mat4 &mat, double out[16])
{
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      // MT_Mat4 is indexed row first, OpenGL stores columns: the x translation in mat[0][3] goes
      // to out[12].
      out[4 * c + r] = mat[r][c];
    }
  }
}

static MT_Mat4 ras_mat4_from_gl(const double in[16])
{
  MT_Mat4 mat;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      mat[r][c] = in[4 * c + r];
    }
  }
  return mat;
}

static MT_Mat4 ras_identity()
{
  return MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

RAS_OpenGLRasterizer::RAS_OpenGLRasterizer(RAS_ICanvas *canvas)
    : m_2DCanvas(canvas), m_viewmatrix(ras_identity()), m_viewinvmatrix(ras_identity())
{
  ras_stipple_masks_init();
  for (int i = 0; i < MAX_TEXCOORDS; i++) {
    m_texco[i] = TEXCO_DISABLE;
  }
  for (int i = 0; i < MAX_ATTRIBS; i++) {
    m_attrib[i] = TEXCO_DISABLE;
  }
}

void RAS_OpenGLRasterizer::SetDepthMask(int mode)
{
  glDepthMask(DepthWritesEnabled(mode) ? GL_TRUE : GL_FALSE);
}

bool RAS_OpenGLRasterizer::SetMaterial(const RAS_IPolyMaterial &material)
{
  // The caching info is handed to the material, which can compare it with what was last activated.
  // ForgetCachedMaterial has to be called when other code has changed the state in between.
  return material.Activate(this, m_materialCachingInfo);
}

void RAS_OpenGLRasterizer::ResetFaceState()
{
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  GPU_material_transparency_switch(0);
  glFrontFace(GL_CCW);
  // Must agree with the glFrontFace call above, because SetFrontFace skips a change that matches
  // this value.
  m_last_frontface = true;
  glShadeModel(GL_SMOOTH);
}

bool RAS_OpenGLRasterizer::Init()
{
  GPU_gl_state_reset_defaults();
  m_ambr = m_ambg = m_ambb = 0.0f;
  ResetFaceState();
  // glClear obeys the colour mask, so all channels are opened before the clear.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(m_backcolor[0], m_backcolor[1], m_backcolor[2], m_backcolor[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m_backcolor[0] = m_backcolor[1] = m_backcolor[2] = 0.4375f;
  m_backcolor[3] = 0.0f;
  return true;
}

void RAS_OpenGLRasterizer::Exit()
{
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(m_backcolor[0], m_backcolor[1], m_backcolor[2], m_backcolor[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_POLYGON_STIPPLE);
  glDisable(GL_LIGHTING);
  // The colour control setting exists only from OpenGL 1.2 or with the separate specular
  // extension; elsewhere the call would raise an error.
  if (RAS_GLCapabilities::HasSeparateSpecularColour() || RAS_GLCapabilities::HasOpenGL12()) {
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
  }
  EndFrame();
}

bool RAS_OpenGLRasterizer::BeginFrame(int drawingmode, double time)
{
  m_time = time;
  m_drawingmode = drawingmode;
  // Modes below DRAW_SOLID show edges only, so hidden and back-facing ones are let through.
  if (m_drawingmode >= DRAW_SOLID) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
  }
  else {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
  }
  ResetFaceState();
  if (m_2DCanvas != nullptr) {
    m_2DCanvas->BeginFrame();
  }
  return true;
}

void RAS_OpenGLRasterizer::ClearColourBuffer()
{
  if (m_2DCanvas != nullptr) {
    m_2DCanvas->SetClearColor(m_backcolor[0], m_backcolor[1], m_backcolor[2], m_backcolor[3]);
    m_2DCanvas->ClearBuffer(RAS_ICanvas::COLOR_BUFFER);
  }
}

void RAS_OpenGLRasterizer::ClearDepthBuffer()
{
  if (m_2DCanvas != nullptr) {
    m_2DCanvas->ClearBuffer(RAS_ICanvas::DEPTH_BUFFER);
  }
}

void RAS_OpenGLRasterizer::EndFrame()
{
  // Debug lines are drawn before the colour mask is opened, so in anaglyph stereo they keep the
  // colours of the current eye.
  DrawDebugLines();
  // Undoes the anaglyph mask of SetEye; otherwise the next clear would miss some channels.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (m_2DCanvas != nullptr) {
    m_2DCanvas->EndFrame();
  }
}

void RAS_OpenGLRasterizer::UpdateRenderArea()
{
  if (m_2DCanvas == nullptr) {
    return;
  }
  const int w = m_2DCanvas->GetWidth();
  const int h = m_2DCanvas->GetHeight();
  RAS_Rect area;
  switch (m_stereomode) {
    case STEREO_ABOVEBELOW:
      if (m_curreye == EYE_LEFT) {
        // The two halves leave a band of m_noOfScanlines rows between them. With h 600 and 20
        // scanlines, the left eye gets rows 310 to 600 and the right eye 0 to 290.
        area = RAS_Rect(0, h - (h - m_noOfScanlines) / 2, w, h);
      }
      else if (m_curreye == EYE_RIGHT) {
        area = RAS_Rect(0, 0, w, (h - m_noOfScanlines) / 2);
      }
      else {
        // With neither eye selected, the display area stays as it was.
        return;
      }
      break;
    case STEREO_SIDEBYSIDE:
      if (m_curreye == EYE_LEFT) {
        area = RAS_Rect(0, 0, w / 2, h);
      }
      else if (m_curreye == EYE_RIGHT) {
        area = RAS_Rect(w / 2, 0, w, h);
      }
      else {
        return;
      }
      break;
    default:
      area = RAS_Rect(0, 0, w, h);
      break;
  }
  m_2DCanvas->SetDisplayArea(area);
}

void RAS_OpenGLRasterizer::SetEye(int eye)
{
  // UpdateRenderArea, SetViewMatrix and GetFrustumMatrix read this eye, so it is set before them
  // for each eye.
  m_curreye = eye;
  switch (m_stereomode) {
    case STEREO_QUADBUFFERED:
      glDrawBuffer(m_curreye == EYE_LEFT ? GL_BACK_LEFT : GL_BACK_RIGHT);
      break;
    case STEREO_INTERLACED:
      glEnable(GL_POLYGON_STIPPLE);
      glPolygonStipple(reinterpret_cast<const GLubyte *>(
          m_curreye == EYE_LEFT ? &ras_row_stipple[0] : &ras_row_stipple[1]));
      if (m_curreye == EYE_RIGHT) {
        ClearDepthBuffer();
      }
      break;
    case STEREO_ANAGLYPH:
      if (m_curreye == EYE_LEFT) {
        // The left eye writes green and blue, the right eye red, and neither touches alpha.
        glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_FALSE);
      }
      else {
        glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Both eyes cover the same pixels and share one depth buffer, so the left eye's depth
        // would hide parts of the right eye's image.
        ClearDepthBuffer();
      }
      break;
    case STEREO_VINTERLACE:
      glEnable(GL_POLYGON_STIPPLE);
      glPolygonStipple(reinterpret_cast<const GLubyte *>(
          m_curreye == EYE_LEFT ? ras_left_column_stipple : ras_right_column_stipple));
      if (m_curreye == EYE_RIGHT) {
        ClearDepthBuffer();
      }
      break;
    default:
      break;
  }
}

void RAS_OpenGLRasterizer::SwapBuffers()
{
  if (m_2DCanvas != nullptr) {
    m_2DCanvas->SwapBuffers();
  }
}

void RAS_OpenGLRasterizer::SetProjectionMatrix(const MT_Mat4 &mat)
{
  double gl[16];
  ras_mat4_to_gl(mat, gl);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(gl);
  // The bottom right element is 0 in a perspective projection and 1 in an orthographic one, which
  // tells the two apart. The overload below reads the same element as mat[15].
  m_camortho = mat[3][3] != 0.0;
}

void RAS_OpenGLRasterizer::SetProjectionMatrix(const double *mat)
{
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(mat);
  m_camortho = mat[15] != 0.0;
}

void RAS_OpenGLRasterizer::SetViewMatrix(const MT_Mat4 &mat, const MT_Mat3 &camorient,
                                         const MT_Point3 &campos, bool perspective)
{
  m_viewmatrix = mat;
  // Only perspective views get an eye offset; an orthographic view uses the matrix as given.
  if (IsStereo() && perspective) {
    const MT_Vector3 viewDir = camorient * MT_Vector3(0.0, -1.0, 0.0);
    const MT_Vector3 viewupVec = camorient * MT_Vector3(0.0, 0.0, 1.0);
    // With an identity orientation this is (0, -1, 0) cross (0, 0, 1) = (-1, 0, 0). For a
    // separation of 0.1, the left eye's shift of -0.05 gives t = (0.05, 0, 0): the scene moves
    // right, as if the eye had moved left.
    const MT_Vector3 eyeline = viewDir.cross(viewupVec);
    const double half = double(m_eyeseparation) / 2.0;
    double shift = 0.0;
    if (m_curreye == EYE_LEFT) {
      shift = -half;
    }
    else if (m_curreye == EYE_RIGHT) {
      shift = half;
    }
    if (m_curreye == EYE_LEFT || m_curreye == EYE_RIGHT) {
      const MT_Vector3 t = eyeline * shift;
      const MT_Mat4 translation(1, 0, 0, t.x(), 0, 1, 0, t.y(), 0, 0, 1, t.z(), 0, 0, 0, 1);
      m_viewmatrix *= translation;
    }
  }
  // Inverted after the eye offset, so both matrices belong to the same eye. The stored camera
  // position below stays the unshifted one.
  m_viewinvmatrix = m_viewmatrix;
  m_viewinvmatrix.invert();
  double gl[16];
  ras_mat4_to_gl(m_viewmatrix, gl);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(gl);
  m_campos = campos;
}

MT_Mat4 RAS_OpenGLRasterizer::GetFrustumMatrix(float left, float right, float bottom, float top,
                                               float frustnear, float frustfar,
                                               float focallength, bool /*perspective*/)
{
  if (IsStereo()) {
    if (!m_setfocallength) {
      // A focal length of 0 falls back to 30 eye separations, but a length marked as set
      // explicitly is left alone.
      m_focallength = (focallength == 0.0f) ? m_eyeseparation * 30.0f : focallength;
    }
    // Scales half the separation from the focal distance down to the near plane, so that both
    // eyes' views meet at the focal distance. With separation 0.3, near 1 and the fallback length
    // 9, the shift is 0.15 * 1 / 9, about 0.0167.
    const float shift = m_eyeseparation * 0.5f * frustnear / m_focallength;
    if (m_curreye == EYE_LEFT) {
      left += shift;
      right += shift;
    }
    else if (m_curreye == EYE_RIGHT) {
      left -= shift;
      right -= shift;
    }
  }
  // OpenGL builds the matrix and it is read back. As a side effect it stays loaded as the current
  // projection, here and in GetOrthoMatrix.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(left, right, bottom, top, frustnear, frustfar);
  double gl[16];
  glGetDoublev(GL_PROJECTION_MATRIX, gl);
  return ras_mat4_from_gl(gl);
}

MT_Mat4 RAS_OpenGLRasterizer::GetOrthoMatrix(float left, float right, float bottom, float top,
                                             float frustnear, float frustfar)
{
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, right, bottom, top, frustnear, frustfar);
  double gl[16];
  glGetDoublev(GL_PROJECTION_MATRIX, gl);
  return ras_mat4_from_gl(gl);
}

void RAS_OpenGLRasterizer::SetFog(float start, float dist, float r, float g, float b)
{
  // The fog setters store values and switch the flag on; nothing reaches OpenGL until ApplyFog.
  m_fogstart = start;
  m_fogdist = dist;
  m_fogr = r;
  m_fogg = g;
  m_fogb = b;
  m_fogenabled = true;
}

void RAS_OpenGLRasterizer::SetFogColour(float r, float g, float b)
{
  m_fogr = r;
  m_fogg = g;
  m_fogb = b;
  m_fogenabled = true;
}

void RAS_OpenGLRasterizer::SetFogStart(float start)
{
  m_fogstart = start;
  m_fogenabled = true;
}

void RAS_OpenGLRasterizer::SetFogEnd(float dist)
{
  // This is the length of the fog range beyond its start, not an absolute end.
  m_fogdist = dist;
  m_fogenabled = true;
}

void RAS_OpenGLRasterizer::ApplyFog()
{
  if (m_drawingmode >= DRAW_SOLID && m_fogenabled) {
    const float params[4] = {m_fogr, m_fogg, m_fogb, 0.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Density has no effect on linear fog, which uses only start and end.
    glFogf(GL_FOG_DENSITY, 0.1f);
    glFogf(GL_FOG_START, m_fogstart);
    // A start of 10 and a distance of 40 put full fog at 50.
    glFogf(GL_FOG_END, m_fogstart + m_fogdist);
    glFogfv(GL_FOG_COLOR, params);
    glEnable(GL_FOG);
  }
  else {
    glDisable(GL_FOG);
  }
}

void RAS_OpenGLRasterizer::SetBackColour(float r, float g, float b, float a)
{
  m_backcolor[0] = r;
  m_backcolor[1] = g;
  m_backcolor[2] = b;
  m_backcolor[3] = a;
}

void RAS_OpenGLRasterizer::SetDrawingMode(int mode)
{
  m_drawingmode = mode;
  // Edges of back faces should show in wireframe. Other modes do not turn culling on again here;
  // BeginFrame does that.
  if (m_drawingmode == DRAW_WIREFRAME) {
    glDisable(GL_CULL_FACE);
  }
}

void RAS_OpenGLRasterizer::SetCullFace(bool enable)
{
  if (enable) {
    glEnable(GL_CULL_FACE);
  }
  else {
    glDisable(GL_CULL_FACE);
  }
}

void RAS_OpenGLRasterizer::SetLines(bool enable)
{
  glPolygonMode(GL_FRONT_AND_BACK, enable ? GL_LINE : GL_FILL);
}

void RAS_OpenGLRasterizer::SetSpecularity(float specX, float specY, float specZ, float specval)
{
  const GLfloat mat_specular[] = {specX, specY, specZ, specval};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, mat_specular);
}

void RAS_OpenGLRasterizer::SetShininess(float shiny)
{
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shiny);
}

void RAS_OpenGLRasterizer::SetDiffuse(float difX, float difY, float difZ, float diffuse)
{
  const GLfloat mat_diffuse[] = {difX, difY, difZ, diffuse};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mat_diffuse);
}

void RAS_OpenGLRasterizer::SetEmissive(float eX, float eY, float eZ, float e)
{
  const GLfloat mat_emit[] = {eX, eY, eZ, e};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, mat_emit);
}

void RAS_OpenGLRasterizer::SetAmbientColour(float r, float g, float b)
{
  // Takes effect only with the next SetAmbient, which scales this colour by its factor.
  m_ambr = r;
  m_ambg = g;
  m_ambb = b;
}

void RAS_OpenGLRasterizer::SetAmbient(float factor)
{
  const float ambient[] = {m_ambr * factor, m_ambg * factor, m_ambb * factor, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void RAS_OpenGLRasterizer::SetPolygonOffset(float mult, float add)
{
  glPolygonOffset(mult, add);
  // OpenGL has separate switches for filled and line polygons, and the drawing mode picks which
  // one is changed. Two zeros turn that switch off.
  const GLenum mode = m_drawingmode > DRAW_SOLID ? GL_POLYGON_OFFSET_FILL : GL_POLYGON_OFFSET_LINE;
  if (mult != 0.0f || add != 0.0f) {
    glEnable(mode);
  }
  else {
    glDisable(mode);
  }
}

void RAS_OpenGLRasterizer::AddDebugLine(const MT_Vector3 &from, const MT_Vector3 &to,
                                        const MT_Vector3 &colour)
{
  // Lines are queued here and drawn by EndFrame, which empties the queue, so a lasting line must
  // be added every frame.
  m_debugLines.push_back(DebugLine{from, to, colour});
}

void RAS_OpenGLRasterizer::DrawDebugLines()
{
  if (m_debugLines.empty()) {
    return;
  }
  // Lighting or a texture would alter the line colours. Both are turned off for the lines and
  // restored only if they were on.
  const bool light = glIsEnabled(GL_LIGHTING);
  const bool tex = glIsEnabled(GL_TEXTURE_2D);
  if (light) {
    glDisable(GL_LIGHTING);
  }
  if (tex) {
    glDisable(GL_TEXTURE_2D);
  }
  glBegin(GL_LINES);
  for (const DebugLine &line : m_debugLines) {
    glColor4f(float(line.colour.x()), float(line.colour.y()), float(line.colour.z()), 1.0f);
    glVertex3d(line.from.x(), line.from.y(), line.from.z());
    glVertex3d(line.to.x(), line.to.y(), line.to.z());
  }
  glEnd();
  if (light) {
    glEnable(GL_LIGHTING);
  }
  if (tex) {
    glEnable(GL_TEXTURE_2D);
  }
  m_debugLines.clear();
}

void RAS_OpenGLRasterizer::SetTexCoordCount(int count)
{
  // Clamped because TexCoord uses this count as its loop bound over the fixed-size m_texco array.
  // SetAttribCount does the same for m_attrib.
  m_texco_num = count < 0 ? 0 : (count > MAX_TEXCOORDS ? MAX_TEXCOORDS : count);
}

void RAS_OpenGLRasterizer::SetAttribCount(int count)
{
  m_attrib_num = count < 0 ? 0 : (count > MAX_ATTRIBS ? MAX_ATTRIBS : count);
}

void RAS_OpenGLRasterizer::SetTexCoordSource(int source, int unit)
{
  if (unit >= 0 && unit < MAX_TEXCOORDS) {
    m_texco[unit] = source;
  }
}

void RAS_OpenGLRasterizer::SetAttribSource(int source, int unit)
{
  if (unit >= 0 && unit < MAX_ATTRIBS) {
    m_attrib[unit] = source;
  }
}

void RAS_OpenGLRasterizer::EnableMotionBlur(float value)
{
  m_motionblurvalue = value;
  // A blur that is already on keeps its state and only takes the new value.
  if (m_motionblur == MOTIONBLUR_OFF) {
    m_motionblur = MOTIONBLUR_SWITCHED_ON;
  }
}

void RAS_OpenGLRasterizer::DisableMotionBlur()
{
  m_motionblur = MOTIONBLUR_OFF;
  m_motionblurvalue = -1.0f;
}

void RAS_OpenGLRasterizer::SetMotionBlurState(int state)
{
  m_motionblur = state < MOTIONBLUR_OFF ? MOTIONBLUR_OFF
                                        : (state > MOTIONBLUR_RUNNING ? MOTIONBLUR_RUNNING : state);
}

void RAS_OpenGLRasterizer::SetTransparencyMode(int mode)
{
  GPU_material_transparency_switch(mode);
}

void RAS_OpenGLRasterizer::SetFrontFace(bool ccw)
{
  // Relies on m_last_frontface matching OpenGL, so the winding should be changed only here or in
  // ResetFaceState.
  if (m_last_frontface == ccw) {
    return;
  }
  glFrontFace(ccw ? GL_CCW : GL_CW);
  m_last_frontface = ccw;
}

int RAS_OpenGLRasterizer::SourceSize(int source, bool attrib)
{
  switch (source) {
    case TEXCO_UV1:
    case TEXCO_UV2:
      return 2;
    case TEXCO_ORCO:
    case TEXCO_GLOB:
    case TEXCO_NORM:
      return 3;
    case TEXCO_TANGENT:
      return 4;
    case TEXCO_VCOL:
      // Vertex colours can feed a vertex attribute but not a texture unit. A size of 0 makes
      // ras_send_floats send nothing.
      return attrib ? 4 : 0;
    default:
      return 0;
  }
}

const void *RAS_OpenGLRasterizer::SourceData(int source, const RAS_MeshVertex &vertex)
{
  switch (source) {
    case TEXCO_ORCO:
    case TEXCO_GLOB:
      return vertex.getXYZ();
    case TEXCO_UV1:
      return vertex.getUV1();
    case TEXCO_NORM:
      return vertex.getNormal();
    case TEXCO_TANGENT:
      return vertex.getTangent();
    case TEXCO_UV2:
      return vertex.getUV2();
    case TEXCO_VCOL:
      // These are bytes, unlike the float data of the other sources, so TexCoord sends them
      // through a separate call.
      return vertex.getRGBA();
    default:
      return nullptr;
  }
}

int RAS_OpenGLRasterizer::TexCoordSourceFor(const RAS_MeshVertex &vertex, int unit) const
{
  // A vertex flagged with a second UV set overrides the configured source, but only on the unit it
  // names.
  if ((vertex.getFlag() & RAS_MeshVertex::SECOND_UV) && int(vertex.getUnit()) == unit) {
    return TEXCO_UV2;
  }
  return m_texco[unit];
}

/* Hands size floats to a texture unit or attribute through the entry point of that size. */
template <typename Unit, typename Send>
static void ras_send_floats(Unit unit, int size, const GLfloat *data, Send two, Send three,
                            Send four)
{
  // Any other size selects no function, so the unit keeps its current value.
  const Send send = size == 2 ? two : (size == 3 ? three : (size == 4 ? four : nullptr));
  if (send != nullptr) {
    send(unit, data);
  }
}

void RAS_OpenGLRasterizer::TexCoord(const RAS_MeshVertex &tv)
{
  // Must run before the vertex's glVertex call, which takes over the coordinates and attributes
  // current at that moment. The extension functions are only reached when the capability checks
  // say they exist.
  if (RAS_GLCapabilities::HasMultitexture()) {
    for (int unit = 0; unit < m_texco_num; unit++) {
      const int source = TexCoordSourceFor(tv, unit);
      ras_send_floats(GLenum(GL_TEXTURE0_ARB + unit), SourceSize(source, false),
                      static_cast<const GLfloat *>(SourceData(source, tv)), glMultiTexCoord2fvARB,
                      glMultiTexCoord3fvARB, glMultiTexCoord4fvARB);
    }
  }
  if (RAS_GLCapabilities::HasVertexProgram()) {
    for (int unit = 0; unit < m_attrib_num; unit++) {
      const int source = m_attrib[unit];
      if (source == TEXCO_VCOL) {
        glVertexAttrib4ubvARB(GLuint(unit), tv.getRGBA());
        continue;
      }
      ras_send_floats(GLuint(unit), SourceSize(source, true),
                      static_cast<const GLfloat *>(SourceData(source, tv)), glVertexAttrib2fvARB,
                      glVertexAttrib3fvARB, glVertexAttrib4fvARB);
    }
  }
}

/* The face callbacks of derived-mesh drawing read the slot being drawn from here; drawing is
 * single-threaded. */
namespace
{
// IndexPrimitivesInternal fills this before it starts a derived-mesh draw. The pointers are
// borrowed and refer to the slot of the latest such draw.
struct DerivedMeshDrawState {
  RAS_MaterialBucket *bucket = nullptr;
  const RAS_IPolyMaterial *material = nullptr;
  RAS_MeshSlot *slot = nullptr;
  RAS_MeshObject *mesh = nullptr;
  bool linesonly = false;
  int matnr = 0;
  GPUVertexAttributes attribs{};
};
DerivedMeshDrawState ras_dm_state;
} // namespace

static int ras_dm_set_material_glsl(int matnr, GPUAttributeRequest *request)
{
  // Returning 0 turns down faces of other materials; the number is one-based, as set in
  // IndexPrimitivesInternal.
  if (matnr != ras_dm_state.matnr) {
    return 0;
  }
  if (request != nullptr) {
    // The size comes from the request, so its layout has to match that of attribs.
    std::memcpy(request, &ras_dm_state.attribs, sizeof(*request));
  }
  return 1;
}

static int ras_dm_set_face_options(void *face_colours, int index)
{
  // Returns 0 for a face that is out of range or belongs to another bucket, 1 when the face
  // colours are to be used, and 2 when the current colour stands. Object colour comes before face
  // colours, and the material colour is the last resort.
  RAS_MeshObject *mesh = ras_dm_state.mesh;
  if (mesh == nullptr || index < 0 || index >= mesh->NumPolygons()) {
    return 0;
  }
  RAS_Polygon *polygon = mesh->GetPolygon(index);
  // A polygon's GetMaterial yields its bucket, so this keeps one bucket's draw from including the
  // faces of another.
  if (polygon == nullptr || polygon->GetMaterial() != ras_dm_state.bucket) {
    return 0;
  }
  if (ras_dm_state.linesonly) {
    return 2;
  }
  if (ras_dm_state.slot->m_bObjectColour) {
    const MT_Vector4 &c = ras_dm_state.slot->m_RGBAcolour;
    glColor4d(c[0], c[1], c[2], c[3]);
    return 2;
  }
  if (face_colours != nullptr) {
    return 1;
  }
  unsigned char rgba[4];
  ras_dm_state.material->GetRGBAColour(rgba);
  glColor4ubv(rgba);
  return 2;
}

/* Draws the slot's line arrays as bare positions, in every mode, and hands each face array (its
 * vertices, indices, index count and corners per face) to draw_faces. */
template <typename DrawFaces> static void ras_draw_arrays(RAS_MeshSlot &ms, DrawFaces draw_faces)
{
  RAS_MeshSlot::iterator it;
  for (ms.Begin(it); !ms.IsEnd(it); ms.Next(it)) {
    const RAS_MeshVertex *vertex = it.vertex;
    const uint16_t *index = it.index;
    const int numindices = it.totindex;
    if (it.array->m_type != RAS_PrimitiveArray::LINE) {
      draw_faces(vertex, index, numindices, it.array->m_type == RAS_PrimitiveArray::QUAD ? 4 : 3);
      continue;
    }
    glBegin(GL_LINES);
    // Stopping at i + 1 leaves out an unpaired last index: 5 indices make two lines.
    for (int i = 0; i + 1 < numindices; i += 2) {
      glVertex3fv(vertex[index[i]].getXYZ());
      glVertex3fv(vertex[index[i + 1]].getXYZ());
    }
    glEnd();
  }
}

void RAS_OpenGLRasterizer::IndexPrimitivesInternal(RAS_MeshSlot &ms, bool multi)
{
  const bool linesonly = m_drawingmode < DRAW_SOLID;
  if (ms.m_pDerivedMesh != nullptr) {
    DerivedMesh *dm = ms.m_pDerivedMesh;
    ras_dm_state.bucket = ms.m_bucket;
    ras_dm_state.material = ms.m_bucket->GetBucketMaterial();
    ras_dm_state.slot = &ms;
    ras_dm_state.mesh = ms.m_mesh;
    ras_dm_state.linesonly = linesonly;
    void *face_colours = dm->faceLayerArray ? dm->faceLayerArray(dm, 6) : nullptr;
    const RAS_IPolyMaterial *material = ras_dm_state.material;
    if (material->GetFlag() & RAS_IPolyMaterial::SHADER_GLSL) {
      // The shader callback receives material numbers starting at 1, while the material index
      // starts at 0.
      ras_dm_state.matnr = material->GetMaterialIndex() + 1;
      Material *ma = material->GetDocumentMaterial();
      Scene *sce = material->GetDocumentScene();
      if (!linesonly && ma != nullptr && sce != nullptr) {
        GPUMaterial *gpumat = GPU_material_for_document_material(sce, ma);
        GPU_material_vertex_layers(gpumat, &ras_dm_state.attribs);
      }
      else {
        // The state outlives a draw, so attributes left from an earlier slot must be cleared when
        // none are wanted.
        std::memset(&ras_dm_state.attribs, 0, sizeof(ras_dm_state.attribs));
      }
      // Drawing the shaded mesh may switch the transparency mode, so it is saved here and put back
      // afterwards.
      const int current_blend = GPU_material_transparency_mode();
      if (dm->drawMappedShaded) {
        dm->drawMappedShaded(dm, ras_dm_set_material_glsl, nullptr, nullptr);
      }
      GPU_material_transparency_switch(current_blend);
    }
    else if (dm->drawMappedTextured) {
      dm->drawMappedTextured(dm, ras_dm_set_face_options, face_colours);
    }
    return;
  }

  ras_draw_arrays(ms, [&](const RAS_MeshVertex *vertex, const uint16_t *index, int numindices,
                          int vindex_step) {
    glBegin(vindex_step == 4 ? GL_QUADS : GL_TRIANGLES);
    // Only whole faces are drawn. With quads and 10 indices, i takes 0 and 4, then 8 + 4 exceeds
    // 10 and the last two are skipped.
    for (int i = 0; i + vindex_step <= numindices; i += vindex_step) {
      // Colour is current state in OpenGL, so one call covers the face; the vertex colours are
      // then skipped below so that they do not replace it.
      if (ms.m_bObjectColour) {
        const MT_Vector4 &c = ms.m_RGBAcolour;
        glColor4d(c[0], c[1], c[2], c[3]);
      }
      for (int j = 0; j < vindex_step; j++) {
        const RAS_MeshVertex &v = vertex[index[i + j]];
        if (!linesonly) {
          if (!ms.m_bObjectColour) {
            glColor4ubv(v.getRGBA());
          }
          glNormal3fv(v.getNormal());
          if (multi) {
            TexCoord(v);
          }
          else {
            glTexCoord2fv(v.getUV1());
          }
        }
        // glVertex comes last because it emits the vertex with the colour, normal and coordinates
        // set before it. Modes below DRAW_SOLID send the position alone.
        glVertex3fv(v.getXYZ());
      }
    }
    glEnd();
  });
}

void RAS_OpenGLRasterizer::DrawPrimitivesAsText(RAS_MeshSlot &ms,
                                                const RAS_IPolyMaterial &material,
                                                RAS_IRenderTools *rendertools)
{
  // An enabled colour array would override the single object colour, so it is turned off in that
  // case.
  if (ms.m_bObjectColour) {
    glDisableClientState(GL_COLOR_ARRAY);
    const MT_Vector4 &c = ms.m_RGBAcolour;
    glColor4d(c[0], c[1], c[2], c[3]);
  }
  else {
    glEnableClientState(GL_COLOR_ARRAY);
  }
  ras_draw_arrays(ms, [&](const RAS_MeshVertex *vertex, const uint16_t *index, int numindices,
                          int step) {
    for (int i = 0; i + step <= numindices; i += step) {
      float v[4][3];
      for (int j = 0; j < step; j++) {
        // The corners are copied out because the indices may scatter them over the vertex array.
        std::memcpy(v[j], vertex[index[i + j]].getXYZ(), sizeof(v[j]));
      }
      int glattrib = -1;
      if (RAS_GLCapabilities::HasVertexProgram()) {
        for (int unit = 0; unit < m_attrib_num; unit++) {
          if (m_attrib[unit] == TEXCO_UV1) {
            // Without a break, the last attribute fed by the first UV set wins; -1 means there is
            // none.
            glattrib = unit;
          }
        }
      }
      // A null fourth corner marks a triangle.
      rendertools->RenderText(material.GetDrawingMode(), const_cast<RAS_IPolyMaterial *>(&material),
                              v[0], v[1], v[2], step == 4 ? v[3] : nullptr, glattrib);
      // Text drawing may leave other state bound, so the next SetMaterial must not take the old
      // material as still active.
      ForgetCachedMaterial();
    }
  });
  glDisableClientState(GL_COLOR_ARRAY);
}
