/* Writes the seeds of the script-source fuzz target into a folder: scripts this program writes
 * itself (plain code, definitions and classes, unicode, a syntax error, tabs against spaces,
 * carriage-return line ends, one with a zero byte, one without a final line end). */
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  static const char zero_byte[] = "import qpy\nx = 1\0\nprint(x)\n";
  const struct {
    const char *name;
    std::string text;
  } seeds[] = {
      {"plain.py", "import qpy\nprint(len(qpy.data.objects))\n"},
      {"definitions.py",
       "import math\n\ndef area(r):\n    return math.pi * r ** 2\n\n"
       "class Shape:\n    sides = 0\n    def __init__(self, n):\n        self.sides = n\n"
       "values = [area(r) for r in range(4)]\n"},
      {"unicode.py", "# -*- coding: utf-8 -*-\nname = 'K\xc3\xa4se \xe2\x82\xac'\n"},
      {"latin1.py", "# -*- coding: latin-1 -*-\nname = 'K\xe4se'\n"},
      {"syntax_error.py", "def broken(:\n    pass\n"},
      {"mixed_indent.py", "if True:\n\tx = 1\n        y = 2\n"},
      {"crlf.py", "a = 1\r\nb = a + 1\r\n"},
      {"zero_byte.py", std::string(zero_byte, sizeof(zero_byte) - 1)},
      {"no_final_newline.py", "value = 3 * 7"},
      {"empty.py", ""},
  };
  for (const auto &seed : seeds) {
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(seed.text.data(), 1, seed.text.size(), f) != seed.text.size()) {
      std::perror(path.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
