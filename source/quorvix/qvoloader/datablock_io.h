/* The data-block types of a document: what each type writes after its record, how its pointers
 * are restored when it is read (direct linking), and how its pointers to other data blocks are
 * resolved afterwards (library linking). Shared by the type writers and linkers of this module;
 * the writer core (writefile_intern.h) and the reader core (readfile_intern.h) call them through
 * their per-type slots.
 *
 * Restoring treats everything read as untrusted: every owned pointer is claimed through the
 * reader's checked lookups, counts are cut to what the relinked array holds, character arrays
 * are terminated and nesting is capped, so a damaged document yields a smaller but consistent
 * data block. */
#pragma once

#include "readfile_intern.h"

#include "listbase_types.h"

#include <cstddef>

struct AnimData;
struct bNodeTree;
struct CurveMapping;
struct CustomData;
struct FileData;
struct ID;
struct IDProperty;
struct Library;
struct MDeformVert;
struct MDisps;
struct MTFace;
struct Main;
struct PackedFile;
struct PreviewImage;
struct WriteData;

/* Deepest nesting of sequence meta strips and linked-data walks that a read keeps (the reader
 * core caps ID-property groups itself); members below it are dropped, so no walk can exhaust the
 * stack. */
#define QVO_MAX_NESTING 64
/* The same for NLA meta strips, which the animation system nests deeper. */
#define QVO_MAX_NLA_NESTING 256

/* ---------------------------------------------------------------------- */
/* Shared sub-writers ("DATA" blocks after the record that owns them)      */

/* A raw block of block_length bytes keyed by key, holding data_length bytes of data and zeros
 * after them (block_length >= data_length). */
void qvo_write_raw_padded(WriteData *wd, const void *key, size_t block_length, const void *data,
                          size_t data_length);
/* The property's record, then its data. Null: nothing. */
void qvo_write_id_property(WriteData *wd, const IDProperty *prop);
/* What the property owns: string text, array buffer (and the groups of a group array), group
 * members, the records and data of a property array. */
void qvo_write_id_property_data(WriteData *wd, const IDProperty *prop);
/* The block's own ID properties; nothing when it has none. */
void qvo_write_id_properties_of(WriteData *wd, const ID *id);
/* The AnimData record, its drivers, overrides and NLA tracks with their strips. Null: nothing. */
void qvo_write_animdata(WriteData *wd, const AnimData *adt);
/* Each F-curve with its keys, samples, path, driver (variables and the paths of their targets)
 * and modifiers; each modifier's settings (those its type names), then its record. */
void qvo_write_fcurves(WriteData *wd, const ListBase *fcurves);
void qvo_write_fmodifiers(WriteData *wd, const ListBase *modifiers);
/* Each strip, its F-curves and modifiers, then its member strips, recursively. */
void qvo_write_nla_strips(WriteData *wd, const ListBase *strips);
/* The mapping and the points of its four curves. Null: nothing. */
void qvo_write_curvemapping(WriteData *wd, const CurveMapping *cumap);
/* A node tree's animation data, nodes, node storage, sockets and links; the embedded form
 * writes the tree record first (nothing for null). */
void qvo_write_nodetree_contents(WriteData *wd, const bNodeTree *ntree);
void qvo_write_embedded_nodetree(WriteData *wd, const bNodeTree *ntree);
/* The preview and its pixels; the large picture only when the preferences save large previews
 * (it is cleared for the write and put back). Null: nothing. */
void qvo_write_preview(WriteData *wd, PreviewImage *prv);
/* The packed file's record and its size bytes (zeros past what its data block holds). Null:
 * nothing. */
void qvo_write_packedfile(WriteData *wd, const PackedFile *pf);
/* A mesh's vertex, edge or face layers of count elements; layers of partial_type (-1: none)
 * have partial_count elements. External layers are saved to their file first unless this is an
 * undo write. id is the mesh. */
void qvo_write_customdata(WriteData *wd, ID *id, CustomData *data, int count, int partial_type,
                          int partial_count);
/* count deform vertices and the weights of each. */
void qvo_write_dverts(WriteData *wd, int count, const MDeformVert *dverts);
/* count displacement records and, unless external, their displacements. */
void qvo_write_mdisps(WriteData *wd, int count, const MDisps *mdisps, int external);

/* 1 when the block goes into this write: it has users, or this is an undo step. */
int qvo_writer_selects(const WriteData *wd, const ID *id);

/* ---------------------------------------------------------------------- */
/* Shared restore rules (direct linking)                                   */

/* Terminates a character array read from a document. */
template <size_t N> inline void qvo_terminate(char (&text)[N])
{
  text[N - 1] = '\0';
}

/* Clears every pointer field of *record (program struct struct_name, nested structs included)
 * and returns the record as it was read: a rule takes back from it only the fields it restores
 * or leaves for library linking, so a field it does not know (one added to the struct later)
 * never keeps an old address. A data block's rule puts the ID header back, a list member's its
 * links. */
template <typename T> inline T qvo_take_pointers(FileData *fd, const char *struct_name, T *record)
{
  T stored = *record;
  qvo_clear_record_pointers(fd, struct_name, record, 1);
  return stored;
}

/* Owned records of a struct whose count lives in the owner: the record of old when it holds
 * records of struct_name, and *count cut to the records it holds (0 with null). count may be
 * null (one record needed). */
void *qvo_restore_struct_array(FileData *fd, const void *old, const char *struct_name, int *count);
/* An owned raw array: the record of old and *count cut to its length / element_size (0 with
 * null; an element_size of 0 drops the array). */
void *qvo_restore_raw_array(FileData *fd, const void *old, size_t element_size, int *count);

/* *adt claimed and restored (null when missing). */
void qvo_restore_animdata(FileData *fd, AnimData **adt);
/* The list relinked, then each F-curve's arrays (counts cut to what they hold), path, group
 * reference, driver and modifiers; each modifier's settings as its type's record. */
void qvo_restore_fcurves(FileData *fd, ListBase *fcurves);
void qvo_restore_fmodifiers(FileData *fd, ListBase *modifiers);
/* A relinked strip list: member strips (depth below QVO_MAX_NLA_NESTING), F-curves, modifiers. */
void qvo_restore_nla_strips(FileData *fd, ListBase *strips, int depth);
/* *cumap claimed and restored (null when missing). */
void qvo_restore_curvemapping(FileData *fd, CurveMapping **cumap);
/* The tree owned by a material, texture or scene, restored; null when old is not one. */
bNodeTree *qvo_restore_embedded_nodetree(FileData *fd, const void *old);
/* The preview of old, its pixels checked against its sizes; null when missing. */
PreviewImage *qvo_restore_preview(FileData *fd, const void *old);
/* The packed file of old with its bytes; null when the record is missing, its size is negative
 * or its bytes are missing or shorter than size (what was claimed is freed, with a console line
 * giving the sizes). seek is cut into [0, size]. */
PackedFile *qvo_restore_packedfile(FileData *fd, const void *old);
/* A custom-data set of count elements: layers checked, arrays relinked, the set made
 * consistent (CustomData_check_loaded_set). The count the set now holds: count, or the longest
 * array stored when count's arrays would be larger than the whole document. */
int qvo_restore_customdata(FileData *fd, CustomData *data, int count);
/* count deform vertices: each one's weights relinked and cut to what was stored. */
void qvo_restore_dverts(FileData *fd, int count, MDeformVert *dverts);
/* count displacement records: each one's displacements relinked and cut. */
void qvo_restore_mdisps(FileData *fd, int count, MDisps *mdisps, int external);

/* ---------------------------------------------------------------------- */
/* Shared resolve rules (library linking)                                  */

/* *field resolved to a whole data block of code (0: any code), looked up on behalf of owner's
 * library, or null; user adds one user to the block found. */
void qvo_resolve_id(FileData *fd, const ID *owner, void *field, short code, int user);
void qvo_resolve_animdata(FileData *fd, const ID *owner, AnimData *adt);
/* A node tree's animation data, grease pencil and node data blocks (null: nothing). */
void qvo_resolve_nodetree(FileData *fd, const ID *owner, bNodeTree *ntree);
void qvo_resolve_fcurves(FileData *fd, const ID *owner, ListBase *fcurves);
/* The scripts of a modifier list's script modifiers. */
void qvo_resolve_fmodifiers(FileData *fd, const ID *owner, ListBase *modifiers);
void qvo_resolve_nla_strips(FileData *fd, const ID *owner, ListBase *strips);
/* Face UV images of count faces; an image found with no users gets one. */
void qvo_resolve_mtfaces(FileData *fd, const ID *owner, MTFace *faces, int count);
/* The face-image layers (face UVs, texture polygons) of a custom-data set of count faces. */
void qvo_resolve_customdata_mtfaces(FileData *fd, const ID *owner, CustomData *fdata, int count);

/* ---------------------------------------------------------------------- */
/* Registration                                                            */

/* Fill the writer's and the reader's per-type slots of the types built so far. */
void qvo_register_type_writers(void);
void qvo_register_direct_linkers(void);
void qvo_register_lib_linkers(void);

/* Clears what a script data block's file installed (the callbacks, its namespace and flags):
 * they belonged to the scripting layer of the session that saved it. */
void qvo_script_runtime_clear(struct Script *script);
