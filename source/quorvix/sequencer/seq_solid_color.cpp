/* The colour effect: a solid colour, the first row of each pair weighed by fac, the second by
 * facf. */

#include "seq_effects_intern.h"

#include "IMB_imbuf_types.h"
#include "sequence_types.h"

// Fills the output with the colour from the strip's settings, scaled by the factor of its row, in
// whichever pixel kind the image has; without settings, an output or a positive size it leaves
// everything untouched.
void color_execute(Scene *, Sequence *seq, int, float fac, float facf, int width, int height,
                   int, ImBuf *, ImBuf *, ImBuf *, ImBuf *out)
{
  const auto *vars = static_cast<const SolidColorVars *>(seq->effectdata);
  if (!vars || !out || width <= 0 || height <= 0) {
    return;
  }
  for (int y = 0; y < height; y++) {
    const float f = (y & 1) ? facf : fac;
    const size_t row = size_t(y) * size_t(width) * 4;
    // Float pixels win if the image has both kinds. Alpha stays full whatever the factor.
    if (out->float_pixels) {
      float *p = out->float_pixels + row;
      for (int x = 0; x < width; x++, p += 4) {
        p[0] = vars->col[0] * f;
        p[1] = vars->col[1] * f;
        p[2] = vars->col[2] * f;
        p[3] = 1.0f;
      }
    }
    else if (out->byte_pixels) {
      unsigned char *p = reinterpret_cast<unsigned char *>(out->byte_pixels) + row;
      for (int x = 0; x < width; x++, p += 4) {
        // The fraction is cut off, so 0.5 at full factor gives 127.
        p[0] = (unsigned char)int(vars->col[0] * f * 255.0f);
        p[1] = (unsigned char)int(vars->col[1] * f * 255.0f);
        p[2] = (unsigned char)int(vars->col[2] * f * 255.0f);
        p[3] = 255;
      }
    }
  }
}
