/* Numbers from text a user or a document gave (attribute values, environment variables): the
 * whole text must be the number, blanks around it allowed. Unlike atoi and atof, a text such as
 * "abc", "3x" or one beyond the type's range is refused instead of read as 0 or cut. */
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

/* True when text is a whole number that fits an int; *r_value is left as it was otherwise. */
inline bool lbxTextToInt(const char *text, int *r_value)
{
  if (text == nullptr) {
    return false;
  }
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return false;
  }
  while (std::isspace(static_cast<unsigned char>(*end))) {
    end++;
  }
  if (*end != '\0') {
    return false;
  }
  *r_value = int(value);
  return true;
}

/* True when text is a finite real number; *r_value is left as it was otherwise. */
inline bool lbxTextToDouble(const char *text, double *r_value)
{
  if (text == nullptr) {
    return false;
  }
  char *end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text || errno == ERANGE || !std::isfinite(value)) {
    return false;
  }
  while (std::isspace(static_cast<unsigned char>(*end))) {
    end++;
  }
  if (*end != '\0') {
    return false;
  }
  *r_value = value;
  return true;
}
