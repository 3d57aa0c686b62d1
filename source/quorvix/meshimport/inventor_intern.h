/* Shared between the Inventor reader and its conversion of display lists into meshes. */
#pragma once

#include "listbase_types.h"

struct Object;
struct Scene;

/* Display lists of the reader carry their shape's 1-based colour index in `material`. */
#define IV_MAX_COLORS 16
#define IV_MESH_MAX_POINTS 32000

struct IvColorTable {
  float rgb[IV_MAX_COLORS][3];
  int count;
};

/* The colours of the current import. */
extern IvColorTable iv_colors;

/* Reads path's nodes into display lists appended to dlist; the first NURBS surface of the file
 * adds a surface object to scene, returned in *r_surface (else null). */
void leesInventor(const char *path, Scene *scene, ListBase *dlist, Object **r_surface);
/* Makes mesh objects of the display lists, evaluates surface's transform (may be null) and frees
 * the list. */
void iv_displists_to_meshes(Scene *scene, ListBase *dlist, Object *surface);
/* One mesh object of all display lists of dlist (which it keeps). */
void import_displists_to_mesh(Scene *scene, ListBase *dlist);
/* Builds the meshes of the Inventor or VRML 1.0 text file at path in scene. */
void inventor_read(Scene *scene, const char *path);
