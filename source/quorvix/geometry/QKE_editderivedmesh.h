/* The edit-mesh derived mesh (kind DM_KIND_EDITMESH): a derived mesh that reads an edit mesh's
 * element lists directly, optionally with deformed positions, so that edit-mode geometry can be
 * drawn and used as a modifier stack's cage or final mesh without converting it.
 *
 * Element indices are list positions; per-index slots walk the lists from the start. The mesh
 * is valid only while its edit mesh exists and keeps its elements; operations that number the
 * vertices overwrite their scratch words. Main thread only. */
#pragma once

#include "QKE_DerivedMesh.h"

struct EditMesh;

/* A view of em. positions (may be null: the vertices' own) holds one deformed position per
 * vertex in list order; it must be a guarded block and is owned by the mesh from then on. Null
 * on no memory (positions are then freed). The caller ends it with release. */
DerivedMesh *QKE_editmesh_derived_create(EditMesh *em, float (*positions)[3]);
