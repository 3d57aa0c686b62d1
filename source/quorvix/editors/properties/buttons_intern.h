/* The properties editor's context path: the chain of data-access pointers that a tab edits. */
#pragma once

#include "QKE_rna_pointer.h"

struct ContextDataResult;
struct SpaceButs;
struct StructRNA;
struct bContext;

#define BUTS_PATH_MAX 8

/* Runtime only (tag "ButsContextPath"), held by SpaceButs.path. */
struct ButsContextPath {
  PointerRNA ptr[BUTS_PATH_MAX];
  int len;
  int flag; /* the space's texture flags */
};

/* Builds the chain of one tab; 1 when the tab is available. */
int buttons_path_for_tab(ButsContextPath *path, const bContext *C, SpaceButs *sbuts, int tab,
                         int flag);

/* Chain steps: each extends the chain and returns 1 on success. */
int buttons_path_world(ButsContextPath *path);
int buttons_path_object(ButsContextPath *path);
int buttons_path_modifier(ButsContextPath *path);
int buttons_path_material(ButsContextPath *path);
int buttons_path_bone(ButsContextPath *path);
int buttons_path_pose_bone(ButsContextPath *path);
int buttons_path_particle(ButsContextPath *path);
int buttons_path_brush(ButsContextPath *path);
int buttons_path_texture(ButsContextPath *path);

/* The first pointer of the chain, from the root, of type (or a type derived from it). */
PointerRNA *buttons_context_find_of_type(ButsContextPath *path, StructRNA *type);
/* Sets result to that pointer and returns 1; 0 (result untouched) when there is none. */
int buttons_context_result_first_of_type(ButsContextPath *path, ContextDataResult *result,
                                         StructRNA *type);

/* SpaceButs.ri: the editor's preview render with its pixel buffer (runtime, owned). */
struct ButsPreviewRender {
  int pr_rectx, pr_recty;
  short curtile, tottile, status, pad;
  unsigned int *rect;
};
