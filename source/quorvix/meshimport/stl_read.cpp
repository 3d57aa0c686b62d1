/*
 * Recognises STL files by name or by content and turns their triangles into mesh objects of a
 * scene. The two checks only answer 1 or 0; each reader opens the path again itself and tells of
 * failures through import_report, as it returns nothing. Both readers give each triangle three
 * vertices of its own, so face i uses vertices 3i, 3i+1 and 3i+2 and equal corners are not joined.
 * The binary reader makes one object per chunk as it goes, while the text reader gathers all
 * coordinates first and makes its object only once the whole text has parsed.
 */
#include "QKE_foreign_import.h"
#include "import_intern.h"

#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

// Three vertices per triangle make 1,999,999,998 vertices at most in one mesh, which still fits
// the int vertex numbers of MFace; a larger file is spread over several objects.
constexpr uint32_t STL_CHUNK_TRIANGLES = 666666666;
// 80 bytes of free header and the 4-byte triangle count.
constexpr size_t STL_HEADER_SIZE = 84;
// 12 bytes of normal, 36 bytes for three corners of three floats, and 2 attribute bytes. The
// records are packed, so this is not a size to take from a struct.
constexpr size_t STL_TRIANGLE_SIZE = 50;
constexpr int STL_TEXT_ROOM = 10000;
/* Triangles read from the file per fread. */
constexpr size_t STL_READ_BLOCK = 4096;

// Takes null so that the failed-allocation path can release whichever of its two arrays it did
// get.
void free_block(void *block)
{
  if (block != nullptr) {
    MEM_free_block(block);
  }
}

// Copies the bytes instead of casting the pointer, because floats inside 50-byte records are not
// aligned. The file is little-endian, so a big-endian host swaps them first.
float read_le_float(const unsigned char *bytes)
{
  uint32_t bits;
  std::memcpy(&bits, bytes, 4);
  if constexpr (std::endian::native == std::endian::big) {
    bits = __builtin_bswap32(bits);
  }
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// True when the line holds the keyword and, unless next_lower is null, the second word somewhere
// behind it. Only all-lower and all-upper spellings match, so "Facet" fails. Text before or
// between the words is ignored.
bool has_keyword_then(const char *line, const char *lower, const char *upper,
                      const char *next_lower, const char *next_upper)
{
  const char *found = std::strstr(line, lower);
  if (found == nullptr) {
    found = std::strstr(line, upper);
  }
  if (found == nullptr) {
    return false;
  }
  if (next_lower == nullptr) {
    return true;
  }
  // The length of lower serves for both spellings, so upper must be equally long.
  const char *rest = found + std::strlen(lower);
  return std::strstr(rest, next_lower) != nullptr || std::strstr(rest, next_upper) != nullptr;
}

/* A plain decimal number ([-]digits[.digits][e[+-]digits]) of at most 24 significant bits and a
 * power of ten within 10^10, which float arithmetic rounds exactly as strtof does (one correctly
 * rounded product or quotient of exact values, after Clinger). Returns the end of the number, or
 * null when the text needs the full parser. */
const char *parse_plain_float(const char *p, const char *end, float *out)
{
  // Each entry is exact as a float: 10^10 is 5^10 * 2^10, and 5^10 = 9,765,625 lies below 2^24.
  // The next powers would not all be, hence the limit of 10 on the exponent.
  static const float powers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const bool negative = p < end && *p == '-';
  p += negative;
  uint64_t mantissa = 0;
  int digits = 0, exponent = 0;
  const char *first_digit = p;
  for (; p < end && *p >= '0' && *p <= '9'; p++, digits++) {
    mantissa = mantissa * 10 + uint64_t(*p - '0');
    // Lets 19 digits through, and the largest such number fits in 64 bits. The twentieth may
    // already have wrapped the mantissa, so the text is given up here before that value is used.
    if (digits > 18) {
      return nullptr;
    }
  }
  if (p < end && *p == '.') {
    p++;
    for (; p < end && *p >= '0' && *p <= '9'; p++, digits++) {
      mantissa = mantissa * 10 + uint64_t(*p - '0');
      exponent--;
      if (digits > 18) {
        return nullptr;
      }
    }
  }
  if (digits == 0 || (p == first_digit + 1 && *first_digit == '.')) {
    return nullptr;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char *q = p + 1;
    const bool exp_negative = q < end && *q == '-';
    q += (q < end && (*q == '-' || *q == '+'));
    int value = 0, exp_digits = 0;
    for (; q < end && *q >= '0' && *q <= '9' && exp_digits < 4; q++, exp_digits++) {
      value = value * 10 + (*q - '0');
    }
    // An "e" without digits, or an exponent of more than four digits, is left to the full parser.
    if (exp_digits == 0 || (q < end && *q >= '0' && *q <= '9')) {
      return nullptr;
    }
    exponent += exp_negative ? -value : value;
    p = q;
  }
  // Drops trailing zeros only while the mantissa is too large for a float. "1.50000000" arrives as
  // 150000000 with exponent -8, becomes 15000000 with exponent -7, and is then divided exactly
  // once by 10^7.
  while (mantissa != 0 && mantissa % 10 == 0 && mantissa >= (uint64_t(1) << 24)) {
    mantissa /= 10;
    exponent++;
  }
  if (mantissa >= (uint64_t(1) << 24) || exponent < -10 || exponent > 10) {
    return nullptr;
  }
  float value = float(mantissa);
  value = exponent < 0 ? value / powers[-exponent] : value * powers[exponent];
  *out = negative ? -value : value;
  return p;
}

/* The three numbers after "vertex"; false for a line without the keyword or the numbers. */
bool read_vertex(const char *line, float co[3])
{
  const char *found = std::strstr(line, "vertex");
  if (found == nullptr) {
    found = std::strstr(line, "VERTEX");
  }
  if (found == nullptr) {
    return false;
  }
  const char *p = found + 6;
  const char *line_end = p + std::strlen(p);
  for (int c = 0; c < 3; c++) {
    /* Plain numbers take the fast exact path; anything else (a plus sign, hexadecimal, long
     * mantissas, a number not followed by white space) goes to strtof itself. */
    const char *start = p;
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n' || *start == '\v' ||
           *start == '\f') {
      start++;
    }
    const char *parsed = parse_plain_float(start, line_end, &co[c]);
    const char next = parsed ? *parsed : '\0';
    if (parsed && (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '\0')) {
      p = parsed;
      continue;
    }
    char *end;
    // Starts from p and not from start, since strtof skips white space itself. An unmoved end
    // means that there was no number, which makes the whole line bad.
    co[c] = std::strtof(p, &end);
    if (end == p) {
      return false;
    }
    p = end;
  }
  return true;
}

} // namespace

// Compares the last three characters in either case, so "part.STL" passes; the dot is not looked
// at. Shorter names are turned away first, as ext would otherwise point before the string.
int stl_name_has_extension(const char *path)
{
  const size_t len = std::strlen(path);
  if (len < 3) {
    return 0;
  }
  const char *ext = path + len - 3;
  return (ext[0] == 's' || ext[0] == 'S') && (ext[1] == 't' || ext[1] == 'T') &&
         (ext[2] == 'l' || ext[2] == 'L');
}

// Looks at no more than the first 1000 bytes. The word "solid" alone does not decide, because a
// binary header may begin with it too; a single byte of 0x80 or above makes the answer 0.
// Unreadable and empty files also give 0.
int stl_file_is_ascii(const char *path)
{
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    return 0;
  }
  unsigned char buffer[1000];
  const size_t read = std::fread(buffer, 1, sizeof(buffer), file);
  std::fclose(file);
  if (read == 0) {
    return 0;
  }
  for (size_t i = 0; i < read; i++) {
    if (buffer[i] >= 0x80) {
      return 0;
    }
  }
  return read >= 5 &&
         (std::memcmp(buffer, "solid", 5) == 0 || std::memcmp(buffer, "SOLID", 5) == 0);
}

void stl_read_binary(Scene *scene, const char *path)
{
  import_selection_begin();
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    import_report("Can't read file: %s.", std::strerror(errno));
    return;
  }
  if (std::fseek(file, 80, SEEK_SET) != 0) {
    import_report("Failed reading file: %s.", std::strerror(errno));
    std::fclose(file);
    return;
  }
  unsigned char count_bytes[4];
  if (std::fread(count_bytes, 1, 4, file) != 4) {
    if (std::feof(file)) {
      import_report("Failed reading file: premature end of file.");
    } else {
      import_report("Failed reading file: %s.", std::strerror(errno));
    }
    std::fclose(file);
    return;
  }
  // Put together byte by byte, which gives the little-endian count on any host.
  const uint32_t count = uint32_t(count_bytes[0]) | uint32_t(count_bytes[1]) << 8 |
                         uint32_t(count_bytes[2]) << 16 | uint32_t(count_bytes[3]) << 24;

  /* The count is checked against the file before anything is allocated. */
  struct stat st;
  if (fstat(fileno(file), &st) != 0) {
    import_report("Failed reading file: %s.", std::strerror(errno));
    std::fclose(file);
    return;
  }
  // A count of 12 needs 84 + 12 * 50 = 684 bytes. Longer files are accepted and their extra bytes
  // never read.
  const size_t needed = STL_HEADER_SIZE + STL_TRIANGLE_SIZE * size_t(count);
  if (needed > size_t(st.st_size)) {
    import_report("Failed reading file: %u triangles need %zu bytes, the file \"%s\" has %zu.", count,
               needed, path, size_t(st.st_size));
    std::fclose(file);
    return;
  }
  if (count == 0) {
    std::fclose(file);
    return;
  }

  unsigned char *block = static_cast<unsigned char *>(
      MEM_alloc_block(STL_READ_BLOCK * STL_TRIANGLE_SIZE, "stl_read_binary block"));
  // 700,000,000 triangles give two chunks, one of 666,666,666 and one with the remaining
  // 33,333,334.
  const uint32_t chunks = count / STL_CHUNK_TRIANGLES + 1;
  for (uint32_t chunk = 0; chunk < chunks; chunk++) {
    const uint32_t n = chunk + 1 < chunks ? STL_CHUNK_TRIANGLES : count % STL_CHUNK_TRIANGLES;
    MVert *verts =
        static_cast<MVert *>(MEM_alloc_block_zeroed(sizeof(MVert) * 3 * size_t(n), "mverts"));
    MFace *faces = static_cast<MFace *>(MEM_alloc_block_zeroed(sizeof(MFace) * size_t(n), "mface"));
    if ((verts == nullptr || faces == nullptr) && n != 0) {
      import_report("Can't allocate storage for %u faces!", n);
      free_block(verts);
      free_block(faces);
      break;
    }
    uint32_t done = 0;
    while (done < n) {
      const size_t want = std::min<size_t>(STL_READ_BLOCK, n - done);
      const size_t got = std::fread(block, STL_TRIANGLE_SIZE, want, file);
      for (size_t t = 0; t < got; t++) {
        // Steps over the stored normal, which is not used; the 2 attribute bytes at the end of the
        // record are left unread as well.
        const unsigned char *tri = block + t * STL_TRIANGLE_SIZE + 12;
        MVert *v = &verts[3 * size_t(done + t)];
        for (int k = 0; k < 3; k++) {
          for (int c = 0; c < 3; c++) {
            v[k].co[c] = read_le_float(tri + 12 * k + 4 * c);
          }
        }
        MFace *face = &faces[done + t];
        face->v1 = int(3 * (done + t));
        face->v2 = int(3 * (done + t) + 1);
        face->v3 = int(3 * (done + t) + 2);
      }
      done += uint32_t(got);
      if (got < want) {
        break;
      }
    }
    // The file ended or failed inside this chunk, so its arrays are dropped whole. Objects of
    // earlier chunks stay in the scene. The number reported counts from the start of the chunk.
    if (done < n) {
      import_report("Problems reading face %u!", done);
      MEM_free_block(verts);
      MEM_free_block(faces);
      break;
    }
    Object *ob = import_add_mesh_object(scene, int(3 * n), int(n), verts, faces);
    Mesh *me = ob ? static_cast<Mesh *>(ob->data) : nullptr;
    if (me == nullptr) {
      break;
    }
    import_finish_mesh(me);
  }
  MEM_free_block(block);
  std::fclose(file);
}

void stl_read_ascii(Scene *scene, const char *path)
{
  import_selection_begin();
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) {
    import_report("Can't read file: %s.", std::strerror(errno));
    return;
  }
  // Has to come before the first read from the stream, as setvbuf may not be called after other
  // operations on it.
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  int room = STL_TEXT_ROOM;
  float *coords =
      static_cast<float *>(MEM_alloc_block(sizeof(float) * 9 * size_t(room), "stl coords"));
  if (coords == nullptr) {
    import_report("Can't allocate storage for %d faces!", room);
    std::fclose(file);
    return;
  }

  /* Lines are read whole, however long: a line cut in two would be read as two bad lines. */
  size_t line_room = 2048;
  char *line = static_cast<char *>(MEM_alloc_block(line_room, "stl line"));
  if (line == nullptr) {
    import_report("Can't allocate storage for %d faces!", room);
    MEM_free_block(coords);
    std::fclose(file);
    return;
  }
  int line_number = 0;
  const char *failure = nullptr;
  // Puts the next line into the shared buffer, and on failure sets the message that is reported
  // after the loop. The number goes up before the read, so the report names the line that could
  // not be had.
  auto next_line = [&]() {
    line_number++;
    if (fgets_unlocked(line, int(line_room), file) == nullptr) {
      failure = "Can't read line!";
      return false;
    }
    size_t len = std::strlen(line);
    // A full buffer whose last character is no line break means that the line goes on. The rest is
    // read over the old terminator at line + len, after the buffer has doubled.
    while (len + 1 == line_room && line[len - 1] != '\n') {
      char *longer = line_room > SIZE_MAX / 4 ? nullptr :
                                                 static_cast<char *>(MEM_reallocate_block(
                                                     line, line_room * 2));
      if (longer == nullptr) {
        failure = "Line too long!";
        return false;
      }
      line = longer;
      line_room *= 2;
      const size_t chunk = line_room - len > size_t(INT_MAX) ? size_t(INT_MAX) : line_room - len;
      if (fgets_unlocked(line + len, int(chunk), file) == nullptr) {
        break; /* the last line, without its end */
      }
      len += std::strlen(line + len);
    }
    return true;
  };

  int count = 0;
  // The first line, with the name of the solid, is passed over unchecked. From here on, each turn
  // of the loop begins with a line that is read but not yet examined.
  if (next_line() && next_line()) {
    while (true) {
      if (std::strstr(line, "endsolid") || std::strstr(line, "ENDSOLID")) {
        break;
      }
      if (count > 0 && count % STL_TEXT_ROOM == 0 && count == room) {
        /* Geometric growth keeps large files linear; the room stays a multiple of 10,000. */
        const int grown = room > 0x7fffffff / 2 / 9 ? -1 : room * 2;
        float *bigger = grown < 0 ? nullptr
                                  : static_cast<float *>(MEM_reallocate_block(
                                        coords, sizeof(float) * 9 * size_t(grown)));
        if (bigger == nullptr) {
          import_report("Can't allocate storage for %d faces!", grown);
          MEM_free_block(coords);
          std::fclose(file);
          return;
        }
        coords = bigger;
        room = grown;
      }
      if (!has_keyword_then(line, "facet", "FACET", "normal", "NORMAL")) {
        failure = "Bad normal line!";
        break;
      }
      if (!next_line()) {
        break;
      }
      if (!has_keyword_then(line, "outer", "OUTER", "loop", "LOOP")) {
        failure = "Bad outer loop!";
        break;
      }
      // The slot behind the last complete triangle. It counts only after "endfacet" has been seen.
      float *co = coords + 9 * size_t(count);
      bool vertices_read = true;
      for (int k = 0; k < 3 && vertices_read; k++) {
        if (!next_line()) {
          vertices_read = false;
        } else if (!read_vertex(line, co + 3 * k)) {
          failure = "Bad vertex!";
          vertices_read = false;
        }
      }
      if (!vertices_read) {
        break;
      }
      if (!next_line()) {
        break;
      }
      if (!has_keyword_then(line, "endloop", "ENDLOOP", nullptr, nullptr)) {
        failure = "Bad endloop!";
        break;
      }
      if (!next_line()) {
        break;
      }
      if (!has_keyword_then(line, "endfacet", "ENDFACET", nullptr, nullptr)) {
        failure = "Bad endfacet!";
        break;
      }
      count++;
      if (!next_line()) {
        break;
      }
    }
  }
  std::fclose(file);
  MEM_free_block(line);
  // Any failure, including an end of file before "endsolid", discards every triangle read so far.
  // The messages are literals, so they outlive the freed line buffer.
  if (failure != nullptr) {
    import_report("Line %d: %s", line_number, failure);
    MEM_free_block(coords);
    return;
  }

  // Growth ends at room for 163,840,000 triangles, so 3 * count stays within int. Null arrays are
  // passed here, and the mesh's own are filled below if it has them.
  Object *ob = import_add_mesh_object(scene, 3 * count, count, nullptr, nullptr);
  Mesh *me = ob ? static_cast<Mesh *>(ob->data) : nullptr;
  if (me != nullptr && me->mvert != nullptr && me->mface != nullptr) {
    for (int i = 0; i < count; i++) {
      for (int k = 0; k < 3; k++) {
        std::memcpy(me->mvert[3 * i + k].co, coords + 9 * size_t(i) + 3 * k, sizeof(float) * 3);
      }
      MFace *face = &me->mface[i];
      face->v1 = 3 * i;
      face->v2 = 3 * i + 1;
      face->v3 = 3 * i + 2;
    }
  }
  MEM_free_block(coords);
  if (me != nullptr) {
    import_finish_mesh(me);
  }
}
