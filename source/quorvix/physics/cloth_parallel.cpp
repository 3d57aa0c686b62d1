/* The cloth solver's loops on the process-wide task pool. */
#include "cloth_parallel.h"

#include "QVI_task_pool.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace
{

/* The machine is shared with the rest of the program; a sheet of a few thousand vertices gains
 * little past four. */
constexpr unsigned MAX_THREADS = 4;

std::atomic<bool> serial{false};

struct Call {
  void (*fn)(void *, unsigned, unsigned);
  void *data;
};

void run_range(void *data, int begin, int end)
{
  const Call *call = static_cast<const Call *>(data);
  call->fn(call->data, unsigned(begin), unsigned(end));
}

} // namespace

unsigned int cloth_parallel_threads(void)
{
  return std::min(MAX_THREADS, unsigned(QVI_task_pool_width()));
}

void cloth_parallel_serial(int on)
{
  serial.store(on != 0);
}

bool cloth_parallel_single(void)
{
  return cloth_parallel_threads() == 1 || serial.load();
}

void cloth_parallel_for(unsigned int n, unsigned int grain,
                        void (*fn)(void *data, unsigned int begin, unsigned int end), void *data)
{
  grain = std::max(grain, 1u);
  if (n <= grain || cloth_parallel_single() || n > unsigned(INT_MAX)) {
    for (unsigned begin = 0; begin < n; begin += grain) {
      fn(data, begin, std::min(n, begin + grain));
    }
    return;
  }
  Call call = {fn, data};
  QVI_task_parallel_range(int(n), int(std::min(grain, unsigned(INT_MAX))),
                          int(cloth_parallel_threads()), run_range, &call);
}
