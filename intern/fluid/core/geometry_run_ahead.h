/* How many cells after a tested one share its inside answer: those whose offset k w along +x
 * stays below the distance d to the next surface less margin, up to the last inner cell. A
 * distance of -1 or less (no surface) counts as 100 world units, one between -1 and 0 as none. */
#pragma once

inline int geometryRunAhead(float d, float w, float margin, int x, int lastInner)
{
  if (d <= -1.0f) {
    d = 100.0f;
  }
  if (d < 0.0f) {
    return 0;
  }
  int run = 0;
  while (float(run + 1) * w < d - margin && x + run + 1 <= lastInner) {
    run++;
  }
  return run;
}
