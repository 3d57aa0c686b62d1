/* Waiting in tests for what they need (a counter, a file, a window, a program's answer) rather
 * than for a fixed time: fast when the machine is idle, and still right when it is loaded. */
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

/* Polls condition until it holds (true) or timeout has passed (false, after one last look). */
template <typename Condition>
bool QV_wait_until(Condition &&condition, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds poll = std::chrono::milliseconds(5))
{
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) {
      return condition();
    }
    std::this_thread::sleep_for(poll);
  }
}

/* Runs step (true when it had something to do) until it has had nothing to do for quiet rounds
 * in a row (true) or timeout has passed (false): whatever earlier input set off has happened. */
template <typename Step>
bool QV_wait_until_quiet(Step &&step, std::chrono::milliseconds timeout, int quiet = 10,
                         std::chrono::milliseconds poll = std::chrono::milliseconds(10))
{
  int idle = 0;
  return QV_wait_until([&] { return (idle = step() ? 0 : idle + 1) >= quiet; }, timeout, poll);
}

/* Runs open_fn, which opens the pipe at path that nobody writes to; false when it still waited
 * for a writer after five seconds (the test then plays that writer, once, so that it ends). */
template <typename Fn> bool QV_returns_without_pipe_writer(const std::string &path, Fn &&open_fn)
{
  std::atomic<bool> done{false};
  std::thread opener([&] {
    open_fn();
    done = true;
  });
  const bool returned = QV_wait_until([&] { return done.load(); }, std::chrono::seconds(5));
  if (!returned) {
    ::close(::open(path.c_str(), O_WRONLY));
  }
  opener.join();
  return returned;
}
