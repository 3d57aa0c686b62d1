/* Version patching: right after a document (or a linked library) has been read into a fresh
 * main database, qvo_do_versions brings data stored by older versions into the current data
 * model. Conversions form one ordered sequence of steps; each step has a threshold test on the
 * main database's version numbers (file version and sub-version, which patching never changes)
 * and runs at most once per call, only when its test holds.
 *
 * When patching runs, every record is in the current layout and pointers inside a data block are
 * valid, but pointers from one data block to another still hold the addresses stored in the
 * document: a conversion that must inspect a referenced block looks it up in the reader's library
 * map (qvo_version_lookup) and does nothing for that element when the lookup fails.
 *
 * Main thread only; nothing here keeps state between calls. */
#pragma once

#include "readfile_intern.h"

#include "QKE_main.h"

#include "MEM_guardedalloc.h"

#include "screen_types.h"
#include "space_types.h"

struct ID;
struct Library;
struct Mesh;
struct ModifierData;
struct Object;
struct MTex;
struct Scene;
struct bArmature;
struct bConstraint;
struct bNode;
struct bNodeTree;

/* ---------------------------------------------------------------------- */
/* Entry                                                                   */

/* Patches main, read from the document of fd; lib is the Library on whose behalf lookups are
 * made (null for the document itself). A main whose version is 0 (a library main whose
 * document was never read) is left alone. fd may be null: every lookup then fails. */
void qvo_do_versions(Library *lib, Main *main, FileData *fd);

/* ---------------------------------------------------------------------- */
/* Steps                                                                   */

/* What every conversion of one qvo_do_versions call works on. */
struct QVO_VersionContext {
  Library *lib; /* lookups are made on its behalf; null for the document itself */
  Main *main;
  FileData *fd; /* may be null */
};

typedef bool (*QVO_VersionTestFn)(const Main *main);
typedef void (*QVO_VersionConvertFn)(QVO_VersionContext *vc);

struct QVO_VersionStep {
  /* The test as the conversion states it, then the data it changes: "before 245.7 objects". */
  const char *name;
  QVO_VersionTestFn test;
  QVO_VersionConvertFn convert;
};

/* The whole sequence, in the order qvo_do_versions runs it (for tests and debugging). */
int qvo_version_step_count(void);
/* Null for an index outside 0 .. count - 1. */
const QVO_VersionStep *qvo_version_step_at(int index);

/* The steps of each version range, in their order; *r_count receives the number of steps. */
const QVO_VersionStep *qvo_version_steps_up_to_228(int *r_count);
const QVO_VersionStep *qvo_version_steps_230_242(int *r_count);
const QVO_VersionStep *qvo_version_steps_243_249(int *r_count);
const QVO_VersionStep *qvo_version_steps_250_252(int *r_count);

/* ---------------------------------------------------------------------- */
/* Threshold tests                                                         */

/* "≤ N" */
inline bool qvo_version_at_most(const Main *main, int version)
{
  return main->versionfile <= version;
}
/* "version < N" */
inline bool qvo_version_below(const Main *main, int version)
{
  return main->versionfile < version;
}
/* "before N.M": version < N, or version N with sub-version < M. */
inline bool qvo_version_before(const Main *main, int version, int subversion)
{
  return main->versionfile < version ||
         (main->versionfile == version && main->subversionfile < subversion);
}
/* "= N" */
inline bool qvo_version_is(const Main *main, int version)
{
  return main->versionfile == version;
}
/* "= N.M" */
inline bool qvo_version_is_sub(const Main *main, int version, int subversion)
{
  return main->versionfile == version && main->subversionfile == subversion;
}

/* The same tests as step test functions, for the step tables. */
template <int N> bool qvo_test_at_most(const Main *main)
{
  return qvo_version_at_most(main, N);
}
template <int N> bool qvo_test_below(const Main *main)
{
  return qvo_version_below(main, N);
}
template <int N, int M> bool qvo_test_before(const Main *main)
{
  return qvo_version_before(main, N, M);
}
template <int N> bool qvo_test_is(const Main *main)
{
  return qvo_version_is(main, N);
}
template <int N, int M> bool qvo_test_is_sub(const Main *main)
{
  return qvo_version_is_sub(main, N, M);
}
/* Steps that run for every document. */
inline bool qvo_test_every(const Main * /*main*/)
{
  return true;
}

/* ---------------------------------------------------------------------- */
/* Services for conversions                                                */

/* Walks a list whose records begin with their next pointer (Link records and data blocks
 * alike): for (Object *ob : qvo_list<Object>(main->objects)). The record being visited must not
 * be unlinked or freed during the walk. */
template <typename T> class QVO_ListRange
{
public:
  class Iterator
  {
  public:
    explicit Iterator(void *record) : record_(record) {}
    T *operator*() const { return static_cast<T *>(record_); }
    Iterator &operator++()
    {
      record_ = static_cast<Link *>(record_)->next;
      return *this;
    }
    bool operator!=(const Iterator &other) const { return record_ != other.record_; }

  private:
    void *record_;
  };

  explicit QVO_ListRange(const ListBase &list) : first_(list.first) {}
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(nullptr); }

private:
  void *first_;
};

template <typename T> QVO_ListRange<T> qvo_list(const ListBase &list)
{
  return QVO_ListRange<T>(list);
}

/* Calls visit(area, space) on every space of every area of every screen of main. */
template <typename Visit> void qvo_version_for_each_space(Main *main, Visit visit)
{
  for (bScreen *screen : qvo_list<bScreen>(main->screens)) {
    for (ScrArea *area : qvo_list<ScrArea>(screen->areabase)) {
      for (SpaceLink *sl : qvo_list<SpaceLink>(area->spacedata)) {
        visit(area, sl);
      }
    }
  }
}

/* The records of an array block that may be used: count cut to what the block holds (0 for
 * none). Conversions indexing arrays by stored counts check them with this first. */
template <typename T> int qvo_version_held(const T *array, int count)
{
  if (!array || count <= 0) {
    return 0;
  }
  const size_t held = MEM_block_length(array) / sizeof(T);
  return size_t(count) < held ? count : int(held);
}

/* record as a record of T, or null when there is none or it is smaller (another type's record,
 * from a damaged document). */
template <typename T> T *qvo_version_record(void *record)
{
  if (!record || MEM_block_length(record) < sizeof(T)) {
    return nullptr;
  }
  return static_cast<T *>(record);
}

/* The data block a stored pointer names (an old address), of code (0: any code), looked up on
 * behalf of the call's library; null when the lookup fails. */
ID *qvo_version_lookup(const QVO_VersionContext *vc, const void *old, short code);
/* The same on behalf of lib (a data block's own library, or null). */
ID *qvo_version_lookup_for(const QVO_VersionContext *vc, const Library *lib, const void *old,
                           short code);
/* Enters a data block a conversion made (or re-pointed to) into the library map as mapping to
 * itself, so that library linking resolves pointers set to it. Nothing without a reader state. */
void qvo_version_enter_libmap(const QVO_VersionContext *vc, ID *id);
/* 1 when the global debug flag asks for the reader's console lines. */
int qvo_version_debug(void);

/* Calls into subsystems not built with the reader; a null hook makes the conversion that needs
 * it leave its data unchanged. Filled once at start-up, on the main thread. */
struct QVO_VersionHooks {
  /* Modifiers: turns a mesh-deform modifier's bind weights into compact bind influences and
   * offsets ("MDefBindInfluence", "MDefBindOffset"). */
  void (*mesh_deform_compact_bind)(ModifierData *mmd);
  /* Constraints: appends a new constraint of type to list, with its settings record and a name
   * made unique from name; null when the type cannot be made. */
  bConstraint *(*constraint_add)(ListBase *list, int type, const char *name);
  /* Constraints: a "TRACK_TO" constraint's track and up axes (reserved1, reserved2), and its
   * target object (a stored pointer, resolved by library linking). */
  void (*track_to_axes_set)(bConstraint *con, int track, int up);
  void (*track_to_target_set)(bConstraint *con, Object *target);
  /* Armatures: recomputes the rest matrices of all bones. */
  void (*armature_rest_matrices)(bArmature *arm);
  /* Constraints: the angles of a rigid-body-joint or rotation-limit constraint's settings from
   * degrees to radians. */
  void (*constraint_angles_to_radians)(bConstraint *con);
};

extern QVO_VersionHooks QVO_version_hooks;

/* ---------------------------------------------------------------------- */
/* Conversions shared between version ranges                               */

/* One colour per vertex becomes four per face ("mcoln"); corners naming vertices the old array
 * does not hold stay zero. */
void qvo_version_vertex_colours_to_faces(Mesh *me);
/* The keyboard sensor code of documents up to 223 mapped to the current one. */
int qvo_version_keypad_key_code(int code);
/* "TRACK_TO" constraints of objects and their pose channels take the objects' track and up
 * axes. */
void qvo_version_track_to_axes(Main *main);
/* Every object's track object becomes an "AutoTrack" constraint and track is cleared (nothing
 * of that without the constraint hooks). */
void qvo_version_track_objects_to_constraints(Main *main);
/* Bones with both radii 0 get radii from their length and a distance reduced by the head radius
 * (never below 0); recursively. */
void qvo_version_bone_radius(ListBase *bones);
/* Bones on no layer go to layer 1; recursively. */
void qvo_version_bone_layer(ListBase *bones);
/* Shape-key blocks sorted by adrcode; every pass that moved a block prints the warning. */
void qvo_version_sort_shape_keys(Main *main);
/* The old fixed arrays of a mesh become its element layers, old face records UV and colour
 * layers; unnamed UV and colour layers get their names. */
void qvo_version_mesh_custom_data(Mesh *me);
/* The newest version whose conversions still turn a mesh's fixed arrays into layers. */
#define QVO_VERSION_FIXED_MESH_ARRAYS 242
/* Owners of texture slots, for the colour factor's negation bit. */
enum { QVO_MAP_MATERIAL, QVO_MAP_LAMP, QVO_MAP_WORLD, QVO_MAP_OTHER };
/* Per-channel mapping factors of the 18 slots from the shared colour and value factors. */
void qvo_version_texture_map_factors(MTex **mtex, int owner);
/* Angles of IK, rigid-body-joint and rotation-limit constraints from degrees to radians (the
 * last two through the constraints' hook). */
void qvo_version_constraint_radians(ListBase *constraints);
/* Strip names of strips (and of meta strips inside) made unique among the scene's strips. */
void qvo_version_strip_names_unique(Scene *scene, ListBase *strips);

/* ---------------------------------------------------------------------- */
/* Window-layout steps (versioning_layout.cpp), placed among the steps of 250 to 252          */

/* version < 250: regions for every screen, then grease pencil of old spaces to data blocks. */
void qvo_version_layout_regions(QVO_VersionContext *vc);
/* = 250 (inside before 250.8): screens maximised by the old "full" state 3 are removed. */
void qvo_version_layout_remove_temp_screens(QVO_VersionContext *vc);
/* = 250.10: stray preview regions of spaces other than the sequencer removed. */
void qvo_version_layout_remove_stray_previews(QVO_VersionContext *vc);
/* before 250.11: preview regions added to sequencer spaces. */
void qvo_version_layout_sequencer_previews(QVO_VersionContext *vc);
/* before 250.14: view rectangles of dopesheet and NLA main regions. */
void qvo_version_layout_channel_views(QVO_VersionContext *vc);
/* before 250.17: the first sequencer preview region set up again. */
void qvo_version_layout_sequencer_previews_again(QVO_VersionContext *vc);
/* ≤ 251: a 3D-view flag2 bit cleared. */
void qvo_version_layout_view3d_flag2(QVO_VersionContext *vc);
/* before 252.5: scopes of image editors set to their defaults. */
void qvo_version_layout_image_scopes(QVO_VersionContext *vc);
/* Every document: zoom limits of node editors. */
void qvo_version_layout_node_zoom(QVO_VersionContext *vc);

/* Every document, last of all: mesh-deform modifiers of main's objects that still hold old bind
 * coordinates get them as cage coordinates with compacted influences (nothing without the
 * modifiers' hook). */
void qvo_version_mesh_deform_bind(Main *main);
