/* A whole session (window layout, scene with strips and tool settings, objects with modifiers,
 * logic bricks, pose, particles and soft body, and the data they use) saved, read back and
 * saved again: the second document must hold the same blocks as the first, in the same order
 * with the same lengths, structs and record counts, and what the session holds must be there
 * after the read. The same for undo steps. */

#include "session_fixture.h"

#include <map>
#include <set>

using namespace qvo_sessiontest;

namespace
{

// Adds nothing to the fixture; it gives the tests below a suite name of their own and lets them
// use the inherited main, session, records and reports directly.
struct SessionRoundTrip : SessionFixture {
};

// Walks one level of the strip tree. The strips inside a meta strip are not visited, so a caller
// that wants them passes that meta strip's own seqbase. An empty list gives an empty vector.
std::vector<std::string> strip_names(const ListBase &list)
{
  std::vector<std::string> out;
  for (const Sequence *seq = static_cast<const Sequence *>(list.first); seq; seq = seq->next) {
    // The first two characters of a strip name are a type code, so a stored "SQMusic" is compared
    // as "Music".
    out.push_back(seq->name + 2);
  }
  return out;
}

// T needs a next pointer and a name without a prefix. Names are taken from their first character,
// so ID blocks and strips, which carry a two-character code, would come out with that code still
// in front. List order is kept, so a comparison with a literal vector also checks the order.
template <typename T> std::vector<std::string> names_of(const ListBase &list)
{
  std::vector<std::string> out;
  for (const T *link = static_cast<const T *>(list.first); link; link = link->next) {
    out.push_back(link->name);
  }
  return out;
}

// Lists the types of the area's editors in stored order, which lets one comparison catch an editor
// that was lost, added or moved.
std::vector<int> space_types(const ScrArea *area)
{
  std::vector<int> out;
  for (const SpaceLink *sl = static_cast<const SpaceLink *>(area->spacedata.first); sl;
       sl = sl->next) {
    out.push_back(sl->spacetype);
  }
  return out;
}

// Returns the first strip of that name at this level, or nullptr. It does not descend into meta
// strips, which is why "Glow" is looked up in meta->seqbase further down. Callers have to check
// the result before they follow it.
Sequence *strip_named(const ListBase &list, const char *name)
{
  for (Sequence *seq = static_cast<Sequence *>(list.first); seq; seq = seq->next) {
    if (std::strcmp(seq->name + 2, name) == 0) {
      return seq;
    }
  }
  return nullptr;
}

/* What the objects, their data and the scene hold after a read of the session. */
void expect_session_data(Main *m)
{
  // The blocks found here by name serve as identities below: references are compared with these
  // pointers, so a link that still held an address from before the save would fail even if the
  // names matched.
  Object *cube = SessionFixture::named<Object>(m, ID_OB, "Cube");
  Object *rig = SessionFixture::named<Object>(m, ID_OB, "Rig");
  Object *lamp = SessionFixture::named<Object>(m, ID_OB, "Lamp");
  Object *camera = SessionFixture::named<Object>(m, ID_OB, "Camera");
  // A failed ASSERT in a void helper leaves only the helper, and the calling test carries on.
  // Within the helper, ASSERT is used where a later line follows the pointer or relies on the
  // count, EXPECT where the checks can go on.
  ASSERT_TRUE(cube && rig && lamp && camera);
  // These names belong to blocks of different types, so each is searched in all lists of the main
  // database. The count has to be exactly 1: 0 means the block was lost, 2 that it was read twice.
  // The strip named "Beep" does not add to the count, since strips are not ID blocks and hang
  // below the scene.
  for (const char *name : {"Crate", "Clouds", "Backdrop", "notes.py", "Beep", "Fur", "Key"}) {
    SCOPED_TRACE(name);
    int found = 0;
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    const int count = QKE_main_list_array(m, lists);
    for (int a = 0; a < count; a++) {
      for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
        // The comparison yields 0 or 1, so the sum is the number of blocks whose name matches
        // after its two-character code.
        found += std::strcmp(id->name + 2, name) == 0;
      }
    }
    EXPECT_EQ(found, 1);
  }

  /* Objects: data, modifier order, vertex groups, constraint, soft body. */
  EXPECT_EQ(cube->data, SessionFixture::named<Mesh>(m, ID_ME, "CubeMesh"));
  EXPECT_EQ(lamp->type, OB_LAMP);
  EXPECT_EQ(lamp->data, SessionFixture::named<Lamp>(m, ID_LA, "Key"));
  EXPECT_EQ(camera->data, SessionFixture::named<Camera>(m, ID_CA, "Lens"));
  std::vector<std::string> modifiers;
  std::vector<int> types;
  for (ModifierData *md = static_cast<ModifierData *>(cube->modifiers.first); md; md = md->next) {
    modifiers.push_back(md->name);
    types.push_back(md->type);
  }
  EXPECT_EQ(modifiers, (std::vector<std::string>{"Subsurf", "Wave", "Build", "Hair"}));
  EXPECT_EQ(types, (std::vector<int>{MODIFIER_TYPE_SUBSURF, MODIFIER_TYPE_WAVE, MODIFIER_TYPE_BUILD,
                                     MODIFIER_TYPE_PARTICLE_SYSTEM}));
  // The two comparisons above do not stop on failure, and modifier_at picks by index and is told
  // which type to return. With another number of modifiers the indices 1, 0 and 3 could name a
  // wrong or absent one, so these checks are left out then.
  if (types.size() == 4) {
    const WaveModifierData *wave = ObjectFixture::modifier_at<WaveModifierData>(cube, 1);
    EXPECT_EQ(wave->texture, SessionFixture::named<Tex>(m, ID_TE, "Clouds"));
    EXPECT_EQ(wave->objectcenter, lamp);
    EXPECT_EQ(ObjectFixture::modifier_at<SubsurfModifierData>(cube, 0)->renderLevels, 3);
    // The modifier has to point at the particle system in the object's own list, not at a second
    // copy of it.
    EXPECT_EQ(ObjectFixture::modifier_at<ParticleSystemModifierData>(cube, 3)->psys,
              cube->particlesystem.first);
  }
  EXPECT_EQ(names_of<bDeformGroup>(cube->defbase),
            (std::vector<std::string>{"Wave", "Mass", "Goal"}));
  ASSERT_EQ(QVI_list_count(&cube->constraints), 1);
  const bConstraint *follow = static_cast<const bConstraint *>(cube->constraints.first);
  ASSERT_NE(follow->data, nullptr);
  EXPECT_EQ(static_cast<const bLocateLikeConstraint *>(follow->data)->tar, lamp);
  ASSERT_NE(cube->soft, nullptr);
  EXPECT_STREQ(cube->soft->namedVG_Mass, "Mass");
  ASSERT_NE(cube->soft->pointcache, nullptr);
  EXPECT_EQ(QVI_list_count(&cube->soft->pointcache->mem_cache), 1);

  /* Logic bricks: links between the bricks of the object. */
  EXPECT_EQ(names_of<bProperty>(cube->prop), (std::vector<std::string>{"health", "label"}));
  ASSERT_EQ(QVI_list_count(&cube->sensors), 2);
  ASSERT_EQ(QVI_list_count(&cube->controllers), 2);
  ASSERT_EQ(QVI_list_count(&cube->actuators), 2);
  // The keyboard-like chain is checked through its ends: the last sensor links to both controllers
  // in order, and the last controller links on to the last actuator. The links arrays hold
  // pointers, so each entry must have been turned into the address of the brick as read.
  const bSensor *keys = static_cast<const bSensor *>(cube->sensors.last);
  const bController *both = static_cast<const bController *>(cube->controllers.first);
  const bController *expr = static_cast<const bController *>(cube->controllers.last);
  ASSERT_EQ(keys->totlinks, 2);
  EXPECT_EQ(keys->links[0], both);
  EXPECT_EQ(keys->links[1], expr);
  // The count comes first because links[1] is read next.
  ASSERT_EQ(expr->totlinks, 2);
  EXPECT_EQ(expr->links[1], cube->actuators.last);
  ASSERT_NE(expr->data, nullptr);
  EXPECT_STREQ(static_cast<const bExpressionCont *>(expr->data)->str, "health > 10");
  const bActuator *assign = static_cast<const bActuator *>(cube->actuators.last);
  ASSERT_NE(assign->data, nullptr);
  EXPECT_EQ(static_cast<const bPropertyActuator *>(assign->data)->ob, rig);

  /* Particles: the hair system with its keys and caches, its settings. */
  ASSERT_EQ(QVI_list_count(&cube->particlesystem), 1);
  const ParticleSystem *psys = static_cast<const ParticleSystem *>(cube->particlesystem.first);
  EXPECT_EQ(psys->part, SessionFixture::named<ParticleSettings>(m, ID_PA, "Fur"));
  ASSERT_EQ(psys->totpart, 3);
  ASSERT_NE(psys->particles, nullptr);
  for (int p = 0; p < 3; p++) {
    // Particle p has p + 2 hair keys: 2, 3 and 4 for the three particles. Index p + 1 is therefore
    // the last key of each, at 1, 2 and 3, and finding time 100 there shows that the key array
    // came back to its end. Different lengths also reveal arrays swapped between particles.
    ASSERT_EQ(psys->particles[p].totkey, p + 2);
    ASSERT_NE(psys->particles[p].hair, nullptr);
    EXPECT_EQ(psys->particles[p].hair[p + 1].time, 100.0f);
  }
  ASSERT_EQ(QVI_list_count(&psys->ptcaches), 2);
  // The active cache is a pointer into the ptcaches list. Here it is the second entry, so a reader
  // that simply fell back to the first one would be noticed.
  EXPECT_EQ(psys->pointcache, psys->ptcaches.last);
  EXPECT_STREQ(psys->pointcache->name, "Current");
  EXPECT_EQ(QVI_list_count(&psys->pointcache->mem_cache), 2);

  /* Pose: channels, their hierarchy, constraints and bone group. */
  ASSERT_NE(rig->pose, nullptr);
  EXPECT_EQ(names_of<bPoseChannel>(rig->pose->chanbase), (std::vector<std::string>{"Root", "Tip"}));
  const bPoseChannel *root = static_cast<const bPoseChannel *>(rig->pose->chanbase.first);
  const bPoseChannel *tip = static_cast<const bPoseChannel *>(rig->pose->chanbase.last);
  EXPECT_EQ(tip->parent, root);
  EXPECT_EQ(root->child, tip);
  EXPECT_EQ(tip->custom, lamp);
  EXPECT_EQ(names_of<bConstraint>(tip->constraints),
            (std::vector<std::string>{"Copy Location", "Floor"}));
  ASSERT_NE(rig->pose->ikparam, nullptr);
  // ikparam is an untyped pointer; the cast holds because the session's pose stores a bTaskspace
  // there.
  EXPECT_EQ(static_cast<const bTaskspace *>(rig->pose->ikparam)->numiter, 100);
  EXPECT_EQ(rig->pose->active_group, 1);

  /* The scene: bases, tool settings, keying set, markers, render layers, codecs. */
  Scene *scene = SessionFixture::named<Scene>(m, ID_SC, "Scene");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->camera, camera);
  std::vector<Object *> based;
  for (const Base *base = static_cast<const Base *>(scene->base.first); base; base = base->next) {
    based.push_back(base->object);
  }
  // Compares pointers, so both the order of the bases and the identity of their objects count.
  EXPECT_EQ(based, (std::vector<Object *>{cube, rig, camera, lamp}));
  EXPECT_EQ(scene->basact, scene->base.first);
  ToolSettings *ts = scene->toolsettings;
  ASSERT_NE(ts, nullptr);
  ASSERT_TRUE(ts->vpaint && ts->wpaint && ts->sculpt);
  Brush *draw = SessionFixture::named<Brush>(m, ID_BR, "Draw");
  Brush *smear = SessionFixture::named<Brush>(m, ID_BR, "Smear");
  // Brush slots are an array of pointers with a separate count, so the count is asserted before a
  // slot is read. The three paint modes hold different brush lists, which would show if one mode
  // were given the slots of another.
  ASSERT_EQ(ts->vpaint->paint.brush_count, 2);
  EXPECT_EQ(ts->vpaint->paint.brushes[0], draw);
  EXPECT_EQ(ts->vpaint->paint.brushes[1], smear);
  ASSERT_EQ(ts->sculpt->paint.brush_count, 2);
  EXPECT_EQ(ts->sculpt->paint.brushes[0], smear);
  ASSERT_EQ(ts->imapaint.paint.brush_count, 1);
  EXPECT_EQ(ts->imapaint.paint.brushes[0], smear);
  ASSERT_EQ(QVI_list_count(&scene->keyingsets), 1);
  const KeyingSet *ks = static_cast<const KeyingSet *>(scene->keyingsets.first);
  ASSERT_EQ(QVI_list_count(&ks->paths), 2);
  EXPECT_STREQ(static_cast<const KS_Path *>(ks->paths.last)->rna_path, "rotation_euler");
  // The path stores a pointer to the ID embedded in the object, hence the comparison with the
  // address of cube->id and not with cube itself.
  EXPECT_EQ(static_cast<const KS_Path *>(ks->paths.first)->id, &cube->id);
  EXPECT_EQ(names_of<TimeMarker>(scene->markers),
            (std::vector<std::string>{"F_001", "F_060", "F_120"}));
  // The index counts from 0, so this is the marker "F_060".
  EXPECT_EQ(static_cast<const TimeMarker *>(QVI_list_link_at(&scene->markers, 1))->camera, camera);
  EXPECT_EQ(names_of<SceneRenderLayer>(scene->r.layers).size(), 2u);
  EXPECT_EQ(static_cast<const SceneRenderLayer *>(scene->r.layers.last)->mat_override,
            SessionFixture::named<Material>(m, ID_MA, "Crate"));
  ASSERT_NE(scene->r.avicodecdata, nullptr);
  EXPECT_EQ(scene->r.avicodecdata->cbFormat, 12);
  ASSERT_NE(scene->r.avicodecdata->lpFormat, nullptr);
  // Index 11 is the last of the 12 bytes that cbFormat announces, and its value is 1 + 77 = 78. A
  // buffer read back too short would not hold it.
  EXPECT_EQ(static_cast<const unsigned char *>(scene->r.avicodecdata->lpFormat)[11], 1 + 7 * 11);
  ASSERT_NE(scene->r.qtcodecdata, nullptr);
  EXPECT_EQ(scene->r.qtcodecdata->cdSize, 7);
  ASSERT_NE(scene->r.ffcodecdata.properties, nullptr);
  EXPECT_EQ(IDP_group_find_by_name(scene->r.ffcodecdata.properties, "gop_size")->data.val, 24);

  /* The strip tree: two image strips sharing one Strip, a meta strip holding a movie and a
   * glow over it, a wipe over the image strips; the meta strip is being edited. */
  Editing *ed = scene->ed;
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(strip_names(ed->seqbase),
            (std::vector<std::string>{"ShotA", "ShotB", "Meta", "Wipe", "Beep"}));
  Sequence *a = strip_named(ed->seqbase, "ShotA");
  Sequence *b = strip_named(ed->seqbase, "ShotB");
  Sequence *meta = strip_named(ed->seqbase, "Meta");
  Sequence *wipe = strip_named(ed->seqbase, "Wipe");
  ASSERT_TRUE(a && b && meta && wipe);
  EXPECT_EQ(strip_names(meta->seqbase), (std::vector<std::string>{"Movie", "Glow"}));
  ASSERT_NE(a->strip, nullptr);
  // Both image strips must end up with the same Strip, not with equal copies. The user count of 2
  // checked next has to agree with that, as it tells how many strips share the data.
  EXPECT_EQ(a->strip, b->strip);
  EXPECT_EQ(a->strip->us, 2);
  ASSERT_NE(a->strip->crop, nullptr);
  EXPECT_EQ(a->strip->crop->right, 8);
  ASSERT_NE(a->strip->stripdata, nullptr);
  // Index 3 is the fourth element of the array, so this also shows that more than the first
  // element was read.
  EXPECT_STREQ(a->strip->stripdata[3].name, "shot003.png");
  EXPECT_EQ(wipe->seq1, a);
  EXPECT_EQ(wipe->seq2, b);
  ASSERT_NE(wipe->effectdata, nullptr);
  EXPECT_EQ(static_cast<const WipeVars *>(wipe->effectdata)->wipetype, 2);
  Sequence *glow = strip_named(meta->seqbase, "Glow");
  ASSERT_NE(glow, nullptr);
  // The glow's input is its neighbour inside the meta strip, so links between strips have to be
  // resolved below the top level too.
  EXPECT_EQ(glow->seq1, meta->seqbase.first);
  ASSERT_NE(glow->effectdata, nullptr);
  EXPECT_EQ(static_cast<const GlowVars *>(glow->effectdata)->dQuality, 3);
  // seqbasep points at a list head inside another strip, not at the start of a block. It has to be
  // the address of seqbase in the meta strip as read, otherwise editing would continue on a list
  // that is not part of this tree. The metastack entry below must name the same meta strip.
  EXPECT_EQ(ed->seqbasep, &meta->seqbase);
  EXPECT_EQ(ed->act_seq, glow);
  ASSERT_EQ(QVI_list_count(&ed->metastack), 1);
  EXPECT_EQ(static_cast<const MetaStack *>(ed->metastack.first)->parseq, meta);

  /* Data blocks the objects use. */
  Material *material = SessionFixture::named<Material>(m, ID_MA, "Crate");
  Tex *texture = SessionFixture::named<Tex>(m, ID_TE, "Clouds");
  Image *image = SessionFixture::named<Image>(m, ID_IM, "Backdrop");
  ASSERT_TRUE(material && texture && image);
  ASSERT_NE(material->mtex[0], nullptr);
  EXPECT_EQ(material->mtex[0]->tex, texture);
  EXPECT_EQ(texture->ima, image);
  ASSERT_NE(image->packedfile, nullptr);
  EXPECT_EQ(image->packedfile->size, 48);
  Text *text = SessionFixture::named<Text>(m, ID_TX, "notes.py");
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(QVI_list_count(&text->lines), 3);
  EXPECT_STREQ(static_cast<const TextLine *>(text->lines.last)->line,
               "print(quorvix.data.scenes[0].name)");
  bSound *sound = SessionFixture::named<bSound>(m, ID_SO, "Beep");
  ASSERT_NE(sound, nullptr);
  const Sequence *beep = strip_named(ed->seqbase, "Beep");
  ASSERT_NE(beep, nullptr);
  // The strip and the sound block are stored apart, so this link joins two separately read blocks.
  EXPECT_EQ(beep->sound, sound);
  ASSERT_NE(beep->strip, nullptr);
  ASSERT_NE(beep->strip->stripdata, nullptr);
  EXPECT_STREQ(beep->strip->stripdata[0].name, "beep.wav");
  ASSERT_NE(sound->packedfile, nullptr);
  EXPECT_EQ(sound->packedfile->size, 64);
}

/* What the window layout holds after a read of a file of the session. */
void expect_session_layout(QuorvFileData *qfd)
{
  // Takes the whole file data because the current screen and scene are kept there and not in the
  // main database.
  Main *m = qfd->main;
  ASSERT_EQ(QVI_list_count(&m->window_managers), 1);
  wmWindowManager *wm = static_cast<wmWindowManager *>(m->window_managers.first);
  bScreen *layout = SessionFixture::named<bScreen>(m, ID_SR, "Layout");
  bScreen *animation = SessionFixture::named<bScreen>(m, ID_SR, "Animation");
  ASSERT_TRUE(layout && animation);
  EXPECT_EQ(qfd->curscreen, layout);
  EXPECT_EQ(qfd->curscene, SessionFixture::named<Scene>(m, ID_SC, "Scene"));
  ASSERT_EQ(QVI_list_count(&wm->windows), 2);
  // Expected screens in window order. The assertion above guarantees two windows, so w stays at 0
  // and 1 and the array is not overrun.
  const bScreen *shown[] = {layout, animation};
  int w = 0;
  for (const wmWindow *win = static_cast<const wmWindow *>(wm->windows.first); win;
       win = win->next, w++) {
    SCOPED_TRACE(w);
    EXPECT_EQ(win->screen, shown[w]);
    EXPECT_EQ(win->drawmethod, -1);
    EXPECT_EQ(win->sizex, 1280);
  }
  EXPECT_EQ(layout->scene, qfd->curscene);

  /* Areas and the editors of each. */
  ASSERT_EQ(QVI_list_count(&layout->areabase), 3);
  const ScrArea *view = static_cast<const ScrArea *>(layout->areabase.first);
  // The area count was asserted to be 3, so following next twice from the first area gives two
  // real areas.
  const ScrArea *console = view->next;
  const ScrArea *outliner = console->next;
  EXPECT_EQ(view->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(space_types(view), (std::vector<int>{SPACE_VIEW3D, SPACE_IMAGE}));
  EXPECT_EQ(console->spacetype, SPACE_CONSOLE);
  EXPECT_EQ(space_types(console), (std::vector<int>{SPACE_CONSOLE, SPACE_TEXT}));
  EXPECT_EQ(outliner->spacetype, SPACE_OUTLINER);
  EXPECT_EQ(space_types(outliner), (std::vector<int>{SPACE_OUTLINER, SPACE_IPO, SPACE_BUTS}));
  ASSERT_EQ(QVI_list_count(&animation->areabase), 2);
  const ScrArea *text_area = static_cast<const ScrArea *>(animation->areabase.last);
  EXPECT_EQ(space_types(text_area), (std::vector<int>{SPACE_TEXT, SPACE_NLA, SPACE_TIME}));
  EXPECT_EQ(QVI_list_count(&layout->vertbase), 12);
  EXPECT_EQ(QVI_list_count(&layout->edgebase), 12);

  /* The 3D view's view states, its local views, the image editor's curves. */
  const ARegion *main_region = static_cast<const ARegion *>(QVI_list_link_at(&view->regionbase, 1));
  ASSERT_NE(main_region, nullptr);
  const RegionView3D *rv3d = static_cast<const RegionView3D *>(main_region->regiondata);
  ASSERT_NE(rv3d, nullptr);
  EXPECT_EQ(rv3d->dist, 12.5f);
  // The region's view state holds a second one for the local view. The distances differ, 12.5
  // outside and 4 inside, so the two cannot be mixed up unnoticed.
  ASSERT_NE(rv3d->localvd, nullptr);
  EXPECT_EQ(rv3d->localvd->dist, 4.0f);
  EXPECT_NE(rv3d->clipbb, nullptr);
  const View3D *v3d = static_cast<const View3D *>(view->spacedata.first);
  Object *camera = SessionFixture::named<Object>(m, ID_OB, "Camera");
  EXPECT_EQ(v3d->camera, camera);
  ASSERT_NE(v3d->localvd, nullptr);
  EXPECT_EQ(v3d->localvd->lay, 1 << 24);
  // The local copy of the 3D view has a camera pointer of its own, which must be resolved as well
  // as that of the outer view.
  EXPECT_EQ(v3d->localvd->camera, camera);
  ASSERT_EQ(QVI_list_count(&v3d->bgpicbase), 1);
  EXPECT_EQ(static_cast<const BGpic *>(v3d->bgpicbase.first)->ima,
            SessionFixture::named<Image>(m, ID_IM, "Backdrop"));
  const SpaceImage *sima = static_cast<const SpaceImage *>(view->spacedata.last);
  ASSERT_NE(sima->cumap, nullptr);
  EXPECT_EQ(sima->cumap->cm[3].totpoint, 2);
  EXPECT_EQ(sima->image, SessionFixture::named<Image>(m, ID_IM, "Backdrop"));
  // The image editor is not the first in its area, yet it keeps its own region list, which must be
  // read along with it.
  EXPECT_EQ(QVI_list_count(&sima->regionbase), 2);

  /* Console history, the outliner's store. */
  const SpaceConsole *sconsole = static_cast<const SpaceConsole *>(console->spacedata.first);
  std::vector<std::string> history;
  for (const ConsoleLine *cl = static_cast<const ConsoleLine *>(sconsole->history.first); cl;
       cl = cl->next) {
    history.push_back(cl->line);
  }
  // The last history entry is an empty line. It has to survive as an entry with an empty text and
  // may not be dropped or read as null.
  EXPECT_EQ(history, (std::vector<std::string>{"import quorvix",
                                               "quorvix.data.objects[\"Cube\"].location", ""}));
  EXPECT_STREQ(sconsole->prompt, ">>> ");
  const SpaceOops *soops = static_cast<const SpaceOops *>(outliner->spacedata.first);
  ASSERT_NE(soops->treestore, nullptr);
  // The store is an array with a count of used elements; asserting 3 first makes the reads of
  // elements 1 and 2 valid.
  ASSERT_EQ(soops->treestore->usedelem, 3);
  Object *cube = SessionFixture::named<Object>(m, ID_OB, "Cube");
  EXPECT_EQ(soops->treestore->data[1].id, &cube->id);
  EXPECT_EQ(soops->treestore->data[2].flag, STORE_CLOSED);
  const ARegion *list = static_cast<const ARegion *>(outliner->regionbase.first);
  ASSERT_EQ(QVI_list_count(&list->panels), 1);
  EXPECT_STREQ(static_cast<const Panel *>(list->panels.first)->panelname, "Filter");
}

/* Fields a file read changes on purpose, by struct. */
const std::map<std::string, std::set<std::string>> &read_repairs()
{
  // Built on the first call and shared by later ones. The outer key is a struct name, the inner
  // set its field names. An entry hides every difference in that field, so a field belongs here
  // only if reading a file is meant to change it.
  static const std::map<std::string, std::set<std::string>> repairs = {
      {"FileGlobal", {"filename"}},   /* the path the document was saved to */
      {"wmWindow", {"drawmethod"}},   /* -1 until the running window chooses one */
      {"View3D", {"flag"}},           /* every read 3D view is marked */
      {"BGpic", {"ok"}},              /* the image user may load again */
      {"SpaceImage", {"ok"}},         /* likewise */
      {"Image", {"ok"}},              /* likewise */
      {"ConsoleLine", {"len_alloc"}}, /* the capacity of the text read */
      {"Sequence", {"flag"}},         /* effects wait to be loaded */
  };
  return repairs;
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Files                                                                   */

TEST_F(SessionRoundTrip, SavingAReadSessionStoresTheSameBlocks)
{
  const Document first = parse_document(save(main, "session.quorv"));
  ASSERT_TRUE(first.ended);
  /* Every group wrote its part. */
  for (const char *code : {"WM", "SN", "SC", "OB", "PA", "ME", "MA", "TE", "IM", "LA", "CA", "TX",
                           "SO", "BR", "GLOB", "DNA1"}) {
    SCOPED_TRACE(code);
    // The minimum of one keeps the comparison of the documents meaningful: a group missing from
    // both would otherwise look like a match.
    EXPECT_GE(first.count(code), 1);
  }
  EXPECT_EQ(first.count("SN"), 2);
  EXPECT_EQ(first.count("OB"), 4);
  // Five strips at the top level and two inside the meta strip.
  EXPECT_EQ(count_struct_blocks(first, "Sequence"), 7);
  // If the Strip shared by "ShotA" and "ShotB" were written once per user, this would be 6.
  EXPECT_EQ(count_struct_blocks(first, "Strip"), 5) << "the shared Strip once";

  expect_names_zero_padded(first);

  QuorvFileData *qfd = read_file("session.quorv");
  ASSERT_NE(qfd, nullptr);
  // Saves what was read, not the original main, so a block the reader lost or a link it failed to
  // resolve shows up as a difference between the documents.
  const Document second = parse_document(save(qfd->main, "again.quorv"));
  // The block comparison comes before the record comparison, which looks at the field values
  // inside those blocks.
  expect_same_blocks(first, second);
  expect_same_records(records, first, second, read_repairs());

  // These run after the second save, so they also show that writing left the session in memory
  // intact.
  expect_session_data(qfd->main);
  expect_session_layout(qfd);
}

// The first save is not compared here. The second and third are, and both come from data that has
// been through the reader, so a repair that gave a new result on each read would be caught, which
// the longer list of allowed differences in the test above would hide.
TEST_F(SessionRoundTrip, ReadingTheSecondSaveGivesTheSameSession)
{
  save(main, "session.quorv");
  QuorvFileData *once = read_file("session.quorv");
  ASSERT_NE(once, nullptr);
  const Document second = parse_document(save(once->main, "again.quorv"));
  QuorvFileData *twice = read_file("again.quorv");
  ASSERT_NE(twice, nullptr);
  /* What one read repaired stays repaired: nothing changes any more. */
  const Document third = parse_document(save(twice->main, "third.quorv"));
  expect_same_blocks(second, third);
  // The documents are saved under different names, so the stored path is the one field that may
  // still differ.
  expect_same_records(records, second, third, {{"FileGlobal", {"filename"}}});
  expect_session_data(twice->main);
  expect_session_layout(twice);
}

/* ---------------------------------------------------------------------- */
/* Undo steps                                                              */

TEST_F(SessionRoundTrip, UndoStepOfAReadStepStoresTheSameBlocks)
{
  MemFile mf = {};
  // The null pointer means there is no earlier step to share chunks with, so this step holds all
  // its data itself.
  ASSERT_EQ(QVO_write_undo(main, nullptr, &mf, 0), 1);
  const Document first = parse_document(memfile_bytes(mf));
  EXPECT_EQ(first.count("WM"), 0) << "no window layout in undo steps";
  EXPECT_EQ(first.count("SN"), 0);
  QuorvFileData *qfd = QVO_read_document_undo(main, "", &mf, &reports);
  keep(qfd);
  // The step is released before the assertion, so a failed read does not leave it behind. From
  // here on neither the read main nor the first document may depend on its memory.
  QVO_memfile_free(&mf);
  ASSERT_NE(qfd, nullptr);
  /* The program keeps its interface across an undo step: it moves over into the new main. */
  std::swap(qfd->main->window_managers, main->window_managers);
  // Swapping, not copying, keeps each list owned by one main: the read one gets the interface and
  // the old one takes the lists that came with the step. With a copy both would list the same
  // blocks.
  std::swap(qfd->main->screens, main->screens);
  // The screens moved over still refer to blocks of the old main, so their references are matched
  // by name to those of the new one. This has to follow the swap, which puts the screens into the
  // new main, and precede the next write.
  qvo_screen_restore_by_name(qfd->main, session.layout, nth<Scene>(qfd->main, ID_SC));

  // Written from the new main with the interface in place; the comparison with the first step also
  // shows that window layout blocks are still left out.
  const Document second = parse_document(undo_bytes(qfd->main));
  expect_same_blocks(first, second);
  /* No window layout is read from the step: nothing of it is repaired, and the kept layout's
   * references give a block a user only when it has none (the image has the texture's). */
  expect_same_records(
      records, first, second,
      {{"Image", {"ok", "us"}}, {"Sequence", {"flag"}}, {"FileGlobal", {"filename"}}});
  // Only the data is checked: the layout came from the running session and not from the step, so
  // expect_session_layout does not apply.
  expect_session_data(qfd->main);
}
