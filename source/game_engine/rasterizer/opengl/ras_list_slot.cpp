/*
 * Holds one reference-counted OpenGL display list, whose flags decide whether a draw records it,
 * replays it or goes without.
 */
#include "RAS_ListSlot.h"

#include <GL/glew.h>

#include "RAS_ListRasterizer.h"

RAS_ListSlot::~RAS_ListSlot()
{
  DeleteList();
}

void RAS_ListSlot::DeleteList()
{
  if (m_list != 0) {
    glDeleteLists(m_list, 1);
    m_list = 0;
  }
}

int RAS_ListSlot::Release()
{
  // Kept in a local because the object may be gone by the return.
  const int left = --m_refcount;
  if (left <= 0) {
    if (m_owner != nullptr) {
      m_owner->ForgetListSlot(this);
    }
    delete this;
  }
  return left;
}

void RAS_ListSlot::SetModified(bool modified)
{
  // A list still waiting to be recorded will pick up the new geometry anyway.
  if (modified && !(m_flags & LIST_MODIFY)) {
    m_flags &= ~LIST_END;
    m_flags |= LIST_STREAM;
  }
}

void RAS_ListSlot::BeginOrReplay()
{
  if (m_flags & (LIST_STREAM | LIST_NOCREATE)) {
    DeleteList();
    return;
  }
  if (m_flags & LIST_MODIFY) {
    if ((m_flags & LIST_CREATE) && m_list == 0) {
      m_list = glGenLists(1);
      m_flags &= ~LIST_CREATE;
    }
    if (m_list != 0) {
      glNewList(m_list, GL_COMPILE);
    }
    m_flags |= LIST_BEGIN;
    return;
  }
  glCallList(m_list);
}

void RAS_ListSlot::FinishRecording()
{
  if (m_flags & LIST_BEGIN) {
    glEndList();
    m_flags &= ~(LIST_MODIFY | LIST_BEGIN);
    m_flags |= LIST_END;
    // GL_COMPILE records without drawing, so the first draw needs this call to appear.
    glCallList(m_list);
  }
}
