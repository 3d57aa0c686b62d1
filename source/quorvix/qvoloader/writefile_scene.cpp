/* The scene type writer ("SC"): the scene's record, then its properties, animation data, keying
 * sets, bases, tool settings with their paint records, the sequencer's editing data, codec
 * settings, markers, transform orientations and render layers, in the order direct linking
 * restores them. Every scene is written, used or not.
 *
 * The compositing node tree has no schema record yet: it is not written (the reader clears the
 * pointer). */

#include "scene_io.h"

#include "QVO_format.h"
#include "writefile_intern.h"

#include "QKE_seq_iter.h"

#include "MEM_guardedalloc.h"

#include "anim_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <algorithm>

/* A raw block of length bytes of data, never more than the block data holds. */
static void qvo_write_raw_owned(WriteData *wd, int length, const void *data)
{
  if (!data || length <= 0) {
    return;
  }
  qvo_write_raw(wd, QVO_CODE_DATA, std::min(size_t(length), MEM_block_length(data)), data);
}

/* The brush pointer array of a paint record, at most as many entries as it holds. */
static void qvo_write_paint_brushes(WriteData *wd, const Paint *paint)
{
  if (!paint->brushes || paint->brush_count <= 0) {
    return;
  }
  const size_t held = MEM_block_length(paint->brushes) / sizeof(Brush *);
  qvo_write_pointer_array(wd, int(std::min(size_t(paint->brush_count), held)), paint->brushes);
}

static void qvo_write_toolsettings(WriteData *wd, const ToolSettings *ts)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "ToolSettings", 1, ts);
  if (ts->vpaint) {
    qvo_write_struct(wd, QVO_CODE_DATA, "VPaint", 1, ts->vpaint);
    qvo_write_paint_brushes(wd, &ts->vpaint->paint);
  }
  if (ts->wpaint) {
    qvo_write_struct(wd, QVO_CODE_DATA, "VPaint", 1, ts->wpaint);
    qvo_write_paint_brushes(wd, &ts->wpaint->paint);
  }
  if (ts->sculpt) {
    qvo_write_struct(wd, QVO_CODE_DATA, "Sculpt", 1, ts->sculpt);
    qvo_write_paint_brushes(wd, &ts->sculpt->paint);
  }
  qvo_write_paint_brushes(wd, &ts->imapaint.paint);
}

const char *qvo_seq_effectdata_struct(int type)
{
  switch (type) {
  case SEQ_TYPE_WIPE:
    return "WipeVars";
  case SEQ_TYPE_GLOW:
    return "GlowVars";
  case SEQ_TYPE_TRANSFORM:
    return "TransformVars";
  case SEQ_TYPE_COLOR:
    return "SolidColorVars";
  case SEQ_TYPE_SPEED:
    return "SpeedControlVars";
  default:
    return nullptr;
  }
}

/* A Strip and what it owns; the flags that select the sub-records are the strip's. */
static void qvo_write_strip(WriteData *wd, const Sequence *seq, const Strip *strip)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "Strip", 1, strip);
  if ((seq->flag & SEQ_USE_CROP) && strip->crop) {
    qvo_write_struct(wd, QVO_CODE_DATA, "StripCrop", 1, strip->crop);
  }
  if ((seq->flag & SEQ_USE_TRANSFORM) && strip->transform) {
    qvo_write_struct(wd, QVO_CODE_DATA, "StripTransform", 1, strip->transform);
  }
  if ((seq->flag & SEQ_USE_PROXY) && strip->proxy) {
    qvo_write_struct(wd, QVO_CODE_DATA, "StripProxy", 1, strip->proxy);
  }
  if ((seq->flag & SEQ_USE_COLOR_BALANCE) && strip->color_balance) {
    qvo_write_struct(wd, QVO_CODE_DATA, "StripColorBalance", 1, strip->color_balance);
  }
  if (!strip->stripdata) {
    return;
  }
  switch (seq->type) {
  case SEQ_TYPE_IMAGE:
    qvo_write_struct(wd, QVO_CODE_DATA, "StripElem",
                     int(MEM_block_length(strip->stripdata) / sizeof(StripElem)), strip->stripdata);
    break;
  case SEQ_TYPE_MOVIE:
  case SEQ_TYPE_SOUND:
  case SEQ_TYPE_SOUND_LEGACY:
    qvo_write_struct(wd, QVO_CODE_DATA, "StripElem", 1, strip->stripdata);
    break;
  default:
    break;
  }
}

/* The editing record; then every strip, the contents of a meta strip before it: first all
 * Sequence records (each Strip marked not done), then per strip its plug-in and effect settings
 * and, at the first strip holding it, its Strip, which is then marked done. */
static void qvo_write_editing(WriteData *wd, Editing *ed)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "Editing", 1, ed);
  SeqArrayIter iter;
  for (seq_iter_begin(ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    if (iter.current->strip) {
      iter.current->strip->done = 0;
    }
    qvo_write_struct(wd, QVO_CODE_DATA, "Sequence", 1, iter.current);
  }
  seq_iter_end(&iter);

  for (seq_iter_begin(ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    Sequence *seq = iter.current;
    /* Plug-in and effect settings belong to the strip, not to its Strip: a strip that shares
     * its Strip (or has none) keeps them too. */
    qvo_write_struct(wd, QVO_CODE_DATA, "PluginSeq", 1, seq->plugin);
    if (const char *name = qvo_seq_effectdata_struct(seq->type)) {
      qvo_write_struct(wd, QVO_CODE_DATA, name, 1, seq->effectdata);
    }
    if (seq->strip && !seq->strip->done) {
      qvo_write_strip(wd, seq, seq->strip);
      seq->strip->done = 1;
    }
  }
  seq_iter_end(&iter);

  for (const MetaStack *ms = static_cast<const MetaStack *>(ed->metastack.first); ms;
       ms = ms->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "MetaStack", 1, ms);
  }
}

static void qvo_write_codecs(WriteData *wd, const RenderData *r)
{
  if (const AviCodecData *acd = r->avicodecdata) {
    qvo_write_struct(wd, QVO_CODE_DATA, "AviCodecData", 1, acd);
    qvo_write_raw_owned(wd, acd->cbFormat, acd->lpFormat);
    qvo_write_raw_owned(wd, acd->cbParms, acd->lpParms);
  }
  if (const QuicktimeCodecData *qcd = r->qtcodecdata) {
    qvo_write_struct(wd, QVO_CODE_DATA, "QuicktimeCodecData", 1, qcd);
    qvo_write_raw_owned(wd, qcd->cdSize, qcd->cdParms);
  }
  qvo_write_id_property(wd, r->ffcodecdata.properties);
}

template <typename T>
static void qvo_write_list(WriteData *wd, const char *name, const ListBase &list)
{
  for (const T *link = static_cast<const T *>(list.first); link; link = link->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, name, 1, link);
  }
}

static void qvo_write_scenes(WriteData *wd, ListBase *list)
{
  for (Scene *sce = static_cast<Scene *>(list->first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_SC), "Scene", 1, sce);
    qvo_write_id_properties_of(wd, &sce->id);
    qvo_write_animdata(wd, sce->adt);
    qvo_write_keyingsets(wd, &sce->keyingsets);
    qvo_write_list<Base>(wd, "Base", sce->base);
    if (sce->toolsettings) {
      qvo_write_toolsettings(wd, sce->toolsettings);
    }
    if (sce->ed) {
      qvo_write_editing(wd, sce->ed);
    }
    qvo_write_codecs(wd, &sce->r);
    qvo_write_list<TimeMarker>(wd, "TimeMarker", sce->markers);
    qvo_write_list<TransformOrientation>(wd, "TransformOrientation", sce->transform_spaces);
    qvo_write_list<SceneRenderLayer>(wd, "SceneRenderLayer", sce->r.layers);
    qvo_write_embedded_nodetree(wd, sce->nodetree);
  }
  qvo_write_bytes(wd, nullptr, 0);
}

void qvo_register_scene_writer(void)
{
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_SC)) {
    *slot = qvo_write_scenes;
  }
}
