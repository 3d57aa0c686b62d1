/*
 * Creates, copies, links and frees the logic bricks of objects: sensors point to controllers and
 * controllers point to actuators, through arrays of plain pointers. Each brick owns a data block
 * whose struct depends on its type, so code checks the type before casting. Copying takes three
 * steps: the copy functions duplicate bricks and note each controller's and actuator's copy in
 * mynew, QKE_logic_set_new_pointers moves links over to the copies, and
 * QKE_logic_clear_new_pointers wipes the notes. Links do not own their targets, so the unlink
 * functions must run before a linked controller or actuator is freed.
 */
#include "QKE_sca.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_object_hooks.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "object_types.h"

#include <cfloat>
#include <cstring>

namespace {

// Lets callers pass optional blocks, such as the links of a brick that is not connected to
// anything.
void free_if_set(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

template <typename T> T *calloc_data(const char *name)
{
  return MEM_calloc_struct<T>(name);
}

// Null means either an unlisted type or a failed allocation, and the caller cannot tell which, so
// users of a sensor's data have to test it first.
void *sensor_data_new(int type)
{
  switch (type) {
    case SENS_TOUCH:
      return calloc_data<bTouchSensor>("touchsens");
    case SENS_NEAR: {
      bNearSensor *ns = calloc_data<bNearSensor>("nearsens");
      // The memory arrives zeroed, so only defaults other than zero are written, and only if the
      // allocation succeeded. The other cases with defaults follow the same pattern.
      if (ns) {
        ns->dist = 1.0f;
        ns->resetdist = 2.0f;
      }
      return ns;
    }
    case SENS_KEYBOARD:
      return calloc_data<bKeyboardSensor>("keysens");
    case SENS_PROPERTY:
      return calloc_data<bPropertySensor>("propsens");
    case SENS_MOUSE: {
      bMouseSensor *ms = calloc_data<bMouseSensor>("mousesens");
      if (ms) {
        ms->type = 1;
      }
      return ms;
    }
    case SENS_COLLISION:
      return calloc_data<bCollisionSensor>("colsens");
    case SENS_RADAR:
      return calloc_data<bRadarSensor>("radarsens");
    case SENS_RANDOM:
      return calloc_data<bRandomSensor>("randomsens");
    case SENS_RAY: {
      bRaySensor *rs = calloc_data<bRaySensor>("raysens");
      if (rs) {
        rs->range = 0.01f;
      }
      return rs;
    }
    case SENS_MESSAGE:
      return calloc_data<bMessageSensor>("messagesens");
    case SENS_JOYSTICK: {
      bJoystickSensor *js = calloc_data<bJoystickSensor>("joysticksens");
      if (js) {
        js->axis = 1;
        js->hat = 1;
        js->hatf = 1;
      }
      return js;
    }
    case SENS_ACTUATOR:
      return calloc_data<bActuatorSensor>("actsens");
    case SENS_DELAY:
      return calloc_data<bDelaySensor>("delaysens");
    case SENS_ARMATURE:
      return calloc_data<bArmatureSensor>("armsens");
  }
  return nullptr;
}

// Only expression and Python controllers have a data block; any other type works with null data.
void *controller_data_new(int type)
{
  switch (type) {
    case CONT_EXPRESSION:
      return calloc_data<bExpressionCont>("expcont");
    case CONT_PYTHON:
      return calloc_data<bPythonCont>("pycont");
  }
  return nullptr;
}

void *actuator_data_new(int type)
{
  switch (type) {
    case ACT_OBJECT: {
      bObjectActuator *oa = calloc_data<bObjectActuator>("objectact");
      if (oa) {
        // Sets the four lowest bits, which makes the value 15.
        oa->flag = 0x1 | 0x2 | 0x4 | 0x8;
      }
      return oa;
    }
    case ACT_IPO:
      return calloc_data<bIpoActuator>("ipoact");
    case ACT_CAMERA: {
      bCameraActuator *ca = calloc_data<bCameraActuator>("camact");
      if (ca) {
        ca->axis = 'x';
      }
      return ca;
    }
    case ACT_SOUND: {
      bSoundActuator *sa = calloc_data<bSoundActuator>("soundact");
      if (sa) {
        sa->volume = 1.0f;
        sa->sound3D.max_gain = 1.0f;
        sa->sound3D.reference_distance = 1.0f;
        // FLT_MAX is the largest finite float, so the distance starts with no practical limit.
        // Both cone angles start at a full circle.
        sa->sound3D.max_distance = FLT_MAX;
        sa->sound3D.rolloff_factor = 1.0f;
        sa->sound3D.cone_inner_angle = 360.0f;
        sa->sound3D.cone_outer_angle = 360.0f;
      }
      return sa;
    }
    case ACT_PROPERTY:
      return calloc_data<bPropertyActuator>("propact");
    case ACT_CONSTRAINT:
      return calloc_data<bConstraintActuator>("cons act");
    case ACT_EDIT_OBJECT:
      return calloc_data<bEditObjectActuator>("editobact");
    case ACT_SCENE:
      return calloc_data<bSceneActuator>("scene act");
    case ACT_GROUP:
      return calloc_data<bGroupActuator>("group act");
    case ACT_RANDOM: {
      bRandomActuator *ra = calloc_data<bRandomActuator>("random act");
      if (ra) {
        ra->float_arg_1 = 0.1f;
      }
      return ra;
    }
    case ACT_MESSAGE:
      return calloc_data<bMessageActuator>("message act");
    // Both types share one struct, so a cast to bActionActuator is right for either.
    case ACT_ACTION:
    case ACT_SHAPEACTION:
      return calloc_data<bActionActuator>("actionact");
    case ACT_GAME:
      return calloc_data<bGameActuator>("game act");
    case ACT_VISIBILITY:
      return calloc_data<bVisibilityActuator>("visibility act");
    case ACT_2DFILTER:
      return calloc_data<bTwoDFilterActuator>("2d filter act");
    case ACT_PARENT:
      return calloc_data<bParentActuator>("parent act");
    case ACT_STATE:
      return calloc_data<bStateActuator>("state act");
    case ACT_ARMATURE:
      return calloc_data<bArmatureActuator>("armature act");
  }
  return nullptr;
}

/* Removes every entry equal to target from a link array of *count entries, keeping the order;
 * the array is freed when it empties. */
template <typename T> void links_remove(T ***links, short *count, const T *target)
{
  if (!*links) {
    return;
  }
  // Compacts in place: removing A from A, B, A, C writes B to slot 0 and C to slot 1 and leaves a
  // count of 2. The block keeps its size, and kept never passes a, so no entry is overwritten
  // before it is read.
  int kept = 0;
  for (int a = 0; a < *count; a++) {
    if ((*links)[a] != target) {
      (*links)[kept++] = (*links)[a];
    }
  }
  *count = short(kept);
  // An emptied array becomes null together with its zero count, so no block is kept for a brick
  // without links.
  if (kept == 0) {
    MEM_free_block(*links);
    *links = nullptr;
  }
}

template <typename T> T *list_first(const ListBase *list)
{
  return static_cast<T *>(list->first);
}

// Without a main database this gives null, so the loops over all objects simply do not run.
Object *first_object()
{
  return QKE_globals.main ? static_cast<Object *>(QKE_globals.main->objects.first) : nullptr;
}

Object *next_object(Object *ob)
{
  return reinterpret_cast<Object *>(ob->id.next);
}

// newid is set on an object that has a copy. If it is null the reference stays on the original
// object, so a copied brick may go on pointing at something that was not copied.
void redirect_object(Object **ob)
{
  if (*ob && (*ob)->id.newid) {
    *ob = reinterpret_cast<Object *>((*ob)->id.newid);
  }
}

}  // namespace

bSensor *QKE_sensor_new(int type)
{
  bSensor *sens = MEM_calloc_struct<bSensor>("Sensor");
  if (!sens) {
    return nullptr;
  }
  // The type comes before the init call, which reads it to choose the data block. The zeroed
  // allocation matters too, because the init frees whatever data already holds.
  sens->type = short(type);
  sens->flag = SENS_SHOW;
  QKE_sensor_init_data(sens);
  QVI_str_copy_bounded(sens->name, "sensor", sizeof(sens->name));
  return sens;
}

bController *QKE_controller_new(int type)
{
  bController *cont = MEM_calloc_struct<bController>("Controller");
  if (!cont) {
    return nullptr;
  }
  cont->type = short(type);
  cont->flag = CONT_SHOW;
  QKE_controller_init_data(cont);
  QVI_str_copy_bounded(cont->name, "cont", sizeof(cont->name));
  return cont;
}

bActuator *QKE_actuator_new(int type)
{
  bActuator *act = MEM_calloc_struct<bActuator>("Actuator");
  if (!act) {
    return nullptr;
  }
  act->type = short(type);
  act->flag = ACT_SHOW;
  QKE_actuator_init_data(act);
  QVI_str_copy_bounded(act->name, "act", sizeof(act->name));
  return act;
}

// Also usable after a type change: the old block is freed and one for the present type takes its
// place, so earlier settings are lost. The links are left alone. sens must not be null.
void QKE_sensor_init_data(bSensor *sens)
{
  free_if_set(sens->data);
  sens->data = sensor_data_new(sens->type);
  sens->pulse = 0;
}

void QKE_controller_init_data(bController *cont)
{
  free_if_set(cont->data);
  cont->data = controller_data_new(cont->type);
}

void QKE_actuator_init_data(bActuator *act)
{
  free_if_set(act->data);
  act->data = actuator_data_new(act->type);
}

// Both notices, for the data block and for the brick, go out before any memory is released. The
// sensor must already be out of its list, as QKE_sensors_free sees to.
void QKE_sensor_free(bSensor *sens)
{
  if (!sens) {
    return;
  }
  /* Bricks do not say whose they are: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, sens->data);
  QKE_id_data_block_freed(nullptr, sens);
  free_if_set(sens->links);
  free_if_set(sens->data);
  MEM_free_block(sens);
}

// Sensors may still point at this controller, so QKE_controller_unlink has to come first if any
// do. slinks is not released here.
void QKE_controller_free(bController *cont)
{
  if (!cont) {
    return;
  }
  QKE_id_data_block_freed(nullptr, cont->data);
  QKE_id_data_block_freed(nullptr, cont);
  free_if_set(cont->links);
  free_if_set(cont->data);
  MEM_free_block(cont);
}

// An actuator has no links of its own to free, but controllers may point at it;
// QKE_actuator_unlink removes those pointers and has to run earlier.
void QKE_actuator_free(bActuator *act)
{
  if (!act) {
    return;
  }
  QKE_id_data_block_freed(nullptr, act->data);
  QKE_id_data_block_freed(nullptr, act);
  free_if_set(act->data);
  MEM_free_block(act);
}

void QKE_sensors_free(ListBase *list)
{
  // Each brick is unlinked before it is freed, so the next read of the list head never meets
  // released memory.
  while (bSensor *sens = list_first<bSensor>(list)) {
    QVI_list_unlink(list, sens);
    QKE_sensor_free(sens);
  }
}

void QKE_controllers_free(ListBase *list)
{
  while (bController *cont = list_first<bController>(list)) {
    QVI_list_unlink(list, cont);
    // QKE_controller_free leaves slinks alone, so it is released here while the controller is
    // still valid.
    free_if_set(cont->slinks);
    cont->slinks = nullptr;
    QKE_controller_free(cont);
  }
}

void QKE_actuators_free(ListBase *list)
{
  while (bActuator *act = list_first<bActuator>(list)) {
    QVI_list_unlink(list, act);
    QKE_actuator_free(act);
  }
}

// dst is overwritten without being freed, so it must not own any bricks. A sensor that cannot be
// duplicated is skipped and the rest are still copied.
void QKE_sensors_copy(ListBase *dst, const ListBase *src)
{
  dst->first = dst->last = nullptr;
  for (const bSensor *sens = list_first<bSensor>(src); sens; sens = sens->next) {
    bSensor *copy = static_cast<bSensor *>(MEM_duplicate_block(sens));
    if (!copy) {
      continue;
    }
    copy->next = copy->prev = nullptr;
    copy->flag |= SENS_NEW;
    copy->data = MEM_duplicate_block(sens->data);
    // The new array still points at the source's controllers until
    // QKE_logic_set_new_pointers_object redirects it. When there is no array the count is zeroed,
    // so the two agree.
    copy->links = static_cast<bController **>(MEM_duplicate_block(sens->links));
    if (!copy->links) {
      copy->totlinks = 0;
    }
    QVI_list_push_back(dst, copy);
  }
}

void QKE_controllers_copy(ListBase *dst, const ListBase *src)
{
  dst->first = dst->last = nullptr;
  for (bController *cont = list_first<bController>(src); cont; cont = cont->next) {
    bController *copy = static_cast<bController *>(MEM_duplicate_block(cont));
    // Written to the source brick, so src's members change although the list is const. This note
    // is how links to the old controller later find the new one; a null after a failed copy leaves
    // those links where they were.
    cont->mynew = copy;
    if (!copy) {
      continue;
    }
    copy->next = copy->prev = nullptr;
    // The byte copy may have picked up a mynew from an earlier round, which would send links
    // astray.
    copy->mynew = nullptr;
    copy->flag |= CONT_NEW;
    copy->data = MEM_duplicate_block(cont->data);
    copy->links = static_cast<bActuator **>(MEM_duplicate_block(cont->links));
    if (!copy->links) {
      copy->totlinks = 0;
    }
    // The byte copy shares the source's slinks array. Dropping it here keeps QKE_controllers_free
    // from releasing the same block for both controllers.
    copy->slinks = nullptr;
    copy->totslinks = 0;
    QVI_list_push_back(dst, copy);
  }
}

// Works as for controllers, with mynew on each source actuator naming its copy. Object references
// inside the duplicated data still point at the original objects until redirect_object handles
// them.
void QKE_actuators_copy(ListBase *dst, const ListBase *src)
{
  dst->first = dst->last = nullptr;
  for (bActuator *act = list_first<bActuator>(src); act; act = act->next) {
    bActuator *copy = static_cast<bActuator *>(MEM_duplicate_block(act));
    act->mynew = copy;
    if (!copy) {
      continue;
    }
    copy->next = copy->prev = nullptr;
    copy->mynew = nullptr;
    copy->flag |= ACT_NEW;
    copy->data = MEM_duplicate_block(act->data);
    QVI_list_push_back(dst, copy);
  }
}

// Looks through the sensors of every object in the main database, not just the controller's owner,
// so a link from another object is removed too. The controller itself is not freed.
void QKE_controller_unlink(bController *cont)
{
  for (Object *ob = first_object(); ob; ob = next_object(ob)) {
    for (bSensor *sens = list_first<bSensor>(&ob->sensors); sens; sens = sens->next) {
      links_remove(&sens->links, &sens->totlinks, cont);
    }
  }
}

// Has to run before QKE_controllers_free on the same list, since it walks the controllers while
// they still exist.
void QKE_controllers_unlink(ListBase *list)
{
  for (bController *cont = list_first<bController>(list); cont; cont = cont->next) {
    QKE_controller_unlink(cont);
  }
}

// The same search one stage further on: here the links arrays of controllers are cleared of the
// actuator.
void QKE_actuator_unlink(bActuator *act)
{
  for (Object *ob = first_object(); ob; ob = next_object(ob)) {
    for (bController *cont = list_first<bController>(&ob->controllers); cont; cont = cont->next) {
      links_remove(&cont->links, &cont->totlinks, act);
    }
  }
}

void QKE_actuators_unlink(ListBase *list)
{
  for (bActuator *act = list_first<bActuator>(list); act; act = act->next) {
    QKE_actuator_unlink(act);
  }
}

// Expects the bricks to be copied already and newid to be set on copied objects. If a copied
// sensor links to controllers P and Q and only P has a copy, its links become the copy of P and
// the original Q.
void QKE_logic_set_new_pointers_object(Object *ob)
{
  for (bSensor *sens = list_first<bSensor>(&ob->sensors); sens; sens = sens->next) {
    // Only bricks flagged as new are changed. The originals have to keep their links to the
    // original controllers.
    if (!(sens->flag & SENS_NEW)) {
      continue;
    }
    for (int a = 0; a < sens->totlinks && sens->links; a++) {
      if (sens->links[a] && sens->links[a]->mynew) {
        sens->links[a] = sens->links[a]->mynew;
      }
    }
  }
  for (bController *cont = list_first<bController>(&ob->controllers); cont; cont = cont->next) {
    if (!(cont->flag & CONT_NEW)) {
      continue;
    }
    for (int a = 0; a < cont->totlinks && cont->links; a++) {
      if (cont->links[a] && cont->links[a]->mynew) {
        cont->links[a] = cont->links[a]->mynew;
      }
    }
  }
  for (bActuator *act = list_first<bActuator>(&ob->actuators); act; act = act->next) {
    if (!(act->flag & ACT_NEW) || !act->data) {
      continue;
    }
    // Object references are followed through the object's newid, not through mynew, which exists
    // only between bricks.
    switch (act->type) {
      case ACT_OBJECT:
        redirect_object(&static_cast<bObjectActuator *>(act->data)->reference);
        break;
      case ACT_CAMERA:
        redirect_object(&static_cast<bCameraActuator *>(act->data)->ob);
        break;
      case ACT_EDIT_OBJECT:
        redirect_object(&static_cast<bEditObjectActuator *>(act->data)->ob);
        break;
      case ACT_SCENE:
        redirect_object(&static_cast<bSceneActuator *>(act->data)->camera);
        break;
    }
  }
}

void QKE_logic_set_new_pointers(void)
{
  for (Object *ob = first_object(); ob; ob = next_object(ob)) {
    QKE_logic_set_new_pointers_object(ob);
  }
}

// Ends a round of copying, so it has to come after the pointers are redirected. A leftover flag or
// mynew would make the next round change bricks that were finished long ago. Sensors have only the
// flag to clear.
void QKE_logic_clear_new_pointers_object(Object *ob)
{
  for (bSensor *sens = list_first<bSensor>(&ob->sensors); sens; sens = sens->next) {
    sens->flag &= ~SENS_NEW;
  }
  for (bController *cont = list_first<bController>(&ob->controllers); cont; cont = cont->next) {
    cont->mynew = nullptr;
    cont->flag &= ~CONT_NEW;
  }
  for (bActuator *act = list_first<bActuator>(&ob->actuators); act; act = act->next) {
    act->mynew = nullptr;
    act->flag &= ~ACT_NEW;
  }
}

void QKE_logic_clear_new_pointers(void)
{
  for (Object *ob = first_object(); ob; ob = next_object(ob)) {
    QKE_logic_clear_new_pointers_object(ob);
  }
}

// Clears the references that owner's bricks hold to removed, so none of them dangles once that
// object is freed. It handles one owner, so it has to be called for each object that might hold
// such a reference.
void QKE_logic_remove_object_pointer(Object *owner, Object *removed)
{
  auto clear = [removed](Object **ob) {
    if (*ob == removed) {
      *ob = nullptr;
    }
  };
  for (bSensor *sens = list_first<bSensor>(&owner->sensors); sens; sens = sens->next) {
    // data is an untyped pointer, so the brick's type decides which struct it may be read as; the
    // switch over actuators below does the same.
    if (sens->type == SENS_MESSAGE && sens->data) {
      clear(&static_cast<bMessageSensor *>(sens->data)->fromObject);
    }
  }
  for (bActuator *act = list_first<bActuator>(&owner->actuators); act; act = act->next) {
    void *data = act->data;
    if (!data) {
      continue;
    }
    switch (act->type) {
      case ACT_OBJECT:
        clear(&static_cast<bObjectActuator *>(data)->reference);
        break;
      case ACT_CAMERA:
        clear(&static_cast<bCameraActuator *>(data)->ob);
        break;
      case ACT_PROPERTY:
        clear(&static_cast<bPropertyActuator *>(data)->ob);
        break;
      case ACT_EDIT_OBJECT:
        clear(&static_cast<bEditObjectActuator *>(data)->ob);
        break;
      case ACT_PARENT:
        clear(&static_cast<bParentActuator *>(data)->ob);
        break;
      case ACT_SCENE:
        clear(&static_cast<bSceneActuator *>(data)->camera);
        break;
      case ACT_MESSAGE:
        clear(&static_cast<bMessageActuator *>(data)->toObject);
        break;
      // This struct holds two object references, and either or both may be the removed object.
      case ACT_ARMATURE:
        clear(&static_cast<bArmatureActuator *>(data)->target);
        clear(&static_cast<bArmatureActuator *>(data)->subtarget);
        break;
    }
  }
}

