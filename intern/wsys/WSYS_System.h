/* The platform-independent half of the system object: timers, full screen, window
 * bookkeeping and event delivery over the managers it owns. */
#pragma once

#include "WSYS_ISystem.h"
#include "WSYS_ModifierKeys.h"

class WSYS_DisplayManager;
class WSYS_EventManager;
class WSYS_NDOFManager;
class WSYS_TimerManager;
class WSYS_WindowManager;

class WSYS_System : public WSYS_ISystem
{
public:
  WSYS_System(const WSYS_System &) = delete;
  WSYS_System &operator=(const WSYS_System &) = delete;
  ~WSYS_System() override;

  /* The base clock: processor time in milliseconds. */
  WSYS_Time nowMs() const override;
  WSYS_ITimerTask *addTimer(WSYS_Time delay, WSYS_Time interval, WSYS_TimerCallback callback,
                            void *user_data) override;
  bool dropTimer(WSYS_ITimerTask *task) override;
  /* Drops the window's queued events first; the full-screen window leaves full screen. */
  bool closeWindow(WSYS_IWindow *window) override;
  bool hasWindow(const WSYS_IWindow *window) const override;
  bool enterFullScreen(const WSYS_DisplaySetting &setting, WSYS_IWindow **window,
                       bool stereo) override;
  bool leaveFullScreen() override;
  bool isFullScreen() const override;
  bool deliverEvents() override;
  bool attachConsumer(WSYS_IEventConsumer *consumer) override;
  bool connectNdofDevice(WSYS_IWindow *window, WSYS_NDOFOpenCallback open,
                         WSYS_NDOFCloseCallback close, WSYS_NDOFAttachCallback attach) override;
  bool modifierKeyDown(WSYS_ModifierKeyIndex key, bool &down) const override;
  bool mouseButtonDown(WSYS_MouseButton button, bool &down) const override;
  /* Makes the timer, window, event and 3D-mouse managers. */
  bool start() override;
  /* Leaves full screen and deletes the managers; open windows are the caller's to close. */
  bool shutdown() override;

  /* The queue takes the event; false (caller keeps it) when refused. */
  virtual bool queueEvent(WSYS_IEvent *event);
  virtual WSYS_TimerManager *timerManager() const { return m_timerManager; }
  virtual WSYS_EventManager *eventManager() const { return m_eventManager; }
  virtual WSYS_WindowManager *windowManager() const { return m_windowManager; }
  virtual WSYS_NDOFManager *ndofManager() const { return m_ndofManager; }
  virtual bool readModifierKeys(WSYS_ModifierKeys &keys) const = 0;
  virtual bool readMouseButtons(WSYS_Buttons &buttons) const = 0;
  virtual bool openFullScreenWindow(WSYS_IWindow **window, bool stereo);

  WSYS_DisplayManager *displayManager() const { return m_displayManager; }

protected:
  WSYS_System() = default;

  WSYS_DisplayManager *m_displayManager = nullptr;
  WSYS_TimerManager *m_timerManager = nullptr;
  WSYS_WindowManager *m_windowManager = nullptr;
  WSYS_EventManager *m_eventManager = nullptr;
  WSYS_NDOFManager *m_ndofManager = nullptr;
  WSYS_DisplaySetting m_preFullScreenSetting = {};
};
