/*
 * Parses an environment variable as a decimal long, storing it only on success.
 */
#include "QVI_env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool QVI_env_whole_number(const char *name, long *r_value)
{
  const char *text = std::getenv(name);
  if (!text || !text[0]) {
    return false;
  }
  char *end = nullptr;
  // strtol leaves errno alone on success, so a stale ERANGE would reject a good number.
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno == ERANGE || end == text || *end != '\0') {
    std::fprintf(stderr, "%s: \"%s\" is not a whole number, ignored\n", name, text);
    return false;
  }
  *r_value = number;
  return true;
}
