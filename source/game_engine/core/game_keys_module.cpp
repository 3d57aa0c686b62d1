/*
 * Builds the GameKeys Python module, which gives scripts a named integer for each key and mouse
 * event, and two functions that turn such a code into a name or a character. The init function
 * registers the module under its name and then fills its dictionary with letters, digits and the
 * table of other keys. The name lookup has no table of its own: it searches that same dictionary,
 * so a constant added there can be found by it too.
 */
#include "DV_GameKeys.h"
#include "DV_ScriptModuleConstant.h"

#include "SCA_KeyboardSensor.h"

namespace
{

struct KeyName {
  const char *name;
  int code;
};

/* After the letters and digits, in the module's order. */
const KeyName named_keys[] = {
    {"CAPSLOCKKEY", 123}, {"LEFTCTRLKEY", 124}, {"LEFTALTKEY", 125}, {"RIGHTALTKEY", 126},
    {"RIGHTCTRLKEY", 127}, {"RIGHTSHIFTKEY", 128}, {"LEFTSHIFTKEY", 129}, {"ESCKEY", 130},
    {"TABKEY", 131}, {"RETKEY", 13}, {"SPACEKEY", 32}, {"LINEFEEDKEY", 132},
    {"BACKSPACEKEY", 133}, {"DELKEY", 134}, {"SEMICOLONKEY", 135}, {"PERIODKEY", 46},
    {"COMMAKEY", 44}, {"QUOTEKEY", 136}, {"ACCENTGRAVEKEY", 137}, {"MINUSKEY", 45},
    {"SLASHKEY", 138}, {"BACKSLASHKEY", 139}, {"EQUALKEY", 140}, {"LEFTBRACKETKEY", 141},
    {"RIGHTBRACKETKEY", 142}, {"LEFTARROWKEY", 143}, {"DOWNARROWKEY", 144},
    {"RIGHTARROWKEY", 145}, {"UPARROWKEY", 146}, {"PAD2", 147}, {"PAD4", 148}, {"PAD6", 149},
    {"PAD8", 150}, {"PAD1", 151}, {"PAD3", 152}, {"PAD5", 153}, {"PAD7", 154}, {"PAD9", 155},
    {"PADPERIOD", 156}, {"PADSLASHKEY", 157}, {"PADASTERKEY", 42}, {"PAD0", 158},
    {"PADMINUS", 159}, {"PADENTER", 160}, {"PADPLUSKEY", 161},
    /* the function keys come here, then: */
    {"PAUSEKEY", 181}, {"INSERTKEY", 182}, {"HOMEKEY", 183}, {"PAGEUPKEY", 184},
    {"PAGEDOWNKEY", 185}, {"ENDKEY", 186}, {"LEFTMOUSE", 189}, {"MIDDLEMOUSE", 190},
    {"RIGHTMOUSE", 191}, {"WHEELUPMOUSE", 193}, {"WHEELDOWNMOUSE", 194}, {"MOUSEX", 195},
    {"MOUSEY", 196},
};

PyObject *event_to_string(PyObject *, PyObject *event)
{
  PyObject *module = PyImport_ImportModule("GameKeys");
  if (module == nullptr) {
    return nullptr;
  }
  PyObject *dict = PyModule_GetDict(module);
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  PyObject *found = nullptr;
  while (found == nullptr && PyDict_Next(dict, &pos, &key, &value)) {
    // The dictionary also holds the module's functions and entries such as __name__, which must
    // not be taken for key codes.
    if (!PyLong_Check(value)) {
      continue;
    }
    const int equal = PyObject_RichCompareBool(value, event, Py_EQ);
    // A comparison that raises counts as no match; its exception is cleared so that the search can
    // go on without a stale error.
    if (equal < 0) {
      PyErr_Clear();
    }
    else if (equal > 0) {
      // PyDict_Next lends its references, so the key needs one of its own to outlive the release
      // of the module.
      found = Py_NewRef(key);
    }
  }
  Py_DECREF(module);
  if (found == nullptr) {
    PyErr_SetString(PyExc_ValueError,
                    "GameKeys.EventToString(int): expected a valid int keyboard event");
  }
  return found;
}

PyObject *event_to_character(PyObject *, PyObject *args)
{
  int event, is_shift;
  if (!PyArg_ParseTuple(args, "ii:EventToCharacter", &event, &is_shift)) {
    return nullptr;
  }
  if (!SCA_KeyIsPrintable(event)) {
    // Keys without a character, such as the arrows, give an empty string rather than an exception.
    return PyUnicode_FromString("");
  }
  const char character = SCA_KeyCharacter(event, is_shift != 0);
  // A single char has no terminator, so the length has to be given.
  return PyUnicode_FromStringAndSize(&character, 1);
}

PyMethodDef game_keys_methods[] = {
    {"EventToCharacter", event_to_character, METH_VARARGS,
     "EventToCharacter(event, is_shift) - Take a valid event from the GameKeys module or Keyboard "
     "Sensor and return a character"},
    {"EventToString", event_to_string, METH_O,
     "EventToString(event) - Take a valid event from the GameKeys module or Keyboard Sensor and "
     "return a name"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef game_keys_module = {
    PyModuleDef_HEAD_INIT, "GameKeys", "This modules provides defines for key-codes", -1,
    game_keys_methods, nullptr, nullptr, nullptr, nullptr,
};

void add_code(PyObject *module, const char *name, int code)
{
  DV_AddModuleConstant(PyModule_GetDict(module), "GameKeys", name, PyLong_FromLong(code));
}

}  // namespace

PyObject *DV_InitGameKeys()
{
  if (PyObject *existing = PyImport_ImportModule("GameKeys")) {
    return existing;
  }
  // The failed import left an exception set, which must not linger while the module is created.
  PyErr_Clear();
  PyObject *module = PyModule_Create2(&game_keys_module, 1013);
  // Registering the module here is what lets EventToString and a later init call find it by
  // import. The table in sys.modules takes its own reference; the one from creation goes to the
  // caller.
  if (module == nullptr || PyDict_SetItemString(PyImport_GetModuleDict(), "GameKeys", module) != 0) {
    DV_ReportModuleNotMade("GameKeys");
    Py_XDECREF(module);
    return nullptr;
  }
  char name[16];
  for (int letter = 0; letter < 26; letter++) {
    const char key[2] = {char('A' + letter), '\0'};
    PyOS_snprintf(name, sizeof(name), "%sKEY", key);
    // Codes are those of the lower-case letters although the names are upper case: AKEY is 97,
    // ZKEY 122.
    add_code(module, name, 'a' + letter);
  }
  const char *digits[] = {"ZEROKEY", "ONEKEY", "TWOKEY", "THREEKEY", "FOURKEY",
                          "FIVEKEY", "SIXKEY", "SEVENKEY", "EIGHTKEY", "NINEKEY"};
  for (int digit = 0; digit < 10; digit++) {
    add_code(module, digits[digit], '0' + digit);
  }
  for (const KeyName &key : named_keys) {
    // The function keys go in just before PAUSEKEY, which keeps the dictionary in order of
    // insertion. F1KEY gets 162 and F19KEY 180, filling the gap between PADPLUSKEY at 161 and
    // PAUSEKEY at 181.
    if (key.code == 181) {
      for (int f = 1; f <= 19; f++) {
        PyOS_snprintf(name, sizeof(name), "F%dKEY", f);
        add_code(module, name, 161 + f);
      }
    }
    add_code(module, key.name, key.code);
  }
  return module;
}
