/*
 * Runs the X11 side of the window system: it opens the connection, creates windows, and turns X
 * events, timers and the termination signal into queued events. start() must succeed in opening
 * the display before windows can be created, and shutdown() takes everything down in an order that
 * keeps the connection open for as long as it is needed. pollEvents() is the centre: it fires
 * timers, checks the signal flag and hands each X event to processEvent(), which finds the window
 * and passes the event to the handler for its kind. Handlers queue their results and delete an
 * event the queue refuses. The X error handler at the end is shared by the whole process and
 * therefore counted.
 */
#include "WSYS_SystemX11.h"

#include "WSYS_DisplayManagerX11.h"
#include "WSYS_DropTargetX11.h"
#include "WSYS_EventManager.h"
#include "WSYS_IEvent.h"
#include "WSYS_TimerManager.h"
#include "WSYS_WindowManager.h"
#include "WSYS_WindowX11.h"
#include "wsys_intern.h"
#include "x11_intern.h"
#include "x11_translate.h"

#include "MEM_guardedalloc.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <unistd.h>

// Set by the signal handler and consumed by pollEvents(). It is static because a signal handler
// gets no object.
volatile int WSYS_SystemX11::s_terminate = 0;
// The write end of the wake pipe, or -1 while there is none.
static volatile int signal_wake_fd = -1;
static struct sigaction previous_sigterm;

// Does only what a signal handler may do: set a flag and write one byte. The flag alone would not
// be enough, since a signal that arrives just before poll() would leave it asleep; the byte makes
// the pipe readable.
static void on_terminate(int /*signal*/)
{
  WSYS_SystemX11::s_terminate = 1;
  if (signal_wake_fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(signal_wake_fd, &byte, 1);
  }
}

WSYS_SystemX11::WSYS_SystemX11() = default;

WSYS_SystemX11::~WSYS_SystemX11()
{
  shutdown();
}

// Each resource is reset once released, so the destructor can run this again after an explicit
// call.
bool WSYS_SystemX11::shutdown()
{
  /* Full screen ends while the connection still exists. */
  WSYS_System::shutdown();
  for (char *&text : m_ownedText) {
    if (text) {
      MEM_free_block(text);
      text = nullptr;
    }
  }
  if (m_signalInstalled) {
    // The old handler goes back in before the pipe is closed, so that ours cannot write to a
    // closed descriptor.
    sigaction(SIGTERM, &previous_sigterm, nullptr);
    signal_wake_fd = -1;
    m_signalInstalled = false;
  }
  for (int &fd : m_signalPipe) {
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }
  if (m_display) {
    if (m_selectionWindow) {
      XDestroyWindow(m_display, m_selectionWindow);
      m_selectionWindow = 0;
    }
    XCloseDisplay(m_display);
    m_display = nullptr;
    // Undoes the install in start(), which happens only once the display is open, so the two calls
    // stay paired.
    wsys_x11_remove_error_handler();
  }
  return true;
}

static void intern_atoms(Display *d, WSYS_X11Atoms &a)
{
// The field name doubles as the atom name, so a field of WSYS_X11Atoms must be spelled exactly
// like its atom. False creates atoms the server does not know yet.
#define WSYS_ATOM(name) a.name = XInternAtom(d, #name, False)
  WSYS_ATOM(WM_PROTOCOLS);
  WSYS_ATOM(WM_DELETE_WINDOW);
  WSYS_ATOM(WM_STATE);
  WSYS_ATOM(WM_CHANGE_STATE);
  WSYS_ATOM(_NET_WM_PING);
  WSYS_ATOM(QUORVIX_SYNC);
  WSYS_ATOM(QUORVIX_SYNCED);
  WSYS_ATOM(_NET_WM_STATE);
  WSYS_ATOM(_NET_WM_STATE_MAXIMIZED_VERT);
  WSYS_ATOM(_NET_WM_STATE_MAXIMIZED_HORZ);
  WSYS_ATOM(_NET_WM_STATE_FULLSCREEN);
  WSYS_ATOM(_NET_WM_STATE_HIDDEN);
  WSYS_ATOM(_NET_WM_NAME);
  WSYS_ATOM(_NET_WM_PID);
  WSYS_ATOM(_NET_WORKAREA);
  WSYS_ATOM(_NET_FRAME_EXTENTS);
  WSYS_ATOM(_NET_SUPPORTING_WM_CHECK);
  WSYS_ATOM(_NET_ACTIVE_WINDOW);
  WSYS_ATOM(UTF8_STRING);
  WSYS_ATOM(CLIPBOARD);
  WSYS_ATOM(TARGETS);
  WSYS_ATOM(TEXT);
  WSYS_ATOM(INCR);
  WSYS_ATOM(WSYS_SELECTION);
  WSYS_ATOM(XdndAware);
  WSYS_ATOM(XdndEnter);
  WSYS_ATOM(XdndPosition);
  WSYS_ATOM(XdndStatus);
  WSYS_ATOM(XdndLeave);
  WSYS_ATOM(XdndDrop);
  WSYS_ATOM(XdndFinished);
  WSYS_ATOM(XdndSelection);
  WSYS_ATOM(XdndTypeList);
  WSYS_ATOM(XdndActionCopy);
  WSYS_ATOM(WSYS_XDND);
#undef WSYS_ATOM
  a.PRIMARY = XA_PRIMARY;
  a.STRING = XA_STRING;
  // These names are not C identifiers and cannot go through the macro.
  a.TEXT_URI_LIST = XInternAtom(d, "text/uri-list", False);
  a.TEXT_PLAIN = XInternAtom(d, "text/plain", False);
  a.TEXT_PLAIN_UTF8 = XInternAtom(d, "text/plain;charset=utf-8", False);
}

bool WSYS_SystemX11::start()
{
  const bool base = WSYS_System::start();
  // The zero point of nowMs(), and with it of event and timer times.
  m_clockStart = wsys_monotonic_ms();
  if (!base) {
    return false;
  }
  // Read for the error message only; XOpenDisplay(nullptr) looks at DISPLAY by itself.
  const char *name = std::getenv("DISPLAY");
  m_display = XOpenDisplay(nullptr);
  if (m_display == nullptr) {
    std::fprintf(stderr, "WSYS_SystemX11: cannot open display \"%s\"%s\n", name ? name : "",
                 name ? "" : " (DISPLAY is not set)");
    return false;
  }
  wsys_x11_install_error_handler();
  /* Held keys then repeat as presses only, as the layer's key events expect. */
  Bool supported = False;
  XkbSetDetectableAutoRepeat(m_display, True, &supported);
  intern_atoms(m_display, m_atoms);

  // This window is never mapped. It exists to own selections and to receive the properties and
  // events of their transfer.
  m_selectionWindow =
      XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(m_display, m_selectionWindow, PropertyChangeMask);

  int event, error;
  if (XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
    int major = 2, minor = 0;
    // A client has to announce its XInput version before its other XInput 2 requests. On failure
    // the opcode becomes -1, which no generic event carries, so processEvent() ignores them.
    if (XIQueryVersion(m_display, &major, &minor) == Success) {
      scanTabletDevices();
    } else {
      m_xiOpcode = -1;
    }
  }

  m_displayManager = new WSYS_DisplayManagerX11(m_display);
  if (m_displayManager) {
    m_displayManager->initialize();
  }

  if (pipe(m_signalPipe) == 0) {
    // Both ends must not block: the signal handler could hang on a full pipe, and the drain loop
    // in pollEvents() reads until nothing is left.
    fcntl(m_signalPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(m_signalPipe[1], F_SETFL, O_NONBLOCK);
    // Programs started from this process do not inherit the pipe.
    fcntl(m_signalPipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(m_signalPipe[1], F_SETFD, FD_CLOEXEC);
    // Set before the handler is installed, so that the first signal already finds the pipe.
    signal_wake_fd = m_signalPipe[1];
    struct sigaction action = {};
    action.sa_handler = on_terminate;
    sigemptyset(&action.sa_mask);
    m_signalInstalled = sigaction(SIGTERM, &action, &previous_sigterm) == 0;
  }
  XFlush(m_display);
  return true;
}

WSYS_Time WSYS_SystemX11::nowMs() const
{
  return wsys_monotonic_ms() - m_clockStart;
}

uint8_t WSYS_SystemX11::countDisplays() const
{
  uint8_t count = 0;
  // A failed query counts as no displays, whatever displayCount() left in count.
  return m_displayManager && m_displayManager->displayCount(count) ? count : 0;
}

void WSYS_SystemX11::mainDisplayExtent(uint32_t &width, uint32_t &height) const
{
  if (m_display == nullptr) {
    width = height = 0;
    return;
  }
  width = uint32_t(DisplayWidth(m_display, DefaultScreen(m_display)));
  height = uint32_t(DisplayHeight(m_display, DefaultScreen(m_display)));
}

// Creates a window and hands it to the window manager. Null is returned without a display, without
// a window manager, or if the window cannot be made or added.
WSYS_IWindow *WSYS_SystemX11::openWindow(const char *title, int32_t left, int32_t top,
                                         uint32_t width, uint32_t height, WSYS_WindowState state,
                                         WSYS_DrawingContextType type, bool stereo,
                                         uint16_t samples)
{
  if (m_display == nullptr || m_windowManager == nullptr) {
    return nullptr;
  }
  auto *window =
      new WSYS_WindowX11(this, title, left, top, width, height, state, type, stereo, samples);
  if (window == nullptr) {
    return nullptr;
  }
  if (!window->isLive()) {
    // A window that did not come up may offer another in its place. It has to be fetched before
    // the failed window is deleted.
    WSYS_WindowX11 *replacement = window->replacement();
    delete window;
    window = replacement;
    if (window == nullptr) {
      return nullptr;
    }
  }
  if (!m_windowManager->add(window)) {
    // Until add() succeeds the window belongs to this method.
    delete window;
    return nullptr;
  }
  return window;
}

// Maps an X window id to our object, or null for ids that are not registered, such as windows
// already closed. The manager keeps native handles as pointers, hence the cast of the id.
WSYS_WindowX11 *WSYS_SystemX11::windowOf(Window xwindow) const
{
  if (m_windowManager == nullptr || xwindow == 0) {
    return nullptr;
  }
  return static_cast<WSYS_WindowX11 *>(
      m_windowManager->windowOfNative(reinterpret_cast<void *>(uintptr_t(xwindow))));
}

// Sleeps until the X connection or the signal pipe has something to read, or the timeout ends; a
// negative timeout has no end. Nothing is read here. True only says that pollEvents() should look
// again.
bool WSYS_SystemX11::waitForEvent(int timeout_ms) const
{
  pollfd fds[2];
  int n = 0;
  if (m_display) {
    fds[n++] = {ConnectionNumber(m_display), POLLIN, 0};
  }
  if (m_signalPipe[0] >= 0) {
    fds[n++] = {m_signalPipe[0], POLLIN, 0};
  }
  // With nothing to watch, only a positive timeout is slept through.
  if (n == 0) {
    if (timeout_ms > 0) {
      wsys_sleep_ms(WSYS_Time(timeout_ms));
    }
    return false;
  }
  const int rc = poll(fds, nfds_t(n), timeout_ms);
  return rc > 0;
}

// Handles all that is ready and returns whether there was anything. With wait set, it sleeps and
// tries again until something happens, or returns false when nothing can come.
bool WSYS_SystemX11::pollEvents(bool wait)
{
  if (m_timerManager == nullptr) {
    return false;
  }
  for (;;) {
    bool any = m_timerManager->fireDue(nowMs());
    if (s_terminate) {
      // The flag is cleared before the pipe is drained. A signal in between sets it again, and the
      // next call sees it even if its byte was drained here.
      s_terminate = 0;
      char drain[16];
      while (m_signalPipe[0] >= 0 && read(m_signalPipe[0], drain, sizeof(drain)) > 0) {
      }
      queueEvent(new WSYS_Event(nowMs(), WSYS_EVENT_QUIT, nullptr));
      any = true;
    }
    if (m_display) {
      // Xlib's queue has to be empty before the wait below: events already read from the socket no
      // longer make it readable, and poll() would sleep past them. XPending() also sends buffered
      // requests.
      while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        processEvent(event);
        any = true;
      }
    }
    if (any || !wait) {
      return any;
    }
    const WSYS_Time due = m_timerManager->nextDue();
    int timeout = -1;
    if (due != std::numeric_limits<WSYS_Time>::max()) {
      const WSYS_Time now = nowMs();
      // One millisecond is added so as not to wake before the timer is due: due 1000 at time 990
      // waits 11 ms. An overdue timer gives 0, and the cap of 1 << 30 ms, about 12 days, keeps the
      // value within an int.
      timeout = due >= now ? int(std::min<WSYS_Time>(due - now + 1, 1u << 30)) : 0;
    } else if (m_display == nullptr && m_signalPipe[0] < 0) {
      return false; /* nothing can ever arrive */
    }
    waitForEvent(timeout);
  }
}

// Writes the serial of each recorded QUORVIX_SYNC request back to its window, where the asking
// client can see it, then empties the table. The flush sends the answers now and not with some
// later request.
void WSYS_SystemX11::answerSyncRequests()
{
  if (m_display == nullptr || m_syncCount == 0) {
    return;
  }
  for (int i = 0; i < m_syncCount; i++) {
    if (windowOf(m_syncRequests[i].window) == nullptr) {
      continue; /* closed since it asked: the property would go to a destroyed window */
    }
    const long serial = m_syncRequests[i].serial;
    XChangeProperty(m_display, m_syncRequests[i].window, m_atoms.QUORVIX_SYNCED, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&serial), 1);
  }
  m_syncCount = 0;
  XFlush(m_display);
}

void WSYS_SystemX11::queueWindowEvent(WSYS_EventType type, WSYS_WindowX11 *window)
{
  WSYS_IEvent *event = new WSYS_Event(nowMs(), type, window);
  if (event && !queueEvent(event)) {
    delete event;
  }
}

// Sends one X event to its handler. The order of the first checks matters: generic and mapping
// events belong to no window of ours, and the selection window is not registered with the window
// manager, so all three must be dealt with before the lookup by window.
void WSYS_SystemX11::processEvent(XEvent &event)
{
  if (event.type == GenericEvent) {
    // The data of a generic event is fetched separately and has to be given back after each
    // successful fetch.
    if (event.xcookie.extension == m_xiOpcode && XGetEventData(m_display, &event.xcookie)) {
      processRawEvent(event.xcookie);
      XFreeEventData(m_display, &event.xcookie);
    }
    return;
  }
  /* A keyboard layout changed while running: keys look their symbols up anew. */
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.xany.window == m_selectionWindow) {
    if (event.type == SelectionRequest) {
      processSelectionRequest(event.xselectionrequest);
    } else if (event.type == SelectionClear) {
      // Another client took over this selection, so our copy of the text is no longer needed.
      const int slot = event.xselectionclear.selection == m_atoms.PRIMARY ? 1 : 0;
      if (m_ownedText[slot]) {
        MEM_free_block(m_ownedText[slot]);
        m_ownedText[slot] = nullptr;
      }
    }
    return;
  }
  WSYS_WindowX11 *window = windowOf(event.xany.window);
  if (window == nullptr) {
    return;
  }
  switch (event.type) {
  case KeyPress:
  case KeyRelease:
    processKey(window, event.xkey);
    break;
  case ButtonPress:
  case ButtonRelease:
    processButton(window, event.xbutton);
    break;
  case MotionNotify:
    // Remembered for raw tablet motion, which names no window.
    m_pointerWindow = window;
    processMotion(window, event.xmotion.x_root, event.xmotion.y_root);
    break;
  case EnterNotify:
    m_pointerWindow = window;
    break;
  case FocusIn:
  case FocusOut:
    // These notices come from the pointer's position or from focus moving to a child window; the
    // active window does not change.
    if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
      break;
    }
    if (event.type == FocusIn) {
      m_windowManager->activate(window);
      queueWindowEvent(WSYS_EVENT_WINDOW_ACTIVATE, window);
    } else {
      m_windowManager->deactivate(window);
      queueWindowEvent(WSYS_EVENT_WINDOW_DEACTIVATE, window);
    }
    break;
  case Expose:
    // The count says how many expose events of the same series follow. Waiting for 0 gives one
    // update for the series and not one for each rectangle.
    if (event.xexpose.count == 0) {
      queueWindowEvent(WSYS_EVENT_WINDOW_UPDATE, window);
    }
    break;
  case ConfigureNotify: {
    bool resized = false, moved = false;
    window->configured(resized, moved);
    if (resized) {
      queueWindowEvent(WSYS_EVENT_WINDOW_SIZE, window);
    }
    if (moved) {
      queueWindowEvent(WSYS_EVENT_WINDOW_MOVE, window);
    }
    break;
  }
  case ClientMessage: {
    XClientMessageEvent &message = event.xclient;
    if (message.message_type == m_atoms.WM_PROTOCOLS) {
      const Atom protocol = Atom(message.data.l[0]);
      if (protocol == m_atoms.WM_DELETE_WINDOW) {
        /* A request only: the window manager decides whether the window goes. */
        queueWindowEvent(WSYS_EVENT_WINDOW_CLOSE, window);
      } else if (protocol == m_atoms._NET_WM_PING) {
        // The ping is answered by sending the same message back to the root window. A window
        // manager that gets no answer may take the program for hung.
        message.window = DefaultRootWindow(m_display);
        XSendEvent(m_display, message.window, False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &event);
      }
      break;
    }
    if (message.message_type == m_atoms.QUORVIX_SYNC && message.format == 32) {
      /* A newer request from the same window supersedes the older one. */
      int slot = 0;
      // Ends at the window's own entry or at the first free one. With two entries, a repeat from
      // the second window overwrites slot 1 and the count stays 2, while a new window takes slot 2
      // and makes it 3. When the table is full, a request from a further window is dropped.
      while (slot < m_syncCount && m_syncRequests[slot].window != message.window) {
        slot++;
      }
      if (slot < int(sizeof(m_syncRequests) / sizeof(m_syncRequests[0]))) {
        m_syncRequests[slot] = {message.window, message.data.l[0]};
        m_syncCount = std::max(m_syncCount, slot + 1);
      }
      break;
    }
    // Drag messages end up here; the drop target ignores other kinds.
    if (window->dropTarget()) {
      window->dropTarget()->handleClientMessage(message);
    }
    break;
  }
  case SelectionNotify:
    if (window->dropTarget()) {
      window->dropTarget()->handleSelectionNotify(event.xselection);
    }
    break;
  default:
    break;
  }
}

// Queues a key event and keeps m_savedKeys in step with the modifier keys. A key with neither a
// known code nor text is dropped.
void WSYS_SystemX11::processKey(WSYS_WindowX11 *window, XKeyEvent &xkey)
{
  const bool press = xkey.type == KeyPress;
  char ascii = 0;
  char utf8[5] = {};
  int32_t key = translateKey(xkey, ascii, utf8);
  if (key == WSYS_KEY_UNKNOWN) {
    /* A key of a national layout ("\u00e9" on a French one) still types its character. */
    if (!utf8[0]) {
      return;
    }
    key = WSYS_KEY_TEXT;
  }
  /* X reports left and right modifiers apart, each as a key of its own. */
  int32_t index = -1;
  switch (key) {
  case WSYS_KEY_LEFT_SHIFT:
    index = WSYS_MODIFIER_LEFT_SHIFT;
    break;
  case WSYS_KEY_RIGHT_SHIFT:
    index = WSYS_MODIFIER_RIGHT_SHIFT;
    break;
  case WSYS_KEY_LEFT_ALT:
    index = WSYS_MODIFIER_LEFT_ALT;
    break;
  case WSYS_KEY_RIGHT_ALT:
    index = WSYS_MODIFIER_RIGHT_ALT;
    break;
  case WSYS_KEY_LEFT_CONTROL:
    index = WSYS_MODIFIER_LEFT_CONTROL;
    break;
  case WSYS_KEY_RIGHT_CONTROL:
    index = WSYS_MODIFIER_RIGHT_CONTROL;
    break;
  default:
    break;
  }
  if (index >= 0) {
    m_savedKeys.setKeyDown(index, press);
    // A modifier types nothing, whatever text the lookup gave.
    ascii = 0;
    utf8[0] = '\0';
  }
  // Text goes with the press only; a release carries the key alone.
  WSYS_IEvent *event = new WSYS_EventKey(nowMs(), press ? WSYS_EVENT_KEY_DOWN : WSYS_EVENT_KEY_UP,
                                         window, key, press ? ascii : 0, press ? utf8 : nullptr);
  if (event && !queueEvent(event)) {
    delete event;
  }
}

// Gives the key code and the text of a key event from two different lookups. The code comes from
// the unshifted symbol of the first layout, so it does not depend on modifiers, while the text
// follows the layout and modifiers in use: Shift with the A key gives the code for the symbol a
// and the text "A".
int32_t WSYS_SystemX11::translateKey(XKeyEvent &xkey, char &ascii, char utf8[5]) const
{
  const KeySym keysym = XkbKeycodeToKeysym(m_display, KeyCode(xkey.keycode), 0, 0);
  ascii = 0;
  utf8[0] = '\0';
  /* A release looks its text up too, so that a key known only by its text is released. */
  char text[8];
  KeySym typed = NoSymbol;
  const int n = XLookupString(&xkey, text, sizeof(text), &typed, nullptr);
  if (n == 1 && xkey.type == KeyPress) {
    ascii = text[0];
  }
  /* XLookupString gives Latin-1 only and nothing for other characters ("\u20ac"): the text
   * comes from the keysym it chose, unless it made a control character of it (Ctrl held). */
  const bool control = n >= 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7f);
  if (!control && !(n == 0 && (xkey.state & ControlMask))) {
    wsys_x11_text_from_keysym(typed, utf8);
  }
  return wsys_x11_key_from_keysym(keysym);
}

// X numbers buttons and wheel steps alike: 1 to 3 are the main buttons, 4 and 5 the wheel up and
// down, 8 and 9 the side buttons. Other numbers, such as the sideways wheel on 6 and 7, produce no
// event.
void WSYS_SystemX11::processButton(WSYS_WindowX11 *window, XButtonEvent &xbutton)
{
  const bool press = xbutton.type == ButtonPress;
  const WSYS_Time now = nowMs();
  WSYS_IEvent *event = nullptr;
  int32_t button = -1;
  switch (xbutton.button) {
  case 1:
    button = WSYS_BUTTON_LEFT;
    break;
  case 2:
    button = WSYS_BUTTON_MIDDLE;
    break;
  case 3:
    button = WSYS_BUTTON_RIGHT;
    break;
  case 8:
    button = WSYS_BUTTON_4;
    break;
  case 9:
    button = WSYS_BUTTON_5;
    break;
  case 4:
  case 5:
    /* Each wheel step is a press and a release; the press is the step. */
    if (press) {
      event = new WSYS_EventWheel(now, window, xbutton.button == 4 ? 1 : -1);
    }
    break;
  default:
    break;
  }
  if (button >= 0) {
    // The window is told of each press and release handled here, in pairs, so that it can hold the
    // pointer during a drag. Wheel steps take no part in this.
    if (press) {
      window->capturePress();
    } else {
      window->captureRelease();
    }
    event = new WSYS_EventButton(now, press ? WSYS_EVENT_BUTTON_DOWN : WSYS_EVENT_BUTTON_UP, window,
                                 button);
  }
  if (event && !queueEvent(event)) {
    delete event;
  }
}

/* In wrap and hide grabs a pointer past the bounds is warped back and the jump accumulated.
 * Motion the server queued before the warp still has the old coordinates: wrapped again, it
 * would add the jump twice. So after the warp the queue is read up to the warp's own motion;
 * what came before it only adds how far the pointer went on. The warp's motion is put back
 * and makes the next event, which carries the accumulation. */
void WSYS_SystemX11::processMotion(WSYS_WindowX11 *window, int32_t x, int32_t y)
{
  int32_t ex = x, ey = y;
  const WSYS_GrabCursorMode mode = window->grabMode();
  if (mode == WSYS_GRAB_WRAP || mode == WSYS_GRAB_HIDE) {
    int32_t wx, wy;
    // False means that the pointer has to be warped to wx, wy; otherwise ex, ey are ready for the
    // event.
    if (!window->wrapPointer(x, y, ex, ey, wx, wy)) {
      warpCursor(wx, wy);
      // Waits until the server has carried out the warp, so that the motion it causes can be found
      // in the queue below.
      XSync(m_display, False);
      int32_t last_x = x, last_y = y;
      bool warp_seen = false;
      XEvent queued;
      while (XCheckTypedWindowEvent(m_display, window->nativeHandle(), MotionNotify, &queued)) {
        if (queued.xmotion.x_root == wx && queued.xmotion.y_root == wy) {
          warp_seen = true;
          break;
        }
        last_x = queued.xmotion.x_root;
        last_y = queued.xmotion.y_root;
      }
      int32_t ax, ay;
      window->grabAccumulation(ax, ay);
      // If the motion at x 1000 caused the warp and motions at 1004 and 1009 were still queued,
      // last_x is 1009 and 9 is added. With none queued, 0 is added.
      ax += last_x - x;
      ay += last_y - y;
      window->setGrabAccumulation(ax, ay);
      if (warp_seen) {
        XPutBackEvent(m_display, &queued);
        return;
      }
      // The warp's own motion was not found, so nothing further may come to report the new place.
      // The event is made here from the warp target and the accumulation.
      ex = wx + ax;
      ey = wy + ay;
    }
  }
  WSYS_IEvent *event = new WSYS_EventCursor(nowMs(), WSYS_EVENT_CURSOR_MOVE, window, ex, ey);
  if (event && !queueEvent(event)) {
    delete event;
  }
}

// Rebuilds the list of tablets and then chooses the raw events to listen for. It runs at start and
// again whenever the input devices change.
void WSYS_SystemX11::scanTabletDevices()
{
  m_tablets.clear();
  int count = 0;
  XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count);
  if (devices == nullptr) {
    return;
  }
  // True looks the atom up without creating it, so the result is 0 if no client or device has used
  // the name. Axes without a label have 0 too, which is why each comparison below first rules out
  // 0.
  const Atom pressure = XInternAtom(m_display, "Abs Pressure", True);
  const Atom xtilt = XInternAtom(m_display, "Abs Tilt X", True);
  const Atom ytilt = XInternAtom(m_display, "Abs Tilt Y", True);
  for (int i = 0; i < count; i++) {
    const XIDeviceInfo &info = devices[i];
    // Only physical pointer devices are of interest; master pointers merely combine them.
    if (info.use != XISlavePointer) {
      continue;
    }
    // An axis number of -1 means that the device has no such axis.
    WSYS_X11TabletDevice tablet = {info.deviceid, false, -1, -1, -1, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < info.num_classes; c++) {
      if (info.classes[c]->type != XIValuatorClass) {
        continue;
      }
      const auto *v = reinterpret_cast<const XIValuatorClassInfo *>(info.classes[c]);
      if (v->label != 0 && v->label == pressure) {
        tablet.pressureAxis = v->number;
        tablet.pressureMin = v->min;
        tablet.pressureMax = v->max;
      } else if (v->label != 0 && v->label == xtilt) {
        tablet.xtiltAxis = v->number;
        tablet.xtiltMin = v->min;
        tablet.xtiltMax = v->max;
      } else if (v->label != 0 && v->label == ytilt) {
        tablet.ytiltAxis = v->number;
        tablet.ytiltMin = v->min;
        tablet.ytiltMax = v->max;
      }
    }
    char name[128] = {};
    // Lower case makes the search below independent of spelling. A long name is cut at 127
    // characters, which leaves the final zero in place.
    for (size_t k = 0; info.name && info.name[k] && k + 1 < sizeof(name); k++) {
      name[k] = char(std::tolower(static_cast<unsigned char>(info.name[k])));
    }
    const bool named =
        std::strstr(name, "stylus") || std::strstr(name, "eraser") || std::strstr(name, "tablet");
    // A device counts as a tablet by a pressure axis, an X tilt axis or its name; one of them is
    // enough.
    if (tablet.pressureAxis < 0 && tablet.xtiltAxis < 0 && !named) {
      continue;
    }
    tablet.eraser = std::strstr(name, "eraser") != nullptr;
    try {
      m_tablets.push_back(tablet);
    } catch (const std::bad_alloc &) {
      // The tablets found so far are kept, and the device list is still freed below.
      break;
    }
  }
  XIFreeDeviceInfo(devices);
  /* Raw motion doubles the traffic of every pointer move: it is asked for only while a
   * tablet is plugged in; device changes are always watched. */
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask mask = {XIAllDevices, int(sizeof(bits)), bits};
  XISetMask(bits, XI_HierarchyChanged);
  if (!m_tablets.empty()) {
    XISetMask(bits, XI_RawMotion);
  }
  // This replaces the mask selected before, so a scan that finds no tablet also turns raw motion
  // off again.
  XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
}

// The pointer is into m_tablets and is valid only until the next scan.
const WSYS_X11TabletDevice *WSYS_SystemX11::tabletDevice(int id) const
{
  for (const WSYS_X11TabletDevice &tablet : m_tablets) {
    if (tablet.id == id) {
      return &tablet;
    }
  }
  return nullptr;
}

void WSYS_SystemX11::processRawEvent(XGenericEventCookie &cookie)
{
  if (cookie.evtype == XI_HierarchyChanged) {
    scanTabletDevices();
    return;
  }
  // The remembered window may have been closed since, so the manager is asked before the pointer
  // is used.
  if (cookie.evtype != XI_RawMotion || m_pointerWindow == nullptr ||
      !m_windowManager->knows(m_pointerWindow)) {
    return;
  }
  const auto *raw = static_cast<const XIRawEvent *>(cookie.data);
  // The source id names the physical device, as the entries of m_tablets do. Raw motion of mice
  // ends here.
  if (tabletDevice(raw->sourceid) == nullptr) {
    return;
  }
  /* Compact values, one per set mask bit, spread out to valuator numbers. */
  double values[16] = {};
  const int axes = std::min(raw->valuators.mask_len * 8, 16);
  int next = 0;
  for (int axis = 0; axis < axes; axis++) {
    if (XIMaskIsSet(raw->valuators.mask, axis)) {
      // With bits 0 and 2 set and the raw values 500 and 30000, values[0] becomes 500 and
      // values[2] becomes 30000. The index next advances only on set bits.
      values[axis] = raw->raw_values[next++];
    }
  }
  // The mask goes along because a 0 in values can also mean that the axis was not reported.
  m_pointerWindow->updateTablet(raw->sourceid, values, raw->valuators.mask,
                                raw->valuators.mask_len);
}

bool WSYS_SystemX11::cursorPosition(int32_t &x, int32_t &y) const
{
  if (m_display == nullptr) {
    return false;
  }
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask;
  // The query fails when the pointer is on another X screen; x and y are then left as they were.
  if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy,
                     &mask)) {
    return false;
  }
  x = rx;
  y = ry;
  return true;
}

bool WSYS_SystemX11::warpCursor(int32_t x, int32_t y)
{
  if (m_display == nullptr) {
    return false;
  }
  // No source window makes the warp unconditional, and the root as destination makes x and y
  // absolute.
  XWarpPointer(m_display, 0, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
  XFlush(m_display);
  return true;
}

// Reads the keys' real state from the server, independent of the events seen so far and of
// m_savedKeys.
bool WSYS_SystemX11::readModifierKeys(WSYS_ModifierKeys &keys) const
{
  if (m_display == nullptr) {
    return false;
  }
  char map[32];
  XQueryKeymap(m_display, map);
  static const struct {
    KeySym keysym;
    int32_t index;
  } table[] = {
      {XK_Shift_L, WSYS_MODIFIER_LEFT_SHIFT},     {XK_Shift_R, WSYS_MODIFIER_RIGHT_SHIFT},
      {XK_Alt_L, WSYS_MODIFIER_LEFT_ALT},         {XK_Alt_R, WSYS_MODIFIER_RIGHT_ALT},
      {XK_Control_L, WSYS_MODIFIER_LEFT_CONTROL}, {XK_Control_R, WSYS_MODIFIER_RIGHT_CONTROL},
  };
  keys.release();
  for (const auto &row : table) {
    const KeyCode code = XKeysymToKeycode(m_display, row.keysym);
    // The map has one bit per key code: code 50 is bit 2 of byte 6. Code 0 means that the keyboard
    // lacks this key.
    if (code != 0 && (map[code >> 3] >> (code & 7)) & 1) {
      keys.setKeyDown(row.index, true);
    }
  }
  return true;
}

bool WSYS_SystemX11::readMouseButtons(WSYS_Buttons &buttons) const
{
  if (m_display == nullptr) {
    return false;
  }
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask = 0;
  XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy, &mask);
  buttons.release();
  // The core pointer mask has bits for buttons 1 to 5 only, so the side buttons 8 and 9 cannot be
  // read this way.
  buttons.setButtonDown(WSYS_BUTTON_LEFT, mask & Button1Mask);
  buttons.setButtonDown(WSYS_BUTTON_MIDDLE, mask & Button2Mask);
  buttons.setButtonDown(WSYS_BUTTON_RIGHT, mask & Button3Mask);
  return true;
}

/* X errors ------------------------------------------------------------------------------ */

static int error_trap_depth = 0;
// Errors counted since the outermost trap was opened.
static int trapped_errors = 0;
static int (*previous_error_handler)(Display *, XErrorEvent *) = nullptr;
// Xlib has one error handler per process. Counting the installs lets several users share ours; the
// first puts it in and the last restores the previous one.
static int handler_installs = 0;

// Inside a trap errors are only counted, otherwise they are printed. Returning lets the program go
// on, whereas Xlib's default handler would end it.
static int on_x_error(Display *display, XErrorEvent *error)
{
  if (error_trap_depth > 0) {
    trapped_errors++;
    return 0;
  }
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof(text));
  std::fprintf(stderr, "WSYS_SystemX11: X error: %s (request %d.%d, resource 0x%lx)\n", text,
               int(error->request_code), int(error->minor_code), error->resourceid);
  return 0;
}

void wsys_x11_install_error_handler()
{
  if (handler_installs++ == 0) {
    previous_error_handler = XSetErrorHandler(on_x_error);
  }
}

void wsys_x11_remove_error_handler()
{
  if (handler_installs > 0 && --handler_installs == 0) {
    XSetErrorHandler(previous_error_handler);
    previous_error_handler = nullptr;
  }
}

void wsys_x11_error_trap_begin(Display *display)
{
  // Errors arrive late, since requests are buffered. The sync brings in those of earlier requests
  // before the trap opens, so that they are printed and not counted.
  XSync(display, False);
  // Only the outermost trap resets the count, so an inner trap returns the errors since the outer
  // one began.
  if (error_trap_depth++ == 0) {
    trapped_errors = 0;
  }
}

int wsys_x11_error_trap_end(Display *display)
{
  // Waits for the errors of the requests made inside the trap; without it they would come after
  // the count was read.
  XSync(display, False);
  const int errors = trapped_errors;
  if (error_trap_depth > 0) {
    error_trap_depth--;
  }
  return errors;
}
