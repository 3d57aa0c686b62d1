/* The dependency graph of a scene: which objects depend on which (a child on its parent, a
 * constrained object on its targets, ...), each relation with bits saying which change travels
 * along it. Sorting rebuilds the graph, orders the scene's bases so that each object follows
 * what it depends on, and keeps the graph in scene->theDag for the flush of recalculation tags,
 * which spreads objects' recalc bits to their dependents on the visible layers.
 *
 * Main thread only; nothing is locked. Records are guarded allocations owned by their forest. */
#pragma once

#include "listbase_types.h"

struct AnimData;
struct Base;
struct ID;
struct Main;
struct Object;
struct ParticleSystem;
struct Scene;
struct bPose;
struct bPoseChannel;
struct bScreen;
struct wmWindowManager;

/* Relation type bits. */
#define DAG_REL_SCENE 1      /* root to a top-level object */
#define DAG_REL_OB_TO_DATA 2 /* object to its own data node (never built by the scene sort) */
#define DAG_REL_OB_OB 4      /* source transform changes dependent's transform */
#define DAG_REL_OB_DATA 8    /* source transform changes dependent's data */
#define DAG_REL_DATA_OB 16   /* source data changes dependent's transform */
#define DAG_REL_DATA_DATA 32 /* source data changes dependent's data */

/* The relation mask of the scene sort: every kind but DAG_REL_OB_TO_DATA. */
#define DAG_SCENE_SORT_MASK 61

/* DagNode.color */
#define DAG_WHITE 0 /* unvisited */
#define DAG_GRAY 1  /* on the stack */
#define DAG_BLACK 2 /* finished */

struct DagNode;

/* One relation as seen from one end: in a node's child list `node` is the dependent, in its
 * parent list the node depended on. */
struct DagAdjList {
  DagNode *node;
  short type; /* union of DAG_REL_* bits */
  short pad;
  int count; /* how many times the relation was added */
  int lay;   /* layers over which the relation matters (flush) */
  int pad2;
  const char *name; /* static text, never freed */
  DagAdjList *next;
  DagNode *owner; /* the node whose list holds this entry */
  /* The same relation's entry in the other list: a child entry's in node's parent list, a
   * parent entry's in node's child list. Valid only while the parent lists exist. */
  DagAdjList *twin;
};

struct DagNode {
  int color;            /* DAG_WHITE ...; the build also uses it as scratch */
  int type;             /* the data block's ID code; 0 in a pose-channel graph */
  void *ob;             /* the scene (root), an object, object data, or a pose channel */
  void *first_ancestor; /* data node: the object that owns it */
  int ancestor_count;   /* data node: number of objects using it; the cycle check's level */
  int lay;              /* layers on which the node or a dependent is visible (flush) */
  int scelay;           /* layers of the node's own base */
  int lasttime;         /* forest time of the last visit */
  int discovery_time;   /* the scene sort's counter when it first reached the node */
  int child_count;      /* entries of child */
  int parent_count;     /* entries of parent from other nodes */
  int relations_in;     /* relations into it from other nodes; kept when parent lists go */
  int pending;          /* the cycle check's count of parents not yet ordered */
  DagAdjList *child;    /* relations to the nodes that depend on this one */
  DagAdjList *parent;   /* relations to the nodes this one depends on; freed by the cycle check */
  DagAdjList *scan;     /* the sort's resume point in child: children before it are not white */
  Base *base;           /* the scene's first base of the node's object, set by dag_build_scene */
  DagNode *next;
};

/* The graph's pointer hash (open addressing) and record pools; fields are the graph code's
 * own. */
struct DagMapEntry {
  const void *key;
  void *value; /* null: the slot is free */
};
struct DagMap {
  DagMapEntry *entries; /* mask + 1 slots, "DAG map" */
  unsigned int mask;
  unsigned int count;
};
struct DagPool {
  void *chunks; /* guarded blocks of records, each headed by a link to the previous one */
  char *next, *end;
  void *spare; /* blocks of an earlier build, reused before new ones are allocated */
};

struct DagForest {
  DagNode *first, *last; /* the root (scene or pose root) is first */
  DagMap node_hash;      /* data pointer to node */
  int node_count;
  int time;               /* walk counter of the flush; survives dag_forest_free */
  int size_hint;          /* node count of the previous build, to size the map at once */
  int parent_lists_gone;  /* set by the cycle check; later relations get child entries only */
  DagPool nodes;          /* "DAG node" */
  DagPool child_entries;  /* "DAG adj list" of the child lists */
  DagPool parent_entries; /* "DAG adj list" of the parent lists, emptied by the cycle check */
  DagNode **order;        /* the walks' scratch, order_capacity entries, "DAG order" */
  int order_capacity;
  DagNode **finished; /* the scene sort's finished nodes, finished_capacity entries, "DAG finished" */
  int finished_capacity;
  int base_count; /* bases listed in the scene at the last dag_build_scene */
  /* Those bases in list order, "DAG bases" (listed_capacity entries); valid while listed_count
   * equals base_count, so that the sort compares and relinks them without walking the list. */
  Base **listed;
  int listed_count;
  int listed_capacity;
  /* The objects of those bases, when the list was walked on another thread, "DAG base objects"
   * (listed_objects_capacity entries), and whether each is plain (its build reads none of its
   * own relations), "DAG base kinds" (as many entries). */
  Object **listed_objects;
  int listed_objects_capacity;
  unsigned char *listed_plain;
  /* Set by the scene sort when its walk left every base where it stood (so that sorting again
   * moves nothing) and the list had no cycle; cleared by every build. The list's ends as that
   * sort left them (or as DAG_sort_scene_bases_pushed kept them) tell whether it stands so. */
  int bases_as_sorted;
  Base *sorted_first, *sorted_last;
  /* While DAG_sort_scene_bases_pushed builds one object: relations into watched from other
   * nodes. */
  DagNode *watched;
  int watched_parents;
  /* While the scene is built: every relation between objects ors its bits into the dependent
   * node's color, which so collects the union of all relations into it. */
  int union_into_objects;
  int object_unions; /* relations between objects that did so in this build */
};

struct DagNodeQueueElem {
  DagNode *node;
  DagNodeQueueElem *next;
};

/* Used as a stack: push and pop work at the front. */
struct DagNodeQueue {
  DagNodeQueueElem *first, *last;
  int count;
  int pad;
  DagNodeQueue *freenodes; /* the spare elements (first, last, count) */
  void *chunks;            /* spare-element blocks, freed by dag_queue_delete */
};

/* Graph records. */

/* Appends a zeroed node for data (ID code stored in data-block mode); null on no memory. */
DagNode *dag_add_node(DagForest *forest, void *data);
/* The node of data, or null. */
DagNode *dag_find_node(DagForest *forest, void *data);
/* dag_find_node, else dag_add_node. */
DagNode *dag_get_node(DagForest *forest, void *data);
/* Records that to depends on from with the type bits; repeating a relation ors the bits in and
 * raises its count, keeping the first name. name must outlive the forest. Null node: no-op. */
void dag_add_relation(DagForest *forest, DagNode *from, DagNode *to, short type, const char *name);
/* Frees every node and relation, the hash and all kept memory; keeps the record and its time.
 * Null: no-op. */
void dag_forest_free(DagForest *forest);

/* The sorts' stack. */

/* An empty stack with spares elements ready; null on no memory. */
DagNodeQueue *dag_queue_create(int spares);
void dag_queue_push(DagNodeQueue *queue, DagNode *node);
/* The front node, or null with "return null \n" on the error output when empty. */
DagNode *dag_queue_pop(DagNodeQueue *queue);
void dag_queue_delete(DagNodeQueue *queue);

/* Building and sorting. */

/* Rebuilds the scene's graph in scene->theDag (made when missing) with the relations in mask;
 * returns it, null on no memory. */
DagForest *dag_build_scene(Scene *scene, int mask);
/* Adds every relation of ob (mask as above) to the forest; scene_node is the root. */
void dag_build_object(DagForest *forest, DagNode *scene_node, Scene *scene, Object *ob, int mask);
/* Relations from the driver targets of adt to node; is_data selects the data kinds. */
void dag_add_driver_relations(AnimData *adt, DagForest *forest, DagNode *node, int is_data);
/* Relations from every collider or force field sharing a layer with ob to ob's node. */
void dag_add_collision_field_relations(Scene *scene, DagForest *forest, Object *ob, DagNode *node);
/* Computes levels, prints every cycle found and frees the parent lists. */
void dag_check_cycle(DagForest *forest);
/* Rebuilds the graph and re-orders the scene's bases: what an object depends on comes first,
 * objects on cycles stand in front of all ("cyclic %s\n" each). Sets SCE_RECALC_SORTED. */
void DAG_sort_scene_bases(Scene *scene);
/* DAG_sort_scene_bases after base was pushed on the front of the scene's list (and nothing else
 * changed since the last sort): when the other bases stand as the last sort left them, none of
 * them moves, and base's object depends on nothing but the scene and is no collider or field,
 * the full sort would leave the list as it is, so base's object only joins the graph; otherwise
 * the full sort runs. */
void DAG_sort_scene_bases_pushed(Scene *scene, Base *base);
/* Unlinks base (one of the scene's bases) from the scene's list and sorts as
 * DAG_sort_scene_bases: when the bases stand as the last sort left them and base's object
 * depends on nothing but the scene and nothing depends on it, the full sort would leave the
 * others as they stand, so its object only leaves the graph; otherwise the full sort runs. */
void DAG_sort_scene_bases_unlinking(Scene *scene, Base *base);
/* True when the scene's graph, standing as its last sort left it, shows that ob has no base in
 * the scene; false when it has one or that is not known (the caller then looks). */
bool DAG_scene_surely_lacks_object(const Scene *scene, const Object *ob);
/* Orders the pose channels of an armature object parents first (needs the pose hooks). */
void DAG_pose_channels_sort(Object *ob);
/* Orders the object lists of groups whose objects are all in the scene like the scene's bases. */
void dag_sort_group_objects(Scene *scene);

/* Recalculation tags and flushing. */

/* Flushes the objects' recalc bits through the scene's graph (sorting first when it has none).
 * time non-zero: a frame change, which resets no point caches. */
void DAG_scene_flush_tags(Scene *scene, int layers, int time);
/* Tags the time-dependent objects of scene and its sets, flushes them, marks them with
 * OB_RECALC_TIME. */
void DAG_scene_tag_time_dependent(Scene *scene, int layers);
/* The scene and layers visible in main's windows (without a window manager: the first scene and
 * its layers); *scene null and *layers 0 when there is none. */
void dag_current_scene_layers(Main *main, int *layers, Scene **scene);
void DAG_flush_updates_of_current_scene(int time);
/* Tags what is visible in the current scene for evaluation after a document load. */
void DAG_tag_visible_data_on_load(void);
/* Tags for evaluation the geometry, instanced groups and time-dependent objects of scene (and
 * its sets) shown on layers, and flushes: call when layers become visible. */
void DAG_scene_visible_layers_update(Scene *scene, int layers);
/* After an edit of id: tags it with bits (OB_RECALC_* and, for particle settings, their bits
 * above 4) and flushes the current scene. Null id: no-op. */
void DAG_tag_id_and_flush(ID *id, int bits);
/* Installs the editors' update callback called by DAG_tag_id_and_flush (null removes it). */
void DAG_set_editors_update_callback(void (*fn)(Main *main, ID *id));
/* Ors into ob->recalc the bits it needs at every frame. */
void dag_object_time_update_flags(Object *ob);

/* Calls into the subsystems that know an object's constraints, drivers, modifiers and physics,
 * installed at start-up. While a slot is empty the step it serves finds nothing (no relation, no
 * bit, no reset). */

/* A constraint target: the target object, the named sub-target (bone or vertex group; null or
 * "" for none), the constraint type and the type's name. */
typedef void (*QKE_DagConstraintTargetFn)(void *user, Object *target, const char *subtarget,
                                          int constraint_type, const char *type_name);
/* A driver target used by a driver variable: its id, rna_path (may be null), flag and
 * pchan_name (may be null). */
typedef void (*QKE_DagDriverTargetFn)(void *user, ID *id, const char *rna_path, int flag,
                                      const char *pchan_name);

/* What a particle system depends on, reported in this order for an enabled system. */
enum {
  QKE_DAG_PSYS_TARGET = 1,    /* a keyed or boids target object with a system at its index */
  QKE_DAG_PSYS_DUP_OB = 2,    /* rendered as object: the object drawn */
  QKE_DAG_PSYS_GROUP_OB = 3,  /* rendered as group: each group object */
  QKE_DAG_PSYS_FIELD = 4,     /* an effector that is a particle system: its object */
  QKE_DAG_PSYS_BOID_RULE = 5, /* a boid avoid or follow-leader rule's object */
};
typedef void (*QKE_DagParticleDependencyFn)(void *user, int kind, Object *other);

/* What the graph reads of curve data. */
struct QKE_DagCurveInfo {
  int flag;            /* the curve's flag; 0x8 "use_path" */
  int has_splines;     /* nurb not empty */
  int has_text;        /* str set */
  int has_font;        /* vfont set */
  Object *bevobj;      /* bevel object */
  Object *taperobj;    /* taper object */
  Object *textoncurve; /* text-on-curve object */
};

/* A pose-channel constraint target for the pose sort. */
typedef void (*QKE_DagPoseTargetFn)(void *user, Object *target, const char *subtarget,
                                    int constraint_type, int ik_flag, int ik_rootbone);

struct QKE_DagHooks {
  /* Animation kernel. */
  void (*foreach_constraint_target)(ListBase *constraints, QKE_DagConstraintTargetFn fn,
                                    void *user);
  /* Every constraint target of every pose channel of an armature object's pose. */
  void (*foreach_pose_constraint_target)(Object *ob, QKE_DagConstraintTargetFn fn, void *user);
  void (*foreach_driver_target)(AnimData *adt, QKE_DagDriverTargetFn fn, void *user);
  /* 1 when the action has F-curves or an NLA track has strips; then ors 0x2 into adt->recalc. */
  int (*animdata_tag_if_animated)(AnimData *adt);
  /* The pose sort: each of a channel's constraint targets with the IK data (flag, rootbone) of
   * IK constraints. */
  void (*pose_channel_foreach_target)(bPoseChannel *pchan, QKE_DagPoseTargetFn fn, void *user);

  /* Geometry kernel. */
  ID *(*object_shape_key)(Object *ob);
  /* Calls each modifier type's dependency callback (modifier, forest, scene, ob, node). */
  void (*modifiers_update_depgraph)(DagForest *forest, Scene *scene, Object *ob, DagNode *node);
  int (*modifiers_depend_on_time)(Object *ob);
  /* 1 when ob has a modifier of type enabled for the viewport or render. */
  int (*modifier_enabled_of_type)(Object *ob, int type);
  /* Fills info for a curve, surface or text object's curve data; 0 when it has none. */
  int (*curve_info)(Object *ob, QKE_DagCurveInfo *info);
  Object *(*metaball_basis)(Scene *scene, Object *ob);

  /* Physics kernel. */
  int (*particle_system_enabled)(Object *ob, ParticleSystem *psys);
  void (*particle_system_dependencies)(Scene *scene, Object *ob, ParticleSystem *psys,
                                       QKE_DagParticleDependencyFn fn, void *user);
  /* QKE_ptcache_reset_all_of_object: non-zero when something was reset. */
  int (*ptcache_reset_all_of_object)(Scene *scene, Object *ob, int mode);

  /* Window manager: calls fn with the screen of each window that shows one, in window order. */
  void (*wm_foreach_window_screen)(wmWindowManager *wm, void (*fn)(bScreen *screen, void *user),
                                   void *user);
};

extern QKE_DagHooks QKE_dag_hooks;
