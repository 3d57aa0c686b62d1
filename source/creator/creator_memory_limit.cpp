/* Start-up under an address-space limit (ulimit -v).
 *
 * Debian's OpenBLAS starts a thread per core while the program loads, before main, and each
 * reserves buffers of its own (128 MiB and more); when the limit leaves no room for them they
 * retry for ever, and ending them at start-up (nlBlasIdleThreadsEnd) then waits for ever too.
 * The thread count is read only while the library loads, so under a limit the program starts
 * itself once more with the count the solver needs (one), unless the environment sets it. */

#include "creator_intern.h"

#include "NL_sparsenl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/resource.h>
#include <unistd.h>

/* The limit in force on the address space or the data segment, 0 when there is none. */
static unsigned long long creator_memory_limit(void)
{
  unsigned long long limit = 0;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit value;
    if (getrlimit(resource, &value) == 0 && value.rlim_cur != RLIM_INFINITY &&
        (limit == 0 || value.rlim_cur < limit)) {
      limit = value.rlim_cur;
    }
  }
  return limit;
}

void creator_memory_limit_blas_threads(const char **argv)
{
  const unsigned long long limit = creator_memory_limit();
  if (limit == 0 || nlBlasThreadsSetByEnvironment() || nlBlasThreads() <= 1) {
    return;
  }
  if (setenv("OPENBLAS_NUM_THREADS", "1", 1) == 0) {
    execv("/proc/self/exe", const_cast<char *const *>(argv));
  }
  std::fprintf(stderr,
               "quorvix: under the memory limit of %llu KiB the BLAS's %d threads may not find "
               "room, and the program could not start again with one (%s); set "
               "OPENBLAS_NUM_THREADS=1 or raise the limit\n",
               limit / 1024, nlBlasThreads(), std::strerror(errno));
  std::exit(1);
}
