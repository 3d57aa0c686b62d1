/* A game scene's world settings read once from the document scene's world. Without a world only
 * hasWorld is meaningful. Setters change this copy only; the document is never written back. */
#pragma once

#include "DV_WorldInfo.h"
#include "GuardedAllocation.h"

struct World;

class QuorvixWorldInfo : public DV_WorldInfo
{
public:
  GUARDED_CLASS_ALLOC("QuorvixWorldInfo")

  /* world may be null. */
  explicit QuorvixWorldInfo(const World *world);

  bool hasWorld() override { return m_hasworld; }
  bool hasMist() override { return m_hasmist; }
  float getBackColorRed() override { return m_backgroundcolor[0]; }
  float getBackColorGreen() override { return m_backgroundcolor[1]; }
  float getBackColorBlue() override { return m_backgroundcolor[2]; }
  float getMistStart() override { return m_miststart; }
  float getMistDistance() override { return m_mistdistance; }
  float getMistColorRed() override { return m_mistcolor[0]; }
  float getMistColorGreen() override { return m_mistcolor[1]; }
  float getMistColorBlue() override { return m_mistcolor[2]; }
  float getAmbientColorRed() override { return m_ambientcolor[0]; }
  float getAmbientColorGreen() override { return m_ambientcolor[1]; }
  float getAmbientColorBlue() override { return m_ambientcolor[2]; }

  void setMistStart(float start) override { m_miststart = start; }
  void setMistDistance(float distance) override { m_mistdistance = distance; }
  void setMistColorRed(float red) override { m_mistcolor[0] = red; }
  void setMistColorGreen(float green) override { m_mistcolor[1] = green; }
  void setMistColorBlue(float blue) override { m_mistcolor[2] = blue; }

private:
  bool m_hasworld = false;
  float m_backgroundcolor[3] = {0.0f, 0.0f, 0.0f};
  bool m_hasmist = false;
  float m_miststart = 0.0f;
  float m_mistdistance = 0.0f;
  float m_mistcolor[3] = {0.0f, 0.0f, 0.0f};
  float m_ambientcolor[3] = {0.0f, 0.0f, 0.0f};
};
