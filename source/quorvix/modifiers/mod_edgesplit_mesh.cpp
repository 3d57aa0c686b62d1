/* The split itself: a private adjacency structure (vertex and edge face lists) built from the
 * input, sharp edges tagged, fans of faces around vertices walked and cut apart at sharp edges,
 * and the result written back into a new custom-data mesh. */
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QVI_edgehash.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"
#include "modifier_types.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

/* MEdge.flag: the edge is sharp; also the working tag of the split. */
constexpr short EDGE_SHARP = 0x200;

// old_index names the input vertex whose data is copied, new_index the place in the result. A copy
// made by the split shares old_index with its source but gets a new_index of its own. The list
// nodes belong to the vertex, the faces do not.
struct SmoothMeshVert {
  LinkNode *faces; /* SmoothMeshFace pointers */
  int old_index, new_index;
};

// Vertices are held as indices because the vertex array may be moved by smoothmesh_grow. The faces
// are held as pointers, so the face array must never be reallocated once lists exist.
struct SmoothMeshEdge {
  int verts[2];    /* indices into the vertex array */
  LinkNode *faces; /* SmoothMeshFace pointers */
  int old_index, new_index;
  short flag;
};

// Edge k joins corner k to corner k + 1, wrapping at the end. Current corners are not stored but
// read from the edges as verts[flip[k]], so giving an edge another vertex changes the faces that
// use it too.
struct SmoothMeshFace {
  int edges[4]; /* -1: none (a triangle's fourth) */
  int flip[4];  /* 1: edge k runs against the winding (its second vertex is corner k) */
  float normal[3];
  int old_index, new_index;
  /* A side without an input edge: the face keeps its input corners and takes no part. */
  int unsplit;
  int corners[4];
};

// Asks for the split to be carried on at vertex vert of edge. Requests live in the arena and move
// between the propagate and reuse stacks, so they are not freed one by one.
struct SplitRequest {
  SplitRequest *next, *prev;
  int edge, vert;
};

// The num fields count entries in use, the max fields those allocated. Copies are appended at the
// end, so the input's vertices and edges keep their indices.
struct SmoothMesh {
  SmoothMeshVert *verts;
  SmoothMeshEdge *edges;
  SmoothMeshFace *faces;
  int num_verts, num_edges, num_faces;
  int max_verts, max_edges, max_faces;
  DerivedMesh *dm;
  MemoryArena *arena;
  ListBase propagate_stack, reuse_stack;
  bool failed; /* no memory somewhere: the input goes on */
};

static void *face_value(SmoothMeshFace *f)
{
  return f;
}

static bool list_has(const LinkNode *list, const void *value)
{
  for (; list; list = list->next) {
    if (list->value == value) {
      return true;
    }
  }
  return false;
}

// Unlinks and frees the first node with this value. Walking the address of each link makes the
// head no special case, and a value not in the list changes nothing.
static void list_remove(LinkNode **list, const void *value)
{
  for (LinkNode **place = list; *place; place = &(*place)->next) {
    if ((*place)->value == value) {
      LinkNode *node = *place;
      *place = node->next;
      MEM_free_block(node);
      return;
    }
  }
}

static int list_count(const LinkNode *list)
{
  return QVI_linknode_count(list);
}

// Returns null only when the struct itself cannot be had. If an array is missing, the mesh comes
// back with failed set, and the caller still has to destroy it.
static SmoothMesh *smoothmesh_create(int max_verts, int max_edges, int max_faces)
{
  SmoothMesh *mesh = static_cast<SmoothMesh *>(MEM_alloc_block_zeroed(sizeof(SmoothMesh), "smoothmesh"));
  if (!mesh) {
    return nullptr;
  }
  mesh->verts = static_cast<SmoothMeshVert *>(MEM_alloc_block_zeroed(
      sizeof(SmoothMeshVert) * size_t(max_verts > 0 ? max_verts : 1), "SmoothMesh.verts"));
  mesh->edges = static_cast<SmoothMeshEdge *>(MEM_alloc_block_zeroed(
      sizeof(SmoothMeshEdge) * size_t(max_edges > 0 ? max_edges : 1), "SmoothMesh.edges"));
  mesh->faces = static_cast<SmoothMeshFace *>(MEM_alloc_block_zeroed(
      sizeof(SmoothMeshFace) * size_t(max_faces > 0 ? max_faces : 1), "SmoothMesh.faces"));
  mesh->max_verts = max_verts;
  mesh->max_edges = max_edges;
  mesh->max_faces = max_faces;
  mesh->failed = !mesh->verts || !mesh->edges || !mesh->faces;
  return mesh;
}

// Also handles a mesh that was only partly built: a missing array is skipped, and the num fields
// limit the walk to entries that were filled in.
static void smoothmesh_destroy(SmoothMesh *mesh)
{
  for (int i = 0; mesh->verts && i < mesh->num_verts; i++) {
    QVI_linknode_free_all(mesh->verts[i].faces, nullptr);
  }
  for (int i = 0; mesh->edges && i < mesh->num_edges; i++) {
    QVI_linknode_free_all(mesh->edges[i].faces, nullptr);
  }
  if (mesh->arena) {
    QVI_memarena_delete(mesh->arena);
  }
  mod_free(mesh->verts);
  mod_free(mesh->edges);
  mod_free(mesh->faces);
  MEM_free_block(mesh);
}

// Moves an array into a larger zeroed block. The entries are copied with their list heads, so the
// lists change owner and only the old block is freed. On failure the old array stays in place for
// smoothmesh_destroy. References into the array are invalid after a successful move.
template<typename T> static bool smoothmesh_grow(T *&array, int &max, int used, int64_t capacity,
                                                 const char *tag)
{
  if (capacity <= max) {
    return true;
  }
  // Checked in 64 bits before capacity is narrowed to int below.
  if (capacity > MOD_ELEMENTS_MAX) {
    return false;
  }
  T *grown = static_cast<T *>(MEM_alloc_block_zeroed(sizeof(T) * size_t(capacity), tag));
  if (!grown) {
    return false;
  }
  for (int i = 0; i < used; i++) {
    grown[i] = array[i];
  }
  MEM_free_block(array);
  array = grown;
  max = int(capacity);
  return true;
}

// Appends a vertex that takes its data from the same input vertex, also when vert is itself a
// copy. It starts without faces; the caller moves them over. Returns -1 when the array is full,
// since nothing grows during the split.
static int smoothmesh_add_vert_copy(SmoothMesh *mesh, int vert)
{
  if (mesh->num_verts >= mesh->max_verts) {
    std::printf("Attempted to add a SmoothMesh vert beyond end of array\n");
    return -1;
  }
  SmoothMeshVert &copy = mesh->verts[mesh->num_verts];
  copy.faces = nullptr;
  copy.old_index = mesh->verts[vert].old_index;
  copy.new_index = mesh->num_verts;
  return mesh->num_verts++;
}

// The copy keeps both ends in the same order, so flip of a face that moves to it stays right. It
// also keeps the sharp tag, and starts without faces.
static int smoothmesh_add_edge_copy(SmoothMesh *mesh, int edge)
{
  if (mesh->num_edges >= mesh->max_edges) {
    std::printf("Attempted to add a SmoothMesh edge beyond end of array\n");
    return -1;
  }
  SmoothMeshEdge &copy = mesh->edges[mesh->num_edges];
  const SmoothMeshEdge &source = mesh->edges[edge];
  copy.verts[0] = source.verts[0];
  copy.verts[1] = source.verts[1];
  copy.faces = nullptr;
  copy.old_index = source.old_index;
  copy.flag = source.flag;
  copy.new_index = mesh->num_edges;
  return mesh->num_edges++;
}

// Not meaningful for an unsplit face: its sides are all -1, yet this gives 3. Such faces are in no
// list, and loops over the face array must skip them.
static int face_edge_count(const SmoothMeshFace *f)
{
  return f->edges[3] >= 0 ? 4 : 3;
}

static bool edge_uses(const SmoothMeshEdge &e, int v)
{
  return e.verts[0] == v || e.verts[1] == v;
}

// Expects v to be an end of e; for any other vertex it returns the first end.
static int edge_other_vert(const SmoothMeshEdge &e, int v)
{
  return e.verts[0] == v ? e.verts[1] : e.verts[0];
}

static bool edge_is_loose(const SmoothMesh *mesh, int e)
{
  const LinkNode *faces = mesh->edges[e].faces;
  return !faces || !faces->next;
}

// Not a pure test: a sharp edge that has come down to one face or none has nothing left to
// separate, so its tag is cleared here.
static bool smoothedge_is_sharp(SmoothMesh *mesh, int e)
{
  SmoothMeshEdge &edge = mesh->edges[e];
  if (!(edge.flag & EDGE_SHARP)) {
    return false;
  }
  if (edge_is_loose(mesh, e)) {
    edge.flag &= ~EDGE_SHARP;
    return false;
  }
  return true;
}

/* The first edge of f other than e that uses v, or -1. */
static int face_other_edge(const SmoothMesh *mesh, const SmoothMeshFace *f, int e, int v)
{
  for (int k = 0; k < face_edge_count(f); k++) {
    const int candidate = f->edges[k];
    if (candidate != e && edge_uses(mesh->edges[candidate], v)) {
      return candidate;
    }
  }
  return -1;
}

// Shifted by one so that edge 0 does not become a null pointer, which the edge hash lookup uses
// for not found.
static void *edge_value(int e)
{
  return reinterpret_cast<void *>(intptr_t(e) + 1);
}

/* Walks the fan of faces around v starting across e; returns the edge that ends it or -1. */
static int smoothmesh_find_fan_end(SmoothMesh *mesh, int v, int e, LinkNode **visited_faces)
{
  // Without a face there is no fan to walk. Otherwise the walk starts in the face at the head of
  // the edge's list, so that order decides which side is walked.
  if (!mesh->edges[e].faces) {
    return -1;
  }
  LinkNode *visited_edges = nullptr;
  SmoothMeshFace *f = static_cast<SmoothMeshFace *>(mesh->edges[e].faces->value);
  QVI_linknode_prepend(&visited_edges, edge_value(e));
  if (visited_faces) {
    QVI_linknode_prepend(visited_faces, face_value(f));
  }
  int e2 = face_other_edge(mesh, f, e, v);
  // Each turn crosses e2 into the next face and looks for that face's other edge at v. The walk
  // ends at a sharp edge, at an edge with no further face, or at one already crossed.
  while (e2 >= 0 && !smoothedge_is_sharp(mesh, e2) && !list_has(visited_edges, edge_value(e2))) {
    SmoothMeshFace *next = nullptr;
    // Edges with three or more faces were tagged sharp beforehand, so an edge crossed here has at
    // most one face besides f.
    for (LinkNode *node = mesh->edges[e2].faces; node; node = node->next) {
      if (node->value != f) {
        next = static_cast<SmoothMeshFace *>(node->value);
        break;
      }
    }
    if (!next) {
      break;
    }
    f = next;
    if (visited_faces) {
      QVI_linknode_prepend(visited_faces, face_value(f));
    }
    QVI_linknode_prepend(&visited_edges, edge_value(e2));
    e2 = face_other_edge(mesh, f, e2, v);
  }
  // Asked again because a sharp starting edge stops the loop by its tag before the visited test is
  // reached. With edges 10, 11, 12 and 13 around v, a walk from 10 comes back to 10 and returns
  // -1: the fan is closed and has no second edge to cut at.
  const bool around = e2 >= 0 && list_has(visited_edges, edge_value(e2));
  QVI_linknode_free_all(visited_edges, nullptr);
  return around ? -1 : e2;
}

// Moves f from one edge's face list to the other's. The slot k stays the same, so corner order and
// flip still hold.
static void smoothface_replace_edge(SmoothMesh *mesh, SmoothMeshFace *f, int old_edge, int new_edge)
{
  for (int k = 0; k < face_edge_count(f); k++) {
    if (f->edges[k] == old_edge) {
      list_remove(&mesh->edges[old_edge].faces, f);
      QVI_linknode_prepend(&mesh->edges[new_edge].faces, face_value(f));
      f->edges[k] = new_edge;
    }
  }
}

// Takes along all faces of the edge, not just one fan. An edge still shared with a face outside
// the fan must therefore be replaced by a copy first.
static void smoothedge_replace_vert(SmoothMesh *mesh, int e, int old_vert, int new_vert)
{
  SmoothMeshEdge &edge = mesh->edges[e];
  for (int end = 0; end < 2; end++) {
    if (edge.verts[end] != old_vert) {
      continue;
    }
    for (LinkNode *node = edge.faces; node; node = node->next) {
      // A face reaches this point through both of its edges at the vertex, so it is added only if
      // not yet listed.
      if (!list_has(mesh->verts[new_vert].faces, node->value)) {
        QVI_linknode_append(&mesh->verts[new_vert].faces, node->value);
      }
      list_remove(&mesh->verts[old_vert].faces, node->value);
    }
    edge.verts[end] = new_vert;
  }
}

static void smoothface_replace_vert(SmoothMesh *mesh, SmoothMeshFace *f, int old_vert, int new_vert)
{
  for (int k = 0; k < face_edge_count(f); k++) {
    smoothedge_replace_vert(mesh, f->edges[k], old_vert, new_vert);
  }
}

static void faces_replace_edge(SmoothMesh *mesh, LinkNode *faces, int old_edge, int new_edge)
{
  for (; faces; faces = faces->next) {
    smoothface_replace_edge(mesh, static_cast<SmoothMeshFace *>(faces->value), old_edge, new_edge);
  }
}

static void faces_replace_vert(SmoothMesh *mesh, LinkNode *faces, int old_vert, int new_vert)
{
  for (; faces; faces = faces->next) {
    smoothface_replace_vert(mesh, static_cast<SmoothMeshFace *>(faces->value), old_vert, new_vert);
  }
}

// Uses a finished request before taking memory from the arena. Without memory it sets failed,
// which ends the main loop and makes the input the result.
static void push_request(SmoothMesh *mesh, int edge, int vert)
{
  SplitRequest *request = static_cast<SplitRequest *>(mesh->reuse_stack.first);
  if (request) {
    QVI_list_unlink(&mesh->reuse_stack, request);
  } else {
    if (!mesh->arena) {
      mesh->arena = QVI_memarena_create(0x4000, "edgesplit arena");
      if (!mesh->arena) {
        mesh->failed = true;
        return;
      }
      QVI_memarena_zeroed_on(mesh->arena);
    }
    request = static_cast<SplitRequest *>(QVI_memarena_take(mesh->arena, sizeof(SplitRequest)));
    if (!request) {
      mesh->failed = true;
      return;
    }
  }
  request->edge = edge;
  request->vert = vert;
  QVI_list_push_front(&mesh->propagate_stack, request);
}

// Cuts the fan that starts across e away from the other faces at v. The fan gets copies of v and
// of the edges on its border that are still shared, and requests are pushed for the ends where the
// cut may have to go on.
static void smoothmesh_split_edge(SmoothMesh *mesh, int e, int v)
{
  LinkNode *visited = nullptr;
  const int e2 = smoothmesh_find_fan_end(mesh, v, e, &visited);
  // The fan closes on itself, so a cut along e alone opens nothing at v. Try the other end of e.
  if (e2 < 0) {
    // The fan ends at another shared edge, so both border edges need a copy, or the faces beyond
    // them would be pulled along to vc.
    push_request(mesh, e, edge_other_vert(mesh->edges[e], v));
  } else if (!edge_is_loose(mesh, e2)) {
    // Each copy is tried only if the one before succeeded, and no face is moved unless all three
    // exist.
    const int ec = smoothmesh_add_edge_copy(mesh, e);
    const int e2c = ec >= 0 ? smoothmesh_add_edge_copy(mesh, e2) : -1;
    const int vc = e2c >= 0 ? smoothmesh_add_vert_copy(mesh, v) : -1;
    if (vc >= 0) {
      // Edges before the vertex: smoothedge_replace_vert then meets only edges that belong to the
      // fan, while e and e2 stay at v for the other side.
      faces_replace_edge(mesh, visited, e, ec);
      faces_replace_edge(mesh, visited, e2, e2c);
      faces_replace_vert(mesh, visited, v, vc);
      push_request(mesh, ec, edge_other_vert(mesh->edges[ec], vc));
      push_request(mesh, e2c, edge_other_vert(mesh->edges[e2c], vc));
      // What is left of e at v may still hold several fans, so the same vertex is looked at again.
      if (edge_uses(mesh->edges[e], v)) {
        push_request(mesh, e, v);
      }
    }
  } else {
    // The fan ends at an open border, so e2 has no other face to leave behind and needs no copy.
    const int ec = smoothmesh_add_edge_copy(mesh, e);
    const int vc = ec >= 0 ? smoothmesh_add_vert_copy(mesh, v) : -1;
    if (vc >= 0) {
      faces_replace_edge(mesh, visited, e, ec);
      faces_replace_vert(mesh, visited, v, vc);
      push_request(mesh, ec, edge_other_vert(mesh->edges[ec], vc));
      if (edge_uses(mesh->edges[e], v)) {
        push_request(mesh, e, v);
      }
    }
  }
  QVI_linknode_free_all(visited, nullptr);
}

// Looks at v after a neighbouring cut and picks where to cut next. It splits at a border edge that
// is still shared, if there is one. When both borders are loose it only has to give the fan a
// vertex of its own. A closed fan, or an edge without faces, needs nothing.
static void smoothmesh_propagate_split(SmoothMesh *mesh, int e, int v)
{
  LinkNode *visited = nullptr;
  const int e2 = smoothmesh_find_fan_end(mesh, v, e, &visited);
  if (e2 >= 0) {
    if (!edge_is_loose(mesh, e2)) {
      // e is already cut, so the fan is opened from its far border e2. If e is still shared and
      // sharp, the cut starts there instead. Otherwise it goes on at the far end of e2.
      if (edge_is_loose(mesh, e)) {
        smoothmesh_split_edge(mesh, e2, v);
      } else if (smoothedge_is_sharp(mesh, e)) {
        smoothmesh_split_edge(mesh, e, v);
      } else {
        smoothmesh_split_edge(mesh, e2, edge_other_vert(mesh->edges[e2], v));
      }
    } else if (!edge_is_loose(mesh, e)) {
      smoothmesh_split_edge(mesh, e, v);
    } else {
      /* Both loose: more than one fan meets at v only when a face of v was not walked. */
      bool other_fan = false;
      for (LinkNode *node = mesh->verts[v].faces; node && !other_fan; node = node->next) {
        other_fan = !list_has(visited, node->value);
      }
      if (other_fan) {
        const int vc = smoothmesh_add_vert_copy(mesh, v);
        if (vc >= 0) {
          faces_replace_vert(mesh, visited, v, vc);
        }
      }
    }
  }
  QVI_linknode_free_all(visited, nullptr);
}

// Returns null or a mesh with failed set when memory runs out. Vertices and edges come first,
// because the faces find their sides through the hash of the edges.
static SmoothMesh *smoothmesh_build_from_dm(DerivedMesh *dm)
{
  const int numVerts = dm->vertCount(dm);
  const int numEdges = dm->edgeCount(dm);
  const int numFaces = dm->faceCount(dm);
  SmoothMesh *mesh = smoothmesh_create(numVerts, numEdges, numFaces);
  if (!mesh) {
    return nullptr;
  }
  mesh->dm = dm;
  EdgeHash *hash = mesh->failed ? nullptr : QVI_edgehash_create();
  if (!hash) {
    mesh->failed = true;
    return mesh;
  }
  for (int i = 0; i < numVerts; i++) {
    mesh->verts[i] = {nullptr, i, i};
  }
  // Set as soon as the entries are valid, since smoothmesh_destroy goes by these counts.
  mesh->num_verts = numVerts;
  for (int i = 0; i < numEdges; i++) {
    MEdge me;
    dm->copyEdge(dm, i, &me);
    SmoothMeshEdge &edge = mesh->edges[i];
    edge.verts[0] = me.v1;
    edge.verts[1] = me.v2;
    edge.faces = nullptr;
    edge.old_index = edge.new_index = i;
    edge.flag = me.flag;
    QVI_edgehash_insert(hash, unsigned(me.v1), unsigned(me.v2), edge_value(i));
  }
  mesh->num_edges = numEdges;
  for (int i = 0; i < numFaces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    SmoothMeshFace &face = mesh->faces[i];
    const int n = mf.v4 ? 4 : 3;
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    face.old_index = face.new_index = i;
    face.unsplit = 0;
    for (int k = 0; k < 4; k++) {
      face.corners[k] = corners[k];
      face.edges[k] = -1;
      face.flip[k] = 0;
    }
    for (int k = 0; k < n; k++) {
      void *found = QVI_edgehash_lookup(hash, unsigned(corners[k]), unsigned(corners[(k + 1) % n]));
      if (!found) {
        face.unsplit = 1;
        break;
      }
      face.edges[k] = int(reinterpret_cast<intptr_t>(found) - 1);
      // An edge can be stored in either direction. With verts 7, 3 and corner k being 3, verts[1]
      // matches, flip is 1, and verts[flip] gives corner 3 back.
      face.flip[k] = mesh->edges[face.edges[k]].verts[1] == corners[k] ? 1 : 0;
    }
    float co[4][3];
    for (int k = 0; k < n; k++) {
      dm->vertCo(dm, corners[k], co[k]);
    }
    if (n == 4) {
      QVI_v3_quad_normal(face.normal, co[0], co[1], co[2], co[3]);
    } else {
      QVI_v3_tri_normal(face.normal, co[0], co[1], co[2]);
    }
    // The search may have stopped after some sides were found, so all are reset. The face goes
    // into no list, which keeps it out of the fans and the sharpness test.
    if (face.unsplit) {
      for (int k = 0; k < 4; k++) {
        face.edges[k] = -1;
      }
      continue;
    }
    // Done only after all sides are known, so a face is listed at all its edges and corners or at
    // none.
    for (int k = 0; k < n; k++) {
      QVI_linknode_prepend(&mesh->edges[face.edges[k]].faces, face_value(&face));
      QVI_linknode_prepend(&mesh->verts[corners[k]].faces, face_value(&face));
    }
  }
  mesh->num_faces = numFaces;
  QVI_edgehash_delete(hash, nullptr);
  return mesh;
}

/* Calls fn(face, k, shared vertex) for each pair of neighbouring loose sides of a face whose
 * shared corner has more than one face: the bridge vertices. */
template<typename Fn> static void smoothmesh_bridges(SmoothMesh *mesh, Fn fn)
{
  for (int i = 0; i < mesh->num_faces; i++) {
    SmoothMeshFace *f = &mesh->faces[i];
    if (f->unsplit) {
      continue;
    }
    const int n = face_edge_count(f);
    for (int k = 0; k < n; k++) {
      const int e = f->edges[k];
      const int next = f->edges[(k + 1) % n];
      // The far end of side k in winding order, which is the corner shared with the next side:
      // verts[1] when flip is 0, verts[0] when it is 1.
      const int v = mesh->edges[e].verts[1 - f->flip[k]];
      if (list_count(mesh->edges[e].faces) == 1 && list_count(mesh->edges[next].faces) == 1 &&
          list_count(mesh->verts[v].faces) > 1) {
        fn(f, v);
      }
    }
  }
}

// Data of each element is copied from its old_index, so copies of a vertex or edge carry the same
// layers. Edge flags are read from the input again, which keeps the working sharp tag out of the
// result.
static DerivedMesh *smoothmesh_to_dm(SmoothMesh *mesh, ModifierData *md)
{
  DerivedMesh *dm = mesh->dm;
  DerivedMesh *result = mod_result_new(md, dm, mesh->num_verts, mesh->num_edges, mesh->num_faces);
  if (!result) {
    return nullptr;
  }
  for (int i = 0; i < mesh->num_verts; i++) {
    const SmoothMeshVert &v = mesh->verts[i];
    MVert mv;
    dm->copyVert(dm, v.old_index, &mv);
    DM_vert_data_copy(dm, result, v.old_index, v.new_index, 1);
    *CDDM_vert_at(result, v.new_index) = mv;
  }
  for (int i = 0; i < mesh->num_edges; i++) {
    const SmoothMeshEdge &e = mesh->edges[i];
    MEdge me;
    dm->copyEdge(dm, e.old_index, &me);
    DM_edge_data_copy(dm, result, e.old_index, e.new_index, 1);
    // Set after the layer copy and written last, so the new vertex indices are the ones that
    // stand.
    me.v1 = mesh->verts[e.verts[0]].new_index;
    me.v2 = mesh->verts[e.verts[1]].new_index;
    *CDDM_edge_at(result, e.new_index) = me;
  }
  for (int i = 0; i < mesh->num_faces; i++) {
    const SmoothMeshFace &f = mesh->faces[i];
    MFace mf;
    dm->copyFace(dm, f.old_index, &mf);
    DM_face_data_copy(dm, result, f.old_index, f.new_index, 1);
    // An unsplit face keeps the input corners read above. They remain valid because input vertices
    // keep their indices and copies come after them.
    if (!f.unsplit) {
      int corner[4] = {0, 0, 0, 0};
      const int n = face_edge_count(&f);
      for (int k = 0; k < n; k++) {
        // Corner k is the start of side k, so the order matches the input and data stored per
        // corner still fits.
        corner[k] = mesh->verts[mesh->edges[f.edges[k]].verts[f.flip[k]]].new_index;
      }
      mf.v1 = corner[0];
      mf.v2 = corner[1];
      mf.v3 = corner[2];
      // The fourth corner of a quad cannot turn into 0 here: it keeps its nonzero input index or
      // takes that of a copy at the end.
      mf.v4 = n == 4 ? corner[3] : 0;
    }
    *CDDM_face_at(result, f.new_index) = mf;
  }
  return result;
}

// Returns a new mesh, or dm itself when both criteria are off or something fails, so the caller
// has to compare the pointers. dm is not released here.
DerivedMesh *edgesplitModifier_doSplit(DerivedMesh *dm, EdgeSplitModifierData *emd)
{
  const int by_angle = emd->flags & MOD_EDGESPLIT_FROMANGLE;
  const int by_flag = emd->flags & MOD_EDGESPLIT_FROMFLAG;
  if (!by_angle && !by_flag) {
    return dm;
  }
  SmoothMesh *mesh = smoothmesh_build_from_dm(dm);
  if (!mesh || mesh->failed) {
    if (mesh) {
      smoothmesh_destroy(mesh);
    }
    QKE_modifier_set_error(&emd->modifier, "Out of memory for the result, input kept");
    return dm;
  }

  // Comparing cosines turns the test round: a smaller dot product means a larger angle. For 30
  // degrees the threshold is about 0.866, so normals 45 degrees apart (0.707) are sharp and 20
  // degrees apart (0.940) are not. The tiny addition favours keeping an edge that lies right at
  // the limit.
  const float threshold =
      float(std::cos((double(emd->split_angle) + 0.00001) * 3.141592653589793 / 180.0));
  int64_t extra_edges = 0;
  for (int i = 0; i < mesh->num_edges; i++) {
    SmoothMeshEdge &e = mesh->edges[i];
    const int faces = list_count(e.faces);
    bool sharp = false;
    // More than two faces on an edge always count as sharp, whichever criteria are on, because the
    // fan walk can cross only into one other face. Each face but one will need its own copy of the
    // edge.
    if (faces >= 3) {
      sharp = true;
      extra_edges += faces - 1;
    } else if (faces == 2) {
      const SmoothMeshFace *a = static_cast<SmoothMeshFace *>(e.faces->value);
      const SmoothMeshFace *b = static_cast<SmoothMeshFace *>(e.faces->next->value);
      sharp = (by_flag && (e.flag & EDGE_SHARP)) ||
              (by_angle && QVI_v3_dot(a->normal, b->normal) < threshold);
      extra_edges += sharp ? 1 : 0;
    }
    // The tag is overwritten for all edges, so a flag from the input does not take part unless
    // by_flag let it.
    if (sharp) {
      e.flag |= EDGE_SHARP;
    } else {
      e.flag &= ~EDGE_SHARP;
    }
  }
  int64_t bridges = 0;
  smoothmesh_bridges(mesh, [&bridges](SmoothMeshFace *, int) { bridges++; });
  // Room for the worst case, as nothing grows later: one edge per extra side, and a vertex for
  // both ends of it plus the bridges. A cube with all 12 edges sharp gets room for 8 + 24 = 32
  // vertices and 24 edges, and uses 24 of each.
  if (!smoothmesh_grow(mesh->verts, mesh->max_verts, mesh->num_verts,
                       bridges + mesh->max_verts + 2 * extra_edges, "SmoothMesh.verts") ||
      !smoothmesh_grow(mesh->edges, mesh->max_edges, mesh->num_edges,
                       extra_edges + mesh->max_edges, "SmoothMesh.edges")) {
    smoothmesh_destroy(mesh);
    QKE_modifier_set_error(&emd->modifier,
                           "Result too large or out of memory for the split, input kept");
    return dm;
  }

  // num_edges rises during the loop, so appended copies are visited as well and cut again if they
  // are still sharp.
  for (int i = 0; i < mesh->num_edges && !mesh->failed; i++) {
    if (!smoothedge_is_sharp(mesh, i)) {
      continue;
    }
    smoothmesh_split_edge(mesh, i, mesh->edges[i].verts[0]);
    // The requests of one edge are worked off, newest first, before the next edge starts.
    while (SplitRequest *request = static_cast<SplitRequest *>(mesh->propagate_stack.first)) {
      QVI_list_unlink(&mesh->propagate_stack, request);
      // Put up for reuse before it is handled. The call below gets edge and vert by value, so a
      // new request may overwrite this one meanwhile.
      QVI_list_push_front(&mesh->reuse_stack, request);
      // A cut made since the request was pushed may have given the edge another vertex, which
      // leaves nothing to do.
      if (edge_uses(mesh->edges[request->edge], request->vert)) {
        smoothmesh_propagate_split(mesh, request->edge, request->vert);
      }
    }
  }
  // Separates faces that now hang together only by a corner. Both sides of f at v have f as their
  // sole face, so replacing the vertex moves no other face.
  smoothmesh_bridges(mesh, [mesh](SmoothMeshFace *f, int v) {
    const int vc = smoothmesh_add_vert_copy(mesh, v);
    if (vc >= 0) {
      smoothface_replace_vert(mesh, f, v, vc);
    }
  });

  DerivedMesh *result = mesh->failed ? nullptr : smoothmesh_to_dm(mesh, &emd->modifier);
  if (mesh->failed) {
    QKE_modifier_set_error(&emd->modifier, "Out of memory for the result, input kept");
  }
  // The result holds no pointers into the working mesh, so this can go before returning.
  smoothmesh_destroy(mesh);
  return result ? result : dm;
}
