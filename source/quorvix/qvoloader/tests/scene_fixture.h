/* Helpers for scene round trips: the data-block fixture with scenes freed through the kernel's
 * scene free (so the scene group's releases run), stand-in writers for the object and sound
 * records while their groups' writers are not installed, the schema struct names of a
 * document's blocks, and builders for strips, strips' media and paint records. */
#pragma once

#include "datablock_fixture.h"

#include "scene_io.h"

#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_seq_iter.h"
#include "QKE_sound.h"

#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"

#include <cstdio>

namespace qvo_scenetest
{

using namespace qvo_dbtest;

/* Frees every scene's and sound's contents of m through the kernel (the records stay for
 * free_main): the scene group's releases run, and sounds read back hold audio sources. */
inline void release_scenes(Main *m)
{
  if (!m) {
    return;
  }
  for (ID *id = static_cast<ID *>(m->scenes.first); id; id = static_cast<ID *>(id->next)) {
    QKE_scene_free(reinterpret_cast<Scene *>(id));
  }
  for (ID *id = static_cast<ID *>(m->sounds.first); id; id = static_cast<ID *>(id->next)) {
    QKE_sound_free_data(reinterpret_cast<bSound *>(id));
  }
}

/* Writes each block of the list as its bare record under its code. */
template <short code> void write_bare_records(WriteData *wd, ListBase *list)
{
  const char *name = qvo_idcode_struct_name(code);
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    if (qvo_writer_selects(wd, id)) {
      qvo_write_struct(wd, QVO_idcode_block_code(code), name, 1, id);
    }
  }
}

struct SceneFixture : DatablockFixture {
  SDNA *sdna = nullptr;
  QVO_IDTypeWriteFn saved_object_writer = nullptr;
  QVO_IDTypeWriteFn saved_sound_writer = nullptr;

  void SetUp() override
  {
    DatablockFixture::SetUp();
    sdna = SDNA_from_program_blob();
    /* Bases and sound strips need their blocks in the document. */
    QVO_IDTypeWriteFn *ob = qvo_id_writer_slot(ID_OB);
    saved_object_writer = *ob;
    if (!*ob) {
      *ob = write_bare_records<ID_OB>;
    }
    QVO_IDTypeWriteFn *so = qvo_id_writer_slot(ID_SO);
    saved_sound_writer = *so;
    if (!*so) {
      *so = write_bare_records<ID_SO>;
    }
  }

  void TearDown() override
  {
    release_scenes(main);
    for (QuorvFileData *qfd : reads) {
      release_scenes(qfd->main);
    }
    *qvo_id_writer_slot(ID_OB) = saved_object_writer;
    *qvo_id_writer_slot(ID_SO) = saved_sound_writer;
    SDNA_free(sdna);
    DatablockFixture::TearDown();
  }

  /* An empty current main in place of the one built so far, for the next row of a table. */
  void renew_main()
  {
    release_scenes(main);
    free_main(main);
    QKE_globals_init();
    main = QKE_globals.main;
  }

  /* The program struct name of a block, "raw" for raw data. */
  std::string struct_of(const Block &block) const
  {
    if (block.head.SDNAnr <= 0 || block.head.SDNAnr >= sdna->struct_count) {
      return "raw";
    }
    return sdna->type_names[sdna->struct_table[block.head.SDNAnr][0]];
  }

  /* The struct names of the blocks after the scene record at scene's address, up to the next
   * data block's record. */
  std::vector<std::string> blocks_after(const Document &doc, const Scene *scene) const
  {
    std::vector<std::string> out;
    bool inside = false;
    for (const Block &block : doc.blocks) {
      if (block.head.old == uint64_t(uintptr_t(scene)) && block.code == "SC") {
        inside = true;
        continue;
      }
      if (!inside) {
        continue;
      }
      if (block.code != "DATA") {
        break;
      }
      out.push_back(struct_of(block));
    }
    return out;
  }

  /* A whole read with a report list; the fixture frees the result. */
  Main *read_reporting(const Bytes &bytes, ReportList *reports)
  {
    QuorvFileData *qfd = read_memory(bytes, reports);
    if (!qfd) {
      return nullptr;
    }
    reads.push_back(qfd);
    return qfd->main;
  }

  Scene *add_scene(const char *name)
  {
    Scene *sce = add<Scene>(ID_SC, name);
    sce->r.sfra = 1;
    sce->r.efra = 250;
    return sce;
  }
};

/* ---------------------------------------------------------------------- */
/* Builders                                                                */

inline Editing *make_editing(Scene *sce)
{
  Editing *ed = MEM_calloc_struct<Editing>("addseq");
  ed->seqbasep = &ed->seqbase;
  std::strcpy(ed->act_imagedir, "//frames/");
  sce->ed = ed;
  return ed;
}

/* A strip of type on channel 1 over [start, start + len) in list. */
inline Sequence *make_strip(ListBase *list, int type, const char *name, int start, int len)
{
  Sequence *seq = MEM_calloc_struct<Sequence>("addseq");
  std::snprintf(seq->name, sizeof(seq->name), "SQ%s", name);
  seq->type = type;
  seq->start = seq->startdisp = start;
  seq->len = len;
  seq->enddisp = start + len;
  seq->machine = 1;
  seq->mul = 1.0f;
  seq->volume = 1.0f;
  seq->blend_opacity = 100.0f;
  QVI_list_push_back(list, seq);
  return seq;
}

/* Media of elements file names in dir, one user. */
inline Strip *make_media(int elements, const char *dir)
{
  Strip *strip = MEM_calloc_struct<Strip>("strip");
  strip->us = 1;
  strip->len = elements;
  std::snprintf(strip->dir, sizeof(strip->dir), "%s", dir);
  if (elements == 0) {
    return strip;
  }
  strip->stripdata = MEM_calloc_array<StripElem>(size_t(elements), "stripelem");
  for (int i = 0; i < elements; i++) {
    std::snprintf(strip->stripdata[i].name, sizeof(StripElem::name), "frame%03d.png", i);
  }
  return strip;
}

/* A brush slot array of the given brushes. */
inline void fill_paint(Paint *paint, std::initializer_list<Brush *> brushes)
{
  paint->brush_count = int(brushes.size());
  paint->brushes = MEM_calloc_array<Brush *>(brushes.size(), "Brush slots");
  int i = 0;
  for (Brush *brush : brushes) {
    paint->brushes[i++] = brush;
  }
}

inline ToolSettings *make_toolsettings()
{
  ToolSettings *ts = MEM_calloc_struct<ToolSettings>("Tool Settings Struct");
  ts->doublimit = 0.001f;
  ts->segments = ts->rings = ts->vertices = 32;
  ts->selectmode = 1;
  ts->skgen_subdivisions[0] = 2; /* an order without repeats: documents keep it */
  ts->skgen_subdivisions[2] = 1;
  return ts;
}

/* Every strip of ed at every level, contents before their meta strip. */
inline std::vector<Sequence *> all_strips(Editing *ed)
{
  std::vector<Sequence *> out;
  SeqArrayIter iter;
  for (seq_iter_begin(ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    out.push_back(iter.current);
  }
  seq_iter_end(&iter);
  return out;
}

inline Sequence *strip_named(Editing *ed, const char *name)
{
  for (Sequence *seq : all_strips(ed)) {
    if (std::strcmp(seq->name + 2, name) == 0) {
      return seq;
    }
  }
  return nullptr;
}

} // namespace qvo_scenetest
