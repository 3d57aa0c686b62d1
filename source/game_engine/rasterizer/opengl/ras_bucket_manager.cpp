/*
 * Sorts material buckets into a solid and an alpha list and draws their mesh slots in an order
 * that suits blending. DrawBuckets runs a frame: solid slots go out bucket by bucket with depth
 * writes on, then alpha slots are gathered from their buckets, sorted by depth and drawn with
 * depth writes off. Both paths end in ras_draw_slot. The manager owns the buckets in its two
 * lists, so the upkeep methods delete them or hand them over whole.
 */
#include "RAS_BucketManager.h"

#include "DV_ListSlot.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_IRasterizer.h"
#include "RAS_IRenderTools.h"
#include "RAS_MaterialBucket.h"

#include <algorithm>
#include <functional>

RAS_BucketManager::~RAS_BucketManager()
{
  for (RAS_MaterialBucket *bucket : m_SolidBuckets) {
    delete bucket;
  }
  for (RAS_MaterialBucket *bucket : m_AlphaBuckets) {
    delete bucket;
  }
}

RAS_MaterialBucket *RAS_BucketManager::FindOrCreateBucket(RAS_IPolyMaterial *material,
                                                          bool &created)
{
  // Materials are matched with Equals, not by address, so a second material equal to the first
  // gets the existing bucket and created comes back false.
  for (BucketList *list : {&m_SolidBuckets, &m_AlphaBuckets}) {
    for (RAS_MaterialBucket *bucket : *list) {
      if (bucket->GetBucketMaterial()->Equals(*material)) {
        created = false;
        return bucket;
      }
    }
  }
  RAS_MaterialBucket *bucket = new RAS_MaterialBucket(material);
  created = true;
  (bucket->IsAlpha() ? m_AlphaBuckets : m_SolidBuckets).push_back(bucket);
  return bucket;
}

void RAS_BucketManager::DrawBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                                    RAS_IRenderTools *rendertools)
{
  // The first material of the frame has to be applied in full, not taken as still active from
  // earlier drawing.
  rasty->ForgetCachedMaterial();
  RenderSolidBuckets(cameratrans, rasty, rendertools);
  RenderAlphaBuckets(cameratrans, rasty, rendertools);
  // No slot's client object stays set once the frame's slots are done.
  rendertools->SetClientObject(rasty, nullptr);
}

/* Every pass of the material draws the slot before the next slot is taken. */
static void ras_draw_slot(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                          RAS_IRenderTools *rendertools, RAS_MaterialBucket *bucket,
                          RAS_MeshSlot *slot)
{
  rendertools->SetClientObject(rasty, slot->m_clientObj);
  while (bucket->ApplyMaterial(cameratrans, rasty, rendertools)) {
    bucket->DrawMeshSlot(cameratrans, rasty, rendertools, *slot);
  }
  slot->m_bCulled = true;
}

void RAS_BucketManager::RenderSolidBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                                           RAS_IRenderTools *rendertools)
{
  rasty->SetDepthMask(RAS_IRasterizer::DEPTHMASK_ENABLED);
  for (RAS_MaterialBucket *bucket : m_SolidBuckets) {
    while (RAS_MeshSlot *slot = bucket->GetNextActiveMeshSlot()) {
      ras_draw_slot(cameratrans, rasty, rendertools, bucket, slot);
    }
  }
}

namespace
{
struct EntryTag {
  static constexpr const char *name = "RAS_BucketManager sorted slots";
};
} // namespace

void RAS_BucketManager::RenderAlphaBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                                           RAS_IRenderTools *rendertools)
{
  // Blended surfaces are still tested against the solid depth but write none of their own, so one
  // cannot hide another drawn after it.
  rasty->SetDepthMask(RAS_IRasterizer::DEPTHMASK_DISABLED);
  const MT_Vector3 &normal = cameratrans.basis()[2];
  std::vector<TransparentSlotEntry, MEM_Allocator<TransparentSlotEntry, EntryTag>> entries;
  for (RAS_MaterialBucket *bucket : m_AlphaBuckets) {
    while (RAS_MeshSlot *slot = bucket->GetNextActiveMeshSlot()) {
      const double *m = slot->m_OpenGLMatrix;
      // Elements 12 to 14 of the column-major matrix are the slot's position, projected here on
      // the camera's z axis. The camera's own translation is left out because it shifts all depths
      // equally. With axis (0, 0, 1), a slot at z -10 gets depth -10. A slot without a matrix
      // counts as depth 0.
      const double depth =
          m != nullptr ? normal.x() * m[12] + normal.y() * m[13] + normal.z() * m[14] : 0.0;
      entries.push_back(TransparentSlotEntry{depth, slot, bucket});
    }
  }
  // Ascending depth is back to front for a camera looking down negative z: -10 is drawn before -2.
  // Equal depths fall back to the slot address, through std::less because a plain comparison of
  // unrelated pointers has no guaranteed order.
  std::sort(entries.begin(), entries.end(),
            [](const TransparentSlotEntry &a, const TransparentSlotEntry &b) {
              if (a.depth != b.depth) {
                return a.depth < b.depth;
              }
              return std::less<const RAS_MeshSlot *>()(a.slot, b.slot);
            });
  for (const TransparentSlotEntry &entry : entries) {
    ras_draw_slot(cameratrans, rasty, rendertools, entry.bucket, entry.slot);
  }
  // An OpenGL depth clear has no effect while depth writes are off, so they are turned on again
  // before leaving.
  rasty->SetDepthMask(RAS_IRasterizer::DEPTHMASK_ENABLED);
}

// Calls fn on the buckets whose material is this very object, compared by address, or on all
// buckets when material is null.
template<typename Fn>
static void ras_for_buckets(RAS_BucketManager::BucketList &solid,
                            RAS_BucketManager::BucketList &alpha, RAS_IPolyMaterial *material,
                            Fn fn)
{
  for (RAS_BucketManager::BucketList *list : {&solid, &alpha}) {
    for (RAS_MaterialBucket *bucket : *list) {
      if (material == nullptr || bucket->GetBucketMaterial() == material) {
        fn(bucket);
      }
    }
  }
}

void RAS_BucketManager::DropDisplayLists(RAS_IPolyMaterial *material)
{
  ras_for_buckets(m_SolidBuckets, m_AlphaBuckets, material, [](RAS_MaterialBucket *bucket) {
    for (RAS_MeshSlot &slot : bucket->GetMeshSlots()) {
      if (slot.m_DisplayList != nullptr) {
        // The mesh slot gives up its one reference and must forget the pointer, since Release may
        // delete the list.
        slot.m_DisplayList->Release();
        slot.m_DisplayList = nullptr;
      }
    }
  });
}

void RAS_BucketManager::ReleaseMaterialShaders(RAS_IPolyMaterial *material)
{
  ras_for_buckets(m_SolidBuckets, m_AlphaBuckets, material, [](RAS_MaterialBucket *bucket) {
    bucket->GetBucketMaterial()->ReleaseShaderState();
  });
}

void RAS_BucketManager::DeleteMaterialBuckets(RAS_IPolyMaterial *material)
{
  for (BucketList *list : {&m_SolidBuckets, &m_AlphaBuckets}) {
    for (auto it = list->begin(); it != list->end();) {
      if ((*it)->GetBucketMaterial() == material) {
        delete *it;
        // erase returns the next position, so the iterator advances only in the other branch.
        it = list->erase(it);
      }
      else {
        ++it;
      }
    }
  }
}

void RAS_BucketManager::TakeBucketsFrom(RAS_BucketManager &other)
{
  // Ownership moves with the pointers. Buckets with equal materials are not merged, and other must
  // be a different manager.
  m_SolidBuckets.insert(m_SolidBuckets.end(), other.m_SolidBuckets.begin(),
                        other.m_SolidBuckets.end());
  m_AlphaBuckets.insert(m_AlphaBuckets.end(), other.m_AlphaBuckets.begin(),
                        other.m_AlphaBuckets.end());
  // Without this, both destructors would delete the same buckets.
  other.m_SolidBuckets.clear();
  other.m_AlphaBuckets.clear();
}
