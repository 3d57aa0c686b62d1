/* The bytes of an outside file carried inside the document by the block that loaded it (images,
 * fonts, sounds). */
#pragma once

struct PackedFile {
  int size;   /* bytes of data */
  int seek;   /* a read position; 0 on creation */
  void *data; /* the bytes (at least one byte allocated), owned by the record */
};

static_assert(sizeof(PackedFile) == 16, "PackedFile is laid out without implicit padding");
