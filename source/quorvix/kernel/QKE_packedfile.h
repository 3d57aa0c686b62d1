/* Packed files: the bytes of an image's, font's or sound's file carried by the block, written
 * back to disk, compared with the disk and unpacked to a chosen place. Main thread, except
 * QKE_packedfile_new and QKE_packedfile_new_from_memory, which image loaders call under the image
 * lock. Paths may be "//"-relative; they resolve against the current document path. */
#pragma once

struct ID;
struct Image;
struct Main;
struct PackedFile;
struct ReportList;

/* QKE_packedfile_compare results. */
#define PF_EQUAL 0
#define PF_DIFFERS 1
#define PF_NOFILE 2

/* Unpack methods. */
#define PF_WRITE_ORIGINAL 3
#define PF_WRITE_LOCAL 4
#define PF_USE_LOCAL 5
#define PF_USE_ORIGINAL 6
#define PF_KEEP 7
#define PF_NOOP 8
#define PF_ASK 10
#define PF_CANCEL (-1)

/* Loads a sound again from its (new) path after unpacking; null: not done. */
extern void (*QKE_sound_reload_hook)(ID *sound);

/* Reads the whole file at path; null for an empty path, a missing file (error report) or a short
 * read. Free with freePackedFile. */
PackedFile *QKE_packedfile_new(ReportList *reports, const char *path);
/* A record that takes over data (a guarded block of size bytes); null on no memory (data is
 * then freed). */
PackedFile *QKE_packedfile_new_from_memory(void *data, int size);
/* Frees the data and the record; null is refused with a console line. */
void freePackedFile(PackedFile *pf);
/* Images, fonts and sounds of main carrying a packed file. */
int QKE_packedfile_count(Main *main);
/* Packs every local image (file, sequence, movie), font and sound without a packed file. */
void QKE_pack_all(Main *main, ReportList *reports);
/* Writes pf to path, moving an existing file aside ("%s.%03d_") until the write succeeded. 0 on
 * success, 1 on error (reported). guimode has no effect. */
int QKE_packedfile_write(ReportList *reports, const char *path, PackedFile *pf, int guimode);
/* PF_EQUAL, PF_DIFFERS or PF_NOFILE. */
int QKE_packedfile_compare(const char *path, PackedFile *pf);
/* The entries of an unpack menu for a block at path carrying pf, with local copies in folder
 * under the document's: "Remove Pack", then the local place (unless it is path itself), then
 * path, each by what is there. Returns the count. */
struct QKE_UnpackMenuEntry {
  char label[300];
  int method;
};
int QKE_packedfile_unpack_menu_entries(const char *path, const char *folder, PackedFile *pf,
                                       QKE_UnpackMenuEntry out[5]);
/* The path the block should use after unpacking by method (PF_*), a guarded copy ("unpack_file
 * newname") the caller frees; null when nothing was unpacked. */
char *unpackFile(ReportList *reports, const char *abs_name, const char *local_name, PackedFile *pf,
                 int how);
/* Unpack one block: 0 when unpacked, 1 otherwise (also for null). */
int QKE_image_unpack(ReportList *reports, Image *ima, int how);
int QKE_vfont_unpack(ReportList *reports, ID *vfont, int how);
int QKE_sound_unpack(ReportList *reports, ID *sound, int how);
/* Unpacks every image, font and sound carrying a packed file, in that order. */
void QKE_unpack_all(Main *main, ReportList *reports, int how);
