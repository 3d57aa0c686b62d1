/* Decimal rounding of doubles with ties to even, for the scripting math types. Thread-safe. */
#pragma once

/* x rounded to ndigits decimal digits (negative: to tens, hundreds ...), ties to even; the tie
 * test sees the double actually stored, so 2.675 (stored just below it) gives 2.67. Infinite and
 * NaN x come back unchanged, as does x when x * 10^ndigits overflows; ndigits below -308 gives a
 * zero of x's sign. */
double QVI_round_to_digits(double x, int ndigits);
/* The nearest integer, halves away from zero (-2.5 gives -3). */
double QVI_round_half_away(double x);
/* magnitude with the sign of sign; a negative zero counts as negative. */
double QVI_copysign(double magnitude, double sign);
