/*
 * Escapes in a single pass, so added percent signs are not escaped again, then converts the path.
 */
#include "collada_file_uri.h"

#include "COLLADABUURI.h"

std::string collada_file_uri(const std::string &path)
{
  std::string escaped;
  for (const char c : path) {
    escaped += c == '%' ? "%25" : c == '#' ? "%23" : c == '?' ? "%3F" : std::string(1, c);
  }
  return COLLADABU::URI::nativePathToUri(escaped);
}
