/* Inventor 1.0 and VRML 1.0 text files. No scene graph is built: the reader blanks comments,
 * finds every node it knows by the name before each "{", parses the number lists of the node's
 * fields, merges consecutive indexed shapes of one kind that share a coordinate node, then turns
 * each shape into a display list using the nearest earlier coordinate and colour nodes. Groups
 * and transformations are not interpreted. */
#include "QKE_foreign_import.h"
#include "import_intern.h"
#include "inventor_intern.h"

#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"

#include "object_types.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Filled by iv_color_index during conversion and read afterwards by import_displists_to_mesh, so
// it must stay unchanged between the two. Entries at or past count have no meaning.
IvColorTable iv_colors;

namespace {

constexpr int IV_MAX_FIELDS = 10;
// Capacity, in numbers, of the one scratch list that is reused for each field; at four bytes each
// it takes 12 MB.
constexpr int IV_STACK_SIZE = 3000000;

// One node found in the text. nodename and fieldname point into iv.buffer, so a node must not be
// used once the buffer is freed. The data arrays are its own allocations. A field that is missing
// or holds no numbers has datalen 0 and null data, so check the length before reading a list.
struct IvNode {
  IvNode *next, *prev;
  char *nodename;
  char *fieldname[IV_MAX_FIELDS];
  int datalen[IV_MAX_FIELDS];
  float *data[IV_MAX_FIELDS];
  /* A shape's own coordinates (Inventor 2.1 "vertexProperty VertexProperty { vertex [...] }"),
   * owned and outside the node list; null for shapes using an earlier coordinate node. */
  IvNode *vertex_property;
};

/* The state of the one import that runs at a time. */
struct IvImport {
  ListBase nodes;
  float *stack;
  char *buffer;
  char *buffer_end;
  /* The last colour node before the node being converted, carried forward by the conversion
   * loop so that a shape does not search back for it. */
  IvNode *colour;
  bool cut_reported; /* a list longer than the stack has been reported */
};
IvImport iv;

// A field's position in fields is its slot in IvNode, and the conversion reads slots by number:
// data[2] and data[3] of a NURBS node are its u and v knots. Reordering a row therefore changes
// what the conversion reads.
struct IvNodeKind {
  const char *name;
  const char *fields[4];
  bool skip_after; /* coordinate, index and count nodes: the scan resumes after their list */
};

const IvNodeKind iv_kinds[] = {
    {"Coordinate3", {"point"}, true},
    {"Coordinate4", {"point"}, true},
    {"VertexProperty", {"vertex"}, true},
    {"IndexedLineSet", {"coordIndex"}, true},
    {"IndexedTriangleMesh", {"coordIndex"}, true},
    {"IndexedFaceSet", {"coordIndex"}, true},
    {"IndexedTriangleStripSet", {"coordIndex"}, true},
    {"FaceSet", {"numVertices"}, true},
    {"TriangleStripSet", {"numVertices"}, true},
    {"Material", {"diffuseColor", "ambientColor"}, false},
    {"BaseColor", {"rgb"}, false},
    {"PackedColor", {"rgba"}, false},
    {"QuadMesh", {"verticesPerColumn", "verticesPerRow"}, false},
    {"IndexedNurbsSurface", {"numUControlPoints", "numVControlPoints", "uKnotVector", "vKnotVector"}, false},
    {"NurbsSurface", {"numUControlPoints", "numVControlPoints", "uKnotVector", "vKnotVector"}, false},
};

bool is_name(const IvNode *node, const char *name)
{
  return std::strcmp(node->nodename, name) == 0;
}

bool is_coordinate(const IvNode *node)
{
  return is_name(node, "Coordinate3") || is_name(node, "Coordinate4");
}

bool is_blank(char c)
{
  return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

/* A list value as an index: the value truncated, or INT32_MIN for values no int holds. */
int iv_int(float value)
{
  // A negated range test also catches NaN, which fails both comparisons. The limit is the largest
  // float below 2^31. INT32_MIN is negative but not -1, so the index readers count such a value as
  // out of range and not as a separator.
  if (!(value > -2147483520.0f && value < 2147483520.0f)) {
    return INT32_MIN;
  }
  return int(value);
}

// Gives back the bit pattern that iv_finddata stored for a hexadecimal number. Packed colours
// travel through the float lists as raw bits, because converting their value would round it to the
// 24 significant bits of a float.
uint32_t iv_bits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

/* Parses field of node into slot, looking from `from` (null: right after the node name) to the
 * node's end; returns how far it read, counted from the node name. */
int iv_finddata(const char *field, IvNode *node, int slot, char *from = nullptr)
{
  char *name = node->nodename;
  char *p = from ? from : name + std::strlen(name) + 1;
  char *end = iv.buffer_end;
  const size_t flen = std::strlen(field);
  char *found = nullptr;
  // The search ends at the first closing brace, so the field of a following node is not taken by
  // mistake. Without a match the slot stays empty and the distance to that brace is returned.
  for (; p < end && *p != '}'; p++) {
    if (size_t(end - p) >= flen && std::memcmp(p, field, flen) == 0) {
      found = p;
      break;
    }
  }
  if (!found) {
    return int(p - name);
  }
  p = found + flen;
  if (p >= end) {
    return int(p - name);
  }
  *p++ = '\0';
  while (p < end && is_blank(*p)) {
    p++;
  }
  // A field without a bracket has no end mark of its own and runs to a carriage return or the
  // closing brace. In "verticesPerColumn 2\n verticesPerRow 2 }" the first field collects both
  // numbers, so users of single values take entry 0 and only check that the list is not empty.
  char endchar = '\r';
  if (p < end && *p == '[') {
    endchar = ']';
    p++;
  }
  int count = 0;
  // p moves on by single characters even after a number was taken. The test on the character
  // before it lets a number begin only at the start of a word, so "12.5" is read once, and the 5
  // of "1e-5" or a digit inside a name starts nothing.
  for (; p < end && *p != endchar && *p != '}'; p++) {
    const char c = *p;
    const char before = p[-1];
    /* A number right after the opening bracket counts too: "[3, 2, 1, 0, -1" is four indices. */
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-') ||
        !(is_blank(before) || before == '\0' || before == ',' || before == '['))
    {
      continue;
    }
    float value;
    // Hexadecimal numbers are kept as bits: 0xff0000ff becomes the float with that pattern. hex is
    // zeroed and one longer than the copy, so strtoul finds an end; it stops by itself at a comma
    // or blank.
    if (p + 1 < end && p[1] == 'x') {
      char hex[17] = {};
      for (int k = 0; k < 16 && p + k < end; k++) {
        hex[k] = p[k];
      }
      const uint32_t bits = uint32_t(std::strtoul(hex, nullptr, 16));
      std::memcpy(&value, &bits, 4);
    }
    else {
      char text[64];
      int len = 0;
      // Only 63 characters are stored but len can reach 64, which marks a word too long for text;
      // it then counts as 0. A bracket stuck to the number, as in "3]", is copied too and ignored
      // by strtof.
      while (p + len < end && p[len] != ',' && p[len] != ' ' && p[len] != '\n' && p[len] != '\0' &&
             len < 64)
      {
        if (len < 63) {
          text[len] = p[len];
        }
        len++;
      }
      if (len >= 64) {
        value = 0.0f;
      }
      else {
        text[len] = '\0';
        value = std::strtof(text, nullptr);
      }
    }
    iv.stack[count++] = value;
    if (count == IV_STACK_SIZE) {
      if (!iv.cut_reported) {
        import_report("Inventor: the %s list of %s is cut at %d numbers", field, name,
                      IV_STACK_SIZE);
        iv.cut_reported = true;
      }
      break;
    }
  }
  node->fieldname[slot] = found;
  node->datalen[slot] = count;
  if (count > 0) {
    node->data[slot] = MEM_calloc_array<float>(size_t(count), "iv_finddata");
    if (node->data[slot]) {
      std::memcpy(node->data[slot], iv.stack, sizeof(float) * size_t(count));
    }
    else {
      node->datalen[slot] = 0;
    }
  }
  return int(p - name);
}

// Frees the numbers and the shape's own VertexProperty, but not the names, which lie in the
// buffer. The recursion goes one level deep, as a property node is given none of its own. The node
// is not unlinked here: the caller must have taken it out of iv.nodes or drop the whole list.
void iv_free_node(IvNode *node)
{
  for (float *data : node->data) {
    if (data) {
      MEM_free_block(data);
    }
  }
  if (node->vertex_property) {
    iv_free_node(node->vertex_property);
  }
  MEM_free_block(node);
}

void iv_free_nodes()
{
  IvNode *node = static_cast<IvNode *>(iv.nodes.first);
  while (node) {
    IvNode *next = node->next;
    iv_free_node(node);
    node = next;
  }
  iv.nodes.first = iv.nodes.last = nullptr;
}

/* The indexed shapes of one name between two coordinate nodes: the first, and the later ones
 * (taken out of the node list) whose indices it takes. */
struct IvMergeRun {
  IvNode *first;
  IvNode *later_first, *later_last; /* chained through next */
  int64_t total;
};

/* Gives run.first the indices of the whole run, allocated once, and frees the later nodes. */
void iv_merge_run(IvMergeRun &run)
{
  if (!run.later_first) {
    return;
  }
  IvNode *first = run.first;
  // A run whose later nodes are all empty needs no new array, and the joined length must fit the
  // int datalen. When the array can't be made, first keeps its own indices and the later ones go
  // with their nodes.
  if (run.total > first->datalen[0] && run.total <= INT32_MAX) {
    float *joined = MEM_calloc_array<float>(size_t(run.total), "samenvoeg iv");
    if (joined) {
      size_t at = 0;
      if (first->datalen[0] > 0) {
        std::memcpy(joined, first->data[0], sizeof(float) * size_t(first->datalen[0]));
        at = size_t(first->datalen[0]);
        MEM_free_block(first->data[0]);
      }
      // Appends in file order: [0, 1, 2, -1] followed by [0, 2, 3, -1] gives eight numbers, with
      // the -1 still keeping the polygons apart.
      for (IvNode *node = run.later_first; node; node = node->next) {
        if (node->datalen[0] > 0) {
          std::memcpy(joined + at, node->data[0], sizeof(float) * size_t(node->datalen[0]));
          at += size_t(node->datalen[0]);
        }
      }
      first->data[0] = joined;
      first->datalen[0] = int(run.total);
    }
  }
  IvNode *node = run.later_first;
  while (node) {
    IvNode *next = node->next;
    iv_free_node(node);
    node = next;
  }
}

/* Consecutive indexed shapes of one name after one coordinate node become one node. */
void iv_merge_indexed()
{
  /* One run per indexed node name since the last coordinate node. */
  constexpr int max_runs = 8;
  // Five names in iv_kinds begin with "Indexed", so eight runs are enough; a name without a free
  // run would stay an unmerged node.
  IvMergeRun runs[max_runs];
  int run_count = 0;
  auto flush = [&]() {
    for (int r = 0; r < run_count; r++) {
      iv_merge_run(runs[r]);
    }
    run_count = 0;
  };
  IvNode *node = static_cast<IvNode *>(iv.nodes.first);
  while (node) {
    // Read before the node is unlinked, because a merged node's next is reused to chain it to its
    // run.
    IvNode *next = node->next;
    /* A shape with vertices of its own ends the run like a coordinate node, and joins none. */
    if (is_coordinate(node) || is_name(node, "VertexProperty") || node->vertex_property) {
      // Indices count the points of the coordinate node before them, so lists on either side of a
      // new one can't be joined. Merging within a run saves vertices: iv_indexed_triangles copies
      // all points for each shape, so ten merged face sets make one copy instead of ten.
      flush();
    }
    else if (std::strncmp(node->nodename, "Indexed", 7) == 0) {
      IvMergeRun *run = nullptr;
      for (int r = 0; r < run_count && !run; r++) {
        if (std::strcmp(runs[r].first->nodename, node->nodename) == 0) {
          run = &runs[r];
        }
      }
      if (run) {
        QVI_list_unlink(&iv.nodes, node);
        node->next = nullptr;
        if (run->later_last) {
          run->later_last->next = node;
        }
        else {
          run->later_first = node;
        }
        run->later_last = node;
        run->total += node->datalen[0];
      }
      else if (run_count < max_runs) {
        runs[run_count++] = {node, nullptr, nullptr, node->datalen[0]};
      }
    }
    node = next;
  }
  flush();
}

bool iv_is_colour(const IvNode *node)
{
  return is_name(node, "Material") || is_name(node, "BaseColor") || is_name(node, "PackedColor");
}

/* The colour table index of the last colour node before shape (iv.colour), 0 for none. */
int iv_color_index(IvNode *shape)
{
  if (IvNode *node = iv_is_colour(shape) ? shape : iv.colour) {
    const bool packed = is_name(node, "PackedColor");
    if (node->datalen[0] < 3) {
      return 0;
    }
    float rgb[3];
    if (packed) {
      // Red is the highest byte: 0xff0000ff gives 255 / 255 = 1 for red and 0 for green and blue.
      // The lowest byte is not used.
      const uint32_t bits = iv_bits(node->data[0][0]);
      rgb[0] = float((bits >> 24) & 0xFF) / 255.0f;
      rgb[1] = float((bits >> 16) & 0xFF) / 255.0f;
      rgb[2] = float((bits >> 8) & 0xFF) / 255.0f;
    }
    else {
      std::memcpy(rgb, node->data[0], sizeof(rgb));
    }
    // A colour already in the table, bit for bit, keeps its index, so its shapes share a material
    // slot. Indices start at 1 because 0 means no colour.
    for (int a = 0; a < iv_colors.count; a++) {
      if (std::memcmp(iv_colors.rgb[a], rgb, sizeof(rgb)) == 0) {
        return a + 1;
      }
    }
    // With all 16 entries taken, a further colour replaces the last one and gets index 16, so the
    // index stays inside the table.
    if (iv_colors.count < IV_MAX_COLORS) {
      iv_colors.count++;
    }
    std::memcpy(iv_colors.rgb[iv_colors.count - 1], rgb, sizeof(rgb));
    return iv_colors.count;
  }
  return 0;
}

/* The nearest earlier coordinate node (for QuadMesh also a VertexProperty). */
IvNode *iv_coordinates(IvNode *shape, bool vertex_property, int *stride)
{
  // Walks back through the node list, so the cost grows with the nodes in between. *stride is set
  // to the floats per point, and is left alone when nothing is found.
  for (IvNode *node = shape->prev; node; node = node->prev) {
    if (is_coordinate(node) || (vertex_property && is_name(node, "VertexProperty"))) {
      *stride = is_name(node, "Coordinate4") ? 4 : 3;
      return node;
    }
  }
  return nullptr;
}

// Makes an unlinked display list with room for vert_count points of three floats; the caller fills
// it and appends it. The meaning of parts and points follows type: triangles and total points for
// DL_TRIANGLES, rows and columns for DL_SURFACE, pieces and points per piece for the others. On
// failure nothing stays allocated.
DisplayList *iv_displist(int type, int parts, int points, int colour, size_t vert_count)
{
  DisplayList *dl = QKE_displist_new(type);
  if (!dl) {
    return nullptr;
  }
  dl->parts = parts;
  dl->points = points;
  dl->material = short(colour);
  dl->verts = MEM_calloc_array<float>(3 * vert_count, "dl verts");
  if (!dl->verts && vert_count > 0) {
    QKE_displist_free(dl);
    return nullptr;
  }
  return dl;
}

void iv_report_skipped(const IvNode *shape, int skipped, int points)
{
  if (skipped > 0) {
    import_report("%s: %d elements skipped, their indices are outside the %d points", shape->nodename,
                  skipped, points);
  }
}

/* Triangles of index windows: fanned from each polygon's first index, or in the order written. */
void iv_indexed_triangles(IvNode *shape, const IvNode *coords, int stride, int colour, bool fan,
                          ListBase *dlist)
{
  // The division drops an incomplete last point, so an index below npoints has all its floats.
  const int npoints = coords->datalen[0] / stride;
  if (npoints < 1) {
    return;
  }
  const int len = shape->datalen[0];
  const float *values = shape->data[0];
  // Each position in the list starts at most one triangle, so three ints per number are enough.
  int *index = MEM_calloc_array<int>(3 * size_t(len > 2 ? len : 1), "dl index");
  if (!index) {
    return;
  }
  int tris = 0, skipped = 0, first = 0;
  // A window of three numbers slides along the list, and one that touches a -1 gives nothing. For
  // [0, 1, 2, 3, -1] the first two windows give 0 1 2 and, fanned, 0 2 3; without fan the second
  // is 1 2 3.
  for (int i = 0; i + 2 < len; i++) {
    if (i == 0 || iv_int(values[i - 1]) == -1) {
      first = i;
    }
    const int a = iv_int(values[i]), b = iv_int(values[i + 1]), c = iv_int(values[i + 2]);
    if (a == -1 || b == -1 || c == -1) {
      continue;
    }
    const int tri[3] = {fan ? iv_int(values[first]) : a, b, c};
    if (tri[0] < 0 || tri[0] >= npoints || b < 0 || b >= npoints || c < 0 || c >= npoints) {
      skipped++;
      continue;
    }
    std::memcpy(index + 3 * tris, tri, sizeof(tri));
    tris++;
  }
  iv_report_skipped(shape, skipped, npoints);
  DisplayList *dl = iv_displist(DL_TRIANGLES, tris, npoints, colour, size_t(npoints));
  // The display list takes over index only once it exists, so until then it has to be freed here.
  if (!dl) {
    MEM_free_block(index);
    return;
  }
  dl->index = index;
  // All points are copied, used or not, so the indices hold unchanged. The fourth number of a
  // Coordinate4 point is left out.
  for (int p = 0; p < npoints; p++) {
    std::memcpy(dl->verts + 3 * p, coords->data[0] + size_t(stride) * p, sizeof(float) * 3);
  }
  QVI_list_push_back(dlist, dl);
}

void iv_line_set(IvNode *shape, const IvNode *coords, int stride, int colour, ListBase *dlist)
{
  const int npoints = coords->datalen[0] / stride;
  const int len = shape->datalen[0];
  const float *values = shape->data[0];
  int parts = 0, skipped = 0;
  // Only counts the usable pairs: [0, 1, 2, -1] gives 0-1 and 1-2. The second pass must accept
  // exactly the same pairs, since verts has room for no more; it needs no test for -1, which fails
  // its range test.
  for (int i = 0; i + 1 < len; i++) {
    const int a = iv_int(values[i]), b = iv_int(values[i + 1]);
    if (a == -1 || b == -1) {
      continue;
    }
    if (a < 0 || a >= npoints || b < 0 || b >= npoints) {
      skipped++;
      continue;
    }
    parts++;
  }
  iv_report_skipped(shape, skipped, npoints);
  if (parts == 0) {
    return;
  }
  DisplayList *dl = iv_displist(DL_SEGMENT, parts, 2, colour, 2 * size_t(parts));
  if (!dl) {
    return;
  }
  float *out = dl->verts;
  for (int i = 0; i + 1 < len; i++) {
    const int a = iv_int(values[i]), b = iv_int(values[i + 1]);
    if (a < 0 || a >= npoints || b < 0 || b >= npoints) {
      continue;
    }
    std::memcpy(out, coords->data[0] + size_t(stride) * a, sizeof(float) * 3);
    std::memcpy(out + 3, coords->data[0] + size_t(stride) * b, sizeof(float) * 3);
    out += 6;
  }
  QVI_list_push_back(dlist, dl);
}

void iv_face_set(IvNode *shape, const IvNode *coords, int colour, ListBase *dlist)
{
  if (shape->datalen[0] < 1) {
    return;
  }
  const int n = iv_int(shape->data[0][0]);
  const int per = n == 4 ? 4 : 3;
  int parts = 0;
  for (int i = 0; i < shape->datalen[0]; i++) {
    parts += iv_int(shape->data[0][i]) == n;
  }
  // Polygons take their points in order from the start of the list, so only whole ones are
  // allowed: 12 numbers are four points, enough for one quad.
  const int available = coords->datalen[0] / 3 / per;
  if (parts > available) {
    import_report("%s: %d polygons skipped, the coordinates hold %d points", shape->nodename,
                  parts - available, coords->datalen[0] / 3);
    parts = available;
  }
  if (parts < 1) {
    return;
  }
  DisplayList *dl = iv_displist(DL_POLYGON, parts, per, colour, size_t(parts) * per);
  if (dl) {
    std::memcpy(dl->verts, coords->data[0], sizeof(float) * 3 * size_t(parts) * per);
    QVI_list_push_back(dlist, dl);
  }
}

void iv_triangle_strips(IvNode *shape, const IvNode *coords, int stride, int colour,
                        ListBase *dlist)
{
  const int npoints = coords->datalen[0] / stride;
  // Summed in 64 bits, because counts read from a file can add up past the range of int.
  long long total = 0;
  int tris = 0;
  for (int i = 0; i < shape->datalen[0]; i++) {
    const int c = iv_int(shape->data[0][i]);
    if (c > 0) {
      total += c;
    }
  }
  const int used = int(total < npoints ? total : npoints);
  if (used < 1) {
    return;
  }
  if (total > npoints) {
    import_report("%s: the strips ask for %lld points, the coordinates hold %d", shape->nodename,
                  total, npoints);
  }
  int *index = MEM_calloc_array<int>(3 * size_t(used), "dl index");
  if (!index) {
    return;
  }
  long long start = 0;
  for (int i = 0; i < shape->datalen[0]; i++) {
    const int c = iv_int(shape->data[0][i]);
    if (c <= 0) {
      continue;
    }
    // Each strip begins where the one before ended: counts [4, 3] over seven points give 0 1 2, 1
    // 2 3 and 4 5 6. The second condition cuts a strip that runs past the coordinates. No k comes
    // twice and each is below used - 2, so the index array can't overflow.
    for (long long k = start; k + 2 < start + c && k + 2 < used; k++) {
      const int tri[3] = {int(k), int(k + 1), int(k + 2)};
      std::memcpy(index + 3 * tris, tri, sizeof(tri));
      tris++;
    }
    start += c;
  }
  DisplayList *dl = iv_displist(DL_TRIANGLES, tris, used, colour, size_t(used));
  if (!dl) {
    MEM_free_block(index);
    return;
  }
  dl->index = index;
  for (int p = 0; p < used; p++) {
    std::memcpy(dl->verts + 3 * p, coords->data[0] + size_t(stride) * p, sizeof(float) * 3);
  }
  QVI_list_push_back(dlist, dl);
}

/* A grid of rows by columns points taken from the coordinates, stride floats apart. */
void iv_grid(IvNode *shape, const IvNode *coords, int stride, int rows, int columns, int colour,
             ListBase *dlist)
{
  if (rows < 1 || columns < 1) {
    return;
  }
  // The product of two file values may not fit an int. A grid with too few points is left out
  // whole, since the copy reads count points.
  const long long count = (long long)rows * columns;
  const int npoints = coords->datalen[0] / stride;
  if (count > npoints) {
    import_report("%s: a grid of %d by %d points, the coordinates hold %d", shape->nodename, rows,
                  columns, npoints);
    return;
  }
  DisplayList *dl = iv_displist(DL_SURFACE, rows, columns, colour, size_t(count));
  if (!dl) {
    return;
  }
  for (long long p = 0; p < count; p++) {
    std::memcpy(dl->verts + 3 * p, coords->data[0] + stride * p, sizeof(float) * 3);
  }
  QVI_list_push_back(dlist, dl);
}

void iv_nurbs_surface(IvNode *shape, const IvNode *coords, int stride, int u, int v, Scene *scene,
                      Object **surface)
{
  const int npoints = coords->datalen[0] / stride;
  // A NURBS direction has as many knots as control points plus its order, so 4 points with 8 knots
  // give order 4. A missing knot list makes the order negative and is refused below, before its
  // null data could be copied.
  const int orderu = shape->datalen[2] - u, orderv = shape->datalen[3] - v;
  // Counts and orders are stored as short, hence 32767. Once u * v is known not to exceed npoints,
  // the int products further down can't overflow.
  if ((long long)u * v > npoints || u > 32767 || v > 32767) {
    import_report("%s: %d by %d control points, the coordinates hold %d", shape->nodename, u, v,
                  npoints);
    return;
  }
  if (orderu < 1 || orderv < 1 || orderu > 32767 || orderv > 32767) {
    import_report("%s: %d and %d knots do not fit %d by %d control points", shape->nodename,
                  shape->datalen[2], shape->datalen[3], u, v);
    return;
  }
  // The object is made only after the node has passed its checks, and further surfaces of the file
  // go into the same one.
  if (!*surface) {
    *surface = import_add_object(scene, OB_SURFACE);
    if (!*surface || !(*surface)->data) {
      import_report("Can't add a surface object.");
      *surface = nullptr;
      return;
    }
  }
  Nurb *nu = MEM_calloc_struct<Nurb>("addNurbprim");
  BPoint *bp = MEM_calloc_array<BPoint>(size_t(u) * v, "addNurbprim3");
  float *knotsu = MEM_calloc_array<float>(size_t(shape->datalen[2]), "knots");
  float *knotsv = MEM_calloc_array<float>(size_t(shape->datalen[3]), "knots");
  if (!nu || !bp || !knotsu || !knotsv) {
    for (void *block : {static_cast<void *>(nu), static_cast<void *>(bp),
                        static_cast<void *>(knotsu), static_cast<void *>(knotsv)})
    {
      if (block) {
        MEM_free_block(block);
      }
    }
    return;
  }
  nu->type = CU_NURBS;
  nu->pntsu = short(u);
  nu->pntsv = short(v);
  nu->resolu = short(std::min(2 * u, 32767));
  nu->resolv = short(std::min(2 * v, 32767));
  nu->flagu = nu->flagv = 0;
  nu->orderu = short(orderu);
  nu->orderv = short(orderv);
  std::memcpy(knotsu, shape->data[2], sizeof(float) * size_t(shape->datalen[2]));
  std::memcpy(knotsv, shape->data[3], sizeof(float) * size_t(shape->datalen[3]));
  nu->knotsu = knotsu;
  nu->knotsv = knotsv;
  nu->bp = bp;
  for (int p = 0; p < u * v; p++) {
    const float *co = coords->data[0] + size_t(stride) * p;
    if (stride == 4) {
      // The first three numbers are already multiplied by the weight, while vec keeps the plain
      // position beside it: 2 4 6 2 becomes 1 2 3 with weight 2.
      const float w = co[3];
      bp[p].vec[0] = co[0] / w;
      bp[p].vec[1] = co[1] / w;
      bp[p].vec[2] = co[2] / w;
      bp[p].vec[3] = w;
    }
    else {
      bp[p].vec[0] = co[0];
      bp[p].vec[1] = co[1];
      bp[p].vec[2] = co[2];
      bp[p].vec[3] = 1.0f;
    }
  }
  Curve *cu = static_cast<Curve *>((*surface)->data);
  QVI_list_push_back(&cu->nurb, nu);
  QKE_nurb_switch_direction(nu);
}

void iv_convert(IvNode *node, Scene *scene, ListBase *dlist, Object **surface)
{
  const bool quadmesh = is_name(node, "QuadMesh");
  const bool nurbs = is_name(node, "NurbsSurface") || is_name(node, "IndexedNurbsSurface");
  const bool shape = quadmesh || nurbs || is_name(node, "IndexedLineSet") ||
                     is_name(node, "FaceSet") || is_name(node, "TriangleStripSet") ||
                     is_name(node, "IndexedFaceSet") || is_name(node, "IndexedTriangleMesh") ||
                     is_name(node, "IndexedTriangleStripSet");
  if (!shape) {
    return;
  }
  int stride = 3;
  IvNode *coords = node->vertex_property ? node->vertex_property
                                         : iv_coordinates(node, quadmesh, &stride);
  if (!coords || coords->datalen[0] < 3) {
    return;
  }
  const int colour = iv_color_index(node);
  if (is_name(node, "IndexedLineSet")) {
    iv_line_set(node, coords, stride, colour, dlist);
  }
  else if (is_name(node, "FaceSet")) {
    iv_face_set(node, coords, colour, dlist);
  }
  else if (is_name(node, "TriangleStripSet")) {
    iv_triangle_strips(node, coords, stride, colour, dlist);
  }
  else if (is_name(node, "IndexedFaceSet")) {
    iv_indexed_triangles(node, coords, stride, colour, true, dlist);
  }
  else if (!quadmesh && !nurbs) {
    iv_indexed_triangles(node, coords, stride, colour, false, dlist);
  }
  else if (quadmesh) {
    if (node->datalen[0] < 1 || node->datalen[1] < 1) {
      return;
    }
    // The vertices in one column are the number of rows. Rounding to the nearest makes 1.9999
    // count as 2, where iv_int alone would give 1.
    const int rows = iv_int(std::floor(node->data[0][0] + 0.5f));
    const int columns = iv_int(std::floor(node->data[1][0] + 0.5f));
    iv_grid(node, coords, 3, rows, columns, colour, dlist);
  }
  else {
    if (node->datalen[0] < 1 || node->datalen[1] < 1) {
      return;
    }
    const int u = iv_int(node->data[0][0]), v = iv_int(node->data[1][0]);
    // Small patches become a plain grid of their control points, v rows of u: 3 by 3 has no side
    // of four, and 4 by 1 has too few points. 4 by 2 passes. Passing also means both numbers are
    // positive, which iv_nurbs_surface relies on.
    if ((u >= 4 || v >= 4) && (long long)u * v > 6) {
      iv_nurbs_surface(node, coords, stride, u, v, scene, surface);
    }
    else {
      iv_grid(node, coords, stride, v, u, colour, dlist);
    }
  }
}

/* A shape of Inventor 2.1 carries its coordinates in a "vertexProperty" field holding a
 * VertexProperty node: that node's "vertex" list becomes the shape's own coordinates, and the
 * shape's other fields are looked for after it. Returns where they start, or null without such
 * a field; a field naming a shared node (USE) is reported, as the reader keeps no names. */
char *iv_vertex_property(IvNode *shape)
{
  char *p = shape->nodename + std::strlen(shape->nodename) + 1;
  char *end = iv.buffer_end;
  static const char token[] = "vertexProperty";
  const size_t tlen = sizeof(token) - 1;
  char *found = nullptr;
  // The scan has already overwritten the shape's own opening brace, so a brace met here belongs to
  // a nested node and ends the search.
  for (; p < end && *p != '}' && *p != '{'; p++) {
    if (size_t(end - p) >= tlen && std::memcmp(p, token, tlen) == 0) {
      found = p;
      break;
    }
  }
  if (!found) {
    return nullptr;
  }
  p = found + tlen;
  while (p < end && (is_blank(*p) || *p == '\0')) {
    p++;
  }
  static const char node_name[] = "VertexProperty";
  const size_t nlen = sizeof(node_name) - 1;
  if (size_t(end - p) < nlen || std::memcmp(p, node_name, nlen) != 0) {
    import_report("%s: vertexProperty other than an inline VertexProperty is not supported",
                  shape->nodename);
    return nullptr;
  }
  char *open = p + nlen;
  while (open < end && *open != '{' && *open != '}') {
    open++;
  }
  if (open >= end || *open != '{') {
    import_report("%s: vertexProperty other than an inline VertexProperty is not supported",
                  shape->nodename);
    return nullptr;
  }
  IvNode *vp = MEM_calloc_struct<IvNode>("leesInventor");
  if (!vp) {
    return nullptr;
  }
  // Written only after the opening brace was found, because in "VertexProperty{" it is that brace
  // which gets overwritten.
  p[nlen] = '\0';
  vp->nodename = p;
  const int read = iv_finddata("vertex", vp, 0);
  shape->vertex_property = vp;
  char *close = vp->nodename + read;
  // Moves past the inner node's closing brace. iv_finddata stops at the first one it meets, so
  // starting earlier it would miss a coordIndex that follows the inner node.
  while (close < end && *close != '}') {
    close++;
  }
  return close < end ? close + 1 : end;
}

// Picks by first field the kinds that may carry a VertexProperty of their own. QuadMesh is not
// among them and finds one through iv_coordinates.
bool iv_is_shape_kind(const IvNodeKind *kind)
{
  return std::strcmp(kind->fields[0], "coordIndex") == 0 ||
         std::strcmp(kind->fields[0], "numVertices") == 0;
}

const IvNodeKind *iv_kind(const char *name)
{
  for (const IvNodeKind &kind : iv_kinds) {
    if (std::strcmp(kind.name, name) == 0) {
      return &kind;
    }
  }
  return nullptr;
}

/* The node scan: every "{" names the node before it. */
void iv_scan_nodes()
{
  char *buf = iv.buffer;
  const long long size = iv.buffer_end - buf;
  for (long long i = 0; i < size; i++) {
    if (buf[i] != '{') {
      continue;
    }
    long long j = i - 1;
    // Walks back from the brace: blanks become terminators, then the printable characters before
    // them are the name. "DEF part Coordinate3 {" gives Coordinate3. The brace is overwritten as
    // well, which ends a name written right against it.
    while (j >= 0 && is_blank(buf[j])) {
      buf[j--] = '\0';
    }
    const long long name_end = j + 1;
    while (j >= 0 && (unsigned char)buf[j] >= 0x21 && (unsigned char)buf[j] <= 0x7F) {
      j--;
    }
    buf[i] = '\0';
    if (j + 1 == name_end) {
      continue;
    }
    const IvNodeKind *kind = iv_kind(buf + j + 1);
    if (!kind) {
      continue;
    }
    IvNode *node = MEM_calloc_struct<IvNode>("leesInventor");
    if (!node) {
      return;
    }
    node->nodename = buf + j + 1;
    char *fields_from = iv_is_shape_kind(kind) ? iv_vertex_property(node) : nullptr;
    int read = 0;
    // Each field is searched from the same start, so their order in the file does not matter. read
    // keeps the end of the last search, which is exact for the skip_after kinds, as they have a
    // single field.
    for (int slot = 0; slot < 4 && kind->fields[slot]; slot++) {
      read = iv_finddata(kind->fields[slot], node, slot, fields_from);
    }
    QVI_list_push_back(&iv.nodes, node);
    if (kind->skip_after) {
      /* Resume at the end of the list (the loop steps past it). */
      const long long resume = (node->nodename - buf) + read;
      // Besides saving time on long lists, the jump passes over an inline VertexProperty, which
      // would otherwise be listed as a node of its own and end a merge run.
      if (resume > i) {
        i = resume - 1;
      }
    }
  }
}

}  // namespace

// Works in a fixed order: comments are blanked before the scan, and indexed shapes are merged
// before any is converted. Nodes, text and scratch are freed last, when the results hold copies of
// their own. An early return leaves dlist as it was and *r_surface null, so the caller can carry
// on.
void leesInventor(const char *path, Scene *scene, ListBase *dlist, Object **r_surface)
{
  iv.nodes.first = iv.nodes.last = nullptr;
  iv.cut_reported = false;
  iv_colors.count = 0;
  *r_surface = nullptr;

  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    import_report("Can't read file: %s.", std::strerror(errno));
    return;
  }
  const int64_t size = QVI_file_size_fd(fd);
  if (size < 1) {
    close(fd);
    return;
  }
  // The extra zero byte terminates the text, so string functions on a name near its end stop
  // inside the buffer.
  iv.buffer = static_cast<char *>(MEM_alloc_block_zeroed(size_t(size) + 1, "leesInventor"));
  if (!iv.buffer) {
    close(fd);
    import_report("Can't read file: %s.", std::strerror(ENOMEM));
    return;
  }
  int64_t done = 0;
  // read may deliver less than asked for, so it is repeated until the whole size has arrived.
  while (done < size) {
    const ssize_t got = read(fd, iv.buffer + done, size_t(size - done));
    if (got <= 0) {
      break;
    }
    done += got;
  }
  close(fd);
  if (done != size) {
    import_report("Failed reading file: premature end of file.");
    MEM_free_block(iv.buffer);
    iv.buffer = nullptr;
    return;
  }
  iv.buffer_end = iv.buffer + size;
  iv.stack = MEM_calloc_array<float>(IV_STACK_SIZE, "ivstack");
  if (!iv.stack) {
    MEM_free_block(iv.buffer);
    iv.buffer = nullptr;
    return;
  }

  // The header "#Inventor V1.0 ascii" is 20 characters long and is left alone. Blanking a comment
  // keeps a brace or node name inside it from being taken for a node.
  for (int64_t i = 20; i < size; i++) {
    if (iv.buffer[i] == '#') {
      while (i < size && iv.buffer[i] != '\r' && iv.buffer[i] != '\n') {
        iv.buffer[i++] = ' ';
      }
    }
  }

  iv_scan_nodes();
  iv_merge_indexed();
  iv.colour = nullptr;
  for (IvNode *node = static_cast<IvNode *>(iv.nodes.first); node; node = node->next) {
    if (iv_is_colour(node)) {
      iv.colour = node;
    }
    iv_convert(node, scene, dlist, r_surface);
  }
  iv.colour = nullptr;

  iv_free_nodes();
  MEM_free_block(iv.buffer);
  MEM_free_block(iv.stack);
  iv.buffer = nullptr;
  iv.stack = nullptr;
}

void inventor_read(Scene *scene, const char *path)
{
  // Comes before leesInventor, because reading may already add the surface object and that has to
  // start the new row.
  import_selection_begin();
  ListBase dlist = {nullptr, nullptr};
  Object *surface = nullptr;
  leesInventor(path, scene, &dlist, &surface);
  iv_displists_to_meshes(scene, &dlist, surface);
}
