/*
 * Collects the mesh slots that share one material and draws them one by one. The bucket owns the
 * slots in m_meshSlots, while the active list merely links those queued for drawing. ApplyMaterial
 * sets up material and lighting, and DrawMeshSlot then draws a single slot. Slots are handed out
 * as pointers into m_meshSlots, so that container must keep its elements in place when others are
 * added or erased.
 */
#include "RAS_MaterialBucket.h"

#include "RAS_Deformer.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_IRasterizer.h"
#include "RAS_IRenderTools.h"
#include "RAS_MeshObject.h"
#include "DV_ListSlot.h"

RAS_MaterialBucket::RAS_MaterialBucket(RAS_IPolyMaterial *material) : m_material(material) {}

RAS_MaterialBucket::~RAS_MaterialBucket()
{
  /* Queued slots are unlinked first, so destroying them touches no freed neighbour. */
  while (!m_activeMeshSlotsHead.Empty()) {
    m_activeMeshSlotsHead.First()->Delink();
  }
  m_meshSlots.clear();
}

bool RAS_MaterialBucket::IsAlpha() const
{
  return m_material->IsAlpha();
}

bool RAS_MaterialBucket::IsZSort() const
{
  return m_material->IsZSort();
}

RAS_MeshSlot *RAS_MaterialBucket::NewMeshSlot(int numverts)
{
  RAS_MeshSlot &ms = m_meshSlots.emplace_back();
  ms.m_bucket = this;
  ms.SelectArrayFor(numverts);
  ms.m_startarray = ms.m_endarray = 0;
  ms.m_startindex = ms.m_endindex = 0;
  ms.m_startvertex = ms.m_endvertex = 0;
  return &ms;
}

RAS_MeshSlot *RAS_MaterialBucket::CopyMeshSlot(RAS_MeshSlot *ms)
{
  return &m_meshSlots.emplace_back(*ms);
}

void RAS_MaterialBucket::DeleteMeshSlot(RAS_MeshSlot *ms)
{
  // Matched by address, not by content; a slot of another bucket is ignored. Erasing destroys the
  // slot, so the caller's pointer is dead afterwards.
  for (auto it = m_meshSlots.begin(); it != m_meshSlots.end(); ++it) {
    if (&*it == ms) {
      m_meshSlots.erase(it);
      return;
    }
  }
}

RAS_MeshSlot *RAS_MaterialBucket::GetNextActiveMeshSlot()
{
  // The slot is unlinked before it is returned, so calling this until it gives null empties the
  // queue. The bucket still owns the slot.
  SG_DList *first = m_activeMeshSlotsHead.First();
  if (first == nullptr) {
    return nullptr;
  }
  first->Delink();
  return static_cast<RAS_MeshSlot *>(first);
}

bool RAS_MaterialBucket::ApplyMaterial(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                                       RAS_IRenderTools *rendertools)
{
  // When the rasterizer turns the material down, the lighting stays as it was and the caller
  // learns it from the false.
  if (!rasty->SetMaterial(*m_material)) {
    return false;
  }
  const bool uselights = m_material->UsesLighting(rasty);
  rendertools->ProcessLighting(rasty, uselights, cameratrans);
  return true;
}

/* The camera transform applied after the object's: camera basis times object basis, and the
 * object's origin carried through the camera. */
static MT_Xform ras_compose(const MT_Xform &camera, const double *oglmatrix)
{
  // With unrotated bases, a camera origin of (0, 0, -10) and an object at (0, 0, 3) give (0, 0,
  // -7).
  MT_Xform object;
  object.set_from_gl_doubles(oglmatrix);
  MT_Xform result = camera;
  result.basis() *= object.basis();
  const MT_Vector3 moved = camera.basis() * object.origin();
  result.origin() = MT_Point3(moved.x() + camera.origin().x(), moved.y() + camera.origin().y(),
                              moved.z() + camera.origin().z());
  return result;
}

/* Drawing one slot: the material's per-slot set-up, the deformer, the depth sort of z-sorted
 * buckets, the object transform, whether a display list may be used, the primitives of the
 * material's kind, and the matrix restored. */
void RAS_MaterialBucket::DrawMeshSlot(const MT_Xform &cameratrans, RAS_IRasterizer *rasty,
                                      RAS_IRenderTools *rendertools, RAS_MeshSlot &ms)
{
  m_material->ActivateForSlot(&ms, rasty);
  if (ms.m_pDeformer) {
    ms.m_pDeformer->Apply(m_material);
  }
  // The sort needs the slot's mesh and matrix, and modes below solid go without it. It follows the
  // deformer so that it works on what the deformer left.
  if (IsZSort() && rasty->GetDrawingMode() >= RAS_IRasterizer::DRAW_SOLID && ms.m_mesh &&
      ms.m_OpenGLMatrix) {
    ms.m_mesh->SortPolygonsByDepth(&ms, ras_compose(cameratrans, ms.m_OpenGLMatrix));
  }

  // Pushed even when the deformer has the object matrix left out, so that the pop at the end
  // always has its match.
  rendertools->PushMatrix();
  if (!ms.m_pDeformer || !ms.m_pDeformer->SkipVertexTransform()) {
    rendertools->applyTransform(rasty, ms.m_OpenGLMatrix, m_material->GetDrawingMode());
  }

  // The mesh's modified flag reaches the list before drawing and is cleared only afterwards;
  // clearing it sooner would hide the change from the list.
  if (rasty->KeepsDisplayLists() && ms.m_DisplayList && ms.m_mesh) {
    ms.m_DisplayList->SetModified(ms.m_mesh->MeshModified());
  }

  // A list replays fixed content, which does not suit dynamic vertices, an order that follows the
  // camera or a colour set per object. The shadow mode may use a list that exists but goes without
  // one otherwise.
  if (ms.m_pDeformer && ms.m_pDeformer->IsDynamic()) {
    ms.m_bDisplayList = false;
  } else if (!ms.m_DisplayList && rasty->GetDrawingMode() == RAS_IRasterizer::DRAW_SHADOW) {
    ms.m_bDisplayList = false;
  } else if (IsZSort()) {
    ms.m_bDisplayList = false;
  } else if (m_material->UsesObjectColour() && ms.m_bObjectColour) {
    ms.m_bDisplayList = false;
  } else {
    ms.m_bDisplayList = true;
  }

  // Text is tested first, so a text material that also has multitexture or shader flags is still
  // drawn as text.
  if (m_material->GetDrawingMode() & RAS_IPolyMaterial::BILLBOARD_TEXT) {
    rasty->DrawPrimitivesAsText(ms, *m_material, rendertools);
  } else if (m_material->GetFlag() &
             (RAS_IPolyMaterial::MULTITEX | RAS_IPolyMaterial::SHADER_GLSL)) {
    rasty->DrawPrimitivesMulti(ms);
  } else {
    rasty->DrawPrimitives(ms);
  }

  if (rasty->KeepsDisplayLists() && ms.m_DisplayList && ms.m_mesh) {
    ms.m_mesh->SetMeshModified(false);
  }
  rendertools->PopMatrix();
}
