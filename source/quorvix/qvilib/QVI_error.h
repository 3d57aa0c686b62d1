/* The foundation library's error report: one process-wide callback, installed
 * once at start-up, that file operations and the polygon filler pass their
 * messages to. Without one the messages go nowhere. Reporting is thread-safe. */
#pragma once

typedef void (*QVI_ErrorCallback)(const char *message);

/* Installs the callback; null disables reporting. */
void QVI_set_error_callback(QVI_ErrorCallback callback);
/* Passes message to the callback, if one is installed. */
void QVI_report_error(const char *message);
