/* Library linking of scenes: the scene's own data-block pointers, tool-settings brushes, bases
 * (a base whose object is gone is removed and reported), sequencer strips with their scenes,
 * cameras and sounds (each strip that plays audio gets a new handle of the scene's audio),
 * marker cameras, render-layer overrides and the dome's warp text. */

#include "scene_io.h"
#include "HOOK_registry.h"

#include "readfile_intern.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_seq_iter.h"
#include "QKE_sequencer.h"
#include "QKE_sound.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "node_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "node_type_codes.h"

#include <climits>
#include <cstdio>

static void qvo_resolve_paint(FileData *fd, const ID *owner, Paint *paint)
{
  if (!paint->brushes) {
    return;
  }
  for (int i = 0; i < paint->brush_count; i++) {
    qvo_resolve_id(fd, owner, &paint->brushes[i], ID_BR, 1);
  }
}

static void qvo_resolve_toolsettings(FileData *fd, const ID *owner, ToolSettings *ts)
{
  if (ts->sculpt) {
    qvo_resolve_paint(fd, owner, &ts->sculpt->paint);
  }
  if (ts->vpaint) {
    qvo_resolve_paint(fd, owner, &ts->vpaint->paint);
  }
  if (ts->wpaint) {
    qvo_resolve_paint(fd, owner, &ts->wpaint->paint);
  }
  qvo_resolve_paint(fd, owner, &ts->imapaint.paint);
  qvo_resolve_id(fd, owner, &ts->skgen_template, ID_OB, 0);
}

static void qvo_resolve_bases(FileData *fd, Scene *sce)
{
  for (Base *base = static_cast<Base *>(sce->base.first); base;) {
    Base *next = base->next;
    qvo_resolve_id(fd, &sce->id, &base->object, ID_OB, 1);
    if (!base->object) {
      QKE_report_list_add_formatted(fd->reports, RPT_ERROR,
                                    "LIB ERROR: Object lost from scene:'%s'\n", sce->id.name + 2);
      if (!QKE_globals.background) {
        std::printf("LIB ERROR: base removed from scene:'%s'\n", sce->id.name + 2);
      }
      if (base == sce->basact) {
        sce->basact = nullptr;
      }
      QVI_list_unlink_free(&sce->base, base);
    }
    base = next;
  }
}

/* A legacy sound strip's sound was made a data block of this main by version patching; any
 * other value is an address of the document and is resolved like a sound strip's. */
static ID *qvo_resolve_strip_sound(FileData *fd, Main *main, Scene *sce, Sequence *seq)
{
  if (seq->type == SEQ_TYPE_SOUND_LEGACY) {
    seq->type = SEQ_TYPE_SOUND;
    if (QVI_list_index_of(QKE_main_list_of_idcode(main, ID_SO), seq->sound) >= 0) {
      return reinterpret_cast<ID *>(seq->sound);
    }
  }
  qvo_resolve_id(fd, &sce->id, &seq->sound, ID_SO, 0);
  return reinterpret_cast<ID *>(seq->sound);
}

static void qvo_resolve_strips(FileData *fd, Main *main, Scene *sce)
{
  SeqArrayIter iter;
  for (seq_iter_begin(sce->ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    Sequence *seq = iter.current;
    if (seq->ipo) {
      qvo_resolve_id(fd, &sce->id, &seq->ipo, ID_IP, 1);
    }
    if (seq->scene) {
      qvo_resolve_id(fd, &sce->id, &seq->scene, ID_SC, 0);
      if (seq->scene) {
        seq->scene_sound = QKE_sound_add_scene_strip(sce, seq, seq->startdisp, seq->enddisp,
                                                     seq->startofs + seq->anim_startofs);
      }
    }
    if (seq->scene_camera) {
      qvo_resolve_id(fd, &sce->id, &seq->scene_camera, ID_OB, 0);
    }
    if (seq->sound) {
      seq->scene_sound = nullptr;
      if (ID *sound = qvo_resolve_strip_sound(fd, main, sce, seq)) {
        if (sound->us < SHRT_MAX) {
          sound->us++;
        }
        /* The trim from the source too, as every placing of the clip in a session has it. */
        seq->scene_sound = QKE_sound_add_sound_strip(sce, seq, seq->startdisp, seq->enddisp,
                                                     seq->startofs + seq->anim_startofs);
      }
    }
    seq->anim = nullptr;
  }
  seq_iter_end(&iter);
}

void qvo_resolve_scene(FileData *fd, Main *main, ID *id)
{
  Scene *sce = reinterpret_cast<Scene *>(id);
  qvo_resolve_animdata(fd, id, sce->adt);
  qvo_resolve_keyingsets(fd, id, &sce->keyingsets);
  qvo_resolve_id(fd, id, &sce->camera, ID_OB, 0);
  qvo_resolve_id(fd, id, &sce->set, ID_SC, 0);
  qvo_resolve_id(fd, id, &sce->world, ID_WO, 1);
  qvo_resolve_id(fd, id, &sce->ima, ID_IM, 1);
  qvo_resolve_id(fd, id, &sce->gpd, ID_GD, 1);
  if (sce->toolsettings) {
    qvo_resolve_toolsettings(fd, id, sce->toolsettings);
  }

  qvo_resolve_bases(fd, sce);
  qvo_resolve_strips(fd, main, sce);
  for (TimeMarker *marker = static_cast<TimeMarker *>(sce->markers.first); marker;
       marker = marker->next) {
    if (marker->camera) {
      qvo_resolve_id(fd, id, &marker->camera, ID_OB, 0);
    }
  }
  if (sce->ed) {
    QKE_seq_update_mute(sce, sce->ed);
  }
  if (sce->nodetree) {
    qvo_resolve_nodetree(fd, id, sce->nodetree);
    /* Render-layer, composite, file-output and defocus nodes without a scene read this one. */
    for (bNode *node = static_cast<bNode *>(sce->nodetree->nodes.first); node; node = node->next) {
      if (!node->id &&
          (node->type == CMP_NODE_R_LAYERS || node->type == CMP_NODE_COMPOSITE ||
           node->type == CMP_NODE_OUTPUT_FILE || node->type == CMP_NODE_DEFOCUS)) {
        node->id = &sce->id;
      }
    }
  }
  for (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first); srl;
       srl = srl->next) {
    qvo_resolve_id(fd, id, &srl->mat_override, ID_MA, 1);
    qvo_resolve_id(fd, id, &srl->light_override, ID_GR, 1);
  }
  qvo_resolve_id(fd, id, &sce->gm.dome.warptext, ID_TX, 1);
  /* The old documents' place of the dome text, which the conversions copy into the game data:
   * the copy holds the user. */
  qvo_resolve_id(fd, id, &sce->r.dometext, ID_TX, 0);
}
