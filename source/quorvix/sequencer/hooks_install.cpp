/* The sequencer's fills of the lower modules' slots. */

#include "SEQ_sequencer.h"

#include "SEQ_cache.h"
#include "SEQ_render.h"
#include "SEQ_time.h"
#include "seq_intern.h"

#include "HOOK_registry.h"
#include "IMB_anim.h"
#include "IMB_imbuf.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QKE_sequencer.h"
#include "QVI_path.h"
#include "RE_hooks.h"
#include "RNA_sequencer_services.h"

#include "scene_types.h"

#include <algorithm>
#include <cstdio>

/* The data access layer's reload of a movie or sound strip's length, less the animation
 * offsets; a source that cannot be read keeps the old length. */
static void seq_media_length_reload(Scene *scene, Sequence *seq, int file_changed)
{
  const Strip *strip = seq->strip;
  char path[QVI_PATH_MAX];
  if (!strip || !strip->stripdata ||
      !QVI_path_join_dir_file(path, strip->dir, strip->stripdata[0].name)) {
    return;
  }
  const Main *main = QKE_globals.main;
  QVI_path_make_absolute(path, main ? main->name : "");
  int length = -1;
  if (seq->type == SEQ_TYPE_MOVIE) {
    if (file_changed || !seq->anim) {
      anim *movie = seq_movie_reopen(path, seq->flag & SEQ_DEINTERLACE);
      if (!movie) {
        std::fprintf(stderr, "%s: cannot open the movie\n", path);
        return;
      }
      if (seq->anim) {
        IMB_anim_close(seq->anim);
      }
      seq->anim = movie;
    }
    length = IMB_anim_duration(seq->anim);
  }
  else if (seq->type == SEQ_TYPE_SOUND) {
    length = seq_sound_length_frames(scene, path);
  }
  if (length < 0) {
    return;
  }
  seq->len = std::max(length - seq->anim_startofs - seq->anim_endofs, 0);
  if (seq->strip) {
    seq->strip->len = seq->len;
  }
}

static void seq_editing_release(Scene *scene)
{
  seq_editing_free(scene);
  scene->ed = nullptr;
}

void SEQ_hooks_install(void)
{
  HOOK_SET(RNA_sequencer_hooks, free_image_caches, seq_free_images);
  HOOK_SET(RNA_sequencer_hooks, media_length_reload, seq_media_length_reload);
  /* The renderer releases what it is given; the frame stays the cache's, so it gets a user. */
  HOOK_SET(RE_sequencer_hooks, render_image,
           [](Scene *scene, int width, int height, int frame, int channel, int render_size) {
             return IMB_imbuf_ref(
                 give_ibuf_seq_frame(scene, width, height, frame, channel, render_size));
           });
  HOOK_SET(RE_sequencer_hooks, cache_free, [](Scene *scene, int check_memory) {
    if (scene && scene->ed) {
      seq_free_images(scene, &scene->ed->seqbase, check_memory);
    }
  });
  /* The document reader's records-level release stands in only until the sequencer is there. */
  HOOK_REPLACE(QKE_scene_hooks, seq_free_editing, seq_editing_release);
  HOOK_SET(QKE_scene_hooks, seq_clear_scene_strips,
           [](Scene *scene) { seq_clear_scene_in_all(QKE_globals.main, scene); });
  /* Pastes never reach the blocks of a document that was replaced or of a deleted block. */
  HOOK_SET(QKE_sequencer_hooks, id_freed, seq_clipboard_release_for_id);
  HOOK_SET(QKE_sequencer_hooks, main_destroyed, [](Main *) { seq_clipboard_free(); });
}
