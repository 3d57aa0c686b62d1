/* The monkey head's tables: half a head as signed bytes, decoded and mirrored by the monkey
 * primitive. */
#pragma once

#define MONKEY_INDEX_OFFSET 4
#define MONKEY_VERT_COUNT 271
#define MONKEY_FACE_COUNT 250

/* The index offset, the vertex count and the face count, stored together. */
extern const int monkey_layout[3];
extern const signed char monkey_verts[MONKEY_VERT_COUNT][3];
extern const signed char monkey_faces[MONKEY_FACE_COUNT][4];
