/* Game properties: the typed named values of an object's `prop` list that the game engine's
 * logic reads and writes. Creating, re-initialising after a change of kind, copying, freeing,
 * finding and setting by name, unique names and the value as text.
 *
 * Properties and their text buffers live in guarded memory and are freed here. Main thread. */
#pragma once

#include "property_types.h"

struct ListBase;
struct Object;

/* A new zeroed property ("property") of kind, set up by QKE_property_init and named "prop";
 * null on no memory. Free with QKE_property_free. */
bProperty *QKE_property_new(int kind);
/* Frees a separate value buffer, clears poin and data, then sets up the storage of the
 * property's current type (a string gets a zeroed 128-byte "property string"; when that cannot
 * be had, poin stays null). Use it after changing type. Null: nothing. */
void QKE_property_init(bProperty *prop);
/* Frees the value buffer and the record. The property must not be in a list. Null: nothing. */
void QKE_property_free(bProperty *prop);
/* Unlinks and frees every property of list. */
void QKE_properties_free(ListBase *list);
/* Frees destination's properties, then appends a copy of each of source's, each with its own
 * value storage. A property that cannot be copied (no memory) is left out. */
void QKE_properties_copy(ListBase *destination, const ListBase *source);
/* The object's property named exactly name, or null (also for a null object or name). */
bProperty *QKE_game_property_find(Object *ob, const char *name);
/* Replaces the object's property of prop's name (unlinked and freed) by a copy of prop appended
 * to the list; prop itself stays the caller's. */
void QKE_object_property_set(Object *ob, const bProperty *prop);
/* Writes the value as text into out, which must hold GPROP_STRING_LEN (128) bytes: "%d" for
 * bool and int, "%f" for float and timer, the text (cut to 127 characters) for a string.
 * Other kinds and a null out write nothing. */
void QKE_property_value_string(const bProperty *prop, char *out);
/* Makes prop's name unique in its list, first (null: found by walking back from prop) being
 * the list's head. A clash renames prop to its name without trailing digits plus the smallest
 * free number: a second "prop" becomes "prop0". With force, prop keeps its name and every other
 * property with that name is renamed instead. */
void QKE_property_make_unique(bProperty *first, bProperty *prop, int force);

