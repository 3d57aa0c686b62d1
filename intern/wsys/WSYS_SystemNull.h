/* A system without a display: windows are records, platform events are fed by the caller
 * and the clock can be set by hand. For tests of the layer and of its users without X. */
#pragma once

#include "WSYS_DisplayManager.h"
#include "WSYS_Rect.h"
#include "WSYS_System.h"
#include "WSYS_Window.h"

#include "MEM_Allocator.h"

#include <vector>

class WSYS_SystemNull;

/* Displays with fixed lists of settings; applying picks the best match and makes it current. */
class WSYS_DisplayManagerNull : public WSYS_DisplayManager
{
public:
  /* One display offering settings[0..count); the first one is current. */
  WSYS_DisplayManagerNull(const WSYS_DisplaySetting *settings, int32_t count);
  bool displayCount(uint8_t &count) const override;
  bool settingCount(uint8_t display, int32_t &count) const override;
  bool setting(uint8_t display, int32_t index, WSYS_DisplaySetting &out) const override;
  bool currentSetting(uint8_t display, WSYS_DisplaySetting &out) const override;
  bool applySetting(uint8_t display, const WSYS_DisplaySetting &setting) override;

  /* How often the platform list was enumerated (settingCount calls). */
  mutable int enumerations = 0;

private:
  std::vector<WSYS_DisplaySetting, MEM_Allocator<WSYS_DisplaySetting>> m_offered;
  WSYS_DisplaySetting m_current = {};
};

class WSYS_WindowNull : public WSYS_Window
{
public:
  WSYS_WindowNull(WSYS_SystemNull *system, const char *title, int32_t left, int32_t top,
                  uint32_t width, uint32_t height, WSYS_WindowState state,
                  WSYS_DrawingContextType type, bool stereo, uint16_t samples);
  ~WSYS_WindowNull() override;

  bool isLive() const override { return m_live; }
  void *osWindow() const override { return const_cast<WSYS_WindowNull *>(this); }
  void retitle(const char *title) override;
  void title(char out[128]) const override;
  void windowBounds(WSYS_Rect &bounds) const override { bounds = m_bounds; }
  void clientBounds(WSYS_Rect &bounds) const override { bounds = m_bounds; }
  bool resizeClientWidth(uint32_t width) override;
  bool resizeClientHeight(uint32_t height) override;
  bool resizeClient(uint32_t width, uint32_t height) override;
  void screenToLocal(int32_t x, int32_t y, int32_t &cx, int32_t &cy) const override;
  void localToScreen(int32_t cx, int32_t cy, int32_t &x, int32_t &y) const override;
  WSYS_WindowState state() const override { return m_state; }
  bool changeState(WSYS_WindowState state) override;
  bool restack(WSYS_WindowOrder order) override;
  bool presentFrame() override;
  bool makeContextCurrent() override { return true; }
  bool requestRedraw() override;
  const WSYS_TabletData *tabletData() const override { return nullptr; }
  bool installContext(WSYS_DrawingContextType type) override;
  bool removeContext() override { return true; }
  bool osShowCursor(bool /*visible*/) override { return true; }
  bool osCursorShape(int32_t /*shape*/) override { return true; }
  bool osCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height, int hot_x,
                      int hot_y, int foreground, int background) override;

  /* Frames presented so far. */
  int frames = 0;
  /* Set by restack; read by tests. */
  WSYS_WindowOrder order = WSYS_WINDOW_ORDER_TOP;

private:
  WSYS_SystemNull *m_system;
  char m_title[128] = {};
  WSYS_Rect m_bounds;
  WSYS_WindowState m_state;
  bool m_live = true;
};

class WSYS_SystemNull : public WSYS_System
{
public:
  /* The screen is width x height and is also the work area; one display setting of that
   * size, 24 bits, 60 Hz, unless setDisplaySettings gives others before start. */
  WSYS_SystemNull(uint32_t width = 1280, uint32_t height = 1024);
  ~WSYS_SystemNull() override;

  /* The monotonic clock from construction, or the hand-set time after setNow. */
  WSYS_Time nowMs() const override;
  void setNow(WSYS_Time now)
  {
    m_manualClock = true;
    m_now = now;
  }

  uint8_t countDisplays() const override;
  void mainDisplayExtent(uint32_t &width, uint32_t &height) const override;
  WSYS_IWindow *openWindow(const char *title, int32_t left, int32_t top, uint32_t width,
                           uint32_t height, WSYS_WindowState state, WSYS_DrawingContextType type,
                           bool stereo, uint16_t samples) override;
  /* Fires due timers and moves the fed events into the queue. With wait and nothing fed it
   * waits for the next timer (a hand-set clock jumps past it); with no timer either it
   * answers false at once, since nothing could arrive. */
  bool pollEvents(bool wait) override;
  bool cursorPosition(int32_t &x, int32_t &y) const override;
  bool warpCursor(int32_t x, int32_t y) override;
  char *clipboardText(int selection) const override;
  void setClipboardText(const char *text, int selection) const override;
  bool start() override;
  bool readModifierKeys(WSYS_ModifierKeys &keys) const override;
  bool readMouseButtons(WSYS_Buttons &buttons) const override;

  /* Queued by the next pollEvents, as a platform message would be; the system owns it. */
  void feedEvent(WSYS_IEvent *event);
  void setModifierKeys(const WSYS_ModifierKeys &keys) { m_keys = keys; }
  void setButtons(const WSYS_Buttons &buttons) { m_buttons = buttons; }
  /* Replaces the offered display settings; call before start. */
  void setDisplaySettings(const WSYS_DisplaySetting *settings, int32_t count);
  /* Makes the next window creation fail. */
  void failNextWindow() { m_failNextWindow = true; }
  const WSYS_Rect &workArea() const { return m_workArea; }

private:
  friend class WSYS_WindowNull;
  bool m_manualClock = false;
  WSYS_Time m_now = 0;
  WSYS_Time m_clockStart;
  uint32_t m_width, m_height;
  WSYS_Rect m_workArea;
  int32_t m_cursorX = 0, m_cursorY = 0;
  WSYS_ModifierKeys m_keys;
  WSYS_Buttons m_buttons;
  mutable char *m_clipboard[2] = {nullptr, nullptr};
  bool m_failNextWindow = false;
  std::vector<WSYS_IEvent *, MEM_Allocator<WSYS_IEvent *>> m_fed;
  std::vector<WSYS_DisplaySetting, MEM_Allocator<WSYS_DisplaySetting>> m_settings;
};
