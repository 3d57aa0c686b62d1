/* Shared by the sequencer's tests: the kernels started once, a fresh main database with one
 * scene and a context on it per test, and small strip builders. */
#pragma once

#include "SEQ_sequencer.h"
#include "SEQ_time.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QKE_sound.h"
#include "MEM_guardedalloc.h"
#include "QVI_string.h"
#include "RNA_access.h"

#include "scene_types.h"

#include <gtest/gtest.h>

#include <string>

class SeqTest : public ::testing::Test {
 protected:
  Scene *scene = nullptr;
  Editing *ed = nullptr;
  bContext *C = nullptr;

  static void SetUpTestSuite()
  {
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      QKE_anim_hooks_install();
      QKE_sound_idtype_init();
      SEQ_hooks_install();
      started = true;
    }
  }

  void SetUp() override
  {
    QKE_globals_init();
    RNA_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->r.frs_sec = 25;
    scene->r.frs_sec_base = 1.0f;
    ed = seq_editing_ensure(scene, 1);
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_scene(C, scene);
  }

  void TearDown() override
  {
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
  }

  /* A strip of type on channel over [start, start + len) with a Strip of len entries. */
  Sequence *strip(ListBase *list, int type, const char *name, int channel, int start, int len)
  {
    Sequence *seq = seq_sequence_new(list, start, channel);
    seq->type = type;
    seq->len = len;
    QVI_str_copy_bounded(seq->name + 2, name, sizeof(seq->name) - 2);
    if (!(type & SEQ_TYPE_EFFECT) && type != SEQ_TYPE_META) {
      seq->strip = MEM_calloc_struct<Strip>("strip");
      seq->strip->us = 1;
      seq->strip->len = len;
      seq->strip->stripdata = MEM_calloc_array<StripElem>(size_t(len > 0 ? len : 1), "stripelem");
    }
    seq_update_display_range(scene, seq);
    return seq;
  }

  Sequence *strip(int type, const char *name, int channel, int start, int len)
  {
    return strip(&ed->seqbase, type, name, channel, start, len);
  }

  static std::string name_of(const Sequence *seq)
  {
    return seq->name + 2;
  }
};
