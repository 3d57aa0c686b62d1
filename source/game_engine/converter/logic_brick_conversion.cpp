/*
 * Turns the logic bricks of a document object into the sensors, controllers and actuators of its
 * game object. Actuators have to be converted first, then controllers, then sensors: the first two
 * stages register their bricks with the scene converter, and the stage after them resolves its
 * links by looking them up there. Each stage walks the document's list, lets a factory switch on
 * the brick type and skips a null result. Links to objects, texts and materials are checked
 * against the main database when there is one, and a link that fails the check converts as no
 * link.
 */
#include "QV_LogicBrickConversion.h"

#include "DV_Camera.h"
#include "DV_CameraActuator.h"
#include "DV_ConstraintActuator.h"
#include "DV_DocumentPaths.h"
#include "DV_DravelEngine.h"
#include "DV_GameActuator.h"
#include "DV_GameObject.h"
#include "DV_IpoActuator.h"
#include "DV_NetworkMessageActuator.h"
#include "DV_ArmatureSensor.h"
#include "DV_NetworkMessageSensor.h"
#include "DV_ParentActuator.h"
#include "DV_SceneActuator.h"
#include "DV_SoundActuator.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_StateActuator.h"
#include "DV_VisibilityActuator.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_MouseFocusSensor.h"
#include "DV_NearSensor.h"
#include "DV_ObjectActuator.h"
#include "DV_RadarSensor.h"
#include "DV_RaySensor.h"
#include "DV_SCA_AddObjectActuator.h"
#include "DV_SCA_EndObjectActuator.h"
#include "DV_SCA_ReplaceMeshActuator.h"
#include "DV_Scene.h"
#include "DV_TrackToActuator.h"
#include "DV_TouchEventManager.h"
#include "DV_TouchSensor.h"
#include "IntValue.h"
#include "NG_NetScene.h"
#include "QV_ActionActuator.h"
#include "QV_ArmatureActuator.h"
#include "QV_GameMeshBuild.h"
#include "QV_QuorvixInputDevice.h"
#include "QV_ShapeActionActuator.h"
#include "RAS_ICanvas.h"
#include "SCA_2DFilterActuator.h"
#include "SCA_ActuatorSensor.h"
#include "SCA_AlwaysSensor.h"
#include "SCA_DelaySensor.h"
#include "SCA_EventManager.h"
#include "SCA_ExpressionController.h"
#include "SCA_JoystickSensor.h"
#include "SCA_KeyboardSensor.h"
#include "SCA_LogicGates.h"
#include "SCA_LogicManager.h"
#include "SCA_MouseSensor.h"
#include "SCA_PropertyActuator.h"
#include "SCA_PropertySensor.h"
#include "SCA_PythonController.h"
#include "SCA_RandomActuator.h"
#include "SCA_RandomSensor.h"
#include "PHY_IPhysicsEnvironment.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_text.h"
#include "QVI_listbase.h"

#include "logic_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "sound_types.h"
#include "text_types.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

// Skips the two characters in front of the readable part of the ID name, so "OBCube" prints as
// "Cube".
const char *object_name(const Object *ob)
{
  return ob->id.name + 2;
}

/* One line for a brick kind this engine has no class for yet. */
void report_unconverted(const char *brick, const char *kind, const char *name, const Object *ob)
{
  // The brick word is printed twice, the second time with an s added, so callers pass it in the
  // singular: "actuator" ends up in "EDIT_OBJECT actuators are not in this game engine yet".
  std::printf("Skipped %s \"%s\" of object \"%s\": %s %ss are not in this game engine yet\n",
              brick, name, object_name(ob), kind, brick);
}

/* The main database holds the block: hand-made documents may point elsewhere. */
bool in_main_list(const ListBase *list, const void *block)
{
  // An index below zero means the block is absent. A null list counts as absent too, so a caller
  // that wants to go on without a database has to test the list for null first.
  return list != nullptr && QVI_list_index_of(list, block) >= 0;
}

// Picks the texts or the objects of the main database. Null means there is no database to check
// against, and brick_text and linked_game_object then take the link as it is.
ListBase *document_list(DV_QuorvixSceneConverter *converter, bool texts)
{
  Main *main = converter != nullptr ? converter->GetMain() : nullptr;
  if (main == nullptr) {
    return nullptr;
  }
  return texts ? &main->texts : &main->objects;
}

/* The whole text a brick links, as a guarded buffer the caller frees; null (said on the
 * console) when the text is not one of the document's. */
char *brick_text(DV_QuorvixSceneConverter *converter, Text *text, const char *brick,
                 const Object *ob)
{
  ListBase *texts = document_list(converter, true);
  // The membership test comes before anything reads the text, since a pointer that is not in the
  // list may not point at a text at all.
  if (texts != nullptr && !in_main_list(texts, text)) {
    std::printf("Logic brick \"%s\" of object \"%s\" links a text that is not in the "
                "document; converted without it\n",
                brick, object_name(ob));
    return nullptr;
  }
  return QKE_text_to_buffer(text);
}

/* The game object of a brick's linked document object; a link to an object the document does
 * not hold converts as no link, with one line. */
DV_GameObject *linked_game_object(DV_QuorvixSceneConverter *converter, Object *linked,
                                  const char *brick_name, const Object *owner)
{
  // Without a converter there is no way from a document object to its game object, so the link is
  // dropped without a console line.
  if (linked == nullptr || converter == nullptr) {
    return nullptr;
  }
  ListBase *objects = document_list(converter, false);
  if (objects != nullptr && !in_main_list(objects, linked)) {
    std::printf("Logic brick \"%s\" of object \"%s\" links an object that is not in the "
                "document; converted without it\n",
                brick_name, object_name(owner));
    return nullptr;
  }
  return converter->FindGameObject(linked);
}

// Gives the label for the console line about a kind that is not converted. Null means there is no
// label, and make_actuator then drops the brick without a message.
const char *actuator_kind(short type)
{
  switch (type) {
    case ACT_OBJECT: return "OBJECT";
    case ACT_IPO: return "F-Curve";
    case ACT_CAMERA: return "CAMERA";
    case ACT_SOUND: return "SOUND";
    case ACT_CONSTRAINT: return "CONSTRAINT";
    case ACT_EDIT_OBJECT: return "EDIT_OBJECT";
    case ACT_SCENE: return "SCENE";
    case ACT_MESSAGE: return "MESSAGE";
    case ACT_ACTION: return "ACTION";
    case ACT_GAME: return "GAME";
    case ACT_VISIBILITY: return "VISIBILITY";
    case ACT_PARENT: return "PARENT";
    case ACT_SHAPEACTION: return "SHAPE_ACTION";
    case ACT_STATE: return "STATE";
    case ACT_ARMATURE: return "ARMATURE";
    default: return nullptr;
  }
}

// Same contract as actuator_kind, but for make_sensor: null lets the sensor drop out silently.
const char *sensor_kind(short type)
{
  switch (type) {
    case SENS_TOUCH: return "TOUCH";
    case SENS_NEAR: return "NEAR";
    case SENS_COLLISION: return "COLLISION";
    case SENS_RADAR: return "RADAR";
    case SENS_RAY: return "RAY";
    case SENS_MESSAGE: return "MESSAGE";
    case SENS_ARMATURE: return "ARMATURE";
    default: return nullptr;
  }
}

// The document keeps integer and float arguments in separate fields. The switch picks the ones the
// distribution uses and passes them on as floats; a distribution that takes none, such as 1, falls
// to the default and keeps both at 0.
SCA_IActuator *make_random_actuator(const bRandomActuator *r, DV_GameObject *object,
                                    DV_DravelEngine *engine)
{
  // A seed of 0 in the document asks for a fresh one, mixed from the clock and the address of
  // these settings. Any other value is kept, so it is the same on each run.
  const int seed = r->seed != 0 ? r->seed : QV_TimeDerivedSeed(engine, r);
  float p1 = 0.0f, p2 = 0.0f;
  switch (r->distribution) {
    case 0: /* Bool Constant */
    case 3: /* Int Constant */
      p1 = float(r->int_arg_1);
      break;
    case 4: /* Int Uniform */
      p1 = float(r->int_arg_1);
      p2 = float(r->int_arg_2);
      break;
    case 2: /* Bool Bernoulli */
    case 5: /* Int Poisson */
    case 6: /* Float Constant */
    case 9: /* Float Neg. Exp. */
      p1 = r->float_arg_1;
      break;
    case 7: /* Float Uniform */
    case 8: /* Float Normal */
      p1 = r->float_arg_1;
      p2 = r->float_arg_2;
      break;
    default:
      break;
  }
  // Modes are the document's values shifted by one, with 0 left for anything out of range: 4 (Int
  // Uniform) becomes 5, while 12 becomes 0.
  const int mode = r->distribution >= 0 && r->distribution <= 9 ? r->distribution + 1 : 0;
  return new SCA_RandomActuator(object, seed, mode, p1, p2, TextString(r->propname));
}

SCA_IActuator *make_filter_actuator(const bTwoDFilterActuator *f, bActuator *act, Object *ob,
                                    DV_GameObject *object, DV_Scene *scene,
                                    DV_DravelEngine *engine, DV_QuorvixSceneConverter *converter)
{
  // Types 1 to 12 keep their number, -2 and -1 are moved to 254 and 255, and everything else, such
  // as 0 or 13, stays at 0.
  int mode = 0;
  if (f->type >= 1 && f->type <= 12) {
    mode = f->type;
  }
  else if (f->type == -2) {
    mode = 254; /* ENABLE */
  }
  else if (f->type == -1) {
    mode = 255; /* DISABLE */
  }
  SCA_2DFilterActuator *filter = new SCA_2DFilterActuator(
      object, mode, f->flag, f->float_arg, f->int_arg,
      engine != nullptr ? engine->GetRasterizer() : nullptr, scene);
  // The filter already exists at this point, so a missing or refused text still leaves an
  // actuator, only without shader text.
  if (f->text != nullptr) {
    if (char *text = brick_text(converter, f->text, act->name, ob)) {
      filter->AssignShaderText(TextString(text));
      // brick_text hands over ownership, so the buffer goes back to the guarded allocator here,
      // after its last use.
      MEM_free_block(text);
    }
  }
  return filter;
}

/* A document's fixed text field, never read past its end. */
template <size_t N> TextString field_text(const char (&field)[N])
{
  // A field filled to its last byte has no terminator; strnlen then gives N and the text takes all
  // N bytes. A shorter one ends at its terminator.
  return TextString(field, int(strnlen(field, N)));
}

/* A sound that cannot be read gives a silent actuator, named once. */
SCA_IActuator *make_sound_actuator(const bSoundActuator *a, const bActuator *act, const Object *ob,
                                   DV_GameObject *object)
{
  // Null means silent. It stays null without a message when the brick links no sound, and with one
  // when the linked sound has no playback handle.
  AUD_IFactory *sound = nullptr;
  if (a->sound != nullptr) {
    sound = static_cast<AUD_IFactory *>(a->sound->playback_handle);
    if (sound == nullptr) {
      std::printf("Sound actuator \"%s\" of object \"%s\": the sound \"%s\" cannot be read, the "
                  "actuator stays silent\n",
                  act->name, object_name(ob), a->sound->id.name + 2);
    }
  }
  const Sound3D &s3 = a->sound3D;
  // The values are told apart by position alone, so their order must stay in step with the setting
  // indices of DV_SoundActuator. The length comes from SETTING_COUNT: surplus values fail to
  // compile, but missing ones would become 0 unnoticed.
  const float settings[DV_SoundActuator::SETTING_COUNT] = {
      s3.min_gain,         s3.max_gain,         s3.reference_distance, s3.max_distance,
      s3.rolloff_factor,   s3.cone_inner_angle, s3.cone_outer_angle,   s3.cone_outer_gain};
  return new DV_SoundActuator(object, sound, a->volume, a->pitch, (a->flag & 0x1) != 0, settings,
                              a->type + 1);
}

/* A name field of a document record that holds its terminator; a full field is refused with
 * one line, so nothing is read past it. */
bool bounded_name(const char *field, size_t size, const char *what, const char *brick_name,
                  const Object *ob, const char *brick = "Sensor")
{
  // strnlen stops at size, so a smaller result proves that there is a terminator inside the field:
  // 64 bytes may hold at most 63 characters. A null field passes, as there is nothing to read.
  if (field == nullptr || ::strnlen(field, size) < size) {
    return true;
  }
  std::fprintf(stderr,
               "%s \"%s\" of object \"%s\": its %s fills its %zu-byte field without an "
               "end; it is not converted\n",
               brick, brick_name, object_name(ob), what, size);
  return false;
}

// Collects six motion vectors in a fixed order, replaces those that are not finite by zero, and
// passes them on with the flags for local axes, added velocity and servo control. Bad numbers do
// not drop the brick; they only silence the vector concerned.
SCA_IActuator *make_motion_actuator(const bObjectActuator *o, bActuator *act, Object *ob,
                                    DV_GameObject *object, DV_QuorvixSceneConverter *converter)
{
  // Components strictly between -0.0001 and 0.0001 become exactly 0, so a force of (0.00005, 2, 0)
  // acts as (0, 2, 0). With all set to false only the first component is treated this way.
  auto snapped = [](const float v[3], bool all) {
    MT_Vector3 out(v[0], v[1], v[2]);
    for (int i = 0; i < (all ? 3 : 1); i++) {
      if (out[i] > -0.0001 && out[i] < 0.0001) {
        out[i] = 0.0;
      }
    }
    return out;
  };
  // This order is shared with the names below and with the constructor call at the end. The torque
  // is the one vector taken over without snapping. A rotation step of 1 degree in slot 3 ends up
  // as 1 / 0.02 * 0.01745, about 0.873 radians per second.
  MT_Vector3 vectors[6] = {snapped(o->forceloc, true), MT_Vector3(o->forcerot[0], o->forcerot[1], o->forcerot[2]),
                           snapped(o->dloc, true), snapped(o->drot, false),
                           snapped(o->linearvelocity, true), snapped(o->angularvelocity, true)};
  /* Degrees per 0.02 s tic into radians per second. */
  vectors[3] = vectors[3] / 0.02 * 0.017453292519943295;
  // Labels for the console line, matched to the vectors by index, so a reordering must touch both
  // arrays.
  static const char *const names[6] = {"force", "torque", "location step", "rotation step",
                                       "linear velocity", "angular velocity"};
  TextString refused;
  for (int i = 0; i < 6; i++) {
    // One bad component is enough to lose the whole vector: a NaN in the force's x also removes
    // its y and z, while the other five vectors are kept.
    if (std::isfinite(vectors[i].x()) && std::isfinite(vectors[i].y()) &&
        std::isfinite(vectors[i].z())) {
      continue;
    }
    vectors[i].setValue(0.0, 0.0, 0.0);
    // The separator goes in before each name but the first, which gives "force, torque".
    if (refused.Length() > 0) {
      refused.AppendBytes(", ", 2);
    }
    refused.AppendBytes(names[i], int(std::strlen(names[i])));
  }
  if (refused.Length() > 0) {
    std::fprintf(stderr,
                 "Motion actuator \"%s\" of object \"%s\": %s not finite; applied as nothing\n",
                 act->name, object_name(ob), refused.Text());
  }
  DV_LocalFlags flags;
  // The local-axis bits follow the order of the vectors array, from 1 for the force to 32 for the
  // angular velocity. Servo control is not a flag bit but comes from the actuator type.
  flags.useLocalForce = (o->flag & 1) != 0;
  flags.useLocalTorque = (o->flag & 2) != 0;
  flags.useLocalDLoc = (o->flag & 4) != 0;
  flags.useLocalDRot = (o->flag & 8) != 0;
  flags.useLocalLinV = (o->flag & 16) != 0;
  flags.useLocalAngV = (o->flag & 32) != 0;
  flags.addLinV = (o->flag & 64) != 0;
  flags.servoControl = o->type == 1;
  // Only a servo actuator (type 1) uses a reference object. For other types the link is not looked
  // up, so a stale one causes no console line.
  DV_GameObject *reference =
      o->type == 1 ? linked_game_object(converter, o->reference, act->name, ob) : nullptr;
  return new DV_ObjectActuator(object, reference, vectors[0], vectors[1], vectors[2], vectors[3],
                               vectors[4], vectors[5], o->damping, flags);
}

// Boils the document's limit fields down to one lower bound, one upper bound and one mode number.
// The mode ranges do not overlap: 1 to 6 for LOC, 7 to 12 for DIST, 13 to 15 for ORI and 16 to 21
// for FH. Mode 0 means that no usable axis was chosen.
SCA_IActuator *make_constraint_actuator(const bConstraintActuator *c, bActuator *act, Object *ob,
                                        DV_GameObject *object)
{
  float lower = 0.0f, upper = 0.0f;
  int mode = 0;
  const double to_radians = 2.0 * M_PI / 360.0;
  // The chosen axis sits in flag for LOC and in mode for the other types.
  const int selector = c->type == 0 ? c->flag : c->mode;
  int index = -1;
  // Turns a single set bit into its position: 8 gives index 3. A mix of bits such as 3, or an
  // empty 0, leaves the index at -1 and with it the mode at 0.
  switch (selector) {
    case 1: index = 0; break;
    case 2: index = 1; break;
    case 4: index = 2; break;
    case 8: index = 3; break;
    case 16: index = 4; break;
    case 32: index = 5; break;
    default: break;
  }
  switch (c->type) {
    case 0: /* LOC */
      // Indices 0 to 2 are the location axes. Selector 2 gives index 1, the bounds from slot 1 and
      // mode 2.
      if (index >= 0 && index < 3) {
        lower = c->minloc[index];
        upper = c->maxloc[index];
        mode = 1 + index;
      }
      else if (index >= 3) {
        // Indices 3 to 5 are the rotation axes, kept in slots 0 to 2 and in degrees. Selector 16
        // gives index 4, slot 1 and mode 5, and a bound of 90 becomes about 1.571.
        lower = float(c->minrot[index - 3] * to_radians);
        upper = float(c->maxrot[index - 3] * to_radians);
        mode = 1 + index;
      }
      break;
    case 1: /* DIST */
    case 3: /* FH */
      if (index >= 0) {
        // Six directions share three pairs of bounds, so index 3 reads slot 0 again. The mode
        // still tells them apart: index 3 gives 10 for DIST and 19 for FH.
        lower = c->minloc[index % 3];
        upper = c->maxloc[index % 3];
        mode = (c->type == 1 ? 7 : 16) + index;
      }
      break;
    case 2: /* ORI */
      // ORI takes its angle range from slot 0 of the location fields, in degrees, whichever axis
      // is chosen.
      lower = float(c->minloc[0] * to_radians);
      upper = float(c->maxloc[0] * to_radians);
      if (index >= 0 && index < 3) {
        mode = 13 + index;
      }
      break;
    default:
      break;
  }
  // Only DIST and FH pass matprop on, so only for them can a field without an end refuse the
  // actuator. The other types hand over null and leave the field unread.
  const bool ray_mode = c->type == 1 || c->type == 3;
  if (ray_mode && !bounded_name(c->matprop, sizeof(c->matprop), "property or material name",
                                act->name, ob, "Actuator")) {
    return nullptr;
  }
  // maxrot goes along as a plain vector in the document's own numbers; only lower and upper are
  // ever converted to radians.
  return new DV_ConstraintActuator(object, c->damp, c->rotdamp, lower, upper,
                                   MT_Vector3(c->maxrot[0], c->maxrot[1], c->maxrot[2]), mode,
                                   c->time, c->flag, ray_mode ? c->matprop : nullptr);
}

/* Add object, end object, replace mesh, track-to and dynamics. */
SCA_IActuator *make_edit_object_actuator(const bEditObjectActuator *e, bActuator *act, Object *ob,
                                         DV_GameObject *object, DV_Scene *scene,
                                         DV_QuorvixSceneConverter *converter)
{
  switch (e->type) {
    case 0: {
      DV_GameObject *source = linked_game_object(converter, e->ob, act->name, ob);
      // This case dereferences scene, so an add-object brick needs one.
      const Scene *document = scene->GetDocumentScene();
      // A source is accepted only if it shares no layer bit with the scene. With a scene mask of
      // 3, an object on mask 2 is refused and one on mask 4 is kept. The actuator is made either
      // way, with a null source after a refusal.
      if (e->ob != nullptr && document != nullptr && (e->ob->lay & document->lay) != 0) {
        std::fprintf(stderr,
                     "Warning, object \"%s\" from AddObject actuator \"%s\" is not in a hidden "
                     "layer.\n",
                     object->ValueName().Text(), act->name);
        source = nullptr;
      }
      return new DV_SCA_AddObjectActuator(object, source, scene, e->time, e->linVelocity,
                                          (e->localflag & 2) != 0, e->angVelocity,
                                          (e->localflag & 4) != 0);
    }
    case 1:
      return new DV_SCA_EndObjectActuator(object, scene);
    case 2: {
      // The replacement mesh is built during conversion, not when the actuator fires. An empty
      // link gives a null mesh and still an actuator.
      RAS_MeshObject *mesh =
          e->me != nullptr ? QV_BuildGameMesh(e->me, ob, scene, converter) : nullptr;
      // Bit 2 is inverted, so setting it turns its argument off, while bit 4 is passed on as it
      // is.
      return new DV_SCA_ReplaceMeshActuator(object, mesh, scene, (e->flag & 2) == 0,
                                            (e->flag & 4) != 0);
    }
    case 3: /* TRACKTO */
      // The tracking axes come from the owning object's settings, not from the brick.
      return new DV_TrackToActuator(object, linked_game_object(converter, e->ob, act->name, ob),
                                    e->time, e->flag != 0, ob->trackflag, ob->upflag);
    case 4: /* DYNAMICS */
      return new DV_SCA_DynamicActuator(object, e->dyn_operation, e->mass);
    default:
      report_unconverted("actuator", "EDIT_OBJECT", act->name, ob);
      return nullptr;
  }
}

// Chooses by brick type and casts data to the matching settings struct, so type and data have to
// agree. The result carries the reference made by new, which the caller must release. Null means
// that the brick is left out, either because its data is missing or because a check refused it.
SCA_IActuator *make_actuator(bActuator *act, Object *ob, DV_GameObject *object,
                             DV_Scene *scene, DV_DravelEngine *engine,
                             DV_QuorvixSceneConverter *converter)
{
  switch (act->type) {
    case ACT_OBJECT:
      return act->data ? make_motion_actuator(static_cast<const bObjectActuator *>(act->data), act,
                                              ob, object, converter) :
                         nullptr;
    case ACT_CAMERA: {
      const bCameraActuator *c = static_cast<const bCameraActuator *>(act->data);
      DV_GameObject *target = c ? linked_game_object(converter, c->ob, act->name, ob) : nullptr;
      // No target, no actuator: an empty or refused link drops the brick here, whereas the
      // property and parent kinds, for instance, pass a null object on.
      if (target == nullptr) {
        return nullptr;
      }
      // The axis is stored as a letter, and anything but 'x' gives false.
      return new DV_CameraActuator(object, target, c->height, c->min, c->max, c->axis == 'x');
    }
    case ACT_CONSTRAINT:
      return act->data ? make_constraint_actuator(
                             static_cast<const bConstraintActuator *>(act->data), act, ob, object) :
                         nullptr;
    case ACT_PROPERTY: {
      const bPropertyActuator *p = static_cast<const bPropertyActuator *>(act->data);
      if (p == nullptr) {
        return nullptr;
      }
      DV_GameObject *source = linked_game_object(converter, p->ob, act->name, ob);
      // Document types count from 0 and the engine's from 1, so type 2 becomes 3. The sound,
      // F-Curve and parent kinds shift in the same way.
      return new SCA_PropertyActuator(object, source, TextString(p->name), TextString(p->value),
                                      p->type + 1);
    }
    case ACT_RANDOM:
      return act->data ? make_random_actuator(static_cast<const bRandomActuator *>(act->data),
                                              object, engine) :
                         nullptr;
    case ACT_2DFILTER:
      return act->data ? make_filter_actuator(static_cast<const bTwoDFilterActuator *>(act->data),
                                              act, ob, object, scene, engine, converter) :
                         nullptr;
    case ACT_ACTION:
      // Actions are converted for armatures alone; ACT_SHAPEACTION below asks for a mesh in the
      // same manner.
      if (ob->type != OB_ARMATURE) {
        std::printf("Discarded action actuator from non-armature object [%s]\n",
                    object_name(ob));
        return nullptr;
      }
      if (const bActionActuator *a = static_cast<const bActionActuator *>(act->data)) {
        return new QV_ActionActuator(object, TextString(a->name), TextString(a->frameProp),
                                     float(a->sta), float(a->end), a->act, a->type, a->blendin,
                                     a->priority, a->end_reset != 0, a->stridelength);
      }
      return nullptr;
    case ACT_ARMATURE:
      if (const bArmatureActuator *a = static_cast<const bArmatureActuator *>(act->data)) {
        // Target and subtarget are resolved separately, so one may be null while the other is
        // kept.
        return new QV_ArmatureActuator(
            object, a->type, a->posechannel, a->constraint,
            linked_game_object(converter, a->target, act->name, ob),
            linked_game_object(converter, a->subtarget, act->name, ob), a->weight);
      }
      return nullptr;
    case ACT_MESSAGE:
      if (const bMessageActuator *m = static_cast<const bMessageActuator *>(act->data)) {
        return new DV_NetworkMessageActuator(object, scene ? scene->GetNetworkScene() : nullptr,
                                             field_text(m->toPropName), field_text(m->subject),
                                             m->bodyType == 1, field_text(m->body));
      }
      return nullptr;
    case ACT_IPO:
      if (const bIpoActuator *i = static_cast<const bIpoActuator *>(act->data)) {
        // The flag bits become separate booleans in the order the constructor takes them, 0x10,
        // 0x1, 0x20 and 0x4, which is not their numeric order.
        return new DV_IpoActuator(object, field_text(i->name), field_text(i->frameProp),
                                  float(i->sta), float(i->end), (i->flag & 0x10) != 0,
                                  i->type + 1, (i->flag & 0x1) != 0, (i->flag & 0x20) != 0,
                                  (i->flag & 0x4) != 0);
      }
      return nullptr;
    case ACT_PARENT:
      if (const bParentActuator *p = static_cast<const bParentActuator *>(act->data)) {
        return new DV_ParentActuator(object, p->type + 1, (p->flag & 0x1) != 0,
                                     (p->flag & 0x2) != 0,
                                     linked_game_object(converter, p->ob, act->name, ob));
      }
      return nullptr;
    case ACT_SOUND:
      return act->data ? make_sound_actuator(static_cast<const bSoundActuator *>(act->data), act,
                                             ob, object) :
                         nullptr;
    case ACT_STATE:
      if (const bStateActuator *st = static_cast<const bStateActuator *>(act->data)) {
        // Here the type is passed on unshifted, unlike in the property and parent kinds.
        return new DV_StateActuator(object, st->type, unsigned(st->mask));
      }
      return nullptr;
    case ACT_VISIBILITY:
      if (const bVisibilityActuator *v = static_cast<const bVisibilityActuator *>(act->data)) {
        /* bit 0x1 marks invisible */
        return new DV_VisibilityActuator(object, (v->flag & 0x1) == 0, (v->flag & 0x4) != 0,
                                         (v->flag & 0x2) != 0);
      }
      return nullptr;
    case ACT_EDIT_OBJECT:
      if (const bEditObjectActuator *e = static_cast<const bEditObjectActuator *>(act->data)) {
        return make_edit_object_actuator(e, act, ob, object, scene, converter);
      }
      return nullptr;
    case ACT_SCENE:
      if (const bSceneActuator *sa = static_cast<const bSceneActuator *>(act->data)) {
        // Types 0 to 7 become modes 1 to 8, and anything else becomes 0.
        const int mode = sa->type >= 0 && sa->type <= 7 ? sa->type + 1 : 0;
        // Types 0 and 2 use no scene name, so they get an empty text even if the document still
        // holds a scene link.
        const bool named = sa->type != 0 && sa->type != 2 && sa->scene != nullptr;
        DV_GameObject *camera =
            sa->type == 2 ? linked_game_object(converter, sa->camera, act->name, ob) : nullptr;
        // The static_cast is unchecked, so the kind is tested first: a link to an object whose
        // kind is not 1 is passed as null instead of being treated as a camera.
        return new DV_SceneActuator(
            object, mode, scene, engine, TextString(named ? sa->scene->id.name + 2 : ""),
            camera != nullptr && camera->GameObjectKind() == 1 ? static_cast<DV_Camera *>(camera) :
                                                                 nullptr);
      }
      return nullptr;
    case ACT_GAME:
      if (const bGameActuator *g = static_cast<const bGameActuator *>(act->data)) {
        // Same shift as for scenes, but with 0 to 5 as the valid range: 5 becomes 6, and 6 becomes
        // 0.
        const int mode = g->type >= 0 && g->type <= 5 ? g->type + 1 : 0;
        // Types 0 and 1 bring a file name of their own in the brick; the others get the path of
        // the current document.
        const TextString file = g->type == 0 || g->type == 1 ?
                                    field_text(g->filename) :
                                    TextString(DV_CurrentDocumentPath());
        return new DV_GameActuator(object, mode, file, scene, engine);
      }
      return nullptr;
    case ACT_SHAPEACTION:
      // The object type is tested before the data, so the message appears even for a brick without
      // settings.
      if (ob->type != OB_MESH) {
        std::printf("Discarded shape action actuator from non-mesh object [%s]\n",
                    object_name(ob));
        return nullptr;
      }
      if (const bActionActuator *a = static_cast<const bActionActuator *>(act->data)) {
        return new QV_ShapeActionActuator(object, TextString(a->name), TextString(a->frameProp),
                                          float(a->sta), float(a->end), a->act, a->type,
                                          a->blendin, a->priority, a->stridelength);
      }
      return nullptr;
    default:
      break;
  }
  if (const char *kind = actuator_kind(act->type)) {
    report_unconverted("actuator", kind, act->name, ob);
  }
  return nullptr;
}

/* Document key codes into the engine's. */
int engine_key(int document_code)
{
  // Built on the first call and kept for later ones, since it serves only to translate codes. A
  // document code of 0 means that no key is set, and it stays 0 without a lookup.
  static DV_QuorvixKeyboardDevice keys;
  return document_code != 0 ? keys.ToEngineCode(document_code) : 0;
}

// Serves SENS_TOUCH, which filters by a linked material, and SENS_COLLISION, which filters by a
// name typed into the brick. Both end in the same DV_TouchSensor, with one name and a flag telling
// whether it is a material or a property.
SCA_ISensor *make_touch_sensor(bSensor *sens, Object *ob, DV_GameObject *object,
                               DV_QuorvixSceneConverter *converter)
{
  // An object without a physics controller gets no touch sensor, and no message says so.
  if (sens->data == nullptr || object->GetPhysicsController() == nullptr) {
    return nullptr;
  }
  DV_TouchEventManager *manager = DV_TouchEventManager::OfScene(object->GetScene());
  if (manager == nullptr) {
    return nullptr;
  }
  // These defaults fit SENS_TOUCH, which leaves both flags alone. With no material linked the name
  // stays empty.
  TextString name;
  bool find_material = true;
  bool pulse = false;
  if (sens->type == SENS_TOUCH) {
    const Material *ma = static_cast<const bTouchSensor *>(sens->data)->ma;
    Main *main = converter != nullptr ? converter->GetMain() : nullptr;
    // The check comes before id.name is read. A material outside the database counts as no link,
    // so the sensor is still made, with an empty name.
    if (ma != nullptr && main != nullptr && !in_main_list(&main->materials, ma)) {
      std::printf("Logic brick \"%s\" of object \"%s\" links a material that is not in the "
                  "document; converted without it\n",
                  sens->name, object_name(ob));
      ma = nullptr;
    }
    if (ma != nullptr) {
      if (!bounded_name(ma->id.name, sizeof(ma->id.name), "material name", sens->name, ob)) {
        return nullptr;
      }
      name = ma->id.name + 2;
    }
  }
  else {
    const bCollisionSensor *c = static_cast<const bCollisionSensor *>(sens->data);
    // Bit 1 chooses between the material and the property field, and bit 2 asks for pulses. Only
    // the chosen field is checked and read.
    find_material = (c->mode & 1) != 0;
    pulse = (c->mode & 2) != 0;
    const char *field = find_material ? c->materialName : c->name;
    if (!bounded_name(field, sizeof(c->name), find_material ? "material name" : "property name",
                      sens->name, ob)) {
      return nullptr;
    }
    name = field;
  }
  return new DV_TouchSensor(manager, object, find_material, pulse, name);
}

// Near and radar sensors differ mainly in the shape they ask the physics environment for, a sphere
// or a cone. Both depend on the scene's touch event manager, so without one neither is made.
SCA_ISensor *make_near_family_sensor(bSensor *sens, Object *ob, DV_GameObject *object)
{
  DV_Scene *scene = object->GetScene();
  DV_TouchEventManager *manager = DV_TouchEventManager::OfScene(scene);
  if (sens->data == nullptr || manager == nullptr) {
    return nullptr;
  }
  PHY_IPhysicsEnvironment *env = scene->GetPhysicsEnvironment();
  if (sens->type == SENS_NEAR) {
    const bNearSensor *n = static_cast<const bNearSensor *>(sens->data);
    if (!bounded_name(n->name, sizeof(n->name), "property name", sens->name, ob)) {
      return nullptr;
    }
    // The sphere is created at the owner's present world position, narrowed to float for the
    // physics call.
    const MT_Point3 at = object->GetWorldLocation();
    float position[3] = {float(at.x()), float(at.y()), float(at.z())};
    // The sphere gets dist as its radius, while resetdist is given to the sensor alone.
    return new DV_NearSensor(manager, object, n->dist, n->resetdist, false, TextString(n->name),
                             env->makeSphereSensor(n->dist, position));
  }
  const bRadarSensor *r = static_cast<const bRadarSensor *>(sens->data);
  if (!bounded_name(r->name, sizeof(r->name), "property name", sens->name, ob)) {
    return nullptr;
  }
  // Half the opening angle gives the radius of the cone's base: 90 degrees at range 10 gives
  // tan(45 degrees) * 10 = 10. The same value goes to the physics shape and to the sensor, so the
  // two agree.
  const float radius = float(std::tan(r->angle / 2.0 * M_PI / 180.0) * r->range);
  return new DV_RadarSensor(manager, object, env->makeConeSensor(radius, r->range), radius,
                            r->range, r->axis, 0.0f, 0.0f, false, TextString(r->name));
}

// Works on the same terms as make_actuator: null drops the brick, anything else carries a
// reference the caller must release. Apart from the touch and near families, which use the scene's
// touch event manager, each sensor is tied to the event manager that logic holds for its kind and
// is not made when that manager is missing.
SCA_ISensor *make_sensor(bSensor *sens, Object *ob, DV_GameObject *object,
                         SCA_LogicManager *logic, RAS_ICanvas *canvas, DV_DravelEngine *engine,
                         DV_QuorvixSceneConverter *converter)
{
  // The managers are looked up, not created, so they have to be in the logic manager before
  // sensors are converted.
  auto manager = [logic](int kind) { return logic->EventManagerOfKind(kind); };
  switch (sens->type) {
    case SENS_TOUCH:
    case SENS_COLLISION:
      return make_touch_sensor(sens, ob, object, converter);
    case SENS_NEAR:
    case SENS_RADAR:
      return make_near_family_sensor(sens, ob, object);
    case SENS_RAY: {
      const bRaySensor *r = static_cast<const bRaySensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::BASIC_EVENTMGR);
      if (r == nullptr || m == nullptr) {
        return nullptr;
      }
      const bool find_material = (r->mode & 1) != 0;
      const char *name = find_material ? r->matname : r->propname;
      if (!bounded_name(name, sizeof(r->propname), find_material ? "material name" : "property name",
                        sens->name, ob)) {
        return nullptr;
      }
      // Ranges below 0.01, zero and negative ones included, are raised to 0.01, so that such a ray
      // still has some length.
      return new DV_RaySensor(m, object, TextString(name), find_material, (r->mode & 2) != 0,
                              r->range < 0.01f ? 0.01 : double(r->range), r->axisflag,
                              object->GetScene());
    }
    case SENS_ALWAYS:
      if (SCA_EventManager *m = manager(SCA_EventManager::BASIC_EVENTMGR)) {
        return new SCA_AlwaysSensor(m, object);
      }
      return nullptr;
    case SENS_KEYBOARD: {
      const bKeyboardSensor *k = static_cast<const bKeyboardSensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::KEYBOARD_EVENTMGR);
      if (k == nullptr || m == nullptr) {
        return nullptr;
      }
      // All three keys go through engine_key, so an unused qualifier of 0 stays 0.
      return new SCA_KeyboardSensor(m, short(engine_key(k->key)), short(engine_key(k->qual)),
                                    short(engine_key(k->qual2)), k->type == 1,
                                    TextString(k->targetName), TextString(k->toggleName),
                                    object);
    }
    case SENS_PROPERTY: {
      const bPropertySensor *p = static_cast<const bPropertySensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::BASIC_EVENTMGR);
      if (p == nullptr || m == nullptr) {
        return nullptr;
      }
      // Types 0 to 4 become checks 1 to 5, and anything else becomes 0.
      const int check = p->type >= 0 && p->type <= 4 ? p->type + 1 : 0;
      return new SCA_PropertySensor(m, object, TextString(p->name), TextString(p->value),
                                    TextString(p->maxvalue), check);
    }
    case SENS_MOUSE: {
      const bMouseSensor *ms = static_cast<const bMouseSensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::MOUSE_EVENTMGR);
      if (ms == nullptr || m == nullptr) {
        return nullptr;
      }
      // The sensor starts out with the canvas centre, 640 and 360 on a canvas of 1280 by 720, or
      // with 0 and 0 when there is no canvas.
      const int x = canvas ? canvas->GetWidth() / 2 : 0;
      const int y = canvas ? canvas->GetHeight() / 2 : 0;
      // Types 16 and 32 make another class, which also needs the scene and the engine, so they
      // leave before the mapping below. 16 is passed as 1 and 32 as 2.
      if (ms->type == 16 || ms->type == 32) {
        return new DV_MouseFocusSensor(m, x, y, 0, ms->type == 16 ? 1 : 2, (ms->flag & 1) != 0,
                                       object->GetScene(), engine, object);
      }
      short mode = 0;
      // The two numberings are no plain shift: 4 becomes 3, but 8 becomes 9. Values not listed
      // leave the mode at 0.
      switch (ms->type) {
        case 1: mode = 1; break;
        case 2: mode = 2; break;
        case 4: mode = 3; break;
        case 5: mode = 4; break;
        case 6: mode = 5; break;
        case 8: mode = 9; break;
        default: break;
      }
      return new SCA_MouseSensor(m, x, y, mode, object);
    }
    case SENS_RANDOM: {
      const bRandomSensor *r = static_cast<const bRandomSensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::BASIC_EVENTMGR);
      if (r == nullptr || m == nullptr) {
        return nullptr;
      }
      // Same rule as in make_random_actuator: only a seed of 0 is replaced.
      const int seed = r->seed != 0 ? r->seed : QV_TimeDerivedSeed(engine, r);
      return new SCA_RandomSensor(m, object, seed);
    }
    case SENS_JOYSTICK: {
      const bJoystickSensor *j = static_cast<const bJoystickSensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::JOY_EVENTMGR);
      if (m == nullptr) {
        std::printf("Error there was a problem finding the event manager\n");
        return nullptr;
      }
      if (j == nullptr) {
        return nullptr;
      }
      short mode = 0;
      int axis = 0, axisf = 0, precision = 0, button = 0, hat = 0, hatf = 0;
      // Each type fills only the fields it uses, and the rest stay 0. The numbers are crossed
      // over: type 0 (button) gives mode 2 and type 1 (axis) gives mode 1. An unknown type prints
      // a line and still yields a sensor, in mode 0.
      switch (j->type) {
        case 0: mode = 2; button = j->button; break;
        case 1: mode = 1; axis = j->axis; axisf = j->axisf; precision = j->precision; break;
        case 2: mode = 3; hat = j->hat; hatf = j->hatf; break;
        case 3: mode = 4; axis = j->axis_single; precision = j->precision; break;
        default: std::printf("Error: bad case statement\n"); break;
      }
      return new SCA_JoystickSensor(m, object, j->joyindex, mode, axis, axisf, precision, button,
                                    hat, hatf, (j->flag & 1) != 0);
    }
    case SENS_ACTUATOR: {
      const bActuatorSensor *a = static_cast<const bActuatorSensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::ACTUATOR_EVENTMGR);
      if (a == nullptr || m == nullptr) {
        return nullptr;
      }
      return new SCA_ActuatorSensor(m, object, TextString(a->name));
    }
    case SENS_MESSAGE: {
      const bMessageSensor *m = static_cast<const bMessageSensor *>(sens->data);
      SCA_EventManager *manager_of_kind = manager(SCA_EventManager::NETWORK_EVENTMGR);
      DV_Scene *scene = object->GetScene();
      if (m == nullptr || manager_of_kind == nullptr) {
        return nullptr;
      }
      // An object without a scene still gets its sensor, with a null network scene.
      return new DV_NetworkMessageSensor(manager_of_kind,
                                         scene ? scene->GetNetworkScene() : nullptr, object,
                                         field_text(m->subject));
    }
    case SENS_ARMATURE: {
      const bArmatureSensor *a = static_cast<const bArmatureSensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::BASIC_EVENTMGR);
      if (a == nullptr || m == nullptr) {
        return nullptr;
      }
      return new DV_ArmatureSensor(m, object, field_text(a->posechannel),
                                   field_text(a->constraint), a->type, a->value);
    }
    case SENS_DELAY: {
      const bDelaySensor *d = static_cast<const bDelaySensor *>(sens->data);
      SCA_EventManager *m = manager(SCA_EventManager::BASIC_EVENTMGR);
      if (d == nullptr || m == nullptr) {
        return nullptr;
      }
      return new SCA_DelaySensor(m, object, d->delay, d->duration, (d->flag & 1) != 0);
    }
    default:
      if (const char *kind = sensor_kind(sens->type)) {
        report_unconverted("sensor", kind, sens->name, ob);
      }
      return nullptr;
  }
}

/* Document scripts run only where the user allows them. */
bool document_scripts_allowed()
{
  // Asked twice for a script brick, in make_python_controller and again in
  // QV_ConvertControllerBricks. The flag must not change in between, or a controller left without
  // its text could be given a state mask.
  return (QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC) != 0;
}

// Builds the controller in stages: the bare object, then the namespace, then the script text or
// module name, then the debug flag. With scripts blocked it returns after the first stage, so the
// document's text is not even fetched.
SCA_IController *make_python_controller(bController *cont, Object *ob, DV_GameObject *object,
                                        DV_QuorvixSceneConverter *converter)
{
  const bPythonCont *p = static_cast<const bPythonCont *>(cont->data);
  if (p == nullptr) {
    return nullptr;
  }
  SCA_PythonController *controller = new SCA_PythonController(
      object, p->mode == 1 ? SCA_PythonController::SCA_PYEXEC_MODULE :
                             SCA_PythonController::SCA_PYEXEC_SCRIPT);
  if (!document_scripts_allowed()) {
    /* Made, so the links hold, but it never enters a state; one line per game names the
     * document. */
    if (converter != nullptr && converter->FirstBlockedScript()) {
      const Main *main = converter->GetMain();
      std::printf("Game scripts of \"%s\" are not run: automatic execution of scripts in "
                  "documents is disabled (-Y or \"Auto Run Python Scripts\" allows it)\n",
                  main != nullptr ? main->name : "");
    }
    return controller;
  }
  DV_DravelEngine *engine = converter != nullptr ? converter->GetEngine() : nullptr;
  if (PyObject *ns = engine != nullptr ? static_cast<PyObject *>(engine->GetScriptNamespace()) :
                                         nullptr) {
    controller->AssignNamespace(ns);
  }
  // In module mode the module name serves as both text and name, and a linked text is ignored.
  if (p->mode == 1) {
    controller->AssignScriptText(TextString(p->module));
    controller->AssignScriptName(TextString(p->module));
  }
  else if (p->text != nullptr) {
    // If the text is refused, the controller is kept without a script, so links to it still
    // resolve. The buffer is freed only after both assignments.
    if (char *text = brick_text(converter, p->text, cont->name, ob)) {
      controller->AssignScriptText(TextString(text));
      controller->AssignScriptName(TextString(p->text->id.name + 2));
      MEM_free_block(text);
    }
  }
  if ((p->flag & 1) != 0) {
    std::printf("\nDebuging \"%s\", module for object %s\n\texpect worse performance.\n",
                p->module, object_name(ob));
    controller->AssignDebug(true);
  }
  return controller;
}

// The gate kinds need no settings, so data is read only for expression and Python bricks. Links
// are not handled here; QV_ConvertControllerBricks connects the result.
SCA_IController *make_controller(bController *cont, Object *ob, DV_GameObject *object,
                                 DV_QuorvixSceneConverter *converter)
{
  switch (cont->type) {
    case CONT_LOGIC_AND: return new SCA_ANDController(object);
    case CONT_LOGIC_OR: return new SCA_ORController(object);
    case CONT_LOGIC_NAND: return new SCA_NANDController(object);
    case CONT_LOGIC_NOR: return new SCA_NORController(object);
    case CONT_LOGIC_XOR: return new SCA_XORController(object);
    case CONT_LOGIC_XNOR: return new SCA_XNORController(object);
    case CONT_EXPRESSION: {
      const bExpressionCont *e = static_cast<const bExpressionCont *>(cont->data);
      // An empty expression is dropped like a brick without data, and a sensor linked to it later
      // prints the warning about a controller it could not find.
      if (e == nullptr || e->str[0] == '\0') {
        return nullptr;
      }
      return new SCA_ExpressionController(object, TextString(e->str));
    }
    case CONT_PYTHON:
      return make_python_controller(cont, ob, object, converter);
    default:
      return nullptr;
  }
}

} // namespace

// Mixes the time with the address of the settings, so that two bricks converted at the same
// instant still tend to get different seeds. The result can be any int, zero and negative values
// included.
int QV_TimeDerivedSeed(DV_DravelEngine *engine, const void *brick_settings)
{
  double now = engine != nullptr ? engine->SystemTime() : 0.0;
  // 0.0 counts as no usable time, whether the engine is missing or its clock reads zero, and the
  // steady clock steps in.
  if (now == 0.0) {
    now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
  }
  // Counts time in units of 10 microseconds, so 1.5 s gives 150000. The step through int64_t
  // matters: after about 21475 s the product no longer fits a 32-bit int, and converting such a
  // double straight to int is undefined. Of the address, only the bits that fit an int take part.
  return int(int64_t(now * 100000.0)) ^ int(reinterpret_cast<uintptr_t>(brick_settings));
}

// First of the three stages. It registers each actuator under its document brick, which is what
// QV_ConnectControllerOutputs looks up later. Object links are resolved here and not revisited, so
// the converter must already know the game objects that bricks refer to.
void QV_ConvertActuatorBricks(const char *, Object *ob, DV_GameObject *object,
                              SCA_LogicManager *, DV_Scene *scene, DV_DravelEngine *engine, int,
                              bool, RAS_ICanvas *, DV_QuorvixSceneConverter *converter)
{
  // The count is an upper limit, since bricks that cannot be converted add nothing.
  object->Actuators().reserve(size_t(QVI_list_count(&ob->actuators)));
  int priority = 0;
  for (bActuator *act = static_cast<bActuator *>(ob->actuators.first); act; act = act->next) {
    SCA_IActuator *actuator = make_actuator(act, ob, object, scene, engine, converter);
    if (actuator == nullptr) {
      continue;
    }
    // Only converted bricks use up a number, so the priorities have no gaps: if the second of
    // three bricks fails, the other two get 0 and 1.
    actuator->SetExecutePriority(priority++);
    actuator->SetValueName(act->name);
    object->AppendActuator(actuator);
    if (converter != nullptr) {
      converter->RegisterGameActuator(actuator, act);
    }
    // Gives up the reference made by new, so that the object's own hold keeps the actuator alive.
    // It comes last because the calls above still use the pointer.
    actuator->ReleaseReference();
  }
}

// Connects one controller to the actuators its document brick links to. A link that is null, or
// whose actuator was not converted, is passed over without a message, unlike in the sensor stage.
// Without a converter nothing can be looked up, so nothing is connected.
void QV_ConnectControllerOutputs(DV_QuorvixSceneConverter *converter, bController *document,
                                 SCA_IController *controller, SCA_LogicManager *logic)
{
  for (int i = 0; i < document->totlinks; i++) {
    bActuator *link = document->links ? document->links[i] : nullptr;
    SCA_IActuator *actuator =
        link != nullptr && converter != nullptr ? converter->FindGameActuator(link) : nullptr;
    if (actuator != nullptr) {
      logic->ConnectActuator(controller, actuator);
    }
  }
}

// Second stage. The actuators must be registered by now, those of other objects too where links
// cross objects, because a link that finds nothing is not tried again. The controllers registered
// here are what the sensor stage looks up.
void QV_ConvertControllerBricks(Object *ob, DV_GameObject *object, SCA_LogicManager *logic, int,
                                bool, DV_QuorvixSceneConverter *converter)
{
  object->Controllers().reserve(size_t(QVI_list_count(&ob->controllers)));
  int priority = 0;
  for (bController *cont = static_cast<bController *>(ob->controllers.first); cont;
       cont = cont->next) {
    SCA_IController *controller = make_controller(cont, ob, object, converter);
    if (controller == nullptr) {
      continue;
    }
    QV_ConnectControllerOutputs(converter, cont, controller, logic);
    controller->SetExecutePriority(priority);
    controller->SetHighPriority((cont->flag & 0x10) != 0);
    // The cast holds because make_controller answers CONT_PYTHON with an SCA_PythonController or
    // null, and null has been skipped above. Any change to what it returns for that type has to
    // respect this.
    auto *script = cont->type == CONT_PYTHON ? static_cast<SCA_PythonController *>(controller) :
                                               nullptr;
    const bool blocked = script != nullptr && !document_scripts_allowed();
    // Zero keeps a blocked script out of every state, while any other controller gets the
    // document's bits unchanged.
    controller->AssignStateMask(blocked ? 0u : unsigned(cont->state_mask));
    /* Controller names must be unique on their object. */
    CIntValue number(priority + 1);
    /* Each AsText formats anew and frees the text before: take it once. */
    const TextString &digits = number.AsText();
    // The first controller, named "And", becomes "And#CONTR#1", and a second one of the same name
    // "And#CONTR#2". The number is taken from priority, so priority may only be raised after it.
    TextString name(cont->name);
    name.AppendBytes("#CONTR#", 7).AppendBytes(digits.Text(), digits.Length());
    controller->SetValueName(name.Text());
    priority++;
    object->AppendController(controller);
    if (converter != nullptr) {
      converter->RegisterGameController(controller, cont);
    }
    // Module mode stores a module name where script mode stores source text, so only script mode
    // has something to compile.
    if (script != nullptr && !blocked &&
        script->Mode() == SCA_PythonController::SCA_PYEXEC_SCRIPT) {
      script->CompileScript();
    }
    controller->ReleaseReference();
  }
}

// Last stage, since each sensor finds its controllers through their document bricks. A broken link
// is reported with its position, counted from 1, and the remaining links are still connected.
void QV_ConvertSensorBricks(Object *ob, DV_GameObject *object, SCA_LogicManager *logic,
                            DV_Scene *, DV_DravelEngine *engine, int, bool, RAS_ICanvas *canvas,
                            DV_QuorvixSceneConverter *converter)
{
  object->Sensors().reserve(size_t(QVI_list_count(&ob->sensors)));
  int priority = 0;
  for (bSensor *sens = static_cast<bSensor *>(ob->sensors.first); sens; sens = sens->next) {
    SCA_ISensor *sensor = make_sensor(sens, ob, object, logic, canvas, engine, converter);
    if (sensor == nullptr) {
      continue;
    }
    sensor->SetExecutePriority(priority++);
    // These settings are common to all kinds, so make_sensor deals only with what belongs to one
    // kind. They are in place before the first ConnectSensor call below.
    sensor->ConfigurePulses((sens->pulse & 0x1) != 0, (sens->pulse & 0x4) != 0, sens->freq);
    sensor->ConfigureInvert(sens->invert != 0);
    sensor->ConfigureLevel(sens->level != 0);
    sensor->ConfigureTap(sens->tap != 0);
    sensor->SetValueName(sens->name);
    object->AppendSensor(sensor);
    for (int i = 0; i < sens->totlinks; i++) {
      // links may be null while totlinks is positive; each slot then counts as a lost link and
      // gets its own warning.
      bController *link = sens->links ? sens->links[i] : nullptr;
      if (link == nullptr) {
        std::printf("Warning, sensor \"%s\" has lost a link to a controller (link %d of %d) from "
                    "object \"%s\"\n\tpossible causes are partially appended objects or an "
                    "error reading the file,logic may be incorrect\n",
                    sens->name, i + 1, sens->totlinks, object_name(ob));
        continue;
      }
      SCA_IController *controller =
          converter != nullptr ? converter->FindGameController(link) : nullptr;
      // The document's link is there, but its controller was not converted, for instance an
      // expression brick with an empty text, or there is no converter to ask.
      if (controller == nullptr) {
        std::printf("Warning, sensor \"%s\" could not find its controller (link %d of %d) from "
                    "object \"%s\"\n\tthere has been an error converting the quorvix "
                    "controller for the game engine,logic may be incorrect\n",
                    sens->name, i + 1, sens->totlinks, object_name(ob));
        continue;
      }
      logic->ConnectSensor(controller, sensor);
    }
    /* A keyboard sensor listens even without a controller. */
    if (sens->type == SENS_KEYBOARD && sens->totlinks == 0) {
      // Has to be read before AddLink adds one. The sensor joins its event manager only on the
      // step from no links to one.
      const bool was_unused = sensor->Links() == 0;
      sensor->AddLink();
      if (was_unused) {
        sensor->JoinEventManager();
      }
    }
    // As with the actuators, the reference from new is dropped once the last use is past.
    sensor->ReleaseReference();
  }
}
