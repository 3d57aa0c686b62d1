/* The selection of a painted mesh's stored faces written and read as one letter a face. */
#pragma once

#include "mesh_types.h"
#include "meshdata_types.h"

#include <string>

/* "s" selected, "h" hidden, "b" both, "." neither. */
inline void paint_faces_set(Mesh *me, const std::string &state)
{
  for (int i = 0; i < me->totface && size_t(i) < state.size(); i++) {
    const char c = state[size_t(i)];
    me->mface[i].flag = char((c == 's' || c == 'b' ? ME_FACE_SEL : 0) |
                             (c == 'h' || c == 'b' ? ME_FACE_HIDE : 0));
  }
}

/* "1" for each selected face, "0" else. */
inline std::string paint_faces_selected(const Mesh *me)
{
  std::string out;
  for (int i = 0; i < me->totface; i++) {
    out += (me->mface[i].flag & ME_FACE_SEL) ? '1' : '0';
  }
  return out;
}
