/*
 * Converts between numbers and text with units, driven by constant tables that are chosen by
 * system and kind. For display, a value is matched to the largest unit that fits and written with
 * that unit's short name, or split over two units. For input, each unit name in the text is
 * replaced by a multiplication with its scalar, so that an expression without names remains; text
 * without any unit first borrows one from the previous text or the base unit. Nothing here changes
 * shared state.
 */
#include "QKE_unit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr int UNIT_KINDS = 8;
constexpr int UNIT_SYSTEMS = 3;
/* Wrapping a unit-less text in the unit of the previous text stays below this length. */
constexpr size_t UNIT_WRAP_MAX = 256;

// Units run from largest to smallest, which unit_best_fit() relies on, and the entry with a null
// name ends every loop over the table. Scalars are in metres, for the imperial table too, so
// values convert between systems without a further factor. Suppressed units are neither picked for
// display nor recognised in typed text, but can still be reached by index.
const UnitDef metric_length_units[] = {
    {"kilometer", "kilometers", "km", nullptr, "Kilometers", 1000.0, 0.0, 0},
    {"hectometer", "hectometers", "hm", nullptr, "100 Meters", 100.0, 0.0, QKE_UNIT_DEF_SUPPRESS},
    {"dekameter", "dekameters", "dkm", nullptr, "10 Meters", 10.0, 0.0, QKE_UNIT_DEF_SUPPRESS},
    {"meter", "meters", "m", nullptr, "Meters", 1.0, 0.0, 0},
    {"decimetre", "decimetres", "dm", nullptr, "10 Centimeters", 0.1, 0.0, QKE_UNIT_DEF_SUPPRESS},
    {"centimeter", "centimeters", "cm", nullptr, "Centimeters", 0.01, 0.0, 0},
    {"millimeter", "millimeters", "mm", nullptr, "Millimeters", 0.001, 0.0, 0},
    {"micrometer", "micrometers", "\xC2\xB5m", "um", "Micrometers", 0.000001, 0.0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, 0.0, 0},
};
// The 3 is the index of the base unit, here the meter, and must follow any change in the table's
// order. The 9 counts the eight units and the terminating entry.
const UnitCollection metric_length = {metric_length_units, 3, 0, 9};

const UnitDef imperial_length_units[] = {
    {"mile", "miles", "mi", "m", "Miles", 1609.344, 0.0, 0},
    {"furlong", "furlongs", "fur", nullptr, "Furlongs", 201.168, 0.0, QKE_UNIT_DEF_SUPPRESS},
    {"chain", "chains", "ch", nullptr, "Chains", 20.1168, 0.0, QKE_UNIT_DEF_SUPPRESS},
    {"yard", "yards", "yd", nullptr, "Yards", 0.9144, 0.0, 0},
    {"foot", "feet", "'", "ft", "Feet", 0.3048, 0.0, 0},
    {"inch", "inches", "\"", "in", "Inches", 0.0254, 0.0, 0},
    {"thou", "thous", "mil", nullptr, "Thous", 0.0000254, 0.0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, 0.0, 0},
};
const UnitCollection imperial_length = {imperial_length_units, 4, 0, 8};

// The scalar is one degree in radians, so rotation values are held in radians.
const UnitDef rotation_units[] = {
    {"degree", "degrees", "\xC2\xB0", nullptr, "Degrees", 0.017453292519943295, 0.0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, 0.0, 0},
};
const UnitCollection rotation = {rotation_units, 0, 0, 2};

const UnitDef time_units[] = {
    {"day", "days", "d", nullptr, "Days", 86400.0, 0.0, 0},
    {"hour", "hours", "hr", "h", "Hours", 3600.0, 0.0, 0},
    {"minute", "minutes", "min", "m", "Minutes", 60.0, 0.0, 0},
    {"second", "seconds", "sec", "s", "Seconds", 1.0, 0.0, 0},
    {"millisecond", "milliseconds", "ms", nullptr, "Milliseconds", 0.001, 0.0, 0},
    {"microsecond", "microseconds", "us", nullptr, "Microseconds", 0.000001, 0.0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, 0.0, 0},
};
const UnitCollection time_collection = {time_units, 3, 0, 7};

// Stands in when a system has no units for a kind: scalar 1 and an empty name print the bare
// number. The name is empty rather than null, so the entry is not taken for the terminator.
const UnitDef plain_units[] = {
    {"", "", "", nullptr, "", 1.0, 0.0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, 0.0, 0},
};
const UnitCollection plain_collection = {plain_units, 0, 0, 2};

// One row per system and one column per kind. System 1 with kind 1 gives index 1 * 8 + 1 = 9, the
// metric lengths. Rotation and time are the same in every row, while the first row has no length
// units.
const UnitCollection *const unit_systems[UNIT_SYSTEMS * UNIT_KINDS] = {
    nullptr, nullptr,          nullptr, nullptr, nullptr, &rotation, &time_collection, nullptr,
    nullptr, &metric_length,   nullptr, nullptr, nullptr, &rotation, &time_collection, nullptr,
    nullptr, &imperial_length, nullptr, nullptr, nullptr, &rotation, &time_collection, nullptr,
};

const UnitCollection *unit_collection(int system, int kind)
{
  if (system < 0 || system >= UNIT_SYSTEMS || kind < 0 || kind >= UNIT_KINDS) {
    return nullptr;
  }
  return unit_systems[system * UNIT_KINDS + kind];
}

// Takes the first unit, from first onwards, that is not larger than the value's magnitude: 0.5 in
// metric lengths passes over the meter and gives centimeters. The sign plays no part.
const UnitDef *unit_best_fit(double value, const UnitCollection *collection, const UnitDef *first,
                             bool skip_suppressed)
{
  const double magnitude = std::fabs(value);
  for (const UnitDef *unit = first ? first : collection->units; unit->name; unit++) {
    if (skip_suppressed && (unit->flag & QKE_UNIT_DEF_SUPPRESS)) {
      continue;
    }
    // The factor leaves room for rounding, so 0.9999995 still counts as one meter instead of
    // becoming 99.99995 centimeters.
    if (unit->scalar * 0.999999 <= magnitude) {
      return unit;
    }
  }
  // A value below the smallest unit, zero included, falls back to the base unit and not to the
  // smallest one.
  return &collection->units[collection->base_unit];
}

/* Returns the position of the terminator written into out. */
int unit_as_string(char *out, int len_max, double value, int precision,
                   const UnitCollection *collection, const UnitDef *unit, char pad)
{
  if (len_max <= 0) {
    return 0;
  }
  if (unit == nullptr) {
    unit = value == 0.0 ? &collection->units[collection->base_unit]
                        : unit_best_fit(value, collection, nullptr, true);
  }
  const double converted = value / unit->scalar;
  char format[8] = "%.0lf";
  // Overwrites the single digit in "%.0lf", so precision must lie between 0 and 9.
  format[2] = char('0' + precision);
  // The trip through float drops digits beyond float precision, which hides the rounding noise of
  // the division.
  int len = std::snprintf(out, size_t(len_max), format, double(float(converted)));
  if (len < 0) {
    len = 0;
  }
  // snprintf() returns the length it wanted to write, which can exceed the buffer; the steps below
  // index by what is really there.
  if (len > len_max - 1) {
    len = len_max - 1;
  }

  int i = len - 1;
  // Zeros are trimmed only after a decimal point, so "100" keeps its own. "1.500" is cut back to
  // "1.5", and "2.000" loses its point as well.
  if (std::memchr(out, '.', size_t(len)) != nullptr) {
    while (i > 0 && out[i] == '0') {
      out[i--] = pad;
    }
    if (i > 0 && out[i] == '.') {
      out[i--] = pad;
    }
  }
  i++;

  const char *name = unit->name_short;
  int j = 0;
  while (name[j] != '\0' && i < len_max - 1) {
    out[i++] = name[j++];
  }
  // Padding replaces the trimmed characters to keep the width steady: "1.500" in meters becomes
  // "1.5m" followed by three spaces, seven characters in all.
  if (pad != '\0') {
    const int padded = len + int(std::strlen(name)) + 1;
    while (i < padded && i < len_max - 1) {
      out[i++] = pad;
    }
  }
  out[i] = '\0';
  return i;
}

bool is_letter_byte(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  /* Bytes of multi-byte UTF-8 characters count as letters so that "m" is not found inside
   * the micro sign's "µm". */
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

/* Position of name in text when its first occurrence from start is a whole word, else npos. */
size_t unit_find(const std::string &text, size_t start, const char *name)
{
  if (name == nullptr || name[0] == '\0') {
    return std::string::npos;
  }
  const size_t found = text.find(name, start);
  if (found == std::string::npos) {
    return found;
  }
  // Digits and signs may touch a name, so "5m" matches, while the "m" inside "cm" is rejected for
  // the letter before it.
  const size_t end = found + std::strlen(name);
  if (found > 0 && is_letter_byte(text[found - 1])) {
    return std::string::npos;
  }
  if (end < text.size() && is_letter_byte(text[end])) {
    return std::string::npos;
  }
  return found;
}

/* Replaces one name found from start; returns the position after the replacement, or 0. */
size_t unit_scale_name(std::string &text, size_t start, double scale_pref, const UnitDef *unit,
                       const char *name)
{
  const size_t found = unit_find(text, start, name);
  if (found == std::string::npos) {
    return 0;
  }
  char replacement[64];
  // With a preference of 1, "5cm" becomes "5*0.01#". The "#" marks where a scaled number ends,
  // until unit_resolve_separators() turns it into a blank or a comma.
  std::snprintf(replacement, sizeof(replacement), "*%lg#", unit->scalar / scale_pref);
  text.replace(found, std::strlen(name), replacement);
  return found + std::strlen(replacement);
}

/* Returns the position after the last replacement, 0 when no name of unit was found. */
size_t unit_replace(std::string &text, size_t start, double scale_pref, const UnitDef *unit)
{
  size_t position = start;
  bool found = false;
  for (const char *name : {unit->name_short, unit->name_plural, unit->name_alt, unit->name}) {
    const size_t after = unit_scale_name(text, position, scale_pref, unit, name);
    if (after != 0) {
      position = after;
      found = true;
    }
  }
  return found ? position : 0;
}

// Searches in table order, so the largest unit present wins wherever it stands: "50cm 1m" gives
// the meter.
const UnitDef *unit_detect(const UnitCollection *collection, const char *prev_text)
{
  const std::string prev(prev_text);
  for (const UnitDef *unit = collection->units; unit->name; unit++) {
    if (unit->flag & QKE_UNIT_DEF_SUPPRESS) {
      continue;
    }
    for (const char *name : {unit->name_short, unit->name_plural, unit->name_alt, unit->name}) {
      if (unit_find(prev, 0, name) != std::string::npos) {
        return unit;
      }
    }
  }
  return nullptr;
}

bool is_operator(char c)
{
  return c != '\0' && std::strchr("!%&*+-/<=>^|~", c) != nullptr;
}

/* Rewrites text; false when no unit name was found. */
bool unit_replace_all(std::string &text, double scale_pref, int system, int kind)
{
  bool changed = false;
  // The caller must have checked that this system has units for the kind, since the table is used
  // at once.
  const UnitCollection *own = unit_collection(system, kind);
  // The active system goes first and so settles shared names: "m" is a mile in imperial lengths
  // and a meter in metric ones.
  for (const UnitDef *unit = own->units; unit->name; unit++) {
    if (unit->flag & QKE_UNIT_DEF_SUPPRESS) {
      continue;
    }
    // Ends because each pass removes one or more names and the inserted factor contains none.
    while (unit_replace(text, 0, scale_pref, unit) != 0) {
      changed = true;
    }
  }

  for (int other = 0; other < UNIT_SYSTEMS; other++) {
    const UnitCollection *collection = unit_collection(other, kind);
    if (other == system || collection == nullptr) {
      continue;
    }
    for (const UnitDef *unit = collection->units; unit->name; unit++) {
      if (unit->flag & QKE_UNIT_DEF_SUPPRESS) {
        continue;
      }
      size_t position = 0;
      while ((position = unit_replace(text, position, scale_pref, unit)) != 0) {
        changed = true;
      }
    }
  }
  return changed;
}

// A marker becomes a blank before an operator or comma, and a comma otherwise: "1ft 6in" ends as
// "1*0.3048, 6*0.0254,", while "1ft+6in" ends as "1*0.3048 +6*0.0254,".
void unit_resolve_separators(std::string &text)
{
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '#') {
      continue;
    }
    size_t next = i + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
      next++;
    }
    const char c = next < text.size() ? text[next] : '\0';
    text[i] = (is_operator(c) || c == ',') ? ' ' : ',';
  }
}

} // namespace

void QKE_unit_format_value(char *out, int len_max, double value, int precision, int system,
                           int kind, bool split, bool pad)
{
  const UnitCollection *collection = unit_collection(system, kind);
  if (collection == nullptr || collection->units[0].name == nullptr) {
    collection = &plain_collection;
  }

  if (split) {
    const UnitDef *unit_a = unit_best_fit(value, collection, nullptr, true);
    // Truncation goes towards zero, so both parts keep the sign of the value: 1.75 gives 1 and
    // 0.75, printed as "1m 75cm".
    const double value_a = std::trunc(value / unit_a->scalar) * unit_a->scalar;
    const double value_b = value - value_a;
    const UnitDef *unit_b = unit_best_fit(value_b, collection, unit_a, true);
    // Both pointers lie in one table, so a greater one means a smaller unit. Otherwise the value
    // is printed in a single unit below.
    if (unit_b > unit_a) {
      int i = unit_as_string(out, len_max, value_a, precision, collection, unit_a, '\0');
      // Needs room for the blank, one character and the terminator; without it the first part
      // stands alone, already terminated.
      if (len_max - i > 2) {
        out[i++] = ' ';
        unit_as_string(out + i, len_max - i, value_b, precision ? 1 : 0, collection, unit_b, '\0');
      }
      return;
    }
  }
  unit_as_string(out, len_max, value, precision, collection, nullptr, pad ? ' ' : '\0');
}

// Returns 1 when text was rewritten and 0 when it was left untouched. The work is done on a copy,
// so no failure leaves a half-converted text behind.
int QKE_unit_replace_string(char *text, int len_max, const char *prev_text, double scale_pref,
                            int system, int kind)
{
  const UnitCollection *collection = unit_collection(system, kind);
  if (collection == nullptr || len_max <= 0) {
    return 0;
  }
  const size_t length = strnlen(text, size_t(len_max));
  if (length == size_t(len_max)) {
    return 0; /* not terminated within the maximum */
  }
  std::string work(text, length);
  // The names are matched in lower case. Only ASCII letters change, which leaves the bytes of the
  // degree and micro signs intact.
  for (char &c : work) {
    if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
    }
  }

  if (!unit_replace_all(work, scale_pref, system, kind)) {
    const UnitDef *unit = prev_text ? unit_detect(collection, prev_text) : nullptr;
    if (unit == nullptr) {
      unit = &collection->units[collection->base_unit];
    }
    // The parentheses apply the unit to the whole expression: "2+1" after a previous "3cm" becomes
    // "(2+1)centimeter" and then "(2+1)*0.01#".
    std::string wrapped = "(" + work + ")" + unit->name;
    if (wrapped.size() >= UNIT_WRAP_MAX) {
      return 0;
    }
    work = std::move(wrapped);
    if (!unit_replace_all(work, scale_pref, system, kind)) {
      return 0;
    }
  }
  unit_resolve_separators(work);
  // An equal size is refused too, because the terminator needs one more byte.
  if (work.size() >= size_t(len_max)) {
    return 0;
  }
  std::memcpy(text, work.c_str(), work.size() + 1);
  return 1;
}

// Gives -1 when the system has no units for the kind, which no real scalar can equal. For 250 in
// metric lengths the result is 1, since the larger fitting units are suppressed.
double QKE_unit_closest_scalar(double value, int system, int kind)
{
  const UnitCollection *collection = unit_collection(system, kind);
  if (collection == nullptr) {
    return -1.0;
  }
  return unit_best_fit(value, collection, nullptr, true)->scalar;
}

// The length includes the terminating entry, so the last real unit is at length - 2. Without a
// collection the results are null and 0.
void QKE_unit_get_system(const UnitCollection **r_collection, int *r_length, int system, int kind)
{
  const UnitCollection *collection = unit_collection(system, kind);
  *r_collection = collection;
  *r_length = collection ? collection->length : 0;
}

// The collection must not be null and index must lie within its length; the terminating entry
// gives null.
const char *QKE_unit_display_name(const UnitCollection *collection, int index)
{
  return collection->units[index].name_display;
}

double QKE_unit_scalar(const UnitCollection *collection, int index)
{
  return collection->units[index].scalar;
}
