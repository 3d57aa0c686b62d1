/*
 * Turns the animation curves of objects, lamps, cameras and materials into controllers on the
 * scene graph node of the game object. Each conversion fetches the interpolator list of the
 * animation data, fills a controller with the document's values, binds a curve to each field that
 * has one and attaches the controller to the node. Lists are kept by the converter, so data shared
 * by several users is read into one list. Without animation data or a node nothing is made.
 */
#include "QV_CurveControllerConversion.h"

#include "DV_Camera.h"
#include "DV_CameraIpoSGController.h"
#include "DV_GameObject.h"
#include "DV_IpoSGController.h"
#include "DV_LightIpoSGController.h"
#include "DV_LightObject.h"
#include "DV_MaterialIpoController.h"
#include "DV_ObColorIpoSGController.h"
#include "DV_QuorvixSceneConverter.h"
#include "QV_InterpolatorList.h"

#include "HashedStringMap.h"
#include "QKE_material.h"

#include "anim_types.h"
#include "camera_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"

namespace
{

/* Adds the channel when a curve animates it; whether one did. */
bool add_channel(DV_CurveController *controller, const QV_InterpolatorList *list, double *field,
                 const char *path, int index)
{
  // A path such as "location" names the property and index picks the component, so index 1 is its
  // y curve. Single values use index 0.
  QV_ScalarInterpolator *curve = list->GetScalarInterpolator(path, index);
  if (curve != nullptr) {
    controller->AddInterpolator(field, curve);
  }
  return curve != nullptr;
}

// Links both ways: the node gets the controller and the controller learns its node. The node must
// exist, which callers check at their start.
void attach(DV_GameObject *object, SG_Controller *controller)
{
  object->GetNode()->AddController(controller);
  controller->SetNode(object->GetNode());
}

} // namespace

// Looks up the list by animation data and builds it only on the first request. Registering it is
// what lets later calls find it again; without that each user would build its own.
QV_InterpolatorList *QV_GetInterpolatorList(DV_QuorvixSceneConverter *converter, AnimData *adt)
{
  QV_InterpolatorList *list = converter->FindInterpolatorList(adt);
  if (list == nullptr) {
    list = new QV_InterpolatorList(adt->action);
    converter->RegisterInterpolatorList(list, adt);
  }
  return list;
}

void QV_ConvertObjectCurves(Object *ob, DV_GameObject *object,
                            DV_QuorvixSceneConverter *converter)
{
  if (ob->adt == nullptr || object->GetNode() == nullptr) {
    return;
  }
  const QV_InterpolatorList *list = QV_GetInterpolatorList(converter, ob->adt);
  DV_IpoSGController *controller = new DV_IpoSGController;
  controller->SetGameObject(object);
  // Starting values from the document: an axis with no curve keeps the object's own value, for
  // example when only x of the location is animated.
  for (int i = 0; i < 3; i++) {
    controller->m_loc[i] = ob->loc[i];
    controller->m_rot[i] = ob->rot[i];
    controller->m_size[i] = ob->size[i];
  }
  struct Channels {
    const char *path;
    MT_Vector3 *field;
    int first;
  };
  const Channels channels[] = {
      {"location", &controller->m_loc, DV_IpoSGController::LOC_X},
      {"delta_location", &controller->m_dloc, DV_IpoSGController::DLOC_X},
      {"rotation_euler", &controller->m_rot, DV_IpoSGController::ROT_X},
      {"delta_rotation_euler", &controller->m_drot, DV_IpoSGController::DROT_X},
      {"scale", &controller->m_size, DV_IpoSGController::SIZE_X},
      {"delta_scale", &controller->m_dsize, DV_IpoSGController::DSIZE_X},
  };
  for (const Channels &c : channels) {
    for (int i = 0; i < 3; i++) {
      if (add_channel(controller, list, &(*c.field)[i], c.path, i)) {
        // The flags for x, y and z must follow one another in the enum: the y curve of
        // rotation_euler sets ROT_X + 1. A channel is marked active only when a curve was found.
        controller->SetChannelActive(c.first + i, true);
      }
    }
  }
  attach(object, controller);

  DV_ObColorIpoSGController *color = nullptr;
  for (int i = 0; i < 4; i++) {
    // The colour controller is made at the first component that has a curve, so an object without
    // colour curves gets none. All four components share that one controller.
    if (list->GetScalarInterpolator("color", i) == nullptr) {
      continue;
    }
    if (color == nullptr) {
      color = new DV_ObColorIpoSGController;
      attach(object, color);
    }
    add_channel(color, list, &color->m_rgba[i], "color", i);
  }
}

// Unlike the object colour, a lamp with animation data gets its controller even when no curve
// matches; its flags are then 0.
void QV_ConvertLampCurves(Lamp *lamp, DV_LightObject *light, DV_QuorvixSceneConverter *converter)
{
  if (lamp == nullptr || lamp->adt == nullptr || light->GetNode() == nullptr) {
    return;
  }
  const QV_InterpolatorList *list = QV_GetInterpolatorList(converter, lamp->adt);
  DV_LightIpoSGController *controller = new DV_LightIpoSGController;
  controller->m_energy = lamp->energy;
  controller->m_col_rgb[0] = lamp->r;
  controller->m_col_rgb[1] = lamp->g;
  controller->m_col_rgb[2] = lamp->b;
  controller->m_dist = lamp->dist;
  // One bit per property: 1 for energy, 2 for colour, 4 for distance. Curves on energy and green
  // alone give 1 | 2 = 3.
  int flags = 0;
  if (add_channel(controller, list, &controller->m_energy, "energy", 0)) {
    flags |= 1;
  }
  if (add_channel(controller, list, &controller->m_dist, "distance", 0)) {
    flags |= 4;
  }
  for (int i = 0; i < 3; i++) {
    // A single animated component sets the colour bit for all three; the others keep the lamp's
    // values stored above.
    if (add_channel(controller, list, &controller->m_col_rgb[i], "color", i)) {
      flags |= 2;
    }
  }
  controller->SetModifyFlags(flags);
  attach(light, controller);
}

void QV_ConvertCameraCurves(Camera *camera, DV_Camera *object,
                            DV_QuorvixSceneConverter *converter)
{
  if (camera == nullptr || camera->adt == nullptr || object->GetNode() == nullptr) {
    return;
  }
  const QV_InterpolatorList *list = QV_GetInterpolatorList(converter, camera->adt);
  DV_CameraIpoSGController *controller = new DV_CameraIpoSGController;
  controller->m_lens = camera->lens;
  controller->m_clipstart = camera->clipsta;
  controller->m_clipend = camera->clipend;
  // The bits are 1 for lens, 2 for clip start and 4 for clip end, so curves on lens and clip end
  // give 5.
  int flags = 0;
  flags |= add_channel(controller, list, &controller->m_lens, "lens", 0) ? 1 : 0;
  flags |= add_channel(controller, list, &controller->m_clipstart, "clip_start", 0) ? 2 : 0;
  flags |= add_channel(controller, list, &controller->m_clipend, "clip_end", 0) ? 4 : 0;
  controller->SetModifyFlags(flags);
  attach(object, controller);
}

// The key tells the controller which game material it drives, with 0 for all of them. A null
// material is accepted and ignored, so the single slot case below can pass on an empty slot.
void QV_ConvertMaterialCurve(Material *material, unsigned int key, DV_GameObject *object,
                             DV_QuorvixSceneConverter *converter)
{
  if (material == nullptr || material->adt == nullptr || object->GetNode() == nullptr) {
    return;
  }
  const QV_InterpolatorList *list = QV_GetInterpolatorList(converter, material->adt);
  DV_MaterialIpoController *controller = new DV_MaterialIpoController(key);
  // Every value is seeded from the material first, so the properties without a curve stay as the
  // document has them.
  controller->m_rgba = MT_Vector4(material->r, material->g, material->b, material->alpha);
  controller->m_specrgb = MT_Vector3(material->specr, material->specg, material->specb);
  controller->m_hard = material->har;
  controller->m_spec = material->spec;
  controller->m_ref = material->ref;
  controller->m_emit = material->emit;
  controller->m_alpha = material->alpha;
  for (int i = 0; i < 3; i++) {
    add_channel(controller, list, &controller->m_rgba[i], "diffuse_color", i);
    add_channel(controller, list, &controller->m_specrgb[i], "specular_color", i);
  }
  // Alpha is a property of its own with index 0, though its curve drives the fourth component of
  // the colour.
  add_channel(controller, list, &controller->m_rgba[3], "alpha", 0);
  add_channel(controller, list, &controller->m_hard, "specular_hardness", 0);
  add_channel(controller, list, &controller->m_spec, "specularity", 0);
  add_channel(controller, list, &controller->m_ref, "diffuse_reflection", 0);
  add_channel(controller, list, &controller->m_emit, "emit", 0);
  attach(object, controller);
}

void QV_ConvertMaterialCurves(Object *ob, DV_GameObject *object,
                              DV_QuorvixSceneConverter *converter)
{
  /* With one slot the controller drives every game material of the object (key 0). */
  if (ob->totcol == 1) {
    QV_ConvertMaterialCurve(QKE_object_material_get(ob, 1), 0, object, converter);
    return;
  }
  // Slots count from 1, so the last one is totcol itself. An object without slots falls through
  // and gets no controller.
  for (int slot = 1; slot <= ob->totcol; slot++) {
    Material *material = QKE_object_material_get(ob, slot);
    if (material != nullptr) {
      // The key is the hash of the whole id name, including its two leading type characters.
      // Whoever matches materials against it must hash the same full name.
      QV_ConvertMaterialCurve(material, HashedTextString(material->id.name).Hash(0), object,
                              converter);
    }
  }
}
