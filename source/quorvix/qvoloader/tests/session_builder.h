/* A whole session built by hand in the current main database: a window manager with two
 * windows over two screens of several editors, a scene with bases, paint tool settings, keying
 * sets, markers, render layers, codec settings and sequencer strips, objects with modifiers,
 * vertex groups, logic bricks, a pose with constrained channels, a hair particle system with
 * point caches and a soft body, and the lamp, camera, material, texture, image, text and sound
 * they use.
 *
 * No test framework here: the reader's fuzz seeds are written from the same session. The
 * kernel must be started (QKE_kernel_init, QKE_geometry_init) before building, and freeing the
 * main through the kernel frees everything built. Modifiers are made as plain records (the
 * writer needs their types registered, the builder does not); constraint settings are written
 * only when the rigging hooks name their structs. */
#pragma once

#include "QKE_brush.h"
#include "QKE_colortools.h"
#include "QKE_effect.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_packedfile.h"
#include "QKE_particle.h"
#include "QKE_pointcache.h"
#include "QKE_scene.h"
#include "QKE_text.h"
#include "QKE_report.h"
#include "QKE_texture.h"

#include "record_builders.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "anim_types.h"
#include "brush_types.h"
#include "camera_types.h"
#include "colortools_types.h"
#include "constraint_types.h"
#include "deform_types.h"
#include "id_types.h"
#include "idprop_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "outliner_types.h"
#include "packedfile_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "sound_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"
#include "texture_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace qvo_session
{

using qvo_records::cache_frame;

/* What the tests look at again after a round trip. */
struct Session {
  // The pointers here are borrowed: the blocks belong to the main database, so they dangle once
  // that main is freed. Copying a Session copies pointers, not data.
  wmWindowManager *wm = nullptr;
  bScreen *layout = nullptr;    /* 3D view + image editor | console | outliner */
  bScreen *animation = nullptr; /* 3D view | text editor */
  Scene *scene = nullptr;
  Object *cube = nullptr; /* mesh: modifiers, vertex groups, logic bricks, particles, soft body */
  Object *rig = nullptr;  /* armature: pose with constrained channels */
  Object *camera = nullptr;
  Object *lamp = nullptr;
  Mesh *mesh = nullptr;
  Material *material = nullptr;
  Tex *texture = nullptr;
  Image *image = nullptr;
  Text *text = nullptr;
  bSound *sound = nullptr;
  ParticleSettings *hair = nullptr;
  Brush *draw = nullptr;
  Brush *smear = nullptr;
};

/* Names of the cube's modifiers, in stack order. */
inline const char *const *modifier_names()
{
  // The order must match the order of the add_modifier calls: build_cube_modifiers appends the
  // first three and build_cube_particles appends "Hair" after them. The closing null lets a caller
  // walk the array without a count.
  static const char *const names[] = {"Subsurf", "Wave", "Build", "Hair", nullptr};
  return names;
}

/* ---------------------------------------------------------------------- */
/* Small builders                                                          */

/* User counts follow the kernel's rule: a block is created with the user of its first
 * referrer, and every further counted reference adds one. */

template <typename T> T *add_block(Main *main, short code, const char *name)
{
  // The cast is unchecked, so T has to be the struct that belongs to code and has to begin with
  // its ID. The block lands in the list that main keeps for that code.
  return reinterpret_cast<T *>(
      QKE_id_create_in_list(QKE_main_list_of_idcode(main, code), code, name));
}

// The block is zeroed and one byte longer than the text, so the byte that memcpy leaves untouched
// is the terminator. "location" takes 9 bytes; an empty string still gets a valid one-byte block.
inline char *copy_text(const std::string &text, const char *tag)
{
  char *copy = static_cast<char *>(MEM_alloc_block_zeroed(text.size() + 1, tag));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Byte i is seed + 7 * i cut to eight bits, so a test can recompute the content from length and
// seed alone. With seed 5 the bytes run 5, 12, 19 and so on up to 250 at index 35, then wrap to 1
// at index 36 (257 - 256).
inline void *pattern_bytes(int length, int seed, const char *tag)
{
  unsigned char *bytes = static_cast<unsigned char *>(MEM_alloc_block(size_t(length), tag));
  for (int i = 0; i < length; i++) {
    bytes[i] = (unsigned char)(seed + 7 * i);
  }
  return bytes;
}

// The pattern block is not freed here: the packed file carries it from now on, and the length
// passed must be the length allocated.
inline PackedFile *packed_bytes(int length, int seed)
{
  return QKE_packedfile_new_from_memory(pattern_bytes(length, seed, "packed file"), length);
}

// T must begin with a ModifierData, since the common header is filled through a cast, and type
// must be the one that belongs to T. The record is zeroed and gets no defaults of its type, so
// callers set each value they care about. Appending makes the call order the stack order.
template <typename T> T *add_modifier(Object *ob, int type, const char *name)
{
  T *md = MEM_calloc_struct<T>("session modifier");
  ModifierData *header = reinterpret_cast<ModifierData *>(md);
  header->type = type;
  header->mode = MOD_MODE_REALTIME | MOD_MODE_RENDER | MOD_MODE_EXPANDED;
  std::snprintf(header->name, sizeof(header->name), "%s", name);
  QVI_list_push_back(&ob->modifiers, md);
  return md;
}

// T needs its list links at the start and a char array called name, because sizeof sets the limit:
// a pointer member would cut names to a few bytes. Longer names are truncated, and duplicates are
// not looked for.
template <typename T> T *append_named(ListBase *list, const char *name, const char *tag)
{
  T *link = MEM_calloc_struct<T>(tag);
  std::snprintf(link->name, sizeof(link->name), "%s", name);
  QVI_list_push_back(list, link);
  return link;
}

template <typename Brick, typename Target>
void link_bricks(Brick *brick, std::initializer_list<Target *> targets)
{
  // The count and the array length must agree, as the count is what tells a reader how far links
  // goes. The array holds pointers to the bricks themselves, so the targets have to exist already;
  // linking the "Keys" sensor to two controllers gives totlinks 2.
  brick->totlinks = short(targets.size());
  brick->links = MEM_calloc_array<Target *>(targets.size(), "session brick links");
  int i = 0;
  for (Target *target : targets) {
    brick->links[i++] = target;
  }
}

// The constraint keeps the data pointer as it is, so data must be a heap block of the struct that
// belongs to type and must not be shared with another constraint. Enforce is set because a zeroed
// record would have no influence.
inline bConstraint *add_constraint(ListBase *list, short type, const char *name, void *data)
{
  bConstraint *con = append_named<bConstraint>(list, name, "session constraint");
  con->type = type;
  con->enforce = 1.0f;
  con->data = data;
  return con;
}

/* ---------------------------------------------------------------------- */
/* Screens                                                                 */

using qvo_records::add_area;
using qvo_records::add_edge;
using qvo_records::add_region;
using qvo_records::add_vert;

// T must begin with the SpaceLink header. Spaces are appended, so the first one added to an area
// is its visible editor and should match the type given to add_area; later ones are editors kept
// behind it.
template <typename T> T *add_space(ScrArea *area, int spacetype)
{
  T *space = MEM_calloc_struct<T>("session space");
  reinterpret_cast<SpaceLink *>(space)->spacetype = spacetype;
  QVI_list_push_back(&area->spacedata, space);
  return space;
}

// The three counts leave out the terminator: "import quorvix" gives 14 in a block of 15 bytes,
// with the cursor at the end. An empty text gives 0 but still a non-null line.
inline void add_console_line(ListBase *lines, const std::string &text)
{
  ConsoleLine *cl = MEM_calloc_struct<ConsoleLine>("session ConsoleLine");
  cl->line = copy_text(text, "session console text");
  cl->len = cl->len_alloc = cl->cursor = int(text.size());
  QVI_list_push_back(lines, cl);
}

/* A 3D view area: header and main region with its view state and the view state of local
 * view, a view with a local view of its own and a background picture. */
inline View3D *add_view3d_area(bScreen *screen, Object *camera, short x0, short x1)
{
  ScrArea *area = add_area(screen, SPACE_VIEW3D, x0, 0, x1, 300);
  add_region(&area->regionbase, RGN_TYPE_HEADER);
  // The pointer to this region is kept because the view state hangs on the main region only; the
  // header and UI regions carry no region data.
  ARegion *main_region = add_region(&area->regionbase, RGN_TYPE_WINDOW);
  add_region(&area->regionbase, RGN_TYPE_UI);
  RegionView3D *rv3d = MEM_calloc_struct<RegionView3D>("session RegionView3D");
  rv3d->dist = 12.5f;
  rv3d->persp = RV3D_PERSP;
  // A zeroed quaternion is no rotation at all, so the first component is set to 1 for identity.
  // The same is done for each view state below that gets a quaternion.
  rv3d->viewquat[0] = 1.0f;
  // The nested view state is an allocation of its own, with a different distance (4 against 12.5),
  // so a test can tell whether the two were mixed up.
  rv3d->localvd = MEM_calloc_struct<RegionView3D>("session local RegionView3D");
  rv3d->localvd->dist = 4.0f;
  rv3d->localvd->viewquat[0] = 1.0f;
  rv3d->clipbb = MEM_calloc_struct<BoundBox>("session clip box");
  main_region->regiondata = rv3d;

  View3D *v3d = add_space<View3D>(area, SPACE_VIEW3D);
  v3d->dist = 10.0f;
  v3d->viewquat[0] = 1.0f;
  v3d->persp = RV3D_PERSP;
  v3d->lay = v3d->layact = 1;
  v3d->twtype = 1;
  // Cameras are plain references here: no user is added, unlike the images that the layout screen
  // sets.
  v3d->camera = camera;
  v3d->localvd = MEM_calloc_struct<View3D>("session local View3D");
  v3d->localvd->dist = 4.0f;
  // Bit 24 does not overlap bit 0, the layer of the ordinary view above, so the two views have no
  // layer in common.
  v3d->localvd->lay = 1 << 24;
  v3d->localvd->camera = camera;
  // The picture starts without an image. The layout screen fills it in through the returned view,
  // while the animation screen leaves it null, so both cases occur in one session.
  QVI_list_push_back(&v3d->bgpicbase, MEM_calloc_struct<BGpic>("session BGpic"));
  return v3d;
}

// Needs the scene, cube, camera, image and text to exist already, since their pointers are stored
// straight into the editors. The three areas meet at x 400 and 600, covering 0 to 800.
inline void build_layout_screen(Session &s)
{
  bScreen *screen = s.layout;
  screen->scene = s.scene;
  View3D *v3d = add_view3d_area(screen, s.camera, 0, 400);
  // add_view3d_area returns the view and not its area, so the area is fetched as the last in the
  // list. This has to happen before the next add_area call, which would make another area the last
  // one.
  ScrArea *view = static_cast<ScrArea *>(screen->areabase.last);
  static_cast<BGpic *>(v3d->bgpicbase.first)->ima = s.image;
  s.image->id.us++;
  /* An image editor kept behind the 3D view, with its own region and curves. */
  SpaceImage *sima = add_space<SpaceImage>(view, SPACE_IMAGE);
  sima->image = s.image;
  // The image is used twice on this screen, by the background picture and by this editor, and each
  // use adds its own user. The user from creation belongs to the texture.
  s.image->id.us++;
  sima->cumap = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
  // These regions go into the editor's own list because the area's list holds the regions of the
  // visible 3D view.
  add_region(&sima->regionbase, RGN_TYPE_WINDOW);
  add_region(&sima->regionbase, RGN_TYPE_HEADER);

  ScrArea *console = add_area(screen, SPACE_CONSOLE, 400, 0, 600, 300);
  add_region(&console->regionbase, RGN_TYPE_HEADER);
  add_region(&console->regionbase, RGN_TYPE_WINDOW);
  SpaceConsole *sconsole = add_space<SpaceConsole>(console, SPACE_CONSOLE);
  std::strcpy(sconsole->prompt, ">>> ");
  std::strcpy(sconsole->language, "python");
  add_console_line(&sconsole->history, "import quorvix");
  // The quotes and the empty line that follows are there as edge cases for text that is stored
  // with an explicit length.
  add_console_line(&sconsole->history, "quorvix.data.objects[\"Cube\"].location");
  add_console_line(&sconsole->history, "");
  SpaceText *st = add_space<SpaceText>(console, SPACE_TEXT);
  st->text = s.text;
  std::strcpy(st->findstr, "needle");

  ScrArea *outliner = add_area(screen, SPACE_OUTLINER, 600, 0, 800, 300);
  ARegion *list = add_region(&outliner->regionbase, RGN_TYPE_WINDOW);
  Panel *panel = MEM_calloc_struct<Panel>("session Panel");
  std::strcpy(panel->panelname, "Filter");
  QVI_list_push_back(&list->panels, panel);
  SpaceOops *soops = add_space<SpaceOops>(outliner, SPACE_OUTLINER);
  soops->storeflag = STOREFLAG_COMPACT;
  // Both counts are 3 to match the array allocated below; raising them without enlarging the array
  // would send a reader past its end.
  TreeStore *ts = soops->treestore = MEM_calloc_struct<TreeStore>("session TreeStore");
  ts->totelem = ts->usedelem = 3;
  ts->data = MEM_calloc_array<TreeStoreElem>(3, "session TreeStoreElem");
  ts->data[0].id = &s.scene->id;
  ts->data[1].id = &s.cube->id;
  ts->data[1].flag = STORE_SELECTED;
  // The cube appears twice on purpose. The two elements differ in type (0 and 2) and in flag, so
  // an element cannot be identified by its ID pointer alone.
  ts->data[2].id = &s.cube->id;
  ts->data[2].type = 2;
  ts->data[2].flag = STORE_CLOSED;
  SpaceIpo *sipo = add_space<SpaceIpo>(outliner, SPACE_IPO);
  sipo->ads = MEM_calloc_struct<bDopeSheet>("session bDopeSheet");
  add_space<SpaceButs>(outliner, SPACE_BUTS);
}

// Shares the scene, camera and text with the layout screen, so one block is referenced from two
// screens. The text editor is the visible one in the second area; the two spaces added after it
// stay behind.
inline void build_animation_screen(Session &s)
{
  bScreen *screen = s.animation;
  screen->scene = s.scene;
  add_view3d_area(screen, s.camera, 0, 500);
  ScrArea *text = add_area(screen, SPACE_TEXT, 500, 0, 800, 300);
  add_region(&text->regionbase, RGN_TYPE_WINDOW);
  SpaceText *st = add_space<SpaceText>(text, SPACE_TEXT);
  st->text = s.text;
  SpaceNla *snla = add_space<SpaceNla>(text, SPACE_NLA);
  snla->ads = MEM_calloc_struct<bDopeSheet>("session bDopeSheet");
  add_space<SpaceTime>(text, SPACE_TIME);
}

// Runs after both screens and the window manager exist. The windows follow the order of the list
// below, so the layout gets winid 1 and the animation screen winid 2.
inline void build_windows(Session &s)
{
  int winid = 1;
  for (bScreen *screen : {s.layout, s.animation}) {
    wmWindow *win = MEM_calloc_struct<wmWindow>("window");
    win->screen = screen;
    win->winid = winid++;
    // Uses the id already stored in the window, not the counter that has moved on, so the windows
    // sit at 40 and 80.
    win->posx = short(40 * win->winid);
    win->sizex = 1280;
    win->sizey = 800;
    win->drawmethod = 2; /* chosen by the running window; never kept */
    // The first two characters of an ID name are its type code; skipping them stores plain
    // "Layout" or "Animation".
    std::snprintf(win->screenname, sizeof(win->screenname), "%s", screen->id.name + 2);
    QVI_list_push_back(&s.wm->windows, win);
  }
}

/* ---------------------------------------------------------------------- */
/* Objects                                                                 */

inline void build_cube_modifiers(Session &s)
{
  Object *ob = s.cube;
  SubsurfModifierData *subsurf =
      add_modifier<SubsurfModifierData>(ob, MODIFIER_TYPE_SUBSURF, "Subsurf");
  // The two levels differ so that a mix-up of the two fields would show in a test.
  subsurf->levels = 2;
  subsurf->renderLevels = 3;
  WaveModifierData *wave = add_modifier<WaveModifierData>(ob, MODIFIER_TYPE_WAVE, "Wave");
  wave->texture = s.texture;
  // The wave is a further user of the texture, so it counts; the object used as centre below is
  // referenced without a count.
  s.texture->id.us++;
  wave->objectcenter = s.lamp;
  wave->height = 0.5f;
  wave->width = 1.5f;
  wave->speed = 0.25f;
  // Vertex groups are found by name, so this has to match the "Wave" group that build_cube adds.
  std::strcpy(wave->defgrp_name, "Wave");
  BuildModifierData *build = add_modifier<BuildModifierData>(ob, MODIFIER_TYPE_BUILD, "Build");
  build->start = 1.0f;
  build->length = 100.0f;
  build->seed = 5;
}

inline void build_cube_logic(Session &s)
{
  Object *ob = s.cube;
  bProperty *health = append_named<bProperty>(&ob->prop, "health", "bProperty");
  health->type = GPROP_INT;
  health->data = 42;
  // An integer property keeps its value inside the record and poin aims at that field, not at a
  // block of its own. It must never be freed separately, and it has to be aimed again whenever the
  // record is moved or copied.
  health->poin = &health->data;
  bProperty *label = append_named<bProperty>(&ob->prop, "label", "bProperty");
  label->type = GPROP_STRING;
  // A string property does own a separate block, of fixed size GPROP_STRING_LEN whatever the text
  // length. Together the two properties cover both meanings of poin.
  label->poin = MEM_alloc_block_zeroed(GPROP_STRING_LEN, "property string");
  std::strcpy(static_cast<char *>(label->poin), "crate");

  bSensor *always = append_named<bSensor>(&ob->sensors, "Always", "bSensor");
  // This sensor has no settings record, so its data stays null; the "Both" controller below is the
  // same case for controllers.
  always->type = SENS_ALWAYS;
  bSensor *keys = append_named<bSensor>(&ob->sensors, "Keys", "bSensor");
  keys->type = SENS_KEYBOARD;
  bKeyboardSensor *keyboard = MEM_calloc_struct<bKeyboardSensor>("bKeyboardSensor");
  keyboard->key = 32;
  // Refers to the string property above by name, just as the expression and the property actuator
  // refer to "health" by name. Renaming a property means changing these texts too.
  std::strcpy(keyboard->targetName, "label");
  keys->data = keyboard;

  bController *both = append_named<bController>(&ob->controllers, "Both", "bController");
  both->type = CONT_LOGIC_AND;
  both->state_mask = 1;
  bController *expr = append_named<bController>(&ob->controllers, "Expr", "bController");
  expr->type = CONT_EXPRESSION;
  expr->state_mask = 1;
  bExpressionCont *expression = MEM_calloc_struct<bExpressionCont>("bExpressionCont");
  std::strcpy(expression->str, "health > 10");
  expr->data = expression;

  bActuator *motion = append_named<bActuator>(&ob->actuators, "Motion", "bActuator");
  motion->type = ACT_OBJECT;
  bObjectActuator *move = MEM_calloc_struct<bObjectActuator>("bObjectActuator");
  move->dloc[1] = 0.1f;
  move->reference = s.camera;
  motion->data = move;
  bActuator *assign = append_named<bActuator>(&ob->actuators, "Assign", "bActuator");
  assign->type = ACT_PROPERTY;
  bPropertyActuator *property = MEM_calloc_struct<bPropertyActuator>("bPropertyActuator");
  std::strcpy(property->name, "health");
  std::strcpy(property->value, "100");
  property->ob = s.rig;
  assign->data = property;

  // Linking comes last because it needs the addresses of the finished bricks. The links overlap on
  // purpose: "Both" is reached from two sensors and "Motion" from two controllers, so a reader
  // must resolve them to the same brick and not make copies.
  link_bricks<bSensor, bController>(always, {both});
  link_bricks<bSensor, bController>(keys, {both, expr});
  link_bricks<bController, bActuator>(both, {motion});
  link_bricks<bController, bActuator>(expr, {motion, assign});
}

/* A hair system with three particles of two to four keys, two caches (the second current, with
 * two memory frames) and its particle-system modifier at the end of the stack. */
inline void build_cube_particles(Session &s)
{
  ParticleSettings *part = s.hair;
  part->type = PART_HAIR;
  part->phystype = PART_PHYS_NEWTON;
  part->hair_step = 5;
  part->totpart = 3;
  // Relies on the settings having been created with their effector weights; the particle settings
  // therefore come from the kernel's own create function and not from add_block.
  part->effector_weights->weight[2] = 0.5f;

  ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
  std::strcpy(psys->name, "Hair");
  psys->part = part;
  psys->flag = PSYS_CURRENT | PSYS_HAIR_DONE;
  psys->seed = 11;
  psys->imat[0][0] = psys->imat[1][1] = psys->imat[2][2] = psys->imat[3][3] = 1.0f;
  // Must equal the length of the particle array, and matches the count in the settings and the
  // point count passed for the cache frames below.
  psys->totpart = 3;
  psys->particles = MEM_calloc_array<ParticleData>(3, "particles");
  for (int p = 0; p < 3; p++) {
    ParticleData &pa = psys->particles[p];
    pa.state.co[0] = float(p);
    pa.state.rot[0] = 1.0f;
    pa.lifetime = 50.0f;
    pa.num = p;
    pa.num_dmcache = -1;
    pa.size = 0.1f;
    pa.alive = PARS_ALIVE;
    // Gives 2, 3 and 4 keys for the three particles. The differing lengths show whether each hair
    // array is read with its own count, and at least two keys keep the division by totkey - 1
    // below away from zero.
    pa.totkey = p + 2;
    pa.hair = MEM_calloc_array<HairKey>(size_t(pa.totkey), "HairKeys");
    for (int k = 0; k < pa.totkey; k++) {
      pa.hair[k].co[2] = 0.25f * float(k);
      // Spreads the keys evenly from 0 to 100, and the weight falls from 1 to 0 along them: with
      // three keys the times are 0, 50 and 100 and the weights 1, 0.5 and 0.
      pa.hair[k].time = 100.0f * float(k) / float(pa.totkey - 1);
      pa.hair[k].weight = 1.0f - pa.hair[k].time / 100.0f;
    }
  }
  PointCache *low = QKE_ptcache_create(&psys->ptcaches);
  std::strcpy(low->name, "Low");
  PointCache *current = QKE_ptcache_create(&psys->ptcaches);
  std::strcpy(current->name, "Current");
  QVI_list_push_back(&current->mem_cache, cache_frame(1, 3));
  QVI_list_push_back(&current->mem_cache, cache_frame(11, 3));
  // Must point at a member of ptcaches. Choosing the second one shows whether the current cache is
  // really restored and not just taken as the first in the list.
  psys->pointcache = current;
  QVI_list_push_back(&s.cube->particlesystem, psys);

  ParticleSystemModifierData *psmd =
      add_modifier<ParticleSystemModifierData>(s.cube, MODIFIER_TYPE_PARTICLE_SYSTEM, "Hair");
  // The modifier and the object's particle system list share this one record. After a round trip
  // both have to lead to the same address again.
  psmd->psys = psys;
}

// The lamp, camera, rig, mesh, material, texture and hair settings must exist before this runs, as
// the steps below store pointers to them.
inline void build_cube(Session &s)
{
  Object *ob = s.cube;
  ob->data = s.mesh;
  ob->loc[2] = 1.0f;
  // The count must match the length of the material array. The mesh slot takes over the user that
  // the material was created with, so nothing is added here.
  s.mesh->totcol = 1;
  s.mesh->mat = MEM_calloc_array<Material *>(1, "matarar");
  s.mesh->mat[0] = s.material;
  s.mesh->act_face = -1;

  // Other parts look these groups up by name: the wave modifier uses "Wave", the soft body uses
  // "Mass", and a constraint in the rig's pose uses "Wave" as its subtarget.
  for (const char *name : {"Wave", "Mass", "Goal"}) {
    append_named<bDeformGroup>(&ob->defbase, name, "bDeformGroup");
  }
  ob->actdef = 2;

  build_cube_modifiers(s);
  build_cube_logic(s);

  bLocateLikeConstraint *follow = MEM_calloc_struct<bLocateLikeConstraint>("locatelike");
  follow->tar = s.lamp;
  follow->flag = 0x7;
  add_constraint(&ob->constraints, CONSTRAINT_TYPE_LOCLIKE, "Follow", follow);

  SoftBody *sb = ob->soft = MEM_calloc_struct<SoftBody>("softbody");
  sb->goalspring = 0.5f;
  std::strcpy(sb->namedVG_Mass, "Mass");
  sb->effector_weights = QKE_effector_weights_create(nullptr);
  sb->effector_weights->global_gravity = 0.75f;
  // The soft body keeps its own cache list, apart from the one of the particle system, and its
  // current pointer must again be a member of that list.
  PointCache *cache = QKE_ptcache_create(&sb->ptcaches);
  QVI_list_push_back(&cache->mem_cache, cache_frame(1, 8));
  sb->pointcache = cache;
  ob->softflag = 0x1;

  // Has to stay after build_cube_modifiers, so that the particle modifier comes last in the stack
  // as modifier_names expects.
  build_cube_particles(s);
}

/* The pose: a root and a child channel in one bone group, the child with two constraints. */
inline void build_rig(Session &s)
{
  Object *ob = s.rig;
  bPose *pose = ob->pose = MEM_calloc_struct<bPose>("pose");
  pose->iksolver = IKSOLVER_TASKSPACE;
  bTaskspace *ik = MEM_calloc_struct<bTaskspace>("itasc");
  // The solver is named both in the pose and in its parameters. The two have to agree, because
  // ikparam is an untyped pointer whose struct follows from the solver.
  ik->iksolver = IKSOLVER_TASKSPACE;
  ik->precision = 0.005f;
  ik->numiter = 100;
  pose->ikparam = ik;
  bActionGroup *group = append_named<bActionGroup>(&pose->agroups, "Spine", "bActionGroup");
  group->customCol = 3;
  pose->active_group = 1;

  bPoseChannel *root = append_named<bPoseChannel>(&pose->chanbase, "Root", "bPoseChannel");
  bPoseChannel *tip = append_named<bPoseChannel>(&pose->chanbase, "Tip", "bPoseChannel");
  for (bPoseChannel *pchan : {root, tip}) {
    // The channels start zeroed, which would mean no valid rotation and a scale of nothing, so
    // identity rotation and unit scale are set by hand.
    pchan->quat[0] = 1.0f;
    pchan->size[0] = pchan->size[1] = pchan->size[2] = 1.0f;
    // The pose has a single bone group and it is referred to as 1, so group numbers count from one
    // here, as in active_group above.
    pchan->agrp_index = 1;
  }
  // Parent and child point at each other within the same channel list; both directions have to be
  // set, as nothing here derives one from the other.
  tip->parent = root;
  root->child = tip;
  tip->loc[1] = 2.0f;
  tip->custom = s.lamp;

  bLocateLikeConstraint *copy = MEM_calloc_struct<bLocateLikeConstraint>("locatelike");
  copy->tar = s.cube;
  copy->flag = 0x3;
  // The target is a mesh object, so the subtarget names one of its vertex groups and not a bone.
  std::strcpy(copy->subtarget, "Wave");
  add_constraint(&tip->constraints, CONSTRAINT_TYPE_LOCLIKE, "Copy Location", copy);
  bMinMaxConstraint *floor = MEM_calloc_struct<bMinMaxConstraint>("minmax");
  floor->tar = s.camera;
  floor->offset = 0.25f;
  add_constraint(&tip->constraints, CONSTRAINT_TYPE_MINMAX, "Floor", floor);
}

/* ---------------------------------------------------------------------- */
/* The scene                                                               */

inline Sequence *add_strip(ListBase *list, int type, const char *name, int start, int len)
{
  Sequence *seq = MEM_calloc_struct<Sequence>("addseq");
  std::snprintf(seq->name, sizeof(seq->name), "SQ%s", name);
  seq->type = type;
  seq->start = seq->startdisp = start;
  seq->len = len;
  // The end is exclusive: a strip starting at 1 with length 4 ends at 5, which is exactly where
  // "ShotB" begins.
  seq->enddisp = start + len;
  // Counted before the strip is appended, so each strip gets the next free channel of its list and
  // strips that overlap in time never share one. In the main list ShotA is on 1, ShotB 2, Meta 3,
  // Wipe 4 and Beep 5; inside the meta strip counting starts at 1 again.
  seq->machine = 1 + QVI_list_count(list);
  seq->mul = 1.0f;
  seq->volume = 1.0f;
  seq->blend_opacity = 100.0f;
  QVI_list_push_back(list, seq);
  return seq;
}

// With zero elements stripdata stays null, which is what the effect strips want since they have no
// files. Otherwise the elements are named shot000.png, shot001.png and so on, and callers may
// overwrite them.
inline Strip *add_media(int elements, const char *dir)
{
  Strip *strip = MEM_calloc_struct<Strip>("strip");
  strip->us = 1;
  strip->len = elements;
  std::snprintf(strip->dir, sizeof(strip->dir), "%s", dir);
  if (elements > 0) {
    strip->stripdata = MEM_calloc_array<StripElem>(size_t(elements), "stripelem");
    for (int i = 0; i < elements; i++) {
      std::snprintf(strip->stripdata[i].name, sizeof(StripElem::name), "shot%03d.png", i);
    }
  }
  return strip;
}

/* Two image strips sharing one Strip (with crop), a meta strip holding a movie strip and a
 * glow over it, a wipe over the two image strips and a sound strip; the meta strip is open for
 * editing. */
inline void build_editing(Session &s)
{
  Editing *ed = MEM_calloc_struct<Editing>("addseq");
  // Points into the record itself, at the list being edited. It is only a starting value: it is
  // redirected at the end, when the meta strip is opened.
  ed->seqbasep = &ed->seqbase;
  std::strcpy(ed->act_imagedir, "//shots/");
  s.scene->ed = ed;

  Sequence *a = add_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "ShotA", 1, 4);
  a->strip = add_media(4, "//shots/");
  a->flag |= SEQ_USE_CROP;
  a->strip->crop = MEM_calloc_struct<StripCrop>("StripCrop");
  *a->strip->crop = {2, 4, 6, 8};
  Sequence *b = add_strip(&ed->seqbase, SEQ_TYPE_IMAGE, "ShotB", 5, 4);
  b->strip = a->strip;
  b->flag |= SEQ_USE_CROP;
  // Two sequences now hold the same Strip, so its user count has to be 2; with 1, freeing the
  // first sequence would free media the second still uses. The crop set above applies to both for
  // the same reason.
  a->strip->us = 2;

  Sequence *meta = add_strip(&ed->seqbase, SEQ_TYPE_META, "Meta", 20, 30);
  // Goes into the list of the meta strip, with the same range of 20 to 50 as its parent.
  Sequence *movie = add_strip(&meta->seqbase, SEQ_TYPE_MOVIE, "Movie", 20, 30);
  movie->strip = add_media(1, "//movies/");
  Sequence *glow = add_strip(&meta->seqbase, SEQ_TYPE_GLOW, "Glow", 20, 30);
  glow->seq1 = movie;
  glow->strip = add_media(0, "");
  GlowVars *glowvars = MEM_calloc_struct<GlowVars>("glowvars");
  glowvars->fMini = 0.25f;
  glowvars->dQuality = 3;
  glow->effectdata = glowvars;

  // Runs from 1 to 9 and so covers both image strips, 1 to 5 and 5 to 9. With the second input
  // also used as the third, one strip is referenced twice by the same effect.
  Sequence *wipe = add_strip(&ed->seqbase, SEQ_TYPE_WIPE, "Wipe", 1, 8);
  wipe->seq1 = a;
  wipe->seq2 = b;
  wipe->seq3 = b;
  wipe->strip = add_media(0, "");
  WipeVars *wipevars = MEM_calloc_struct<WipeVars>("wipevars");
  wipevars->edgeWidth = 0.125f;
  wipevars->wipetype = 2;
  wipe->effectdata = wipevars;

  Sequence *beep = add_strip(&ed->seqbase, SEQ_TYPE_SOUND, "Beep", 10, 25);
  // The strip takes the user that the sound was created with, so the count is not raised.
  beep->sound = s.sound;
  beep->strip = add_media(1, "//sounds/");
  std::strcpy(beep->strip->stripdata[0].name, "beep.wav");
  beep->volume = 0.5f;

  MetaStack *ms = MEM_calloc_struct<MetaStack>("metastack");
  ms->parseq = meta;
  // The stack entry remembers the list to go back to when the meta strip is closed. The active
  // strip set below lies in the list that is now open, not in the main one.
  ms->oldbasep = &ed->seqbase;
  QVI_list_push_back(&ed->metastack, ms);
  ed->seqbasep = &meta->seqbase;
  ed->act_seq = glow;
}

// Adds one user for each slot, the first one included. The extra user from creation is taken off
// again in build_session, after the paint settings are done.
inline void fill_paint(Paint *paint, std::initializer_list<Brush *> brushes)
{
  paint->brush_count = int(brushes.size());
  paint->brushes = MEM_calloc_array<Brush *>(brushes.size(), "Brush slots");
  int i = 0;
  for (Brush *brush : brushes) {
    paint->brushes[i++] = brush;
    brush->id.us++;
  }
}

inline void build_scene(Session &s)
{
  Scene *sce = s.scene;
  sce->camera = s.camera;
  sce->r.xsch = 1920;
  sce->r.ysch = 1080;
  sce->r.efra = 120;
  std::strcpy(sce->r.pic, "//render/");
  // The last object in this order stays the active base, so it is the cube. The layer is written
  // to both the base and the object to keep the two in step.
  for (Object *ob : {s.lamp, s.camera, s.rig, s.cube}) {
    Base *base = QKE_scene_add_base(sce, ob);
    base->lay = ob->lay = 1;
    sce->basact = base;
  }

  ToolSettings *ts = sce->toolsettings;
  ts->vpaint = MEM_calloc_struct<VPaint>("VPaint");
  fill_paint(&ts->vpaint->paint, {s.draw, s.smear});
  // Brush indices count from zero, so 1 selects "Smear", the second of the two brushes.
  ts->vpaint->paint.active_brush_index = 1;
  ts->wpaint = MEM_calloc_struct<VPaint>("VPaint");
  fill_paint(&ts->wpaint->paint, {s.draw});
  ts->sculpt = MEM_calloc_struct<Sculpt>("Sculpt");
  fill_paint(&ts->sculpt->paint, {s.smear, s.draw});
  // The image paint settings are embedded in the tool settings and need no allocation, unlike the
  // vertex, weight and sculpt paint records above.
  fill_paint(&ts->imapaint.paint, {s.smear});

  KeyingSet *ks = MEM_calloc_struct<KeyingSet>("KeyingSet");
  std::strcpy(ks->name, "LocRot");
  ks->flag = KEYINGSET_ABSOLUTE;
  ks->active_path = 2;
  for (const char *path_name : {"location", "rotation_euler"}) {
    KS_Path *path = MEM_calloc_struct<KS_Path>("KeyingSet Path");
    path->id = &s.cube->id;
    path->idtype = ID_OB;
    // The path is a heap copy, since freeing the keying set frees its paths; a string literal must
    // not be stored here.
    path->rna_path = copy_text(path_name, "KeyingSet path");
    QVI_list_push_back(&ks->paths, path);
  }
  QVI_list_push_back(&sce->keyingsets, ks);

  for (int frame : {1, 60, 120}) {
    TimeMarker *marker = MEM_calloc_struct<TimeMarker>("marker");
    marker->frame = frame;
    std::snprintf(marker->name, sizeof(marker->name), "F_%03d", frame);
    // Only the middle marker names a camera, so both set and null pointers pass through the list.
    marker->camera = frame == 60 ? s.camera : nullptr;
    QVI_list_push_back(&sce->markers, marker);
  }

  SceneRenderLayer *shadows = QKE_scene_add_render_layer(sce);
  std::strcpy(shadows->name, "Shadows");
  shadows->mat_override = s.material;
  // The override is the second user of the material, next to the mesh slot.
  s.material->id.us++;
  shadows->lay = 0x3;

  sce->r.avicodecdata = MEM_calloc_struct<AviCodecData>("AviCodecData");
  // The size fields must equal the lengths of their blocks, here and for the other codec data, as
  // nothing else records how long the raw bytes are. The lengths and seeds differ so that swapped
  // blocks can be told apart.
  sce->r.avicodecdata->cbFormat = 12;
  sce->r.avicodecdata->lpFormat = pattern_bytes(12, 1, "avi format");
  sce->r.avicodecdata->cbParms = 5;
  sce->r.avicodecdata->lpParms = pattern_bytes(5, 9, "avi parameters");
  std::strcpy(sce->r.avicodecdata->avicodecname, "xvid");
  sce->r.qtcodecdata = MEM_calloc_struct<QuicktimeCodecData>("QuicktimeCodecData");
  sce->r.qtcodecdata->cdSize = 7;
  sce->r.qtcodecdata->cdParms = pattern_bytes(7, 3, "quicktime parameters");
  // One template serves the three properties: each value is set just before the create call that
  // reads it. The group itself takes no value.
  IDPropertyTemplate value = {};
  IDProperty *ffmpeg = IDP_create(IDP_GROUP, value, "ffmpeg");
  value.i = 24;
  IDP_group_add(ffmpeg, IDP_create(IDP_INT, value, "gop_size"));
  value.str = "mpeg4";
  IDP_group_add(ffmpeg, IDP_create(IDP_STRING, value, "codec"));
  sce->r.ffcodecdata.properties = ffmpeg;

  build_editing(s);
}

/* ---------------------------------------------------------------------- */
/* The whole session                                                       */

/* Builds the session into the current main database (QKE_globals.main, which must exist). */
inline Session build_session()
{
  // Order matters from here on: blocks come before whatever points at them, and objects before the
  // scene that gets bases for them.
  Main *main = QKE_globals.main;
  Session s;
  s.image = add_block<Image>(main, ID_IM, "Backdrop");
  std::strcpy(s.image->name, "//textures/backdrop.png");
  s.image->packedfile = packed_bytes(48, 5);
  s.texture = QKE_texture_add("Clouds");
  s.texture->type = TEX_IMAGE;
  // The first referrer takes the creation user, so no count is added here, nor where the material
  // takes the texture. With one user on creation, image and texture end up with three each: the
  // image from this and two uses in the layout screen, the texture from material, lamp and wave
  // modifier.
  s.texture->ima = s.image;
  s.material = QKE_material_add("Crate");
  s.material->mtex[0] = add_mtex();
  s.material->mtex[0]->tex = s.texture;
  s.text = QKE_text_add_empty("notes.py");
  for (const char *line : {"import quorvix", "print(quorvix.data.scenes[0].name)"}) {
    QVI_list_push_back(&s.text->lines, QKE_text_line_new(line));
  }
  s.sound = add_block<bSound>(main, ID_SO, "Beep");
  std::strcpy(s.sound->name, "//sounds/beep.wav");
  s.sound->packedfile = packed_bytes(64, 2);
  s.sound->volume = 0.8f;
  s.sound->pitch = 1.0f;
  s.draw = QKE_brush_create("Draw");
  s.smear = QKE_brush_create("Smear");
  s.mesh = add_block<Mesh>(main, ID_ME, "CubeMesh");
  s.hair = QKE_particlesettings_create("Fur", main);

  // Bare objects start without object data, which is attached by hand below.
  s.lamp = QKE_object_create_bare(OB_LAMP, "Lamp");
  Lamp *lamp = QKE_lamp_create("Key");
  lamp->mtex[0] = add_mtex();
  lamp->mtex[0]->tex = s.texture;
  s.texture->id.us++;
  s.lamp->data = lamp;
  s.lamp->loc[0] = 4.0f;
  s.camera = QKE_object_create_bare(OB_CAMERA, "Camera");
  s.camera->data = QKE_camera_create("Lens");
  s.camera->loc[1] = -8.0f;
  s.rig = QKE_object_create_bare(OB_ARMATURE, "Rig");
  // The four objects are made before any is filled in, because they refer to each other: the
  // cube's logic points at the rig and the rig's pose points back at the cube.
  s.cube = QKE_object_create_bare(OB_MESH, "Cube");
  for (Object *ob : {s.lamp, s.camera, s.rig, s.cube}) {
    ob->state = ob->init_state = 1;
  }

  s.scene = QKE_scene_add("Scene");
  build_cube(s);
  build_rig(s);
  build_scene(s);
  // Both brushes fill three paint slots: created with one user, each counts up to four in
  // build_scene and ends at three here. This must run after build_scene.
  for (Brush *brush : {s.draw, s.smear}) {
    brush->id.us--; /* the user it was created with is its first paint slot's */
  }

  s.layout = add_block<bScreen>(main, ID_SR, "Layout");
  s.animation = add_block<bScreen>(main, ID_SR, "Animation");
  build_layout_screen(s);
  build_animation_screen(s);
  // The window manager comes after the screens, because its windows copy the screens' names and
  // store pointers to them.
  s.wm = add_block<wmWindowManager>(main, ID_WM, "WinMan");
  QKE_report_list_init(&s.wm->reports, RPT_STORE);
  build_windows(s);
  return s;
}

} // namespace qvo_session
