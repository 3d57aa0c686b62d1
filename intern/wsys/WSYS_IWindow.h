/* An operating-system window as the flat interface sees it. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

class WSYS_Rect;

class WSYS_IWindow
{
public:
  virtual ~WSYS_IWindow() = default;

  /* False for a window whose creation or context failed. */
  virtual bool isLive() const = 0;
  /* The X window id on X11, null where there is none. */
  virtual void *osWindow() const = 0;
  virtual WSYS_DrawingContextType contextType() const = 0;
  virtual bool setContextType(WSYS_DrawingContextType type) = 0;
  virtual void retitle(const char *title) = 0;
  /* At most 127 characters, always terminated; out has room for 128. */
  virtual void title(char out[128]) const = 0;
  /* Outer frame, screen coordinates. */
  virtual void windowBounds(WSYS_Rect &bounds) const = 0;
  /* Drawable area, screen coordinates. */
  virtual void clientBounds(WSYS_Rect &bounds) const = 0;
  virtual bool resizeClientWidth(uint32_t width) = 0;
  virtual bool resizeClientHeight(uint32_t height) = 0;
  virtual bool resizeClient(uint32_t width, uint32_t height) = 0;
  virtual void screenToLocal(int32_t x, int32_t y, int32_t &cx, int32_t &cy) const = 0;
  virtual void localToScreen(int32_t cx, int32_t cy, int32_t &x, int32_t &y) const = 0;
  virtual void setAcceptsDrag(bool accepts) = 0;
  virtual bool acceptsDrag() const = 0;
  virtual WSYS_WindowState state() const = 0;
  virtual bool changeState(WSYS_WindowState state) = 0;
  virtual bool setModified(bool modified) = 0;
  virtual bool isModified() const = 0;
  virtual bool restack(WSYS_WindowOrder order) = 0;
  virtual bool presentFrame() = 0;
  virtual bool makeContextCurrent() = 0;
  virtual bool requestRedraw() = 0;
  virtual void *userData() const = 0;
  virtual void attachUserData(void *user_data) = 0;
  /* Null when no tablet is known. */
  virtual const WSYS_TabletData *tabletData() const = 0;
  virtual int32_t cursorShape() const = 0;
  virtual bool changeCursorShape(int32_t shape) = 0;
  /* Rows of ceil(width / 8) bytes, top row first, least significant bit leftmost;
   * width and height at most 32. */
  virtual bool setCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height,
                               int hot_x, int hot_y, int foreground, int background) = 0;
  virtual bool setCustomCursor16(const uint8_t bitmap[16][2], const uint8_t mask[16][2], int hot_x,
                                 int hot_y) = 0;
  virtual bool cursorVisible() const = 0;
  virtual bool setCursorVisible(bool visible) = 0;
  /* Bounds in screen coordinates, or null for the client area. */
  virtual bool changeCursorGrab(WSYS_GrabCursorMode /*mode*/, const WSYS_Rect * /*bounds*/)
  {
    return true;
  }

  WSYS_GUARDED_ALLOC_DECLARE
};
