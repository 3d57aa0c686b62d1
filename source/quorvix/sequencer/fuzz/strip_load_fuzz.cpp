/* libFuzzer target of the sequencer's strip loading: each input is a media file behind a byte
 * that picks its strip (image, movie or sound). The file is added as that strip from a load
 * request, as the editor's add operators and a document's strips do, sound cached whole, and the
 * strip's first and middle frames rendered. Whatever the file's headers claim, the strip's
 * length and tables come from the frames it holds. A crash, a sanitizer report or a guarded
 * block left allocated once the main database is freed is a finding. */
#include "SEQ_render.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QKE_sound.h"
#include "RNA_access.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include "scene_types.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

static const std::string &fuzz_path(int kind)
{
  static const std::string paths[] = {qv_fuzz::input_file_path("qv_strip_fuzz", ".png"),
                                      qv_fuzz::input_file_path("qv_strip_fuzz", ".avi"),
                                      qv_fuzz::input_file_path("qv_strip_fuzz", ".wav")};
  return paths[kind];
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  QKE_kernel_init();
  QKE_anim_hooks_install();
  QKE_sound_idtype_init();
  SEQ_hooks_install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0) {
    return 0;
  }
  const int kind = data[0] % 3;
  const std::string &path = fuzz_path(kind);
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    return 0;
  }
  const bool written = size == 1 || std::fwrite(data + 1, 1, size - 1, f) == size - 1;
  std::fclose(f);
  if (!written) {
    return 0;
  }

  const size_t blocks_before = MEM_blocks_in_use();
  QKE_globals_init();
  RNA_init();
  Scene *scene = QKE_scene_add("Scene");
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  Editing *ed = seq_editing_ensure(scene, 1);
  bContext *C = CTX_create();
  CTX_set_main(C, QKE_globals.main);
  CTX_set_scene(C, scene);

  SeqLoadInfo load = {};
  load.start_frame = 1;
  load.channel = 1;
  load.len = 2;
  load.flag = SEQ_LOAD_ADVANCE_FRAME | SEQ_LOAD_CACHE_SOUND | SEQ_LOAD_MOVIE_SOUND;
  QVI_str_copy_bounded(load.path, path.c_str(), sizeof(load.path));
  Sequence *seq = kind == 0 ? seq_add_image_strip(C, &ed->seqbase, &load) :
                  kind == 1 ? seq_add_movie_strip(C, &ed->seqbase, &load) :
                              seq_add_sound_strip(C, &ed->seqbase, &load);
  if (seq) {
    /* The strip's cache keeps the images; the main database's end frees them. */
    for (int cfra : {seq->startdisp, (seq->startdisp + seq->enddisp) / 2}) {
      give_ibuf_seq_direct(scene, 32, 24, cfra, 100, seq);
    }
  }

  CTX_free(C);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  RNA_shutdown();
  MEM_fuzz_check_blocks(blocks_before, "the strip");
  return 0;
}
