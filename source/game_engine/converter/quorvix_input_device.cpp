/*
 * Turns window events into the engine's input state for keyboard and mouse. A map translates the
 * event code, and the new status is written to the current frame's slot after a look at the
 * previous frame's. AdvanceFrame must run between frames: it carries held keys and buttons over,
 * so they stay down without new events. Wheel and movement have no release event, so AdvanceFrame
 * ends them itself.
 */
#include "QV_QuorvixInputDevice.h"

#include "event_codes.h"

namespace {

struct CodePair {
  int window, engine;
};

// Pairs of window code and engine code for inputs that follow no common rule; none maps to 0,
// which ToEngineCode returns for unknown codes.
constexpr CodePair kFixedCodes[] = {
    {LEFTMOUSE, 189},      {MIDDLEMOUSE, 190},    {RIGHTMOUSE, 191},     {WHEELUPMOUSE, 193},
    {WHEELDOWNMOUSE, 194}, {MOUSEMOVE, 195},      {5, 196} /* the game start sends y under 5 */,    {TIMER0, 1},
    {TIMER1, 2},           {TIMER2, 3},           {WM_KEY_LAYER_264, 123}, {LEFT_CTRL, 124},
    {LEFT_ALT, 125},       {RIGHT_ALT, 126},      {RIGHT_CTRL, 127},     {RIGHT_SHIFT, 128},
    {LEFT_SHIFT, 129},     {ESC, 130},            {TAB, 131},            {RET, 13},
    {SPACE, 32},           {LINE_FEED, 132},      {BACK_SPACE, 133},     {DEL, 134},
    {SEMI_COLON, 135},     {PERIOD, 46},          {COMMA, 44},           {QUOTE, 136},
    {ACCENT_GRAVE, 137},   {MINUS, 45},           {SLASH, 138},          {BACK_SLASH, 139},
    {EQUAL, 140},          {LEFT_BRACKET, 141},   {RIGHT_BRACKET, 142},  {LEFT_ARROW, 143},
    {DOWN_ARROW, 144},     {RIGHT_ARROW, 145},    {UP_ARROW, 146},       {NUMPAD_2, 147},
    {NUMPAD_4, 148},       {NUMPAD_6, 149},       {NUMPAD_8, 150},       {NUMPAD_1, 151},
    {NUMPAD_3, 152},       {NUMPAD_5, 153},       {NUMPAD_7, 154},       {NUMPAD_9, 155},
    {NUMPAD_PERIOD, 156},  {NUMPAD_SLASH, 157},   {NUMPAD_ASTERIX, 42},  {NUMPAD_0, 158},
    {NUMPAD_MINUS, 159},   {NUMPAD_ENTER, 160},   {NUMPAD_PLUS, 161},    {PAUSE, 181},
    {INSERT, 182},         {HOME, 183},           {PAGE_UP, 184},        {PAGE_DOWN, 185},
    {END, 186},
};

constexpr int kFirstMouseButton = 188;
constexpr int kLastMouseButton = 191;
constexpr int kFirstMouseMotion = 192;
constexpr int kFirstMouseValue = 193;

}  // namespace

QV_QuorvixInputDevice::QV_QuorvixInputDevice()
{
  for (const CodePair &pair : kFixedCodes) {
    m_translation[pair.window] = pair.engine;
  }
  /* Letters and digits keep their codes; F1 to F19 follow the pause key's block. */
  for (int code = A; code <= Z; code++) {
    m_translation[code] = code;
  }
  for (int code = ZERO; code <= NINE; code++) {
    m_translation[code] = code;
  }
  for (int i = 0; i < 19; i++) {
    // Gives 162 for F1 up to 180 for F19, just below the pause key's 181; the window codes must be
    // consecutive from F1.
    m_translation[F1 + i] = 162 + i;
  }
}

int QV_QuorvixInputDevice::ToEngineCode(int event_code) const
{
  const auto it = m_translation.find(event_code);
  return it != m_translation.end() ? it->second : 0;
}

bool QV_QuorvixInputDevice::KeyIsDown(int code)
{
  return WasDown(EventSlot(code));
}

bool DV_QuorvixKeyboardDevice::ConvertWindowEvent(int event_code, int value)
{
  const int code = ToEngineCode(event_code);
  if (code < EVENT_FIRST_KEY || code > EVENT_LAST_KEY) {
    return false;
  }
  Event &event = EventSlot(code);
  const bool was_down = WasDown(PreviousSlot(code));
  if (value == 1) {
    event.value = 1;
    // The previous frame decides, not this frame's slot: several presses in one frame still read
    // JUSTACTIVATED, while the repeats of a held key read ACTIVE.
    event.status = was_down ? ACTIVE : JUSTACTIVATED;
    if (code == KEY_ESC) {
      // True is returned for an Esc press while m_exit_key_taken is unset and for pause with
      // either Ctrl key held, not for other events.
      return !m_exit_key_taken;
    }
    if (code == 181) {
      return KeyIsDown(124) || KeyIsDown(127);
    }
  }
  else if (value == 2) {
    // A press and release within one frame have no earlier down state, so the slot ends as
    // NO_INPUTSTATUS.
    event.status = was_down ? JUSTRELEASED : NO_INPUTSTATUS;
  }
  return false;
}

void DV_QuorvixKeyboardDevice::AdvanceFrame()
{
  SCA_IInputDevice::AdvanceFrame();
  for (int code = EVENT_FIRST_KEY; code <= EVENT_LAST_KEY; code++) {
    const Event &previous = PreviousSlot(code);
    if (WasDown(previous)) {
      // A key pressed last frame is no longer just activated, so it is written as ACTIVE.
      m_tables[m_current][code] = {ACTIVE, previous.value};
    }
  }
}

bool DV_QuorvixMouseDevice::ConvertWindowEvent(int event_code, int value)
{
  const int code = ToEngineCode(event_code);
  if (code >= kFirstMouseButton && code <= kLastMouseButton) {
    Event &event = EventSlot(code);
    const bool was_down = WasDown(PreviousSlot(code));
    if (value == 1) {
      event.value = 1;
      event.status = was_down ? ACTIVE : JUSTACTIVATED;
    }
    else if (value == 2) {
      event.status = was_down ? JUSTRELEASED : NO_INPUTSTATUS;
    }
  }
  else if (code >= kFirstMouseValue && code <= MOUSE_Y) {
    Event &event = EventSlot(code);
    const int previous = PreviousSlot(code).status;
    // Here value is the data itself, not 1 or 2 for press or release.
    event.value = value;
    event.status = previous != NO_INPUTSTATUS ? ACTIVE : JUSTACTIVATED;
  }
  return false;
}

void DV_QuorvixMouseDevice::AdvanceFrame()
{
  SCA_IInputDevice::AdvanceFrame();
  for (int code = MOUSE_FIRST; code <= kLastMouseButton; code++) {
    const Event &previous = PreviousSlot(code);
    if (WasDown(previous)) {
      m_tables[m_current][code] = {ACTIVE, previous.value};
    }
  }
  for (int code = kFirstMouseMotion; code <= MOUSE_Y; code++) {
    Event event = PreviousSlot(code);
    // Without a new event, an input that was down reads JUSTRELEASED in this frame. Its value is
    // copied along, so the last position stays readable.
    event.status = WasDown(event) ? JUSTRELEASED : NO_INPUTSTATUS;
    m_tables[m_current][code] = event;
  }
}
