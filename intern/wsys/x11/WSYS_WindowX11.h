/* An X11 window with its GLX frame-buffer configuration and context, cursors, the pointer
 * grab, XInput2 tablet data and its XDND drop target. */
#pragma once

#include "WSYS_Window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

class WSYS_SystemX11;
class WSYS_DropTargetX11;

class WSYS_WindowX11 : public WSYS_Window
{
public:
  WSYS_WindowX11(WSYS_SystemX11 *system, const char *title, int32_t left, int32_t top,
                 uint32_t width, uint32_t height, WSYS_WindowState state,
                 WSYS_DrawingContextType type, bool stereo, uint16_t samples);
  ~WSYS_WindowX11() override;

  bool isLive() const override { return m_window != 0; }
  /* The X window id. */
  void *osWindow() const override { return reinterpret_cast<void *>(uintptr_t(m_window)); }
  void retitle(const char *title) override;
  void title(char out[128]) const override;
  void windowBounds(WSYS_Rect &bounds) const override;
  void clientBounds(WSYS_Rect &bounds) const override;
  bool resizeClientWidth(uint32_t width) override;
  bool resizeClientHeight(uint32_t height) override;
  bool resizeClient(uint32_t width, uint32_t height) override;
  void screenToLocal(int32_t x, int32_t y, int32_t &cx, int32_t &cy) const override;
  void localToScreen(int32_t cx, int32_t cy, int32_t &x, int32_t &y) const override;
  WSYS_WindowState state() const override;
  bool changeState(WSYS_WindowState state) override;
  bool restack(WSYS_WindowOrder order) override;
  bool presentFrame() override;
  bool makeContextCurrent() override;
  bool requestRedraw() override;
  const WSYS_TabletData *tabletData() const override { return m_tablet; }
  bool installContext(WSYS_DrawingContextType type) override;
  bool removeContext() override;
  bool osShowCursor(bool visible) override;
  bool osGrabCursor(WSYS_GrabCursorMode mode) override;
  bool osCursorShape(int32_t shape) override;
  bool osCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height, int hot_x,
                      int hot_y, int foreground, int background) override;

  /* The window a multisample search replaced this one with; always null here, since X11
   * chooses the multisample configuration before the window exists. */
  WSYS_WindowX11 *replacement() const { return nullptr; }
  Window nativeHandle() const { return m_window; }
  GLXContext glContext() const { return m_context; }
  WSYS_DropTargetX11 *dropTarget() const { return m_dropTarget; }
  int samples() const { return m_chosenSamples; }

  /* Mouse capture bookkeeping of button presses and releases. */
  void capturePress();
  void captureRelease();
  /* Updates the tablet record from one device's valuators. */
  void updateTablet(int device_id, const double *values, const unsigned char *mask, int mask_len);
  /* Remembers the last geometry; returns the window events it implies (size, move). */
  void configured(bool &resized, bool &moved);

private:
  bool chooseConfig(bool stereo, uint16_t samples);
  void loadCursor(bool visible, int32_t shape);
  void sendState(Atom first, Atom second, bool add) const;
  bool hasNetState(Atom state) const;
  bool managed() const;

  WSYS_SystemX11 *m_system;
  Display *m_display;
  WSYS_DropTargetX11 *m_dropTarget = nullptr;
  Window m_window = 0;
  Colormap m_colormap = 0;
  GLXFBConfig m_config = nullptr;
  XVisualInfo *m_visual = nullptr;
  GLXContext m_context = nullptr;
  bool m_captured = false;
  int m_pressed = 0;
  Cursor m_customCursor = 0;
  Cursor m_shapeCursor = 0;
  Cursor m_blankCursor = 0;
  WSYS_TabletData *m_tablet = nullptr;
  int m_chosenSamples = 0;
  WSYS_WindowState m_localState;
  WSYS_Rect m_normalBounds;
  int32_t m_lastX = 0, m_lastY = 0, m_lastW = 0, m_lastH = 0;
};
