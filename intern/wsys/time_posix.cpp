/*
 * Supplies the monotonic clock, the sleep and the guarded string copies declared in wsys_intern.h.
 */
#include "wsys_intern.h"

#include "MEM_guardedalloc.h"

#include <cerrno>
#include <cstring>
#include <ctime>

WSYS_Time wsys_monotonic_ms()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return WSYS_Time(ts.tv_sec) * 1000 + WSYS_Time(ts.tv_nsec) / 1000000;
}

void wsys_sleep_ms(WSYS_Time ms)
{
  if (ms == 0) {
    return;
  }
  timespec ts;
  ts.tv_sec = time_t(ms / 1000);
  ts.tv_nsec = long(ms % 1000) * 1000000;
  // A signal interrupts nanosleep, which then writes the time left into ts, so the loop resumes
  // with the remainder rather than the full delay.
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

// Copies exactly len bytes without stopping at a terminator, so text must have that many readable.
char *wsys_strndup(const char *text, size_t len, const char *tag)
{
  if (text == nullptr) {
    return nullptr;
  }
  char *copy = static_cast<char *>(MEM_alloc_block(len + 1, tag));
  if (copy == nullptr) {
    return nullptr;
  }
  std::memcpy(copy, text, len);
  copy[len] = '\0';
  return copy;
}

char *wsys_strdup(const char *text, const char *tag)
{
  return text ? wsys_strndup(text, std::strlen(text), tag) : nullptr;
}
