/* Everything drawn with one material: a mesh slot for each use of a mesh with it, and the
 * queue of the slots that survived culling this frame. */
#pragma once

#include "GuardedAllocation.h"
#include "MT_Xform.h"
#include "RAS_MeshSlot.h"
#include "SG_DList.h"

#include <list>

class RAS_IPolyMaterial;
class RAS_IRasterizer;
class RAS_IRenderTools;

class RAS_MaterialBucket
{
public:
  GUARDED_CLASS_ALLOC("RAS_MaterialBucket")

  explicit RAS_MaterialBucket(RAS_IPolyMaterial *material);
  RAS_MaterialBucket(const RAS_MaterialBucket &) = delete;
  RAS_MaterialBucket &operator=(const RAS_MaterialBucket &) = delete;
  /* Unlinks what is still queued and destroys every slot. */
  virtual ~RAS_MaterialBucket();

  RAS_IPolyMaterial *GetBucketMaterial() const { return m_material; }
  bool IsAlpha() const;
  bool IsZSort() const;

  /* A base slot for n-vertex polygons; owned by the bucket, its address stays fixed. */
  RAS_MeshSlot *NewMeshSlot(int numverts);
  RAS_MeshSlot *CopyMeshSlot(RAS_MeshSlot *ms);
  /* Destroys the slot when the bucket holds it. */
  void DeleteMeshSlot(RAS_MeshSlot *ms);
  std::list<RAS_MeshSlot> &GetMeshSlots() { return m_meshSlots; }

  /* False when the material draws no (further) pass. */
  bool ApplyMaterial(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                     RAS_IRenderTools *rendertools);
  void DrawMeshSlot(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                    RAS_IRenderTools *rendertools, RAS_MeshSlot &ms);

  /* Clients queue at the back; the bucket manager takes from the front. */
  void ActivateMeshSlot(RAS_MeshSlot &ms) { m_activeMeshSlotsHead.AddBack(&ms); }
  RAS_MeshSlot *GetNextActiveMeshSlot();
  bool HasActiveMeshSlots() const { return !m_activeMeshSlotsHead.Empty(); }

private:
  RAS_IPolyMaterial *m_material; /* not owned */
  std::list<RAS_MeshSlot> m_meshSlots;
  SG_DList m_activeMeshSlotsHead;
};
