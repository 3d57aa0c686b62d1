/* The video sequencer's records over their life: the scene's sequence editor, strips and the
 * Strip media they share, the strip look-ups, and the adding of image, movie and sound strips.
 * The strip walk and unique names are QKE_seq_iter.h and QKE_sequencer.h (seq_unique_name).
 * Main thread only; nothing here locks. */
#pragma once

#include "QKE_seq_iter.h"
#include "QKE_sequencer.h"
#include "sequence_types.h"

struct bContext;
struct ID;
struct Main;
struct Scene;

/* SeqLoadInfo.flag */
#define SEQ_LOAD_MAKE_ACTIVE 0x1
#define SEQ_LOAD_ADVANCE_FRAME 0x2
#define SEQ_LOAD_MOVIE_SOUND 0x4
#define SEQ_LOAD_CACHE_SOUND 0x8

/* The request the editor's add operators fill. */
struct SeqLoadInfo {
  int start_frame; /* advanced by the shown length with SEQ_LOAD_ADVANCE_FRAME */
  int end_frame;
  int channel;
  int flag; /* SEQ_LOAD_* */
  int type;
  int tot_success;
  int tot_error;
  int len; /* images of an image strip, 0 meaning 1 */
  char path[512];
  char name[32]; /* two bytes left zero, then the visible name */
};

/* Editor. */

/* The scene's editor; when missing and create is non-zero a new zeroed one. Null without one. */
Editing *seq_editing_ensure(Scene *scene, int create);
/* Frees every strip at every level, the meta stack and the editor; the caller clears scene->ed. */
void seq_editing_free(Scene *scene);

/* Strips. */

/* A new strip appended to list: selected, "SQ" with an empty visible name, mul 1,
 * blend_opacity 100, volume 1. Null on no memory. */
Sequence *seq_sequence_new(ListBase *list, int start, int channel);
/* Releases the strip's Strip, movie reader and effect data; with scene (owning an editor) clears
 * the active strip when it is seq and removes its sound clip. Frees seq, not its children. */
void seq_sequence_free(Scene *scene, Sequence *seq);
/* One user less; frees the Strip and what it owns at 0. Below 0 prints
 * "error: negative users in strip\n" and frees nothing. */
void seq_strip_release(Strip *strip);
/* The process-wide clipboard of copied strips, and its release. */
extern ListBase seqed_clipboard;
void seq_clipboard_free(void);
/* Empties the clipboard when one of its strips uses id (a scene, sound, camera or curve block
 * about to be freed), so a paste never reaches a freed block. */
void seq_clipboard_release_for_id(ID *id);

/* Calls callback for each strip of list, and for the children of a meta strip when it returns
 * non-zero. */
void seq_apply_recursive(ListBase *list, int (*callback)(Sequence *seq, void *user_data),
                         void *user_data);
/* Rebuilds the edited list: non-effects first, then effects, each group by ascending channel. */
void seq_list_sort_effects_last(Scene *scene);

/* Look-ups. */

/* The first strip whose visible name is name; recursive also searches meta contents. */
Sequence *seq_find_by_name(ListBase *list, const char *name, int recursive);
/* The list (list or a nested meta's seqbase) that holds seq, or null. */
ListBase *seq_find_owner_list(ListBase *list, Sequence *seq);
Sequence *seq_active_strip(Scene *scene);
void seq_set_active_strip(Scene *scene, Sequence *seq);
/* The type's display name ("Image", "Cross" ...) or null. */
const char *seq_type_name(int type);
/* What the editor draws as the strip's kind: the type's name, the plug-in's name, "Effect" for
 * other effects, the directory for other media. */
const char *seq_display_name(const Sequence *seq);
/* Clears every strip's scene pointer to scene in the editors of the other scenes of main. */
void seq_clear_scene_in_all(Main *main, Scene *scene);

/* Adding strips; each counts in load->tot_success, or in tot_error through seq_load_finish. */

Sequence *seq_add_image_strip(bContext *C, ListBase *list, SeqLoadInfo *load);
/* Null (counters untouched) when the movie cannot be opened. */
Sequence *seq_add_movie_strip(bContext *C, ListBase *list, SeqLoadInfo *load);
/* Null (counters untouched) when the sound cannot be loaded or has no channels. */
Sequence *seq_add_sound_strip(bContext *C, ListBase *list, SeqLoadInfo *load);
/* Reads the length of a movie or sound strip's source anew (file_changed 1 after a new file,
 * 0 after new animation offsets: a movie reader already open is kept) into len, less the
 * animation offsets. A source that cannot be read keeps the old length. */
void seq_media_length_reload(Scene *scene, Sequence *seq, int file_changed);
/* The common end of the adds: name, unique name, frame advance, active strip, sound cache. */
void seq_load_finish(Scene *scene, Sequence *seq, SeqLoadInfo *load);

/* Fills the slots of lower modules that wait for the sequencer. Call once at start-up. */
void SEQ_hooks_install(void);
