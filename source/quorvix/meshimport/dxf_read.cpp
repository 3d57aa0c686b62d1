/* DXF drawings (text form). The reader walks the group stream section by section: BLOCKS gives
 * bare meshes named after their blocks, ENTITIES gives mesh objects in the scene, and INSERT
 * places a block's mesh as a new object. Curves become chains of edges (faces of two vertices);
 * runs of LINE, 3DFACE and 3D or closed POLYLINE entities on one layer merge into one mesh, yet
 * every entity brings vertices of its own. */
#include "QKE_foreign_import.h"
#include "import_intern.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// A mesh with more vertices than this takes no further entities, and a polyface mesh may not hold
// more. It lies below the int maximum of 2147483647, which bounds the vertex totals.
constexpr int DXF_MAX_MERGE_VERTICES = 2000000000;
// One more than the 32 edges, so a full circle advances 360 / 32 = 11.25 degrees per edge.
constexpr int DXF_ARC_POINTS = 33;

/* The current mesh of one merge kind. */
struct DxfHold {
  Mesh *mesh;
  // Null for a mesh made inside a block, whose points are then stored without an offset.
  Object *object;
  char layer[32];
  // Nonzero while the entities read so far allow the next one of this kind to join the mesh.
  int merge;
};

struct DxfImportState {
  FILE *file;
  // Advances by two per group read, one for the code line and one for the value line. Blank lines
  // skipped before a code are not counted, so messages say "near line".
  int line;
  int code;
  char value[256];
  char layer[32];
  // A first component of -1 means the entity gave no colour.
  float colour[3];
  // Name of the block being read, empty outside the BLOCKS section.
  char block[32];
  DxfHold lines, polylines, faces;
  bool next_read; /* an entity reader has read the next entity's first group */
  bool abort;
};
// Shared by all the readers, so only one import can run at a time. Each entity reader works on the
// group left here by the one before it.
DxfImportState dxf;
/* The meshes this import made, for their normals and edges at the end. */
std::vector<Mesh *> dxf_meshes;

/* One line: up to 255 characters, ending at a line feed, a carriage return (with a following
 * line feed), a NUL byte or the end of the file. False at the end of the file before any byte. */
bool dxf_read_line(char out[256])
{
  int len = 0;
  int c = std::fgetc(dxf.file);
  if (c == EOF) {
    out[0] = '\0';
    return false;
  }
  while (c != EOF && c != '\n' && c != '\0') {
    if (c == '\r') {
      // A lone carriage return ends the line as well; the byte read to look for a line feed is
      // then pushed back for the next line.
      const int after = std::fgetc(dxf.file);
      if (after != '\n' && after != EOF) {
        std::ungetc(after, dxf.file);
      }
      break;
    }
    out[len++] = char(c);
    if (len == 255) {
      break;
    }
    c = std::fgetc(dxf.file);
  }
  out[len] = '\0';
  return true;
}

bool is_white(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int dxf_read_group()
{
  int c;
  do {
    c = std::fgetc(dxf.file);
  } while (c == ' ' || c == '\t' || c == '\n');
  if (c == EOF) {
    return -1;
  }
  std::ungetc(c, dxf.file);
  char line[256];
  dxf_read_line(line);
  int code;
  if (std::sscanf(line, "%d", &code) != 1) {
    return -2;
  }
  dxf.value[0] = '\0';
  if (dxf_read_line(line)) {
    const char *p = line;
    while (*p && is_white(*p)) {
      p++;
    }
    if (*p) {
      int len = 0;
      while (p[len] && !is_white(p[len])) {
        dxf.value[len] = p[len];
        len++;
      }
      dxf.value[len] = '\0';
    }
  }
  dxf.line += 2;
  return code;
}

// The pointer is cleared, so the close at the end of dxf_read does nothing after an abort has
// already closed the file.
void dxf_close()
{
  if (dxf.file) {
    std::fclose(dxf.file);
    dxf.file = nullptr;
  }
}

/* Ends the import without a message. */
void dxf_abort()
{
  // The flag makes dxf_next return false from here on, which unwinds the nested read loops without
  // touching the closed file.
  dxf.abort = true;
  dxf_close();
}

/* The next group into dxf.code and dxf.value; false, with the console message, at the end of the
 * file or on a bad code line. */
bool dxf_next()
{
  if (dxf.abort) {
    return false;
  }
  const int code = dxf_read_group();
  if (code == -1 || code == -2) {
    std::printf("%s", code == -1 ? "Error inputting dxf, near line " : "Error reading dxf, near line ");
    std::printf("%d", dxf.line);
    dxf_abort();
    return false;
  }
  dxf.code = code;
  return true;
}

bool dxf_is(int code, const char *value)
{
  return dxf.code == code && std::strcmp(dxf.value, value) == 0;
}

float dxf_float()
{
  return std::strtof(dxf.value, nullptr);
}

/* The group's value as an int, held to the int range. */
int dxf_int()
{
  // Text without a number gives 0, and "99999999999" gives 2147483647.
  const long long value = std::strtoll(dxf.value, nullptr, 10);
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Names are held to 31 bytes. Block names and the names in INSERT entities both pass through here,
// so a long name is cut alike on both sides.
void dxf_copy_name(char out[32], const char *name)
{
  const size_t len = std::min<size_t>(std::strlen(name), 31);
  std::memcpy(out, name, len);
  out[len] = '\0';
}

}  // namespace

// Maps a colour number to RGB. 1 to 6 are pure colours and 250 to 255 are greys, where 252 gives 2
// * 51 / 255 = 0.4. 10 to 249 walk the hues. 0, 7 to 9 and negative numbers give white.
void dxf_color_to_rgb(int colour, float *r, float *g, float *b)
{
  static const float basic[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
  if (colour >= 1 && colour <= 6) {
    *r = basic[colour - 1][0];
    *g = basic[colour - 1][1];
    *b = basic[colour - 1][2];
  }
  else if (colour >= 250 && colour <= 255) {
    *r = *g = *b = float((colour - 250) * 51) / 255.0f;
  }
  else if (colour >= 10) {
    // Number 130 gives hue 120 / 239, about 0.5. Even numbers are pale and bright, odd ones
    // stronger and darker.
    const float hue = std::min(float(colour - 10) / 239.0f, 1.0f);
    const bool even = colour % 2 == 0;
    QVI_color_hsv_to_rgb(hue, even ? 0.25f : 0.75f, even ? 0.75f : 0.25f, r, g, b);
  }
  else {
    *r = *g = *b = 1.0f;
  }
}

int dxf_is_numeric(const char *text)
{
  if (!text[0]) {
    return 0;
  }
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9') {
      return 0;
    }
  }
  return 1;
}

// A layer name made of digits is taken as a bit mask, not as a layer number: "5" sets bits 0 and
// 2. Zero, values needing more than 20 bits and other names fall back to the scene's layers, or to
// 0 without a scene.
int dxf_layer_to_bits(const char *layer, Scene *scene)
{
  if (dxf_is_numeric(layer)) {
    // 18 digits fit in 64 bits. Longer text becomes all ones, which the range test below rejects.
    const unsigned long long bits = std::strlen(layer) < 19 ? std::strtoull(layer, nullptr, 10) : ~0ull;
    if (bits != 0 && bits < 0x100000) {
      return int(bits);
    }
  }
  return scene ? scene->lay : 0;
}

namespace {

// Only forgets the mesh, which stays in the main database. With no mesh held the next entity
// starts a new one whatever the merge flag says. The two functions below do the same for their
// kinds.
void dxf_reset_line_mesh()
{
  dxf.lines.mesh = nullptr;
  dxf.lines.object = nullptr;
}

void dxf_reset_polyline_mesh()
{
  dxf.polylines.mesh = nullptr;
  dxf.polylines.object = nullptr;
}

void dxf_reset_face_mesh()
{
  dxf.faces.mesh = nullptr;
  dxf.faces.object = nullptr;
}

/* Room for count more vertices and faces: the arrays grow (at least doubling, so that merging
 * runs of entities stays linear) and replace the layers' data. Returns false on no memory. */
bool dxf_mesh_grow(Mesh *me, int add_verts, int add_faces)
{
  struct Layer {
    CustomData *set;
    int type;
    int *count;
    void **array;
    size_t size;
    int add;
    const char *name;
  };
  const Layer layers[2] = {
      {&me->vdata, CDMVert, &me->totvert, reinterpret_cast<void **>(&me->mvert), sizeof(MVert), add_verts, "mverts"},
      {&me->fdata, CDMFace, &me->totface, reinterpret_cast<void **>(&me->mface), sizeof(MFace), add_faces, "mface"},
  };
  for (const Layer &layer : layers) {
    if (layer.add == 0) {
      continue;
    }
    const size_t needed = size_t(*layer.count) + size_t(layer.add);
    void *old = CustomData_active_layer_data(layer.set, layer.type);
    // Room comes from the size of the allocation, not from the element count, because earlier
    // growth may have left spare elements.
    const size_t room = old ? MEM_block_length(old) / layer.size : 0;
    if (needed > room) {
      // A full array of 10 that needs 2 more grows to 20, so the next four additions of 2 need no
      // new allocation.
      const size_t grown = std::max(needed, 2 * size_t(*layer.count));
      void *array = MEM_alloc_block_zeroed(grown * layer.size, layer.name);
      if (!array) {
        return false;
      }
      if (old) {
        std::memcpy(array, old, size_t(*layer.count) * layer.size);
        // The layer is switched to the new array before the old one is freed, so it never refers
        // to freed memory.
        CustomData_replace_active_layer_data(layer.set, layer.type, array);
        MEM_free_block(old);
      }
      else if (!CustomData_add_layer_of_type(layer.set, layer.type, CD_ASSIGN, array, int(needed))) {
        MEM_free_block(array);
        return false;
      }
    }
    *layer.count = int(needed);
  }
  // The arrays may have moved, so mvert and mface are set again. Callers must index through the
  // mesh after growing it and not keep element pointers from before.
  QKE_mesh_refresh_layer_pointers(me);
  return true;
}

// Inside a block this makes a bare mesh, elsewhere a mesh object in the scene. Both results are
// null on failure. The block and layer names in dxf are used for naming, so they must have been
// read already.
void dxf_new_mesh(Object **r_ob, Mesh **r_me, Scene *scene, bool inblock)
{
  *r_ob = nullptr;
  *r_me = nullptr;
  if (inblock) {
    Mesh *me = QKE_mesh_create("Mesh");
    if (!me) {
      return;
    }
    // A block's mesh has no user until an INSERT places it; dxf_read_insert adds one for each
    // object.
    me->id.us = 0;
    QKE_id_assign_unique_name(&QKE_globals.main->meshes, &me->id, dxf.block[0] ? dxf.block : dxf.layer);
    *r_me = me;
    dxf_meshes.push_back(me);
    return;
  }
  Object *ob = import_add_object(scene, OB_MESH);
  if (!ob || !ob->data) {
    import_report("Can't add a mesh object.");
    return;
  }
  if (dxf.block[0]) {
    QKE_id_rename(&ob->id, dxf.block);
  }
  else if (dxf.layer[0]) {
    QKE_id_rename(&ob->id, dxf.layer);
  }
  ob->lay = dxf_layer_to_bits(dxf.layer, scene);
  if (scene) {
    if (Base *base = QKE_scene_find_base(ob, scene)) {
      // The scene's base holds its own copy of the layer bits, which has to match the object's.
      base->lay = ob->lay;
    }
  }
  *r_ob = ob;
  *r_me = static_cast<Mesh *>(ob->data);
  dxf_meshes.push_back(*r_me);
}

// An entity without a colour gets a light grey of 0.8. ob is null for meshes made inside a block.
void dxf_assign_material(Object *ob, Mesh *me)
{
  float rgb[3] = {0.8f, 0.8f, 0.8f};
  if (dxf.colour[0] != -1.0f) {
    std::memcpy(rgb, dxf.colour, sizeof(rgb));
  }
  if (import_material_slots(ob, me, 1)) {
    me->mat[0] = import_colour_material(rgb);
  }
}

/* A new mesh with its material into hold, its object (outside blocks) at the reference point. */
bool dxf_start_mesh(DxfHold *hold, Scene *scene, bool inblock, const float ref[3])
{
  Object *ob;
  Mesh *me;
  // The new mesh takes its name, layer and colour from the shared state, which is why the entity
  // readers go through all groups of an entity before they ask for a mesh. hold stays unchanged on
  // failure.
  dxf_new_mesh(&ob, &me, scene, inblock);
  if (!me) {
    return false;
  }
  dxf_assign_material(ob, me);
  if (ob) {
    std::memcpy(ob->loc, ref, sizeof(float) * 3);
  }
  hold->mesh = me;
  hold->object = ob;
  dxf_copy_name(hold->layer, dxf.layer);
  return true;
}

/* The current mesh of hold when the entity may join it, else a new one. */
Mesh *dxf_merge_or_start(DxfHold *hold, Scene *scene, bool inblock, const float ref[3])
{
  // Joining needs an unbroken run, a mesh to join, the same layer and room left. Colour is not
  // compared, so a merged mesh keeps the material of the entity that started it.
  if (!(hold->merge && hold->mesh && std::strcmp(hold->layer, dxf.layer) == 0 &&
        hold->mesh->totvert <= DXF_MAX_MERGE_VERTICES))
  {
    hold->mesh = nullptr;
    hold->object = nullptr;
    if (!dxf_start_mesh(hold, scene, inblock, ref)) {
      return nullptr;
    }
  }
  return hold->mesh;
}

/* Point storage: relative to the reference point unless stored as read. */
void dxf_store(MVert *mv, const float co[3], const Object *ref, bool as_read)
{
  // With the object at x = 10, a point at x = 12 is stored as 2. For merged entities the reference
  // is still the place of the first one.
  for (int k = 0; k < 3; k++) {
    mv->co[k] = (ref && !as_read) ? co[k] - ref->loc[k] : co[k];
  }
}

// nr is the corner count, 3 or 4, of a real face. Edges pass 0: their v3 and v4 are 0 and the
// index order is left as given.
void dxf_set_face(MFace *mf, int v1, int v2, int v3, int v4, int nr)
{
  mf->v1 = v1;
  mf->v2 = v2;
  mf->v3 = v3;
  mf->v4 = v4;
  mf->mat_nr = 0;
  if (nr > 0) {
    QKE_mesh_reorder_face_indices(mf, nullptr, 0, nr);
  }
}

/* Reads the common groups; true when the group was one of them. */
bool dxf_common_group(bool paper_space_read, int *paper_space)
{
  switch (dxf.code) {
    case 8:
      dxf_copy_name(dxf.layer, dxf.value);
      return true;
    case 62: {
      // 0 and negative numbers become 1, and 256 becomes 255.
      const int colour = std::clamp(dxf_int(), 1, 255);
      dxf_color_to_rgb(colour, &dxf.colour[0], &dxf.colour[1], &dxf.colour[2]);
      return true;
    }
    case 67:
      if (paper_space_read) {
        *paper_space = dxf_int();
        return true;
      }
      // Readers that pass false get group 67 back as unhandled and ignore it.
      return false;
  }
  return false;
}

// Clears what the previous entity left behind, so that its layer or colour is not taken over by
// one that states neither.
void dxf_begin_entity()
{
  dxf.layer[0] = '\0';
  dxf.colour[0] = dxf.colour[1] = dxf.colour[2] = -1.0f;
}

/* Reads groups up to the next code-0 group, calling take on each; that group is left current. */
template <typename Take> bool dxf_entity_groups(Take take)
{
  while (dxf_next()) {
    if (dxf.code == 0) {
      // The next entity's opening group is already in dxf, and this flag stops dxf_read_entities
      // from reading past it. A false result means the input ended first, and the callers then
      // build nothing.
      dxf.next_read = true;
      return true;
    }
    take();
  }
  return false;
}

// A point's x, y and z codes lie 10 apart. With base 11, code 31 gives (31 - 11) / 10 = 2, the z
// component.
bool dxf_coordinate(int code, int base, float co[3])
{
  if (code == base || code == base + 10 || code == base + 20) {
    co[(code - base) / 10] = dxf_float();
    return true;
  }
  return false;
}

void dxf_read_point(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float co[3] = {0, 0, 0};
  int unused = 0;
  if (!dxf_entity_groups([&] {
        if (!dxf_common_group(false, &unused)) {
          dxf_coordinate(dxf.code, 10, co);
        }
      }))
  {
    return;
  }
  // A local hold keeps the point out of any merge run. Outside blocks the object sits at the point
  // itself, so the vertex is stored as 0, 0, 0.
  DxfHold made = {};
  if (dxf_start_mesh(&made, scene, inblock, co) && dxf_mesh_grow(made.mesh, 1, 0)) {
    dxf_store(&made.mesh->mvert[0], co, made.object, false);
  }
}

void dxf_read_line_entity(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
  int paper = 0;
  if (!dxf_entity_groups([&] {
        if (!dxf_common_group(true, &paper) && !dxf_coordinate(dxf.code, 10, start)) {
          dxf_coordinate(dxf.code, 11, end);
        }
      }))
  {
    return;
  }
  Mesh *me = dxf_merge_or_start(&dxf.lines, scene, inblock, start);
  if (!me) {
    return;
  }
  // Taken before growing: in a merged mesh the new line's vertices follow those already there. If
  // the first line began at x = 1, a second one beginning at x = 4 is stored from x = 3.
  const int first = me->totvert;
  if (!dxf_mesh_grow(me, 2, 1)) {
    return;
  }
  dxf_store(&me->mvert[first], start, dxf.lines.object, false);
  dxf_store(&me->mvert[first + 1], end, dxf.lines.object, paper != 0);
  dxf_set_face(&me->mface[me->totface - 1], first, first + 1, 0, 0, 0);
}

void dxf_read_3dface(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float corners[4][3] = {};
  int nverts = 0, paper = 0;
  if (!dxf_entity_groups([&] {
        if (dxf_common_group(true, &paper)) {
          return;
        }
        // Corner k uses the codes 10 + k, 20 + k and 30 + k, so 12, 22 and 32 fill the third
        // corner. The count rises as further corners appear.
        for (int k = 0; k < 4; k++) {
          if (dxf_coordinate(dxf.code, 10 + k, corners[k])) {
            if (k == 0) {
              nverts = std::max(nverts, 1);
            }
            else if (nverts < k + 1) {
              nverts++;
            }
          }
        }
      }))
  {
    return;
  }
  // A face with fewer than three corners ends the whole import, not just this entity.
  if (nverts <= 2) {
    dxf_abort();
    return;
  }
  Mesh *me = dxf_merge_or_start(&dxf.faces, scene, inblock, corners[0]);
  if (!me) {
    return;
  }
  const int first = me->totvert;
  if (!dxf_mesh_grow(me, nverts, 1)) {
    return;
  }
  for (int k = 0; k < nverts; k++) {
    dxf_store(&me->mvert[first + k], corners[k], dxf.faces.object, k > 0 && paper != 0);
  }
  dxf_set_face(&me->mface[me->totface - 1], first, first + 1, first + 2, nverts == 4 ? first + 3 : 0,
               nverts);
}

/* The arc and ellipse readers start a line mesh of their own. */
void dxf_curve_line_hold()
{
  // Drops the held line mesh when its run is broken or the curve lies on another layer. On the
  // same layer it is kept, so a LINE after the curve can still join the lines before it.
  if (!dxf.lines.merge || std::strcmp(dxf.layer, dxf.lines.layer) != 0) {
    dxf_reset_line_mesh();
  }
  dxf_copy_name(dxf.lines.layer, dxf.layer);
}

/* A chain of 33 points joined by 32 edges, the object at the first point. */
void dxf_add_chain(Scene *scene, bool inblock, const float (*points)[3], bool as_read)
{
  // The hold is local, so a curve's mesh is never joined by later entities.
  DxfHold made = {};
  if (!dxf_start_mesh(&made, scene, inblock, points[0]) ||
      !dxf_mesh_grow(made.mesh, DXF_ARC_POINTS, DXF_ARC_POINTS - 1))
  {
    return;
  }
  Mesh *me = made.mesh;
  Object *ob = made.object;
  for (int i = 0; i < DXF_ARC_POINTS; i++) {
    dxf_store(&me->mvert[i], points[i], ob, as_read);
    if (i > 0) {
      dxf_set_face(&me->mface[i - 1], i - 1, i, 0, 0, 0);
    }
  }
}

/* Start and end of a curve's internal angle range (see the arc and ellipse readers). */
void dxf_angle_range(bool has_start, bool has_end, float extrusion_z, float *start, float *end)
{
  // Without angles the curve is a full turn. It runs downwards, because the readers' angle t falls
  // as the drawing's angle rises.
  if (!has_start && !has_end) {
    *start = 0.0f;
    *end = -2.0f * float(M_PI);
  }
  else {
    if (!has_start) {
      *start = 0.0f;
    }
    if (!has_end) {
      *end = 2.0f * float(M_PI);
    }
  }
  if (extrusion_z < 0.0f) {
    const float s = *start;
    *start = float(M_PI) - *end;
    *end = float(M_PI) - s;
  }
  // Keeps the sweep downwards across the zero direction. An arc from 350 to 10 degrees arrives as
  // -260 and 80; taking off a turn gives -280, so the sweep is 20 degrees and not 340 the other
  // way.
  if (*end > *start) {
    *end -= 2.0f * float(M_PI);
  }
}

void dxf_read_arc(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float centre[3] = {0, 0, 0}, radius = 0.0f, extrusion_z = 1.0f, start = 0.0f, end = 0.0f;
  bool has_start = false, has_end = false;
  int paper = 0;
  if (!dxf_entity_groups([&] {
        if (dxf_common_group(true, &paper) || dxf_coordinate(dxf.code, 10, centre)) {
          return;
        }
        switch (dxf.code) {
          case 40:
            radius = dxf_float();
            break;
          case 50:
            // File angles are in degrees from the x axis, while t is measured from the y axis,
            // hence 90 minus the angle. 30 degrees becomes 60, and the sine of 60 used for x
            // equals the cosine of 30.
            start = (90.0f - dxf_float()) * float(M_PI) / 180.0f;
            has_start = true;
            break;
          case 51:
            end = (90.0f - dxf_float()) * float(M_PI) / 180.0f;
            has_end = true;
            break;
          case 230:
            extrusion_z = dxf_float();
            break;
        }
      }))
  {
    return;
  }
  dxf_curve_line_hold();
  dxf_angle_range(has_start, has_end, extrusion_z, &start, &end);
  float points[DXF_ARC_POINTS][3];
  for (int i = 0; i < DXF_ARC_POINTS; i++) {
    // Dividing by 32 puts the first and last of the 33 points exactly on the two ends of the
    // range.
    const float t = start + float(i) * (end - start) / float(DXF_ARC_POINTS - 1);
    points[i][0] = centre[0] + radius * std::sin(t);
    points[i][1] = centre[1] + radius * std::cos(t);
    points[i][2] = centre[2];
  }
  dxf_add_chain(scene, inblock, points, paper != 0);
}

void dxf_read_ellipse(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float centre[3] = {0, 0, 0}, major[3] = {0, 0, 0}, ratio = 1.0f, extrusion_z = 1.0f;
  float start_param = 0.0f, end_param = 0.0f;
  bool has_start = false, has_end = false;
  int paper = 0;
  if (!dxf_entity_groups([&] {
        if (dxf_common_group(true, &paper) || dxf_coordinate(dxf.code, 10, centre) ||
            dxf_coordinate(dxf.code, 11, major))
        {
          return;
        }
        switch (dxf.code) {
          case 40:
            ratio = dxf_float();
            break;
          case 41:
            // The ellipse's parameters are already in radians, unlike the arc's angles in degrees.
            start_param = dxf_float();
            has_start = true;
            break;
          case 42:
            end_param = dxf_float();
            has_end = true;
            break;
          case 230:
            extrusion_z = dxf_float();
            break;
        }
      }))
  {
    return;
  }
  std::printf("dxf: start = %f\n", double(start_param) * 180.0 / M_PI);
  std::printf("dxf: end = %f\n", double(end_param) * 180.0 / M_PI);
  dxf_curve_line_hold();
  // Group 11 is a vector from the centre to the end of the major axis, so its length is the half
  // axis and its direction the rotation.
  const float length = std::sqrt(major[0] * major[0] + major[1] * major[1] + major[2] * major[2]);
  const float axis = std::atan2(major[1], major[0]);
  float s = float(M_PI) / 2.0f - start_param, e = float(M_PI) / 2.0f - end_param;
  dxf_angle_range(has_start, has_end, extrusion_z, &s, &e);
  float points[DXF_ARC_POINTS][3];
  for (int i = 0; i < DXF_ARC_POINTS; i++) {
    const float t = s + float(i) * (e - s) / float(DXF_ARC_POINTS - 1);
    // A point on the unrotated ellipse, turned by axis. With a major vector of (2, 0), ratio 0.5
    // and no rotation, t = 90 degrees lies 2 to the right of the centre and t = 0 lies 1 above it.
    points[i][0] = centre[0] + length * std::sin(t) * std::cos(axis) -
                   length * ratio * std::cos(t) * std::sin(axis);
    points[i][1] = centre[1] + length * std::sin(t) * std::sin(axis) +
                   length * ratio * std::cos(t) * std::cos(axis);
    points[i][2] = centre[2];
  }
  std::printf("vertex and face buffers allocated\n");
  dxf_add_chain(scene, inblock, points, paper != 0);
}

// Holds either a position or a face of a polyface mesh; flags tell which.
struct DxfVertex {
  float co[3];
  int flags;
  // Corner numbers from groups 71 to 74, counted from 1. 0 means the corner is absent.
  int index[4];
};

/* One VERTEX entity, its first group (code 0) already read; the next code-0 group is left
 * current. */
bool dxf_read_vertex(DxfVertex *vertex)
{
  // Flags and indices start afresh, but co does not: a coordinate missing from this entity keeps
  // the value of the previous vertex when the caller reuses the structure.
  vertex->flags = 0;
  std::fill(vertex->index, vertex->index + 4, 0);
  while (dxf_next()) {
    if (dxf.code == 0) {
      return true;
    }
    if (dxf_coordinate(dxf.code, 10, vertex->co)) {
      continue;
    }
    if (dxf.code == 70) {
      vertex->flags = dxf_int();
    }
    else if (dxf.code >= 71 && dxf.code <= 74) {
      /* Negative indices mark invisible edges; -INT_MIN has no int. */
      const int index = dxf_int();
      vertex->index[dxf.code - 71] = index == INT_MIN ? INT_MAX : std::abs(index);
    }
  }
  return false;
}

// Reads the header groups, then the VERTEX entities. Flags 1 or 8 give a chain of edges that may
// join a run, and 64 gives a polyface mesh of its own. With none of these bits nothing is built,
// and the main loop skips the vertices.
void dxf_read_polyline(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float position[3] = {0, 0, 0};
  int flags = 0, paper = 0;
  while (dxf_next() && !dxf_is(0, "VERTEX")) {
    if (dxf.code == 0) {
      return; /* no vertices: the main loop skips to the SEQEND */
    }
    if (!dxf_common_group(true, &paper) && !dxf_coordinate(dxf.code, 10, position) && dxf.code == 70) {
      flags = dxf_int();
    }
  }
  if (dxf.abort) {
    return;
  }
  if (flags & (1 | 8)) {
    Mesh *me = dxf_merge_or_start(&dxf.polylines, scene, inblock, position);
    DxfVertex vertex = {};
    int added = 0;
    while (dxf_is(0, "VERTEX")) {
      if (!dxf_read_vertex(&vertex)) {
        return;
      }
      // The vertices are still read when there is no mesh, so the stream stays in step. The first
      // vertex brings no edge, so n vertices give n - 1 edges.
      if (!me || !dxf_mesh_grow(me, 1, added > 0 ? 1 : 0)) {
        continue;
      }
      const int v = me->totvert - 1;
      dxf_store(&me->mvert[v], vertex.co, dxf.polylines.object, paper != 0);
      if (added > 0) {
        dxf_set_face(&me->mface[me->totface - 1], v - 1, v, 0, 0, 0);
      }
      added++;
    }
    // Set here and not in the main loop, so only this kind of polyline opens a run for the next
    // one.
    dxf.polylines.merge = 1;
  }
  else if (flags & 64) {
    // Collected first and built afterwards, because face records name vertices by number and can
    // be checked only against the full vertex count.
    std::vector<DxfVertex> verts, faces;
    DxfVertex vertex = {};
    while (dxf_is(0, "VERTEX")) {
      if (!dxf_read_vertex(&vertex)) {
        return;
      }
      // Both bits mark a position, 128 alone a face record. A vertex with neither ends the whole
      // import.
      if ((vertex.flags & 64) && (vertex.flags & 128)) {
        if (verts.size() >= size_t(DXF_MAX_MERGE_VERTICES)) {
          while (!dxf_is(0, "SEQEND") && dxf_next()) {
          }
          return;
        }
        verts.push_back(vertex);
      }
      else if (vertex.flags & 128) {
        // Records with fewer than three corners are dropped here and do not count as skipped
        // faces.
        if (vertex.index[2] != 0) {
          faces.push_back(vertex);
        }
      }
      else {
        dxf_abort();
        return;
      }
    }
    int skipped = 0;
    std::vector<DxfVertex> good;
    for (const DxfVertex &face : faces) {
      // Corners 1, 2, 3, 1 make a triangle, as the fourth only repeats the first; 5, 6, 7, 8 make
      // a quad.
      const bool quad = face.index[3] != 0 && face.index[3] != face.index[0];
      bool inside = true;
      for (int k = 0; k < (quad ? 4 : 3); k++) {
        inside = inside && face.index[k] >= 1 && size_t(face.index[k]) <= verts.size();
      }
      if (inside) {
        good.push_back(face);
      }
      else {
        skipped++;
      }
    }
    if (skipped > 0) {
      import_report("POLYLINE: %d faces skipped, their vertex numbers are outside the %zu vertices", skipped,
                    verts.size());
    }
    DxfHold polyface = {};
    if (!dxf_start_mesh(&polyface, scene, inblock, position)) {
      return;
    }
    Mesh *me = polyface.mesh;
    Object *ob = polyface.object;
    if (!dxf_mesh_grow(me, int(verts.size()), int(good.size()))) {
      return;
    }
    for (size_t v = 0; v < verts.size(); v++) {
      dxf_store(&me->mvert[v], verts[v].co, ob, paper != 0);
    }
    for (size_t f = 0; f < good.size(); f++) {
      const int *ix = good[f].index;
      const bool quad = ix[3] != 0 && ix[3] != ix[0];
      // Corner numbers count from 1 and mesh indices from 0. The range check above guarantees that
      // the results lie inside the vertex array.
      dxf_set_face(&me->mface[f], ix[0] - 1, ix[1] - 1, ix[2] - 1, quad ? ix[3] - 1 : 0, quad ? 4 : 3);
    }
  }
}

void dxf_read_lwpolyline(Scene *scene, bool inblock)
{
  dxf_begin_entity();
  float elevation = 0.0f;
  int flags = 0, count = 0, paper = 0;
  while (dxf_next()) {
    if (dxf.code == 0) {
      // The next entity began before any flags group, so nothing is built and its opening group is
      // handed to the main loop.
      dxf.next_read = true;
      return;
    }
    if (dxf_common_group(true, &paper)) {
      continue;
    }
    if (dxf.code == 38) {
      elevation = dxf_float();
    }
    else if (dxf.code == 90) {
      count = dxf_int();
    }
    else if (dxf.code == 70) {
      flags = dxf_int();
      break;
    }
  }
  if (dxf.abort) {
    return;
  }
  std::printf("nverts %d\n", count);
  if (count <= 0) {
    return;
  }
  std::vector<float> points;
  float co[3] = {0, 0, elevation};
  for (int i = 0; i < count; i++) {
    if (!dxf_next()) {
      return;
    }
    if (dxf.code == 10) {
      co[0] = dxf_float();
    }
    if (!dxf_next()) {
      return;
    }
    if (dxf.code == 20) {
      co[1] = dxf_float();
    }
    points.insert(points.end(), co, co + 3);
  }
  // The object stays at the origin, so the vertices keep the drawing's coordinates.
  const float origin[3] = {0, 0, 0};
  const bool closed = (flags & 1) != 0;
  DxfHold made = {};
  if (!dxf_start_mesh(&made, scene, inblock, origin) ||
      !dxf_mesh_grow(made.mesh, count, count - 1 + (closed ? 1 : 0)))
  {
    return;
  }
  Mesh *me = made.mesh;
  Object *ob = made.object;
  for (int i = 0; i < count; i++) {
    dxf_store(&me->mvert[i], &points[3 * size_t(i)], ob, paper != 0);
    if (i > 0) {
      dxf_set_face(&me->mface[i - 1], i - 1, i, 0, 0, 0);
    }
  }
  if (closed) {
    // Four points make three edges, and a closed outline gets this fourth one from the last point
    // back to the first.
    dxf_set_face(&me->mface[count - 1], count - 1, 0, 0, 0, 0);
  }
}

// The block's mesh must already exist under that name, so BLOCKS has to come before the entities
// that use it. An INSERT without a name ends the import, while an unknown name is passed over.
void dxf_read_insert(Scene *scene)
{
  dxf_begin_entity();
  char name[32] = "";
  float position[3] = {0, 0, 0}, scale[3] = {1, 1, 1}, rotation = 0.0f;
  int unused = 0;
  if (!dxf_entity_groups([&] {
        if (dxf_common_group(false, &unused) || dxf_coordinate(dxf.code, 10, position)) {
          return;
        }
        if (dxf.code >= 41 && dxf.code <= 43) {
          scale[dxf.code - 41] = dxf_float();
        }
        else if (dxf.code == 2) {
          dxf_copy_name(name, dxf.value);
        }
        else if (dxf.code == 50) {
          rotation = dxf_float() * float(M_PI) / 180.0f;
        }
      }))
  {
    return;
  }
  if (!name[0]) {
    dxf_abort();
    return;
  }
  Mesh *me = reinterpret_cast<Mesh *>(QKE_main_find_id("ME", name));
  if (!me) {
    return;
  }
  Object *ob = reinterpret_cast<Object *>(QKE_id_create_in_list(&QKE_globals.main->objects, ID_OB, name));
  if (!ob) {
    return;
  }
  ob->type = OB_MESH;
  ob->data = me;
  // The objects share one mesh, and each counts as a user of it.
  me->id.us++;
  std::memcpy(ob->loc, position, sizeof(position));
  std::memcpy(ob->size, scale, sizeof(scale));
  ob->rot[0] = ob->rot[1] = 0.0f;
  ob->rot[2] = rotation;
  ob->trackflag = 1;
  ob->upflag = 2;
  ob->dt = 5;
  ob->ipoflag = 68;
  ob->dupon = 1;
  ob->dupoff = 0;
  ob->dupsta = 1;
  ob->dupend = 100;
  ob->recalc = 7;
  if (me->totcol > 0) {
    // Only the object's slots are sized here to match the mesh; the materials stay on the mesh.
    import_material_slots(ob, nullptr, me->totcol);
  }
  ob->actcol = 1;
  ob->lay = dxf_layer_to_bits(dxf.layer, scene);
  if (scene) {
    if (Base *base = MEM_calloc_struct<Base>("add_base")) {
      // The base is what links the object into the scene; without memory for it the object remains
      // in the main database only.
      base->lay = ob->lay;
      base->object = ob;
      QVI_list_push_front(&scene->base, base);
    }
  }
}

/* Skips to the (0, SEQEND) group, the current one included. */
void dxf_skip_to_seqend()
{
  while (!dxf_is(0, "SEQEND") && dxf_next()) {
  }
}

/* Entities until (0, end) or (0, ENDSEC); false when the import ended. */
bool dxf_read_entities(Scene *scene, bool inblock, const char *end, bool *section_end)
{
  *section_end = false;
  for (;;) {
    // Most entity readers stop at the next entity's opening group, which must be handled before
    // another one is read.
    if (!dxf.next_read && !dxf_next()) {
      return false;
    }
    dxf.next_read = false;
    // Groups of entities with no reader fall through here until the next code 0, which is how
    // unknown entities are skipped.
    if (dxf.code != 0) {
      continue;
    }
    // Tested before ENDSEC, so when end is itself "ENDSEC" the function returns with section_end
    // still false.
    if (std::strcmp(dxf.value, end) == 0) {
      return true;
    }
    if (std::strcmp(dxf.value, "ENDSEC") == 0) {
      *section_end = true;
      return true;
    }
    const char *v = dxf.value;
    if (std::strcmp(v, "POINT") == 0) {
      dxf_read_point(scene, inblock);
      // An entity of another kind breaks the runs. The flags change after the reader has run, so
      // each reader still sees what the entity before it allowed.
      dxf.lines.merge = dxf.polylines.merge = dxf.faces.merge = 0;
    }
    else if (std::strcmp(v, "LINE") == 0) {
      dxf_read_line_entity(scene, inblock);
      dxf.lines.merge = 1;
      dxf.polylines.merge = dxf.faces.merge = 0;
    }
    else if (std::strcmp(v, "3DFACE") == 0) {
      dxf_read_3dface(scene, inblock);
      dxf.faces.merge = 1;
      dxf.lines.merge = dxf.polylines.merge = 0;
    }
    else if (std::strcmp(v, "CIRCLE") == 0 || (!inblock && std::strcmp(v, "ARC") == 0)) {
      // The merge flags are left alone here and for ellipses, so a run of lines can go on past a
      // curve.
      dxf_read_arc(scene, inblock);
    }
    else if (std::strcmp(v, "ELLIPSE") == 0) {
      dxf_read_ellipse(scene, inblock);
    }
    else if (std::strcmp(v, "POLYLINE") == 0) {
      dxf_read_polyline(scene, inblock);
      dxf.lines.merge = dxf.faces.merge = 0;
      if (!dxf.abort) {
        // The reader may have stopped at any vertex. When it already stands on the SEQEND this
        // reads nothing.
        dxf_skip_to_seqend();
      }
    }
    else if (std::strcmp(v, "LWPOLYLINE") == 0) {
      dxf_read_lwpolyline(scene, inblock);
      dxf.lines.merge = dxf.faces.merge = 0;
    }
    else if (!inblock && std::strcmp(v, "INSERT") == 0) {
      dxf_read_insert(scene);
      dxf.lines.merge = dxf.polylines.merge = dxf.faces.merge = 0;
    }
    else if (std::strcmp(v, "ATTRIB") == 0) {
      dxf_skip_to_seqend();
      dxf.lines.merge = dxf.polylines.merge = dxf.faces.merge = 0;
    }
    if (dxf.abort) {
      return false;
    }
  }
}

/* Skips to the (0, ENDSEC) group. */
bool dxf_skip_section()
{
  while (dxf_next()) {
    if (dxf_is(0, "ENDSEC")) {
      return true;
    }
  }
  return false;
}

bool dxf_read_blocks(Scene *scene)
{
  for (;;) {
    if (!dxf_next()) {
      return false;
    }
    if (dxf_is(0, "ENDSEC")) {
      return true;
    }
    if (!dxf_is(0, "BLOCK")) {
      continue;
    }
    dxf.block[0] = '\0';
    // The name in group 2 counts only up to group 3, where the header loop stops. The groups after
    // it pass through dxf_read_entities, which skips them up to the first entity.
    while (dxf_next() && dxf.code != 3) {
      if (dxf.code == 2) {
        dxf_copy_name(dxf.block, dxf.value);
      }
    }
    if (dxf.abort) {
      return false;
    }
    // A block without a name ends the import.
    if (!dxf.block[0]) {
      dxf_abort();
      return false;
    }
    bool section_end = false;
    if (!dxf_read_entities(scene, true, "ENDBLK", &section_end)) {
      return false;
    }
    dxf.block[0] = '\0';
    // The section ended inside the block, so its ENDSEC is already used up and must not be waited
    // for again.
    if (section_end) {
      return true;
    }
  }
}

}  // namespace

// Returns 1 when the first group opens a section or is a 999 comment. It borrows the shared
// reader, so file and line are saved and restored. Calling dxf_read_group directly avoids the
// console message dxf_next prints for files that are no DXF.
int dxf_test_file(const char *path)
{
  FILE *file = std::fopen(path, "r");
  if (!file) {
    return 0;
  }
  FILE *saved = dxf.file;
  const int saved_line = dxf.line;
  dxf.file = file;
  dxf.line = 0;
  const int code = dxf_read_group();
  const int result = (code == 0 && std::strcmp(dxf.value, "SECTION") == 0) || code == 999;
  std::fclose(file);
  dxf.file = saved;
  dxf.line = saved_line;
  return result;
}

void dxf_read(Scene *scene, const char *path)
{
  import_selection_begin();
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  dxf_meshes.clear();
  dxf.line = 0;
  // Pointers held from an earlier import must not be used, as those meshes may have been deleted
  // since. Clearing them also makes a leftover merge flag harmless.
  dxf_reset_line_mesh();
  dxf_reset_polyline_mesh();
  dxf_reset_face_mesh();
  dxf.block[0] = '\0';
  dxf.abort = false;
  dxf.next_read = false;
  dxf.file = std::fopen(path, "r");
  if (!dxf.file) {
    return;
  }
  bool finished = false;
  while (!finished && dxf_next()) {
    if (dxf.code == 999) {
      continue;
    }
    if (dxf_is(0, "SECTION")) {
      if (!dxf_next()) {
        break;
      }
      bool ok = true;
      bool section_end = false;
      if (dxf.code == 2 && std::strcmp(dxf.value, "BLOCKS") == 0) {
        ok = dxf_read_blocks(scene);
      }
      else if (dxf.code == 2 && std::strcmp(dxf.value, "ENTITIES") == 0) {
        ok = dxf_read_entities(scene, false, "ENDSEC", &section_end);
      }
      else {
        ok = dxf_skip_section();
      }
      // Leaves finished false, so the closing steps for normals and edges are not run.
      if (!ok) {
        break;
      }
    }
    else if (dxf_is(0, "EOF")) {
      finished = true;
    }
    else {
      std::printf("Error parsing dxf, near line %d", dxf.line);
      break;
    }
  }
  dxf_close();
  dxf_reset_line_mesh();
  dxf_reset_polyline_mesh();
  dxf_reset_face_mesh();
  std::vector<Mesh *> made;
  // The swap empties the shared list on every way out, including the early return below.
  made.swap(dxf_meshes);
  // Only a drawing read up to its EOF group gets normals and edges. Meshes made before a failure
  // stay in the database without this step.
  if (!finished) {
    return;
  }
  for (Mesh *me : made) {
    // A mesh whose array was never made must not claim elements, because the two calls below work
    // from these counts. A POINT's mesh, for example, has no face array.
    if (!me->mvert) {
      me->totvert = 0;
    }
    if (!me->mface) {
      me->totface = 0;
    }
    import_calc_vertex_normals(me);
    QKE_mesh_build_edges(me, 0);
  }
}
