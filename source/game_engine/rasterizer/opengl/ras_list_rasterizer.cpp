/*
 * Puts OpenGL display lists in front of the immediate-mode and vertex-array drawing of its base
 * classes. Both draw entry points go through Draw, which finds the mesh slot's list, replays it if
 * it is recorded, and otherwise draws while the list records. Lists are shared through two maps,
 * one keyed by display arrays and one by derived mesh and material index. The maps hold plain
 * pointers, so a list slot must be taken out through ForgetListSlot before it deletes itself.
 */
#include "RAS_ListRasterizer.h"

#include <GL/glew.h>

#include "RAS_IPolyMaterial.h"
#include "RAS_ListSlot.h"
#include "RAS_MaterialBucket.h"

#include <cstring>

RAS_ListRasterizer::RAS_ListRasterizer(RAS_ICanvas *canvas, bool use_vertex_arrays)
    : RAS_VAOpenGLRasterizer(canvas), m_useVertexArrays(use_vertex_arrays)
{
  // glGetString returns null without a current context; that counts as another vendor.
  const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
  m_atiVendor = vendor != nullptr && std::strcmp(vendor, "ATI Technologies Inc.") == 0;
}

RAS_ListRasterizer::~RAS_ListRasterizer()
{
  /* The slots are not asked to forget themselves: the maps go with the rasterizer. */
  for (auto &entry : m_arrayLists) {
    delete entry.second;
  }
  m_arrayLists.clear();
  for (auto &entry : m_derivedMeshLists) {
    for (RAS_ListSlot *slot : entry.second) {
      delete slot;
    }
  }
  m_derivedMeshLists.clear();
}

bool RAS_ListRasterizer::Init()
{
  // The qualified call skips the vertex-array level when arrays are off. Exit and SetDrawingMode
  // make the same choice, so setup and teardown match.
  return m_useVertexArrays ? RAS_VAOpenGLRasterizer::Init() : RAS_OpenGLRasterizer::Init();
}

void RAS_ListRasterizer::Exit()
{
  if (m_useVertexArrays) {
    RAS_VAOpenGLRasterizer::Exit();
  }
  else {
    RAS_OpenGLRasterizer::Exit();
  }
}

void RAS_ListRasterizer::SetDrawingMode(int mode)
{
  if (m_useVertexArrays) {
    RAS_VAOpenGLRasterizer::SetDrawingMode(mode);
  }
  else {
    RAS_OpenGLRasterizer::SetDrawingMode(mode);
  }
}

RAS_ListSlot *RAS_ListRasterizer::FindOrAdd(RAS_MeshSlot &ms)
{
  // The mesh slot already holds its reference, so none is added here.
  if (ms.m_DisplayList != nullptr) {
    return static_cast<RAS_ListSlot *>(ms.m_DisplayList);
  }
  if (ms.m_pDerivedMesh == nullptr) {
    // The key is the whole sequence of arrays, so mesh slots drawing the same arrays in the same
    // order share one list.
    const ArrayList key(ms.m_displayArrays.begin(), ms.m_displayArrays.end());
    auto found = m_arrayLists.find(key);
    if (found != m_arrayLists.end()) {
      found->second->AddRef();
      return found->second;
    }
    RAS_ListSlot *slot = new RAS_ListSlot(this);
    m_arrayLists.emplace(key, slot);
    return slot;
  }
  const int matnr = ms.m_bucket->GetBucketMaterial()->GetMaterialIndex();
  auto found = m_derivedMeshLists.find(ms.m_pDerivedMesh);
  if (found == m_derivedMeshLists.end()) {
    // The vector is indexed by material and has three spare places: index 2 gives 6 entries,
    // enough up to index 5 without a resize.
    SlotArray slots(size_t(matnr) + 4, nullptr);
    RAS_ListSlot *slot = new RAS_ListSlot(this);
    slot->AddFlags(RAS_ListSlot::LIST_DERIVEDMESH);
    slot->SetMaterialIndex(matnr);
    slots[size_t(matnr)] = slot;
    m_derivedMeshLists.emplace(ms.m_pDerivedMesh, std::move(slots));
    return slot;
  }
  SlotArray &slots = found->second;
  if (slots.size() <= size_t(matnr)) {
    slots.resize(size_t(matnr) + 4, nullptr);
  }
  if (slots[size_t(matnr)] == nullptr) {
    RAS_ListSlot *slot = new RAS_ListSlot(this);
    slot->AddFlags(RAS_ListSlot::LIST_DERIVEDMESH);
    slot->SetMaterialIndex(matnr);
    slots[size_t(matnr)] = slot;
    return slot;
  }
  slots[size_t(matnr)]->AddRef();
  return slots[size_t(matnr)];
}

void RAS_ListRasterizer::ForgetListSlot(RAS_ListSlot *slot)
{
  // Called from Release just before the slot is deleted; it only drops the map entry. The slot
  // does not know its key, so the maps are searched by value.
  if (slot->GetFlags() & RAS_ListSlot::LIST_DERIVEDMESH) {
    const size_t matnr = size_t(slot->GetMaterialIndex());
    for (auto it = m_derivedMeshLists.begin(); it != m_derivedMeshLists.end(); ++it) {
      SlotArray &slots = it->second;
      if (slots.size() > matnr && slots[matnr] == slot) {
        slots[matnr] = nullptr;
        bool empty = true;
        for (RAS_ListSlot *s : slots) {
          empty = empty && s == nullptr;
        }
        // The derived mesh's entry goes with its last list. The iterator is invalid after erase,
        // hence the return right behind.
        if (empty) {
          m_derivedMeshLists.erase(it);
        }
        return;
      }
    }
    return;
  }
  for (auto it = m_arrayLists.begin(); it != m_arrayLists.end(); ++it) {
    if (it->second == slot) {
      m_arrayLists.erase(it);
      return;
    }
  }
}

void RAS_ListRasterizer::Draw(RAS_MeshSlot &ms, bool multi)
{
  RAS_ListSlot *localSlot = nullptr;
  if (ms.m_bDisplayList) {
    localSlot = FindOrAdd(ms);
    localSlot->BeginOrReplay();
    // The list was recorded earlier and BeginOrReplay has just called it, so nothing is left to
    // draw.
    if (localSlot->GetFlags() & RAS_ListSlot::LIST_END) {
      ms.m_DisplayList = localSlot;
      return;
    }
  }
  // Derived meshes draw themselves through callbacks, and multitextured drawing avoids vertex
  // arrays on the ATI driver.
  const bool immediate = !m_useVertexArrays || ms.m_pDerivedMesh != nullptr ||
                         (multi && m_atiVendor);
  if (immediate) {
    RAS_OpenGLRasterizer::IndexPrimitivesInternal(ms, multi);
  }
  else if (multi) {
    RAS_VAOpenGLRasterizer::DrawPrimitivesMulti(ms);
  }
  else {
    RAS_VAOpenGLRasterizer::DrawPrimitives(ms);
  }
  if (ms.m_bDisplayList) {
    // Closes the list only if BeginOrReplay opened one; a streamed slot has been drawn directly.
    localSlot->FinishRecording();
    ms.m_DisplayList = localSlot;
  }
}

void RAS_ListRasterizer::DrawPrimitives(RAS_MeshSlot &ms)
{
  Draw(ms, false);
}

void RAS_ListRasterizer::DrawPrimitivesMulti(RAS_MeshSlot &ms)
{
  Draw(ms, true);
}
