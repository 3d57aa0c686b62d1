/* The platform-independent part of a window: context type, user data, cursor visibility,
 * shape and grab state, drag acceptance and the modified flag. */
#pragma once

#include "WSYS_IWindow.h"
#include "WSYS_Rect.h"

class WSYS_Window : public WSYS_IWindow
{
public:
  WSYS_Window(const WSYS_Window &) = delete;
  WSYS_Window &operator=(const WSYS_Window &) = delete;
  ~WSYS_Window() override = default;

  WSYS_DrawingContextType contextType() const override { return m_contextType; }
  /* Removes the current context, installs the new one; type none when the removal fails. */
  bool setContextType(WSYS_DrawingContextType type) override;
  void setAcceptsDrag(bool accepts) override { m_acceptsDrag = accepts; }
  bool acceptsDrag() const override { return m_acceptsDrag; }
  bool setModified(bool modified) override
  {
    m_modified = modified;
    return true;
  }
  bool isModified() const override { return m_modified; }
  void *userData() const override { return m_userData; }
  void attachUserData(void *user_data) override { m_userData = user_data; }
  int32_t cursorShape() const override { return m_cursorShape; }
  bool changeCursorShape(int32_t shape) override;
  bool setCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height, int hot_x,
                       int hot_y, int foreground, int background) override;
  bool setCustomCursor16(const uint8_t bitmap[16][2], const uint8_t mask[16][2], int hot_x,
                         int hot_y) override;
  bool cursorVisible() const override { return m_cursorVisible; }
  bool setCursorVisible(bool visible) override;
  bool changeCursorGrab(WSYS_GrabCursorMode mode, const WSYS_Rect *bounds) override;

  virtual WSYS_GrabCursorMode grabMode() const { return m_grabMode; }
  virtual void grabStart(int32_t &x, int32_t &y) const
  {
    x = m_grabStartX;
    y = m_grabStartY;
  }
  virtual void grabAccumulation(int32_t &x, int32_t &y) const
  {
    x = m_grabAccumX;
    y = m_grabAccumY;
  }
  virtual void setGrabAccumulation(int32_t x, int32_t y)
  {
    m_grabAccumX = x;
    m_grabAccumY = y;
  }
  /* False when the grab has no bounds. */
  virtual bool grabBounds(WSYS_Rect &bounds) const;
  virtual bool installContext(WSYS_DrawingContextType type) = 0;
  virtual bool removeContext() = 0;
  virtual bool osShowCursor(bool visible) = 0;
  virtual bool osGrabCursor(WSYS_GrabCursorMode /*mode*/) { return true; }
  virtual bool osCursorShape(int32_t shape) = 0;
  virtual bool osCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height,
                              int hot_x, int hot_y, int foreground, int background) = 0;
  virtual bool osCustomCursor16(const uint8_t bitmap[16][2], const uint8_t mask[16][2], int hot_x,
                                int hot_y);

  /* The pointer-move rule of wrap and hide grabs: a position outside the grab bounds (the
   * client area without bounds) is wrapped with a margin of 2. Returns true with the event
   * position (pointer plus accumulation) when the pointer stayed inside; false when it
   * wrapped, with the warp target in warp_x, warp_y and the accumulation grown by the jump. */
  bool wrapPointer(int32_t x, int32_t y, int32_t &event_x, int32_t &event_y, int32_t &warp_x,
                   int32_t &warp_y);

  /* Placement of a new non-full-screen window: a size larger than the work area becomes the
   * work area's, placed at its left or top; otherwise left and top are raised to the work
   * area's. The frame is the window manager's, so outer and client size are the same here. */
  static void fitToWorkArea(const WSYS_Rect &work, int32_t &left, int32_t &top, uint32_t &width,
                            uint32_t &height);

protected:
  WSYS_Window(WSYS_WindowState state, bool stereo, uint16_t samples);

  WSYS_DrawingContextType m_contextType = WSYS_DRAWING_CONTEXT_NONE;
  void *m_userData = nullptr;
  bool m_cursorVisible = true;
  WSYS_GrabCursorMode m_grabMode = WSYS_GRAB_DISABLED;
  int32_t m_grabStartX = 0, m_grabStartY = 0;
  int32_t m_grabAccumX = 0, m_grabAccumY = 0;
  WSYS_Rect m_grabBounds{-1, 0, -1, 0};
  int32_t m_cursorShape = 0;
  bool m_acceptsDrag = false;
  bool m_modified = false;
  bool m_fullScreen;
  bool m_stereo;
  uint16_t m_samples;
  uint32_t m_fullScreenWidth = 0, m_fullScreenHeight = 0;
};
