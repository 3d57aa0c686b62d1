/* COLLADA export: writes a scene as one COLLADA 1.4.1 document through the OpenCOLLADA stream
 * writer. Problems go to standard error as one line each and never stop the export. Main
 * thread only. */
#pragma once

struct Scene;

/* Writes scene to path (at most 240 bytes). False only when the document could not be
 * written (the writer's message is printed on standard error). */
bool collada_write_document(Scene *scene, const char *path);
