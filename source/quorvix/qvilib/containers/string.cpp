/*
 * Handles zero-terminated byte strings: bounded copying and formatting, heap copies, UTF-8-aware
 * cutting, case-blind and natural comparison, search, replacement and time text. Bounded copies
 * measure through QVI_str_length_bounded, and the case-blind functions compare through qvi_fold,
 * byte by byte. Functions that build new text hand the caller a block to own; where pieces are
 * gathered in a DynStr, it is destroyed before returning.
 */
#include "QVI_string.h"

#include "MEM_guardedalloc.h"
#include "QVI_dynstr.h"
#include "QVI_string_utf8.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Callers pass the flag numbers, so the system's values must be these. */
static_assert(FNM_PATHNAME == 1 && FNM_NOESCAPE == 2 && FNM_PERIOD == 4, "fnmatch flag values");
static_assert(FNM_LEADING_DIR == 8 && FNM_CASEFOLD == 16, "fnmatch flag values");
static_assert(FNM_NOMATCH == 1, "fnmatch result value");

static int qvi_fold(char c)
{
  // tolower is undefined for negative values other than EOF, so bytes from 0x80 up must be made
  // unsigned first.
  return std::tolower(static_cast<unsigned char>(c));
}

static bool qvi_is_digit(char c)
{
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

char *QVI_str_copy_bounded(char *dst, const char *src, size_t capacity)
{
  if (capacity == 0) {
    return dst;
  }
  // One byte is held back for the terminator: capacity 4 turns "abcdef" into "abc". The cut counts
  // bytes, so it may split a UTF-8 character, and memcpy requires that dst and src do not overlap.
  const size_t len = QVI_str_length_bounded(src, capacity - 1);
  std::memcpy(dst, src, len);
  dst[len] = '\0';
  return dst;
}

int QVI_str_format_bounded(char *buffer, size_t capacity, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  const int result = std::vsnprintf(buffer, capacity, format, args);
  va_end(args);
  if (capacity != 0) {
    buffer[capacity - 1] = '\0';
    if (result < 0) {
      /* What a failed formatter left behind is unspecified. */
      buffer[0] = '\0';
    }
  }
  // This is vsnprintf's count for the whole text, so a result of capacity or more means the text
  // was cut.
  return result;
}

// Copies exactly length bytes, so text needs no terminator but must have that many readable bytes.
char *QVI_str_dup_n(const char *text, size_t length)
{
  char *copy = static_cast<char *>(MEM_alloc_block(length + 1, "strdup"));
  if (copy == nullptr) {
    return nullptr;
  }
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *QVI_str_dup(const char *text)
{
  if (text == nullptr) {
    return nullptr;
  }
  return QVI_str_dup_n(text, std::strlen(text));
}

char *QVI_str_dup_cat(const char *first, const char *second)
{
  const size_t len1 = std::strlen(first);
  const size_t len2 = std::strlen(second);
  char *joined = static_cast<char *>(MEM_alloc_block(len1 + len2 + 1, "strdupcat"));
  if (joined == nullptr) {
    return nullptr;
  }
  std::memcpy(joined, first, len1);
  std::memcpy(joined + len1, second, len2 + 1);
  return joined;
}

char *QVI_str_format_alloc(const char *format, ...)
{
  DynStr *ds = QVI_dynstr_create();
  if (ds == nullptr) {
    return nullptr;
  }
  va_list args;
  va_start(args, format);
  QVI_dynstr_vappendf(ds, format, args);
  va_end(args);
  char *text = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return text;
}

size_t QVI_str_length_bounded(const char *text, size_t maximum)
{
  const void *end = std::memchr(text, '\0', maximum);
  return end ? size_t(static_cast<const char *>(end) - text) : maximum;
}

// Shortens length so that it does not end inside a character. For 'a' followed by E2 82 AC and
// length 3, lead stops at 2; the byte E2 needs 3 bytes, 1 + 3 exceeds 3, and the result is 1. With
// length 4 the character is complete and 4 is returned.
size_t QVI_str_utf8_cut_length(const char *text, size_t length)
{
  /* Back over at most three continuation bytes to the lead byte of the last character. */
  size_t lead = length;
  auto continuation = [&](size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  while (lead > 0 && length - lead < 3 && continuation(lead - 1)) {
    lead--;
  }
  if (lead == 0) {
    return length;
  }
  const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
  const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return (lead - 1) + need > length ? lead - 1 : length;
}

void QVI_str_utf8_cut(char *text, size_t length)
{
  // When nothing is cut the terminator lands on text[length], so the buffer needs length + 1
  // bytes.
  text[QVI_str_utf8_cut_length(text, length)] = '\0';
}

char *QVI_str_copy_bounded_utf8(char *dst, const char *src, size_t capacity)
{
  if (capacity == 0) {
    return dst;
  }
  const size_t len = QVI_str_length_bounded(src, capacity - 1);
  /* A text that fits is copied as it is, only a cut one loses a partial character. */
  const size_t keep = src[len] == '\0' ? len : QVI_str_utf8_cut_length(src, len);
  // Unlike QVI_str_copy_bounded, this copy allows src and dst to overlap.
  std::memmove(dst, src, keep);
  dst[keep] = '\0';
  return dst;
}

int QVI_str_compare_nocase(const char *a, const char *b)
{
  for (size_t i = 0;; i++) {
    const int ca = qvi_fold(a[i]);
    const int cb = qvi_fold(b[i]);
    if (ca < cb) {
      return -1;
    }
    if (ca > cb) {
      return 1;
    }
    // Both characters are 0 here. If only one string had ended, its 0 would have been the smaller
    // value, so a prefix sorts first.
    if (ca == 0) {
      return 0;
    }
  }
}

int QVI_str_compare_nocase_n(const char *a, const char *b, size_t n)
{
  for (size_t i = 0; i < n; i++) {
    const int ca = qvi_fold(a[i]);
    const int cb = qvi_fold(b[i]);
    if (ca < cb) {
      return -1;
    }
    if (ca > cb) {
      return 1;
    }
    if (ca == 0) {
      break;
    }
  }
  return 0;
}

int QVI_str_equal_nocase(const char *a, const char *b)
{
  return QVI_str_compare_nocase(a, b) == 0;
}

/* Compares the digit runs at a and b by value without converting them, so runs longer than any
 * integer type still order correctly: skip leading zeros, then the longer run is larger, then
 * the first differing digit decides. */
static int qvi_compare_digit_runs(const char *a, const char *b)
{
  // The last zero stays, so "000" still compares as the one-digit number 0.
  while (*a == '0' && qvi_is_digit(a[1])) {
    a++;
  }
  while (*b == '0' && qvi_is_digit(b[1])) {
    b++;
  }
  size_t len_a = 0, len_b = 0;
  while (qvi_is_digit(a[len_a])) {
    len_a++;
  }
  while (qvi_is_digit(b[len_b])) {
    len_b++;
  }
  if (len_a != len_b) {
    return len_a < len_b ? -1 : 1;
  }
  const int order = std::memcmp(a, b, len_a);
  return (order > 0) - (order < 0);
}

/* Natural order:
 * 1. fold both current characters;
 * 2. where both start digit runs, the smaller number comes first; equal numbers skip both runs;
 * 3. otherwise the characters decide as unsigned bytes; equal terminators mean equal strings. */
int QVI_str_compare_natural(const char *a, const char *b)
{
  size_t i = 0, j = 0;
  while (true) {
    int ca = qvi_fold(a[i]);
    int cb = qvi_fold(b[j]);
    // "img9" comes before "img10" because run length 1 is below 2. "a01" and "a1" give 0, so a
    // zero result does not prove the strings identical.
    if (qvi_is_digit(a[i]) && qvi_is_digit(b[j])) {
      const int order = qvi_compare_digit_runs(a + i, b + j);
      if (order != 0) {
        return order;
      }
      while (qvi_is_digit(a[i])) {
        i++;
      }
      while (qvi_is_digit(b[j])) {
        j++;
      }
      // Both indices have moved, so the characters must be read again; a terminator found here has
      // to end the loop below.
      ca = qvi_fold(a[i]);
      cb = qvi_fold(b[j]);
    }
    if (ca < cb) {
      return -1;
    }
    if (ca > cb) {
      return 1;
    }
    if (ca == 0) {
      return 0;
    }
    i++;
    j++;
  }
}

const char *QVI_str_find_nocase(const char *haystack, const char *needle)
{
  const size_t needle_len = std::strlen(needle);
  for (const char *start = haystack;; start++) {
    // Tested before the end check so that an empty needle matches even an empty haystack.
    if (QVI_str_compare_nocase_n(start, needle, needle_len) == 0) {
      return start;
    }
    if (*start == '\0') {
      return nullptr;
    }
  }
}

char *QVI_str_find_nocase(char *haystack, const char *needle)
{
  return const_cast<char *>(QVI_str_find_nocase(static_cast<const char *>(haystack), needle));
}

int QVI_str_has_suffix_nocase(const char *text, const char *suffix)
{
  const size_t text_len = std::strlen(text);
  const size_t suffix_len = std::strlen(suffix);
  // The text must be strictly longer than the suffix: "a.png" matches ".PNG", but ".png" alone
  // does not.
  if (text_len == 0 || suffix_len == 0 || suffix_len >= text_len) {
    return 0;
  }
  return QVI_str_compare_nocase(text + text_len - suffix_len, suffix) == 0;
}

// Returns null for null or empty text as well as for a failed allocation; with nothing to replace
// the caller still gets a new copy.
char *QVI_str_replace_all(const char *text, const char *old_text, const char *new_text)
{
  if (text == nullptr || text[0] == '\0') {
    return nullptr;
  }
  if (old_text == nullptr || new_text == nullptr || old_text[0] == '\0' ||
      std::strstr(text, old_text) == nullptr) {
    return QVI_str_dup(text);
  }
  DynStr *ds = QVI_dynstr_create();
  if (ds == nullptr) {
    return nullptr;
  }
  const size_t old_len = std::strlen(old_text);
  bool ok = true;
  const char *rest = text;
  // Matches are taken left to right and inserted text is not searched again: replacing "aa" by "b"
  // in "aaa" gives "ba". Once an append fails, ok stays false and later rounds add nothing.
  for (const char *match = std::strstr(rest, old_text); match != nullptr;
       match = std::strstr(rest, old_text)) {
    ok = ok && (match == rest || QVI_dynstr_append_n(ds, rest, size_t(match - rest)));
    ok = ok && (new_text[0] == '\0' || QVI_dynstr_append(ds, new_text));
    rest = match + old_len;
  }
  ok = ok && (rest[0] == '\0' || QVI_dynstr_append(ds, rest));
  char *result = ok ? QVI_dynstr_make_cstring(ds) : nullptr;
  QVI_dynstr_destroy(ds);
  return result;
}

void QVI_str_replace_char(char *text, char from, char to)
{
  if (text == nullptr) {
    return;
  }
  for (; *text != '\0'; text++) {
    if (*text == from) {
      *text = to;
    }
  }
}

char *QVI_str_quoted_after(const char *text, const char *prefix)
{
  const char *found = std::strstr(text, prefix);
  if (found == nullptr) {
    return nullptr;
  }
  // The character after prefix is stepped over as the opening quote: prefix name= in name="Cube"
  // yields Cube.
  const char *opening = found + std::strlen(prefix);
  if (*opening == '\0') {
    return nullptr;
  }
  const char *start = opening + 1;
  const char *end = std::strchr(start, '"');
  if (end == nullptr) {
    return nullptr;
  }
  return QVI_str_dup_n(start, size_t(end - start));
}

void QVI_str_time_from_seconds(double seconds, char *buffer)
{
  /* Keeps seconds * 100 inside long long; about 2.8 million years. */
  const double limit = 9.0e16;
  if (!std::isfinite(seconds)) {
    seconds = std::isnan(seconds) ? 0.0 : std::copysign(limit, seconds);
  }
  // Must precede the casts below, since converting an out-of-range double to an integer is
  // undefined.
  seconds = std::fmax(-limit, std::fmin(limit, seconds));

  const long long whole = static_cast<long long>(seconds);
  const long long hours = whole / 3600;
  const long long minutes = (whole / 60) % 60;
  const long long secs = whole % 60;
  const long long hundredths = static_cast<long long>(seconds * 100.0) % 100;

  char text[96];
  // 61.25 gives "01:01.25", while 3661.5 has an hour and gives "01:01:01.50".
  if (hours != 0) {
    std::snprintf(text, sizeof(text), "%.2lld:%.2lld:%.2lld.%.2lld", hours, minutes, secs,
                  hundredths);
  } else {
    std::snprintf(text, sizeof(text), "%.2lld:%.2lld.%.2lld", minutes, secs, hundredths);
  }
  // The caller's buffer must hold 12 bytes, just enough for "99:59:59.99" and its terminator;
  // longer text loses its end.
  QVI_str_copy_bounded(buffer, text, 12);
}

bool QVI_setenv(const char *name, const char *value)
{
  return setenv(name, value, 1) == 0;
}
