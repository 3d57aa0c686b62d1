/*
 * Builds an OpenGL program from a vertex and a fragment source and feeds its uniforms. SetSources
 * stores the texts and has Link compile them; after that, uniform values travel in two ways. Those
 * set by callers are copied by StoreUniform and wait, marked dirty, until ApplyShader sends them,
 * while the matrices, camera position and time registered through AddPredefined are worked out and
 * sent by Update. The glUniform calls write to the program in use, so it must be bound before
 * ApplyShader or Update runs. DeleteSources drops the program and the uniforms together, because
 * locations belong to one linked program.
 */
#include "QV_Shader.h"

#include "MEM_guardedalloc.h"
#include "MT_Mat4.h"
#include "RAS_GLCapabilities.h"
#include "RAS_IRasterizer.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace
{

/* A log of plausible length, printed under its heading when it holds characters. */
void print_log(unsigned int object, bool program, const char *tag, const char *heading)
{
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // GL counts the terminating null in this length and gives 0 when there is no log. A length of 1
  // therefore passes but is an empty text, and the test on written below keeps its heading from
  // being printed.
  if (length <= 0 || length >= 262144) {
    return;
  }
  char *log = static_cast<char *>(MEM_alloc_block(size_t(length), tag));
  GLsizei written = 0;
  if (program) {
    glGetProgramInfoLog(object, length, &written, log);
  }
  else {
    glGetShaderInfoLog(object, length, &written, log);
  }
  if (written > 0) {
    std::printf("%s\n%s\n", heading, log);
  }
  MEM_free_block(log);
}

MT_Mat4 matrix_from_columns(const double *m)
{
  MT_Mat4 out;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      // The source holds one column after another: element 12, the x translation, is c = 3, r = 0
      // and lands in out[0][3]. A null pointer yields the identity.
      out[r][c] = m != nullptr ? m[4 * c + r] : (r == c ? 1.0 : 0.0);
    }
  }
  return out;
}

void upload_matrix(int location, const MT_Mat4 &matrix, bool transpose)
{
  float values[16];
  matrix.getColumnMajorFloats(values);
  // The floats are already in the column order GL expects, so the flag is no layout correction:
  // with GL_TRUE the shader sees the transposed matrix.
  glUniformMatrix4fv(location, 1, transpose ? GL_TRUE : GL_FALSE, values);
}

} // namespace

bool QV_Shader::ShadersSupported()
{
  return RAS_GLCapabilities::HasShaderObjects() && RAS_GLCapabilities::HasVertexShader() &&
         RAS_GLCapabilities::HasFragmentShader();
}

QV_Shader::~QV_Shader()
{
  ClearUniforms();
  if (m_program != 0) {
    // Deleting a program that is in use only flags it; GL frees it once it stops being current,
    // which glUseProgram(0) below brings about.
    glDeleteProgram(m_program);
    m_program = 0;
  }
  m_vertex = "";
  m_fragment = "";
  m_ok = false;
  if (ShadersSupported()) {
    glUseProgram(0);
  }
}

void QV_Shader::ClearUniforms()
{
  for (Uniform *uniform : m_uniforms) {
    // The value came from MEM_alloc_block and the entry from new, so each is released in its own
    // way, the value first because its pointer lives in the entry. Clearing the lists lets the
    // destructor run this again after DeleteSources.
    MEM_free_block(uniform->value);
    delete uniform;
  }
  m_uniforms.clear();
  for (Predefined *predefined : m_predefined) {
    delete predefined;
  }
  m_predefined.clear();
}

bool QV_Shader::Link()
{
  // A failed compile or link sets m_error, and later calls then return here without compiling
  // again. Empty sources and missing GL support return false without setting it, so those cases
  // are tested afresh each time.
  if (m_error) {
    m_ok = m_use = false;
    return false;
  }
  if (m_vertex.Length() == 0 || m_fragment.Length() == 0) {
    std::printf("Invalid GLSL sources\n");
    return false;
  }
  if (!RAS_GLCapabilities::HasFragmentShader()) {
    std::printf("Fragment shaders not supported\n");
    return false;
  }
  if (!RAS_GLCapabilities::HasVertexShader()) {
    std::printf("Vertex shaders not supported\n");
    return false;
  }
  // Zero marks an object not made yet, and fail captures all three by reference. If the fragment
  // stage does not compile, both shaders are deleted while program, still 0, is skipped.
  GLuint vertex = 0, fragment = 0, program = 0;
  auto fail = [&]() {
    if (vertex != 0) {
      glDeleteShader(vertex);
    }
    if (fragment != 0) {
      glDeleteShader(fragment);
    }
    if (program != 0) {
      glDeleteProgram(program);
    }
    m_ok = m_use = false;
    m_error = true;
    return false;
  };
  struct Stage {
    GLenum type;
    const char *source, *tag, *heading, *failed;
    GLuint *object;
  };
  const Stage stages[] = {
      {GL_VERTEX_SHADER, m_vertex.Text(), "vert-log", "---- Vertex Shader Error ----",
       "---- Vertex shader failed to compile ----", &vertex},
      {GL_FRAGMENT_SHADER, m_fragment.Text(), "frag-log", "---- Fragment Shader Error ----",
       "---- Fragment shader failed to compile ----", &fragment},
  };
  for (const Stage &stage : stages) {
    *stage.object = glCreateShader(stage.type);
    glShaderSource(*stage.object, 1, &stage.source, nullptr);
    glCompileShader(*stage.object);
    // The log is printed whatever the outcome, since drivers may write warnings there too; only
    // the status queried next decides.
    print_log(*stage.object, false, stage.tag, stage.heading);
    GLint compiled = 0;
    glGetShaderiv(*stage.object, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      std::printf("%s\n", stage.failed);
      return fail();
    }
  }
  program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  print_log(program, true, "prog-log", "---- GLSL Program ----");
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::printf("---- GLSL program failed to link ----\n");
    return fail();
  }
  // The member is set only after a successful link, so it does not receive a program that failed.
  // The shaders are still attached, so deleting them just flags them, and GL frees them along with
  // the program.
  m_program = program;
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  m_ok = true;
  m_error = false;
  return true;
}

bool QV_Shader::SetSources(const char *vertex, const char *fragment, bool apply)
{
  // A shader that is already linked keeps its program: the new texts are ignored and the answer is
  // still true. Call DeleteSources first to replace them.
  if (IsLinked()) {
    return true;
  }
  m_vertex = vertex;
  m_fragment = fragment;
  const bool linked = Link();
  std::fflush(stdout);
  if (linked) {
    // The new program is left bound whatever apply says; apply only goes into m_use.
    glUseProgram(m_program);
    m_use = apply;
    return true;
  }
  m_vertex = "";
  m_fragment = "";
  m_use = false;
  return false;
}

void QV_Shader::DeleteSources()
{
  ClearUniforms();
  if (ShadersSupported()) {
    glUseProgram(0);
  }
  if (m_program != 0) {
    glDeleteProgram(m_program);
  }
  m_program = 0;
  m_ok = m_use = false;
}

void QV_Shader::SetProg(bool enable)
{
  if (!ShadersSupported()) {
    return;
  }
  // Program 0 is bound both on disabling and when there is no usable program, so enabling a shader
  // that failed to build does not leave the previous program active.
  glUseProgram(enable && m_program != 0 && m_ok ? m_program : 0);
}

int QV_Shader::GetUniformLocation(const char *name) const
{
  if (!ShadersSupported()) {
    return -1;
  }
  // GL also answers -1 for a uniform that is declared but has no effect in the linked program, so
  // a correctly spelled name can still end in the message below.
  const int location = m_program != 0 ? glGetUniformLocation(m_program, name) : -1;
  if (location == -1) {
    std::printf("Invalid uniform value: %s.\n", name);
    std::fflush(stdout);
  }
  return location;
}

void QV_Shader::StoreUniform(int location, int kind, const void *value, int size, bool transpose)
{
  Uniform *uniform = nullptr;
  for (Uniform *existing : m_uniforms) {
    if (existing->location == location) {
      uniform = existing;
      break;
    }
  }
  // Each location has one entry, and its block is replaced only when the size changes: a float3
  // followed by a float4 at the same location swaps 12 bytes for 16. A new entry has no block to
  // free yet.
  if (uniform == nullptr || uniform->size != size) {
    if (uniform == nullptr) {
      uniform = new Uniform;
      m_uniforms.push_back(uniform);
    }
    else {
      MEM_free_block(uniform->value);
    }
    uniform->location = location;
    uniform->size = size;
    uniform->value = MEM_alloc_block(size_t(size), "shader-uniform-alloc");
  }
  std::memcpy(uniform->value, value, size_t(size));
  uniform->kind = kind;
  uniform->transpose = transpose;
  // Both flags are needed: ApplyShader returns early unless m_dirty is set, then skips entries
  // that are not dirty themselves.
  uniform->dirty = true;
  m_dirty = true;
}

const void *QV_Shader::UniformValue(int location, int *kind) const
{
  for (const Uniform *uniform : m_uniforms) {
    if (uniform->location == location) {
      if (kind != nullptr) {
        *kind = uniform->kind;
      }
      // The block stays owned by the shader. The pointer goes stale when a value of another size
      // is stored at this location or the uniforms are cleared.
      return uniform->value;
    }
  }
  return nullptr;
}

bool QV_Shader::AddPredefined(int location, int kind)
{
  for (const Predefined *predefined : m_predefined) {
    // The first kind registered for a location stays; a second request changes nothing and gets
    // false.
    if (predefined->location == location) {
      return false;
    }
  }
  Predefined *predefined = new Predefined;
  predefined->kind = kind;
  predefined->location = location;
  m_predefined.push_back(predefined);
  return true;
}

void QV_Shader::UseTangentAttribute()
{
  m_attr = SHD_TANGENT;
  glUseProgram(m_program);
  glBindAttribLocation(m_program, 1, "Tangent");
}

void QV_Shader::Validate()
{
  glValidateProgram(m_program);
  print_log(m_program, true, "validate-log", "---- GLSL Validation ----");
  std::fflush(stdout);
}

void QV_Shader::ApplyShader()
{
  if (!m_dirty || !ShadersSupported()) {
    return;
  }
  for (Uniform *uniform : m_uniforms) {
    if (!uniform->dirty) {
      continue;
    }
    // The stored bytes carry no type. The kind picks which of these two views is read, so the kind
    // given to StoreUniform must match the buffer it came with.
    const int *ints = static_cast<const int *>(uniform->value);
    const float *floats = static_cast<const float *>(uniform->value);
    const GLboolean transpose = uniform->transpose ? GL_TRUE : GL_FALSE;
    switch (uniform->kind) {
      case UNI_INT:
        glUniform1iv(uniform->location, 1, ints);
        break;
      case UNI_FLOAT:
        glUniform1fv(uniform->location, 1, floats);
        break;
      case UNI_INT2:
        glUniform2iv(uniform->location, 1, ints);
        break;
      case UNI_FLOAT2:
        glUniform2fv(uniform->location, 1, floats);
        break;
      case UNI_INT3:
        glUniform3iv(uniform->location, 1, ints);
        break;
      case UNI_FLOAT3:
        glUniform3fv(uniform->location, 1, floats);
        break;
      case UNI_INT4:
        glUniform4iv(uniform->location, 1, ints);
        break;
      case UNI_FLOAT4:
        glUniform4fv(uniform->location, 1, floats);
        break;
      case UNI_MAT3:
        glUniformMatrix3fv(uniform->location, 1, transpose, floats);
        break;
      case UNI_MAT4:
        glUniformMatrix4fv(uniform->location, 1, transpose, floats);
        break;
      default:
        break;
    }
    uniform->dirty = false;
  }
  m_dirty = false;
}

void QV_Shader::Update(const RAS_MeshSlot &slot, RAS_IRasterizer *rasty)
{
  if (!Ok() || m_predefined.empty() || !ShadersSupported()) {
    return;
  }
  const MT_Mat4 model = matrix_from_columns(slot.m_OpenGLMatrix);
  const MT_Mat4 &view = rasty->GetViewMatrix();
  if (m_attr == SHD_TANGENT && slot.m_mesh != nullptr) {
    slot.m_mesh->SetMeshModified(true);
  }
  for (const Predefined *predefined : m_predefined) {
    if (predefined->location == -1) {
      continue;
    }
    const int kind = predefined->kind;
    if (kind <= MODELMATRIX_INVERSETRANSPOSE || (kind >= VIEWMATRIX &&
                                                 kind <= VIEWMATRIX_INVERSETRANSPOSE)) {
      /* Each kind inverts its own copy: the slot's matrices stay as they are for the next. */
      MT_Mat4 matrix = kind <= MODELVIEWMATRIX_INVERSETRANSPOSE ? view * model :
                       kind <= MODELMATRIX_INVERSETRANSPOSE     ? model :
                                                                  view;
      // This relies on the matrix kinds coming in groups of four that start at a multiple of 4,
      // ordered plain, transpose, inverse, inverse transpose. A remainder of 3 is inverted here
      // and transposed by GL during the upload.
      const int variant = kind % 4;
      if (variant >= 2) {
        matrix.invert();
      }
      upload_matrix(predefined->location, matrix, variant == 1 || variant == 3);
    }
    else if (kind == CAM_POS) {
      const MT_Point3 &pos = rasty->GetCameraPosition();
      glUniform3f(predefined->location, float(pos[0]), float(pos[1]), float(pos[2]));
    }
    else if (kind == CONSTANT_TIMER) {
      glUniform1f(predefined->location, float(rasty->GetTime()));
    }
  }
}
