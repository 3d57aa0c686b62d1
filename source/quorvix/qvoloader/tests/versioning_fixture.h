/* Helpers for version-patching tests: documents of an old version made from a main built by
 * hand (written as an undo step, then the header's version digits and the "GLOB" sub-version
 * replaced), and patching of a main in memory the way the reader core calls it, with every
 * data block entered into a library map under its own address (so stored pointers between
 * blocks resolve, and pointers to blocks outside the main do not). */
#pragma once

#include "datablock_fixture.h"

#include "versioning.h"

#include "QKE_id.h"
#include "QKE_geometry.h"
#include "QKE_kernel.h"
#include "QKE_modifier.h"

#include "constraint_types.h"
#include "modifier_types.h"
#include "node_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include "fileglobal_types.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace qvo_vtest
{

using namespace qvo_dbtest;

/* bytes with the header's three version digits set to version and the "GLOB" record's
 * sub-version to subversion. */
inline Bytes with_version(const Bytes &bytes, int version, int subversion)
{
  Document doc = parse_document(bytes);
  EXPECT_FALSE(doc.truncated);
  char digits[8];
  std::snprintf(digits, sizeof(digits), "%03d", version);
  doc.header.replace(9, 3, digits, 3);
  bool found = false;
  for (Block &block : doc.blocks) {
    if (block.code == "GLOB" && block.data.size() >= sizeof(FileGlobal)) {
      FileGlobal fg;
      std::memcpy(&fg, block.data.data(), sizeof(fg));
      fg.subversion = short(subversion);
      std::memcpy(block.data.data(), &fg, sizeof(fg));
      found = true;
    }
  }
  EXPECT_TRUE(found) << "no GLOB block";
  return serialize(doc);
}

/* Patches m as a read of version.subversion would: its numbers set, then qvo_do_versions with a
 * reader state whose library map holds every block of m. lib is passed on. With link, every
 * block then goes through library linking as a read's blocks do. */
inline void patch_in_memory(Main *m, int version, int subversion, Library *lib = nullptr,
                            bool link = false)
{
  m->versionfile = short(version);
  m->subversionfile = short(subversion);
  FileData *fd = qvo_filedata_new();
  ASSERT_NE(fd, nullptr);
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  const int count = QKE_main_list_array(m, lists);
  for (int a = 0; a < count; a++) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
      qvo_map_insert(fd->libmap, id, id, QKE_id_code(id));
      if (link) {
        id->flag |= QVO_ID_FLAG_NEED_LINK;
      }
    }
  }
  qvo_do_versions(lib, m, fd);
  if (link) {
    qvo_resolve_all(fd, m);
  }
  qvo_filedata_free(fd);
}

/* The names of the steps whose tests hold for version.subversion, in sequence order. */
inline std::vector<std::string> steps_applying(int version, int subversion)
{
  Main m = {};
  m.versionfile = short(version);
  m.subversionfile = short(subversion);
  std::vector<std::string> names;
  for (int i = 0; i < qvo_version_step_count(); i++) {
    const QVO_VersionStep *step = qvo_version_step_at(i);
    if (step->test(&m)) {
      names.push_back(step->name);
    }
  }
  return names;
}

/* A node of type at the end of the tree, owning storage; id is a stored data-block pointer. */
inline bNode *add_node(bNodeTree *ntree, short type, short custom1 = 0, void *storage = nullptr,
                       ID *id = nullptr)
{
  bNode *node = MEM_calloc_struct<bNode>("test node");
  node->type = type;
  node->custom1 = custom1;
  node->storage = storage;
  node->id = id;
  QVI_list_push_back(&ntree->nodes, node);
  return node;
}

/* What the node system frees with a tree: its nodes and their storage. */
inline void free_node_tree_contents(bNodeTree *ntree)
{
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    free_block(node->storage);
  }
  QVI_list_free_links(&ntree->nodes);
}

/* The nodes of ntree in order. */
inline std::vector<bNode *> nodes_of(bNodeTree *ntree)
{
  std::vector<bNode *> nodes;
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    nodes.push_back(node);
  }
  return nodes;
}

inline bool has_prefix(const std::string &text, const std::string &prefix)
{
  return text.compare(0, prefix.size(), prefix) == 0;
}

/* Settings records of the modifier types the conversions create, standing in for the modifiers
 * subsystem: sizes and names only, and the frees of what the tests give them. */
inline void free_cloth_settings(ModifierData *md)
{
  ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
  QVI_list_free_links(&clmd->ptcaches);
  clmd->point_cache = nullptr;
}
inline void init_fluidsim_settings(ModifierData *md)
{
  reinterpret_cast<FluidsimModifierData *>(md)->fss =
      MEM_calloc_struct<FluidsimSettings>("fluidsimSettings");
}
inline void free_fluidsim_settings(ModifierData *md)
{
  FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(md);
  free_block(fluidmd->fss);
  fluidmd->fss = nullptr;
}

inline void free_meshdeform_settings(ModifierData *md)
{
  MeshDeformModifierData *mmd = reinterpret_cast<MeshDeformModifierData *>(md);
  free_block(mmd->bindcagecos);
  free_block(mmd->bindcos);
  free_block(mmd->bindinfluences);
}

inline ModifierTypeRecord test_type_record(const char *name, const char *struct_name, int size)
{
  ModifierTypeRecord record = {};
  std::strncpy(record.name, name, sizeof(record.name) - 1);
  std::strncpy(record.structName, struct_name, sizeof(record.structName) - 1);
  record.structSize = size;
  return record;
}

inline void register_test_modifier_types()
{
  static ModifierTypeRecord psys = test_type_record("ParticleSystem", "ParticleSystemModifierData",
                                                    int(sizeof(ParticleSystemModifierData)));
  static ModifierTypeRecord cloth =
      test_type_record("Cloth", "ClothModifierData", int(sizeof(ClothModifierData)));
  static ModifierTypeRecord meshdeform =
      test_type_record("MeshDeform", "MeshDeformModifierData", int(sizeof(MeshDeformModifierData)));
  meshdeform.freeSettings = free_meshdeform_settings;
  static ModifierTypeRecord fluid =
      test_type_record("Fluidsim", "FluidsimModifierData", int(sizeof(FluidsimModifierData)));
  cloth.freeSettings = free_cloth_settings;
  fluid.initSettings = init_fluidsim_settings;
  fluid.freeSettings = free_fluidsim_settings;
  QKE_modifier_type_register(MODIFIER_TYPE_PARTICLE_SYSTEM, &psys);
  QKE_modifier_type_register(MODIFIER_TYPE_CLOTH, &cloth);
  QKE_modifier_type_register(MODIFIER_TYPE_FLUIDSIM, &fluid);
  QKE_modifier_type_register(MODIFIER_TYPE_MESHDEFORM, &meshdeform);
}

inline void unregister_test_modifier_types()
{
  for (int type : {MODIFIER_TYPE_PARTICLE_SYSTEM, MODIFIER_TYPE_CLOTH, MODIFIER_TYPE_FLUIDSIM,
                   MODIFIER_TYPE_MESHDEFORM}) {
    QKE_modifier_type_register(type, nullptr);
  }
}

/* The main database of DatablockFixture, read back as an older document or patched in memory. */
struct VersioningFixture : DatablockFixture {
  /* The kernel's data-block frees, so that mains are freed the way the program frees them. */
  void SetUp() override
  {
    QKE_kernel_init();
    QKE_geometry_init();
    register_test_modifier_types();
    DatablockFixture::SetUp();
  }

  void TearDown() override
  {
    for (QuorvFileData *qfd : reads) {
      QKE_main_destroy(qfd->main);
      free_block(qfd->user);
      free_block(qfd);
    }
    reads.clear();
    QKE_main_destroy(main);
    main = nullptr;
    QKE_globals.main = nullptr;
    QVO_settings_folder_set(nullptr);
    QKE_userdef = saved_userdef;
    unregister_test_modifier_types();
  }

  /* main saved as a document file (which, unlike an undo step, holds the window layout), read
   * back as version.subversion. */
  Main *read_file_as(int version, int subversion)
  {
    TempDir dir;
    const std::string path = (dir / "old.quorv").string();
    EXPECT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
    return read(with_version(read_document_file(path), version, subversion));
  }

  Main *read_as(int version, int subversion)
  {
    return read(with_version(write_undo(), version, subversion));
  }

  /* An area of a screen, winx by winy pixels at the origin, with its four corners. */
  static ScrArea *add_area(bScreen *screen, short winx, short winy, short headertype)
  {
    const short corners[4][2] = {{0, 0}, {0, winy}, {winx, winy}, {winx, 0}};
    ScrVert *verts[4];
    for (int i = 0; i < 4; i++) {
      verts[i] = MEM_calloc_struct<ScrVert>("test vert");
      verts[i]->vec[0] = corners[i][0];
      verts[i]->vec[1] = corners[i][1];
      QVI_list_push_back(&screen->vertbase, verts[i]);
    }
    ScrArea *area = MEM_calloc_struct<ScrArea>("test area");
    area->v1 = verts[0];
    area->v2 = verts[1];
    area->v3 = verts[2];
    area->v4 = verts[3];
    area->winx = winx;
    area->winy = winy;
    area->totrct = {0, winx - 1, 0, winy - 1};
    area->headertype = headertype;
    QVI_list_push_back(&screen->areabase, area);
    return area;
  }

  /* A zeroed space of struct T and spacetype appended to the area's spaces. */
  template <typename T> static T *add_space(ScrArea *area, int spacetype)
  {
    T *space = MEM_calloc_struct<T>("test space");
    space->spacetype = spacetype;
    QVI_list_push_back(&area->spacedata, space);
    if (area->spacedata.first == space) {
      area->spacetype = char(spacetype);
    }
    return space;
  }

  Object *add_object(const char *name, short type = OB_EMPTY)
  {
    Object *ob = add<Object>(ID_OB, name);
    ob->type = type;
    return ob;
  }

  /* A constraint of type with a zeroed settings record of struct T (none for void). */
  template <typename T = void> static bConstraint *add_constraint(ListBase *list, short type)
  {
    bConstraint *con = MEM_calloc_struct<bConstraint>("test constraint");
    con->type = type;
    if constexpr (!std::is_void_v<T>) {
      con->data = MEM_calloc_struct<T>("test constraint data");
    }
    QVI_list_push_back(list, con);
    return con;
  }
};

/* The data block of code named name in m, or null. */
template <typename T> T *block(Main *m, short code, const char *name)
{
  char full[24] = {char(code & 0xFF), char((code >> 8) & 0xFF)};
  std::strncpy(full + 2, name, 21);
  return static_cast<T *>(
      QVI_list_find_name_at(QKE_main_list_of_idcode(m, code), full, offsetof(ID, name)));
}

/* How a case's main reaches the patcher: patched in memory, or written (as an undo step, or as a
 * document file, which holds the window layout) and read back as the case's version. */
enum Source { IN_MEMORY, UNDO_STEP, DOCUMENT_FILE };

struct ConversionCase {
  const char *name;
  int version, subversion;
  Source source;
  std::function<void(VersioningFixture &)> build;
  std::function<void(Main *)> check;
};

/* Builds, patches and checks each case on a fresh main, stdout captured. */
inline void run_conversions(VersioningFixture &fx, const std::vector<ConversionCase> &rows)
{
  for (const ConversionCase &row : rows) {
    SCOPED_TRACE(row.name);
    fx.TearDown();
    fx.SetUp();
    testing::internal::CaptureStdout();
    row.build(fx);
    Main *patched = fx.main;
    if (row.source == UNDO_STEP) {
      patched = fx.read_as(row.version, row.subversion);
    } else if (row.source == DOCUMENT_FILE) {
      patched = fx.read_file_as(row.version, row.subversion);
    } else {
      patch_in_memory(fx.main, row.version, row.subversion);
    }
    testing::internal::GetCapturedStdout();
    ASSERT_NE(patched, nullptr);
    row.check(patched);
  }
}

} // namespace qvo_vtest
