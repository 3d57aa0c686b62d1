/*
 * Wraps OpenGL framebuffer objects, the off-screen buffers built on them, and GLSL shader objects.
 * A framebuffer record and its textures point at each other: a successful attach sets both
 * pointers, and a detach or free clears them. Binds made here are noted in
 * gpu_current_framebuffer, so that later calls can skip or undo them. An off-screen buffer is left
 * unbound after creation and is drawn to between a bind and an unbind, which must be paired
 * because they push and pop OpenGL state. Uniforms go to the program in use, so a shader has to be
 * bound before they are set.
 */
#include "GPU_extensions.h"

#include <GL/glew.h>

#include <cstdio>

#include "MEM_guardedalloc.h"

#include "gpu_intern.h"

/* The framebuffer object last bound here; 0 for the window. */
static GLuint gpu_current_framebuffer = 0;

// Null comes back both without framebuffer support and when OpenGL gives no name, so one test
// covers both for the caller.
GPUFrameBuffer *GPU_framebuffer_new()
{
  if (!gpu_platform.has_fbo) {
    return nullptr;
  }
  GPUFrameBuffer *fb = static_cast<GPUFrameBuffer *>(
      MEM_alloc_block_zeroed(sizeof(GPUFrameBuffer), "GPUFrameBuffer"));
  glGenFramebuffersEXT(1, &fb->gl_name);
  if (!fb->gl_name) {
    fprintf(stderr, "GPUFFrameBuffer: framebuffer gen failed. %d\n", int(glGetError()));
    // The record is still zeroed and gl_name is 0, so this call only releases the memory.
    GPU_framebuffer_free(fb);
    return nullptr;
  }
  return fb;
}

void gpu_framebuffer_status_print(unsigned int status)
{
  fprintf(stderr, "GPUFrameBuffer: framebuffer incomplete error %d\n", int(status));
  switch (status) {
  case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
    fprintf(stderr, "Incomplete attachment.\n");
    break;
  case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
    fprintf(stderr, "Missing attachment.\n");
    break;
  case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
    fprintf(stderr, "Attached images must have same dimensions.\n");
    break;
  case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
    fprintf(stderr, "Attached images must have same format.\n");
    break;
  case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
    fprintf(stderr, "Missing draw buffer.\n");
    break;
  case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
    fprintf(stderr, "Missing read buffer.\n");
    break;
  case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
    fprintf(stderr, "Unsupported framebuffer format.\n");
    break;
  default:
    fprintf(stderr, "Unknown.\n");
    break;
  }
}

// Returns 1 with the framebuffer left bound, so the caller has to call GPU_framebuffer_restore
// when done. On 0 the window is bound again and the pointers in both records stay as they were. A
// depth texture goes to the depth slot and any other to colour slot 0, so a framebuffer record
// holds at most one of each.
int GPU_framebuffer_attach(GPUFrameBuffer *fb, GPUTexture *tex)
{
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb->gl_name);
  gpu_current_framebuffer = fb->gl_name;

  GLenum attachment = tex->depth ? GL_DEPTH_ATTACHMENT_EXT : GL_COLOR_ATTACHMENT0_EXT;
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, tex->target, tex->gl_name, 0);
  if (tex->depth) {
    // Without a colour image the draw and read buffers have to be off, or the completeness check
    // below would report a missing buffer. GPU_offscreen_new attaches its depth texture this way
    // first; the colour texture that follows then switches both buffers to slot 0, which is the
    // state drawing needs.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  } else {
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  }

  GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
    GPU_framebuffer_restore();
    gpu_framebuffer_status_print(status);
    return 0;
  }
  if (tex->depth) {
    fb->depth_texture = tex;
  } else {
    fb->color_texture = tex;
  }
  tex->framebuffer = fb;
  return 1;
}

// The framebuffer comes from the texture's own back pointer, not from the argument, so a texture
// that is not attached is left alone. Otherwise the framebuffer is bound for the change and stays
// bound on return.
void GPU_framebuffer_detach(GPUFrameBuffer * /*fb*/, GPUTexture *tex)
{
  GPUFrameBuffer *fb = tex->framebuffer;
  if (!fb) {
    return;
  }
  if (gpu_current_framebuffer != fb->gl_name) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb->gl_name);
    gpu_current_framebuffer = fb->gl_name;
  }
  GLenum attachment;
  if (tex->depth) {
    fb->depth_texture = nullptr;
    attachment = GL_DEPTH_ATTACHMENT_EXT;
  } else {
    fb->color_texture = nullptr;
    attachment = GL_COLOR_ATTACHMENT0_EXT;
  }
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, tex->target, 0, 0);
  tex->framebuffer = nullptr;
}

void GPU_texture_bind_as_framebuffer(GPUTexture *tex)
{
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
  // Comes after the push, so the saved bits hold the scissor state from before this call.
  glDisable(GL_SCISSOR_TEST);
  if (tex->framebuffer) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, tex->framebuffer->gl_name);
    gpu_current_framebuffer = tex->framebuffer->gl_name;
  }
  glViewport(0, 0, tex->width, tex->height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// Leaves the framebuffer bound; GPU_offscreen_unbind follows with GPU_framebuffer_restore for that
// reason. The matrix mode ends as GL_MODELVIEW whatever it was before, since the pushed attribute
// groups do not include it. The scissor test is on afterwards even when the pop has just brought
// it back as off.
void GPU_texture_unbind_framebuffer(GPUFrameBuffer * /*fb*/, GPUTexture * /*tex*/)
{
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glEnable(GL_SCISSOR_TEST);
}

void GPU_framebuffer_restore()
{
  // Only binds noted in gpu_current_framebuffer are undone; at 0 no OpenGL call is made.
  if (gpu_current_framebuffer != 0) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gpu_current_framebuffer = 0;
  }
}

void GPU_framebuffer_free(GPUFrameBuffer *fb)
{
  // Detaching clears the textures' back pointers, so that neither is left pointing at the freed
  // record.
  if (fb->depth_texture) {
    GPU_framebuffer_detach(fb, fb->depth_texture);
  }
  if (fb->color_texture) {
    GPU_framebuffer_detach(fb, fb->color_texture);
  }
  if (fb->gl_name) {
    glDeleteFramebuffersEXT(1, &fb->gl_name);
    // OpenGL itself falls back to the window when the bound framebuffer is deleted. The noted name
    // has to follow, or a later framebuffer given the same name would be taken as already bound.
    if (gpu_current_framebuffer == fb->gl_name) {
      glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      gpu_current_framebuffer = 0;
    }
  }
  MEM_free_block(fb);
}

/* ---------------------------------------------------------------------- */
/* Off-screen buffers                                                      */

GPUOffScreen *GPU_offscreen_new(int width, int height)
{
  GPUOffScreen *ofs =
      static_cast<GPUOffScreen *>(MEM_alloc_block_zeroed(sizeof(GPUOffScreen), "GPUOffScreen"));
  ofs->framebuffer = GPU_framebuffer_new();
  if (!ofs->framebuffer) {
    // The zeroed fields let GPU_offscreen_free take a half-built buffer, so each failure in this
    // function uses the same call.
    GPU_offscreen_free(ofs);
    return nullptr;
  }
  ofs->depth = GPU_texture_new_depth(width, height);
  if (!ofs->depth || !GPU_framebuffer_attach(ofs->framebuffer, ofs->depth)) {
    GPU_offscreen_free(ofs);
    return nullptr;
  }
  ofs->color = GPU_texture_new_2d(width, height, nullptr);
  if (!ofs->color || !GPU_framebuffer_attach(ofs->framebuffer, ofs->color)) {
    GPU_offscreen_free(ofs);
    return nullptr;
  }
  GPU_framebuffer_restore();
  return ofs;
}

void GPU_offscreen_bind(GPUOffScreen *ofs)
{
  glDisable(GL_SCISSOR_TEST);
  GPU_texture_bind_as_framebuffer(ofs->color);
}

void GPU_offscreen_unbind(GPUOffScreen *ofs)
{
  GPU_texture_unbind_framebuffer(ofs->framebuffer, ofs->color);
  GPU_framebuffer_restore();
  glEnable(GL_SCISSOR_TEST);
}

void GPU_offscreen_free(GPUOffScreen *ofs)
{
  // The framebuffer goes first, while both textures still exist, because freeing it detaches them.
  if (ofs->framebuffer) {
    GPU_framebuffer_free(ofs->framebuffer);
  }
  if (ofs->color) {
    GPU_texture_release(ofs->color);
  }
  if (ofs->depth) {
    GPU_texture_release(ofs->depth);
  }
  MEM_free_block(ofs);
}

/* ---------------------------------------------------------------------- */
/* Shaders                                                                 */

static void gpu_shader_print_error(const char *task, const char *code, const char *log)
{
  fprintf(stderr, "GPUShader: %s error:\n", task);
  // The numbered listing lets the line numbers in the log be looked up. For a fragment shader it
  // shows fragcode alone, not the library text compiled ahead of it.
  if (gpu_debug() && code) {
    int line = 1;
    const char *c = code;
    const char *start = c;
    for (; *c; c++) {
      if (*c == '\n') {
        fprintf(stderr, "%2d  ", line);
        fwrite(start, 1, size_t(c - start) + 1, stderr);
        start = c + 1;
        line++;
      }
    }
    // Text after the last line feed is printed bare, without a number.
    fprintf(stderr, "%s", start);
  }
  fprintf(stderr, "%s\n", log);
}

// Both shader kinds must be supported even when one source is null. libcode takes part only
// together with fragcode. The caller owns the result and releases it with GPU_shader_free; null
// means unsupported or failed, and by then the partial objects are already freed.
GPUShader *GPU_shader_build(const char *vertexcode, const char *fragcode, const char *libcode)
{
  if (!gpu_platform.has_vertex_shader || !gpu_platform.has_fragment_shader) {
    return nullptr;
  }
  GPUShader *shader =
      static_cast<GPUShader *>(MEM_alloc_block_zeroed(sizeof(GPUShader), "GPUShader"));
  if (vertexcode) {
    shader->vertex = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  }
  if (fragcode) {
    shader->fragment = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  }
  shader->program = glCreateProgramObjectARB();
  if (!shader->program || (vertexcode && !shader->vertex) || (fragcode && !shader->fragment)) {
    fprintf(stderr, "GPUShader, object creation failed.\n");
    GPU_shader_free(shader);
    return nullptr;
  }

  GLint status = 0;
  // OpenGL cuts a longer log to this size, terminator included.
  GLcharARB log[5000];
  GLsizei length = 0;

  if (vertexcode) {
    glAttachObjectARB(shader->program, shader->vertex);
    glShaderSourceARB(shader->vertex, 1, &vertexcode, nullptr);
    glCompileShaderARB(shader->vertex);
    glGetObjectParameterivARB(shader->vertex, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (!status) {
      glGetInfoLogARB(shader->vertex, sizeof(log), &length, log);
      gpu_shader_print_error("compile", vertexcode, log);
      GPU_shader_free(shader);
      return nullptr;
    }
  }
  if (fragcode) {
    const char *fragsource[2];
    int count = 0;
    if (libcode) {
      // The library text goes first, because GLSL needs a function declared before it is called.
      fragsource[count++] = libcode;
    }
    fragsource[count++] = fragcode;
    glAttachObjectARB(shader->program, shader->fragment);
    glShaderSourceARB(shader->fragment, count, fragsource, nullptr);
    glCompileShaderARB(shader->fragment);
    glGetObjectParameterivARB(shader->fragment, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (!status) {
      glGetInfoLogARB(shader->fragment, sizeof(log), &length, log);
      gpu_shader_print_error("compile", fragcode, log);
      GPU_shader_free(shader);
      return nullptr;
    }
  }

  glLinkProgramARB(shader->program);
  glGetObjectParameterivARB(shader->program, GL_OBJECT_LINK_STATUS_ARB, &status);
  if (!status) {
    glGetInfoLogARB(shader->program, sizeof(log), &length, log);
    const char *code = fragcode ? fragcode : (vertexcode ? vertexcode : libcode);
    gpu_shader_print_error("linking", code, log);
    GPU_shader_free(shader);
    return nullptr;
  }
  return shader;
}

void GPU_shader_bind(GPUShader *shader)
{
  GPU_print_gl_error("Pre Shader Bind");
  glUseProgramObjectARB(shader->program);
  GPU_print_gl_error("Post Shader Bind");
}

void GPU_shader_unbind(GPUShader * /*shader*/)
{
  GPU_print_gl_error("Pre Shader Unbind");
  glUseProgramObjectARB(0);
  GPU_print_gl_error("Post Shader Unbind");
}

// Also takes a half-built shader, whose missing objects are 0. Deleting an attached shader object
// only marks it; OpenGL drops it once the program it belongs to is gone, so the program can be
// deleted last.
void GPU_shader_free(GPUShader *shader)
{
  if (shader->library) {
    glDeleteObjectARB(shader->library);
  }
  if (shader->vertex) {
    glDeleteObjectARB(shader->vertex);
  }
  if (shader->fragment) {
    glDeleteObjectARB(shader->fragment);
  }
  if (shader->program) {
    glDeleteObjectARB(shader->program);
  }
  MEM_free_block(shader);
}

int GPU_shader_uniform_location(GPUShader *shader, const char *name)
{
  return glGetUniformLocationARB(shader->program, name);
}

// Writes to the program in use, which must be the one the location came from. length is the number
// of floats per element: 3 with an arraysize of 2 reads 6 floats, while 9 and 16 select mat3 and
// mat4. Other lengths set nothing.
void GPU_shader_uniform_vector(GPUShader * /*shader*/, int location, int length, int arraysize,
                               const float *value)
{
  // OpenGL gives -1 for a name the linked program does not use, so such a uniform is skipped
  // without an error.
  if (location == -1) {
    return;
  }
  GPU_print_gl_error("Pre Uniform Vector");
  switch (length) {
  case 1:
    glUniform1fvARB(location, arraysize, value);
    break;
  case 2:
    glUniform2fvARB(location, arraysize, value);
    break;
  case 3:
    glUniform3fvARB(location, arraysize, value);
    break;
  case 4:
    glUniform4fvARB(location, arraysize, value);
    break;
  case 9:
    glUniformMatrix3fvARB(location, arraysize, GL_FALSE, value);
    break;
  case 16:
    glUniformMatrix4fvARB(location, arraysize, GL_FALSE, value);
    break;
  default:
    break;
  }
  GPU_print_gl_error("Post Uniform Vector");
}

void GPU_shader_uniform_texture(GPUShader * /*shader*/, int location, GPUTexture *tex)
{
  // Only a unit past the limit is reported; -1, a texture without a unit, passes this test and is
  // skipped quietly below.
  if (tex->unit >= gpu_platform.maxtextures) {
    gpu_report_texture_slots();
    return;
  }
  if (tex->unit == -1 || location == -1) {
    return;
  }
  GPU_print_gl_error("Pre Uniform Texture");
  if (tex->unit != 0) {
    // Unit 3 makes GL_TEXTURE0_ARB + 3 active for the bind and puts 3 into the sampler uniform.
    // Unit 0 is made active again at the end, and the omitted switch for unit 0 relies on that.
    glActiveTextureARB(GL_TEXTURE0_ARB + tex->unit);
  }
  glBindTexture(tex->target, tex->gl_name);
  glUniform1iARB(location, tex->unit);
  glEnable(tex->target);
  if (tex->unit != 0) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  GPU_print_gl_error("Post Uniform Texture");
}

int GPU_shader_attribute_location(GPUShader *shader, const char *name)
{
  GPU_print_gl_error("Pre Get Attribute");
  int index = glGetAttribLocationARB(shader->program, name);
  GPU_print_gl_error("Post Get Attribute");
  return index;
}
