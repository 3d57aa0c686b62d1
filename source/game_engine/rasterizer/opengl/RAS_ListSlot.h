/* One recorded OpenGL display list of the display-list rasterizer, shared by reference count
 * among the mesh slots that draw the same arrays (or the same derived mesh and material). */
#pragma once

#include "DV_ListSlot.h"

class RAS_ListRasterizer;

class RAS_ListSlot : public DV_ListSlot
{
public:
  GUARDED_CLASS_ALLOC("RAS_ListSlot")

  enum Flags {
    LIST_CREATE = 1,     /* a list name is still to be generated */
    LIST_MODIFY = 2,     /* (re)record at the next drawing */
    LIST_STREAM = 4,     /* the mesh changes: keep no list */
    LIST_NOCREATE = 8,   /* never keep a list */
    LIST_BEGIN = 16,     /* recording has begun */
    LIST_END = 32,       /* a recorded list is ready to replay */
    LIST_DERIVEDMESH = 128,
  };

  explicit RAS_ListSlot(RAS_ListRasterizer *owner) : m_owner(owner) {}
  /* Deletes its GL list. */
  ~RAS_ListSlot() override;

  /* At zero the owner forgets the slot before it goes. */
  int Release() override;
  void SetModified(bool modified) override;

  /* Deletes the list of a changing mesh, starts recording a new one, or replays it. */
  void BeginOrReplay();
  /* Ends a recording and replays it once, so this frame shows the slot too. */
  void FinishRecording();

  int GetFlags() const { return m_flags; }
  void AddFlags(int flags) { m_flags |= flags; }
  unsigned int GetListId() const { return m_list; }
  int GetMaterialIndex() const { return m_matnr; }
  void SetMaterialIndex(int index) { m_matnr = index; }

private:
  void DeleteList();

  unsigned int m_list = 0;
  int m_flags = LIST_CREATE | LIST_MODIFY;
  int m_matnr = 0;
  RAS_ListRasterizer *m_owner;
};
