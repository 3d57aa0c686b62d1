/* Behaviour that only shows when the program's own start-up has filled the hook slots the steps
 * go through: each case runs the real program on a document with a script (in background, or
 * with a window on a private X server where the operator needs an edit-mode object), and what
 * the program did is read from the script's output or from the document it saved. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include "QKE_anim.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

[[maybe_unused]] testing::Environment *const reader_start_up =
    testing::AddGlobalTestEnvironment(new ReaderStartUp);

struct ProgramBehaviour : ProgramFolderTest {
  void SetUp() override
  {
    ProgramFolderTest::SetUp();
    fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void write(const std::string &name, const std::string &text)
  {
    write_text_file(folder / name, text);
  }
  std::string read(const std::string &name)
  {
    return read_text_file(folder / name);
  }
  /* The script's lines, with say() writing to result.txt and a last "done" line. */
  std::string script_text(const std::string &body)
  {
    return std::string("import qpy\n"
                       "out = open('result.txt', 'w')\n") +
           QV_SCRIPT_SAY_AND_FAILS +
           "def obj(name):\n"
           "    return [o for o in qpy.data.objects if o.name == name][0]\n" +
           body + "\nsay('done')\nout.close()\n";
  }
  /* Runs body on document in background; returns what it said. */
  std::string background(const std::string &body, const std::string &document = "doc.quorv")
  {
    write("s.py", script_text(body));
    const Outcome r = run_quorvix({"-b", document, "-P", "s.py"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    return read("result.txt");
  }
  /* Runs body on document in the program with its window; returns what it said once it said
   * "done", then ends the program. */
  std::string windowed(const std::string &body, const std::string &document = "doc.quorv")
  {
    write("s.py", script_text(body));
    int pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {document, "-P", "s.py"});
    EXPECT_GT(pid, 0);
    std::string said;
    QV_wait_until(
        [&] {
          said = read("result.txt");
          return said.ends_with("done\n");
        },
        std::chrono::seconds(60), std::chrono::milliseconds(50));
    QV_test_program_stop(&pid);
    EXPECT_TRUE(said.ends_with("done\n")) << said << read("out.txt");
    return said;
  }
  QuorvFileData *read_document(const std::string &name)
  {
    QuorvFileData *qfd = QVO_read_document_file((folder / name).c_str(), nullptr);
    EXPECT_NE(qfd, nullptr) << name;
    return qfd;
  }
};

/* Keys at frames 1, 10 and 20 with values 0, 10 and 0 inserted through data access: the middle
 * key's automatic handles lie level with it (the curve peaks there instead of overshooting). */
TEST_F(ProgramBehaviour, KeysInsertedFromAScriptGetAutomaticHandles)
{
  const std::string saved = (folder / "keyed.quorv").string();
  const std::string said = background("c = obj('Cube')\n"
                                      "for frame, value in ((1, 0), (10, 10), (20, 0)):\n"
                                      "    c.location = (value, 0, 0)\n"
                                      "    say(c.keyframe_insert('location', 0, float(frame)))\n"
                                      "say(qpy.ops.wm.save_mainfile(path=r'" +
                                      saved + "'))\n");
  ASSERT_EQ(said, "True\nTrue\nTrue\n{'FINISHED'}\ndone\n");
  QuorvFileData *qfd = read_document("keyed.quorv");
  ASSERT_NE(qfd, nullptr);
  Object *cube = named<Object>(qfd->main->objects, "Cube");
  ASSERT_TRUE(cube && cube->adt && cube->adt->action);
  FCurve *fcu = static_cast<FCurve *>(cube->adt->action->curves.first);
  ASSERT_NE(fcu, nullptr);
  EXPECT_STREQ(fcu->rna_path, "location");
  ASSERT_EQ(fcu->totvert, 3);
  const BezTriple &peak = fcu->bezt[1];
  EXPECT_EQ(peak.vec[1][0], 10.0f);
  EXPECT_EQ(peak.vec[1][1], 10.0f);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(fcu->bezt[i].ipo, BEZT_IPO_BEZ) << "new keys are Bezier keys";
    EXPECT_EQ(fcu->bezt[i].h1, HD_AUTO) << "new keys have automatic handles";
    EXPECT_EQ(fcu->bezt[i].h2, HD_AUTO);
  }
  EXPECT_FLOAT_EQ(peak.vec[0][1], 10.0f) << "the left handle lies level with the peak";
  EXPECT_FLOAT_EQ(peak.vec[2][1], 10.0f) << "the right handle lies level with the peak";
  /* Worked out from the neighbours, not left where the key was made (a frame either side). */
  EXPECT_TRUE(peak.vec[0][0] > 1.0f && peak.vec[0][0] < 8.0f) << peak.vec[0][0];
  EXPECT_TRUE(peak.vec[2][0] > 12.0f && peak.vec[2][0] < 20.0f) << peak.vec[2][0];
  QVO_free_document_data(qfd);
}

/* Vertex groups from a script: the group is made and named, weights go in with their modes and
 * a vertex number past the mesh changes nothing. */
TEST_F(ProgramBehaviour, VertexGroupsAndWeightsFromAScript)
{
  const std::string saved = (folder / "weighted.quorv").string();
  const std::string said = background("c = obj('Cube')\n"
                                      "g = c.add_vertex_group('Handle')\n"
                                      "say(g.name, c.add_vertex_group('Handle').name)\n"
                                      "c.add_vertex_to_group(3, g, 0.25, 'REPLACE')\n"
                                      "c.add_vertex_to_group(3, g, 0.5, 'ADD')\n"
                                      "c.add_vertex_to_group(99, g, 0.5, 'ADD')\n"
                                      "say(qpy.ops.wm.save_mainfile(path=r'" +
                                      saved + "'))\n");
  EXPECT_EQ(said, "Handle Handle.001\n{'FINISHED'}\ndone\n");
  QuorvFileData *qfd = read_document("weighted.quorv");
  ASSERT_NE(qfd, nullptr);
  Object *cube = named<Object>(qfd->main->objects, "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(QVI_list_count(&cube->defbase), 2);
  EXPECT_EQ(cube->actdef, 2);
  Mesh *me = static_cast<Mesh *>(cube->data);
  ASSERT_NE(me->dvert, nullptr);
  ASSERT_EQ(me->dvert[3].totweight, 1);
  EXPECT_EQ(me->dvert[3].dw[0].def_nr, 0);
  EXPECT_FLOAT_EQ(me->dvert[3].dw[0].weight, 0.75f);
  for (int i = 0; i < me->totvert; i++) {
    EXPECT_EQ(me->dvert[i].totweight, i == 3 ? 1 : 0) << i;
  }
  QVO_free_document_data(qfd);
}

/* Object.modifiers.new, given the kind by name, gives the modifier back, and a refused add (a
 * second collision modifier) raises in the script although background mode prints reports
 * instead of keeping them. */
TEST_F(ProgramBehaviour, ModifiersAddedFromAScriptAndARefusalRaises)
{
  const std::string saved = (folder / "modified.quorv").string();
  const std::string said = background("c = obj('Cube')\n"
                                      "m = c.modifiers.new('Touch', 'COLLISION')\n"
                                      "say(m is not None, len(c.modifiers))\n"
                                      "fails(lambda: c.modifiers.new('Again', 'COLLISION'))\n"
                                      "say(len(c.modifiers))\n"
                                      "say(qpy.ops.wm.save_mainfile(path=r'" +
                                      saved + "'))\n"
                                      "c.modifiers.remove(m)\n"
                                      "say(len(c.modifiers))\n");
  EXPECT_EQ(said, "True 1\n"
                  "SystemError: Error: Only one modifier of this type allowed.\n\n"
                  "1\n"
                  "{'FINISHED'}\n"
                  "0\n"
                  "done\n");
  QuorvFileData *qfd = read_document("modified.quorv");
  ASSERT_NE(qfd, nullptr);
  Object *cube = named<Object>(qfd->main->objects, "Cube");
  ASSERT_NE(cube, nullptr);
  ASSERT_EQ(QVI_list_count(&cube->modifiers), 1);
  EXPECT_STREQ(static_cast<ModifierData *>(cube->modifiers.first)->name, "Touch");
  QVO_free_document_data(qfd);
}

TEST_F(ProgramBehaviour, ShapeKeysAreAddedFromAScript)
{
  const std::string saved = (folder / "shaped.quorv").string();
  const std::string said =
      background("c = obj('Cube')\n"
                 "say(c.add_shape_key('Basis').name, c.add_shape_key('Raised', False).name)\n"
                 "say([k.name for k in c.data.shape_keys.keys])\n"
                 "fails(lambda: obj('Lamp').add_shape_key('Basis'))\n"
                 "say(qpy.ops.wm.save_mainfile(path=r'" +
                 saved + "'))\n");
  EXPECT_EQ(said, "Basis Raised\n"
                  "['Basis', 'Raised']\n"
                  "SystemError: Error: Object \"Lamp\"does not support shapes.\n\n"
                  "{'FINISHED'}\n"
                  "done\n");
  QuorvFileData *qfd = read_document("shaped.quorv");
  ASSERT_NE(qfd, nullptr);
  Mesh *me = named<Mesh>(qfd->main->meshes, "Cube");
  ASSERT_TRUE(me && me->key);
  ASSERT_EQ(QVI_list_count(&me->key->block), 2);
  const KeyBlock *raised = static_cast<const KeyBlock *>(me->key->block.last);
  EXPECT_STREQ(raised->name, "Raised");
  EXPECT_EQ(raised->totelem, me->totvert);
  QVO_free_document_data(qfd);
}

/* Edit bones and a constraint's settings through data access in the real program (edit mode
 * needs the window's screen): with X mirror, moving a left bone's head moves the right bone's
 * head in x only; a pose-bone rename carries the constraint's sub-target along; what was set
 * is in the saved document. */
TEST_F(ProgramBehaviour, EditBonesMirrorAndConstraintSettingsAreSaved)
{
  QV_XVFB_REQUIRE();
  const std::string saved = (folder / "rig.quorv").string();
  const std::string said = windowed(
      "arm = qpy.data.armatures.new('Rig')\n"
      "qpy.data.objects.new('RigSource', arm)\n"
      "arm.x_axis_mirror = True\n"
      "say(qpy.ops.object.add_named(name='RigSource', linked=True))\n"
      "rig = qpy.context.active_object\n"
      "say(qpy.ops.object.editmode_toggle())\n"
      "left, right = arm.edit_bones.new('Arm.L'), arm.edit_bones.new('Arm.R')\n"
      "left.tail, right.tail = (1, 0, 1), (-1, 0, 1)\n"
      "right.head = (-0.5, 0.25, 0.125)\n"
      "left.head = (0.75, 0.5, 0.5)\n"
      "left.roll = 0.5\n"
      "say(tuple(right.head), right.roll)\n"
      "hand = arm.edit_bones.new('Hand.L')\n"
      "hand.parent = left\n"
      "hand.connected = True\n"
      "say(tuple(hand.head))\n"
      "say(qpy.ops.object.editmode_toggle())\n"
      "c = rig.pose.bones['Arm.R'].constraints.new('STRETCH_TO')\n"
      "c.target = rig\n"
      "c.subtarget = 'Hand.L'\n"
      "c.bulge = 250\n"
      "c.keep_axis = 'PLANE_Z'\n"
      "c.volume = 'NO_VOLUME'\n"
      "rig.pose.bones['Hand.L'].name = 'Palm.L'\n"
      "say(c.subtarget, c.bulge, c.keep_axis)\n"
      "say(qpy.ops.wm.save_as_mainfile(path=r'" + saved + "'))\n");
  EXPECT_EQ(said, "{'FINISHED'}\n"
                  "{'FINISHED'}\n"
                  "(-0.75, 0.25, 0.125) -0.5\n"
                  "(1.0, 0.0, 1.0)\n"
                  "{'FINISHED'}\n"
                  "Palm.L 100.0 PLANE_Z\n"
                  "{'FINISHED'}\n"
                  "done\n");
  QuorvFileData *qfd = read_document("rig.quorv");
  ASSERT_NE(qfd, nullptr);
  bArmature *arm = named<bArmature>(qfd->main->armatures, "Rig");
  Object *rig = named<Object>(qfd->main->objects, "RigSource.001");
  ASSERT_TRUE(arm && rig && rig->pose);
  const Bone *right = nullptr, *palm = nullptr;
  for (const Bone *b = static_cast<Bone *>(arm->bonebase.first); b; b = b->next) {
    right = std::strcmp(b->name, "Arm.R") == 0 ? b : right;
    for (const Bone *c = static_cast<Bone *>(b->childbase.first); c; c = c->next) {
      palm = std::strcmp(c->name, "Palm.L") == 0 ? c : palm;
    }
  }
  ASSERT_NE(right, nullptr);
  ASSERT_NE(palm, nullptr);
  EXPECT_FLOAT_EQ(right->arm_head[0], -0.75f);
  EXPECT_FLOAT_EQ(right->arm_head[1], 0.25f);
  EXPECT_FLOAT_EQ(right->arm_head[2], 0.125f);
  EXPECT_TRUE(palm->flag & BONE_CONNECTED);
  const bPoseChannel *chan = nullptr;
  for (auto *p = static_cast<bPoseChannel *>(rig->pose->chanbase.first); p; p = p->next) {
    chan = std::strcmp(p->name, "Arm.R") == 0 ? p : chan;
  }
  ASSERT_NE(chan, nullptr);
  const bConstraint *con = static_cast<bConstraint *>(chan->constraints.first);
  ASSERT_TRUE(con && con->type == CONSTRAINT_TYPE_STRETCHTO && con->data);
  const auto *stretch = static_cast<const bStretchToConstraint *>(con->data);
  EXPECT_STREQ(stretch->subtarget, "Palm.L");
  EXPECT_EQ(stretch->tar, rig);
  EXPECT_EQ(stretch->bulge, 100.0f);
  EXPECT_EQ(stretch->plane, 2);
  EXPECT_EQ(stretch->volmode, 3);
  QVO_free_document_data(qfd);
}

/* Blend From Shape offers the object's shapes other than the one being edited, and blends. */
TEST_F(ProgramBehaviour, BlendFromShapeOffersTheOtherShapes)
{
  QV_XVFB_REQUIRE();
  const std::string said =
      windowed("c = obj('Cube')\n"
               "c.add_shape_key('Basis')\n"
               "c.add_shape_key('Raised', False)\n"
               "c.add_shape_key('Twisted', False)\n"
               "c.active_shape_key_index = 1\n"
               "say(qpy.ops.object.editmode_toggle(), qpy.ops.mesh.select_all())\n"
               "fails(lambda: qpy.ops.mesh.blend_from_shape(shape='Raised'))\n"
               "say(qpy.ops.mesh.blend_from_shape(shape='Twisted', blend=0.5))\n"
               "say(qpy.ops.object.editmode_toggle())\n");
  EXPECT_EQ(said, "{'FINISHED'} {'FINISHED'}\n"
                  "TypeError: Converting py args to operator properties enum \"Raised\" not found "
                  "in ('Basis', 'Twisted')\n"
                  "{'FINISHED'}\n"
                  "{'FINISHED'}\n"
                  "done\n");
}

/* Separate (P) on an object with vertex groups: the new object has the groups its vertices'
 * weights name. */
TEST_F(ProgramBehaviour, SeparateKeepsTheVertexGroups)
{
  QV_XVFB_REQUIRE();
  /* Scripts cannot make vertex groups yet (that waits for object editing): the document is
   * given them here. */
  {
    QuorvFileData *qfd = read_document("doc.quorv");
    ASSERT_NE(qfd, nullptr);
    Object *cube = named<Object>(qfd->main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    for (const char *name : {"Left", "Right"}) {
      auto *dg = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
      QVI_str_copy_bounded(dg->name, name, sizeof(dg->name));
      QVI_list_push_back(&cube->defbase, dg);
    }
    cube->actdef = 1;
    Mesh *me = static_cast<Mesh *>(cube->data);
    auto *dverts = static_cast<MDeformVert *>(CustomData_add_layer_of_type(
        &me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
    ASSERT_NE(dverts, nullptr);
    for (int i = 0; i < me->totvert; i++) {
      dverts[i].dw = MEM_calloc_array<MDeformWeight>(1, "deformWeight");
      dverts[i].dw[0].def_nr = i % 2;
      dverts[i].dw[0].weight = 0.25f;
      dverts[i].totweight = 1;
    }
    QKE_mesh_refresh_layer_pointers(me);
    ASSERT_EQ(QVO_write_file(qfd->main, (folder / "grouped.quorv").c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
  }
  const std::string said =
      windowed("c = obj('Cube')\n"
               "say([g.name for g in c.vertex_groups])\n"
               "say(qpy.ops.object.editmode_toggle(), qpy.ops.mesh.select_all())\n"
               "say(qpy.ops.mesh.separate(type='SELECTED'))\n"
               "say(qpy.ops.object.editmode_toggle())\n"
               "say(sorted((o.name, [g.name for g in o.vertex_groups]) for o in qpy.data.objects "
               "if o.type == 'MESH'))\n",
               "grouped.quorv");
  EXPECT_EQ(said, "['Left', 'Right']\n"
                  "{'FINISHED'} {'FINISHED'}\n"
                  "{'FINISHED'}\n"
                  "{'FINISHED'}\n"
                  "[('Cube', ['Left', 'Right']), ('Cube.001', ['Left', 'Right'])]\n"
                  "done\n");
}

/* In the window the requests a script makes are carried out: an area shows the requested editor
 * as soon as its type is set (the update has the context), keeping the space it showed before,
 * also across an editor that makes no space of its own (the console, not built yet); a screen
 * shows another scene only once the notifier pass has handled the request, which the first draw
 * of a script header in the 3D view sees. */
TEST_F(ProgramBehaviour, AreaAndSceneSwitchesInTheWindow)
{
  const std::string said = windowed(
      "C = qpy.context\n"
      "area = [a for a in C.screen.areas if a.type == 'OUTLINER'][0]\n"
      "for kind in ('VIEW_3D', 'OUTLINER', 'CONSOLE', 'OUTLINER'):\n"
      "    area.type = kind\n"
      "    say(area.type, [s.type for s in area.spaces], len(area.regions) > 0)\n"
      "first = C.screen.scene\n"
      "C.screen.scene = qpy.data.scenes.new('Other')\n"
      "say(C.screen.scene == first)\n"
      "class Probe(qpy.types.Header):\n"
      "    qv_idname = 'VIEW3D_HT_probe'\n"
      "    qv_space_type = 'VIEW_3D'\n"
      "    def draw(self, context):\n"
      "        b = __import__('builtins')\n"
      "        if not hasattr(b, 'probed'):\n"
      "            b.probed = True\n"
      "            with open('result.txt', 'a') as f:\n"
      "                f.write(context.screen.scene.name + '\\ndone\\n')\n"
      "qpy.types.register(Probe)\n"
      "out.close()\n"
      /* The script's own last line goes elsewhere: the header's draw ends the result. */
      "out = open('script_end.txt', 'w')\n");
  EXPECT_EQ(said, "VIEW_3D ['VIEW_3D', 'OUTLINER'] True\n"
                  "OUTLINER ['OUTLINER', 'VIEW_3D'] True\n"
                  "CONSOLE ['CONSOLE', 'OUTLINER', 'VIEW_3D'] True\n"
                  "OUTLINER ['OUTLINER', 'CONSOLE', 'VIEW_3D'] True\n"
                  "True\n"
                  "Other\n"
                  "done\n");
}

/* The program with its window ends, cleanly and without leaked blocks, when a script given with
 * -P asks it to and when it is sent the termination signal (before, the script's request was
 * dropped and the program then sat through the signal as well). */
TEST_F(ProgramBehaviour, ScriptExitAndTerminationSignalEndTheWindowedProgram)
{
  QV_XVFB_REQUIRE();
  const struct {
    const char *name, *body;
    bool signal;
    int status;
  } rows[] = {
      {"exit_quorvix from the script", "say(qpy.ops.wm.exit_quorvix())\n", false, 0},
      {"SIGTERM once the script ran", "", true, 128 + SIGTERM},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(folder / "result.txt");
    write("s.py", script_text(row.body));
    int pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"doc.quorv", "-P", "s.py"});
    ASSERT_GT(pid, 0);
    if (row.signal) {
      QV_wait_until([&] { return read("result.txt").ends_with("done\n"); },
                    std::chrono::seconds(60), std::chrono::milliseconds(50));
      kill(pid, SIGTERM);
    }
    int status = 0;
    const bool ended = QV_wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                     std::chrono::seconds(60), std::chrono::milliseconds(50));
    if (!ended) {
      QV_test_program_stop(&pid);
      ADD_FAILURE() << "the program did not end: " << read("out.txt");
      continue;
    }
    QV_xvfb_wait_windows_gone(pid);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    EXPECT_EQ(code, row.status) << read("out.txt");
    const std::string out = read("out.txt");
    EXPECT_NE(out.find("\nQuorvix quit\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error Totblock"), std::string::npos) << out;
  }
}

/* The program's own headers as the window draws them: the 3D view's menus, then the header
 * template's buttons; the info header's menus and the scene statistics of the start-up
 * document. Each header's layout is read once, right after the header drew into it. */
TEST_F(ProgramBehaviour, HeadersShowTheirMenusTemplatesAndStatistics)
{
  QV_XVFB_REQUIRE();
  const std::string said = windowed(
      /* The script's globals go when it ends; the draws come later. */
      "__import__('builtins').seen = {}\n"
      "def probe(cls):\n"
      "    original = cls.draw\n"
      "    def draw(self, context):\n"
      "        original(self, context)\n"
      "        seen = __import__('builtins').seen\n"
      "        if cls.__name__ in seen:\n"
      "            return\n"
      "        seen[cls.__name__] = self.layout.introspect()\n"
      "        if len(seen) == 2:\n"
      "            with open('result.txt', 'a') as f:\n"
      "                for name in sorted(seen):\n"
      "                    f.write(name + ' ' + seen[name] + '\\n')\n"
      "                f.write('done\\n')\n"
      "    cls.draw = draw\n"
      "probe(qpy.types.VIEW3D_HT_header)\n"
      "probe(qpy.types.INFO_HT_header)\n"
      "out.close()\n"
      "out = open('script_end.txt', 'w')\n");
  /* The button texts of each header's line, in order. */
  auto texts = [&](const std::string &header) {
    std::vector<std::string> found;
    const size_t line = said.find(header + " ");
    const size_t end = said.find('\n', line);
    const std::string marker = "'draw_string':'''";
    for (size_t at = said.find(marker, line); line != std::string::npos && at < end;
         at = said.find(marker, at + 1)) {
      const size_t from = at + marker.size();
      found.push_back(said.substr(from, said.find("'''", from) - from));
    }
    return found;
  };
  const std::vector<std::string> view = texts("VIEW3D_HT_header");
  ASSERT_GE(view.size(), 8u) << said;
  EXPECT_EQ(std::vector<std::string>(view.begin() + 2, view.begin() + 8),
            (std::vector<std::string>{"View", "Select", "Object", "Object Mode ", "Solid ",
                                      "Bounding Box Center "}))
      << said;
  EXPECT_NE(std::find(view.begin(), view.end(), "Global"), view.end()) << said;
  const std::vector<std::string> info = texts("INFO_HT_header");
  ASSERT_EQ(info.size(), 7u) << said;
  EXPECT_EQ(std::vector<std::string>(info.begin() + 2, info.begin() + 6),
            (std::vector<std::string>{"File", "Add", "Render", "Help"}))
      << said;
  EXPECT_TRUE(info[6].starts_with("Ve:8 | Fa:6 | Ob:1-3 | La:1 | Mem:")) << info[6];
  EXPECT_TRUE(info[6].ends_with("M | Cube")) << info[6];
}

} // namespace
