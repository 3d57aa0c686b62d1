/* COLLADA import: reads a COLLADA 1.4.1 document into the context's scene through the
 * OpenCOLLADA loader. Problems go to standard error as one line each; only a document that
 * cannot be read whole stops the import. Main thread only. */
#pragma once

struct bContext;

/* Reads path into the context's main database and scene. False, with one line naming the
 * file, the element and its line where known, when the document cannot be read or holds an
 * element the loader cannot take: nothing is made then. */
bool collada_read_document(bContext *C, const char *path);

/* Fills the window manager's COLLADA import slot. */
void COLLADA_hooks_install(void);
