/* The world settings a game scene holds: background, mist and ambient colours. Callers ask
 * whether there is a world before reading the rest. */
#pragma once

struct DV_WorldInfo {
  virtual ~DV_WorldInfo() = default;

  virtual bool hasWorld() = 0;
  virtual bool hasMist() = 0;
  virtual float getBackColorRed() = 0;
  virtual float getBackColorGreen() = 0;
  virtual float getBackColorBlue() = 0;
  virtual float getMistStart() = 0;
  virtual float getMistDistance() = 0;
  virtual float getMistColorRed() = 0;
  virtual float getMistColorGreen() = 0;
  virtual float getMistColorBlue() = 0;
  virtual float getAmbientColorRed() = 0;
  virtual float getAmbientColorGreen() = 0;
  virtual float getAmbientColorBlue() = 0;

  virtual void setMistStart(float start) = 0;
  virtual void setMistDistance(float distance) = 0;
  virtual void setMistColorRed(float red) = 0;
  virtual void setMistColorGreen(float green) = 0;
  virtual void setMistColorBlue(float blue) = 0;
};
