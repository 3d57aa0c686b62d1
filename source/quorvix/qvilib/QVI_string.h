/* Operations on 8-bit zero-terminated strings: bounded copy and formatting
 * that always terminate, duplication into guarded memory, case-insensitive and
 * natural comparison and search, replacement, quoted-name extraction and time
 * text. Case folding is that of tolower in the default locale. Everything here
 * is thread-safe as long as no two threads write the same buffer; null texts
 * are accepted only where a line says so. */
#pragma once

#include <cstdarg>
#include <cstddef>

/* Shell-pattern matching of file names is the system's fnmatch(pattern, text, flags): 0 for a
 * match, FNM_NOMATCH (1) otherwise. Its flag values are the ones stored callers pass: 1 path
 * name, 2 no escape, 4 period, 8 leading directory, 16 case fold. */
#include <fnmatch.h>

#define QVI_PRINTF_FORMAT(format_index, first_arg)                                                 \
  __attribute__((format(printf, format_index, first_arg)))

/* Copies at most capacity - 1 bytes of src and always terminates; capacity 0 writes nothing.
 * Returns dst. The buffers must not overlap. */
char *QVI_str_copy_bounded(char *dst, const char *src, size_t capacity);
/* printf into buffer, always terminated (cut at capacity - 1); capacity 0 writes nothing.
 * Returns the formatter's result: the untruncated length, or -1 on a format error. */
int QVI_str_format_bounded(char *buffer, size_t capacity, const char *format, ...)
    QVI_PRINTF_FORMAT(3, 4);
/* Copy of text in a new guarded block "strdup"; null for null text or no memory. Caller frees. */
char *QVI_str_dup(const char *text);
/* The first length bytes of text (which must have that many) and a terminator in a new guarded
 * block "strdup"; null on no memory. Caller frees. */
char *QVI_str_dup_n(const char *text, size_t length);
/* first followed by second in a new guarded block "strdupcat"; null on no memory. Caller frees. */
char *QVI_str_dup_cat(const char *first, const char *second);
/* The formatted text in a new guarded block "dynstr_cstring" built through a DynStr; a text
 * longer than the DynStr limit (65536 characters) gives an empty string. Null on no memory. */
char *QVI_str_format_alloc(const char *format, ...) QVI_PRINTF_FORMAT(1, 2);
/* Position of the first zero byte within maximum bytes, or maximum. */
size_t QVI_str_length_bounded(const char *text, size_t maximum);
/* The longest prefix of the first length bytes of UTF-8 text that does not end inside a
 * character: where a text cut to a byte limit must end. */
size_t QVI_str_utf8_cut_length(const char *text, size_t length);
/* Terminates text at QVI_str_utf8_cut_length(text, length). */
void QVI_str_utf8_cut(char *text, size_t length);

/* -1, 0 or 1 comparing tolower'd unsigned bytes. */
int QVI_str_compare_nocase(const char *a, const char *b);
/* The same over at most n bytes, stopping after a's terminator. */
int QVI_str_compare_nocase_n(const char *a, const char *b, size_t n);
/* 1 when QVI_str_compare_nocase gives 0, else 0. */
int QVI_str_equal_nocase(const char *a, const char *b);
/* Case-insensitive comparison in which digit runs compare by value (file9 before file10, a01
 * equal to a1); runs of any length compare exactly. -1, 0 or 1. */
int QVI_str_compare_natural(const char *a, const char *b);
/* First position of needle in haystack ignoring case; haystack for an empty needle; null when
 * absent. */
const char *QVI_str_find_nocase(const char *haystack, const char *needle);
char *QVI_str_find_nocase(char *haystack, const char *needle);
/* 1 when both are non-empty, suffix is shorter than text and text ends with it ignoring case. */
int QVI_str_has_suffix_nocase(const char *text, const char *suffix);

/* Every occurrence of old_text replaced by new_text, left to right, non-overlapping, in a new
 * guarded string; text is only read. Null for a null or empty text (or no memory); a plain copy
 * ("strdup") when old_text or new_text is null, old_text is empty or does not occur. */
char *QVI_str_replace_all(const char *text, const char *old_text, const char *new_text);
/* Replaces every from by to in text. Null text: nothing. */
void QVI_str_replace_char(char *text, char from, char to);
/* The text from one character after the first occurrence of prefix (the opening quote) up to the
 * next '"', in a new guarded block "strdup": for bones[ in pose.bones["Arm"].location, Arm.
 * Null when the prefix, the opening character or the closing quote is missing. Caller frees. */
char *QVI_str_quoted_after(const char *text, const char *prefix);
/* Writes seconds as "hh:mm:ss.cc", or "mm:ss.cc" below an hour, cut to 11 characters, into
 * buffer (at least 12 bytes). Non-finite or absurdly large values are clamped first. */
void QVI_str_time_from_seconds(double seconds, char *buffer);
/* Sets an environment variable of the process (replacing it); false when the system refuses
 * (empty name, a '=' in the name, no memory). Not thread-safe against getenv in other threads. */
bool QVI_setenv(const char *name, const char *value);
