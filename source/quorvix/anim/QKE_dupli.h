/* Dupli lists: the instances an object generates (its children at its vertices or faces,
 * itself at a series of frames, the members of a group), each an existing object with the world
 * matrix to draw it at. While a list exists the instanced objects carry their parent's layers
 * (and top-level group members the instance matrix); releasing the list puts them back. */
#pragma once

struct ID;
struct ListBase;
struct Object;
struct Scene;

ListBase *QKE_object_make_duplilist(Scene *scene, Object *ob);
void QKE_object_release_duplilist(ListBase *list);
/* An estimate of the number of instances. */
int QKE_object_dupli_count(Object *ob);
void dupli_list_fill(ID *id, Scene *scene, Object *ob, ListBase *list, const float space[4][4],
                     int level, int animated);
