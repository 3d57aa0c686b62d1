/*
 * Puts the game's transforms, screen text, lights and motion blur into GL's fixed-function state.
 * SetClientObject names the object being drawn, and applyTransform and ProcessLighting read its
 * scaling and layer, so it has to be called before them. ProcessLighting remembers the last layer
 * and lamp list to avoid repeated work, and BeginFrame clears this memory. applyTransform changes
 * the current matrix in place, so it needs PushMatrix before and PopMatrix after it to be undone.
 */
#include "DV_QuorvixRenderTools.h"

#include "DV_GameObject.h"
#include "DV_LightObject.h"
#include "QVF_api.h"
#include "RAS_IRasterizer.h"

#include "MT_Vector3.h"

#include <GL/gl.h>

// Replaced by the driver's count when an instance is built, which needs a current GL context; it
// does not go below 8, the number GL guarantees.
int DV_QuorvixRenderTools::s_max_lights = 8;

namespace {

constexpr int kFaceHalo = 0x100;
constexpr int kFaceBillboard = 0x1000;

MT_Vector3 safe_normalized(const MT_Vector3 &v)
{
  const double length = v.length();
  // A vector too short to give a direction becomes the x axis, which avoids dividing by almost
  // zero.
  return length < 1e-10 ? MT_Vector3(1.0, 0.0, 0.0) : v / length;
}

void text_state_reset()
{
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
}

void text_2d(const char *text, int x, int y, int width, int height, bool shadowed)
{
  text_state_reset();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel with the origin at the bottom left, while y comes in from the top: y 20
  // in a height of 600 draws at 580.
  glOrtho(0, width, 0, height, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  if (shadowed) {
    // The shadow is drawn first, two pixels right and down, so the white text lies over it.
    glColor3ub(0, 0, 0);
    QVF_text_draw_default_font(float(x + 2), float(height - y - 2), 0.0f, text);
  }
  glColor3ub(255, 255, 255);
  QVF_text_draw_default_font(float(x), float(height - y), 0.0f, text);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
}

}  // namespace

DV_QuorvixRenderTools::DV_QuorvixRenderTools()
{
  GLint lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &lights);
  s_max_lights = lights < 8 ? 8 : lights;
}

void DV_QuorvixRenderTools::BeginFrame(RAS_IRasterizer *)
{
  m_clientobject = nullptr;
  m_last_layer = -1;
  // The null list is what forces the next ProcessLighting to run: -1 alone would match an unlit
  // object.
  m_last_lights = nullptr;
  m_lighting = false;
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
}

void DV_QuorvixRenderTools::SetClientObject(RAS_IRasterizer *rasty, void *obj)
{
  if (m_clientobject == obj) {
    return;
  }
  m_clientobject = obj;
  /* Objects with negative scaling are drawn with the winding turned around. */
  const DV_GameObject *object = static_cast<const DV_GameObject *>(obj);
  if (rasty != nullptr) {
    rasty->SetFrontFace(object == nullptr || !object->IsNegativeScaling());
  }
}

void DV_QuorvixRenderTools::applyTransform(RAS_IRasterizer *rasty, double *oglmatrix,
                                           int drawingmode)
{
  if ((drawingmode & (kFaceHalo | kFaceBillboard)) && rasty != nullptr) {
    const MT_Point3 position(oglmatrix[12], oglmatrix[13], oglmatrix[14]);
    MT_Vector3 dir = safe_normalized(rasty->GetCameraPosition() - position);
    MT_Vector3 up(0.0, 0.0, 1.0);
    // A halo faces the camera fully, so up is tilted to stay perpendicular to dir. A billboard
    // keeps z upright and only turns around it. For dir (0.6, 0, 0.8) the halo gets up (-0.8, 0,
    // 0.6), while the billboard gets dir (1, 0, 0).
    if (drawingmode & kFaceHalo) {
      up = safe_normalized(up - up.dot(dir) * dir);
    }
    else {
      dir = safe_normalized(dir - dir.dot(up) * up);
    }
    const MT_Vector3 left = safe_normalized(dir.cross(up));
    MT_Vector3 size(1.0, 1.0, 1.0);
    if (const DV_GameObject *object = static_cast<const DV_GameObject *>(m_clientobject)) {
      // The matrix below is built from directions alone and would lose the object's scaling
      // without this.
      size = object->GetWorldScaling();
    }
    const double m[16] = {dir[0] * size[0], dir[1] * size[0], dir[2] * size[0], 0.0,
                          left[0] * size[1], left[1] * size[1], left[2] * size[1], 0.0,
                          up[0] * size[2], up[1] * size[2], up[2] * size[2], 0.0,
                          0.0, 0.0, 0.0, 1.0};
    glTranslated(position[0], position[1], position[2]);
    glMultMatrixd(m);
    return;
  }
  glMultMatrixd(oglmatrix);
}

void DV_QuorvixRenderTools::RenderText2D(int mode, const char *text, int xco, int yco, int width,
                                         int height)
{
  text_2d(text, xco, yco, width, height, mode == 2);
}

void DV_QuorvixRenderTools::RenderText(int, RAS_IPolyMaterial *, float *, float *, float *,
                                       float *, int)
{
  /* Text on faces waits for the texture-face materials. */
}

void DV_QuorvixRenderTools::ProcessLighting(RAS_IRasterizer *rasty, bool uselights,
                                            const MT_Xform &viewmat)
{
  const DV_GameObject *object = static_cast<const DV_GameObject *>(m_clientobject);
  const int layer = uselights && object != nullptr ? object->GetLayer() : -1;
  if (layer == m_last_layer && m_last_lights == &m_lights) {
    return;
  }
  m_last_layer = layer;
  m_last_lights = &m_lights;
  if (layer >= 0) {
    for (int i = 0; i < s_max_lights; i++) {
      glDisable(GLenum(GL_LIGHT0 + i));
    }
    glPushMatrix();
    double view[16];
    viewmat.get_gl_doubles(view);
    // GL transforms a light's position by the modelview matrix current when it is set, so the view
    // alone is loaded here, without an object's transform.
    glLoadMatrixd(view);
    int applied = 0;
    for (void *lamp : m_lights) {
      if (applied >= s_max_lights) {
        break;
      }
      DV_LightRecord *record = static_cast<DV_LightRecord *>(lamp);
      if (record->m_light != nullptr &&
          record->m_light->ApplyLight(record->m_scene, layer, applied)) {
        // applied is both the count and the next GL light number; a lamp that does not apply uses
        // up no slot.
        applied++;
      }
    }
    glPopMatrix();
    if (applied > 0 && !m_lighting) {
      glEnable(GL_LIGHTING);
      glEnable(GL_COLOR_MATERIAL);
      glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
      glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rasty && rasty->IsCameraOrtho() ? GL_FALSE : GL_TRUE);
      m_lighting = true;
    }
  }
  else if (m_lighting) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    m_lighting = false;
  }
}

void DV_QuorvixRenderTools::PushMatrix()
{
  glPushMatrix();
}

void DV_QuorvixRenderTools::PopMatrix()
{
  glPopMatrix();
}

void DV_QuorvixRenderTools::MotionBlur(RAS_IRasterizer *rasty)
{
  const int state = rasty->GetMotionBlurState();
  if (state == RAS_IRasterizer::MOTIONBLUR_SWITCHED_ON) {
    glAccum(GL_LOAD, 1.0f);
    rasty->SetMotionBlurState(RAS_IRasterizer::MOTIONBLUR_RUNNING);
  }
  else if (state == RAS_IRasterizer::MOTIONBLUR_RUNNING) {
    const float value = rasty->GetMotionBlurValue();
    // With a value of 0.8 the result is 80 percent of the accumulated image plus 20 percent of the
    // new one. The first frame only loads the buffer, as there is nothing to blend with yet.
    if (value >= 0.0f && value <= 1.0f) {
      glAccum(GL_MULT, value);
      glAccum(GL_ACCUM, 1.0f - value);
      glAccum(GL_RETURN, 1.0f);
      glFlush();
    }
  }
}
