/* A game scene's world settings read once from the document scene's world. Without a world only
 * hasWorld is meaningful. Setters change this copy only; the document is never written back. */
#pragma once

#include "DV_WorldInfo.h"

struct World;

struct QuorvixWorldInfo : DV_WorldInfo {
  GUARDED_CLASS_ALLOC("QuorvixWorldInfo")

  /* world may be null. */
  explicit QuorvixWorldInfo(const World *world);

  bool hasWorld() const { return m_hasworld; }
  bool hasMist() const { return m_hasmist; }
  float getBackColorRed() const { return m_backgroundcolor[0]; }
  float getBackColorGreen() const { return m_backgroundcolor[1]; }
  float getBackColorBlue() const { return m_backgroundcolor[2]; }
  float getMistStart() const { return m_miststart; }
  float getMistDistance() const { return m_mistdistance; }
  float getMistColorRed() const { return m_mistcolor[0]; }
  float getMistColorGreen() const { return m_mistcolor[1]; }
  float getMistColorBlue() const { return m_mistcolor[2]; }
  float getAmbientColorRed() const { return m_ambientcolor[0]; }
  float getAmbientColorGreen() const { return m_ambientcolor[1]; }
  float getAmbientColorBlue() const { return m_ambientcolor[2]; }

  void setMistStart(float start) { m_miststart = start; }
  void setMistDistance(float distance) { m_mistdistance = distance; }
  void setMistColorRed(float red) { m_mistcolor[0] = red; }
  void setMistColorGreen(float green) { m_mistcolor[1] = green; }
  void setMistColorBlue(float blue) { m_mistcolor[2] = blue; }
};
