/* The multicam effect: the composite of the strip's own list up to the chosen source channel. */

#include "seq_effects_intern.h"

#include "SEQ_render.h"
#include "SEQ_sequencer.h"

#include "IMB_convert.h"
#include "IMB_imbuf.h"

#include "scene_types.h"

#include <cstring>

// Renders the strips below this one up to the source channel and copies that picture into the
// output. The owning list is looked up first, so a multicam strip inside a meta strip composites
// its siblings there, not the top-level strips.
void multicam_execute(Scene *scene, Sequence *seq, int cfra, float, float, int width, int height,
                      int render_size, ImBuf *, ImBuf *, ImBuf *, ImBuf *out)
{
  const int source = seq->multicam_source;
  if (source == 0 || source >= seq->machine || !scene || !scene->ed || !out) {
    return;
  }
  ListBase *list = seq_find_owner_list(&scene->ed->seqbase, seq);
  if (!list) {
    return;
  }
  ImBuf *comp = give_ibuf_seqbase(scene, width, height, cfra, source, render_size, list);
  // The copies below are flat, so both images need identical dimensions. A missing pixel format is
  // first created on the composite itself.
  if (!comp || comp->width != out->width || comp->height != out->height) {
    return;
  }
  const size_t pixels = size_t(out->width) * size_t(out->height);
  if (out->float_pixels) {
    if (!comp->float_pixels) {
      IMB_byte_to_float_rect(comp);
    }
    if (comp->float_pixels) {
      std::memcpy(out->float_pixels, comp->float_pixels, pixels * 4 * sizeof(float));
    }
  }
  else if (out->byte_pixels) {
    if (!comp->byte_pixels) {
      IMB_float_to_byte_rect(comp);
    }
    if (comp->byte_pixels) {
      std::memcpy(out->byte_pixels, comp->byte_pixels, pixels * 4);
    }
  }
}
