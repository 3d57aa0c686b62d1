/*
 * Keeps a light's record registered with the render tools and turns that record into
 * fixed-function OpenGL light state or into updates of a GPU lamp. The render tools receive the
 * address of the record inside the object, so construction and replication add it and destruction
 * removes it. ApplyLight serves the OpenGL path, while the lamp and shadow methods go through
 * GetGPULamp and fall back to doing nothing, false or 0 when it yields no lamp. Both paths refresh
 * the drawing matrix first if the node reports it dirty.
 */
#include "DV_LightObject.h"

#include "DV_Camera.h"
#include "DV_Scene.h"
#include "RAS_GPUServices.h"
#include "RAS_IRasterizer.h"
#include "RAS_IRenderTools.h"
#include "scene_types.h"

#include <GL/gl.h>

static void register_light(RAS_IRenderTools *tools, DV_LightRecord *record)
{
  if (tools != nullptr) {
    tools->AddLight(record);
  }
}

DV_LightObject::DV_LightObject(void *scene, const SG_CallbackSet &callbacks,
                               RAS_IRenderTools *render_tools, const DV_LightRecord &record,
                               bool glsl)
    : DV_GameObject(scene, callbacks), m_lightobj(record), m_rendertools(render_tools),
      m_glsl(glsl)
{
  // ApplyLight compares this pointer with the scene being drawn, so a light registered under
  // another scene is refused there.
  m_lightobj.m_scene = scene;
  m_lightobj.m_light = this;
  m_document_scene = scene != nullptr ? static_cast<DV_Scene *>(scene)->GetDocumentScene() :
                                        nullptr;
  register_light(m_rendertools, &m_lightobj);
}

DV_LightObject::~DV_LightObject()
{
  // A layer mask of 0 and an all-zero matrix are written to the lamp, since the lamp is looked up
  // rather than owned and is not freed here.
  if (GPULamp *lamp = GetGPULamp()) {
    float nothing[4][4] = {};
    GPU_lamp_update(lamp, 0, nothing);
  }
  // The render tools hold the address of m_lightobj, so it has to be withdrawn before the member's
  // storage goes away.
  if (m_rendertools != nullptr) {
    m_rendertools->RemoveLight(&m_lightobj);
  }
}

CValue *DV_LightObject::MakeReplica()
{
  DV_LightObject *replica = new DV_LightObject(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  // The copied record still points back at the source light, so this must be corrected before the
  // record is registered. The copy itself registers nothing, hence the explicit call that follows.
  replica->m_lightobj.m_light = replica;
  register_light(replica->m_rendertools, &replica->m_lightobj);
  return replica;
}

// Loads the light into OpenGL light number slot and enables it. A false return comes before any GL
// call, so the caller can reuse the slot for the next light.
bool DV_LightObject::ApplyLight(void *scene, int object_layer, int slot)
{
  const DV_Scene *own_scene = static_cast<const DV_Scene *>(m_lightobj.m_scene);
  const Scene *document = own_scene != nullptr ? own_scene->GetDocumentScene() : nullptr;
  // Without a document scene the mask has all bits set, so the scene's layers exclude nothing.
  // Layers are bit masks: an object on 1 and a light on 2 share no bit, and the light is skipped.
  const int visible_layers = document != nullptr ? document->lay : ~0;
  if ((object_layer & m_lightobj.m_layer) == 0 || scene != m_lightobj.m_scene ||
      (m_lightobj.m_layer & visible_layers) == 0) {
    return false;
  }
  if (m_node != nullptr && m_node->IsMatrixDirty()) {
    GetDrawingMatrix();
  }
  const double *m = m_drawing_matrix;
  const GLenum light = GLenum(GL_LIGHT0 + slot);
  float position[4];
  // A w of 0 makes OpenGL treat the position as a direction, here the matrix's third column.
  // Attenuation does not apply to such a light, so those factors are set only in the other branch.
  if (m_lightobj.m_type == DV_LightRecord::SUN) {
    position[0] = float(m[8]);
    position[1] = float(m[9]);
    position[2] = float(m[10]);
    position[3] = 0.0f;
  }
  else {
    position[0] = float(m[12]);
    position[1] = float(m[13]);
    position[2] = float(m[14]);
    position[3] = 1.0f;
    const float distance = m_lightobj.m_distance;
    glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
    // Dividing by distance scales the falloff to the light's reach: with m_att1 1, m_att2 0 and
    // distance 10 the factor is 0.1, which halves the light 10 units away.
    glLightf(light, GL_LINEAR_ATTENUATION, m_lightobj.m_att1 / distance);
    glLightf(light, GL_QUADRATIC_ATTENUATION, m_lightobj.m_att2 / (distance * distance));
    if (m_lightobj.m_type == DV_LightRecord::SPOT) {
      const float direction[3] = {-float(m[8]), -float(m[9]), -float(m[10])};
      glLightfv(light, GL_SPOT_DIRECTION, direction);
      // OpenGL wants the half angle of the cone, so a spot size of 90 gives a cutoff of 45.
      glLightf(light, GL_SPOT_CUTOFF, m_lightobj.m_spotsize * 0.5f);
      glLightf(light, GL_SPOT_EXPONENT, 128.0f * m_lightobj.m_spotblend);
    }
    else {
      // 180 is OpenGL's value for a light without a cone; it also overrides a cutoff left in this
      // slot by an earlier spot.
      glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }
  }
  // OpenGL transforms the position by the modelview matrix current at this call, so the view must
  // be loaded beforehand.
  glLightfv(light, GL_POSITION, position);
  const float e = m_lightobj.m_energy;
  const float colour[4] = {m_lightobj.m_red * e, m_lightobj.m_green * e, m_lightobj.m_blue * e,
                           1.0f};
  const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glLightfv(light, GL_DIFFUSE, m_lightobj.m_nodiffuse ? none : colour);
  glLightfv(light, GL_SPECULAR, m_lightobj.m_nospecular ? none : colour);
  glEnable(light);
  return true;
}

GPULamp *DV_LightObject::GetGPULamp()
{
  if (!m_glsl || m_document_object == nullptr || m_document_scene == nullptr) {
    return nullptr;
  }
  return GPU_lamp_lookup(m_document_scene, m_document_object, m_document_group_object);
}

void DV_LightObject::UpdateGPULamp()
{
  GPULamp *lamp = GetGPULamp();
  if (lamp == nullptr) {
    return;
  }
  if (m_node != nullptr) {
    if (m_node->IsMatrixDirty()) {
      GetDrawingMatrix();
    }
    float obmat[4][4];
    for (int c = 0; c < 4; c++) {
      for (int r = 0; r < 4; r++) {
        // The source is a flat column-major array, so the translation in elements 12 to 14 lands
        // in obmat[3].
        obmat[c][r] = float(m_drawing_matrix[4 * c + r]);
      }
    }
    GPU_lamp_update(lamp, m_lightobj.m_layer, obmat);
  }
  GPU_lamp_update_colour(lamp, m_lightobj.m_red, m_lightobj.m_green, m_lightobj.m_blue,
                         m_lightobj.m_energy);
}

bool DV_LightObject::HasShadowBuffer()
{
  GPULamp *lamp = GetGPULamp();
  return lamp != nullptr && GPU_lamp_has_shadow_buffer(lamp);
}

int DV_LightObject::GetShadowLayer()
{
  GPULamp *lamp = GetGPULamp();
  return lamp != nullptr ? GPU_lamp_shadow_layer(lamp) : 0;
}

// Points the shadow camera and the rasterizer at the lamp's view. camera_transform is an output,
// the inverse of the lamp's view matrix; without a lamp it and the camera stay unchanged. Pair it
// with UnbindShadowBuffer.
void DV_LightObject::BindShadowBuffer(RAS_IRasterizer *rasterizer, DV_Camera *shadow_camera,
                                      MT_Xform &camera_transform)
{
  GPULamp *lamp = GetGPULamp();
  if (lamp == nullptr) {
    return;
  }
  float viewmat[4][4], winmat[4][4];
  int winsize = 0;
  GPU_lamp_shadow_bind(lamp, viewmat, &winsize, winmat);
  MT_Xform view;
  view.set_from_gl_floats(&viewmat[0][0]);
  camera_transform.invert(view);
  MT_Mat4 modelview, projection;
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      // The lamp's arrays are indexed column first and MT_Mat4 row first, so viewmat[3][0], the x
      // translation, goes to modelview[0][3].
      modelview[r][c] = viewmat[c][r];
      projection[r][c] = winmat[c][r];
    }
  }
  shadow_camera->SetModelviewMatrix(modelview);
  shadow_camera->SetProjectionMatrix(projection);
  shadow_camera->SetLocalLocation(camera_transform.origin());
  shadow_camera->SetLocalRotationMatrix(camera_transform.basis());
  // The world rotation and location are read back just below, so they have to be brought up to
  // date from the local values first.
  shadow_camera->UpdateWorldNow(0.0);
  rasterizer->SetProjectionMatrix(projection);
  rasterizer->SetViewMatrix(modelview, shadow_camera->GetWorldRotationMatrix(),
                            shadow_camera->GetWorldLocation(),
                            shadow_camera->GetCameraData()->m_perspective);
}

void DV_LightObject::UnbindShadowBuffer(RAS_IRasterizer *)
{
  if (GPULamp *lamp = GetGPULamp()) {
    GPU_lamp_shadow_unbind(lamp);
  }
}
