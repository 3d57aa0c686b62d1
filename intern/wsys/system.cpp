/*
 * Ties together the display, window, timer, event and device managers that a system object owns.
 * start() creates all but the display manager, shutdown() deletes them all, and methods that lack
 * a manager they need return failure. Events enter through queueEvent and leave through
 * deliverEvents, which then fires the due timers. Full-screen mode changes the setting of display
 * 0 and remembers the earlier one, so that leaving it or shutting down can put it back.
 */
#include "WSYS_System.h"

#include "WSYS_DisplayManager.h"
#include "WSYS_EventManager.h"
#include "WSYS_IEvent.h"
#include "WSYS_IWindow.h"
#include "WSYS_NDOFManager.h"
#include "WSYS_TimerManager.h"
#include "WSYS_WindowManager.h"

#include "MEM_guardedalloc.h"

#include <ctime>

WSYS_GUARDED_ALLOC_DEFINE(WSYS_ISystem, "WSYS_System")

WSYS_System::~WSYS_System()
{
  WSYS_System::shutdown();
}

WSYS_Time WSYS_System::nowMs() const
{
  // Multiplied before dividing so that parts of a second survive: with 1000000 ticks per second,
  // 250000 ticks give 250, not 0.
  return WSYS_Time(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

WSYS_ITimerTask *WSYS_System::addTimer(WSYS_Time delay, WSYS_Time interval,
                                       WSYS_TimerCallback callback, void *user_data)
{
  if (m_timerManager == nullptr || interval == 0) {
    return nullptr;
  }
  const WSYS_Time now = nowMs();
  WSYS_TimerTask *task = new WSYS_TimerTask(callback, now + delay, interval, user_data);
  if (task == nullptr) {
    return nullptr;
  }
  if (!m_timerManager->add(task)) {
    delete task;
    return nullptr;
  }
  // With a delay of 0 the new task is already due here, so its callback can run before the caller
  // has the returned pointer.
  m_timerManager->fireDue(now);
  return task;
}

bool WSYS_System::dropTimer(WSYS_ITimerTask *task)
{
  if (task == nullptr || m_timerManager == nullptr) {
    return false;
  }
  return m_timerManager->remove(task);
}

bool WSYS_System::closeWindow(WSYS_IWindow *window)
{
  if (m_windowManager == nullptr) {
    return false;
  }
  // Queued events hold a pointer to their window, so they go before the window is deleted.
  if (m_windowManager->knows(window) && m_eventManager) {
    m_eventManager->dropWindowEvents(window);
  }
  // The full-screen window is closed by way of leaveFullScreen so that the display setting is
  // restored too.
  if (window != nullptr && window == m_windowManager->fullScreenWindow()) {
    return leaveFullScreen();
  }
  if (!m_windowManager->remove(window)) {
    return false;
  }
  delete window;
  return true;
}

bool WSYS_System::hasWindow(const WSYS_IWindow *window) const
{
  return m_windowManager && m_windowManager->knows(window);
}

bool WSYS_System::enterFullScreen(const WSYS_DisplaySetting &setting, WSYS_IWindow **window,
                                  bool stereo)
{
  if (m_displayManager == nullptr || m_windowManager == nullptr ||
      m_windowManager->inFullScreen()) {
    return false;
  }
  // The setting is saved before it is changed, so that it can be put back when the window cannot
  // be opened.
  if (!m_displayManager->currentSetting(0, m_preFullScreenSetting)) {
    return false;
  }
  if (!m_displayManager->applySetting(0, setting)) {
    return false;
  }
  if (!openFullScreenWindow(window, stereo)) {
    m_displayManager->applySetting(0, m_preFullScreenSetting);
    return false;
  }
  return m_windowManager->enterFullScreenWith(*window, stereo);
}

bool WSYS_System::leaveFullScreen()
{
  if (m_windowManager == nullptr || !m_windowManager->inFullScreen()) {
    return false;
  }
  if (m_eventManager) {
    // Must come before exitFullScreen, while the window manager can still name the full-screen
    // window.
    m_eventManager->dropWindowEvents(m_windowManager->fullScreenWindow());
  }
  m_windowManager->exitFullScreen();
  return m_displayManager && m_displayManager->applySetting(0, m_preFullScreenSetting);
}

bool WSYS_System::isFullScreen() const
{
  return m_windowManager && m_windowManager->inFullScreen();
}

bool WSYS_System::openFullScreenWindow(WSYS_IWindow **window, bool stereo)
{
  WSYS_DisplaySetting s;
  // Read after enterFullScreen applied the new setting, so the window gets the size the display
  // reports now.
  if (window == nullptr || m_displayManager == nullptr || !m_displayManager->currentSetting(0, s)) {
    return false;
  }
  *window = openWindow("", 0, 0, uint32_t(s.xPixels), uint32_t(s.yPixels),
                       WSYS_WINDOW_STATE_FULLSCREEN, WSYS_DRAWING_CONTEXT_OPENGL, stereo, 0);
  return *window != nullptr;
}

bool WSYS_System::deliverEvents()
{
  bool handled = false;
  if (m_eventManager) {
    handled = m_eventManager->dispatchAll();
  }
  if (m_timerManager) {
    m_timerManager->fireDue(nowMs());
  }
  return handled;
}

bool WSYS_System::attachConsumer(WSYS_IEventConsumer *consumer)
{
  return m_eventManager && m_eventManager->subscribe(consumer);
}

bool WSYS_System::queueEvent(WSYS_IEvent *event)
{
  return m_eventManager && m_eventManager->push(event);
}

bool WSYS_System::connectNdofDevice(WSYS_IWindow * /*window*/, WSYS_NDOFOpenCallback open,
                                    WSYS_NDOFCloseCallback close, WSYS_NDOFAttachCallback attach)
{
  return m_ndofManager && m_ndofManager->connect(open, close, attach);
}

// down keeps its earlier value when the keys cannot be read; WSYS_api_modifier_key_state_get
// relies on that.
bool WSYS_System::modifierKeyDown(WSYS_ModifierKeyIndex key, bool &down) const
{
  WSYS_ModifierKeys keys;
  if (!readModifierKeys(keys)) {
    return false;
  }
  down = keys.keyDown(key);
  return true;
}

bool WSYS_System::mouseButtonDown(WSYS_MouseButton button, bool &down) const
{
  WSYS_Buttons buttons;
  if (!readMouseButtons(buttons)) {
    return false;
  }
  down = buttons.buttonDown(button);
  return true;
}

bool WSYS_System::start()
{
  m_timerManager = new WSYS_TimerManager();
  m_windowManager = new WSYS_WindowManager();
  m_eventManager = new WSYS_EventManager();
  m_ndofManager = new WSYS_NDOFManager();
  // The device manager is left out of the result: without it only connectNdofDevice fails.
  return m_timerManager && m_windowManager && m_eventManager;
}

bool WSYS_System::shutdown()
{
  // Leaving full screen needs the display, window and event managers, so it comes before they are
  // deleted. The pointers are then set to null so that the destructor can run this again after an
  // earlier shutdown.
  if (isFullScreen()) {
    leaveFullScreen();
  }
  delete m_displayManager;
  m_displayManager = nullptr;
  delete m_windowManager;
  m_windowManager = nullptr;
  delete m_timerManager;
  m_timerManager = nullptr;
  delete m_eventManager;
  m_eventManager = nullptr;
  delete m_ndofManager;
  m_ndofManager = nullptr;
  return true;
}
