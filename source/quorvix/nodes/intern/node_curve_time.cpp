/* The Time node's frame-to-factor mapping, shared by the texture and compositor trees. */
#include <algorithm>

#include "QKE_colortools.h"
#include "node_intern.h"
#include "node_types.h"

// Keeps a frame range and a curve on a node, and maps a frame number through both to a factor
// clamped to 0..1.
void node_curve_time_init(bNode *node)
{
  node->custom1 = 1;
  node->custom2 = 250;
  node->storage = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
}

float node_curve_time_factor(const bNode *node, int cfra)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  float fac = 0.0f;
  // An empty or reversed range leaves fac at 0, which avoids a division by zero.
  if (node->custom1 < node->custom2) {
    fac = float(cfra - node->custom1) / float(node->custom2 - node->custom1);
  }
  return cumap ? std::clamp(QKE_curvemapping_evaluate(cumap, 0, fac), 0.0f, 1.0f) : 0.0f;
}
