/* makesdna <schema_headers.txt> <blob.cpp> <checks.cpp> <pointer size> <LITTLE_ENDIAN|BIG_ENDIAN>
 *
 * Reads the header list (one file name per line, relative to the list's folder; blank lines and
 * lines starting with '#' are skipped), parses the headers in that order and writes the two
 * generated sources. Exits non-zero with "file:line: error: ..." messages when a header breaks
 * the schema rules, so the build stops there. Outputs are rewritten only when their contents
 * change, which keeps dependent objects from rebuilding. */
#include "makesdna.h"

#include <cstdio>
#include <fstream>
#include <sstream>

static bool read_file(const std::string &path, std::string &text)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

static bool write_if_changed(const std::string &path, const std::string &text)
{
  std::string old;
  if (read_file(path, old) && old == text) {
    return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "makesdna: error: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

static std::string trim(const std::string &s)
{
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) {
    return "";
  }
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

int main(int argc, char **argv)
{
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: makesdna <schema_headers.txt> <blob.cpp> <checks.cpp> <pointer size> "
                 "<LITTLE_ENDIAN|BIG_ENDIAN>\n");
    return 2;
  }
  const std::string list_path = argv[1];
  const std::string pointer_arg = argv[4];
  const std::string order_arg = argv[5];
  if (pointer_arg != "4" && pointer_arg != "8") {
    std::fprintf(stderr, "makesdna: error: pointer size must be 4 or 8, not '%s'\n", argv[4]);
    return 2;
  }
  if (order_arg != "LITTLE_ENDIAN" && order_arg != "BIG_ENDIAN") {
    std::fprintf(stderr, "makesdna: error: unknown byte order '%s'\n", argv[5]);
    return 2;
  }
  const int pointer_size = pointer_arg == "4" ? 4 : 8;
  const bool big_endian = order_arg == "BIG_ENDIAN";

  std::string list_text;
  if (!read_file(list_path, list_text)) {
    std::fprintf(stderr, "makesdna: error: cannot read %s\n", list_path.c_str());
    return 1;
  }
  const size_t slash = list_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : list_path.substr(0, slash + 1);

  makesdna::Headers headers;
  std::istringstream lines(list_text);
  std::string line;
  while (std::getline(lines, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (headers.listed.count(line) != 0) {
      std::fprintf(stderr, "%s: error: '%s' is listed twice\n", list_path.c_str(), line.c_str());
      return 1;
    }
    headers.files.push_back(line);
    headers.listed.insert(line);
  }

  std::vector<std::string> errors;
  for (const std::string &file : headers.files) {
    std::string text;
    const std::string path = folder + file;
    if (!read_file(path, text)) {
      errors.push_back(list_path + ": error: cannot read listed header " + path);
      continue;
    }
    makesdna::parse_header(path, text, headers, errors);
  }
  makesdna::Catalogue catalogue;
  if (errors.empty()) {
    makesdna::build_catalogue(headers, pointer_size, catalogue, errors);
  }
  if (!errors.empty()) {
    for (const std::string &message : errors) {
      std::fprintf(stderr, "%s\n", message.c_str());
    }
    std::fprintf(stderr, "makesdna: %zu error(s) in the schema headers; no schema written\n",
                 errors.size());
    return 1;
  }

  const std::vector<unsigned char> blob = makesdna::encode_blob(catalogue, big_endian);
  if (!write_if_changed(argv[2], makesdna::blob_source(blob)) ||
      !write_if_changed(argv[3],
                        makesdna::checks_source(headers, catalogue, pointer_size, big_endian))) {
    return 1;
  }
  return 0;
}
