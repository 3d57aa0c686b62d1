/* Reading documents: the record a read hands back and the file-name helpers the rest of the
 * program uses. The reader state, its block walk and the address maps that the per-type linkers
 * use are in readfile_intern.h.
 *
 * A read runs on the calling thread; nothing here locks. */
#pragma once

struct Main;
struct Scene;
struct UserDef;
struct bScreen;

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
