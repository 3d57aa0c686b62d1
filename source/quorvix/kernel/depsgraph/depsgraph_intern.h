/* Shared by the dependency-graph files of the kernel only. */
#pragma once

#include "QKE_depsgraph.h"

#include "object_types.h"

#include <cstddef>

struct Base;
struct Scene;

/* The node-kind switch: 0 data blocks (the default), 1 pose channels. */
void qke_dag_set_pose_mode(int pose_mode);
/* The printed name of a node: a block's name without its code, a pose channel's name. */
const char *qke_dag_node_name(const DagNode *node);
/* A block's animation data (the pointer right behind the header), or null. */
AnimData *qke_dag_animdata_of_id(ID *id);

/* True when the build of ob reads none of its own relations: an empty without data, animation
 * data, parent, proxy, instanced group or particle system. Its build only hands the object to
 * the hooks and links it to the root. */
inline bool qke_dag_object_is_plain(const Object *ob)
{
  return ob->type == OB_EMPTY && !ob->data && !ob->adt && !ob->parent && !ob->proxy &&
         !ob->dup_group && !ob->particlesystem.first;
}

/* The walk of a long base list on a thread kept for it (depsgraph_list_walk.cpp). pays: whether
 * a list of about expected bases is worth it (and a second processor is there). begin hands the
 * list from first (and its last base) to the thread, which writes each base and its object into
 * bases and objects (capacity entries each, at least 2): the list's front in list order from
 * the arrays' start, and its end, walked from last, into the arrays' last entries; false when
 * the thread is busy with another build or cannot be had: the caller then walks the list itself.
 * plain (capacity entries, optional) gets for each entry of the end whether its object is plain
 * (qke_dag_object_is_plain), for each of the front 0: the front is built while the walk goes
 * on, the end after it, with the kinds the walk read.
 * wait returns how many front entries are written, spinning until there are more than have or
 * the walk has ended (*r_ended). end waits for the end and returns the first base left unwalked
 * because the arrays were full (null: the whole list), and in *r_tail how many entries end the
 * arrays: the list is the front, then those, in array order. */
bool qke_dag_list_walk_pays(int expected_bases);
/* Whether a list of about expected bases is long enough to be walked from both ends. */
bool qke_dag_list_walk_long(int expected_bases);
bool qke_dag_list_walk_begin(Base *first, Base *last, Base **bases, Object **objects,
                             unsigned char *plain, int capacity);
int qke_dag_list_walk_wait(int have, bool *r_ended);
Base *qke_dag_list_walk_end(int *r_tail);
/* The same walk on the calling thread, where no second processor is allowed: the two chains of
 * misses are in flight at once there too, and the objects' kinds are told for the front as well
 * (plain as above for every entry). Returns the first base left unwalked (null: the whole list)
 * with the front's entries in *r_front and the end's in *r_tail. */
Base *qke_dag_list_walk_here(Base *first, Base *last, Base **bases, Object **objects,
                             unsigned char *plain, int capacity, int *r_front, int *r_tail);
/* The expected base count from which the list is walked aside or, on one processor, walked
 * from both ends before it is built (16384); tests change it. */
void qke_dag_set_list_walk_min_bases(int count);

/* dag_get_node for an object. */
DagNode *qke_dag_get_object_node(DagForest *forest, Object *ob);

/* Pointer map: the value stored for key, or null. */
void *qke_dag_map_lookup(const DagMap *map, const void *key);
/* Starts loading the table slot of key, for a lookup soon after. */
void qke_dag_map_prefetch(const DagMap *map, const void *key);
/* Stores value (not null) for key, which must be absent; false on no memory. */
bool qke_dag_map_insert(DagMap *map, const void *key, void *value, int size_hint);
/* Takes key's entry out of the map; false when it has none. */
bool qke_dag_map_remove(DagMap *map, const void *key);
void qke_dag_map_free(DagMap *map);

/* Zeroed records of size from the pool's guarded chunks (named name); null on no memory. */
void *qke_dag_pool_alloc(DagPool *pool, size_t size, const char *name);
/* Keeps the pool's chunks for the next records; the records handed out are gone. */
void qke_dag_pool_reset(DagPool *pool);
void qke_dag_pool_free(DagPool *pool);

/* Empties the forest for a rebuild, keeping its chunks and hash table. */
void qke_dag_forest_reset(DagForest *forest);

/* A guarded growable array of fixed-size frames: the explicit stacks of the graph walks, which
 * recursion would overflow on long parent chains. */
struct qke_DagStack {
  char *data;
  int frame_size;
  int count;
  int capacity;
};

void qke_dag_stack_init(qke_DagStack *stack, int frame_size);
/* A zeroed frame on top, or null on no memory (the stack is unchanged). */
void *qke_dag_stack_push(qke_DagStack *stack);
/* The top frame, or null when empty. */
void *qke_dag_stack_top(qke_DagStack *stack);
void qke_dag_stack_pop(qke_DagStack *stack);
void qke_dag_stack_free(qke_DagStack *stack);

/* Scene sort with the walk of the pose sort: the depth-first walk from root; each finished
 * node other than the root is handed to finish in finishing order. Stops when the root is
 * popped. The nodes' colours are reset first, unless colors_white says they all are. *r_back_edge
 * (optional) is set when the walk meets a relation back to a node on its stack: a cycle. A
 * finished node's parent list moves to its scan (parent and parent_count are emptied).
 * Returns the nodes the walk reached, root included (0 without memory for its stack). */
int qke_dag_depth_first_finish(DagForest *forest, DagNode *root,
                               void (*finish)(DagNode *node, void *user), void *user,
                               bool *r_back_edge, bool colors_white);
