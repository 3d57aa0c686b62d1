/* Reading files and building a schema from headers, for the generator's tools and tests. */
#include "makesrna.h"

#include "makesdna.h"

#include "SDNA.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace makesrna
{

bool read_file(const std::string &path, std::string &text)
{
  // Binary mode keeps line ends exactly as stored, and text is assigned only after a successful
  // open, so a failed open leaves the caller's string untouched.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "qv_makerna: %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

/* A schema parsed from the given headers through the schema generator's own parser. */
SDNA *schema_from_headers(const std::vector<std::string> &paths)
{
  makesdna::Headers headers;
  std::vector<std::string> errors;
  // Every header is listed before the first one is parsed, because parse_header receives the whole
  // set. The listed name is the part after the last slash: "a/b/x.h" gives "x.h", and for a path
  // without a slash npos + 1 wraps to 0, which keeps the whole path.
  for (const std::string &path : paths) {
    headers.files.push_back(path);
    headers.listed.insert(path.substr(path.find_last_of('/') + 1));
  }
  bool parsed = true;
  for (const std::string &path : paths) {
    std::string text;
    if (!read_file(path, text)) {
      return nullptr;
    }
    // The call stands left of && so that parsing goes on after a failure and errors gathers the
    // messages of all headers.
    parsed = makesdna::parse_header(path, text, headers, errors) && parsed;
  }
  makesdna::Catalogue catalogue;
  if (!parsed || !makesdna::build_catalogue(headers, sizeof(void *), catalogue, errors)) {
    for (const std::string &error : errors) {
      fprintf(stderr, "%s\n", error.c_str());
    }
    return nullptr;
  }
  std::vector<unsigned char> blob = makesdna::encode_blob(catalogue, false);
  char error[256];
  SDNA *sdna = SDNA_from_blob(blob.data(), static_cast<int>(blob.size()), false, error,
                              sizeof(error));
  if (!sdna) {
    fprintf(stderr, "qv_makerna: %s: %s\n", paths.back().c_str(), error);
  }
  return sdna;
}

} // namespace makesrna
