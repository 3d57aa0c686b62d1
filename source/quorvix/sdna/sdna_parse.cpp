/*
 * Turns a schema blob into an SDNA object and answers lookups of structs, fields, sizes and
 * offsets in it. SDNA_from_blob copies the blob, sdna_parse_tables walks the copy with a cursor
 * and points the tables into it, and sdna_check_catalogue then checks the tables against one
 * another. A failing step writes its message through sdna_refuse and returns false up the chain,
 * and the half-built object goes to SDNA_free. The lookups index the tables directly, so they rely
 * on a schema that passed the checks. Strings, type lengths and struct entries live in the blob
 * copy and last only as long as the SDNA object.
 */
#include "SDNA.h"

#include "sdna_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Parsing a schema blob.
 *
 * A document's "DNA1" block is input like any other, so the parse trusts nothing in it:
 *   1. read the four sections with every count checked against the bytes left and every
 *      string terminated inside the blob (with the two name repairs older documents need);
 *   2. take the pointer size from the length of "ListBase";
 *   3. check the catalogue as a whole: the ten basic types first with their lengths, no type
 *      name twice, one struct per type, every index in range, no negative length, each struct's
 *      length equal to the sum of its field sizes (so walking the fields never leaves a record),
 *      and no struct embedding itself by value (so the recursive conversions end).
 * After that, conversions and lookups can walk the tables without further checks. */

struct SdnaBasicType {
  const char *name;
  int length;
};

// The position in this table is the type index, since sdna_check_types compares entry i with type
// i. "void" must therefore stay at index 9, the value of SDNA_TYPE_VOID.
static const SdnaBasicType sdna_basic_types[SDNA_BASIC_TYPE_COUNT] = {
    {"char", 1}, {"uchar", 1}, {"short", 2}, {"ushort", 2}, {"int", 4},
    {"long", 4}, {"ulong", 4}, {"float", 4}, {"double", 8}, {"void", 0}};

/* Other spellings the scalar conversion accepts; a type of such a name must have this length. */
static const SdnaBasicType sdna_scalar_aliases[] = {
    {"const char", 1}, {"unsigned char", 1}, {"unsigned short", 2}, {"unsigned long", 4}};

// Always returns false, so a check can report and fail in one statement. The attribute makes the
// compiler check the arguments against the format string.
static bool sdna_refuse(char *r_error, size_t capacity, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

static bool sdna_refuse(char *r_error, size_t capacity, const char *format, ...)
{
  // Callers may pass no buffer at all. A message longer than the buffer is cut, and vsnprintf
  // still terminates it.
  if (r_error != nullptr && capacity > 0) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(r_error, capacity, format, args);
    va_end(args);
  }
  return false;
}

/* Cursor over the blob copy. */
struct SdnaCursor {
  // Points at the blob owned by the SDNA object. It is writable because shorts are byte-swapped in
  // place.
  unsigned char *data;
  int length;
  // Stays within 0..length: each reader checks the bytes left before it advances, so length - pos
  // is never negative.
  int pos;
  bool swap;
};

// On a mismatch the cursor stays where it was, so the caller's message can give the position at
// which the magic was expected.
static bool sdna_read_magic(SdnaCursor *c, const char *magic)
{
  if (c->length - c->pos < 4 || std::memcmp(c->data + c->pos, magic, 4) != 0) {
    return false;
  }
  c->pos += 4;
  return true;
}

static bool sdna_read_int(SdnaCursor *c, int *r_value)
{
  if (c->length - c->pos < 4) {
    return false;
  }
  // Copying through memcpy reads the four bytes without requiring the cursor to be aligned for an
  // int.
  int32_t value;
  std::memcpy(&value, c->data + c->pos, 4);
  *r_value = c->swap ? QVI_endian_swap_int(value) : value;
  c->pos += 4;
  return true;
}

static void sdna_align4(SdnaCursor *c)
{
  // Rounds up to a multiple of 4 counted from the blob's start: 13 becomes 16, and 16 stays 16.
  // The clamp matters when the last string ends near the end of the blob, as the rounded position
  // could otherwise pass it.
  c->pos = std::min(c->length, (c->pos + 3) & ~3);
}

/* Records count terminated strings starting at the cursor into table. */
static bool sdna_read_strings(SdnaCursor *c, int count, const char **table, const char *what,
                              char *r_error, size_t capacity)
{
  for (int i = 0; i < count; i++) {
    // The search covers just the bytes left. With none left it finds nothing, so a count larger
    // than the number of strings present ends in the refusal below.
    const void *end = std::memchr(c->data + c->pos, 0, size_t(c->length - c->pos));
    if (end == nullptr) {
      return sdna_refuse(r_error, capacity,
                         "%s %d of %d (at byte %d) is not terminated within the %d-byte blob", what,
                         i, count, c->pos, c->length);
    }
    // The string is not copied. The table entry points into the blob, which has to outlive the
    // table.
    table[i] = reinterpret_cast<const char *>(c->data + c->pos);
    c->pos = int(static_cast<const unsigned char *>(end) - c->data) + 1;
  }
  return true;
}

/* One section header: magic, then a count that must fit the bytes left at min_bytes each. */
static bool sdna_read_section(SdnaCursor *c, const char *magic, int min_bytes, int *r_count,
                              char *r_error, size_t capacity)
{
  if (!sdna_read_magic(c, magic)) {
    std::printf("%s error in SDNA file\n", magic);
    return sdna_refuse(r_error, capacity, "%s error in SDNA file: no \"%s\" at byte %d", magic,
                       magic, c->pos);
  }
  const int at = c->pos;
  if (!sdna_read_int(c, r_count)) {
    return sdna_refuse(r_error, capacity, "the %s count at byte %d is cut off", magic, at);
  }
  // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
  // overflowing. With 10 bytes left and min_bytes 4, a count of 2 passes and 3 is refused. This
  // also bounds the table the caller allocates next.
  if (*r_count < 0 || *r_count > (c->length - c->pos) / min_bytes) {
    return sdna_refuse(r_error, capacity, "%s count %d does not fit the %d bytes left", magic,
                       *r_count, c->length - c->pos);
  }
  return true;
}

// Reads the sections in their fixed order: NAME, TYPE, TLEN, STRC. On failure the tables built so
// far stay in sdna for the caller to release. r_gravity_fix is written only when the repair
// applies.
static bool sdna_parse_tables(SDNA *sdna, bool swap, int *r_gravity_fix, char *r_error,
                              size_t capacity)
{
  SdnaCursor c = {reinterpret_cast<unsigned char *>(sdna->blob), sdna->blob_length, 0, swap};
  if (!sdna_read_magic(&c, "SDNA")) {
    return sdna_refuse(r_error, capacity, "the schema does not begin with \"SDNA\"");
  }

  int count = 0;
  // A string takes at least one byte, its terminator, hence the minimum of 1.
  if (!sdna_read_section(&c, "NAME", 1, &count, r_error, capacity)) {
    return false;
  }
  sdna->name_count = count;
  // At least one element is requested, so an empty section does not ask for a zero-sized array.
  sdna->name_table = MEM_calloc_array<const char *>(size_t(std::max(count, 1)), "sdnanames");
  if (!sdna_read_strings(&c, count, sdna->name_table, "name", r_error, capacity)) {
    return false;
  }
  /* Documents of one old version stored the name of ClothSimSettings.gravity as "[3]" right
   * after "Cvi"; the type of that field is set to void below, so the garbage stays unread. */
  for (int i = 1; i < count; i++) {
    if (std::strcmp(sdna->name_table[i], "[3]") == 0 &&
        std::strcmp(sdna->name_table[i - 1], "Cvi") == 0) {
      // This entry now points at a string literal instead of the blob, so name strings must not be
      // written to or freed one by one.
      sdna->name_table[i] = "gravity[3]";
      *r_gravity_fix = i;
    }
  }

  // The strings end at an arbitrary byte, while the next section starts on a 4-byte boundary.
  sdna_align4(&c);
  if (!sdna_read_section(&c, "TYPE", 1, &count, r_error, capacity)) {
    return false;
  }
  sdna->type_count = count;
  sdna->type_names = MEM_calloc_array<const char *>(size_t(std::max(count, 1)), "sdnatypes");
  if (!sdna_read_strings(&c, count, sdna->type_names, "type name", r_error, capacity)) {
    return false;
  }
  for (int i = 0; i < count; i++) {
    /* The screen struct was once named bScreen; readers look it up as Screen. */
    if (std::strcmp(sdna->type_names[i], "bScreen") == 0) {
      // Skipping the first letter turns "bScreen" into "Screen" without touching the blob. It
      // happens before the check for duplicate names, so a schema holding both spellings is
      // refused.
      sdna->type_names[i] += 1;
    }
  }

  sdna_align4(&c);
  if (!sdna_read_magic(&c, "TLEN")) {
    std::printf("TLEN error in SDNA file\n");
    return sdna_refuse(r_error, capacity, "TLEN error in SDNA file: no \"TLEN\" at byte %d", c.pos);
  }
  // Two bytes per type, plus one padding short when the count is odd: 11 types take 22 + 2 = 24
  // bytes, and 12 types also take 24.
  const int tlen_bytes = 2 * sdna->type_count + (sdna->type_count & 1) * 2;
  if (c.length - c.pos < tlen_bytes) {
    return sdna_refuse(r_error, capacity,
                       "the %d type lengths at byte %d run past the %d-byte blob", sdna->type_count,
                       c.pos, c.length);
  }
  // The lengths are used where they lie in the blob, so swapping them here changes the copy. Each
  // short must be swapped exactly once, or it returns to the foreign order.
  short *lengths = reinterpret_cast<short *>(c.data + c.pos);
  if (swap) {
    for (int i = 0; i < sdna->type_count; i++) {
      lengths[i] = QVI_endian_swap_short(lengths[i]);
    }
  }
  sdna->type_lengths = lengths;
  c.pos += tlen_bytes;

  /* Each entry is at least the type index and the field count. */
  if (!sdna_read_section(&c, "STRC", 4, &count, r_error, capacity)) {
    return false;
  }
  sdna->struct_count = count;
  sdna->struct_table = MEM_calloc_array<short *>(size_t(std::max(count, 1)), "sdnastrcs");
  for (int i = 0; i < count; i++) {
    if (c.length - c.pos < 4) {
      return sdna_refuse(r_error, capacity, "struct %d of %d (at byte %d) is cut off", i, count,
                         c.pos);
    }
    // An entry is a run of shorts: type index, field count, then a (type, name) index pair for
    // each field. Field f therefore has its type at entry[2 + 2 * f] and its name at entry[3 + 2 *
    // f].
    short *entry = reinterpret_cast<short *>(c.data + c.pos);
    // The two header shorts must be swapped first, because the field count decides how many more
    // shorts belong to this entry.
    if (swap) {
      entry[0] = QVI_endian_swap_short(entry[0]);
      entry[1] = QVI_endian_swap_short(entry[1]);
    }
    const int fields = entry[1];
    if (fields < 0) {
      return sdna_refuse(r_error, capacity, "struct %d has a negative field count %d", i, fields);
    }
    // The 4 subtracted bytes are the entry's header, and each field takes 4 more. With 12 bytes
    // left, 2 fields fit and 3 do not.
    if ((c.length - c.pos - 4) / 4 < fields) {
      return sdna_refuse(r_error, capacity,
                         "struct %d (at byte %d) with %d fields runs past the %d-byte blob", i,
                         c.pos, fields, c.length);
    }
    if (swap) {
      for (int k = 2; k < 2 + 2 * fields; k++) {
        entry[k] = QVI_endian_swap_short(entry[k]);
      }
    }
    sdna->struct_table[i] = entry;
    c.pos += 4 + 4 * fields;
  }
  return true;
}

/* Element count of a name per the stored format: at every "]", multiply by the number read since
 * the matching "[". False when a number or the product exceeds INT32_MAX. */
static bool sdna_array_product(const char *name, int64_t *r_count)
{
  // A name without brackets keeps the product 1. "mat[4][3]" gives 4 * 3 = 12, "*tex[2]" gives 2,
  // and "data[]" gives 0 because no number was read between its brackets.
  int64_t product = 1;
  int64_t number = 0;
  for (const char *p = name; *p != '\0'; p++) {
    if (*p == '[') {
      // Resetting here drops digits that belong to the identifier, as in "uv2[3]", which counts 3.
      number = 0;
    } else if (*p == ']') {
      // Both factors are at most INT32_MAX, so the product fits in 64 bits before it is compared
      // with the limit.
      product *= number;
      if (product > INT32_MAX) {
        return false;
      }
    } else if (*p >= '0' && *p <= '9') {
      number = number * 10 + (*p - '0');
      if (number > INT32_MAX) {
        return false;
      }
    }
  }
  *r_count = product;
  return true;
}

static bool sdna_check_types(const SDNA *sdna, char *r_error, size_t capacity)
{
  // Must come first, as the loop below indexes the first ten entries of both type tables.
  if (sdna->type_count < SDNA_BASIC_TYPE_COUNT) {
    return sdna_refuse(r_error, capacity, "%d types, fewer than the %d basic types",
                       sdna->type_count, SDNA_BASIC_TYPE_COUNT);
  }
  for (int i = 0; i < SDNA_BASIC_TYPE_COUNT; i++) {
    if (std::strcmp(sdna->type_names[i], sdna_basic_types[i].name) != 0) {
      return sdna_refuse(r_error, capacity, "type %d is \"%s\", expected the basic type \"%s\"", i,
                         sdna->type_names[i], sdna_basic_types[i].name);
    }
    if (sdna->type_lengths[i] != sdna_basic_types[i].length) {
      return sdna_refuse(r_error, capacity, "basic type \"%s\" is %d bytes, expected %d",
                         sdna_basic_types[i].name, sdna->type_lengths[i],
                         sdna_basic_types[i].length);
    }
  }
  for (int i = SDNA_BASIC_TYPE_COUNT; i < sdna->type_count; i++) {
    if (sdna->type_lengths[i] < 0) {
      return sdna_refuse(r_error, capacity, "type %d \"%s\" has a negative length %d", i,
                         sdna->type_names[i], sdna->type_lengths[i]);
    }
    // Such a name need not be present. If it is, its length has to agree: "unsigned long" with 8
    // bytes is refused.
    for (const SdnaBasicType &alias : sdna_scalar_aliases) {
      if (std::strcmp(sdna->type_names[i], alias.name) == 0 &&
          sdna->type_lengths[i] != alias.length) {
        return sdna_refuse(r_error, capacity, "type %d \"%s\" is %d bytes, expected %d", i,
                           alias.name, sdna->type_lengths[i], alias.length);
      }
    }
  }
  /* Conversions find types by name, so one name must mean one type. */
  int *order = MEM_calloc_array<int>(size_t(sdna->type_count), "sdna type order");
  for (int i = 0; i < sdna->type_count; i++) {
    order[i] = i;
  }
  const char **names = sdna->type_names;
  // Sorting indices by name puts equal names side by side, so one pass over neighbours finds a
  // duplicate while the type table keeps its order.
  std::sort(order, order + sdna->type_count,
            [names](int a, int b) { return std::strcmp(names[a], names[b]) < 0; });
  bool ok = true;
  for (int i = 1; i < sdna->type_count && ok; i++) {
    if (std::strcmp(names[order[i - 1]], names[order[i]]) == 0) {
      // Equal names may come out of the sort in either order, so min and max report the lower
      // index first.
      ok = sdna_refuse(r_error, capacity, "type name \"%s\" appears twice (types %d and %d)",
                       names[order[i]], std::min(order[i - 1], order[i]),
                       std::max(order[i - 1], order[i]));
    }
  }
  MEM_free_block(order);
  return ok;
}

/* struct_of_type[t] is the struct of type t or -1; every struct type is unique and not basic. */
static bool sdna_check_struct_types(const SDNA *sdna, int *struct_of_type, char *r_error,
                                    size_t capacity)
{
  // 0 is a valid struct index, so the zeroed array has to be filled with -1 to mean "no struct".
  for (int t = 0; t < sdna->type_count; t++) {
    struct_of_type[t] = -1;
  }
  for (int s = 0; s < sdna->struct_count; s++) {
    const short *entry = sdna->struct_table[s];
    const int type = entry[0];
    if (type < SDNA_BASIC_TYPE_COUNT || type >= sdna->type_count) {
      return sdna_refuse(r_error, capacity, "struct %d has type index %d, outside %d..%d", s, type,
                         SDNA_BASIC_TYPE_COUNT, sdna->type_count - 1);
    }
    if (struct_of_type[type] != -1) {
      return sdna_refuse(r_error, capacity, "structs %d and %d both describe type \"%s\"",
                         struct_of_type[type], s, sdna->type_names[type]);
    }
    struct_of_type[type] = s;
    // The later checks and the lookups use these indices without testing them again, which is why
    // each pair is checked here.
    for (int f = 0; f < entry[1]; f++) {
      const int field_type = entry[2 + 2 * f];
      const int field_name = entry[3 + 2 * f];
      if (field_type < 0 || field_type >= sdna->type_count) {
        return sdna_refuse(r_error, capacity,
                           "struct \"%s\" field %d has type index %d, outside 0..%d",
                           sdna->type_names[type], f, field_type, sdna->type_count - 1);
      }
      if (field_name < 0 || field_name >= sdna->name_count) {
        return sdna_refuse(r_error, capacity,
                           "struct \"%s\" field %d has name index %d, outside 0..%d",
                           sdna->type_names[type], f, field_name, sdna->name_count - 1);
      }
    }
  }
  return true;
}

// Fills sdna->pointer_size, which the struct length check needs for pointer fields. ListBase must
// have exactly two fields: a length of 16 gives 8-byte pointers and a length of 8 gives 4-byte
// ones.
static bool sdna_check_pointer_size(SDNA *sdna, const int *struct_of_type, char *r_error,
                                    size_t capacity)
{
  int list_base = -1;
  for (int t = 0; t < sdna->type_count && list_base == -1; t++) {
    if (std::strcmp(sdna->type_names[t], "ListBase") == 0) {
      list_base = struct_of_type[t];
    }
  }
  if (list_base != -1 && sdna->struct_table[list_base][1] == 2) {
    const int length = sdna->type_lengths[sdna->struct_table[list_base][0]];
    // An odd length cannot hold two equal pointers. It yields 0, which the test below refuses.
    sdna->pointer_size = length % 2 == 0 ? length / 2 : 0;
  }
  // The order of the tests matters: list_base is compared with -1 before it is used as an index.
  if (list_base == -1 || sdna->struct_table[list_base][1] != 2 ||
      (sdna->pointer_size != 4 && sdna->pointer_size != 8)) {
    std::printf("ListBase struct error! Needs it to calculate pointerize.\n");
    return sdna_refuse(r_error, capacity,
                       "ListBase struct error! Needs it to calculate pointerize: %s",
                       list_base == -1 ? "no ListBase struct" : "ListBase is not two pointers");
  }
  return true;
}

// Adds up each struct's fields with no padding between them, so padding has to appear in the
// schema as fields. With 8-byte pointers, "*first" and "*last" add up to 16, which must equal the
// stored length of their struct.
static bool sdna_check_struct_lengths(const SDNA *sdna, char *r_error, size_t capacity)
{
  for (int s = 0; s < sdna->struct_count; s++) {
    const short *entry = sdna->struct_table[s];
    int64_t sum = 0;
    for (int f = 0; f < entry[1]; f++) {
      const char *name = sdna->name_table[entry[3 + 2 * f]];
      int64_t count = 0;
      if (!sdna_array_product(name, &count)) {
        return sdna_refuse(r_error, capacity,
                           "struct \"%s\" field \"%s\" has an array size past 2^31",
                           sdna->type_names[entry[0]], name);
      }
      // A pointer's size does not depend on the type it points to, so "*next" counts as
      // pointer_size even when its type is void.
      const int64_t element =
          sdna_name_is_pointer(name) ? sdna->pointer_size : sdna->type_lengths[entry[2 + 2 * f]];
      sum += element * count;
      // Testing after each field keeps the 64-bit sum far from overflow however many fields
      // follow.
      if (sum > INT32_MAX) {
        return sdna_refuse(r_error, capacity, "struct \"%s\" grows past 2^31 bytes at \"%s\"",
                           sdna->type_names[entry[0]], name);
      }
    }
    if (sum != sdna->type_lengths[entry[0]]) {
      return sdna_refuse(r_error, capacity,
                         "struct \"%s\" is %d bytes but its fields add up to %lld bytes",
                         sdna->type_names[entry[0]], sdna->type_lengths[entry[0]], (long long)sum);
    }
  }
  return true;
}

/* Depth-first search over "embeds by value" edges; a struct met again on the current path embeds
 * itself. Iterative: a hostile schema may chain thousands of structs. */
static bool sdna_check_embedding(const SDNA *sdna, const int *struct_of_type, char *r_error,
                                 size_t capacity)
{
  const int n = sdna->struct_count;
  if (n == 0) {
    return true;
  }
  /* state: 0 unvisited, 1 on the path, 2 done. */
  int *state = MEM_calloc_array<int>(size_t(n), "sdna embed state");
  // n slots are enough for either stack: a struct is pushed only while unvisited and is marked at
  // once, so none is on the path twice.
  int *stack_struct = MEM_calloc_array<int>(size_t(n), "sdna embed stack");
  int *stack_field = MEM_calloc_array<int>(size_t(n), "sdna embed stack");
  bool ok = true;
  for (int root = 0; root < n && ok; root++) {
    if (state[root] != 0) {
      continue;
    }
    int depth = 0;
    stack_struct[0] = root;
    stack_field[0] = 0;
    state[root] = 1;
    while (depth >= 0 && ok) {
      const int s = stack_struct[depth];
      const short *entry = sdna->struct_table[s];
      // The increment stores the next field to visit, so the walk resumes after the embedded
      // struct once that child is popped.
      const int f = stack_field[depth]++;
      // Each field has been followed, so the struct is marked done. Later fields of this type skip
      // it, and each struct is walked only once.
      if (f >= entry[1]) {
        state[s] = 2;
        depth--;
        continue;
      }
      // A pointer field embeds nothing, which is why a struct may hold a "*next" of its own type.
      if (sdna_name_is_pointer(sdna->name_table[entry[3 + 2 * f]])) {
        continue;
      }
      // -1 means a type with no struct entry, such as a basic type, so there is nothing to descend
      // into.
      const int child = struct_of_type[entry[2 + 2 * f]];
      if (child == -1 || state[child] == 2) {
        continue;
      }
      // If A embeds B and B embeds A, both are in state 1 when B's field leads back to A. The
      // length check alone would miss some cycles: a 0-byte struct whose only field is itself adds
      // up correctly.
      if (state[child] == 1) {
        ok = sdna_refuse(r_error, capacity,
                         "struct \"%s\" embeds itself by value (through field \"%s\" of \"%s\")",
                         sdna->type_names[sdna->struct_table[child][0]],
                         sdna->name_table[entry[3 + 2 * f]], sdna->type_names[entry[0]]);
        break;
      }
      state[child] = 1;
      depth++;
      stack_struct[depth] = child;
      stack_field[depth] = 0;
    }
  }
  MEM_free_block(stack_field);
  MEM_free_block(stack_struct);
  MEM_free_block(state);
  return ok;
}

static bool sdna_check_catalogue(SDNA *sdna, char *r_error, size_t capacity)
{
  if (!sdna_check_types(sdna, r_error, capacity)) {
    return false;
  }
  int *struct_of_type = MEM_calloc_array<int>(size_t(sdna->type_count), "sdna struct of type");
  // The order is fixed by what each step needs. The first fills struct_of_type and validates the
  // indices, the second sets the pointer size the third adds up with, and the last follows
  // struct_of_type. The first failure stops the chain, and the array is freed either way.
  const bool ok = sdna_check_struct_types(sdna, struct_of_type, r_error, capacity) &&
                  sdna_check_pointer_size(sdna, struct_of_type, r_error, capacity) &&
                  sdna_check_struct_lengths(sdna, r_error, capacity) &&
                  sdna_check_embedding(sdna, struct_of_type, r_error, capacity);
  MEM_free_block(struct_of_type);
  return ok;
}

// Returns a schema the caller releases with SDNA_free, or nullptr with the reason in r_error. On
// success r_error, when given, holds an empty string.
SDNA *SDNA_from_blob(const void *blob, int length, bool switch_byte_order, char *r_error,
                     size_t error_capacity)
{
  if (r_error != nullptr && error_capacity > 0) {
    r_error[0] = '\0';
  }
  if (blob == nullptr || length <= 0) {
    sdna_refuse(r_error, error_capacity, "the schema is empty (%d bytes)", length);
    return nullptr;
  }
  SDNA *sdna = MEM_calloc_struct<SDNA>("sdna");
  sdna->blob = static_cast<char *>(MEM_alloc_block(size_t(length), "sdna_data"));
  if (sdna->blob == nullptr) {
    MEM_free_block(sdna);
    sdna_refuse(r_error, error_capacity, "no memory for a %d-byte schema", length);
    return nullptr;
  }
  // Working on a copy leaves the caller's bytes unchanged by the swapping, and the caller may
  // release them after the call.
  std::memcpy(sdna->blob, blob, size_t(length));
  sdna->blob_length = length;

  int gravity_fix = -1;
  if (!sdna_parse_tables(sdna, switch_byte_order, &gravity_fix, r_error, error_capacity) ||
      !sdna_check_catalogue(sdna, r_error, error_capacity)) {
    // The object was allocated zeroed, so tables the parse did not reach are null and SDNA_free
    // skips them.
    SDNA_free(sdna);
    return nullptr;
  }
  if (gravity_fix != -1) {
    for (int s = 0; s < sdna->struct_count; s++) {
      short *entry = sdna->struct_table[s];
      if (entry[1] >= 5 && std::strcmp(sdna->type_names[entry[0]], "ClothSimSettings") == 0) {
        // Field 4 is the fifth field, so this writes its type at entry[10]. It has to wait until
        // the checks are done: a void field counts 0 bytes, and the struct's fields would no
        // longer add up to its length.
        entry[2 + 2 * 4] = SDNA_TYPE_VOID;
      }
    }
  }
  return sdna;
}

// Never returns null: if the built-in schema fails to parse, the process ends here. The blob is
// read without byte swapping.
SDNA *SDNA_from_program_blob(void)
{
  char error[256];
  SDNA *sdna =
      SDNA_from_blob(SDNA_program_blob, SDNA_program_blob_length, false, error, sizeof(error));
  if (sdna == nullptr) {
    std::printf("error: the program's own structure schema does not parse: %s\n", error);
    // abort does not have to flush buffered output, so the message could be lost without this.
    std::fflush(stdout);
    std::abort();
  }
  return sdna;
}

// Accepts null and partly built schemas. Strings, type lengths and struct entries have no
// allocations of their own, so pointers to them obtained from lookups end with the blob.
void SDNA_free(SDNA *sdna)
{
  if (sdna == nullptr) {
    return;
  }
  if (sdna->blob != nullptr) {
    MEM_free_block(sdna->blob);
  }
  if (sdna->name_table != nullptr) {
    MEM_free_block(sdna->name_table);
  }
  if (sdna->type_names != nullptr) {
    MEM_free_block(sdna->type_names);
  }
  if (sdna->struct_table != nullptr) {
    MEM_free_block(sdna->struct_table);
  }
  MEM_free_block(sdna);
}

// Tries the struct found last before scanning, which makes repeated lookups of one name cheap. A
// hit gives the same index as the scan would, because type names and struct types are unique. The
// cached index is written to the schema, so the parameter cannot be const.
int SDNA_struct_index(SDNA *sdna, const char *type_name)
{
  if (sdna->last_found >= 0 && sdna->last_found < sdna->struct_count &&
      std::strcmp(sdna->type_names[sdna->struct_table[sdna->last_found][0]], type_name) == 0) {
    return sdna->last_found;
  }
  for (int s = 0; s < sdna->struct_count; s++) {
    if (std::strcmp(sdna->type_names[sdna->struct_table[s][0]], type_name) == 0) {
      sdna->last_found = s;
      return s;
    }
  }
  // A miss leaves the cached index unchanged.
  return -1;
}

// Does the same search without reading or updating the cached index, so it works on a const
// schema.
const short *SDNA_struct_entry(const SDNA *sdna, const char *type_name)
{
  for (int s = 0; s < sdna->struct_count; s++) {
    if (std::strcmp(sdna->type_names[sdna->struct_table[s][0]], type_name) == 0) {
      return sdna->struct_table[s];
    }
  }
  return nullptr;
}

int SDNA_struct_length(const SDNA *sdna, int struct_index)
{
  // The -1 that SDNA_struct_index returns for an unknown name can be passed in directly and comes
  // back as -1.
  if (struct_index < 0 || struct_index >= sdna->struct_count) {
    return -1;
  }
  return sdna->type_lengths[sdna->struct_table[struct_index][0]];
}

// Scans the table on each call, as the struct_of_type array used while parsing is freed once the
// checks finish.
int sdna_struct_of_type(const SDNA *sdna, int type_index)
{
  for (int s = 0; s < sdna->struct_count; s++) {
    if (sdna->struct_table[s][0] == type_index) {
      return s;
    }
  }
  return -1;
}

// Gives 1 for a name without brackets and 0 for empty brackets. -1 means a number or the product
// is too large for an int.
int SDNA_name_array_length(const char *name)
{
  int64_t count = 0;
  if (!sdna_array_product(name, &count)) {
    return -1;
  }
  return int(count);
}

// Size of the whole field in bytes, arrays included: a float "co[3]" takes 12, and "*mat[4]" with
// 8-byte pointers takes 32. An index out of range gives 0, the same result as a void field.
int SDNA_field_size(const SDNA *sdna, int name_index, int type_index)
{
  if (name_index < 0 || name_index >= sdna->name_count || type_index < 0 ||
      type_index >= sdna->type_count) {
    return 0;
  }
  const char *name = sdna->name_table[name_index];
  const int element =
      sdna_name_is_pointer(name) ? sdna->pointer_size : sdna->type_lengths[type_index];
  /* A parsed schema's names have fitting products (checked in the parse). */
  return element == 0 ? 0 : element * std::max(SDNA_name_array_length(name), 0);
}

bool sdna_names_match_ignoring_array(const char *a, const char *b)
{
  // Stops at the first difference, at the end, or at the first bracket. A leading "*" is compared
  // like any other character, so "*next" does not match "next".
  while (*a != '\0' && *a != '[' && *a == *b) {
    a++;
    b++;
  }
  // "co[3]" and "co[2]" both stop at "[" and match, while "co" against "col" stops at the
  // terminator and "l" and does not.
  return *a == *b && (*a == '\0' || *a == '[');
}

int sdna_find_field(const SDNA *sdna, const char *type_name, const char *field_name,
                    const short *entry, const short **r_pair)
{
  // The offset is the sum of the sizes of the fields before the match. After an int "a" and a
  // float "co[3]", the next field lies at 4 + 12 = 16.
  int offset = 0;
  for (int f = 0; f < entry[1]; f++) {
    const short *pair = entry + 2 + 2 * f;
    if (sdna_names_match_ignoring_array(field_name, sdna->name_table[pair[1]])) {
      if (std::strcmp(sdna->type_names[pair[0]], type_name) != 0) {
        return -1;
      }
      if (r_pair != nullptr) {
        *r_pair = pair;
      }
      return offset;
    }
    offset += SDNA_field_size(sdna, pair[1], pair[0]);
  }
  return -1;
}

// Goes through SDNA_struct_index, so asking for several fields of one struct in a row scans the
// struct table only once. An unknown struct and an unknown field both give -1.
int SDNA_field_offset(SDNA *sdna, const char *struct_name, const char *field_type,
                      const char *field_name)
{
  const int s = SDNA_struct_index(sdna, struct_name);
  if (s == -1) {
    return -1;
  }
  return sdna_find_field(sdna, field_type, field_name, sdna->struct_table[s], nullptr);
}
