/*
 * Shares one SDL joystick subsystem and one table of joysticks among its users by means of a use
 * count. The first AcquireInstance starts SDL, counts the devices and tries to open each slot; the
 * last DropInstance closes them and stops SDL, so every acquire that returned a joystick needs one
 * drop. HandleEvents moves queued joystick events into cached axis and hat values and raises flags
 * that its next call clears. Axis and hat queries read this cache, while button queries ask SDL
 * and need the device attached.
 */
#include "SCA_Joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
SCA_Joystick *g_joysticks[SCA_Joystick::JOYINDEX_MAX] = {};
int g_sdl_joystick_count = 0;
int g_users = 0;
constexpr Uint32 JOYSTICK_SUBSYSTEMS = SDL_INIT_JOYSTICK;
}  // namespace

SCA_Joystick::SCA_Joystick(short index) : m_index(index) {}

SCA_Joystick::~SCA_Joystick()
{
  Close();
}

SCA_Joystick *SCA_Joystick::AcquireInstance(short index)
{
  // The cast lets one comparison reject negative indices too: -1 becomes 65535.
  if (static_cast<unsigned short>(index) >= JOYINDEX_MAX) {
    return nullptr;
  }
  if (g_users != 0) {
    g_users++;
    return g_joysticks[index];
  }
  if (SDL_InitSubSystem(JOYSTICK_SUBSYSTEMS) != 0) {
    fprintf(stderr, "Joysticks: SDL could not start: %s\n", SDL_GetError());
    return nullptr;
  }
  // Devices are counted only here, so a joystick plugged in later gets no slot opened until all
  // users have dropped out and a new first one arrives.
  g_sdl_joystick_count = SDL_NumJoysticks();
  for (short i = 0; i < JOYINDEX_MAX; i++) {
    g_joysticks[i] = new SCA_Joystick(i);
    if (g_joysticks[i] != nullptr) {
      g_joysticks[i]->Open();
    }
  }
  g_users = 1;
  return g_joysticks[index];
}

void SCA_Joystick::DropInstance()
{
  // A surplus drop is ignored, which keeps the count from going negative.
  if (g_users <= 0) {
    return;
  }
  if (--g_users > 0) {
    return;
  }
  for (SCA_Joystick *&joystick : g_joysticks) {
    delete joystick;
    joystick = nullptr;
  }
  SDL_QuitSubSystem(JOYSTICK_SUBSYSTEMS);
}

void SCA_Joystick::Open()
{
  if (m_opened) {
    return;
  }
  // A slot without a device stays in the table with all its counts at zero, so callers still get
  // an object they can query.
  if (m_index >= g_sdl_joystick_count) {
    m_axis_count = m_button_count = m_hat_count = 0;
    return;
  }
  SDL_Joystick *joy = SDL_JoystickOpen(m_index);
  if (joy == nullptr) {
    m_axis_count = m_button_count = m_hat_count = 0;
    return;
  }
  m_handle = joy;
  SDL_JoystickEventState(SDL_ENABLE);
  m_opened = true;
  // SDL returns a negative number on failure, which becomes zero here. Axes and hats are also
  // capped because their values are cached by index; buttons are not cached and need no upper
  // limit.
  m_axis_count = std::clamp(SDL_JoystickNumAxes(joy), 0, JOYAXIS_MAX);
  m_button_count = std::max(SDL_JoystickNumButtons(joy), 0);
  m_hat_count = std::clamp(SDL_JoystickNumHats(joy), 0, JOYHAT_MAX);
}

void SCA_Joystick::Close()
{
  if (m_opened && m_handle != nullptr) {
    /* A detached joystick is still ours to close: SDL only marks it. */
    SDL_JoystickClose(static_cast<SDL_Joystick *>(m_handle));
  }
  m_handle = nullptr;
  m_opened = false;
}

bool SCA_Joystick::IsConnected()
{
  return m_opened && m_handle != nullptr &&
         SDL_JoystickGetAttached(static_cast<SDL_Joystick *>(m_handle));
}

void SCA_Joystick::HandleEvents()
{
  if (g_users == 0) {
    return;
  }
  // The flags describe a single call, so they are lowered before new events are read.
  for (short i = 0; i < JOYINDEX_MAX && i < g_sdl_joystick_count; i++) {
    if (SCA_Joystick *joystick = g_joysticks[i]) {
      joystick->m_axis_moved = joystick->m_button_changed = joystick->m_hat_moved = false;
    }
  }
  /* SDL names the joystick of an event by instance id; ours are kept by device index. */
  auto joystick_of_instance = [](SDL_JoystickID id) -> SCA_Joystick * {
    for (SCA_Joystick *joystick : g_joysticks) {
      if (joystick != nullptr && joystick->m_handle != nullptr &&
          SDL_JoystickInstanceID(static_cast<SDL_Joystick *>(joystick->m_handle)) == id) {
        return joystick;
      }
    }
    return nullptr;
  };
  /* Only the joystick events: the audio library's SDL device keeps its own. */
  SDL_JoystickUpdate();
  SDL_PumpEvents();
  SDL_Event event;
  // Only events in this type range are taken off the queue; the others stay there for whoever
  // handles them.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED) > 0) {
    switch (event.type) {
      case SDL_JOYAXISMOTION:
        if (SCA_Joystick *j = joystick_of_instance(event.jaxis.which)) {
          // An axis number beyond the cache is dropped, as is an event from a device that has no
          // open slot.
          if (event.jaxis.axis < JOYAXIS_MAX) {
            j->m_axes[event.jaxis.axis] = event.jaxis.value;
            j->m_axis_moved = true;
          }
        }
        break;
      case SDL_JOYHATMOTION:
        if (SCA_Joystick *j = joystick_of_instance(event.jhat.which)) {
          if (event.jhat.hat < JOYHAT_MAX) {
            j->m_hats[event.jhat.hat] = event.jhat.value;
            j->m_hat_moved = true;
          }
        }
        break;
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        if (SCA_Joystick *j = joystick_of_instance(event.jbutton.which)) {
          // Only the change is noted; which button it was is found out later by asking SDL.
          j->m_button_changed = true;
        }
        break;
      /* SDL 2 announces devices and their removal; SDL 1.2 had no such events. A removed
       * joystick reads as not connected from then on. */
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
      case SDL_JOYBALLMOTION:
      case SDL_JOYBATTERYUPDATED:
        break;
      default:
        printf("SCA_Joystick::HandleEvents, Unknown SDL event, this should not happen\n");
        break;
    }
  }
}

int SCA_Joystick::AxisValue(int axis) const
{
  return (axis >= 0 && axis < JOYAXIS_MAX) ? m_axes[axis] : 0;
}

int SCA_Joystick::HatValue(int hat) const
{
  return (hat >= 0 && hat < JOYHAT_MAX) ? m_hats[hat] : 0;
}

bool SCA_Joystick::AxisPairMoved(int pair)
{
  // Pair n covers axes 2n and 2n + 1, so pair 1 reads axes 2 and 3. The test makes sure the second
  // one is still inside the array.
  if (pair < 0 || 2 * pair + 1 >= JOYAXIS_MAX) {
    return false;
  }
  // Widening to int before abs matters at the end of the range: -32768 gives 32768, which a short
  // cannot hold.
  const int a = std::abs(int(short(m_axes[2 * pair])));
  const int b = std::abs(int(short(m_axes[2 * pair + 1])));
  return std::max(a, b) > m_precision;
}

bool SCA_Joystick::AxisPairInDirection(int pair, int direction)
{
  if (pair < 0 || 2 * pair + 1 >= JOYAXIS_MAX) {
    return false;
  }
  const int x = m_axes[2 * pair], y = m_axes[2 * pair + 1];
  // Directions 0 and 2 are the positive and negative side of the first axis, 1 and 3 the negative
  // and positive side of the second. The comparison is strict, so a value equal to the precision
  // does not count.
  switch (direction) {
    case 0:
      return x > m_precision;
    case 1:
      return y < -m_precision;
    case 2:
      return x < -m_precision;
    case 3:
      return y > m_precision;
    default:
      return false;
  }
}

bool SCA_Joystick::AxisMoved(int axis)
{
  return axis >= 0 && axis < JOYAXIS_MAX && std::abs(m_axes[axis]) > m_precision;
}

bool SCA_Joystick::AnyButtonDown()
{
  if (!IsConnected()) {
    return false;
  }
  SDL_Joystick *joy = static_cast<SDL_Joystick *>(m_handle);
  for (int b = 0; b < m_button_count; b++) {
    if (SDL_JoystickGetButton(joy, b)) {
      return true;
    }
  }
  return false;
}

bool SCA_Joystick::ButtonDown(int button)
{
  return IsConnected() && button >= 0 && button < m_button_count &&
         SDL_JoystickGetButton(static_cast<SDL_Joystick *>(m_handle), button) != 0;
}

bool SCA_Joystick::HatIs(int hat, int value)
{
  return hat >= 0 && hat < JOYHAT_MAX && m_hats[hat] == value;
}
