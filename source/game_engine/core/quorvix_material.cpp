/*
 * Turns a material description into OpenGL state for drawing. Initialize takes over the settings,
 * PrepareForScene builds the shader and loads the textures once, and Activate is then called
 * repeatedly, returning true for each pass to draw and false at the end. It chooses between a user
 * shader, a material shader and plain texture units, in that order. Two pointers shared by all
 * materials record the programs switched on, so each path first turns off the other kind. The
 * caching key passed through Activate lets a material skip setup that is already in force.
 */
#include "DV_QuorvixMaterial.h"

#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "QV_MaterialDesc.h"
#include "QV_QuorvixShader.h"
#include "QV_Shader.h"
#include "RAS_BucketManager.h"
#include "RAS_GLCapabilities.h"
#include "RAS_GPUServices.h"
#include "RAS_IRasterizer.h"

#include "material_types.h"

#include <GL/glew.h>

#include <cstdio>

namespace
{

/* The programs in use: a material taking over switches the other kind off. */
QV_Shader *last_user_shader = nullptr;
// Neither pointer owns its shader. The owning material has to clear it before deleting the shader,
// or the next switch would use freed memory.
QV_QuorvixShader *last_glsl_shader = nullptr;

bool shader_objects()
{
  return RAS_GLCapabilities::HasShaderObjects();
}

void switch_off_glsl()
{
  if (last_glsl_shader != nullptr) {
    last_glsl_shader->SetProg(false);
    last_glsl_shader = nullptr;
  }
}

void switch_off_user()
{
  if (last_user_shader != nullptr) {
    last_user_shader->SetProg(false);
    last_user_shader = nullptr;
  }
}

} // namespace

// Limits the count to what the driver offers: 8 enabled on a driver with 4 units gives 4, and 2
// stays 2.
int DV_QuorvixMaterial::EnabledUnitsFor(int enabled, int driver_units)
{
  return enabled > driver_units ? driver_units : enabled;
}

DV_QuorvixMaterial::~DV_QuorvixMaterial()
{
  // The program is switched off and forgotten while the shader still exists, since switching off
  // calls into it.
  if (m_shader != nullptr && m_shader == last_user_shader) {
    switch_off_user();
  }
  delete m_shader;
  if (m_glsl != nullptr && m_glsl == last_glsl_shader) {
    switch_off_glsl();
  }
  delete m_glsl;
  // Textures are loaded only by PrepareForScene, so a material that was not prepared has none to
  // release.
  if (!m_prepared || m_desc == nullptr) {
    return;
  }
  QV_MaterialTexture::SelectFirstUnit();
  // Both limits are needed: the count was capped by the driver's units, which can exceed the
  // MAXTEX entries of the arrays.
  for (int i = 0; i < m_desc->num_enabled && i < QV_MaterialDesc::MAXTEX; i++) {
    QV_MaterialTexture::SelectUnit(i);
    m_textures[i].ReleaseTexture();
    m_textures[i].ResetUnit();
  }
  if (m_desc->tface_data != nullptr) {
    /* The face's image lost its texture with ours: the GPU layer makes it again. */
    GPU_face_image_setup(m_desc->tface_data, true);
    GPU_face_image_setup(nullptr, false);
  }
}

void DV_QuorvixMaterial::Initialize(DV_Scene *scene, QV_MaterialDesc *desc)
{
  RAS_IPolyMaterial::Initialize(desc->texname[0], desc->matname, desc->material_index, desc->tile,
                                desc->tilexrep[0], desc->tileyrep[0], desc->mode,
                                desc->alphablend, (desc->flag & QV_MaterialDesc::ALPHA) != 0,
                                (desc->flag & QV_MaterialDesc::ZSORT) != 0);
  m_desc = desc;
  m_scene = scene;
  // Starts unprepared, so the next PrepareForScene does its work.
  m_custom_blend = m_shader_requested = m_prepared = false;
  m_pass = 0;
  m_flag = IS_CONVERTER_MATERIAL;
  if (desc->tface >= 1) {
    m_flag |= MULTITEX;
  }
  if (desc->flag & QV_MaterialDesc::USE_LIGHT) {
    m_flag |= USE_LIGHT;
  }
  if (desc->glslmat) {
    m_flag |= SHADER_GLSL;
  }
  // The capped count is written back to the description, so the later loops over the units all use
  // it.
  desc->num_enabled = EnabledUnitsFor(desc->num_enabled, RAS_GLCapabilities::GetMaxTextureUnits());
  m_multimode = 0;
  // Sums the unit settings into one number. Two units with flags 2 and 4, blend modes 1 and 0,
  // tface 1 and no other flags give 3 + 4 + 1 = 8.
  for (int i = 0; i < desc->num_enabled && i < QV_MaterialDesc::MAXTEX; i++) {
    m_multimode += int(desc->unit_flag[i]) + desc->blend_mode[i];
  }
  m_multimode += desc->tface;
  // The collider and light bits are masked out, so materials differing only in those get the same
  // value.
  m_multimode += int(desc->flag & ~unsigned(QV_MaterialDesc::COLLIDER | QV_MaterialDesc::USE_LIGHT));
}

Material *DV_QuorvixMaterial::GetDocumentMaterial() const
{
  return m_desc != nullptr ? m_desc->material : nullptr;
}

Scene *DV_QuorvixMaterial::GetDocumentScene() const
{
  return m_scene != nullptr ? m_scene->GetDocumentScene() : nullptr;
}

MTFace *DV_QuorvixMaterial::GetFaceData() const
{
  return m_desc != nullptr ? m_desc->tface_data : nullptr;
}

unsigned int *DV_QuorvixMaterial::GetFaceColours() const
{
  return m_desc != nullptr ? m_desc->FaceColourStore() : nullptr;
}

void DV_QuorvixMaterial::SetScene(void *scene)
{
  // The pointer arrives untyped and is cast unchecked, so it must point to a DV_Scene.
  m_scene = static_cast<DV_Scene *>(scene);
}

void DV_QuorvixMaterial::ReleaseShaderState()
{
  if (m_glsl != nullptr) {
    m_glsl->ReloadMaterial();
  }
}

void DV_QuorvixMaterial::GetRGBAColour(unsigned char *rgba) const
{
  if (m_desc == nullptr) {
    RAS_IPolyMaterial::GetRGBAColour(rgba);
    return;
  }
  for (int i = 0; i < 4; i++) {
    // The cast cuts off the fraction: 0.5 gives 127 and 1.0 gives 255. There is no clamping, so
    // components are expected within 0 to 1.
    rgba[i] = (unsigned char)(int(m_desc->matcolor[i] * 255.0f));
  }
}

bool DV_QuorvixMaterial::UsesLighting(const RAS_IRasterizer *rasty) const
{
  // The base class can rule lighting out first. After that a working user shader takes precedence
  // over the material shader, as in Activate.
  if (!RAS_IPolyMaterial::UsesLighting(rasty)) {
    return false;
  }
  if (m_shader != nullptr && m_shader->Ok()) {
    return true;
  }
  if (m_glsl != nullptr && m_glsl->Ok()) {
    return false;
  }
  return true;
}

void DV_QuorvixMaterial::PrepareForScene(int scene_layer)
{
  // Runs its work once per Initialize; later calls return here and keep the textures already
  // loaded.
  if (m_prepared || m_desc == nullptr) {
    return;
  }
  if (m_desc->glslmat && m_glsl == nullptr) {
    m_glsl = new QV_QuorvixShader(GetDocumentScene(), m_desc->material, scene_layer);
    // A shader that failed to build is dropped at once, so Activate falls through to plain texture
    // units.
    if (!m_glsl->Ok()) {
      delete m_glsl;
      m_glsl = nullptr;
    }
  }
  for (int i = 0; i < m_desc->num_enabled && i < QV_MaterialDesc::MAXTEX; i++) {
    // Starts true so that a unit without an image is not reported as a loading failure.
    bool loaded = true;
    if (m_desc->mapping[i].mapping & QV_MappingDesc::USEENV) {
      if (!RAS_GLCapabilities::HasCubeMap()) {
        std::printf("CubeMap textures not supported\n");
        // Only this unit is left out; the others still load, and drawing skips units that hold no
        // texture.
        continue;
      }
      loaded = m_textures[i].LoadCubeMap(i, m_desc->cubemap[i]);
    }
    else if (m_desc->img[i] != nullptr) {
      loaded = m_textures[i].LoadImage(i, m_desc->img[i],
                                       (m_desc->unit_flag[i] & QV_MaterialDesc::MIPMAP) != 0);
    }
    if (!loaded) {
      std::printf("unable to initialize image(%d) in %s, image will not be available\n", i,
                  m_desc->matname.Text());
    }
  }
  std::fflush(stdout);
  m_blend_func[0] = m_blend_func[1] = 0;
  m_prepared = true;
}

void DV_QuorvixMaterial::EndMaterialFrame()
{
  // Turns off whichever program the last material left on, whoever owns it, so that it does not
  // affect later drawing.
  switch_off_glsl();
  switch_off_user();
}

bool DV_QuorvixMaterial::Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  if (shader_objects() && m_shader != nullptr && m_shader->Ok()) {
    // The pass counter lives in the material between calls. A shader with 2 passes gets true,
    // true, false, and the false resets the counter to 0 for the next round, so callers must go on
    // until false.
    const int pass = m_pass++;
    if (pass < m_shader->GetPassCount()) {
      ActivateUserShader(rasty, cachingInfo);
      return true;
    }
    // The running program may belong to another material, in which case it is left alone.
    if (m_shader == last_user_shader) {
      switch_off_user();
    }
    m_pass = 0;
    return false;
  }
  if (shader_objects() && m_glsl != nullptr && m_glsl->Ok()) {
    // This path has a single pass: the first call returns true, the second resets the counter and
    // returns false.
    if (m_pass++ == 0) {
      ActivateGLSL(rasty, cachingInfo);
      return true;
    }
    m_pass = 0;
    return false;
  }
  if (m_pass++ == 0) {
    ActivateTextures(rasty, cachingInfo);
    return true;
  }
  m_pass = 0;
  return false;
}

void DV_QuorvixMaterial::ActivateUserShader(RAS_IRasterizer *rasty,
                                            const void *&cachingInfo) const
{
  switch_off_glsl();
  // A null key defeats the early return below and forces the full setup, including the clearing
  // step, on each pass.
  if (m_desc->IsShared()) {
    cachingInfo = nullptr;
  }
  if (cachingInfo == CachingKey()) {
    return;
  }
  // A null key says nothing about the state left behind, so everything is cleared before the new
  // state is set.
  if (cachingInfo == nullptr) {
    SetUserShaderState(rasty, false);
  }
  // Outside textured drawing this passes false, so the same call clears the state instead of
  // setting it.
  SetUserShaderState(rasty, rasty->GetDrawingMode() == RAS_IRasterizer::DRAW_TEXTURED);
  ActivateCommon(rasty, true);
  cachingInfo = CachingKey();
}

void DV_QuorvixMaterial::ActivateGLSL(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  switch_off_user();
  if (cachingInfo == CachingKey()) {
    return;
  }
  if (cachingInfo == nullptr) {
    SetGLSLState(rasty, false);
  }
  SetGLSLState(rasty, rasty->GetDrawingMode() == RAS_IRasterizer::DRAW_TEXTURED);
  // No texture coordinate sources are set here, because the shader's own SetAttribs call below
  // deals with the mesh attributes.
  ActivateCommon(rasty, false);
  m_glsl->SetAttribs(rasty, m_desc);
  cachingInfo = CachingKey();
}

void DV_QuorvixMaterial::ActivateTextures(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  // Plain texture units need both kinds of program off, as an active program would replace
  // fixed-function texturing.
  switch_off_glsl();
  switch_off_user();
  if (cachingInfo == CachingKey()) {
    return;
  }
  if (cachingInfo == nullptr) {
    SetTextureState(rasty, false);
  }
  SetTextureState(rasty, rasty->GetDrawingMode() == RAS_IRasterizer::DRAW_TEXTURED);
  ActivateCommon(rasty, true);
  cachingInfo = CachingKey();
}

void DV_QuorvixMaterial::ActivateCommon(RAS_IRasterizer *rasty, bool texcoords) const
{
  rasty->SetCullFace(!(m_drawingmode & TWOSIDE));
  const bool wire = (m_desc->flag & QV_MaterialDesc::WIRE) != 0;
  if (wire || (m_drawingmode & LINE) || rasty->GetDrawingMode() < RAS_IRasterizer::DRAW_SOLID) {
    rasty->SetLines(true);
    // Must follow the culling choice above, which it overrides: a wire material shows its back
    // faces too, even without TWOSIDE.
    if (wire) {
      rasty->SetCullFace(false);
    }
  }
  else {
    rasty->SetLines(false);
  }
  // The fixed lighting values are skipped only when a material shader exists without a user
  // shader.
  if (m_shader != nullptr || m_glsl == nullptr) {
    const QV_MaterialDesc &d = *m_desc;
    rasty->SetSpecularity(d.speccolor[0] * d.spec_f, d.speccolor[1] * d.spec_f,
                          d.speccolor[2] * d.spec_f, d.spec_f);
    rasty->SetShininess(d.hard);
    // Emission is added to the reflected colour: a component of 0.5 with ref 0.8 and emit 0.1
    // gives 0.4 + 0.1 = 0.5.
    rasty->SetDiffuse(d.matcolor[0] * d.ref + d.emit, d.matcolor[1] * d.ref + d.emit,
                      d.matcolor[2] * d.ref + d.emit, 1.0f);
    rasty->SetEmissive(d.matcolor[0] * d.emit, d.matcolor[1] * d.emit, d.matcolor[2] * d.emit,
                       1.0f);
    rasty->SetAmbient(d.amb);
  }
  if (m_desc->material != nullptr) {
    rasty->SetPolygonOffset(-m_desc->material->zoffs, 0.0f);
  }
  if (texcoords) {
    SetTexCoordSources(rasty);
  }
}

void DV_QuorvixMaterial::SetBlendingState(RAS_IRasterizer *rasty) const
{
  if (m_custom_blend) {
    // The factors are set directly in OpenGL, so the rasterizer calls must come first, or they
    // could change the blending again.
    rasty->SetTransparencyMode(0);
    rasty->SetTransparencyMode(-1);
    glEnable(GL_BLEND);
    glBlendFunc(m_blend_func[0], m_blend_func[1]);
  }
  else {
    rasty->SetTransparencyMode(m_desc->alphablend);
  }
}

void DV_QuorvixMaterial::SetUserShaderState(RAS_IRasterizer *rasty, bool enable) const
{
  // Disabling clears blending and all units, but turns the program off only if it is this
  // material's own.
  if (!enable) {
    if (m_shader == last_user_shader) {
      switch_off_user();
    }
    rasty->SetTransparencyMode(0);
    QV_MaterialTexture::ResetAllUnits();
    return;
  }
  QV_MaterialTexture::ResetAllUnits();
  // The program must be current before ApplyShader runs, since OpenGL sets uniforms on the program
  // in use. Recording it lets the switch-off functions find it later.
  m_shader->SetProg(true);
  last_user_shader = m_shader;
  QV_MaterialTexture::SelectFirstUnit();
  m_shader->ApplyShader();
  for (int i = 0; i < m_desc->num_enabled && i < QV_MaterialDesc::MAXTEX; i++) {
    if (m_textures[i].HasTexture()) {
      m_textures[i].BindToUnit();
      m_textures[i].SetCoordGeneration(m_desc->mapping[i].mapping);
    }
  }
  SetBlendingState(rasty);
}

void DV_QuorvixMaterial::SetGLSLState(RAS_IRasterizer *rasty, bool enable) const
{
  if (!enable) {
    rasty->SetTransparencyMode(0);
    if (last_glsl_shader != nullptr) {
      switch_off_glsl();
    }
    else {
      QV_MaterialTexture::ResetAllUnits();
    }
    return;
  }
  // Materials whose shaders compare equal share the running program, so nothing is switched
  // between them. The argument is null when no program is on.
  if (!m_glsl->Equals(last_glsl_shader)) {
    rasty->SetTransparencyMode(m_desc->alphablend);
    if (last_glsl_shader != nullptr) {
      switch_off_glsl();
    }
    else {
      QV_MaterialTexture::ResetAllUnits();
    }
    m_glsl->SetProg(true, rasty->GetTime());
    last_glsl_shader = m_glsl;
  }
}

void DV_QuorvixMaterial::SetTextureState(RAS_IRasterizer *rasty, bool enable) const
{
  QV_MaterialTexture::ResetAllUnits();
  if (!enable) {
    rasty->SetTransparencyMode(0);
    return;
  }
  QV_MaterialTexture::SelectFirstUnit();
  // The value of tface selects the work: -1 sets blending only, 0 uses the first unit alone, and
  // otherwise each enabled unit with a texture is set up.
  if (m_desc->tface == -1) {
    rasty->SetTransparencyMode(m_desc->alphablend);
    return;
  }
  if (m_desc->tface == 0) {
    if (m_textures[0].HasTexture()) {
      m_textures[0].BindToUnit();
      m_textures[0].SetCombiner(m_desc, true);
      m_textures[0].SetCoordGeneration(m_desc->mapping[0].mapping);
      rasty->SetTransparencyMode(m_desc->alphablend);
    }
    return;
  }
  for (int i = 0; i < m_desc->num_enabled && i < QV_MaterialDesc::MAXTEX; i++) {
    if (!m_textures[i].HasTexture()) {
      continue;
    }
    m_textures[i].BindToUnit();
    m_textures[i].SetCombiner(m_desc, false);
    // Object mapping sets its own coordinate generation and texture matrix, so it replaces both
    // calls of the other branch.
    if (m_desc->mapping[i].mapping & QV_MappingDesc::USEOBJ) {
      SetObjectMapping(i, rasty);
    }
    else {
      m_textures[i].SetCoordGeneration(m_desc->mapping[i].mapping);
      SetTextureMatrix(i);
    }
  }
  SetBlendingState(rasty);
}

void DV_QuorvixMaterial::SetTextureMatrix(int unit) const
{
  const QV_MappingDesc &mapping = m_desc->mapping[unit];
  float scale[3] = {mapping.scale[0], mapping.scale[1], mapping.scale[2]};
  // Reflection on a cube map needs the second and third axes mirrored; other textures keep the
  // scale as given.
  if (m_textures[unit].GetTextureType() == GL_TEXTURE_CUBE_MAP &&
      (mapping.mapping & QV_MappingDesc::USEREFL)) {
    scale[1] = -scale[1];
    scale[2] = -scale[2];
  }
  // The texture matrix belongs to the active unit, so the caller must have selected that unit
  // first. The mode goes back to modelview at the end because later matrix calls act on the
  // current mode.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // OpenGL applies the last call first, so the offset is added before scaling: a coordinate of
  // 0.25 with offset 0.5 and scale 2 gives 1.5.
  glScalef(scale[0], scale[1], scale[2]);
  glTranslatef(mapping.offsets[0], mapping.offsets[1], mapping.offsets[2]);
  glMatrixMode(GL_MODELVIEW);
}

void DV_QuorvixMaterial::SetObjectMapping(int unit, RAS_IRasterizer *rasty) const
{
  const QV_MappingDesc &mapping = m_desc->mapping[unit];
  if (m_scene == nullptr) {
    return;
  }
  CValue *found = m_scene->GetObjectList()->FindByName(mapping.objconame);
  // Without a scene or a matching object, the unit's generation and matrix stay as they were.
  if (found == nullptr) {
    return;
  }
  const GLenum coords[3] = {GL_S, GL_T, GL_R};
  const GLenum gens[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
  for (int j = 0; j < 3; j++) {
    GLfloat plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int axis = mapping.projplane[j];
    // Axes count from 1: projplane 2 gives the plane (0,1,0,0). Other values leave the plane zero,
    // so that coordinate is constantly 0.
    if (axis >= 1 && axis <= 3) {
      plane[axis - 1] = 1.0f;
    }
    glTexGeni(coords[j], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    // OpenGL transforms an eye plane by the inverse of the modelview matrix current at this call,
    // so the matrix in force here affects the result.
    glTexGenfv(coords[j], GL_EYE_PLANE, plane);
    glEnable(gens[j]);
  }
  const MT_Point3 position = static_cast<DV_GameObject *>(found)->GetWorldLocation();
  // The fourth component is 1 so that the view's translation applies to the position as well as
  // its rotation.
  const MT_Vector4 eye = rasty->GetViewMatrix() *
                         MT_Vector4(position[0], position[1], position[2], 1.0);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(mapping.scale[0], mapping.scale[1], mapping.scale[2]);
  // Moves the origin of the texture coordinates to the object in view space, before the scale
  // above takes effect. It depends on the view and the object's position, so it holds only until
  // either changes.
  glTranslatef(float(-eye[0]), float(-eye[1]), float(-eye[2]));
  glMatrixMode(GL_MODELVIEW);
}

void DV_QuorvixMaterial::SetTexCoordSources(RAS_IRasterizer *rasty) const
{
  if (rasty->GetDrawingMode() != RAS_IRasterizer::DRAW_TEXTURED) {
    return;
  }
  rasty->SetAttribCount(0);
  if (shader_objects() && m_shader != nullptr && m_shader->GetAttribute() == QV_Shader::SHD_TANGENT) {
    rasty->SetAttribSource(RAS_IRasterizer::TEXCO_DISABLE, 0);
    rasty->SetAttribSource(RAS_IRasterizer::TEXCO_TANGENT, 1);
    // The count of 2 includes the disabled source 0; the tangent sits at index 1.
    rasty->SetAttribCount(2);
  }
  rasty->SetTexCoordCount(m_desc->num_enabled);
  for (int i = 0; i < m_desc->num_enabled && i < QV_MaterialDesc::MAXTEX; i++) {
    const QV_MappingDesc &mapping = m_desc->mapping[i];
    const int flags = mapping.mapping;
    int source;
    // The first matching flag wins, so the order matters: a unit with both USECUSTOMUV and USEREFL
    // takes its second UV set, not generated coordinates.
    if (flags & QV_MappingDesc::USECUSTOMUV) {
      if (mapping.uvCoName.Length() == 0) {
        continue;
      }
      source = RAS_IRasterizer::TEXCO_UV2;
    }
    else if (flags & (QV_MappingDesc::USEREFL | QV_MappingDesc::USEOBJ)) {
      source = RAS_IRasterizer::TEXCO_GEN;
    }
    else if (flags & QV_MappingDesc::USEORCO) {
      source = RAS_IRasterizer::TEXCO_ORCO;
    }
    else if (flags & QV_MappingDesc::USENORM) {
      source = RAS_IRasterizer::TEXCO_NORM;
    }
    else if (flags & QV_MappingDesc::USEUV) {
      source = RAS_IRasterizer::TEXCO_UV1;
    }
    else if (flags & QV_MappingDesc::USETANG) {
      source = RAS_IRasterizer::TEXCO_TANGENT;
    }
    else {
      source = RAS_IRasterizer::TEXCO_DISABLE;
    }
    rasty->SetTexCoordSource(source, i);
  }
}

// Runs for a single mesh slot after Activate has set the shared state, and does nothing when
// neither shader works.
void DV_QuorvixMaterial::ActivateForSlot(RAS_MeshSlot *slot, RAS_IRasterizer *rasty) const
{
  if (!shader_objects()) {
    return;
  }
  if (m_shader != nullptr && m_shader->Ok()) {
    m_shader->Update(*slot, rasty);
  }
  else if (m_glsl != nullptr && m_glsl->Ok()) {
    m_glsl->Update(*slot, rasty);
    int mode = m_glsl->GetTransparencyMode();
    // Modes 0 and 2 from the shader give way to the material's own setting when that is not 0:
    // mode 0 with alphablend 1 gives 1, while mode 1 stays as it is.
    if ((mode == 0 || mode == 2) && m_desc->alphablend != 0) {
      mode = m_desc->alphablend;
    }
    rasty->SetTransparencyMode(mode);
  }
}

// The material keeps ownership of the shader it returns, so callers must not delete it. Null means
// unsupported or failed.
QV_Shader *DV_QuorvixMaterial::RequestUserShader()
{
  // The first missing capability in this order is the one reported.
  const char *missing = !RAS_GLCapabilities::HasFragmentShader() ? "Fragment shaders not supported" :
                        !RAS_GLCapabilities::HasVertexShader()   ? "Vertex shaders not supported" :
                        !RAS_GLCapabilities::HasShaderObjects()  ? "GLSL not supported" :
                                                                   nullptr;
  if (missing != nullptr) {
    // The flag limits the message to one print, however often a script asks.
    if (!m_shader_requested) {
      std::printf("%s\n", missing);
      std::fflush(stdout);
    }
    m_shader_requested = true;
    return nullptr;
  }
  // A shader is created at most once. After a failed one is deleted below, the flag stays set and
  // later requests return null.
  if (m_shader == nullptr && !m_shader_requested) {
    m_shader = new QV_Shader;
    m_shader_requested = true;
  }
  if (m_shader == nullptr) {
    return nullptr;
  }
  if (m_shader->HasError()) {
    // The program has to be switched off before the delete, as last_user_shader would otherwise
    // point to freed memory.
    if (m_shader == last_user_shader) {
      switch_off_user();
    }
    delete m_shader;
    m_shader = nullptr;
    return nullptr;
  }
  m_flag &= ~unsigned(SHADER_GLSL);
  m_desc->m_shared = true;
  // The way this material is drawn changes from here on, so display lists made for it earlier are
  // dropped.
  if (m_scene != nullptr && m_scene->GetBucketManager() != nullptr) {
    m_scene->GetBucketManager()->DropDisplayLists(this);
  }
  return m_shader;
}

// Accepts only the listed OpenGL factors and returns false if either value is not among them.
bool DV_QuorvixMaterial::SetBlending(int source, int destination)
{
  static const int factors[] = {GL_ZERO,
                                GL_ONE,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE};
  bool found_source = false, found_destination = false;
  for (int factor : factors) {
    if (factor == source) {
      m_blend_func[0] = unsigned(source);
      found_source = true;
    }
    // A second test rather than an else, because source and destination may be the same factor,
    // such as GL_ONE for both.
    if (factor == destination) {
      m_blend_func[1] = unsigned(destination);
      found_destination = true;
    }
  }
  if (!found_source || !found_destination) {
    return false;
  }
  // From now on SetBlendingState uses these factors in place of the description's alphablend.
  m_custom_blend = true;
  return true;
}
