/*
 * Binds a material's GPU shader for drawing and feeds it mesh attributes and per-object values.
 * The GPU material is fetched on construction and again by ReloadMaterial, and while it is null no
 * pass is bound and no uniforms are sent. SetProg turns the pass on, SetAttribs tells the
 * rasterizer which mesh data goes to which attribute, and Update sends a mesh slot's matrices and
 * colour, which works only while the pass is bound.
 */
#include "QV_QuorvixShader.h"

#include "QV_MaterialDesc.h"
#include "RAS_GPUServices.h"
#include "RAS_IRasterizer.h"
#include "RAS_MeshSlot.h"

#include "QKE_customdata.h"
#include "scene_types.h"

#include <cstring>

namespace
{

void slot_matrix(const RAS_MeshSlot &slot, float out[4][4])
{
  // The 16 values keep their order; with no matrix, i % 5 == 0 picks entries 0, 5, 10 and 15, the
  // diagonal of the identity.
  for (int i = 0; i < 16; i++) {
    out[i / 4][i % 4] = slot.m_OpenGLMatrix != nullptr ? float(slot.m_OpenGLMatrix[i]) :
                                                         (i % 5 == 0 ? 1.0f : 0.0f);
  }
}

} // namespace

QV_QuorvixShader::QV_QuorvixShader(Scene *scene, Material *ma, int lightlayer)
    : m_scene(scene), m_material(ma), m_lightlayer(lightlayer)
{
  ReloadMaterial();
}

QV_QuorvixShader::~QV_QuorvixShader()
{
  if (m_gpumat != nullptr) {
    GPU_material_unbind_pass(m_gpumat);
  }
}

void QV_QuorvixShader::ReloadMaterial()
{
  m_gpumat = m_material != nullptr ? GPU_material_for_document_material(m_scene, m_material) :
                                     nullptr;
}

void QV_QuorvixShader::SetProg(bool enable, double time)
{
  if (m_gpumat == nullptr) {
    return;
  }
  if (enable) {
    // Without a scene, ~0 sets every layer bit.
    GPU_material_bind_pass(m_gpumat, m_lightlayer, m_scene != nullptr ? m_scene->lay : ~0, time,
                           1);
  }
  else {
    GPU_material_unbind_pass(m_gpumat);
  }
}

int QV_QuorvixShader::GetAttribNum() const
{
  if (m_gpumat == nullptr) {
    return 0;
  }
  GPUVertexAttributes attribs;
  GPU_material_vertex_layers(m_gpumat, &attribs);
  // Indices may have gaps, so the count is the highest index plus one: layers at 0 and 3 need 4.
  // The result is capped at MAX_ATTRIBS.
  int count = 0;
  for (int i = 0; i < attribs.totlayer; i++) {
    if (attribs.layer[i].glindex + 1 > count) {
      count = attribs.layer[i].glindex + 1;
    }
  }
  return count > MAX_ATTRIBS ? MAX_ATTRIBS : count;
}

void QV_QuorvixShader::SetAttribs(RAS_IRasterizer *rasty, const QV_MaterialDesc *desc)
{
  // Cleared first, so that the early return leaves no attributes from an earlier material.
  rasty->SetAttribCount(0);
  if (m_gpumat == nullptr || rasty->GetDrawingMode() != RAS_IRasterizer::DRAW_TEXTURED) {
    return;
  }
  GPUVertexAttributes attribs;
  GPU_material_vertex_layers(m_gpumat, &attribs);
  const int count = GetAttribNum();
  rasty->SetTexCoordCount(0);
  rasty->SetAttribCount(count);
  // Indices that no layer uses stay disabled.
  for (int i = 0; i < count; i++) {
    rasty->SetAttribSource(RAS_IRasterizer::TEXCO_DISABLE, i);
  }
  for (int i = 0; i < attribs.totlayer; i++) {
    const GPUAttributeRequestEntry &layer = attribs.layer[i];
    if (layer.glindex > count) {
      continue;
    }
    int source = RAS_IRasterizer::TEXCO_DISABLE;
    switch (layer.type) {
      case CDMTFace: {
        source = RAS_IRasterizer::TEXCO_UV1;
        if (desc != nullptr) {
          const bool first = desc->UVName().Length() > 0 &&
                             std::strcmp(desc->UVName().Text(), layer.name) == 0;
          const bool second = desc->UV2Name().Length() > 0 &&
                              std::strcmp(desc->UV2Name().Text(), layer.name) == 0;
          // The second UV set is used only when its name alone matches; a layer matching both
          // names or neither falls back to the first.
          if (!first && second) {
            source = RAS_IRasterizer::TEXCO_UV2;
          }
        }
        break;
      }
      case CDTangent:
        source = RAS_IRasterizer::TEXCO_TANGENT;
        break;
      case CDOrco:
        source = RAS_IRasterizer::TEXCO_ORCO;
        break;
      case CDNormal:
        source = RAS_IRasterizer::TEXCO_NORM;
        break;
      case CDMCol:
        source = RAS_IRasterizer::TEXCO_VCOL;
        break;
      default:
        break;
    }
    rasty->SetAttribSource(source, layer.glindex);
  }
}

void QV_QuorvixShader::Update(const RAS_MeshSlot &slot, RAS_IRasterizer *rasty)
{
  if (m_gpumat == nullptr || !GPU_material_is_bound(m_gpumat)) {
    return;
  }
  float obmat[4][4], viewmat[4][4], viewinv[4][4];
  slot_matrix(slot, obmat);
  rasty->GetViewMatrix().getColumnMajorFloats(&viewmat[0][0]);
  rasty->GetViewInverse().getColumnMajorFloats(&viewinv[0][0]);
  float obcol[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (slot.m_bObjectColour) {
    for (int i = 0; i < 4; i++) {
      obcol[i] = float(slot.m_RGBAcolour[i]);
    }
  }
  GPU_material_bind_object_uniforms(m_gpumat, obmat, viewmat, viewinv, obcol);
  // Depends on the same colour as the uniforms, so it is worked out again for each slot.
  m_transparency = GPU_material_transparency(m_gpumat, obcol);
}

bool QV_QuorvixShader::Equals(const QV_QuorvixShader *other) const
{
  return other != nullptr && other->m_material == m_material &&
         other->m_lightlayer == m_lightlayer;
}
