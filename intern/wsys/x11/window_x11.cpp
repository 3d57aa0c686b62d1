/*
 * Runs one top-level window directly on Xlib and GLX, with its OpenGL context, geometry, state,
 * cursors, pointer grabs and tablet data. The constructor picks the frame-buffer configuration
 * first, because visual, depth and colormap follow from it, then creates the window, writes its
 * properties, installs the context and maps it. State changes take one of two paths, chosen by
 * asking managed() anew: with a window manager they are requests and state() reads the result back
 * from the server; without one the window is moved or unmapped here and m_localState is the
 * record. An m_window of 0 marks a window that could not be made, and the methods that need one
 * test for it. The GL contexts of different windows are tied together through the file-wide
 * shared_context.
 */
#include "WSYS_WindowX11.h"

#include "WSYS_DropTargetX11.h"
#include "WSYS_SystemX11.h"
#include "x11_intern.h"
#include "x11_translate.h"

#include "MEM_Allocator.h"
#include "MEM_guardedalloc.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <new>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>

/* The first GL context ever made; later ones share its display lists and textures. */
static GLXContext shared_context = nullptr;

/* The smallest client size the window allows, as on the other platforms; below it the screen
 * layout has no room for its headers and its areas collapse for good. */
static constexpr int32_t MIN_CLIENT_WIDTH = 320, MIN_CLIENT_HEIGHT = 240;

// StructureNotifyMask must stay in this set: it delivers the MapNotify the constructor waits for,
// and without it that wait would run to its limit.
static constexpr long WINDOW_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
    EnterWindowMask | FocusChangeMask | ExposureMask | StructureNotifyMask | PropertyChangeMask;

// Starts from the whole screen, so the caller gets a usable rectangle even when the property is
// absent or short. The property holds x, y, width and height, which become edges here: 0, 27,
// 1920, 1053 gives left 0, top 27, right 1920, bottom 1080. Only the first four values, those of
// the first desktop, are read.
static void root_work_area(WSYS_SystemX11 *system, WSYS_Rect &work)
{
  Display *d = system->xDisplay();
  const int screen = DefaultScreen(d);
  work.assign(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen));
  size_t length = 0;
  unsigned char *data = system->readProperty(DefaultRootWindow(d), system->atoms()._NET_WORKAREA,
                                             XA_CARDINAL, 1024, length, nullptr, false);
  // Xlib hands out 32-bit property items as an array of long, whatever the size of long, so
  // lengths are tested and values read in units of long.
  if (data && length >= 4 * sizeof(long)) {
    const long *v = reinterpret_cast<const long *>(data);
    work.assign(int32_t(v[0]), int32_t(v[1]), int32_t(v[0] + v[2]), int32_t(v[1] + v[3]));
  }
  if (data) {
    MEM_free_block(data);
  }
}

// Failure is not thrown but shown by the missing window: the early returns leave the object
// without one, and the destructor copes with whichever members were filled by then.
WSYS_WindowX11::WSYS_WindowX11(WSYS_SystemX11 *system, const char *title, int32_t left, int32_t top,
                               uint32_t width, uint32_t height, WSYS_WindowState state,
                               WSYS_DrawingContextType type, bool stereo, uint16_t samples)
    : WSYS_Window(state, stereo, samples), m_system(system), m_display(system->xDisplay()),
      m_localState(state)
{
  Display *d = m_display;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  // The X server refuses a window with a zero width or height, so such a request stops before
  // anything is allocated.
  if (width == 0 || height == 0) {
    return;
  }
  // A fullscreen window keeps the asked size apart and is not fitted; in the other states position
  // and size may be adjusted to the work area before use.
  if (state == WSYS_WINDOW_STATE_FULLSCREEN) {
    m_fullScreenWidth = width;
    m_fullScreenHeight = height;
  } else {
    WSYS_Rect work;
    root_work_area(system, work);
    fitToWorkArea(work, left, top, width, height);
  }
  // These are the bounds changeState() returns to when there is no window manager. Left 100, top
  // 50 and 800 by 600 are kept as the edges 100, 50, 900, 650.
  m_normalBounds.assign(left, top, left + int32_t(width), top + int32_t(height));

  bool have_config = false;
  try {
    have_config = chooseConfig(stereo, samples);
  } catch (const std::bad_alloc &) {
    have_config = false; /* reported below like any missing configuration */
  }
  // A missing configuration ends construction only when OpenGL or samples were asked; otherwise
  // the window goes on with the screen's default visual and depth.
  if (!have_config && (type == WSYS_DRAWING_CONTEXT_OPENGL || samples > 0)) {
    std::fprintf(stderr, "WSYS_WindowX11: no GLX frame-buffer configuration for \"%s\"%s\n",
                 title ? title : "", samples ? " with the asked samples" : "");
    return;
  }
  Visual *visual = m_visual ? m_visual->visual : DefaultVisual(d, screen);
  const int depth = m_visual ? m_visual->depth : DefaultDepth(d, screen);
  // The colormap has to belong to the same visual as the window. Where that visual differs from
  // the root's, colormap and border pixel must both be given explicitly, since the inherited
  // defaults would make XCreateWindow fail with BadMatch.
  m_colormap = XCreateColormap(d, root, visual, AllocNone);
  XSetWindowAttributes attrs = {};
  attrs.colormap = m_colormap;
  attrs.event_mask = WINDOW_EVENTS;
  attrs.background_pixel = BlackPixel(d, screen);
  attrs.border_pixel = 0;
  m_window = XCreateWindow(d, root, left, top, width, height, 0, depth, InputOutput, visual,
                           CWColormap | CWEventMask | CWBackPixel | CWBorderPixel, &attrs);
  if (m_window == 0) {
    return;
  }
  const WSYS_X11Atoms &a = system->atoms();
  // With WM_DELETE_WINDOW listed, closing the window arrives as a message the program can answer,
  // instead of the manager cutting the connection.
  Atom protocols[] = {a.WM_DELETE_WINDOW, a._NET_WM_PING};
  XSetWMProtocols(d, m_window, protocols, 2);
  XSizeHints *size = XAllocSizeHints();
  if (size) {
    // The minimum size is only a hint to a window manager; configured() enforces it when none
    // runs.
    size->flags = PPosition | USPosition | PMinSize;
    size->x = left;
    size->y = top;
    size->min_width = MIN_CLIENT_WIDTH;
    size->min_height = MIN_CLIENT_HEIGHT;
    XSetWMNormalHints(d, m_window, size);
    XFree(size);
  }
  XWMHints *hints = XAllocWMHints();
  if (hints) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = state == WSYS_WINDOW_STATE_MINIMIZED ? IconicState : NormalState;
    XSetWMHints(d, m_window, hints);
    XFree(hints);
  }
  XClassHint class_hint = {const_cast<char *>("quorvix"), const_cast<char *>("Quorvix")};
  XSetClassHint(d, m_window, &class_hint);
  // The value must be a long, not a pid_t: for format 32 XChangeProperty reads its data as an
  // array of long.
  const long pid = long(getpid());
  XChangeProperty(d, m_window, a._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&pid), 1);
  // Before the window is mapped its starting state is written straight into the property, where
  // the manager finds it on mapping. Once mapped, changes have to go through sendState() instead.
  Atom net_states[2];
  int net_count = 0;
  if (state == WSYS_WINDOW_STATE_MAXIMIZED) {
    net_states[net_count++] = a._NET_WM_STATE_MAXIMIZED_VERT;
    net_states[net_count++] = a._NET_WM_STATE_MAXIMIZED_HORZ;
  } else if (state == WSYS_WINDOW_STATE_FULLSCREEN) {
    net_states[net_count++] = a._NET_WM_STATE_FULLSCREEN;
  }
  if (net_count) {
    XChangeProperty(d, m_window, a._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(net_states), net_count);
  }
  retitle(title);
  m_dropTarget = new WSYS_DropTargetX11(this, system);

  // The context is installed before mapping, so a window whose context fails is destroyed without
  // ever having appeared on the screen.
  if (!setContextType(type)) {
    XDestroyWindow(d, m_window);
    m_window = 0;
    return;
  }
  const bool wm = managed();
  // Without a manager nobody acts on the state property written above, so the large states are
  // reached by placing the window directly.
  if (!wm && (state == WSYS_WINDOW_STATE_MAXIMIZED || state == WSYS_WINDOW_STATE_FULLSCREEN)) {
    WSYS_Rect target;
    if (state == WSYS_WINDOW_STATE_FULLSCREEN) {
      target.assign(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen));
    } else {
      root_work_area(system, target);
    }
    XMoveResizeWindow(d, m_window, target.m_l, target.m_t, uint32_t(target.width()),
                      uint32_t(target.height()));
  }
  XMapWindow(d, m_window);
  XFlush(d);
  // Under a manager a window started minimized is not mapped, so no MapNotify would come and the
  // wait is left out.
  if (state != WSYS_WINDOW_STATE_MINIMIZED || !wm) {
    /* Drawing and input want the window on the screen: wait for the map, bounded. */
    XEvent event;
    // At most 400 rounds of up to 5 ms each, so about two seconds at the longest. The check takes
    // only this window's MapNotify out of the queue; other events stay there for the normal event
    // handling.
    for (int waited = 0; waited < 2000; waited += 5) {
      if (XCheckTypedWindowEvent(d, m_window, MapNotify, &event)) {
        break;
      }
      pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
      poll(&pfd, 1, 5);
      XEventsQueued(d, QueuedAfterReading);
    }
  }
  if (!wm && state != WSYS_WINDOW_STATE_MINIMIZED) {
    /* Without a window manager nobody focuses a new window; showing one activates it. */
    wsys_x11_error_trap_begin(d);
    XSetInputFocus(d, m_window, RevertToParent, CurrentTime);
    // Errors come back asynchronously. The sync brings in a BadMatch for a window that is not yet
    // viewable while the trap is still set; otherwise it would reach the regular error handler
    // later.
    XSync(d, False);
    wsys_x11_error_trap_end(d);
  }
  // Both results are dropped: the call is made to fill m_lastX, m_lastY, m_lastW and m_lastH, so
  // that a later call with unchanged geometry reports neither a move nor a resize.
  bool resized, moved;
  configured(resized, moved);
}

// The order matters: the context goes before the window it draws to, and the window before its
// colormap. The tests for null and 0 let it run after a construction that stopped halfway.
WSYS_WindowX11::~WSYS_WindowX11()
{
  Display *d = m_display;
  if (m_tablet) {
    MEM_free_block(m_tablet);
  }
  if (m_window && m_grabMode != WSYS_GRAB_DISABLED) {
    XUngrabPointer(d, CurrentTime);
  }
  // Freeing a cursor gives up only its id; the server keeps the image while a window still shows
  // it, so this may come before the window is destroyed.
  for (Cursor *cursor : {&m_customCursor, &m_shapeCursor, &m_blankCursor}) {
    if (*cursor) {
      XFreeCursor(d, *cursor);
      *cursor = 0;
    }
  }
  setContextType(WSYS_DRAWING_CONTEXT_NONE);
  if (m_context) {
    /* The removal failed above; the context must not outlive its window. */
    glXDestroyContext(d, m_context);
    // Clearing the pointer keeps installContext() from passing a destroyed context as the one to
    // share with.
    if (shared_context == m_context) {
      shared_context = nullptr;
    }
  }
  delete m_dropTarget;
  if (m_window) {
    XDestroyWindow(d, m_window);
  }
  if (m_colormap) {
    XFreeColormap(d, m_colormap);
  }
  if (m_visual) {
    XFree(m_visual);
  }
  XFlush(d);
}

/* Frame-buffer choice ---------------------------------------------------------------------
 * Every configuration is weighed (x11_translate.cpp); only those with a visual of the
 * screen's depth take part, so that windows are never of an alpha visual. Without samples
 * asked, multisample configurations are left out; with samples, the count is halved until
 * some configuration offers it. */

bool WSYS_WindowX11::chooseConfig(bool stereo, uint16_t samples)
{
  Display *d = m_display;
  const int screen = DefaultScreen(d);
  int error_base, event_base;
  // Without the GLX extension the other glX calls have nothing to talk to, so the answer is simply
  // that there is no configuration.
  if (!glXQueryExtension(d, &error_base, &event_base)) {
    return false;
  }
  int count = 0;
  GLXFBConfig *configs = glXGetFBConfigs(d, screen, &count);
  if (configs == nullptr || count == 0) {
    if (configs) {
      XFree(configs);
    }
    return false;
  }
  std::vector<WSYS_FBConfigInfo, MEM_Allocator<WSYS_FBConfigInfo>> infos(
      static_cast<size_t>(count));
  std::vector<int, MEM_Allocator<int>> config_samples(static_cast<size_t>(count));
  // The value starts at 0, so an attribute that cannot be read counts as absent.
  auto attrib = [&](int i, int name) {
    int value = 0;
    glXGetFBConfigAttrib(d, configs[i], name, &value);
    return value;
  };
  for (int i = 0; i < count; i++) {
    WSYS_FBConfigInfo &info = infos[size_t(i)];
    bool depth_ok = false;
    if (XVisualInfo *vi = glXGetVisualFromFBConfig(d, configs[i])) {
      depth_ok = vi->depth == DefaultDepth(d, screen);
      XFree(vi);
    }
    // The window flag decides whether a configuration takes part at all; the sample loop further
    // down clears the same flag to leave entries out.
    info.window =
        depth_ok && attrib(i, GLX_X_RENDERABLE) && (attrib(i, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT);
    info.rgba = attrib(i, GLX_RENDER_TYPE) & GLX_RGBA_BIT;
    info.doubleBuffer = attrib(i, GLX_DOUBLEBUFFER);
    info.stereo = attrib(i, GLX_STEREO);
    info.swapCopy = false;
    info.slow = attrib(i, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    info.colourBits = attrib(i, GLX_BUFFER_SIZE);
    info.depthBits = attrib(i, GLX_DEPTH_SIZE);
    // The sample count counts only where a sample buffer exists, so 0 stands for a configuration
    // without multisampling, which is what a wanted count of 0 must match.
    config_samples[size_t(i)] = attrib(i, GLX_SAMPLE_BUFFERS) ? attrib(i, GLX_SAMPLES) : 0;
  }
  int chosen = -1;
  int chosen_samples = 0;
  // Asking for 8 samples tries 8, 4, 2, 1 and then 0; asking for 0 makes a single round. Each
  // round starts from a fresh copy of infos, because the round before cleared the window flag of
  // entries with another count. The break at 0 ends the search, as halving 0 would go on forever.
  for (int wanted = samples; chosen < 0; wanted >>= 1) {
    std::vector<WSYS_FBConfigInfo, MEM_Allocator<WSYS_FBConfigInfo>> candidates = infos;
    for (int i = 0; i < count; i++) {
      if (config_samples[size_t(i)] != wanted) {
        candidates[size_t(i)].window = false;
      }
    }
    chosen = wsys_fbconfig_choose(candidates.data(), count, stereo);
    chosen_samples = wanted;
    if (wanted == 0) {
      break;
    }
  }
  // The round for 0 can still find a plain configuration; that is turned down here, so the caller
  // learns that its wish for samples failed.
  if (chosen >= 0 && samples > 0 && chosen_samples == 0) {
    chosen = -1; /* samples were asked and none could be had */
  }
  if (chosen < 0 && samples == 0) {
    /* The server's own choice for the preferred properties is the fallback. */
    const int wanted_attribs[] = {GLX_X_RENDERABLE,
                                  True,
                                  GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  GLX_DEPTH_SIZE,
                                  16,
                                  None};
    int n = 0;
    if (GLXFBConfig *fallback = glXChooseFBConfig(d, screen, wanted_attribs, &n)) {
      if (n > 0) {
        m_config = fallback[0];
      }
      XFree(fallback);
    }
  } else if (chosen >= 0) {
    // The count kept is the one actually found, which may be lower than the one asked for.
    m_config = configs[chosen];
    m_chosenSamples = chosen_samples;
  }
  // This releases only the array. The GLXFBConfig handles in it belong to the display, so m_config
  // stays valid.
  XFree(configs);
  if (m_config == nullptr) {
    return false;
  }
  // The visual is allocated for the caller; it is kept for the window's creation and freed in the
  // destructor.
  m_visual = glXGetVisualFromFBConfig(d, m_config);
  return m_visual != nullptr;
}

// No context at all counts as success, as there is nothing to install. For OpenGL the new context
// is also made current, so GL calls can follow at once when this returns true.
bool WSYS_WindowX11::installContext(WSYS_DrawingContextType type)
{
  if (type == WSYS_DRAWING_CONTEXT_NONE) {
    return true;
  }
  if (type != WSYS_DRAWING_CONTEXT_OPENGL || m_config == nullptr) {
    return false;
  }
  wsys_x11_error_trap_begin(m_display);
  // For the first window shared_context is null and the context shares with nobody; it then
  // becomes the one that later contexts name here. The trap turns an X error during creation into
  // a plain failure.
  m_context = glXCreateNewContext(m_display, m_config, GLX_RGBA_TYPE, shared_context, True);
  const int errors = wsys_x11_error_trap_end(m_display);
  if (m_context == nullptr || errors) {
    if (m_context) {
      glXDestroyContext(m_display, m_context);
      m_context = nullptr;
    }
    std::fputs("Failed to get a context....\n", stderr);
    return false;
  }
  if (shared_context == nullptr) {
    shared_context = m_context;
  }
  return glXMakeCurrent(m_display, m_window, m_context);
}

// Goes by m_contextType, which must therefore still name the kind being removed when this is
// called.
bool WSYS_WindowX11::removeContext()
{
  switch (m_contextType) {
  case WSYS_DRAWING_CONTEXT_NONE:
    return true;
  case WSYS_DRAWING_CONTEXT_OPENGL:
    if (m_context == nullptr) {
      return false;
    }
    // A context that is current is only marked for deletion by glXDestroyContext, so it is
    // released first to make the destruction take effect now.
    if (glXGetCurrentContext() == m_context) {
      glXMakeCurrent(m_display, 0, nullptr);
    }
    glXDestroyContext(m_display, m_context);
    if (shared_context == m_context) {
      shared_context = nullptr;
    }
    m_context = nullptr;
    return true;
  }
  return false;
}

// A window without OpenGL has nothing to bind, and that counts as success.
bool WSYS_WindowX11::makeContextCurrent()
{
  if (m_contextType != WSYS_DRAWING_CONTEXT_OPENGL) {
    return true;
  }
  if (m_context == nullptr || m_window == 0) {
    return false;
  }
  return glXMakeCurrent(m_display, m_window, m_context);
}

// The result tells whether there is a window, not whether buffers were swapped, so a window
// without a context also answers true.
bool WSYS_WindowX11::presentFrame()
{
  if (m_contextType == WSYS_DRAWING_CONTEXT_OPENGL && m_window) {
    glXSwapBuffers(m_display, m_window);
  }
  return m_window != 0;
}

/* Title and geometry ----------------------------------------------------------------------- */

void WSYS_WindowX11::retitle(const char *title)
{
  if (m_window == 0) {
    return;
  }
  const char *text = title ? title : "";
  // The title is stored twice: in the old WM_NAME property, which title() reads back, and as UTF-8
  // in _NET_WM_NAME, which modern window managers prefer.
  XStoreName(m_display, m_window, text);
  XChangeProperty(m_display, m_window, m_system->atoms()._NET_WM_NAME,
                  m_system->atoms().UTF8_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(text), int(std::strlen(text)));
  XFlush(m_display);
}

// The result is a terminated string in each case: empty without a window or name, else cut to 127
// bytes. The terminator is written by hand because strncpy adds none when the name fills the
// space.
void WSYS_WindowX11::title(char out[128]) const
{
  out[0] = '\0';
  char *name = nullptr;
  if (m_window && XFetchName(m_display, m_window, &name) && name) {
    std::strncpy(out, name, 127);
    out[127] = '\0';
    XFree(name);
  }
}

// Gives an empty rectangle when there is no window or the query fails.
void WSYS_WindowX11::clientBounds(WSYS_Rect &bounds) const
{
  bounds.assign(0, 0, 0, 0);
  if (m_window == 0) {
    return;
  }
  Window root, child;
  int x, y, rx, ry;
  unsigned int w, h, border, depth;
  if (!XGetGeometry(m_display, m_window, &root, &x, &y, &w, &h, &border, &depth)) {
    return;
  }
  // XGetGeometry reports a position relative to the parent, which under most window managers is
  // the frame. Translating the window's own origin to the root gives screen coordinates: at 5, 25
  // inside a frame at 100, 100 it yields 105, 125.
  XTranslateCoordinates(m_display, m_window, root, 0, 0, &rx, &ry, &child);
  bounds.assign(rx, ry, rx + int32_t(w), ry + int32_t(h));
}

void WSYS_WindowX11::windowBounds(WSYS_Rect &bounds) const
{
  clientBounds(bounds);
  size_t length = 0;
  unsigned char *data = m_system->readProperty(m_window, m_system->atoms()._NET_FRAME_EXTENTS,
                                               XA_CARDINAL, 64, length, nullptr, false);
  if (data && length >= 4 * sizeof(long)) {
    const long *e = reinterpret_cast<const long *>(data); /* left, right, top, bottom */
    // The client area is widened by the frame on each side. A client of 105, 125, 905, 725 with
    // extents 5, 5, 25, 5 gives 100, 100, 910, 730. Without the property the client bounds stand
    // as they are.
    bounds.assign(bounds.m_l - int32_t(e[0]), bounds.m_t - int32_t(e[2]),
                  bounds.m_r + int32_t(e[1]), bounds.m_b + int32_t(e[3]));
  }
  if (data) {
    MEM_free_block(data);
  }
}

// True means that the size was asked for or already held, not that it has been reached: the
// request is carried out later, and a window manager may alter it.
bool WSYS_WindowX11::resizeClient(uint32_t width, uint32_t height)
{
  if (m_window == 0 || width == 0 || height == 0) {
    return false;
  }
  WSYS_Rect client;
  clientBounds(client);
  if (uint32_t(client.width()) == width && uint32_t(client.height()) == height) {
    return true;
  }
  XResizeWindow(m_display, m_window, width, height);
  XFlush(m_display);
  return true;
}

// The other dimension is taken from the current bounds. Without a window these are empty, and
// resizeClient() then refuses the call.
bool WSYS_WindowX11::resizeClientWidth(uint32_t width)
{
  WSYS_Rect client;
  clientBounds(client);
  return resizeClient(width, uint32_t(client.height()));
}

bool WSYS_WindowX11::resizeClientHeight(uint32_t height)
{
  WSYS_Rect client;
  clientBounds(client);
  return resizeClient(uint32_t(client.width()), height);
}

// The server does the translation, so window frames need no allowance here. Without a window the
// coordinates are passed through unchanged.
void WSYS_WindowX11::screenToLocal(int32_t x, int32_t y, int32_t &cx, int32_t &cy) const
{
  Window child;
  int ox = x, oy = y;
  if (m_window) {
    XTranslateCoordinates(m_display, DefaultRootWindow(m_display), m_window, x, y, &ox, &oy,
                          &child);
  }
  cx = ox;
  cy = oy;
}

void WSYS_WindowX11::localToScreen(int32_t cx, int32_t cy, int32_t &x, int32_t &y) const
{
  Window child;
  int ox = cx, oy = cy;
  if (m_window) {
    XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), cx, cy, &ox, &oy,
                          &child);
  }
  x = ox;
  y = oy;
}

void WSYS_WindowX11::configured(bool &resized, bool &moved)
{
  WSYS_Rect client;
  clientBounds(client);
  // The size is tested first because managed() costs round trips to the server, which are thus
  // spent only on a window that is too small.
  if ((client.width() < MIN_CLIENT_WIDTH || client.height() < MIN_CLIENT_HEIGHT) && !managed()) {
    /* Only a window manager holds a window to its size hints; without one the window grows
     * back itself, and the size below the minimum is never reported. */
    XResizeWindow(m_display, m_window, uint32_t(std::max(client.width(), MIN_CLIENT_WIDTH)),
                  uint32_t(std::max(client.height(), MIN_CLIENT_HEIGHT)));
    XFlush(m_display);
    // m_lastW and m_lastH keep the last accepted size. A window shrunk to 200 by 500 is asked to
    // become 320 by 500, and the next call compares that size with the accepted one; a move is
    // still reported at once.
    resized = false;
    moved = client.m_l != m_lastX || client.m_t != m_lastY;
    m_lastX = client.m_l;
    m_lastY = client.m_t;
    return;
  }
  resized = client.width() != m_lastW || client.height() != m_lastH;
  moved = client.m_l != m_lastX || client.m_t != m_lastY;
  m_lastX = client.m_l;
  m_lastY = client.m_t;
  m_lastW = client.width();
  m_lastH = client.height();
}

/* State: with a window manager through the EWMH state list, without one by moving and
 * resizing the window ourselves. */

/* A window manager runs when the root's check window exists and names itself; a killed
 * manager leaves the root's property behind. */
bool WSYS_WindowX11::managed() const
{
  const Atom check = m_system->atoms()._NET_SUPPORTING_WM_CHECK;
  auto read_check = [&](Window on) {
    size_t length = 0;
    unsigned char *data = m_system->readProperty(on, check, XA_WINDOW, 16, length, nullptr, false);
    const Window found =
        data && length >= sizeof(long) ? Window(*reinterpret_cast<long *>(data)) : 0;
    if (data) {
      MEM_free_block(data);
    }
    return found;
  };
  const Window window = read_check(DefaultRootWindow(m_display));
  if (window == 0) {
    return false;
  }
  // The window named by the root may be long destroyed, and reading a property from it then raises
  // BadWindow; the trap lets that count as no manager running.
  wsys_x11_error_trap_begin(m_display);
  const bool alive = read_check(window) == window;
  wsys_x11_error_trap_end(m_display);
  return alive;
}

// The property is a list of atoms in no set order, so the whole list is searched; a missing
// property counts as the state not being set.
bool WSYS_WindowX11::hasNetState(Atom state) const
{
  size_t length = 0;
  unsigned char *data = m_system->readProperty(m_window, m_system->atoms()._NET_WM_STATE, XA_ATOM,
                                               4096, length, nullptr, false);
  bool found = false;
  if (data) {
    const long *atoms = reinterpret_cast<const long *>(data);
    for (size_t i = 0; i < length / sizeof(long); i++) {
      found |= Atom(atoms[i]) == state;
    }
    MEM_free_block(data);
  }
  return found;
}

WSYS_WindowState WSYS_WindowX11::state() const
{
  if (m_window == 0 || !managed()) {
    return m_localState;
  }
  const WSYS_X11Atoms &a = m_system->atoms();
  // The order of the tests decides, since several states can be listed together: a maximized
  // window that is minimized may keep its maximized atoms and must still be reported as minimized.
  // Maximized needs both directions; one alone counts as normal.
  if (hasNetState(a._NET_WM_STATE_HIDDEN)) {
    return WSYS_WINDOW_STATE_MINIMIZED;
  }
  if (hasNetState(a._NET_WM_STATE_FULLSCREEN)) {
    return WSYS_WINDOW_STATE_FULLSCREEN;
  }
  if (hasNetState(a._NET_WM_STATE_MAXIMIZED_VERT) && hasNetState(a._NET_WM_STATE_MAXIMIZED_HORZ)) {
    return WSYS_WINDOW_STATE_MAXIMIZED;
  }
  return WSYS_WINDOW_STATE_NORMAL;
}

// The message goes to the root with the substructure masks because that is where a window manager
// listens for such requests. One message can change two atoms, and 0 as the second means there is
// only one. The caller has to flush.
void WSYS_WindowX11::sendState(Atom first, Atom second, bool add) const
{
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = m_window;
  event.xclient.message_type = m_system->atoms()._NET_WM_STATE;
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  event.xclient.data.l[1] = long(first);
  event.xclient.data.l[2] = long(second);
  event.xclient.data.l[3] = 1; /* a normal application */
  XSendEvent(m_display, DefaultRootWindow(m_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool WSYS_WindowX11::changeState(WSYS_WindowState new_state)
{
  if (m_window == 0) {
    return false;
  }
  Display *d = m_display;
  const WSYS_X11Atoms &a = m_system->atoms();
  if (managed()) {
    // Read before any request is sent, because the manager's answer to the messages below could
    // already change it.
    const bool hidden = hasNetState(a._NET_WM_STATE_HIDDEN);
    switch (new_state) {
    case WSYS_WINDOW_STATE_MINIMIZED:
      XIconifyWindow(d, m_window, DefaultScreen(d));
      break;
    case WSYS_WINDOW_STATE_MAXIMIZED:
      // Fullscreen is taken off first: while it is set, state() would go on reporting fullscreen
      // however the maximized atoms stand.
      sendState(a._NET_WM_STATE_FULLSCREEN, 0, false);
      sendState(a._NET_WM_STATE_MAXIMIZED_VERT, a._NET_WM_STATE_MAXIMIZED_HORZ, true);
      break;
    case WSYS_WINDOW_STATE_FULLSCREEN:
      sendState(a._NET_WM_STATE_FULLSCREEN, 0, true);
      break;
    case WSYS_WINDOW_STATE_NORMAL:
      sendState(a._NET_WM_STATE_FULLSCREEN, 0, false);
      sendState(a._NET_WM_STATE_MAXIMIZED_VERT, a._NET_WM_STATE_MAXIMIZED_HORZ, false);
      break;
    }
    if (hidden && new_state != WSYS_WINDOW_STATE_MINIMIZED) {
      XMapRaised(d, m_window);
    }
    // Recorded here too, so that state() has an answer if the manager later goes away.
    m_localState = new_state;
    XFlush(d);
    return true;
  }
  // The bounds are taken only when leaving the normal state. Going from normal to maximized to
  // fullscreen and back to normal thus returns to the first position, not to the maximized one.
  if (m_localState == WSYS_WINDOW_STATE_NORMAL) {
    clientBounds(m_normalBounds);
  }
  if (m_localState == WSYS_WINDOW_STATE_MINIMIZED && new_state != WSYS_WINDOW_STATE_MINIMIZED) {
    XMapRaised(d, m_window);
  }
  WSYS_Rect target = m_normalBounds;
  // The larger states fall through to the shared move at the end. The inner test keeps the screen
  // rectangle set for fullscreen from being overwritten by the work area.
  switch (new_state) {
  case WSYS_WINDOW_STATE_MINIMIZED:
    XUnmapWindow(d, m_window);
    break;
  case WSYS_WINDOW_STATE_FULLSCREEN:
    target.assign(0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
    [[fallthrough]];
  case WSYS_WINDOW_STATE_MAXIMIZED:
    if (new_state == WSYS_WINDOW_STATE_MAXIMIZED) {
      root_work_area(m_system, target);
    }
    [[fallthrough]];
  case WSYS_WINDOW_STATE_NORMAL:
    // At least one pixel each way, since the server rejects a zero size.
    XMoveResizeWindow(d, m_window, target.m_l, target.m_t, uint32_t(std::max(target.width(), 1)),
                      uint32_t(std::max(target.height(), 1)));
    break;
  }
  m_localState = new_state;
  XFlush(d);
  return true;
}

bool WSYS_WindowX11::restack(WSYS_WindowOrder order)
{
  if (m_window == 0) {
    return false;
  }
  if (order == WSYS_WINDOW_ORDER_TOP) {
    XRaiseWindow(m_display, m_window);
  } else {
    XLowerWindow(m_display, m_window);
  }
  XFlush(m_display);
  return true;
}

bool WSYS_WindowX11::requestRedraw()
{
  if (m_window == 0) {
    return false;
  }
  // The window sends itself an Expose event, so the redraw comes through the event queue like one
  // caused by the server. A count of 0 says that no further Expose of the same series follows.
  XEvent event = {};
  event.xexpose.type = Expose;
  event.xexpose.window = m_window;
  event.xexpose.count = 0;
  XSendEvent(m_display, m_window, False, ExposureMask, &event);
  XFlush(m_display);
  return true;
}

/* Cursors ----------------------------------------------------------------------------------- */

/* The font cursor of a standard shape; 0 for shapes that change nothing. */
static unsigned int cursor_glyph(int32_t shape)
{
  switch (shape) {
  case 0:
  case 1:
  case 2:
  case 21:
  case 24:
    return XC_left_ptr;
  case 3:
  case 7:
    return XC_fleur;
  case 4:
  case 6:
    return XC_X_cursor;
  case 5:
    return XC_question_arrow;
  case 8:
    return XC_watch;
  case 9:
    return XC_xterm;
  case 10:
    return XC_crosshair;
  case 11:
  case 14:
    return XC_sb_v_double_arrow;
  case 12:
  case 15:
    return XC_sb_h_double_arrow;
  case 13:
    return XC_sb_up_arrow;
  case 17:
  case 19:
    return XC_bottom_right_corner;
  case 18:
  case 20:
    return XC_bottom_left_corner;
  default:
    return 0;
  }
}

void WSYS_WindowX11::loadCursor(bool visible, int32_t shape)
{
  if (m_window == 0) {
    return;
  }
  Display *d = m_display;
  if (!visible) {
    // Made on first use and kept until the destructor. With a mask of no set bits the cursor draws
    // no pixel, which is how the pointer is hidden.
    if (m_blankCursor == 0) {
      static const char empty[1] = {0};
      const Pixmap blank = XCreateBitmapFromData(d, m_window, empty, 1, 1);
      XColor black = {};
      m_blankCursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
      XFreePixmap(d, blank);
    }
    XDefineCursor(d, m_window, m_blankCursor);
  } else if (shape == 22) {
    // With no custom cursor loaded, the cursor on display stays as it is.
    if (m_customCursor) {
      XDefineCursor(d, m_window, m_customCursor);
    }
  } else if (const unsigned int glyph = cursor_glyph(shape)) {
    Cursor cursor = 0;
    if (shape == 4 || shape == 6) {
      cursor = XcursorLibraryLoadCursor(d, "crossed_circle");
    }
    if (cursor == 0) {
      cursor = XCreateFontCursor(d, glyph);
    }
    XDefineCursor(d, m_window, cursor);
    // The old cursor is freed only after the new one is in place. Each call creates a new cursor,
    // so without this the server would collect one per change of shape.
    if (m_shapeCursor) {
      XFreeCursor(d, m_shapeCursor);
    }
    m_shapeCursor = cursor;
  } else {
    /* No change of shape, but a hidden pointer shows again. */
    XDefineCursor(d, m_window, m_shapeCursor);
  }
  XFlush(d);
}

bool WSYS_WindowX11::osShowCursor(bool visible)
{
  loadCursor(visible, m_cursorShape);
  return true;
}

bool WSYS_WindowX11::osCursorShape(int32_t shape)
{
  // Choosing a shape gives up the custom cursor. While the pointer is hidden, loadCursor() stays
  // with the blank cursor and does not look at the shape.
  if (m_customCursor) {
    XFreeCursor(m_display, m_customCursor);
    m_customCursor = 0;
  }
  loadCursor(m_cursorVisible, shape);
  return true;
}

bool WSYS_WindowX11::osCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width,
                                    int height, int hot_x, int hot_y, int /*foreground*/,
                                    int /*background*/)
{
  // The limit of 32 keeps the copies within the two 128-byte buffers: 32 rows of 4 bytes. A width
  // of 17 takes (17 + 7) / 8 = 3 bytes a row.
  if (m_window == 0 || bitmap == nullptr || mask == nullptr || width < 1 || width > 32 ||
      height < 1 || height > 32) {
    return false;
  }
  /* X bitmaps have the same layout: rows of whole bytes, least significant bit leftmost.
   * Set bits of bitmap and mask draw white, mask alone black, neither is transparent. */
  const int row = (width + 7) / 8;
  char source[32 * 4];
  char shape[32 * 4];
  for (int i = 0; i < row * height; i++) {
    source[i] = char(bitmap[i] & mask[i]);
    shape[i] = char(mask[i]);
  }
  Display *d = m_display;
  const Pixmap source_map =
      XCreateBitmapFromData(d, m_window, source, uint32_t(width), uint32_t(height));
  const Pixmap mask_map =
      XCreateBitmapFromData(d, m_window, shape, uint32_t(width), uint32_t(height));
  XColor white = {}, black = {};
  white.red = white.green = white.blue = 0xffff;
  // The server refuses a hot spot outside the image, so it is pulled to the nearest pixel: 20 in
  // an image 16 wide becomes 15.
  const Cursor cursor = XCreatePixmapCursor(d, source_map, mask_map, &white, &black,
                                            uint32_t(std::clamp(hot_x, 0, width - 1)),
                                            uint32_t(std::clamp(hot_y, 0, height - 1)));
  XFreePixmap(d, source_map);
  XFreePixmap(d, mask_map);
  if (cursor == 0) {
    return false;
  }
  // The former cursor is replaced only once the new one exists, so a failure leaves it in use.
  // With the pointer hidden the new one is stored but not shown.
  if (m_customCursor) {
    XFreeCursor(d, m_customCursor);
  }
  m_customCursor = cursor;
  if (m_cursorVisible) {
    XDefineCursor(d, m_window, m_customCursor);
  }
  XFlush(d);
  return true;
}

/* Grab and capture ------------------------------------------------------------------------ */

void WSYS_WindowX11::capturePress()
{
  // Grabs count here like button presses. A grab followed by a press makes 2, and releasing the
  // button leaves 1, so the capture lasts until the grab ends as well.
  m_captured = true;
  m_pressed++;
}

void WSYS_WindowX11::captureRelease()
{
  // A release without a matching press is ignored, so the count cannot go below 0.
  if (m_pressed > 0 && --m_pressed == 0) {
    m_captured = false;
  }
}

// m_grabMode must still hold the previous mode during this call, since the disabling half uses it
// to tell what has to be undone.
bool WSYS_WindowX11::osGrabCursor(WSYS_GrabCursorMode mode)
{
  if (m_window == 0) {
    return false;
  }
  Display *d = m_display;
  if (mode != WSYS_GRAB_DISABLED) {
    // The starting point is remembered before the pointer is hidden, so that ending a hidden grab
    // can put the pointer back there. The accumulated offset starts anew with each such grab.
    if (mode == WSYS_GRAB_WRAP || mode == WSYS_GRAB_HIDE) {
      m_system->cursorPosition(m_grabStartX, m_grabStartY);
      m_grabAccumX = m_grabAccumY = 0;
    }
    if (mode == WSYS_GRAB_HIDE) {
      loadCursor(false, m_cursorShape);
    }
    wsys_x11_error_trap_begin(d);
    // Passing True lets events over this program's own windows be reported to them as usual. No
    // window confines the pointer and the cursor is left as it is.
    XGrabPointer(d, m_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    XSync(d, False);
    wsys_x11_error_trap_end(d);
    capturePress();
    return true;
  }
  // The pointer goes back to its starting point before it is shown again, so it does not appear
  // first where the hidden motion took it.
  if (m_grabMode == WSYS_GRAB_HIDE) {
    m_system->warpCursor(m_grabStartX, m_grabStartY);
    loadCursor(m_cursorVisible, m_cursorShape);
  }
  if (m_grabMode != WSYS_GRAB_NORMAL) {
    int32_t x, y;
    if (m_system->cursorPosition(x, y)) {
      m_system->warpCursor(x, y);
    }
  }
  m_grabAccumX = m_grabAccumY = 0;
  m_grabBounds.m_l = m_grabBounds.m_r = -1;
  XUngrabPointer(d, CurrentTime);
  XFlush(d);
  // Pairs with the capturePress() of the enabling half; without it the capture would outlast the
  // grab.
  captureRelease();
  return true;
}

/* Tablet ------------------------------------------------------------------------------------ */

void WSYS_WindowX11::updateTablet(int device_id, const double *values, const unsigned char *mask,
                                  int mask_len)
{
  const WSYS_X11TabletDevice *device = m_system->tabletDevice(device_id);
  if (device == nullptr) {
    return;
  }
  // Tablet data exists only once an event from a known tablet device has come in. Pressure starts
  // at full, so a device without a pressure axis has a usable value to begin with.
  if (m_tablet == nullptr) {
    m_tablet = MEM_calloc_struct<WSYS_TabletData>("WSYS_WindowX11 tablet data");
    if (m_tablet == nullptr) {
      return;
    }
    m_tablet->pressure = 1.0f;
  }
  // An axis is present only if the device has it and this event carries it. The range tests come
  // before XIMaskIsSet because a mask_len of 1 covers axes 0 to 7 only, and testing axis 9 would
  // read past the mask.
  auto axis = [&](int number, double min, double max) {
    const bool set =
        number >= 0 && number < mask_len * 8 && number < 16 && XIMaskIsSet(mask, number);
    return WSYS_TabletAxis{set, min, max};
  };
  const WSYS_TabletAxis pressure =
      axis(device->pressureAxis, device->pressureMin, device->pressureMax);
  const WSYS_TabletAxis xtilt = axis(device->xtiltAxis, device->xtiltMin, device->xtiltMax);
  const WSYS_TabletAxis ytilt = axis(device->ytiltAxis, device->ytiltMin, device->ytiltMax);
  WSYS_TabletData data = *m_tablet;
  // Values are looked up by axis number, not packed, so the caller's array needs room for 16
  // entries.
  auto at = [&](int number) { return number >= 0 && number < 16 ? values[number] : 0.0; };
  wsys_tablet_from_valuators(pressure, xtilt, ytilt, at(device->pressureAxis),
                             at(device->xtiltAxis), at(device->ytiltAxis), data);
  /* An axis the event does not carry keeps its last value. */
  if (device->pressureAxis >= 0 && !pressure.present) {
    data.pressure = m_tablet->pressure;
  }
  // The two tilts are kept or replaced as a pair: an event that carries only one of them leaves
  // both at their earlier values, so a fresh tilt is not mixed with an old one.
  if ((device->xtiltAxis >= 0 || device->ytiltAxis >= 0) && !(xtilt.present && ytilt.present)) {
    data.xtilt = m_tablet->xtilt;
    data.ytilt = m_tablet->ytilt;
  }
  // Set anew on each event, so turning the pen over to its eraser end takes effect with the first
  // event from that device.
  data.active = device->eraser ? WSYS_TABLET_ERASER : WSYS_TABLET_STYLUS;
  *m_tablet = data;
}
