/* Stepping through UTF-8 text by whole characters, so that an edit position never rests inside
 * one. Positions are byte offsets; a stray continuation byte goes with the character before it. */
#pragma once

#include <algorithm>
#include <cstddef>

inline bool QVI_str_utf8_is_continuation(char c)
{
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

/* pos when it is between characters, else the start of the character it is inside. */
inline int QVI_str_utf8_char_start(const char *text, int pos)
{
  while (pos > 0 && QVI_str_utf8_is_continuation(text[pos])) {
    pos--;
  }
  return pos;
}

/* The start of the character before pos (0 at the start). */
inline int QVI_str_utf8_prev(const char *text, int pos)
{
  return QVI_str_utf8_char_start(text, std::max(pos - 1, 0));
}

/* The end of the character after pos, within len bytes (len at the end). */
inline int QVI_str_utf8_next(const char *text, int pos, int len)
{
  pos = std::min(pos + 1, len);
  while (pos < len && QVI_str_utf8_is_continuation(text[pos])) {
    pos++;
  }
  return pos;
}

/* Characters in the first len bytes: every byte but a continuation starts one, and so does the
 * first byte whatever it is. */
inline int QVI_str_utf8_count(const char *text, int len)
{
  int count = 0;
  for (int i = 0; i < len; i++) {
    count += i == 0 || !QVI_str_utf8_is_continuation(text[i]);
  }
  return count;
}

/* The byte offset at which character index starts within len bytes (len past the last). */
inline int QVI_str_utf8_offset(const char *text, int len, int index)
{
  int pos = 0;
  for (int i = 0; i < index && pos < len; i++) {
    pos = QVI_str_utf8_next(text, pos, len);
  }
  return pos;
}

/* QVI_str_copy_bounded, but a src too long is cut at the last character start that fits (a name
 * cut to its field); a src that fits is copied as it is. */
char *QVI_str_copy_bounded_utf8(char *dst, const char *src, size_t capacity);
