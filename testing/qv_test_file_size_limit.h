/* Makes every write past a size fail with EFBIG for the scope's life, as a full disk or a quota
 * would, so a test can show what a save that fails midway leaves behind. */
#pragma once

#include <csignal>

#include <sys/resource.h>

struct QV_FileSizeLimit {
  rlimit saved = {};
  void (*saved_handler)(int) = nullptr;
  explicit QV_FileSizeLimit(rlim_t bytes)
  {
    getrlimit(RLIMIT_FSIZE, &saved);
    saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~QV_FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
  }
  QV_FileSizeLimit(const QV_FileSizeLimit &) = delete;
  QV_FileSizeLimit &operator=(const QV_FileSizeLimit &) = delete;
};
