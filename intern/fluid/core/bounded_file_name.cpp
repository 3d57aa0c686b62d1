/*
 * Joins name parts in order into the fixed buffer, checking each length before copying and
 * treating a null part as empty text.
 */
#include "bounded_file_name.h"

#include <cstdio>
#include <cstring>
#include <string>

bool lbmComposeFileName(char (&r_name)[lbmFileNameMax], const char *purpose,
                        std::initializer_list<const char *> parts)
{
  size_t used = 0;
  r_name[0] = '\0';
  for (const char *part : parts) {
    const size_t length = part ? std::strlen(part) : 0;
    // One byte stays reserved for the terminator: 1023 characters fit, 1024 do not.
    if (used + length >= lbmFileNameMax) {
      std::string whole;
      for (const char *p : parts) {
        whole += p ? p : "";
      }
      std::fprintf(stderr, "%s %.200s...: name of %zu characters too long (at most %zu)\n",
                   purpose, whole.c_str(), whole.size(), lbmFileNameMax - 1);
      // Drops the parts already copied, leaving an empty name.
      r_name[0] = '\0';
      return false;
    }
    std::memcpy(r_name + used, part, length);
    used += length;
    r_name[used] = '\0';
  }
  return true;
}
