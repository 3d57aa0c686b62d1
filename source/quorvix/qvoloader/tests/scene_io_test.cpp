/* Scenes written by the scene type writer and read back with its direct and library linkers:
 * the block order of the sequencer's editing data, a full scene round trip through undo steps
 * and files, the repairs of library linking (lost bases, legacy sound strips) and damaged
 * documents whose strips, shown lists and brush slots name what they should not. */

#include "scene_fixture.h"

#include "QKE_global.h"
#include "QKE_sequencer.h"
#include "QKE_sound_audio.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace qvo_scenetest;

namespace
{

// Adds nothing to the fixture; it only gives the writer, round-trip and linking tests a suite name
// apart from SceneDamage, which keeps a written document to alter.
struct SceneIO : SceneFixture {
};

/* A small property group with an integer and a string. */
IDProperty *make_group(const char *name)
{
  // The group is made from an empty template, as its content is added afterwards. The template val
  // is then reused for both members, so each property has to be created before val is set for the
  // next one.
  IDProperty *group = IDP_create(IDP_GROUP, {}, name);
  IDPropertyTemplate val = {};
  val.i = 7;
  IDP_group_add(group, IDP_create(IDP_INT, val, "seven"));
  val.str = "mpeg4";
  IDP_group_add(group, IDP_create(IDP_STRING, val, "codec"));
  return group;
}

// Fills a block with a pattern that depends on the seed and wraps at 256: length 10 with seed 1
// gives 1, 4, 7 up to 28, while seed 50 starts 50, 53. Buffers made with different seeds differ
// from the first byte, so a codec buffer read back into the wrong field fails its comparison. The
// caller has to store the length beside the pointer.
void *make_bytes(int length, int seed)
{
  unsigned char *bytes = static_cast<unsigned char *>(MEM_alloc_block(size_t(length), "codec"));
  for (int i = 0; i < length; i++) {
    bytes[i] = (unsigned char)(seed + 3 * i);
  }
  return bytes;
}

/* The editing data shared by the writer and round-trip tests, by name:
 *   A  image, 3 files, crop and translation  \ one Strip
 *   B  image                                  /
 *   M  meta holding C (movie with a proxy); being edited
 *   W  wipe over A and B (no third input)
 *   S  speed over W, with a frame map
 *   K  colour, no inputs */
struct Strips {
  // Shortcuts to strips that belong to the scene's own lists. After a write, the same addresses
  // also serve as keys, because each block of the document carries the address its record had in
  // the session.
  Sequence *a, *b, *m, *c, *w, *s, *k;
};

// Builds the data in the session only; nothing is written here. The order of the make_strip()
// calls is the list order the tests rely on: A, B, M, W, S, K at the top, with C inside M.
Strips make_editing_data(Scene *sce)
{
  Editing *ed = make_editing(sce);
  Strips st;
  st.a = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "A", 1, 3);
  st.a->strip = make_media(3, "//frames/");
  // Flags and records are set as pairs here. The reader clears a crop flag that has no crop
  // record, so a flag set without its record would not survive the flag comparison of the round
  // trip.
  st.a->flag |= SEQ_USE_CROP | SEQ_USE_TRANSFORM;
  st.a->strip->crop = MEM_calloc_struct<StripCrop>("StripCrop");
  *st.a->strip->crop = {1, 2, 3, 4};
  st.a->strip->transform = MEM_calloc_struct<StripTransform>("StripTransform");
  *st.a->strip->transform = {5, -6};
  st.b = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "B", 4, 3);
  st.b->strip = st.a->strip;
  // Copying the pointer counts no user, so the count is set by hand to the two holders, A and B.
  st.b->strip->us = 2;
  // The last two arguments are the start frame and the length. M and its content C both cover 10
  // to 30, so the meta strip spans exactly what it holds.
  st.m = make_strip(&ed->seqbase, SEQ_TYPE_META, "M", 10, 20);
  st.c = make_strip(&st.m->seqbase, SEQ_TYPE_MOVIE, "C", 10, 20);
  st.c->strip = make_media(1, "//movies/");
  st.c->flag |= SEQ_USE_PROXY;
  st.c->strip->proxy = MEM_calloc_struct<StripProxy>("StripProxy");
  std::strcpy(st.c->strip->proxy->dir, "//proxies/");
  st.c->strip->proxy->quality = 90;
  // A covers frames 1 to 4 and B 4 to 7, so a wipe that starts at 1 and lasts 6 frames spans both
  // of its inputs.
  st.w = make_strip(&ed->seqbase, SEQ_TYPE_WIPE, "W", 1, 6);
  st.w->seq1 = st.a;
  st.w->seq2 = st.b;
  st.w->strip = make_media(0, "");
  WipeVars *wipe = MEM_calloc_struct<WipeVars>("wipevars");
  wipe->edgeWidth = 0.25f;
  wipe->wipetype = 4;
  st.w->effectdata = wipe;
  st.s = make_strip(&ed->seqbase, SEQ_TYPE_SPEED, "S", 1, 6);
  st.s->seq1 = st.w;
  st.s->strip = make_media(0, "");
  SpeedControlVars *speed = MEM_calloc_struct<SpeedControlVars>("speedcontrolvars");
  speed->globalSpeed = 2.0f;
  speed->flags = 4;
  speed->length = 6;
  // One float for each of the 6 frames given by length. The map is not saved: the writer test
  // expects no block for it and the round trip expects a null pointer after reading.
  speed->frameMap = MEM_calloc_array<float>(6, "frameMap");
  st.s->effectdata = speed;
  st.k = make_strip(&ed->seqbase, SEQ_TYPE_COLOR, "K", 40, 5);
  SolidColorVars *colour = MEM_calloc_struct<SolidColorVars>("solidcolor");
  colour->col[0] = colour->col[1] = colour->col[2] = 0.5f;
  st.k->effectdata = colour; /* no Strip: its settings are still the strip's */

  // Records the step into M: parseq is the meta strip that was entered and oldbasep the list that
  // was shown before, here the top one.
  MetaStack *ms = MEM_calloc_struct<MetaStack>("metastack");
  ms->parseq = st.m;
  ms->oldbasep = &ed->seqbase;
  QVI_list_push_back(&ed->metastack, ms);
  // This address lies inside M's record, not at the start of a written block, and the same holds
  // for oldbasep within Editing. A plain lookup by block address cannot find either, which is why
  // the damage tests try such addresses one by one.
  ed->seqbasep = &st.m->seqbase;
  ed->act_seq = st.c;
  return st;
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Writer                                                                  */

TEST_F(SceneIO, EditingWritesStripRecordsFirstAndSharedStripOnce)
{
  Scene *sce = add_scene("Scene");
  const Strips st = make_editing_data(sce);
  const Document doc = parse_document(write_undo());

  // After the Sequence records, the data of each strip follows in the same strip order. Effect
  // settings come before the strip's Strip, and a Strip is followed by its crop, transform or
  // proxy and then its files. B adds nothing, as its Strip was already written for A; M has no
  // data of its own, and W and S have a Strip without files.
  const std::vector<std::string> expected = {"Editing",
                                             "Sequence",
                                             "Sequence",
                                             "Sequence",
                                             "Sequence",
                                             "Sequence",
                                             "Sequence",
                                             "Sequence", /* A B C M W S K */
                                             "Strip",
                                             "StripCrop",
                                             "StripTransform",
                                             "StripElem", /* A: the shared Strip */
                                             "Strip",
                                             "StripProxy",
                                             "StripElem", /* C */
                                             "WipeVars",
                                             "Strip", /* W (no files: not a media type) */
                                             "SpeedControlVars",
                                             "Strip",          /* S */
                                             "SolidColorVars", /* K */
                                             "MetaStack"};
  // Lists the struct names of the blocks that follow the scene's own, so the comparison covers
  // both which blocks exist and their order.
  std::vector<std::string> after = blocks_after(doc, sce);
  ASSERT_GE(after.size(), 1u);
  /* The scene has no properties, animation data or bases here; the tool settings are absent. */
  EXPECT_EQ(after, expected);

  /* Records are keyed by their addresses: the meta strip follows its contents. */
  std::vector<const void *> sequences;
  // The seven Sequence entries look alike in the list of names. Their order can only be told from
  // the old addresses, which are compared with the session's pointers.
  for (const Block &block : doc.blocks) {
    if (struct_of(block) == "Sequence") {
      sequences.push_back(reinterpret_cast<const void *>(uintptr_t(block.head.old)));
    }
  }
  // C stands before M although M comes first in the editing data: the contents of a meta strip are
  // written ahead of the strip itself.
  const std::vector<const void *> order = {st.a, st.b, st.c, st.m, st.w, st.s, st.k};
  EXPECT_EQ(sequences, order);
  for (const Block &block : doc.blocks) {
    // C has a StripElem block too, so the block is picked by the address of A's array. Its count
    // is 3, one for each image file.
    if (struct_of(block) == "StripElem" &&
        block.head.old == uint64_t(uintptr_t(st.a->strip->stripdata))) {
      EXPECT_EQ(block.head.nr, 3) << "image files counted from the allocation";
    }
  }
  // These look at the session's strips, not at the document: writing leaves done at 1 on the Strip
  // records it handled, and depth tells how many meta strips enclose a strip, 0 for M and 1 for C
  // inside it.
  EXPECT_EQ(st.a->strip->done, 1);
  EXPECT_EQ(st.c->strip->done, 1);
  EXPECT_EQ(st.m->depth, 0);
  EXPECT_EQ(st.c->depth, 1);
}

TEST_F(SceneIO, SceneWithoutEditingCodecsOrTreeWritesOnlyItsListedParts)
{
  // Fills nearly all the lists that hang directly from a scene with one entry each, and leaves out
  // editing data, codecs and node tree. The expected list then shows the order of these parts
  // without blocks of strips or codecs between them.
  Scene *sce = add_scene("Plain");
  sce->id.properties = make_group("props");
  sce->adt = make_animdata();
  KeyingSet *ks = MEM_calloc_struct<KeyingSet>("KeyingSet");
  std::strcpy(ks->name, "Set");
  KS_Path *path = MEM_calloc_struct<KS_Path>("KeyingSet Path");
  // Nine bytes hold the eight letters of "location" and the terminator. The text is a block of its
  // own, so it shows up as "raw" after KS_Path.
  path->rna_path = static_cast<char *>(MEM_alloc_block_zeroed(9, "path"));
  std::strcpy(path->rna_path, "location");
  QVI_list_push_back(&ks->paths, path);
  QVI_list_push_back(&sce->keyingsets, ks);
  Object *ob = add<Object>(ID_OB, "Cube");
  QKE_scene_add_base(sce, ob);
  sce->toolsettings = make_toolsettings();
  QVI_list_push_back(&sce->markers, MEM_calloc_struct<TimeMarker>("marker"));
  QVI_list_push_back(&sce->transform_spaces,
                     MEM_calloc_struct<TransformOrientation>("orientation"));
  QVI_list_push_back(&sce->r.layers, MEM_calloc_struct<SceneRenderLayer>("layer"));

  const std::vector<std::string> after = blocks_after(parse_document(write_undo()), sce);
  // The integer property needs no block beyond its IDProperty, as the value sits in the record.
  // The string property adds a raw block for its text, which makes four blocks for a group with
  // two members.
  const std::vector<std::string> expected = {"IDProperty",
                                             "IDProperty",
                                             "IDProperty",
                                             "raw", /* props: group, int, string + text */
                                             "AnimData",
                                             "AnimOverride",
                                             "raw", /* anim ... */
                                             "NlaTrack",
                                             "NlaStrip",
                                             "NlaStrip",
                                             "NlaStrip",
                                             "NlaTrack",
                                             "NlaStrip",
                                             "KeyingSet",
                                             "KS_Path",
                                             "raw",
                                             "Base",
                                             "ToolSettings",
                                             "TimeMarker",
                                             "TransformOrientation",
                                             "SceneRenderLayer"};
  EXPECT_EQ(after, expected);
}

/* ---------------------------------------------------------------------- */
/* Round trips                                                             */

TEST_F(SceneIO, FullSceneComesBackFromUndoStepsAndFiles)
{
  Scene *sce = add_scene("Scene");
  // Added second and expected second after reading, although its name sorts before "Scene". The
  // lookups by index below depend on the order in which the data was added, here and for the
  // objects and brushes.
  Scene *set = add_scene("Background");
  Object *cam = add<Object>(ID_OB, "Camera");
  Object *cube = add<Object>(ID_OB, "Cube");
  World *world = add<World>(ID_WO, "World");
  Material *ma = add<Material>(ID_MA, "Override");
  Group *group = add<Group>(ID_GR, "Lights");
  Text *warp = add<Text>(ID_TX, "warp");
  Brush *draw = add<Brush>(ID_BR, "Draw");
  Brush *smear = add<Brush>(ID_BR, "Smear");
  sce->camera = cam;
  sce->set = set;
  sce->world = world;
  sce->gm.dome.warptext = warp;
  sce->cursor[0] = 1.5f;
  sce->lay = 0x3;
  sce->r.xsch = 1920;
  std::strcpy(sce->r.pic, "//render/");
  sce->adt = make_animdata();
  KeyingSet *ks = MEM_calloc_struct<KeyingSet>("KeyingSet");
  std::strcpy(ks->name, "LocRot");
  ks->flag = KEYINGSET_ABSOLUTE;
  ks->active_path = 1;
  KS_Path *path = MEM_calloc_struct<KS_Path>("KeyingSet Path");
  // A link from a keying set to another data-block. The read path has to point to the cube of the
  // new Main, not to this session's object.
  path->id = &cube->id;
  path->idtype = ID_OB;
  path->array_index = 2;
  path->rna_path = static_cast<char *>(MEM_alloc_block_zeroed(9, "path"));
  std::strcpy(path->rna_path, "location");
  QVI_list_push_back(&ks->paths, path);
  QVI_list_push_back(&sce->keyingsets, ks);
  // The cube is added first and so ends up last in the list, since the camera is then put at the
  // head. The checks on the first and last base below depend on this order.
  QKE_scene_add_base(sce, cube);
  sce->basact = QKE_scene_add_base(sce, cam); /* at the head */

  ToolSettings *ts = sce->toolsettings = make_toolsettings();
  ts->vpaint = MEM_calloc_struct<VPaint>("VPaint");
  fill_paint(&ts->vpaint->paint, {draw, smear});
  ts->vpaint->paint.active_brush_index = 1;
  ts->sculpt = MEM_calloc_struct<Sculpt>("Sculpt");
  fill_paint(&ts->sculpt->paint, {draw});
  // Unlike vpaint and sculpt, imapaint is part of ToolSettings itself and has no block of its own,
  // so this covers a slot array that hangs directly from the tool settings record. The weight
  // paint settings stay null, to show that what is absent remains absent.
  fill_paint(&ts->imapaint.paint, {smear});
  ts->skgen_template = cube;

  const Strips st = make_editing_data(sce);

  sce->r.avicodecdata = MEM_calloc_struct<AviCodecData>("AviCodecData");
  // Each byte count has to match the length of the buffer set next to it. The comparisons after
  // reading run over the same 10, 6 and 12 bytes.
  sce->r.avicodecdata->cbFormat = 10;
  sce->r.avicodecdata->lpFormat = make_bytes(10, 1);
  sce->r.avicodecdata->cbParms = 6;
  sce->r.avicodecdata->lpParms = make_bytes(6, 50);
  std::strcpy(sce->r.avicodecdata->avicodecname, "xvid");
  sce->r.qtcodecdata = MEM_calloc_struct<QuicktimeCodecData>("QuicktimeCodecData");
  sce->r.qtcodecdata->cdSize = 12;
  sce->r.qtcodecdata->cdParms = make_bytes(12, 9);
  sce->r.ffcodecdata.properties = make_group("ffmpeg");
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("marker");
  marker->frame = 20;
  marker->camera = cam;
  std::strcpy(marker->name, "cut");
  QVI_list_push_back(&sce->markers, marker);
  TransformOrientation *orient = MEM_calloc_struct<TransformOrientation>("orientation");
  std::strcpy(orient->name, "Edge");
  orient->mat[0][0] = orient->mat[1][1] = orient->mat[2][2] = 1.0f;
  QVI_list_push_back(&sce->transform_spaces, orient);
  SceneRenderLayer *srl = QKE_scene_add_render_layer(sce);
  srl->mat_override = ma;
  srl->light_override = group;

  TempDir dir;
  const std::string file = (dir / "scene.quorv").string();
  ASSERT_EQ(QVO_write_file(main, file.c_str(), 0, nullptr), 1);
  const struct {
    const char *name;
    // A function instead of the bytes, so that each document is produced inside its own row and a
    // failure while producing it is reported under that row's name. The file itself is written
    // before the loop and must stay in place until the second row has read it.
    std::function<Bytes()> document;
  } rows[] = {
      {"undo step", [&] { return write_undo(); }},
      {"file", [&] { return read_document_file(file); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Main *m = read(row.document());
    ASSERT_NE(m, nullptr);
    Scene *back = nth<Scene>(m, ID_SC, 0);
    ASSERT_NE(back, nullptr);
    ASSERT_STREQ(back->id.name, "SCScene");
    // The user count is left out because reading counts users afresh; it is checked on its own in
    // the next line. Links cannot have the session's addresses either, so each one is checked
    // below against the data-block of the new Main found by nth().
    records.expect_equal("Scene", sce, back, {"us", "flag"});
    EXPECT_EQ(back->id.us, 1);
    EXPECT_EQ(back->set, nth<Scene>(m, ID_SC, 1));
    EXPECT_EQ(back->camera, nth<Object>(m, ID_OB, 0));
    EXPECT_EQ(back->world, nth<World>(m, ID_WO));
    EXPECT_EQ(back->gm.dome.warptext, nth<Text>(m, ID_TX));
    EXPECT_EQ(back->nodetree, nullptr);
    EXPECT_EQ(back->theDag, nullptr);

    /* Animation data, keying sets, bases. */
    ASSERT_NE(back->adt, nullptr);
    EXPECT_EQ(QVI_list_count(&back->adt->nla_tracks), 2);
    ASSERT_EQ(QVI_list_count(&back->keyingsets), 1);
    const KeyingSet *ks_back = static_cast<const KeyingSet *>(back->keyingsets.first);
    records.expect_equal("KeyingSet", ks, ks_back);
    const KS_Path *path_back = static_cast<const KS_Path *>(ks_back->paths.first);
    ASSERT_NE(path_back, nullptr);
    records.expect_equal("KS_Path", path, path_back);
    EXPECT_STREQ(path_back->rna_path, "location");
    EXPECT_EQ(path_back->id, &nth<Object>(m, ID_OB, 1)->id);
    ASSERT_EQ(QVI_list_count(&back->base), 2);
    EXPECT_EQ(back->basact, back->base.first);
    EXPECT_EQ(static_cast<Base *>(back->base.first)->object, nth<Object>(m, ID_OB, 0));
    EXPECT_EQ(static_cast<Base *>(back->base.last)->object, nth<Object>(m, ID_OB, 1));

    /* Tool settings: brush slots resolve, counts and the active slot stay. */
    ToolSettings *ts_back = back->toolsettings;
    ASSERT_NE(ts_back, nullptr);
    records.expect_equal("ToolSettings", ts, ts_back);
    ASSERT_NE(ts_back->vpaint, nullptr);
    ASSERT_EQ(ts_back->vpaint->paint.brush_count, 2);
    EXPECT_EQ(ts_back->vpaint->paint.brushes[0], nth<Brush>(m, ID_BR, 0));
    EXPECT_EQ(ts_back->vpaint->paint.brushes[1], nth<Brush>(m, ID_BR, 1));
    EXPECT_EQ(ts_back->vpaint->paint.active_brush_index, 1);
    EXPECT_EQ(ts_back->wpaint, nullptr);
    ASSERT_NE(ts_back->sculpt, nullptr);
    ASSERT_EQ(ts_back->sculpt->paint.brush_count, 1);
    EXPECT_EQ(ts_back->sculpt->paint.brushes[0], nth<Brush>(m, ID_BR, 0));
    ASSERT_EQ(ts_back->imapaint.paint.brush_count, 1);
    EXPECT_EQ(ts_back->imapaint.paint.brushes[0], nth<Brush>(m, ID_BR, 1));
    EXPECT_EQ(ts_back->skgen_template, nth<Object>(m, ID_OB, 1));

    /* Strips. */
    Editing *ed = back->ed;
    ASSERT_NE(ed, nullptr);
    EXPECT_STREQ(ed->act_imagedir, "//frames/");
    // Both trees are walked by the same function, so index i names the same strip in each. The
    // size check has to come first, because the loop indexes both lists with one counter.
    const std::vector<Sequence *> written = all_strips(sce->ed);
    const std::vector<Sequence *> strips = all_strips(ed);
    ASSERT_EQ(strips.size(), written.size());
    for (size_t i = 0; i < strips.size(); i++) {
      SCOPED_TRACE(written[i]->name);
      records.expect_equal("Sequence", written[i], strips[i], {"flag"});
      // Strips whose type has the SEQ_TYPE_EFFECT bit come back with SEQ_EFFECT_NOT_LOADED added
      // to their flags. The other strips must keep their flags exactly, so A still has its crop
      // and transform bits.
      const int effect = (written[i]->type & SEQ_TYPE_EFFECT) ? SEQ_EFFECT_NOT_LOADED : 0;
      EXPECT_EQ(strips[i]->flag, written[i]->flag | effect);
      // Tests that both are null or both are set. K has no Strip, and the reader must not make one
      // up for it.
      EXPECT_EQ(strips[i]->strip == nullptr, written[i]->strip == nullptr);
      if (strips[i]->strip) {
        records.expect_equal("Strip", written[i]->strip, strips[i]->strip, {"us", "done"});
      }
    }
    Sequence *a = strip_named(ed, "A"), *b = strip_named(ed, "B"), *m_strip = strip_named(ed, "M");
    Sequence *c = strip_named(ed, "C"), *w = strip_named(ed, "W"), *s = strip_named(ed, "S");
    ASSERT_TRUE(a && b && m_strip && c && w && s);
    EXPECT_EQ(a->strip, b->strip) << "one Strip shared again";
    EXPECT_EQ(a->strip->us, 2);
    records.expect_equal_array("StripElem", st.a->strip->stripdata, a->strip->stripdata, 3);
    ASSERT_NE(a->strip->crop, nullptr);
    records.expect_equal("StripCrop", st.a->strip->crop, a->strip->crop);
    ASSERT_NE(a->strip->transform, nullptr);
    records.expect_equal("StripTransform", st.a->strip->transform, a->strip->transform);
    ASSERT_NE(c->strip->proxy, nullptr);
    EXPECT_STREQ(c->strip->proxy->dir, "//proxies/");
    ASSERT_NE(c->strip->stripdata, nullptr);
    EXPECT_STREQ(c->strip->stripdata[0].name, "frame000.png");
    EXPECT_EQ(w->seq1, a);
    EXPECT_EQ(w->seq2, b);
    EXPECT_EQ(w->seq3, b) << "a missing third input is the second";
    ASSERT_NE(w->effectdata, nullptr);
    records.expect_equal("WipeVars", st.w->effectdata, w->effectdata);
    EXPECT_EQ(s->seq1, w);
    ASSERT_NE(s->effectdata, nullptr);
    EXPECT_EQ(static_cast<SpeedControlVars *>(s->effectdata)->frameMap, nullptr);
    EXPECT_EQ(static_cast<SpeedControlVars *>(s->effectdata)->globalSpeed, 2.0f);
    ASSERT_NE(strip_named(ed, "K")->effectdata, nullptr);
    // The pointer must lead into the record of M that was just read. A stored address taken over
    // unchanged would still point into the session's M.
    EXPECT_EQ(ed->seqbasep, &m_strip->seqbase) << "the meta strip being edited";
    EXPECT_EQ(ed->act_seq, c);
    ASSERT_EQ(QVI_list_count(&ed->metastack), 1);
    const MetaStack *ms = static_cast<const MetaStack *>(ed->metastack.first);
    EXPECT_EQ(ms->parseq, m_strip);
    // Here the list is part of the new Editing record itself, so this pointer has to be found by
    // another address than the one that leads into a meta strip.
    EXPECT_EQ(ms->oldbasep, &ed->seqbase);

    /* Codecs, markers, orientations, render layers. */
    const AviCodecData *acd = back->r.avicodecdata;
    ASSERT_NE(acd, nullptr);
    // Compares the record with its two byte counts first, so the fixed lengths 10 and 6 used below
    // are known to fit what was read.
    records.expect_equal("AviCodecData", sce->r.avicodecdata, acd);
    ASSERT_NE(acd->lpFormat, nullptr);
    EXPECT_EQ(std::memcmp(acd->lpFormat, sce->r.avicodecdata->lpFormat, 10), 0);
    ASSERT_NE(acd->lpParms, nullptr);
    EXPECT_EQ(std::memcmp(acd->lpParms, sce->r.avicodecdata->lpParms, 6), 0);
    const QuicktimeCodecData *qcd = back->r.qtcodecdata;
    ASSERT_NE(qcd, nullptr);
    ASSERT_EQ(qcd->cdSize, 12);
    EXPECT_EQ(std::memcmp(qcd->cdParms, sce->r.qtcodecdata->cdParms, 12), 0);
    ASSERT_NE(back->r.ffcodecdata.properties, nullptr);
    EXPECT_EQ(IDP_group_find_by_name(back->r.ffcodecdata.properties, "seven")->data.val, 7);
    ASSERT_EQ(QVI_list_count(&back->markers), 1);
    const TimeMarker *marker_back = static_cast<const TimeMarker *>(back->markers.first);
    records.expect_equal("TimeMarker", marker, marker_back);
    EXPECT_EQ(marker_back->camera, nth<Object>(m, ID_OB, 0));
    ASSERT_EQ(QVI_list_count(&back->transform_spaces), 1);
    records.expect_equal("TransformOrientation", orient, back->transform_spaces.first);
    ASSERT_EQ(QVI_list_count(&back->r.layers), 1);
    const SceneRenderLayer *srl_back = static_cast<const SceneRenderLayer *>(back->r.layers.first);
    records.expect_equal("SceneRenderLayer", srl, srl_back);
    EXPECT_EQ(srl_back->mat_override, nth<Material>(m, ID_MA));
    EXPECT_EQ(srl_back->light_override, nth<Group>(m, ID_GR));
  }
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

TEST_F(SceneIO, BaseWithoutItsObjectIsRemovedAndReported)
{
  // Both rows expect the same result and the same stored report; they differ only in background
  // mode, in which the line on the console is left out.
  const struct {
    const char *name;
    short background;
    const char *console;
  } rows[] = {
      {"interactive", 0, "LIB ERROR: base removed from scene:'Shot'\n"},
      {"background", 1, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts each row from an empty session. The scene and objects of the row before would
    // otherwise be written again and shift the lookups by index.
    renew_main();
    Scene *sce = add_scene("Shot");
    Object *kept = add<Object>(ID_OB, "Kept");
    Object *lost = add<Object>(ID_OB, "Lost");
    QKE_scene_add_base(sce, kept);
    // The base that will be lost is also the active one, so its removal must clear basact too
    // instead of leaving it on a freed base.
    sce->basact = QKE_scene_add_base(sce, lost);
    Document doc = parse_document(write_undo());
    /* The object's block is gone from the document. */
    for (Block &block : doc.blocks) {
      if (block.code == "OB" && block.head.old == uint64_t(uintptr_t(lost))) {
        // The block stays in the document, but its code no longer marks an object, so the base's
        // link to this address finds nothing. Matching the address as well as the code leaves the
        // block of Kept untouched.
        block.head.code = QVO_make_code('X', 'X', 'X', 'X');
      }
    }
    // The mode is global and the output is being captured, so both are put back right after
    // reading. The first assertion comes later: a failing ASSERT returns from the test at once and
    // would skip the reset.
    QKE_globals.background = row.background;
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    testing::internal::CaptureStdout();
    Main *m = read_reporting(serialize(doc), &reports);
    const std::string console = testing::internal::GetCapturedStdout();
    QKE_globals.background = 0;
    ASSERT_NE(m, nullptr);
    Scene *back = nth<Scene>(m, ID_SC);
    ASSERT_EQ(QVI_list_count(&back->base), 1);
    EXPECT_STREQ(static_cast<Base *>(back->base.first)->object->id.name, "OBKept");
    EXPECT_EQ(back->basact, nullptr);
    ASSERT_EQ(QVI_list_count(&reports.list), 1);
    const Report *report = static_cast<const Report *>(reports.list.first);
    EXPECT_EQ(report->type, RPT_ERROR);
    EXPECT_STREQ(report->message, "LIB ERROR: Object lost from scene:'Shot'\n");
    EXPECT_NE(console.find(row.console), std::string::npos) << console;
    // The search above can only show that a text is present. To show that background mode stays
    // silent, this one looks for the message and must not find it.
    if (row.background) {
      EXPECT_EQ(console.find("base removed"), std::string::npos) << console;
    }
    // Each row sets up its own list, and RPT_STORE keeps the reports in it, so it is cleared
    // before the row ends.
    QKE_report_list_clear(&reports);
  }
}

/* What the reader asked the audio library for, by strip name: the source (the shown scene's
 * audio or the sound's) and start, end and skip in frames (the scenes run at 1 frame a second). */
std::map<std::string, std::string> audio_calls;
// Only the address is used, as a handle that is not null; its value is never read. It stands at
// file scope because the fakes are lambdas without captures, which cannot reach the test's local
// variables.
int audio_handle;

TEST_F(SceneIO, StripsGetAudioHandlesAndLegacySoundStripsBecomeSoundStrips)
{
  Scene *sce = add_scene("Edit");
  Scene *source = add_scene("Source");
  Object *cam = add<Object>(ID_OB, "Cam");
  bSound *sound = add<bSound>(ID_SO, "hit.wav");
  Editing *ed = make_editing(sce);
  Sequence *shot = make_strip(&ed->seqbase, SEQ_TYPE_SCENE, "Shot", 10, 20);
  shot->scene = source;
  shot->scene_camera = cam;
  // Two frames are cut off the front, so the strip is shown from 10 + 2 = 12. Both fields are set
  // by hand here and have to agree.
  shot->startofs = 2;
  shot->startdisp = 12;
  Sequence *hit = make_strip(&ed->seqbase, SEQ_TYPE_SOUND, "Hit", 5, 8);
  hit->sound = sound;
  hit->flag |= SEQ_MUTE;
  /* Trimmed from the source: the clip skips the trim too, as it does in the session. */
  shot->anim_startofs = 3;
  hit->anim_startofs = 4;
  hit->strip = make_media(1, "//sounds/");
  Sequence *legacy = make_strip(&ed->seqbase, SEQ_TYPE_SOUND_LEGACY, "Old", 30, 4);
  legacy->sound = sound;
  // At one frame a second, the times in seconds given to the library equal frame numbers, so the
  // conversion to int in the fake loses nothing.
  for (Scene *s : {sce, source}) {
    s->r.frs_sec = 1;
    s->r.frs_sec_base = 1.0f;
  }

  // The table of library functions is global. The copy is put back as soon as the scene is read,
  // before the first assertion, so a failing test does not leave the fakes to later ones.
  const QKE_AudioLibrary saved_audio = QKE_audio;
  QKE_audio.AUD_sequencer_add = [](AUD_Sound *, AUD_Sound **source_field, float start, float end,
                                   float skip, void *data) {
    auto *seq = static_cast<Sequence *>(data);
    // The library is given the address of the field that holds a sound, not the sound itself.
    // Comparing addresses therefore tells the source even while the field is null: the shown
    // scene's audio or the sound's playback handle. A different address gives "?", which no
    // expected entry contains.
    const bool of_scene = seq->scene && source_field == &seq->scene->sound_scene;
    const bool of_sound = seq->sound && source_field == &seq->sound->playback_handle;
    // The first two characters of a strip name are a prefix, as in the names of data-blocks, so
    // "Shot" starts at index 2.
    audio_calls[seq->name + 2] = std::string(of_scene ? "scene " : of_sound ? "sound " : "? ") +
                                 std::to_string(int(start)) + " " + std::to_string(int(end)) +
                                 " " + std::to_string(int(skip));
    return reinterpret_cast<AUD_SequencerEntry *>(&audio_handle);
  };
  // Static so that the lambda below can use it without a capture. It outlives the test, so it is
  // cleared in case the test is run more than once in a process.
  static std::map<void *, int> mutes;
  mutes.clear();
  QKE_audio.AUD_sequencer_mute = [](AUD_Sound *, AUD_SequencerEntry *clip, int mute) {
    // Adds up the mute values: muting counts one, and a call with 0 leaves the sum as it is. All
    // clips share one handle, so the sum of 1 expected below means that only one clip was muted.
    mutes[clip] += mute;
  };
  audio_calls.clear();

  Main *m = round_trip();
  QKE_audio = saved_audio;
  ASSERT_NE(m, nullptr);
  Scene *back = nth<Scene>(m, ID_SC, 0);
  ASSERT_NE(back->ed, nullptr);
  Sequence *shot_back = strip_named(back->ed, "Shot");
  Sequence *hit_back = strip_named(back->ed, "Hit");
  Sequence *old_back = strip_named(back->ed, "Old");
  ASSERT_TRUE(shot_back && hit_back && old_back);
  EXPECT_EQ(shot_back->scene, nth<Scene>(m, ID_SC, 1));
  EXPECT_EQ(shot_back->scene_camera, nth<Object>(m, ID_OB));
  EXPECT_EQ(shot_back->scene_sound, &audio_handle);
  bSound *sound_back = nth<bSound>(m, ID_SO);
  EXPECT_EQ(hit_back->sound, sound_back);
  EXPECT_EQ(hit_back->scene_sound, &audio_handle);
  EXPECT_EQ(old_back->type, SEQ_TYPE_SOUND);
  EXPECT_EQ(old_back->sound, sound_back);
  EXPECT_EQ(sound_back->id.us, 2) << "users are counted afresh: one per sound strip";
  // Shot ends at 10 + 20 = 30 and starts at its shown frame 12; its skip is the 2 frames of
  // startofs plus the 3 of anim_startofs, 5 in all. Hit runs from 5 to 5 + 8 = 13 and skips only
  // its 4 trimmed frames. Old runs from 30 to 30 + 4 = 34 with nothing trimmed.
  const std::map<std::string, std::string> expected = {
      {"Shot", "scene 12 30 5"}, {"Hit", "sound 5 13 4"}, {"Old", "sound 30 34 0"}};
  EXPECT_EQ(audio_calls, expected);
  /* The muted strip's clip was muted once after reading; the handle is shared by the fake. */
  EXPECT_EQ(mutes[&audio_handle], 1);
  for (Sequence *seq : all_strips(back->ed)) {
    seq->scene_sound = nullptr; /* the fake's handle is no audio to free */
  }
}

/* ---------------------------------------------------------------------- */
/* Damaged documents                                                       */

namespace
{

// Tests call write() to turn the session into a document, change records through stored(), and
// then read the result with read_damaged(). The session is left as it was and must stay alive
// meanwhile, as its addresses are the keys to the stored records. Changes made to the session
// after write() do not reach the document.
struct SceneDamage : SceneFixture {
  Document doc;
  void write() { doc = parse_document(write_undo()); }
  Main *read_damaged() { return read(serialize(doc)); }
  // Gives access to the document's copy of the record that was written from this session address,
  // so T has to name that record's type. The pointer leads into doc and must not be used after
  // another write().
  template <typename T> T *stored(const void *address)
  {
    return record_of<T>(block_of(doc, address));
  }
};

} // namespace

TEST_F(SceneDamage, ShownListsThatPointNowhereFallBackToTheEditingsOwn)
{
  struct Row {
    const char *name;
    std::function<void(SceneDamage &, Editing *, Strips &)> damage;
    bool seqbasep_own; /* expected: seqbasep is &ed->seqbase */
    // When false, the entry is expected to show the contents list of M instead.
    bool oldbasep_own;
  };
  // An address that is no list of the document falls back to the top list: null, an arbitrary
  // number, or a place next to a list. An address that does name a strip's list is kept even if
  // the user could not have come from there, as the last row shows with M's own contents.
  const Row rows[] = {
      {"undamaged", [](SceneDamage &, Editing *, Strips &) {}, false, true},
      {"seqbasep garbage",
       [](SceneDamage &t, Editing *ed, Strips &) {
         t.stored<Editing>(ed)->seqbasep = reinterpret_cast<ListBase *>(uintptr_t(0x1234567));
       },
       true, true},
      {"seqbasep into a strip's middle",
       [](SceneDamage &t, Editing *ed, Strips &st) {
         // Four bytes past the start of M's list: still within M's record, so a check that only
         // asks whether the address falls inside a strip would accept it. It has to match the
         // start of the list.
         t.stored<Editing>(ed)->seqbasep = reinterpret_cast<ListBase *>(
             reinterpret_cast<char *>(st.m) + offsetof(Sequence, seqbase) + 4);
       },
       true, true},
      {"seqbasep null",
       [](SceneDamage &t, Editing *ed, Strips &) { t.stored<Editing>(ed)->seqbasep = nullptr; },
       true, true},
      {"oldbasep garbage",
       [](SceneDamage &t, Editing *ed, Strips &) {
         t.stored<MetaStack>(ed->metastack.first)->oldbasep =
             reinterpret_cast<ListBase *>(uintptr_t(0x42));
       },
       false, true},
      {"oldbasep into the meta strip",
       [](SceneDamage &t, Editing *ed, Strips &st) {
         t.stored<MetaStack>(ed->metastack.first)->oldbasep = &st.m->seqbase;
       },
       false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    renew_main();
    Scene *sce = add_scene("Scene");
    Strips st = make_editing_data(sce);
    write();
    // The session's data only supplies the addresses; the change itself is made to the document's
    // copy.
    row.damage(*this, sce->ed, st);
    Main *m = read_damaged();
    ASSERT_NE(m, nullptr);
    Editing *ed = nth<Scene>(m, ID_SC)->ed;
    ASSERT_NE(ed, nullptr);
    Sequence *meta = strip_named(ed, "M");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(ed->seqbasep, row.seqbasep_own ? &ed->seqbase : &meta->seqbase);
    ASSERT_EQ(QVI_list_count(&ed->metastack), 1);
    const MetaStack *ms = static_cast<const MetaStack *>(ed->metastack.first);
    EXPECT_EQ(ms->oldbasep, row.oldbasep_own ? &ed->seqbase : &meta->seqbase);
  }
}

TEST_F(SceneDamage, MetaStackEntryWithoutItsStripIsDropped)
{
  Scene *sce = add_scene("Scene");
  make_editing_data(sce);
  write();
  // No strip was written from this address, so the entry no longer tells which meta strip was
  // entered. It is expected to go altogether, not to stay with a null strip.
  stored<MetaStack>(sce->ed->metastack.first)->parseq =
      reinterpret_cast<Sequence *>(uintptr_t(0x999));
  Main *m = read_damaged();
  EXPECT_EQ(QVI_list_count(&nth<Scene>(m, ID_SC)->ed->metastack), 0);
}

TEST_F(SceneDamage, StripFileListsOfTheWrongKindAreDropped)
{
  Scene *sce = add_scene("Scene");
  Editing *ed = make_editing(sce);
  Sequence *img = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "Img", 1, 10);
  img->strip = make_media(2, "//");
  img->strip->len = 10; /* more cached frames than files */
  Sequence *movie = make_strip(&ed->seqbase, SEQ_TYPE_MOVIE, "Mov", 1, 10);
  movie->strip = make_media(1, "//");
  Sequence *proxy = make_strip(&ed->seqbase, SEQ_TYPE_MOVIE, "Prx", 1, 10);
  proxy->strip = make_media(1, "//");
  proxy->flag |= SEQ_USE_PROXY | SEQ_USE_CROP; /* flags without their records */
  write();
  /* The movie's file list names the image strip's record of another kind. */
  store_address(stored<Strip>(movie->strip)->stripdata, img->strip);
  /* The image strip's folder and file names fill their arrays. */
  std::memset(stored<Strip>(img->strip)->dir, 'd', sizeof(Strip::dir));
  StripElem *files = stored<StripElem>(img->strip->stripdata);
  // Fills the whole array without a terminator. Unless the reader sets the last byte to zero, any
  // string function used on the name would run on into the memory behind it.
  std::memset(files[1].name, 'f', sizeof(StripElem::name));
  std::memset(stored<Sequence>(img)->name, 's', sizeof(Sequence::name));

  Main *m = read_damaged();
  Editing *back = nth<Scene>(m, ID_SC)->ed;
  // Strips are taken by position, in the order Img, Mov, Prx, because the name of the first was
  // overwritten above and can no longer be looked up.
  const std::vector<Sequence *> strips = all_strips(back);
  ASSERT_EQ(strips.size(), 3u);
  Sequence *img_back = strips[0];
  ASSERT_NE(img_back->strip, nullptr);
  ASSERT_NE(img_back->strip->stripdata, nullptr);
  // Measures the allocation itself, which holds the 2 files written. The stored len of 10 would
  // let a loop over the frames run past it, so len is cut to 2.
  EXPECT_EQ(MEM_block_length(img_back->strip->stripdata) / sizeof(StripElem), 2u);
  EXPECT_EQ(img_back->strip->len, 2) << "cut to the files held";
  EXPECT_EQ(img_back->strip->dir[sizeof(Strip::dir) - 1], '\0');
  EXPECT_EQ(img_back->strip->stripdata[1].name[sizeof(StripElem::name) - 1], '\0');
  EXPECT_EQ(img_back->name[sizeof(Sequence::name) - 1], '\0');
  // Only the file list is dropped; the movie keeps its Strip with the other settings.
  ASSERT_NE(strips[1]->strip, nullptr);
  EXPECT_EQ(strips[1]->strip->stripdata, nullptr);
  // A set flag tells other code that the record is there to follow. Without the records, both
  // flags have to go.
  EXPECT_EQ(strips[2]->flag & (SEQ_USE_PROXY | SEQ_USE_CROP), 0);
}

TEST_F(SceneDamage, SharedStripCountsTheStripsFoundHoldingIt)
{
  Scene *sce = add_scene("Scene");
  Editing *ed = make_editing(sce);
  Sequence *a = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "A", 1, 2);
  a->strip = make_media(2, "//");
  Sequence *b = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "B", 3, 2);
  b->strip = a->strip;
  Sequence *c = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "C", 5, 2);
  c->strip = a->strip;
  a->strip->us = 3;
  write();
  /* Stored users too few, the record marked done already. */
  stored<Strip>(a->strip)->us = 1;
  // A mark left in the document must not make the reader take this Strip for one it has already
  // restored. If it did, the file list would stay unresolved.
  stored<Strip>(a->strip)->done = 1;
  Main *m = read_damaged();
  Editing *back = nth<Scene>(m, ID_SC)->ed;
  const std::vector<Sequence *> strips = all_strips(back);
  ASSERT_EQ(strips.size(), 3u);
  ASSERT_NE(strips[0]->strip, nullptr);
  EXPECT_EQ(strips[1]->strip, strips[0]->strip);
  EXPECT_EQ(strips[2]->strip, strips[0]->strip);
  // Counted from the three strips that hold the record, not taken from the stored 1. With a count
  // of 1, the first strip freed would release the Strip while the other two still point to it.
  EXPECT_EQ(strips[0]->strip->us, 3);
  EXPECT_NE(strips[0]->strip->stripdata, nullptr) << "restored whatever done said";
  /* Freed once, by its last holder (the leak check and ASan watch the release). */
}

TEST_F(SceneDamage, MetaNestingIsCappedAndListCyclesEnd)
{
  Scene *sce = add_scene("Scene");
  Editing *ed = make_editing(sce);
  ListBase *list = &ed->seqbase;
  std::vector<Sequence *> chain;
  // Each meta strip is put into the one before it, which makes a chain six levels deeper than the
  // limit, with M0 at the top.
  for (int depth = 0; depth < QVO_MAX_NESTING + 6; depth++) {
    char name[16];
    std::snprintf(name, sizeof(name), "M%d", depth);
    Sequence *meta = make_strip(list, SEQ_TYPE_META, name, 1, 1);
    chain.push_back(meta);
    list = &meta->seqbase;
  }
  // Added after the chain, so M0 stays first at the top level and M2 stays first inside M1. The
  // depth count below follows the first strip of each list and depends on this.
  Sequence *x = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "X", 1, 1);
  Sequence *y = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "Y", 1, 1);
  Sequence *z = make_strip(&chain[1]->seqbase, SEQ_TYPE_IMAGE, "Z", 1, 1);
  write();
  /* Y leads back to X, and Z (inside M1) to M0, which holds it. */
  store_address(stored<Sequence>(y)->next, x);
  // Makes M0 part of its own contents: walking down from M0 through M1 and past Z would come back
  // to M0 without end. The link from Y to X is the simpler case, a loop within one list.
  store_address(stored<Sequence>(z)->next, chain[0]);

  Main *m = read_damaged();
  Editing *back = nth<Scene>(m, ID_SC)->ed;
  // M0 counts as 1, so the limit keeps M0 up to M(QVO_MAX_NESTING - 1). The last one kept has an
  // empty list and the six below it are gone.
  int depth = 0;
  for (const Sequence *meta = static_cast<const Sequence *>(back->seqbase.first); meta;
       meta = static_cast<const Sequence *>(meta->seqbase.first)) {
    depth++;
  }
  EXPECT_EQ(depth, QVO_MAX_NESTING);
  // Counting follows the next pointers, so it comes to an end only if the loop was cut.
  EXPECT_EQ(QVI_list_count(&back->seqbase), 3) << "M0, X, Y; Y's next dropped";
  const Sequence *m1 = static_cast<const Sequence *>(
      static_cast<const Sequence *>(back->seqbase.first)->seqbase.first);
  EXPECT_EQ(QVI_list_count(&m1->seqbase), 2) << "M2 and Z; Z's next dropped";
}

namespace
{

/* True when rendering some strip of ed would reach it again through effect inputs and meta
 * contents. */
bool has_render_cycle(Editing *ed)
{
  const std::vector<Sequence *> strips = all_strips(ed);
  for (Sequence *start : strips) {
    // Each strip gets a search of its own, and start is not entered in seen, so meeting it again
    // means a cycle. A cycle that start merely leads into is not reported here, but seen keeps the
    // search from running round in it; it is found when one of its own strips is the start.
    std::vector<Sequence *> todo = {start};
    std::set<Sequence *> seen;
    while (!todo.empty()) {
      Sequence *seq = todo.back();
      todo.pop_back();
      std::vector<Sequence *> next = {seq->seq1, seq->seq2, seq->seq3};
      // Rendering a meta strip renders its contents, so they count as inputs. An effect inside M
      // that takes M as input thus reaches itself: from the effect to M, and from M back to the
      // effect.
      for (Sequence *c = static_cast<Sequence *>(seq->seqbase.first); c; c = c->next) {
        next.push_back(c);
      }
      for (Sequence *n : next) {
        if (n == start) {
          return true;
        }
        // Null inputs are skipped, and insert() reports false for a strip met before, so each one
        // is expanded at most once.
        if (n && seen.insert(n).second) {
          todo.push_back(n);
        }
      }
    }
  }
  return false;
}

} // namespace

TEST_F(SceneDamage, EffectInputsThatCloseACycleAreDropped)
{
  using Inputs = std::set<std::pair<std::string, std::string>>;
  struct Row {
    const char *name;
    Inputs inputs;    /* strip -> its first and second input, as the damaged document has it */
    size_t kept;      /* how many of them survive */
    Inputs must_keep; /* those that close no cycle */
  };
  // In the second row, dropping either input ends the cycle, so only the number kept is fixed, not
  // which one. In the fourth, G takes M, M holds F, F takes N and N holds G, so again one of the
  // two has to go. In the last, G, F, E and A form a plain chain and all its inputs must stay.
  const Row rows[] = {
      {"own input", {{"E", "E"}}, 0, {}},
      {"two effects on each other", {{"E", "F"}, {"F", "E"}}, 1, {}},
      {"input is the enclosing meta", {{"E", "A"}, {"F", "M"}}, 1, {{"E", "A"}}},
      {"through another meta's contents", {{"G", "M"}, {"F", "N"}}, 1, {}},
      {"chain without cycle",
       {{"E", "A"}, {"F", "E"}, {"G", "F"}},
       3,
       {{"E", "A"}, {"F", "E"}, {"G", "F"}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    renew_main();
    /* A, meta M holding E and F, meta N holding G. */
    Scene *sce = add_scene("Scene");
    Editing *ed = make_editing(sce);
    std::map<std::string, Sequence *> by_name;
    by_name["A"] = make_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "A", 1, 5);
    by_name["M"] = make_strip(&ed->seqbase, SEQ_TYPE_META, "M", 1, 5);
    by_name["E"] = make_strip(&by_name["M"]->seqbase, SEQ_TYPE_CROSS, "E", 1, 5);
    by_name["F"] = make_strip(&by_name["M"]->seqbase, SEQ_TYPE_CROSS, "F", 1, 5);
    by_name["N"] = make_strip(&ed->seqbase, SEQ_TYPE_META, "N", 1, 5);
    by_name["G"] = make_strip(&by_name["N"]->seqbase, SEQ_TYPE_CROSS, "G", 1, 5);
    write();
    for (const auto &[strip, input] : row.inputs) {
      Sequence *rec = stored<Sequence>(by_name[strip]);
      // Both inputs get the same strip. As a missing third input is read as the second, what
      // survives of the three shows up as a single pair in found, which can be compared with the
      // row's set.
      store_address(rec->seq1, by_name[input]);
      store_address(rec->seq2, by_name[input]);
    }
    Main *m = read_damaged();
    Editing *back = nth<Scene>(m, ID_SC)->ed;
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(has_render_cycle(back));
    Inputs found;
    for (Sequence *seq : all_strips(back)) {
      for (Sequence *input : {seq->seq1, seq->seq2, seq->seq3}) {
        if (input) {
          found.insert({seq->name + 2, input->name + 2});
        }
      }
    }
    // Together with the check for cycles this asks for neither too little nor too much: a reader
    // that dropped all inputs would leave no cycle either, but would fail here.
    EXPECT_EQ(found.size(), row.kept);
    for (const auto &pair : row.must_keep) {
      EXPECT_TRUE(found.count(pair)) << pair.first << " -> " << pair.second;
    }
    for (const auto &pair : found) {
      EXPECT_TRUE(row.inputs.count(pair)) << "no input appears: " << pair.first;
    }
  }
}

TEST_F(SceneDamage, BrushSlotsAreCutToTheArrayRead)
{
  Scene *sce = add_scene("Scene");
  Brush *draw = add<Brush>(ID_BR, "Draw");
  ToolSettings *ts = sce->toolsettings = make_toolsettings();
  ts->sculpt = MEM_calloc_struct<Sculpt>("Sculpt");
  // The same brush fills both slots, so two entries exist although the document holds one brush.
  // The slots are counted from this array, not from the brushes.
  fill_paint(&ts->sculpt->paint, {draw, draw});
  ts->vpaint = MEM_calloc_struct<VPaint>("VPaint");
  fill_paint(&ts->vpaint->paint, {draw});
  write();
  // The stored count exceeds the 2 slots in the array and is cut to 2. The active index 7 then
  // lies outside 0 to 1 and falls back to 0. The negative count below becomes 0.
  stored<Sculpt>(ts->sculpt)->paint.brush_count = 1000;
  stored<Sculpt>(ts->sculpt)->paint.active_brush_index = 7;
  stored<VPaint>(ts->vpaint)->paint.brush_count = -3;
  // Two pointers to one record would both free it. The vertex paint settings keep the record and
  // the weight paint pointer is expected to be null.
  store_address(stored<ToolSettings>(ts)->wpaint, ts->vpaint); /* a second owner */
  Main *m = read_damaged();
  ToolSettings *back = nth<Scene>(m, ID_SC)->toolsettings;
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->sculpt, nullptr);
  EXPECT_EQ(back->sculpt->paint.brush_count, 2);
  EXPECT_EQ(back->sculpt->paint.active_brush_index, 0);
  EXPECT_EQ(back->sculpt->paint.brushes[1], nth<Brush>(m, ID_BR));
  ASSERT_NE(back->vpaint, nullptr);
  EXPECT_EQ(back->vpaint->paint.brush_count, 0);
  EXPECT_EQ(back->wpaint, nullptr);
}
