/* Sequences of key insertions for the tests that key a curve one key at a time and compare it
 * with a twin whose every key's handles are recalculated after each insertion: the kernel's
 * and the keying editors' insertion share them. */
#pragma once

#include <vector>

namespace key_insert_sequences
{

/* What a step does; each test handles the steps its rows use. */
enum Step { ADD, ADD_FAST, REPLACE_ONLY, DELETE_FIRST, MOVE_FIRST_KEY };

struct Op {
  Step step;
  float frame, value;
};

/* The handle type new keys take, the curve's flag and extrapolation, and the steps. */
struct Row {
  const char *name;
  short handles;
  short flag, extend;
  std::vector<Op> ops;
};

/* count steps at frame_of(0), frame_of(1), ..., with values that rise and fall. */
template <typename FrameOf> std::vector<Op> run(int count, FrameOf frame_of, Step step)
{
  std::vector<Op> ops;
  for (int i = 0; i < count; i++) {
    ops.push_back({step, frame_of(i), float((i * 7) % 5) - 2.0f * float(i % 3)});
  }
  return ops;
}

inline float up(int i)
{
  return float(i);
}
inline float down(int i)
{
  return float(40 - i);
}
/* Repeats move keys. */
inline float scattered(int i)
{
  return float((i * 17) % 23);
}

inline std::vector<Op> then(std::vector<Op> a, const std::vector<Op> &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

} // namespace key_insert_sequences
