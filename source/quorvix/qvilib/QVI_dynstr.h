/* DynStr: a builder that collects pieces of text and joins them into one
 * guarded string at the end. The pieces live on the system heap, not in the
 * guarded allocator, so texts built from thousands of pieces (generated
 * shader code, reports, script output) cost no block headers and one join.
 * A builder belongs to one thread at a time. */
#pragma once

#include "QVI_string.h"

#include <cstdarg>
#include <cstddef>

struct DynStr;

/* Longest text one formatted append takes, in characters. */
#define QVI_DYNSTR_FORMAT_MAX 65536

/* New empty builder (guarded "DynStr"); null on no memory. Free with QVI_dynstr_destroy. */
DynStr *QVI_dynstr_create(void);
/* Appends a copy of text as a new piece; false (nothing appended) for a null builder or text or
 * no memory. */
bool QVI_dynstr_append(DynStr *ds, const char *text);
/* Appends a copy of at most n bytes of text, stopping at its first zero byte; false as above. */
bool QVI_dynstr_append_n(DynStr *ds, const char *text, size_t n);
/* Appends printf-formatted text as one piece. A text over QVI_DYNSTR_FORMAT_MAX characters or a
 * format error prints "QVI_dynstr_append text too long or format error." to standard error,
 * appends nothing and gives false. */
bool QVI_dynstr_appendf(DynStr *ds, const char *format, ...) QVI_PRINTF_FORMAT(2, 3);
bool QVI_dynstr_vappendf(DynStr *ds, const char *format, va_list args) QVI_PRINTF_FORMAT(2, 0);
/* The shader generator's bounded append: a text of 2048 characters or more prints
 * "QVI_dynstr_printf: limit exceeded\n" to standard error and appends nothing (false). */
bool QVI_dynstr_printf(DynStr *ds, const char *format, ...) QVI_PRINTF_FORMAT(2, 3);
/* All pieces in order with a terminator in a new guarded block "dynstr_cstring"; the builder is
 * unchanged. Null for a null builder or no memory. Caller frees. */
char *QVI_dynstr_make_cstring(const DynStr *ds);
/* Frees every piece and the builder. Null: nothing. */
void QVI_dynstr_destroy(DynStr *ds);
