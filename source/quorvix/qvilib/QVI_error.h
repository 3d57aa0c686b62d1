/* The foundation library's error report and its one path to standard error.
 *
 * QVI_report_error passes a message to one process-wide callback, installed once at start-up;
 * file operations and the polygon filler report through it. Without a callback the message goes
 * to standard error. QVI_error_print is how library code writes an error line of its own. Both
 * are thread-safe: a line is written with one call, so lines of two threads never mix. */
#pragma once

#include "QVI_string.h"

typedef void (*QVI_ErrorCallback)(const char *message);

/* Installs the callback; null sends messages to standard error again. */
void QVI_set_error_callback(QVI_ErrorCallback callback);
/* Passes message to the callback, or writes it to standard error as one line. */
void QVI_report_error(const char *message);
/* QVI_report_error of message with ": <path>" (when path is not null) and ": <strerror(errnum)>"
 * (when errnum is not 0) added before its closing newline or full stop, if it has one. */
void QVI_report_error_path(const char *message, const char *path, int errnum);
/* Writes the formatted message to standard error as one line, with the path and the reason of
 * errnum added as QVI_report_error_path adds them. A message too long for the line buffer is
 * cut, never dropped. */
void QVI_error_print(const char *path, int errnum, const char *format, ...) QVI_PRINTF_FORMAT(3, 4);
