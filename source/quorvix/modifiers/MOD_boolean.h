/* Calls of the thin modifiers into subsystems built above or beside this module. */
#pragma once

struct DerivedMesh;
struct Object;
struct PBVH;
struct SculptSession;

struct MOD_ThinHooks {
  /* Boolean modeller: the result of operation (1 intersect, 2 union, 3 difference) of dm (ob's)
   * with operand_dm (operand's), a new mesh the caller owns; null when it fails. Unset: the
   * boolean fails. */
  DerivedMesh *(*boolean_dm_new)(DerivedMesh *operand_dm, Object *operand, DerivedMesh *dm,
                                 Object *ob, int operation);
  /* Sculpting: makes pbvh the hierarchy ss works on. Unset: the session keeps its own. */
  void (*sculptsession_pbvh_set)(SculptSession *ss, PBVH *pbvh);
};

extern MOD_ThinHooks MOD_thin_hooks;
