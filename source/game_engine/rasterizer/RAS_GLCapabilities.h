/* The OpenGL features the game rasterizer chooses its code paths by, read from GLEW's extension
 * flags: GLEW must be initialised on a current context first (GPU_platform_init). */
#pragma once

namespace RAS_GLCapabilities
{

bool HasMultitexture();
bool HasShaderObjects();
bool HasVertexShader();
bool HasFragmentShader();
bool HasVertexProgram();
bool HasDepthTexture();
bool HasCubeMap();
bool HasTextureEnvCombine();
bool HasSeparateSpecularColour();
bool HasPNTriangles();
bool HasOpenGL12();

/* The driver's fixed-function texture units, at most 8; 0 without multi-texturing. */
int GetMaxTextureUnits();

/* Only the first call in the process does anything: with print, one console line per feature
 * present ("Detected GL_ARB_multitexture" ...). */
void ReportExtensions(bool print);

} // namespace RAS_GLCapabilities
