/* The document reader's state, its blocks and address maps, and the per-type dispatch that the
 * direct-linking and library-linking code of each data-block type fills.
 *
 * A read: open and check (header, schema), the top-level block loop (every data block with its
 * "DATA" sub-blocks, converted to the program's layout and direct-linked), version patching,
 * library reading, joining the mains, library linking, node-tree verification, library paths,
 * and last the file-global record.
 *
 * Everything read from a document is untrusted. Pointers inside records hold the writer's
 * addresses ("old" addresses): keys, never dereferenced. A linker turns them into records only
 * through the lookups below, which check what an address resolves to (the struct and count of a
 * typed field, the length of an array, the code of an ID pointer) and give null for anything
 * else. An owning lookup claims its record, so no record gets two owners and no list can loop.
 *
 * One reader state per thread; the undo memory-file source keeps a process-wide position cache,
 * so only one undo read runs at a time. */
#pragma once

#include "MEM_guardedalloc.h"

#include "QVO_readfile.h"

#include "listbase_types.h"

#include <cstddef>
#include <cstdint>

struct FileData;
struct ID;
struct IDProperty;
struct Library;
struct Main;
struct MemFile;
struct ReportList;
struct SDNA;
struct Scene;

/* ---------------------------------------------------------------------- */
/* Blocks                                                                  */

/* A block header in the program's own form: code and counts in the program's byte order, the
 * old address widened or narrowed to a program pointer. */
struct BHead {
  int code;
  int len; /* bytes of data behind the header, never negative */
  const void *old;
  int SDNAnr; /* struct index in the document's schema; 0 for raw data */
  int nr;     /* record count */
};

/* A block as kept in the reader's list ("new_bhead"); len bytes of data follow it directly. */
struct BHeadNode {
  BHeadNode *next, *prev;
  int swapped; /* 1 once the records were put into the program's byte order */
  int pad;
  BHead bhead;
};

/* The data of a block: right behind its header. */
/* MEM_free_block reports a null block; records read from a document may lack any part. */
inline void qvo_free_if_set(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

inline void *qvo_bhead_data(BHead *bhead)
{
  return bhead + 1;
}
inline const void *qvo_bhead_data(const BHead *bhead)
{
  return bhead + 1;
}

/* ---------------------------------------------------------------------- */
/* Address maps                                                            */

/* OldNewEntry.flags */
#define QVO_ENTRY_CLAIMED 1   /* an owning lookup took the record */
#define QVO_ENTRY_COMPLETE 2  /* library map: a whole data block (not a placeholder) */
#define QVO_ENTRY_DUPLICATE 4 /* data map: a later record under an address already mapped */

struct OldNewEntry {
  const void *old;
  void *newp;
  int nr;           /* uses (data, image and global maps) or the block code (library map) */
  int flags;        /* QVO_ENTRY_* */
  int struct_index; /* program schema struct of the record, -1 for raw data */
  int count;        /* records of that struct */
  size_t length;    /* bytes of the record */
};

struct OldNewMap {
  OldNewEntry *entries; /* "OldNewMap.entries" */
  int nentries;
  int entriessize;
  int sorted; /* the first `sorted` entries are in ascending order of old address */
  int lasthit;
  /* Hash index of old addresses over the first `indexed` entries (slot: entry index + 1, 0
   * empty; each address at its first entry), built on the first lookup the last hit does not
   * answer, so a map read out of order is searched in constant time too. */
  int *index;
  int index_size; /* slots, a power of two; 0 without an index */
  int indexed;
};

OldNewMap *qvo_map_new(void);
/* Nothing for a null old or new address. Entries carry no struct (raw, length 0); the library
 * map takes them as whole data blocks. False when memory ran out. */
bool qvo_map_insert(OldNewMap *map, const void *old, void *newp, int nr);
/* An entry with what the record is, for the checked lookups. */
bool qvo_map_insert_record(OldNewMap *map, const void *old, void *newp, int nr, int flags,
                           int struct_index, int count, size_t length);
/* Library-map lookup without counting: an entry with this old address that holds a whole data
 * block, of code (0: any code), and when lib is given one that has a library. Null otherwise. */
ID *qvo_map_lookup_lib(OldNewMap *map, const void *old, const Library *lib, short code);
/* Frees the record of every entry no owning lookup claimed, and nulls its address. */
void qvo_map_drop_unreferenced(OldNewMap *map);
/* Count 0, capacity kept. */
void qvo_map_clear(OldNewMap *map);
/* Null: nothing. Records are not freed. */
void qvo_map_free(OldNewMap *map);
/* Stable sort by old address (unsigned); later insertions stay unsorted and are still found. */
void qvo_map_sort(OldNewMap *map);

/* The key of a stored address (file pointer size, file byte order) as the program holds it:
 * 8-byte addresses byte-reversed for the other byte order, then narrowed to (value >> 3) for a
 * 4-byte program; 4-byte addresses sign-extended for an 8-byte program. Headers, pointer
 * fields and pointer arrays all get this same rule, so keys keep matching. */
uintptr_t qvo_address_key(const FileData *fd, const unsigned char *stored);
/* Marks every data-map entry whose old address an earlier entry has: lookups skip it, so the
 * first record under an address wins every lookup, and it is freed with the unclaimed ones. */
void qvo_datamap_mark_duplicates(FileData *fd);
/* Ends the data map's use for one data block: shared fields without an owner are nulled, the
 * records no owning lookup claimed are freed, and the map is emptied. */
void qvo_datamap_finish(FileData *fd);

/* Placeholders ("ID" blocks, library-map number ID_ID) that library reading replaces. Every
 * entry of fd's library map whose new address is match and whose number is ID_ID gets id (null
 * allowed) and id's code. */
void qvo_replace_placeholder(FileData *fd, const void *match, ID *id);
/* In the library maps of the readers of every main of mainlist (a library's reader, or fd for a
 * main without one): every entry whose new address is placeholder gets id (or null), so no map
 * keeps the placeholder once it is freed. */
void qvo_replace_placeholder_all(FileData *fd, ListBase *mainlist, const ID *placeholder, ID *id);

struct qvo_Replacement {
  const ID *placeholder;
  ID *id; /* may be null */
};
/* The same for count placeholders at once, in one pass over each map: the placeholders must
 * all still be allocated (no new record may share an address with one). */
void qvo_replace_placeholders_all(FileData *fd, ListBase *mainlist,
                                  const qvo_Replacement *replacements, int count);

/* ---------------------------------------------------------------------- */
/* Reader state                                                            */

/* FileData.flags */
#define QVO_FD_SWITCH_ENDIAN 1   /* the document's byte order is not the program's */
#define QVO_FD_FILE_POINTER_4 2  /* the document stores 4-byte addresses */
#define QVO_FD_POINTER_DIFFERS 4 /* the document's address size is not the program's */
#define QVO_FD_HEADER_OK 8       /* header recognised */
#define QVO_FD_NOT_MY_BUFFER 16  /* buffer or memory file belongs to the caller */
#define QVO_FD_NOT_MY_LIBMAP 32  /* libmap is lent by another reader */
#define QVO_FD_COMPRESSED 64     /* the gzip stream inflates (the file is not plain) */

/* ID.flag bits the reader sets (the kernel's own bits are in id_types.h). */
#define QVO_ID_FLAG_TEST 8       /* read in this pass, still to be expanded */
#define QVO_ID_FLAG_READ 16      /* a placeholder still to be read from its library */
#define QVO_ID_FLAG_NEED_LINK 32 /* pointers to other data blocks not resolved yet */

/* FileData.damage */
#define QVO_DAMAGE_CUT 1       /* the source ended inside a block */
#define QVO_DAMAGE_NO_END 2    /* the source ended between blocks, before "ENDB" */
#define QVO_DAMAGE_NEGATIVE 3  /* a block claims a negative length */
#define QVO_DAMAGE_TOO_LONG 4  /* a block claims more than the source can still hold */
#define QVO_DAMAGE_NO_CODE 5   /* a block header of zeros: no block at all */
#define QVO_DAMAGE_STREAM 6    /* the compressed stream is corrupt, cut off or fails its check */
#define QVO_DAMAGE_NO_MEMORY 7 /* no memory for a block */

/* Delivers up to count bytes into dest; returns the bytes delivered, or -1 on a stream error. */
typedef int (*QVO_ReadFn)(FileData *fd, void *dest, int count);

struct qvo_BHeadSort {
  BHead *bhead;
  uintptr_t old;
};

struct qvo_SharedField {
  void **field;
  int entry;
};

struct FileData {
  ListBase listbase; /* BHeadNode, in file order */
  int flags;         /* QVO_FD_* */
  int eof;           /* set once a read came up short or a block was malformed */
  int64_t buffersize;
  int64_t seek; /* bytes consumed from the source */
  /* Bytes the source holds in all, -1 when unknown (a compressed file, a pipe): a block longer
   * than what is left is refused before anything is allocated for it. */
  int64_t source_size;
  /* Bytes of a gzip-compressed file, -1 when unknown or not compressed: what is left of it
   * bounds what it can still inflate to, so a block longer than that is refused too. */
  int64_t compressed_size;
  /* Why the blocks ended early (QVO_DAMAGE_*, 0: they did not), where the block that ended
   * them starts, and the length it claimed; reported by qvo_report_damage. */
  int damage;
  int damage_length;
  int64_t damage_at;
  /* Records that claim more than their blocks hold (read cut to what is there): how many, and
   * what the first was; reported by qvo_report_damage too. */
  int record_damage;
  char record_damage_first[256];
  /* Data blocks read while no data-block readers were installed at all, so with their links
   * cleared; reported by qvo_report_damage as well. */
  int unlinked_blocks;
  QVO_ReadFn read;
  const char *buffer;
  MemFile *memfile; /* an undo read */
  /* An undo read's library mains of the old main (the old main first), null otherwise; when a
   * block has to be read from its library again they all move to mainlist, and are counted. */
  ListBase *undo_mainlist;
  int undo_mains_taken;
  int filedes;      /* -1 when none */
  void *gzfiledes;  /* gzFile */
  char relabase[240];

  SDNA *filesdna;
  SDNA *memsdna;
  unsigned char *compflags; /* per file struct: SDNA_STRUCT_* */
  int *file_to_mem;         /* per file struct: the program struct of the same name, or -1 */
  int fileversion;
  int id_name_offs; /* of ID.name in stored records, -1 when the schema has none */
  int id_name_size; /* bytes of ID.name in stored records */
  int globalf, fileflags;

  OldNewMap *datamap, *globmap, *libmap, *imamap;
  /* Shared (non-owning) pointer fields of the data block being read; each is nulled when its
   * record ends up with no owner. */
  qvo_SharedField *shared_fields;
  int shared_count, shared_size;

  qvo_BHeadSort *bheadmap; /* "bheadsort" */
  int tot_bheadmap;
  /* Hash of the data blocks by code and name (first block of each), built on the first
   * placeholder read from this document; slots of null or a block. */
  BHead **bhead_names;
  int bhead_names_size;
  /* Whether every named block of the code bhead_prefix_code has a stored name starting with
   * that code's two letters: 0 not yet known, 1 yes, -1 no. Linking by name uses the hash only
   * then. */
  int bhead_prefix_code;
  int bhead_prefixes;
  /* During expansion: the data blocks of the mains' lists by list and name (see
   * readfile_library.h); null otherwise. */
  struct qvo_IDNames *id_names;

  ListBase mainlist;
  ReportList *reports;
};

/* A new state with the program's schema and the data, global and library maps. Null on no
 * memory. */
FileData *qvo_filedata_new(void);
/* Closes and frees everything the state owns (not the mains of mainlist). Null: nothing. */
void qvo_filedata_free(FileData *fd);

/* Bytes the source can still deliver at most, -1 when unbounded (a pipe). Exact for memory,
 * undo memory files and plain files; for a gzip file what its unread compressed bytes can
 * inflate to. */
int64_t qvo_source_bound(const FileData *fd);
/* When the blocks of fd ended early, a warning in fd's report list naming the document (name,
 * else the reader's path) and what was dropped. */
void qvo_report_damage(FileData *fd, const char *name);
/* Counts a record that claims more than its block holds; the first one's printf-style text is
 * kept for qvo_report_damage. */
void qvo_note_record_damage(FileData *fd, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* A checked reader state, or null with an error in reports ("Unable to open", "Unable to read",
 * "File is not a Quorvix file", "File incomplete", "Compressed data is damaged" and the damaged
 * schema texts). The buffer and memory file stay the
 * caller's and must outlive the state. */
FileData *qvo_open_file(const char *path, ReportList *reports);
FileData *qvo_open_memory(const void *buffer, int64_t size, ReportList *reports);
FileData *qvo_open_memfile(MemFile *memfile, ReportList *reports);

/* The block walk. first and next read further blocks from the source when the list has no
 * more; prev never reads. Null at the end. */
BHead *qvo_bhead_first(FileData *fd);
BHead *qvo_bhead_next(FileData *fd, BHead *bhead);
BHead *qvo_bhead_prev(FileData *fd, BHead *bhead);
/* The block whose old address is old (reads all remaining blocks on first use), or null. */
BHead *qvo_bhead_find_old(FileData *fd, const void *old);
/* The stored ID name (two code letters first) of a data-block record, terminated, into name
 * (24 bytes); false, with name empty, when the block is too short or the schema has no ID. */
bool qvo_bhead_id_name(const FileData *fd, const BHead *bhead, char name[24]);

/* A new record of the block in the program's layout, or null (empty block, bad struct index or
 * count, struct the program no longer has). The allocation tag must be a string literal. */
void *qvo_read_struct(FileData *fd, BHead *bhead, const char *alloc_name);
/* The same, only when the block stores struct struct_name (the document's name for it). */
void *qvo_read_struct_of(FileData *fd, BHead *bhead, const char *struct_name,
                         const char *alloc_name);

/* Reads the "DATA" blocks from bhead on into the data map (records under tag); returns the first
 * block that is not one. */
BHead *qvo_read_subblocks(FileData *fd, BHead *bhead, const char *tag);
/* Reads a data block and its "DATA" sub-blocks into main and direct-links it; returns the block
 * after the sub-blocks. r_id, when given, receives the new data block or null. A block whose
 * code has no list in main, or whose struct is not that code's struct, is skipped. */
BHead *qvo_read_datablock(FileData *fd, Main *main, BHead *bhead, int flag, ID **r_id);
/* The whole read, from the first block; the state's blocks, maps and mains are used up. A
 * damaged document gives what could be read (possibly an empty main); null only when memory
 * ran out. The caller frees the state afterwards and owns the result. */
QuorvFileData *qvo_read_document(FileData *fd, const char *path);
/* Copies the sub-version and minimum versions of the document's "GLOB" into main. */
void qvo_read_file_versions(FileData *fd, Main *main);

/* A data block qvo_read_datablock appended to list: enters the expansion's name index. */
void qvo_id_names_added(FileData *fd, const ListBase *list, ID *id);

/* ---------------------------------------------------------------------- */
/* Checked lookups for linkers                                             */

/* Data map, owning: the record of old, claimed, when it is a record of the program struct
 * struct_name holding at least count records (count >= 0). Null for a null or unknown address,
 * a record claimed before, another struct, or too few records. */
void *qvo_new_struct_address(FileData *fd, const void *old, const char *struct_name, int count);
/* Data map, owning: the record of old when it holds records of struct_name, however many;
 * r_count receives how many (0 with null). For arrays whose count the caller then cuts. */
void *qvo_new_struct_records(FileData *fd, const void *old, const char *struct_name, int *r_count);
/* Data map, owning: any record of at least count elements of element_size bytes. */
void *qvo_new_array_address(FileData *fd, const void *old, size_t element_size, int64_t count);
/* Data map, owning: a string record, terminated within its length (the last byte is made 0
 * when it holds none). r_length (may be null) receives the record's length. */
char *qvo_new_string_address(FileData *fd, const void *old, size_t *r_length);
/* Data map, owning, untyped: any record; r_length receives its length in bytes. For records
 * whose size the caller derives from the length alone. */
void *qvo_new_data_record(FileData *fd, const void *old, size_t *r_length);
/* Data map, non-owning: *field (an old address) becomes the record when it is of struct_name
 * with at least count records (struct_name null: any record of at least count bytes), else
 * null. For pointers into records some other field owns (an active element, an alias of a
 * layer's array); when the data block is done, *field is nulled again if no owning lookup
 * claimed that record. field must stay valid until then. */
void qvo_relink_shared(FileData *fd, void **field, const char *struct_name, int count);
/* Forgets the shared fields lying in record (size bytes), which is about to be freed before
 * the data block is done. */
void qvo_relink_shared_forget(FileData *fd, const void *record, size_t size);
/* Data map, owning: a pointer array of at least count pointers, converted to the program's
 * pointer size (the elements stay old addresses of the document). Null as above. */
void **qvo_new_pointer_array(FileData *fd, const void *old, int count);
/* Converts an already relinked pointer array (*array) to the program's pointer size in place;
 * its length comes from its allocation. */
void qvo_convert_pointer_array(FileData *fd, void **array);

/* Relinks a list: each node is claimed as a record of struct_name (null: any record of at least
 * a Link); the walk stops at a node that is missing, of another struct or already claimed (a
 * loop), and last becomes the final node. */
void qvo_relink_list(FileData *fd, ListBase *list, const char *struct_name);
/* The same, also entering every node into the global map. */
void qvo_relink_global_list(FileData *fd, ListBase *list, const char *struct_name);
/* Global map, non-owning: a record of struct_name entered by qvo_relink_global_list. */
void *qvo_new_global_address(FileData *fd, const void *old, const char *struct_name);

/* Library map: the data block of old, of code (0: any code), when it is a whole data block; a
 * lookup for linked data (lib given) accepts only linked data blocks. */
ID *qvo_new_lib_address(FileData *fd, const Library *lib, const void *old, short code);
/* The same, adding one user to the data block found. */
ID *qvo_new_lib_address_user(FileData *fd, const Library *lib, const void *old, short code);
/* Image map (undo reads only), owning: the image buffer, GPU texture, render result or node
 * preview of the previous main, taken over once; null without an image map. */
void *qvo_new_image_address(FileData *fd, const void *old);

/* Restores an ID-property tree read from the document (relinks its data, byte order when
 * switch_endian). Data that does not resolve leaves an empty property. */
void qvo_restore_idprops(FileData *fd, IDProperty *prop, int switch_endian);
/* Nulls every pointer field of count records of program struct struct_name (nested structs
 * included): a record no linker handles keeps no old address. False for an unknown struct. */
bool qvo_clear_record_pointers(FileData *fd, const char *struct_name, void *record, int count);

/* ---------------------------------------------------------------------- */
/* Per-type dispatch                                                       */

/* Direct linking of one data block of the slot's code (its sub-blocks are in the data map), and
 * library linking of one data block whose QVO_ID_FLAG_NEED_LINK is set (the core clears the bit
 * afterwards). The ID header itself (list links, lib, newid, properties) is the core's.
 *
 * With no direct-link slot, every pointer of the record is nulled, so a type whose module is not
 * built yet is read as plain values. A filled direct-link slot takes over all pointers of the
 * record and leaves those to other data blocks for its lib-link slot: a type whose records
 * point to other data blocks fills both. Slots are filled once at start-up, on the main thread. */
typedef void (*QVO_DirectLinkFn)(FileData *fd, Main *main, ID *id);
typedef void (*QVO_LibLinkFn)(FileData *fd, Main *main, ID *id);

/* Runs once after the lib-link slot has visited every block of its type in a pass (also when no
 * block needed linking), for what a type reports about the pass as a whole. */
typedef void (*QVO_LibLinkDoneFn)(FileData *fd, Main *main);

struct QVO_ReadTypeSlots {
  QVO_DirectLinkFn direct_link;
  QVO_LibLinkFn lib_link;
  QVO_LibLinkDoneFn lib_link_done;
};

/* The slots of code, or null for a code without a list in Main. */
QVO_ReadTypeSlots *qvo_read_type_slots(short code);
/* The program struct name of a code's data-block record ("Object" for ID_OB, "ID" for ID_ID),
 * or null. */
const char *qvo_idcode_struct_name(short code);

/* Library linking of main: sorts the library map, runs the lib-link slots in type order over
 * the blocks with QVO_ID_FLAG_NEED_LINK (clearing it), each type's lib_link_done after its
 * blocks, then gives every Library one user. */
void qvo_resolve_all(FileData *fd, Main *main);

/* Calls into subsystems built above the reader core; a null hook means that step does not run
 * (yet). Filled once at start-up, on the main thread. */
struct QVO_ReadHooks {
  /* Node library: verifies the types of every node tree of main. */
  void (*verify_nodetrees)(Main *main);
  /* Node library: calls visit with the address of the preview of every node of the scene's
   * node tree (undo reads hand previews over to the new main). */
  void (*scene_node_previews)(Scene *scene, void (*visit)(void **preview, void *user), void *user);
};

extern QVO_ReadHooks QVO_read_hooks;

/* ---------------------------------------------------------------------- */
/* Undo reads                                                              */

/* Clears proxy_from of every linked object of oldmain. */
void qvo_undo_clear_proxies(Main *oldmain);
/* Enters every data block of the library mains (all after the first) of mainlist into fd's
 * library map as old = new, so linked data resolves to what is already in memory. */
void qvo_undo_prefill_libmap(FileData *fd, ListBase *mainlist);
/* The library main of fd's undo main list whose library the "LI" block at bhead stored (library
 * records stay in memory from one undo step to the next); null when there is none. */
Main *qvo_undo_library_main(FileData *fd, const BHead *bhead);
/* The "ID" block at bhead of an undo memory file: skipped when its linked block is in memory,
 * else (it was made local or removed since the step was stored) read as a placeholder into
 * libmain, and the library mains move to fd's main list, so the library reading brings the
 * block back. The block after it. */
BHead *qvo_undo_read_linked_block(FileData *fd, Main *libmain, BHead *bhead);
/* Creates fd's image map from oldmain's image buffers, GPU textures, render results and node
 * previews. */
void qvo_undo_make_image_map(FileData *fd, Main *oldmain);
/* After the read: what the new main took over leaves oldmain (so it is not freed with it); the
 * image map is freed. */
void qvo_undo_restore_image_map(FileData *fd, Main *oldmain);
