/* What scripts read and write through the data-access definitions, end to end: the test builds a
 * document with a strip and a keying node, `quorvix -b doc.quorv -P s.py` reads and changes
 * them and saves the document, and the test reads the saved fields back; and what scripts are
 * told by the definitions (method parameters, refused enum values, the dependency sort). */

#include "document_reader.h"
#include "run_program.h"

#include "QKE_global.h"
#include "QKE_node.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "node_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

struct NodeStartUp : ReaderStartUp {
  void SetUp() override
  {
    ReaderStartUp::SetUp();
    QKE_node_hooks_install();
    QKE_node_system_init();
  }
  void TearDown() override
  {
    ReaderStartUp::TearDown();
    QKE_node_system_free();
  }
};

[[maybe_unused]] testing::Environment *const node_start_up =
    testing::AddGlobalTestEnvironment(new NodeStartUp);

constexpr int CHROMA_MATTE = 237;

struct ScriptDefinitions : ProgramFolderTest {
  /* The start-up document with image strip "A" at full opacity, as a new strip is, and a
   * compositing tree holding one chroma key. */
  void write_document()
  {
    QuorvFileData *qfd = QVO_read_document_file(QV_STARTUP_DOC, nullptr);
    ASSERT_NE(qfd, nullptr);
    Scene *scene = static_cast<Scene *>(qfd->main->scenes.first);
    ASSERT_NE(scene, nullptr);
    Editing *ed = MEM_calloc_struct<Editing>("addseq");
    ed->seqbasep = &ed->seqbase;
    scene->ed = ed;
    Sequence *seq = MEM_calloc_struct<Sequence>("Sequence");
    std::memcpy(seq->name, "SQA", 4);
    seq->type = SEQ_TYPE_IMAGE;
    seq->machine = 1;
    seq->start = seq->startdisp = 1;
    seq->len = 1;
    seq->enddisp = 2;
    seq->mul = 1.0f;
    seq->blend_opacity = 100.0f;
    seq->strip = MEM_calloc_struct<Strip>("Strip");
    seq->strip->us = 1;
    seq->strip->len = 1;
    seq->strip->stripdata = MEM_calloc_array<StripElem>(1, "StripElem");
    QVI_str_copy_bounded(seq->strip->stripdata[0].name, "f.png", sizeof(StripElem::name));
    QVI_list_push_back(&ed->seqbase, seq);

    Main *saved = QKE_globals.main;
    QKE_globals.main = qfd->main;
    bNodeTree *tree = QKE_node_tree_add(NTREE_COMPOSIT);
    QKE_globals.main = saved;
    ASSERT_NE(tree, nullptr);
    scene->nodetree = tree;
    scene->use_nodes = 1;
    bNode *key = QKE_node_add(tree, CHROMA_MATTE, nullptr, nullptr);
    ASSERT_TRUE(key && key->storage);
    ASSERT_EQ(QVO_write_file(qfd->main, (folder / "doc.quorv").c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
  }

  /* Runs body (after the say and fails helpers, with sce the first scene) on doc.quorv; what it
   * said, with the program's status and messages in r_outcome. */
  std::string script(const std::string &body, Outcome *r_outcome)
  {
    write_text_file(folder / "s.py", std::string("import qpy\n"
                                                 "out = open('result.txt', 'w')\n") +
                                         QV_SCRIPT_SAY_AND_FAILS + "sce = qpy.data.scenes[0]\n" +
                                         body + "out.close()\n");
    *r_outcome = run_quorvix({"-b", "doc.quorv", "-P", "s.py"}, folder);
    return read_text_file(folder / "result.txt");
  }
};

/* Each value is written by a script and read back; the saved document holds the field. Before,
 * the strip's opacity read 100.0 where the definition takes 0 to 1, so 50 % could not be set,
 * and the keying thresholds were clamped to their interface range before their setter, which
 * keeps any value. */
TEST_F(ScriptDefinitions, ValuesReadBackAsTheDefinitionsSay)
{
  write_document();
  const std::string saved = (folder / "saved.quorv").string();
  const struct {
    const char *name, *statement, *expression, *said;
  } rows[] = {
      {"opacity of a new strip", "", "a.blend_opacity", "1.0"},
      {"opacity set to a half", "a.blend_opacity = 0.5", "a.blend_opacity", "0.5"},
      {"opacity past full", "a.blend_opacity = 3", "a.blend_opacity", "1.0"},
      {"acceptance past its slider", "key.acceptance = 200", "key.acceptance", "200.0"},
      {"cutoff never passes acceptance", "key.cutoff = 500", "key.cutoff", "200.0"},
      {"F-curve data path", "fc.data_path = 'rotation_euler'", "fc.data_path", "rotation_euler"},
      /* Left as the value of the document saved below. */
      {"opacity saved", "a.blend_opacity = 0.25", "a.blend_opacity", "0.25"},
  };
  std::string body = "a = sce.sequence_editor.sequences['A']\n"
                     "key = [n for n in sce.nodetree.nodes "
                     "if type(n).__name__ == 'CompositorNodeChromaMatte'][0]\n"
                     "fc = qpy.data.actions.new('Act').fcurves.new('location', 1)\n";
  std::string expected;
  for (const auto &row : rows) {
    body += std::string(row.statement) + "\nsay(" + row.expression + ")\n";
    expected += std::string(row.said) + "\n";
  }
  body += "say(qpy.ops.wm.save_mainfile(path=r'" + saved + "'))\n";
  expected += "{'FINISHED'}\n";
  Outcome r;
  const std::string said = script(body, &r);
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream got(said), want(expected);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::string got_line, want_line;
    std::getline(got, got_line);
    std::getline(want, want_line);
    EXPECT_EQ(got_line, want_line) << said << r.err;
  }

  QuorvFileData *qfd = QVO_read_document_file(saved.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  const Scene *scene = static_cast<const Scene *>(qfd->main->scenes.first);
  ASSERT_TRUE(scene && scene->ed && scene->nodetree);
  const Sequence *a = static_cast<const Sequence *>(scene->ed->seqbase.first);
  ASSERT_NE(a, nullptr);
  /* The strip keeps percent, as the renderer reads it. */
  EXPECT_FLOAT_EQ(a->blend_opacity, 25.0f);
  const bNode *key = static_cast<const bNode *>(scene->nodetree->nodes.first);
  ASSERT_TRUE(key && key->storage);
  EXPECT_FLOAT_EQ(static_cast<const NodeChroma *>(key->storage)->t1, 200.0f);
  QVO_free_document_data(qfd);
}

/* What a script is told: a method parameter's description, every item of a refused enum (the
 * list was cut at 200 bytes, inside the modifier types), a brush name no slot holds (it was
 * ignored without a word), the shape key just added as the active one (it was none), and the
 * dependency sort's "cyclic" report only for objects on a cycle (it was printed for the child of a
 * parent that no base of the scene holds). */
TEST_F(ScriptDefinitions, WhatAScriptIsTold)
{
  write_document();
  const struct {
    const char *name, *body, *said;
  } rows[] = {
      {"modifiers.new's name",
       "say(qpy.data.objects['Cube'].modifiers.rna_type.functions['new'].parameters['name']"
       ".description)\n",
       "Name of the new modifier.\n"},
      {"an unknown modifier type",
       "fails(lambda: qpy.data.objects['Cube'].modifiers.new('X', 'NO_SUCH'))\n",
       "TypeError: ObjectModifiers.new(): error with argument 2, \"type\" -  enum \"NO_SUCH\" not "
       "found in ('ARRAY', 'BEVEL', 'BOOLEAN', 'BUILD', 'DECIMATE', 'EDGE_SPLIT', 'MASK', "
       "'MIRROR', 'MULTIRES', 'SCREW', 'SOLIDIFY', 'SUBSURF', 'UV_PROJECT', 'ARMATURE', 'CAST', "
       "'CURVE', 'DISPLACE', 'HOOK', 'LATTICE', 'MESH_DEFORM', 'SHRINKWRAP', 'SIMPLE_DEFORM', "
       "'SMOOTH', 'WAVE', 'CLOTH', 'COLLISION', 'EXPLODE', 'FLUID_SIMULATION', "
       "'PARTICLE_INSTANCE', 'PARTICLE_SYSTEM', 'SMOKE', 'SOFT_BODY', 'SURFACE')\n"},
      {"a brush name no slot holds",
       "qpy.ops.paint.texture_paint_toggle()\n"
       "paint = sce.tool_settings.image_paint\n"
       "fails(lambda: setattr(paint, 'active_brush_name', 'No Such'))\n"
       "paint.active_brush_name = 'Brush'\n"
       "say(paint.active_brush_name)\n",
       "ValueError: qpy_struct: item.attr = val: ImagePaint.active_brush_name: no brush slot holds "
       "a brush named \"No Such\"\nBrush\n"},
      {"a new fluid modifier's settings",
       "say(type(qpy.data.objects['Cube'].modifiers.new('F', 'FLUID_SIMULATION').settings)"
       ".__name__)\n",
       "FluidSettings\n"},
      {"shape keys added",
       "ob = qpy.data.objects['Cube']\n"
       "say(ob.add_shape_key('Basis').name, ob.active_shape_key.name)\n"
       "say(ob.add_shape_key('Smile').name, ob.active_shape_key.name, ob.active_shape_key_index)\n",
       "Basis Basis\nSmile Smile 1\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Outcome r;
    EXPECT_EQ(script(row.body, &r), row.said) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
  }

  const struct {
    const char *name, *body;
    bool cyclic;
  } sorts[] = {
      {"parent in no base of the scene",
       "qpy.data.objects['Cube'].parent = qpy.data.objects.new('Elsewhere', None)\n", false},
      {"targets of each other",
       "c, l = qpy.data.objects['Cube'], qpy.data.objects['Lamp']\n"
       "c.constraints.new('COPY_LOCATION').target = l\n"
       "l.constraints.new('COPY_LOCATION').target = c\n",
       true},
  };
  for (const auto &row : sorts) {
    SCOPED_TRACE(row.name);
    Outcome r;
    script(row.body, &r);
    EXPECT_EQ(r.out.find("cyclic OBCube\n") != std::string::npos, row.cyclic) << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

} // namespace
