/*
 * Supplies the clock, the text forms, the box check and the key reduction used elsewhere in the
 * library. None of the functions keeps state here, but checkBoundingBox changes the library's run
 * state on failure. The two key functions share compact, which shortens the caller's array in
 * place and differs for them only in the width of a key.
 */
#include "fluid_utilities.h"

#include "fluid_messages.h"

#include "MEM_Allocator.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

unsigned int currentTimeMs()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ms = int64_t(now.tv_sec) * 1000 + int64_t(now.tv_nsec / 1000000);
  // Wraps after about 49.7 days, so take unsigned differences of two readings instead of comparing
  // them.
  return unsigned(uint64_t(ms) & 0xffffffffu);
}

std::string formatDuration(unsigned int ms)
{
  const unsigned m = ms / 60000;
  const unsigned s = ms / 1000 - 60 * m;
  if (m > 0) {
    return std::to_string(m) + "m" + std::to_string(s) + "s";
  }
  // Hundredths of a second, cut and not rounded: 5050 ms leaves 50, gives 5 and prints as 5.05s.
  const unsigned h = (ms - 1000 * s) / 10;
  if (h > 0) {
    return std::to_string(s) + "." + (h < 10 ? "0" : "") + std::to_string(h) + "s";
  }
  return std::to_string(s) + "s";
}

std::string formatBits(int value)
{
  const unsigned word = unsigned(value);
  std::string text = "(";
  for (int bit = 31; bit >= 0; bit--) {
    text += (word >> bit) & 1u ? '1' : '0';
    if (bit % 8 == 0 && bit != 0) {
      text += ' ';
    }
  }
  return text + ")";
}

int checkBoundingBox(const lbxVec3f &start, const lbxVec3f &end, const std::string &origin)
{
  if (end.x < start.x || end.y < start.y || end.z < start.z) {
    LBX_FATAL("checkBoundingBox",
              "Check by '" << origin << "' for BB " << start << ":" << end << " failed! Aborting...");
    return 1;
  }
  return 0;
}

static int compact(float *keys, int *count, int width)
{
  if (!keys || !count || *count <= 1) {
    return 0;
  }
  const int n = *count;
  // The last float of a key is its time, which takes no part in the comparison.
  const int values = width - 1;
  auto equal = [&](int a, int b) {
    for (int c = 0; c < values; c++) {
      // The negated test makes a NaN differ from everything, so such a key is kept.
      if (!(std::fabs(keys[a * width + c] - keys[b * width + c]) < 1e-6f)) {
        return false;
      }
    }
    return true;
  };
  // Keys are marked first and moved later, so each comparison sees the original neighbours. Values
  // 5, 5, 5, 7 lose only the second key; the third stays because it marks where the change to 7
  // begins.
  std::vector<char, MEM_Allocator<char>> keep(size_t(n), 1);
  bool removed = false;
  for (int i = 1; i < n; i++) {
    if (equal(i, i - 1) && (i == n - 1 || equal(i, i + 1))) {
      keep[size_t(i)] = 0;
      removed = true;
    }
  }
  if (!removed) {
    return 0;
  }
  int kept = 0;
  for (int i = 0; i < n; i++) {
    if (keep[size_t(i)]) {
      if (kept != i) {
        std::memmove(keys + kept * width, keys + i * width, sizeof(float) * size_t(width));
      }
      kept++;
    }
  }
  *count = kept;
  return 1;
}

int compactKeyChannel(float *keys, int *count)
{
  return compact(keys, count, 2);
}

int compactVectorKeyChannel(float *keys, int *count)
{
  return compact(keys, count, 4);
}
