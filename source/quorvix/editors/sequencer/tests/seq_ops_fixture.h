/* A sequencer area whose main region maps one pixel to one frame (frames 0..100) and ten pixels
 * to a channel (channels 0..10), the scene's sequence editor, and the editor's operators. */
#pragma once

#include "ED_sequencer.h"
#include "edit_context_fixture.h"
#include "sequencer_intern.h"

#include "QKE_global.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"
#include "QKE_report.h"

#include <initializer_list>
#include <vector>
#include <string>
#include <utility>

/* Gives the sequencer's operator tests an area, a scene with strips and short ways to run
   operators on them. SetUp builds on the base fixture's context and hangs the space, area and
   region into it; TearDown undoes this before the base cleans up. Tests add strips with strip(),
   then call run() for an operator's exec or click() for its invoke, and look at the strips or the
   queued notices. SeqEdit adds image file lists, effects and lookups for tests that edit strips. */
class SeqOps : public EditContextFixture
{
protected:
  SpaceSeq space = {};
  ScrArea area = {};
  ARegion region = {};
  Editing *ed = nullptr;

  void SetUp() override
  {
    /* Has to come first: the context, window manager and scene used below come from the base
       fixture. */
    EditContextFixture::SetUp();
    CTX_set_window_manager(C, &wm);
    CTX_set_main(C, QKE_globals.main);
    seqed_operatortypes_register();
    space.spacetype = SPACE_SEQ;
    area.spacetype = SPACE_SEQ;
    /* The space, area and region are members of the fixture and not heap blocks, so they are only
       linked in and must not be freed through the area. */
    QVI_list_push_back(&area.spacedata, &space);
    region.regiontype = RGN_TYPE_WINDOW;
    region.v2d.cur = {0, 100, 0, 10};
    region.v2d.mask = {0, 100, 0, 100};
    /* Pixels 0..100 are inclusive in the mask, which makes 101 of them. */
    region.winx = region.winy = 101;
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    scene->r.efra = 100;
    ed = seq_editing_ensure(scene, 1);
  }
  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    seq_editing_free(scene);
    /* Cleared so that the base TearDown does not meet an Editing that is already freed. */
    scene->ed = nullptr;
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    EditContextFixture::TearDown();
  }
  /* An image strip showing start..end (exclusive) on channel, with only flag set. */
  Sequence *strip(int start, int end, int channel, int flag = 0, int type = SEQ_TYPE_IMAGE)
  {
    Sequence *seq = seq_sequence_new(ed->seqbasep, start, channel);
    seq->type = type;
    seq->len = end - start;
    /* Assigned and not or-ed, so flags a new strip may start with are dropped. strip(10, 20, 3)
       has length 10 and shows frames 10 to 19; the range is updated last because it depends on the
       length. */
    seq->flag = flag;
    seq_update_display_range(scene, seq);
    return seq;
  }
  void set_props(wmOperator *o, std::initializer_list<std::pair<const char *, int>> props)
  {
    for (auto [name, value] : props) {
      PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, name);
      /* ASSERT_NE returns from this function only, which must therefore be void; the caller
         carries on with the remaining properties unset. */
      ASSERT_NE(prop, nullptr) << name;
      switch (RNA_property_value_type(prop)) {
        case PROP_BOOLEAN:
          RNA_boolean_set(o->ptr, name, value != 0);
          break;
        case PROP_ENUM:
          RNA_enum_set(o->ptr, name, value);
          break;
        /* Any type other than boolean and enum is set as an int, so float or string properties do
           not fit this helper. */
        default:
          RNA_int_set(o->ptr, name, value);
          break;
      }
    }
  }
  int run(const char *idname, std::initializer_list<std::pair<const char *, int>> props = {})
  {
    wmOperator *o = op(idname);
    if (!o) {
      /* Here 0 stands for an operator that could not be made. */
      return 0;
    }
    set_props(o, props);
    return exec(o);
  }
  /* Invokes idname with the pointer at frame x, channel position y (in channels). */
  int click(const char *idname, float frame, float channel,
            std::initializer_list<std::pair<const char *, int>> props = {})
  {
    wmOperator *o = op(idname);
    if (!o) {
      return 0;
    }
    set_props(o, props);
    wmEvent event = {};
    event.region_x = int(frame);
    /* Ten pixels make a channel: click(id, 50, 2.5) points at pixel 50, 25. */
    event.region_y = int(channel * 10.0f);
    /* Calls the callback directly, without a poll here, so the operator type must have an
       on_invoke. */
    return o->type->on_invoke(C, o, &event);
  }
  bool selection_notified()
  {
    return wm_notifier_is_queued(&wm, NOTIFY_SCENE | NDATA_SEQUENCER_SELECT, scene) != 0;
  }
  static int sel(const Sequence *seq)
  {
    /* Masks out all other flags, so a test can compare the strip and handle selection exactly. */
    return seq->flag & (SEQ_SELECT | SEQ_LEFTSEL | SEQ_RIGHTSEL);
  }
};

/* Image strips with real file lists, and effects over inputs. */
class SeqEdit : public SeqOps
{
protected:
  void TearDown() override
  {
    /* The clipboard is not part of the scene, so the base class does not free it; left alone, it
       could carry strips into the next test. */
    seq_clipboard_free();
    SeqOps::TearDown();
  }
  /* frames files "fNNNN.png" in "//img/", starting at start. */
  Sequence *images(int start, int frames, int channel, int flag = SEQ_SELECT)
  {
    Sequence *seq = strip(start, start + frames, channel, flag);
    seq->strip = MEM_calloc_struct<Strip>("strip");
    seq->strip->us = 1;
    seq->strip->len = frames;
    QVI_str_copy_bounded(seq->strip->dir, "//img/", sizeof(seq->strip->dir));
    seq->strip->stripdata = MEM_calloc_array<StripElem>(size_t(frames), "stripelem");
    for (int i = 0; i < frames; i++) {
      /* Numbering starts at 1: images(10, 3, 1) shows f0001.png, f0002.png and f0003.png at frames
         10, 11 and 12. */
      QVI_str_format_bounded(seq->strip->stripdata[i].name, 80, "f%04d.png", i + 1);
    }
    return seq;
  }
  Sequence *effect(int type, Sequence *a, Sequence *b, int channel, int flag = 0)
  {
    Sequence *seq = seq_sequence_new(ed->seqbasep, a->start, channel);
    seq->type = type;
    seq->flag = flag;
    seq->seq1 = a;
    /* The second and third inputs are both b, while a must not be null because its start is read
       above. */
    seq->seq2 = b;
    seq->seq3 = b;
    /* An effect takes its range from its inputs, so they have to be set before this call. */
    seq_update_bounds(scene, seq);
    return seq;
  }
  /* The first strip of the edited level showing frame on channel. */
  Sequence *at(int frame, int channel) const
  {
    for (auto *s = static_cast<Sequence *>(ed->seqbasep->first); s; s = s->next) {
      /* The end is exclusive: a strip over 10..20 is found at frames 10 and 19 but not at 20. */
      if (s->machine == channel && s->startdisp <= frame && frame < s->enddisp) {
        return s;
      }
    }
    return nullptr;
  }
  std::vector<Sequence *> level() const
  {
    /* A snapshot of pointers in list order: after an operator that adds or deletes strips, take a
       new one, since old entries may point to freed strips. */
    std::vector<Sequence *> out;
    for (auto *s = static_cast<Sequence *>(ed->seqbasep->first); s; s = s->next) {
      out.push_back(s);
    }
    return out;
  }
};
