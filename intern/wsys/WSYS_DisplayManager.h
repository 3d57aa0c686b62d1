/* Displays and the display modes ("settings") each one offers. The platform part answers
 * displayCount, currentSetting and applySetting; the base keeps the enumerated lists. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

#include "MEM_Allocator.h"

#include <vector>

class WSYS_DisplayManager
{
public:
  WSYS_DisplayManager() = default;
  WSYS_DisplayManager(const WSYS_DisplayManager &) = delete;
  WSYS_DisplayManager &operator=(const WSYS_DisplayManager &) = delete;
  virtual ~WSYS_DisplayManager() = default;

  /* Enumerates once; later calls answer true at once. The first failure ends the build. */
  virtual bool initialize();
  virtual bool displayCount(uint8_t &count) const;
  virtual bool settingCount(uint8_t display, int32_t &count) const;
  virtual bool setting(uint8_t display, int32_t index, WSYS_DisplaySetting &out) const;
  virtual bool currentSetting(uint8_t display, WSYS_DisplaySetting &out) const;
  virtual bool applySetting(uint8_t display, const WSYS_DisplaySetting &setting);

  /* The stored setting of the display nearest to wanted (squared distance over the four
   * fields, first enumerated on a tie); false when the display has none. */
  bool bestMatch(uint8_t display, const WSYS_DisplaySetting &wanted,
                 WSYS_DisplaySetting &match) const;

  WSYS_GUARDED_ALLOC_DECLARE

protected:
  using SettingList = std::vector<WSYS_DisplaySetting, MEM_Allocator<WSYS_DisplaySetting>>;
  bool m_initialized = false;
  std::vector<SettingList, MEM_Allocator<SettingList>> m_settings;
};
