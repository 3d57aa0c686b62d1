/* The brick window's data side: which objects the column filters gather, the block events of
 * both drawings (add, delete, kind change, state requests), the column menus and the moves of
 * collapsed bricks. */
#include "logic_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_sca.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"
#include "WM_undo_api.h"

#include "logic_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "space_editors_types.h"

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* The owner noted in mynew while gathering; null for bricks of objects not in main. */
Object *owner_of(const bController *cont)
{
  // Undoes the cast made in logic_gather_objects. The pointer is really an Object and must not be
  // read as a controller; it holds an owner only between that function's first loop and its last,
  // which resets it to null.
  return reinterpret_cast<Object *>(cont->mynew);
}

Object *owner_of(const bActuator *act)
{
  return reinterpret_cast<Object *>(act->mynew);
}

// Only adds bits, so the calls for selected objects and for the active one add up. The caller must
// have cleared scavisflag beforehand. The three bit arguments are the filter's bits for one rule,
// in sensor, controller, actuator order.
void set_visibility(Object *ob, short filter, int sens_bit, int cont_bit, int act_bit)
{
  if (filter & sens_bit) {
    ob->scavisflag |= OB_VIS_SENS;
  }
  if (filter & cont_bit) {
    ob->scavisflag |= OB_VIS_CONT;
  }
  if (filter & act_bit) {
    ob->scavisflag |= OB_VIS_ACT;
  }
}

/* One pass of the link rules; true when an object gained a column. */
bool link_pass(Main *main, short filter)
{
  bool changed = false;
  auto show = [&](Object *ob, short bit) {
    // Reports a change only when the bit was really missing. Bits are never removed during the
    // passes and each object has just three, so the repeated passes must come to an end.
    if (ob && !(ob->scavisflag & bit)) {
      ob->scavisflag |= bit;
      changed = true;
    }
  };
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    // Sensors column, followed backwards: an object gains it when one of its sensors links to a
    // controller whose owner already shows controllers.
    if ((filter & (BUTS_SENS_LINK | BUTS_SENS_STATE)) && !(ob->scavisflag & OB_VIS_SENS)) {
      for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
        // The array is tested along with the count, so a brick with a count but no link array is
        // passed over; single null links are skipped as well.
        for (int a = 0; a < sens->totlinks && sens->links; a++) {
          Object *owner = sens->links[a] ? owner_of(sens->links[a]) : nullptr;
          if (owner && (owner->scavisflag & OB_VIS_CONT)) {
            show(ob, OB_VIS_SENS);
          }
        }
      }
    }
    // The controllers column can be reached from either side: from actuators already shown, which
    // reveals this object, or from sensors already shown, which reveals the owners of the linked
    // controllers.
    if (filter & BUTS_CONT_LINK) {
      if (!(ob->scavisflag & OB_VIS_CONT)) {
        for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
          for (int a = 0; a < cont->totlinks && cont->links; a++) {
            Object *owner = cont->links[a] ? owner_of(cont->links[a]) : nullptr;
            if (owner && (owner->scavisflag & OB_VIS_ACT)) {
              show(ob, OB_VIS_CONT);
            }
          }
        }
      }
      // Not tied to whether this object already shows controllers, because the objects that gain
      // the column here may be other ones.
      if (ob->scavisflag & OB_VIS_SENS) {
        for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
          for (int a = 0; a < sens->totlinks && sens->links; a++) {
            show(sens->links[a] ? owner_of(sens->links[a]) : nullptr, OB_VIS_CONT);
          }
        }
      }
    }
    // Actuators column, followed forwards: an object that shows controllers reveals the owners of
    // all actuators they link to.
    if ((filter & (BUTS_ACT_LINK | BUTS_ACT_STATE)) && (ob->scavisflag & OB_VIS_CONT)) {
      for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
        for (int a = 0; a < cont->totlinks && cont->links; a++) {
          show(cont->links[a] ? owner_of(cont->links[a]) : nullptr, OB_VIS_ACT);
        }
      }
    }
  }
  return changed;
}

/* A new brick's name made unique after it joined the object's list. */
void add_requested_bricks(bContext *C, Main *main, int event)
{
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    switch (event) {
      case B_ADD_SENS:
        if (ob->scaflag & OB_ADDSENS) {
          // The request is cleared before the brick is made, so it is answered once even if no
          // brick comes back. Objects without the flag are left alone, and several flagged objects
          // get one brick each.
          ob->scaflag &= ~OB_ADDSENS;
          if (bSensor *sens = QKE_sensor_new(SENS_ALWAYS)) {
            QVI_list_push_back(&ob->sensors, sens);
            logic_make_unique_brick_name(C, sens->name);
            // Turns the object's column on, so that the new brick is not added to a hidden list.
            ob->scaflag |= OB_SHOWSENS;
          }
        }
        break;
      case B_ADD_CONT:
        if (ob->scaflag & OB_ADDCONT) {
          ob->scaflag &= ~OB_ADDCONT;
          if (bController *cont = QKE_controller_new(CONT_LOGIC_AND)) {
            QVI_list_push_back(&ob->controllers, cont);
            logic_make_unique_brick_name(C, cont->name);
            ob->scaflag |= OB_SHOWCONT;
            // The controller's mask is taken from the object's current state, not from a fixed
            // default.
            cont->state_mask = logic_first_state_bit(ob->state, 32);
          }
        }
        break;
      case B_ADD_ACT:
        if (ob->scaflag & OB_ADDACT) {
          ob->scaflag &= ~OB_ADDACT;
          if (bActuator *act = QKE_actuator_new(ACT_OBJECT)) {
            QVI_list_push_back(&ob->actuators, act);
            logic_make_unique_brick_name(C, act->name);
            ob->scaflag |= OB_SHOWACT;
          }
        }
        break;
      default:
        break;
    }
  }
}

/* The first brick of each object whose kind changed gets fresh data of its new kind. */
void change_kinds(Main *main, int event)
{
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    if (event == B_CHANGE_SENS) {
      for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
        // type is the kind chosen by the user and otype the kind the data was last made for, so a
        // difference marks a brick still to be converted. Fresh data is made while otype still
        // holds the former kind; only then are the two brought level.
        if (sens->type != sens->otype) {
          QKE_sensor_init_data(sens);
          sens->otype = sens->type;
          break;
        }
      }
    }
    else if (event == B_CHANGE_CONT) {
      for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
        if (cont->type != cont->otype) {
          QKE_controller_init_data(cont);
          cont->otype = cont->type;
          break;
        }
      }
    }
    else {
      // The last branch takes any other event, so callers must pass one of the three kind-change
      // codes; logic_brick_event does.
      for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
        if (act->type != act->otype) {
          QKE_actuator_init_data(act);
          act->otype = act->type;
          break;
        }
      }
    }
  }
}

void delete_marked(Main *main, int event)
{
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    if (event == B_DEL_SENS) {
      for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
        if (sens->flag & LOGIC_BRICK_DEL) {
          logic_sensor_remove(ob, sens);
          // Leaving the loop at once matters: sens has been removed, so its next pointer must not
          // be read. One event therefore removes at most one brick per object.
          break;
        }
      }
    }
    else if (event == B_DEL_CONT) {
      for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
        if (cont->flag & LOGIC_BRICK_DEL) {
          logic_controller_remove(ob, cont);
          break;
        }
      }
    }
    else {
      for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
        if (act->flag & LOGIC_BRICK_DEL) {
          logic_actuator_remove(ob, act);
          break;
        }
      }
    }
  }
}

/* The scene object whose list holds link, or null. */
Object *scene_owner(bContext *C, const ListBase Object::*list, const void *link)
{
  Scene *scene = CTX_get_scene(C);
  // A missing scene gives an empty walk and a null result. Only objects with a base in the current
  // scene are looked at, unlike the gathering, which goes through all of main.
  for (Base *base = scene ? first<Base>(scene->base) : nullptr; base; base = base->next) {
    if (base->object && QVI_list_index_of(&(base->object->*list), link) >= 0) {
      return base->object;
    }
  }
  return nullptr;
}

/* Moves brick before the nearest earlier (after the nearest later) brick accepted by pick. */
template <typename T, typename Pick> void move_in_list(ListBase *list, T *brick, bool up, Pick pick)
{
  // The target is found before anything is unlinked, as the search depends on the brick's own
  // neighbours. With A, h, B, where pick refuses h, moving B up gives B, A, h: the refused brick
  // is jumped over in one step.
  T *other = up ? brick->prev : brick->next;
  while (other && !pick(other)) {
    other = up ? other->prev : other->next;
  }
  // No accepted brick in that direction means the brick is already first or last among those that
  // count, and the list stays as it is.
  if (!other) {
    return;
  }
  QVI_list_unlink(list, brick);
  if (up) {
    QVI_list_insert_before(list, other, brick);
  }
  else {
    QVI_list_insert_after(list, other, brick);
  }
}

} // namespace

// Returns a new array that the caller must free with MEM_free_block, or null with a count of 0
// when there is no scene, no main or nothing to show. The work runs in fixed order: reset flags
// and note owners, seed from selection and active object, spread along links, collect, clean up.
Object **logic_gather_objects(bContext *C, int *r_count, short filter)
{
  *r_count = 0;
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  if (!scene || !main) {
    return nullptr;
  }
  // Covers all objects in main and not just the scene's, since links may lead to any of them and
  // flags from an earlier call would otherwise count as visible.
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    ob->scavisflag = 0;
    for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
      cont->mynew = reinterpret_cast<bController *>(ob);
    }
    for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
      act->mynew = reinterpret_cast<bActuator *>(ob);
    }
  }
  for (Base *base = first<Base>(scene->base); base; base = base->next) {
    // A selected object counts only if it shares a layer with the scene; the active object below
    // is added without either test.
    if (base->object && (base->lay & scene->lay) && (base->flag & BA_SELECT)) {
      set_visibility(base->object, filter, BUTS_SENS_SEL, BUTS_CONT_SEL, BUTS_ACT_SEL);
    }
  }
  if (Object *active = CTX_get_active_object(C)) {
    set_visibility(active, filter, BUTS_SENS_ACT, BUTS_CONT_ACT, BUTS_ACT_ACT);
  }
  if (filter & (BUTS_SENS_LINK | BUTS_CONT_LINK | BUTS_ACT_LINK | BUTS_SENS_STATE |
                BUTS_ACT_STATE)) {
    // One pass visits objects in list order, so a chain may need several. Say a sensor of A drives
    // a controller of B that drives an actuator of C, all link filters are on, only A's sensors
    // are shown and B is listed before A: the first pass reaches B, the second C, and the third
    // finds nothing new and stops.
    while (link_pass(main, filter)) {
    }
  }

  int count = 0;
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    count += ob->scavisflag != 0;
  }
  Object **objects = nullptr;
  if (count) {
    // Surplus objects beyond the limit are dropped from the end of the main list. The fill loop
    // below stops at the same count, so it cannot write past the array.
    count = count < LOGIC_MAX_OBJECTS ? count : LOGIC_MAX_OBJECTS;
    objects = MEM_calloc_array<Object *>(size_t(count), "idar");
    int n = 0;
    for (Object *ob = first<Object>(main->objects); ob && n < count; ob = static_cast<Object *>(ob->id.next)) {
      if (ob->scavisflag) {
        objects[n++] = ob;
      }
    }
  }

  // mynew was only borrowed to hold the owners, so it is reset on every controller and actuator
  // before returning; no disguised object pointer may be left behind.
  for (Object *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
      sens->flag &= ~SENS_NEW;
    }
    for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
      cont->flag &= ~CONT_NEW;
      cont->mynew = nullptr;
    }
    for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
      act->flag &= ~ACT_NEW;
      act->mynew = nullptr;
    }
  }
  *r_count = objects ? count : 0;
  return objects;
}

// The event carries no brick or object. The buttons leave their request in flags or in a changed
// type, and the helpers search main for them.
void logic_brick_event(bContext *C, void *, int event)
{
  Main *main = CTX_get_main(C);
  if (!main) {
    return;
  }
  switch (event) {
    case B_ADD_SENS:
    case B_ADD_CONT:
    case B_ADD_ACT:
      add_requested_bricks(C, main, event);
      // The undo step is pushed after the edit, so it records the finished result.
      ED_undo_push_step(C, event == B_ADD_SENS   ? "Add sensor"
                           : event == B_ADD_CONT ? "Add controller"
                                                 : "Add actuator");
      break;
    case B_CHANGE_SENS:
    case B_CHANGE_CONT:
    case B_CHANGE_ACT:
      change_kinds(main, event);
      break;
    case B_DEL_SENS:
    case B_DEL_CONT:
    case B_DEL_ACT:
      delete_marked(main, event);
      ED_undo_push_step(C, event == B_DEL_SENS   ? "Delete sensor"
                           : event == B_DEL_CONT ? "Delete controller"
                                                 : "Delete actuator");
      break;
    case B_SOUNDACT_BROWSE:
      logic_sound_actuator_browse(main);
      break;
    case B_SET_STATE_BIT:
    case B_INIT_STATE_BIT:
      logic_state_request_event(main, event);
      break;
    default:
      // Unknown events return here and skip the redraw notice that all handled events share.
      return;
  }
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
}

// Events: 0 shows the column, 1 hides it, 2 shows it and sets the lowest flag bit of each brick in
// it, 3 clears that bit and leaves the column alone. column indexes shown_bits, so it must be 0, 1
// or 2. Only objects that pass the editor's filter are touched.
void logic_column_menu_event(bContext *C, int column, int event)
{
  static const short shown_bits[] = {OB_SHOWSENS, OB_SHOWCONT, OB_SHOWACT};
  auto *slogic = static_cast<SpaceLogic *>(CTX_get_space_data(C));
  // Without a space to ask, the full filter is used, as in a newly created editor.
  const short filter = slogic ? slogic->scaflag : LOGIC_SCAFLAG_ALL;
  int count = 0;
  Object **objects = logic_gather_objects(C, &count, filter);
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (event == 0 || event == 2) {
      ob->scaflag |= shown_bits[column];
    }
    else if (event == 1) {
      ob->scaflag &= ~shown_bits[column];
    }
    if (event == 2 || event == 3) {
      auto set = [event](short &flag) {
        flag = event == 2 ? short(flag | 1) : short(flag & ~1);
      };
      if (column == 0) {
        for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
          set(sens->flag);
        }
      }
      else if (column == 1) {
        for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
          set(cont->flag);
        }
      }
      else {
        for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
          set(act->flag);
        }
      }
    }
  }
  if (objects) {
    // The array belongs to this function; the objects in it do not.
    MEM_free_block(objects);
  }
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
}

void logic_move_sensor(bContext *C, bSensor *sens, bool up)
{
  Object *ob = scene_owner(C, &Object::sensors, sens);
  if (!ob) {
    return;
  }
  // Sensors not flagged visible are jumped over, so each move makes a difference among the flagged
  // ones.
  move_in_list(&ob->sensors, sens, up, [](bSensor *s) { return (s->flag & SENS_VISIBLE) != 0; });
  ED_undo_push_step(C, "Move sensor");
}

void logic_move_controller(bContext *C, bController *cont, bool up)
{
  Object *ob = scene_owner(C, &Object::controllers, cont);
  if (!ob) {
    return;
  }
  // Neighbours count only if they share a state with the moved controller. With masks 3, 2, 1 in
  // the list, moving the last one up passes mask 2 (2 & 1 = 0) and stops at mask 3 (3 & 1 = 1), so
  // it lands in front.
  const int mask = cont->state_mask;
  move_in_list(&ob->controllers, cont, up,
               [mask](bController *c) { return (c->state_mask & mask) != 0; });
  ED_undo_push_step(C, "Move controller");
}

void logic_move_actuator(bContext *C, bActuator *act, bool up)
{
  Object *ob = scene_owner(C, &Object::actuators, act);
  if (!ob) {
    return;
  }
  // Same rule as for sensors, with the actuators' own visible flag.
  move_in_list(&ob->actuators, act, up, [](bActuator *a) { return (a->flag & ACT_VISIBLE) != 0; });
  ED_undo_push_step(C, "Move actuator");
}
