/* The modifier types: one constant record per type number, put into the geometry kernel's type
 * table (QKE_modifier_type_register) once per process.
 *
 * Types whose behaviour is not built yet have records with their names, sizes, kind and flags
 * and the shared callbacks only; their own slots stay empty until their module part lands. */
#pragma once

struct ModifierTypeRecord;

/* Registers the 35 records. The first call fills the table (std::call_once), later calls do
 * nothing; it must run before any thread evaluates modifiers. */
void QKE_modifier_types_fill(void);
/* The record this module holds for a type number, or null outside 0..34. */
const ModifierTypeRecord *MOD_type_record(int type);
/* Start-up of the module: the type table and the hook slots this module fills in the modules
 * below it (the document reader's expansion of modifier data blocks). */
void MOD_modifiers_init(void);
