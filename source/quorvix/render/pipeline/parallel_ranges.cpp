/* Ranges of set-up work on the task pool. Starting a thread list for each call cost more than the
 * work: binning the bunny's faces took 2.7 ms on 15 threads against 2.2 ms on one, the driving
 * thread starting the other fourteen one after the other. */

#include "parallel_ranges.h"

#include "QVI_task_pool.h"
#include "RE_render_types.h"

#include <algorithm>

namespace
{

struct Call {
  const std::function<void(size_t, size_t)> *fn;
  size_t count, ranges;
};

void run_ranges(void *data, int begin, int end)
{
  const Call *call = static_cast<const Call *>(data);
  for (int i = begin; i < end; i++) {
    (*call->fn)(call->count * size_t(i) / call->ranges, call->count * size_t(i + 1) / call->ranges);
  }
}

} // namespace

void render_parallel_ranges(int threads, size_t count, size_t min_range,
                            const std::function<void(size_t begin, size_t end)> &fn)
{
  if (count == 0) {
    return;
  }
  const size_t most = std::max<size_t>(count / std::max<size_t>(min_range, 1), 1);
  const size_t ranges = std::min<size_t>(size_t(std::clamp(threads, 1, RE_MAX_THREADS)), most);
  Call call = {&fn, count, ranges};
  QVI_task_parallel_range(int(ranges), 1, int(ranges), run_ranges, &call);
}

void render_parallel_ranges_stop()
{
  QVI_task_pool_stop();
}
