/* Logic bricks, the data side: sensors, controllers and actuators of an object with their
 * type's settings record, freed and copied as lists, unlinked from the links that point at
 * them, relinked after objects were copied, and cleared of pointers to a removed object.
 * Objects are those of the current main database. Main thread. */
#pragma once

#include "listbase_types.h"
#include "logic_types.h"

struct Object;

/* bSensor, bController, bActuator .flag */
#define SENS_SHOW 0x1
#define SENS_NEW 0x4
#define CONT_SHOW 0x1
#define CONT_NEW 0x4
#define ACT_SHOW 0x1
#define ACT_NEW 0x4

/* New bricks of type with its settings and defaults, expanded, named "sensor", "cont" and
 * "act"; null on no memory. */
bSensor *QKE_sensor_new(int type);
bController *QKE_controller_new(int type);
bActuator *QKE_actuator_new(int type);
/* Replace the brick's settings by fresh ones of its current type (none for types without). */
void QKE_sensor_init_data(bSensor *sens);
void QKE_controller_init_data(bController *cont);
void QKE_actuator_init_data(bActuator *act);

/* Free a brick with its settings and link array (not unlinked from a list); null ignored. */
void QKE_sensor_free(bSensor *sens);
void QKE_controller_free(bController *cont);
void QKE_actuator_free(bActuator *act);
/* Free every brick of the list; controllers also lose their sensor links. */
void QKE_sensors_free(ListBase *list);
void QKE_controllers_free(ListBase *list);
void QKE_actuators_free(ListBase *list);

/* Empty dst, then append a copy of every brick of src, marked new, with its own settings and
 * link arrays that still point at src's bricks; controllers and actuators of src point at their
 * copy in mynew. */
void QKE_sensors_copy(ListBase *dst, const ListBase *src);
void QKE_controllers_copy(ListBase *dst, const ListBase *src);
void QKE_actuators_copy(ListBase *dst, const ListBase *src);

/* Remove the controller (actuator) from every sensor's (controller's) links. */
void QKE_controller_unlink(bController *cont);
void QKE_controllers_unlink(ListBase *list);
void QKE_actuator_unlink(bActuator *act);
void QKE_actuators_unlink(ListBase *list);

/* After copying: links and object pointers of the new bricks go to the copies. */
void QKE_logic_set_new_pointers_object(Object *ob);
void QKE_logic_set_new_pointers(void);
/* Forget the copy marks and mynew pointers. */
void QKE_logic_clear_new_pointers_object(Object *ob);
void QKE_logic_clear_new_pointers(void);
/* Every pointer of owner's bricks to removed becomes null. */
void QKE_logic_remove_object_pointer(Object *owner, Object *removed);
