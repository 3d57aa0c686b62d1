/*
 * Tests derived meshes backed by custom-data layers, together with the generic DM_ functions that
 * write them to a mesh or shape key, swap face corners, add tangents and resolve vertex
 * attributes. A test builds a tiny mesh with make_cddm, CDDM_new or the fixture's Mesh, runs an
 * operation on it and compares the arrays with values worked out by hand. Pointer comparisons
 * check ownership: which arrays are borrowed, copied or built once. A derived mesh lives until
 * release is called with freeOnRelease set, so each test ends by releasing what it made. The
 * sculpt test also swaps global hook tables and must put them back.
 */
#include "QKE_DerivedMesh.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_editderivedmesh.h"
#include "QKE_key.h"

#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_subsurf.h"
#include "QVI_pbvh.h"
#include "key_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "mesh_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{

// Builds a mesh from positions and corner indices, with no edges. A fourth index of 0 marks a
// triangle, so {0, 1, 2, 0} has three corners and a quad must not list vertex 0 last. The caller
// releases the result.
DerivedMesh *make_cddm(const std::vector<std::array<float, 3>> &cos,
                       const std::vector<std::array<int, 4>> &faces)
{
  DerivedMesh *dm = CDDM_new(int(cos.size()), 0, int(faces.size()));
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < cos.size(); i++) {
    for (int c = 0; c < 3; c++) {
      mv[i].co[c] = cos[i][size_t(c)];
    }
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < faces.size(); i++) {
    mf[i].v1 = faces[i][0];
    mf[i].v2 = faces[i][1];
    mf[i].v3 = faces[i][2];
    mf[i].v4 = faces[i][3];
  }
  return dm;
}

/* ---- Custom-data derived mesh ---- */

TEST_F(MeshTest, CalcNormalsOfAMeshViewLeavesTheMeshUntouched)
{
  // The view starts by borrowing the mesh's vertex array and has to take its own copy before the
  // first write. Keeping the original pointer lets the test look at both sides: the mesh's normals
  // are still 0 after the calculation, while the view has a new array holding the results.
  Mesh *me = make_two_triangles();
  MVert *mesh_verts = me->mvert;
  DerivedMesh *dm = CDDM_from_mesh(me, nullptr);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->topologyUnchanged, 1);
  EXPECT_EQ(CDDM_vert_array(dm), mesh_verts) << "the view references the mesh's array";

  CDDM_calc_normals(dm);
  EXPECT_EQ(me->mvert, mesh_verts);
  for (int v = 0; v < 4; v++) {
    EXPECT_EQ(mesh_verts[v].no[2], 0) << "mesh vertex " << v;
  }
  const MVert *dm_verts = CDDM_vert_array(dm);
  EXPECT_NE(dm_verts, mesh_verts);
  // Vertex normals are stored as shorts with 1.0 scaled to 32767. Both triangles face straight
  // along z, so that component takes the full length.
  for (int v = 0; v < 4; v++) {
    EXPECT_EQ(dm_verts[v].no[2], 32767) << "derived vertex " << v;
  }
  const float(*face_nors)[3] =
      static_cast<const float(*)[3]>(CustomData_active_layer_data(&dm->faceData, CDNormal));
  ASSERT_NE(face_nors, nullptr);
  EXPECT_EQ(face_nors[1][2], 1.0f);

  // By now the view has its own vertices, so the 9s land there and vertex 3 of the mesh keeps x =
  // 1.
  float cos[4][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  CDDM_apply_vert_coords(dm, cos);
  EXPECT_EQ(mesh_verts[3].co[0], 1.0f);
  EXPECT_EQ(CDDM_vert_at(dm, 3)->co[0], 9.0f);
  EXPECT_EQ(dm->release(dm), 1);
  EXPECT_EQ(me->mface[1].v2, 3) << "releasing a view leaves the mesh's arrays";
}

// Edges come from the sides of the faces. The two triangles have six sides, (0,1) (1,2) (2,0) and
// (1,3) (3,2) (2,1); the side between 1 and 2 occurs twice and must give a single edge, which
// leaves five.
TEST(CDDerivedMesh, CalcEdgesOfTwoTrianglesGivesFiveEdges)
{
  DerivedMesh *dm =
      make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}});
  CDDM_calc_edges(dm);
  ASSERT_EQ(dm->edgeCount(dm), 5);
  const int *index = static_cast<const int *>(dm->edgeLayerArray(dm, CDOrigIndex));
  ASSERT_NE(index, nullptr);
  std::set<std::pair<int, int>> pairs;
  for (int e = 0; e < 5; e++) {
    const MEdge *med = CDDM_edge_at(dm, e);
    // A calculated edge has no counterpart in an original mesh, which the index layer records as
    // -1.
    EXPECT_EQ(index[e], -1);
    EXPECT_EQ(med->flag, ME_EDGE_DRAW | ME_EDGE_RENDER);
    // The order of the edges and the direction of each are left open, so the pairs go into a set
    // with the lower index first. A duplicate edge would make the set smaller and fail the
    // comparison.
    pairs.insert({std::min(med->v1, med->v2), std::max(med->v1, med->v2)});
  }
  EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
  dm->release(dm);
}

// Truncating can lower the count but not raise it: asking for 5 of three vertices changes nothing,
// asking for 2 drops the last one. Deform weights are a separate allocation per vertex, so they
// have to be released for the dropped tail at that moment.
TEST(CDDerivedMesh, TruncateReleasesTheTailAndIgnoresRaising)
{
  DerivedMesh *dm = CDDM_new(3, 0, 0);
  MDeformVert *dv =
      static_cast<MDeformVert *>(DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
  ASSERT_NE(dv, nullptr);
  dv[2].dw = MEM_calloc_array<MDeformWeight>(1, "dw");
  dv[2].totweight = 1;
  CDDM_truncate_verts(dm, 5);
  EXPECT_EQ(dm->vertCount(dm), 3) << "a larger count would point past the arrays";
  CDDM_truncate_verts(dm, 2);
  EXPECT_EQ(dm->vertCount(dm), 2);
  // Reading dv here relies on the layer array staying at its address when the count drops.
  EXPECT_EQ(dv[2].dw, nullptr) << "the dropped vertex's weights were released";
  dm->release(dm);
}

// What one callback call delivered. The short normal is reduced to whether it was passed, so no
// pointer is kept after the call.
struct MappedVert {
  int index;
  float x;
  bool has_short_normal;
};

// The callback receives the original index instead of the position in the array, and vertices
// marked -1 are passed over. Indices 5, -1 and 7 therefore give two calls, the second for the
// vertex at x = 3.
TEST(CDDerivedMesh, MappedVerticesSkipThoseWithoutOriginal)
{
  DerivedMesh *dm = make_cddm({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {});
  int *index = static_cast<int *>(dm->vertLayerArray(dm, CDOrigIndex));
  index[0] = 5;
  index[1] = -1;
  index[2] = 7;
  std::vector<MappedVert> seen;
  // The lambda captures nothing and can act as a plain function pointer; the result vector reaches
  // it through the user argument.
  dm->forEachMappedVert(
      dm,
      [](void *user, int i, const float co[3], const float no_f[3], const short no_s[3]) {
        EXPECT_EQ(no_f, nullptr);
        static_cast<std::vector<MappedVert> *>(user)->push_back({i, co[0], no_s != nullptr});
      },
      &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].index, 5);
  EXPECT_EQ(seen[0].x, 1.0f);
  EXPECT_EQ(seen[1].index, 7);
  EXPECT_TRUE(seen[1].has_short_normal);
  dm->release(dm);
}

// The divisor has to follow the corner count: the triangle's x is (0 + 3 + 0) / 3 = 1, the quad's
// y is (0 + 0 + 3 + 3) / 4 = 1.5. The quad lists its corners as 0, 1, 3, 2 to go round the square
// counter-clockwise, which gives a normal along +z.
TEST(CDDerivedMesh, MappedFaceCentresAreCornerMeans)
{
  DerivedMesh *dm =
      make_cddm({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 3, 0}}, {{0, 1, 2, 0}, {0, 1, 3, 2}});
  struct Centre {
    int index;
    float c[3], no[3];
  };
  std::vector<Centre> seen;
  dm->forEachMappedFaceCentre(
      dm,
      [](void *user, int i, const float c[3], const float no[3]) {
        static_cast<std::vector<Centre> *>(user)->push_back(
            {i, {c[0], c[1], c[2]}, {no[0], no[1], no[2]}});
      },
      &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].index, 0) << "no original-index layer values: the zeroed layer says 0";
  EXPECT_FLOAT_EQ(seen[0].c[0], 3.0f * 0.33333334f);
  EXPECT_FLOAT_EQ(seen[1].c[1], 1.5f);
  EXPECT_FLOAT_EQ(seen[1].no[2], 1.0f);
  dm->release(dm);
}

// With no vertex to extend the bounds, the inverted start values 1e30 and -1e30 would come through
// as a huge inside-out box. minMax writes zeros instead, and the object's box built from them has
// its eight corners at the origin.
TEST(CDDerivedMesh, NoVerticesGiveAPointBoundBoxAtTheOrigin)
{
  DerivedMesh *dm = CDDM_new(0, 0, 0);
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  dm->minMax(dm, min, max);
  EXPECT_EQ(min[0], 0.0f);
  EXPECT_EQ(max[2], 0.0f);
  Object ob = {};
  DM_object_bound_box_set(&ob, dm);
  ASSERT_NE(ob.bb, nullptr);
  for (int c = 0; c < 8; c++) {
    EXPECT_EQ(ob.bb->vec[c][0], 0.0f);
    EXPECT_EQ(ob.bb->vec[c][1], 0.0f);
    EXPECT_EQ(ob.bb->vec[c][2], 0.0f);
  }
  // The box was allocated for the object, and ob is a plain local, so the test frees it.
  MEM_free_block(ob.bb);
  dm->release(dm);
}

// freeOnRelease decides what release does: at 0 the call returns 0 and the mesh stays usable, at 1
// it frees the mesh and returns 1. Whoever caches a mesh has to set the flag back to 1 before the
// last release.
TEST(CDDerivedMesh, CachedMeshSurvivesReleaseUntilFreed)
{
  DerivedMesh *dm = make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  dm->freeOnRelease = 0;
  EXPECT_EQ(dm->release(dm), 0);
  EXPECT_EQ(dm->vertCount(dm), 3);
  EXPECT_EQ(CDDM_face_at(dm, 0)->v2, 1);
  dm->freeOnRelease = 1;
  EXPECT_EQ(dm->release(dm), 1);
}

// The original indices 4, -1 and 6 differ from the positions 0, 1 and 2, so a copy that renumbered
// its elements would show up.
TEST(CDDerivedMesh, CopyCarriesOriginalIndicesAndOwnsItsArrays)
{
  DerivedMesh *source = make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  source->topologyUnchanged = 1;
  int *vindex = static_cast<int *>(source->vertLayerArray(source, CDOrigIndex));
  vindex[0] = 4;
  vindex[1] = -1;
  vindex[2] = 6;
  static_cast<int *>(source->faceLayerArray(source, CDOrigIndex))[0] = 9;

  DerivedMesh *copy = CDDM_copy(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, DM_KIND_CDDM);
  EXPECT_EQ(copy->topologyUnchanged, 1);
  const int *copied = static_cast<const int *>(copy->vertLayerArray(copy, CDOrigIndex));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, vindex);
  EXPECT_EQ(copied[0], 4);
  EXPECT_EQ(copied[1], -1);
  EXPECT_EQ(copied[2], 6);
  EXPECT_EQ(static_cast<const int *>(copy->faceLayerArray(copy, CDOrigIndex))[0], 9);
  EXPECT_NE(CDDM_vert_array(copy), CDDM_vert_array(source));
  EXPECT_EQ(CDDM_vert_at(copy, 1)->co[0], 1.0f);
  EXPECT_EQ(CDDM_face_at(copy, 0)->v3, 2);
  // The source is released first; if the copy shared its arrays, the second release would work on
  // freed memory.
  source->release(source);
  copy->release(copy);
}

// A template passes on which layers exist, not their contents or sizes. The source has three
// vertices, no edges and one face, the result has room for 5, 2 and 3, and the UV set to 1.0 above
// reads 0 again.
TEST(CDDerivedMesh, TemplateTakesTheLayerLayoutEmpty)
{
  DerivedMesh *source = make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  MTFace *tf = static_cast<MTFace *>(DM_face_layer_add(source, CDMTFace, CD_ZEROED, nullptr));
  tf[0].uv[1][0] = 1.0f;
  DerivedMesh *dest = CDDM_from_template(source, 5, 2, 3);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->vertCount(dest), 5);
  EXPECT_EQ(dest->faceCount(dest), 3);
  const MTFace *dest_tf = static_cast<const MTFace *>(dest->faceLayerArray(dest, CDMTFace));
  ASSERT_NE(dest_tf, nullptr);
  EXPECT_EQ(dest_tf[0].uv[1][0], 0.0f);
  EXPECT_NE(dest->edgeLayerArray(dest, CDOrigIndex), nullptr);
  EXPECT_NE(CDDM_edge_array(dest), nullptr);
  source->release(source);
  dest->release(dest);
}

// The map is an array with one list of faces per vertex. Vertex 2 belongs to both triangles, so
// its list has two entries. An object that has no mesh gives null.
TEST_F(MeshTest, VertFaceMapComesFromTheObjectsMesh)
{
  Mesh *me = make_two_triangles();
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  ListBase *map = dm->vertFaceMap(ob, dm);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(QVI_list_count(&map[2]), 2);
  EXPECT_EQ(dm->vertFaceMap(ob, dm), map) << "built once";
  EXPECT_EQ(dm->sculptPBVH(ob, dm), nullptr) << "no sculpt session";
  EXPECT_EQ(dm->sculptPBVH(nullptr, dm), nullptr);
  Object empty = {};
  EXPECT_EQ(dm->vertFaceMap(&empty, dm), nullptr);
  dm->release(dm);
}

/* A sculpt session as far as the derived meshes see it: the hierarchy it owns. */
struct TestSculptSession {
  PBVH *pbvh = nullptr;
};

// Goes through three states: without a setter hook nothing can be stored and the result is null;
// with one, the hierarchy is built and handed to the session; a later derived mesh then finds it
// through the getter.
TEST_F(MeshTest, SculptHierarchyIsBuiltOnceAndOwnedByTheSession)
{
  // Both hook tables are global, so they are saved here and restored at the end. Otherwise later
  // tests would run lambdas that cast their session to TestSculptSession.
  const QKE_DerivedMeshHooks saved = QKE_derivedmesh_hooks;
  const QKE_SubsurfHooks saved_subsurf = QKE_subsurf_hooks;
  QKE_derivedmesh_hooks.sculptsession_pbvh = [](SculptSession *ss) {
    return reinterpret_cast<TestSculptSession *>(ss)->pbvh;
  };
  Mesh *me = make_two_triangles();
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);
  TestSculptSession session;
  ob->sculpt = reinterpret_cast<SculptSession *>(&session);

  QKE_subsurf_hooks.sculptsession_pbvh_set = nullptr;
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  EXPECT_EQ(dm->sculptPBVH(ob, dm), nullptr) << "no way to hand a new one over";
  dm->release(dm);

  QKE_subsurf_hooks.sculptsession_pbvh_set = [](SculptSession *ss, PBVH *pbvh) {
    reinterpret_cast<TestSculptSession *>(ss)->pbvh = pbvh;
  };
  dm = CDDM_from_mesh(me, ob);
  PBVH *built = dm->sculptPBVH(ob, dm);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(session.pbvh, built);
  dm->release(dm);
  // A second derived mesh is created so that the pointer cannot come from something the first one
  // remembered.
  dm = CDDM_from_mesh(me, ob);
  EXPECT_EQ(dm->sculptPBVH(ob, dm), built) << "the next mesh takes the session's";
  dm->release(dm);

  // The hierarchy outlived both derived meshes, so the test frees it on behalf of the session. The
  // object's pointer is then cleared because the session is a local that ends with this function.
  QVI_pbvh_free(session.pbvh);
  ob->sculpt = nullptr;
  QKE_derivedmesh_hooks = saved;
  QKE_subsurf_hooks = saved_subsurf;
}

/* ---- Generic functions ---- */

TEST_F(MeshTest, WriteToMeshDetachesTheKeyWhenTheVertexCountChanges)
{
  // The key depends on the vertex count alone. Four vertices replacing four keep it although the
  // faces go from two to one; three vertices detach it and give back the mesh's user.
  Mesh *me = make_two_triangles();
  me->key = QKE_key_create_for_id(&me->id);
  Key *key = me->key;
  const short key_users = key->id.us;

  DerivedMesh *same = make_cddm({{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}}, {{0, 1, 2, 0}});
  DM_write_to_mesh(same, me);
  same->release(same);
  EXPECT_EQ(me->key, key);
  EXPECT_EQ(me->totvert, 4);
  EXPECT_EQ(me->totface, 1);
  EXPECT_EQ(me->mvert[3].co[0], 8.0f);

  DerivedMesh *fewer = make_cddm({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 1, 2, 0}});
  DM_write_to_mesh(fewer, me);
  fewer->release(fewer);
  EXPECT_EQ(me->key, nullptr);
  EXPECT_EQ(key->id.us, key_users - 1);
  EXPECT_EQ(me->totvert, 3);
  ASSERT_NE(me->mvert, nullptr);
  EXPECT_EQ(me->mvert[2].co[0], 3.0f);
  EXPECT_EQ(CustomData_has_layer_type(&me->vdata, CDOrigIndex), 0)
      << "only the mesh mask's layers are written";
}

TEST_F(MeshTest, WriteToMeshFromAnEditMeshViewCopiesThroughTheCopySlots)
{
  // The elements are locals linked into the lists by hand, so the derived mesh is all that needs
  // releasing. Their x values 1, 2 and 3 identify the vertices after the copy.
  EditMesh em = {};
  EditMeshVert v[3] = {};
  for (int i = 0; i < 3; i++) {
    v[i].co[0] = float(i + 1);
    QVI_list_push_back(&em.verts, &v[i]);
  }
  EditMeshFace f = {};
  f.v1 = &v[1];
  f.v2 = &v[2];
  f.v3 = &v[0];
  QVI_list_push_back(&em.faces, &f);
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);

  Mesh *me = make_two_triangles();
  DM_write_to_mesh(dm, me);
  dm->release(dm);
  ASSERT_EQ(me->totvert, 3);
  ASSERT_EQ(me->totface, 1);
  EXPECT_EQ(me->mvert[2].co[0], 3.0f);
  /* (1, 2, 0) has vertex 0 last: the corner rule turns it into (2, 0, 1). */
  EXPECT_EQ(me->mface[0].v1, 2);
  EXPECT_EQ(me->mface[0].v3, 1);
  EXPECT_EQ(me->totedge, 0);
}

// A block takes one position per mesh vertex. Three positions for a four-vertex mesh must leave
// both the data pointer and the count alone, while four replace the contents.
TEST_F(MeshTest, WriteToShapeKeyNeedsMatchingCounts)
{
  Mesh *me = make_two_triangles();
  me->key = QKE_key_create_for_id(&me->id);
  KeyBlock *kb = QKE_key_append_block(me->key, nullptr);
  ASSERT_NE(kb, nullptr);
  void *old_data = kb->data;
  const int old_totelem = kb->totelem;

  DerivedMesh *three = make_cddm({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {});
  DM_write_to_shape_key(three, me, kb);
  EXPECT_EQ(kb->data, old_data);
  EXPECT_EQ(kb->totelem, old_totelem);
  three->release(three);

  DerivedMesh *four = make_cddm({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 5, 6}}, {});
  DM_write_to_shape_key(four, me, kb);
  ASSERT_EQ(kb->totelem, 4);
  const float *data = static_cast<const float *>(kb->data);
  // With three floats per vertex, vertex 3 starts at 3 * 3 = 9, so data[9] to data[11] hold (4, 5,
  // 6).
  EXPECT_EQ(data[9], 4.0f);
  EXPECT_EQ(data[11], 6.0f);
  four->release(four);
}

// New corner j takes the data of old corner order[j]. The order {1, 2, 0, 3} turns the triangle's
// values 0, 1, 2 into 1, 2, 0, and {3, 0, 1, 2} turns the quad's 0, 1, 2, 3 into 3, 0, 1, 2.
TEST(DerivedMeshLayers, CornerSwapReadsTheCornerCountFromTheFace)
{
  DerivedMesh *dm =
      make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3, 0}, {0, 1, 2, 3}});
  MTFace *tf = static_cast<MTFace *>(DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr));
  for (int f = 0; f < 2; f++) {
    for (int j = 0; j < 4; j++) {
      tf[f].uv[j][0] = float(j);
    }
  }
  const int order[4] = {1, 2, 0, 3};
  DM_face_corners_swap(dm, 0, order);
  EXPECT_EQ(tf[0].uv[0][0], 1.0f);
  EXPECT_EQ(tf[0].uv[2][0], 0.0f);
  EXPECT_EQ(tf[0].uv[3][0], 3.0f) << "a triangle's fourth corner stays";
  const int rotate[4] = {3, 0, 1, 2};
  DM_face_corners_swap(dm, 1, rotate);
  EXPECT_EQ(tf[1].uv[0][0], 3.0f);
  EXPECT_EQ(tf[1].uv[3][0], 2.0f);
  dm->release(dm);
}

// A tangent follows a surface parametrisation. With neither UVs nor orco there is none, and the
// call must add no layer instead of an empty one.
TEST(DerivedMeshTangents, NothingWithoutUvsOrOrco)
{
  DerivedMesh *dm = make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  DM_tangent_layer_add(dm);
  EXPECT_EQ(CustomData_has_layer_type(&dm->faceData, CDTangent), 0);
  dm->release(dm);
}

TEST(DerivedMeshTangents, QuadCornersSumBothTriangles)
{
  /* Unit square with UVs (0,0) (1,0) (1,1) (0,2). Worked by hand: the first triangle's tangent is
   * (1, 0, 0), the second's (1, 0.5, 0); v1 and v3 take their normalised sum, v2 and v4 their own
   * triangle's. */
  DerivedMesh *dm = make_cddm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  MTFace *tf = static_cast<MTFace *>(DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr));
  // The last V is 2 and not 1 so that the triangles disagree. With plain unit UVs both tangents
  // would be (1, 0, 0), and a sum could not be told from a single triangle's value.
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 2}};
  std::memcpy(tf[0].uv, uvs, sizeof(uvs));

  DM_tangent_layer_add(dm);
  const float(*tangent)[4][3] =
      static_cast<const float(*)[4][3]>(CustomData_active_layer_data(&dm->faceData, CDTangent));
  ASSERT_NE(tangent, nullptr);
  // The tangents are added first and normalised afterwards: (1, 0) + (1, 0.5) = (2, 0.5), of
  // length sqrt(4.25). Normalising each one before adding would change the slope from 0.25 to
  // about 0.236.
  const float sum_x = 2.0f / std::sqrt(4.25f), sum_y = 0.5f / std::sqrt(4.25f);
  const float own_x = 1.0f / std::sqrt(1.25f), own_y = 0.5f / std::sqrt(1.25f);
  const float expected[4][3] = {{sum_x, sum_y, 0}, {1, 0, 0}, {sum_x, sum_y, 0}, {own_x, own_y, 0}};
  for (int j = 0; j < 4; j++) {
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(tangent[0][j][c], expected[j][c], 1e-6f) << "corner " << j << " axis " << c;
    }
  }

  DM_tangent_layer_add(dm);
  EXPECT_EQ(CustomData_active_layer_data(&dm->faceData, CDTangent), tangent) << "computed once";
  EXPECT_EQ(CustomData_count_layers_of_type(&dm->faceData, CDTangent), 1);
  dm->release(dm);
}

TEST(DerivedMeshAttributes, RequestResolvesNamedActiveAndGeneratedLayers)
{
  DerivedMesh *dm = make_cddm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  CustomDataLayer *uv_a =
      CustomData_insert_layer(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 1, "First");
  ASSERT_NE(uv_a, nullptr);
  // The data pointer is kept, not the layer record, so nothing below depends on the record's
  // address once another layer has been inserted.
  void *first_uv = uv_a->data;
  CustomDataLayer *uv_b =
      CustomData_insert_layer(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 1, "Second");
  ASSERT_NE(uv_b, nullptr);
  void *second_uv = uv_b->data;
  DM_vert_layer_add(dm, CDOrco, CD_ZEROED, nullptr);

  // The six entries cover the possible outcomes: a matching name, an empty name, a name that
  // matches nothing, a layer that has to be computed, a plain vertex layer and a type the mesh
  // lacks. Entries that cannot be resolved are left out of the counts, so three UV requests give
  // tottface = 2.
  GPUAttributeRequest request = {};
  request.layer[0] = {CDMTFace, 3, "Second"};
  request.layer[1] = {CDMTFace, 4, ""};
  request.layer[2] = {CDMTFace, 5, "Missing"};
  request.layer[3] = {CDTangent, 6, ""};
  request.layer[4] = {CDOrco, 7, ""};
  request.layer[5] = {CDMCol, 8, ""};
  request.totlayer = 6;

  DMVertexAttribs attribs;
  DM_gpu_attributes_from_request(dm, &request, &attribs);
  ASSERT_EQ(attribs.tottface, 2);
  EXPECT_EQ(attribs.tface[0].array, second_uv);
  EXPECT_EQ(attribs.tface[0].glIndex, 3);
  EXPECT_EQ(attribs.tface[1].array, first_uv) << "the empty name takes the active layer";
  EXPECT_EQ(attribs.tottang, 1);
  EXPECT_EQ(attribs.tang.glIndex, 6);
  // No tangent layer was added above; the request itself caused it to be computed.
  EXPECT_EQ(attribs.tang.array, CustomData_active_layer_data(&dm->faceData, CDTangent));
  EXPECT_EQ(attribs.totorco, 1);
  EXPECT_EQ(attribs.orco.glIndex, 7);
  EXPECT_EQ(attribs.totmcol, 0);
  dm->release(dm);
}

} // namespace
