/* The circle of the active particle brush drawn at the mouse. */
#include "ED_particle_ops.h"
#include "ED_particle.h"

#include "QKE_context.h"
#include "UI_glutil.h"

#include "scene_types.h"

#include <GL/gl.h>

void pe_draw_brush_circle(bContext *C, int x, int y, void * /*custom_data*/)
{
  const ParticleEditSettings *pset = PE_scene_settings(CTX_get_scene(C));
  // The brush type is used as an array index below, so an out-of-range value draws nothing.
  if (!pset || pset->brushtype < 0 || pset->brushtype >= PE_TOT_BRUSH) {
    return;
  }
  const float radius = float(pset->brush[pset->brushtype].size);
  glPushMatrix();
  glTranslatef(float(x), float(y), 0.0f);
  glColor4ub(255, 255, 255, 128);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  // A full turn in 40 segments, centred on the mouse by the translation above. The radius is the
  // brush size, the same value apply_brush uses as its hit radius.
  UI_gl_arc(0.0f, float(2.0 * 3.14159265358979), radius, 40);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();
}
