/* The colours of a scene's world as the engine draws them: background, ambient light and mist.
 * The converter fills it from the document world; without a world only the flag is false. */
#pragma once

#include "GuardedAllocation.h"

struct DV_WorldInfo {
  GUARDED_CLASS_ALLOC("DV_WorldInfo")

  bool m_hasworld = false;
  float m_backgroundcolor[3] = {0.0f, 0.0f, 0.0f};
  float m_ambientcolor[3] = {0.0f, 0.0f, 0.0f};
  bool m_hasmist = false;
  float m_miststart = 0.0f;
  float m_mistdistance = 0.0f;
  float m_mistcolor[3] = {0.0f, 0.0f, 0.0f};
};
