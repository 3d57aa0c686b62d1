#include "QVI_error.h"

#include <atomic>

/* Atomic so that a worker thread reporting during start-up never sees a torn pointer. */
static std::atomic<QVI_ErrorCallback> qvi_error_callback{nullptr};

void QVI_set_error_callback(QVI_ErrorCallback callback)
{
  qvi_error_callback.store(callback);
}

void QVI_report_error(const char *message)
{
  const QVI_ErrorCallback callback = qvi_error_callback.load();
  if (callback != nullptr) {
    callback(message);
  }
}
