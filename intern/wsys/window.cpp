/*
 * Holds the platform-independent half of a window: it keeps the context type, cursor and grab
 * state, and leaves the real work to the os and context hooks of the derived class. State is
 * recorded only after a hook succeeds, so a refused change leaves the old cursor and grab values
 * in place. The pointer wrapping reads the bounds that the grab stored.
 */
#include "WSYS_Window.h"

#include "MEM_guardedalloc.h"

#include <algorithm>

WSYS_GUARDED_ALLOC_DEFINE(WSYS_IWindow, "WSYS_Window")

WSYS_Window::WSYS_Window(WSYS_WindowState state, bool stereo, uint16_t samples)
    : m_fullScreen(state == WSYS_WINDOW_STATE_FULLSCREEN), m_stereo(stereo), m_samples(samples)
{
}

bool WSYS_Window::setContextType(WSYS_DrawingContextType type)
{
  if (type == m_contextType) {
    return true;
  }
  // The old context goes before the new one is installed. If either step fails the type ends as
  // NONE, so a later request for the former type is not mistaken for one already met.
  if (!removeContext()) {
    m_contextType = WSYS_DRAWING_CONTEXT_NONE;
    return false;
  }
  m_contextType = WSYS_DRAWING_CONTEXT_NONE;
  const bool installed = installContext(type);
  m_contextType = installed ? type : WSYS_DRAWING_CONTEXT_NONE;
  return installed;
}

bool WSYS_Window::setCursorVisible(bool visible)
{
  if (!osShowCursor(visible)) {
    return false;
  }
  m_cursorVisible = visible;
  return true;
}

bool WSYS_Window::changeCursorShape(int32_t shape)
{
  if (!osCursorShape(shape)) {
    return false;
  }
  m_cursorShape = shape;
  return true;
}

bool WSYS_Window::setCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height,
                                  int hot_x, int hot_y, int foreground, int background)
{
  if (!osCustomCursor(bitmap, mask, width, height, hot_x, hot_y, foreground, background)) {
    return false;
  }
  m_cursorShape = 22;
  return true;
}

bool WSYS_Window::setCustomCursor16(const uint8_t bitmap[16][2], const uint8_t mask[16][2],
                                    int hot_x, int hot_y)
{
  if (!osCustomCursor16(bitmap, mask, hot_x, hot_y)) {
    return false;
  }
  m_cursorShape = 22;
  return true;
}

bool WSYS_Window::osCustomCursor16(const uint8_t bitmap[16][2], const uint8_t mask[16][2],
                                   int hot_x, int hot_y)
{
  // The 16 rows of 2 bytes are contiguous, so the address of the first byte serves as a flat
  // bitmap.
  return osCustomCursor(&bitmap[0][0], &mask[0][0], 16, 16, hot_x, hot_y, 0, 1);
}

bool WSYS_Window::changeCursorGrab(WSYS_GrabCursorMode mode, const WSYS_Rect *bounds)
{
  // A repeated mode returns before bounds is read, so new bounds take effect only together with a
  // mode change.
  if (mode == m_grabMode) {
    return true;
  }
  if (!osGrabCursor(mode)) {
    return false;
  }
  if (mode == WSYS_GRAB_DISABLED) {
    // Left and right both at -1 mean that no bounds are set; grabBounds tests for this pair.
    m_grabBounds.m_l = m_grabBounds.m_r = -1;
  } else if (bounds) {
    m_grabBounds = *bounds;
  } else {
    clientBounds(m_grabBounds);
  }
  m_grabMode = mode;
  return true;
}

bool WSYS_Window::grabBounds(WSYS_Rect &bounds) const
{
  if (m_grabBounds.m_l == -1 && m_grabBounds.m_r == -1) {
    return false;
  }
  bounds = m_grabBounds;
  return true;
}

bool WSYS_Window::wrapPointer(int32_t x, int32_t y, int32_t &event_x, int32_t &event_y,
                              int32_t &warp_x, int32_t &warp_y)
{
  WSYS_Rect bounds;
  if (!grabBounds(bounds)) {
    clientBounds(bounds);
  }
  warp_x = x;
  warp_y = y;
  bounds.wrapInside(warp_x, warp_y, 2);
  if (warp_x == x && warp_y == y) {
    event_x = x + m_grabAccumX;
    event_y = y + m_grabAccumY;
    return true;
  }
  // The jump is added up so that event positions run on across wraps. If x goes from 799 to 100,
  // the sum grows by 699 and a later x of 110 is reported as 809. On this path event_x and event_y
  // stay unwritten; the caller gets the warp target instead.
  m_grabAccumX += x - warp_x;
  m_grabAccumY += y - warp_y;
  return false;
}

void WSYS_Window::fitToWorkArea(const WSYS_Rect &work, int32_t &left, int32_t &top, uint32_t &width,
                                uint32_t &height)
{
  // Compared as signed 64-bit, so a large unsigned width cannot turn negative. An oversized window
  // shrinks to the work area, to at least 1, and starts at its edge; one that fits is moved only
  // if it starts before that edge.
  if (int64_t(width) > work.width()) {
    width = uint32_t(std::max(work.width(), 1));
    left = work.m_l;
  } else if (left < work.m_l) {
    left = work.m_l;
  }
  if (int64_t(height) > work.height()) {
    height = uint32_t(std::max(work.height(), 1));
    top = work.m_t;
  } else if (top < work.m_t) {
    top = work.m_t;
  }
}
