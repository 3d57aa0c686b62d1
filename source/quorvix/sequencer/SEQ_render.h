/* Building the image of a frame: each strip's image read, rendered or computed and filtered to
 * the output size, then the strips of the frame composited bottom to top by their blend modes.
 *
 * Images live in the strips' cache slots and in the image library's memory cache, which may
 * take the pixels of an image nobody holds. The builders return slots whose image (or composite)
 * carries exactly one hold; whoever consumes it releases that hold. The public entry points
 * release the hold of what they return: the image stays the cache's, valid until the next
 * sequencer call or cache reset, and is never freed by the caller. Everything runs on the
 * calling thread; nothing is reentrant for one scene. */
#pragma once

#include "sequence_types.h"

struct ImBuf;
struct Scene;

/* Channels 0..SEQ_CHANNEL_LIMIT take part in a frame. */
#define SEQ_RENDER_CHANNELS 33

/* Entry points. render_size is the preview size in percent (100 for full size). */

/* The composite of the shown list up to channel (< 1: the highest channel with a strip), with
 * its hold; null without an editor or when nothing covers the frame. A negative channel while
 * metas are open composites the list shown that many levels above. */
ImBuf *give_ibuf_seq_impl(Scene *scene, int width, int height, int cfra, int channel,
                          int render_size);
/* give_ibuf_seq_impl without the hold: the renderer's sequencer pass and the preview. */
ImBuf *give_ibuf_seq_frame(Scene *scene, int width, int height, int cfra, int channel,
                           int render_size);
/* No frames are ever fetched ahead: exactly give_ibuf_seq_frame. */
ImBuf *give_ibuf_seq_queued(Scene *scene, int width, int height, int cfra, int channel,
                            int render_size);
/* The composite of list itself (no meta stack), without the hold. */
ImBuf *give_ibuf_seqbase(Scene *scene, int width, int height, int cfra, int channel,
                         int render_size, ListBase *list);
/* One strip's own image at cfra, without the hold. */
ImBuf *give_ibuf_seq_direct(Scene *scene, int width, int height, int cfra, int render_size,
                            Sequence *seq);

/* Steps of the stack, for the editor and the tests. */

/* Clears table (SEQ_RENDER_CHANNELS entries) and enters each strip of list covering cfra on its
 * channel, a later strip winning; returns how many were entered. */
int seq_channel_strips_at_frame(Sequence **table, ListBase *list, int cfra);
/* The strips to composite at cfra up to channel, bottom first, into out (SEQ_RENDER_CHANNELS
 * entries); their count. */
int seq_visible_strips_at_frame(ListBase *list, int cfra, int channel, Sequence **out);
/* The early out of the strip's blend mode at its opacity, 1 and 2 exchanged for the modes that
 * take the strip as their first input. */
int seq_blend_early_out(Sequence *seq);
TStripElem *do_build_seq_stack(Scene *scene, ListBase *list, int cfra, int channel,
                               int render_size, int width, int height);
TStripElem *do_build_seq_recursively(Scene *scene, Sequence *seq, int cfra, int render_size,
                                     int width, int height);
/* Runs the strip's effect on the images of the slot's input slots into the slot's image. */
void seq_effect_execute(Scene *scene, int cfra, Sequence *seq, TStripElem *slot,
                        int render_size);
/* The effect's factors at cfra for even and odd rows: the default fade, else the strip's
 * "effect_fader" curve, else its effect_fader. */
void seq_effect_factors(Scene *scene, Sequence *seq, int cfra, float *r_fac, float *r_facf);

/* Prints "sequencer: (ibuf) <tag>: suspicious memcache limiter refcount: <n>" when the slot's
 * image is held other than once (2 and more only with the debug option). */
void seq_check_limiter_refcount(const TStripElem *slot, const char *tag);
void seq_check_limiter_refcount_comp(const TStripElem *slot, const char *tag);

/* One strip's image. */

/* Fills slot with the strip's image for cfra at seqrectx x seqrecty: ok 0 when it cannot be
 * made (tried again only after a cache reset). */
void do_build_seq_ibuf(Scene *scene, Sequence *seq, TStripElem *slot, int cfra, int render_size,
                       int seqrectx, int seqrecty);
bool seq_input_needs_preprocess(const Sequence *seq, const TStripElem *slot, int seqrectx,
                                int seqrecty);
/* Crop and offset, de-interlace, flips, colour balance, float conversion, multiplier,
 * premultiplication and scaling to the output size, in that order. */
void seq_input_preprocess(Sequence *seq, TStripElem *slot, Scene *scene, int seqrectx,
                          int seqrecty);
/* Every pixel of both kinds transparent black. */
void seq_ibuf_make_black(ImBuf *ibuf);
/* Bytes: (int(256 x factor) x c) >> 8, at most 255; floats times factor. */
void seq_ibuf_multiply(ImBuf *ibuf, float factor);
/* A new image of width x height: float pixels when use_float, else bytes; zeroed. */
ImBuf *seq_ibuf_new(int width, int height, bool use_float);

/* The 3D view's off-screen render of a scene (scene, width, height, draw type), through which
 * scene strips are previewed with OpenGL; null in background mode. */
using SeqView3DRenderFn = ImBuf *(*)(Scene *scene, int width, int height, int draw_type);
extern SeqView3DRenderFn seq_view3d_render_hook;
