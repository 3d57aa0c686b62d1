/* The controllers that write curve values into a lamp, a camera, an object colour or the
 * materials of an object. */
#include "DV_Camera.h"
#include "DV_CameraIpoSGController.h"
#include "DV_LightIpoSGController.h"
#include "DV_LightObject.h"
#include "DV_MaterialIpoController.h"
#include "DV_ObColorIpoSGController.h"

static DV_GameObject *client_object(SG_IObject *node)
{
  // The cast is unchecked, so the node's client must be a game object. A null node or client gives
  // null, and the callers then skip the writing.
  return node != nullptr ? static_cast<DV_GameObject *>(node->GetClientObject()) : nullptr;
}

bool DV_LightIpoSGController::Update(double)
{
  if (!Evaluate()) {
    return false;
  }
  if (DV_GameObject *object = client_object(m_node)) {
    DV_LightRecord *record = static_cast<DV_LightObject *>(object)->GetLightRecord();
    // Each bit of m_modify stands for a value that has a curve; the others keep what the lamp
    // already holds.
    if (m_modify & ENERGY) {
      record->m_energy = float(m_energy);
    }
    if (m_modify & COLOUR) {
      record->m_red = float(m_col_rgb[0]);
      record->m_green = float(m_col_rgb[1]);
      record->m_blue = float(m_col_rgb[2]);
    }
    if (m_modify & DISTANCE) {
      record->m_distance = float(m_dist);
    }
  }
  // Cleared even when there was no object to write to, so the curves are not run again until
  // something sets the flag.
  m_modified = false;
  return false;
}

bool DV_CameraIpoSGController::Update(double)
{
  if (!Evaluate()) {
    return false;
  }
  if (DV_GameObject *object = client_object(m_node)) {
    DV_Camera *camera = static_cast<DV_Camera *>(object);
    DV_CameraData *data = camera->GetCameraData();
    if (m_modify & LENS) {
      data->m_lens = float(m_lens);
    }
    if (m_modify & CLIP_START) {
      data->m_clipstart = float(m_clipstart);
    }
    if (m_modify & CLIP_END) {
      data->m_clipend = float(m_clipend);
    }
    if (m_modify != 0) {
      // Marks the projection as out of date, since lens and clip changes alter it.
      camera->SetProjectionSet(false);
    }
  }
  m_modified = false;
  return false;
}

bool DV_ObColorIpoSGController::Update(double)
{
  // The flag is tested here and not left to Evaluate, because the values are reset first and an
  // unmodified controller must keep its own.
  if (!m_modified) {
    return false;
  }
  // A channel without a curve therefore comes out as 0 and not as its last value.
  m_rgba.setValue(0.0, 0.0, 0.0, 0.0);
  Evaluate();
  if (DV_GameObject *object = client_object(m_node)) {
    object->SetObjectColor(m_rgba);
  }
  m_modified = false;
  return false;
}

bool DV_MaterialIpoController::Update(double)
{
  if (!m_modified) {
    return false;
  }
  m_rgba.setValue(0.0, 0.0, 0.0, 0.0);
  m_specrgb.setValue(0.0, 0.0, 0.0);
  // All the values are handed over together below, so a value without a curve reaches the material
  // as 0.
  m_hard = m_spec = m_ref = m_emit = m_alpha = 0.0;
  Evaluate();
  if (DV_GameObject *object = client_object(m_node)) {
    object->UpdateMaterialData(m_material_hash, m_rgba, m_specrgb, m_hard, m_spec, m_ref, m_emit,
                               m_alpha);
  }
  m_modified = false;
  return false;
}
