/* Byte-order swaps for files written on a host of the other byte order: documents, their
 * structure schema, ID properties and custom-data layer files. Header-only, so the readers'
 * per-value loops inline them. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t QVI_endian_swap16(uint16_t value)
{
  return __builtin_bswap16(value);
}

inline uint32_t QVI_endian_swap32(uint32_t value)
{
  return __builtin_bswap32(value);
}

inline uint64_t QVI_endian_swap64(uint64_t value)
{
  return __builtin_bswap64(value);
}

inline int16_t QVI_endian_swap_short(int16_t value)
{
  return int16_t(QVI_endian_swap16(uint16_t(value)));
}

inline int32_t QVI_endian_swap_int(int32_t value)
{
  return int32_t(QVI_endian_swap32(uint32_t(value)));
}

/* Reverses the bytes of each of count items of width 2, 4 or 8 bytes at data, in place; the data
 * need not be aligned. Null data or another width: nothing. */
inline void QVI_endian_swap_array(void *data, size_t width, size_t count)
{
  unsigned char *bytes = static_cast<unsigned char *>(data);
  if (bytes == nullptr) {
    return;
  }
  for (size_t i = 0; i < count; i++, bytes += width) {
    if (width == 2) {
      uint16_t v;
      std::memcpy(&v, bytes, 2);
      v = QVI_endian_swap16(v);
      std::memcpy(bytes, &v, 2);
    } else if (width == 4) {
      uint32_t v;
      std::memcpy(&v, bytes, 4);
      v = QVI_endian_swap32(v);
      std::memcpy(bytes, &v, 4);
    } else if (width == 8) {
      uint64_t v;
      std::memcpy(&v, bytes, 8);
      v = QVI_endian_swap64(v);
      std::memcpy(bytes, &v, 8);
    } else {
      return;
    }
  }
}
