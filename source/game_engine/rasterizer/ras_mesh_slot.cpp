/*
 * Keeps a slot's list of counted primitive arrays, fills them and walks them. A base slot is
 * filled through SelectArrayFor, then AddVertex and AddIndex; copies of the slot share its arrays,
 * with m_users counting the holders. Begin and Next walk the range between the start and end
 * markers, and AttachDeformer decides whether a slot shares, copies or gives up its arrays.
 */
#include "RAS_MeshSlot.h"

#include "DV_ListSlot.h"
#include "RAS_Deformer.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_PrimitiveArray.h"

/* Both counts must stay below this, so that every offset and index fits in 16 bits. */
static const int ras_array_limit = 65535;

// The copy takes a use of every array, but not the display list, the client or the deformer, which
// stay with the source slot.
RAS_MeshSlot::RAS_MeshSlot(const RAS_MeshSlot &slot)
    : SG_QList(slot), m_displayArrays(slot.m_displayArrays), m_startarray(slot.m_startarray),
      m_endarray(slot.m_endarray), m_startindex(slot.m_startindex), m_endindex(slot.m_endindex),
      m_startvertex(slot.m_startvertex), m_endvertex(slot.m_endvertex),
      m_currentArray(slot.m_currentArray), m_bucket(slot.m_bucket), m_mesh(slot.m_mesh),
      m_bVisible(slot.m_bVisible), m_bCulled(slot.m_bCulled), m_bObjectColour(slot.m_bObjectColour),
      m_RGBAcolour(slot.m_RGBAcolour), m_bDisplayList(slot.m_bDisplayList)
{
  for (RAS_PrimitiveArray *array : m_displayArrays) {
    array->m_users++;
  }
}

RAS_MeshSlot::~RAS_MeshSlot()
{
  for (RAS_PrimitiveArray *array : m_displayArrays) {
    ReleaseArray(array);
  }
  m_displayArrays.clear();
  if (m_DisplayList) {
    m_DisplayList->Release();
    m_DisplayList = nullptr;
  }
}

void RAS_MeshSlot::ReleaseArray(RAS_PrimitiveArray *array)
{
  if (--array->m_users == 0) {
    delete array;
  }
}

void RAS_MeshSlot::SelectArrayFor(int numverts)
{
  for (RAS_PrimitiveArray *array : m_displayArrays) {
    // The strict comparison keeps both counts below the limit: an array with 65532 indices takes
    // no further triangle, as 65532 + 3 is 65535, and a new array is begun.
    if (array->m_type == numverts && int(array->m_index.size()) + numverts < ras_array_limit &&
        int(array->m_vertex.size()) + numverts < ras_array_limit) {
      m_currentArray = array;
      return;
    }
  }
  RAS_PrimitiveArray *array = new RAS_PrimitiveArray();
  array->m_users = 1;
  array->m_type = (numverts == 2 || numverts == 3) ? numverts : int(RAS_PrimitiveArray::QUAD);
  m_displayArrays.push_back(array);
  // The new array is now the last one, so the end markers restart from zero for it.
  m_endarray = int(m_displayArrays.size()) - 1;
  m_endvertex = 0;
  m_endindex = 0;
  m_currentArray = array;
}

/* The end markers count what the last array holds for this slot, so only additions to that
 * array move them. */
int RAS_MeshSlot::AddVertex(const RAS_MeshVertex &vertex)
{
  m_currentArray->m_vertex.push_back(vertex);
  if (m_currentArray == m_displayArrays[m_endarray]) {
    m_endvertex++;
  }
  return int(m_currentArray->m_vertex.size()) - 1;
}

void RAS_MeshSlot::AddIndex(int offset)
{
  m_currentArray->m_index.push_back(uint16_t(offset));
  if (m_currentArray == m_displayArrays[m_endarray]) {
    m_endindex++;
  }
}

void RAS_MeshSlot::Begin(iterator &it)
{
  it = iterator();
  if (m_displayArrays.empty() || m_startarray >= int(m_displayArrays.size())) {
    return;
  }
  RAS_PrimitiveArray *array = m_displayArrays[m_startarray];
  if (array->m_index.empty() || array->m_vertex.empty()) {
    return;
  }
  // A range that begins and ends in one array is bounded by the end markers; otherwise every array
  // but the last is read to its end.
  const bool single = m_startarray == m_endarray;
  it.array = array;
  it.vertex = array->m_vertex.data();
  it.index = array->m_index.data() + m_startindex;
  it.startvertex = m_startvertex;
  it.endvertex = single ? m_endvertex : int(array->m_vertex.size());
  it.totindex = (single ? m_endindex : int(array->m_index.size())) - m_startindex;
  it.arraynum = m_startarray;
}

void RAS_MeshSlot::Next(iterator &it)
{
  if (it.arraynum >= m_endarray) {
    it = iterator();
    return;
  }
  it.arraynum++;
  RAS_PrimitiveArray *array = m_displayArrays[it.arraynum];
  const bool last = it.arraynum == m_endarray;
  it.array = array;
  it.vertex = array->m_vertex.data();
  it.index = array->m_index.data();
  it.startvertex = 0;
  it.endvertex = last ? m_endvertex : int(array->m_vertex.size());
  it.totindex = last ? m_endindex : int(array->m_index.size());
}

void RAS_MeshSlot::AttachDeformer(RAS_Deformer *deformer)
{
  if (deformer && deformer != m_pDeformer) {
    if (deformer->ShareVertexArray()) {
      for (RAS_PrimitiveArray *array : m_displayArrays) {
        ReleaseArray(array);
      }
      m_displayArrays.clear();
      m_currentArray = nullptr;
      // The slot's own arrays are exchanged for those of the material's base slot, each gaining a
      // use.
      RAS_MeshMaterialEntry *entry =
          m_mesh ? m_mesh->GetMaterialEntry(m_bucket->GetBucketMaterial()) : nullptr;
      if (entry && entry->m_baseslot) {
        m_displayArrays = entry->m_baseslot->m_displayArrays;
        m_currentArray = entry->m_baseslot->m_currentArray;
        for (RAS_PrimitiveArray *array : m_displayArrays) {
          array->m_users++;
        }
      }
    } else {
      const bool own_vertices = deformer->UseVertexArray();
      for (RAS_PrimitiveArray *&array : m_displayArrays) {
        if (own_vertices) {
          // An array with one user is already the slot's own and is kept. A shared one is copied,
          // so that changed vertices do not reach the other slots, and m_currentArray has to
          // follow the copy.
          if (array->m_users > 1) {
            RAS_PrimitiveArray *copy = new RAS_PrimitiveArray(*array);
            copy->m_users = 1;
            array->m_users--;
            if (m_currentArray == array) {
              m_currentArray = copy;
            }
            array = copy;
          }
        } else {
          ReleaseArray(array);
        }
      }
      // A deformer that uses no vertex arrays leaves the slot without any, and Begin then yields
      // an empty iterator.
      if (!own_vertices) {
        m_displayArrays.clear();
        m_currentArray = nullptr;
        m_startarray = m_endarray = 0;
        m_startindex = m_endindex = 0;
        m_startvertex = m_endvertex = 0;
      }
    }
  }
  // With a null deformer only this pointer changes; the arrays stay as the last deformer left
  // them.
  m_pDeformer = deformer;
}
