/* The star field: star halos on a grid around the camera with a random offset per cell that
 * depends only on the cell, for the render database or as points for the 3D view. */
#include "RE_stars.h"

#include "RE_database.h"
#include "RE_render_types.h"

#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_noise.h"
#include "QVI_rand.h"

#include "camera_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <cmath>

// Hashes the low 8 bits of each coordinate into one byte of the seed. The conversion to unsigned
// makes negative cells valid, -1 indexing entry 255, and the seeds repeat every 256 cells along an
// axis.
unsigned int star_cell_seed(int x, int y, int z)
{
  const unsigned char *p = QVI_noise_hash;
  return (unsigned(p[unsigned(z) & 255]) << 24) + (unsigned(p[unsigned(y) & 255]) << 16) +
         (unsigned(p[unsigned(x) & 255]) << 8);
}

void render_stars_make(RenderSession *re, Scene *scene, void (*start)(void),
                       void (*point)(const float co[4]), void (*end)(void))
{
  const World *wrld = nullptr;
  // A start callback selects the scene's own world, for drawing points; without one the session's
  // world and scene are used.
  if (!start && re) {
    wrld = &re->world;
    scene = re->scene;
  }
  else {
    wrld = scene ? scene->world : nullptr;
  }
  if (!wrld) {
    return;
  }
  const float g = wrld->stardist;
  if (g <= 0.1f) {
    return;
  }
  float m4[4][4];
  if (re) {
    re->flags |= R_HALO;
    // Row 3 of the inverted view matrix is the camera position; without a session the identity
    // puts the grid around the origin.
    QVI_m4_invert(m4, re->view_mat);
  }
  else {
    QVI_m4_identity(m4);
  }
  const float cam[3] = {m4[3][0], m4[3][1], m4[3][2]};
  if (!scene || !scene->camera || !scene->camera->data) {
    return;
  }
  const float clip = static_cast<const Camera *>(scene->camera->data)->clipend;

  // Two extra cells on both sides, because a star can be moved up to two cells from its own. A
  // camera at 0 with clip = 100 and g = 10 gives -12 to 12, or 15,625 cells; the count grows with
  // the cube of clip / g.
  const int sx = int((cam[0] - clip) / g - 2.0f), ex = int((cam[0] + clip) / g + 2.0f);
  const int sy = int((cam[1] - clip) / g - 2.0f), ey = int((cam[1] + clip) / g + 2.0f);
  const int sz = int((cam[2] - clip) / g - 2.0f), ez = int((cam[2] + clip) / g + 2.0f);
  const float dbl = 2.0f * g, spread = 4.0f * g;
  const float mind = wrld->starmindist;

  if (start) {
    start();
  }
  ObjectRen *obr = re ? rdb_new_object(re, nullptr, nullptr, 0, 0, 0) : nullptr;
  int total = 0, made = 0;
  for (int x = sx; x <= ex; x++) {
    for (int y = sy; y <= ey; y++) {
      for (int z = sz; z <= ez; z++) {
        // Reseeding per cell keeps a star in place while the camera moves. The random draws below
        // follow a fixed order of position, size and colour; changing it alters the field.
        QVI_rand_global_seed(star_cell_seed(x, y, z));
        float p[4];
        p[0] = float(x) * g + spread * float(QVI_rand_global_double()) - dbl;
        p[1] = float(y) * g + spread * float(QVI_rand_global_double()) - dbl;
        p[2] = float(z) * g + spread * float(QVI_rand_global_double()) - dbl;
        p[3] = 1.0f;
        total++;
        if (point) {
          // Point drawing shows every second star, in world space, and skips the halo code.
          if ((total & 1) == 0) {
            point(p);
          }
          continue;
        }
        if (!obr) {
          continue;
        }
        QVI_m4_transform_point(re->view_mat, p);
        const float d = QVI_v3_length(p);
        if (!(d < clip && d > mind)) {
          continue;
        }
        // Fades in from 0 at mind to 1 at twice mind, then out to 0 at clip. With mind = 10 and
        // clip = 100, distances 15 and 60 both give 0.5. A mind of 0 takes the second branch and
        // avoids the division by it.
        const float a = d <= 2.0f * mind ? (d - mind) / mind
                                         : 1.0f - (d - 2.0f * mind) / (clip - 2.0f * mind);
        if (a == 0.0f) {
          continue;
        }
        RenderHalo *har = findOrAddHalo(obr, obr->tothalo++);
        QVI_v3_copy(har->co, p);
        har->size = wrld->starsize * float(QVI_rand_global_double());
        // The fourth root lifts faint stars: 0.0625 becomes 0.5.
        har->alpha = std::sqrt(std::sqrt(a));
        har->add = 255;
        har->r = har->g = har->b = 1.0f;
        const float n = wrld->starcolnoise;
        if (n != 0.0f) {
          // Each channel falls between 1 - n and 1, so noise can darken or tint a star but not
          // brighten it.
          har->r = 1.0f + n * float(QVI_rand_global_double()) - n;
          har->g = 1.0f + n * float(QVI_rand_global_double()) - n;
          har->b = 1.0f + n * float(QVI_rand_global_double()) - n;
        }
        har->kind |= R_HALO_STAR_FIELD;
        har->hardness = 32.0f;
        har->lay = 0xFFFFFFFFu;
        har->depth_extent = 0;
        made++;
      }
    }
  }
  if (end) {
    end();
  }
  if (re) {
    // The object's own count grew with each star; the session total is raised here once.
    re->tothalo += made;
  }
}
