/* Reading documents: the record a read hands back and the file-name helpers the rest of the
 * program uses. The reader state, its block walk and the address maps that the per-type linkers
 * use are in readfile_intern.h.
 *
 * A read runs on the calling thread; nothing here locks. */
#pragma once

#include <cstdint>

struct FileData;
struct ID;
struct LinkNode;
struct Main;
struct MemFile;
struct ReportList;
struct Scene;
struct UserDef;
struct bContext;
struct bScreen;

/* A document opened for browsing and linking: a checked reader state whose blocks are read on
 * demand and kept until the handle is closed. One thread at a time. */
typedef struct FileData QVO_DocumentHandle;

/* QuorvFileData.type of a document read by this reader. */
#define QVO_FILEDATA_TYPE_DOCUMENT 1

/* The result of a read ("quorvfiledata", zero-filled). The kernel takes over main; the rest is
 * freed by whoever frees the result. */
struct QuorvFileData {
  Main *main;
  UserDef *user; /* null unless the document held a "USER" block */
  int winpos;
  int fileflags;
  int displaymode;
  int globalf;
  char filename[240];
  bScreen *curscreen; /* resolved in the new main, or null */
  Scene *curscene;    /* resolved, or the current screen's scene, or null */
  int type;           /* QVO_FILEDATA_TYPE_DOCUMENT */
};

/* True when name ends in ".quo", ".quorv" or ".quorv.gz" (any case). Null: false. */
bool QVO_has_document_extension(const char *name);
/* Recognises "dir/lib.quorv/" and "dir/lib.quorv/Group/": 1 with dir (240 bytes) holding the
 * document path and group (32 bytes) the group name ("" for none and for "Screen"); else 0, the
 * outputs then hold partial results. Paths of 240 characters or more are cut. */
int QVO_split_library_path(const char *path, char *dir, char *group);

/* ---------------------------------------------------------------------- */
/* Reading whole documents                                                 */

/* The document at path, read with every library it links; null when it cannot be opened ("Unable
 * to open", "Unable to read", "File is not a Quorvix file", "File incomplete" in reports, which
 * may be null). Free the result with QVO_free_document_data. */
QuorvFileData *QVO_read_document_file(const char *path, ReportList *reports);
/* The same for a document of size bytes in memory; the buffer stays the caller's. The main gets
 * no file name, so "//" library names are not rewritten. */
QuorvFileData *QVO_read_document_memory(const void *buffer, int64_t size, ReportList *reports);
/* An undo step: linked data, image buffers and node previews are taken over from oldmain (no
 * library document is opened); oldmain stays in use during the call and the caller frees it
 * afterwards. path (at most 239 characters used) is the base of relative paths. Null when the
 * memory file cannot be opened. Undo reads must not overlap. */
QuorvFileData *QVO_read_document_undo(Main *oldmain, const char *path, MemFile *memfile,
                                      ReportList *reports);
/* Without data-block readers installed (QVO_register_datablock_types) a read keeps of each data
 * block only its list links and library, and reports that as an error naming the document. A
 * caller that reads the bare block layout on purpose says so here, and is not told. */
void QVO_read_without_block_readers_on_purpose(bool on_purpose);
/* Frees the main (through the kernel's per-type frees), the user preferences and the result.
 * A caller that took over the main sets qfd->main to null first. Null: nothing. */
void QVO_free_document_data(QuorvFileData *qfd);
/* Window manager: frees the items the reader restored for one key map of the preferences, not the
 * key map. Null: the reader frees the items and their properties itself. */
extern void (*QVO_keymap_free_hook)(void *keymap);

/* ---------------------------------------------------------------------- */
/* Browsing a document                                                     */

/* A handle, or null when the file cannot be opened or is no document; failures are silent. */
QVO_DocumentHandle *QVO_open_document_handle(const char *path);
/* Frees the handle. Null: nothing. */
void QVO_close_document_handle(QVO_DocumentHandle *handle);
/* The names (without code) of the data blocks of idcode, last block first; each name is a
 * system-heap string: free the chain with QVI_linknode_free_all(list, free). Null when none. */
LinkNode *QVO_handle_datablock_names(QVO_DocumentHandle *handle, short idcode);
/* One PreviewImage per lamp, material, texture, image or world block of idcode, last block
 * first; zero-filled for a block stored without preview, and a size whose pixels are missing or
 * shorter than w * h stays empty. Previews and pixels are guarded blocks: free each with
 * QKE_previewimg_free, the chain with QVI_linknode_free_all(list, nullptr). */
LinkNode *QVO_handle_previews(QVO_DocumentHandle *handle, short idcode);
/* The type names ("Object") of the linkable codes the document holds blocks of, each once, last
 * first appearance first; system-heap strings as for QVO_handle_datablock_names. */
LinkNode *QVO_handle_linkable_groups(QVO_DocumentHandle *handle);

/* ---------------------------------------------------------------------- */
/* Data-block type names                                                   */

/* The code of a type name ("Object" -> ID_OB), 0 for an unknown name or null. */
short QVO_idcode_from_name(const char *name);
/* The type name ("Object") or plural ("objects") of a code; null for an unknown code. */
const char *QVO_idcode_to_name(short code);
const char *QVO_idcode_to_plural(short code);

/* ---------------------------------------------------------------------- */
/* Libraries                                                               */

/* Reads, transitively, every data block the blocks of main with the test bit (8) point to from
 * the document of handle, clearing the bit; data of further libraries becomes placeholders in
 * their mains of the handle's main list. Null handle: nothing. */
void QVO_expand_main(QVO_DocumentHandle *handle, Main *main);

/* After a document was read without its user interface: every window and screen of newmain
 * (the kept interface, moved in by the caller) that still points into the previous main, which
 * must still exist, gets the block of newmain of the same code, name and library instead
 * (curscreen and curscene where a window's screen or a screen's scene is not found). */
void qvo_screen_restore_by_name(Main *newmain, bScreen *curscreen, Scene *curscene);

/* ---------------------------------------------------------------------- */
/* Linking and appending by name                                           */

/* Link/append flags (16-bit), set by the caller from its options. */
#define QVO_LINK_RELATIVE_PATH 2      /* library name relative to the current document */
#define QVO_LINK_LINK 4               /* link; without it the caller makes the data local */
#define QVO_LINK_AUTOSELECT 16        /* select the new objects */
#define QVO_LINK_ACTIVE_LAYER 32      /* new objects on the active layer */
#define QVO_LINK_AT_CURSOR 64         /* new top-level objects centred on the 3D cursor */
#define QVO_LINK_INSTANCE_GROUPS 1024 /* an instancing empty per new group */

/* The protocol, on the main thread with the context's current main database and scene:
 *   tag every block of the current main ID_FLAG_PRE_EXISTING; main = QVO_link_begin(...);
 *   QVO_link_named(...) per chosen name; QVO_link_end(...); make local when appending; clear
 *   the tags; close the handle if it is still set.
 * Begin splits the current main into its library mains inside the handle's main list and
 * returns the main of library_path (made absolute against the current document's path). Null,
 * with an error in reports (may be null), when that path is the current document itself
 * ("Cannot use current file as library"), and on no memory; then nothing was changed and the
 * other calls must not be made. */
Main *QVO_link_begin(bContext *C, QVO_DocumentHandle *handle, const char *library_path,
                     ReportList *reports);
/* Reads the block of idcode named name (without code) into the library main; an object also
 * gets a base in the context's scene. A block linked before is reused ("append: already
 * linked\n" on the console). Returns the block, or null when the document holds none. */
ID *QVO_link_named(bContext *C, Main *library_main, QVO_DocumentHandle *handle, const char *name,
                   short idcode, short flag);
/* Expands and reads what the linked blocks need, joins the mains into the current main, links
 * them, gives new objects (and, with QVO_LINK_INSTANCE_GROUPS, new groups) bases in the
 * context's scene and places them at the cursor. *handle is freed and set to null when its
 * document has the other byte order. */
void QVO_link_end(bContext *C, Main *library_main, QVO_DocumentHandle **handle, short idcode,
                  short flag);
