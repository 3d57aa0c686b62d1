/* Linking and appending by name: library documents saved in a temporary folder, their blocks
 * taken into the current main database through the three-step protocol, with a context that
 * holds the current main and scene. */

#include "library_fixture.h"

#include "QVO_memfile.h"
#include "QVO_writefile.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "group_types.h"
#include "object_types.h"
#include "scene_types.h"

namespace
{

using namespace qvo_libtest;
using qvo_test::DocWriter;

struct LinkAppend : LibraryFixture {
  bContext *C = nullptr;
  Main *current = nullptr;
  Scene *scene = nullptr;

  void SetUp() override
  {
    LibraryFixture::SetUp();
    current = QKE_globals.main;
    std::strncpy(current->name, path("doc.quorv").c_str(), sizeof(current->name) - 1);
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->lay = 0x4;
    C = CTX_create();
    CTX_set_main(C, current);
    CTX_set_scene(C, scene);
  }
  void TearDown() override
  {
    CTX_free(C);
    LibraryFixture::TearDown();
  }

  struct Pick {
    short code;
    const char *name;
  };

  /* The caller's side of the protocol: tag what exists, begin, one call per pick, end, clear
   * the tags, close. Returns the library main begin gave (freed by the end step, so only
   * compared against null), and in *handle_freed whether the end step freed the handle. */
  Main *link(const std::string &library, const std::vector<Pick> &picks, short idcode, short flag,
             bool *handle_freed = nullptr, const char *spelling = nullptr)
  {
    QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING, 1);
    QVO_DocumentHandle *handle = QVO_open_document_handle(library.c_str());
    EXPECT_NE(handle, nullptr) << library;
    Main *mainl = QVO_link_begin(C, handle, spelling ? spelling : library.c_str(), &reports);
    if (mainl) {
      for (const Pick &pick : picks) {
        QVO_link_named(C, mainl, handle, pick.name, pick.code, flag);
      }
      QVO_link_end(C, mainl, &handle, idcode, flag);
    }
    QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING, 0);
    if (handle_freed) {
      *handle_freed = handle == nullptr;
    }
    QVO_close_document_handle(handle);
    return mainl;
  }

  std::vector<Base *> bases() const
  {
    std::vector<Base *> out;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      out.push_back(base);
    }
    return out;
  }
  Object *object(const char *name) const
  {
    return reinterpret_cast<Object *>(
        qvo_main_find_id_name(current, (std::string("OB") + name).c_str()));
  }
};

/* A library of top-level objects at the given locations. */
static void save_objects(const std::string &file,
                         const std::vector<std::pair<const char *, float>> &objects)
{
  DocMain lib;
  for (const auto &[name, x] : objects) {
    Object *ob = lib.add<Object>(ID_OB, name);
    ob->loc[0] = x;
    ob->loc[1] = 3.0f;
  }
  lib.save(file);
}

TEST_F(LinkAppend, LinkingAnObjectTwiceReusesItWithASecondBase)
{
  const std::string lib_file = path("L.quorv");
  save_objects(lib_file, {{"Cube", 1.0f}});

  testing::internal::CaptureStdout();
  ASSERT_NE(link(lib_file, {{ID_OB, "Cube"}, {ID_OB, "Cube"}}, ID_OB, QVO_LINK_LINK), nullptr);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_of(console, "append: already linked\n"), 1);

  Object *cube = object("Cube");
  ASSERT_NE(cube, nullptr);
  ASSERT_EQ(QVI_list_count(&current->libraries), 1);
  EXPECT_EQ(cube->id.lib, current->libraries.first);
  EXPECT_TRUE(cube->id.flag & ID_FLAG_EXTERN);
  EXPECT_EQ(cube->id.us, 2);
  const std::vector<Base *> list = bases();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->object, cube);
  EXPECT_EQ(list[1]->object, cube);
  EXPECT_EQ(QVI_list_count(&current->objects), 1);
  EXPECT_EQ(current->next, nullptr);
}

/* An undo step stored while an object was linked, read after the object was made local: the
 * step names the linked object, which memory no longer holds as linked, so it is read from its
 * library again; reading the step once more (as after a redo) takes the object read then, at its
 * new address, instead of a second copy. */
TEST_F(LinkAppend, UndoStepOfALinkedObjectSinceMadeLocal)
{
  const std::string lib_file = path("L.quorv");
  save_objects(lib_file, {{"Cube", 1.0f}});
  ASSERT_NE(link(lib_file, {{ID_OB, "Cube"}}, ID_OB, QVO_LINK_LINK), nullptr);
  Library *lib = static_cast<Library *>(current->libraries.first);
  MemFile step = {};
  ASSERT_EQ(QVO_write_undo(current, nullptr, &step, 0), 1);
  Object *cube = object("Cube");
  QKE_id_make_local(&cube->id, 0);
  ASSERT_EQ(cube->id.lib, nullptr);

  Main *old = current;
  const std::string library_read = "read library:  '" + lib_file + "', '" + lib_file + "'\n";
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first read" : "second read");
    QuorvFileData *qfd = QVO_read_document_undo(old, current->name, &step, &reports);
    ASSERT_NE(qfd, nullptr);
    results.push_back(qfd);
    EXPECT_EQ(take_reports(&reports),
              first ? std::vector<std::string>{library_read} : std::vector<std::string>{});
    Main *m = qfd->main;
    EXPECT_EQ(m->libraries.first, lib);
    auto *sc = first_of<Scene>(m, ID_SC);
    ASSERT_NE(sc, nullptr);
    auto *base = static_cast<Base *>(sc->base.first);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->object, nullptr);
    EXPECT_STREQ(base->object->id.name, "OBCube");
    EXPECT_EQ(base->object->id.lib, lib);
    EXPECT_EQ(base->object->loc[0], 1.0f);
    EXPECT_EQ(QVI_list_count(&m->objects), 1);
    EXPECT_EQ(m->next, nullptr);
    old = m;
  }
  QVO_memfile_free(&step);
}

TEST_F(LinkAppend, NewTopLevelObjectsAreCentredOnTheCursor)
{
  const struct {
    const char *name;
    short flag;
    std::vector<Pick> picks;
    bool b_child_of_a;
    float a_x, b_x; /* expected */
  } rows[] = {
      {"append at the cursor", QVO_LINK_AT_CURSOR, {{ID_OB, "A"}, {ID_OB, "B"}}, false, -2, 2},
      {"linking never moves",
       QVO_LINK_LINK | QVO_LINK_AT_CURSOR,
       {{ID_OB, "A"}, {ID_OB, "B"}},
       false,
       2,
       6},
      {"without the flag", 0, {{ID_OB, "A"}, {ID_OB, "B"}}, false, 2, 6},
      {"an object with two bases moves once",
       QVO_LINK_AT_CURSOR,
       {{ID_OB, "A"}, {ID_OB, "A"}, {ID_OB, "B"}},
       false,
       -2,
       2},
      {"a child neither counts nor moves",
       QVO_LINK_AT_CURSOR,
       {{ID_OB, "A"}, {ID_OB, "B"}},
       true,
       0,
       6},
  };
  int round = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string lib_file = path(std::string("L") + std::to_string(round++) + ".quorv");
    {
      DocMain lib;
      Object *a = lib.add<Object>(ID_OB, "A");
      Object *b = lib.add<Object>(ID_OB, "B");
      a->loc[0] = 2.0f;
      b->loc[0] = 6.0f;
      a->loc[1] = b->loc[1] = 3.0f;
      if (row.b_child_of_a) {
        b->parent = a;
      }
      lib.save(lib_file);
    }
    Scene *fresh = QKE_scene_add("Scene");
    ASSERT_NE(fresh, nullptr);
    scene = fresh;
    CTX_set_scene(C, scene);
    ASSERT_NE(link(lib_file, row.picks, ID_OB, row.flag), nullptr);

    /* Each round links from a library of its own: the objects are the last two. */
    Object *b = static_cast<Object *>(current->objects.last);
    ASSERT_NE(b, nullptr);
    Object *a = static_cast<Object *>(b->id.prev);
    ASSERT_NE(a, nullptr);
    ASSERT_STREQ(a->id.name, "OBA");
    EXPECT_FLOAT_EQ(a->loc[0], row.a_x);
    EXPECT_FLOAT_EQ(b->loc[0], row.b_x);
    const bool moved = row.a_x != 2.0f;
    EXPECT_FLOAT_EQ(a->loc[1], moved ? 0.0f : 3.0f);
    if (row.b_child_of_a) {
      EXPECT_EQ(b->parent, a);
    }
  }
}

/* A group of two objects that nothing else uses, appended or linked with instancing. */
TEST_F(LinkAppend, GroupInstancesAreEmptiesAtTheCursor)
{
  const struct {
    const char *name;
    short flag;
    size_t member_bases;
  } rows[] = {
      {"append", QVO_LINK_INSTANCE_GROUPS, 2},
      {"link", QVO_LINK_LINK | QVO_LINK_INSTANCE_GROUPS, 0},
  };
  int round = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    /* A group name per round: an empty from an earlier round holds the name already. */
    const std::string team = "Team" + std::to_string(round);
    const std::string lib_file = path(std::string("G") + std::to_string(round++) + ".quorv");
    {
      DocMain lib;
      Group *group = lib.add<Group>(ID_GR, team.c_str());
      for (const char *name : {"M1", "M2"}) {
        Object *ob = lib.add<Object>(ID_OB, name);
        ob->flag |= OB_FROMGROUP;
        GroupObject *go = MEM_calloc_struct<GroupObject>("test group object");
        go->ob = ob;
        QVI_list_push_back(&group->gobject, go);
      }
      lib.save(lib_file);
    }
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->cursor[0] = 1.0f;
    scene->cursor[1] = -2.0f;
    scene->cursor[2] = 0.5f;
    CTX_set_scene(C, scene);
    ASSERT_NE(link(lib_file, {{ID_GR, team.c_str()}}, ID_GR, row.flag), nullptr);

    Group *group = static_cast<Group *>(current->groups.last);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->id.name, "GR" + team);
    size_t member_bases = 0;
    Base *instance = nullptr;
    for (Base *base : bases()) {
      ASSERT_NE(base->object, nullptr);
      if (base->object->dup_group) {
        EXPECT_EQ(instance, nullptr);
        instance = base;
      } else {
        member_bases++;
        EXPECT_EQ(base->object->id.lib, group->id.lib);
      }
    }
    EXPECT_EQ(member_bases, row.member_bases);
    ASSERT_NE(instance, nullptr);
    Object *empty = instance->object;
    EXPECT_EQ(empty->id.name, "OB" + team);
    EXPECT_EQ(empty->id.lib, nullptr);
    EXPECT_EQ(empty->type, OB_EMPTY);
    EXPECT_EQ(empty->dup_group, group);
    EXPECT_TRUE(empty->transflag & OB_DUPLIGROUP);
    EXPECT_EQ(empty->recalc & OB_RECALC_ALL, OB_RECALC_ALL);
    EXPECT_EQ(empty->lay, scene->lay);
    EXPECT_TRUE(instance->flag & BA_SELECT);
    EXPECT_EQ(empty->flag, short(instance->flag));
    EXPECT_EQ(scene->basact, instance);
    EXPECT_FLOAT_EQ(empty->loc[0], 1.0f);
    EXPECT_FLOAT_EQ(empty->loc[1], -2.0f);
    EXPECT_FLOAT_EQ(empty->loc[2], 0.5f);
    EXPECT_GE(group->id.us, 1);
  }
}

TEST_F(LinkAppend, SelectionAndActiveLayer)
{
  const std::string lib_file = path("L.quorv");
  save_objects(lib_file, {{"Cube", 0.0f}});
  ASSERT_NE(link(lib_file, {{ID_OB, "Cube"}}, ID_OB,
                 QVO_LINK_LINK | QVO_LINK_AUTOSELECT | QVO_LINK_ACTIVE_LAYER),
            nullptr);
  Object *cube = object("Cube");
  ASSERT_NE(cube, nullptr);
  const std::vector<Base *> list = bases();
  ASSERT_EQ(list.size(), 1u);
  /* No 3D view in the context: the scene's layers. */
  EXPECT_EQ(cube->lay, 0x4);
  EXPECT_EQ(list[0]->lay, 0x4);
  EXPECT_TRUE(list[0]->flag & BA_SELECT);
  EXPECT_EQ(cube->flag, short(list[0]->flag));
}

TEST_F(LinkAppend, NameTheLibraryDoesNotHold)
{
  const std::string lib_file = path("L.quorv");
  save_objects(lib_file, {{"Cube", 0.0f}});
  QVO_DocumentHandle *handle = QVO_open_document_handle(lib_file.c_str());
  ASSERT_NE(handle, nullptr);
  Main *mainl = QVO_link_begin(C, handle, lib_file.c_str(), &reports);
  ASSERT_NE(mainl, nullptr);
  EXPECT_EQ(QVO_link_named(C, mainl, handle, "Sphere", ID_OB, QVO_LINK_LINK), nullptr);
  EXPECT_EQ(QVO_link_named(C, mainl, handle, "Cube", ID_MA, QVO_LINK_LINK), nullptr);
  QVO_link_end(C, mainl, &handle, ID_OB, QVO_LINK_LINK);
  QVO_close_document_handle(handle);
  EXPECT_TRUE(bases().empty());
  EXPECT_EQ(current->objects.first, nullptr);
  EXPECT_EQ(current->next, nullptr);
}

/* Many names in one operation, each found through the indexes; a name one letter longer than a
 * stored name can hold matches nothing even when its first 21 letters do. */
TEST_F(LinkAppend, ManyNamesAndANameLongerThanAStoredOne)
{
  const std::string lib_file = path("L.quorv");
  std::vector<std::string> names;
  for (int i = 0; i < 300; i++) {
    std::string name = "Part";
    name += std::to_string(i);
    names.push_back(name);
  }
  const std::string longest = "ABCDEFGHIJKLMNOPQRSTU"; /* 21 letters */
  names.push_back(longest);
  std::vector<std::pair<const char *, float>> objects;
  for (const std::string &name : names) {
    objects.emplace_back(name.c_str(), 0.0f);
  }
  save_objects(lib_file, objects);
  QVO_DocumentHandle *handle = QVO_open_document_handle(lib_file.c_str());
  ASSERT_NE(handle, nullptr);
  Main *mainl = QVO_link_begin(C, handle, lib_file.c_str(), &reports);
  ASSERT_NE(mainl, nullptr);
  EXPECT_EQ(QVO_link_named(C, mainl, handle, (longest + "V").c_str(), ID_OB, QVO_LINK_LINK),
            nullptr);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    ID *id = QVO_link_named(C, mainl, handle, it->c_str(), ID_OB, QVO_LINK_LINK);
    ASSERT_NE(id, nullptr) << *it;
    EXPECT_STREQ(id->name + 2, it->c_str());
  }
  QVO_link_end(C, mainl, &handle, ID_OB, QVO_LINK_LINK);
  QVO_close_document_handle(handle);
  EXPECT_EQ(QVI_list_count(&current->objects), int(names.size()));
  EXPECT_EQ(bases().size(), names.size());
}

TEST_F(LinkAppend, LinkingASceneAddsNoBases)
{
  const std::string lib_file = path("S.quorv");
  {
    DocMain lib;
    Scene *sce = lib.add<Scene>(ID_SC, "LibScene");
    Base *base = MEM_calloc_struct<Base>("test base");
    base->object = lib.add<Object>(ID_OB, "InScene");
    QVI_list_push_back(&sce->base, base);
    lib.save(lib_file);
  }
  for (short flag : {short(0), short(QVO_LINK_LINK)}) {
    SCOPED_TRACE(flag);
    ASSERT_NE(link(lib_file, {{ID_SC, "LibScene"}}, ID_SC, flag), nullptr);
    EXPECT_TRUE(bases().empty());
  }
  Scene *linked = static_cast<Scene *>(current->scenes.last);
  ASSERT_NE(linked, nullptr);
  EXPECT_STREQ(linked->id.name, "SCLibScene");
  ASSERT_NE(linked->base.first, nullptr);
  EXPECT_EQ(static_cast<Base *>(linked->base.first)->object, object("InScene"));
}

/* Appended blocks become local and take a free name among the local ones; linked ones keep
 * theirs beside them. Each step leaves the kernel's name index agreeing with the lists, so the
 * objects made after it are numbered as a fresh look at the list numbers them. */
TEST_F(LinkAppend, AppendedAndLinkedNamesAgreeWithTheNameIndex)
{
  const std::string lib_file = path("N.quorv");
  save_objects(lib_file, {{"Cube", 0.0f}, {"Cube.001", 0.0f}, {"Lamp", 0.0f}, {"Zed", 0.0f}});
  auto add = [](const char *name) {
    Object *ob = QKE_object_add_of_type(nullptr, OB_EMPTY);
    ASSERT_NE(ob, nullptr);
    QKE_id_rename(&ob->id, name);
  };
  for (const char *name : {"Cube", "Cube", "Lamp"}) {
    add(name);
  }
  ASSERT_TRUE(QKE_id_name_index_agrees());
  auto local_names = [&] {
    std::vector<std::string> names;
    for (ID *id = static_cast<ID *>(current->objects.first); id; id = static_cast<ID *>(id->next)) {
      names.push_back(std::string(id->lib ? "L:" : "") + (id->name + 2));
    }
    return names;
  };

  /* Appending: linked, then made local as the append operator does. */
  ASSERT_NE(link(lib_file, {{ID_OB, "Cube"}, {ID_OB, "Lamp"}}, ID_OB, 0), nullptr);
  EXPECT_TRUE(QKE_id_name_index_agrees());
  QKE_main_make_library_local(static_cast<Library *>(current->libraries.first), 0);
  EXPECT_TRUE(QKE_id_name_index_agrees());
  ASSERT_NE(link(lib_file, {{ID_OB, "Cube.001"}, {ID_OB, "Zed"}}, ID_OB, QVO_LINK_LINK), nullptr);
  EXPECT_TRUE(QKE_id_name_index_agrees());
  for (int i = 0; i < 2; i++) {
    add("Cube");
    EXPECT_TRUE(QKE_id_name_index_agrees());
  }
  EXPECT_EQ(local_names(),
            (std::vector<std::string>{"Cube", "Cube.001", "Cube.002", "Cube.003", "Cube.004",
                                      "Lamp", "Lamp.001", "L:Cube.001", "L:Zed"}));
}

/* The caller is expected to refuse the document itself; begin refuses it too, in any spelling,
 * and leaves the current main as it was. */
TEST_F(LinkAppend, TheCurrentDocumentIsNoLibrary)
{
  save_objects(current->name, {{"Cube", 0.0f}});
  for (const std::string &spelling :
       {std::string(current->name), std::string("//doc.quorv"), std::string("//x/../doc.quorv")}) {
    SCOPED_TRACE(spelling);
    QVO_DocumentHandle *handle = QVO_open_document_handle(current->name);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(QVO_link_begin(C, handle, spelling.c_str(), &reports), nullptr);
    QVO_close_document_handle(handle);
    EXPECT_EQ(take_reports(&reports),
              std::vector<std::string>{"Cannot use current file as library"});
    EXPECT_EQ(current->next, nullptr);
    EXPECT_EQ(current->libraries.first, nullptr);
  }
}

TEST_F(LinkAppend, TwoSpellingsOfTheLibraryGiveOneLibrary)
{
  const std::string lib_file = path("L.quorv");
  save_objects(lib_file, {{"A", 0.0f}, {"B", 0.0f}});
  ASSERT_NE(link(lib_file, {{ID_OB, "A"}}, ID_OB, QVO_LINK_LINK | QVO_LINK_RELATIVE_PATH), nullptr);
  ASSERT_NE(link(lib_file, {{ID_OB, "B"}}, ID_OB, QVO_LINK_LINK, nullptr, "//sub/../L.quorv"),
            nullptr);
  ASSERT_EQ(QVI_list_count(&current->libraries), 1);
  Library *lib = static_cast<Library *>(current->libraries.first);
  EXPECT_STREQ(lib->name, "//L.quorv");
  EXPECT_STREQ(lib->filename, lib_file.c_str());
  for (const char *name : {"A", "B"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(object(name), nullptr);
    EXPECT_EQ(object(name)->id.lib, lib);
  }
}

/* Relative to a document never saved (read from memory) there is no folder to resolve against:
 * the library keeps its whole path, which still finds it after the document is saved. */
TEST_F(LinkAppend, UnsavedDocumentKeepsTheWholeLibraryPath)
{
  const std::string lib_file = path("L.quorv");
  save_objects(lib_file, {{"A", 0.0f}});
  std::strcpy(current->name, "<memory2>");
  ASSERT_NE(link(lib_file, {{ID_OB, "A"}}, ID_OB, QVO_LINK_LINK | QVO_LINK_RELATIVE_PATH), nullptr);
  const Library *lib = static_cast<const Library *>(current->libraries.first);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->name, lib_file.c_str());
  ASSERT_NE(object("A"), nullptr);
  EXPECT_EQ(object("A")->id.lib, lib);
}

/* A library of the other byte order: the end step frees its handle. */
TEST_F(LinkAppend, HandleOfTheOtherByteOrderIsFreed)
{
  DocWriter doc(8, true);
  qvo_test::add_test_structs(doc.schema);
  doc.struct_block("OB", 0x100, qvo_test::datablock(doc, "Object", "OBCube"));
  doc.dna1();
  doc.endb();
  const std::string lib_file = path("big.quorv");
  write_bytes(lib_file, doc.bytes());
  bool freed = false;
  ASSERT_NE(link(lib_file, {{ID_OB, "Cube"}}, ID_OB, QVO_LINK_LINK, &freed), nullptr);
  EXPECT_TRUE(freed);
  EXPECT_NE(object("Cube"), nullptr);
  EXPECT_EQ(bases().size(), 1u);
}

} // namespace
