/* Struct types the data-access layer makes at run time for script classes. */
#pragma once

struct RenderEngineInfo;

/* Frees an engine kind the caller has unlinked, with its script class and its struct type (whose
 * identifier is the record's own text). */
void RNA_render_engine_kind_free(RenderEngineInfo *info);
