/* A document holding one modifier of every type on a cube: written, read and evaluated, it gives
 * the mesh the stack gave before writing. */
#include "mod_fixture.h"

#include "QKE_modifier_stack.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "MEM_guardedalloc.h"
#include "mesh_types.h"
#include "physics_types.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{

// Each test builds objects in the global main database, writes them to a file in its own folder
// and reads that file into a separate database. Evaluation results are kept as plain numbers, so
// they can be compared after the meshes are gone.
class ModifierRoundTrip : public ModifierTest
{
protected:
  ReportList reports_ = {};
  std::filesystem::path dir_;

  void SetUp() override
  {
    ModifierTest::SetUp();
    QKE_geometry_init();
    // The data-block types have to be registered before a test creates, writes or reads any block.
    QVO_register_datablock_types();
    QKE_report_list_init(&reports_, RPT_STORE);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("qmodifiers_roundtrip_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override
  {
    QKE_report_list_clear(&reports_);
    QVO_settings_folder_set(nullptr);
    std::filesystem::remove_all(dir_);
    ModifierTest::TearDown();
  }

  static Object *object_named(Main *m, const char *name)
  {
    for (Object *ob = static_cast<Object *>(m->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      // The first two characters of an ID name are its type code, so the comparison starts after
      // them: "OBCube" matches "Cube". Null is returned when no object has the name.
      if (std::string(ob->id.name + 2) == name) {
        return ob;
      }
    }
    return nullptr;
  }

  /* The final mesh of ob's stack as numbers. */
  struct Result {
    std::vector<float> cos;
    std::vector<int> edges, faces;
  };

  // Runs the modifier stack and copies the final mesh out through its own accessors, so it does
  // not depend on how that mesh stores its elements. The mesh is released before returning.
  static Result evaluate(Object *ob)
  {
    DerivedMesh *final_dm = nullptr;
    QKE_mesh_modifiers_evaluate(nullptr, ob, nullptr, nullptr, &final_dm, 0, 1, 0,
                                CD_MASK_BAREMESH, -1, 0);
    Result r;
    // A fatal ASSERT needs a function that returns void, so a missing mesh is recorded here and an
    // empty result returned.
    EXPECT_NE(final_dm, nullptr);
    if (!final_dm) {
      return r;
    }
    for (int i = 0; i < final_dm->vertCount(final_dm); i++) {
      MVert mv;
      final_dm->copyVert(final_dm, i, &mv);
      r.cos.insert(r.cos.end(), mv.co, mv.co + 3);
    }
    for (int i = 0; i < final_dm->edgeCount(final_dm); i++) {
      MEdge me;
      final_dm->copyEdge(final_dm, i, &me);
      r.edges.insert(r.edges.end(), {me.v1, me.v2});
    }
    for (int i = 0; i < final_dm->faceCount(final_dm); i++) {
      MFace mf;
      final_dm->copyFace(final_dm, i, &mf);
      // Each face adds four numbers, also a triangle, whose last one is 0. Size checks on this
      // vector have to allow for that factor.
      r.faces.insert(r.faces.end(), {mf.v1, mf.v2, mf.v3, mf.v4});
    }
    final_dm->release(final_dm);
    return r;
  }
};

TEST_F(ModifierRoundTrip, EveryTypeWrittenReadAndEvaluated)
{
  Mesh *me = QKE_mesh_create("CubeMesh");
  DerivedMesh *cube = make_cube();
  DM_write_to_mesh(cube, me);
  release(cube);
  Object *ob = QKE_object_create_bare(OB_MESH, "Cube");
  ASSERT_TRUE(me && ob);
  ob->data = me;
  QVI_m4_identity(ob->obmat);
  // Modifiers are pushed in type order, so a modifier's place in the stack equals its type number.
  // The check after reading relies on this.
  for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
    ModifierData *md = QKE_modifier_create(type);
    ASSERT_NE(md, nullptr) << type;
    QVI_list_push_back(&ob->modifiers, md);
    // The modifier is already in the list when its name is made unique. With one modifier per type
    // the default names stay as they are, which is what the name check after reading expects.
    QKE_modifier_make_name_unique(&ob->modifiers, md);
  }
  /* Small numbers keep the result small: the sweep and the copies still show. */
  reinterpret_cast<ScrewModifierData *>(QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SCREW))
      ->steps = 3;

  // Evaluated before writing, so the comparison also notices if the file loses a setting that
  // shapes the mesh.
  const Result before = evaluate(ob);
  /* The generators did their work: far more than the cube's 6 faces. */
  ASSERT_GT(before.faces.size(), size_t(4 * 6 * 8));

  const std::string path = (dir_ / "modifiers.quorv").string();
  ASSERT_EQ(QVO_write_file(QKE_globals.main, path.c_str(), 0, &reports_), 1);
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), &reports_);
  ASSERT_NE(qfd, nullptr);
  // The lookup goes through the database that was read, not the global one, where the original
  // "Cube" still exists.
  Object *back = object_named(qfd->main, "Cube");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(QVI_list_count(&back->modifiers), NUM_MODIFIER_TYPES);
  int type = 0;
  for (ModifierData *md = static_cast<ModifierData *>(back->modifiers.first); md;
       md = md->next, type++) {
    EXPECT_EQ(md->type, type) << md->name;
    EXPECT_STREQ(md->name, QKE_modifier_typeinfo_get(type)->name);
  }

  const Result after = evaluate(back);
  // Exact float equality is intended: the same settings on the same mesh have to repeat the same
  // arithmetic, so no tolerance is given.
  EXPECT_EQ(after.cos, before.cos);
  EXPECT_EQ(after.edges, before.edges);
  EXPECT_EQ(after.faces, before.faces);
  // The object read from the file belongs to this data, so it is freed only after the last use of
  // that object.
  QVO_free_document_data(qfd);
}

TEST_F(ModifierRoundTrip, OwnedRecordsOfReadModifiersAreReleased)
{
  /* The leak check of the test run fails when a read record is not freed with its object. */
  Object *ob = QKE_object_create_bare(OB_MESH, "Owner");
  ASSERT_NE(ob, nullptr);
  // Appends a modifier of the given type and returns it, so the caller can attach owned records
  // before the file is written.
  auto add = [ob](int type) {
    ModifierData *md = QKE_modifier_create(type);
    QVI_list_push_back(&ob->modifiers, md);
    QKE_modifier_make_name_unique(&ob->modifiers, md);
    return md;
  };
  HookModifierData *hook = reinterpret_cast<HookModifierData *>(add(MODIFIER_TYPE_HOOK));
  // The count has to match the length of the array allocated next, because an array's length is
  // not stored with its pointer.
  hook->totindex = 3;
  hook->indexar = static_cast<int *>(MEM_alloc_block_zeroed(3 * sizeof(int), "hook indexar"));
  MeshDeformModifierData *mdef =
      reinterpret_cast<MeshDeformModifierData *>(add(MODIFIER_TYPE_MESHDEFORM));
  mdef->totvert = 2;
  // Offsets need one entry more than there are vertices, the last marking the end: 2 vertices take
  // 3 entries.
  mdef->bindoffsets = static_cast<int *>(MEM_alloc_block_zeroed(3 * sizeof(int), "offsets"));
  /* New cloth and fluid modifiers own their settings (and cloth its cache) from the start. */
  ClothModifierData *cloth = reinterpret_cast<ClothModifierData *>(add(MODIFIER_TYPE_CLOTH));
  ASSERT_NE(cloth->sim_parms, nullptr);
  ASSERT_NE(cloth->coll_parms, nullptr);
  FluidsimModifierData *fluid =
      reinterpret_cast<FluidsimModifierData *>(add(MODIFIER_TYPE_FLUIDSIM));
  ASSERT_NE(fluid->fss, nullptr);
  SmokeModifierData *smoke = reinterpret_cast<SmokeModifierData *>(add(MODIFIER_TYPE_SMOKE));
  // The type and the record are set together: a flow modifier keeps its settings in flow.
  smoke->type = MOD_SMOKE_TYPE_FLOW;
  smoke->flow = static_cast<SmokeFlowSettings *>(
      MEM_alloc_block_zeroed(sizeof(SmokeFlowSettings), "SmokeFlowSettings"));

  const std::string path = (dir_ / "owned.quorv").string();
  ASSERT_EQ(QVO_write_file(QKE_globals.main, path.c_str(), 0, &reports_), 1);
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), &reports_);
  ASSERT_NE(qfd, nullptr);
  Object *back = object_named(qfd->main, "Owner");
  ASSERT_NE(back, nullptr);
  std::vector<int> types;
  for (ModifierData *md = static_cast<ModifierData *>(back->modifiers.first); md; md = md->next) {
    types.push_back(md->type);
  }
  // The object has no mesh and is never evaluated; the stack is only compared by type and order.
  // Hook being first is what makes the cast of the list head below valid.
  EXPECT_EQ(types, (std::vector<int>{MODIFIER_TYPE_HOOK, MODIFIER_TYPE_MESHDEFORM,
                                     MODIFIER_TYPE_CLOTH, MODIFIER_TYPE_FLUIDSIM,
                                     MODIFIER_TYPE_SMOKE}));
  // A non-null array shows that the owned data came back with the modifier, so freeing the
  // document has something to release.
  EXPECT_NE(reinterpret_cast<HookModifierData *>(back->modifiers.first)->indexar, nullptr);
  QVO_free_document_data(qfd);
}

} // namespace
