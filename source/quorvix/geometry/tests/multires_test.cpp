/* Multires displacements: array sizes per level, level sampling when viewing a lower level,
 * adding and deleting levels, the write-back of grid edits and reshaping. */
#include "QKE_multires.h"
#include "QKE_subsurf.h"
#include "subsurf_intern.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"

#include "mesh_fixture.h"
#include "modifier_types.h"
#include "object_types.h"
#include "qv_test_address_space_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Keeps a mesh, its object and one multires modifier that lives inside the fixture instead of on
// the heap. Tests build the object, change levels through mmd and read the displacements through
// disps(). The modifier is linked by hand as the only entry of the object's list and must be
// unlinked again before the base class tears down.
class MultiresTest : public MeshTest
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;
  // Zeroed, so a test starts at level 0 in the viewport, sculpt and render settings, with no error
  // text.
  MultiresModifierData mmd = {};

  /* A quad and a triangle sharing the side 1-2, in the z = 0 plane. */
  void make_object()
  {
    make_object_of(make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}},
                             {{0, 1, 2, 3}, {1, 4, 2, 0}}));
  }
  /* n x n quads in the z = 0 plane. */
  void make_grid_object(int n)
  {
    // Gives (n + 1) * (n + 1) vertices row by row and n * n quads; n = 100 makes 10201 vertices
    // and 10000 faces.
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 4>> faces;
    for (int y = 0; y <= n; y++) {
      for (int x = 0; x <= n; x++) {
        cos.push_back({float(x), float(y), 0.0f});
      }
    }
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        // a is the corner with the lowest x and y. For n = 100 the first quad is {0, 1, 102, 101};
        // its last corner is never 0, so no quad is taken for a triangle.
        const int a = y * (n + 1) + x;
        faces.push_back({a, a + 1, a + n + 2, a + n + 1});
      }
    }
    make_object_of(make_mesh(cos, faces));
  }
  void make_object_of(Mesh *mesh)
  {
    me = mesh;
    QKE_mesh_build_edges(me, 0);
    ob = QKE_object_create_bare(OB_MESH, "Multires");
    ASSERT_NE(ob, nullptr);
    ob->data = me;
    mmd.modifier.type = MODIFIER_TYPE_MULTIRES;
    ob->modifiers.first = ob->modifiers.last = &mmd.modifier;
  }
  void TearDown() override
  {
    if (ob) {
      // The update needs the modifier and the mesh still attached. The list is then emptied
      // without destroying its entry, because mmd is a member of the fixture.
      QKE_multires_force_update(ob);
      ob->modifiers.first = ob->modifiers.last = nullptr;
      ob->data = nullptr;
    }
    MeshTest::TearDown();
  }
  // Looked up on every call and not kept, since subdividing can create the layer and deleting
  // levels can remove it. Null when the mesh has no such layer.
  MDisps *disps() { return (MDisps *)CustomData_active_layer_data(&me->fdata, CDMDisps); }
  /* Every face's count and displacements. */
  std::vector<float> all_displacements()
  {
    std::vector<float> out;
    for (int i = 0; disps() && i < me->totface; i++) {
      const MDisps &md = disps()[i];
      // The count goes in ahead of the data, so two snapshots differ when a count changes even if
      // the array is missing. A mesh without the layer gives an empty list.
      out.push_back(float(md.totdisp));
      if (md.disps) {
        out.insert(out.end(), md.disps, md.disps + 3 * md.totdisp);
      }
    }
    return out;
  }
};

}  // namespace

TEST_F(MultiresTest, ArraySizesPerLevel)
{
  make_object();
  struct Row {
    // The grid side is 2, 3 and 5 at levels 1, 2 and 3, and a face has one grid per corner: at
    // level 3 that is 4 * 25 = 100 for the quad and 3 * 25 = 75 for the triangle.
    int level, quad, tri;
  } rows[] = {{1, 16, 12}, {2, 36, 27}, {3, 100, 75}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.level);
    // The layer is rebuilt for every row, so no count or array from the previous level can make
    // the checks pass.
    CustomData_remove_all_of_type(&me->fdata, CDMDisps, me->totface);
    CustomData_add_layer_of_type(&me->fdata, CDMDisps, CD_DEFAULT, nullptr, me->totface);
    QKE_multires_fill_displacement_counts(me, row.level);
    EXPECT_EQ(disps()[0].totdisp, row.quad);
    EXPECT_EQ(disps()[1].totdisp, row.tri);
    // Filling the counts allocates nothing; the arrays come from the separate reallocation step
    // below.
    EXPECT_EQ(disps()[0].disps, nullptr);
    QKE_multires_reallocate_displacements(me, disps(), row.level);
    EXPECT_EQ(disps()[1].totdisp, row.tri);
    ASSERT_NE(disps()[1].disps, nullptr);
    // Three floats per displacement: the triangle's 12 entries at level 1 take 144 bytes.
    EXPECT_EQ(MEM_block_length(disps()[1].disps), sizeof(float) * 3 * row.tri);
  }
}

TEST_F(MultiresTest, SubdividingWithoutDisplacementsAddsZeroLayerAndRaisesLevels)
{
  make_object();
  EXPECT_EQ(disps(), nullptr);
  // From level 0 without a layer, this call must both create the layer and raise the total,
  // viewport, sculpt and render levels together.
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  ASSERT_NE(disps(), nullptr);
  EXPECT_EQ(mmd.totlvl, 1);
  EXPECT_EQ(mmd.lvl, 1);
  EXPECT_EQ(mmd.sculptlvl, 1);
  EXPECT_EQ(mmd.renderlvl, 1);
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  EXPECT_EQ(mmd.totlvl, 2);
  EXPECT_EQ(disps()[0].totdisp, 36);
  for (int i = 0; i < 36 * 3; i++) {
    EXPECT_EQ(disps()[0].disps[i], 0.0f);
  }
  // 13 is the highest level. Only the number is set here, while the arrays still belong to level
  // 2, so the call has to refuse before it touches them.
  mmd.totlvl = 13;
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  EXPECT_EQ(mmd.totlvl, 13);
}

TEST_F(MultiresTest, ViewingALowerLevelReadsEverySecondDisplacement)
{
  make_object();
  QKE_multires_subdivide(&mmd, ob, 1, 0);
  QKE_multires_subdivide(&mmd, ob, 1, 0);
  QKE_multires_subdivide(&mmd, ob, 1, 0);
  ASSERT_EQ(mmd.totlvl, 3);
  /* Along the normal: even entries 0.25, odd ones a value that must not be read. */
  for (int f = 0; f < 2; f++) {
    MDisps *md = &disps()[f];
    const int n = f == 0 ? 4 : 3;
    for (int S = 0; S < n; S++) {
      // At level 3 a corner grid is 5 x 5, so grid S starts at entry S * 25. The last component is
      // the one along the normal: S = 1, y = 2, x = 4 is entry 39 and float 119.
      for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 5; x++) {
          md->disps[(S * 25 + y * 5 + x) * 3 + 2] = (x % 2 || y % 2) ? 9.0f : 0.25f;
        }
      }
    }
  }
  // A level 2 grid has side 3 and takes the rows and columns 0, 2 and 4 of the stored 5. The
  // arrays themselves stay at level 3.
  mmd.lvl = 2;
  DerivedMesh *cddm = CDDM_from_mesh(me, ob);
  DerivedMesh *result = QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0);
  ASSERT_NE(result, cddm);
  EXPECT_EQ(result->gridSize(result), 3);
  // The same mesh subdivided to the same level without displacements, so the difference between
  // matching grid points is the displacement alone.
  DerivedMesh *plain = QKE_multires_make_subsurf_dm(ob, cddm, 2, 0, 0);
  DMGridPoint **a = result->gridData(result), **b = plain->gridData(plain);
  for (int g = 0; g < result->gridCount(result); g++) {
    for (int j = 0; j < 9; j++) {
      // The mesh is flat in z = 0, so moving along the normal changes z only. The absolute value
      // accepts either direction of the normal; reading an odd entry would show up as 9 instead of
      // 0.25.
      const float dz = a[g][j].co[2] - b[g][j].co[2];
      EXPECT_NEAR(std::fabs(dz), 0.25f, 1e-5f) << "grid " << g << " point " << j;
    }
  }
  plain->release(plain);
  result->release(result);
  cddm->release(cddm);
}

TEST_F(MultiresTest, LevelZeroGivesTheInputAndMissingArraysAreZeroed)
{
  make_object();
  DerivedMesh *cddm = CDDM_from_mesh(me, ob);
  // At level 0 the input mesh itself comes back, so there is no second mesh to release. Callers
  // must compare the pointers before releasing both.
  EXPECT_EQ(QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0), cddm);
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  // The triangle loses its array but keeps its count of 27, while the quad keeps its array under a
  // wrong count. Evaluating has to repair both kinds of damage in the mesh's own layer.
  MEM_free_block(disps()[1].disps);
  disps()[1].disps = nullptr;
  disps()[0].totdisp = 5; /* a wrong count from a damaged document */
  DerivedMesh *result = QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0);
  ASSERT_NE(result, cddm);
  ASSERT_NE(disps()[1].disps, nullptr);
  EXPECT_EQ(disps()[1].totdisp, 27);
  EXPECT_EQ(disps()[0].totdisp, 36);
  result->release(result);
  cddm->release(cddm);
}

TEST_F(MultiresTest, DocumentLevelsAreClamped)
{
  make_object();
  mmd.totlvl = 40;
  mmd.lvl = 30;
  mmd.renderlvl = -3;
  // The third argument chooses the level: 0 reads the viewport level, 1 the render level. The
  // stored total of 40 is itself cut to 13, while -3 for rendering becomes 0.
  EXPECT_EQ(QKE_multires_level_for_use(ob, &mmd, 0), 13);
  EXPECT_EQ(mmd.totlvl, 13);
  EXPECT_EQ(QKE_multires_level_for_use(ob, &mmd, 1), 0);
  mmd.totlvl = 1;
  // The viewport level is also held to the total: it is far above 1, so 1 is used.
  EXPECT_EQ(QKE_multires_level_for_use(ob, &mmd, 0), 1);
}

TEST_F(MultiresTest, WriteBackOfGridEditsRoundTrips)
{
  make_object();
  for (int i = 0; i < 2; i++) {
    QKE_multires_subdivide(&mmd, ob, 0, 0);
  }
  // The second round starts from the displacements the first one wrote, so the lifts add up. It
  // edits at level 1 while level 2 is stored, which means the change has to be carried up to the
  // finer grid.
  for (int viewed : {2, 1}) {
    SCOPED_TRACE(viewed);
    mmd.lvl = char(viewed);
    DerivedMesh *cddm = CDDM_from_mesh(me, ob);
    DerivedMesh *result = QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0);
    CCGDerivedMesh *ccgdm = (CCGDerivedMesh *)result;
    /* Lift the centre of the quad and stitch, as sculpting would. */
    CCGSubsurfFace *quad = ccgdm->faceMap[0].face;
    // Each of the quad's four corner grids has its own copy of the face centre at (0, 0). All of
    // them are raised by the same amount, so the copies agree before the grids are stitched.
    for (int S = 0; S < 4; S++) {
      ((DMGridPoint *)CCG_get_face_grid_data(ccgdm->ss, quad, S, 0, 0))->co[2] += 0.5f;
    }
    CCG_update_from_faces(ccgdm->ss, 0, &quad, 1);
    // Read after stitching, as this is the height that gets written back.
    const float lifted =
        ((DMGridPoint *)CCG_get_face_grid_data(ccgdm->ss, quad, 0, 0, 0))->co[2];
    // Releasing the result writes the grids back only because this flag marks them as edited, so
    // it must be set before the release.
    ccgdm->multires.modified = 1;
    result->release(result);
    /* Evaluating again shows the edit. */
    mmd.lvl = 2;
    result = QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0);
    ccgdm = (CCGDerivedMesh *)result;
    const float again =
        ((DMGridPoint *)CCG_get_face_grid_data(ccgdm->ss, ccgdm->faceMap[0].face, 0, 0, 0))->co[2];
    // An edit at the stored level must return almost exactly. For the edit at level 1 the two
    // lifts of 0.5 should give roughly 1, and anything within 0.6 of that is accepted because it
    // passed through a coarser level.
    EXPECT_NEAR(again, viewed == 2 ? lifted : 1.0f, viewed == 2 ? 1e-4f : 0.6f);
    EXPECT_GT(again, 0.2f);
    result->release(result);
    cddm->release(cddm);
  }
}

TEST_F(MultiresTest, ReshapeNeedsTheSameVertexCount)
{
  make_object();
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  // Three vertices cannot match the level 1 result, which has 5 + 6 + 2 = 13, so the reshape
  // returns 0.
  DerivedMesh *small = CDDM_new(3, 0, 0);
  EXPECT_EQ(QKE_multires_reshape_from_mesh(ob, small), 0);
  small->release(small);
  /* The result's own positions, moved up by 1, reshape the top level. */
  DerivedMesh *mr = QKE_multires_result_of_object(ob);
  ASSERT_NE(mr, nullptr);
  // The positions are copied because the result is released before the reshape, which evaluates
  // the object's multires anew.
  DerivedMesh *target = CDDM_copy(mr);
  mr->release(mr);
  MVert *mv = CDDM_vert_array(target);
  for (int i = 0; i < target->numVerts; i++) {
    mv[i].co[2] += 1.0f;
  }
  EXPECT_EQ(QKE_multires_reshape_from_mesh(ob, target), 1);
  target->release(target);
  mr = QKE_multires_result_of_object(ob);
  float co[3];
  mr->vertCo(mr, 0, co);
  // Vertex 0 began at z = 0 with zero displacements, so its new height equals the shift.
  EXPECT_NEAR(co[2], 1.0f, 1e-4f);
  mr->release(mr);
}

TEST_F(MultiresTest, DeletingToLevelZeroRemovesTheLayer)
{
  make_object();
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  // Levels above the viewed one are deleted: viewing 1 of 2 leaves one level, and the quad shrinks
  // from 36 to 4 * 4 = 16 displacements.
  mmd.lvl = 1;
  QKE_multires_delete_higher_levels(&mmd, ob, 1);
  EXPECT_EQ(mmd.totlvl, 1);
  EXPECT_EQ(disps()[0].totdisp, 16);
  // With level 0 viewed nothing is left to store, so the whole layer goes and not just the arrays.
  mmd.lvl = 0;
  QKE_multires_delete_higher_levels(&mmd, ob, 1);
  EXPECT_EQ(mmd.totlvl, 0);
  EXPECT_EQ(disps(), nullptr);
}

TEST_F(MultiresTest, OlderWholeFaceGridsBecomeCornerGrids)
{
  make_object();
  CustomData_add_layer_of_type(&me->fdata, CDMDisps, CD_DEFAULT, nullptr, me->totface);
  /* A whole-face grid of side 3 (old level 2) with a constant normal offset. */
  MDisps *md = &disps()[0];
  // Only the quad gets old data: one 3 x 3 grid over the whole face. The values are the same at
  // every point, so resampling cannot change their size and any difference comes from turning them
  // into the corners' directions.
  md->totdisp = 9;
  md->disps = (float *)MEM_alloc_block_zeroed(sizeof(float) * 27, "old disps");
  for (int i = 0; i < 9; i++) {
    md->disps[i * 3 + 2] = 0.5f;
    md->disps[i * 3 + 0] = 1.0f;
  }
  QKE_multires_legacy_convert_mesh(me);
  // The old side of 3 becomes four corner grids of side 2, hence 16 entries. md is used again
  // after the call, so the conversion has to replace the face's array while the layer stays where
  // it is.
  EXPECT_EQ(md->totdisp, 4 * 4);
  for (int S = 0; S < 4; S++) {
    // A corner grid has 4 entries of 3 floats, so corner S begins at float S * 12.
    const float *d = &md->disps[S * 4 * 3];
    EXPECT_FLOAT_EQ(d[2], 0.5f);
  }
  /* Corner 1 keeps the first component, corner 3 negates it. */
  EXPECT_FLOAT_EQ(md->disps[1 * 4 * 3 + 0], 1.0f);
  EXPECT_FLOAT_EQ(md->disps[3 * 4 * 3 + 0], -1.0f);
}

/* Short of memory, adding a level, removing the higher ones and writing sculpted grids back keep
 * the levels and the displacements as they were, and say so on standard error and in the
 * modifier's error text. In a child whose address space is limited, with the heap's free blocks
 * taken: the arrays of a grid of quads are larger than the blocks left. */
TEST_F(MultiresTest, ShortOfMemoryLevelsAndDisplacementsAreKept)
{
  make_grid_object(100);
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  QKE_multires_subdivide(&mmd, ob, 0, 0);
  ASSERT_EQ(mmd.totlvl, 2);
  for (int i = 0; i < me->totface; i++) {
    for (int j = 0; j < 3 * disps()[i].totdisp; j++) {
      // The values vary from 0 to 0.06 between neighbours, so a shifted, resampled or zeroed array
      // would differ from the snapshot.
      disps()[i].disps[j] = float((i + j) % 7) * 0.01f;
    }
  }
  qv_test::run_with_limited_address_space("multires", [this](const std::string &) {
    // Shared by the prepare and run steps of a case. run releases the result, and the loop below
    // releases cddm.
    DerivedMesh *cddm = nullptr, *result = nullptr;
    struct Case {
      const char *name;
      std::function<void()> prepare, run;
    };
    const Case cases[] = {
        {"adding a level", [] {}, [&] { QKE_multires_subdivide(&mmd, ob, 0, 0); }},
        {"removing the higher levels", [&] { mmd.lvl = 1; },
         [&] { QKE_multires_delete_higher_levels(&mmd, ob, 1); }},
        {"writing sculpted grids back",
         [&] {
           // Viewing level 1 while level 2 is stored makes the write-back need extra grids to
           // carry the edit up. That work happens inside the release, which is why the release is
           // the step run short of memory.
           mmd.lvl = 1;
           cddm = CDDM_from_mesh(me, ob);
           result = QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0);
           CCGDerivedMesh *ccgdm = (CCGDerivedMesh *)result;
           ((DMGridPoint *)CCG_get_face_grid_data(ccgdm->ss, ccgdm->faceMap[0].face, 0, 1, 1))
               ->co[2] += 0.5f;
           ccgdm->multires.modified = 1;
         },
         [&] { result->release(result); }},
        {"subdividing for the modifier's result",
         [&] {
           mmd.lvl = 2;
           cddm = CDDM_from_mesh(me, ob);
         },
         [&] {
           result = QKE_multires_make_result(&mmd, 0, cddm, ob, 0, 0);
           // When subdividing fails, the input mesh is returned. It must not be released here,
           // since the loop does so after the run.
           if (result != cddm) {
             fprintf(stderr, "a subdivided result was made\n");
             result->release(result);
           }
         }},
    };
    int failures = 0;
    for (const Case &c : cases) {
      // The displacements and the block count are both taken before prepare, so the meshes it
      // makes must be gone again by the time of the check.
      const std::vector<float> before = all_displacements();
      const size_t blocks = MEM_blocks_in_use();
      c.prepare();
      const auto run = qv_test::run_with_heap_taken(64 * 1024, c.run);
      if (!run) {
        return failures + 1;
      }
      const std::string &told = run->said;
      if (cddm) {
        cddm->release(cddm);
        // Cleared so that a later case without a mesh of its own does not release this one again.
        cddm = nullptr;
      }
      /* The modifier's panel shows its error text. */
      const std::string error = mmd.modifier.error ? mmd.modifier.error : "";
      // The text is copied first and then its block is freed. Left in place, it would count as a
      // leaked block below and could pass for the next case's error.
      if (mmd.modifier.error) {
        MEM_free_block(mmd.modifier.error);
        mmd.modifier.error = nullptr;
      }
      // Two cases lower the viewed level, so it is put back for the next one. The total is not
      // reset, because its staying at 2 is part of the check.
      mmd.lvl = 2;
      // A case passes only if the level, the displacements and the block count are unchanged and
      // both messages appear. rfind with position 0 can match only at the start, so the modifier's
      // text has to begin with these words, while the line on standard error may stand among
      // others.
      if (mmd.totlvl != 2 || all_displacements() != before || MEM_blocks_in_use() != blocks ||
          told.find("multires: object \"Multires\": out of memory for ") == std::string::npos ||
          error.rfind("Out of memory for ", 0) != 0)
      {
        fprintf(stderr,
                "%s: levels %d, displacements %s, %zu blocks more, modifier error \"%s\", "
                "told:\n%s\n",
                c.name, mmd.totlvl, all_displacements() == before ? "kept" : "changed",
                MEM_blocks_in_use() - blocks, error.c_str(), told.c_str());
        failures++;
      }
    }
    return failures;
  });
}

/* The first level of a mesh without displacements, short of memory for their layer: the level is
 * refused and said so, on standard error and in the modifier's error text. In a child whose
 * address space is limited, with room for small records but not for the layer's array. */
TEST_F(MultiresTest, ShortOfMemoryTheFirstLevelIsRefusedAndSaidSo)
{
  // With 10000 faces the layer's array needs one record per face in a single block, far more than
  // the small records made along the way.
  make_grid_object(100);
  qv_test::run_with_limited_address_space("multires_first", [this](const std::string &) {
    const auto run =
        qv_test::run_with_small_room_kept(1, [&] { QKE_multires_subdivide(&mmd, ob, 0, 0); });
    if (!run) {
      return 1;
    }
    const std::string &told = run->said;
    const std::string error = mmd.modifier.error ? mmd.modifier.error : "";
    // Neither half of the step may remain: a raised level without a layer, or a layer without a
    // raised level, would leave the mesh and the modifier disagreeing.
    if (mmd.totlvl != 0 || disps() ||
        told.find("multires: object \"Multires\": out of memory for adding a level") ==
            std::string::npos ||
        error.rfind("Out of memory for adding a level", 0) != 0)
    {
      fprintf(stderr, "levels %d, displacements %s, modifier error \"%s\", told:\n%s\n",
              mmd.totlvl, disps() ? "added" : "none", error.c_str(), told.c_str());
      return 1;
    }
    return 0;
  });
}
