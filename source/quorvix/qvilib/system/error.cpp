#include "QVI_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

/* Atomic so that a worker thread reporting during start-up never sees a torn pointer. */
static std::atomic<QVI_ErrorCallback> qvi_error_callback{nullptr};

/* Room for a message, a path of QVI_PATH_MAX and a system reason. */
constexpr int QVI_ERROR_LINE_MAX = 2048;

/* Appends ": path" and ": reason" to the message in line (used bytes), keeping a closing newline
 * or full stop at the end so the message's own text reads unchanged. */
static void qvi_error_compose(char *line, size_t used, const char *path, int errnum)
{
  if (used >= QVI_ERROR_LINE_MAX) {
    used = QVI_ERROR_LINE_MAX - 1;
  }
  char ending[3] = {'\0', '\0', '\0'};
  size_t ending_len = 0;
  if (used > 0 && line[used - 1] == '\n') {
    used--;
    ending[ending_len++] = '\n';
  }
  if ((path || errnum) && used > 0 && line[used - 1] == '.') {
    used--;
    /* The full stop goes before the newline. */
    std::memmove(ending + 1, ending, ending_len);
    ending[0] = '.';
    ending_len++;
  }
  line[used] = '\0';
  char reason[256] = "";
  if (errnum != 0) {
    /* The GNU strerror_r returns its text, which need not be in the buffer. */
    const char *text = strerror_r(errnum, reason, sizeof(reason));
    if (text != reason) {
      std::snprintf(reason, sizeof(reason), "%s", text);
    }
  }
  std::snprintf(line + used, QVI_ERROR_LINE_MAX - used, "%s%s%s%s%s", path ? ": " : "",
                path ? path : "", errnum ? ": " : "", reason, ending);
}

/* One write(2) per line, so that lines of threads writing at once do not interleave. */
static void qvi_error_write_line(char *line)
{
  size_t len = std::strlen(line);
  if (len == 0 || line[len - 1] != '\n') {
    if (len + 1 >= QVI_ERROR_LINE_MAX) {
      len = QVI_ERROR_LINE_MAX - 2;
    }
    line[len++] = '\n';
    line[len] = '\0';
  }
  std::fflush(stderr);
  size_t done = 0;
  while (done < len) {
    const ssize_t written = write(STDERR_FILENO, line + done, len - done);
    if (written <= 0) {
      return; /* Nowhere left to tell. */
    }
    done += size_t(written);
  }
}

void QVI_set_error_callback(QVI_ErrorCallback callback)
{
  qvi_error_callback.store(callback);
}

void QVI_report_error(const char *message)
{
  const QVI_ErrorCallback callback = qvi_error_callback.load();
  if (callback != nullptr) {
    callback(message);
    return;
  }
  char line[QVI_ERROR_LINE_MAX];
  std::snprintf(line, sizeof(line), "%s", message ? message : "");
  qvi_error_write_line(line);
}

void QVI_report_error_path(const char *message, const char *path, int errnum)
{
  char line[QVI_ERROR_LINE_MAX];
  const int used = std::snprintf(line, sizeof(line), "%s", message ? message : "");
  qvi_error_compose(line, used < 0 ? 0 : size_t(used), path, errnum);
  QVI_report_error(line);
}

void QVI_error_print(const char *path, int errnum, const char *format, ...)
{
  char line[QVI_ERROR_LINE_MAX];
  va_list args;
  va_start(args, format);
  const int used = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  qvi_error_compose(line, used < 0 ? 0 : size_t(used), path, errnum);
  qvi_error_write_line(line);
}
