/*
 * Answers which modes the X display can show and switches between them, through RandR 1.2 or newer
 * where the server has it and through the fixed size of the default X screen otherwise. The
 * constructor decides which of the two applies, and the queries and applySetting() branch on that
 * flag. For settings, the RandR branches open a Primary for the length of one call, so they work
 * on what the server reports at that moment and keep nothing between calls. fill_setting() turns a
 * RandR mode into a setting, and applySetting() repeats that conversion to find its way back from
 * a setting to a mode.
 */
#include "WSYS_DisplayManagerX11.h"

#include "x11_translate.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>

WSYS_DisplayManagerX11::WSYS_DisplayManagerX11(Display *display) : m_display(display)
{
  int event, error, major = 0, minor = 0;
  // Outputs and CRTCs came with RandR 1.2, so a server that reports 1.1 is treated like one
  // without the extension.
  m_randr = XRRQueryExtension(display, &event, &error) &&
            XRRQueryVersion(display, &major, &minor) && (major > 1 || minor >= 2);
}

namespace
{

/* The screen resources with the primary output (or the first connected one with a CRTC)
 * and its CRTC, freed together. */
struct Primary {
  explicit Primary(Display *d)
  {
    const Window root = DefaultRootWindow(d);
    res = XRRGetScreenResourcesCurrent(d, root);
    if (res == nullptr) {
      return;
    }
    RROutput id = XRRGetOutputPrimary(d, root);
    // Index -1 stands for the primary output, so it is tried before the list. With no primary set
    // its id is 0 and is skipped. Info that does not qualify is freed at once; the chosen one is
    // kept for the destructor.
    for (int i = -1; i < res->noutput && output == nullptr; i++) {
      const RROutput candidate = i < 0 ? id : res->outputs[i];
      if (candidate == 0) {
        continue;
      }
      XRROutputInfo *info = XRRGetOutputInfo(d, res, candidate);
      if (info && info->connection == RR_Connected && info->crtc != 0) {
        output = info;
        break;
      }
      if (info) {
        XRRFreeOutputInfo(info);
      }
    }
    // The crtc can still be null although an output was found, so callers that need it test it
    // separately.
    if (output) {
      crtc = XRRGetCrtcInfo(d, res, output->crtc);
    }
  }
  ~Primary()
  {
    if (crtc) {
      XRRFreeCrtcInfo(crtc);
    }
    if (output) {
      XRRFreeOutputInfo(output);
    }
    if (res) {
      XRRFreeScreenResources(res);
    }
  }
  // A copy would free the same three RandR blocks twice.
  Primary(const Primary &) = delete;
  Primary &operator=(const Primary &) = delete;

  // Outputs and CRTCs name their modes by id only; the sizes and timings are in the screen
  // resources. The pointer returned points into res and is valid only as long as this Primary
  // lives.
  const XRRModeInfo *mode(RRMode id) const
  {
    for (int i = 0; res && i < res->nmode; i++) {
      if (res->modes[i].id == id) {
        return &res->modes[i];
      }
    }
    return nullptr;
  }

  // The null defaults let the constructor return early and the destructor free just what was
  // obtained.
  XRRScreenResources *res = nullptr;
  XRROutputInfo *output = nullptr;
  XRRCrtcInfo *crtc = nullptr;
};

} // namespace

// Depth counts the colour bits, while a setting wants the bits a pixel takes in memory. With a
// depth of 24 and a pixmap format of depth 24 stored in 32 bits, the result is 32. Without a
// matching format the depth itself is returned.
int32_t WSYS_DisplayManagerX11::bitsPerPixel() const
{
  const int depth = DefaultDepth(m_display, DefaultScreen(m_display));
  int count = 0;
  int32_t bits = depth;
  if (XPixmapFormatValues *formats = XListPixmapFormats(m_display, &count)) {
    for (int i = 0; i < count; i++) {
      if (formats[i].depth == depth) {
        bits = formats[i].bits_per_pixel;
      }
    }
    XFree(formats);
  }
  return bits;
}

// A RandR mode has no refresh rate of its own, so it is derived from the pixel clock and the total
// line and frame lengths, blanking included.
static void fill_setting(const XRRModeInfo &mode, int32_t bits, WSYS_DisplaySetting &out)
{
  out.xPixels = int32_t(mode.width);
  out.yPixels = int32_t(mode.height);
  out.bpp = bits;
  out.frequency = wsys_mode_rate(mode.dotClock, mode.hTotal, mode.vTotal);
}

bool WSYS_DisplayManagerX11::displayCount(uint8_t &count) const
{
  count = 0;
  if (!m_randr) {
    count = 1;
    return true;
  }
  XRRScreenResources *res = XRRGetScreenResourcesCurrent(m_display, DefaultRootWindow(m_display));
  if (res == nullptr) {
    return false;
  }
  // Only CRTCs that are showing a mode count as displays. The bound of 255 keeps the 8-bit count
  // from wrapping round to 0.
  for (int i = 0; i < res->ncrtc && count < 255; i++) {
    if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(m_display, res, res->crtcs[i])) {
      count += crtc->mode != 0;
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeScreenResources(res);
  return count != 0;
}

/* As on the platform this follows, every display index answers for the primary display. */
bool WSYS_DisplayManagerX11::settingCount(uint8_t /*display*/, int32_t &count) const
{
  if (!m_randr) {
    count = 1;
    return true;
  }
  Primary primary(m_display);
  // No usable output is reported as success with zero settings.
  count = primary.output ? primary.output->nmode : 0;
  return true;
}

bool WSYS_DisplayManagerX11::setting(uint8_t display, int32_t index, WSYS_DisplaySetting &out) const
{
  if (!m_randr) {
    // Without RandR there is a single setting, the current one, in line with the count of 1 from
    // settingCount().
    return index == 0 && currentSetting(display, out);
  }
  Primary primary(m_display);
  if (primary.output == nullptr || index < 0 || index >= primary.output->nmode) {
    return false;
  }
  const XRRModeInfo *mode = primary.mode(primary.output->modes[index]);
  if (mode == nullptr) {
    return false;
  }
  fill_setting(*mode, bitsPerPixel(), out);
  return true;
}

bool WSYS_DisplayManagerX11::currentSetting(uint8_t /*display*/, WSYS_DisplaySetting &out) const
{
  if (!m_randr) {
    const int screen = DefaultScreen(m_display);
    // The core protocol does not tell a refresh rate, so 0 stands in the frequency.
    out = {DisplayWidth(m_display, screen), DisplayHeight(m_display, screen), bitsPerPixel(), 0};
    return true;
  }
  Primary primary(m_display);
  if (primary.crtc == nullptr) {
    return false;
  }
  const XRRModeInfo *mode = primary.mode(primary.crtc->mode);
  if (mode == nullptr) {
    return false;
  }
  fill_setting(*mode, bitsPerPixel(), out);
  return true;
}

bool WSYS_DisplayManagerX11::applySetting(uint8_t display, const WSYS_DisplaySetting &wanted)
{
  WSYS_DisplaySetting match;
  if (!bestMatch(display, wanted, match)) {
    return false;
  }
  // The core protocol cannot change the mode, so the call succeeds only if the matched size is the
  // one already shown.
  if (!m_randr) {
    WSYS_DisplaySetting current;
    return currentSetting(display, current) && current.xPixels == match.xPixels &&
           current.yPixels == match.yPixels;
  }
  Primary primary(m_display);
  if (primary.crtc == nullptr) {
    return false;
  }
  const int32_t bits = bitsPerPixel();
  // The match carries no mode id. The output's modes are therefore converted again in the same
  // way, and the first one equal in size, depth and rate is taken.
  for (int i = 0; i < primary.output->nmode; i++) {
    const XRRModeInfo *mode = primary.mode(primary.output->modes[i]);
    if (mode == nullptr) {
      continue;
    }
    WSYS_DisplaySetting s;
    fill_setting(*mode, bits, s);
    if (s.xPixels != match.xPixels || s.yPixels != match.yPixels || s.bpp != match.bpp ||
        s.frequency != match.frequency) {
      continue;
    }
    // The mode is already set: returning here spares the screen a needless mode switch.
    if (mode->id == primary.crtc->mode) {
      return true;
    }
    const int screen = DefaultScreen(m_display);
    // The server refuses a CRTC that reaches outside the screen, so the screen has to grow before
    // the mode is set.
    if (int(mode->width) > DisplayWidth(m_display, screen) ||
        int(mode->height) > DisplayHeight(m_display, screen)) {
      // Keeps the pixel density: a screen 1920 pixels and 508 mm wide has about 0.2646 mm per
      // pixel, so 2560x1440 is announced as 677x381 mm.
      const double mm = double(DisplayWidthMM(m_display, screen)) / DisplayWidth(m_display, screen);
      XRRSetScreenSize(m_display, DefaultRootWindow(m_display), int(mode->width), int(mode->height),
                       int(std::lround(mode->width * mm)), int(std::lround(mode->height * mm)));
    }
    // Position, rotation and the outputs driven are passed back as they were, so that only the
    // mode changes.
    const Status status = XRRSetCrtcConfig(
        m_display, primary.res, primary.output->crtc, CurrentTime, primary.crtc->x, primary.crtc->y,
        mode->id, primary.crtc->rotation, primary.crtc->outputs, primary.crtc->noutput);
    XSync(m_display, False);
    return status == RRSetConfigSuccess;
  }
  return false;
}
