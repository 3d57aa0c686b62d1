/* One use of a game mesh with one material: the base slot of a mesh owns the primitive arrays
 * built for it, and every game object that shows the mesh has a user slot sharing them. The
 * plain ring links put a slot on its bucket's active queue for one frame; the second (queue)
 * links keep it in its game object's list of slots. */
#pragma once

#include "SG_QList.h"
#include "MT_Vector4.h"

#include <cstdint>
#include <vector>

class DV_ListSlot;
class RAS_Deformer;
class RAS_MaterialBucket;
class RAS_MeshObject;
class RAS_MeshVertex;
class RAS_PrimitiveArray;
struct DerivedMesh;

class RAS_MeshSlot : public SG_QList
{
public:
  /* One array's share of a slot during drawing. */
  struct iterator {
    RAS_PrimitiveArray *array = nullptr; /* null at the end */
    RAS_MeshVertex *vertex = nullptr;    /* the array's first vertex */
    uint16_t *index = nullptr;           /* the first index this slot uses */
    int startvertex = 0;
    int endvertex = 0;
    int totindex = 0;
    int arraynum = 0;
  };

  RAS_MeshSlot() = default;
  /* Shares the arrays (each gains a user); client, deformer, derived mesh, matrix and display
   * list start empty, and the copy is not queued. */
  RAS_MeshSlot(const RAS_MeshSlot &slot);
  RAS_MeshSlot &operator=(const RAS_MeshSlot &) = delete;
  /* Each array loses a user and is deleted at none; a held display list is released. */
  ~RAS_MeshSlot() override;

  /* Makes the first array of n-vertex primitives with room the current one, else starts one. */
  void SelectArrayFor(int numverts);
  /* Appends to the current array; the new vertex's offset. */
  int AddVertex(const RAS_MeshVertex &vertex);
  void AddIndex(int offset);

  void Begin(iterator &it);
  void Next(iterator &it);
  bool IsEnd(const iterator &it) const { return it.array == nullptr; }

  /* A deformer with its own vertices takes private copies of shared arrays, one drawing a
   * derived mesh drops them; one sharing the base arrays takes the mesh's again. */
  void AttachDeformer(RAS_Deformer *deformer);
  bool IsQueued() const { return !QEmpty(); }

  /* Arrays and the markers of the range drawn: first and last array, first index in the first
   * array and index count in the last, the same for vertices. */
  std::vector<RAS_PrimitiveArray *> m_displayArrays;
  int m_startarray = 0;
  int m_endarray = 0;
  int m_startindex = 0;
  int m_endindex = 0;
  int m_startvertex = 0;
  int m_endvertex = 0;
  RAS_PrimitiveArray *m_currentArray = nullptr;

  RAS_MaterialBucket *m_bucket = nullptr;
  RAS_MeshObject *m_mesh = nullptr;
  void *m_clientObj = nullptr; /* null for a base slot */
  RAS_Deformer *m_pDeformer = nullptr;
  DerivedMesh *m_pDerivedMesh = nullptr;
  double *m_OpenGLMatrix = nullptr; /* the client's, in OpenGL column order */
  bool m_bVisible = false;
  bool m_bCulled = true; /* set again after every drawing */
  bool m_bObjectColour = false;
  MT_Vector4 m_RGBAcolour{0.0, 0.0, 0.0, 0.0};
  DV_ListSlot *m_DisplayList = nullptr;
  bool m_bDisplayList = true; /* the display-list rasterizer may record or replay it */

private:
  static void ReleaseArray(RAS_PrimitiveArray *array);
};
