/* Adding image, movie and sound strips from the editor's load requests. */

#include "SEQ_sequencer.h"

#include "SEQ_time.h"
#include "seq_intern.h"

#include "AUD_Interface.h"
#include "IMB_anim.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "scene_types.h"
#include "sound_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

/* Bytes of a strip's visible name with its terminator. */
#define SEQ_VISIBLE_NAME_SIZE (sizeof(((Sequence *)nullptr)->name) - 2)

// Turns load requests into strips: each adder makes a sequence in the given list, sets its type,
// length and Strip, and hands it to seq_load_finish, which names it, advances the request to the
// next free frame and counts it. Media that cannot be read, and strips that cannot be completed,
// are undone before the adder returns null. The request is shared state, since its start frame and
// counters carry over from one call to the next. The length helpers also serve strips that exist
// already, whose file is read again and whose trims are taken off the new length.
static void seq_visible_name_set(Sequence *seq, const char *name)
{
  // The first two bytes of the name are not part of the visible text, so the copy starts behind
  // them and its bound is smaller by the same two bytes.
  QVI_str_copy_bounded(seq->name + 2, name, SEQ_VISIBLE_NAME_SIZE);
}

/* The request's path made absolute against the document; false (with a message) when the path
 * does not fit. */
static bool seq_load_path_absolute(bContext *C, const SeqLoadInfo *load, char *out)
{
  // A path that fills the whole buffer leaves no byte for the terminator. It is refused here
  // because the bounded copy below would cut it short and name another file.
  if (std::strlen(load->path) >= QVI_PATH_MAX) {
    std::fprintf(stderr, "%s: path is too long for a strip (at most %d bytes)\n", load->path,
                 QVI_PATH_MAX - 1);
    return false;
  }
  QVI_str_copy_bounded(out, load->path, QVI_PATH_MAX);
  const Main *main = CTX_get_main(C);
  QVI_path_make_absolute(out, main ? main->name : "");
  return true;
}

/* A Strip of len file entries whose directory and first entry come from the request's path;
 * null (with a message) when the path does not split into the fields. */
static Strip *seq_strip_new(const SeqLoadInfo *load, int len)
{
  char dir[QVI_DIR_MAX], file[QVI_FILE_MAX];
  // The path is split as the request wrote it, not in its absolute form, so a path relative to the
  // document stays relative in the strip.
  if (!QVI_path_split_dir_file(load->path, dir, file)) {
    std::fprintf(stderr, "%s: directory or file name too long for a strip\n", load->path);
    return nullptr;
  }
  Strip *strip = MEM_calloc_struct<Strip>("strip");
  if (!strip) {
    return nullptr;
  }
  strip->us = 1;
  strip->len = len;
  // Room for one entry is made even when len is 0, because the first entry's name is written below
  // in any case. Entries after the first stay zeroed here.
  strip->stripdata = MEM_calloc_array<StripElem>(size_t(len > 0 ? len : 1), "stripelem");
  if (!strip->stripdata) {
    MEM_free_block(strip);
    return nullptr;
  }
  QVI_str_copy_bounded(strip->dir, dir, sizeof(strip->dir));
  QVI_str_copy_bounded(strip->stripdata[0].name, file, sizeof(strip->stripdata[0].name));
  return strip;
}

/* Unlinks and frees a strip whose media could not be set up. */
static void seq_add_abandon(Scene *scene, ListBase *list, Sequence *seq)
{
  // The strip leaves the list before it is freed, or the list would keep a pointer to freed
  // memory.
  QVI_list_unlink(list, seq);
  seq_sequence_free(scene, seq);
}

Sequence *seq_add_image_strip(bContext *C, ListBase *list, SeqLoadInfo *load)
{
  Scene *scene = CTX_get_scene(C);
  Sequence *seq = seq_sequence_new(list, load->start_frame, load->channel);
  if (seq) {
    seq->type = SEQ_TYPE_IMAGE;
    seq_visible_name_set(seq, "Image");
    // A request without a positive length still gives a strip of one frame.
    seq->len = load->len > 0 ? load->len : 1;
    seq->strip = seq_strip_new(load, seq->len);
    if (!seq->strip) {
      seq_add_abandon(scene, list, seq);
      // Null makes seq_load_finish below count an error instead of touching the freed strip.
      seq = nullptr;
    }
    else if (Editing *ed = seq_editing_ensure(scene, 0)) {
      seq_unique_name(&ed->seqbase, seq);
    }
  }
  seq_load_finish(scene, seq, load);
  return seq;
}

/* Opens a movie with byte pixels; null when it is no movie or picture this system reads. The
 * first frame is read so the frame count is known. */
static anim *seq_movie_open(const char *path, uint32_t flags)
{
  if (anim_kind_of_file(path) == IMB_ANIM_KIND_NONE) {
    return nullptr;
  }
  anim *handle = IMB_anim_open(path, flags);
  if (!handle) {
    return nullptr;
  }
  ImBuf *first = IMB_anim_frame(handle, 0);
  // A file that opens but yields no first frame counts as no movie. Its handle is closed here
  // because the caller gets nothing it could close.
  if (!first) {
    IMB_anim_close(handle);
    return nullptr;
  }
  IMB_imbuf_release(first);
  return handle;
}

anim *seq_movie_reopen(const char *path, int deinterlace)
{
  // The filter is part of the flags given at opening, so a handle that is already open does not
  // pick up a change of the strip's deinterlace flag.
  return seq_movie_open(path, IMBUF_BYTE_PIXELS | (deinterlace ? IMBUF_ANIM_FILTER_Y : 0u));
}

Sequence *seq_add_movie_strip(bContext *C, ListBase *list, SeqLoadInfo *load)
{
  Scene *scene = CTX_get_scene(C);
  char path[QVI_PATH_MAX];
  if (!seq_load_path_absolute(C, load, path)) {
    return nullptr;
  }
  // The movie is opened before the strip is made, so an unreadable file leaves nothing to unlink
  // from the list. Until the handle is stored in the strip, a failure has to close it here.
  anim *movie = seq_movie_open(path, IMBUF_BYTE_PIXELS);
  if (!movie) {
    std::fprintf(stderr, "%s: cannot open the movie\n", path);
    return nullptr;
  }
  Sequence *seq = seq_sequence_new(list, load->start_frame, load->channel);
  if (!seq) {
    IMB_anim_close(movie);
    return nullptr;
  }
  seq->type = SEQ_TYPE_MOVIE;
  seq->anim = movie;
  seq->anim_preseek = IMB_anim_get_preseek(movie);
  seq_visible_name_set(seq, "Movie");
  seq->len = IMB_anim_duration(movie);
  seq->strip = seq_strip_new(load, seq->len);
  if (!seq->strip) {
    seq_add_abandon(scene, list, seq);
    return nullptr;
  }
  if (Editing *ed = seq_editing_ensure(scene, 0)) {
    seq_unique_name(&ed->seqbase, seq);
  }
  // The display range depends on the length set above and must be current before seq_load_finish,
  // which advances the request by enddisp - startdisp.
  seq_update_display_range(scene, seq);

  if (load->flag & SEQ_LOAD_MOVIE_SOUND) {
    /* The sound's own finish advances start_frame; restoring it leaves one advance, the
     * movie's. */
    const int start_frame = load->start_frame;
    const int channel = load->channel;
    // The sound goes one channel above the movie. Its result is not checked, so a movie without
    // usable sound is still added.
    load->channel++;
    seq_add_sound_strip(C, list, load);
    load->start_frame = start_frame;
    load->channel = channel;
  }
  // This runs after the sound's own finish, so with SEQ_LOAD_MAKE_ACTIVE the movie is the last
  // strip made active.
  seq_load_finish(scene, seq, load);
  return seq;
}

/* Length in frames of a sound file, 0 channels meaning none this system decodes. */
static AUD_SoundDescription seq_sound_description(const char *path)
{
  AUD_SoundDescription description = {};
  if (AUD_IFactory *factory = AUD_sound_load_file(path)) {
    description = AUD_sound_get_description(factory);
    AUD_sound_free(factory);
  }
  return description;
}

int seq_sound_length_frames(const Scene *scene, const char *path)
{
  const AUD_SoundDescription description = seq_sound_description(path);
  // These cases give 0 frames, which seq_add_sound_strip refuses. The test of frs_sec_base also
  // keeps the division below from dividing by zero.
  if (description.specs.channels <= 0 || description.length <= 0.0f ||
      scene->r.frs_sec_base <= 0.0f) {
    return 0;
  }
  // Rounding up keeps a last, partly filled frame: 2.5 seconds at 25 frames per second are 62.5
  // frames and give 63.
  return int(std::ceil(double(description.length) * double(scene->r.frs_sec) /
                       double(scene->r.frs_sec_base)));
}

void seq_media_length_reload(Scene *scene, Sequence *seq, int file_changed)
{
  const Strip *strip = seq->strip;
  char path[QVI_PATH_MAX];
  if (!strip || !strip->stripdata ||
      !QVI_path_join_dir_file(path, strip->dir, strip->stripdata[0].name)) {
    return;
  }
  const Main *main = QKE_globals.main;
  QVI_path_make_absolute(path, main ? main->name : "");
  // Stays -1 for strip types other than movie and sound, which then leave with their length
  // unchanged.
  int length = -1;
  if (seq->type == SEQ_TYPE_MOVIE) {
    if (file_changed || !seq->anim) {
      // The new handle is opened before the old one is closed, so a failed open leaves the strip
      // with its old handle and length.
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
  // The trims at both ends are not part of the strip's length: a file of 100 frames with offsets
  // 10 and 20 gives 70. Trims longer than the file give 0, not a negative length.
  seq->len = std::max(length - seq->anim_startofs - seq->anim_endofs, 0);
  if (seq->strip) {
    seq->strip->len = seq->len;
  }
}

Sequence *seq_add_sound_strip(bContext *C, ListBase *list, SeqLoadInfo *load)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  Editing *ed = seq_editing_ensure(scene, 1);
  char path[QVI_PATH_MAX];
  if (!ed || !seq_load_path_absolute(C, load, path)) {
    return nullptr;
  }
  bSound *sound = QKE_sound_new_from_file(main, load->path);
  if (!sound) {
    std::fprintf(stderr, "%s: cannot load the sound\n", path);
    return nullptr;
  }
  const AUD_SoundDescription description = seq_sound_description(path);
  if (description.specs.channels <= 0) {
    std::fprintf(stderr, "%s: the sound has no channels this system can decode\n", path);
    // No strip refers to the sound yet, so each failure from here on has to delete it as well.
    QKE_sound_delete(C, sound);
    return nullptr;
  }
  /* A strip of no frames could be neither seen nor picked in the timeline. */
  const int length = seq_sound_length_frames(scene, path);
  if (length <= 0) {
    std::fprintf(stderr, "%s: the sound holds no samples\n", path);
    QKE_sound_delete(C, sound);
    return nullptr;
  }
  Sequence *seq = seq_sequence_new(list, load->start_frame, load->channel);
  if (!seq) {
    QKE_sound_delete(C, sound);
    return nullptr;
  }
  seq->type = SEQ_TYPE_SOUND;
  seq->sound = sound;
  seq_visible_name_set(seq, "Sound");
  seq_unique_name(&ed->seqbase, seq);
  seq->len = length;
  seq->strip = seq_strip_new(load, seq->len);
  if (!seq->strip) {
    // The strip is removed first because it still points at the sound that is deleted next.
    seq_add_abandon(scene, list, seq);
    QKE_sound_delete(C, sound);
    return nullptr;
  }
  // The sound plays over the same frames as the strip: start frame 10 and length 63 give 10 to 73.
  seq->scene_sound = QKE_sound_add_sound_strip(scene, seq, load->start_frame,
                                               load->start_frame + seq->len, 0);
  seq_update_display_range(scene, seq);
  QVI_str_copy_bounded(ed->act_sounddir, seq->strip->dir, 160);
  seq_load_finish(scene, seq, load);
  return seq;
}

void seq_load_finish(Scene *scene, Sequence *seq, SeqLoadInfo *load)
{
  if (!seq) {
    load->tot_error++;
    return;
  }
  // The request's name has the same two leading bytes as a strip's. If nothing follows them, the
  // default name set by the adder stays.
  if (load->name[2]) {
    char name[SEQ_VISIBLE_NAME_SIZE];
    QVI_str_copy_bounded(name, load->name + 2, sizeof(name));
    seq_visible_name_set(seq, name);
  }
  if (Editing *ed = seq_editing_ensure(scene, 0)) {
    // The name may have been replaced just above, so it has to be made unique again even if the
    // adder already did so.
    seq_unique_name(&ed->seqbase, seq);
  }
  if (load->flag & SEQ_LOAD_ADVANCE_FRAME) {
    // The next strip starts where this one stops being shown: with startdisp 1 and enddisp 64 the
    // start frame moves on by 63.
    load->start_frame += seq->enddisp - seq->startdisp;
  }
  if (load->flag & SEQ_LOAD_MAKE_ACTIVE) {
    seq_set_active_strip(scene, seq);
  }
  if ((load->flag & SEQ_LOAD_CACHE_SOUND) && seq->sound) {
    QKE_sound_cache_buffer(seq->sound, 0);
  }
  load->tot_success++;
}
