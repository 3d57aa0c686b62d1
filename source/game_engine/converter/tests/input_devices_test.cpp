/* The keyboard and mouse of a game inside an editor window: what a window event does to the
 * engine's input table over the frames, and which keys end the game. */
#include "QV_QuorvixInputDevice.h"

#include "event_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Status = SCA_IInputDevice::Status;

// Reads the slot of an engine code, not a window code. It takes the base class, so keyboard and
// mouse share it, and returns a plain int that EXPECT_EQ can compare with the enumerators.
int status(SCA_IInputDevice &device, int code)
{
  return device.EventSlot(code).status;
}

TEST(InputDevices, HeldKeyReadsActivatedActiveReleasedThenNone)
{
  DV_QuorvixKeyboardDevice keyboard;
  // Letters follow KEY_A without gaps: 'w' - 'a' is 22, and the table test below puts KEY_A at 97,
  // so this is 119.
  const int w = SCA_IInputDevice::KEY_A + ('w' - 'a');
  keyboard.ConvertWindowEvent(W, WM_EVENT_PRESS);
  EXPECT_EQ(status(keyboard, w), SCA_IInputDevice::JUSTACTIVATED);
  // No event comes between the two steps. The frame step alone turns JUSTACTIVATED into ACTIVE,
  // and a second one must leave it there for as long as the key is held.
  keyboard.AdvanceFrame();
  EXPECT_EQ(status(keyboard, w), SCA_IInputDevice::ACTIVE);
  keyboard.AdvanceFrame();
  EXPECT_EQ(status(keyboard, w), SCA_IInputDevice::ACTIVE);
  EXPECT_TRUE(keyboard.KeyIsDown(w));
  // The release shows at once, within the same frame; only the next step clears the slot.
  keyboard.ConvertWindowEvent(W, WM_EVENT_RELEASE);
  EXPECT_EQ(status(keyboard, w), SCA_IInputDevice::JUSTRELEASED);
  keyboard.AdvanceFrame();
  EXPECT_EQ(status(keyboard, w), SCA_IInputDevice::NO_INPUTSTATUS);
  EXPECT_FALSE(keyboard.KeyIsDown(w));
}

TEST(InputDevices, MouseMoveReadsThenJustReleasedThenNone)
{
  DV_QuorvixMouseDevice mouse;
  // For the move codes 4 and 5 the second argument is the position, not press or release.
  mouse.ConvertWindowEvent(4, 17);
  mouse.ConvertWindowEvent(5, 23);
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_X), SCA_IInputDevice::JUSTACTIVATED);
  EXPECT_EQ(mouse.EventSlot(SCA_IInputDevice::MOUSE_X).value, 17);
  EXPECT_EQ(mouse.EventSlot(SCA_IInputDevice::MOUSE_Y).value, 23);
  // A move has no release event of its own, so the frame step itself passes the slot on to
  // JUSTRELEASED. The last position stays readable meanwhile.
  mouse.AdvanceFrame();
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_X), SCA_IInputDevice::JUSTRELEASED);
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_Y), SCA_IInputDevice::JUSTRELEASED);
  EXPECT_EQ(mouse.EventSlot(SCA_IInputDevice::MOUSE_Y).value, 23);
  mouse.AdvanceFrame();
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_X), SCA_IInputDevice::NO_INPUTSTATUS);
  /* Moving again in the frame after the last move keeps it active. */
  mouse.ConvertWindowEvent(4, 1);
  // This step leaves MOUSE_X at JUSTRELEASED. A move arriving in that state has to read ACTIVE,
  // not JUSTACTIVATED as it would from an empty slot.
  mouse.AdvanceFrame();
  mouse.ConvertWindowEvent(4, 2);
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_X), SCA_IInputDevice::ACTIVE);
}

TEST(InputDevices, MouseButtonStaysPressedUntilReleased)
{
  DV_QuorvixMouseDevice mouse;
  // The return value says whether the event ends the game, which a mouse button does not.
  EXPECT_FALSE(mouse.ConvertWindowEvent(LEFTMOUSE, WM_EVENT_PRESS));
  mouse.AdvanceFrame();
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_LEFT), SCA_IInputDevice::ACTIVE);
  mouse.ConvertWindowEvent(LEFTMOUSE, WM_EVENT_RELEASE);
  EXPECT_EQ(status(mouse, SCA_IInputDevice::MOUSE_LEFT), SCA_IInputDevice::JUSTRELEASED);
}

TEST(InputDevices, ExitKeys)
{
  struct Row {
    const char *name;
    std::vector<int> held; /* window codes pressed first */
    int key;
    // Calls ExitKeyHook first. The rows show that this frees Esc for the game but leaves Ctrl with
    // Pause ending it.
    bool take_over;
    bool ends;
  };
  const Row rows[] = {
      {"Esc", {}, ESC, false, true},
      {"Esc taken over by the game", {}, ESC, true, false},
      {"Pause alone", {}, PAUSE, false, false},
      {"Left Ctrl and Pause", {LEFT_CTRL}, PAUSE, false, true},
      {"Right Ctrl and Pause, exit key taken over", {RIGHT_CTRL}, PAUSE, true, true},
      {"another key", {}, Q, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new keyboard for each row, so that neither held keys nor the hook carry over.
    DV_QuorvixKeyboardDevice keyboard;
    if (row.take_over) {
      keyboard.ExitKeyHook();
    }
    for (int code : row.held) {
      EXPECT_FALSE(keyboard.ConvertWindowEvent(code, WM_EVENT_PRESS));
    }
    EXPECT_EQ(keyboard.ConvertWindowEvent(row.key, WM_EVENT_PRESS), row.ends);
    // Only the press may end the game: even the release of an untaken Esc answers false.
    EXPECT_FALSE(keyboard.ConvertWindowEvent(row.key, WM_EVENT_RELEASE));
  }
}

TEST(InputDevices, UnmappedCodeChangesNothing)
{
  DV_QuorvixKeyboardDevice keyboard;
  DV_QuorvixMouseDevice mouse;
  EXPECT_FALSE(keyboard.ConvertWindowEvent(WM_KEY_UNMAPPED, WM_EVENT_PRESS));
  EXPECT_FALSE(mouse.ConvertWindowEvent(WM_KEY_UNMAPPED, WM_EVENT_PRESS));
  // False is also the answer to an ordinary key, so the count is what proves that no slot was
  // touched.
  EXPECT_EQ(keyboard.CountActiveEvents(), 0);
  EXPECT_EQ(mouse.CountActiveEvents(), 0);
}

TEST(InputDevices, TranslationTable)
{
  struct Row {
    const char *name;
    int window, engine;
  };
  // The engine codes are written as numbers, so that an enumerator that moves is noticed. Runs can
  // be checked by hand: F1 is 162, so F19 is 162 + 18 = 180.
  const Row rows[] = {
      {"letter", A, 97},          {"digit", NINE, 57},        {"Esc", ESC, 130},
      {"Return", RET, 13},        {"Space", SPACE, 32},       {"pad asterisk", NUMPAD_ASTERIX, 42},
      {"pad 0", NUMPAD_0, 158},   {"pad enter", NUMPAD_ENTER, 160}, {"F1", F1, 162},
      {"F19", F19, 180},          {"End", END, 186},          {"wheel up", WHEELUPMOUSE, 193},
      {"timer 2", TIMER2, 3},     {"caps lock", WM_KEY_LAYER_264, 123},
  };
  DV_QuorvixKeyboardDevice keyboard;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(keyboard.ToEngineCode(row.window), row.engine);
  }
}

}  // namespace
