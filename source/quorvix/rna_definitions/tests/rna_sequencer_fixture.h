/* A scene with a sequence editor and a strip builder, for the strip tests. The editor and all
 * strips are freed at the end of each test. */
#pragma once

#include "rna_data_fixture.h"

#include "rna_sequencer_intern.h"

#include "IMB_anim.h"
#include "MEM_guardedalloc.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <cstdio>
#include <cstring>
#include <string>

/* Gives each test a scene with a zeroed sequence editor, and helpers that build strips by hand and
   write their properties through RNA. Strips added to a list reachable from the editor are
   released by TearDown, so tests need not free them. */
class RNASequencerTest : public RNADataTest {
 protected:
  Scene *scene = nullptr;
  Editing *ed = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ed = MEM_calloc_struct<Editing>("addseq");
    /* The current list is the editor's top-level one, as no meta strip is open. */
    ed->seqbasep = &ed->seqbase;
    scene->ed = ed;
  }

  void TearDown() override
  {
    /* The strips go before the editor because their list lies inside it. scene->ed is then cleared
       so that the scene holds no freed pointer during the base teardown. */
    free_strips(&ed->seqbase);
    while (Link *ms = static_cast<Link *>(ed->metastack.first)) {
      QVI_list_unlink(&ed->metastack, ms);
      MEM_free_block(ms);
    }
    MEM_free_block(ed);
    scene->ed = nullptr;
    RNADataTest::TearDown();
  }

  static void free_if_set(void *block)
  {
    if (block) {
      MEM_free_block(block);
    }
  }

  static void free_strips(ListBase *list)
  {
    while (Sequence *seq = static_cast<Sequence *>(list->first)) {
      QVI_list_unlink(list, seq);
      /* Strips nested in this one are freed first. Each strip is unlinked before its memory goes,
         so the list's first entry is always the next one to free. */
      free_strips(&seq->seqbase);
      if (Strip *strip = seq->strip) {
        free_if_set(strip->stripdata);
        free_if_set(strip->crop);
        free_if_set(strip->transform);
        free_if_set(strip->proxy);
        free_if_set(strip->color_balance);
        MEM_free_block(strip);
      }
      if (seq->anim) {
        IMB_anim_close(seq->anim);
      }
      free_if_set(seq->effectdata);
      free_if_set(seq->plugin);
      MEM_free_block(seq);
    }
  }

  /* A strip of type on channel showing frames start .. start + len - 1, with elements image
   * file names "f000.png" ... . */
  Sequence *add(ListBase *list, int type, const char *name, int channel, int start, int len,
                int elements = 0)
  {
    Sequence *seq = MEM_calloc_struct<Sequence>("Sequence");
    /* Stored names carry a two-character prefix; name_of() skips it again. */
    memcpy(seq->name, "SQ", 2);
    QVI_str_copy_bounded(seq->name + 2, name, sizeof(seq->name) - 2);
    seq->type = type;
    seq->machine = channel;
    seq->start = start;
    seq->len = len;
    seq->startdisp = start;
    /* The end is exclusive: start 10 with length 5 shows frames 10 to 14 and gives enddisp 15. */
    seq->enddisp = start + len;
    seq->mul = 1.0f;
    seq->strobe = 1.0f;
    seq->strip = MEM_calloc_struct<Strip>("Strip");
    seq->strip->us = 1;
    /* The record's length counts the image elements and is separate from the strip's length in
       frames. With 0 elements stripdata stays null. */
    seq->strip->len = elements;
    if (elements) {
      seq->strip->stripdata = MEM_calloc_array<StripElem>(size_t(elements), "StripElem");
      for (int i = 0; i < elements; i++) {
        snprintf(seq->strip->stripdata[i].name, sizeof(StripElem::name), "f%03d.png", i);
      }
    }
    QVI_list_push_back(list, seq);
    return seq;
  }

  Sequence *add(int type, const char *name, int channel, int start, int len, int elements = 0)
  {
    return add(&ed->seqbase, type, name, channel, start, len, elements);
  }

  PointerRNA strip_ptr(Sequence *seq)
  {
    PointerRNA ptr;
    /* Strips are not blocks of their own, so the scene is given as owner. */
    RNA_pointer_make(&scene->id, RNA_struct_find("Sequence"), seq, &ptr);
    return ptr;
  }

  /* Writes an int through the property's setter and runs its update, as the interface does. */
  void set_int(Sequence *seq, const char *name, int value)
  {
    /* The ASSERT returns from this helper only; the calling test goes on after a missing property. */
    PointerRNA ptr = strip_ptr(seq);
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, name);
    ASSERT_NE(prop, nullptr) << name;
    RNA_property_int_write(&ptr, prop, value);
    RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  }

  void set_bool(Sequence *seq, const char *name, int value)
  {
    PointerRNA ptr = strip_ptr(seq);
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, name);
    ASSERT_NE(prop, nullptr) << name;
    RNA_property_boolean_write(&ptr, prop, value);
    RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  }

  std::string name_of(const Sequence *seq) const
  {
    return seq->name + 2;
  }
};
