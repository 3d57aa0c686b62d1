/* Bullet's debug drawer for a running game: lines go to the engine's rasterizer while a debug
 * mode is set; shapes, contacts, text and warnings are not drawn. */
#pragma once

#include "GuardedAllocation.h"

#include <LinearMath/btIDebugDraw.h>

class DV_DravelEngine;

class QuorvixDebugDraw : public btIDebugDraw
{
public:
  GUARDED_CLASS_ALLOC("QuorvixDebugDraw")

  explicit QuorvixDebugDraw(DV_DravelEngine *engine) : m_engine(engine) {}
  ~QuorvixDebugDraw() override = default;

  void drawLine(const btVector3 &from, const btVector3 &to, const btVector3 &color) override;
  void drawContactPoint(const btVector3 &, const btVector3 &, btScalar, int,
                        const btVector3 &) override
  {
  }
  void reportErrorWarning(const char *) override {}
  void draw3dText(const btVector3 &, const char *) override {}
  void setDebugMode(int debugMode) override { m_debug_mode = debugMode; }
  int getDebugMode() const override { return m_debug_mode; }

private:
  int m_debug_mode = 0;
  DV_DravelEngine *m_engine;
};
