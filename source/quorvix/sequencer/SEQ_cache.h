/* Frame cache and proxies: which cache slot stands for a scene frame, the life of slots and of
 * the kept first and last frames, and the reading of reduced-size proxy images. Cached images
 * are in the image library's memory cache, which may take their pixels: an image without
 * pixels counts as absent. Main thread (the thread building frames). */
#pragma once

#include "sequence_types.h"

struct ImBuf;
struct Scene;

/* Bytes of a proxy path. */
#define SEQ_PROXY_PATH_SIZE 400

/* The content index shown at scene frame cfra, or -1 outside the shown range or with len 0. */
int seq_frame_index(int cfra, const Sequence *seq);
/* The cache slot for cfra (a still slot outside the content), allocated on first use; null for
 * -1 or when nothing can be allocated. */
TStripElem *seq_tstripelem_get(Sequence *seq, int cfra);
/* The file entry of an image strip's frame, a movie's file; null when the index or the entry
 * is missing (a file list shorter than len + anim_startofs gives none past its end). */
StripElem *seq_stripelem_get(Sequence *seq, int cfra);
/* count zeroed slots with ok 1, or null on no memory or count <= 0. */
TStripElem *seq_tstripelems_alloc(int count, const char *tag);
/* Releases every slot's images and frees the array; null: nothing. */
void seq_tstripelems_free(int count, TStripElem *array);
/* Frees all slot arrays and still images; the Strip's len follows the sequence's. */
void seq_strip_cache_reset(Sequence *seq);
/* Drops slot images of another size or without pixels (ok back to 1). */
void seq_tstripelem_discard_stale(TStripElem *slot, int width, int height);
void seq_stills_discard_empty(Strip *strip);
/* A still slot without image gets a duplicate of the kept first (or last) frame. */
void seq_stills_fetch(Sequence *seq, TStripElem *slot);
/* The first (last) content frame's image is kept for the stills. */
void seq_stills_store(Sequence *seq, TStripElem *slot);
/* Drops the slot images of the rendered strips of list covering cfra. */
void seq_meta_frame_discard(ListBase *list, int cfra);
/* Drops every cached image of list (and metas), closes movie readers, rebuilds speed maps; with
 * only_when_over_limit only while memory use is above the cache limit. */
void seq_free_images(Scene *scene, ListBase *list, int only_when_over_limit);
/* Resets (image_change) or re-bounds (len_change) changed and every strip depending on it. */
void seq_update_changed(Scene *scene, Sequence *changed, int len_change, int image_change);
bool seq_update_changed_recursive(Scene *scene, Sequence *seq, Sequence *changed, int len_change,
                                  int image_change);

/* The proxy file of the frame at render_size percent into path (SEQ_PROXY_PATH_SIZE bytes);
 * false without a proxy, or when the path does not fit. */
bool seq_proxy_file_path(Sequence *seq, int cfra, char *path, int render_size);
/* The proxy image, or null (no proxy, 100%, missing file). The caller releases it. */
ImBuf *seq_proxy_load(Sequence *seq, int cfra, int render_size);
