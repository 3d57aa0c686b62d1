/* Thumbnails of pictures and movies for the file browser, kept as PNG files in the per-user
 * thumbnail folders of the freedesktop layout (below the home folder of the password database,
 * never one named by the environment), named after the MD5 digest of the file's URI. A file that
 * cannot be thumbnailed gets an empty failure marker and is not tried again.
 *
 * Thumbnails are written into a private temporary file (mkstemp) in the same folder and renamed
 * over the old one, so readers never see half a thumbnail. Thread-safe as far as the file
 * system is; every failure returns 0 or null. */
#pragma once

struct ImBuf;

enum ThumbSize {
  THB_NORMAL = 0, /* longest side 128 */
  THB_LARGE = 1,  /* longest side 256 */
  THB_FAIL = 2,   /* the failure marker */
};

enum ThumbSource {
  THB_SOURCE_IMAGE = 0,
  THB_SOURCE_MOVIE = 1,
};

/* Buffer sizes: a URI of "file://" and a 240-character path with every character escaped, and
 * a thumbnail path. */
#define IMB_THUMB_URI_LEN 728
#define IMB_THUMB_PATH_LEN 240

/* The folder of a size ("<home>/.thumbnails/normal/"), ending in '/'; 0 for an unknown
 * size code or a home folder that cannot be found or does not fit. */
int IMB_thumb_dir(char *dir, int size);
/* "file://" and the escaped absolute path (a relative one is taken from the working folder);
 * 0 for a path shorter than 2 characters or one whose URI does not fit IMB_THUMB_URI_LEN. */
int IMB_thumb_uri_from_path(const char *path, char *uri);
/* Copies at most limit characters of text into out (capacity bytes, terminated), each one that
 * the mask does not accept as '%' and two lower-case hexadecimal digits; 0 when the escaped text
 * was cut to fit. Mask 8 accepts letters, digits and @ ! $ & ' ( ) * + , - . / : = _ ~. */
int IMB_thumb_uri_escape(const char *text, char *out, int capacity, int limit, int mask);
/* The MD5 digest of the URI as 32 lower-case hexadecimal digits and ".png" (37 bytes). */
void IMB_thumb_name(const char *uri, char *name);
/* The thumbnail path of the URI at a size (IMB_THUMB_PATH_LEN bytes); 0 for an unknown size. */
int IMB_thumb_path(const char *uri, char *path, int size);
/* Creates the normal and the failure folders with their parents. */
void IMB_thumb_dirs_create(void);
/* Makes and stores the thumbnail of path; null when the file cannot be read or is a thumbnail
 * of this size itself. A thumbnail that cannot be stored is still returned. Release it. */
ImBuf *IMB_thumb_create(const char *path, int size, int source);
/* Deletes the thumbnail of path at size. */
void IMB_thumb_delete(const char *path, int size);
/* An up-to-date thumbnail of path (a stored one whose modification time matches, else a new
 * one), or null, after which a failure marker stops all later attempts. Release it. */
ImBuf *IMB_thumb_manage(const char *path, int size, int source);
