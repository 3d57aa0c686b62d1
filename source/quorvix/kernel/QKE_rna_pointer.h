/* The data-access pointer (owner data block, struct type, data) that the context hands out,
 * and the calls the kernel makes into the data-access layer. That layer installs its functions
 * in QKE_rna_hooks at start-up; while they are empty, pointers are stored as given, without type
 * refinement, and a struct type derives only from itself. */
#pragma once

struct ID;
struct StructRNA;

/* Passed by value; the empty pointer has all three null. */
struct PointerRNA {
  ID *owner_id;    /* the data block data belongs to, or null */
  StructRNA *type; /* the data-access description of data */
  void *data;
};

struct QKE_RNAHooks {
  /* RNA_pointer_make: out := (owner_id, type, data), type refined until it no longer changes. */
  void (*pointer_make)(ID *owner_id, StructRNA *type, void *data, PointerRNA *out);
  /* RNA_pointer_make_for_id: out := the whole block, typed by its ID code and refined. */
  void (*pointer_make_for_id)(ID *id, PointerRNA *out);
  /* RNA_struct_derives_from: 1 when type is base or has it among its bases, else 0. */
  int (*struct_derives_from)(const StructRNA *type, const StructRNA *base);
};

/* Filled by the data-access layer at start-up; every slot may be null. Main thread. */
extern QKE_RNAHooks QKE_rna_hooks;

/* QKE_rna_hooks.pointer_make, or the three values unrefined without it. */
PointerRNA QKE_rna_pointer_make(ID *owner_id, StructRNA *type, void *data);
/* QKE_rna_hooks.pointer_make_for_id, or owner and data id with no type without it. */
PointerRNA QKE_rna_pointer_make_for_id(ID *id);
/* QKE_rna_hooks.struct_derives_from, or type == base without it; 0 for a null type. */
int QKE_rna_struct_derives_from(const StructRNA *type, const StructRNA *base);
