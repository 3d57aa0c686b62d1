/* Game-logic bricks of objects: sensors detect events, controllers combine the pulses of their
 * linked sensors, actuators act on the game; each brick owns the settings record of its type.
 * Sensors link to controllers and controllers to actuators, also of other objects.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

struct Material;
struct Mesh;
struct Object;
struct Scene;
struct Text;
struct bAction;
struct bSound;

/* ---------------------------------------------------------------------- */
/* Bricks                                                                  */

struct bSensor {
  struct bSensor *next, *prev;
  short type;  /* SENS_* */
  short otype; /* the type the data was made for */
  short flag;  /* 0x1 shown expanded, 0x4 made by the last copy */
  short pulse; /* 0x1 pulse on true level, 0x4 on false level */
  short freq;  /* logic tics between pulses */
  short totlinks;
  short _pad0, _pad1;
  char name[32];
  void *data;                 /* owned settings record of the type, or none */
  struct bController **links; /* totlinks entries */
  short invert, level, tap;
  short _pad2;
};

struct bController {
  struct bController *next, *prev;
  struct bController *mynew; /* runtime: the copy, while bricks are copied */
  short type;                /* CONT_* */
  short flag;                /* 0x1 shown expanded, 0x4 made by the last copy, 0x10 priority */
  short totlinks;
  short otype;
  short totslinks;
  short _pad0, _pad1, _pad2;
  char name[32];
  void *data;               /* owned settings record of the type, or none */
  struct bActuator **links; /* totlinks entries */
  struct bSensor **slinks;  /* runtime: totslinks sensors linked to this controller */
  int state_mask;           /* exactly one of the 30 state bits */
  int _pad3;
};

struct bActuator {
  struct bActuator *next, *prev;
  struct bActuator *mynew; /* runtime: the copy, while bricks are copied */
  short type;              /* ACT_* */
  short flag;              /* 0x1 shown expanded, 0x4 made by the last copy */
  short otype;
  short _pad0;
  char name[32];
  void *data; /* owned settings record of the type, or none */
};

static_assert(sizeof(bSensor) % 8 == 0, "bSensor holds pointers");
static_assert(sizeof(bController) % 8 == 0, "bController holds pointers");
static_assert(sizeof(bActuator) % 8 == 0, "bActuator holds pointers");

/* bSensor.type */
#define SENS_ALWAYS 0
#define SENS_TOUCH 1
#define SENS_NEAR 2
#define SENS_KEYBOARD 3
#define SENS_PROPERTY 4
#define SENS_MOUSE 5
#define SENS_COLLISION 6
#define SENS_RADAR 7
#define SENS_RANDOM 8
#define SENS_RAY 9
#define SENS_MESSAGE 10
#define SENS_JOYSTICK 11
#define SENS_ACTUATOR 12
#define SENS_DELAY 13
#define SENS_ARMATURE 14

/* bController.type */
#define CONT_LOGIC_AND 0
#define CONT_LOGIC_OR 1
#define CONT_EXPRESSION 2
#define CONT_PYTHON 3
#define CONT_LOGIC_NAND 4
#define CONT_LOGIC_NOR 5
#define CONT_LOGIC_XOR 6
#define CONT_LOGIC_XNOR 7

/* bActuator.type */
#define ACT_OBJECT 0
#define ACT_IPO 1
#define ACT_CAMERA 3
#define ACT_SOUND 5
#define ACT_PROPERTY 6
#define ACT_ADD_OBJECT 7 /* removed: read from old documents only */
#define ACT_END_OBJECT 8 /* removed: read from old documents only */
#define ACT_CONSTRAINT 9
#define ACT_EDIT_OBJECT 10
#define ACT_SCENE 11
#define ACT_GROUP 12
#define ACT_RANDOM 13
#define ACT_MESSAGE 14
#define ACT_ACTION 15
#define ACT_GAME 17
#define ACT_VISIBILITY 18
#define ACT_2DFILTER 19
#define ACT_PARENT 20
#define ACT_SHAPEACTION 21
#define ACT_STATE 22
#define ACT_ARMATURE 23

/* ---------------------------------------------------------------------- */
/* Sensor settings                                                         */

struct bTouchSensor {
  char name[32];
  struct Material *ma;
  float dist, pad;
};

struct bNearSensor {
  char name[32];
  float dist, resetdist;
  int lastval, pad;
};

struct bKeyboardSensor {
  short key, qual, type, qual2;
  char targetName[32];
  char toggleName[32];
};

struct bPropertySensor {
  int type, pad;
  char name[32];
  char value[32];
  char maxvalue[32];
};

struct bMouseSensor {
  short type, flag, pad1, pad2;
};

struct bCollisionSensor {
  char name[32];
  char materialName[32];
  short damptimer, damp, mode, pad2;
};

struct bRadarSensor {
  char name[32];
  float angle, range;
  short flag, axis;
};

struct bRandomSensor {
  char name[32];
  int seed, delay;
};

struct bRaySensor {
  char name[32];
  float range;
  char propname[32];
  char matname[32];
  short mode, pad1;
  int axisflag;
};

struct bMessageSensor {
  struct Object *fromObject;
  char subject[32];
  char body[32];
};

struct bJoystickSensor {
  char name[32];
  char type, joyindex;
  short flag, axis, axis_single;
  int axisf, button, hat, hatf, precision;
};

struct bActuatorSensor {
  int type, pad;
  char name[32];
};

struct bDelaySensor {
  short delay, duration, flag, pad;
};

struct bArmatureSensor {
  char posechannel[32];
  char constraint[32];
  int type;
  float value;
};

/* ---------------------------------------------------------------------- */
/* Controller settings                                                     */

struct bExpressionCont {
  char str[128];
};

struct bPythonCont {
  struct Text *text;
  char module[64]; /* module and function name */
  int mode;        /* 0 script (text block), 1 module */
  int flag;        /* 0x1 reload the module on every run */
};

/* ---------------------------------------------------------------------- */
/* Actuator settings                                                       */

struct bObjectActuator {
  short flag, type, otype, damping;
  float forceloc[3], forcerot[3];
  float pad[3], pad1[3];
  float dloc[3], drot[3];
  float linearvelocity[3], angularvelocity[3];
  struct Object *reference;
};

struct bIpoActuator {
  short flag, type;
  int sta, end;
  char name[32];
  char frameProp[32];
  short pad1, pad2, pad3, pad4;
};

struct bCameraActuator {
  struct Object *ob;
  float height, min, max, pad;
  short pad1, axis;
  float pad2;
};

struct Sound3D {
  float min_gain, max_gain;
  float reference_distance, max_distance;
  float rolloff_factor;
  float cone_inner_angle, cone_outer_angle, cone_outer_gain;
};

struct bSoundActuator {
  short flag, sndnr;
  int pad1, pad2;
  short pad3[2];
  float volume, pitch;
  struct bSound *sound;
  Sound3D sound3D;
  short type, pad4, pad5, pad6[1];
};

struct bPropertyActuator {
  int pad, type;
  char name[32];
  char value[32];
  struct Object *ob;
};

/* The removed add-object actuator (type 7) of old documents. */
struct bAddObjectActuator {
  int time, pad;
  struct Object *ob;
};

struct bConstraintActuator {
  short type, mode, flag, damp, time, rotdamp;
  int pad;
  float minloc[3], maxloc[3];
  float minrot[3], maxrot[3];
  char matprop[32];
};

struct bEditObjectActuator {
  int time;
  short type, flag;
  struct Object *ob;
  struct Mesh *me;
  char name[32];
  float linVelocity[3], angVelocity[3];
  float mass;
  short localflag, dyn_operation;
};

struct bSceneActuator {
  short type, pad1;
  int pad;
  struct Scene *scene;
  struct Object *camera;
};

struct bGroupActuator {
  short flag, type;
  int sta, end;
  char name[32];
  short pad[3], cur, butsta, butend;
};

struct bRandomActuator {
  int seed, distribution;
  int int_arg_1, int_arg_2;
  float float_arg_1, float_arg_2;
  char propname[32];
};

struct bMessageActuator {
  char toPropName[32];
  struct Object *toObject;
  char subject[32];
  short bodyType, pad1;
  int pad2;
  char body[32];
};

struct bActionActuator {
  struct bAction *act;
  short type, flag;
  int sta, end;
  char name[32];
  char frameProp[32];
  short blendin, priority, end_reset, strideaxis;
  float stridelength;
};

struct bGameActuator {
  short flag, type;
  int sta, end;
  char filename[64];
  char loadaniname[64];
};

struct bVisibilityActuator {
  int flag; /* 0x1 invisible, 0x2 recursive, 0x4 occlusion */
};

struct bTwoDFilterActuator {
  char pad[4];
  short type, flag;
  int int_arg;
  float float_arg;
  struct Text *text;
};

struct bParentActuator {
  char pad[2];
  short flag;
  int type;
  struct Object *ob;
};

struct bStateActuator {
  int type; /* 0 copy, 1 add, 2 subtract, 3 invert */
  int mask;
};

struct bArmatureActuator {
  char posechannel[32];
  char constraint[32];
  int type;
  float weight;
  struct Object *target, *subtarget;
};

static_assert(sizeof(bTouchSensor) % 8 == 0, "bTouchSensor holds pointers");
static_assert(sizeof(bJoystickSensor) == 60, "bJoystickSensor has no implicit padding");
static_assert(sizeof(bRaySensor) == 108, "bRaySensor has no implicit padding");
static_assert(sizeof(bMessageSensor) % 8 == 0, "bMessageSensor holds pointers");
static_assert(sizeof(bPythonCont) % 8 == 0, "bPythonCont holds pointers");
static_assert(sizeof(bObjectActuator) % 8 == 0, "bObjectActuator holds pointers");
static_assert(sizeof(bSoundActuator) % 8 == 0, "bSoundActuator holds pointers");
static_assert(sizeof(bEditObjectActuator) % 8 == 0, "bEditObjectActuator holds pointers");
static_assert(sizeof(bMessageActuator) % 8 == 0, "bMessageActuator holds pointers");
static_assert(sizeof(bActionActuator) % 8 == 0, "bActionActuator holds pointers");
static_assert(sizeof(bGameActuator) == 140, "bGameActuator has no implicit padding");
static_assert(sizeof(bTwoDFilterActuator) % 8 == 0, "bTwoDFilterActuator holds pointers");
static_assert(sizeof(bArmatureActuator) % 8 == 0, "bArmatureActuator holds pointers");
