/*
 * Forwards the lines of Bullet's debug drawing to the engine's rasterizer as MT_Vector3 values;
 * without a positive debug mode, an engine and a rasterizer they are dropped.
 */
#include "QuorvixDebugDraw.h"

#include "DV_DravelEngine.h"
#include "RAS_IRasterizer.h"

#include "MT_Vector3.h"

void QuorvixDebugDraw::drawLine(const btVector3 &from, const btVector3 &to,
                                const btVector3 &color)
{
  RAS_IRasterizer *rasterizer = m_engine != nullptr ? m_engine->GetRasterizer() : nullptr;
  if (m_debug_mode > 0 && rasterizer != nullptr) {
    rasterizer->AddDebugLine(MT_Vector3(from.x(), from.y(), from.z()),
                             MT_Vector3(to.x(), to.y(), to.z()),
                             MT_Vector3(color.x(), color.y(), color.z()));
  }
}
