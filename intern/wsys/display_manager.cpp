/*
 * Keeps a table of settings per display, filled by initialize() through displayCount, settingCount
 * and setting, and searched by bestMatch. The versions of displayCount, currentSetting and
 * applySetting here report failure, so with them the table stays empty and no display is changed.
 */
#include "WSYS_DisplayManager.h"

#include "MEM_guardedalloc.h"

WSYS_GUARDED_ALLOC_DEFINE(WSYS_DisplayManager, "WSYS_DisplayManager")

bool WSYS_DisplayManager::initialize()
{
  if (m_initialized) {
    return true;
  }
  m_initialized = true;
  uint8_t count = 0;
  if (!displayCount(count)) {
    return false;
  }
  try {
    for (uint8_t display = 0; display < count; display++) {
      // The display's row must exist before settingCount and setting are asked, since the versions
      // here reject a display index beyond the table.
      m_settings.emplace_back();
      int32_t settings = 0;
      if (!settingCount(display, settings)) {
        return false;
      }
      for (int32_t i = 0; i < settings; i++) {
        WSYS_DisplaySetting s;
        if (!setting(display, i, s)) {
          return false;
        }
        m_settings.back().push_back(s);
      }
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool WSYS_DisplayManager::displayCount(uint8_t & /*count*/) const
{
  return false;
}

bool WSYS_DisplayManager::settingCount(uint8_t display, int32_t &count) const
{
  if (display >= m_settings.size()) {
    return false;
  }
  count = int32_t(m_settings[display].size());
  return true;
}

bool WSYS_DisplayManager::setting(uint8_t display, int32_t index, WSYS_DisplaySetting &out) const
{
  if (display >= m_settings.size() || index < 0 || size_t(index) >= m_settings[display].size()) {
    return false;
  }
  out = m_settings[display][size_t(index)];
  return true;
}

bool WSYS_DisplayManager::currentSetting(uint8_t /*display*/, WSYS_DisplaySetting & /*out*/) const
{
  return false;
}

bool WSYS_DisplayManager::applySetting(uint8_t /*display*/, const WSYS_DisplaySetting & /*s*/)
{
  return false;
}

// Picks the setting with the smallest sum of squared differences in width, height, depth and
// frequency. For a wanted 1920x1080, 32, 60, the same size and depth at 75 scores 225 and beats
// 1900x1080, 32, 60 with 400. On a tie the earlier setting stays; match is untouched when nothing
// is found.
bool WSYS_DisplayManager::bestMatch(uint8_t display, const WSYS_DisplaySetting &wanted,
                                    WSYS_DisplaySetting &match) const
{
  if (display >= m_settings.size()) {
    return false;
  }
  double best = 1e12;
  bool found = false;
  for (const WSYS_DisplaySetting &s : m_settings[display]) {
    const double dw = double(s.xPixels) - wanted.xPixels;
    const double dh = double(s.yPixels) - wanted.yPixels;
    const double db = double(s.bpp) - wanted.bpp;
    const double dr = double(s.frequency) - wanted.frequency;
    const double score = dw * dw + dh * dh + db * db + dr * dr;
    if (score < best) {
      best = score;
      match = s;
      found = true;
    }
  }
  return found;
}
