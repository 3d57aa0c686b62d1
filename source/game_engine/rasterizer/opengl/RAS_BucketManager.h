/* The material buckets of one game scene and the order their queued slots are drawn in: every
 * opaque bucket in creation order, then the slots of all transparent buckets sorted far to
 * near by their object's origin. */
#pragma once

#include "GuardedAllocation.h"
#include "MEM_Allocator.h"
#include "MT_Xform.h"

#include <vector>

class RAS_IPolyMaterial;
class RAS_IRasterizer;
class RAS_IRenderTools;
class RAS_MaterialBucket;
class RAS_MeshSlot;

class RAS_BucketManager
{
public:
  GUARDED_CLASS_ALLOC("RAS_BucketManager")

  struct BucketTag {
    static constexpr const char *name = "RAS_BucketManager buckets";
  };
  using BucketList = std::vector<RAS_MaterialBucket *, MEM_Allocator<RAS_MaterialBucket *, BucketTag>>;

  /* One queued transparent slot while a frame is sorted. */
  struct TransparentSlotEntry {
    double depth;
    RAS_MeshSlot *slot;
    RAS_MaterialBucket *bucket;
  };

  RAS_BucketManager() = default;
  RAS_BucketManager(const RAS_BucketManager &) = delete;
  RAS_BucketManager &operator=(const RAS_BucketManager &) = delete;
  virtual ~RAS_BucketManager();

  /* The first bucket whose material equals this one, else a new one (created set true). */
  RAS_MaterialBucket *FindOrCreateBucket(RAS_IPolyMaterial *material, bool &created);
  /* cameratrans: world to camera coordinates of the camera drawn. */
  void DrawBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                   RAS_IRenderTools *rendertools);

  /* A null material stands for every bucket. */
  void DropDisplayLists(RAS_IPolyMaterial *material);
  void ReleaseMaterialShaders(RAS_IPolyMaterial *material);
  void DeleteMaterialBuckets(RAS_IPolyMaterial *material);
  void TakeBucketsFrom(RAS_BucketManager &other);

  const BucketList &GetSolidBuckets() const { return m_SolidBuckets; }
  const BucketList &GetAlphaBuckets() const { return m_AlphaBuckets; }

private:
  void RenderSolidBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                          RAS_IRenderTools *rendertools);
  void RenderAlphaBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                          RAS_IRenderTools *rendertools);

  BucketList m_SolidBuckets;
  BucketList m_AlphaBuckets;
};
