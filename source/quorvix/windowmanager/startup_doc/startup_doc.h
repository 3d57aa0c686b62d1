/* The default session the program starts with when the user has no start-up document of their
 * own, built into the current main database and written as a document by the host tool
 * qv_startup_doc at build time. */
#pragma once

/* Fills the current (empty) main database with the default session: window manager "WinMan"
 * with one window on screen "Default", scene "Scene" with world "World", the objects "Cube"
 * (material "Material"), "Lamp" and "Camera"; and sets the default user preferences. False when
 * something could not be made. */
bool wm_startup_doc_build(void);
/* Writes the current main database as a start-up document (with the user preferences) to
 * path; false, printed with the reason, when it cannot. The old addresses in the file are
 * numbered in write order, so the same session gives the same bytes on every build. */
bool wm_startup_doc_write(const char *path);
/* The body of a host tool writing one document: checks the arguments (one output path), sets
 * the kernel up, runs setup (may be null) and build, writes the document when build succeeds
 * and frees everything. The process's exit status: 0 written, 1 failed (printed), 2 usage. */
int wm_document_tool_run(int argc, char **argv, void (*setup)(void), bool (*build)(void),
                         const char *what);
