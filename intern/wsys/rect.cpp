/*
 * Does integer rectangle arithmetic on four stored edges; width and height are plain differences
 * and go negative when the edges are out of order. Points on an edge count as inside. The changing
 * methods work on the rectangle itself, except wrapInside and clampInside, which adjust their
 * arguments to fit it.
 */
#include "WSYS_Rect.h"

#include "MEM_guardedalloc.h"

#include <algorithm>

void *WSYS_Rect::operator new(std::size_t size) noexcept
{
  return MEM_alloc_block(size, "WSYS_Rect");
}

void WSYS_Rect::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(block);
  }
}

int32_t WSYS_Rect::width() const
{
  return m_r - m_l;
}

int32_t WSYS_Rect::height() const
{
  return m_b - m_t;
}

void WSYS_Rect::assign(int32_t l, int32_t t, int32_t r, int32_t b)
{
  m_l = l;
  m_t = t;
  m_r = r;
  m_b = b;
}

// A negative width or height does not count as zero; isOrdered() finds such rectangles.
bool WSYS_Rect::hasNoArea() const
{
  return width() == 0 || height() == 0;
}

bool WSYS_Rect::isOrdered() const
{
  return m_l <= m_r && m_t <= m_b;
}

static void shrink_pair(int32_t &low, int32_t &high, int32_t magnitude)
{
  // When the two sides would meet or cross, both settle on the middle, so shrinking does not swap
  // them. For 0 and 10, a magnitude of 3 gives 3 and 7, while 5 gives 5 and 5.
  if (int64_t(high) - low <= 2 * int64_t(magnitude)) {
    const int32_t centre = low + (high - low) / 2;
    low = high = centre;
    return;
  }
  low += magnitude;
  high -= magnitude;
}

void WSYS_Rect::grow(int32_t amount)
{
  if (amount > 0) {
    m_l -= amount;
    m_t -= amount;
    m_r += amount;
    m_b += amount;
    return;
  }
  if (amount < 0) {
    const int32_t magnitude = -amount;
    shrink_pair(m_l, m_r, magnitude);
    shrink_pair(m_t, m_b, magnitude);
  }
}

void WSYS_Rect::uniteRect(const WSYS_Rect &other)
{
  m_l = std::min(m_l, other.m_l);
  m_t = std::min(m_t, other.m_t);
  m_r = std::max(m_r, other.m_r);
  m_b = std::max(m_b, other.m_b);
}

void WSYS_Rect::unitePoint(int32_t x, int32_t y)
{
  m_l = std::min(m_l, x);
  m_t = std::min(m_t, y);
  m_r = std::max(m_r, x);
  m_b = std::max(m_b, y);
}

/* The whole-step loop of the wrap, done by division so that a far-off point costs the same. */
static int32_t wrap_axis(int64_t v, int64_t low, int64_t high, int64_t step)
{
  // Distances are rounded up to whole steps: with low 0, high 100 and step 100, -30 moves one step
  // to 70, and 250 moves (150 + 99) / 100 = 2 steps to 50. A value on either edge stays.
  if (v < low) {
    v += (low - v + step - 1) / step * step;
  }
  if (v > high) {
    v -= (v - high + step - 1) / step * step;
  }
  return int32_t(v);
}

void WSYS_Rect::wrapInside(int32_t &x, int32_t &y, int32_t margin) const
{
  const int64_t w = int64_t(width()) - 2 * int64_t(margin);
  const int64_t h = int64_t(height()) - 2 * int64_t(margin);
  // The point is left alone when the margins use up the rectangle; w and h are the divisors in
  // wrap_axis and must not be 0.
  if (w < 1 || h < 1) {
    return;
  }
  x = wrap_axis(x, int64_t(m_l) + margin, int64_t(m_r) - margin, w);
  y = wrap_axis(y, int64_t(m_t) + margin, int64_t(m_b) - margin, h);
}

bool WSYS_Rect::containsPoint(int32_t x, int32_t y) const
{
  return m_l <= x && x <= m_r && m_t <= y && y <= m_b;
}

int WSYS_Rect::overlap(const WSYS_Rect &other) const
{
  const bool lt = containsPoint(other.m_l, other.m_t);
  const bool rt = containsPoint(other.m_r, other.m_t);
  const bool lb = containsPoint(other.m_l, other.m_b);
  const bool rb = containsPoint(other.m_r, other.m_b);
  if (lt && rt && lb && rb) {
    return 2;
  }
  if (lt || rt || lb || rb) {
    return 1;
  }
  // A larger rectangle around this one has no corner inside it, so the corner tests miss it; it
  // gives 1, not 2.
  const bool strictly_contains =
      other.m_l < m_l && other.m_t < m_t && other.m_r > m_r && other.m_b > m_b;
  return strictly_contains ? 1 : 0;
}

void WSYS_Rect::centreOn(int32_t cx, int32_t cy, int32_t w, int32_t h)
{
  // The left and top edges take the rounding: 5 wide around 100 gives 98 to 103.
  m_l = cx - (w >> 1);
  m_t = cy - (h >> 1);
  m_r = m_l + w;
  m_b = m_t + h;
}

void WSYS_Rect::moveCentreTo(int32_t cx, int32_t cy)
{
  const int32_t w = width();
  const int32_t h = height();
  m_l = cx - w / 2;
  m_t = cy - h / 2;
  m_r = m_l + w;
  m_b = m_t + h;
}

// Edges are moved one by one, so a rectangle that sticks out is cut, not shifted.
bool WSYS_Rect::clampInside(WSYS_Rect &other) const
{
  bool changed = false;
  if (other.m_l < m_l) {
    other.m_l = m_l;
    changed = true;
  }
  if (other.m_t < m_t) {
    other.m_t = m_t;
    changed = true;
  }
  if (other.m_r > m_r) {
    other.m_r = m_r;
    changed = true;
  }
  if (other.m_b > m_b) {
    other.m_b = m_b;
    changed = true;
  }
  return changed;
}
