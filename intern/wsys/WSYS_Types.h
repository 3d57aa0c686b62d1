/* Value types, event codes and key codes shared by every window-system class and the flat
 * interface. The numbers are part of the interface: the window manager stores and compares them. */
#pragma once

#include <cstdint>

/* Milliseconds. */
using WSYS_Time = uint64_t;

enum WSYS_WindowState : int32_t {
  WSYS_WINDOW_STATE_NORMAL = 0,
  WSYS_WINDOW_STATE_MAXIMIZED = 1,
  WSYS_WINDOW_STATE_MINIMIZED = 2,
  WSYS_WINDOW_STATE_FULLSCREEN = 3,
};

enum WSYS_DrawingContextType : int32_t {
  WSYS_DRAWING_CONTEXT_NONE = 0,
  WSYS_DRAWING_CONTEXT_OPENGL = 1,
};

enum WSYS_GrabCursorMode : int32_t {
  WSYS_GRAB_DISABLED = 0,
  WSYS_GRAB_NORMAL = 1, /* captured, moves freely */
  WSYS_GRAB_WRAP = 2,   /* wraps around the grab bounds, motion accumulated */
  WSYS_GRAB_HIDE = 3,   /* as wrap, hidden, put back where the grab started */
};

enum WSYS_ModifierKeyIndex : int32_t {
  WSYS_MODIFIER_LEFT_SHIFT = 0,
  WSYS_MODIFIER_RIGHT_SHIFT = 1,
  WSYS_MODIFIER_LEFT_ALT = 2,
  WSYS_MODIFIER_RIGHT_ALT = 3,
  WSYS_MODIFIER_LEFT_CONTROL = 4,
  WSYS_MODIFIER_RIGHT_CONTROL = 5,
  WSYS_MODIFIER_OS = 6,
  WSYS_MODIFIER_COUNT = 7,
};

enum WSYS_MouseButton : int32_t {
  WSYS_BUTTON_LEFT = 0,
  WSYS_BUTTON_MIDDLE = 1,
  WSYS_BUTTON_RIGHT = 2,
  WSYS_BUTTON_4 = 3,
  WSYS_BUTTON_5 = 4,
};

enum WSYS_WindowOrder : int32_t {
  WSYS_WINDOW_ORDER_TOP = 0,
  WSYS_WINDOW_ORDER_BOTTOM = 1,
};

/* Codes 0 and 5 are never produced; 10 only for a termination signal. */
enum WSYS_EventType : int32_t {
  WSYS_EVENT_NONE = 0,
  WSYS_EVENT_CURSOR_MOVE = 1,
  WSYS_EVENT_BUTTON_DOWN = 2,
  WSYS_EVENT_BUTTON_UP = 3,
  WSYS_EVENT_WHEEL = 4,
  WSYS_EVENT_NDOF_MOTION = 6,
  WSYS_EVENT_NDOF_BUTTON = 7,
  WSYS_EVENT_KEY_DOWN = 8,
  WSYS_EVENT_KEY_UP = 9,
  WSYS_EVENT_QUIT = 10,
  WSYS_EVENT_WINDOW_CLOSE = 11,
  WSYS_EVENT_WINDOW_ACTIVATE = 12,
  WSYS_EVENT_WINDOW_DEACTIVATE = 13,
  WSYS_EVENT_WINDOW_UPDATE = 14,
  WSYS_EVENT_WINDOW_SIZE = 15,
  WSYS_EVENT_WINDOW_MOVE = 16,
  WSYS_EVENT_DRAG_ENTERED = 17,
  WSYS_EVENT_DRAG_UPDATED = 18,
  WSYS_EVENT_DRAG_EXITED = 19,
  WSYS_EVENT_DRAG_DROP = 20,
};

enum WSYS_DragnDropType : int32_t {
  WSYS_DRAG_NONE = 0,
  WSYS_DRAG_FILENAMES = 1,
  WSYS_DRAG_STRING = 2,
  WSYS_DRAG_IMAGE = 3,
};

/* Key codes; WSYS_KEY_UNKNOWN keys yield no event. */
enum WSYS_Key : int32_t {
  WSYS_KEY_UNKNOWN = -1,
  WSYS_KEY_BACKSPACE = 0,
  WSYS_KEY_TAB = 1,
  WSYS_KEY_RETURN = 13,
  WSYS_KEY_ESCAPE = 27,
  WSYS_KEY_SPACE = 32,
  WSYS_KEY_QUOTE = 39,
  WSYS_KEY_COMMA = 44,
  WSYS_KEY_MINUS = 45,
  WSYS_KEY_PERIOD = 46,
  WSYS_KEY_SLASH = 47,
  WSYS_KEY_0 = 48, /* digits 48 to 57 */
  WSYS_KEY_9 = 57,
  WSYS_KEY_SEMICOLON = 59,
  WSYS_KEY_EQUAL = 61,
  WSYS_KEY_A = 65, /* letters 65 to 90 */
  WSYS_KEY_Z = 90,
  WSYS_KEY_LEFT_BRACKET = 91,
  WSYS_KEY_BACKSLASH = 92,
  WSYS_KEY_RIGHT_BRACKET = 93,
  WSYS_KEY_ACCENT_GRAVE = 96,
  WSYS_KEY_LEFT_SHIFT = 256,
  WSYS_KEY_RIGHT_SHIFT = 257,
  WSYS_KEY_LEFT_CONTROL = 258,
  WSYS_KEY_RIGHT_CONTROL = 259,
  WSYS_KEY_LEFT_ALT = 260,
  WSYS_KEY_RIGHT_ALT = 261,
  WSYS_KEY_OS = 262,
  WSYS_KEY_GR_LESS = 263, /* between left shift and Z on international keyboards */
  WSYS_KEY_LEFT_ARROW = 267,
  WSYS_KEY_RIGHT_ARROW = 268,
  WSYS_KEY_UP_ARROW = 269,
  WSYS_KEY_DOWN_ARROW = 270,
  WSYS_KEY_PRINT_SCREEN = 271,
  WSYS_KEY_PAUSE = 272,
  WSYS_KEY_INSERT = 273,
  WSYS_KEY_DELETE = 274,
  WSYS_KEY_HOME = 275,
  WSYS_KEY_END = 276,
  WSYS_KEY_PAGE_UP = 277,
  WSYS_KEY_PAGE_DOWN = 278,
  WSYS_KEY_NUMPAD_0 = 279, /* numeric pad digits 279 to 288 */
  WSYS_KEY_NUMPAD_9 = 288,
  WSYS_KEY_NUMPAD_PERIOD = 289,
  WSYS_KEY_NUMPAD_ENTER = 290,
  WSYS_KEY_NUMPAD_PLUS = 291,
  WSYS_KEY_NUMPAD_MINUS = 292,
  WSYS_KEY_NUMPAD_ASTERISK = 293,
  WSYS_KEY_NUMPAD_SLASH = 294,
  WSYS_KEY_F1 = 295, /* function keys 295 to 318 */
  WSYS_KEY_F24 = 318,
  WSYS_KEY_TEXT = 319, /* a key of no code of its own that types a character ("\u00e9") */
};

enum WSYS_TabletDevice : int32_t {
  WSYS_TABLET_NONE = 0,
  WSYS_TABLET_STYLUS = 1,
  WSYS_TABLET_ERASER = 2,
};

struct WSYS_TabletData {
  int32_t active; /* WSYS_TabletDevice */
  float pressure; /* 0 to 1 */
  float xtilt;    /* -1 to 1 */
  float ytilt;
};

struct WSYS_DisplaySetting {
  int32_t xPixels;
  int32_t yPixels;
  int32_t bpp;
  int32_t frequency; /* hertz */
};

/* Event data records: the events own them and hand them out through the data pointer. */
struct WSYS_EventCursorData {
  int32_t x, y; /* screen */
};
struct WSYS_EventButtonData {
  int32_t button; /* WSYS_MouseButton */
};
struct WSYS_EventWheelData {
  int32_t z; /* +1 away from the user, -1 towards */
};
struct WSYS_EventKeyData {
  int32_t key; /* WSYS_Key */
  char ascii;  /* Latin-1 character, 0 when none */
  char utf8[5]; /* the character the key types as UTF-8, terminated; empty when none */
};
struct WSYS_EventDragnDropData {
  int32_t x, y;     /* screen */
  int32_t dataType; /* WSYS_DragnDropType */
  void *data;       /* WSYS_FileList, text or image buffer; owned by the event */
};
struct WSYS_EventNDOFData {
  int32_t words[14];
};

/* Dropped file names: count heap strings, all freed with the event. */
struct WSYS_FileList {
  int32_t count;
  char **strings;
};

class WSYS_IEvent;
class WSYS_ITimerTask;
class WSYS_IWindow;

using WSYS_TimerCallback = void (*)(WSYS_ITimerTask *task, WSYS_Time elapsed);
/* Non-zero when the event was handled. */
using WSYS_EventCallback = int (*)(WSYS_IEvent *event, void *user_data);

/* 3D-mouse plug-in entry points (no device supplies them in this program). */
using WSYS_NDOFOpenCallback = int (*)(void);
using WSYS_NDOFCloseCallback = void (*)(int32_t device);
using WSYS_NDOFAttachCallback = int32_t (*)(void *device_state);
