/* Screenshots of the window or of the context area. Main thread only. */
#pragma once

struct wmOperatorType;

/* The operator's captured pixels (allocation tag "screenshot"; pixels "dumprect", RGBA). */
struct ScreenshotData {
  unsigned int *pixels;
  int width, height;
};

void SCREEN_OT_screenshot(wmOperatorType *ot);
