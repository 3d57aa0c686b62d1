/* The X11 half of the system object: the connection, the clock, the event pump that turns X
 * events into layer events, key translation, modifier keys, the pointer, the selections and
 * the termination signal. */
#pragma once

#include "WSYS_System.h"

#include "MEM_Allocator.h"

#include <X11/Xlib.h>
#include <vector>

class WSYS_WindowX11;

struct WSYS_X11Atoms {
  Atom WM_PROTOCOLS, WM_DELETE_WINDOW, WM_STATE, WM_CHANGE_STATE, _NET_WM_PING;
  Atom _NET_WM_STATE, _NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ;
  Atom _NET_WM_STATE_FULLSCREEN, _NET_WM_STATE_HIDDEN, _NET_WM_NAME, _NET_WM_PID;
  Atom _NET_WORKAREA, _NET_FRAME_EXTENTS, _NET_SUPPORTING_WM_CHECK, _NET_ACTIVE_WINDOW;
  Atom UTF8_STRING, CLIPBOARD, PRIMARY, TARGETS, TEXT, STRING, INCR, WSYS_SELECTION;
  Atom XdndAware, XdndEnter, XdndPosition, XdndStatus, XdndLeave, XdndDrop, XdndFinished;
  Atom XdndSelection, XdndTypeList, XdndActionCopy, WSYS_XDND, TEXT_URI_LIST, TEXT_PLAIN,
      TEXT_PLAIN_UTF8;
  Atom QUORVIX_SYNC, QUORVIX_SYNCED;
};

/* A pointer device whose valuators carry pressure or tilt. */
struct WSYS_X11TabletDevice {
  int id;
  bool eraser;
  int pressureAxis, xtiltAxis, ytiltAxis; /* valuator numbers, -1 when absent */
  double pressureMin, pressureMax, xtiltMin, xtiltMax, ytiltMin, ytiltMax;
};

class WSYS_SystemX11 : public WSYS_System
{
public:
  WSYS_SystemX11();
  ~WSYS_SystemX11() override;

  /* Opens the display named by DISPLAY; failure (reported on stderr) leaves a system that
   * makes no windows and whose waiting poll only waits for timers. */
  bool start() override;
  bool shutdown() override;
  /* CLOCK_MONOTONIC since start. */
  WSYS_Time nowMs() const override;
  uint8_t countDisplays() const override;
  void mainDisplayExtent(uint32_t &width, uint32_t &height) const override;
  WSYS_IWindow *openWindow(const char *title, int32_t left, int32_t top, uint32_t width,
                           uint32_t height, WSYS_WindowState state, WSYS_DrawingContextType type,
                           bool stereo, uint16_t samples) override;
  /* Fires due timers and turns every pending X event into layer events; with wait, polls
   * the connection until an event or the next timer. */
  bool pollEvents(bool wait) override;
  bool cursorPosition(int32_t &x, int32_t &y) const override;
  bool warpCursor(int32_t x, int32_t y) override;
  /* Reads the selection's UTF-8 (or Latin-1) text, waiting at most 500 ms and taking at
   * most 16 MiB; null on timeout, refusal, or an incremental transfer. */
  char *clipboardText(int selection) const override;
  void setClipboardText(const char *text, int selection) const override;
  bool readModifierKeys(WSYS_ModifierKeys &keys) const override;
  bool readMouseButtons(WSYS_Buttons &buttons) const override;
  void answerSyncRequests() override;

  virtual int32_t translateKey(XKeyEvent &event, char &ascii, char utf8[5]) const;
  virtual void savedModifierKeys(WSYS_ModifierKeys &keys) const { keys = m_savedKeys; }
  virtual void saveModifierKeys(const WSYS_ModifierKeys &keys) { m_savedKeys = keys; }

  Display *xDisplay() const { return m_display; }
  const WSYS_X11Atoms &atoms() const { return m_atoms; }
  /* The tablet device of an XInput2 device id, or null. */
  const WSYS_X11TabletDevice *tabletDevice(int id) const;
  /* Reads a property into a guarded buffer of at most max_bytes; null when absent, too
   * large or of the wrong type (AnyPropertyType takes any). */
  unsigned char *readProperty(Window window, Atom property, Atom type, size_t max_bytes,
                              size_t &length, Atom *actual_type, bool remove) const;

  /* Termination signals arrive as this flag; pollEvents turns it into one quit event. */
  static volatile int s_terminate;

private:
  void processEvent(XEvent &event);
  void processKey(WSYS_WindowX11 *window, XKeyEvent &event);
  void processButton(WSYS_WindowX11 *window, XButtonEvent &event);
  void processMotion(WSYS_WindowX11 *window, int32_t x, int32_t y);
  void processRawEvent(XGenericEventCookie &cookie);
  void processSelectionRequest(XSelectionRequestEvent &request);
  void queueWindowEvent(WSYS_EventType type, WSYS_WindowX11 *window);
  void scanTabletDevices();
  WSYS_WindowX11 *windowOf(Window xwindow) const;
  bool waitForEvent(int timeout_ms) const;

  Display *m_display = nullptr;
  WSYS_X11Atoms m_atoms = {};
  Window m_selectionWindow = 0;
  WSYS_Time m_clockStart = 0;
  WSYS_ModifierKeys m_savedKeys;
  int m_xiOpcode = -1;
  std::vector<WSYS_X11TabletDevice, MEM_Allocator<WSYS_X11TabletDevice>> m_tablets;
  WSYS_WindowX11 *m_pointerWindow = nullptr;
  mutable char *m_ownedText[2] = {nullptr, nullptr};
  int m_signalPipe[2] = {-1, -1};
  /* Sync requests (a QUORVIX_SYNC client message: window, serial) not answered yet. */
  struct SyncRequest {
    Window window;
    long serial;
  };
  SyncRequest m_syncRequests[8] = {};
  int m_syncCount = 0;
  bool m_signalInstalled = false;
};
