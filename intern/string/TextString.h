/* Counted string of the class-based parts of the program (window-system layer,
 * game engine): the length is kept beside the characters, the buffer grows with a
 * slack of 8 bytes, and a zero byte always follows the text.
 *
 * Buffers come from the system heap (operator new[]), never from the guarded
 * allocator. When a buffer cannot be allocated the string keeps its old state.
 * Negative lengths and counts are taken as 0, and a null byte pointer as no bytes.
 * Not thread-safe; a string belongs to one thread at a time. */
#pragma once

#include <vector>

class TextString
{
public:
  /* Empty, 32-byte buffer. */
  TextString();
  /* One character, 9-byte buffer. */
  explicit TextString(char c);
  /* Copy of a zero-terminated string. Null gives a string without a buffer and of
   * length 0, whose Text() is null until something is stored in it. */
  TextString(const char *str);
  TextString(const char *bytes, int length);
  /* The two byte ranges joined. */
  TextString(const char *bytes1, int length1, const char *bytes2, int length2);
  /* Decimal text ("%d"), 32-byte buffer. */
  explicit TextString(int number);
  TextString(const TextString &other);
  ~TextString();

  TextString &operator=(const char *str);
  TextString &operator=(const TextString &other);

  /* Replaces the text; a buffer that is too small is replaced by one of length + 8
   * bytes. The bytes may lie inside this string. */
  TextString &SetBytes(const char *bytes, int length);
  /* Appends; a buffer that is too small is replaced by one of the new length + 8
   * bytes holding the old text. The bytes may lie inside this string. */
  TextString &AppendBytes(const char *bytes, int length);
  /* Room for length + 1 bytes. With keep false a replaced buffer leaves the string
   * empty; with keep true the text stays. */
  void EnsureCapacity(int length, bool keep);
  /* printf-style formatting into a buffer of at least 2056 bytes; longer output is cut
   * to the buffer size minus one. The arguments may refer to this string's text. */
  TextString &Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

  /* First position of c at or after start, or -1. */
  int IndexOf(char c, int start) const;
  /* Upper-cases the text in place (C locale rules per byte). */
  TextString &ToUpper();
  /* The first min(count, length) characters. */
  TextString Prefix(int count) const;
  /* min(count, length - start) characters from min(start, length); empty past the end. */
  TextString Substring(int start, int count) const;
  /* The parts between separators: "a,,b" gives a, "", b; a trailing separator adds no
   * empty part and an empty string gives none. */
  std::vector<TextString> Split(char separator) const;

  /* Zero-terminated text; null only for a string made from null with nothing stored. */
  const char *Text() const { return data; }
  int Length() const { return length; }
  int Capacity() const { return capacity; }

private:
  char *data;
  int length;
  int capacity;
};

/* Equal lengths and bytes. */
bool operator==(const TextString &a, const TextString &b);
inline bool operator!=(const TextString &a, const TextString &b)
{
  return !(a == b);
}
