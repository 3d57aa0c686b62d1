/* Unit tables for lengths, angles and times, formatting a value in the best-fitting unit and
 * rewriting typed unit names as multiplications for the expression evaluator. The tables are
 * constant; every function is thread-safe. */
#pragma once

#include <cstddef>

/* UnitDef.flag: never chosen for display and never read. */
enum { QKE_UNIT_DEF_SUPPRESS = 0x1 };

/* Unit systems. */
enum { QKE_UNIT_NONE = 0, QKE_UNIT_METRIC = 1, QKE_UNIT_IMPERIAL = 2 };
/* Unit kinds 0 to 7; only these three have tables. */
enum { QKE_UNIT_LENGTH = 1, QKE_UNIT_ROTATION = 5, QKE_UNIT_TIME = 6 };

struct UnitDef {
  const char *name; /* null closes a list */
  const char *name_plural;
  const char *name_short;
  const char *name_alt; /* null when the unit has none */
  const char *name_display;
  double scalar; /* size in base units */
  double bias;
  int flag;
};

struct UnitCollection {
  const UnitDef *units;
  int base_unit;
  int flag;
  int length; /* records including the closing one */
};

/* Writes value into out (at most len_max bytes with the terminator) in the unit of (system,
 * kind) that fits best, with precision digits (0 to 9) and trailing zeros stripped; split
 * writes a second, smaller unit for the remainder ("1m 23.4cm"); pad fills stripped zeros
 * with blanks so that columns line up. The bare number when (system, kind) has no table. */
void QKE_unit_format_value(char *out, int len_max, double value, int precision, int system,
                           int kind, bool split, bool pad);

/* Rewrites every unit name in text (at most len_max bytes) as "*scale#" and the separators as
 * blanks or commas ("2m 30cm" becomes "2*1, 30*0.01,"), case folded. When text holds no unit
 * name, the unit of prev_text (or the base unit) is applied to the whole. Returns 1 when text
 * was rewritten; 0, text unchanged, when (system, kind) has no table or the result would not
 * fit in len_max. */
int QKE_unit_replace_string(char *text, int len_max, const char *prev_text, double scale_pref,
                            int system, int kind);

/* The scalar of the unit that fits value best, -1 when (system, kind) has no table. */
double QKE_unit_closest_scalar(double value, int system, int kind);

/* The collection of (system, kind), or null with length 0. */
void QKE_unit_get_system(const UnitCollection **r_collection, int *r_length, int system, int kind);

const char *QKE_unit_display_name(const UnitCollection *collection, int index);
double QKE_unit_scalar(const UnitCollection *collection, int index);
