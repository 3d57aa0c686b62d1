/*
 * Copies a World's horizon, mist and ambient settings into members at construction, so later
 * changes to the World are not seen.
 */
#include "QuorvixWorldInfo.h"

#include "world_types.h"

/* World.mode bit 0: mist on. */
static constexpr short WORLD_MODE_MIST = 1;

QuorvixWorldInfo::QuorvixWorldInfo(const World *world)
{
  if (world == nullptr) {
    return;
  }
  m_hasworld = true;
  m_backgroundcolor[0] = world->horr;
  m_backgroundcolor[1] = world->horg;
  m_backgroundcolor[2] = world->horb;
  // The mist range and colour are assigned just when bit 0 is set, as with mode 5 (binary 101).
  m_hasmist = (world->mode & WORLD_MODE_MIST) != 0;
  if (m_hasmist) {
    m_miststart = world->miststa;
    m_mistdistance = world->mistdist;
    /* The fog fades into the horizon. */
    m_mistcolor[0] = world->horr;
    m_mistcolor[1] = world->horg;
    m_mistcolor[2] = world->horb;
  }
  m_ambientcolor[0] = world->ambr;
  m_ambientcolor[1] = world->ambg;
  m_ambientcolor[2] = world->ambb;
}
