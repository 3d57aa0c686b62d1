/* Edit-mesh elements: edges and faces made through the edge hash, release and the active face,
 * hash numbers over a full cycle, bulk loads, index arrays and element data, and creation short
 * of memory. */

#include "EM_editmesh.h"
#include "editmesh_test_fixture.h"
#include "heap_layout_fixture.h"
#include "qv_test_address_space_limit.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QVI_listbase.h"
#include "meshdata_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Both passes use the same two vertices, so the edge is detached and released at the end of a
// pass; otherwise the second pass would get the old edge back and its direction.
TEST(EditMeshEdge, EitherOrderIsOneEdgeWithDirectionFromTheFirst)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0);
  EditMeshVert *b = m.vert(1, 0, 0);
  for (bool a_first : {true, false}) {
    SCOPED_TRACE(a_first ? "a-b first" : "b-a first");
    EditMeshVert *from = a_first ? a : b, *to = a_first ? b : a;
    EditMeshEdge *first = EM_edge_create(m.em, from, to, nullptr);
    ASSERT_NE(first, nullptr);
    // Kept before the second request, which names the ends the other way round, so that the later
    // check can show that finding an existing edge leaves its direction alone.
    const unsigned char dir = first->dir;
    /* dir says whether the ends were swapped into the order the vertices were made in */
    EXPECT_EQ(first->v1, a);
    EXPECT_EQ(dir, a_first ? 0 : 1);
    EXPECT_EQ(EM_edge_create(m.em, to, from, nullptr), first);
    EXPECT_EQ(first->dir, dir);
    EXPECT_EQ(m.em->totedge, 1);
    EXPECT_EQ(QVI_list_count(&m.em->edges), 1);
    EXPECT_EQ(EM_edge_lookup(m.em, a, b), first);
    EXPECT_EQ(EM_edge_lookup(m.em, b, a), first);
    // Removal takes two steps, detach while the record exists and then release. After that first
    // is not read again, and the checks go through the vertices and the total.
    EM_edge_detach(m.em, first);
    EM_edge_release(m.em, first);
    EXPECT_EQ(EM_edge_lookup(m.em, a, b), nullptr);
    EXPECT_EQ(m.em->totedge, 0);
  }
}

/* Whatever addresses the vertices got, an edge's first end is the vertex made first, so that
 * the same edits give the same edges (and stored edges, loops and UVs) in every run; lookups in
 * either order find it. Vertices made one by one after blocks of their size were freed in each
 * order, and edges between every pair, in both directions. */
TEST(EditMeshEdge, EndsFollowTheOrderTheVerticesWereMadeInWhereverTheyLie)
{
  // Summed over the three layouts. It proves that address order and creation order really
  // disagreed at least once, without which the checks on v1 would show nothing.
  int later_at_lower_address = 0;
  for (FreeOrder order : {FreeOrder::LOWEST_FIRST, FreeOrder::HIGHEST_FIRST, FreeOrder::SHUFFLED}) {
    SCOPED_TRACE(free_order_name(order));
    EditMeshFixture m;
    // Set up before the vertices are made, so that their allocations can land in the freed blocks
    // of the same size.
    const HeapLaidOut layout(sizeof(EditMeshVert), order);
    std::vector<EditMeshVert *> v;
    for (int i = 0; i < 8; i++) {
      v.push_back(m.vert(float(i), 0, 0));
    }
    for (size_t i = 0; i < v.size(); i++) {
      for (size_t j = i + 1; j < v.size(); j++) {
        // As j is greater than i, v[j] was made later; the comparison adds 1 when it still lies at
        // the lower address.
        later_at_lower_address += v[j] < v[i];
        // Pairs with an odd index sum are asked for from the later vertex: 0-1 is requested as 1-0
        // and must get dir 1, while 0-2 is requested as it stands and gets dir 0.
        const bool from_later = (i + j) % 2 == 1;
        EditMeshEdge *eed = from_later ? EM_edge_create(m.em, v[j], v[i], nullptr)
                                       : EM_edge_create(m.em, v[i], v[j], nullptr);
        ASSERT_NE(eed, nullptr);
        EXPECT_EQ(eed->v1, v[i]) << i << "-" << j;
        EXPECT_EQ(eed->v2, v[j]) << i << "-" << j;
        EXPECT_EQ(eed->dir, from_later ? 1 : 0) << i << "-" << j;
        EXPECT_EQ(EM_edge_lookup(m.em, v[j], v[i]), eed);
        EXPECT_EQ(EM_edge_create(m.em, v[j], v[i], nullptr), eed);
      }
    }
  }
#ifndef QV_WITH_SANITIZER
  /* A sanitizer's allocator holds freed blocks back, so there the layouts take no effect. */
  EXPECT_GT(later_at_lower_address, 0) << "no layout put a vertex below an earlier one";
#else
  (void)later_at_lower_address;
#endif
}

/* Records made by hand (numbered 0 alike) still make one edge per pair, found in either order. */
TEST(EditMeshEdge, VerticesNotMadeByTheLibraryStillMakeOneEdgePerPair)
{
  EditMeshFixture m;
  EditMeshVert v[3] = {};
  // Requested as v[1]-v[0], yet the first end must come out as v[0], the lower element of the
  // array. The next edge is requested in array order and keeps it.
  EditMeshEdge *ab = EM_edge_create(m.em, &v[1], &v[0], nullptr);
  EditMeshEdge *bc = EM_edge_create(m.em, &v[1], &v[2], nullptr);
  EXPECT_EQ(ab->v1, &v[0]);
  EXPECT_EQ(bc->v1, &v[1]);
  EXPECT_EQ(EM_edge_create(m.em, &v[0], &v[1], nullptr), ab);
  EXPECT_EQ(EM_edge_lookup(m.em, &v[2], &v[1]), bc);
  // The array is declared after the fixture and so is destroyed before it. The edges pointing into
  // it are therefore taken out while both still exist.
  for (EditMeshEdge *eed : {ab, bc}) {
    EM_edge_detach(m.em, eed);
    EM_edge_release(m.em, eed);
  }
}

TEST(EditMeshEdge, MissingOrEqualEndsMakeNothing)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0);
  EXPECT_EQ(EM_edge_create(m.em, a, a, nullptr), nullptr);
  // A null end is tried in both places, and the total and the list must both stay empty
  // afterwards.
  EXPECT_EQ(EM_edge_create(m.em, a, nullptr, nullptr), nullptr);
  EXPECT_EQ(EM_edge_create(m.em, nullptr, a, nullptr), nullptr);
  EXPECT_EQ(m.em->totedge, 0);
  EXPECT_EQ(m.em->edges.first, nullptr);
}

TEST(EditMeshEdge, ExampleGivesItsMarksButNotSelectionOrHiding)
{
  EditMeshFixture m;
  EditMeshEdge example{};
  example.crease = 0.25f;
  example.bweight = 0.5f;
  example.sharp = 1;
  example.seam = 1;
  example.select = EM_SELECT;
  // Two bits are set so that the check can tell them apart: the new edge must keep EM_EDGE_FGON
  // and drop EM_EDGE_HIDDEN, which means hide is neither copied whole nor cleared whole.
  example.hide = EM_EDGE_HIDDEN | EM_EDGE_FGON;
  EditMeshEdge *eed = EM_edge_create(m.em, m.vert(0, 0, 0), m.vert(1, 0, 0), &example);
  EXPECT_EQ(eed->crease, 0.25f);
  EXPECT_EQ(eed->bweight, 0.5f);
  EXPECT_EQ(eed->sharp, 1);
  EXPECT_EQ(eed->seam, 1);
  EXPECT_EQ(eed->select, 0);
  EXPECT_EQ(eed->hide, EM_EDGE_FGON);
}

/* Detaching an edge from each place of a bucket's chain keeps the others reachable. */
TEST(EditMeshEdgeHash, DetachFromEveryChainPlace)
{
  for (int victim = 0; victim < 3; victim++) {
    SCOPED_TRACE(victim);
    // A new edit mesh for each victim gives the same chain of three edges again, so the three
    // passes between them cover every place in it.
    EditMeshFixture m;
    EditMeshVert *v[4];
    for (int i = 0; i < 4; i++) {
      v[i] = m.vert(float(i), 0, 0);
      // Set before any edge exists, so that an edge is entered and later looked up under the same
      // numbers.
      v[i]->hash_id = 7; /* one bucket for all */
    }
    EditMeshEdge *e[3] = {EM_edge_create(m.em, v[0], v[1], nullptr),
                          EM_edge_create(m.em, v[0], v[2], nullptr),
                          EM_edge_create(m.em, v[0], v[3], nullptr)};
    // Row i holds the indices of the vertices that e[i] joins.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {0, 3}};
    EM_edge_detach(m.em, e[victim]);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(EM_edge_lookup(m.em, v[pairs[i][0]], v[pairs[i][1]]), i == victim ? nullptr : e[i]);
    }
    // Released after the lookups, since detaching alone must already have taken the edge out of
    // the chain.
    EM_edge_release(m.em, e[victim]);
  }
}

TEST(EditMeshEdgeHash, RebuildKeepsDuplicatesOutOfTheHash)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0);
  EditMeshEdge *eed = EM_edge_create(m.em, a, b, nullptr);
  // EM_edge_create would return the existing edge for this pair, so the duplicate is allocated by
  // hand. Zeroing leaves in_block at 0, as in a record that has an allocation of its own.
  auto *twin = static_cast<EditMeshEdge *>(MEM_alloc_block_zeroed(sizeof(EditMeshEdge), "twin"));
  twin->v1 = eed->v1;
  twin->v2 = eed->v2;
  QVI_list_push_back(&m.em->edges, twin);
  // Appending to the list does not touch the total, so it is raised here to keep the two in step.
  m.em->totedge++;
  EM_edge_hash_rebuild(m.em);
  // The twin was appended after eed, so the edge listed first is the one the rebuilt hash must
  // hold.
  EXPECT_EQ(EM_edge_lookup(m.em, a, b), eed);
  EM_edge_detach(m.em, eed);
  EM_edge_release(m.em, eed);
  // The twin is still in the list, but a null result shows that the rebuild entered one edge for
  // the pair and not both.
  EXPECT_EQ(EM_edge_lookup(m.em, a, b), nullptr);
}

/* The table grows with the edges past its first size, and every edge stays findable; edges
 * between vertices whose hash numbers collide are still told apart. */
TEST(EditMeshEdgeHash, TableGrowsWithTheEdgesAndLookupsStillWork)
{
  EditMeshFixture m;
  const int count = 20000;
  std::vector<EditMeshVert *> verts;
  verts.reserve(count);
  for (int i = 0; i < count; i++) {
    verts.push_back(EM_vert_create(m.em, nullptr, nullptr));
    // Numbers rise by one per vertex and wrap at EM_VERT_HASH_RANGE: after EM_VERT_HASH_RANGE - 1
    // comes 0. Counting from verts[0] avoids assuming where the numbering starts.
    EXPECT_EQ(verts[i]->hash_id, (verts[0]->hash_id + i) % EM_VERT_HASH_RANGE);
  }
  // Made apart from the rest so that the table exists and its first size can be read before it has
  // any reason to grow.
  std::vector<EditMeshEdge *> edges = {EM_edge_create(m.em, verts[0], verts[1], nullptr)};
  const unsigned int first_buckets = m.em->edge_hash_mask + 1;
  // The edges form an open chain. The last one joins vertices 19998 and 19999, which makes 19999
  // edges with the one above.
  for (int i = 1; i + 1 < count; i++) {
    edges.push_back(EM_edge_create(m.em, verts[i], verts[i + 1], nullptr));
  }
  /* Vertices that share a number with verts[0] and verts[1]. */
  EditMeshVert *a = verts[0], *a2 = m.vert(0, 0, 0), *b = verts[1], *b2 = m.vert(1, 0, 0);
  // With these two numbers copied, a-b, a2-b2, a-b2 and a2-b all have the same pair of hash
  // numbers, and only the vertices themselves tell the four edges apart. The numbers are set
  // before the new edges are made.
  a2->hash_id = a->hash_id;
  b2->hash_id = b->hash_id;
  EditMeshEdge *e2 = EM_edge_create(m.em, a2, b2, nullptr);
  EditMeshEdge *e3 = EM_edge_create(m.em, a, b2, nullptr);
  EditMeshEdge *e4 = EM_edge_create(m.em, a2, b, nullptr);
  for (int i = 0; i + 1 < count; i++) {
    // Looked up from the far end, against the order of creation. An assertion stops at the first
    // miss instead of reporting up to 19999 of them.
    ASSERT_EQ(EM_edge_lookup(m.em, verts[i + 1], verts[i]), edges[size_t(i)]) << i;
  }
  EXPECT_GT(m.em->edge_hash_mask + 1, first_buckets);
  // Allows at most four edges per bucket on average: the 20002 edges made here need at least 5001
  // buckets.
  EXPECT_GE((m.em->edge_hash_mask + 1) * 4, unsigned(m.em->edge_hash_count)) << "chains stay short";
  EXPECT_EQ(EM_edge_lookup(m.em, b2, a2), e2);
  EXPECT_EQ(EM_edge_lookup(m.em, b2, a), e3);
  EXPECT_EQ(EM_edge_lookup(m.em, b, a2), e4);
  // Equal hash numbers alone must not produce a match, as no edge joins these two.
  EXPECT_EQ(EM_edge_lookup(m.em, a, a2), nullptr);
  // 19999 edges in the chain and the three between colliding vertices make 20002, which is count +
  // 2. The hash's own count must agree with the edit mesh's total.
  EXPECT_EQ(m.em->totedge, count + 2);
  EXPECT_EQ(m.em->edge_hash_count, count + 2);
}

TEST(EditMeshFace, FourthCornerRepeatingAnotherMakesATriangle)
{
  for (int repeated = 0; repeated < 3; repeated++) {
    SCOPED_TRACE(repeated);
    EditMeshFixture m;
    EditMeshVert *v[3] = {m.vert(0, 0, 0), m.vert(1, 0, 0), m.vert(1, 1, 0)};
    // With repeated at 1 the corners passed are v0, v1, v2, v1; the fourth adds nothing and must
    // be dropped, whichever corner it repeats.
    EditMeshFace *efa = EM_face_create(m.em, v[0], v[1], v[2], v[repeated], nullptr, nullptr);
    ASSERT_NE(efa, nullptr);
    EXPECT_EQ(efa->v4, nullptr);
    EXPECT_EQ(efa->e4, nullptr);
    EXPECT_EQ(m.em->totedge, 3);
    // In a triangle the third edge closes back to the first corner, whereas in a quad it runs on
    // to the fourth.
    EXPECT_EQ(efa->e3, EM_edge_lookup(m.em, v[2], v[0]));
    EXPECT_EQ(efa->e1, EM_edge_lookup(m.em, v[0], v[1]));
    EXPECT_EQ(efa->e2, EM_edge_lookup(m.em, v[1], v[2]));
  }
}

TEST(EditMeshFace, QuadGetsEdgesNormalCentreAndMaterial)
{
  EditMeshFixture m;
  // Set before the face is made: without an example the face takes its material from the edit
  // mesh.
  m.em->mat_nr = 3;
  // A square of side 2, counter-clockwise seen from +z, so the normal is +z and the centre lies at
  // 1, 1.
  EditMeshVert *v[4] = {m.vert(0, 0, 0), m.vert(2, 0, 0), m.vert(2, 2, 0), m.vert(0, 2, 0)};
  EditMeshFace *efa = EM_face_create(m.em, v[0], v[1], v[2], v[3], nullptr, nullptr);
  ASSERT_NE(efa, nullptr);
  EXPECT_EQ(efa->e3, EM_edge_lookup(m.em, v[2], v[3]));
  EXPECT_EQ(efa->e4, EM_edge_lookup(m.em, v[3], v[0]));
  EXPECT_EQ(m.em->totedge, 4);
  EXPECT_EQ(m.em->totface, 1);
  EXPECT_FLOAT_EQ(efa->n[2], 1.0f);
  EXPECT_FLOAT_EQ(efa->cent[0], 1.0f);
  EXPECT_FLOAT_EQ(efa->cent[1], 1.0f);
  EXPECT_EQ(efa->mat_nr, 3);

  EditMeshFace example{};
  example.mat_nr = 5;
  example.flag = 1;
  example.select = EM_SELECT;
  example.hide = 1;
  example.fgon_flag = EM_FACE_FGON;
  // The same corners in reverse order have the same four sides, so no edge is added, but the
  // normal turns to -z.
  EditMeshFace *copy = EM_face_create(m.em, v[3], v[2], v[1], v[0], &example, efa);
  // The example's 5 wins over the edit mesh's 3. Material and flag carry over, while selection,
  // hiding and the fgon mark start cleared.
  EXPECT_EQ(copy->mat_nr, 5);
  EXPECT_EQ(copy->flag, 1);
  EXPECT_EQ(copy->select, 0);
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->fgon_flag, 0);
  EXPECT_EQ(m.em->totedge, 4); /* shares the first face's edges */
  EXPECT_FLOAT_EQ(copy->n[2], -1.0f);
}

TEST(EditMeshFace, CoincidingCornersMakeNoFace)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0);
  // With a, b, a the side from the third corner back to the first would have equal ends; with a,
  // a, b the first side would. No edge can be made for such a side.
  EXPECT_EQ(EM_face_create(m.em, a, b, a, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(EM_face_create(m.em, a, a, b, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(m.em->totface, 0);
  /* edges made on the way stay */
  EXPECT_NE(EM_edge_lookup(m.em, a, b), nullptr);
}

TEST(EditMeshFace, ReleasingTheActiveFace)
{
  EditMeshFixture m;
  EditMeshFace *f[3];
  for (int i = 0; i < 3; i++) {
    f[i] = m.quad(float(3 * i));
  }
  // The face is referred to from both the selection history and act_face, so releasing it must
  // clear up two pointers that would otherwise dangle.
  EM_selection_history_add(m.em, f[1], EDITFACE);
  EM_active_face_set(m.em, f[1]);
  // Unlinked before release, so the list then holds f[0] and f[2], and f[0] is the first face that
  // can take over as active.
  QVI_list_unlink(&m.em->faces, f[1]);
  EM_face_release(m.em, f[1]);
  EXPECT_EQ(m.em->act_face, f[0]) << "released active face not first: the first becomes active";
  // f[1] was the one entry, so the history is empty; making f[0] active must not have added
  // another.
  EXPECT_EQ(m.em->selected.first, nullptr);
  EXPECT_EQ(m.em->totface, 2);

  /* A list release frees each face while it is still listed: the first face, active, leaves
   * none. */
  EM_active_face_set(m.em, f[0]);
  em_face_list_release_all(m.em, &m.em->faces);
  EXPECT_EQ(m.em->act_face, nullptr);
  EXPECT_EQ(m.em->totface, 0);
  EXPECT_EQ(m.em->faces.first, nullptr);
}

TEST(EditMeshFace, ActiveFaceFallback)
{
  struct Row {
    const char *name;
    bool newest_hidden, older_in_history, selected_face;
    int expected; /* index of the face, -1 none */
  };
  // The rows go down the order of choice: the newest usable face in the history, then an older
  // one, then a selected face, then none. A hidden face is passed over.
  const Row rows[] = {
      {"newest history face", false, true, true, 2},
      {"newest hidden: an older one", true, true, true, 0},
      {"only the hidden one: first selected", true, false, true, 1},
      {"nothing usable", true, false, false, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMeshFixture m;
    EditMeshFace *f[3] = {m.quad(0), m.quad(3), m.quad(6)};
    if (row.older_in_history) {
      EM_selection_history_add(m.em, f[0], EDITFACE);
    }
    // A vertex entry lies between the two faces in the history, so the search for an older face
    // has to step over an entry of another type.
    EM_selection_history_add(m.em, f[1]->v1, EDITVERT);
    EM_selection_history_add(m.em, f[2], EDITFACE);
    // Hidden after it was added, so its history entry remains and the search itself must reject
    // it.
    f[2]->hide = row.newest_hidden;
    f[1]->select = row.selected_face ? EM_SELECT : 0;
    // With 0 only a face that was set as active counts, and none has been yet; with 1 the
    // fallbacks are tried as well.
    EXPECT_EQ(EM_active_face_get(m.em, 0), nullptr);
    EditMeshFace *got = EM_active_face_get(m.em, 1);
    EXPECT_EQ(got, row.expected < 0 ? nullptr : f[row.expected]);
    EM_active_face_set(m.em, f[0]);
    EXPECT_EQ(EM_active_face_get(m.em, 0), f[0]);
  }
}

TEST(EditMeshLists, BulkLoadRecordsAreFreedWithTheEditMesh)
{
  EditMeshFixture m;
  // Room is asked for 4 vertices, 0 edges and 1 face, yet the check on e4 expects the quad's edges
  // to come from a block too.
  em_block_alloc_begin(4, 0, 1, m.em);
  EditMeshFace *efa = m.quad(0);
  em_block_alloc_end();
  EXPECT_EQ(efa->in_block, 1);
  EXPECT_EQ(efa->e4->in_block, 1);
  EXPECT_EQ(efa->v4->in_block, 1);
  /* after the window records are single blocks again */
  EditMeshVert *loose = m.vert(9, 9, 9);
  EXPECT_EQ(loose->in_block, 0);
  /* a record outside the block is freed on its own */
  QVI_list_unlink(&m.em->verts, loose);
  EM_vert_release(m.em, loose);
  EXPECT_EQ(m.em->totvert, 4);
}

/* Reservations after the load add blocks of their own and leave the load's block alone; released
 * and unused reserved records go with the edit mesh (the test main fails on a leaked block). */
TEST(EditMeshLists, ReservedRecordsComeFromBlocksOfTheirOwn)
{
  EditMeshFixture m;
  em_block_alloc_begin(4, 0, 1, m.em);
  EditMeshFace *loaded = m.quad(0);
  em_block_alloc_end();
  EditMeshVert *const load_block = m.em->vert_block;

  // Room for two vertices, one edge and one face. The code below deliberately takes one more
  // vertex and further edges, so both sides of the limit are seen.
  em_block_reserve(m.em, 2, 1, 1);
  EditMeshVert *a = m.vert(0, 0, 1), *b = m.vert(1, 0, 1), *beyond = m.vert(2, 0, 1);
  EditMeshEdge *eed = EM_edge_create(m.em, a, b, nullptr);
  EditMeshEdge *second = EM_edge_create(m.em, b, beyond, nullptr);
  // The side a-b exists already; the two sides to loaded->v2 need edges beyond the reservation.
  // The face itself still comes from the reserved block.
  EditMeshFace *efa = EM_face_create(m.em, a, b, loaded->v2, nullptr, nullptr, nullptr);
  em_block_alloc_end();
  EXPECT_EQ(m.em->vert_block, load_block);
  // One block for each kind of record reserved, with the load's own block not among them.
  EXPECT_EQ(QVI_list_count(&m.em->record_blocks), 3);
  EXPECT_EQ(a->in_block, 1);
  EXPECT_EQ(b->in_block, 1);
  EXPECT_EQ(beyond->in_block, 0) << "past the reservation records are single blocks again";
  EXPECT_EQ(eed->in_block, 1);
  EXPECT_EQ(second->in_block, 0);
  EXPECT_EQ(efa->in_block, 1);
  EXPECT_EQ(m.vert(5, 5, 5)->in_block, 0) << "after the window";

  QVI_list_unlink(&m.em->faces, efa);
  // Releasing a record that lies inside a block must not free the block: the final count of 6
  // still includes all three of the first reservation.
  EM_face_release(m.em, efa);
  // This window is closed without taking a record, so its three blocks are wholly unused when the
  // edit mesh goes.
  em_block_reserve(m.em, 8, 8, 8);
  em_block_alloc_end();
  EXPECT_EQ(QVI_list_count(&m.em->record_blocks), 6);
}

TEST(EditMeshLists, FreeReleasesEverythingButTheRecord)
{
  EditMeshFixture m;
  // Added before the quad is made, so that the face gets a data block; the assertion below makes
  // sure there is one to free.
  CustomData_add_layer_of_type(&m.em->fdata, CDMTFace, CD_DEFAULT, nullptr, 0);
  EditMeshFace *efa = m.quad(0);
  EM_selection_history_add(m.em, efa, EDITFACE);
  EM_active_face_set(m.em, efa);
  for (EditMeshVert *v = static_cast<EditMeshVert *>(m.em->verts.first); v; v = v->next) {
    v->select = EM_SELECT;
  }
  // The selection was written straight into the vertices, so the selected totals have to be
  // recounted before they can be seen to go back to zero.
  EM_counts_update(m.em);
  EXPECT_EQ(m.em->totvertsel, 4);
  ASSERT_NE(efa->data, nullptr);
  // The EditMesh record itself must outlive this call, since its fields are read right after it.
  EM_editmesh_free(m.em);
  EXPECT_EQ(m.em->verts.first, nullptr);
  EXPECT_EQ(m.em->edges.first, nullptr);
  EXPECT_EQ(m.em->faces.first, nullptr);
  EXPECT_EQ(m.em->selected.first, nullptr);
  EXPECT_EQ(m.em->edge_hash, nullptr);
  EXPECT_EQ(m.em->act_face, nullptr);
  EXPECT_EQ(m.em->totvert + m.em->totedge + m.em->totface, 0);
  EXPECT_EQ(m.em->totvertsel + m.em->totedgesel + m.em->totfacesel, 0);
  EXPECT_EQ(m.em->fdata.totlayer, 0);
  // A null edit mesh must be accepted.
  EM_editmesh_free(nullptr);
}

// The release callback is a plain function pointer and can carry no state of its own, so it counts
// here; the test sets it to 0 before each free.
int released_count = 0;

int count_release(DerivedMesh *dm)
{
  released_count++;
  // The records start zeroed, so a 1 here must have been set by the freeing code before it called
  // release. The records are on the stack and the callback frees nothing.
  EXPECT_EQ(dm->freeOnRelease, 1);
  return 1;
}

TEST(EditMeshLists, CageAndFinalAreReleasedOnceEach)
{
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "one record" : "two records");
    EditMeshFixture m;
    DerivedMesh cage{}, final_dm{};
    cage.release = final_dm.release = count_release;
    m.em->derived_cage = &cage;
    // When cage and final are the same record, a release through each pointer would be one too
    // many; two separate records need one release each.
    m.em->derived_final = shared ? &cage : &final_dm;
    released_count = 0;
    EM_editmesh_free(m.em);
    EXPECT_EQ(released_count, shared ? 1 : 2);
    EXPECT_EQ(m.em->derived_cage, nullptr);
    EXPECT_EQ(m.em->derived_final, nullptr);
  }
}

TEST(EditMeshIndexArrays, ListOrderAndAbsence)
{
  EditMeshFixture m;
  EditMeshFace *f0 = m.quad(0), *f1 = m.quad(3);
  EXPECT_EQ(EM_face_at_index(0), nullptr);
  // The three flags ask for vertices, edges and faces in that order, so the edge array is left out
  // and edge lookups must give null.
  EM_index_arrays_build(m.em, 1, 0, 1);
  EXPECT_EQ(EM_face_at_index(0), f0);
  EXPECT_EQ(EM_face_at_index(1), f1);
  EXPECT_EQ(EM_face_at_index(2), nullptr);
  EXPECT_EQ(EM_face_at_index(-1), nullptr);
  // The first quad's vertices have indices 0 to 3, so index 4 is the first corner of the second
  // quad.
  EXPECT_EQ(EM_vert_at_index(4), f1->v1);
  EXPECT_EQ(EM_edge_at_index(0), nullptr) << "not asked for";
  // The lookups take no edit mesh, so the arrays are state shared by all callers and must not stay
  // behind pointing into this one.
  EM_index_arrays_release();
  EXPECT_EQ(EM_vert_at_index(0), nullptr);
}

TEST(EditMeshQueries, EdgeAndFaceRelations)
{
  EditMeshFixture m;
  EditMeshFace *efa = m.quad(0);
  EXPECT_EQ(EM_edge_other_vert(efa->e1, efa->v1), efa->v2);
  EXPECT_EQ(EM_edge_other_vert(efa->e1, efa->v2), efa->v1);
  EXPECT_EQ(EM_edge_other_vert(efa->e1, efa->v3), nullptr);
  EXPECT_EQ(EM_edges_shared_vert(efa->e1, efa->e2), efa->v2);
  // e1 joins v1 and v2 while e3 joins v3 and v4: opposite sides with no vertex in common.
  EXPECT_EQ(EM_edges_shared_vert(efa->e1, efa->e3), nullptr);
  EXPECT_EQ(EM_edge_uses_vert(efa->e4, efa->v4), 1);
  EXPECT_EQ(EM_edge_uses_vert(efa->e4, efa->v2), 0);
  EXPECT_EQ(EM_face_uses_edge(efa, efa->e3), 1);
  // A diagonal: both its ends are corners of the face, yet it is not one of its sides, so
  // comparing vertices alone would give the wrong answer.
  EditMeshEdge *loose = EM_edge_create(m.em, efa->v1, efa->v3, nullptr);
  EXPECT_EQ(EM_face_uses_edge(efa, loose), 0);
  EXPECT_EQ(EM_has_uv_layer(m.em), 0);
  CustomData_add_layer_of_type(&m.em->fdata, CDMTFace, CD_DEFAULT, nullptr, 0);
  EXPECT_EQ(EM_has_uv_layer(m.em), 1);
  EXPECT_EQ(EM_has_color_layer(m.em), 0);
}

TEST(EditMeshData, VertexExampleAndInterpolation)
{
  EditMeshFixture m;
  CustomData_add_layer_of_type(&m.em->vdata, CDMSticky, CD_DEFAULT, nullptr, 0);
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0);
  auto sticky = [&](EditMeshVert *v) {
    return static_cast<MSticky *>(
        CustomData_block_active_element(&m.em->vdata, v->data, CDMSticky));
  };
  sticky(a)->co[0] = 2.0f;
  sticky(b)->co[0] = 6.0f;
  a->bweight = 0.75f;
  a->select = EM_SELECT;
  const float co[3] = {5, 6, 7};
  // The position comes from co, while the layer data and bweight come from a. The data must be a
  // copy in its own block, or a later change to one vertex would show in the other.
  EditMeshVert *copy = EM_vert_create(m.em, co, a);
  EXPECT_EQ(sticky(copy)->co[0], 2.0f);
  EXPECT_EQ(copy->bweight, 0.75f);
  EXPECT_EQ(copy->select, 0);
  EXPECT_EQ(copy->key_index, -1);
  EXPECT_EQ(copy->co[2], 7.0f);
  EXPECT_NE(copy->data, a->data);
  // The factor is b's share: 2 + 0.25 * (6 - 2) = 3. Were it a's share, the result would be 5.
  EM_vert_data_interpolate(m.em, a, b, copy, 0.25f);
  EXPECT_FLOAT_EQ(sticky(copy)->co[0], 3.0f);
}

// Returns a pointer into the face's data block, so it has to be fetched again after anything that
// replaces that block.
MTFace *uv_of(EditMesh *em, EditMeshFace *efa)
{
  return static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
}

TEST(EditMeshData, FaceFromCornersTakesTheNamedCornersData)
{
  EditMeshFixture m;
  CustomData_add_layer_of_type(&m.em->fdata, CDMTFace, CD_DEFAULT, nullptr, 0);
  EditMeshFace *fa = m.quad(0), *fb = m.quad(3);
  // The first coordinate tells where a corner came from: 0 to 3 for the corners of fa, 10 to 13
  // for those of fb.
  for (int c = 0; c < 4; c++) {
    uv_of(m.em, fa)->uv[c][0] = float(c);
    uv_of(m.em, fb)->uv[c][0] = float(10 + c);
  }
  struct Row {
    const char *name;
    int corners[4];
    bool with_b;
    float expected_u[4];
  };
  // Corner numbers 0 to 3 name corners of fa, 4 to 7 those of fb, and -1 means no fourth corner.
  // In the second row 4 is fb's corner 0 with 10, and 7 is its corner 3 with 13.
  const Row rows[] = {
      {"triangle of a", {2, 3, 0, -1}, false, {2, 3, 0, 0}},
      {"quad across a and b", {1, 4, 7, 2}, true, {1, 10, 13, 2}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMeshFace *efa = EM_face_from_corners(m.em, fa, row.with_b ? fb : nullptr, row.corners[0],
                                             row.corners[1], row.corners[2], row.corners[3]);
    ASSERT_NE(efa, nullptr);
    EXPECT_EQ(efa->v4 == nullptr, row.corners[3] < 0);
    // For a triangle the loop stops after three corners, so the fourth expected value in its row
    // is a filler.
    const int n = efa->v4 ? 4 : 3;
    for (int c = 0; c < n; c++) {
      EXPECT_FLOAT_EQ(uv_of(m.em, efa)->uv[c][0], row.expected_u[c]) << "corner " << c;
    }
  }
}

TEST(EditMeshData, LayerAddAndRemoveReLayEveryBlock)
{
  EditMeshFixture m;
  // Adding the layer directly is enough while there are no faces. Once faces have data blocks, the
  // layer must go through EM_data_layer_add, which lays those blocks out again.
  CustomData_add_layer_of_type(&m.em->fdata, CDMCol, CD_DEFAULT, nullptr, 0);
  EditMeshFace *efa = m.quad(0);
  // Looks the colour up afresh at each call, because a change of layers can give the face another
  // block.
  auto col = [&]() {
    return static_cast<MCol *>(CustomData_block_active_element(&m.em->fdata, efa->data, CDMCol));
  };
  col()->r = 77;
  EM_data_layer_add(m.em, &m.em->fdata, CDMTFace);
  ASSERT_EQ(CustomData_count_layers_of_type(&m.em->fdata, CDMTFace), 1);
  EXPECT_EQ(col()->r, 77);
  ASSERT_NE(uv_of(m.em, efa), nullptr);
  // The block's length must match the new layout exactly, which shows that the face's data was
  // reallocated and not just the layer list changed.
  EXPECT_EQ(MEM_block_length(efa->data), size_t(m.em->fdata.totsize));
  EM_data_layer_remove_active(m.em, &m.em->fdata, CDMTFace);
  EXPECT_EQ(CustomData_count_layers_of_type(&m.em->fdata, CDMTFace), 0);
  EXPECT_EQ(col()->r, 77);
  EXPECT_EQ(MEM_block_length(efa->data), size_t(m.em->fdata.totsize));
}

TEST(EditMeshCounts, SelectedCountsFollowTheLists)
{
  EditMeshFixture m;
  EditMeshFace *efa = m.quad(0);
  efa->v1->select = EM_SELECT;
  // Selection is one bit among others: this vertex counts, the next one with the temporary mark
  // alone does not, which gives 2.
  efa->v2->select = EM_SELECT | EM_TEMP_MARK;
  efa->v3->select = EM_TEMP_MARK;
  efa->e1->select = EM_SELECT;
  EXPECT_EQ(EM_count_selected_verts(m.em), 2);
  EXPECT_EQ(m.em->totvertsel, 2);
  EXPECT_EQ(EM_count_selected_edges(m.em), 1);
  EXPECT_EQ(EM_count_selected_faces(m.em), 0);
  // False totals are planted so that the recount has to come from the lists to reach the right
  // numbers.
  m.em->totvert = m.em->totedge = 99;
  EM_counts_update(m.em);
  EXPECT_EQ(m.em->totvert, 4);
  EXPECT_EQ(m.em->totedge, 4);
  EXPECT_EQ(m.em->totface, 1);
}

/* Short of memory each creating call gives null and leaves the lists, counts and edge hash as
 * they were: the record was written through a null block. In a child with its address space
 * limited and the heap taken whole. */
TEST(EditMeshCreation, ShortOfMemoryNothingIsMade)
{
  qv_test::run_with_limited_address_space("editmesh_creation", [](const std::string &) {
    EditMeshFixture m;
    EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0), *c = m.vert(0, 1, 0),
                 *d = m.vert(1, 1, 0);
    // The triangle a-b-c gets its edges while memory is available, and d stays loose. The third
    // case then needs only a face record, while the fourth also needs the new sides b-d and d-a.
    EM_edge_create(m.em, a, b, nullptr);
    EM_edge_create(m.em, b, c, nullptr);
    EM_edge_create(m.em, c, a, nullptr);
    const struct {
      const char *name;
      void *(*make)(EditMesh *, EditMeshVert *const *);
    } cases[] = {
        {"vertex", [](EditMesh *em, EditMeshVert *const *) -> void * {
           const float co[3] = {2, 2, 0};
           return EM_vert_create(em, co, nullptr);
         }},
        {"edge", [](EditMesh *em, EditMeshVert *const *v) -> void * {
           return EM_edge_create(em, v[0], v[3], nullptr);
         }},
        {"face on its edges", [](EditMesh *em, EditMeshVert *const *v) -> void * {
           return EM_face_create(em, v[0], v[1], v[2], nullptr, nullptr, nullptr);
         }},
        {"face with a new side", [](EditMesh *em, EditMeshVert *const *v) -> void * {
           return EM_face_create(em, v[0], v[1], v[3], nullptr, nullptr, nullptr);
         }},
    };
    EditMeshVert *const verts[4] = {a, b, c, d};
    int failures = 0;
    for (const auto &cs : cases) {
      const auto run =
          qv_test::run_with_heap_taken(sizeof(void *), [&] { return cs.make(m.em, verts); });
      // If the attempt itself could not be carried out, that counts as a failure, so the test
      // cannot pass without having tested anything.
      if (!run) {
        return failures + 1;
      }
      void *made = run->result;
      // The lists are counted as well as the totals, so a record that was linked but not counted,
      // or the reverse, is noticed.
      const int counts[3] = {QVI_list_count(&m.em->verts), QVI_list_count(&m.em->edges),
                             QVI_list_count(&m.em->faces)};
      // The edit mesh is shared by the cases, so the same starting state of 4 vertices, 3 edges
      // and no face is expected after each. The edges a-d and b-d are the ones a failed attempt
      // could have left in the hash.
      if (made || m.em->totvert != 4 || m.em->totedge != 3 || m.em->totface != 0 ||
          counts[0] != 4 || counts[1] != 3 || counts[2] != 0 ||
          EM_edge_lookup(m.em, a, d) || EM_edge_lookup(m.em, b, d))
      {
        fprintf(stderr, "%s: made %p, %d vertices, %d edges, %d faces\n", cs.name, made,
                m.em->totvert, m.em->totedge, m.em->totface);
        failures++;
      }
    }
    return failures;
  });
}


/* With the records reserved, only the edge table itself is refused: an edge it cannot hold is
 * refused with it, since later lookups would miss it and make the shared edge a second time. */
TEST(EditMeshCreation, ShortOfMemoryForTheEdgeTableNothingIsMade)
{
  qv_test::run_with_limited_address_space("editmesh_edge_table", [](const std::string &) {
    const struct {
      const char *name;
      void *(*make)(EditMesh *, EditMeshVert *const *);
    } cases[] = {
        {"edge", [](EditMesh *em, EditMeshVert *const *v) -> void * {
           return EM_edge_create(em, v[0], v[1], nullptr);
         }},
        {"face", [](EditMesh *em, EditMeshVert *const *v) -> void * {
           return EM_face_create(em, v[0], v[1], v[2], nullptr, nullptr, nullptr);
         }},
    };
    int failures = 0;
    for (const auto &cs : cases) {
      // A new edit mesh for each case, because the edge made at the end of a pass brings the table
      // into being.
      EditMeshFixture m;
      EditMeshVert *const verts[3] = {m.vert(0, 0, 0), m.vert(1, 0, 0), m.vert(0, 1, 0)};
      // The vertices exist already, so three edges and one face cover whatever either case takes,
      // and the table is left as the allocation that can fail.
      em_block_reserve(m.em, 0, 3, 1);
      if (m.em->edge_hash) {
        fprintf(stderr, "%s: the fixture has an edge table already\n", cs.name);
        return failures + 1;
      }
      const auto run =
          qv_test::run_with_heap_taken(sizeof(void *), [&] { return cs.make(m.em, verts); });
      if (!run) {
        return failures + 1;
      }
      if (run->result || m.em->totedge != 0 || m.em->edges.first || m.em->faces.first) {
        fprintf(stderr, "%s: made %p with %d edges and %d faces, %s in the table\n", cs.name,
                run->result, m.em->totedge, m.em->totface,
                EM_edge_lookup(m.em, verts[0], verts[1]) ? "found" : "not found");
        failures++;
      }
      /* With memory again the edge is made once and found. */
      EditMeshEdge *eed = EM_edge_create(m.em, verts[0], verts[1], nullptr);
      // The second request has its ends reversed and must find the first edge; a second edge here
      // would mean that the first was missing from the table.
      if (!eed || EM_edge_create(m.em, verts[1], verts[0], nullptr) != eed ||
          m.em->totedge != 1) {
        fprintf(stderr, "%s: afterwards %d edges for one pair\n", cs.name, m.em->totedge);
        failures++;
      }
    }
    return failures;
  });
}

} // namespace
