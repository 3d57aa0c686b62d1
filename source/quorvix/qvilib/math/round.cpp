#include "QVI_round.h"

#include <cmath>

double QVI_round_half_away(double x)
{
  /* floor(|x|) and the remainder are exact, so no +0.5 can round a value just below a half up. */
  const double absx = std::fabs(x);
  double y = std::floor(absx);
  if (absx - y >= 0.5) {
    y += 1.0;
  }
  return std::copysign(y, x);
}

double QVI_copysign(double magnitude, double sign)
{
  return std::copysign(magnitude, sign);
}

/* Scale by a power of ten, round half away, and where the scaled value sits on a half, round
 * half of it instead and double that (ties to even); then scale back.
 * The scaling itself rounds: 2.675 is stored as 2.67499999999999982..., yet 2.675 * 100 gives
 * exactly 267.5. So an apparent tie is first checked against the exact product (or quotient),
 * whose error fma gives exactly while the power of ten is exact (up to 10^22); only a true tie
 * goes to even. */
double QVI_round_to_digits(double x, int ndigits)
{
  double pow1, y;
  if (ndigits >= 0) {
    pow1 = std::pow(10.0, double(ndigits));
    y = x * pow1;
    if (!std::isfinite(y)) {
      return x;
    }
  } else {
    pow1 = std::pow(10.0, -double(ndigits));
    if (!std::isfinite(pow1)) {
      /* Any finite x is far below half of that power; z * pow1 would be 0 * inf. */
      return std::isfinite(x) ? std::copysign(0.0, x) : x;
    }
    y = x / pow1;
  }
  double z = QVI_round_half_away(y);
  if (std::fabs(y - z) == 0.5) {
    /* The sign of exact - y: x * p - y for a product, (x - y * p) / p for a quotient. */
    const double err = (ndigits >= 0) ? std::fma(x, pow1, -y) : std::fma(-y, pow1, x);
    if (ndigits >= -22 && ndigits <= 22 && err != 0.0) {
      z = (err > 0.0) ? std::ceil(y) : std::floor(y);
    } else {
      z = 2.0 * QVI_round_half_away(y / 2.0);
    }
  }
  return (ndigits >= 0) ? z / pow1 : z * pow1;
}
