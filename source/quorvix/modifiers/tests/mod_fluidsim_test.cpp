/* "Fluidsim": its settings, and the baked surfaces and velocities read from gzip files the
 * test writes. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "MOD_fluidsim.h"
#include "QKE_depsgraph.h"
#include "QVI_listbase.h"
#include "mod_intern.h"
#include "physics_types.h"
#include "scene_types.h"

#include <zlib.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

/* A little-endian word stream written as one gzip file. */
struct Words {
  // Integers and floats share this list as raw 32-bit patterns, one entry per file word, so a test
  // can damage a finished stream by popping or replacing an entry.
  std::vector<uint32_t> words;
  Words &i(int32_t v)
  {
    words.push_back(uint32_t(v));
    return *this;
  }
  Words &f(float v)
  {
    uint32_t u;
    // Copies the bit pattern; a numeric cast would turn 0.5f into 0.
    memcpy(&u, &v, 4);
    words.push_back(u);
    return *this;
  }
  // Opening with "wb" truncates, so writing to a path again replaces the earlier file. The
  // assertion on failure leaves this function only, not the calling test.
  void write(const std::string &path) const
  {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr) << path;
    for (uint32_t w : words) {
      // Splitting by shifts fixes the byte order whatever the host's is: 0x01020304 is stored as
      // 04 03 02 01.
      const unsigned char b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
      gzwrite(gz, b, 4);
    }
    gzclose(gz);
  }
};

/* A surface of verts vertices at (k, 0, 0), normals (0, 0, 1) and the given faces. */
Words surface(int verts, const std::vector<std::array<int, 3>> &faces)
{
  // The layout is vertex count, positions, normal count, normals, face count, then three indices
  // per face. One triangle on three vertices takes 1 + 9 + 1 + 9 + 1 + 3 = 24 words. Indices are
  // not checked, so tests can pass bad ones.
  Words w;
  w.i(verts);
  for (int k = 0; k < verts; k++) {
    w.f(float(k)).f(0.0f).f(0.0f);
  }
  w.i(verts);
  for (int k = 0; k < verts; k++) {
    w.f(0.0f).f(0.0f).f(1.0f);
  }
  w.i(int(faces.size()));
  for (const auto &face : faces) {
    w.i(face[0]).i(face[1]).i(face[2]);
  }
  return w;
}

// Each test gets a domain modifier whose surface path points to a temporary folder. Tests write
// numbered files there, set the scene's frame and apply the modifier to the cube; the vertex count
// of the result tells which file was loaded, or that none was.
class FluidsimModifier : public ModifierTest
{
protected:
  std::filesystem::path dir_;
  Scene scene_ = {};
  FluidsimModifierData *fmd_ = nullptr;
  DerivedMesh *cube_ = nullptr;

  void SetUp() override
  {
    ModifierTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("qmodifiers_fluidsim_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    fmd_ = create<FluidsimModifierData>(MODIFIER_TYPE_FLUIDSIM);
    ASSERT_NE(fmd_->fss, nullptr);
    fmd_->fss->type = MOD_FLUIDSIM_TYPE_DOMAIN;
    // The path is a plain prefix to which the file name is appended, so the trailing slash is
    // needed to land inside the folder.
    snprintf(fmd_->fss->surfdataPath, sizeof(fmd_->fss->surfdataPath), "%s/", dir_.c_str());
    // apply() receives no scene, so the modifier finds the current frame through this pointer.
    fmd_->modifier.scene = &scene_;
    scene_.r.cfra = 1;
    cube_ = make_cube();
  }

  void TearDown() override
  {
    release(cube_);
    QKE_modifier_destroy(&fmd_->modifier);
    std::filesystem::remove_all(dir_);
    // This global outlives the fixture; left at 1, it would make later tests in the same process
    // run as background renders.
    QKE_globals.background = 0;
    ModifierTest::TearDown();
  }

  // The number is the frame minus one, padded to four digits: ("preview", 0) gives
  // fluidsurface_preview_0000.bobj.gz for frame 1.
  std::string file(const char *kind, int number, const char *ext = ".bobj.gz") const
  {
    char name[64];
    snprintf(name, sizeof(name), "fluidsurface_%s_%04d%s", kind, number, ext);
    return (dir_ / name).string();
  }

  /* Evaluates at frame; the vertex count of the result (-1 for the input itself). */
  int vertices_at(int frame, int render = 0)
  {
    scene_.r.cfra = frame;
    DerivedMesh *result = apply(&fmd_->modifier, cube_, render);
    // Here the result is the fixture's own cube, which TearDown releases; releasing it here as
    // well would be one release too many. A copy of the cube gives 8 instead, so the two outcomes
    // stay distinct.
    if (result == cube_) {
      return -1;
    }
    // Read before the release, after which the result must not be touched.
    const int count = result->vertCount(result);
    release(result);
    return count;
  }
};

TEST_F(FluidsimModifier, SettingsDefaultsAndCopy)
{
  const FluidsimSettings *fss = fmd_->fss;
  EXPECT_EQ(fss->fmd, fmd_);
  EXPECT_EQ(fss->resolutionxyz, 65);
  EXPECT_EQ(fss->previewresxyz, 45);
  EXPECT_EQ(fss->guiDisplayMode, 2);
  EXPECT_EQ(fss->renderDisplayMode, 3);
  EXPECT_FLOAT_EQ(fss->gravz, -9.81f);
  EXPECT_EQ(fss->maxRefine, -1);
  EXPECT_EQ(fss->typeFlags, 1024);
  EXPECT_EQ(fss->flag, 0x2);
  EXPECT_FLOAT_EQ(fss->cpsTimeEnd, 4.0f);
  EXPECT_EQ(fss->lastgoodframe, -1);
  FluidsimModifierData *fresh = create<FluidsimModifierData>(MODIFIER_TYPE_FLUIDSIM);
  EXPECT_EQ(fresh->fss->type, 1);
  EXPECT_NE(fresh->fss->surfdataPath[0], '\0') << "the temporary folder";

  // Gives the source a velocity block, so that the null expected in the copy proves the block is
  // neither shared nor duplicated.
  fmd_->fss->meshSurfNormals = static_cast<float *>(MEM_alloc_block(12, "velocities"));
  fmd_->fss->resolutionxyz = 99;
  QKE_modifier_copy_settings(&fmd_->modifier, &fresh->modifier);
  ASSERT_NE(fresh->fss, fmd_->fss);
  // The settings point back to their modifier; after a copy that must be the new owner, not the
  // source.
  EXPECT_EQ(fresh->fss->fmd, fresh);
  EXPECT_EQ(fresh->fss->resolutionxyz, 99);
  EXPECT_EQ(fresh->fss->type, MOD_FLUIDSIM_TYPE_DOMAIN);
  EXPECT_EQ(fresh->fss->meshSurfNormals, nullptr);
  QKE_modifier_destroy(&fresh->modifier);
}

TEST_F(FluidsimModifier, OnlyADomainShowingBakedSurfacesLoadsThem)
{
  // The two files differ in vertex count, 3 against 4, so the count alone shows which kind was
  // read.
  surface(3, {{0, 1, 2}}).write(file("preview", 0));
  surface(4, {{0, 1, 2}, {0, 2, 3}}).write(file("final", 0));
  /* The viewport shows the preview, rendering the final surface. */
  EXPECT_EQ(vertices_at(1), 3);
  EXPECT_EQ(vertices_at(1, 1), 4);

  fmd_->fss->guiDisplayMode = 1;
  EXPECT_EQ(vertices_at(1), 8) << "display mode 1: a copy of its own mesh";
  fmd_->fss->type = 4;
  EXPECT_EQ(vertices_at(1, 1), -1) << "a fluid object keeps its mesh";
}

TEST_F(FluidsimModifier, FinalRenderReadsFrameMinusOneWithVelocities)
{
  surface(3, {{0, 1, 2}}).write(file("final", 0));
  // A decoy with four vertices: reading number 1 for frame 1, instead of number 0, would show up
  // in the counts below.
  surface(4, {{0, 1, 2}}).write(file("final", 1));
  Words velocities;
  // A velocity file is a vertex count followed by three floats per vertex. The nine values run
  // from 0 to 4 in steps of 0.5, so the last, index 8, is 4.
  velocities.i(3);
  for (int k = 0; k < 9; k++) {
    velocities.f(float(k) * 0.5f);
  }
  velocities.write(file("final", 0, ".bvel.gz"));
  scene_.r.cfra = 1;
  DerivedMesh *result = apply(&fmd_->modifier, cube_, 1);
  ASSERT_NE(result, cube_);
  // The file stores no edges; the three come from the sides of its single triangle.
  EXPECT_EQ(counts(result), (Counts{3, 3, 1}));
  ASSERT_NE(fmd_->fss->meshSurfNormals, nullptr);
  // This pointer field carries the number of velocity vertices instead of an address, so it is
  // compared as an integer and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<intptr_t>(fmd_->fss->meshSurface), 3);
  EXPECT_FLOAT_EQ(fmd_->fss->meshSurfNormals[8], 4.0f);
  release(result);

  /* A preview load drops the velocities. */
  surface(3, {{0, 1, 2}}).write(file("preview", 0));
  result = apply(&fmd_->modifier, cube_, 0);
  EXPECT_EQ(result->vertCount(result), 3);
  EXPECT_EQ(fmd_->fss->meshSurfNormals, nullptr);
  release(result);
}

TEST_F(FluidsimModifier, FacesRotateAStoredLastZeroAndNormalsScale)
{
  Words w;
  w.i(8);
  for (int k = 0; k < 8; k++) {
    w.f(float(k)).f(1.0f).f(2.0f);
  }
  w.i(8);
  for (int k = 0; k < 8; k++) {
    // Alternating signs cover both ends of the short range: 1 becomes 32767 and -1 becomes -32767,
    // while 0.5 gives 16383.5, cut to 16383.
    const float sign = k % 2 ? -1.0f : 1.0f;
    w.f(sign).f(0.0f).f(0.5f);
  }
  // Two faces, (5, 7, 0) and (1, 2, 3). The first ends in vertex 0 and is read back as (7, 0, 5),
  // which keeps the winding; the second has no zero and stays as stored.
  w.i(2).i(5).i(7).i(0).i(1).i(2).i(3);
  w.write(file("final", 0));
  DerivedMesh *dm = QKE_fluidsim_read_bobj(file("final", 0).c_str());
  ASSERT_NE(dm, nullptr);
  MFace mf;
  dm->copyFace(dm, 0, &mf);
  EXPECT_EQ(std::make_tuple(mf.v1, mf.v2, mf.v3, mf.v4), std::make_tuple(7, 0, 5, 0));
  dm->copyFace(dm, 1, &mf);
  EXPECT_EQ(std::make_tuple(mf.v1, mf.v2, mf.v3), std::make_tuple(1, 2, 3));
  MVert mv;
  dm->copyVert(dm, 0, &mv);
  EXPECT_EQ(mv.no[0], 32767);
  EXPECT_EQ(mv.no[2], 16383);
  dm->copyVert(dm, 1, &mv);
  EXPECT_EQ(mv.no[0], -32767);
  EXPECT_FLOAT_EQ(mv.co[0], 1.0f);
  // The two triangles share no vertex, so each adds three edges of its own.
  EXPECT_EQ(dm->edgeCount(dm), 6);
  dm->release(dm);
}

TEST_F(FluidsimModifier, ReverseFramesPlayTheBakeBackwards)
{
  fmd_->fss->flag |= MOD_FLUIDSIM_REVERSE;
  // In reverse the file number is this value minus the frame: frame 1 reads 99, frame 51 reads 49
  // and frame 100 reads 0. Frame 150 would give -50 and is held at 0.
  fmd_->fss->lastgoodframe = 100;
  /* File numbers are frame - 1; the vertex count tells which file loaded. */
  surface(3, {{0, 1, 2}}).write(file("preview", 99));
  surface(4, {{0, 1, 2}}).write(file("preview", 0));
  surface(5, {{0, 1, 2}}).write(file("preview", 49));
  EXPECT_EQ(vertices_at(1), 3);
  EXPECT_EQ(vertices_at(100), 4);
  EXPECT_EQ(vertices_at(51), 5);
  EXPECT_EQ(vertices_at(150), 4) << "beyond the bake: the first frame";
  // The reversed numbers are counted from this value, so playback must leave it alone; a change
  // would shift every later frame.
  EXPECT_EQ(fmd_->fss->lastgoodframe, 100);
}

TEST_F(FluidsimModifier, MissingAndFaultyFramesFallBackToOlderOnes)
{
  fmd_->fss->lastgoodframe = 5;
  surface(3, {{0, 1, 2}}).write(file("preview", 3));
  /* Frame 5 (file 4) has a face on a vertex it does not have. */
  surface(3, {{0, 1, 3}}).write(file("preview", 4));
  // Frame 5 maps to file 4, whose index 3 is outside the valid 0 to 2, so the load steps back to
  // file 3.
  EXPECT_EQ(vertices_at(5), 3) << "frame 4's surface";
  // Both files hold three vertices, so the count cannot tell them apart; the drop from 5 to 4
  // shows that file 3 was the one used.
  EXPECT_EQ(fmd_->fss->lastgoodframe, 4);
  EXPECT_EQ(vertices_at(9), 3);
  std::filesystem::remove(file("preview", 3));
  EXPECT_EQ(vertices_at(9), 8) << "nothing loads: a copy of the mesh";
}

TEST_F(FluidsimModifier, FaultySurfaceFilesAreRefused)
{
  struct Case {
    const char *name;
    Words words;
  };
  Words wrong_normals;
  // Three complete positions followed by a normal count of 2, so the mismatch is met before any
  // normal is read.
  wrong_normals.i(3).f(0).f(0).f(0).f(1).f(0).f(0).f(0).f(1).f(0).i(2);
  Words truncated = surface(3, {{0, 1, 2}});
  // Removes the third index of the only face; everything before it stays valid.
  truncated.words.pop_back();
  Words negative;
  negative.i(-3);
  const Case cases[] = {
      {"normal count unlike the vertex count", wrong_normals},
      {"truncated faces", truncated},
      {"negative vertex count", negative},
      {"negative face index", surface(3, {{0, -1, 2}})},
      {"face index beyond the vertices", surface(3, {{0, 1, 3}})},
      {"no faces", surface(3, {})},
  };
  // The cases reuse one path, each write replacing the file of the case before.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.words.write(file("final", 0));
    EXPECT_EQ(QKE_fluidsim_read_bobj(file("final", 0).c_str()), nullptr);
  }
  EXPECT_EQ(QKE_fluidsim_read_bobj(file("final", 7).c_str()), nullptr) << "missing";
}

TEST_F(FluidsimModifier, CountsTheFileDoesNotHoldAllocateNothing)
{
  /* Ten million faces claimed by a file of a few bytes would size a mesh of hundreds of
   * megabytes before its reading fails; ten million vertices are refused as early already. */
  Words faces_claimed = surface(3, {});
  // With no faces given, the last word is the face count itself, so this changes the claim without
  // adding any data.
  faces_claimed.words.back() = 10000000;
  Words verts_claimed;
  // Claims ten million vertices but supplies the position of just one.
  verts_claimed.i(10000000).f(0).f(0).f(0);
  for (const Words *words : {&faces_claimed, &verts_claimed}) {
    words->write(file("final", 0));
    const size_t before = MEM_bytes_in_use();
    // Reset after the file is written, so that the peak covers the read alone.
    MEM_reset_peak_bytes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(QKE_fluidsim_read_bobj(file("final", 0).c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(file("final", 0) +
                                                          ": not a fluid surface file"),
              std::string::npos);
    // Allows one mebibyte above the starting level, far below what either claimed count would
    // need.
    EXPECT_LT(MEM_peak_bytes(), before + (size_t(1) << 20));
  }
}

TEST_F(FluidsimModifier, FaceCountChangedBetweenPassesIsReported)
{
  surface(4, {{0, 1, 2}, {0, 2, 3}}).write(file("final", 0));
  testing::internal::CaptureStdout();
  // Passes the counts a first pass would have returned, 4 vertices and 1 face, while the file now
  // holds 2 faces. The mesh is still returned, sized by the passed count, and the mismatch is only
  // printed.
  DerivedMesh *dm = mod_fluidsim_read_bobj_counted(file("final", 0).c_str(), 4, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fluidsim: error in reading data from file.\n");
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->faceCount(dm), 1) << "the first pass's count";
  dm->release(dm);
}

TEST_F(FluidsimModifier, VelocityCountUnlikeTheSurfaceLeavesNone)
{
  surface(3, {{0, 1, 2}}).write(file("final", 0));
  Words velocities;
  // Four vertices with their twelve floats agree with each other; the conflict is with the three
  // vertices of the surface. The surface itself must still load.
  velocities.i(4);
  for (int k = 0; k < 12; k++) {
    velocities.f(1.0f);
  }
  velocities.write(file("final", 0, ".bvel.gz"));
  DerivedMesh *result = apply(&fmd_->modifier, cube_, 1);
  EXPECT_EQ(result->vertCount(result), 3);
  EXPECT_EQ(fmd_->fss->meshSurfNormals, nullptr);
  EXPECT_EQ(fmd_->fss->meshSurface, nullptr);
  release(result);

  /* No velocity generation: none read even from a matching file. */
  velocities.words[0] = 3;
  velocities.write(file("final", 0, ".bvel.gz"));
  fmd_->fss->domainNovecgen = 1;
  result = apply(&fmd_->modifier, cube_, 1);
  EXPECT_EQ(fmd_->fss->meshSurfNormals, nullptr);
  release(result);
}

TEST_F(FluidsimModifier, LongPathsAreCutAt160AndRefusedBeyond240)
{
  /* 200 characters of prefix: the name uses the first 160 of them. */
  const std::string folder = dir_.string() + "/";
  // Pads the folder to exactly 160 characters, the padding being the start of a file name, so no
  // further folder is needed. The subtraction is unsigned, so the folder may not be longer than
  // 160.
  std::string prefix = folder + std::string(160 - folder.size(), 'p');
  // If the 40 extra characters were used too, the name would differ from the file written below
  // and the cube's 8 vertices would come back.
  snprintf(fmd_->fss->surfdataPath, sizeof(fmd_->fss->surfdataPath), "%s%s", prefix.c_str(),
           std::string(40, 'q').c_str());
  surface(3, {{0, 1, 2}}).write(prefix + "fluidsurface_preview_0000.bobj.gz");
  EXPECT_EQ(vertices_at(1), 3);

  /* Relative to a document deep enough that the whole name passes 240 characters. */
  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "/%s/doc.quorv",
           std::string(200, 'd').c_str());
  // The leading // stands for the document's folder. That folder with its slashes has 202
  // characters, cache_ adds 6 and the file name 33, which makes 241, one over the limit.
  snprintf(fmd_->fss->surfdataPath, sizeof(fmd_->fss->surfdataPath), "//cache_");
  testing::internal::CaptureStderr();
  EXPECT_EQ(vertices_at(1), 8);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("longer than 240"), std::string::npos);
  // The document path is global, so it is cleared for the tests that follow.
  QKE_globals.document_path[0] = '\0';
}

TEST_F(FluidsimModifier, BackgroundRenderStopsOnAMissingSurfaceWhenAsked)
{
  // The statement runs in a child process, so the background flag and the variable it sets do not
  // reach this one. No surface file exists, so frame 3 finds nothing and the child must exit with
  // code 1.
  EXPECT_EXIT(
      {
        QKE_globals.background = 1;
        setenv("QUORVIX_LBXBOBJABORT", "1", 1);
        vertices_at(3, 1);
      },
      testing::ExitedWithCode(1), "");
  /* Zero, and values that are no whole number, do not abort; a bad value is said. */
  QKE_globals.background = 1;
  for (const char *value : {"0", "abc", "1x", " "}) {
    SCOPED_TRACE(value);
    setenv("QUORVIX_LBXBOBJABORT", value, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vertices_at(3, 1), 8);
    const std::string said = testing::internal::GetCapturedStderr();
    if (std::string(value) != "0") {
      EXPECT_NE(said.find("not a whole number"), std::string::npos) << said;
    }
  }
  // The environment belongs to the whole process and TearDown does not restore it.
  unsetenv("QUORVIX_LBXBOBJABORT");
}

TEST_F(FluidsimModifier, DomainFollowsTheFluidObjectsOfItsScene)
{
  Object fluid = {}, obstacle_without_settings = {}, other_domain = {};
  FluidsimModifierData *fluid_md = create<FluidsimModifierData>(MODIFIER_TYPE_FLUIDSIM);
  fluid_md->fss->type = 4;
  QVI_list_push_back(&fluid.modifiers, fluid_md);
  FluidsimModifierData *bare = create<FluidsimModifierData>(MODIFIER_TYPE_FLUIDSIM);
  // Leaves a fluid modifier without settings, which the walk over the scene must pass over without
  // reading them.
  QKE_fluidsim_settings_free(bare);
  QVI_list_push_back(&obstacle_without_settings.modifiers, bare);
  FluidsimModifierData *domain_md = create<FluidsimModifierData>(MODIFIER_TYPE_FLUIDSIM);
  domain_md->fss->type = MOD_FLUIDSIM_TYPE_DOMAIN;
  QVI_list_push_back(&other_domain.modifiers, domain_md);
  Base bases[4] = {};
  // The domain itself is in the scene as well, next to one object that must be linked and two that
  // must be skipped.
  Object *objects[4] = {&ob_, &fluid, &obstacle_without_settings, &other_domain};
  for (int i = 0; i < 4; i++) {
    bases[i].object = objects[i];
    QVI_list_push_back(&scene_.base, &bases[i]);
  }
  DagForest forest = {};
  DagNode *ob_node = dag_add_node(&forest, &ob_);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_FLUIDSIM);
  mti->addDependencies(&fmd_->modifier, &forest, &scene_, &ob_, ob_node);
  DagNode *fluid_node = dag_find_node(&forest, &fluid);
  ASSERT_NE(fluid_node, nullptr);
  ASSERT_NE(fluid_node->child, nullptr);
  // The link runs from the fluid to the domain, so the fluid is the parent that has to be
  // evaluated first.
  EXPECT_EQ(fluid_node->child->node, ob_node);
  EXPECT_EQ(fluid_node->child->type, 0x28);
  EXPECT_EQ(std::string(fluid_node->child->name), "Fluidsim Object");
  EXPECT_EQ(dag_find_node(&forest, &obstacle_without_settings), nullptr);
  EXPECT_EQ(dag_find_node(&forest, &other_domain), nullptr);
  dag_forest_free(&forest);
  // The objects live on the stack, so their modifiers are destroyed by hand. Each list holds
  // exactly one, hence the first is enough.
  for (Object *ob : {&fluid, &obstacle_without_settings, &other_domain}) {
    QKE_modifier_destroy(static_cast<ModifierData *>(ob->modifiers.first));
  }
}

TEST_F(FluidsimModifier, WorldBoundsOfTransformedVertices)
{
  MVert verts[2] = {};
  verts[0].co[0] = -1.0f;
  verts[1].co[0] = 2.0f;
  verts[1].co[2] = 1.0f;
  float mat[4][4];
  QVI_m4_identity(mat);
  // Doubles x, and the entry below moves y by 5. The vertices (-1, 0, 0) and (2, 0, 1) become (-2,
  // 5, 0) and (4, 5, 1), giving the corner (-2, 5, 0) and the size (6, 0, 1).
  mat[0][0] = 2.0f;
  mat[3][1] = 5.0f;
  float start[3], size[3];
  QKE_fluidsim_world_bounds(verts, 2, mat, start, size);
  EXPECT_EQ(std::vector<float>(start, start + 3), (std::vector<float>{-2.0f, 5.0f, 0.0f}));
  EXPECT_EQ(std::vector<float>(size, size + 3), (std::vector<float>{6.0f, 0.0f, 1.0f}));
  // Without vertices the corner is zero, not the matrix's translation, and the size may be null
  // when it is not wanted.
  QKE_fluidsim_world_bounds(verts, 0, mat, start, nullptr);
  EXPECT_EQ(std::vector<float>(start, start + 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

} // namespace
