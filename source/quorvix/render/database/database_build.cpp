/* The render database build: world, samplers, materials, the object walk, light groups, and
 * the preprocessing that shading needs, in a fixed order; the reduced build of a neighbouring
 * frame for speed vectors; freeing the whole database. */

#include "convert.h"
#include "QKE_key.h"
#include "RE_hooks.h"

#include "RE_stars.h"
#include "RE_texture.h"
#include "RE_texture_caches.h"
#include "environment_map.h"
#include "halo.h"
#include "occlusion.h"
#include "ray_scene.h"
#include "ray_shade.h"
#include "render_lamp.h"
#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_view.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_material_render.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_memarena.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "group_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "shadow_buffers.h"
#include "sss.h"
#include "strand.h"
#include "texture_types.h"
#include "volume_precache.h"
#include "world_types.h"
#include "zbuf.h"

#include <cmath>
#include <cstring>

/* RenderData.mode: panorama. */
static const int re_mode_panorama = 0x400;
/* World.mode */
static const short re_wo_stars = 0x2;
static const short re_wo_env = 0x10;
static const short re_wo_ao = 0x40;
static const short re_wo_indirect = 0x80;
// A world with one or more of these three bits counts as lit by its surroundings.
// render_world_init may clear them together, and re_world_lighting tests them together.
static const short re_wo_lighting = re_wo_env | re_wo_ao | re_wo_indirect;
/* World.skytype: a slot has a texture. */
static const short re_wo_skytex = 0x08;
/* Local-view layer bits. */
static const unsigned int re_localview_lay = 0xFF000000u;
/* Object.flag: converted. */
static const short re_ob_done = 0x400;
static const size_t re_arena_size = 16384;

// A session without a callback reports 0, so its build runs to the end. The build polls this
// between steps, so a break takes effect at the next test and not inside a running step.
static int re_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

static void re_stats_draw(RenderSession *re)
{
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
}

/* 0 evaluates shape keys with per-vertex time offsets exactly for every vertex, 1 in steps on
 * large meshes (turned to 0 while objects convert). */
static void re_shape_key_eval_mode(int mode)
{
  // This is a global, not a session field, so the last value written holds for every user of the
  // shape key code.
  key_slurph_speedup = mode;
}

void render_stats_update(RenderSession *re)
{
  re->stats.face_count = re->totface;
  re->stats.vertex_count = re->totvert;
  re->stats.strand_count = re->totstrand;
  re->stats.halo_count = re->tothalo;
  re->stats.lamp_count = re->totlamp;
}

// Fills the session's own copy of the world, so the changes below leave the scene's world as it
// was. Materials and the lighting steps read this copy, so it must be filled before them.
void render_world_init(RenderSession *re)
{
  World *wrld = re->scene ? re->scene->world : nullptr;
  World *w = &re->world;
  if (wrld) {
    *w = *wrld;
    // Packs the horizon colour into the bytes of fastcol. The fraction is cut off, so 0.5 gives
    // 127.
    unsigned char *cp = reinterpret_cast<unsigned char *>(&w->fastcol);
    cp[0] = static_cast<unsigned char>(255.0f * w->horr);
    cp[1] = static_cast<unsigned char>(255.0f * w->horg);
    cp[2] = static_cast<unsigned char>(255.0f * w->horb);
    cp[3] = 1;

    for (int a = 0; a < 18; a++) {
      if (w->mtex[a] && w->mtex[a]->tex) {
        w->skytype |= re_wo_skytex;
      }
    }
    // Raises aosamp until its square covers the sample count. With sample_count 11 and aosamp 2 it
    // stops at 4, since 3 * 3 = 9 is too few and 16 is enough. A larger aosamp stays as it is.
    if (re->sample_count) {
      while (w->aosamp * w->aosamp < re->sample_count) {
        w->aosamp++;
      }
    }
    // Gather method 0 needs ray tracing. Without it the lighting bits go, so every later
    // re_world_lighting test skips its work.
    if (!(re->settings.mode & R_RAYTRACE) && w->ao_gather_method == 0) {
      w->mode &= ~re_wo_lighting;
    }

    QVI_v3_copy(re->up_vector, re->view_mat[2]);
    QVI_v3_normalize(re->up_vector);
    QVI_m3_from_m4(re->camera_rotation, re->view_inv);
  } else {
    // Without a world, the zeroed copy gets only the values that may not stay zero or that depend
    // on the camera: range divides in logfac below, and the mist spans the whole clip range.
    memset(w, 0, sizeof(World));
    w->exp = 0.0f;
    w->range = 1.0f;
    w->misi = 1.0f;
    w->miststa = re->clip_start;
    w->mistdist = re->clip_end - re->clip_start;
  }
  // Exposure constants. With exp 0 and range 1, 0.5 to the power -10 is 1024, so linfac is 1025
  // and logfac is log(1024 / 1025), about -0.001.
  w->linfac = 1.0f + powf(2.0f * w->exp + 0.5f, -10.0f);
  w->logfac = logf((w->linfac - 1.0f) / w->linfac) / w->range;
}

/* Progress reaches the interface at most once a second. */
static double re_last_progress_time = 0.0;

// Converts one object by type: the geometry types from OB_MESH to OB_META become render objects,
// lamps become render lamps, and the rest only get an inverse matrix. All three paths set the done
// flag.
void render_object_init(RenderSession *re, Object *ob, Object *par, DupliObject *dob,
                        int timeoffset, int vectorlay)
{
  if (ob->type >= OB_MESH && ob->type <= OB_META) {
    render_object_add(re, ob, par, dob, timeoffset, vectorlay);
  } else if (ob->type == OB_LAMP) {
    render_lamp_add(re, ob);
  } else {
    // These objects yield no geometry, but imat must still hold the inverse of the object and view
    // matrices combined.
    float mat[4][4];
    QVI_m4_mul(mat, ob->obmat, re->view_mat);
    QVI_m4_invert(ob->imat, mat);
  }

  const double now = QVI_time_now_seconds();
  if (now - re_last_progress_time > 1.0) {
    re_last_progress_time = now;
    render_stats_update(re);
    re_stats_draw(re);
  }
  ob->flag |= re_ob_done;
}

// Returns 1 when the object itself may be converted. The tests only reject, so an object must pass
// all of them.
int render_object_allowed(Object *ob, RenderSession *re, int nolamps, int onlyselected,
                          Object *actob)
{
  // An object that duplicates onto vertices, faces or a group is only a source and is not drawn
  // itself. Frame duplication keeps it, and with OB_DUPLIPARTS the whole test is skipped.
  if (!(ob->transflag & OB_DUPLIPARTS)) {
    const short kinds = OB_DUPLIFRAMES | OB_DUPLIVERTS | OB_DUPLIGROUP | OB_DUPLIFACES;
    if ((ob->transflag & kinds) && !(ob->transflag & OB_DUPLIFRAMES)) {
      return 0;
    }
  }
  // One object stands for a whole metaball family, so the other members are left out here. Without
  // the hook every member passes.
  if (ob->type == OB_META && QKE_object_hooks.mball_basis_of_family &&
      QKE_object_hooks.mball_basis_of_family(re->scene, ob) != ob) {
    return 0;
  }
  if (nolamps && ob->type == OB_LAMP) {
    return 0;
  }
  // The active object passes even when it is not selected.
  if (onlyselected && ob != actob && !(ob->flag & BA_SELECT)) {
    return 0;
  }
  return 1;
}

// The view matrix is the inverse of the camera's matrix. The axes are normalized first so that a
// scaled camera does not scale the view. scene->camera must not be null; both callers test it.
void render_view_from_camera(RenderSession *re, Scene *scene)
{
  float mat[4][4];
  QVI_m4_copy(mat, scene->camera->obmat);
  QVI_m4_normalize_axes(mat);
  QVI_m4_invert_self(mat);
  RE_view_set_matrix(re, mat);
}

// Common start of both builds. It overwrites the arena pointer and the counters without freeing
// anything, so an earlier database has to be freed with render_db_free first.
void render_db_begin(RenderSession *re, Scene *scene, unsigned int lay, const char *arena_tag)
{
  re->scene = scene;
  re->lay = lay;
  re->arena = QVI_memarena_create(re_arena_size, arena_tag);
  re->totface = re->totvert = re->tothalo = re->totstrand = re->totlamp = 0;
  re->lights.first = re->lights.last = nullptr;
  re_shape_key_eval_mode(0);
}

static bool re_world_lighting(const RenderSession *re)
{
  return (re->world.mode & re_wo_lighting) != 0;
}

static void re_light_override_groups_add(RenderSession *re)
{
  // Follows the chain of background sets too, so that override groups named by their layers are
  // also added.
  for (Scene *sce = re->scene; sce; sce = sce->set) {
    for (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first); srl;
         srl = srl->next) {
      if (srl->light_override) {
        render_light_group_add(re, srl->light_override, 0);
      }
    }
  }
}

static void re_halos_project(RenderSession *re)
{
  halos_project(re, project_point_diagonal, re->settings.mode & re_mode_panorama, 0.0f);
}

/* The steps after the object walk: light groups, halo sort after the stars, volumes around the
 * camera, shadow buffers, ray tree and texture caches, halo projection, occlusion and
 * scattering trees, volume light caches. */
static void re_db_preprocess(RenderSession *re)
{
  const RenderData &r = re->settings;
  const bool internal = r.renderer == 0;
  const bool raytrace = (r.mode & R_RAYTRACE) != 0;

  render_light_groups_init(re);
  re_light_override_groups_add(re);

  // Objects are converted by now, so the exact mode that render_db_begin chose is no longer
  // needed.
  re_shape_key_eval_mode(1);
  render_stats_update(re);
  re_stats_draw(re);

  // The count is taken before the stars are added, so the sort covers the object halos and leaves
  // the stars behind them in their own order.
  const int tothalo = re->tothalo;
  if (!re_test_break(re) && (re->world.mode & re_wo_stars)) {
    render_stars_make(re, re->scene, nullptr, nullptr, nullptr);
  }
  render_halos_sort(re, tothalo);

  render_volumes_camera_inside(re);

  re->stats.info_text = "Creating Shadowbuffers";
  re_stats_draw(re);
  shadow_buffers_make_all(re);

  if (internal) {
    if (!re_test_break(re) && raytrace) {
      ray_scene_build(re);
    }
    if (!re_test_break(re)) {
      environment_maps_make(re);
    }
    if (!re_test_break(re)) {
      point_densities_cache(re);
    }
    if (!re_test_break(re)) {
      voxel_data_load_all(re);
    }
  }
  if (!re_test_break(re)) {
    re_halos_project(re);
  }
  // Runs only for gather method 1, with shadows on and the internal renderer. Method 0 gathers by
  // rays instead and has no use for this tree.
  if (re_world_lighting(re) && !re_test_break(re) && re->world.ao_gather_method == 1 && internal &&
      (r.mode & R_SHADOW)) {
    occ_tree_prepare(re);
  }
  if ((r.mode & R_SSS) && !re_test_break(re) && internal) {
    make_sss_tree(re);
  }
  if (!re_test_break(re) && raytrace) {
    RE_volume_precache(re);
  }
}

// Builds the full database. After a break it is freed again before returning, so callers must
// check stats.convert_done before using it.
void render_db_build_from_scene(RenderSession *re, Scene *scene, unsigned int lay,
                                int use_camera_view)
{
  re->stats.info_text = "Preparing Scene data";
  re->stats.frame = scene->r.cfra;
  // Skips the first two characters of the ID name, which hold its type code.
  QVI_str_copy_bounded(re->stats.scene_name, scene->id.name + 2, 21);

  render_db_begin(re, scene, lay, "render db arena");
  re->stats.parts_done = 0;

  // In local view, objects are picked by the local bits alone: 0x01000001 becomes 0x01000000.
  // re->lay was stored before this and keeps all its bits.
  if (re->lay & re_localview_lay) {
    lay &= re_localview_lay;
  }
  if (!(re->settings.scemode & R_PREVIEWBUTS)) {
    QKE_scene_evaluate_frame(scene, int(lay));
  }
  // Comes after the frame evaluation, which may have moved the camera. Without a camera the view
  // matrix must already be set.
  if (use_camera_view && scene->camera) {
    render_view_from_camera(re, scene);
    scene->camera->recalc = OB_RECALC_OB;
  }

  render_world_init(re);

  if (re->settings.mode & R_RAYTRACE) {
    qmc_samplers_init(re);
    // Reads the lighting bits after render_world_init may have cleared them, so no sphere is made
    // for lighting that is switched off.
    if (re_world_lighting(re) && re->world.ao_samp_method == 0) {
      ao_sphere_init(&re->world);
    }
  }

  textures_prepare_for_render(re);
  // Takes the ambient colour from the session's world, one reason why render_world_init comes
  // first.
  QKE_material_render_init_all(re->settings.mode, &re->world.ambr);
  if (RE_node_hooks.material_loop_install) {
    RE_node_hooks.material_loop_install();
  }

  render_db_init_objects(re, lay, 0, 0, nullptr, 0);

  if (!re_test_break(re)) {
    re_db_preprocess(re);
  }

  if (re_test_break(re)) {
    render_db_free(re);
  } else {
    re->stats.convert_done = 1;
  }
  re->stats.info_text = nullptr;
  re_stats_draw(re);
}

// Builds only objects and projected halos at another frame. World, materials, shadows and trees
// are left out because speed vectors need positions alone.
void render_db_build_for_vectors(RenderSession *re, Scene *scene, unsigned int lay, int timeoffset)
{
  render_db_begin(re, scene, lay, "vector render db arena");
  re->stats.face_count = re->stats.vertex_count = re->stats.strand_count = 0;
  re->stats.halo_count = re->stats.lamp_count = 0;

  if (re->lay & re_localview_lay) {
    lay &= re_localview_lay;
  }

  scene->r.cfra += timeoffset;
  QKE_scene_evaluate_frame(scene, int(lay));
  if (scene->camera) {
    render_view_from_camera(re, scene);
  }

  render_db_init_objects(re, lay, 0, 0, nullptr, timeoffset);

  if (!re_test_break(re)) {
    re_halos_project(re);
  }
  // Restored last because the conversion above still reads the shifted frame. Only the number goes
  // back; the scene stays evaluated at the shifted frame.
  scene->r.cfra -= timeoffset;
}

/* All but the first display list of a metaball family stay only while rendering. */
static void re_mball_displists_trim(Main *main)
{
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = reinterpret_cast<Object *>(ob->id.next)) {
    if (ob->type != OB_META || !ob->disp.first || ob->disp.first == ob->disp.last) {
      continue;
    }
    // Cuts the list after its first link. For A, B, C the local list takes B and C before A loses
    // its next pointer, and A becomes both first and last.
    Link *first = static_cast<Link *>(ob->disp.first);
    ListBase rest = {first->next, ob->disp.last};
    first->next->prev = nullptr;
    first->next = nullptr;
    ob->disp.last = first;
    if (QKE_object_hooks.displist_free_list) {
      QKE_object_hooks.displist_free_list(&rest);
    }
  }
}

void render_db_free(RenderSession *re)
{
  const bool preview = (re->settings.scemode & R_PREVIEWBUTS) != 0;
  if ((QKE_globals.flags & QKE_GFLAG_DEBUG) && QKE_globals_rendering() && !preview) {
    QKE_image_print_memory();
    MEM_print_block_statistics();
  }

  // The lamp and volume data go before the list links that lead to them.
  render_lamps_free(re);
  RE_volume_precache_free(re);
  QVI_list_free_links(&re->volumes);
  QVI_list_free_links(&re->lamps);
  QVI_list_free_links(&re->lights);

  rdb_free(re);

  if (re->main) {
    re_mball_displists_trim(re->main);
  }
  render_orco_cache_free(re);

  QKE_material_render_end_all();
  textures_end_render(re);
  point_densities_free(re);
  voxel_data_free_all(re);
  QVI_list_free_links(&re->camera_volumes);

  if (re->world.aosphere) {
    MEM_free_block(re->world.aosphere);
    re->world.aosphere = nullptr;
  }
  if (re->world.aotables) {
    MEM_free_block(re->world.aotables);
    re->world.aotables = nullptr;
  }
  // The session's world began as a plain copy of the scene's, so both may hold the same pointers.
  // Clearing them here keeps the next copy from bringing freed tables back.
  if (re->scene && re->scene->world) {
    re->scene->world->aosphere = nullptr;
    re->scene->world->aotables = nullptr;
  }

  // Tests the same flag as the build did, so the render mode must not change between building and
  // freeing.
  if (re->settings.mode & R_RAYTRACE) {
    qmc_samplers_free(re);
    ray_scene_free(re);
  }
  sss_free(re);
  occ_tree_release(re);
  strand_surfaces_free(re);

  re->totface = re->totvert = re->tothalo = re->totstrand = re->totlamp = 0;
  re->stats.convert_done = 0;

  if ((re->settings.scemode & R_FREE_IMAGE) && !preview) {
    QKE_image_free_texture_buffers();
  }

  // The arena goes last, so that none of the calls above meets memory that has already been
  // returned.
  QVI_memarena_delete(re->arena);
  re->arena = nullptr;
}
