/* The render database of a bake: the scene's settings adapted to the bake kind, the objects
 * (only the selected ones for the kinds that shade no light), and only the preprocessing that
 * baking reads; no frame evaluation, stars, halos, texture caches or scattering trees. */

#include "convert.h"
#include "RE_hooks.h"

#include "RE_bake.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "RE_view.h"
#include "occlusion.h"
#include "ray_scene.h"
#include "ray_shade.h"
#include "render_intern.h"

#include "QKE_material_render.h"
#include "QVI_math_matrix.h"

#include "object_types.h"
#include "scene_types.h"
#include "shadow_buffers.h"
#include "world_types.h"

namespace
{
/* World.mode: environment, ambient occlusion, indirect light. */
constexpr short wo_lighting = 0x10 | 0x40 | 0x80;
// The top eight bits of the 32 layer bits; render_db_build_for_bake narrows lay to them when one
// of them is set.
constexpr unsigned int localview_lay = 0xFF000000u;

int bake_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

} // namespace

void render_db_build_for_bake(RenderSession *re, Main *main, Scene *scene, unsigned int lay,
                              int kind, Object *actob)
{
  re->main = main;
  re->scene = scene;
  re->lay = int(lay);
  // The session's own settings; the mode bits changed below are changed here and not in the scene.
  re->settings = scene->r;
  render_thread_count_init(re);

  re->flags |= R_BAKING | R_BAKE_KEEP_NORMALS;
  re->exclude_object = actob;
  if (actob) {
    re->flags |= R_BAKE_TRACE;
  }
  if (kind == RE_BAKE_NORMALS && re->settings.bake_normal_space == RE_BAKE_SPACE_TANGENT) {
    re->flags |= R_NEED_TANGENT;
  }
  // Without actob, light, normal, texture and displacement bakes drop shadows and ray tracing, and
  // a shadow bake turns shadows on even when the scene has them off. With actob the scene's mode
  // stays as it is.
  if (!actob) {
    if (kind == RE_BAKE_LIGHT || kind == RE_BAKE_NORMALS || kind == RE_BAKE_TEXTURE ||
        kind == RE_BAKE_DISPLACEMENT) {
      re->settings.mode &= ~(R_SHADOW | R_RAYTRACE);
    }
    if (kind == RE_BAKE_SHADOW) {
      re->settings.mode |= R_SHADOW;
    }
  }

  render_db_begin(re, scene, lay, "bake db arena");
  re->lamps.first = re->lamps.last = nullptr;

  // One local-view bit removes all ordinary layers: 0x01000003 becomes 0x01000000. re->lay and
  // render_db_begin have already received the full value, so the narrowing reaches only the object
  // walk below.
  if (lay & localview_lay) {
    lay &= localview_lay;
  }

  if (scene->camera) {
    render_view_from_camera(re, scene);
  }
  else {
    // Without a camera the identity makes camera space equal to world space.
    float ident[4][4];
    QVI_m4_identity(ident);
    RE_view_set_matrix(re, ident);
  }

  render_world_init(re);
  const bool lighting = (re->world.mode & wo_lighting) != 0;
  if (re->settings.mode & R_RAYTRACE) {
    qmc_samplers_init(re);
    if (lighting && re->world.ao_samp_method == 0) {
      ao_sphere_init(&re->world);
    }
  }

  textures_prepare_for_render(re);
  QKE_material_render_init_all(re->settings.mode, &re->world.ambr);
  if (RE_node_hooks.material_loop_install) {
    RE_node_hooks.material_loop_install();
  }

  const int nolamps = !(kind == RE_BAKE_LIGHT || kind == RE_BAKE_ALL || kind == RE_BAKE_SHADOW);
  const int onlyselected = kind == RE_BAKE_NORMALS || kind == RE_BAKE_TEXTURE ||
                           kind == RE_BAKE_DISPLACEMENT;
  render_db_init_objects(re, lay, nolamps, onlyselected, actob, 0);

  render_light_groups_init(re);

  // Without actob a light bake has already lost R_SHADOW above, so the test of the kind matters
  // only when actob is given.
  if (kind != RE_BAKE_LIGHT && (re->settings.mode & R_SHADOW)) {
    shadow_buffers_make_all(re);
  }
  // A cancelled build skips the two trees but frees nothing here; what was converted so far stays
  // in re.
  if (!bake_test_break(re) && (re->settings.mode & R_RAYTRACE)) {
    ray_scene_build(re);
  }
  if (lighting && !bake_test_break(re) && re->world.ao_gather_method == 1 &&
      (re->settings.mode & R_SHADOW)) {
    occ_tree_prepare(re);
  }
}
