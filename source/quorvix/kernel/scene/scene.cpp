/* Scene data blocks: creation with the defaults, copying in four modes, freeing, unlinking,
 * render layers and codec records. */

#include "QKE_scene.h"
#include "HOOK_registry.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_sound.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <cstddef>
#include <cstring>

// Scenes are created, duplicated and torn down here, and what a scene owns is kept apart from what
// it merely refers to. QKE_scene_add fills a new data block with defaults. QKE_scene_copy starts
// from such a block or from a generic copy, then gives the result its own duplicates of owned
// data, so that QKE_scene_free can release source and copy independently. Calls into sequencer,
// animation and node code go through QKE_scene_hooks, whose slots start null and are tested before
// use. QKE_scene_idtype_init has to run before the generic free can reach QKE_scene_free.
QKE_SceneHooks QKE_scene_hooks = {};
HOOK_TABLE_BEGIN(QKE_SceneHooks, QKE_scene_hooks)
  HOOK_SLOT(seq_free_editing)
  HOOK_SLOT(seq_clear_scene_strips)
  HOOK_SLOT(animdata_release)
  HOOK_SLOT(keyingsets_free)
  HOOK_SLOT(keyingsets_copy)
  HOOK_SLOT(animsys_evaluate_all)
  HOOK_SLOT(animsys_eval_animdata)
  HOOK_SLOT(object_make_duplilist)
  HOOK_SLOT(object_release_duplilist)
  HOOK_SLOT(nodetree_free)
  HOOK_SLOT(nodetree_copy)
  HOOK_SLOT(ntree_composite_clear_scene)
  HOOK_SLOT(ptcache_quick_cache_all)
HOOK_TABLE_END(QKE_scene_hooks)

static ID *qke_id(void *block)
{
  // Valid only for blocks that begin with an ID. The void pointer accepts anything, so the
  // compiler will not catch a wrong argument.
  return static_cast<ID *>(block);
}

/* Render layers and codec records. */

SceneRenderLayer *QKE_scene_add_render_layer(Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("new render layer");
  if (!srl) {
    return nullptr;
  }
  // The base name goes in before the uniqueness pass, which then compares it with the layers
  // already in the list and changes it on a clash.
  QVI_str_copy_bounded(srl->name, "RenderLayer", sizeof(srl->name));
  QVI_list_push_back(&scene->r.layers, srl);
  // The list code does not know the struct, so it is told where the name sits and how long it may
  // grow.
  QVI_list_make_unique_name(&scene->r.layers, srl, "RenderLayer", '.',
                            int(offsetof(SceneRenderLayer, name)), int(sizeof(srl->name)));
  // The low 20 bits are set, so the new layer starts with all of those scene layers enabled.
  srl->lay = 0xFFFFF;
  srl->layflag = 0x7FFF;
  srl->passflag = SCE_PASS_COMBINED | SCE_PASS_Z;
  return srl;
}

// Empties the record but leaves the record itself to the caller. Each size is zeroed together with
// its buffer, so a second call finds nothing to free and no size outlives its data.
void QKE_avicodecdata_free_contents(AviCodecData *acd)
{
  if (!acd) {
    return;
  }
  if (acd->lpFormat) {
    MEM_free_block(acd->lpFormat);
    acd->lpFormat = nullptr;
    acd->cbFormat = 0;
  }
  if (acd->lpParms) {
    MEM_free_block(acd->lpParms);
    acd->lpParms = nullptr;
    acd->cbParms = 0;
  }
}

// The caller must pass a record, as there is no null test here. Like the AVI variant it frees the
// contents only.
static void qke_qtcodecdata_free(QuicktimeCodecData *qcd)
{
  if (qcd->cdParms) {
    MEM_free_block(qcd->cdParms);
    qcd->cdParms = nullptr;
    qcd->cdSize = 0;
  }
}

/* Creation. */

static void qke_render_defaults(RenderData *r)
{
  r->mode = R_OSA | R_SHADOW | R_GAMMA | R_ENVMAP | R_SSS | R_RAYTRACE; /* 0x210017 */
  r->scemode = R_DOCOMP | R_DOSEQ | R_EXTENSION;                        /* 0x51 */
  r->xsch = 1920;
  r->ysch = 1080;
  r->xasp = 1.0f;
  r->yasp = 1.0f;
  r->size = 25;
  r->xparts = 8;
  r->yparts = 8;
  r->cfra = 1;
  r->sfra = 1;
  r->efra = 250;
  r->frame_step = 1;
  r->images = 100;
  r->framapto = 100;
  r->framelen = 1.0f;
  r->frs_sec = 25;
  r->frs_sec_base = 1.0f;
  r->planes = 24;
  r->quality = 90;
  r->osa = 8;
  r->ocres = 128;
  r->color_mgt_flag |= R_COLOR_MANAGEMENT;
  // Both rectangles are fractions in the order minimum, maximum for one axis and then the other:
  // the border spans the whole range, the safety area is inset by a tenth on each side.
  r->border = {0.0f, 1.0f, 0.0f, 1.0f};
  r->safety = {0.1f, 0.9f, 0.1f, 0.9f};
  r->bake_mode = 1;
  r->bake_flag = 1;
  r->bake_filter = 8;
  r->bake_osa = 5;
  r->bake_normal_space = 3;
  r->seq_prev_type = 3;
  r->seq_rend_type = 3;
  r->seq_flag = 1;
  r->simplify_subsurf = 6;
  r->simplify_shadowsamples = 16;
  r->simplify_particles = 1.0f;
  r->simplify_aosss = 1.0f;
  r->cineonwhite = 685;
  r->cineonblack = 95;
  r->cineongamma = 1.7f;
  r->stamp = 0x41F;
  r->stamp_font_id = 12;
  r->threads = 1;
  r->ffcodecdata.audio_mixrate = 44100;
  QVI_str_copy_bounded(r->backbuf, "//backbuf", sizeof(r->backbuf));
  /* Bounded: a preferences record read from a document need not be terminated. */
  QVI_str_copy_bounded(r->pic, QKE_userdef.renderdir, sizeof(r->pic));
}

static void qke_game_defaults(GameData *gm)
{
  gm->gravity = 9.8f;
  gm->xplay = 800;
  gm->yplay = 600;
  gm->freqplay = 60;
  gm->depth = 32;
  gm->mode = 32;
  gm->flag = 32;
  gm->matmode = 1;
  gm->occlusionRes = 128;
  gm->physicsEngine = 5;
  gm->ticrate = 60;
  gm->maxlogicstep = 5;
  gm->physubstep = 1;
  gm->maxphystep = 5;
  gm->stereoflag = 1;
  gm->stereomode = 5;
  gm->eyeseparation = 0.1f;
  gm->dome.res = 4;
  gm->dome.mode = 1;
  gm->dome.angle = 180;
  gm->dome.tilt = 0;
  gm->dome.resbuf = 1.0f;
}

// Returns null when the allocation fails, and QKE_scene_add stores that null, so code reading
// scene->toolsettings has to test it, as the copy and the free do.
static ToolSettings *qke_tool_settings_new(void)
{
  ToolSettings *ts = MEM_calloc_struct<ToolSettings>("Tool Settings Struct");
  if (!ts) {
    return nullptr;
  }
  ts->cornertype = 1;
  ts->editbutflag = 1;
  ts->degr = 90.0f;
  ts->step = 9;
  ts->turn = 1;
  ts->extr_offs = 1.0f;
  ts->doublimit = 0.001f;
  ts->jointrilimit = 0.8f;
  ts->normalsize = 0.1f;
  ts->selectmode = 1;
  /* UV vertex select mode, what older files are given: with none, picking UVs picks nothing. */
  ts->uv_selectmode = 1;
  ts->segments = 32;
  ts->rings = 32;
  ts->vertices = 32;
  ts->unwrapper = 1;
  ts->uvcalc_radius = 1.0f;
  ts->uvcalc_cubesize = 1.0f;
  ts->uvcalc_mapdir = 1;
  ts->uvcalc_mapalign = 1;
  ts->select_thresh = 0.01f;
  ts->proportional_size = 1.0f;
  // Taken from the user preferences at creation time; a later change of the preference does not
  // reach existing scenes through this line.
  ts->autokey_mode = QKE_userdef.autokey_mode;

  ts->skgen_resolution = 100;
  ts->skgen_threshold_internal = 0.01f;
  ts->skgen_threshold_external = 0.01f;
  ts->skgen_length_ratio = 1.3f;
  ts->skgen_length_limit = 1.5f;
  ts->skgen_angle_limit = 45.0f;
  ts->skgen_correlation_limit = 0.98f;
  ts->skgen_symmetry_limit = 0.1f;
  ts->skgen_options = 707;
  ts->skgen_postpro = 0;
  ts->skgen_postpro_passes = 1;
  ts->skgen_subdivisions[0] = 2;
  ts->skgen_subdivisions[1] = 0;
  ts->skgen_subdivisions[2] = 1;

  ParticleEditSettings *pset = &ts->particle;
  pset->flag = 263;
  pset->totrekey = 5;
  pset->totaddkey = 5;
  pset->brushtype = -1;
  pset->emitterdist = 0.25f;
  pset->selectmode = 1;
  pset->draw_step = 2;
  pset->fade_frames = 2;
  for (int a = 0; a < PE_BRUSH_WEIGHT; a++) {
    pset->brush[a].size = 50;
    pset->brush[a].step = 10;
    pset->brush[a].count = 10;
    pset->brush[a].strength = 0.5f;
  }
  // Set after the loop, so that the general strength of 0.5 cannot overwrite the value meant for
  // the cut brush.
  pset->brush[PE_BRUSH_CUT].strength = 100.0f;
  return ts;
}

// The scene goes into the global Main, and null comes back when there is none or the block cannot
// be created. A scene that is returned already has one render layer and has been passed to the
// sound code.
Scene *QKE_scene_add(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  // The cast relies on the ID being the first member of Scene.
  Scene *scene = reinterpret_cast<Scene *>(QKE_id_create_in_list(&main->scenes, ID_SC, name));
  if (!scene) {
    return nullptr;
  }
  scene->lay = 1;
  scene->jumpframe = 10;

  qke_render_defaults(&scene->r);
  QKE_scene_add_render_layer(scene);

  scene->audio.distance_model = 2;
  scene->audio.doppler_factor = 1.0f;
  scene->audio.speed_of_sound = 343.3f;

  scene->physics_settings.gravity[0] = 0.0f;
  scene->physics_settings.gravity[1] = 0.0f;
  scene->physics_settings.gravity[2] = -9.81f;
  scene->physics_settings.flag = 1;
  scene->unit.scale_length = 1.0f;

  qke_game_defaults(&scene->gm);
  scene->toolsettings = qke_tool_settings_new();

  QKE_sound_create_scene(scene);
  return scene;
}

/* Copying. */

static void qke_paint_share_brushes(Paint *paint)
{
  // On entry the paint is a shallow copy whose array still belongs to the source. It gets its own
  // array, while the brushes in it stay shared and gain one user per slot.
  if (!paint->brushes) {
    return;
  }
  paint->brushes = static_cast<Brush **>(MEM_duplicate_block(paint->brushes));
  if (!paint->brushes) {
    // With the array gone the count must be zero too, or a loop over brush_count would read
    // through null.
    paint->brush_count = 0;
    return;
  }
  for (int i = 0; i < paint->brush_count; i++) {
    QKE_id_user_increment(reinterpret_cast<ID *>(paint->brushes[i]));
  }
}

static VPaint *qke_vpaint_copy(const VPaint *vp)
{
  if (!vp) {
    return nullptr;
  }
  VPaint *copy = static_cast<VPaint *>(MEM_duplicate_block(vp));
  if (!copy) {
    return nullptr;
  }
  // The cursor and the previous-paint pointers came over with the shallow copy and still refer to
  // the source's data, so the copy starts without them.
  copy->paintcursor = nullptr;
  copy->vpaint_prev = nullptr;
  copy->wpaint_prev = nullptr;
  qke_paint_share_brushes(&copy->paint);
  return copy;
}

// The duplicated block still holds the source's nested pointers, so each one is replaced by a
// duplicate or cleared. If a nested duplicate fails, that member is null and the rest of the
// settings stay usable.
static ToolSettings *qke_tool_settings_copy(const ToolSettings *source)
{
  ToolSettings *ts = static_cast<ToolSettings *>(MEM_duplicate_block(source));
  if (!ts) {
    return nullptr;
  }
  ts->vpaint = qke_vpaint_copy(source->vpaint);
  ts->wpaint = qke_vpaint_copy(source->wpaint);
  if (source->sculpt) {
    ts->sculpt = static_cast<Sculpt *>(MEM_duplicate_block(source->sculpt));
    if (ts->sculpt) {
      qke_paint_share_brushes(&ts->sculpt->paint);
    }
  }
  // The image paint settings are embedded in the block rather than pointed to, so only their brush
  // array needs duplicating.
  qke_paint_share_brushes(&ts->imapaint.paint);
  ts->imapaint.paintcursor = nullptr;
  ts->particle.paintcursor = nullptr;
  return ts;
}

/* The codec records hold buffers of their codec; a copy owns duplicates of both. */
static void qke_render_codecs_duplicate(RenderData *r)
{
  // On entry the pointer is the source's record, so it is overwritten, not freed. Run this just
  // once on a fresh copy: on a scene that already owns its records it would leak them.
  if (r->avicodecdata) {
    AviCodecData *acd = static_cast<AviCodecData *>(MEM_duplicate_block(r->avicodecdata));
    if (acd) {
      acd->lpFormat = acd->lpFormat ? MEM_duplicate_block(acd->lpFormat) : nullptr;
      acd->lpParms = acd->lpParms ? MEM_duplicate_block(acd->lpParms) : nullptr;
      // A size is kept only if its buffer exists. With a source size of 40 and a failed duplicate,
      // the copy ends with a null buffer and size 0.
      acd->cbFormat = acd->lpFormat ? acd->cbFormat : 0;
      acd->cbParms = acd->lpParms ? acd->cbParms : 0;
    }
    // A failed duplicate stores null here, which leaves the copy without a record rather than with
    // the source's.
    r->avicodecdata = acd;
  }
  if (r->qtcodecdata) {
    QuicktimeCodecData *qcd =
        static_cast<QuicktimeCodecData *>(MEM_duplicate_block(r->qtcodecdata));
    if (qcd) {
      qcd->cdParms = qcd->cdParms ? MEM_duplicate_block(qcd->cdParms) : nullptr;
      qcd->cdSize = qcd->cdParms ? qcd->cdSize : 0;
    }
    r->qtcodecdata = qcd;
  }
  /* Shared, the two scenes would free one property group twice. */
  if (r->ffcodecdata.properties) {
    r->ffcodecdata.properties = IDP_duplicate(r->ffcodecdata.properties);
  }
}

/* Mode 0: a new scene with the source's name and render settings and its own render layer. */
static Scene *qke_scene_copy_empty(Scene *source)
{
  // The first two characters of the id name are the type code, which the creation call receives
  // separately as ID_SC, so they are skipped.
  Scene *scene = QKE_scene_add(source->id.name + 2);
  if (!scene) {
    return nullptr;
  }
  // The assignment of the whole RenderData would overwrite the list head, losing the new scene's
  // layer and sharing the source's links. The codec pointers are still shared after it, until
  // QKE_scene_copy duplicates them.
  const ListBase layers = scene->r.layers;
  scene->r = source->r;
  scene->r.layers = layers;
  return scene;
}

/* Modes 1 to 3: the generic copy, then everything the copy must own or count. */
static Scene *qke_scene_copy_linked(Scene *source)
{
  Scene *scene = reinterpret_cast<Scene *>(QKE_id_copy_generic(&source->id));
  if (!scene) {
    return nullptr;
  }
  // The generic copy left the list head pointing at the source's bases. Fresh links are needed
  // because QKE_scene_free frees them per scene.
  QVI_list_duplicate(&scene->base, &source->base);
  QKE_main_clear_new_pointers();

  // These blocks stay shared, and now two scenes refer to each of them.
  QKE_id_user_increment(qke_id(scene->world));
  QKE_id_user_increment(qke_id(scene->set));
  QKE_id_user_increment(qke_id(scene->ima));
  QKE_id_user_increment(qke_id(scene->gm.dome.warptext));

  // Data tied to the source scene is dropped instead of shared. The graph, stats and fps_info
  // blocks, for example, are freed by QKE_scene_free and would otherwise be freed twice. The null
  // sound_scene also makes QKE_scene_copy create a new one.
  scene->ed = nullptr;
  scene->theDag = nullptr;
  scene->obedit = nullptr;
  scene->stats = nullptr;
  scene->fps_info = nullptr;
  scene->sound_scene = nullptr;
  scene->sound_scene_handle = nullptr;

  if (source->toolsettings) {
    scene->toolsettings = qke_tool_settings_copy(source->toolsettings);
  }

  QVI_list_duplicate(&scene->markers, &source->markers);
  QVI_list_duplicate(&scene->transform_spaces, &source->transform_spaces);
  QVI_list_duplicate(&scene->r.layers, &source->r.layers);

  /* Without their modules the copy gets none rather than sharing the source's. */
  scene->keyingsets.first = scene->keyingsets.last = nullptr;
  if (QKE_scene_hooks.keyingsets_copy) {
    QKE_scene_hooks.keyingsets_copy(&scene->keyingsets, &source->keyingsets);
  }
  // Without the hook the copy has no node tree, since a shared one would be freed with both
  // scenes.
  scene->nodetree = (source->nodetree && QKE_scene_hooks.nodetree_copy)
                        ? QKE_scene_hooks.nodetree_copy(source->nodetree)
                        : nullptr;

  Base *base = static_cast<Base *>(source->base.first);
  Base *copy = static_cast<Base *>(scene->base.first);
  scene->basact = nullptr;
  // The duplicated list has the same order as the source, so walking both in step pairs each base
  // with its copy. If the source's active base is the third, the copy's third becomes active; if
  // none is active, basact stays null.
  for (; base && copy; base = base->next, copy = copy->next) {
    QKE_id_user_increment(qke_id(copy->object));
    if (base == source->basact) {
      scene->basact = copy;
    }
  }
  return scene;
}

// Every mode other than SCE_COPY_EMPTY takes the linked path, and the full mode adds its own world
// on top. The Main argument is ignored.
Scene *QKE_scene_copy(Main * /*main*/, Scene *source, int mode)
{
  if (!source) {
    return nullptr;
  }
  Scene *scene =
      mode == SCE_COPY_EMPTY ? qke_scene_copy_empty(source) : qke_scene_copy_linked(source);
  if (!scene) {
    return nullptr;
  }
  // Needed after either path, because both leave the codec pointers of the source in the new
  // render settings.
  qke_render_codecs_duplicate(&scene->r);

  if (mode == SCE_COPY_LINK_DATA || mode == SCE_COPY_FULL) {
    if (scene->camera && scene->camera->id.newid) {
      scene->camera = reinterpret_cast<Object *>(scene->camera->id.newid);
    }
  }
  if (mode == SCE_COPY_FULL && scene->world) {
    /* The copy uses its own world; the source's keeps the users it had before the copy. */
    ID *world_copy = nullptr;
    if (QKE_id_copy(qke_id(scene->world), &world_copy, 0) && world_copy) {
      // Gives back the user added by the linked copy. A world with one user went to two there and
      // returns to one here; if the world could not be copied, both scenes share it and the count
      // stays at two.
      QKE_id_user_decrement(qke_id(scene->world));
      scene->world = reinterpret_cast<World *>(world_copy);
    }
  }

  // An empty copy got its sound scene from QKE_scene_add, whereas a linked copy had the pointer
  // cleared.
  if (!scene->sound_scene) {
    QKE_sound_create_scene(scene);
  }
  return scene;
}

/* Freeing and unlinking. */

static void qke_paint_release_brushes(Paint *paint)
{
  // The array belongs to the paint; the brushes it points to are data blocks of their own and are
  // not freed here.
  if (paint->brushes) {
    MEM_free_block(paint->brushes);
    paint->brushes = nullptr;
  }
}

static void qke_tool_settings_free(ToolSettings *ts)
{
  // The nested paints go before the settings block, because their pointers are read from it. The
  // members are not cleared, as the block itself is freed last.
  if (ts->vpaint) {
    qke_paint_release_brushes(&ts->vpaint->paint);
    MEM_free_block(ts->vpaint);
  }
  if (ts->wpaint) {
    qke_paint_release_brushes(&ts->wpaint->paint);
    MEM_free_block(ts->wpaint);
  }
  if (ts->sculpt) {
    qke_paint_release_brushes(&ts->sculpt->paint);
    MEM_free_block(ts->sculpt);
  }
  qke_paint_release_brushes(&ts->imapaint.paint);
  MEM_free_block(ts);
}

/* 1. bases and their objects' users; 2. sequencer, animation data, keying sets; 3. codecs;
 * 4. markers, orientations, render layers; 5. tool settings; 6. graph, node tree, runtime
 * records; 7. audio. The record itself is the generic free's. */
void QKE_scene_free(Scene *scene)
{
  if (!scene) {
    return;
  }
  // Has to run before the links are freed, since the objects are reached through them.
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    QKE_id_user_decrement(qke_id(base->object));
  }
  scene->gpd = nullptr;
  QVI_list_free_links(&scene->base);
  // It pointed into the list just freed.
  scene->basact = nullptr;

  if (QKE_scene_hooks.seq_free_editing) {
    QKE_scene_hooks.seq_free_editing(scene);
  }
  if (QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(&scene->id);
  }
  if (QKE_scene_hooks.keyingsets_free) {
    QKE_scene_hooks.keyingsets_free(&scene->keyingsets);
  }

  RenderData *r = &scene->r;
  if (r->avicodecdata) {
    // Contents first: the buffer pointers live in the record that the next line frees.
    QKE_avicodecdata_free_contents(r->avicodecdata);
    MEM_free_block(r->avicodecdata);
    r->avicodecdata = nullptr;
  }
  if (r->qtcodecdata) {
    qke_qtcodecdata_free(r->qtcodecdata);
    MEM_free_block(r->qtcodecdata);
    r->qtcodecdata = nullptr;
  }
  if (r->ffcodecdata.properties) {
    // This releases what the group holds; the group's own block is freed separately.
    IDP_release_data(r->ffcodecdata.properties);
    MEM_free_block(r->ffcodecdata.properties);
    r->ffcodecdata.properties = nullptr;
  }

  QVI_list_free_links(&scene->markers);
  QVI_list_free_links(&scene->transform_spaces);
  QVI_list_free_links(&r->layers);

  if (scene->toolsettings) {
    qke_tool_settings_free(scene->toolsettings);
    scene->toolsettings = nullptr;
  }

  if (scene->theDag) {
    // The forest's contents and its block are likewise released in two steps, in this order.
    dag_forest_free(scene->theDag);
    MEM_free_block(scene->theDag);
    scene->theDag = nullptr;
  }
  if (scene->nodetree) {
    if (QKE_scene_hooks.nodetree_free) {
      QKE_scene_hooks.nodetree_free(scene->nodetree);
    }
    MEM_free_block(scene->nodetree);
    scene->nodetree = nullptr;
  }
  if (scene->stats) {
    MEM_free_block(scene->stats);
    scene->stats = nullptr;
  }
  if (scene->fps_info) {
    MEM_free_block(scene->fps_info);
    scene->fps_info = nullptr;
  }

  QKE_sound_destroy_scene(scene);
}

// The scene pointer is invalid once this returns. Screens showing the scene switch to the
// replacement, which may be null if the caller has none.
void QKE_scene_unlink(Main *main, Scene *scene, Scene *replacement)
{
  if (!main || !scene) {
    return;
  }
  for (Scene *other = static_cast<Scene *>(main->scenes.first); other;
       other = static_cast<Scene *>(other->id.next)) {
    // The walk includes the scene itself, so a scene that is its own set is handled too.
    if (other->set == scene) {
      other->set = nullptr;
    }
  }
  if (QKE_scene_hooks.seq_clear_scene_strips) {
    QKE_scene_hooks.seq_clear_scene_strips(scene);
  }
  if (QKE_scene_hooks.ntree_composite_clear_scene) {
    QKE_scene_hooks.ntree_composite_clear_scene(main, scene);
  }
  for (bScreen *screen = static_cast<bScreen *>(main->screens.first); screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    if (screen->scene == scene) {
      screen->scene = replacement;
    }
  }
  // Comes last, because the steps above compare against the scene or pass it to hooks.
  QKE_id_free_from_list(&main->scenes, &scene->id);
}

static void qke_scene_free_id(ID *id)
{
  QKE_scene_free(reinterpret_cast<Scene *>(id));
}

// Stores the callback in the type table, so that freeing a scene by its ID also frees what the
// scene owns.
void QKE_scene_idtype_init(void)
{
  QKE_idtype_ops(ID_SC)->free = qke_scene_free_id;
}
