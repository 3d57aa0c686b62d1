/* Library mains, library reading and expansion: documents that link blocks from other documents
 * saved in a temporary folder, read back whole. */

#include "library_fixture.h"

#include "QKE_customdata.h"

#include "anim_types.h"
#include "brush_types.h"
#include "group_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "logic_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "text_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <set>

namespace
{

using namespace qvo_libtest;
using qvo_test::DocRecord;
using qvo_test::DocWriter;

using LibraryRead = LibraryFixture;

/* Rewrites the three version digits of a saved document's header. */
static void set_file_version(const std::string &file, const char digits[3])
{
  // Opening for both reading and writing keeps the existing bytes; an output stream alone would
  // empty the document.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.good()) << file;
  // The digits are at offsets 9 to 11 of the header, and exactly three bytes are replaced, so
  // nothing after them moves.
  f.seekp(9);
  f.write(digits, 3);
}

// Compares the name as the user gave it, not the resolved file name, so two spellings of one path
// count as different libraries here. Returns null when none matches.
static Library *library_named(Main *main, const std::string &name)
{
  for (Library *lib = static_cast<Library *>(main->libraries.first); lib;
       lib = static_cast<Library *>(lib->id.next)) {
    if (name == lib->name) {
      return lib;
    }
  }
  return nullptr;
}

// The name includes the two-letter code, as in "OBCube" for an object called "Cube".
static ID *block_named(Main *main, const char *id_name)
{
  return qvo_main_find_id_name(main, id_name);
}

/* ---------------------------------------------------------------------- */
/* Reading libraries                                                       */

/* A block the expansion should have read, under the id name it should bear. */
struct ExpandedRow {
  // Label for the failure trace only.
  const char *name;
  // Reached by following the user's pointer rather than by a search for the name, so a row also
  // shows that the pointer was restored. Null when a step on the way is absent.
  ID *found;
  // The full id name with its code, as in "TETexLa".
  const char *expected;
};

/* Every row found under its expected name, read indirectly from lib. */
template <size_t N>
static void expect_read_indirectly(const ExpandedRow (&rows)[N], const Library *lib)
{
  // A null row ends the helper, because the checks after it read through the pointer; the rows
  // behind it are then not looked at. The other checks let the loop go on.
  for (const ExpandedRow &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.found, nullptr);
    EXPECT_STREQ(row.found->name, row.expected);
    EXPECT_EQ(row.found->lib, lib);
    EXPECT_TRUE(row.found->flag & ID_FLAG_INDIRECT);
  }
}

/* The document links an object from A; the object's mesh uses a material A links from B. B's
 * main exists only because expanding A's mesh found B's placeholder in A. */
TEST_F(LibraryRead, ExpansionReachesALibraryOfALibrary)
{
  // The documents are saved from the far end of the chain, B, then A, then D. Each is built in its
  // own scope, so its main database is destroyed before the next one is filled.
  const std::string b_file = path("B.quorv"), a_file = path("A.quorv"), doc_file = path("D.quorv");
  {
    DocMain b;
    Material *mat = b.add<Material>(ID_MA, "Mat");
    mat->r = 0.5f;
    mat->mode = 1; /* version 250 documents give such materials shading flag 4 */
    b.save(b_file);
  }
  /* B is stored by an older version than the documents that use it. */
  set_file_version(b_file, "250");
  {
    DocMain a;
    Library *lib_b = a.library("//B.quorv", b_file);
    // A holds only a reference to this material. The value 0.5 set in B can reach the result only
    // if B itself is read.
    Material *mat = a.add_linked<Material>(lib_b, ID_MA, "Mat");
    Mesh *mesh = a.add<Mesh>(ID_ME, "Mesh");
    DocMain::assign_material(mesh, mat);
    a.add<Object>(ID_OB, "Cube")->data = mesh;
    a.save(a_file);
  }
  {
    DocMain d;
    // D names the object alone. The mesh and the material are not mentioned in it, so finding them
    // afterwards proves that expansion fetched them.
    d.add_linked<Object>(d.library("//A.quorv", a_file), ID_OB, "Cube");
    // The counterpart to B's material: the same mode 1, but in a document of the current version.
    // The two can then differ in the shading flag only through version patching.
    d.add<Material>(ID_MA, "Own")->mode = 1;
    d.save(doc_file);
  }

  std::string console;
  QuorvFileData *qfd = read_file_printing(doc_file, &console);
  ASSERT_NE(qfd, nullptr);

  Main *m = qfd->main;
  // While reading, each library has a main of its own; at the end they are joined into one, and
  // only id.lib tells where a block came from.
  EXPECT_EQ(m->next, nullptr);
  ASSERT_EQ(QVI_list_count(&m->libraries), 2);
  Library *lib_a = library_named(m, "//A.quorv");
  Library *lib_b = library_named(m, "//B.quorv");
  ASSERT_NE(lib_a, nullptr);
  ASSERT_NE(lib_b, nullptr);
  EXPECT_STREQ(lib_a->filename, a_file.c_str());
  EXPECT_STREQ(lib_b->filename, b_file.c_str());
  // The parent is the library through which this one was reached. D names A itself, so A has none.
  EXPECT_EQ(lib_b->parent, lib_a);
  EXPECT_EQ(lib_a->parent, nullptr);
  // The reading state of a library must be gone once its blocks have been joined to the document.
  EXPECT_EQ(lib_a->filedata, nullptr);
  EXPECT_EQ(lib_b->filedata, nullptr);

  Object *ob = reinterpret_cast<Object *>(block_named(m, "OBCube"));
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->id.lib, lib_a);
  // The object was linked by the document itself and keeps the extern flag, while the mesh and the
  // material that came in by expansion bear the indirect one.
  EXPECT_TRUE(ob->id.flag & ID_FLAG_EXTERN);
  Mesh *me = reinterpret_cast<Mesh *>(block_named(m, "MEMesh"));
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(ob->data, me);
  EXPECT_EQ(me->id.lib, lib_a);
  EXPECT_TRUE(me->id.flag & ID_FLAG_INDIRECT);
  ASSERT_EQ(me->totcol, 1);
  Material *mat = me->mat[0];
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->id.lib, lib_b);
  EXPECT_TRUE(mat->id.flag & ID_FLAG_INDIRECT);
  EXPECT_FLOAT_EQ(mat->r, 0.5f);
  // The mesh slot is the only user. A count of 2 would mean that the user stored in B had been
  // kept on top of it.
  EXPECT_EQ(mat->id.us, 1);
  /* Each main is patched by the version of the document it was read from. */
  EXPECT_TRUE(mat->shade_flag & 4) << "B's material went through B's version patching";
  const Material *own = reinterpret_cast<Material *>(block_named(m, "MAOwn"));
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->shade_flag & 4) << "the current document's own material did not";
  // These flags mark work still to be done during the read, so none may be left on a finished
  // block, whichever document it came from.
  for (ID *id : {&ob->id, &me->id, &mat->id}) {
    EXPECT_FALSE(id->flag & (QVO_ID_FLAG_TEST | QVO_ID_FLAG_READ | QVO_ID_FLAG_NEED_LINK));
  }

  // take_reports empties the list, so the messages are taken once and searched twice.
  const std::vector<std::string> messages = take_reports(&reports);
  EXPECT_TRUE(contains(messages, "read library:  '" + a_file + "', '//A.quorv'\n"));
  EXPECT_TRUE(contains(messages, "read library:  '" + b_file + "', '//B.quorv'\n"));
  // Exactly one line per library: a second one would mean that the library had been read again on
  // a later pass.
  EXPECT_EQ(count_of(console, "read library: '" + a_file + "', '//A.quorv'\n"), 1);
  EXPECT_EQ(count_of(console, "read library: '" + b_file + "', '//B.quorv'\n"), 1);
}

/* The document links "Old" from B, whose material is called "New" now; a local mesh uses it. */
static void save_renamed_case(const std::string &doc_file, const std::string &b_file,
                              bool write_library)
{
  // With write_library false nothing is put at b_file, which leaves the caller free to have no
  // file there or a folder.
  if (write_library) {
    DocMain b;
    b.add<Material>(ID_MA, "New");
    b.save(b_file);
  }
  DocMain d;
  // Both documents are in the same folder, so the file name behind "//" is enough: a path ending
  // in "/B.quorv" becomes "//B.quorv".
  const std::string name = "//" + std::filesystem::path(b_file).filename().string();
  // "Old" exists only as a reference in D; the library, when written, contains "New" and no "Old".
  Material *old = d.add_linked<Material>(d.library(name, b_file), ID_MA, "Old");
  DocMain::assign_material(d.add<Mesh>(ID_ME, "Local"), old);
  d.save(doc_file);
}

// The library opens normally here and only the block is absent from it, unlike the unreadable
// library of the next test.
TEST_F(LibraryRead, RenamedBlockIsReportedAndItsUsersGetNull)
{
  const std::string b_file = path("B.quorv"), doc_file = path("D.quorv");
  save_renamed_case(doc_file, b_file, true);

  std::string console;
  QuorvFileData *qfd = read_file_printing(doc_file, &console);
  ASSERT_NE(qfd, nullptr);
  // The message gives the type in words and the name without its code, so "MAOld" appears as
  // Material:'Old'.
  const std::string error = "LIB ERROR: Material:'Old' missing from '" + b_file + "'\n";
  EXPECT_TRUE(contains(take_reports(&reports), error));
  EXPECT_EQ(count_of(console, error), 1);
  Mesh *me = reinterpret_cast<Mesh *>(block_named(qfd->main, "MELocal"));
  ASSERT_NE(me, nullptr);
  // The slot itself stays and only its pointer becomes null, so slot numbers used elsewhere in the
  // mesh keep their meaning.
  ASSERT_EQ(me->totcol, 1);
  EXPECT_EQ(me->mat[0], nullptr);
  // The unresolved placeholder is removed, and "New" is not brought in either, since nothing
  // refers to it.
  EXPECT_EQ(qfd->main->materials.first, nullptr);
}

TEST_F(LibraryRead, UnreadableLibraryLeavesItsPlaceholdersUnread)
{
  const struct {
    const char *name;
    bool make_folder; /* the library path names a folder instead of a file */
  } rows[] = {{"missing file", false}, {"folder", true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The library path differs per row, so the folder made for one row cannot affect the other.
    // The document path is shared, and each row writes it anew.
    const std::string b_file = path(std::string(row.name) + ".quorv");
    const std::string doc_file = path("D.quorv");
    if (row.make_folder) {
      // Here the path does exist but cannot be read as a document, so a mere test for existence
      // would not catch this case.
      std::filesystem::create_directory(b_file);
    }
    save_renamed_case(doc_file, b_file, false);

    std::string console;
    QuorvFileData *qfd = read_file_printing(doc_file, &console);
    ASSERT_NE(qfd, nullptr);
    const std::vector<std::string> messages = take_reports(&reports);
    // Two separate reports are expected: one for the library and one for the block wanted from it.
    // The words "unread libblock" set this case apart from a library that was read but lacks the
    // block.
    EXPECT_TRUE(contains(messages, "Can't find lib '" + b_file + "'\n"));
    EXPECT_TRUE(contains(messages, "LIB ERROR: Material:'Old' unread libblock missing from '" +
                                       b_file + "'\n"));
    // The console text is worded differently from the report, and the space before the line end is
    // part of the comparison.
    EXPECT_EQ(count_of(console, "ERROR: can't find lib " + b_file + " \n"), 1);
    Mesh *me = reinterpret_cast<Mesh *>(block_named(qfd->main, "MELocal"));
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->mat[0], nullptr);
    /* The library stays known, so saving again keeps the reference. */
    EXPECT_EQ(QVI_list_count(&qfd->main->libraries), 1);
  }
}

// Both names lead to b_file once ".." is resolved against the folder of the document, but they are
// stored as two library records. The reader has to merge them.
TEST_F(LibraryRead, TwoSpellingsOfOneLibraryShareOneMain)
{
  const std::string b_file = path("B.quorv"), doc_file = path("D.quorv");
  {
    DocMain b;
    b.add<Material>(ID_MA, "M1");
    b.add<Material>(ID_MA, "M2");
    b.save(b_file);
  }
  {
    DocMain d;
    d.add_linked<Material>(d.library("//B.quorv", b_file), ID_MA, "M1");
    /* Stored with a stale absolute name: the reader goes by the name the user gave. */
    d.add_linked<Material>(d.library("//sub/../B.quorv", "/elsewhere/B.quorv"), ID_MA, "M2");
    d.save(doc_file);
  }
  std::string console;
  QuorvFileData *qfd = read_file_printing(doc_file, &console);
  ASSERT_NE(qfd, nullptr);
  // Two records make one surplus instance and thus one message, which shows the cleaned absolute
  // path and neither of the stored spellings.
  EXPECT_EQ(count_of(console, "Fixed error in file; multiple instances of lib:\n " + b_file + "\n"),
            1);
  EXPECT_TRUE(contains(take_reports(&reports), "Library had multiple instances, save and reload!"));
  ASSERT_EQ(QVI_list_count(&qfd->main->libraries), 1);
  Library *lib = static_cast<Library *>(qfd->main->libraries.first);
  // Both materials must point at the record that remains; one left with the dropped record would
  // hold a pointer to a library no longer in the list.
  for (const char *name : {"MAM1", "MAM2"}) {
    SCOPED_TRACE(name);
    ID *id = block_named(qfd->main, name);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->lib, lib);
  }
}

/* A's mesh uses B's material, whose texture comes from A again: A and B keep one main each and
 * the parents do not loop. */
TEST_F(LibraryRead, LibrariesLinkingEachOtherEnd)
{
  // A is saved while B does not exist yet. That works because a linked block is written as a
  // reference and the library file is not opened for it.
  const std::string a_file = path("A.quorv"), b_file = path("B.quorv"), doc_file = path("D.quorv");
  {
    DocMain a;
    a.add<Tex>(ID_TE, "TexA");
    Library *lib_b = a.library("//B.quorv", b_file);
    DocMain::assign_material(a.add<Mesh>(ID_ME, "Mesh"),
                             a.add_linked<Material>(lib_b, ID_MA, "MatB"));
    a.save(a_file);
  }
  {
    DocMain b;
    Library *lib_a = b.library("//A.quorv", a_file);
    Material *mat = b.add<Material>(ID_MA, "MatB");
    // The slot belongs to the material from here on and is released together with the main
    // database of B.
    mat->mtex[0] = MEM_calloc_struct<MTex>("test mtex");
    mat->mtex[0]->tex = b.add_linked<Tex>(lib_a, ID_TE, "TexA");
    b.save(b_file);
  }
  {
    DocMain d;
    // The chain to follow is Mesh in A, MatB in B, TexA in A again, so A gets a new request after
    // B has been read.
    d.add_linked<Mesh>(d.library("//A.quorv", a_file), ID_ME, "Mesh");
    d.save(doc_file);
  }
  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  Main *m = qfd->main;
  ASSERT_EQ(QVI_list_count(&m->libraries), 2);
  Library *lib_a = library_named(m, "//A.quorv");
  Library *lib_b = library_named(m, "//B.quorv");
  ASSERT_NE(lib_a, nullptr);
  ASSERT_NE(lib_b, nullptr);
  // B was first reached from A, which becomes its parent. A is linked from B too but keeps null;
  // otherwise a walk up the parents would go from A to B and back without end.
  EXPECT_EQ(lib_b->parent, lib_a);
  EXPECT_EQ(lib_a->parent, nullptr);
  Mesh *me = reinterpret_cast<Mesh *>(block_named(m, "MEMesh"));
  ASSERT_NE(me, nullptr);
  Material *mat = me->mat[0];
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->id.lib, lib_b);
  ASSERT_NE(mat->mtex[0], nullptr);
  Tex *tex = mat->mtex[0]->tex;
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->id.lib, lib_a);
  // B's reference to TexA must resolve to the texture of the existing main of A; a second texture
  // would mean that A had been loaded twice.
  EXPECT_EQ(QVI_list_count(&m->textures), 1);
}

/* Every pointer of a type's rule brings its block along, from one library. */
TEST_F(LibraryRead, ExpansionRulesOfEachType)
{
  // L holds the users together with everything they point at, and D links only the users. What
  // else turns up in the result was brought by the rule of its user's type.
  const std::string l_file = path("L.quorv"), doc_file = path("D.quorv");
  {
    DocMain l;
    // Makes a texture slot on the heap, which the block it is stored in then owns.
    auto slot = [](Tex *tex) {
      MTex *mtex = MEM_calloc_struct<MTex>("test mtex");
      mtex->tex = tex;
      return mtex;
    };
    l.add<Lamp>(ID_LA, "La")->mtex[0] = slot(l.add<Tex>(ID_TE, "TexLa"));
    l.add<World>(ID_WO, "Wo")->mtex[0] = slot(l.add<Tex>(ID_TE, "TexWo"));
    Brush *br = l.add<Brush>(ID_BR, "Br");
    // The slot of a brush is part of the brush record and not a pointer, so the helper above is
    // not used.
    br->mtex.tex = l.add<Tex>(ID_TE, "TexBr");
    br->clone.image = l.add<Image>(ID_IM, "ImBr");
    l.add<Tex>(ID_TE, "TeIm")->ima = l.add<Image>(ID_IM, "ImTe");
    Material *ma = l.add<Material>(ID_MA, "MaMe");
    // Slots 0 and 1 stay null, so an expansion that stopped at the first empty slot would miss
    // this texture. It is also two steps away from the linked mesh.
    ma->mtex[2] = slot(l.add<Tex>(ID_TE, "TexMa"));
    Mesh *me = l.add<Mesh>(ID_ME, "Me");
    DocMain::assign_material(me, ma);
    me->texcomesh = l.add<Mesh>(ID_ME, "Me2");
    // The vertex and face counts must match the lengths given to the layers below, 3 and 1.
    me->totvert = 3;
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 3);
    me->totface = 1;
    MFace *face = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1));
    // The layer is zero-filled, so the first corner is already vertex 0; with 1 and 2 set here,
    // the face is the triangle 0, 1, 2 within the three vertices.
    face->v2 = 1;
    face->v3 = 2;
    MTFace *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 1));
    // This image hangs on a face inside a custom-data layer, so expansion has to go through the
    // layer's elements to find it.
    tf->tpage = l.add<Image>(ID_IM, "ImFace");
    l.save(l_file);
  }
  {
    DocMain d;
    Library *lib = d.library("//L.quorv", l_file);
    d.add_linked<Lamp>(lib, ID_LA, "La");
    d.add_linked<World>(lib, ID_WO, "Wo");
    d.add_linked<Brush>(lib, ID_BR, "Br");
    d.add_linked<Tex>(lib, ID_TE, "TeIm");
    d.add_linked<Mesh>(lib, ID_ME, "Me");
    d.save(doc_file);
  }
  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  Main *m = qfd->main;
  auto get = [m](const char *name) { return block_named(m, name); };
  // Works for any data block because its ID is the first member of the record, so both have the
  // same address.
  auto as_id = [](void *p) { return static_cast<ID *>(p); };
  Lamp *la = reinterpret_cast<Lamp *>(get("LALa"));
  World *wo = reinterpret_cast<World *>(get("WOWo"));
  Brush *br = reinterpret_cast<Brush *>(get("BRBr"));
  Tex *te = reinterpret_cast<Tex *>(get("TETeIm"));
  Mesh *me = reinterpret_cast<Mesh *>(get("MEMe"));
  // Fatal, because the rows below read through these pointers while the table is being built.
  ASSERT_TRUE(la && wo && br && te && me);
  ASSERT_TRUE(la->mtex[0] && wo->mtex[0] && me->mat);
  // A guarded entry yields null when a step on the way is absent, so the loss appears as a failed
  // row with its label and not as a crash.
  const ExpandedRow rows[] = {
      {"lamp texture slot", as_id(la->mtex[0]->tex), "TETexLa"},
      {"world texture slot", as_id(wo->mtex[0]->tex), "TETexWo"},
      {"brush texture", as_id(br->mtex.tex), "TETexBr"},
      {"brush clone image", as_id(br->clone.image), "IMImBr"},
      {"texture image", as_id(te->ima), "IMImTe"},
      {"mesh material", as_id(me->mat[0]), "MAMaMe"},
      {"material of the mesh, its texture slot",
       me->mat[0] && me->mat[0]->mtex[2] ? as_id(me->mat[0]->mtex[2]->tex) : nullptr, "TETexMa"},
      {"mesh texture space", as_id(me->texcomesh), "MEMe2"},
      {"face image", me->mtface ? as_id(me->mtface[0].tpage) : nullptr, "IMImFace"},
  };
  // All blocks come from one document, so the first library record is the only one to compare
  // with.
  Library *lib = static_cast<Library *>(m->libraries.first);
  expect_read_indirectly(rows, lib);
}

/* The object rule: object data, parent, dupli group, material slots, logic bricks, force-field
 * texture and pose-channel shapes. (Modifiers are read only once the modifier types are
 * registered.) */
TEST_F(LibraryRead, ExpansionRuleOfObjects)
{
  const std::string l_file = path("L.quorv"), doc_file = path("D.quorv");
  {
    DocMain l;
    Object *ob = l.add<Object>(ID_OB, "Ob");
    ob->data = l.add<Mesh>(ID_ME, "ObMesh");
    ob->parent = l.add<Object>(ID_OB, "Parent");
    ob->dup_group = l.add<Group>(ID_GR, "Grp");
    // The two arrays run in parallel and need totcol entries each, here one.
    ob->mat = MEM_calloc_array<Material *>(1, "test object materials");
    ob->matbits = MEM_calloc_array<char>(1, "test object material bits");
    ob->mat[0] = l.add<Material>(ID_MA, "ObMat");
    ob->totcol = 1;

    bSensor *sens = MEM_calloc_struct<bSensor>("test sensor");
    // The data pointer has no type of its own, so the type value has to name the record stored
    // behind it. The same holds for the controller and the actuator below.
    sens->type = SENS_TOUCH;
    bTouchSensor *touch = MEM_calloc_struct<bTouchSensor>("test touch sensor");
    touch->ma = l.add<Material>(ID_MA, "TouchMat");
    sens->data = touch;
    QVI_list_push_back(&ob->sensors, sens);
    bController *cont = MEM_calloc_struct<bController>("test controller");
    cont->type = CONT_PYTHON;
    bPythonCont *py = MEM_calloc_struct<bPythonCont>("test python controller");
    py->text = l.add<Text>(ID_TX, "Script");
    cont->data = py;
    QVI_list_push_back(&ob->controllers, cont);
    bActuator *act = MEM_calloc_struct<bActuator>("test actuator");
    act->type = ACT_CAMERA;
    bCameraActuator *cam = MEM_calloc_struct<bCameraActuator>("test camera actuator");
    cam->ob = l.add<Object>(ID_OB, "CamTarget");
    act->data = cam;
    QVI_list_push_back(&ob->actuators, act);

    ob->pose = MEM_calloc_struct<bPose>("test pose");
    bPoseChannel *chan = MEM_calloc_struct<bPoseChannel>("test pose channel");
    std::strcpy(chan->name, "Bone");
    // The shape is an object reached over the pose and its list of channels, not from a member of
    // the object record.
    chan->custom = l.add<Object>(ID_OB, "Shape");
    QVI_list_push_back(&ob->pose->chanbase, chan);

    ob->pd = MEM_calloc_struct<PartDeflect>("test force field");
    ob->pd->tex = l.add<Tex>(ID_TE, "FieldTex");
    l.save(l_file);
  }
  {
    DocMain d;
    // Only the object is linked; its mesh, parent, group and the other targets are left for
    // expansion to find.
    d.add_linked<Object>(d.library("//L.quorv", l_file), ID_OB, "Ob");
    d.save(doc_file);
  }
  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  Object *ob = reinterpret_cast<Object *>(block_named(qfd->main, "OBOb"));
  ASSERT_NE(ob, nullptr);
  // Reads the list entry as a sensor, so it serves the sensor list only; controllers and actuators
  // are different records and get their own casts below.
  auto brick_data = [](const ListBase &list) -> void * {
    return list.first ? static_cast<bSensor *>(list.first)->data : nullptr;
  };
  auto as_id = [](void *p) { return static_cast<ID *>(p); };
  bTouchSensor *touch = static_cast<bTouchSensor *>(brick_data(ob->sensors));
  bPythonCont *py =
      ob->controllers.first
          ? static_cast<bPythonCont *>(static_cast<bController *>(ob->controllers.first)->data)
          : nullptr;
  bCameraActuator *cam =
      ob->actuators.first
          ? static_cast<bCameraActuator *>(static_cast<bActuator *>(ob->actuators.first)->data)
          : nullptr;
  // Built before any check runs, so each step that could be null is tested inside its entry.
  const ExpandedRow rows[] = {
      {"data", as_id(ob->data), "MEObMesh"},
      {"parent", as_id(ob->parent), "OBParent"},
      {"dupli group", as_id(ob->dup_group), "GRGrp"},
      {"material slot", ob->mat && ob->totcol > 0 ? as_id(ob->mat[0]) : nullptr, "MAObMat"},
      {"touch sensor", touch ? as_id(touch->ma) : nullptr, "MATouchMat"},
      {"script controller", py ? as_id(py->text) : nullptr, "TXScript"},
      {"camera actuator", cam ? as_id(cam->ob) : nullptr, "OBCamTarget"},
      {"force field texture", ob->pd ? as_id(ob->pd->tex) : nullptr, "TEFieldTex"},
      {"pose channel shape",
       ob->pose && ob->pose->chanbase.first
           ? as_id(static_cast<bPoseChannel *>(ob->pose->chanbase.first)->custom)
           : nullptr,
       "OBShape"},
  };
  // The library is taken from the linked object itself. That object is not among the rows, since
  // it is linked directly and they demand the indirect flag.
  expect_read_indirectly(rows, ob->id.lib);
}

/* The scene rule: objects of the bases, camera, world, background set, marker cameras, render
 * layer overrides, keyed blocks and the dome's warp text. */
TEST_F(LibraryRead, ExpansionRuleOfScenes)
{
  const std::string l_file = path("L.quorv"), doc_file = path("D.quorv");
  {
    DocMain l;
    Scene *sce = l.add<Scene>(ID_SC, "Sc");
    // A base is a list element owned by the scene and not a data block, so expansion has to look
    // through it to the object.
    Base *base = MEM_calloc_struct<Base>("test base");
    base->object = l.add<Object>(ID_OB, "Based");
    QVI_list_push_back(&sce->base, base);
    sce->camera = l.add<Object>(ID_OB, "Cam");
    sce->world = l.add<World>(ID_WO, "World");
    // A second scene, reached from the first: a scene can be pulled in by expansion as well as
    // linked directly.
    sce->set = l.add<Scene>(ID_SC, "Bg");
    TimeMarker *marker = MEM_calloc_struct<TimeMarker>("test marker");
    marker->camera = l.add<Object>(ID_OB, "MarkCam");
    QVI_list_push_back(&sce->markers, marker);
    SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test render layer");
    srl->mat_override = l.add<Material>(ID_MA, "Override");
    srl->light_override = l.add<Group>(ID_GR, "Lights");
    QVI_list_push_back(&sce->r.layers, srl);
    KeyingSet *ks = MEM_calloc_struct<KeyingSet>("test keying set");
    KS_Path *ksp = MEM_calloc_struct<KS_Path>("test keying path");
    ksp->id = &l.add<Material>(ID_MA, "Keyed")->id;
    // The path's pointer is a plain ID pointer, so the kind of block it refers to is recorded
    // beside it and has to agree.
    ksp->idtype = ID_MA;
    QVI_list_push_back(&ks->paths, ksp);
    QVI_list_push_back(&sce->keyingsets, ks);
    // The dome settings are embedded in the scene record, so this pointer is reached without
    // following a list.
    sce->gm.dome.warptext = l.add<Text>(ID_TX, "Warp");
    l.save(l_file);
  }
  {
    DocMain d;
    d.add_linked<Scene>(d.library("//L.quorv", l_file), ID_SC, "Sc");
    d.save(doc_file);
  }
  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  Scene *sce = reinterpret_cast<Scene *>(block_named(qfd->main, "SCSc"));
  ASSERT_NE(sce, nullptr);
  auto as_id = [](void *p) { return static_cast<ID *>(p); };
  // An empty list gives a null first element, and the cast keeps it null; the rows below then turn
  // it into a failure with a label.
  Base *base = static_cast<Base *>(sce->base.first);
  TimeMarker *marker = static_cast<TimeMarker *>(sce->markers.first);
  SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first);
  KeyingSet *ks = static_cast<KeyingSet *>(sce->keyingsets.first);
  KS_Path *ksp = ks ? static_cast<KS_Path *>(ks->paths.first) : nullptr;
  const ExpandedRow rows[] = {
      {"base object", base ? as_id(base->object) : nullptr, "OBBased"},
      {"camera", as_id(sce->camera), "OBCam"},
      {"world", as_id(sce->world), "WOWorld"},
      {"background set", as_id(sce->set), "SCBg"},
      {"marker camera", marker ? as_id(marker->camera) : nullptr, "OBMarkCam"},
      {"material override", srl ? as_id(srl->mat_override) : nullptr, "MAOverride"},
      {"light override", srl ? as_id(srl->light_override) : nullptr, "GRLights"},
      {"keyed block", ksp ? ksp->id : nullptr, "MAKeyed"},
      {"dome warp text", as_id(sce->gm.dome.warptext), "TXWarp"},
  };
  expect_read_indirectly(rows, sce->id.lib);
}

/* ---------------------------------------------------------------------- */
/* Damaged documents                                                       */

/* Placeholders before any "LI" block, and ones whose code is no linkable list, are skipped. */
TEST_F(LibraryRead, StrayPlaceholdersAreSkipped)
{
  // B is a proper document with one material. The document that uses it is composed block by
  // block, because misplaced and unknown placeholders cannot be expressed by filling a main
  // database.
  const std::string b_file = path("B.quorv"), doc_file = path("D.quorv");
  {
    DocMain b;
    b.add<Material>(ID_MA, "Real");
    b.save(b_file);
  }
  DocWriter doc(8, false);
  qvo_test::add_test_structs(doc.schema);
  auto placeholder = [&doc](const std::string &id_name) {
    return doc.record("ID").set_chars("name", id_name);
  };
  // No library block has been seen at this point, so the placeholder has no library to belong to.
  doc.struct_block("ID", 0x100, placeholder("MAStray"));
  DocRecord lib = qvo_test::datablock(doc, "Library", "LIlib");
  lib.set_chars("name", "//B.quorv");
  doc.struct_block("LI", 0x200, lib);
  // The one valid placeholder: it follows the library block, its code has a list, and B contains
  // the material.
  doc.struct_block("ID", 0x300, placeholder("MAReal"));
  // This and the next two do follow the library block, so here it is the code alone, LI, ID or ZZ,
  // that rules them out.
  doc.struct_block("ID", 0x400, placeholder("LIlib"));
  doc.struct_block("ID", 0x500, placeholder("IDid"));
  doc.struct_block("ID", 0x600, placeholder("ZZunknown"));
  doc.dna1();
  doc.endb();
  write_bytes(doc_file, doc.bytes());

  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  // The "LIlib" placeholder must not count as a second library.
  EXPECT_EQ(QVI_list_count(&qfd->main->libraries), 1);
  EXPECT_EQ(QVI_list_count(&qfd->main->materials), 1);
  ID *real = block_named(qfd->main, "MAReal");
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->lib, qfd->main->libraries.first);
  // Stray placeholders are dropped without a word; a message with "LIB ERROR" would mean that one
  // had been taken for a block missing from B.
  for (const std::string &message : take_reports(&reports)) {
    EXPECT_EQ(message.find("LIB ERROR"), std::string::npos) << message;
  }
}

/* A library's mesh whose material slots point at a raw data block, at nothing, and at a real
 * material, with more slots claimed than stored: only the material comes along. */
TEST_F(LibraryRead, ExpansionIgnoresPointersThatNameNoDataBlock)
{
  const std::string a_file = path("A.quorv"), doc_file = path("D.quorv");
  DocWriter a(8, false);
  qvo_test::add_test_structs(a.schema);
  a.schema.add({"Material", {{"ID", "id"}}});
  // Only the members this test needs are described. The two shorts and the int fill 8 bytes, which
  // keeps the record a multiple of the pointer size.
  a.schema.add({"Mesh",
                {{"ID", "id"},
                 {"Material", "**mat"},
                 {"short", "totcol"},
                 {"short", "pad"},
                 {"int", "pad2"}}});
  DocRecord me = qvo_test::datablock(a, "Mesh", "MEMesh");
  // Five slots are claimed, but the block at 0x500 holds three pointers of 8 bytes, 24 bytes in
  // all.
  me.set_pointer("mat", 0x500).set_int("totcol", 5);
  a.struct_block("ME", 0x100, me);
  Bytes slots;
  // In order: the address of a raw data block, an address that no block in the document has, and
  // the material.
  for (uint64_t old : {uint64_t(0x600), uint64_t(0x9990), uint64_t(0x700)}) {
    a.schema.put(slots, old, 8);
  }
  a.raw_block("DATA", 0x500, slots);
  // Filler that forms no ID. Taking it for a data block would mean reading a name and a code from
  // arbitrary bytes.
  a.raw_block("DATA", 0x600, Bytes(32, 0x4D));
  a.struct_block("MA", 0x700, qvo_test::datablock(a, "Material", "MAGood"));
  a.dna1();
  a.endb();
  write_bytes(a_file, a.bytes());
  {
    DocMain d;
    d.add_linked<Mesh>(d.library("//A.quorv", a_file), ID_ME, "Mesh");
    d.save(doc_file);
  }

  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  Mesh *mesh = reinterpret_cast<Mesh *>(block_named(qfd->main, "MEMesh"));
  ASSERT_NE(mesh, nullptr);
  // The count is cut from 5 to the 3 pointers actually stored, so index 2 is the last one that may
  // be read.
  ASSERT_EQ(mesh->totcol, 3);
  // Unusable pointers become null in place, so the good material stays in slot 2 and does not move
  // up.
  EXPECT_EQ(mesh->mat[0], nullptr);
  EXPECT_EQ(mesh->mat[1], nullptr);
  ASSERT_NE(mesh->mat[2], nullptr);
  EXPECT_STREQ(mesh->mat[2]->id.name, "MAGood");
  EXPECT_EQ(QVI_list_count(&qfd->main->materials), 1);
}

/* ---------------------------------------------------------------------- */
/* Library mains and paths                                                 */

TEST_F(LibraryRead, FindMainMakesOneMainPerAbsolutePath)
{
  Main *doc = MEM_calloc_struct<Main>("test document main");
  std::strcpy(doc->name, "/work/docs/doc.quorv");
  // A list of one element: doc is both first and last, and its own links are null from the zeroed
  // allocation.
  ListBase mainlist = {doc, doc};

  const int saved_flags = QKE_globals.flags;
  // The flag is raised for the console lines compared below. It is global, so the saved value is
  // put back for the tests that follow.
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  Main *first = qvo_find_main(nullptr, &mainlist, "//libs/lib.quorv", doc->name);
  // Relative to /work/docs/doc.quorv this cleans up to /work/docs/libs/lib.quorv, the same path as
  // the first call. The test creates no such file, so names alone decide.
  Main *again = qvo_find_main(nullptr, &mainlist, "//libs/../libs//lib.quorv", doc->name);
  Main *absolute = qvo_find_main(nullptr, &mainlist, "/work/docs/libs/lib.quorv", doc->name);
  Main *self = qvo_find_main(nullptr, &mainlist, "//doc.quorv", doc->name);
  // The capture ends and the flags are restored before the first fatal check; a failure there
  // would otherwise leave both changed for later tests.
  const std::string console = testing::internal::GetCapturedStdout();
  QKE_globals.flags = saved_flags;

  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(absolute, first);
  /* The document itself is the main without library. */
  EXPECT_EQ(self, doc);
  // Four calls leave two mains, the document and a single library.
  EXPECT_EQ(QVI_list_count(&mainlist), 2);
  ASSERT_NE(first->curlib, nullptr);
  // The record keeps the spelling of the call that created it; later spellings do not replace it.
  EXPECT_STREQ(first->curlib->name, "//libs/lib.quorv");
  EXPECT_STREQ(first->curlib->filename, "/work/docs/libs/lib.quorv");
  EXPECT_EQ(first->curlib->id.us, 1);
  // The library record is stored in the library's own main, so destroying that main below releases
  // it too.
  EXPECT_EQ(first->libraries.first, first->curlib);
  // One line per call, in call order: the first adds the library, and the other three find an
  // existing main.
  EXPECT_EQ(console, "qvo_find_main: added new lib //libs/lib.quorv\n"
                     "qvo_find_main: found library /work/docs/libs/lib.quorv\n"
                     "qvo_find_main: found library /work/docs/libs/lib.quorv\n"
                     "qvo_find_main: found library /work/docs/doc.quorv\n");
  QKE_main_destroy(first);
  QKE_main_destroy(doc);
}

TEST(LibraryPaths, RelativeNamesFollowTheDocument)
{
  // A relative name is rebuilt from the absolute file name, not from the old relative one. From
  // /x/docs to /x/libs/lib.quorv the way is one folder up, then down into libs, which gives
  // "//../libs/lib.quorv". A name without the leading "//" stays even though its file name
  // differs, and an empty base path leaves nothing to be relative to.
  const struct {
    const char *name;
    const char *lib_name;
    const char *filename;
    const char *basepath;
    const char *expected;
  } rows[] = {
      {"moved document", "//old/lib.quorv", "/x/libs/lib.quorv", "/x/docs/doc.quorv",
       "//../libs/lib.quorv"},
      {"same folder", "//lib.quorv", "/x/docs/lib.quorv", "/x/docs/doc.quorv", "//lib.quorv"},
      {"absolute name stays", "/x/libs/lib.quorv", "/y/lib.quorv", "/x/docs/doc.quorv",
       "/x/libs/lib.quorv"},
      {"no base path (memory read)", "//old/lib.quorv", "/x/libs/lib.quorv", "", "//old/lib.quorv"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Main *main = MEM_calloc_struct<Main>("test main");
    Library *lib = MEM_calloc_struct<Library>("test library");
    std::strcpy(lib->name, row.lib_name);
    std::strcpy(lib->filename, row.filename);
    QVI_list_push_back(&main->libraries, lib);
    qvo_fix_library_paths(row.basepath, main);
    EXPECT_STREQ(lib->name, row.expected);
    // Freeing the main releases just that record and not what its lists hold, so the library is
    // freed on its own.
    MEM_free_block(lib);
    MEM_free_block(main);
  }
}

} // namespace
