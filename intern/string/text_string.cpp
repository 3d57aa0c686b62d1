/*
 * Implements a string that owns one heap buffer and tracks its length and capacity. Copying and
 * assigning go through SetBytes, while AppendBytes, EnsureCapacity and Printf manage their own
 * buffer replacement. A replacement is allocated and filled before the old buffer is deleted,
 * which keeps the old text on failure and lets the source lie inside the string. Whenever a buffer
 * exists, length is below capacity and a zero byte follows the text; without one, data is null and
 * both numbers are 0.
 */
#include "TextString.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

/* Every buffer but the fixed ones of the default, one-character and number forms is
 * exactly length + 8 bytes. */
static constexpr int str_slack = 8;
static constexpr int str_default_capacity = 32;
/* Printf formats into at least this much; smaller buffers are replaced first. */
static constexpr int str_printf_threshold = 2048;

static int str_clamp_length(const char *bytes, int length)
{
  return (bytes == nullptr || length < 0) ? 0 : length;
}

static int str_length_of(const char *str)
{
  const size_t len = std::strlen(str);
  /* The counted length is an int; longer texts are cut rather than wrapped. */
  return len > size_t(INT_MAX - str_slack) ? INT_MAX - str_slack : int(len);
}

/* Buffer for a text of the given length plus slack; null when it cannot be had. */
static char *str_alloc_for(int64_t length, int *r_capacity)
{
  // The sum is made in 64 bits, so a length near INT_MAX fails the check instead of wrapping. The
  // longest text that gets a new buffer has INT_MAX - 8 characters, the same limit to which
  // str_length_of cuts.
  const int64_t size = length + str_slack;
  if (size > INT_MAX) {
    return nullptr;
  }
  char *buffer = new (std::nothrow) char[size_t(size)];
  if (buffer != nullptr) {
    *r_capacity = int(size);
  }
  return buffer;
}

// If the allocation fails, capacity stays 0, so the next store tries to allocate again.
TextString::TextString() : data(nullptr), length(0), capacity(0)
{
  data = new (std::nothrow) char[str_default_capacity];
  if (data != nullptr) {
    data[0] = '\0';
    capacity = str_default_capacity;
  }
}

TextString::TextString(char c) : data(nullptr), length(0), capacity(0)
{
  data = str_alloc_for(1, &capacity);
  if (data != nullptr) {
    data[0] = c;
    data[1] = '\0';
    length = 1;
  }
}

TextString::TextString(const char *str) : data(nullptr), length(0), capacity(0)
{
  // Null must bypass SetBytes, which would allocate an 8-byte buffer even for no bytes and so make
  // Text() non-null.
  if (str != nullptr) {
    SetBytes(str, str_length_of(str));
  }
}

TextString::TextString(const char *bytes, int len) : data(nullptr), length(0), capacity(0)
{
  SetBytes(bytes, len);
}

TextString::TextString(const char *bytes1, int length1, const char *bytes2, int length2)
    : data(nullptr), length(0), capacity(0)
{
  length1 = str_clamp_length(bytes1, length1);
  length2 = str_clamp_length(bytes2, length2);
  // Widened before adding, because two valid int lengths can sum to more than an int holds.
  data = str_alloc_for(int64_t(length1) + length2, &capacity);
  if (data == nullptr) {
    return;
  }
  // The length check also keeps a null pointer away from memcpy, which requires valid pointers
  // even for zero bytes.
  if (length1 > 0) {
    std::memcpy(data, bytes1, size_t(length1));
  }
  if (length2 > 0) {
    std::memcpy(data + length1, bytes2, size_t(length2));
  }
  length = length1 + length2;
  data[length] = '\0';
}

TextString::TextString(int number) : data(nullptr), length(0), capacity(0)
{
  data = new (std::nothrow) char[str_default_capacity];
  if (data != nullptr) {
    capacity = str_default_capacity;
    length = std::snprintf(data, size_t(capacity), "%d", number);
  }
}

TextString::TextString(const TextString &other) : data(nullptr), length(0), capacity(0)
{
  // The capacity is not copied: a 3-character text in a 2056-byte buffer is copied into 11 bytes.
  // A source without a buffer yields a real empty string.
  SetBytes(other.data, other.length);
}

TextString::~TextString()
{
  delete[] data;
}

TextString &TextString::operator=(const char *str)
{
  if (str == nullptr) {
    return SetBytes(nullptr, 0);
  }
  return SetBytes(str, str_length_of(str));
}

TextString &TextString::operator=(const TextString &other)
{
  // Self-assignment needs no test, as SetBytes then moves the text onto itself.
  return SetBytes(other.data, other.length);
}

TextString &TextString::SetBytes(const char *bytes, int len)
{
  len = str_clamp_length(bytes, len);
  // The extra byte is the terminator: a capacity of 13 holds at most 12 characters. A string
  // without a buffer has capacity 0 and takes this branch even for len 0, so data is not null at
  // the final write.
  if (capacity < int64_t(len) + 1) {
    int new_capacity = 0;
    char *buffer = str_alloc_for(len, &new_capacity);
    if (buffer == nullptr) {
      return *this;
    }
    /* Copy before freeing: the bytes may lie in the old buffer. */
    if (len > 0) {
      std::memcpy(buffer, bytes, size_t(len));
    }
    delete[] data;
    data = buffer;
    capacity = new_capacity;
  } else if (len > 0) {
    // memmove, because the source may overlap the start of this same buffer.
    std::memmove(data, bytes, size_t(len));
  }
  length = len;
  data[length] = '\0';
  return *this;
}

TextString &TextString::AppendBytes(const char *bytes, int len)
{
  len = str_clamp_length(bytes, len);
  const int64_t new_length = int64_t(length) + len;
  // Example: "hello" with capacity 13 plus 8 more characters gives length 13, which needs 14
  // bytes, so the new buffer has 13 + 8 = 21.
  if (capacity < new_length + 1) {
    int new_capacity = 0;
    char *buffer = str_alloc_for(new_length, &new_capacity);
    if (buffer == nullptr) {
      return *this;
    }
    if (length > 0) {
      std::memcpy(buffer, data, size_t(length));
    }
    if (len > 0) {
      std::memcpy(buffer + length, bytes, size_t(len));
    }
    // The old buffer goes last, since both data and bytes may have been read from it.
    delete[] data;
    data = buffer;
    capacity = new_capacity;
  } else if (len > 0) {
    std::memmove(data + length, bytes, size_t(len));
  }
  length = int(new_length);
  data[length] = '\0';
  return *this;
}

void TextString::EnsureCapacity(int len, bool keep)
{
  if (len < 0 || capacity >= int64_t(len) + 1) {
    return;
  }
  int new_capacity = 0;
  char *buffer = str_alloc_for(len, &new_capacity);
  if (buffer == nullptr) {
    return;
  }
  if (keep && length > 0) {
    std::memcpy(buffer, data, size_t(length));
  } else {
    // Reached after the allocation has succeeded, so a failed call leaves the text whole even with
    // keep false.
    length = 0;
  }
  buffer[length] = '\0';
  delete[] data;
  data = buffer;
  capacity = new_capacity;
}

TextString &TextString::Printf(const char *format, ...)
{
  if (format == nullptr) {
    return *this;
  }
  /* Formatting goes into a fresh buffer that replaces the old one afterwards, so an
   * argument may be this string's own text. */
  const int size = capacity <= str_printf_threshold ? str_printf_threshold + str_slack : capacity;
  char *buffer = new (std::nothrow) char[size_t(size)];
  if (buffer == nullptr) {
    return *this;
  }
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, size_t(size), format, args);
  va_end(args);

  delete[] data;
  data = buffer;
  capacity = size;
  // After a formatting error the buffer contents cannot be relied on, so the string becomes empty.
  if (written < 0) {
    length = 0;
    data[0] = '\0';
  } else {
    // vsnprintf returns the length the full output would have had. For 3000 characters and a size
    // of 2056 the stored length is 2055, where it has already put the terminator.
    length = written < size ? written : size - 1;
  }
  return *this;
}

int TextString::IndexOf(char c, int start) const
{
  // Bounded by length, not by the zero byte: embedded zeros are passed over, the terminator is not
  // found, and a null buffer is not read.
  for (int i = start < 0 ? 0 : start; i < length; i++) {
    if (data[i] == c) {
      return i;
    }
  }
  return -1;
}

TextString &TextString::ToUpper()
{
  for (int i = 0; i < length; i++) {
    // toupper is defined for unsigned char values and EOF, so a negative char must be converted
    // first.
    data[i] = char(std::toupper(static_cast<unsigned char>(data[i])));
  }
  return *this;
}

TextString TextString::Prefix(int count) const
{
  return Substring(0, count);
}

TextString TextString::Substring(int start, int count) const
{
  start = start < 0 ? 0 : (start > length ? length : start);
  // Comparing count with what is left avoids start + count, which could overflow for a huge count.
  const int available = length - start;
  count = count < 0 ? 0 : (count > available ? available : count);
  /* A string made from null has no text; its parts are still real empty strings. */
  return TextString(data != nullptr ? data + start : "", count);
}

std::vector<TextString> TextString::Split(char separator) const
{
  std::vector<TextString> parts;
  int start = 0;
  // For "a,,b" the separator at 1 gives "a", the one at 2 gives "" from start 2, and start 3 finds
  // none and gives "b".
  while (start < length) {
    const int found = IndexOf(separator, start);
    if (found < 0) {
      parts.push_back(Substring(start, length - start));
      break;
    }
    parts.push_back(Substring(start, found - start));
    start = found + 1;
  }
  return parts;
}

bool operator==(const TextString &a, const TextString &b)
{
  const int length = a.Length();
  if (length != b.Length()) {
    return false;
  }
  const char *pa = a.Text();
  const char *pb = b.Text();
  // Must come before the loops' reads, though pa or pb may be null here: a string without a buffer
  // equals any empty one.
  if (length == 0) {
    return true;
  }
  /* Four bytes at a time; memcpy because the buffers need not be aligned. */
  int i = 0;
  // Nine characters take two rounds here and leave the byte at index 8 to the loop below. Byte
  // order does not matter, as the words are tested for equality alone.
  for (; i + 4 <= length; i += 4) {
    uint32_t wa, wb;
    std::memcpy(&wa, pa + i, 4);
    std::memcpy(&wb, pb + i, 4);
    if (wa != wb) {
      return false;
    }
  }
  for (; i < length; i++) {
    if (pa[i] != pb[i]) {
      return false;
    }
  }
  return true;
}
