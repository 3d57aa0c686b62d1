/* Ending a threaded BLAS's idle threads at start-up. The controls are looked up at run time, as
 * the solver's are, because which BLAS serves libblas.so.3 is the system's choice. */

#include "NL_sparsenl.h"

#include <cstdlib>
#include <initializer_list>

#include <dlfcn.h>

int nlBlasThreadsSetByEnvironment(void)
{
  for (const char *name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return 1;
    }
  }
  return 0;
}

int nlBlasThreads(void)
{
  auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  return get != nullptr ? get() : 0;
}

int nlBlasIdleThreadsEnd(void)
{
  if (nlBlasThreadsSetByEnvironment()) {
    return 0;
  }
  auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  auto set = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  /* Joins the BLAS's threads; a later call with more than one thread would start them anew. */
  auto shutdown = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "blas_thread_shutdown_"));
  if (get == nullptr || set == nullptr) {
    return 0;
  }
  const int threads = get();
  if (threads <= 1) {
    return 0;
  }
  /* One thread first: with it the BLAS never asks for its threads again. */
  set(1);
  if (shutdown == nullptr) {
    return 0;
  }
  shutdown();
  return threads - 1;
}
