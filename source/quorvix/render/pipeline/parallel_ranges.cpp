/* Ranges of set-up work on a thread list of their own. */

#include "parallel_ranges.h"

#include "RE_render_types.h"

#include "QVI_threads.h"

#include <algorithm>
#include <vector>

namespace
{

struct RangeJob {
  const std::function<void(size_t, size_t)> *fn;
  size_t begin, end;
};

void *range_job_run(void *data)
{
  const RangeJob *job = static_cast<const RangeJob *>(data);
  (*job->fn)(job->begin, job->end);
  return nullptr;
}

}  // namespace

void render_parallel_ranges(int threads, size_t count, size_t min_range,
                            const std::function<void(size_t begin, size_t end)> &fn)
{
  if (count == 0) {
    return;
  }
  const size_t most = std::max<size_t>(count / std::max<size_t>(min_range, 1), 1);
  const size_t ranges = std::min<size_t>(size_t(std::clamp(threads, 1, RE_MAX_THREADS)), most);
  if (ranges <= 1) {
    fn(0, count);
    return;
  }
  std::vector<RangeJob> jobs(ranges);
  for (size_t i = 0; i < ranges; i++) {
    jobs[i] = {&fn, count * i / ranges, count * (i + 1) / ranges};
  }
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, range_job_run, int(ranges - 1));
  std::vector<size_t> here;
  for (size_t i = 1; i < ranges; i++) {
    if (!QVI_threads_insert(&list, &jobs[i])) {
      here.push_back(i);
    }
  }
  fn(jobs[0].begin, jobs[0].end);
  for (size_t i : here) {
    fn(jobs[i].begin, jobs[i].end);
  }
  QVI_threads_end(&list);
}
