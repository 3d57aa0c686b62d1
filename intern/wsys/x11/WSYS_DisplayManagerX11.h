/* Display modes through XRandR: the modes of the primary output, its current mode, and
 * mode changes on its CRTC. Without RandR the screen's own size is the only mode. */
#pragma once

#include "WSYS_DisplayManager.h"

#include <X11/Xlib.h>

class WSYS_DisplayManagerX11 : public WSYS_DisplayManager
{
public:
  explicit WSYS_DisplayManagerX11(Display *display);

  bool displayCount(uint8_t &count) const override;
  bool settingCount(uint8_t display, int32_t &count) const override;
  bool setting(uint8_t display, int32_t index, WSYS_DisplaySetting &out) const override;
  bool currentSetting(uint8_t display, WSYS_DisplaySetting &out) const override;
  bool applySetting(uint8_t display, const WSYS_DisplaySetting &setting) override;

private:
  int32_t bitsPerPixel() const;
  Display *m_display;
  bool m_randr = false;
};
