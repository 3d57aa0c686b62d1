/* Direct linking of scenes ("SC"): bases, animation data and keying sets, tool settings with
 * their paint records, the sequencer's editing data with every strip, codec settings, markers,
 * transform orientations and render layers. Pointers to other data blocks (objects, worlds,
 * brushes, the scenes and sounds of strips ...) stay old addresses for library linking.
 *
 * Strips reach each other in three ways the document does not vouch for: effect inputs
 * (seq1..seq3), the shown list (seqbasep, oldbasep of the meta stack, pointing into a strip) and
 * shared Strip records. All of them are resolved against the strips found in the editing's lists,
 * effect inputs that close a cycle are dropped, and a Strip's user count is the number of strips
 * found holding it. The compositing node tree has no schema record yet and is cleared. */

#include "scene_io.h"

#include "readfile_intern.h"

#include "QKE_scene.h"
#include "QKE_seq_iter.h"
#include "QKE_sound.h"

#include "MEM_guardedalloc.h"

#include "SDNA.h"

#include "anim_types.h"
#include "idprop_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

/* ---------------------------------------------------------------------- */
/* The strips found in an editing's lists                                  */

/* Every strip claimed from the lists with the address the document gave it, sorted by that
 * address once the lists are relinked. */
struct qvo_StripEntry {
  uintptr_t old;
  Sequence *seq;
};

struct qvo_StripTable {
  qvo_StripEntry *entries;
  int count, size;
  bool full; /* no memory for more: the lists end where the table does */
};

/* Room for one more strip. */
static bool qvo_strip_table_reserve(qvo_StripTable *table)
{
  if (table->full) {
    return false;
  }
  if (table->count < table->size) {
    return true;
  }
  const int size = table->size ? table->size * 2 : 32;
  qvo_StripEntry *grown = MEM_calloc_array<qvo_StripEntry>(size_t(size), "qvo strip table");
  if (!grown) {
    table->full = true;
    return false;
  }
  if (table->entries) {
    std::copy(table->entries, table->entries + table->count, grown);
    MEM_free_block(table->entries);
  }
  table->entries = grown;
  table->size = size;
  return true;
}

static void qvo_strip_table_sort(qvo_StripTable *table)
{
  std::sort(table->entries, table->entries + table->count,
            [](const qvo_StripEntry &a, const qvo_StripEntry &b) { return a.old < b.old; });
}

static void qvo_strip_table_free(qvo_StripTable *table)
{
  if (table->entries) {
    MEM_free_block(table->entries);
  }
  *table = {};
}

/* The strip the document stored at old, when the lists hold it. */
static Sequence *qvo_strip_by_old(const qvo_StripTable *table, const void *old)
{
  if (!old || !table->entries) {
    return nullptr;
  }
  const qvo_StripEntry *begin = table->entries;
  const qvo_StripEntry *end = begin + table->count;
  const qvo_StripEntry *found =
      std::lower_bound(begin, end, uintptr_t(old),
                       [](const qvo_StripEntry &entry, uintptr_t key) { return entry.old < key; });
  return (found != end && found->old == uintptr_t(old)) ? found->seq : nullptr;
}

/* Relinks a strip list: each node claimed as a Sequence (so no strip is reached twice and no
 * list loops), recorded in table when given; then the lists of its meta strips, below
 * QVO_MAX_NESTING levels. */
static void qvo_relink_strips(FileData *fd, ListBase *list, int depth, qvo_StripTable *table)
{
  const void *old = list->first;
  Sequence *prev = nullptr;
  list->first = nullptr;
  while (!table || qvo_strip_table_reserve(table)) {
    Sequence *seq = static_cast<Sequence *>(qvo_new_struct_address(fd, old, "Sequence", 1));
    if (!seq) {
      break;
    }
    if (table) {
      table->entries[table->count++] = {uintptr_t(old), seq};
    }
    if (prev) {
      prev->next = seq;
    } else {
      list->first = seq;
    }
    seq->prev = prev;
    old = seq->next;
    seq->next = nullptr;
    prev = seq;
  }
  list->last = prev;

  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    if (depth + 1 < QVO_MAX_NESTING) {
      qvo_relink_strips(fd, &seq->seqbase, depth + 1, table);
    } else {
      seq->seqbase.first = seq->seqbase.last = nullptr;
    }
  }
}

void qvo_restore_sequences(FileData *fd, ListBase *seqbase, int depth)
{
  qvo_relink_strips(fd, seqbase, depth, nullptr);
}

/* ---------------------------------------------------------------------- */
/* Effect input cycles                                                     */

/* Frames of the depth-first walk over the strips' render dependencies: effect inputs (stages 0
 * to 2) and, for meta strips, their contents (stage 3 on). */
struct qvo_StripFrame {
  int node;
  int stage;
  Sequence *child;
  Sequence **entered_by; /* the input field the walk came through, null for contents */
};

/* Index of seq in order (table strips sorted by address), or -1. */
static int qvo_strip_index(Sequence *const *order, int count, const Sequence *seq)
{
  Sequence *const *found =
      std::lower_bound(order, order + count, seq, [](const Sequence *a, const Sequence *b) {
        return std::less<const Sequence *>()(a, b);
      });
  return (found != order + count && *found == seq) ? int(found - order) : -1;
}

/* One walk; the number of input fields cleared to break the cycles it met. An input that leads
 * back onto the walk's path is cleared; a meta strip's contents that lead back (the cycle runs
 * through an input into the meta strip) clear the last input taken on that path. */
static int qvo_break_cycles_pass(Sequence *const *order, int count, int *state,
                                 qvo_StripFrame *stack)
{
  enum { WHITE = -1, DONE = -2 };
  std::fill(state, state + count, int(WHITE));
  int removed = 0;
  for (int root = 0; root < count; root++) {
    if (state[root] != WHITE) {
      continue;
    }
    int top = 0;
    stack[0] = {root, 0, nullptr, nullptr};
    state[root] = 0;
    while (top >= 0) {
      qvo_StripFrame &frame = stack[top];
      Sequence *seq = order[frame.node];
      Sequence **input = nullptr;
      Sequence *next = nullptr;
      if (frame.stage < 3) {
        Sequence **fields[3] = {&seq->seq1, &seq->seq2, &seq->seq3};
        input = fields[frame.stage++];
        next = *input;
        if (frame.stage == 3) {
          frame.child = static_cast<Sequence *>(seq->seqbase.first);
        }
      } else if (frame.child) {
        next = frame.child;
        frame.child = frame.child->next;
      } else {
        state[frame.node] = DONE;
        top--;
        continue;
      }
      if (!next) {
        continue;
      }
      const int v = qvo_strip_index(order, count, next);
      if (v < 0) {
        if (input) {
          *input = nullptr;
          removed++;
        }
        continue;
      }
      if (state[v] == WHITE) {
        top++;
        stack[top] = {v, 0, nullptr, input};
        state[v] = top;
        continue;
      }
      if (state[v] == DONE) {
        continue;
      }
      if (input) {
        *input = nullptr;
        removed++;
        continue;
      }
      for (int f = top; f > state[v]; f--) {
        if (stack[f].entered_by) {
          *stack[f].entered_by = nullptr;
          stack[f].entered_by = nullptr;
          removed++;
          break;
        }
      }
    }
  }
  return removed;
}

/* Rendering follows effect inputs and meta contents: a cycle through them would never end. The
 * walks repeat until one meets no cycle (each earlier walk clears at least one input). */
static void qvo_break_strip_cycles(const qvo_StripTable *table)
{
  const int count = table->count;
  if (count == 0) {
    return;
  }
  Sequence **order = MEM_calloc_array<Sequence *>(size_t(count), "qvo strip order");
  int *state = MEM_calloc_array<int>(size_t(count), "qvo strip state");
  qvo_StripFrame *stack = MEM_calloc_array<qvo_StripFrame>(size_t(count), "qvo strip walk");
  if (order && state && stack) {
    for (int i = 0; i < count; i++) {
      order[i] = table->entries[i].seq;
    }
    std::sort(order, order + count, std::less<Sequence *>());
    while (qvo_break_cycles_pass(order, count, state, stack) > 0) {
    }
  } else {
    /* Without memory for the walk no input can be trusted. */
    for (int i = 0; i < count; i++) {
      Sequence *seq = table->entries[i].seq;
      seq->seq1 = seq->seq2 = seq->seq3 = nullptr;
    }
  }
  for (void *block :
       {static_cast<void *>(order), static_cast<void *>(state), static_cast<void *>(stack)}) {
    if (block) {
      MEM_free_block(block);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Strips                                                                  */

static bool qvo_strip_has_files(int type)
{
  return type == SEQ_TYPE_IMAGE || type == SEQ_TYPE_MOVIE || type == SEQ_TYPE_SOUND ||
         type == SEQ_TYPE_SOUND_LEGACY;
}

/* A Strip claimed by its first holder: run-time caches cleared, the records its holder's flags
 * select relinked, file names and folders terminated. */
static void qvo_restore_strip_record(FileData *fd, const Sequence *seq, Strip *strip)
{
  const Strip stored = qvo_take_pointers(fd, "Strip", strip);
  qvo_terminate(strip->dir);
  strip->done = 1;
  strip->us = 1;

  if (qvo_strip_has_files(seq->type)) {
    int count = 0;
    strip->stripdata =
        static_cast<StripElem *>(qvo_new_struct_records(fd, stored.stripdata, "StripElem", &count));
    for (int i = 0; i < count; i++) {
      qvo_terminate(strip->stripdata[i].name);
    }
    /* Image strips hold one file per cached frame. */
    if (seq->type == SEQ_TYPE_IMAGE) {
      strip->len = std::clamp(strip->len, 0, count);
    }
  }
  if (seq->flag & SEQ_USE_CROP) {
    strip->crop = static_cast<StripCrop *>(qvo_new_struct_address(fd, stored.crop, "StripCrop", 1));
  }
  if (seq->flag & SEQ_USE_TRANSFORM) {
    strip->transform = static_cast<StripTransform *>(
        qvo_new_struct_address(fd, stored.transform, "StripTransform", 1));
  }
  if (seq->flag & SEQ_USE_PROXY) {
    strip->proxy =
        static_cast<StripProxy *>(qvo_new_struct_address(fd, stored.proxy, "StripProxy", 1));
    if (strip->proxy) {
      qvo_take_pointers(fd, "StripProxy", strip->proxy); /* the movie reader */
      qvo_terminate(strip->proxy->dir);
      qvo_terminate(strip->proxy->file);
    }
  }
  if (seq->flag & SEQ_USE_COLOR_BALANCE) {
    strip->color_balance = static_cast<StripColorBalance *>(
        qvo_new_struct_address(fd, stored.color_balance, "StripColorBalance", 1));
  }
}

/* The strip's Strip: claimed at its first holder, shared by the later ones (one user each). */
static void qvo_restore_strip_of(FileData *fd, Sequence *seq, const void *old)
{
  Strip *strip = static_cast<Strip *>(qvo_new_struct_address(fd, old, "Strip", 1));
  if (strip) {
    seq->strip = strip;
    qvo_restore_strip_record(fd, seq, strip);
  } else {
    /* Only an earlier strip of this editing can have claimed a Strip. */
    seq->strip = static_cast<Strip *>(const_cast<void *>(old));
    qvo_relink_shared(fd, reinterpret_cast<void **>(&seq->strip), "Strip", 1);
    if (seq->strip) {
      seq->strip->us++;
    }
  }
  /* A flag whose record is missing would send the sequencer to a null record. */
  const Strip *held = seq->strip;
  if (!held || !held->crop) {
    seq->flag &= ~SEQ_USE_CROP;
  }
  if (!held || !held->transform) {
    seq->flag &= ~SEQ_USE_TRANSFORM;
  }
  if (!held || !held->proxy) {
    seq->flag &= ~SEQ_USE_PROXY;
  }
  if (!held || !held->color_balance) {
    seq->flag &= ~SEQ_USE_COLOR_BALANCE;
  }
}

static void qvo_restore_strip(FileData *fd, Sequence *seq, const qvo_StripTable *table)
{
  const Sequence stored = qvo_take_pointers(fd, "Sequence", seq);
  seq->next = stored.next;
  seq->prev = stored.prev;
  seq->seqbase = stored.seqbase;
  qvo_terminate(seq->name);
  /* Library linking. */
  seq->ipo = stored.ipo;
  seq->scene = stored.scene;
  seq->scene_camera = stored.scene_camera;
  seq->sound = stored.sound;

  seq->seq1 = qvo_strip_by_old(table, stored.seq1);
  seq->seq2 = qvo_strip_by_old(table, stored.seq2);
  seq->seq3 = qvo_strip_by_old(table, stored.seq3);
  if (!seq->seq3) {
    seq->seq3 = seq->seq2;
  }

  seq->plugin = static_cast<PluginSeq *>(qvo_new_struct_address(fd, stored.plugin, "PluginSeq", 1));
  if (seq->plugin) {
    qvo_take_pointers(fd, "PluginSeq", seq->plugin); /* the loaded library's entries */
    qvo_terminate(seq->plugin->name);
  }
  if (const char *name = qvo_seq_effectdata_struct(seq->type)) {
    seq->effectdata = qvo_new_struct_address(fd, stored.effectdata, name, 1);
  }
  if (seq->type & SEQ_TYPE_EFFECT) {
    seq->flag |= SEQ_EFFECT_NOT_LOADED;
  }
  if (seq->type == SEQ_TYPE_SPEED && seq->effectdata) {
    static_cast<SpeedControlVars *>(seq->effectdata)->frameMap = nullptr;
  }
  qvo_restore_strip_of(fd, seq, stored.strip);
}

/* A stored shown-list pointer: the editing's own list, or the list of a strip found at the
 * stored value less the offset of seqbase in the document's layout (its pointer size may not be
 * the program's); anything else falls back to the editing's own list. */
static ListBase *qvo_restore_basep(FileData *fd, Editing *ed, const void *old_ed,
                                   const void *stored, const qvo_StripTable *table)
{
  if (!stored) {
    return &ed->seqbase;
  }
  int ed_offset = SDNA_field_offset(fd->filesdna, "Editing", "ListBase", "seqbase");
  int seq_offset = SDNA_field_offset(fd->filesdna, "Sequence", "ListBase", "seqbase");
  if (ed_offset < 0) {
    ed_offset = int(offsetof(Editing, seqbase));
  }
  if (seq_offset < 0) {
    seq_offset = int(offsetof(Sequence, seqbase));
  }
  const uintptr_t address = uintptr_t(stored);
  if (old_ed && address == uintptr_t(old_ed) + uintptr_t(ed_offset)) {
    return &ed->seqbase;
  }
  Sequence *meta =
      qvo_strip_by_old(table, reinterpret_cast<const void *>(address - uintptr_t(seq_offset)));
  return meta ? &meta->seqbase : &ed->seqbase;
}

static Editing *qvo_restore_editing(FileData *fd, const void *old_ed)
{
  Editing *ed = static_cast<Editing *>(qvo_new_struct_address(fd, old_ed, "Editing", 1));
  if (!ed) {
    return nullptr;
  }
  const Editing stored = qvo_take_pointers(fd, "Editing", ed);
  qvo_terminate(ed->act_imagedir);
  qvo_terminate(ed->act_sounddir);

  qvo_StripTable table = {};
  ed->seqbase = stored.seqbase;
  qvo_relink_strips(fd, &ed->seqbase, 0, &table);
  qvo_strip_table_sort(&table);
  /* In the writer's order, so a shared Strip is restored at the strip it was written with. */
  SeqArrayIter iter;
  for (seq_iter_begin(ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    qvo_restore_strip(fd, iter.current, &table);
  }
  if (iter.count < table.count) {
    /* No memory for the walk, so no strip was restored: drop them all (what they own was not
     * claimed and goes with the block's other unclaimed records). */
    for (int i = 0; i < table.count; i++) {
      MEM_free_block(table.entries[i].seq);
    }
    qvo_strip_table_free(&table);
    seq_iter_end(&iter);
    ed->seqbase.first = ed->seqbase.last = nullptr;
    ed->seqbasep = &ed->seqbase;
    return ed;
  }
  seq_iter_end(&iter);
  qvo_break_strip_cycles(&table);
  ed->act_seq = qvo_strip_by_old(&table, stored.act_seq);
  ed->seqbasep = qvo_restore_basep(fd, ed, old_ed, stored.seqbasep, &table);

  ed->metastack = stored.metastack;
  qvo_relink_list(fd, &ed->metastack, "MetaStack");
  for (MetaStack *ms = static_cast<MetaStack *>(ed->metastack.first); ms;) {
    MetaStack *next = ms->next;
    const MetaStack stored_ms = qvo_take_pointers(fd, "MetaStack", ms);
    ms->next = stored_ms.next;
    ms->prev = stored_ms.prev;
    ms->parseq = qvo_strip_by_old(&table, stored_ms.parseq);
    ms->oldbasep = qvo_restore_basep(fd, ed, old_ed, stored_ms.oldbasep, &table);
    if (!ms->parseq) {
      /* Leaving a meta strip needs the strip. */
      if (ms->prev) {
        ms->prev->next = ms->next;
      } else {
        ed->metastack.first = ms->next;
      }
      if (ms->next) {
        ms->next->prev = ms->prev;
      } else {
        ed->metastack.last = ms->prev;
      }
      MEM_free_block(ms);
    }
    ms = next;
  }
  qvo_strip_table_free(&table);
  return ed;
}

/* ---------------------------------------------------------------------- */
/* Tool settings                                                           */

/* A paint record's brush slots: the array relinked (its entries stay old addresses for library
 * linking), the count cut to what it holds, the active slot inside it. */
static void qvo_restore_paint(FileData *fd, Paint *paint, const void *old_brushes)
{
  paint->paint_cursor = nullptr;
  void **array = qvo_new_pointer_array(fd, old_brushes, 0);
  paint->brushes = reinterpret_cast<Brush **>(array);
  const int held =
      array ? int(std::min<size_t>(MEM_block_length(array) / sizeof(void *), size_t(INT32_MAX)))
            : 0;
  paint->brush_count = std::clamp(paint->brush_count, 0, held);
  if (paint->active_brush_index < 0 || paint->active_brush_index >= paint->brush_count) {
    paint->active_brush_index = 0;
  }
}

static VPaint *qvo_restore_vpaint(FileData *fd, const void *old)
{
  VPaint *vp = static_cast<VPaint *>(qvo_new_struct_address(fd, old, "VPaint", 1));
  if (vp) {
    const VPaint stored = qvo_take_pointers(fd, "VPaint", vp); /* stroke buffers, cursor */
    qvo_restore_paint(fd, &vp->paint, stored.paint.brushes);
  }
  return vp;
}

static Sculpt *qvo_restore_sculpt(FileData *fd, const void *old)
{
  Sculpt *sd = static_cast<Sculpt *>(qvo_new_struct_address(fd, old, "Sculpt", 1));
  if (sd) {
    const Sculpt stored = qvo_take_pointers(fd, "Sculpt", sd);
    qvo_restore_paint(fd, &sd->paint, stored.paint.brushes);
  }
  return sd;
}

static ToolSettings *qvo_restore_toolsettings(FileData *fd, const void *old)
{
  ToolSettings *ts =
      static_cast<ToolSettings *>(qvo_new_struct_address(fd, old, "ToolSettings", 1));
  if (!ts) {
    return nullptr;
  }
  /* Cursors and the particle editor's scene and object are run-time. */
  const ToolSettings stored = qvo_take_pointers(fd, "ToolSettings", ts);
  ts->sculpt = qvo_restore_sculpt(fd, stored.sculpt);
  ts->vpaint = qvo_restore_vpaint(fd, stored.vpaint);
  ts->wpaint = qvo_restore_vpaint(fd, stored.wpaint);
  qvo_restore_paint(fd, &ts->imapaint.paint, stored.imapaint.paint.brushes);
  ts->skgen_template = stored.skgen_template; /* library linking */
  return ts;
}

/* ---------------------------------------------------------------------- */
/* Render settings                                                         */

static void qvo_restore_codecs(FileData *fd, RenderData *r, const RenderData &stored)
{
  r->avicodecdata = static_cast<AviCodecData *>(
      qvo_new_struct_address(fd, stored.avicodecdata, "AviCodecData", 1));
  if (AviCodecData *acd = r->avicodecdata) {
    const AviCodecData stored_acd = qvo_take_pointers(fd, "AviCodecData", acd);
    acd->lpFormat = qvo_restore_raw_array(fd, stored_acd.lpFormat, 1, &acd->cbFormat);
    acd->lpParms = qvo_restore_raw_array(fd, stored_acd.lpParms, 1, &acd->cbParms);
    qvo_terminate(acd->avicodecname);
  }
  r->qtcodecdata = static_cast<QuicktimeCodecData *>(
      qvo_new_struct_address(fd, stored.qtcodecdata, "QuicktimeCodecData", 1));
  if (QuicktimeCodecData *qcd = r->qtcodecdata) {
    const QuicktimeCodecData stored_qcd = qvo_take_pointers(fd, "QuicktimeCodecData", qcd);
    qcd->cdParms = qvo_restore_raw_array(fd, stored_qcd.cdParms, 1, &qcd->cdSize);
    qvo_terminate(qcd->qtcodecname);
  }
  r->ffcodecdata.properties = static_cast<IDProperty *>(
      qvo_new_struct_address(fd, stored.ffcodecdata.properties, "IDProperty", 1));
  if (r->ffcodecdata.properties) {
    qvo_restore_idprops(fd, r->ffcodecdata.properties, fd->flags & QVO_FD_SWITCH_ENDIAN);
  }
}

static void qvo_restore_render_layers(FileData *fd, ListBase *layers)
{
  qvo_relink_list(fd, layers, "SceneRenderLayer");
  for (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(layers->first); srl;
       srl = srl->next) {
    qvo_terminate(srl->name); /* its material and group: library linking */
  }
}

/* ---------------------------------------------------------------------- */
/* The scene                                                               */

void qvo_restore_scene(FileData *fd, Main * /*main*/, ID *id)
{
  Scene *sce = reinterpret_cast<Scene *>(id);
  const Scene stored = qvo_take_pointers(fd, "Scene", sce);
  sce->id = stored.id;

  /* Run-time state (graph, edit object, statistics, audio) comes back empty. */
  sce->dagisvalid = 0;
  QKE_sound_create_scene(sce);
  sce->id.us = 1;

  /* Library linking. */
  sce->camera = stored.camera;
  sce->world = stored.world;
  sce->set = stored.set;
  sce->ima = stored.ima;
  sce->gpd = stored.gpd;
  sce->gm.dome.warptext = stored.gm.dome.warptext;
  sce->r.dometext = stored.r.dometext;

  /* Bases, animation data, keying sets and the active base. */
  sce->base = stored.base;
  qvo_relink_list(fd, &sce->base, "Base");
  sce->adt = stored.adt;
  qvo_restore_animdata(fd, &sce->adt);
  sce->keyingsets = stored.keyingsets;
  qvo_relink_list(fd, &sce->keyingsets, "KeyingSet");
  qvo_restore_keyingsets(fd, &sce->keyingsets);
  /* Only the base list claims bases: one outside it is nulled when the block is done. */
  sce->basact = stored.basact;
  qvo_relink_shared(fd, reinterpret_cast<void **>(&sce->basact), "Base", 1);

  /* Tool settings. */
  sce->toolsettings = qvo_restore_toolsettings(fd, stored.toolsettings);

  /* The sequencer's editing data. */
  if (stored.ed) {
    sce->ed = qvo_restore_editing(fd, stored.ed);
  }

  /* Render settings: codecs and texts. */
  RenderData *r = &sce->r;
  qvo_restore_codecs(fd, r, stored.r);
  qvo_terminate(r->backbuf);
  qvo_terminate(r->pic);
  qvo_terminate(r->stamp_udata);
  qvo_terminate(r->engine);

  /* Markers, transform orientations and render layers. */
  sce->markers = stored.markers;
  qvo_relink_list(fd, &sce->markers, "TimeMarker");
  for (TimeMarker *marker = static_cast<TimeMarker *>(sce->markers.first); marker;
       marker = marker->next) {
    qvo_terminate(marker->name); /* its camera: library linking */
  }
  sce->transform_spaces = stored.transform_spaces;
  qvo_relink_list(fd, &sce->transform_spaces, "TransformOrientation");
  for (TransformOrientation *ts = static_cast<TransformOrientation *>(sce->transform_spaces.first);
       ts; ts = ts->next) {
    qvo_terminate(ts->name);
  }
  r->layers = stored.r.layers;
  qvo_restore_render_layers(fd, &r->layers);

  sce->nodetree = qvo_restore_embedded_nodetree(fd, stored.nodetree);
}
