/* Start-up under an address-space limit (ulimit -v).
 *
 * Debian's OpenBLAS starts a thread per core while the program loads, before main, and each
 * reserves buffers of its own (128 MiB and more); when the limit leaves no room for them they
 * retry for ever, and ending them at start-up (nlBlasIdleThreadsEnd) then waits for ever too.
 * Nor can a thread that finds no room be ignored: the library then ends the process, before
 * main. The thread count is read only while the library loads, so under a limit the program
 * starts itself once more with the count the solver needs (one) before any library starts,
 * unless the environment sets it. */

#include "creator_intern.h"

#include "NL_sparsenl.h"

#include <alloca.h>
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

/* True when an environment entry sets the BLAS's thread count (to anything but nothing). */
static bool creator_env_sets_blas_threads(char **envp)
{
  for (char **entry = envp; entry && *entry; entry++) {
    for (const char *name : {"OPENBLAS_NUM_THREADS=", "GOTO_NUM_THREADS=", "OMP_NUM_THREADS="}) {
      const size_t length = std::strlen(name);
      if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] != '\0') {
        return true;
      }
    }
  }
  return false;
}

/* The program's pre-initialisation runs before every shared library's constructors, the C
 * library's own among them: the environment is the one given to the program, and a variable set
 * here would be lost when the C library starts, so under a limit the program starts itself again
 * at once with the count added. A failure falls through to the check in main. */
static void creator_memory_limit_preinit(int, char **argv, char **envp)
{
  if (creator_memory_limit() == 0 || sysconf(_SC_NPROCESSORS_ONLN) <= 1 ||
      creator_env_sets_blas_threads(envp)) {
    return;
  }
  size_t count = 0;
  while (envp && envp[count]) {
    count++;
  }
  static char one_thread[] = "OPENBLAS_NUM_THREADS=1";
  char **env = static_cast<char **>(alloca((count + 2) * sizeof(char *)));
  for (size_t i = 0; i < count; i++) {
    env[i] = envp[i];
  }
  env[count] = one_thread;
  env[count + 1] = nullptr;
  execve("/proc/self/exe", argv, env);
}
[[gnu::section(".preinit_array"), gnu::used]] static void (*const creator_memory_limit_preinit_entry)(
    int, char **, char **) = creator_memory_limit_preinit;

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
