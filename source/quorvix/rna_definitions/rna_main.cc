/* The main database ("Main"): its file name, two global switches, one collection per data-block
 * list and the container types whose methods make, load and remove data blocks. Main is no
 * schema struct, so every accessor here is written by hand. */
#include "rna_internal.h"

#include <climits>
#include <cstring>
#include <deque>
#include <string>

/* Value: the two-letter code read as a little-endian 16-bit number. */
#define RNA_ID_CODE_VALUE(a, b) (int((unsigned char)(a)) | (int((unsigned char)(b)) << 8))

// Presents the main database to scripts in two halves, split by RNA_RUNTIME: with it set, the
// callbacks that work on a live Main; without it, the definitions that refer to those callbacks by
// name. The definition half walks main_collections and builds names such as rna_Main_meshes_begin
// from a row's identifier, so table, macros and functions must agree in spelling. At run time a
// collection's begin callback starts an iterator on one list of Main, and the shared next and get
// callbacks turn its position into a typed pointer. Container methods create blocks, mostly with
// their user count lowered, and many kinds are removed through rna_main_id_remove, which refuses a
// block in use. This table stands outside the split because the run-time half also needs it, to
// name an unsuitable ID type in an error.
const EnumPropertyItem rna_id_type_items[] = {
    {RNA_ID_CODE_VALUE('A', 'C'), "ACTION", 0, "Action", ""},
    {RNA_ID_CODE_VALUE('A', 'R'), "ARMATURE", 0, "Armature", ""},
    {RNA_ID_CODE_VALUE('B', 'R'), "BRUSH", 0, "Brush", ""},
    {RNA_ID_CODE_VALUE('C', 'A'), "CAMERA", 0, "Camera", ""},
    {RNA_ID_CODE_VALUE('C', 'U'), "CURVE", 0, "Curve", ""},
    {RNA_ID_CODE_VALUE('V', 'F'), "FONT", 0, "Font", ""},
    {RNA_ID_CODE_VALUE('G', 'D'), "GREASEPENCIL", 0, "Grease Pencil", ""},
    {RNA_ID_CODE_VALUE('G', 'R'), "GROUP", 0, "Group", ""},
    {RNA_ID_CODE_VALUE('I', 'M'), "IMAGE", 0, "Image", ""},
    {RNA_ID_CODE_VALUE('K', 'E'), "KEY", 0, "Key", ""},
    {RNA_ID_CODE_VALUE('L', 'A'), "LAMP", 0, "Lamp", ""},
    {RNA_ID_CODE_VALUE('L', 'I'), "LIBRARY", 0, "Library", ""},
    {RNA_ID_CODE_VALUE('L', 'T'), "LATTICE", 0, "Lattice", ""},
    {RNA_ID_CODE_VALUE('M', 'A'), "MATERIAL", 0, "Material", ""},
    {RNA_ID_CODE_VALUE('M', 'B'), "META", 0, "MetaBall", ""},
    {RNA_ID_CODE_VALUE('M', 'E'), "MESH", 0, "Mesh", ""},
    {RNA_ID_CODE_VALUE('N', 'T'), "NODETREE", 0, "NodeTree", ""},
    {RNA_ID_CODE_VALUE('O', 'B'), "OBJECT", 0, "Object", ""},
    {RNA_ID_CODE_VALUE('P', 'A'), "PARTICLE", 0, "Particle", ""},
    {RNA_ID_CODE_VALUE('S', 'C'), "SCENE", 0, "Scene", ""},
    {RNA_ID_CODE_VALUE('S', 'R'), "SCREEN", 0, "Screen", ""},
    {RNA_ID_CODE_VALUE('S', 'O'), "SOUND", 0, "Sound", ""},
    {RNA_ID_CODE_VALUE('T', 'X'), "TEXT", 0, "Text", ""},
    {RNA_ID_CODE_VALUE('T', 'E'), "TEXTURE", 0, "Texture", ""},
    {RNA_ID_CODE_VALUE('W', 'O'), "WORLD", 0, "World", ""},
    {RNA_ID_CODE_VALUE('W', 'M'), "WINDOWMANAGER", 0, "Window Manager", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "ED_screen.h"
#include "QKE_action.h"

#include "QKE_brush.h"
#include "QKE_curve.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_id_users.h"
#include "QKE_idtype.h"
#include "QKE_image.h"
#include "QKE_lamp_camera.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mball.h"
#include "QKE_object_hooks.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_particle.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_text.h"
#include "QKE_texture.h"
#include "QKE_vfont.h"
#include "QKE_world.h"
#include "QVI_string.h"

#include "curve_types.h"
#include "object_types.h"

// Both the data of a Main pointer and the first argument of a container method arrive untyped. The
// cast checks nothing, so callers must pass a real Main.
static Main *rna_main(void *data)
{
  return static_cast<Main *>(data);
}

// The switch lives in the global flags and not in Main, which is why ptr is unused. The result is
// the masked bit itself, so callers may test it for zero but not compare it with 1.
static int rna_Main_debug_get(PointerRNA * /*ptr*/)
{
  return QKE_globals.flags & QKE_GFLAG_DEBUG;
}

// Touches the debug bit alone; the other global flags keep their state.
static void rna_Main_debug_set(PointerRNA * /*ptr*/, int value)
{
  if (value) {
    QKE_globals.flags |= QKE_GFLAG_DEBUG;
  }
  else {
    QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
  }
}

// Global state as well, not a field of the database. The definition passes no setter, so scripts
// can read it but not write it.
static int rna_Main_file_is_saved_get(PointerRNA * /*ptr*/)
{
  return QKE_globals.relbase_valid;
}

// The caller's buffer must have room for 240 bytes. This bound, the 239 in the length callback and
// the maximum length in RNA_def_main belong together and must change together.
static void rna_Main_filename_get(PointerRNA *ptr, char *value)
{
  QVI_str_copy_bounded(value, rna_main(ptr->data)->name, 240);
}

// One less than the bound of the copy, which leaves a byte for the terminator.
static int rna_Main_filename_length(PointerRNA *ptr)
{
  return int(QVI_str_length_bounded(rna_main(ptr->data)->name, 239));
}

/* Items are refined by their data block's code. */
static void rna_Main_ids_item(CollectionIterator *iter)
{
  // Without a valid position there is no block to read a code from, so iter->ptr keeps its former
  // content. Whoever walks the collection must test valid before using ptr.
  if (iter->valid) {
    RNA_pointer_make_for_id(static_cast<ID *>(rna_iterator_listbase_get(iter)), &iter->ptr);
  }
}

// The step comes first and the pointer is rebuilt from the new position; the other way round, ptr
// would lag one block behind. All the collections of Main share this callback.
static void rna_Main_ids_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  rna_Main_ids_item(iter);
}

// Builds the pointer afresh from the current position instead of returning iter->ptr. It does not
// test valid, so it may be called only while the iterator stands on a block.
static PointerRNA rna_Main_ids_get(CollectionIterator *iter)
{
  PointerRNA item;
  RNA_pointer_make_for_id(static_cast<ID *>(rna_iterator_listbase_get(iter)), &item);
  return item;
}

// Makes the begin callback of one collection. The argument serves both as the member of Main and
// as a part of the function name, so RNA_MAIN_LIST_BEGIN(meshes) gives rna_Main_meshes_begin over
// Main's meshes. The first item is typed at once, because a walk reads iter->ptr before it calls
// next.
#define RNA_MAIN_LIST_BEGIN(list) \
  static void rna_Main_##list##_begin(CollectionIterator *iter, PointerRNA *ptr) \
  { \
    iter->parent = *ptr; \
    rna_iterator_listbase_start(iter, &rna_main(ptr->data)->list, nullptr); \
    rna_Main_ids_item(iter); \
  }

// One expansion per row of main_collections. A new row needs its expansion here, since
// RNA_def_main derives the callback's name from the row's identifier.
RNA_MAIN_LIST_BEGIN(actions)
RNA_MAIN_LIST_BEGIN(armatures)
RNA_MAIN_LIST_BEGIN(brushes)
RNA_MAIN_LIST_BEGIN(cameras)
RNA_MAIN_LIST_BEGIN(curves)
RNA_MAIN_LIST_BEGIN(fonts)
RNA_MAIN_LIST_BEGIN(gpencil)
RNA_MAIN_LIST_BEGIN(groups)
RNA_MAIN_LIST_BEGIN(images)
RNA_MAIN_LIST_BEGIN(lamps)
RNA_MAIN_LIST_BEGIN(lattices)
RNA_MAIN_LIST_BEGIN(libraries)
RNA_MAIN_LIST_BEGIN(materials)
RNA_MAIN_LIST_BEGIN(meshes)
RNA_MAIN_LIST_BEGIN(metaballs)
RNA_MAIN_LIST_BEGIN(node_groups)
RNA_MAIN_LIST_BEGIN(objects)
RNA_MAIN_LIST_BEGIN(particles)
RNA_MAIN_LIST_BEGIN(scenes)
RNA_MAIN_LIST_BEGIN(screens)
RNA_MAIN_LIST_BEGIN(scripts)
RNA_MAIN_LIST_BEGIN(sounds)
RNA_MAIN_LIST_BEGIN(texts)
RNA_MAIN_LIST_BEGIN(textures)
RNA_MAIN_LIST_BEGIN(window_managers)
RNA_MAIN_LIST_BEGIN(worlds)

/* "Object \"Cube\", Object \"Cone\"" for the first few users, then how many more. */
struct RemoveUserNames {
  // Finished text for an error message, grown one user at a time by rna_main_user_name.
  std::string text;
  // The counter named stops at 3 and later users go to more, so the two together give the number
  // of calls.
  int named = 0, more = 0;
};

// Callback for QKE_id_users_find; data is the RemoveUserNames of the caller. With five users the
// first three are written out and more ends at 2.
static void rna_main_user_name(ID *user, void *data)
{
  RemoveUserNames *names = static_cast<RemoveUserNames *>(data);
  if (names->named == 3) {
    names->more++;
    return;
  }
  // The lookup can fail for a code it does not know; the text then falls back to the plain word
  // "ID".
  const QKE_IDCodeInfo *info = QKE_idcode_find(QKE_id_code(user));
  // The test sees the count before it is raised: 0 for the first user, which gets no comma, then 1
  // and 2, which do.
  if (names->named++) {
    names->text += ", ";
  }
  // An ID name starts with its two-letter code, so + 2 skips to the part the user knows: "OBCube"
  // is shown as "Cube".
  names->text += std::string(info ? info->name : "ID") + " \"" + (user->name + 2) + "\"";
}

/* The common removal: refused while the block has real users (its fake user not counted). */
static void rna_main_id_remove(Main *main, ListBase *list, ReportList *reports, ID *id,
                               const char *word)
{
  // Removing nothing is accepted silently, with no report.
  if (!id) {
    return;
  }
  // A fake user only keeps a block from being dropped and must not block its removal. A count of 1
  // with the flag set gives 0 and goes on; a count of 2 with the flag gives 1 and is refused.
  const int users = id->us - ((id->flag & ID_FLAG_FAKEUSER) ? 1 : 0);
  if (users > 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "%s \"%s\" must have zero users to be removed, found %d.", word,
                                  id->name + 2, users);
    return;
  }
  /* A count cleared by hand (user_clear) says nothing of the links: a block still linked would
   * be freed under its users. */
  RemoveUserNames names;
  // This looks at the actual links and passes every user it finds to the callback, which collects
  // the names for the message below.
  if (QKE_id_users_find(main, id, rna_main_user_name, &names) > 0) {
    // Appended after the search because the total is not known before it ends; five users end in "
    // and 2 more".
    if (names.more) {
      names.text += " and " + std::to_string(names.more) + " more";
    }
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "%s \"%s\" is still used by %s, it can't be removed.", word,
                                  id->name + 2, names.text.c_str());
    return;
  }
  /* A count of zero leaves references that are no users (the scene's camera, a parent, a
   * constraint target): freeing without clearing them left them pointing at freed memory. */
  if (QKE_id_code(id) == ID_OB) {
    QKE_object_clear_references(nullptr, reinterpret_cast<Object *>(id));
  }
  // The list must be the one that holds the block, which RNA_MAIN_REMOVE ensures by taking it from
  // the same Main. From here on the block is gone, and pointers to it must not be used.
  QKE_id_free_from_list(list, id);
}

/* A new block keeps no user until something links it. */
template <typename T> static T *rna_main_unused(T *block)
{
  // A creator that failed passes its null through unchanged, so the methods can wrap the call
  // without a test of their own.
  if (block) {
    // The cast relies on the ID being the first member of T, as it is for data-block structs.
    QKE_id_user_decrement(reinterpret_cast<ID *>(block));
  }
  return block;
}

// Wraps rna_main_id_remove for one kind: kind goes into the function name, list picks the member
// of Main, and word opens the error messages. The report list sits right after main because the
// definition asks for it with MF_USE_REPORTS.
#define RNA_MAIN_REMOVE(kind, list, word) \
  static void rna_Main_##kind##_remove(void *main, ReportList *reports, void *block) \
  { \
    rna_main_id_remove(rna_main(main), &rna_main(main)->list, reports, static_cast<ID *>(block), \
                       word); \
  }

// Besides lowering the count, this drops the fake user. If the flag stayed set, rna_main_id_remove
// would subtract one from the count of a linked action: one real user would come out as 1 - 1 = 0.
static bAction *rna_Main_actions_new(void * /*main*/, const char *name)
{
  bAction *act = rna_main_unused(QKE_action_create(name));
  if (act) {
    act->id.flag &= ~ID_FLAG_FAKEUSER;
  }
  return act;
}
// Armature creation is reached through a function table, and the slot may be empty. The method
// then returns null instead of calling through a null pointer.
static bArmature *rna_Main_armatures_new(void * /*main*/, const char *name)
{
  return QKE_object_hooks.armature_create
             ? reinterpret_cast<bArmature *>(
                   rna_main_unused(QKE_object_hooks.armature_create(name)))
             : nullptr;
}
static Brush *rna_Main_brushes_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_brush_create(name));
}
// The camera is returned with its count as the creator left it; no decrement is applied, unlike
// for lamps or meshes. Groups, materials, scenes and texts are handled the same way.
static Camera *rna_Main_cameras_new(void * /*main*/, const char *name)
{
  return QKE_camera_create(name);
}
// The type goes to the creator unchanged, so the values offered to scripts in def_new (2, 3 and 4)
// must be ones that QKE_curve_create understands.
static Curve *rna_Main_curves_new(void * /*main*/, const char *name, int type)
{
  return rna_main_unused(QKE_curve_create(name, type));
}
static Group *rna_Main_groups_new(void * /*main*/, const char *name)
{
  return QKE_group_add(name);
}
static Image *rna_Main_images_new(void * /*main*/, ReportList *reports, const char *name,
                                  int width, int height, int float_buffer)
{
  // The size is tested before anything is created, so a refusal leaves no block behind. The test
  // receives the report list and can tell the script why it failed.
  if (!QKE_image_generated_size_allowed(width, height, reports)) {
    return nullptr;
  }
  // Opaque black, the fill of the generated image.
  const float color[4] = {0, 0, 0, 1};
  return rna_main_unused(QKE_image_add_generated(name, width, height, float_buffer, 0, color));
}
static Lamp *rna_Main_lamps_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_lamp_create(name));
}
static Lattice *rna_Main_lattices_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_lattice_create(name));
}
static Material *rna_Main_materials_new(void * /*main*/, const char *name)
{
  return QKE_material_add(name);
}
static Mesh *rna_Main_meshes_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_mesh_create(name));
}
static MetaBall *rna_Main_metaballs_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_mball_create(name));
}
// The particle creator takes the database as an argument, so main is needed here, while most of
// the other creators ignore it.
static ParticleSettings *rna_Main_particles_new(void *main, const char *name)
{
  return rna_main_unused(QKE_particlesettings_create(name, rna_main(main)));
}
static Scene *rna_Main_scenes_new(void * /*main*/, const char *name)
{
  return QKE_scene_add(name);
}
static Text *rna_Main_texts_new(void * /*main*/, const char *name)
{
  return QKE_text_add_empty(name);
}
static Tex *rna_Main_textures_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_texture_add(name));
}
static World *rna_Main_worlds_new(void * /*main*/, const char *name)
{
  return rna_main_unused(QKE_world_create(name));
}

/* The object type of data by its code; -1 for data no object can show. */
static int rna_main_object_type_of(ID *data)
{
  switch (QKE_id_code(data)) {
  case ID_ME:
    return OB_MESH;
  case ID_CU: {
    Curve *cu = reinterpret_cast<Curve *>(data);
    // Text, surface and curve objects share one data type, so the content decides. The font is
    // tested first, which makes a text stay a text whatever splines it holds.
    if (cu->vfont) {
      return OB_TEXT;
    }
    for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
      // More than one row of points in V marks a surface: 4 by 4 points give OB_SURFACE, while
      // pntsv of 1 does not. One such spline is enough, and data without splines ends as OB_CURVE.
      if (nu->pntsv > 1) {
        return OB_SURFACE;
      }
    }
    return OB_CURVE;
  }
  case ID_MB:
    return OB_META;
  case ID_LA:
    return OB_LAMP;
  case ID_CA:
    return OB_CAMERA;
  case ID_LT:
    return OB_LATTICE;
  case ID_AR:
    return OB_ARMATURE;
  }
  return -1;
}

// Checks the data, takes a user on it, creates the object and only then links the two. Null data
// gives an empty.
static Object *rna_main_object_add(Main * /*main*/, ReportList *reports, const char *name,
                                   ID *data)
{
  int type = OB_EMPTY;
  if (data) {
    type = rna_main_object_type_of(data);
    // Refused before the user count is touched, so a failed call leaves data as it was.
    if (type < 0) {
      // Stands in the message when the code has no entry in rna_id_type_items.
      const char *identifier = "UNKNOWN";
      RNA_enum_items_identifier_for_value(rna_id_type_items, QKE_id_code(data), &identifier);
      QKE_report_list_add_formatted(reports, RPT_ERROR, "ID type '%s' is not valid for a object.",
                                    identifier);
      return nullptr;
    }
    // This is the user that the new object holds on its data through ob->data.
    QKE_id_user_increment(data);
  }
  Object *ob = rna_main_unused(QKE_object_create_bare(type, name));
  if (!ob) {
    return nullptr;
  }
  ob->data = data;
  // An empty has no data whose material slots could be matched. The sync follows the assignment
  // above, once the object is linked to the data.
  if (data) {
    QKE_object_material_slots_sync(data);
  }
  return ob;
}

// Takes main, then reports, then the script's arguments, the order that MF_USE_REPORTS calls for.
static Object *rna_Main_objects_new(void *main, ReportList *reports, const char *name, ID *data)
{
  return rna_main_object_add(rna_main(main), reports, name, data);
}

// No report list arrives here or in the font loader, because the definition asks for one only for
// the load method of texts.
static Image *rna_Main_images_load(void * /*main*/, const char *filename)
{
  return QKE_image_load_or_reuse(filename);
}
static VFont *rna_Main_fonts_load(void * /*main*/, const char *filename)
{
  return QKE_vfont_load(filename);
}
static Text *rna_Main_texts_load(void *main, ReportList *reports, const char *path)
{
  /* The loader reports why a file is no text; without a list it would only print that, without
   * a line end, and the script would see the bare failure. */
  Text *text = QKE_text_load_reported(path, rna_main(main)->name, reports);
  // This general message follows whatever the loader has already put in the same list; the script
  // then gets null.
  if (!text) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Couldn't load text from path \"%s\".",
                                  path);
  }
  return text;
}

// The kinds with the common removal. Groups, texts and scenes are left out because they have
// removers of their own below.
RNA_MAIN_REMOVE(actions, actions, "Action")
RNA_MAIN_REMOVE(armatures, armatures, "Armature")
RNA_MAIN_REMOVE(brushes, brushes, "Brush")
RNA_MAIN_REMOVE(cameras, cameras, "Camera")
RNA_MAIN_REMOVE(curves, curves, "Curve")
RNA_MAIN_REMOVE(fonts, fonts, "Font")
RNA_MAIN_REMOVE(images, images, "Image")
RNA_MAIN_REMOVE(lamps, lamps, "Lamp")
RNA_MAIN_REMOVE(lattices, lattices, "Lattice")
RNA_MAIN_REMOVE(materials, materials, "Material")
RNA_MAIN_REMOVE(meshes, meshes, "Mesh")
RNA_MAIN_REMOVE(metaballs, metaballs, "MetaBall")
RNA_MAIN_REMOVE(objects, objects, "Object")
RNA_MAIN_REMOVE(particles, particles, "Particle Settings")
RNA_MAIN_REMOVE(textures, textures, "Texture")
RNA_MAIN_REMOVE(worlds, worlds, "World")

static void rna_Main_groups_remove(void *main, ReportList * /*reports*/, void *block)
{
  Group *group = static_cast<Group *>(block);
  if (!group) {
    return;
  }
  // Has to come before the free, since it works on the group and cuts the links to it.
  QKE_group_unlink(group);
  // Any count that is left after the unlinking is dropped, so the group is freed with zero users.
  group->id.us = 0;
  QKE_id_free_from_list(&rna_main(main)->groups, &group->id);
}

static void rna_Main_texts_remove(void *main, ReportList * /*reports*/, void *block)
{
  Text *text = static_cast<Text *>(block);
  if (!text) {
    return;
  }
  // No user check guards this removal, so the text is unlinked while it still exists; freed first,
  // it would leave its users pointing at freed memory.
  QKE_text_unlink(rna_main(main), text);
  QKE_id_free_from_list(&rna_main(main)->texts, &text->id);
}

// The only remover that takes a context, which comes between main and reports because the
// definition sets both flags for scenes.
static void rna_Main_scenes_remove(void *main, bContext *C, ReportList *reports, void *block)
{
  Scene *scene = static_cast<Scene *>(block);
  if (!scene) {
    return;
  }
  // The previous scene is preferred and the next one serves for the head of the list. With scenes
  // A, B and C, removing C or A leads to B.
  Scene *replacement = scene->id.prev ? static_cast<Scene *>(scene->id.prev)
                                      : static_cast<Scene *>(scene->id.next);
  // Neither neighbour exists, so this is the only scene, and the database must keep one.
  if (!replacement) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Scene \"%s\" is the last, cant ve removed.",
                                  scene->id.name + 2);
    return;
  }
  // The screen moves to the replacement before the old scene is unlinked, so it does not go on
  // showing a scene that is being taken apart. Without a context this step is skipped.
  if (C) {
    ED_screen_scene_change(C, replacement);
  }
  QKE_scene_unlink(rna_main(main), scene, replacement);
}

#else


/* One row per collection: identifier (also the list and the callback prefix), UI name, item
 * type, container type (null for none), the kind's word and its article-free description. */
struct MainCollectionRow {
  // The identifier must match a member of Main and an RNA_MAIN_LIST_BEGIN expansion, because the
  // callback names are put together from it.
  const char *identifier, *ui_name, *item, *container, *description;
  /* Container UI name and description; the method parameter named after the kind. */
  const char *container_ui, *container_description, *kind, *new_default;
  /* 'n' new, 'r' remove, 'l' load, in the order they are defined. */
  const char *methods;
};

// A row with method letters needs a container and a kind, and the letter n also needs new_default,
// since the helpers below use them without a null test. Rows without a container are plain
// collections. Node groups have a container but no letters, so their container type is defined
// without methods.
static const MainCollectionRow main_collections[] = {
    {"actions", "Actions", "Action", "MainActions", "Action datablocks.", "Main Actions",
     "Collection of actions", "action", "Action", "nr"},
    {"armatures", "Armatures", "Armature", "MainArmatures", "Armature datablocks.",
     "Main Armatures", "Collection of armatures", "armature", "Armature", "nr"},
    {"brushes", "Brushes", "Brush", "MainBrushes", "Brush datablocks.", "Main Brushes",
     "Collection of brushes", "brush", "Brush", "nr"},
    {"cameras", "Cameras", "Camera", "MainCameras", "Camera datablocks.", "Main Cameras",
     "Collection of cameras", "camera", "Camera", "nr"},
    {"curves", "Curves", "Curve", "MainCurves", "Curve datablocks.", "Main Curves",
     "Collection of curves", "curve", "Curve", "nr"},
    {"fonts", "Vector Fonts", "VectorFont", "MainFonts", "Vector font datablocks.",
     "Main Fonts", "Collection of fonts", "vfont", nullptr, "lr"},
    {"gpencil", "Grease Pencil", "GreasePencil", nullptr, "Grease pencil datablocks.", nullptr,
     nullptr, nullptr, nullptr, ""},
    {"groups", "Groups", "Group", "MainGroups", "Group datablocks.", "Main Groups",
     "Collection of groups", "group", "Group", "nr"},
    {"images", "Images", "Image", "MainImages", "Image datablocks.", "Main Images",
     "Collection of images", "image", "Image", "nlr"},
    {"lamps", "Lamps", "Lamp", "MainLamps", "Lamp datablocks.", "Main Lamps",
     "Collection of lamps", "lamp", "Lamp", "nr"},
    {"lattices", "Lattices", "Lattice", "MainLattices", "Lattice datablocks.", "Main Lattices",
     "Collection of lattices", "lattice", "Lattice", "nr"},
    {"libraries", "Libraries", "Library", nullptr, "Library datablocks.", nullptr, nullptr,
     nullptr, nullptr, ""},
    {"materials", "Materials", "Material", "MainMaterials", "Material datablocks.",
     "Main Material", "Collection of materials", "material", "Material", "nr"},
    {"meshes", "Meshes", "Mesh", "MainMeshes", "Mesh datablocks.", "Main Meshes",
     "Collection of meshes", "mesh", "Mesh", "nr"},
    {"metaballs", "Metaballs", "MetaBall", "MainMetaBalls", "Metaball datablocks.",
     "Main MetaBall", "Collection of metaballs", "metaball", "MetaBall", "nr"},
    {"node_groups", "Node Groups", "NodeTree", "MainNodeTrees", "Node group datablocks.",
     "Main Node Trees", "Collection of node trees", nullptr, nullptr, ""},
    {"objects", "Objects", "Object", "MainObjects", "Object datablocks.", "Main Objects",
     "Collection of objects", "object", "Object", "nr"},
    {"particles", "Particles", "ParticleSettings", "MainParticles", "Particle datablocks.",
     "Main Particle Settings", "Collection of particle settings", "particle",
     "ParticleSettings", "nr"},
    {"scenes", "Scenes", "Scene", "MainScenes", "Scene datablocks.", "Main Scenes",
     "Collection of scenes", "scene", "Scene", "nr"},
    {"screens", "Screens", "Screen", nullptr, "Screen datablocks.", nullptr, nullptr, nullptr,
     nullptr, ""},
    {"scripts", "Scripts", "ID", nullptr, "Script datablocks (DEPRECATED).", nullptr, nullptr,
     nullptr, nullptr, ""},
    {"sounds", "Sounds", "Sound", nullptr, "Sound datablocks.", nullptr, nullptr, nullptr,
     nullptr, ""},
    {"texts", "Texts", "Text", "MainTexts", "Text datablocks.", "Main Texts",
     "Collection of texts", "text", "Text", "nrl"},
    {"textures", "Textures", "Texture", "MainTextures", "Texture datablocks.", "Main Textures",
     "Collection of textures", "texture", "Texture", "nr"},
    {"window_managers", "Window Managers", "WindowManager", nullptr,
     "Window manager datablocks.", nullptr, nullptr, nullptr, nullptr, ""},
    {"worlds", "Worlds", "World", "MainWorlds", "World datablocks.", "Main Worlds",
     "Collection of worlds", "world", "World", "nr"},
};

/* "a" or "an" before the kind's word, as the removal descriptions have it. */
static std::string rna_main_article_word(const MainCollectionRow &row)
{
  // These three kinds have a wording of their own; the rest get "a " and the kind, such as "a
  // mesh". The kind must not be null, which holds for the rows that have a remove method.
  if (strcmp(row.kind, "image") == 0) {
    return "an image";
  }
  if (strcmp(row.kind, "vfont") == 0) {
    return "a font";
  }
  if (strcmp(row.kind, "particle") == 0) {
    return "a particle settings instance";
  }
  return std::string("a ") + row.kind;
}

/* Descriptions the definitions keep for the program's life. */
static const char *rna_main_text(const std::string &text)
{
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid. In a vector, a reallocation could move short strings along with their characters
  // and leave those pointers dangling.
  static std::deque<std::string> texts;
  texts.push_back(text);
  return texts.back().c_str();
}

// The value becomes the parameter's default, yet the parameter is marked as required, so a script
// still has to pass it.
static PropertyRNA *def_name_parameter(MethodRNA *func, const char *identifier,
                                       const char *value, const char *description)
{
  PropertyRNA *parm = RNA_def_string_prop(func, identifier, value, 0, "", description);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  return parm;
}

// Builds the return value from the row: named after the kind and typed as the collection's item.
// Both must be set in the row.
static void def_result(MethodRNA *func, const MainCollectionRow &row, const char *description)
{
  PropertyRNA *parm = RNA_def_property(func, row.kind, PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, row.item);
  RNA_def_property_ui_text_set(parm, "", description);
  RNA_def_function_return(func, parm);
}

// The parameters must be defined in the order in which the run-time function takes them: the name
// first, then the extras of the kind. For images that is width, height and float_buffer.
static void def_new(MethodRNA *func, const MainCollectionRow &row)
{
  def_name_parameter(func, "name", row.new_default, "New name for the datablock.");
  if (strcmp(row.identifier, "curves") == 0) {
    // These numbers reach QKE_curve_create unchanged through rna_Main_curves_new.
    static const EnumPropertyItem curve_type_items[] = {
        {2, "CURVE", 0, "Curve", ""},
        {3, "SURFACE", 0, "Surface", ""},
        {4, "TEXT", 0, "Text", ""},
        {0, nullptr, 0, nullptr, nullptr},
    };
    PropertyRNA *parm =
        RNA_def_enum(func, "type", curve_type_items, 2, "Type", "The type of curve object to add");
    RNA_def_property_add_flag(parm, PF_REQUIRED);
  }
  else if (strcmp(row.identifier, "images") == 0) {
    const char *sizes[][2] = {{"width", "Width of the image."},
                              {"height", "Height of the image."}};
    for (const auto &s : sizes) {
      // Default 1024 and lower limit 1, so a zero or negative size is ruled out by the definition.
      // The upper limit is left open here, and rna_Main_images_new tests the size before it
      // creates anything.
      PropertyRNA *parm = RNA_def_int_prop(func, s[0], 1024, 1, INT_MAX, "", s[1], 0, INT_MAX);
      RNA_def_property_add_flag(parm, PF_REQUIRED);
    }
    RNA_def_boolean_prop(func, "float_buffer", 0, "Float Buffer",
                         "Create an image with floating point color");
  }
  else if (strcmp(row.identifier, "objects") == 0) {
    // Required and yet allowed to be None: the script has to state that it wants an empty, which
    // rna_main_object_add makes from null data.
    PropertyRNA *parm = RNA_def_property(func, "object_data", PROP_POINTER, PROP_NONE);
    RNA_def_property_struct_type(parm, "ID");
    RNA_def_property_ui_text_set(parm, "", "Object data or None for an empty object.");
    RNA_def_property_add_flag(parm, PF_REQUIRED);
  }
  def_result(func, row, "New datablock.");
}

static void rna_def_main_container(QuorvixRNA *root, PropertyRNA *cprop,
                                   const MainCollectionRow &row)
{
  // Ties the collection to its container type by name, so this may come before the type itself is
  // defined on the next line.
  RNA_def_property_srna(cprop, row.container);
  StructRNA *srna = RNA_def_struct(root, row.container, nullptr);
  RNA_def_struct_ui_text_set(srna, row.container_ui, row.container_description);

  // For meshes the prefix is "rna_Main_meshes", and the letter n completes it to
  // "rna_Main_meshes_new", the name of the run-time function.
  const std::string prefix = std::string("rna_Main_") + row.identifier;
  for (const char *m = row.methods; *m; m++) {
    MethodRNA *func = nullptr;
    switch (*m) {
    case 'n': {
      // Must mirror the C++ signatures: of the new functions, those of objects and images take a
      // report list. A mismatch would shift the arguments of the call.
      const bool reports = strcmp(row.identifier, "objects") == 0 ||
                           strcmp(row.identifier, "images") == 0;
      func = RNA_def_function(srna, "new", rna_main_text(prefix + "_new"),
                              reports ? MF_USE_REPORTS : 0);
      const char *what = strcmp(row.identifier, "particles") == 0 ? "particle settings instance"
                                                                  : row.kind;
      func->description =
          rna_main_text(std::string("Add a new ") + what + " to the main database");
      def_new(func, row);
      break;
    }
    case 'l': {
      // Texts differ from images and fonts: their loader takes reports, and the parameter is
      // called path with a maximum length of 239.
      const bool texts = strcmp(row.identifier, "texts") == 0;
      func = RNA_def_function(srna, "load", rna_main_text(prefix + "_load"),
                              texts ? MF_USE_REPORTS : 0);
      if (texts) {
        func->description = "Add a new text to the main database from a file";
        PropertyRNA *parm = RNA_def_string_prop(func, "path", "Path", 239, "",
                                                "path for the datablock.");
        RNA_def_property_add_flag(parm, PF_REQUIRED);
      }
      else {
        func->description = rna_main_text(std::string("Load a new ") +
                                          (strcmp(row.kind, "vfont") == 0 ? "font" : row.kind) +
                                          " into the main database");
        def_name_parameter(func, "filename", "File Name", "path of the file to load.");
      }
      def_result(func, row, "New datablock.");
      break;
    }
    case 'r': {
      const bool scenes = strcmp(row.identifier, "scenes") == 0;
      // Reports are requested for every remover, so those of groups and texts have to accept the
      // argument too, although they ignore it.
      func = RNA_def_function(srna, "remove", rna_main_text(prefix + "_remove"),
                              MF_USE_REPORTS | (scenes ? MF_USE_CONTEXT : 0));
      func->description = rna_main_text("Remove " + rna_main_article_word(row) +
                                        " from the current quorvfile.");
      // The parameter is named after the kind and typed as its item, while the run-time function
      // receives it as an untyped block.
      PropertyRNA *parm = RNA_def_property(func, row.kind, PROP_POINTER, PROP_NONE);
      RNA_def_property_struct_type(parm, row.item);
      RNA_def_property_ui_text_set(parm, "", "Datablock to remove.");
      RNA_def_property_add_flag(parm, PF_REQUIRED);
      break;
    }
    }
  }
}

void RNA_def_main(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Main", nullptr);
  RNA_def_struct_ui_text_set(srna, "Main",
                             "Main data structure representing a .quorv file and all its "
                             "datablocks");

  PropertyRNA *prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_funcs(prop, "rna_Main_filename_get", "rna_Main_filename_length",
                                nullptr);
  RNA_def_property_string_maxlength(prop, 240);
  // With no setter registered either, the file name can be read but not changed through this
  // property.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Filename", "Path to the .quorv file");

  prop = RNA_def_property(srna, "debug", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Main_debug_get", "rna_Main_debug_set");
  RNA_def_property_ui_text_set(prop, "Debug", "Print debugging information in console");

  prop = RNA_def_property(srna, "file_is_saved", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Main_file_is_saved_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "File is Saved",
                               "Has the current session been saved to disk as a .quorv file");

  // Turns each table row into a collection property, and into a container type if the row names
  // one.
  for (const MainCollectionRow &row : main_collections) {
    prop = RNA_def_property(srna, row.identifier, PROP_COLLECTION, PROP_NONE);
    RNA_def_property_struct_type(prop, row.item);
    const std::string begin = std::string("rna_Main_") + row.identifier + "_begin";
    // Only the begin callback differs between collections; next, end and get are shared. The name
    // goes through rna_main_text because the local string dies at the end of the loop body.
    RNA_def_property_collection_funcs(prop, rna_main_text(begin), "rna_Main_ids_next",
                                      "rna_iterator_listbase_end", "rna_Main_ids_get", nullptr,
                                      nullptr, nullptr);
    RNA_def_property_ui_text_set(prop, row.ui_name, row.description);
    if (row.container) {
      rna_def_main_container(root, prop, row);
    }
  }
}

#endif
