/* Writes the seeds of the expression fuzz target into a folder: expressions as controllers,
 * property sensors and actuators hold them (every operator in both spellings, IF with and without
 * its else, identifiers of the owner's properties and a nested one, numbers with exponents and
 * past the 64-bit range, strings with quotes and separators inside), an interval as a property
 * sensor builds it, parentheses 300 deep and faults of the scanner. */
#include <cstdio>
#include <string>

static std::string nested(const char *open, const char *inner, const char *close, int depth)
{
  std::string out;
  for (int i = 0; i < depth; i++) {
    out += open;
  }
  out += inner;
  for (int i = 0; i < depth; i++) {
    out += close;
  }
  return out;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const struct {
    const char *name;
    std::string text;
  } seeds[] = {
      {"arithmetic", "1 + 2 * 3 - 7 / 2 % 4"},
      {"unary", "-health + +speed - - 1"},
      {"logic", "health > 10 AND NOT dead OR speed <= 2.5"},
      {"logic_symbols", "health >= 12 && !dead || name != \"Hero\""},
      {"equality", "health = 12 == TRUE"},
      {"comparisons", "1 < 2 AND 2 > 1 AND 3 <= 3 AND 4 >= 4 AND name < \"Z\""},
      {"if_else", "IF(health > 10, \"strong\", \"weak\")"},
      {"if_without_else", "IF(dead, 1)"},
      {"if_nested", "IF(a.b > 2, IF(speed > 1.0, speed * 2, 0), -1)"},
      {"nested_property", "a.b * 4 + a.x"},
      {"exponents", "2.5e2 + 1E+3 - 4e-2 + .5 + 3."},
      {"large_numbers", "12345678901234567890 + -99999999999999999999 * 1e39"},
      {"int_limits", "(-9223372036854775807 - 1) / -1 + (-9223372036854775807 - 1) % -1"},
      {"strings", "\"a,b (c) \" + name + \"\" + \"IF(1,2)\""},
      {"open_string", "name = \"Hero"},
      {"division_by_zero", "5 % 0 + 0 / 0 + 1.0 / 0"},
      {"mixed_kinds", "name + 1 + TRUE + 2.5 - dead"},
      {"interval", "(0 <= health) && ( health <= 100)"},
      {"keywords", "SUM(1) + WHOMADE + true and False"},
      {"parentheses_300", nested("(", "1 + health", ")", 300)},
      {"parentheses_255", nested("(", "speed", ")", 255)},
      {"if_deep", nested("IF(TRUE, ", "1", ")", 40)},
      {"scanner_faults", "1 $ 2 + 1e + \t@ \n"},
      {"missing_operand", "1 + * 2 ,"},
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
