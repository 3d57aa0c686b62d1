/* Fitting a scene's design aspect ratio into the canvas area: scale (stretch the design
 * frustum over the area), extend (widen the frustum so the area shows more without distortion)
 * or bars (a letterboxed viewport of the design ratio). Stateless. */
#pragma once

#include "RAS_Rect.h"

/* left (x1), bottom (y1), right (x2), top (y2). */
using RAS_IntRect = RAS_Rect;

struct RAS_FramingSettings {
  enum FrameType { FRAME_SCALE = 0, FRAME_EXTEND = 1, FRAME_BARS = 2 };

  int m_frametype = FRAME_SCALE;
  float m_bar_r = 0.0f, m_bar_g = 0.0f, m_bar_b = 0.0f; /* the engine clears the canvas with it */
  unsigned int m_design_aspect_width = 0;
  unsigned int m_design_aspect_height = 0; /* 0: the whole area and a square ratio */
};

struct RAS_FrustumBounds {
  float camnear, camfar;
  float x1, y1, x2, y2; /* left, bottom, right, top */
};

namespace RAS_Framing
{

/* The design ratio's best fit, centred, inside the available rectangle. */
void LetterboxRect(const RAS_IntRect &availableViewport, float ratio, RAS_IntRect &viewport);
void DesignFrustum(float camnear, float camfar, float lens, float ratio,
                   RAS_FrustumBounds &frustum);
/* The near argument is not used: the box spans -far to far. */
void DesignOrthoFrustum(float camnear, float camfar, float scale, float ratio,
                        RAS_FrustumBounds &frustum);

/* An unknown frame type leaves viewport untouched. */
void FitViewport(const RAS_FramingSettings &settings, const RAS_IntRect &availableViewport,
                 RAS_IntRect &viewport);
void FitPerspectiveFrustum(const RAS_FramingSettings &settings,
                           const RAS_IntRect &availableViewport, const RAS_IntRect &viewport,
                           float lens, float camnear, float camfar, RAS_FrustumBounds &frustum);
void FitOrthoFrustum(const RAS_FramingSettings &settings, const RAS_IntRect &availableViewport,
                     const RAS_IntRect &viewport, float scale, float camnear, float camfar,
                     RAS_FrustumBounds &frustum);

} // namespace RAS_Framing
