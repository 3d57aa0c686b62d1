/* Writes the seeds of the text editor's fuzz target into a folder: small texts of every line
 * ending, UTF-8 both well-formed and broken, Latin-1, a byte-order mark, control bytes, a zero
 * byte and a script with indentation and comments. */
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char *name;
    std::string bytes;
  } seeds[] = {
      {"empty.txt", ""},
      {"lf.txt", "one\ntwo\n\nfour\n"},
      {"crlf.txt", "one\r\ntwo\r\n"},
      {"lone_cr.txt", "one\rtwo\r"},
      {"no_final_newline.txt", "a\nb"},
      {"utf8.txt", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n\xCE\xB1\xCE\xB2\n"},
      {"utf8_broken.txt", "\x80\xBF" "a\xC3\n\xE2\x82\n\xF0\x9F\x98\n\xF8\xFF\xFE\n\xC3\xA9\xA9"},
      {"latin1.txt", "caf\xE9 na\xEFve\n\xA9 \xB5\n"},
      {"bom.txt", "\xEF\xBB\xBFprint('x')\n"},
      {"control.txt", "a\x01\x02\tb\x1B[0m\x7F\n\f\v\n"},
      {"zero_byte.txt", std::string("a\0b\n", 4)},
      {"script.py", "import os\n\ndef f(x):\n\t# tab\n    return x  # spaces\n\nclass A:\n"
                    "    \"\"\"doc\n    string\"\"\"\n    pass\n"},
      {"long_line.txt", std::string(3000, 'w') + "\n" + std::string(2000, ' ') + "x\n"},
  };
  int written = 0;
  for (const auto &seed : seeds) {
    std::ofstream out(folder + "/" + seed.name, std::ios::binary);
    out << seed.bytes;
    written += out.good() ? 1 : 0;
  }
  std::printf("%d seeds\n", written);
  return written == int(sizeof(seeds) / sizeof(seeds[0])) ? 0 : 1;
}
