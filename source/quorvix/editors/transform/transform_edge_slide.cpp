/* Edge slide: the selected edges of the edit mesh, ordered into one chain, slide along the
 * unselected edges that cross them (their rails). Every chain vertex keeps to its rail, and the
 * UVs of the faces around it follow where the vertex has one UV per layer. */
#include "transform.h"

#include "ED_view3d.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QVI_ghash.h"
#include "QVI_linklist.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

/* EditMeshEdge.mark2: a rail selected only so that its length is drawn during the slide. */
constexpr int SLIDE_RAIL_SELECTED_FOR_LENGTH = 16;
/* UV corners further apart than this in either coordinate are split by a seam. */
constexpr float SLIDE_UV_LIMIT = 0.0001f;

namespace
{

/* Faces around each chain vertex, in the edit mesh's face order (offsets into one array). */
struct ChainFaces {
  // The faces of chain vertex i are faces[start[i]] up to, but not including, faces[start[i + 1]].
  int *start = nullptr; /* count + 1 offsets */
  EditMeshFace **faces = nullptr;
};

void block_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

// Also works on a half-built or untouched ChainFaces, whose pointers are null, and leaves it empty
// again.
void chain_faces_free(ChainFaces *cf)
{
  block_free(cf->start);
  block_free(cf->faces);
  cf->start = nullptr;
  cf->faces = nullptr;
}

/* The face corner (0..3) at v, or -1. */
int face_corner_of(const EditMeshFace *efa, const EditMeshVert *v)
{
  if (efa->v1 == v) {
    return 0;
  }
  if (efa->v2 == v) {
    return 1;
  }
  if (efa->v3 == v) {
    return 2;
  }
  // v4 is null for a triangle, so it is tested first; otherwise a null v would match it.
  if (efa->v4 && efa->v4 == v) {
    return 3;
  }
  return -1;
}

bool face_has_edge(const EditMeshFace *efa, const EditMeshEdge *eed)
{
  return efa->e1 == eed || efa->e2 == eed || efa->e3 == eed || (efa->e4 && efa->e4 == eed);
}

// Expects v to be an end of eed; for any other vertex it would simply return v1.
EditMeshVert *edge_other_vert(const EditMeshEdge *eed, const EditMeshVert *v)
{
  return eed->v1 == v ? eed->v2 : eed->v1;
}

// True also when both arguments are the same edge.
bool edges_share_vert(const EditMeshEdge *a, const EditMeshEdge *b)
{
  return a->v1 == b->v1 || a->v1 == b->v2 || a->v2 == b->v1 || a->v2 == b->v2;
}

/* Indexes the chain vertices in their tmp (-1 for every other vertex) and lists the faces with
 * a corner at each. False on no memory. */
bool chain_faces_build(EditMesh *em, LinkNode *vertex_list, int count, ChainFaces *cf)
{
  // Every vertex is reset first, because the code below takes any index of 0 or more as a place in
  // the chain, and an old value would lead outside the arrays.
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = -1;
  }
  int i = 0;
  for (LinkNode *node = vertex_list; node; node = node->next) {
    static_cast<EditMeshVert *>(node->value)->tmp.l = i++;
  }
  cf->start = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(count + 1), "slide chain face offsets"));
  if (!cf->start) {
    return false;
  }
  int total = 0;
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (EditMeshVert *v : corners) {
      if (v && v->tmp.l >= 0) {
        // Counts go one slot further on, so that the sum below turns them into offsets. For three
        // vertices with 2, 3 and 1 faces, start holds 0, 2, 3, 1 and then becomes 0, 2, 5, 6.
        cf->start[v->tmp.l + 1]++;
        total++;
      }
    }
  }
  for (int k = 0; k < count; k++) {
    cf->start[k + 1] += cf->start[k];
  }
  // At least one entry is requested, so a chain without faces does not ask for an empty block. On
  // failure, what was built stays in cf for the caller to free.
  cf->faces = static_cast<EditMeshFace **>(
      MEM_alloc_block_zeroed(sizeof(EditMeshFace *) * size_t(total > 0 ? total : 1),
                             "slide chain faces"));
  int *fill = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(count > 0 ? count : 1), "slide chain fill"));
  if (!cf->faces || !fill) {
    block_free(fill);
    return false;
  }
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (EditMeshVert *v : corners) {
      if (v && v->tmp.l >= 0) {
        // fill counts the faces already stored for each vertex, so each goes to the next free slot
        // of that vertex's range and the face list's order is kept.
        cf->faces[cf->start[v->tmp.l] + fill[v->tmp.l]++] = efa;
      }
    }
  }
  MEM_free_block(fill);
  return true;
}

/* Appends value after *tail (the chain's last node, or null for an empty chain held by *head). */
bool chain_append(LinkNode **head, LinkNode **tail, void *value)
{
  // Prepending to the list that starts at the tail's next pointer adds the node behind the tail
  // without walking the chain. *tail moves on only when the node was made.
  LinkNode *node = QVI_linknode_prepend(*tail ? &(*tail)->next : head, value);
  if (!node) {
    return false;
  }
  *tail = node;
  return true;
}

/* Region pixels of an object-space point through the build's projection; without a region
 * (no view) the identity keeps x and y. */
void slide_project(ARegion *region, const float matrix[4][4], const float co[3], float out[2])
{
  if (region) {
    ED_view3d_project_with_matrix(region, co, out, matrix);
    return;
  }
  out[0] = co[0];
  out[1] = co[1];
}

void slide_lists_free(SlideData *sld)
{
  QVI_linknode_free_all(sld->edge_list, nullptr);
  QVI_linknode_free_all(sld->vertex_list, nullptr);
  sld->edge_list = sld->vertex_list = nullptr;
}

void slide_vert_free(void *value)
{
  MEM_free_block(value);
}

/* Frees everything sld owns, and sld. */
void slide_data_free(SlideData *sld)
{
  if (!sld) {
    return;
  }
  // The hash owns the SlideVert values, which are freed with it. Its keys are mesh vertices and
  // belong to the edit mesh, so there is no key callback.
  QVI_ghash_delete(sld->vertex_hash, nullptr, slide_vert_free);
  // Only the list nodes go; the edges and vertices they point to belong to the mesh.
  slide_lists_free(sld);
  if (sld->uv_hashes) {
    for (int i = 0; i < sld->uv_layer_count; i++) {
      // The values are records inside the slide_uvs block, so they must not be freed one by one
      // here.
      QVI_ghash_delete(sld->uv_hashes[i], nullptr, nullptr);
    }
  }
  if (sld->slide_uvs) {
    for (SlideUV *suv = sld->slide_uvs_end; suv-- != sld->slide_uvs;) {
      QVI_linknode_free_all(suv->face_uvs, nullptr);
    }
  }
  block_free(sld->slide_uvs);
  block_free(sld->uv_hashes);
  MEM_free_block(sld);
}

/* Chooses the rails of every chain vertex (sv in chain order); false when one cannot slide. */
bool slide_rails_choose(EditMesh *em, LinkNode *vertex_list, SlideVert **verts, int count,
                        const ChainFaces *cf)
{
  int *edges_at = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(count) * 2, "slide edge counts"));
  if (!edges_at) {
    return false;
  }
  /* edges_at[2i] all edges at chain vertex i, [2i + 1] the selected ones; the two unselected
   * edges of a grid vertex become up and down in edge-list order. */
  EditMeshEdge **unselected = static_cast<EditMeshEdge **>(
      MEM_alloc_block_zeroed(sizeof(EditMeshEdge *) * size_t(count) * 2, "slide grid rails"));
  if (!unselected) {
    block_free(edges_at);
    return false;
  }
  // Counts the edges at each chain vertex and keeps the first two unselected ones. It reads tmp,
  // so chain_faces_build must have run and the indices must still be in place.
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    EditMeshVert *ends[2] = {eed->v1, eed->v2};
    for (EditMeshVert *v : ends) {
      if (v->tmp.l < 0) {
        continue;
      }
      const intptr_t i = v->tmp.l;
      edges_at[2 * i]++;
      if (eed->select & EM_SELECT) {
        edges_at[2 * i + 1]++;
      }
      else {
        // Number of unselected edges seen so far, this one included. The first goes to slot 2i and
        // the second to 2i + 1; further ones are counted but not kept.
        const int n_unsel = edges_at[2 * i] - edges_at[2 * i + 1];
        if (n_unsel <= 2) {
          unselected[2 * i + n_unsel - 1] = eed;
        }
      }
    }
  }
  bool ok = true;
  int i = 0;
  for (LinkNode *node = vertex_list; node && ok; node = node->next, i++) {
    auto *eve = static_cast<EditMeshVert *>(node->value);
    SlideVert *sv = verts[i];
    const int k = edges_at[2 * i], s = edges_at[2 * i + 1];
    // An inner vertex of a regular grid: two chain edges and two others, which are the rails.
    // Which one is up is arbitrary here and is settled later along the chain.
    if (k == 4 && s == 2) {
      sv->up = unselected[2 * i];
      sv->down = unselected[2 * i + 1];
    }
    else if (k >= 3 && s == 1) {
      /* A chain end: the other edges at the vertex of the faces on its chain edge. */
      EditMeshEdge *chain_edge = nullptr;
      for (int f = cf->start[i]; f < cf->start[i + 1] && !chain_edge; f++) {
        EditMeshFace *efa = cf->faces[f];
        EditMeshEdge *fe[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
        for (EditMeshEdge *e : fe) {
          if (e && (e->select & EM_SELECT) && (e->v1 == eve || e->v2 == eve)) {
            chain_edge = e;
          }
        }
      }
      // Each face on the chain edge has one other edge at this vertex. With two such faces the
      // first gives up and the second down; with a single face down stays null and the slide is
      // refused below.
      for (int f = cf->start[i]; chain_edge && f < cf->start[i + 1]; f++) {
        EditMeshFace *efa = cf->faces[f];
        if (!face_has_edge(efa, chain_edge)) {
          continue;
        }
        EditMeshEdge *fe[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
        for (EditMeshEdge *e : fe) {
          if (e && e != chain_edge && (e->v1 == eve || e->v2 == eve)) {
            if (!sv->up) {
              sv->up = e;
            }
            else {
              sv->down = e;
            }
          }
        }
      }
    }
    else if (k >= 5 && s == 2) {
      ok = false;
    }
    // Also catches the vertices that matched no case above, such as one where three selected edges
    // meet or one with three edges of which two are selected.
    if (!sv->up || !sv->down) {
      ok = false;
    }
  }
  MEM_free_block(unselected);
  MEM_free_block(edges_at);
  return ok;
}

/* Whether a face around chain vertex i holds both edges. */
bool slide_edges_share_face(const ChainFaces *cf, int i, const EditMeshEdge *a,
                            const EditMeshEdge *b)
{
  for (int f = cf->start[i]; f < cf->start[i + 1]; f++) {
    if (face_has_edge(cf->faces[f], a) && face_has_edge(cf->faces[f], b)) {
      return true;
    }
  }
  return false;
}

/* The per-layer UV records of the chain; false on no memory. */
bool slide_uvs_build(SlideData *sld, EditMesh *em, SlideVert **verts, int count,
                     const ChainFaces *cf)
{
  const int layers = sld->uv_layer_count;
  if (layers == 0) {
    return true;
  }
  // Room for the largest case, one record per vertex and layer. Records are handed out from the
  // front, and slide_uvs_end marks the first unused one.
  sld->slide_uvs = static_cast<SlideUV *>(
      MEM_alloc_block_zeroed(sizeof(SlideUV) * size_t(count) * size_t(layers), "SlideUVs"));
  sld->uv_hashes = static_cast<GHash **>(
      MEM_alloc_block_zeroed(sizeof(GHash *) * size_t(layers), "SlideUVs Array"));
  unsigned char *invalid = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(count), "slide uv split vertices"));
  if (!sld->slide_uvs || !sld->uv_hashes || !invalid) {
    block_free(invalid);
    return false;
  }
  sld->slide_uvs_end = sld->slide_uvs;
  bool ok = true;
  for (int layer = 0; layer < layers && ok; layer++) {
    GHash *hash = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare,
                                   "createSlideVerts2 gh");
    sld->uv_hashes[layer] = hash;
    if (!hash) {
      ok = false;
      break;
    }
    // A seam belongs to one layer, so a vertex refused there gets a new chance in the next.
    std::fill(invalid, invalid + count, static_cast<unsigned char>(0));
    int i = 0;
    for (LinkNode *node = sld->vertex_list; node && ok; node = node->next, i++) {
      auto *eve = static_cast<EditMeshVert *>(node->value);
      const SlideVert *sv = verts[i];
      const EditMeshVert *far_up = edge_other_vert(sv->up, eve);
      const EditMeshVert *far_down = edge_other_vert(sv->down, eve);
      SlideUV *suv = nullptr;
      for (int f = cf->start[i]; f < cf->start[i + 1] && !invalid[i]; f++) {
        EditMeshFace *efa = cf->faces[f];
        auto *tf = static_cast<MTFace *>(
            CustomData_block_nth_element(&em->fdata, efa->data, CDMTFace, layer));
        if (!tf) {
          continue;
        }
        // The corner is always found here, because chain_faces_build lists a face only for
        // vertices it has a corner at.
        float *uv = tf->uv[face_corner_of(efa, eve)];
        // The first face with UVs sets the starting value, and the corners of the remaining faces
        // must agree with it within SLIDE_UV_LIMIT.
        if (!suv) {
          suv = sld->slide_uvs_end++;
          suv->orig_uv[0] = uv[0];
          suv->orig_uv[1] = uv[1];
          if (!QVI_ghash_insert(hash, eve, suv)) {
            ok = false;
            break;
          }
        }
        else if (std::fabs(uv[0] - suv->orig_uv[0]) > SLIDE_UV_LIMIT ||
                 std::fabs(uv[1] - suv->orig_uv[1]) > SLIDE_UV_LIMIT)
        {
          /* Split by a seam: which side's UVs would follow is unknown, so none do. */
          QVI_linknode_free_all(suv->face_uvs, nullptr);
          suv->face_uvs = nullptr;
          // The record itself stays in the block but has no corners left, so restoring skips over
          // it and lookups no longer find it.
          QVI_ghash_remove(hash, eve, nullptr, nullptr);
          invalid[i] = 1;
          break;
        }
        const int up_corner = face_corner_of(efa, far_up);
        const int down_corner = face_corner_of(efa, far_down);
        // The far ends come from whichever faces hold them, the first one winning. These are
        // pointers into the face data and not copies, so the faces' UV blocks must stay in place
        // during the slide.
        if (!suv->uv_up && up_corner >= 0) {
          suv->uv_up = tf->uv[up_corner];
        }
        if (!suv->uv_down && down_corner >= 0) {
          suv->uv_down = tf->uv[down_corner];
        }
        // Each corner is remembered so that all copies of this vertex's UV get the same value
        // later.
        if (!QVI_linknode_prepend(&suv->face_uvs, uv)) {
          ok = false;
        }
      }
    }
  }
  MEM_free_block(invalid);
  return ok;
}

/* Puts every UV corner of the chain back at its starting value. */
void slide_uvs_restore(SlideData *sld)
{
  if (!sld->slide_uvs) {
    return;
  }
  // Needs no hash lookup, because the records lie one after another. A record split by a seam has
  // an empty list and changes nothing.
  for (SlideUV *suv = sld->slide_uvs; suv != sld->slide_uvs_end; suv++) {
    for (LinkNode *node = suv->face_uvs; node; node = node->next) {
      auto *uv = static_cast<float *>(node->value);
      uv[0] = suv->orig_uv[0];
      uv[1] = suv->orig_uv[1];
    }
  }
}

EditMesh *slide_editmesh(const TransInfo *t)
{
  if (!t->obedit || t->obedit->type != OB_MESH || !t->obedit->data) {
    return nullptr;
  }
  return static_cast<Mesh *>(t->obedit->data)->edit_mesh;
}

} // namespace

// Checks the selection, orders it into a chain, picks and aligns the rails and records the UVs.
// Returns 1 with the result in t->mode_data, or 0 with everything freed and mode_data not written.
int trans_edge_slide_build(TransInfo *t)
{
  EditMesh *em = slide_editmesh(t);
  if (!em) {
    return 0;
  }
  auto *sld = static_cast<SlideData *>(MEM_alloc_block_zeroed(sizeof(SlideData), "sld"));
  if (!sld) {
    return 0;
  }
  sld->uv_layer_count = sld->uv_layer_count_copy =
      CustomData_count_layers_of_type(&em->fdata, CDMTFace);

  RegionView3D *rv3d = (t->spacetype == SPACE_VIEW3D && t->region)
                           ? static_cast<RegionView3D *>(t->region->regiondata)
                           : nullptr;
  float projection[4][4];
  QVI_m4_identity(projection);
  if (rv3d) {
    ED_view3d_object_projection_matrix(rv3d, t->obedit, projection);
  }

  int selected_edges = 0;
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    // mark1 serves first as a face counter and then as the mark of edges already in the chain, so
    // it has to begin at 0.
    eed->mark1 = eed->mark2 = 0;
    selected_edges += (eed->select & EM_SELECT) ? 1 : 0;
  }
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->mark1 = 0;
  }

  // Its pointers begin as null, so the common clean-up at the end works even if the steps that
  // fill it are never reached.
  ChainFaces cf;
  SlideVert **verts = nullptr;
  int chain_count = 0;
  bool ok = selected_edges > 0; /* nothing to order: no chain */

  /* Every selected edge has at most two faces, and no face runs along two of them. */
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa && ok; efa = efa->next) {
    EditMeshEdge *fe[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    int on_face = 0;
    for (EditMeshEdge *e : fe) {
      if (e && (e->select & EM_SELECT)) {
        on_face++;
        // More than two faces on a chain edge would leave no clear pair of sides to slide to.
        if (++e->mark1 > 2) {
          ok = false;
        }
      }
    }
    // Two selected edges on one face would make an edge of the chain serve as a rail, or leave two
    // chains sharing rails.
    if (on_face > 1) {
      ok = false;
    }
  }

  if (ok) {
    int selected_verts = 0;
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      selected_verts += (eve->select & EM_SELECT) ? 1 : 0;
    }
    // An open chain of n edges has n + 1 vertices and a closed one has n. Two separate edges have
    // 4 against a limit of 3 and fail. A closed loop beside a separate edge can pass this count
    // and is then caught by the ordering.
    ok = selected_verts <= selected_edges + 1; /* one connected chain */
  }

  /* Order the chain by shared vertices; a selected edge with one face (mark1 still 1) is never
   * taken, so a border fails here. */
  if (ok) {
    LinkNode *tail = nullptr;
    EditMeshEdge *first = nullptr, *last = nullptr;
    int taken = 0, restarts = 0;
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed && ok; eed = eed->next) {
      if ((eed->select & EM_SELECT) && !(eed->mark1 & 1)) {
        if (!first) {
          ok = chain_append(&sld->edge_list, &tail, eed);
          first = last = eed;
          // An odd mark1 keeps the edge from being taken again on later passes.
          eed->mark1 = 1;
          taken++;
        }
        else if (edges_share_vert(eed, last)) {
          ok = chain_append(&sld->edge_list, &tail, eed);
          last = eed;
          eed->mark1 = 1;
          taken++;
        }
        else if (edges_share_vert(eed, first)) {
          // The chain also grows at its front, since the first edge found may lie in the middle.
          // With edges AB, BC, CD and a start at BC, CD is appended and AB is put in front.
          ok = QVI_linknode_prepend(&sld->edge_list, eed) != nullptr;
          first = eed;
          eed->mark1 = 1;
          taken++;
        }
      }
      if (!eed->next && taken != selected_edges) {
        // Starts another pass while edges are left over. The loop's own step then goes on to the
        // second edge, which loses nothing: if the list's first edge can be taken, it already
        // began the chain.
        eed = static_cast<EditMeshEdge *>(em->edges.first);
        // Limits the passes, so that leftover edges which touch neither end of the chain stop the
        // search instead of keeping it going forever.
        if (++restarts >= 2 * selected_edges) {
          ok = false;
        }
      }
    }
    ok = ok && taken == selected_edges;
  }

  /* The chain's vertices in order. */
  if (ok) {
    auto *e0 = static_cast<EditMeshEdge *>(sld->edge_list->value);
    const EditMeshEdge *e1 =
        sld->edge_list->next ? static_cast<EditMeshEdge *>(sld->edge_list->next->value) : nullptr;
    // The chain begins at the end of the first edge that the second does not touch. For edges AB
    // and BC that is A, whichever way round AB is stored; a single edge begins at its v1.
    EditMeshVert *begin = (e1 && (e0->v1 == e1->v1 || e0->v1 == e1->v2)) ? e0->v2 : e0->v1;
    LinkNode *tail = nullptr;
    ok = chain_append(&sld->vertex_list, &tail, begin);
    begin->mark1 = 1;
    chain_count = 1;
    for (LinkNode *node = sld->edge_list; node && ok; node = node->next) {
      auto *eed = static_cast<EditMeshEdge *>(node->value);
      EditMeshVert *ends[2] = {eed->v1, eed->v2};
      for (EditMeshVert *v : ends) {
        // Each edge adds only its unmarked end, so the list follows the chain. The closing edge of
        // a loop finds both ends marked and adds none.
        if (!v->mark1 && ok) {
          ok = chain_append(&sld->vertex_list, &tail, v);
          v->mark1 = 1;
          chain_count++;
        }
      }
    }
  }

  if (ok) {
    sld->vertex_hash = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare,
                                        "createSlideVerts gh");
    verts = static_cast<SlideVert **>(
        MEM_alloc_block_zeroed(sizeof(SlideVert *) * size_t(chain_count), "slide chain verts"));
    // From here on, a vertex's place in the list, its tmp index, its entry in verts and its range
    // in cf all use the same number.
    ok = sld->vertex_hash && verts && chain_faces_build(em, sld->vertex_list, chain_count, &cf);
    int i = 0;
    for (LinkNode *node = sld->vertex_list; node && ok; node = node->next, i++) {
      auto *eve = static_cast<EditMeshVert *>(node->value);
      auto *sv = static_cast<SlideVert *>(MEM_alloc_block_zeroed(sizeof(SlideVert), "SlideVert"));
      if (!sv || !QVI_ghash_insert(sld->vertex_hash, eve, sv)) {
        // The hash did not take this record, so slide_data_free would not reach it.
        block_free(sv);
        ok = false;
        break;
      }
      QVI_v3_copy(sv->orig_no, eve->no);
      QVI_v3_copy(sv->orig_co, eve->co);
      verts[i] = sv;
    }
    ok = ok && slide_rails_choose(em, sld->vertex_list, verts, chain_count, &cf);
  }

  if (ok) {
    const auto *me = static_cast<const Mesh *>(t->obedit->data);
    // Selecting the rails has to wait until they are chosen, because slide_rails_choose tells
    // chain edges from rails by their selection.
    if (me->drawflag & ME_DRAW_EDGELEN) {
      for (int i = 0; i < chain_count; i++) {
        EditMeshEdge *rails[2] = {verts[i]->up, verts[i]->down};
        for (EditMeshEdge *rail : rails) {
          // A rail can belong to two chain vertices. Testing the selection first means that only
          // edges selected here get the mark.
          if (!(rail->select & EM_SELECT)) {
            rail->select |= EM_SELECT;
            rail->mark2 |= SLIDE_RAIL_SELECTED_FOR_LENGTH;
          }
        }
      }
    }
    /* All up rails to one side of the chain; the mean screen direction of the rails. */
    float up_sum[2] = {0.0f, 0.0f}, down_sum[2] = {0.0f, 0.0f};
    int pairs = 0;
    int i = 0;
    for (LinkNode *node = sld->vertex_list; node && node->next; node = node->next, i++) {
      auto *eve = static_cast<EditMeshVert *>(node->value);
      SlideVert *sv = verts[i];
      SlideVert *next = verts[i + 1];
      // If the two up rails have no face in common around this vertex, the next one points to the
      // other side and its rails are swapped. Going along the chain in order means sv is already
      // settled when next is compared with it.
      if (!slide_edges_share_face(&cf, i, next->up, sv->up)) {
        EditMeshEdge *swap = next->up;
        next->up = next->down;
        next->down = swap;
      }
      float here[2], far_up[2], far_down[2];
      slide_project(t->region, projection, eve->co, here);
      slide_project(t->region, projection, edge_other_vert(sv->up, eve)->co,
                    far_up);
      slide_project(t->region, projection, edge_other_vert(sv->down, eve)->co,
                    far_down);
      // Both sums point from the up side to the down side, so they add up instead of cancelling.
      // With the vertex at x 0, the far up end at 10 and the far down end at -20, they get -10 and
      // -20, and the mean direction is -15.
      up_sum[0] += here[0] - far_up[0];
      up_sum[1] += here[1] - far_up[1];
      down_sum[0] += far_down[0] - here[0];
      down_sum[1] += far_down[1] - here[1];
      pairs++;
      sld->nearest = eve;
    }
    float dir[2] = {0.0f, 0.0f};
    // The pair count is the divisor below, so without pairs the direction stays zero.
    if (pairs > 0) {
      dir[0] = (up_sum[0] + down_sum[0]) * 0.5f / float(pairs);
      dir[1] = (up_sum[1] + down_sum[1]) * 0.5f / float(pairs);
    }
    sld->start[0] = t->mouse_pos[0];
    sld->start[1] = t->mouse_pos[1];
    sld->end[0] = short(float(sld->start[0]) + dir[0]);
    sld->end[1] = short(float(sld->start[1]) + dir[1]);

    ok = slide_uvs_build(sld, em, verts, chain_count, &cf);
  }

  // The face lists and the index array are needed only while building and go in both outcomes. The
  // SlideVerts themselves are owned by the hash.
  chain_faces_free(&cf);
  block_free(verts);
  if (!ok) {
    slide_data_free(sld);
    return 0;
  }
  t->mode_data = sld;
  return 1;
}

// Places the chain for a fraction from -1 to 1, positive along the up rails and negative along the
// down rails. It starts from the stored positions each time, so repeated calls do not add up and 0
// returns to the start.
int trans_edge_slide_set(TransInfo *t, float fraction)
{
  auto *sld = static_cast<SlideData *>(t->mode_data);
  if (!sld) {
    return 1;
  }
  const float amount = std::fabs(fraction);
  for (LinkNode *node = sld->vertex_list; node; node = node->next) {
    auto *eve = static_cast<EditMeshVert *>(node->value);
    auto *sv = static_cast<SlideVert *>(QVI_ghash_lookup(sld->vertex_hash, eve));
    if (!sv) {
      continue;
    }
    const EditMeshVert *far = edge_other_vert(fraction >= 0.0f ? sv->up : sv->down, eve);
    for (int k = 0; k < 3; k++) {
      // With a start of 1, a far up end at 3 and a fraction of 0.25 the result is 1.5. With the
      // far down end at 0, -0.25 gives 0.75.
      eve->co[k] = sv->orig_co[k] + (far->co[k] - sv->orig_co[k]) * amount;
    }
    for (int layer = 0; layer < sld->uv_layer_count; layer++) {
      auto *suv = static_cast<SlideUV *>(QVI_ghash_lookup(sld->uv_hashes[layer], eve));
      // UVs follow only when the vertex has corners to move and both far ends are known, so
      // sliding either way treats the same vertices alike.
      if (!suv || !suv->face_uvs || !suv->uv_up || !suv->uv_down) {
        continue;
      }
      const float *target = fraction >= 0.0f ? suv->uv_up : suv->uv_down;
      const float uv[2] = {suv->orig_uv[0] + (target[0] - suv->orig_uv[0]) * amount,
                           suv->orig_uv[1] + (target[1] - suv->orig_uv[1]) * amount};
      for (LinkNode *corner = suv->face_uvs; corner; corner = corner->next) {
        auto *dst = static_cast<float *>(corner->value);
        dst[0] = uv[0];
        dst[1] = uv[1];
      }
    }
  }
  return 1;
}

// Turns the input value into a fraction, moves the chain, and shows the result in the header.
int trans_edge_slide_apply(TransInfo *t, const short /*mval*/[2])
{
  float fraction = t->values[0];
  snap_increment(t, &fraction);
  char str[128];
  if (numeric_input_active(&t->numeric)) {
    char typed[60] = {};
    // A typed number replaces or alters the snapped mouse value before the limit below is applied.
    numeric_input_apply(&t->numeric, &fraction);
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, sizeof(str), "Edge Slide Percent: %s", typed);
  }
  else {
    std::snprintf(str, sizeof(str), "Edge Slide Percent: %.2f", double(fraction));
  }
  // Comes after snapping and typing, so that an entry of 1.5 slides to the end of the rail and no
  // further.
  fraction = fraction < -1.0f ? -1.0f : (fraction > 1.0f ? 1.0f : fraction);
  if (t->mode_data) {
    trans_edge_slide_set(t, fraction);
  }
  else {
    std::snprintf(str, sizeof(str), "Invalid Edge Selection");
    // Reached when the build failed and left no slide data: the message explains why, and the
    // transform ends as cancelled.
    t->state = TRANS_CANCEL;
  }
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_edge_slide_free(TransInfo *t)
{
  auto *sld = static_cast<SlideData *>(t->mode_data);
  if (!sld) {
    return;
  }
  /* Cancelling restores the elements' positions; the UVs are the slide's own to put back. */
  if (t->state == TRANS_CANCEL) {
    // Must come before the data is freed, as the starting UVs and the corner lists are part of it.
    slide_uvs_restore(sld);
  }
  slide_data_free(sld);
  t->mode_data = nullptr;
}

void trans_edge_slide_init(TransInfo *t)
{
  t->mode = TFM_EDGESLIDE;
  // Set before the build, so that after a failed one the first apply can still report the
  // selection and cancel.
  t->apply_op = trans_edge_slide_apply;
  t->event_op = nullptr;
  if (!trans_edge_slide_build(t)) {
    return;
  }
  auto *sld = static_cast<SlideData *>(t->mode_data);
  // Set only when there is slide data to release.
  t->mode_data_free = trans_edge_slide_free;
  trans_mouse_input_post_set(&t->mouse, nullptr);
  // The points are kept inside the slide data, which must therefore exist before the mouse input
  // is set up.
  trans_mouse_input_custom_points(t, &t->mouse, sld->end, sld->start);
  trans_mouse_input_mode_set(t, &t->mouse, INPUT_CUSTOM_RATIO);
  // The slide has a single value, index 0, which trans_edge_slide_apply reads from t->values.
  t->value_index_max = 0;
  t->numeric.index_max = 0;
  t->numeric.flags = 0;
  t->numeric.step = 0.08726646f;
  trans_increments_set(t, 0.0f, 0.08726646f, 0.017453292f);
  t->flag |= TF_NO_CONSTRAINT | TF_NO_PROJECT;
}
