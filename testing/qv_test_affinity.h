/* Running a piece of a test pinned to fewer processors, as taskset or a container's CPU set
 * would pin the program. */
#pragma once

#include <cstddef>

#include <sched.h>

/* Runs fn with the calling thread pinned to the first count processors it may run on, then
 * gives the affinity back; false (fn not run) when fewer are allowed or the system refuses. */
template <typename Fn> bool QV_run_pinned(size_t count, Fn &&fn)
{
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
    return false;
  }
  cpu_set_t narrow;
  CPU_ZERO(&narrow);
  size_t taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; cpu++) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &narrow);
      taken++;
    }
  }
  if (taken < count || sched_setaffinity(0, sizeof(narrow), &narrow) != 0) {
    return false;
  }
  fn();
  sched_setaffinity(0, sizeof(allowed), &allowed);
  return true;
}
