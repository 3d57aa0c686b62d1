/* A plain pair of doubles. */
#pragma once

#include <cmath>

/* Scaling changes the pair in place and can be chained; length and comparison only read. */
struct MT_Vector2 {
  double x, y;

  MT_Vector2 &scale(double s)
  {
    x *= s;
    y *= s;
    return *this;
  }
  double length() const { return std::sqrt(x * x + y * y); }
};

inline bool MT_fuzzy_equal(const MT_Vector2 &a, const MT_Vector2 &b)
{
  const double dx = a.x - b.x, dy = a.y - b.y;
  /* Squared distance, so pairs less than 1e-10 apart match. */
  return std::fabs(dx * dx + dy * dy) < 1e-20;
}
