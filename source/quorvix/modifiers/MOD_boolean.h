/* Calls of the thin modifiers into subsystems built above or beside this module. */
#pragma once

struct DerivedMesh;
struct Object;
struct PBVH;
struct SculptSession;

struct MOD_ThinHooks {
  /* Sculpting: makes pbvh the hierarchy ss works on. Unset: the session keeps its own. */
  void (*sculptsession_pbvh_set)(SculptSession *ss, PBVH *pbvh);
};

extern MOD_ThinHooks MOD_thin_hooks;

struct CSG_Iterator;

/* The boolean of dm (ob's, the modeller's A) with operand_dm (operand's, B), operation as the
 * modifier passes it (1 intersect, 2 union, 3 difference); a new mesh in ob's local space, or
 * null when either mesh has no faces or the operation fails. */
DerivedMesh *QKE_boolean_dm_new(DerivedMesh *operand_dm, Object *operand, DerivedMesh *dm,
                                Object *ob, int operation);
/* Input iterators over a mesh in world space; a null record, or no memory, leaves it as it is. */
void boolean_vertex_iterator_init(CSG_Iterator *it, DerivedMesh *dm, Object *ob);
void boolean_face_iterator_init(CSG_Iterator *it, Object *ob, DerivedMesh *dm, int offset);
void boolean_iterators_free(CSG_Iterator *vertices, CSG_Iterator *faces);
