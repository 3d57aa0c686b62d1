/* A script's own GLSL program for a converter material: compiled and linked from the sources a
 * script hands over, with the uniform values scripts set (uploaded when the material activates)
 * and the predefined uniforms (matrices, camera position, time) filled for every drawn object.
 * Without shader objects and vertex and fragment shaders nothing is compiled or uploaded. */
#pragma once

#include "PyObjectPlus.h"
#include "TextString.h"

#include <vector>

class RAS_IRasterizer;
class RAS_MeshSlot;

class QV_Shader : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("QV_Shader")

  enum UniformKind {
    UNI_INT = 1,
    UNI_FLOAT,
    UNI_INT2,
    UNI_FLOAT2,
    UNI_INT3,
    UNI_FLOAT3,
    UNI_INT4,
    UNI_FLOAT4,
    UNI_MAT3,
    UNI_MAT4,
  };
  enum PredefinedKind {
    MODELVIEWMATRIX = 0,
    MODELVIEWMATRIX_TRANSPOSE,
    MODELVIEWMATRIX_INVERSE,
    MODELVIEWMATRIX_INVERSETRANSPOSE,
    MODELMATRIX,
    MODELMATRIX_TRANSPOSE,
    MODELMATRIX_INVERSE,
    MODELMATRIX_INVERSETRANSPOSE,
    VIEWMATRIX,
    VIEWMATRIX_TRANSPOSE,
    VIEWMATRIX_INVERSE,
    VIEWMATRIX_INVERSETRANSPOSE,
    CAM_POS,
    CONSTANT_TIMER,
  };
  enum { SHD_TANGENT = 1, MAX_SAMPLER = 8 };

  QV_Shader() = default;
  QV_Shader(const QV_Shader &) = delete;
  QV_Shader &operator=(const QV_Shader &) = delete;
  ~QV_Shader() override;

  /* A linked program that the script asked to apply. */
  bool Ok() const { return m_program != 0 && m_ok && m_use; }
  bool IsLinked() const { return m_program != 0 && m_ok; }
  bool HasError() const { return m_error; }
  unsigned int GetProgram() const { return m_program; }
  void SetProg(bool enable);
  void ApplyShader();
  void Update(const RAS_MeshSlot &slot, RAS_IRasterizer *rasty);
  int GetAttribute() const { return m_attr; }
  /* Scripts cannot change it ("setNumberOfPasses" only reads its argument). */
  int GetPassCount() const { return m_passes; }
  void SetPassCount(int passes) { m_passes = passes < 1 ? 1 : passes; }
  int UniformCount() const { return int(m_uniforms.size()); }
  int PredefinedCount() const { return int(m_predefined.size()); }
  /* The stored value of the uniform at location, or null. */
  const void *UniformValue(int location, int *kind = nullptr) const;

  /* The engine side of the script methods. */
  bool SetSources(const char *vertex, const char *fragment, bool apply);
  void DeleteSources();
  /* -1 (with a console line when the program has no such uniform) without a location. */
  int GetUniformLocation(const char *name) const;
  void StoreUniform(int location, int kind, const void *value, int size, bool transpose);
  /* False when that location is defined already: the first kind stays. */
  bool AddPredefined(int location, int kind);
  void UseTangentAttribute();
  /* Validates the program and prints the driver's log when it has one. */
  void Validate();
  const TextString &VertexSource() const { return m_vertex; }
  const TextString &FragmentSource() const { return m_fragment; }

  static bool ShadersSupported();

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  static PyTypeObject *ScriptType();

private:
  struct Uniform {
    GUARDED_CLASS_ALLOC("QV_Shader::Uniform")
    int location = -1;
    void *value = nullptr;
    bool dirty = true;
    int kind = 0;
    bool transpose = false;
    int size = 0;
  };
  struct Predefined {
    GUARDED_CLASS_ALLOC("QV_Shader::Predefined")
    int kind;
    int location;
  };

  bool Link();
  void ClearUniforms();

  unsigned int m_program = 0;
  bool m_ok = false;
  bool m_use = false;
  int m_attr = 0;
  int m_passes = 1;
  TextString m_vertex;
  TextString m_fragment;
  bool m_error = false;
  bool m_dirty = true;
  std::vector<Uniform *> m_uniforms;
  std::vector<Predefined *> m_predefined;
};
