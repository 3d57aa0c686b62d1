/* What the UV selection files share: the context an operator selects in, the runs of coinciding
 * UVs of a vertex map, and the face and sticky selection passes. */
#pragma once

#include "uvedit_intern.h"

struct ARegion;
struct Image;
struct SpaceImage;
struct ToolSettings;
struct UvMapVert;
struct UvVertMap;
struct bContext;
struct wmOperator;
struct wmOperatorType;

struct UvSelectScope {
  Scene *scene = nullptr;
  ToolSettings *ts = nullptr;
  Object *obedit = nullptr;
  EditMesh *em = nullptr;
  SpaceImage *sima = nullptr; /* null outside an image editor */
  Image *image = nullptr;     /* the image editor's image, for the same-image filter */
  ARegion *region = nullptr;
  bool sync = false;
};

/* False without a scene or an edit mesh. */
bool uvedit_select_scope(bContext *C, UvSelectScope *s);
/* The image editor's sticky mode; "DISABLED" with sync selection or without an editor. */
int uvedit_select_sticky(const UvSelectScope &s);
/* 0.05 pixels of the image editor's image (of 256 x 256 without one). */
void uvedit_select_limit(const UvSelectScope &s, float r_limit[2]);
/* The UV-selection notifier, after tagging the mesh for recalculation when tag is set. */
void uvedit_select_done(bContext *C, const UvSelectScope &s, bool tag);
/* Mesh selection after vertex changes: flush 1 selects, -1 deselects, 0 leaves it. */
void uvedit_select_flush(const UvSelectScope &s, int flush);

/* The first entry of the run of vertex v's corners that holds face index f, or null. */
UvMapVert *uvedit_run_of(UvVertMap *vmap, int v, int f);
/* The entry after it within the run that starts at run, or null at the run's end. */
UvMapVert *uvedit_run_next(const UvMapVert *run, const UvMapVert *it);

/* Selects corner i of the face, or deselects it, by the corner rules. */
void uvedit_corner_set(Scene *scene, EditMeshFace *efa, MTFace *tf, int i, bool select);
/* Selects (or deselects) the faces whose tag byte (mark1) is set, with the sticky rules. */
void uvedit_faces_select_sticky(const UvSelectScope &s, bool select);

/* The boolean "extend" and the "location" of the picking operators. */
void uvedit_select_props_extend(wmOperatorType *ot);
void uvedit_select_props_location(wmOperatorType *ot);
/* Stores the event's region position as "location" in view coordinates, then runs exec. */
int uvedit_select_location_invoke(bContext *C, wmOperator *op, const struct wmEvent *event);
