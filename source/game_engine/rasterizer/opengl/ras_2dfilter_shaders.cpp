#include "RAS_2DFilterShaders.h"

#include "RAS_2DFilterStack.h"

#define QGL_SAMPLES \
  "uniform sampler2D qgl_RenderedTexture;\n" \
  "uniform vec2 qgl_TextureCoordinateOffset[9];\n" \
  "vec4 qgl_sample(int i)\n" \
  "{\n" \
  "  return texture2D(qgl_RenderedTexture, gl_TexCoord[0].st + qgl_TextureCoordinateOffset[i]);\n" \
  "}\n"

static const char *blur_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 s = qgl_sample(0) + 2.0 * qgl_sample(1) + qgl_sample(2) + 2.0 * qgl_sample(3) +\n"
    "           qgl_sample(4) + 2.0 * qgl_sample(5) + qgl_sample(6) + 2.0 * qgl_sample(7) +\n"
    "           qgl_sample(8);\n"
    "  gl_FragColor = s / 13.0;\n"
    "}\n";

static const char *sharpen_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 s = vec4(0.0);\n"
    "  for (int i = 0; i < 9; i++) {\n"
    "    if (i != 4) s += qgl_sample(i);\n"
    "  }\n"
    "  gl_FragColor = 9.0 * qgl_sample(4) - s;\n"
    "}\n";

static const char *dilation_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 m = vec4(0.0);\n"
    "  for (int i = 0; i < 9; i++) m = max(m, qgl_sample(i));\n"
    "  gl_FragColor = m;\n"
    "}\n";

static const char *erosion_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 m = vec4(1.0);\n"
    "  for (int i = 0; i < 9; i++) m = min(m, qgl_sample(i));\n"
    "  gl_FragColor = m;\n"
    "}\n";

static const char *laplacian_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 s = vec4(0.0);\n"
    "  for (int i = 0; i < 9; i++) {\n"
    "    if (i != 4) s += qgl_sample(i);\n"
    "  }\n"
    "  gl_FragColor = vec4((8.0 * qgl_sample(4) - s).rgb, 1.0);\n"
    "}\n";

static const char *sobel_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 a = qgl_sample(2) + 2.0 * qgl_sample(5) + qgl_sample(8) -\n"
    "           (qgl_sample(0) + 2.0 * qgl_sample(3) + qgl_sample(6));\n"
    "  vec4 b = qgl_sample(0) + 2.0 * qgl_sample(1) + qgl_sample(2) -\n"
    "           (qgl_sample(6) + 2.0 * qgl_sample(7) + qgl_sample(8));\n"
    "  gl_FragColor = vec4(sqrt(a.rgb * a.rgb + b.rgb * b.rgb), 1.0);\n"
    "}\n";

static const char *prewitt_source = QGL_SAMPLES
    "void main()\n"
    "{\n"
    "  vec4 a = qgl_sample(2) + qgl_sample(5) + qgl_sample(8) -\n"
    "           (qgl_sample(0) + qgl_sample(3) + qgl_sample(6));\n"
    "  vec4 b = qgl_sample(0) + qgl_sample(1) + qgl_sample(2) -\n"
    "           (qgl_sample(6) + qgl_sample(7) + qgl_sample(8));\n"
    "  gl_FragColor = vec4(sqrt(a.rgb * a.rgb + b.rgb * b.rgb), 1.0);\n"
    "}\n";

#define QGL_CENTRE \
  "uniform sampler2D qgl_RenderedTexture;\n" \
  "void main()\n" \
  "{\n" \
  "  vec4 c = texture2D(qgl_RenderedTexture, gl_TexCoord[0].st);\n"

static const char *grayscale_source = QGL_CENTRE
    "  float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
    "  gl_FragColor = vec4(g, g, g, c.a);\n"
    "}\n";

static const char *sepia_source = QGL_CENTRE
    "  float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
    "  gl_FragColor = vec4(g * vec3(1.2, 1.0, 0.8), c.a);\n"
    "}\n";

static const char *invert_source = QGL_CENTRE
    "  gl_FragColor = vec4(1.0 - c.rgb, c.a);\n"
    "}\n";

const char *RAS_2DFilterShaderSource(int mode)
{
  switch (mode) {
    case RAS_2DFilterStack::RAS_2DFILTER_BLUR:
      return blur_source;
    case RAS_2DFilterStack::RAS_2DFILTER_SHARPEN:
      return sharpen_source;
    case RAS_2DFilterStack::RAS_2DFILTER_DILATION:
      return dilation_source;
    case RAS_2DFilterStack::RAS_2DFILTER_EROSION:
      return erosion_source;
    case RAS_2DFilterStack::RAS_2DFILTER_LAPLACIAN:
      return laplacian_source;
    case RAS_2DFilterStack::RAS_2DFILTER_SOBEL:
      return sobel_source;
    case RAS_2DFilterStack::RAS_2DFILTER_PREWITT:
      return prewitt_source;
    case RAS_2DFilterStack::RAS_2DFILTER_GRAYSCALE:
      return grayscale_source;
    case RAS_2DFilterStack::RAS_2DFILTER_SEPIA:
      return sepia_source;
    case RAS_2DFilterStack::RAS_2DFILTER_INVERT:
      return invert_source;
    default:
      return nullptr;
  }
}
