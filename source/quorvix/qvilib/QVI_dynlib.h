/* Loading dynamic libraries for plug-ins. A handle is a small system-heap
 * record around the loader's own handle. */
#pragma once

struct QVIDynLib;

/* Loads the library file; null when the loader cannot (QVI_dynlib_error_text says why). Close
 * with QVI_dynlib_close. */
QVIDynLib *QVI_dynlib_open(const char *file);
/* Address of the exported symbol, null when missing or for a null handle. */
void *QVI_dynlib_symbol(QVIDynLib *lib, const char *name);
/* Text of the loader's last error on this thread, or null when there is none; reading it clears
 * it (a null handle just clears it too). The text lives in a 1024-byte per-thread buffer that
 * the next call overwrites. */
const char *QVI_dynlib_error_text(QVIDynLib *lib);
/* Unloads the library and frees the handle. Null: nothing. */
void QVI_dynlib_close(QVIDynLib *lib);
