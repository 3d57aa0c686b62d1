#include "WSYS_SystemNull.h"

#include "WSYS_EventManager.h"
#include "WSYS_IEvent.h"
#include "WSYS_TimerManager.h"
#include "WSYS_WindowManager.h"
#include "wsys_intern.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

/* Display manager ------------------------------------------------------------------------ */

WSYS_DisplayManagerNull::WSYS_DisplayManagerNull(const WSYS_DisplaySetting *settings, int32_t count)
{
  try {
    m_offered.assign(settings, settings + std::max(count, 0));
  } catch (const std::bad_alloc &) {
    m_offered.clear(); /* no settings: every query fails */
  }
  if (!m_offered.empty()) {
    m_current = m_offered.front();
  }
}

bool WSYS_DisplayManagerNull::displayCount(uint8_t &count) const
{
  count = 1;
  return true;
}

bool WSYS_DisplayManagerNull::settingCount(uint8_t /*display*/, int32_t &count) const
{
  enumerations++;
  count = int32_t(m_offered.size());
  return true;
}

bool WSYS_DisplayManagerNull::setting(uint8_t /*display*/, int32_t index,
                                      WSYS_DisplaySetting &out) const
{
  if (index < 0 || size_t(index) >= m_offered.size()) {
    return false;
  }
  out = m_offered[size_t(index)];
  return true;
}

bool WSYS_DisplayManagerNull::currentSetting(uint8_t display, WSYS_DisplaySetting &out) const
{
  if (display != 0 || m_offered.empty()) {
    return false;
  }
  out = m_current;
  return true;
}

bool WSYS_DisplayManagerNull::applySetting(uint8_t display, const WSYS_DisplaySetting &setting)
{
  WSYS_DisplaySetting match;
  if (!bestMatch(display, setting, match)) {
    return false;
  }
  m_current = match;
  return true;
}

/* Window --------------------------------------------------------------------------------- */

WSYS_WindowNull::WSYS_WindowNull(WSYS_SystemNull *system, const char *title, int32_t left,
                                 int32_t top, uint32_t width, uint32_t height,
                                 WSYS_WindowState state, WSYS_DrawingContextType type, bool stereo,
                                 uint16_t samples)
    : WSYS_Window(state, stereo, samples), m_system(system), m_state(state)
{
  retitle(title);
  if (state != WSYS_WINDOW_STATE_FULLSCREEN) {
    fitToWorkArea(system->workArea(), left, top, width, height);
  } else {
    m_fullScreenWidth = width;
    m_fullScreenHeight = height;
  }
  m_bounds.assign(left, top, left + int32_t(width), top + int32_t(height));
  if (system->m_failNextWindow) {
    system->m_failNextWindow = false;
    m_live = false;
    return;
  }
  m_live = setContextType(type);
}

WSYS_WindowNull::~WSYS_WindowNull()
{
  setContextType(WSYS_DRAWING_CONTEXT_NONE);
}

void WSYS_WindowNull::retitle(const char *title)
{
  std::strncpy(m_title, title ? title : "", sizeof(m_title) - 1);
  m_title[sizeof(m_title) - 1] = '\0';
}

void WSYS_WindowNull::title(char out[128]) const
{
  std::memcpy(out, m_title, sizeof(m_title));
}

bool WSYS_WindowNull::resizeClientWidth(uint32_t width)
{
  return resizeClient(width, uint32_t(m_bounds.height()));
}

bool WSYS_WindowNull::resizeClientHeight(uint32_t height)
{
  return resizeClient(uint32_t(m_bounds.width()), height);
}

bool WSYS_WindowNull::resizeClient(uint32_t width, uint32_t height)
{
  if (uint32_t(m_bounds.width()) == width && uint32_t(m_bounds.height()) == height) {
    return true;
  }
  m_bounds.m_r = m_bounds.m_l + int32_t(width);
  m_bounds.m_b = m_bounds.m_t + int32_t(height);
  m_system->queueEvent(new WSYS_Event(m_system->nowMs(), WSYS_EVENT_WINDOW_SIZE, this));
  return true;
}

void WSYS_WindowNull::screenToLocal(int32_t x, int32_t y, int32_t &cx, int32_t &cy) const
{
  cx = x - m_bounds.m_l;
  cy = y - m_bounds.m_t;
}

void WSYS_WindowNull::localToScreen(int32_t cx, int32_t cy, int32_t &x, int32_t &y) const
{
  x = cx + m_bounds.m_l;
  y = cy + m_bounds.m_t;
}

bool WSYS_WindowNull::changeState(WSYS_WindowState state)
{
  m_state = state;
  return true;
}

bool WSYS_WindowNull::restack(WSYS_WindowOrder window_order)
{
  order = window_order;
  return true;
}

bool WSYS_WindowNull::presentFrame()
{
  frames++;
  return true;
}

bool WSYS_WindowNull::requestRedraw()
{
  return m_system->queueEvent(new WSYS_Event(m_system->nowMs(), WSYS_EVENT_WINDOW_UPDATE, this));
}

bool WSYS_WindowNull::installContext(WSYS_DrawingContextType type)
{
  return type == WSYS_DRAWING_CONTEXT_NONE || type == WSYS_DRAWING_CONTEXT_OPENGL;
}

bool WSYS_WindowNull::osCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width,
                                     int height, int /*hot_x*/, int /*hot_y*/, int /*foreground*/,
                                     int /*background*/)
{
  return bitmap && mask && width > 0 && width <= 32 && height > 0 && height <= 32;
}

/* System --------------------------------------------------------------------------------- */

WSYS_SystemNull::WSYS_SystemNull(uint32_t width, uint32_t height)
    : m_clockStart(wsys_monotonic_ms()), m_width(width), m_height(height),
      m_workArea(0, 0, int32_t(width), int32_t(height))
{
  const WSYS_DisplaySetting screen = {int32_t(width), int32_t(height), 24, 60};
  setDisplaySettings(&screen, 1);
}

WSYS_SystemNull::~WSYS_SystemNull()
{
  shutdown();
  for (WSYS_IEvent *event : m_fed) {
    delete event;
  }
  for (char *text : m_clipboard) {
    if (text) {
      MEM_free_block(text);
    }
  }
}

WSYS_Time WSYS_SystemNull::nowMs() const
{
  return m_manualClock ? m_now : wsys_monotonic_ms() - m_clockStart;
}

void WSYS_SystemNull::setDisplaySettings(const WSYS_DisplaySetting *settings, int32_t count)
{
  try {
    m_settings.assign(settings, settings + std::max(count, 0));
  } catch (const std::bad_alloc &) {
    m_settings.clear();
  }
}

bool WSYS_SystemNull::start()
{
  const bool started = WSYS_System::start();
  m_displayManager = new WSYS_DisplayManagerNull(m_settings.data(), int32_t(m_settings.size()));
  if (m_displayManager) {
    m_displayManager->initialize();
  }
  return started && m_displayManager;
}

uint8_t WSYS_SystemNull::countDisplays() const
{
  uint8_t count = 0;
  return m_displayManager && m_displayManager->displayCount(count) ? count : 0;
}

void WSYS_SystemNull::mainDisplayExtent(uint32_t &width, uint32_t &height) const
{
  width = m_width;
  height = m_height;
}

WSYS_IWindow *WSYS_SystemNull::openWindow(const char *title, int32_t left, int32_t top,
                                          uint32_t width, uint32_t height, WSYS_WindowState state,
                                          WSYS_DrawingContextType type, bool stereo,
                                          uint16_t samples)
{
  if (m_windowManager == nullptr) {
    return nullptr;
  }
  auto *window =
      new WSYS_WindowNull(this, title, left, top, width, height, state, type, stereo, samples);
  if (window == nullptr) {
    return nullptr;
  }
  if (!window->isLive() || !m_windowManager->add(window)) {
    delete window;
    return nullptr;
  }
  return window;
}

void WSYS_SystemNull::feedEvent(WSYS_IEvent *event)
{
  if (event == nullptr) {
    return;
  }
  try {
    m_fed.push_back(event);
  } catch (const std::bad_alloc &) {
    delete event;
  }
}

bool WSYS_SystemNull::pollEvents(bool wait)
{
  if (m_timerManager == nullptr) {
    return false;
  }
  for (;;) {
    bool any = m_timerManager->fireDue(nowMs());
    if (!m_fed.empty()) {
      any = true;
      for (WSYS_IEvent *event : m_fed) {
        if (!queueEvent(event)) {
          delete event;
        }
      }
      m_fed.clear();
    }
    if (any || !wait) {
      return any;
    }
    const WSYS_Time due = m_timerManager->nextDue();
    if (due == std::numeric_limits<WSYS_Time>::max()) {
      return false;
    }
    if (m_manualClock) {
      m_now = std::max(m_now, due + 1);
    } else {
      const WSYS_Time now = nowMs();
      wsys_sleep_ms(due >= now ? due - now + 1 : 1);
    }
  }
}

bool WSYS_SystemNull::cursorPosition(int32_t &x, int32_t &y) const
{
  x = m_cursorX;
  y = m_cursorY;
  return true;
}

bool WSYS_SystemNull::warpCursor(int32_t x, int32_t y)
{
  m_cursorX = x;
  m_cursorY = y;
  return true;
}

char *WSYS_SystemNull::clipboardText(int selection) const
{
  const int slot = selection ? 1 : 0;
  return wsys_strdup(m_clipboard[slot], "WSYS clipboard text");
}

void WSYS_SystemNull::setClipboardText(const char *text, int selection) const
{
  const int slot = selection ? 1 : 0;
  if (text == nullptr) {
    return;
  }
  char *copy = wsys_strdup(text, "WSYS_SystemNull clipboard");
  if (copy == nullptr) {
    return;
  }
  if (m_clipboard[slot]) {
    MEM_free_block(m_clipboard[slot]);
  }
  m_clipboard[slot] = copy;
}

bool WSYS_SystemNull::readModifierKeys(WSYS_ModifierKeys &keys) const
{
  keys = m_keys;
  return true;
}

bool WSYS_SystemNull::readMouseButtons(WSYS_Buttons &buttons) const
{
  buttons = m_buttons;
  return true;
}
