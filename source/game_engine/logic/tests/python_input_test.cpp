/* The script keyboard and mouse over a device table and a recording canvas: this frame's events
 * in code order, the pointer moved to a share of the canvas, and shown or hidden. */
#include "SCA_IInputDevice.h"
#include "SCA_PythonKeyboard.h"
#include "SCA_PythonMouse.h"
#include "recording_canvas.h"
#include "script_eval.h"

#include <gtest/gtest.h>

namespace
{

/* An expected text ending in "..." need only start the same. */
void expect_text(const std::string &got, const std::string &expected)
{
  // For "error: TypeError: ..." the first 18 characters are compared and the rest is free, since
  // Python words those messages itself. A bare "..." is not longer than 3 and is compared as it
  // stands.
  if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
    EXPECT_EQ(got.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
  }
  else {
    EXPECT_EQ(got, expected);
  }
}

struct Table : SCA_IInputDevice {
  // Any status other than none counts as down, so a key pressed this frame and a held one both do.
  bool KeyIsDown(int code) override { return EventSlot(code).status != NO_INPUTSTATUS; }
};

struct PythonInput : ::testing::Test {
  void SetUp() override
  {
    canvas.window_height = 600;
    // The fixture keeps only the script proxies and has no pointer to the keyboard and mouse
    // objects. TearDown gives back the one reference held on each.
    keyboard = (new SCA_PythonKeyboard(&keys))->ProxyWithOwnership(true);
    mouse = (new SCA_PythonMouse(&buttons, &canvas))->ProxyWithOwnership(true);
  }
  void TearDown() override
  {
    // The X form accepts null, which is what the pointers hold if SetUp stopped before filling
    // them.
    Py_XDECREF(keyboard);
    Py_XDECREF(mouse);
  }
  std::string keys_eval(const char *code) { return script_eval(code, keyboard, "k"); }
  std::string mouse_eval(const char *code) { return script_eval(code, mouse, "m"); }

  Table keys, buttons;
  RecordingCanvas canvas{RAS_Rect(0, 0, 800, 600)};
  PyObject *keyboard = nullptr;
  PyObject *mouse = nullptr;
};

TEST_F(PythonInput, KeyboardListsThisFramesKeysInCodeOrder)
{
  EXPECT_EQ(keys_eval("result = k.events"), "[]") << "no key down";
  // Z is set before A on purpose: the expected list has 97 before 122, so the order comes from the
  // codes and not from the order of the presses.
  keys.EventSlot(SCA_IInputDevice::KEY_Z) = {SCA_IInputDevice::ACTIVE, 1};
  keys.EventSlot(SCA_IInputDevice::KEY_A) = {SCA_IInputDevice::JUSTACTIVATED, 1};
  keys.EventSlot(SCA_IInputDevice::MOUSE_LEFT) = {SCA_IInputDevice::JUSTACTIVATED, 1};
  EXPECT_EQ(keys_eval("result = k.events"), "[(97, 1), (122, 2)]")
      << "pressed this frame, held, and no mouse code";
  // Moves the table on one frame: A goes from just activated, 1, to active, 2, while Z was active
  // already and stays 2.
  keys.AdvanceFrame();
  EXPECT_EQ(keys_eval("result = k.events"), "[(97, 2), (122, 2)]")
      << "the next frame's table: both held";
  expect_text(keys_eval("k.events = []"), "error: AttributeError: ...");
}

TEST_F(PythonInput, MouseEventsPositionAndVisibility)
{
  // The position is a share of the canvas: 200 / 800 = 0.25 across and 150 / 600 = 0.25 down.
  buttons.EventSlot(SCA_IInputDevice::MOUSE_X) = {SCA_IInputDevice::JUSTACTIVATED, 200};
  buttons.EventSlot(SCA_IInputDevice::MOUSE_Y) = {SCA_IInputDevice::JUSTACTIVATED, 150};
  buttons.EventSlot(SCA_IInputDevice::KEY_A) = {SCA_IInputDevice::JUSTACTIVATED, 1};
  EXPECT_EQ(mouse_eval("result = m.events"), "[(195, 1), (196, 1)]") << "mouse codes only";
  EXPECT_EQ(mouse_eval("result = m.position"), "(0.25, 0.25)");

  struct Row {
    const char *name;
    const char *code;
    const char *expected;
  };
  // The rows share one mouse and canvas and run in order. The checks after the loop read what the
  // last successful rows left, so the failing rows must not move the pointer or hide it.
  const Row rows[] = {
      {"a share of the canvas", "m.position = (0.5, 0.25)\nresult = 'moved'", "moved"},
      {"hidden by a false value", "m.visible = 0\nresult = m.visible", "False"},
      {"shown again", "m.visible = 'yes'\nresult = m.visible", "True"},
      {"a value without truth",
       "class Unsure:\n    def __bool__(self):\n        raise ValueError('unsure')\n"
       "m.visible = Unsure()",
       "error: AttributeError: SCA_PythonMouse.visible = bool: SCA_PythonMouse, expected True "
       "or False"},
      {"not two floats", "m.position = (0.5,)", "error: TypeError: ..."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    expect_text(mouse_eval(row.code), row.expected);
  }
  // From (0.5, 0.25): 0.5 * 800 = 400 and 0.25 * 600 = 150.
  EXPECT_EQ(canvas.pointer_x, 400);
  EXPECT_EQ(canvas.pointer_y, 150);
  // Normal because 'yes' is true in Python and was the last value accepted; the Unsure object
  // raised before anything changed.
  EXPECT_EQ(canvas.GetPointerState(), RAS_ICanvas::POINTER_NORMAL);
}

TEST_F(PythonInput, ObjectsKeptPastTheirGameReadFreedData)
{
  // Cuts the devices off while the proxies are still held, as a script that stored them would.
  // From here each access must raise and not reach the old table or canvas.
  SCA_ForgetPythonInputDevices();
  expect_text(keys_eval("result = k.events"), "error: SystemError: ...");
  EXPECT_NE(mouse_eval("m.position = (0.5, 0.5)").find(SCRIPT_FREED_TEXT), std::string::npos);
  EXPECT_EQ(canvas.pointer_x, -1) << "the gone canvas is not touched";
}

} // namespace
