/*
 * Fits the game's picture into a canvas rectangle and computes view frustum bounds for the design
 * aspect ratio. FitViewport chooses the rectangle; the perspective and orthographic fits build the
 * design frustum and, for the extend type, widen it to what that viewport shows, so the viewport
 * has to be fitted first. A design height of 0 means there is no design ratio: the viewport is the
 * whole canvas, the ratio counts as 1 and nothing is extended. No state is kept, and results go
 * out through the reference arguments.
 */
#include "RAS_Framing.h"

namespace RAS_Framing
{

/* The ratio is a float, but the pixel extent is taken from the quotient in double precision:
 * 640 / (16/9 as a float) is 359.9999983 and must truncate to 359, while a float quotient rounds
 * to 360. */
void LetterboxRect(const RAS_IntRect &a, float ratio, RAS_IntRect &viewport)
{
  const int w = a.Width();
  const int h = a.Height();
  // A ratio wider than the area keeps the full width and puts bars below and above: 800 x 600 at
  // ratio 2 gives a height of 400 and a margin of 100. An area of height 0 skips the division and
  // takes the other branch, which yields an empty width.
  if (h != 0 && ratio > float(w) / float(h)) {
    const int v = int(double(w) / double(ratio));
    const int margin = (h - v) / 2;
    viewport = RAS_IntRect(a.Left(), a.Bottom() + margin, a.Left() + w, a.Bottom() + margin + v);
  } else {
    const int v = int(double(h) * double(ratio));
    const int margin = (w - v) / 2;
    viewport = RAS_IntRect(a.Left() + margin, a.Bottom(), a.Left() + margin + v, a.Bottom() + h);
  }
}

// The longer side gets the whole half extent and the other is reduced: half 16 gives 16 by 8 at
// ratio 2, and 8 by 16 at ratio 0.5.
static void ras_half_extents(float half, float ratio, float &x, float &y)
{
  if (ratio > 1.0f) {
    x = half;
    y = half / ratio;
  } else {
    x = half * ratio;
    y = half;
  }
}

void DesignFrustum(float camnear, float camfar, float lens, float ratio, RAS_FrustumBounds &frustum)
{
  // Half the longer side at the near plane: lens 32 with camnear 1 gives 0.5. The lens must not be
  // 0.
  const float half = 16.0f * camnear / lens;
  float x, y;
  ras_half_extents(half, ratio, x, y);
  frustum.camnear = camnear;
  frustum.camfar = camfar;
  frustum.x1 = -x;
  frustum.y1 = -y;
  frustum.x2 = x;
  frustum.y2 = y;
}

void DesignOrthoFrustum(float camnear, float camfar, float scale, float ratio,
                        RAS_FrustumBounds &frustum)
{
  (void)camnear;
  const float half = scale * 0.5f;
  float x, y;
  ras_half_extents(half, ratio, x, y);
  // The depth range reaches as far behind the camera as in front of it, so the near distance
  // passed in has no effect.
  frustum.camnear = -camfar;
  frustum.camfar = camfar;
  frustum.x1 = -x;
  frustum.y1 = -y;
  frustum.x2 = x;
  frustum.y2 = y;
}

static float ras_design_ratio(const RAS_FramingSettings &settings)
{
  if (settings.m_design_aspect_height == 0) {
    return 1.0f;
  }
  return float(settings.m_design_aspect_width) / float(settings.m_design_aspect_height);
}

static int ras_frame_type(const RAS_FramingSettings &settings)
{
  return settings.m_design_aspect_height == 0 ? int(RAS_FramingSettings::FRAME_SCALE)
                                              : settings.m_frametype;
}

void FitViewport(const RAS_FramingSettings &settings, const RAS_IntRect &a, RAS_IntRect &viewport)
{
  if (settings.m_design_aspect_height == 0) {
    viewport = a;
    return;
  }
  switch (settings.m_frametype) {
  case RAS_FramingSettings::FRAME_SCALE:
  // Scale and extend both fill the canvas; they differ in the frustum alone.
  case RAS_FramingSettings::FRAME_EXTEND:
    viewport = RAS_IntRect(a.Left(), a.Bottom(), a.Left() + a.Width(), a.Bottom() + a.Height());
    break;
  case RAS_FramingSettings::FRAME_BARS:
    LetterboxRect(a, ras_design_ratio(settings), viewport);
    break;
  // An unknown frame type leaves the viewport as the caller passed it.
  default:
    break;
  }
}

/* Extend widens the design frustum by how much more the viewport holds than the best fit of
 * the design ratio; scale and bars keep it. */
static void ras_extend_frustum(const RAS_FramingSettings &settings, const RAS_IntRect &a,
                               const RAS_IntRect &viewport, RAS_FrustumBounds &frustum)
{
  if (ras_frame_type(settings) != RAS_FramingSettings::FRAME_EXTEND) {
    return;
  }
  // For an 800 x 600 canvas and design ratio 1 the best fit is 600 x 600, so x1 and x2 grow by 800
  // / 600 while y1 and y2 stay. An axis whose fit is 0 is left unscaled to avoid dividing by 0.
  RAS_IntRect fit;
  LetterboxRect(a, ras_design_ratio(settings), fit);
  if (fit.Width() != 0) {
    const float sx = float(viewport.Width()) / float(fit.Width());
    frustum.x1 *= sx;
    frustum.x2 *= sx;
  }
  if (fit.Height() != 0) {
    const float sy = float(viewport.Height()) / float(fit.Height());
    frustum.y1 *= sy;
    frustum.y2 *= sy;
  }
}

void FitPerspectiveFrustum(const RAS_FramingSettings &settings, const RAS_IntRect &a,
                           const RAS_IntRect &viewport, float lens, float camnear, float camfar,
                           RAS_FrustumBounds &frustum)
{
  DesignFrustum(camnear, camfar, lens, ras_design_ratio(settings), frustum);
  ras_extend_frustum(settings, a, viewport, frustum);
}

void FitOrthoFrustum(const RAS_FramingSettings &settings, const RAS_IntRect &a,
                     const RAS_IntRect &viewport, float scale, float camnear, float camfar,
                     RAS_FrustumBounds &frustum)
{
  DesignOrthoFrustum(camnear, camfar, scale, ras_design_ratio(settings), frustum);
  ras_extend_frustum(settings, a, viewport, frustum);
}

} // namespace RAS_Framing
