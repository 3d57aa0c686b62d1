/* Snapshots of the modifier keys and the three main mouse buttons, one bit each. */
#pragma once

#include "WSYS_Types.h"

class WSYS_ModifierKeys
{
public:
  WSYS_ModifierKeys() = default;
  WSYS_ModifierKeys(const WSYS_ModifierKeys &) = default;
  virtual ~WSYS_ModifierKeys() = default;
  /* Transfers bits 0 to 6 and leaves bit 7. */
  WSYS_ModifierKeys &operator=(const WSYS_ModifierKeys &other)
  {
    m_bits = uint8_t((m_bits & 0x80) | (other.m_bits & 0x7f));
    return *this;
  }

  /* False above index 6. */
  virtual bool keyDown(int32_t index) const
  {
    return index >= 0 && index < WSYS_MODIFIER_COUNT && (m_bits >> index) & 1;
  }
  /* Ignored above index 6. */
  virtual void setKeyDown(int32_t index, bool down)
  {
    if (index < 0 || index >= WSYS_MODIFIER_COUNT) {
      return;
    }
    m_bits = down ? uint8_t(m_bits | (1u << index)) : uint8_t(m_bits & ~(1u << index));
  }
  virtual void release() { m_bits &= 0x80; }
  virtual bool sameAs(const WSYS_ModifierKeys &other) const
  {
    return (m_bits & 0x7f) == (other.m_bits & 0x7f);
  }

private:
  uint8_t m_bits = 0;
};

/* Left, middle and right; the fourth and fifth buttons are not tracked. */
class WSYS_Buttons
{
public:
  virtual ~WSYS_Buttons() = default;
  virtual bool buttonDown(int32_t index) const
  {
    return index >= 0 && index < 3 && (m_bits >> index) & 1;
  }
  virtual void setButtonDown(int32_t index, bool down)
  {
    if (index < 0 || index >= 3) {
      return;
    }
    m_bits = down ? uint8_t(m_bits | (1u << index)) : uint8_t(m_bits & ~(1u << index));
  }
  virtual void release() { m_bits &= uint8_t(~0x7u); }

private:
  uint8_t m_bits = 0;
};
