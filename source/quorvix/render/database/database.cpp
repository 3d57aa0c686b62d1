/* Render database storage: blocks of 256 elements behind growable node arrays, optional layer
 * tables per block, element copies, render objects and instances, and freeing.
 *
 * A node array always ends in at least one zeroed node: it grows by 1024 nodes as soon as a
 * block at or beyond length - 1 is asked for, so the freeing walk can stop at the first node
 * without a block. */

#include "RE_database.h"

#include "RE_hooks.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QKE_customdata.h"
#include "customdata_types.h"
#include "meshdata_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Stores render geometry in fixed blocks of elements that stay where they are, while the node
// arrays pointing at those blocks are reallocated as they grow. Element pointers therefore survive
// later additions, but a node pointer must be fetched again after one. Optional data sits in
// tables beside each block, made when a caller passes create, and the copy functions carry those
// tables over to the new element. Instances start as separate list records until
// rdb_pack_instances moves them into one array, and rdb_free handles both forms.
static void rdb_free_if(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* ---- Node arrays and blocks ---- */

/* Replaces *nodes by an array 1024 nodes longer (old nodes copied, new ones zeroed) when block
 * is at or beyond length - 1. */
template <typename Node>
static void rdb_nodes_grow(Node **nodes, int *length, int block, const char *tag, bool zeroed)
{
  // An empty array has length 0, so even block 0 fails this test and makes the first 1024 nodes.
  // Block 1022 still fits those; block 1023 grows the array to 2048 so that a zeroed node remains
  // behind it.
  if (block < *length - 1) {
    return;
  }
  const int new_length = *length + RE_NODE_GROWTH;
  Node *grown = static_cast<Node *>(zeroed ? MEM_alloc_block_zeroed(sizeof(Node) * new_length, tag)
                                           : MEM_alloc_block(sizeof(Node) * new_length, tag));
  // The old array is released here, so pointers to nodes taken before the call are no longer
  // valid. The blocks themselves are only pointed at and do not move.
  if (*nodes) {
    memcpy(grown, *nodes, sizeof(Node) * size_t(*length));
    MEM_free_block(*nodes);
  }
  // Only the new tail needs clearing, as the front was just copied over. A zeroed node is what
  // marks a block as not yet made.
  if (!zeroed) {
    memset(grown + *length, 0, sizeof(Node) * RE_NODE_GROWTH);
  }
  *nodes = grown;
  *length = new_length;
}

// Allocates one zeroed block. With indexed set, every element learns its global number at once,
// which the table lookups need later to find the node and slot; block 2 numbers its elements 512
// to 767.
template <typename Element, bool indexed> static Element *rdb_block_new(const char *tag, int block)
{
  Element *elements = MEM_calloc_array<Element>(RE_BLOCK_SIZE, tag);
  if constexpr (indexed) {
    for (int slot = 0; slot < RE_BLOCK_SIZE; slot++) {
      elements[slot].index = (block << RE_BLOCK_SHIFT) + slot;
    }
  }
  return elements;
}

// Returns the vertex with this index, making its block on first use. An existing vertex is
// returned unchanged, and a negative index gives a message and null. It does not touch totvert;
// the caller counts.
RenderVertex *rdb_vertex_add(ObjectRen *obr, int index)
{
  if (index < 0) {
    printf("error in findOrAddVert: %d\n", index);
    return nullptr;
  }
  // The high bits pick the block and the low bits the slot: index 600 lies in block 2, slot 88.
  const int block = index >> RE_BLOCK_SHIFT;
  rdb_nodes_grow(&obr->vertnodes, &obr->vertnodeslen, block, "vertnodes", false);
  RenderVertexNode &node = obr->vertnodes[block];
  if (!node.vert) {
    node.vert = rdb_block_new<RenderVertex, true>("findOrAddVert", block);
  }
  return node.vert + (index & RE_BLOCK_MASK);
}

// Same scheme as for vertices. The block is made whole, so neighbouring faces exist with their
// index set before anyone asks for them.
RenderFace *rdb_face_add(ObjectRen *obr, int index)
{
  if (index < 0) {
    printf("error in findOrAddVlak: %d\n", index);
    return nullptr;
  }
  const int block = index >> RE_BLOCK_SHIFT;
  rdb_nodes_grow(&obr->vlaknodes, &obr->vlaknodeslen, block, "vlaknodes", false);
  RenderFaceNode &node = obr->vlaknodes[block];
  if (!node.vlak) {
    node.vlak = rdb_block_new<RenderFace, true>("findOrAddVlak", block);
  }
  return node.vlak + (index & RE_BLOCK_MASK);
}

// The strand returned is zeroed apart from its index when new; its buffer and vertex pointers are
// left to the caller.
RenderStrand *rdb_strand_add(ObjectRen *obr, int index)
{
  if (index < 0) {
    printf("error in findOrAddStrand: %d\n", index);
    return nullptr;
  }
  const int block = index >> RE_BLOCK_SHIFT;
  rdb_nodes_grow(&obr->strandnodes, &obr->strandnodeslen, block, "strandnodes", false);
  RenderStrandNode &node = obr->strandnodes[block];
  if (!node.strand) {
    node.strand = rdb_block_new<RenderStrand, true>("findOrAddStrand", block);
  }
  return node.strand + (index & RE_BLOCK_MASK);
}

// Halos have no node record: the array holds the block pointers themselves. They also have no
// layer tables, so no index is written into the elements.
RenderHalo *rdb_halo_add(ObjectRen *obr, int index)
{
  if (index < 0) {
    printf("error in findOrAddHalo: %d\n", index);
    return nullptr;
  }
  const int block = index >> RE_BLOCK_SHIFT;
  // The reference is taken after growing, since growing may replace the array it refers into.
  rdb_nodes_grow(&obr->bloha, &obr->blohalen, block, "Bloha", true);
  RenderHalo *&halos = obr->bloha[block];
  if (!halos) {
    halos = rdb_block_new<RenderHalo, false>("findOrAdHalo", block);
  }
  return halos + (index & RE_BLOCK_MASK);
}

/* ---- Layer tables ---- */

/* The element's slot in table *table of count floats (or values) per element, made when missing
 * and create is set (zeroed unless cleared is false). */
template <typename T>
static T *rdb_table_entry(T **table, int index, int count, int create, const char *tag,
                          bool cleared)
{
  // A missing table is the normal sign that the data was never set, so readers pass create as 0
  // and must expect null.
  if (!*table) {
    if (!create) {
      return nullptr;
    }
    // The table covers the whole block at once, so setting a value for one element makes an entry
    // for all 256.
    const size_t size = sizeof(T) * size_t(count) * RE_BLOCK_SIZE;
    *table =
        static_cast<T *>(cleared ? MEM_alloc_block_zeroed(size, tag) : MEM_alloc_block(size, tag));
  }
  // Element 600 with 3 values starts at 88 * 3 = 264 in the table of block 2.
  return *table + size_t(index & RE_BLOCK_MASK) * size_t(count);
}

// Relies on v->index being the vertex's true place in obr; a vertex of another object would lead
// to the wrong node.
static RenderVertexNode *rdb_vertex_node(ObjectRen *obr, const RenderVertex *v)
{
  return &obr->vertnodes[v->index >> RE_BLOCK_SHIFT];
}

// Two floats per vertex. The table is not cleared when made, so entries hold no defined value
// until they are written.
float *rdb_vertex_sticky(ObjectRen *obr, RenderVertex *v, int create)
{
  return rdb_table_entry(&rdb_vertex_node(obr, v)->sticky, v->index, 2, create, "sticky table",
                         false);
}

// One float per vertex, uncleared like the sticky table.
float *rdb_vertex_stress(ObjectRen *obr, RenderVertex *v, int create)
{
  return rdb_table_entry(&rdb_vertex_node(obr, v)->stress, v->index, 1, create, "stress table",
                         false);
}

// Three floats per vertex, zeroed when made, so values can be summed into them directly.
float *rdb_vertex_tangent(ObjectRen *obr, RenderVertex *v, int create)
{
  return rdb_table_entry(&rdb_vertex_node(obr, v)->tangent, v->index, 3, create, "tangent table",
                         true);
}

static float *rdb_vertex_rad(ObjectRen *obr, RenderVertex *v, int create)
{
  return rdb_table_entry(&rdb_vertex_node(obr, v)->rad, v->index, 4, create, "rad table", true);
}

// One float per vertex, uncleared; the caller has to write it before it is read.
static float *rdb_vertex_strand(ObjectRen *obr, RenderVertex *v, int create)
{
  return rdb_table_entry(&rdb_vertex_node(obr, v)->strand, v->index, 1, create, "strand table",
                         false);
}

/* The instance's speed table holds the vertices first, then the strands. */
static float *rdb_speed_entry(ObjectInstanceRen *obi, int entry, int create)
{
  // The size is fixed by the vertex and strand counts at the first call with create. Elements
  // added to the object later have no entry, so the geometry must be complete before speeds are
  // written.
  if (!obi->speed_table) {
    if (!create || !obi->object_ren) {
      return nullptr;
    }
    const ObjectRen *obr = obi->object_ren;
    const size_t count = size_t(obr->totvert) + size_t(obr->totstrand);
    obi->speed_table = MEM_calloc_array<float>(count * 4, "winspeed table");
  }
  // Four floats per entry, so with 100 vertices the strand 5 is entry 105 and starts at float 420.
  return obi->speed_table + size_t(entry) * 4;
}

float *rdb_vertex_speed(ObjectInstanceRen *obi, RenderVertex *v, int create)
{
  return rdb_speed_entry(obi, v->index, create);
}

float *rdb_strand_speed(ObjectInstanceRen *obi, RenderStrand *strand, int create)
{
  // The strand offset is read from totvert on each call, so that count must not change once the
  // table is in use, or strands would land on other entries.
  const int totvert = obi->object_ren ? obi->object_ren->totvert : 0;
  return rdb_speed_entry(obi, totvert + strand->index, create);
}

static RenderFaceNode *rdb_face_node(ObjectRen *obr, const RenderFace *face)
{
  return &obr->vlaknodes[face->index >> RE_BLOCK_SHIFT];
}

// Three floats per face, zeroed when made. A face whose normal was never set then reads as a zero
// vector as soon as another face of its block has one.
float *rdb_face_surface_normal(ObjectRen *obr, RenderFace *face, int create)
{
  return rdb_table_entry(&rdb_face_node(obr, face)->surfnor, face->index, 3, create,
                         "surfnor table", true);
}

float *rdb_face_tangents(ObjectRen *obr, RenderFace *face, int create)
{
  return rdb_table_entry(&rdb_face_node(obr, face)->tangent, face->index, 12, create,
                         "tangent table", true);
}

static unsigned int *rdb_face_radiosity(ObjectRen *obr, RenderFace *face, int create)
{
  return rdb_table_entry(&rdb_face_node(obr, face)->radface, face->index, 1, create,
                         "radface table", true);
}

/* Layer n of a multi-layer table (per_element values per element): grown to n + 1 layers with
 * create, else null at or beyond the count. */
template <typename T>
static T *rdb_layer_entry(T **layers, int *count, int n, int index, int per_element, int create,
                          const char *tag)
{
  // A negative layer number, such as one standing for "no layer", gives null even with create.
  if (n < 0) {
    return nullptr;
  }
  if (n >= *count) {
    if (!create) {
      return nullptr;
    }
    const size_t layer_size = size_t(per_element) * RE_BLOCK_SIZE;
    // The whole table is replaced when a layer is added, so pointers from earlier calls into this
    // block's layers become invalid. Going straight from 1 layer to layer 3 makes layers 1 to 3,
    // the skipped ones zeroed.
    T *grown = MEM_calloc_array<T>(layer_size * size_t(n + 1), tag);
    if (*layers) {
      memcpy(grown, *layers, sizeof(T) * layer_size * size_t(*count));
      MEM_free_block(*layers);
    }
    *layers = grown;
    *count = n + 1;
  }
  // Layers lie one after the other, each covering the full block. Layer 1 of element 600 with 4
  // values is slot 256 + 88 = 344 and starts at value 1376. Appending a layer therefore leaves the
  // earlier ones in the same order.
  const size_t slot = size_t(n) * RE_BLOCK_SIZE + size_t(index & RE_BLOCK_MASK);
  return *layers + slot * size_t(per_element);
}

// Callers that do not need the name pass null; an object without a name table yields a null name.
static void rdb_layer_name_out(char (*names)[RE_LAYER_NAME_SIZE], int n, char **name)
{
  if (name) {
    *name = names ? names[n] : nullptr;
  }
}

// One MTFace per face and layer. The name is written only when reading an existing layer; with
// create, or when the result is null, *name keeps its old value, so callers should set it
// beforehand.
MTFace *rdb_face_uv(ObjectRen *obr, RenderFace *face, int n, char **name, int create)
{
  RenderFaceNode *node = rdb_face_node(obr, face);
  MTFace *uv =
      rdb_layer_entry(&node->mtface, &node->totmtface, n, face->index, 1, create, "Vlak mtface");
  if (uv && !create) {
    rdb_layer_name_out(obr->mtfacenames, n, name);
  }
  return uv;
}

// Returns the first of four corner colours, so the caller may read or write entries 0 to 3. The
// name follows the same rule as for UVs.
MCol *rdb_face_colour(ObjectRen *obr, RenderFace *face, int n, char **name, int create)
{
  RenderFaceNode *node = rdb_face_node(obr, face);
  MCol *mcol = rdb_layer_entry(&node->mcol, &node->totmcol, n, face->index, 4, create, "Vlak mcol");
  if (mcol && !create) {
    rdb_layer_name_out(obr->mcolnames, n, name);
  }
  return mcol;
}

static RenderStrandNode *rdb_strand_node(ObjectRen *obr, const RenderStrand *strand)
{
  return &obr->strandnodes[strand->index >> RE_BLOCK_SHIFT];
}

// Strands keep their optional data in the same kind of tables as faces, found through the strand's
// own index.
float *rdb_strand_surface_normal(ObjectRen *obr, RenderStrand *strand, int create)
{
  return rdb_table_entry(&rdb_strand_node(obr, strand)->surfnor, strand->index, 3, create,
                         "surfnor strand table", true);
}

float *rdb_strand_simplify(ObjectRen *obr, RenderStrand *strand, int create)
{
  return rdb_table_entry(&rdb_strand_node(obr, strand)->simplify, strand->index, 2, create,
                         "simplify strand table", true);
}

// The table is zeroed, so a strand whose face was never set reads as face 0 once another strand of
// the block has set its own.
int *rdb_strand_face(ObjectRen *obr, RenderStrand *strand, int create)
{
  return rdb_table_entry(&rdb_strand_node(obr, strand)->face, strand->index, 1, create,
                         "face strand table", true);
}

// Two floats per strand and layer. The layer names are shared with the faces, so layer n must mean
// the same for both.
float *rdb_strand_uv(ObjectRen *obr, RenderStrand *strand, int n, char **name, int create)
{
  RenderStrandNode *node = rdb_strand_node(obr, strand);
  float *uv =
      rdb_layer_entry(&node->uv, &node->totuv, n, strand->index, 2, create, "strand uv table");
  if (uv && !create) {
    rdb_layer_name_out(obr->mtfacenames, n, name);
  }
  return uv;
}

// Four colours are reserved per strand, as for a face, though the particle conversion writes just
// the first.
MCol *rdb_strand_colour(ObjectRen *obr, RenderStrand *strand, int n, char **name, int create)
{
  RenderStrandNode *node = rdb_strand_node(obr, strand);
  MCol *mcol = rdb_layer_entry(&node->mcol, &node->totmcol, n, strand->index, 4, create,
                               "strand mcol table");
  if (mcol && !create) {
    rdb_layer_name_out(obr->mcolnames, n, name);
  }
  return mcol;
}

static int rdb_clamp(int value, int low, int high)
{
  return value < low ? low : (value > high ? high : value);
}

// Fills the object's name tables and its render and bake layer numbers from the face layers of a
// mesh. Layers are numbered within their own type, in the order in which they are met; the face
// and strand lookups use the same numbers.
void rdb_layer_names(ObjectRen *obr, CustomData *face_data)
{
  int totuv = 0, totcol = 0;
  // Counted first so that each table can be allocated at its exact size; a type without layers
  // keeps a null table.
  for (int i = 0; i < face_data->totlayer; i++) {
    totuv += face_data->layers[i].type == CDMTFace;
    totcol += face_data->layers[i].type == CDMCol;
  }
  /* A second call replaces the tables of the first. */
  rdb_free_if(obr->mtfacenames);
  rdb_free_if(obr->mcolnames);
  obr->mtfacenames = obr->mcolnames = nullptr;
  if (totuv) {
    obr->mtfacenames = static_cast<char(*)[RE_LAYER_NAME_SIZE]>(
        MEM_alloc_block_zeroed(size_t(totuv) * RE_LAYER_NAME_SIZE, "mtfacenames"));
  }
  if (totcol) {
    obr->mcolnames = static_cast<char(*)[RE_LAYER_NAME_SIZE]>(
        MEM_alloc_block_zeroed(size_t(totcol) * RE_LAYER_NAME_SIZE, "mcolnames"));
  }
  // Separate counters per type: for the order UV, colour, UV, the UV names go to 0 and 1 and the
  // colour name to 0.
  int uv = 0, col = 0;
  for (int i = 0; i < face_data->totlayer; i++) {
    const CustomDataLayer &layer = face_data->layers[i];
    if (layer.type == CDMTFace) {
      memcpy(obr->mtfacenames[uv++], layer.name, RE_LAYER_NAME_SIZE);
      // The copy takes the full fixed size, so the last byte is set to end the string even if the
      // source fills it.
      obr->mtfacenames[uv - 1][RE_LAYER_NAME_SIZE - 1] = '\0';
      obr->render_uv_layer = rdb_clamp(layer.active_rnd, 0, totuv);
      obr->bake_uv_layer = layer.active;
    } else if (layer.type == CDMCol) {
      memcpy(obr->mcolnames[col++], layer.name, RE_LAYER_NAME_SIZE);
      obr->mcolnames[col - 1][RE_LAYER_NAME_SIZE - 1] = '\0';
      obr->render_colour_layer = rdb_clamp(layer.active_rnd, 0, totcol);
    }
  }
}

/* ---- Copying ---- */

RenderVertex *rdb_copy_vertex(ObjectRen *obr, RenderVertex *v)
{
  // The post-increment passes the old count, which is the index of the new last vertex. The source
  // pointer stays good, because growing replaces the node array and not the blocks.
  RenderVertex *copy = findOrAddVert(obr, obr->totvert++);
  // The struct assignment overwrites the index with that of the source. Without putting it back,
  // table lookups for the copy would write into the source's entries.
  const int index = copy->index;
  *copy = *v;
  copy->index = index;

  // The source is read without create, so the copy makes no table that the source's block lacks.
  // The vertex tables do not move once made, so src stays valid while the copy's table is created.
  if (const float *src = rdb_vertex_sticky(obr, v, 0)) {
    memcpy(rdb_vertex_sticky(obr, copy, 1), src, sizeof(float) * 2);
  }
  if (const float *src = rdb_vertex_stress(obr, v, 0)) {
    *rdb_vertex_stress(obr, copy, 1) = *src;
  }
  if (const float *src = rdb_vertex_rad(obr, v, 0)) {
    memcpy(rdb_vertex_rad(obr, copy, 1), src, sizeof(float) * 4);
  }
  if (const float *src = rdb_vertex_strand(obr, v, 0)) {
    *rdb_vertex_strand(obr, copy, 1) = *src;
  }
  if (const float *src = rdb_vertex_tangent(obr, v, 0)) {
    memcpy(rdb_vertex_tangent(obr, copy, 1), src, sizeof(float) * 3);
  }
  return copy;
}

RenderFace *rdb_copy_face(ObjectRen *obr, RenderFace *face)
{
  // A face copy shares its vertices with the source, since the struct assignment copies the
  // pointers and not what they lead to.
  RenderFace *copy = findOrAddVlak(obr, obr->totface++);
  const int index = copy->index;
  *copy = *face;
  copy->index = index;

  // Fetched after the new face was added, because adding it can replace the node array.
  const RenderFaceNode *source = rdb_face_node(obr, face);
  for (int n = 0; n < source->totmtface; n++) {
    // If both faces lie in one block, layer n already exists there and nothing is reallocated, so
    // src stays valid. In another block the copy grows a table of its own.
    const MTFace *src = rdb_face_uv(obr, face, n, nullptr, 0);
    *rdb_face_uv(obr, copy, n, nullptr, 1) = *src;
  }
  for (int n = 0; n < source->totmcol; n++) {
    const MCol *src = rdb_face_colour(obr, face, n, nullptr, 0);
    memcpy(rdb_face_colour(obr, copy, n, nullptr, 1), src, sizeof(MCol) * 4);
  }
  if (const float *src = rdb_face_surface_normal(obr, face, 0)) {
    memcpy(rdb_face_surface_normal(obr, copy, 1), src, sizeof(float) * 3);
  }
  if (const float *src = rdb_face_tangents(obr, face, 0)) {
    memcpy(rdb_face_tangents(obr, copy, 1), src, sizeof(float) * 12);
  }
  if (const unsigned int *src = rdb_face_radiosity(obr, face, 0)) {
    *rdb_face_radiosity(obr, copy, 1) = *src;
  }
  return copy;
}

/* ---- Objects and instances ---- */

ObjectRen *rdb_new_object(RenderSession *re, Object *ob, Object *par, int index, int psysindex,
                          int lay)
{
  // The new object is zeroed, so its node arrays start as null with length 0 and grow on first
  // use. The session's list owns it from here on.
  ObjectRen *obr = MEM_calloc_struct<ObjectRen>("object render struct");
  obr->object = ob;
  obr->dupli_parent = par;
  obr->index = index;
  obr->psys_index = psysindex;
  obr->lay = unsigned(lay);
  QVI_list_push_back(&re->objects, obr);
  return obr;
}

// Makes the buffer and hangs it on the object, which owns it together with its vertices. The
// bounds are left null for the caller; rdb_free releases them too.
StrandBuffer *rdb_new_strand_buffer(ObjectRen *obr, int totvert)
{
  StrandBuffer *buffer = MEM_calloc_struct<StrandBuffer>("StrandBuffer");
  buffer->verts = MEM_calloc_array<StrandVert>(size_t(totvert > 0 ? totvert : 0), "StrandVert");
  buffer->totvert = totvert;
  buffer->object_ren = obr;
  obr->strand_buffer = buffer;
  return buffer;
}

ObjectInstanceRen *rdb_new_instance(RenderSession *re, ObjectRen *obr, Object *ob, Object *par,
                                    int index, int psysindex, const float mat[4][4], int lay)
{
  // The record is a separate allocation in the session's list until rdb_pack_instances replaces
  // it, so the returned pointer is good only up to that call.
  ObjectInstanceRen *obi = MEM_calloc_struct<ObjectInstanceRen>("ObjectInstanceRen");
  obi->object_ren = obr;
  obi->object = ob;
  obi->dupli_parent = par;
  obi->index = index;
  obi->psys_index = psysindex;
  obi->lay = unsigned(lay);
  // Without a matrix the transformed flag stays clear, and the normal lookup then uses the face
  // normal as it is.
  if (mat) {
    QVI_m4_copy(obi->mat, mat);
    // Normals need the inverse transpose. With a scale of 2 along x, positions double in x while
    // the normal's x is halved, which keeps it perpendicular to the surface.
    QVI_m3_from_m4(obi->normal_matrix, mat);
    QVI_m3_invert_self(obi->normal_matrix);
    QVI_m3_transpose(obi->normal_matrix);
    obi->flag |= R_INST_TRANSFORMED;
  }
  QVI_list_push_back(&re->instance_list, obi);
  return obi;
}

void rdb_pack_instances(RenderSession *re)
{
  const int listed = QVI_list_count(&re->instance_list);
  // Sized for the full list, though instances without an object are left out; instance_count holds
  // the number really used.
  ObjectInstanceRen *array = MEM_calloc_array<ObjectInstanceRen>(size_t(listed), "ObjectInstance");
  ListBase packed = {nullptr, nullptr};
  int count = 0;
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    if (!obi->object_ren) {
      continue;
    }
    ObjectInstanceRen *entry = &array[count++];
    *entry = *obi;
    // The copied links still point at the old records, so they are cleared before the entry joins
    // the new list.
    entry->next = entry->prev = nullptr;
    QVI_list_push_back(&packed, entry);
  }
  // Frees the old records after copying. Pointers such as speed_table were copied along and now
  // belong to the array entries.
  QVI_list_free_links(&re->instance_list);
  if (re->instances) {
    MEM_free_block(re->instances);
  }
  re->instances = array;
  re->instance_count = count;
  // From here on the list nodes are elements of the array and must not be freed one by one.
  re->instance_list = packed;
}

// Writes the face normal as seen through an instance and returns 1 if it was reversed, else 0.
// After a flip test the normal points away from the viewer, so shading gets one side whatever the
// winding of the face.
int rdb_face_normal_for_instance(const RenderSession *re, const ObjectInstanceRen *obi,
                                 const RenderFace *face, float out[3])
{
  const bool transformed = obi->flag & (R_INST_TRANSFORMED | R_INST_ENV_TRANSFORMED);
  if (transformed) {
    QVI_m3_transform_v3_to(out, obi->normal_matrix, face->no);
    QVI_v3_normalize(out);
  } else {
    QVI_v3_copy(out, face->no);
  }
  // Faces marked this way keep their own direction and report no flip.
  if (face->flag & R_FACE_NOPUNOFLIP) {
    return 0;
  }

  bool flip;
  // In orthographic view all sight lines run along z, so the sign of the normal's z decides.
  if (re->settings.mode & R_ORTHO) {
    flip = out[2] > 0.0f;
  } else {
    // In perspective the eye is at the origin, so a point on the face gives the sight line. It has
    // to be transformed like the normal, or the two would be in different spaces.
    float co[3];
    QVI_v3_copy(co, face->v1->co);
    if (transformed) {
      QVI_m4_transform_point(obi->mat, co);
    }
    // For a face at (0, 0, -5) with normal (0, 0, 1) the product is -5, so it becomes (0, 0, -1).
    flip = QVI_v3_dot(out, co) < 0.0f; /* false for NaN */
  }
  if (!flip) {
    return 0;
  }
  QVI_v3_negate(out, out);
  return 1;
}

/* ---- Freeing ----
 *
 * Every node up to the array's length is visited, not only those before the first empty one, so
 * that blocks made out of order (an index far past the count) are not lost. */

static void rdb_free_vertex_nodes(ObjectRen *obr)
{
  if (!obr->vertnodes) {
    return;
  }
  for (int i = 0; i < obr->vertnodeslen; i++) {
    RenderVertexNode *node = &obr->vertnodes[i];
    rdb_free_if(node->vert);
    // Tables are made independently of each other, so each one may be missing and is tested alone.
    for (float *table : {node->rad, node->sticky, node->strand, node->tangent, node->stress}) {
      rdb_free_if(table);
    }
  }
  MEM_free_block(obr->vertnodes);
  // Pointer and length are reset together; the growth test looks at the length alone and would
  // otherwise index a released array.
  obr->vertnodes = nullptr;
  obr->vertnodeslen = 0;
}

// The layer tables need one call each, whatever their number of layers, since all layers of a
// block share one allocation.
static void rdb_free_face_nodes(ObjectRen *obr)
{
  if (!obr->vlaknodes) {
    return;
  }
  for (int i = 0; i < obr->vlaknodeslen; i++) {
    RenderFaceNode *node = &obr->vlaknodes[i];
    rdb_free_if(node->vlak);
    rdb_free_if(node->mtface);
    rdb_free_if(node->mcol);
    rdb_free_if(node->surfnor);
    rdb_free_if(node->tangent);
    rdb_free_if(node->radface);
  }
  MEM_free_block(obr->vlaknodes);
  obr->vlaknodes = nullptr;
  obr->vlaknodeslen = 0;
}

// The strands' vertices are not released here: they belong to the strand buffer, which rdb_free
// handles.
static void rdb_free_strand_nodes(ObjectRen *obr)
{
  if (!obr->strandnodes) {
    return;
  }
  for (int i = 0; i < obr->strandnodeslen; i++) {
    RenderStrandNode *node = &obr->strandnodes[i];
    rdb_free_if(node->strand);
    rdb_free_if(node->surfnor);
    rdb_free_if(node->simplify);
    rdb_free_if(node->face);
    rdb_free_if(node->mcol);
    rdb_free_if(node->uv);
  }
  MEM_free_block(obr->strandnodes);
  obr->strandnodes = nullptr;
  obr->strandnodeslen = 0;
}

// The array entries are the blocks themselves, so there are no tables to release with them.
static void rdb_free_halo_blocks(ObjectRen *obr)
{
  if (!obr->bloha) {
    return;
  }
  for (int i = 0; i < obr->blohalen; i++) {
    rdb_free_if(obr->bloha[i]);
  }
  MEM_free_block(obr->bloha);
  obr->bloha = nullptr;
  obr->blohalen = 0;
}

static void rdb_ray_tree_free(RayAccelObject *tree)
{
  if (tree) {
    RE_rayaccel_release(tree);
  }
}

// Releases the stored geometry, the instances and their lists, and leaves the session's pointers
// null so that a new database can be built. Pointers to any element, object or instance are
// invalid afterwards.
void rdb_free(RenderSession *re)
{
  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    rdb_free_vertex_nodes(obr);
    rdb_free_face_nodes(obr);
    rdb_free_halo_blocks(obr);
    rdb_free_strand_nodes(obr);
    // Strands point into these vertices, so the buffer goes together with the strand blocks of the
    // same object.
    if (StrandBuffer *buffer = obr->strand_buffer) {
      rdb_free_if(buffer->verts);
      rdb_free_if(buffer->bounds);
      MEM_free_block(buffer);
      obr->strand_buffer = nullptr;
    }
    rdb_free_if(obr->mtfacenames);
    rdb_free_if(obr->mcolnames);
    obr->mtfacenames = obr->mcolnames = nullptr;
    rdb_free_if(obr->ray_faces);
    rdb_free_if(obr->ray_primitives);
    obr->ray_faces = obr->ray_primitives = nullptr;
    rdb_ray_tree_free(obr->ray_tree);
    obr->ray_tree = nullptr;
  }

  // Packed form: what each entry owns is released first, then the array in one piece.
  if (re->instances) {
    for (int i = 0; i < re->instance_count; i++) {
      rdb_free_if(re->instances[i].speed_table);
      rdb_ray_tree_free(re->instances[i].ray_tree);
    }
    MEM_free_block(re->instances);
    re->instances = nullptr;
    re->instance_count = 0;
    // The list runs through the array just freed. Emptying it keeps the walk below from touching
    // those entries or freeing them a second time.
    re->instance_list.first = re->instance_list.last = nullptr;
  }

  rdb_free_if(re->sorted_halos);
  re->sorted_halos = nullptr;

  QVI_list_free_links(&re->objects);
  /* Instances of an unpacked list are records of their own. */
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    // Reached only when the instances were never packed. The tables must go before the list nodes,
    // which hold the pointers to them.
    rdb_free_if(obi->speed_table);
    rdb_ray_tree_free(obi->ray_tree);
  }
  QVI_list_free_links(&re->instance_list);
}
