/* Integer rectangle in screen or client pixels, y growing downwards. */
#pragma once

#include <cstddef>
#include <cstdint>

class WSYS_Rect
{
public:
  WSYS_Rect() = default;
  WSYS_Rect(int32_t l, int32_t t, int32_t r, int32_t b) : m_l(l), m_t(t), m_r(r), m_b(b) {}
  WSYS_Rect(const WSYS_Rect &) = default;
  WSYS_Rect &operator=(const WSYS_Rect &) = default;
  virtual ~WSYS_Rect() = default;

  static void *operator new(std::size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  virtual int32_t width() const;
  virtual int32_t height() const;
  virtual void assign(int32_t l, int32_t t, int32_t r, int32_t b);
  /* True when width or height is 0. */
  virtual bool hasNoArea() const;
  virtual bool isOrdered() const;
  /* Outwards for a positive amount; inwards for a negative one, where a pair of sides no
   * further apart than twice the magnitude collapses onto its centre line. */
  virtual void grow(int32_t amount);
  virtual void uniteRect(const WSYS_Rect &other);
  virtual void unitePoint(int32_t x, int32_t y);
  /* Moves the point by whole (size - 2 margin) steps until it lies margin inside; no change
   * when that size is below 1. */
  virtual void wrapInside(int32_t &x, int32_t &y, int32_t margin) const;
  /* Inclusive on all four edges. */
  virtual bool containsPoint(int32_t x, int32_t y) const;
  /* 0 apart, 1 partly overlapping or strictly containing this one, 2 lying inside this one. */
  virtual int overlap(const WSYS_Rect &other) const;
  virtual void centreOn(int32_t cx, int32_t cy, int32_t w, int32_t h);
  virtual void moveCentreTo(int32_t cx, int32_t cy);
  /* Shrinks other to lie within this one; true when it changed. */
  virtual bool clampInside(WSYS_Rect &other) const;

  int32_t m_l = 0;
  int32_t m_t = 0;
  int32_t m_r = 0;
  int32_t m_b = 0;
};
