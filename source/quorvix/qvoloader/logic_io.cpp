/* Game properties and logic bricks of objects in documents.
 *
 * Writing: each game property, then its value block when the value does not live in the
 * record; each sensor and controller with its link array and settings; each actuator with its
 * settings. Settings are written as the struct their brick's type names.
 *
 * Direct linking: settings are claimed only as the struct of their brick's type and keep only
 * the ID pointers library linking resolves; link arrays are relinked with their counts cut to
 * what was stored; controllers and actuators enter the global map, where the links of every
 * object's sensors and controllers find them in library linking. A controller belongs to at
 * least one state, and so does the object.
 *
 * Library linking: links resolve through the global map (entries that do not are dropped),
 * settings resolve their data blocks. */

#include "pose_io.h"
#include "QKE_sca.h"

#include "datablock_io.h"
#include "session_io.h"

#include "QVO_format.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "MEM_guardedalloc.h"

#include "id_types.h"
#include "logic_types.h"
#include "object_types.h"
#include "property_types.h"

#include <algorithm>
#include <climits>
#include <cstring>


/* ---------------------------------------------------------------------- */
/* Settings structs by brick type                                          */

namespace
{
// One row of the tables below, which are searched from the top. A brick type without a row has no
// settings struct: writing skips its settings block, and direct linking leaves its data null.
struct qvo_BrickType {
  short type;
  const char *struct_name;
};

const qvo_BrickType qvo_sensor_types[] = {
    {SENS_TOUCH, "bTouchSensor"},       {SENS_NEAR, "bNearSensor"},
    {SENS_KEYBOARD, "bKeyboardSensor"}, {SENS_PROPERTY, "bPropertySensor"},
    {SENS_MOUSE, "bMouseSensor"},       {SENS_COLLISION, "bCollisionSensor"},
    {SENS_RADAR, "bRadarSensor"},       {SENS_RANDOM, "bRandomSensor"},
    {SENS_RAY, "bRaySensor"},           {SENS_MESSAGE, "bMessageSensor"},
    {SENS_JOYSTICK, "bJoystickSensor"}, {SENS_ACTUATOR, "bActuatorSensor"},
    {SENS_DELAY, "bDelaySensor"},       {SENS_ARMATURE, "bArmatureSensor"},
};

// Only these two controller types carry settings. A controller of another type is stored as its
// record and link array alone.
const qvo_BrickType qvo_controller_types[] = {
    {CONT_EXPRESSION, "bExpressionCont"},
    {CONT_PYTHON, "bPythonCont"},
};

// Two types may share a struct, as action and shape action do. The add-object type has no row
// because this table also drives writing; qvo_actuator_read_struct adds it for reading only.
const qvo_BrickType qvo_actuator_types[] = {
    {ACT_OBJECT, "bObjectActuator"},
    {ACT_IPO, "bIpoActuator"},
    {ACT_CAMERA, "bCameraActuator"},
    {ACT_SOUND, "bSoundActuator"},
    {ACT_PROPERTY, "bPropertyActuator"},
    {ACT_CONSTRAINT, "bConstraintActuator"},
    {ACT_EDIT_OBJECT, "bEditObjectActuator"},
    {ACT_SCENE, "bSceneActuator"},
    {ACT_GROUP, "bGroupActuator"},
    {ACT_RANDOM, "bRandomActuator"},
    {ACT_MESSAGE, "bMessageActuator"},
    {ACT_ACTION, "bActionActuator"},
    {ACT_SHAPEACTION, "bActionActuator"},
    {ACT_GAME, "bGameActuator"},
    {ACT_VISIBILITY, "bVisibilityActuator"},
    {ACT_2DFILTER, "bTwoDFilterActuator"},
    {ACT_PARENT, "bParentActuator"},
    {ACT_STATE, "bStateActuator"},
    {ACT_ARMATURE, "bArmatureActuator"},
};

/* An ID pointer inside a brick's settings. */
struct qvo_BrickID {
  // Address of the pointer within the settings block, so it is valid only while that block lives
  // and must be collected again for each brick.
  void **field;
  // Code the data block must have, handed to qvo_resolve_id. It has to agree with the field's real
  // type, since void ** hides that type from the compiler.
  short code;
  // Passed on as the last argument of qvo_resolve_id; among the bricks only the sound actuator's
  // sound sets it to 1.
  short user;
};

/* Bricks resolve at most two data blocks each. */
constexpr int QVO_BRICK_IDS_MAX = 2;
} // namespace

// Taking the table by reference lets N follow its size, so adding a row needs no change here. A
// type that is not found gives null, which callers treat as "no settings".
template <size_t N> static const char *qvo_brick_struct(const qvo_BrickType (&table)[N], short type)
{
  for (const qvo_BrickType &row : table) {
    if (row.type == type) {
      return row.struct_name;
    }
  }
  return nullptr;
}

/* Old documents still hold the removed add-object actuator; version patching replaces it. */
static const char *qvo_actuator_read_struct(short type)
{
  // Writing looks in the table directly, so an actuator still of the old type would be stored
  // without its settings block.
  return type == ACT_ADD_OBJECT ? "bAddObjectActuator" : qvo_brick_struct(qvo_actuator_types, type);
}

// Takes the pointer by reference so that the address returned is that of the field itself; with a
// copy, resolving would change a temporary and leave the settings untouched.
template <typename T> static void **qvo_field(T *&field)
{
  return reinterpret_cast<void **>(&field);
}

// Fills ids and returns how many entries are valid. It serves twice: direct linking uses it to
// decide which pointers survive, library linking to resolve them. A new ID pointer in a sensor's
// settings must be listed here, or it is cleared on reading. The same holds for the controller and
// actuator versions, and none may return more than QVO_BRICK_IDS_MAX.
static int qvo_sensor_ids(bSensor *sens, qvo_BrickID *ids)
{
  // Settings that were not found in the document leave data null, and then there is no field whose
  // address could be taken.
  if (!sens->data) {
    return 0;
  }
  switch (sens->type) {
  case SENS_TOUCH:
    ids[0] = {qvo_field(static_cast<bTouchSensor *>(sens->data)->ma), ID_MA, 0};
    return 1;
  case SENS_MESSAGE:
    ids[0] = {qvo_field(static_cast<bMessageSensor *>(sens->data)->fromObject), ID_OB, 0};
    return 1;
  default:
    return 0;
  }
}

static int qvo_controller_ids(bController *cont, qvo_BrickID *ids)
{
  // The type test comes before the cast: an expression controller also has data, but of another
  // struct.
  if (!cont->data || cont->type != CONT_PYTHON) {
    return 0;
  }
  ids[0] = {qvo_field(static_cast<bPythonCont *>(cont->data)->text), ID_TX, 0};
  return 1;
}

static int qvo_actuator_ids(bActuator *act, qvo_BrickID *ids)
{
  void *data = act->data;
  if (!data) {
    return 0;
  }
  switch (act->type) {
  case ACT_OBJECT:
    ids[0] = {qvo_field(static_cast<bObjectActuator *>(data)->reference), ID_OB, 0};
    return 1;
  case ACT_CAMERA:
    ids[0] = {qvo_field(static_cast<bCameraActuator *>(data)->ob), ID_OB, 0};
    return 1;
  case ACT_SOUND:
    ids[0] = {qvo_field(static_cast<bSoundActuator *>(data)->sound), ID_SO, 1};
    return 1;
  case ACT_PROPERTY:
    ids[0] = {qvo_field(static_cast<bPropertyActuator *>(data)->ob), ID_OB, 0};
    return 1;
  // Listed although the type is no longer written: without it the object pointer of an old
  // document would be cleared before version patching could use it.
  case ACT_ADD_OBJECT:
    ids[0] = {qvo_field(static_cast<bAddObjectActuator *>(data)->ob), ID_OB, 0};
    return 1;
  case ACT_EDIT_OBJECT: {
    bEditObjectActuator *eoa = static_cast<bEditObjectActuator *>(data);
    ids[0] = {qvo_field(eoa->ob), ID_OB, 0};
    ids[1] = {qvo_field(eoa->me), ID_ME, 0};
    return 2;
  }
  case ACT_SCENE: {
    bSceneActuator *sa = static_cast<bSceneActuator *>(data);
    ids[0] = {qvo_field(sa->scene), ID_SC, 0};
    ids[1] = {qvo_field(sa->camera), ID_OB, 0};
    return 2;
  }
  case ACT_MESSAGE:
    ids[0] = {qvo_field(static_cast<bMessageActuator *>(data)->toObject), ID_OB, 0};
    return 1;
  // Both types keep their settings in the same struct, so one cast serves them.
  case ACT_ACTION:
  case ACT_SHAPEACTION:
    ids[0] = {qvo_field(static_cast<bActionActuator *>(data)->act), ID_AC, 0};
    return 1;
  case ACT_2DFILTER:
    ids[0] = {qvo_field(static_cast<bTwoDFilterActuator *>(data)->text), ID_TX, 0};
    return 1;
  case ACT_PARENT:
    ids[0] = {qvo_field(static_cast<bParentActuator *>(data)->ob), ID_OB, 0};
    return 1;
  case ACT_ARMATURE: {
    bArmatureActuator *aa = static_cast<bArmatureActuator *>(data);
    ids[0] = {qvo_field(aa->target), ID_OB, 0};
    ids[1] = {qvo_field(aa->subtarget), ID_OB, 0};
    return 2;
  }
  default:
    return 0;
  }
}

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

/* A link array of count entries, never more than its allocation holds. */
static void qvo_write_links(WriteData *wd, int count, const void *links)
{
  if (links) {
    // The block's own length bounds the count: a totlinks of 5 over a block of 3 pointers writes 3
    // entries, and a negative totlinks writes none.
    const size_t held = MEM_block_length(links) / sizeof(void *);
    qvo_write_pointer_array(wd, int(std::min<size_t>(size_t(std::max(count, 0)), held)), links);
  }
}

static void qvo_write_properties(WriteData *wd, const ListBase *properties)
{
  for (const bProperty *prop = static_cast<const bProperty *>(properties->first); prop;
       prop = prop->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bProperty", 1, prop);
    // A value held in the record has poin aimed at the record's own data field and already went
    // out with the struct; only a block of its own is written here, at its full allocated length.
    if (prop->poin && prop->poin != &prop->data) {
      qvo_write_raw(wd, QVO_CODE_DATA, MEM_block_length(prop->poin), prop->poin);
    }
  }
}

void qvo_write_logic_bricks(WriteData *wd, Object *ob)
{
  if (!ob) {
    return;
  }
  qvo_write_properties(wd, &ob->prop);
  for (const bSensor *sens = static_cast<const bSensor *>(ob->sensors.first); sens;
       sens = sens->next) {
    // The record keeps its totlinks as it is, even if fewer links follow; qvo_restore_links fits
    // the count to the array when the document is read.
    qvo_write_struct(wd, QVO_CODE_DATA, "bSensor", 1, sens);
    qvo_write_links(wd, sens->totlinks, sens->links);
    if (const char *name = qvo_brick_struct(qvo_sensor_types, sens->type)) {
      qvo_write_struct(wd, QVO_CODE_DATA, name, 1, sens->data);
    }
  }
  for (const bController *cont = static_cast<const bController *>(ob->controllers.first); cont;
       cont = cont->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bController", 1, cont);
    qvo_write_links(wd, cont->totlinks, cont->links);
    if (const char *name = qvo_brick_struct(qvo_controller_types, cont->type)) {
      qvo_write_struct(wd, QVO_CODE_DATA, name, 1, cont->data);
    }
  }
  // Actuators end the chain from sensor to controller to actuator, so they have no link array to
  // write.
  for (const bActuator *act = static_cast<const bActuator *>(ob->actuators.first); act;
       act = act->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bActuator", 1, act);
    if (const char *name = qvo_brick_struct(qvo_actuator_types, act->type)) {
      qvo_write_struct(wd, QVO_CODE_DATA, name, 1, act->data);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

/* A string property's text is read as a terminated buffer of the full length every string
 * operation assumes, whatever was stored. */
static void *qvo_restore_string_value(void *stored, size_t length)
{
  // Too short a block, or none at all (length 0), is replaced by a zeroed one of full size. The
  // zeroed tail ends the copied text, so a stored block of 6 bytes gives those 6 bytes followed by
  // zeros.
  if (length < GPROP_STRING_LEN) {
    char *text = static_cast<char *>(MEM_alloc_block_zeroed(GPROP_STRING_LEN, "property string"));
    if (text && stored) {
      std::memcpy(text, stored, length);
    }
    if (stored) {
      MEM_free_block(stored);
    }
    stored = text;
  }
  // Still null here if the allocation failed. A block that was long enough is kept as it is and
  // only has its last text byte forced to zero, which cuts an unterminated text.
  if (stored) {
    static_cast<char *>(stored)[GPROP_STRING_LEN - 1] = '\0';
  }
  return stored;
}

static void qvo_restore_properties(FileData *fd, ListBase *properties)
{
  // Relinking comes first, because the loop walks the list through the new next pointers.
  qvo_relink_list(fd, properties, "bProperty");
  for (bProperty *prop = static_cast<bProperty *>(properties->first); prop; prop = prop->next) {
    // The copy holds the pointers as they were before this call. next and prev are already
    // relinked and are put straight back, while poin is still an old address and must be looked
    // up.
    const bProperty stored = qvo_take_pointers(fd, "bProperty", prop);
    prop->next = stored.next;
    prop->prev = stored.prev;
    qvo_terminate(prop->name);

    size_t length = 0;
    void *value = qvo_new_data_record(fd, stored.poin, &length);
    // A string never falls back to the word in the record: even without a stored block it gets an
    // empty buffer of its own.
    if (prop->type == GPROP_STRING) {
      prop->poin = qvo_restore_string_value(value, value ? length : 0);
      continue;
    }
    /* A separate value shorter than the word it stands for is not one. */
    if (value && length < sizeof(prop->data)) {
      MEM_free_block(value);
      value = nullptr;
    }
    // The self-pointer has to be set anew, as the stored one is an address from when the document
    // was written. qvo_release_properties relies on this exact address to tell a value in the
    // record from a block it must free.
    prop->poin = value ? value : &prop->data;
  }
}

/* A brick's settings claimed as struct_name (null: the type has none), keeping of its pointers
 * only the ID pointers library linking resolves. */
template <typename Brick>
static void qvo_restore_brick_settings(FileData *fd, Brick *brick, const void *old,
                                       const char *struct_name,
                                       int (*ids_of)(Brick *, qvo_BrickID *))
{
  // data must be set before ids_of is called, since that reads the settings through the brick.
  brick->data = struct_name ? qvo_new_struct_address(fd, old, struct_name, 1) : nullptr;
  if (!brick->data) {
    return;
  }
  // The ID pointers are saved, all pointers of the record are cleared, and the saved ones are put
  // back. They are still old addresses at this point; qvo_resolve_brick_ids replaces them in
  // library linking.
  qvo_BrickID ids[QVO_BRICK_IDS_MAX];
  void *kept[QVO_BRICK_IDS_MAX];
  const int count = ids_of(brick, ids);
  for (int i = 0; i < count; i++) {
    kept[i] = *ids[i].field;
  }
  qvo_clear_record_pointers(fd, struct_name, brick->data, 1);
  for (int i = 0; i < count; i++) {
    *ids[i].field = kept[i];
  }
  qvo_terminate_record_strings(fd, struct_name, brick->data);
}

/* A link array; *totlinks is cut to the entries stored (0 without the array). The entries stay
 * old addresses until library linking. */
template <typename T> static T **qvo_restore_links(FileData *fd, T **old, short *totlinks)
{
  void **links = qvo_new_pointer_array(fd, old, 0);
  if (!links) {
    *totlinks = 0;
    return nullptr;
  }
  // Capped at SHRT_MAX because the count is a short. With 4 entries stored, a count of 6 becomes
  // 4, a count of 3 stays 3 and a negative count becomes 0.
  const size_t held = std::min<size_t>(MEM_block_length(links) / sizeof(void *), SHRT_MAX);
  *totlinks = short(std::clamp<int>(*totlinks, 0, int(held)));
  return reinterpret_cast<T **>(links);
}

static void qvo_restore_sensors(FileData *fd, ListBase *sensors)
{
  // A plain relink is enough for sensors: no link points to one, so they need no entry in the
  // global map, unlike controllers and actuators.
  qvo_relink_list(fd, sensors, "bSensor");
  for (bSensor *sens = static_cast<bSensor *>(sensors->first); sens; sens = sens->next) {
    const bSensor stored = qvo_take_pointers(fd, "bSensor", sens);
    sens->next = stored.next;
    sens->prev = stored.prev;
    qvo_terminate(sens->name);
    qvo_restore_brick_settings(fd, sens, stored.data,
                               qvo_brick_struct(qvo_sensor_types, sens->type), qvo_sensor_ids);
    sens->links = qvo_restore_links(fd, stored.links, &sens->totlinks);
  }
}

static void qvo_restore_controllers(FileData *fd, Object *ob)
{
  qvo_relink_global_list(fd, &ob->controllers, "bController");
  // A set initial state replaces the saved one: init_state 4 with state 1 gives state 4. With both
  // zero the object gets state 1, the same bit that controllers without a mask receive below.
  if (ob->init_state) {
    ob->state = ob->init_state;
  } else if (!ob->state) {
    ob->state = 1;
  }
  for (bController *cont = static_cast<bController *>(ob->controllers.first); cont;
       cont = cont->next) {
    const bController stored = qvo_take_pointers(fd, "bController", cont);
    cont->next = stored.next;
    cont->prev = stored.prev;
    cont->totslinks = 0; /* slinks are rebuilt by the game engine */
    qvo_terminate(cont->name);
    qvo_restore_brick_settings(fd, cont, stored.data,
                               qvo_brick_struct(qvo_controller_types, cont->type),
                               qvo_controller_ids);
    cont->links = qvo_restore_links(fd, stored.links, &cont->totlinks);
    if (cont->state_mask == 0) {
      cont->state_mask = 1;
    }
  }
}

static void qvo_restore_actuators(FileData *fd, ListBase *actuators)
{
  qvo_relink_global_list(fd, actuators, "bActuator");
  for (bActuator *act = static_cast<bActuator *>(actuators->first); act; act = act->next) {
    const bActuator stored = qvo_take_pointers(fd, "bActuator", act);
    act->next = stored.next;
    act->prev = stored.prev;
    qvo_terminate(act->name);
    qvo_restore_brick_settings(fd, act, stored.data, qvo_actuator_read_struct(act->type),
                               qvo_actuator_ids);
  }
}

// Link entries are not followed here, so the order of the four lists does not matter. Since links
// may cross objects, this must have run for every object involved before qvo_resolve_logic_bricks
// looks them up.
void qvo_restore_logic_bricks(FileData *fd, Object *ob)
{
  if (!ob) {
    return;
  }
  qvo_restore_properties(fd, &ob->prop);
  qvo_restore_sensors(fd, &ob->sensors);
  qvo_restore_controllers(fd, ob);
  qvo_restore_actuators(fd, &ob->actuators);
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

/* Entries that name no brick of struct_name in the global map are dropped, so every remaining
 * link is a brick. */
template <typename T>
static void qvo_resolve_links(FileData *fd, T **links, short *totlinks, const char *struct_name)
{
  if (!links) {
    *totlinks = 0;
    return;
  }
  int kept = 0;
  // Compacts in place: kept never passes i, so no unread entry is overwritten. Of four entries
  // where the second and fourth are unknown, the first and third move to the front, the rest
  // become null and the count drops to 2.
  for (int i = 0; i < *totlinks; i++) {
    if (T *found = static_cast<T *>(qvo_new_global_address(fd, links[i], struct_name))) {
      links[kept++] = found;
    }
  }
  for (int i = kept; i < *totlinks; i++) {
    links[i] = nullptr;
  }
  *totlinks = short(kept);
}

static void qvo_resolve_brick_ids(FileData *fd, const ID *owner, const qvo_BrickID *ids, int count)
{
  for (int i = 0; i < count; i++) {
    qvo_resolve_id(fd, owner, ids[i].field, ids[i].code, ids[i].user);
  }
}

void qvo_resolve_logic_bricks(FileData *fd, Object *ob)
{
  if (!ob) {
    return;
  }
  qvo_BrickID ids[QVO_BRICK_IDS_MAX];
  for (bSensor *sens = static_cast<bSensor *>(ob->sensors.first); sens; sens = sens->next) {
    qvo_resolve_links(fd, sens->links, &sens->totlinks, "bController");
    // The ids array is filled while the arguments are evaluated, before the call starts, so one
    // array can be reused for every brick.
    qvo_resolve_brick_ids(fd, &ob->id, ids, qvo_sensor_ids(sens, ids));
  }
  for (bController *cont = static_cast<bController *>(ob->controllers.first); cont;
       cont = cont->next) {
    qvo_resolve_links(fd, cont->links, &cont->totlinks, "bActuator");
    qvo_resolve_brick_ids(fd, &ob->id, ids, qvo_controller_ids(cont, ids));
    // Both are reset together so that the count never speaks for an array that is not there.
    cont->slinks = nullptr;
    cont->totslinks = 0;
  }
  for (bActuator *act = static_cast<bActuator *>(ob->actuators.first); act; act = act->next) {
    /* Motion and edit-object actuators are run without checking for settings. */
    const bool needs_settings = act->type == ACT_OBJECT || act->type == ACT_EDIT_OBJECT;
    if (!act->data && needs_settings) {
      // Newly made settings hold no addresses from the document, so resolving is skipped. Other
      // actuator types may keep null data, for which qvo_actuator_ids returns 0.
      QKE_actuator_init_data(act);
      continue;
    }
    qvo_resolve_brick_ids(fd, &ob->id, ids, qvo_actuator_ids(act, ids));
  }
}

/* ---------------------------------------------------------------------- */
/* Release                                                                 */

void qvo_release_properties(ListBase *properties)
{
  if (!properties) {
    return;
  }
  for (bProperty *prop = static_cast<bProperty *>(properties->first); prop;) {
    bProperty *next = prop->next;
    // A poin aimed at the record's own data is part of prop and goes with it; freeing it
    // separately would hand the allocator an address inside a block.
    if (prop->poin != &prop->data) {
      qvo_free_if_set(prop->poin);
    }
    MEM_free_block(prop);
    prop = next;
  }
  // Emptying the list head leaves no pointer to freed records, and a second call finds nothing to
  // do.
  properties->first = properties->last = nullptr;
}

void qvo_release_sensors(ListBase *sensors)
{
  if (!sensors) {
    return;
  }
  for (bSensor *sens = static_cast<bSensor *>(sensors->first); sens;) {
    bSensor *next = sens->next;
    // Frees the array only; the controllers it names belong to the lists of their objects.
    qvo_free_if_set(sens->links);
    qvo_free_if_set(sens->data);
    MEM_free_block(sens);
    sens = next;
  }
  sensors->first = sensors->last = nullptr;
}

void qvo_release_controllers(ListBase *controllers)
{
  if (!controllers) {
    return;
  }
  for (bController *cont = static_cast<bController *>(controllers->first); cont;) {
    bController *next = cont->next;
    qvo_free_if_set(cont->links);
    // Null after reading a document, but set once the game engine has built its links.
    qvo_free_if_set(cont->slinks);
    qvo_free_if_set(cont->data);
    MEM_free_block(cont);
    cont = next;
  }
  controllers->first = controllers->last = nullptr;
}

void qvo_release_actuators(ListBase *actuators)
{
  if (!actuators) {
    return;
  }
  for (bActuator *act = static_cast<bActuator *>(actuators->first); act;) {
    bActuator *next = act->next;
    qvo_free_if_set(act->data);
    MEM_free_block(act);
    act = next;
  }
  actuators->first = actuators->last = nullptr;
}
