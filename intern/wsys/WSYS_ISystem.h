/* The system object as the flat interface sees it. Success results are false on failure;
 * nothing throws. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

class WSYS_IEventConsumer;

class WSYS_ISystem
{
public:
  virtual ~WSYS_ISystem() = default;

  virtual WSYS_Time nowMs() const = 0;
  /* Null when the timer cannot be added; the system owns the task. Interval must be > 0. */
  virtual WSYS_ITimerTask *addTimer(WSYS_Time delay, WSYS_Time interval,
                                    WSYS_TimerCallback callback, void *user_data) = 0;
  virtual bool dropTimer(WSYS_ITimerTask *task) = 0;
  virtual uint8_t countDisplays() const = 0;
  virtual void mainDisplayExtent(uint32_t &width, uint32_t &height) const = 0;
  /* Null when no window could be made; the system keeps the window until closeWindow. */
  virtual WSYS_IWindow *openWindow(const char *title, int32_t left, int32_t top, uint32_t width,
                                   uint32_t height, WSYS_WindowState state,
                                   WSYS_DrawingContextType type, bool stereo, uint16_t samples) = 0;
  virtual bool closeWindow(WSYS_IWindow *window) = 0;
  virtual bool hasWindow(const WSYS_IWindow *window) const = 0;
  virtual bool enterFullScreen(const WSYS_DisplaySetting &setting, WSYS_IWindow **window,
                               bool stereo) = 0;
  virtual bool leaveFullScreen() = 0;
  virtual bool isFullScreen() const = 0;
  /* Takes what the platform has; with wait, blocks until an event or a timer. True when
   * anything was received or a timer fired. */
  virtual bool pollEvents(bool wait) = 0;
  virtual bool deliverEvents() = 0;
  /* The system owns an attached consumer from then on. */
  virtual bool attachConsumer(WSYS_IEventConsumer *consumer) = 0;
  virtual bool connectNdofDevice(WSYS_IWindow *window, WSYS_NDOFOpenCallback open,
                                 WSYS_NDOFCloseCallback close, WSYS_NDOFAttachCallback attach) = 0;
  virtual bool cursorPosition(int32_t &x, int32_t &y) const = 0;
  virtual bool warpCursor(int32_t x, int32_t y) = 0;
  virtual bool modifierKeyDown(WSYS_ModifierKeyIndex key, bool &down) const = 0;
  virtual bool mouseButtonDown(WSYS_MouseButton button, bool &down) const = 0;
  /* Selection 0 clipboard, 1 primary selection. A guarded heap text the caller frees, or null. */
  virtual char *clipboardText(int selection) const = 0;
  virtual void setClipboardText(const char *text, int selection) const = 0;
  /* Answers the sync requests read so far, once the events before them are handled and the
   * windows drawn: a client that asked after its input then knows the program is done with it. */
  virtual void answerSyncRequests() {}
  virtual int reserved22() { return 0; }
  virtual int reserved23() { return 0; }
  virtual bool start() = 0;
  virtual bool shutdown() = 0;

  WSYS_GUARDED_ALLOC_DECLARE
};
