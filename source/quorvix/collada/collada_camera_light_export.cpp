/* Cameras and lights export: one element per camera or lamp object, under the object's id. */
#include "collada_export_intern.h"

#include "COLLADASWCamera.h"
#include "COLLADASWCameraOptic.h"
#include "COLLADASWLight.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"

// Walks the scene's bases and writes one camera per camera object. Two objects that share camera
// data give two elements with different ids and the same name, since the id comes from the object
// and the name from the data.
void CamerasExporter::writeCameras(Scene *scene)
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || ob->type != EXPORT_OB_CAMERA || !ob->data) {
      continue;
    }
    // The leading colons pick the scene's camera struct over COLLADASW::Camera.
    const ::Camera *cam = static_cast<const ::Camera *>(ob->data);
    const std::string id = objectId(ob) + "-camera";
    const std::string name = xmlText(plainName(&cam->id));
    /* Only the clipping range is carried over; the optics are fixed values. */
    auto write = [&](COLLADASW::BaseOptic &optic) {
      optic.setAspectRatio(0.1f);
      optic.setZNear(cam->clipsta);
      optic.setZFar(cam->clipend);
      addCamera(COLLADASW::Camera(mSW, &optic, id, name));
    };
    // Type 0 is perspective; other values are written as orthographic. The optic lives on the
    // stack, so write has to add the camera before the branch ends.
    if (cam->type != 0) {
      COLLADASW::OrthographicOptic optic(mSW);
      optic.setXMag(1.0f);
      write(optic);
    }
    else {
      COLLADASW::PerspectiveOptic optic(mSW);
      optic.setXFov(1.0f);
      write(optic);
    }
  }
}

// Follows the same scheme as the cameras, with the lamp type choosing the COLLADA light class. The
// "-light" suffix keeps the id apart from the object's own.
void LightsExporter::writeLights(Scene *scene)
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || ob->type != EXPORT_OB_LAMP || !ob->data) {
      continue;
    }
    const Lamp *la = static_cast<const Lamp *>(ob->data);
    const std::string id = objectId(ob) + "-light";
    const std::string name = xmlText(plainName(&la->id));
    // The colour is passed unscaled, because energy goes separately to the light's constructor.
    const COLLADASW::Color colour(la->r, la->g, la->b, 1.0);
    switch (la->type) {
      case 1: {
        COLLADASW::DirectionalLight light(mSW, id, name, la->energy);
        light.setColor(colour);
        addLight(light);
        break;
      }
      case 3: {
        COLLADASW::AmbientLight light(mSW, id, name, la->energy);
        light.setColor(colour);
        addLight(light);
        break;
      }
      case 2: {
        // The attributes must be set before addLight, which writes the element out.
        COLLADASW::SpotLight light(mSW, id, name, la->energy);
        light.setColor(colour);
        light.setLinearAttenuation(la->att1);
        light.setQuadraticAttenuation(la->att2);
        light.setFallOffAngle(la->spotsize);
        light.setFallOffExponent(la->spotblend);
        addLight(light);
        break;
      }
      default: {
        /* Area lamps and unknown kinds have no COLLADA counterpart: a point light. */
        COLLADASW::PointLight light(mSW, id, name, la->energy);
        light.setColor(colour);
        // Attenuation divides the intensity by constant + linear * d + quadratic * d². With att1
        // 0.5 and att2 0, the divisor at distance 2 is 1 + 1 = 2, which halves the light.
        light.setConstantAttenuation(1.0f);
        light.setLinearAttenuation(la->att1);
        light.setQuadraticAttenuation(la->att2);
        addLight(light);
        break;
      }
    }
  }
}
