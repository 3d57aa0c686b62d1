/* Building an edit mesh from a stored mesh and writing it back: edge drawing flags, hidden and
 * selected faces, the vertex references of other objects, shape keys, short key blocks and
 * stored selection entries that name nothing. */

#include "EM_editmesh.h"

#include "editmesh_scene_fixture.h"
#include "editmesh_quad_grid.h"
#include "editmesh_refused_edit_checks.h"
#include "editmesh_test_fixture.h"
#include "qv_test_address_space_limit.h"

#include "QKE_key.h"
#include "key_types.h"
#include "modifier_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

class EditMeshConvert : public EditMeshSceneTest
{
};

const MEdge *stored_edge(const Mesh *me, int a, int b)
{
  for (int i = 0; i < me->totedge; i++) {
    const MEdge &e = me->medge[i];
    if ((e.v1 == a && e.v2 == b) || (e.v1 == b && e.v2 == a)) {
      return &e;
    }
  }
  return nullptr;
}

TEST_F(EditMeshConvert, SharedEdgeDrawBitFollowsFlatnessAndAllEdges)
{
  struct Row {
    const char *name;
    float far_z;   /* height of the second quad's outer side */
    int drawflag;  /* Mesh.drawflag */
    bool drawn;    /* the shared edge 1-2 carries bit 2 */
  };
  const Row rows[] = {
      {"flat pair", 0.0f, 0, false},
      {"bent pair", 1.0f, 0, true},
      {"slightly bent, within the tolerance", 0.01f, 0, false},
      {"flat pair with all_edges", 0.0f, 0x10, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, row.far_z},
                              {2, 1, row.far_z}},
                             {{0, 1, 2, 3}, {1, 4, 5, 2}});
    Mesh *me = static_cast<Mesh *>(ob->data);
    me->drawflag = short(row.drawflag);
    EM_editmesh_from_mesh(scene, ob);
    ASSERT_NE(me->edit_mesh, nullptr);
    EXPECT_EQ(me->edit_mesh->totedge, 7);
    EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
    ASSERT_EQ(me->totedge, 7);
    const MEdge *shared = stored_edge(me, 1, 2);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ((shared->flag & ME_EDGE_DRAW) != 0, row.drawn);
    EXPECT_EQ(shared->flag & ME_EDGE_LOOSE, 0);
    /* Every other face edge is drawn. */
    for (int i = 0; i < me->totedge; i++) {
      if (&me->medge[i] != shared) {
        EXPECT_NE(me->medge[i].flag & ME_EDGE_DRAW, 0) << "edge " << i;
      }
      EXPECT_NE(me->medge[i].flag & ME_EDGE_RENDER, 0) << "edge " << i;
    }
    edit_mesh_free(ob);
  }
}

TEST_F(EditMeshConvert, EdgeOfThreeFacesIsDrawnAndLooseEdgeIsLoose)
{
  /* Three coplanar-by-pairs quads on edge 0-1, and a loose edge 8-9. */
  Object *ob = mesh_object({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {-1, 1, 0}, {-1, 0, 0},
                            {0, 1, 1}, {0, 0, 1}, {5, 5, 5}, {6, 5, 5}},
                           {{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  add_loose_edge(me, 8, 9);
  EM_editmesh_from_mesh(scene, ob);
  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
  const MEdge *triple = stored_edge(me, 0, 1);
  ASSERT_NE(triple, nullptr);
  EXPECT_NE(triple->flag & ME_EDGE_DRAW, 0);
  const MEdge *loose = stored_edge(me, 8, 9);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->flag & (ME_EDGE_DRAW | ME_EDGE_LOOSE), ME_EDGE_DRAW | ME_EDGE_LOOSE);
  edit_mesh_free(ob);
}

TEST_F(EditMeshConvert, SelectedHiddenFaceIsStoredHiddenAndUnselected)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                           {{0, 1, 2, 3}, {1, 4, 5, 2}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  auto *first = static_cast<EditMeshFace *>(em->faces.first);
  auto *second = first->next;
  first->select = EM_SELECT;
  first->hide = 1;
  second->select = EM_SELECT;
  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
  ASSERT_EQ(me->totface, 2);
  EXPECT_EQ(me->mface[0].flag & (ME_FACE_HIDE | ME_FACE_SEL), ME_FACE_HIDE);
  EXPECT_EQ(me->mface[1].flag & (ME_FACE_HIDE | ME_FACE_SEL), ME_FACE_SEL);
  edit_mesh_free(ob);

  /* Reading it back: the hidden face stays hidden and unselected. */
  EM_editmesh_from_mesh(scene, ob);
  first = static_cast<EditMeshFace *>(me->edit_mesh->faces.first);
  EXPECT_EQ(first->hide, 1);
  EXPECT_EQ(first->select & EM_SELECT, 0);
  edit_mesh_free(ob);
}

TEST_F(EditMeshConvert, HooksAndVertexParentsFollowDeletedVertices)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {});
  /* A whole hook record; the test frees it itself. */
  auto *hmd = MEM_calloc_struct<HookModifierData>("test hook");
  hmd->modifier.type = MODIFIER_TYPE_HOOK;
  const int indices[] = {4, 0, 2, 3, 9, 1};
  hmd->indexar = MEM_calloc_array<int>(6, "hook indices");
  std::memcpy(hmd->indexar, indices, sizeof(indices));
  hmd->totindex = 6;
  QVI_list_push_back(&ob->modifiers, hmd);

  Object *child = QKE_object_add_of_type(scene, OB_EMPTY);
  ASSERT_NE(child, nullptr);
  child->parent = ob;
  child->partype = PARVERT3;
  child->par1 = 3;
  child->par2 = 2;
  child->par3 = 7;

  Mesh *me = static_cast<Mesh *>(ob->data);
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  auto *gone = static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 2));
  QVI_list_unlink(&em->verts, gone);
  EM_vert_release(em, gone);
  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));

  EXPECT_EQ(me->totvert, 4);
  ASSERT_EQ(hmd->totindex, 5);
  const int expected[] = {3, 0, 2, 9, 1};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(hmd->indexar[i], expected[i]) << "hook index " << i;
  }
  EXPECT_EQ(child->par1, 2);
  EXPECT_EQ(child->par2, 2) << "a deleted vertex parent stays as it was";
  EXPECT_EQ(child->par3, 7) << "past the old vertex count it stays";
  edit_mesh_free(ob);
  QVI_list_unlink(&ob->modifiers, hmd);
  MEM_free_block(hmd->indexar);
  MEM_free_block(hmd);
}

/* Basis, "Key 1" relative to the basis, "Key 2" relative to "Key 1"; the mesh holds the basis. */
struct ShapeKeys {
  Key *key;
  KeyBlock *basis, *key1, *key2;
};

ShapeKeys add_shape_keys(Mesh *me)
{
  ShapeKeys s{};
  s.key = QKE_key_create_for_id(&me->id);
  s.key->type = KEY_RELATIVE;
  me->key = s.key;
  KeyBlock **blocks[3] = {&s.basis, &s.key1, &s.key2};
  for (int b = 0; b < 3; b++) {
    KeyBlock *kb = QKE_key_append_block(s.key, nullptr);
    *blocks[b] = kb;
    kb->totelem = me->totvert;
    auto *co = MEM_calloc_array<float[3]>(size_t(me->totvert), "test key block");
    for (int v = 0; v < me->totvert; v++) {
      for (int k = 0; k < 3; k++) {
        co[v][k] = me->mvert[v].co[k] + (k == 2 ? float(b) : 0.0f);
      }
    }
    kb->data = co;
  }
  s.basis->relative = 0;
  s.key1->relative = 0;
  s.key2->relative = 1;
  s.key->refkey = s.basis;
  return s;
}

const float *block_co(const KeyBlock *kb, int v)
{
  return static_cast<const float *>(kb->data) + 3 * v;
}

TEST_F(EditMeshConvert, EditingANonReferenceKeyKeepsTheBasisAndMovesRelativeBlocks)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  ShapeKeys s = add_shape_keys(me);
  ob->shapenr = 2; /* "Key 1" */
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  EXPECT_EQ(em->shapenr, 2);
  auto *v0 = static_cast<EditMeshVert *>(em->verts.first);
  EXPECT_FLOAT_EQ(v0->co[2], 1.0f) << "vertices take the active block's positions";
  v0->co[0] += 0.5f;
  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));

  EXPECT_FLOAT_EQ(me->mvert[0].co[0], 0.0f) << "the mesh keeps the basis";
  EXPECT_FLOAT_EQ(me->mvert[0].co[2], 0.0f);
  EXPECT_FLOAT_EQ(block_co(s.key1, 0)[0], 0.5f);
  EXPECT_FLOAT_EQ(block_co(s.key1, 0)[2], 1.0f);
  EXPECT_FLOAT_EQ(block_co(s.key2, 0)[0], 0.5f) << "relative to the edited block: same offset";
  EXPECT_FLOAT_EQ(block_co(s.key2, 0)[2], 2.0f);
  EXPECT_FLOAT_EQ(block_co(s.basis, 0)[0], 0.0f);
  EXPECT_FLOAT_EQ(block_co(s.key2, 1)[0], 1.0f) << "unmoved vertices keep their block offset";
  edit_mesh_free(ob);
}

TEST_F(EditMeshConvert, ShortKeyBlockStillBuildsEdgesAndFaces)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  ShapeKeys s = add_shape_keys(me);
  s.key1->totelem = 2;
  ob->shapenr = 2;
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  EXPECT_EQ(em->totvert, 4);
  EXPECT_EQ(em->totedge, 4);
  EXPECT_EQ(em->totface, 1);
  auto *v1 = static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 1));
  auto *v2 = v1->next;
  EXPECT_FLOAT_EQ(v1->co[2], 1.0f) << "inside the block: the key position";
  EXPECT_FLOAT_EQ(v2->co[2], 0.0f) << "past the block: the stored position";
  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
  EXPECT_EQ(me->totface, 1) << "leaving edit mode keeps the face";
  EXPECT_EQ(me->totedge, 4);
  EXPECT_EQ(s.key1->totelem, 4);
  edit_mesh_free(ob);
}

TEST_F(EditMeshConvert, OutOfRangeSelectionEntriesAndKeyIndicesCountAsAbsent)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->mvert[1].flag = 1;
  me->mvert[2].flag = 1;
  struct Entry {
    int index, type;
  };
  const Entry entries[] = {{1, 0}, {99, 0}, {-1, 0}, {4, 1}, {1, 2}, {2, 7}, {2, 0}};
  me->totselect = int(std::size(entries));
  me->mselect = MEM_calloc_array<MSelect>(std::size(entries), "test selections");
  for (size_t i = 0; i < std::size(entries); i++) {
    me->mselect[i].index = entries[i].index;
    me->mselect[i].type = entries[i].type;
  }
  ShapeKeys s = add_shape_keys(me);
  (void)s;
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  ASSERT_EQ(QVI_list_count(&em->selected), 2);
  auto *first = static_cast<EditMeshSelection *>(em->selected.first);
  EXPECT_EQ(first->data, QVI_list_link_at(&em->verts, 1));
  EXPECT_EQ(first->next->data, QVI_list_link_at(&em->verts, 2));

  /* Vertices whose stored index is out of range take their edit position everywhere. */
  auto *v3 = static_cast<EditMeshVert *>(em->verts.last);
  v3->key_index = 1000;
  v3->co[0] = 7.0f;
  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
  EXPECT_FLOAT_EQ(me->mvert[3].co[0], 7.0f);
  EXPECT_FLOAT_EQ(block_co(s.key2, 3)[0], 7.0f);
  ASSERT_EQ(me->totselect, 2);
  EXPECT_EQ(me->mselect[0].index, 1);
  EXPECT_EQ(me->mselect[1].index, 2);
  edit_mesh_free(ob);
}

TEST_F(EditMeshConvert, HistoryIndicesCountsAndClearedScratchAfterWritingBack)
{
  struct Row {
    const char *name;
    int edge_entry, face_entry; /* list positions stored in the history, -1 none */
  };
  const Row rows[] = {
      {"vertex entries only", -1, -1},
      {"an edge entry", 5, -1},
      {"a face entry", -1, 1},
      {"edge and face entries", 2, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}},
                             {{0, 1, 2, 3}, {1, 4, 5, 2}});
    Mesh *me = static_cast<Mesh *>(ob->data);
    EM_editmesh_from_mesh(scene, ob);
    EditMesh *em = me->edit_mesh;
    auto *v = static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 4));
    v->select = EM_SELECT;
    EM_selection_history_add(em, v, EDITVERT);
    if (row.edge_entry >= 0) {
      auto *eed = static_cast<EditMeshEdge *>(QVI_list_link_at(&em->edges, row.edge_entry));
      eed->select = EM_SELECT;
      EM_selection_history_add(em, eed, EDITEDGE);
    }
    if (row.face_entry >= 0) {
      auto *efa = static_cast<EditMeshFace *>(QVI_list_link_at(&em->faces, row.face_entry));
      efa->select = EM_SELECT;
      EM_selection_history_add(em, efa, EDITFACE);
    }
    /* stale counts and normals: writing back takes them afresh */
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      eve->no[0] = 5.0f;
    }
    em->totvert = em->totedge = em->totface = 99;
    em->totvertsel = em->totedgesel = em->totfacesel = 99;
    EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
    const int counts[6] = {em->totvert, em->totedge, em->totface,
                           em->totvertsel, em->totedgesel, em->totfacesel};
    EM_counts_update(em);
    const int fresh[6] = {em->totvert, em->totedge, em->totface,
                          em->totvertsel, em->totedgesel, em->totfacesel};
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(counts[i], fresh[i]) << "count " << i;
    }
    ASSERT_EQ(me->totselect, 1 + (row.edge_entry >= 0) + (row.face_entry >= 0));
    int k = 0;
    EXPECT_EQ(me->mselect[k].type, EDITVERT);
    EXPECT_EQ(me->mselect[k++].index, 4);
    if (row.edge_entry >= 0) {
      EXPECT_EQ(me->mselect[k].type, EDITEDGE);
      EXPECT_EQ(me->mselect[k++].index, row.edge_entry);
    }
    if (row.face_entry >= 0) {
      EXPECT_EQ(me->mselect[k].type, EDITFACE);
      EXPECT_EQ(me->mselect[k++].index, row.face_entry);
    }
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      EXPECT_EQ(eve->tmp.l, 0);
      EXPECT_NEAR(std::sqrt(eve->no[0] * eve->no[0] + eve->no[1] * eve->no[1] +
                            eve->no[2] * eve->no[2]),
                  1.0f, 1e-5f);
    }
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      EXPECT_EQ(eed->tmp.l, 0);
      EXPECT_EQ(eed->mark1, 0);
    }
    for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      EXPECT_EQ(efa->tmp.l, 0);
    }
    edit_mesh_free(ob);
  }
}

/* Loading random stored meshes, with repeated, reversed, self-joined and out-of-range stored
 * edges and face sides no stored edge covers, gives the edges and faces (in order, with their
 * directions and face edges) that creating each element through the edge hash gives. */
TEST_F(EditMeshConvert, LoadMatchesCreatingEachElementThroughTheHash)
{
  for (unsigned seed = 1; seed <= 30; seed++) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const int nverts = 6 + int(rng() % 10);
    std::vector<std::array<float, 3>> cos;
    for (int v = 0; v < nverts; v++) {
      cos.push_back({float(v), float(rng() % 5), float(rng() % 3)});
    }
    std::vector<std::array<int, 4>> faces;
    const int nfaces = 1 + int(rng() % 8);
    for (int f = 0; f < nfaces; f++) {
      std::array<int, 4> q{};
      for (int &corner : q) {
        corner = int(rng() % unsigned(nverts));
      }
      if (rng() % 3 == 0) {
        q[3] = 0; /* a triangle, or a quad whose last corner repeats vertex 0 */
      }
      faces.push_back(q);
    }
    Object *ob = mesh_object(cos, faces);
    Mesh *me = static_cast<Mesh *>(ob->data);
    for (int extra = int(rng() % 6); extra > 0; extra--) {
      const int a = int(rng() % unsigned(nverts)), b = int(rng() % unsigned(nverts));
      switch (rng() % 4) {
        case 0: add_loose_edge(me, a, b); add_loose_edge(me, b, a); break;
        case 1: add_loose_edge(me, a, a); break;
        case 2: add_loose_edge(me, a, nverts + 3); break;
        default: add_loose_edge(me, a, b); break;
      }
    }
    if (seed % 5 == 0) {
      /* no usable stored edge: every face side is made while loading */
      for (int a = 0; a < me->totedge; a++) {
        me->medge[a] = a % 2 ? MEdge{1, 1, 0, 0, 0} : MEdge{0, nverts + 1, 0, 0, 0};
      }
    }
    else if (me->totedge > 1) {
      /* re-pointing a stored edge leaves its face sides to be made while loading */
      me->medge[rng() % unsigned(me->totedge)] = MEdge{0, nverts - 1, 0, 0, 0};
    }

    EditMeshFixture ref;
    std::vector<EditMeshVert *> verts;
    for (int v = 0; v < nverts; v++) {
      verts.push_back(ref.vert(cos[size_t(v)][0], cos[size_t(v)][1], cos[size_t(v)][2]));
      verts.back()->key_index = v;
    }
    const auto vert_of = [&](int i) { return i >= 0 && i < nverts ? verts[size_t(i)] : nullptr; };
    for (int a = 0; a < me->totedge; a++) {
      EditMeshVert *va = vert_of(me->medge[a].v1), *vb = vert_of(me->medge[a].v2);
      if (va && vb) {
        EM_edge_create(ref.em, va, vb, nullptr);
      }
    }
    for (int f = 0; f < me->totface; f++) {
      const MFace &mf = me->mface[f];
      EM_face_create(ref.em, vert_of(mf.v1), vert_of(mf.v2), vert_of(mf.v3),
                     mf.v4 ? vert_of(mf.v4) : nullptr, nullptr, nullptr);
    }

    EM_editmesh_from_mesh(scene, ob);
    EditMesh *em = me->edit_mesh;
    ASSERT_NE(em, nullptr);
    /* the ends in the order first given (dir undoes the order the vertices were made in) */
    const auto ends = [](const EditMeshEdge *eed) {
      if (!eed) {
        return std::array<int, 2>{-1, -1};
      }
      const EditMeshVert *given_first = eed->dir ? eed->v2 : eed->v1;
      return std::array<int, 2>{given_first->key_index,
                                EM_edge_other_vert(eed, given_first)->key_index};
    };
    ASSERT_EQ(QVI_list_count(&em->edges), QVI_list_count(&ref.em->edges));
    for (auto *a = static_cast<EditMeshEdge *>(em->edges.first),
              *b = static_cast<EditMeshEdge *>(ref.em->edges.first);
         a && b; a = a->next, b = b->next) {
      EXPECT_EQ(ends(a), ends(b));
      EXPECT_EQ(EM_edge_lookup(em, a->v1, a->v2), a);
    }
    /* the load moves f-gon members behind; these meshes have none, so the orders agree */
    ASSERT_EQ(QVI_list_count(&em->faces), QVI_list_count(&ref.em->faces));
    for (auto *a = static_cast<EditMeshFace *>(em->faces.first),
              *b = static_cast<EditMeshFace *>(ref.em->faces.first);
         a && b; a = a->next, b = b->next) {
      EXPECT_EQ(a->v1->key_index, b->v1->key_index);
      EXPECT_EQ(a->v4 ? a->v4->key_index : -1, b->v4 ? b->v4->key_index : -1);
      const EditMeshEdge *ea[4] = {a->e1, a->e2, a->e3, a->e4};
      const EditMeshEdge *eb[4] = {b->e1, b->e2, b->e3, b->e4};
      for (int i = 0; i < 4; i++) {
        EXPECT_EQ(ends(ea[i]), ends(eb[i])) << "side " << i;
      }
    }
    edit_mesh_free(ob);
  }
}

/* A load hands its elements' data out of one run of blocks: the data lives through releasing a
 * loaded face, a face made after the load, a layer added (every block moved) and writing back. */
TEST_F(EditMeshConvert, LoadedFaceDataLivesThroughReleaseNewFaceLayerAddAndWriteBack)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                           {{0, 1, 2, 3}, {1, 4, 5, 2}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  auto *stored = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  stored[0].uv[0][0] = 10.0f;
  stored[1].uv[0][0] = 11.0f;
  QKE_mesh_refresh_layer_pointers(me);
  const auto uv_of = [](EditMesh *em, EditMeshFace *efa) {
    const auto *tf = static_cast<const MTFace *>(
        CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    return tf ? tf->uv[0][0] : -1.0f;
  };

  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  auto *first = static_cast<EditMeshFace *>(em->faces.first);
  EditMeshFace *second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(uv_of(em, first), 10.0f);
  EXPECT_EQ(uv_of(em, second), 11.0f);

  QVI_list_unlink(&em->faces, first);
  EM_face_release(em, first);
  auto *v = static_cast<EditMeshVert *>(em->verts.first);
  EditMeshFace *made = EM_face_create(em, v, v->next, v->next->next, nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, made->data, CDMTFace))
      ->uv[0][0] = 12.0f;

  EM_data_layer_add(em, &em->fdata, CDMCol);
  EXPECT_EQ(uv_of(em, second), 11.0f);
  EXPECT_EQ(uv_of(em, made), 12.0f);
  EXPECT_NE(CustomData_block_active_element(&em->fdata, second->data, CDMCol), nullptr);

  EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
  ASSERT_EQ(me->totface, 2);
  const auto *back = static_cast<const MTFace *>(CustomData_active_layer_data(&me->fdata, CDMTFace));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0].uv[0][0], 11.0f);
  EXPECT_EQ(back[1].uv[0][0], 12.0f);
  edit_mesh_free(ob);
}

/* A load large enough that its records come from mappings of their own and from the heap, with
 * their pages made on a thread beside the load: every record is handed out clean even where the
 * last edit mesh left its marks in the same memory, the data run reserved with the records holds
 * each face's UVs, and writing back gives the mesh again. */
TEST_F(EditMeshConvert, LargeLoadHandsOutCleanRecordsAndWritesTheMeshBack)
{
  constexpr int side = 420; /* quads per side: edge records past 32 MiB, the rest below */
  const auto [cos, faces] = quad_grid(side, [](int x, int y) { return (x * 7 + y * 3) % 5; });
  Object *ob = mesh_object(cos, faces);
  Mesh *me = static_cast<Mesh *>(ob->data);
  auto *stored = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  for (int f = 0; f < me->totface; f++) {
    stored[f].uv[2][1] = float(f);
  }
  QKE_mesh_refresh_layer_pointers(me);
  const int totvert = me->totvert, totedge = me->totedge, totface = me->totface;

  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(testing::Message() << "load " << pass);
    EM_editmesh_from_mesh(scene, ob);
    EditMesh *em = me->edit_mesh;
    ASSERT_EQ(QVI_list_count(&em->verts), totvert);
    ASSERT_EQ(QVI_list_count(&em->edges), totedge);
    ASSERT_EQ(QVI_list_count(&em->faces), totface);
    int unclean = 0, index = 0;
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      unclean += eve->poly_nr != 0 || eve->fill_flag != 0 || eve->key_index != index++;
      eve->poly_nr = 7;
      eve->fill_flag = 7;
    }
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      unclean += eed->poly_nr != 0 || eed->fill_flag != 0 || eed->fgon_index != 0;
      eed->poly_nr = 7;
      eed->fill_flag = 7;
    }
    index = 0;
    for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      const auto *tf = static_cast<const MTFace *>(
          CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
      unclean += !tf || tf->uv[2][1] != float(index++) || efa->mark1 != 0 || efa->fgon_flag != 0;
      efa->mark1 = 7;
      efa->fgon_flag = 7;
    }
    EXPECT_EQ(unclean, 0);

    EXPECT_TRUE(EM_mesh_from_editmesh(scene, ob));
    ASSERT_EQ(me->totvert, totvert);
    ASSERT_EQ(me->totedge, totedge);
    ASSERT_EQ(me->totface, totface);
    const auto *back =
        static_cast<const MTFace *>(CustomData_active_layer_data(&me->fdata, CDMTFace));
    ASSERT_NE(back, nullptr);
    int differing = 0;
    for (int v = 0; v < totvert; v++) {
      differing += std::memcmp(me->mvert[v].co, cos[size_t(v)].data(), sizeof(float[3])) != 0;
    }
    for (int f = 0; f < totface; f++) {
      const MFace &mf = me->mface[f];
      differing += std::array<int, 4>{mf.v1, mf.v2, mf.v3, mf.v4} != faces[size_t(f)] ||
                   back[f].uv[2][1] != float(f);
    }
    EXPECT_EQ(differing, 0);
  }
  edit_mesh_free(ob);
}

/* Short of memory the load wrote through a null vertex list and null records. Now it is refused
 * with a line on standard error, the stored mesh as it was, and the object keeps what it had: no
 * edit mesh when entering, the last one whole when rebuilding; nothing is left allocated. With
 * the heap taken whole (the first record is refused) and with some small room kept (the records
 * run out part way). In a child with its address space limited. */
TEST_F(EditMeshConvert, ShortOfMemoryTheLoadIsRefusedAndTheObjectKeepsWhatItHad)
{
  constexpr int side = 80; /* the vertex list fits a kept block, the records do not fit them all */
  const auto [cos, faces] = quad_grid(side, [](int x, int y) { return (x + y) % 3; });
  Object *ob = mesh_object(cos, faces);
  Mesh *me = static_cast<Mesh *>(ob->data);
  const auto stored = [me] {
    std::vector<char> bytes;
    const auto add = [&](const void *data, size_t len) {
      bytes.insert(bytes.end(), static_cast<const char *>(data),
                   static_cast<const char *>(data) + len);
    };
    add(me->mvert, sizeof(MVert) * size_t(me->totvert));
    add(me->medge, sizeof(MEdge) * size_t(me->totedge));
    add(me->mface, sizeof(MFace) * size_t(me->totface));
    return bytes;
  };
  const std::vector<char> stored_before = stored();
  const struct {
    const char *name;
    bool rebuilding;
    int kept; /* blocks of small room; 0 takes the heap whole */
  } cases[] = {
      {"entering, heap taken whole", false, 0},
      {"entering, small room kept", false, 8},
      {"rebuilding, heap taken whole", true, 0},
      {"rebuilding, small room kept", true, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    edit_mesh_free(ob);
    if (c.rebuilding) {
      ASSERT_TRUE(EM_editmesh_from_mesh(scene, ob));
      /* What the rebuild must not take: an edit that the stored mesh does not hold yet. */
      static_cast<EditMeshVert *>(me->edit_mesh->verts.first)->co[2] = 7.0f;
    }
    qv_test::run_with_limited_address_space("editmesh_load", [&](const std::string &) {
      EditMesh *em = me->edit_mesh;
      const std::vector<uint32_t> before = em ? edit_mesh_state(em) : std::vector<uint32_t>{};
      const size_t blocks = MEM_blocks_in_use();
      const auto load = [&] { return EM_editmesh_from_mesh(scene, ob); };
      const auto loaded = c.kept ? qv_test::run_with_small_room_kept(c.kept, load)
                                 : qv_test::run_with_heap_taken(sizeof(void *), load);
      if (!loaded) {
        return 1;
      }
      if (loaded->result) {
        fprintf(stderr, "the load was not refused\n");
        return 1;
      }
      int failures = 0;
      if (me->edit_mesh != em) {
        fprintf(stderr, "the object has another edit mesh\n");
        failures++;
      } else if (em) {
        failures += edit_mesh_changed(em, before);
      }
      failures += blocks_in_use_changed(blocks);
      if (stored() != stored_before) {
        fprintf(stderr, "the stored mesh changed\n");
        failures++;
      }
      if (loaded->said.find(": out of memory for the edit mesh of 6561 vertices") ==
          std::string::npos) {
        fprintf(stderr, "standard error: %s\n", loaded->said.c_str());
        failures++;
      }
      return failures;
    });
  }
  edit_mesh_free(ob);
}

/* Short of memory the write-back gave up the stored arrays first and then left the mesh with its
 * counts and no arrays, so that leaving edit mode lost the mesh. Now it is refused with a line
 * on standard error, the stored mesh and its shape keys as they were and the edit mesh kept
 * whole; nothing is left allocated. With the heap taken whole and with small room kept (the
 * arrays do not fit); with shape keys the key arrays are made beforehand too. */
TEST_F(EditMeshConvert, ShortOfMemoryTheWriteBackIsRefusedAndTheMeshKeepsWhatItHad)
{
  constexpr int side = 80;
  const struct {
    const char *name;
    bool keys;
    int kept; /* blocks of small room; 0 takes the heap whole */
  } cases[] = {
      {"heap taken whole", false, 0},
      {"small room kept", false, 8},
      {"shape keys, small room kept", true, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto [cos, faces] = quad_grid(side, [](int x, int y) { return (x + y) % 3; });
    Object *ob = mesh_object(cos, faces);
    Mesh *me = static_cast<Mesh *>(ob->data);
    if (c.keys) {
      add_shape_keys(me);
      ob->shapenr = 2;
    }
    const auto stored = [me] {
      std::vector<char> bytes;
      const auto add = [&](const void *data, size_t len) {
        bytes.insert(bytes.end(), static_cast<const char *>(data),
                     static_cast<const char *>(data) + len);
      };
      add(&me->totvert, sizeof(int[3]));
      add(me->mvert, sizeof(MVert) * size_t(me->totvert));
      add(me->medge, sizeof(MEdge) * size_t(me->totedge));
      add(me->mface, sizeof(MFace) * size_t(me->totface));
      if (me->key) {
        for (auto *kb = static_cast<const KeyBlock *>(me->key->block.first); kb; kb = kb->next) {
          add(kb->data, sizeof(float[3]) * size_t(kb->totelem));
        }
      }
      return bytes;
    };
    ASSERT_TRUE(EM_editmesh_from_mesh(scene, ob));
    EditMesh *em = me->edit_mesh;
    /* The edit that only the edit mesh holds. */
    static_cast<EditMeshVert *>(em->verts.first)->co[2] = 7.0f;
    const std::vector<char> stored_before = stored();
    qv_test::run_with_limited_address_space("editmesh_write_back", [&](const std::string &) {
      const std::vector<uint32_t> before = edit_mesh_state(em);
      const size_t blocks = MEM_blocks_in_use();
      const auto write = [&] { return EM_mesh_from_editmesh(scene, ob); };
      const auto written = c.kept ? qv_test::run_with_small_room_kept(c.kept, write)
                                  : qv_test::run_with_heap_taken(sizeof(void *), write);
      if (!written) {
        return 1;
      }
      if (written->result) {
        fprintf(stderr, "the write-back was not refused\n");
        return 1;
      }
      int failures = edit_mesh_changed(em, before) + blocks_in_use_changed(blocks);
      if (me->edit_mesh != em) {
        fprintf(stderr, "the mesh has another edit mesh\n");
        failures++;
      }
      if (stored() != stored_before) {
        fprintf(stderr, "the stored mesh changed\n");
        failures++;
      }
      if (written->said.find(": out of memory for the stored arrays of 6561 vertices") ==
          std::string::npos) {
        fprintf(stderr, "standard error: %s\n", written->said.c_str());
        failures++;
      }
      return failures;
    });
    /* With memory the edit reaches the stored mesh. */
    ASSERT_TRUE(EM_mesh_from_editmesh(scene, ob));
    const float *co = c.keys ? block_co(static_cast<KeyBlock *>(me->key->block.first)->next, 0)
                             : me->mvert[0].co;
    EXPECT_FLOAT_EQ(co[2], 7.0f);
    edit_mesh_free(ob);
  }
}

} // namespace
