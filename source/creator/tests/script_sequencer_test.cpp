/* Strips and grease pencil through scripts end to end: the test builds a document with a
 * sequence editor and a grease-pencil block, `quorvix -b doc.quorv -P s.py` reads and changes
 * them through the scripting layer and saves the document, and the test reads the saved file
 * back. */

#include "document_reader.h"
#include "run_program.h"

#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "gpencil_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{


// Runs while namespace-scope variables are initialised, so the environment is registered before
// the tests start. GoogleTest takes ownership of the object, so nothing here deletes it; the
// variable exists only for that registration.
[[maybe_unused]] testing::Environment *const reader_start_up =
    testing::AddGlobalTestEnvironment(new ReaderStartUp);

// Fills a strip by hand and appends it to list. The end frame is exclusive: start 10 with len 5
// gives startdisp 10 and enddisp 15, so the strip shows frames 10 to 14. Name clashes and overlaps
// are not checked, so callers pick values that fit together.
Sequence *add_strip(ListBase *list, int type, const char *name, int channel, int start, int len,
                    int elements)
{
  Sequence *seq = MEM_calloc_struct<Sequence>("Sequence");
  // The name carries a two-byte prefix, with the visible part starting at offset 2. The bounded
  // copy below therefore gets two bytes less than the whole array, and find_strip skips the same
  // two bytes.
  std::memcpy(seq->name, "SQ", 2);
  QVI_str_copy_bounded(seq->name + 2, name, sizeof(seq->name) - 2);
  seq->type = type;
  seq->machine = channel;
  seq->start = seq->startdisp = start;
  seq->len = len;
  seq->enddisp = start + len;
  // The allocation is zeroed, so factors that have to be one are set explicitly.
  seq->mul = seq->strobe = 1.0f;
  seq->strip = MEM_calloc_struct<Strip>("Strip");
  seq->strip->us = 1;
  seq->strip->len = elements;
  // The meta strip passes 0 elements and keeps a null stripdata.
  if (elements) {
    seq->strip->stripdata = MEM_calloc_array<StripElem>(size_t(elements), "StripElem");
    for (int i = 0; i < elements; i++) {
      // The number in the file name is the element's index, which lets the script's answer show
      // which element was picked.
      std::snprintf(seq->strip->stripdata[i].name, sizeof(StripElem::name), "f%03d.png", i);
    }
  }
  QVI_list_push_back(list, seq);
  return seq;
}

// Searches depth first: a strip is compared before the strips nested in it, and those before its
// next sibling. The first match wins, and null means no strip at any depth has the name. The
// result still belongs to the list.
const Sequence *find_strip(const ListBase &list, const char *name)
{
  for (const Sequence *seq = static_cast<const Sequence *>(list.first); seq; seq = seq->next) {
    if (std::strcmp(seq->name + 2, name) == 0) {
      return seq;
    }
    if (const Sequence *inner = find_strip(seq->seqbase, name)) {
      return inner;
    }
  }
  return nullptr;
}

struct ScriptSequencer : ProgramFolderTest {

  /* The start-up document with strips A, B (both channel 1) and meta M holding C in its scene
   * "Edit", and grease pencil "Notes" with two layers, the first with a frame of two strokes,
   * one of them without points. */
  void write_document()
  {
    // The document has its own Main, separate from the global one, and lives until it is freed at
    // the end of this function.
    QuorvFileData *qfd = QVO_read_document_file(QV_STARTUP_DOC, nullptr);
    ASSERT_NE(qfd, nullptr);
    Scene *scene = static_cast<Scene *>(qfd->main->scenes.first);
    ASSERT_NE(scene, nullptr);
    QVI_str_copy_bounded(scene->id.name + 2, "Edit", sizeof(scene->id.name) - 2);
    Editing *ed = MEM_calloc_struct<Editing>("addseq");
    // Points into the same allocation, at the top-level strip list.
    ed->seqbasep = &ed->seqbase;
    scene->ed = ed;
    // A and M both cover frames 10 to 14, on channels 1 and 2, while B starts clear of them at 40.
    // Moving B to 12 later makes it collide with both, so channel 3 is the first one free. C can
    // share channel 1 with A because it sits in the meta strip's own list.
    add_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "A", 1, 10, 5, 5);
    add_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "B", 1, 40, 5, 5);
    Sequence *meta = add_strip(&ed->seqbase, SEQ_TYPE_META, "M", 2, 10, 5, 0);
    add_strip(&meta->seqbase, SEQ_TYPE_IMAGE, "C", 1, 10, 5, 5);

    // The create call takes no Main, so the global one is swapped to make the block land in this
    // document. It is put back before the assertion, which may return early, so the global never
    // keeps pointing at a Main that is freed below.
    Main *saved = QKE_globals.main;
    QKE_globals.main = qfd->main;
    bGPdata *gpd = QKE_gpencil_data_create("Notes");
    QKE_globals.main = saved;
    ASSERT_NE(gpd, nullptr);
    bGPDlayer *first = QKE_gpencil_layer_create(gpd);
    QKE_gpencil_layer_create(gpd);
    bGPDframe *frame = QKE_gpencil_frame_create(first, 5);
    ASSERT_NE(frame, nullptr);
    // The stroke without points keeps a null points array, so the script's [3, 0] also covers
    // reading an empty stroke.
    for (int points : {3, 0}) {
      bGPDstroke *stroke = MEM_calloc_struct<bGPDstroke>("gp_stroke");
      stroke->totpoints = points;
      stroke->thickness = 2;
      if (points) {
        stroke->points = MEM_calloc_array<bGPDspoint>(size_t(points), "gp_stroke_points");
      }
      QVI_list_push_back(&frame->strokes, stroke);
    }
    scene->gpd = gpd;
    // The scene's pointer was assigned directly, so its use of the block is counted by hand.
    gpd->id.us++;
    ASSERT_EQ(QVO_write_file(qfd->main, (folder / "doc.quorv").c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
  }
};

TEST_F(ScriptSequencer, StripsAndGreasePencilChangedFromAScriptAreSaved)
{
  write_document();
  const std::string saved = (folder / "saved.quorv").string();
  // The script opens result.txt by a relative name, so it relies on the program running with
  // folder as its working directory. The save path is absolute.
  write_text_file(folder / "s.py",
                  std::string("import qpy\n"
                              "out = open('result.txt', 'w')\n") +
                      QV_SCRIPT_SAY_AND_FAILS +
                      "sce = qpy.data.scenes['Edit']\n"
                      "ed = sce.sequence_editor\n"
                      "say([s.name for s in ed.sequences_all], [s.name for s in ed.sequences])\n"
                      "a, b = ed.sequences['A'], ed.sequences['B']\n"
                      "say(type(a).__name__, type(ed.sequences['M']).__name__)\n"
                      "b.frame_start = 12\n"
                      "say(b.channel, b.frame_final_start)\n"
                      "b.name = 'A'\n"
                      "say(b.name)\n"
                      "a.frame_final_start = 7\n"
                      "say(a.frame_still_start, a.frame_offset_start, a.frame_final_start)\n"
                      "say(a.getStripElem(11).filename, a.getStripElem(30))\n"
                      "a.use_crop = True\n"
                      "a.crop.top = 7\n"
                      "a.use_crop = False\n"
                      "a.use_crop = True\n"
                      "say(a.crop.top)\n"
                      "a.use_color_balance = True\n"
                      "say(tuple(a.color_balance.gain))\n"
                      "gp = sce.grease_pencil\n"
                      "one, two = gp.layers[0], gp.layers[1]\n"
                      "one.active = True\n"
                      "two.active = True\n"
                      "say(one.active, two.active)\n"
                      "one.line_thickness = 0\n"
                      "two.line_thickness = 20\n"
                      "one.opacity = 0.1\n"
                      "frame = one.frames[0]\n"
                      "frame.frame_number = -4\n"
                      "say(one.line_thickness, two.line_thickness, round(one.opacity, 3), "
                      "frame.frame_number)\n"
                      "say([len(s.points) for s in frame.strokes])\n"
                      "say(qpy.ops.wm.save_mainfile(path=r'" +
                      saved +
                      "'))\n"
                      "say('done')\n"
                      "out.close()\n");
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "s.py"}, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  // B moves to channel 3, and its new name gets a suffix because A is taken. Starting A at 7 puts
  // 10 - 7 = 3 still frames before its content, with no offset. Frame 11 is then still element 11
  // - 10 = 1, while frame 30 lies outside the strip. The crop value survives switching the crop
  // off and on. Activating the second layer deactivates the first. Out-of-range values are
  // clamped: thickness 0 to 1 and 20 to 10, opacity 0.1 to 0.3, frame -4 to 0.
  EXPECT_EQ(read_text_file(folder / "result.txt"),
            "['A', 'B', 'M', 'C'] ['A', 'B', 'M']\n"
            "ImageSequence MetaSequence\n"
            "3 12\n"
            "A.001\n"
            "3 0 7\n"
            "f001.png None\n"
            "7\n"
            "(1.0, 1.0, 1.0)\n"
            "False True\n"
            "1 10 0.3 0\n"
            "[3, 0]\n"
            "{'FINISHED'}\n"
            "done\n")
      << r.err;

  // Reading the saved file in the test process checks the stored data itself, independently of
  // what the scripting layer reported.
  QuorvFileData *qfd = QVO_read_document_file(saved.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  Scene *scene = named<Scene>(qfd->main->scenes, "Edit");
  ASSERT_TRUE(scene && scene->ed && scene->gpd);
  const Sequence *a = find_strip(scene->ed->seqbase, "A");
  // The strip built as B is looked up by the name the rename left it with.
  const Sequence *b = find_strip(scene->ed->seqbase, "A.001");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->machine, 3);
  EXPECT_EQ(b->startdisp, 12);
  EXPECT_EQ(a->startstill, 3);
  ASSERT_NE(a->strip->crop, nullptr);
  EXPECT_EQ(a->strip->crop->top, 7);
  EXPECT_TRUE(a->flag & SEQ_USE_CROP);
  ASSERT_NE(a->strip->color_balance, nullptr);
  // The script read only gain, so this checks another default of the colour balance that switching
  // the option on created.
  EXPECT_EQ(a->strip->color_balance->lift[2], 1.0f);
  const bGPDlayer *one = static_cast<const bGPDlayer *>(scene->gpd->layers.first);
  ASSERT_TRUE(one && one->next);
  EXPECT_EQ(one->thickness, 1);
  EXPECT_EQ(one->next->thickness, 10);
  // The layer's opacity is stored as the fourth component of its colour.
  EXPECT_FLOAT_EQ(one->color[3], 0.3f);
  EXPECT_FALSE(one->flag & GP_LAYER_ACTIVE);
  EXPECT_TRUE(one->next->flag & GP_LAYER_ACTIVE);
  const bGPDframe *frame = static_cast<const bGPDframe *>(one->frames.first);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->framenum, 0);
  QVO_free_document_data(qfd);
}

/* A scene whose strip shows a render of the scene itself renders as an animation, every frame:
 * its strip directly, or a second scene whose compositing reads the first one's render layers
 * (which cannot render inside their own frame and stay empty, said in one line). */
TEST_F(ScriptSequencer, AnimationOfASceneShowingItselfRendersEveryFrame)
{
  // The name labels failures, the script is appended to the shared setup, and err is text the
  // program's error output has to contain.
  struct Row {
    const char *name, *script, *err;
  };
  // In the second row the new scene is found as the one that is not the context scene. Its render
  // layers node points back at the context scene, which in turn shows it as a strip, and that
  // closes the loop.
  const Row rows[] = {
      {"its own strip",
       "qpy.ops.sequencer.scene_strip_add(scene=S.name, channel=1, frame_start=1)\n", ""},
      {"a strip of a scene compositing its render layers",
       "qpy.ops.scene.new(type='LINK_OBJECTS')\n"
       "shot = [s for s in qpy.data.scenes if s != S][0]\n"
       "shot.use_nodes = True\n"
       "shot.render.use_compositing = True\n"
       "shot.nodetree.nodes['Render Layers'].scene = S\n"
       "qpy.ops.sequencer.scene_strip_add(scene=shot.name, channel=1, frame_start=1)\n",
       "Scene: its frame is rendering around this one; its render layers stay empty\n"},
  };
  // One copy serves both rows, since neither script saves the document.
  std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Five percent resolution and two frames keep the renders small, and the range matches the two
    // file names checked below.
    write_text_file(folder / "s.py", std::string("import qpy\n"
                                                 "S = qpy.context.scene\n"
                                                 "S.render.use_sequencer = True\n"
                                                 "S.render.resolution_percentage = 5\n"
                                                 "S.render.output_path = '//frame_'\n"
                                                 "S.render.file_format = 'PNG'\n"
                                                 "S.frame_start, S.frame_end = 1, 2\n") +
                                         row.script);
    // Arguments act in order, so -P has to come before -a for the animation to use the script's
    // settings.
    const Outcome o = run_quorvix({"-b", "doc.quorv", "-P", "s.py", "-a"}, folder);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.err.find(row.err), std::string::npos) << o.err;
    for (const char *frame : {"frame_0001.png", "frame_0002.png"}) {
      // Both rows write the same file names, so a picture left by the first would satisfy a check
      // for existence in the second. The saved message comes from this run alone.
      EXPECT_NE(o.out.find("Saved: " + (folder / frame).string()), std::string::npos)
          << frame << "\n"
          << o.out << o.err;
    }
  }
}

} // namespace
