/* The background interrupt handler. It runs inside a signal: only an atomic counter, write(2)
 * and _exit(2) are used, never stdio or exit. */

#include "creator_intern.h"

#include "QKE_global.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

static std::atomic<int> startup_interrupt_count{0};

static void startup_write_stdout(const char *text, size_t length)
{
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    if (written <= 0) {
      return;
    }
    text += written;
    length -= size_t(written);
  }
}

template <size_t N> static void startup_write_stdout(const char (&text)[N])
{
  startup_write_stdout(text, N - 1);
}

void startup_interrupt_handler(int /*signal_number*/)
{
  QKE_globals_break_flag_set(1);
  if (startup_interrupt_count.fetch_add(1) == 0) {
    startup_write_stdout("\nSent an internal break event. Press ^C again to kill Quorvix\n");
    return;
  }
  startup_write_stdout("\nQuorvix killed\n");
  _exit(2);
}

void startup_interrupt_handler_install(void)
{
  struct sigaction action = {};
  action.sa_handler = startup_interrupt_handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}
