/* The operators that add and remove sensors, controllers and actuators, the unique-name rule of
 * new bricks, and the kind names that collapsed brick headers show. */
#include "logic_intern.h"

#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_sca.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "id_types.h"
#include "logic_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "property_types.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The values index brick_ops and select the template instances below, so their order must match
// the rows of that table.
enum BrickKind { SENSOR, CONTROLLER, ACTUATOR };

struct BrickOps {
  const char *member; /* context member and data-access struct type */
  const char *struct_name;
  const char *what; /* "sensor", "controller", "actuator" in texts */
  const char *What;
  short shown_bit; /* Object.scaflag bit that shows the object's list */
};

const BrickOps brick_ops[] = {
    {"sensor", "Sensor", "sensor", "Sensor", OB_SHOWSENS},
    {"controller", "Controller", "controller", "Controller", OB_SHOWCONT},
    {"actuator", "Actuator", "actuator", "Actuator", OB_SHOWACT},
};

// Controller kinds do not depend on the object, so this list is complete by itself and the add
// operator gets no item callback. The row with a null identifier ends it.
const EnumPropertyItem controller_type_items[] = {
    {CONT_LOGIC_AND, "LOGIC_AND", 0, "And", "Logic And"},
    {CONT_LOGIC_OR, "LOGIC_OR", 0, "Or", "Logic Or"},
    {CONT_LOGIC_NAND, "LOGIC_NAND", 0, "Nand", "Logic Nand"},
    {CONT_LOGIC_NOR, "LOGIC_NOR", 0, "Nor", "Logic Nor"},
    {CONT_LOGIC_XOR, "LOGIC_XOR", 0, "Xor", "Logic Xor"},
    {CONT_LOGIC_XNOR, "LOGIC_XNOR", 0, "Xnor", "Logic Xnor"},
    {CONT_EXPRESSION, "EXPRESSION", 0, "Expression", ""},
    {CONT_PYTHON, "PYTHON", 0, "Python Script", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* Stand-ins until the data-access item functions give the list for the object at hand. */
const EnumPropertyItem sensor_default_items[] = {
    {SENS_ALWAYS, "ALWAYS", 0, "Always", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
const EnumPropertyItem actuator_default_items[] = {
    {ACT_OBJECT, "OBJECT", 0, "Motion", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// An "object" member in the context wins over the active object, so a button drawn for one
// object's row can add to that object while another is active.
Object *context_object(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer_of_type(C, "object", RNA_struct_find("Object"));
  if (ptr.data) {
    return static_cast<Object *>(ptr.data);
  }
  return CTX_get_active_object(C);
}

/* The object that decides the optional kinds: the context brick's owner, else the active one. */
Object *items_object(bContext *C, PointerRNA *ptr, BrickKind kind)
{
  // The first two characters of an ID name are its type code; testing them keeps data of another
  // ID type from being cast to Object.
  if (ptr && ptr->owner_id && std::strncmp(ptr->owner_id->name, "OB", 2) == 0) {
    return reinterpret_cast<Object *>(ptr->owner_id);
  }
  if (C) {
    PointerRNA brick = CTX_get_pointer_of_type(C, brick_ops[kind].member,
                                               RNA_struct_find(brick_ops[kind].struct_name));
    if (brick.data && brick.owner_id) {
      return reinterpret_cast<Object *>(brick.owner_id);
    }
    return CTX_get_active_object(C);
  }
  return nullptr;
}

/* A data-access pointer to the brick, owned by ob, and its "type" property. */
PropertyRNA *brick_type_property(Object *ob, BrickKind kind, void *brick, PointerRNA *r_ptr)
{
  // Without an object the pointer simply has no owner; the "type" property is still looked up from
  // the struct type.
  RNA_pointer_make(ob ? &ob->id : nullptr, RNA_struct_find(brick_ops[kind].struct_name), brick,
                   r_ptr);
  return RNA_struct_lookup_property(r_ptr, "type");
}

/* The data-access layer's kinds for the object, copied into a list the caller frees. */
EnumPropertyItem *kind_items(bContext *C, PointerRNA *ptr, BrickKind kind, int *free)
{
  // The item lookup needs a brick to point at, yet no real one exists while a menu is being built.
  // These zero-initialised statics fill that role and are shared by all calls.
  static bSensor sens_stub;
  static bActuator act_stub;
  void *stub = kind == SENSOR ? static_cast<void *>(&sens_stub) : &act_stub;
  PointerRNA brick;
  PropertyRNA *prop = brick_type_property(items_object(C, ptr, kind), kind, stub, &brick);
  EnumPropertyItem *items = nullptr;
  int total = 0;
  if (prop) {
    const EnumPropertyItem *source = nullptr;
    int count = 0, source_free = 0;
    RNA_property_enum_item_list(C, &brick, prop, &source, &count, &source_free);
    // Copying gives the caller one ownership rule, whether the source list is static or allocated
    // for this call.
    for (const EnumPropertyItem *item = source; item && item->identifier; item++) {
      RNA_enum_item_append(&items, &total, item);
    }
    if (source_free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(source));
    }
  }
  // Runs even when the property was not found, so the caller gets a properly ended, possibly empty
  // list that it must free.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// The item callback signature has no room for a brick kind, so each kind needs its own thin
// wrapper around kind_items.
EnumPropertyItem *sensor_kind_items(bContext *C, PointerRNA *ptr, int *free)
{
  return kind_items(C, ptr, SENSOR, free);
}

EnumPropertyItem *actuator_kind_items(bContext *C, PointerRNA *ptr, int *free)
{
  return kind_items(C, ptr, ACTUATOR, free);
}

bool object_poll(bContext *C)
{
  return ED_poll_object_active_editable(C) != 0;
}

// Refuses a brick whose owner comes from a linked library. With no brick in the context the poll
// passes, and remove_exec cancels instead.
template <BrickKind kind> bool brick_poll(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer_of_type(C, brick_ops[kind].member,
                                           RNA_struct_find(brick_ops[kind].struct_name));
  return !(ptr.data && ptr.owner_id && ptr.owner_id->lib);
}

// The target comes from the context alone, not from operator properties; a brick without an owner
// is rejected because its list could not be found.
template <BrickKind kind> int remove_exec(bContext *C, wmOperator *)
{
  PointerRNA ptr = CTX_get_pointer_of_type(C, brick_ops[kind].member,
                                           RNA_struct_find(brick_ops[kind].struct_name));
  auto *owner = reinterpret_cast<Object *>(ptr.owner_id);
  if (!ptr.data || !owner) {
    return OPERATOR_CANCELLED;
  }
  switch (kind) {
    case SENSOR:
      logic_sensor_remove(owner, static_cast<bSensor *>(ptr.data));
      break;
    case CONTROLLER:
      logic_controller_remove(owner, static_cast<bController *>(ptr.data));
      break;
    case ACTUATOR:
      logic_actuator_remove(owner, static_cast<bActuator *>(ptr.data));
      break;
  }
  // The brick is already freed here, so the notifier carries no reference to it.
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
  return OPERATOR_FINISHED;
}

/* The brick's name from the operator's name or its kind's name, cut to 31 and made unique. */
void brick_name_set(bContext *C, wmOperator *op, Object *ob, BrickKind kind, void *brick,
                    char *name, int type)
{
  // Stays empty when the caller gave no name, which selects the kind's name below.
  char given[256] = "";
  RNA_string_get(op->ptr, "name", given);
  const char *source = given;
  if (!given[0]) {
    PointerRNA ptr;
    PropertyRNA *prop = brick_type_property(ob, kind, brick, &ptr);
    const char *kind_name = nullptr;
    if (prop) {
      RNA_property_enum_name_of(C, &ptr, prop, type, &kind_name);
    }
    if (kind_name) {
      source = kind_name;
    }
  }
  // If neither source yields text, the name the brick was created with stays and is only made
  // unique.
  if (source[0]) {
    // The 32 bytes include the terminator, hence at most 31 characters.
    QVI_str_copy_bounded(name, source, 32);
  }
  logic_make_unique_brick_name(C, name);
}

// Creates the brick, appends it to the object's list and only then names it. The name check may
// therefore meet the new brick's own name, which it recognises by address.
template <BrickKind kind> int add_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  switch (kind) {
    case SENSOR: {
      bSensor *sens = QKE_sensor_new(type);
      // Failing before the list is touched leaves the object unchanged, and the same holds for the
      // other two kinds.
      if (!sens) {
        return OPERATOR_CANCELLED;
      }
      QVI_list_push_back(&ob->sensors, sens);
      brick_name_set(C, op, ob, kind, sens, sens->name, sens->type);
      break;
    }
    case CONTROLLER: {
      bController *cont = QKE_controller_new(type);
      if (!cont) {
        return OPERATOR_CANCELLED;
      }
      QVI_list_push_back(&ob->controllers, cont);
      brick_name_set(C, op, ob, kind, cont, cont->name, cont->type);
      // Puts the controller into the lowest state the object has set, so it is active in a current
      // state: an object state of 12 (bits 4 and 8) gives mask 4. An object with no state gives
      // mask 1.
      cont->state_mask = logic_first_state_bit(ob->state, OB_MAX_STATES);
      break;
    }
    case ACTUATOR: {
      bActuator *act = QKE_actuator_new(type);
      if (!act) {
        return OPERATOR_CANCELLED;
      }
      QVI_list_push_back(&ob->actuators, act);
      brick_name_set(C, op, ob, kind, act, act->name, act->type);
      break;
    }
  }
  // Unfolds the object's list for this kind; otherwise the new brick could land in a collapsed
  // one.
  ob->scaflag |= brick_ops[kind].shown_bit;
  WM_notifier_add(C, NOTIFY_LOGIC, nullptr);
  return OPERATOR_FINISHED;
}

// Sets no properties, since remove_exec takes its brick from the context; the template argument
// ties the poll and exec to the same kind.
template <BrickKind kind> void define_remove(wmOperatorType *ot, const char *idname,
                                             const char *ui_name, const char *tip)
{
  ot->idname = idname;
  ot->ui_name = ui_name;
  ot->tip = tip;
  ot->on_exec = remove_exec<kind>;
  ot->on_poll = brick_poll<kind>;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// The "type" and "name" properties defined here are the ones add_exec and brick_name_set read by
// name, so renaming one means changing both places.
template <BrickKind kind> void define_add(wmOperatorType *ot, const char *idname,
                                          const char *ui_name, const char *tip,
                                          const EnumPropertyItem *items,
                                          EnumPropertyItem *(*itemf)(bContext *, PointerRNA *,
                                                                     int *),
                                          const char *type_tip, const char *name_tip)
{
  ot->idname = idname;
  ot->ui_name = ui_name;
  ot->tip = tip;
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = add_exec<kind>;
  ot->on_poll = object_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "type", items, 0, "Type", type_tip);
  // With a callback, items serves only as the fallback list; with null, as for controllers, it is
  // the list in use.
  if (itemf) {
    RNA_def_enum_item_callback(prop, itemf);
  }
  RNA_def_string_prop(ot->props_struct, "name", "", 32, "Name", name_tip);
}

void LOGIC_OT_sensor_remove(wmOperatorType *ot)
{
  define_remove<SENSOR>(ot, "LOGIC_OT_sensor_remove", "Remove Sensor",
                        "Remove a sensor from the active object");
}

void LOGIC_OT_sensor_add(wmOperatorType *ot)
{
  define_add<SENSOR>(ot, "LOGIC_OT_sensor_add", "Add Sensor", "Add a sensor to the active object",
                     sensor_default_items, sensor_kind_items, "Type of sensor to add",
                     "Name of the Sensor to add");
}

void LOGIC_OT_controller_remove(wmOperatorType *ot)
{
  define_remove<CONTROLLER>(ot, "LOGIC_OT_controller_remove", "Remove Controller",
                            "Remove a controller from the active object");
}

void LOGIC_OT_controller_add(wmOperatorType *ot)
{
  define_add<CONTROLLER>(ot, "LOGIC_OT_controller_add", "Add Controller",
                         "Add a controller to the active object", controller_type_items, nullptr,
                         "Type of controller to add", "Name of the Controller to add");
}

void LOGIC_OT_actuator_remove(wmOperatorType *ot)
{
  define_remove<ACTUATOR>(ot, "LOGIC_OT_actuator_remove", "Remove Actuator",
                          "Remove a actuator from the active object");
}

void LOGIC_OT_actuator_add(wmOperatorType *ot)
{
  define_add<ACTUATOR>(ot, "LOGIC_OT_actuator_add", "Add Actuator",
                       "Add a actuator to the active object", actuator_default_items,
                       actuator_kind_items, "Type of actuator to add",
                       "Name of the Actuator to add");
}

// The range test comes before the table read. A null entry counts as unknown too, so actuator type
// 7 gives "unknown" just like -1 or 99.
const char *table_name(const char *const *table, int count, int type)
{
  return type >= 0 && type < count && table[type] ? table[type] : "unknown";
}

} // namespace

void logic_register_brick_operators(void)
{
  WM_operatortype_register(LOGIC_OT_sensor_remove);
  WM_operatortype_register(LOGIC_OT_sensor_add);
  WM_operatortype_register(LOGIC_OT_controller_remove);
  WM_operatortype_register(LOGIC_OT_controller_add);
  WM_operatortype_register(LOGIC_OT_actuator_remove);
  WM_operatortype_register(LOGIC_OT_actuator_add);
}

// Collects every property and brick name of the gathered objects, then raises the number in name
// until none of them equals it. Objects the filter leaves out are not considered, so the result
// depends on the current filter.
void logic_make_unique_brick_name(bContext *C, char *name)
{
  int count = 0;
  Object **objects = logic_gather_objects(C, &count, LOGIC_FILTER_NAMES);
  // Holds pointers into the bricks, not copies. If name belongs to a gathered brick, its own entry
  // changes along with it, which is why the loop below compares addresses first.
  std::vector<const char *> names;
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    for (auto *prop = static_cast<bProperty *>(ob->prop.first); prop; prop = prop->next) {
      names.push_back(prop->name);
    }
    for (auto *sens = static_cast<bSensor *>(ob->sensors.first); sens; sens = sens->next) {
      names.push_back(sens->name);
    }
    for (auto *cont = static_cast<bController *>(ob->controllers.first); cont;
         cont = cont->next) {
      names.push_back(cont->name);
    }
    for (auto *act = static_cast<bActuator *>(ob->actuators.first); act; act = act->next) {
      names.push_back(act->name);
    }
  }
  // Only the array is released; the objects and the names pointed to live on.
  if (objects) {
    MEM_free_block(objects);
  }
  // Ascending order lets one pass climb a run such as X1, X2, X3 without starting over.
  std::sort(names.begin(), names.end(),
            [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
  /* One pass can step onto a name sorted before the collision (X9 -> X10 after X10 was
   * passed): walk again until a pass changes nothing. Every step raises the number, so this
   * ends; the bound only guards names whose number no longer fits. */
  for (size_t pass = 0; pass <= names.size(); pass++) {
    bool changed = false;
    for (const char *other : names) {
      // Skips the brick's own entry, which would otherwise always match and push the number up
      // without need.
      if (other == name || std::strcmp(other, name) != 0) {
        continue;
      }
      // The next number is built in a larger buffer so that its full length can be checked before
      // it replaces name.
      char next[QVI_PATH_MAX];
      QVI_str_copy_bounded(next, name, sizeof(next));
      // Stops with the last name kept whole, since cutting a longer one to 31 characters could
      // drop the digits just raised.
      if (!QVI_path_next_number(next, 1) || std::strlen(next) > 31) {
        return;
      }
      QVI_str_copy_bounded(name, next, 32);
      changed = true;
    }
    if (!changed) {
      break;
    }
  }
}

// The type value is the index into the table, so the order of the names must follow the numeric
// sensor types.
const char *logic_sensor_kind_name(int type)
{
  static const char *const names[] = {"Always",   "Touch",   "Near",     "Keyboard", "Property",
                                      "Mouse",    "Collision", "Radar",  "Random",   "Ray",
                                      "Message",  "Joystick", "Actuator", "Delay",   "Armature"};
  return table_name(names, int(sizeof(names) / sizeof(*names)), type);
}

const char *logic_controller_kind_name(int type)
{
  static const char *const names[] = {"AND", "OR", "Expression", "Python",
                                      "NAND", "NOR", "XOR", "XNOR"};
  return table_name(names, int(sizeof(names) / sizeof(*names)), type);
}

// The null entries hold the places of type values without a name here; dropping one would shift
// every later name, such as "Constraint" at 9.
const char *logic_actuator_kind_name(int type)
{
  static const char *const names[] = {
      "Motion",  "Ipo",        "Lamp",   "Camera",  "Material", "Sound",        "Property",
      nullptr,   nullptr,      "Constraint", "Edit Object", "Scene", "Group",   "Random",
      "Message", "Action",     nullptr,  "Game",    "Visibility", "2D Filter",  "Parent",
      "Shape Action", "State", "Armature"};
  return table_name(names, int(sizeof(names) / sizeof(*names)), type);
}

// State 12 gives 4. Bits at or above examined_bits are ignored, so 0x40000000 gives 1 when 30 bits
// are examined but is returned itself with 32. A result of 1 can thus also mean that no bit was
// found.
int logic_first_state_bit(int state, int examined_bits)
{
  for (int bit = 0; bit < examined_bits; bit++) {
    // The unsigned cast and shift keep bit 31 well defined when 32 bits are examined.
    if (unsigned(state) & (1u << bit)) {
      return int(1u << bit);
    }
  }
  return 1;
}

// Needs no unlink step as the other two do: links run from sensor to controller to actuator, so no
// other brick refers to a sensor.
void logic_sensor_remove(Object *owner, bSensor *sens)
{
  QVI_list_unlink(&owner->sensors, sens);
  QKE_sensor_free(sens);
}

// Sensors hold pointers to their controllers, so the links have to go before the memory does, or
// they would be left dangling.
void logic_controller_remove(Object *owner, bController *cont)
{
  QVI_list_unlink(&owner->controllers, cont);
  QKE_controller_unlink(cont);
  QKE_controller_free(cont);
}

// Same order as for controllers, except that here the controllers hold the links to be cleared
// before the free.
void logic_actuator_remove(Object *owner, bActuator *act)
{
  QVI_list_unlink(&owner->actuators, act);
  QKE_actuator_unlink(act);
  QKE_actuator_free(act);
}
