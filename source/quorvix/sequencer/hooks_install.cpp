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

#include "scene_types.h"

#include <algorithm>
#include <cstdio>

static void seq_editing_release(Scene *scene)
{
  seq_editing_free(scene);
  scene->ed = nullptr;
}

void SEQ_hooks_install(void)
{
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
