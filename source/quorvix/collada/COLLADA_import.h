/* COLLADA import: reads a COLLADA 1.4.1 document into the context's scene through the
 * OpenCOLLADA loader. Problems go to standard error as one line each and never stop the
 * import. Main thread only. */
#pragma once

struct bContext;

/* Reads path into the context's main database and scene. False when the loader could not
 * parse the document (what was made before the failure stays). */
bool collada_read_document(bContext *C, const char *path);

/* Fills the window manager's COLLADA import slot. */
void COLLADA_hooks_install(void);
