/* The rasterizer that records each mesh slot's drawing into an OpenGL display list the first
 * time and replays it afterwards. Slots drawing the same arrays share one list; meshes drawn
 * through a derived mesh keep one list per material index. */
#pragma once

#include "MEM_Allocator.h"
#include "RAS_VAOpenGLRasterizer.h"

#include <map>
#include <vector>

class RAS_ListSlot;
class RAS_PrimitiveArray;
struct DerivedMesh;

class RAS_ListRasterizer : public RAS_VAOpenGLRasterizer
{
public:
  GUARDED_CLASS_ALLOC("RAS_ListRasterizer")

  struct MapTag {
    static constexpr const char *name = "RAS_ListRasterizer lists";
  };
  using ArrayList = std::vector<RAS_PrimitiveArray *, MEM_Allocator<RAS_PrimitiveArray *, MapTag>>;
  using SlotArray = std::vector<RAS_ListSlot *, MEM_Allocator<RAS_ListSlot *, MapTag>>;
  using ArrayLists = std::map<ArrayList, RAS_ListSlot *, std::less<ArrayList>,
                              MEM_Allocator<std::pair<const ArrayList, RAS_ListSlot *>, MapTag>>;
  using DerivedMeshLists =
      std::map<DerivedMesh *, SlotArray, std::less<DerivedMesh *>,
               MEM_Allocator<std::pair<DerivedMesh *const, SlotArray>, MapTag>>;

  /* The vendor test reads the current context's vendor string. */
  RAS_ListRasterizer(RAS_ICanvas *canvas, bool use_vertex_arrays);
  /* Deletes every list slot of both maps. */
  ~RAS_ListRasterizer() override;

  bool Init() override;
  void Exit() override;
  void SetDrawingMode(int mode) override;
  bool KeepsDisplayLists() const override { return true; }
  bool UsesVertexArrays() const override { return m_useVertexArrays; }

  void DrawPrimitives(RAS_MeshSlot &slot) override;
  void DrawPrimitivesMulti(RAS_MeshSlot &slot) override;

  /* Called by a list slot that is being destroyed. */
  void ForgetListSlot(RAS_ListSlot *slot);

  const ArrayLists &GetArrayLists() const { return m_arrayLists; }
  const DerivedMeshLists &GetDerivedMeshLists() const { return m_derivedMeshLists; }

private:
  RAS_ListSlot *FindOrAdd(RAS_MeshSlot &slot);
  void Draw(RAS_MeshSlot &slot, bool multi);

  bool m_useVertexArrays;
  bool m_atiVendor;
  ArrayLists m_arrayLists;
  DerivedMeshLists m_derivedMeshLists;
};
