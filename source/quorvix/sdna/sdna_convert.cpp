#include "SDNA.h"

#include "sdna_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

/* Converting records between schemas.
 *
 * A document stores records in its writer's layout. The stored schema is compared with the
 * current one struct by struct (by type name); an equal struct is copied, a changed one is
 * rebuilt field by field: each current field takes the stored field of the same name (or the
 * same identifier with other array sizes), converting scalars between types and addresses
 * between pointer sizes; current fields the stored struct lacks stay zero.
 *
 * The parse guarantees what the walks below rely on: a struct's length is the sum of its field
 * sizes, one name means one type, basic types sit at indices 0 to 9 with their fixed lengths,
 * and no struct embeds itself. Every copy is still bounded by both fields' sizes. */

unsigned char *SDNA_compare_flags(SDNA *stored, SDNA *current)
{
  if (stored->struct_count == 0) {
    std::printf("error: file without SDNA\n");
    return nullptr;
  }
  const int n = stored->struct_count;
  unsigned char *flags = MEM_calloc_array<unsigned char>(size_t(n), "compflags");
  for (int a = 0; a < n; a++) {
    const short *stored_entry = stored->struct_table[a];
    const int b = SDNA_struct_index(current, stored->type_names[stored_entry[0]]);
    if (b == -1) {
      continue;
    }
    flags[a] = SDNA_STRUCT_CHANGED;
    const short *current_entry = current->struct_table[b];
    if (stored_entry[1] != current_entry[1] ||
        stored->type_lengths[stored_entry[0]] != current->type_lengths[current_entry[0]]) {
      continue;
    }
    bool equal = true;
    for (int f = 0; f < stored_entry[1] && equal; f++) {
      const short *sp = stored_entry + 2 + 2 * f;
      const short *cp = current_entry + 2 + 2 * f;
      const char *name = stored->name_table[sp[1]];
      equal = std::strcmp(stored->type_names[sp[0]], current->type_names[cp[0]]) == 0 &&
              std::strcmp(name, current->name_table[cp[1]]) == 0 &&
              (!sdna_name_is_pointer(name) || stored->pointer_size == current->pointer_size);
    }
    if (equal) {
      flags[a] = SDNA_STRUCT_EQUAL;
    }
  }

  /* The first struct (Link) has always been taken as equal. Only where the lengths agree:
   * a forced copy of a record of another length would be plainly wrong. */
  const int b0 = SDNA_struct_index(current, stored->type_names[stored->struct_table[0][0]]);
  if (b0 != -1 && stored->type_lengths[stored->struct_table[0][0]] ==
                      current->type_lengths[current->struct_table[b0][0]]) {
    flags[0] = SDNA_STRUCT_EQUAL;
  }

  /* Propagation: an equal struct that embeds a changed one by value is changed too, and so on
   * outward. Embedders are indexed by embedded type (a flat adjacency list), and a work stack
   * holds each changed struct once, so a hostile schema costs linear time. */
  int *edge_start = MEM_calloc_array<int>(size_t(stored->type_count) + 1, "sdna embedders");
  int edge_count = 0;
  for (int s = 0; s < n; s++) {
    const short *entry = stored->struct_table[s];
    for (int f = 0; f < entry[1]; f++) {
      if (!sdna_name_is_pointer(stored->name_table[entry[3 + 2 * f]])) {
        edge_start[entry[2 + 2 * f] + 1]++;
        edge_count++;
      }
    }
  }
  for (int t = 0; t < stored->type_count; t++) {
    edge_start[t + 1] += edge_start[t];
  }
  int *embedders = MEM_calloc_array<int>(size_t(std::max(edge_count, 1)), "sdna embedders");
  int *fill = MEM_calloc_array<int>(size_t(stored->type_count), "sdna embedders");
  for (int s = 0; s < n; s++) {
    const short *entry = stored->struct_table[s];
    for (int f = 0; f < entry[1]; f++) {
      if (!sdna_name_is_pointer(stored->name_table[entry[3 + 2 * f]])) {
        const int t = entry[2 + 2 * f];
        embedders[edge_start[t] + fill[t]++] = s;
      }
    }
  }
  int *stack = MEM_calloc_array<int>(size_t(n), "sdna changed stack");
  int depth = 0;
  for (int s = 0; s < n; s++) {
    if (flags[s] == SDNA_STRUCT_CHANGED) {
      stack[depth++] = s;
    }
  }
  while (depth > 0) {
    const int changed_type = stored->struct_table[stack[--depth]][0];
    for (int e = edge_start[changed_type]; e < edge_start[changed_type + 1]; e++) {
      const int s = embedders[e];
      if (flags[s] == SDNA_STRUCT_EQUAL) {
        flags[s] = SDNA_STRUCT_CHANGED;
        stack[depth++] = s;
      }
    }
  }
  MEM_free_block(stack);
  MEM_free_block(fill);
  MEM_free_block(embedders);
  MEM_free_block(edge_start);
  return flags;
}

/* Scalar conversion codes, indexed by sdna_scalar_code. */
struct SdnaScalar {
  const char *name;
  int code;
};

static const SdnaScalar sdna_scalars[] = {
    {"char", 0},          {"const char", 0},     {"uchar", 1}, {"unsigned char", 1}, {"short", 2},
    {"ushort", 3},        {"unsigned short", 3}, {"int", 4},   {"long", 5},          {"ulong", 6},
    {"unsigned long", 6}, {"float", 7},          {"double", 8}};

static const int sdna_scalar_size[9] = {1, 1, 2, 2, 4, 4, 4, 4, 8};

static int sdna_scalar_code(const char *type_name)
{
  for (const SdnaScalar &scalar : sdna_scalars) {
    if (std::strcmp(type_name, scalar.name) == 0) {
      return scalar.code;
    }
  }
  return -1;
}

static double sdna_read_scalar(int code, const char *p)
{
  switch (code) {
  case 0:
  case 1:
    return double(static_cast<unsigned char>(*p));
  case 2: {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case 3: {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case 4:
  case 5: {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  case 6: {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  case 7: {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  default: {
    double v;
    std::memcpy(&v, p, 8);
    return v;
  }
  }
}

/* Truncation toward zero into 64 bits. Stored values are not trusted: NaN gives 0 and values
 * past the 64-bit range saturate, where a plain cast would be undefined. */
static int64_t sdna_truncate(double value)
{
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 9223372036854775807.0) {
    return INT64_MAX;
  }
  if (value <= -9223372036854775808.0) {
    return INT64_MIN;
  }
  return int64_t(value);
}

static void sdna_write_scalar(int code, char *p, double value)
{
  if (code == 7) {
    const float v = float(value);
    std::memcpy(p, &v, 4);
    return;
  }
  if (code == 8) {
    std::memcpy(p, &value, 8);
    return;
  }
  /* Integer targets keep the low bits of the truncated value. */
  const uint64_t bits = uint64_t(sdna_truncate(value));
  if (code <= 1) {
    *p = char(uint8_t(bits));
  } else if (code <= 3) {
    const uint16_t v = uint16_t(bits);
    std::memcpy(p, &v, 2);
  } else {
    const uint32_t v = uint32_t(bits);
    std::memcpy(p, &v, 4);
  }
}

/* count elements from a stored field of stored_size bytes into a current one of current_size. */
static void sdna_convert_scalars(const char *stored_type, const char *current_type, int count,
                                 const char *read, int stored_size, char *write, int current_size)
{
  const int from = sdna_scalar_code(stored_type);
  const int to = sdna_scalar_code(current_type);
  if (from == -1 || to == -1) {
    return;
  }
  count =
      std::min({count, stored_size / sdna_scalar_size[from], current_size / sdna_scalar_size[to]});
  for (int i = 0; i < count; i++) {
    double value = sdna_read_scalar(from, read);
    if (to >= 7 && from <= 1) {
      value /= 255.0; /* stored bytes are colour channels: 255 becomes 1.0 */
    }
    sdna_write_scalar(to, write, value);
    read += sdna_scalar_size[from];
    write += sdna_scalar_size[to];
  }
}

/* Stored addresses are only keys for the reader's address maps; block headers' addresses get the
 * same conversion, so the keys keep matching. */
static void sdna_convert_pointers(int count, const char *read, int stored_pointer, int stored_size,
                                  char *write, int current_pointer, int current_size)
{
  count = std::min({count, stored_size / stored_pointer, current_size / current_pointer});
  for (int i = 0; i < count; i++) {
    if (stored_pointer == current_pointer) {
      std::memcpy(write, read, size_t(stored_pointer));
    } else if (stored_pointer == 8 && current_pointer == 4) {
      int64_t address;
      std::memcpy(&address, read, 8);
      /* The low 3 bits of an 8-byte-aligned address carry nothing; shifting keeps more of the
       * distinguishing bits in 32. */
      const uint32_t key = uint32_t(uint64_t(address >> 3));
      std::memcpy(write, &key, 4);
    } else if (stored_pointer == 4 && current_pointer == 8) {
      int32_t address;
      std::memcpy(&address, read, 4);
      const int64_t key = address;
      std::memcpy(write, &key, 8);
    } else {
      std::printf("errpr: illegal pointersize! \n");
    }
    read += stored_pointer;
    write += current_pointer;
  }
}

struct SdnaConvert {
  SDNA *current;
  SDNA *stored;
  const unsigned char *flags;
};

/* One basic or pointer field of the current struct, from the first stored field that matches:
 * the same whole name, or the same identifier with other array sizes. */
static void sdna_reconstruct_field(const SdnaConvert &cv, const short *stored_entry,
                                   const char *stored_record, const char *current_type,
                                   const char *current_name, int current_size, char *write)
{
  const SDNA *stored = cv.stored;
  const char *bracket = std::strchr(current_name, '[');
  const size_t i = bracket == nullptr ? 0 : size_t(bracket - current_name);
  const bool pointer = sdna_name_is_pointer(current_name);
  const char *read = stored_record;
  for (int f = 0; f < stored_entry[1]; f++) {
    const short *pair = stored_entry + 2 + 2 * f;
    const char *stored_type = stored->type_names[pair[0]];
    const char *stored_name = stored->name_table[pair[1]];
    const int stored_size = SDNA_field_size(stored, pair[1], pair[0]);
    if (std::strcmp(stored_name, current_name) == 0) {
      const int count = SDNA_name_array_length(current_name);
      if (pointer) {
        sdna_convert_pointers(count, read, stored->pointer_size, stored_size, write,
                              cv.current->pointer_size, current_size);
      } else if (std::strcmp(stored_type, current_type) == 0) {
        std::memcpy(write, read, size_t(std::min(stored_size, current_size)));
      } else {
        sdna_convert_scalars(stored_type, current_type, count, read, stored_size, write,
                             current_size);
      }
      return;
    }
    if (i > 0 && std::strncmp(stored_name, current_name, i) == 0 && stored_name[i] == '[') {
      const int stored_count = SDNA_name_array_length(stored_name);
      const int count = std::min(SDNA_name_array_length(current_name), stored_count);
      if (pointer) {
        sdna_convert_pointers(count, read, stored->pointer_size, stored_size, write,
                              cv.current->pointer_size, current_size);
      } else if (std::strcmp(stored_type, current_type) != 0) {
        sdna_convert_scalars(stored_type, current_type, count, read, stored_size, write,
                             current_size);
      } else if (stored_count > 0) {
        const int bytes = stored_size / stored_count * count;
        std::memcpy(write, read, size_t(std::min(bytes, current_size)));
      }
      return;
    }
    read += stored_size;
  }
}

static void sdna_reconstruct_record(const SdnaConvert &cv, int stored_index,
                                    const char *stored_record, int current_index, char *record)
{
  if (stored_index == -1 || current_index == -1) {
    return;
  }
  SDNA *current = cv.current;
  SDNA *stored = cv.stored;
  const short *stored_entry = stored->struct_table[stored_index];
  const short *current_entry = current->struct_table[current_index];
  if (cv.flags[stored_index] == SDNA_STRUCT_EQUAL) {
    const int bytes =
        std::min(stored->type_lengths[stored_entry[0]], current->type_lengths[current_entry[0]]);
    std::memcpy(record, stored_record, size_t(bytes));
    return;
  }
  const int first_struct = sdna_first_struct_type(current);
  char *write = record;
  for (int f = 0; f < current_entry[1]; f++) {
    const int type = current_entry[2 + 2 * f];
    const char *type_name = current->type_names[type];
    const char *name = current->name_table[current_entry[3 + 2 * f]];
    const int size = SDNA_field_size(current, current_entry[3 + 2 * f], type);
    if (type < first_struct || sdna_name_is_pointer(name)) {
      sdna_reconstruct_field(cv, stored_entry, stored_record, type_name, name, size, write);
      write += size;
      continue;
    }
    const short *stored_pair = nullptr;
    const int offset = sdna_find_field(stored, type_name, name, stored_entry, &stored_pair);
    if (offset != -1) {
      const int stored_struct = SDNA_struct_index(stored, type_name);
      const int current_struct = SDNA_struct_index(current, type_name);
      const int stored_step = stored->type_lengths[stored_pair[0]];
      const int current_step = current->type_lengths[type];
      const int count = std::min(SDNA_name_array_length(name),
                                 SDNA_name_array_length(stored->name_table[stored_pair[1]]));
      const char *read = stored_record + offset;
      char *element = write;
      for (int k = 0; k < count; k++) {
        sdna_reconstruct_record(cv, stored_struct, read, current_struct, element);
        read += stored_step;
        element += current_step;
      }
    }
    write += size; /* past all current elements, however many were converted */
  }
}

void *SDNA_reconstruct(SDNA *current, SDNA *stored, const unsigned char *compare_flags,
                       int stored_index, int count, const void *data, size_t data_length)
{
  if (stored_index < 0 || stored_index >= stored->struct_count || count <= 0) {
    return nullptr;
  }
  const short *stored_entry = stored->struct_table[stored_index];
  const int current_index = SDNA_struct_index(current, stored->type_names[stored_entry[0]]);
  if (current_index == -1) {
    return nullptr;
  }
  const int current_length = current->type_lengths[current->struct_table[current_index][0]];
  const int stored_length = stored->type_lengths[stored_entry[0]];
  if (current_length == 0 || uint64_t(count) * uint64_t(stored_length) > data_length) {
    return nullptr;
  }
  char *records = static_cast<char *>(
      MEM_alloc_block_zeroed(size_t(count) * size_t(current_length), "reconstruct"));
  if (records == nullptr) {
    return nullptr;
  }
  const SdnaConvert cv = {current, stored, compare_flags};
  const char *read = static_cast<const char *>(data);
  for (int i = 0; i < count; i++) {
    sdna_reconstruct_record(cv, stored_index, read, current_index,
                            records + size_t(i) * size_t(current_length));
    read += stored_length;
  }
  return records;
}

static void sdna_switch_record(const SDNA *sdna, int struct_index, char *data)
{
  const short *entry = sdna->struct_table[struct_index];
  for (int f = 0; f < entry[1]; f++) {
    const int type = entry[2 + 2 * f];
    const char *name = sdna->name_table[entry[3 + 2 * f]];
    const int size = SDNA_field_size(sdna, entry[3 + 2 * f], type);
    const int count = std::max(SDNA_name_array_length(name), 0);
    if (sdna_name_is_pointer(name)) {
      if (sdna->pointer_size == 8) {
        QVI_endian_swap_array(data, 8, size_t(count));
      }
    } else if (type >= SDNA_BASIC_TYPE_COUNT) {
      const int nested = sdna_struct_of_type(sdna, type);
      if (nested != -1) {
        for (int k = 0; k < count; k++) {
          sdna_switch_record(sdna, nested, data + k * sdna->type_lengths[type]);
        }
      }
    } else if (type == 2 || type == 3) {
      /* Two-letter codes are stored as their letters, in either byte order. */
      if (std::strcmp(name, "blocktype") != 0 && std::strcmp(name, "ipowin") != 0) {
        QVI_endian_swap_array(data, 2, size_t(count));
      }
    } else if (type >= 4 && type <= 7) {
      QVI_endian_swap_array(data, 4, size_t(count));
    } else if (type == 8) {
      QVI_endian_swap_array(data, 8, size_t(count));
    }
    data += size;
  }
}

bool SDNA_switch_byte_order(const SDNA *stored, int struct_index, void *record,
                            size_t record_length)
{
  const int length = SDNA_struct_length(stored, struct_index);
  if (length < 0 || record_length < size_t(length)) {
    return false;
  }
  sdna_switch_record(stored, struct_index, static_cast<char *>(record));
  return true;
}
