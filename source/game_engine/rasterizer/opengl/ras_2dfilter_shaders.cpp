/*
 * Holds the GLSL source of the built-in screen filters and finds it by mode. Each source is a
 * shared prologue of sampling helpers followed by a short main. The samples are numbered by
 * column, as the filter stack fills the offsets: 0 to 2 lie on the left from bottom to top, 3 to 5
 * in the middle and 6 to 8 on the right.
 */
#include "RAS_2DFilterShaders.h"

#include "RAS_2DFilterStack.h"

/* What every built-in filter starts from: the image so far, its nine neighbourhood samples
 * (4 is the centre) and the sums the kernels share. A filter that leaves the offsets unread
 * does not get them set. */
#define QGL_PROLOGUE \
  "uniform sampler2D qgl_RenderedTexture;\n" \
  "uniform vec2 qgl_TextureCoordinateOffset[9];\n" \
  "vec4 qgl_centre()\n" \
  "{\n" \
  "  return texture2D(qgl_RenderedTexture, gl_TexCoord[0].st);\n" \
  "}\n" \
  "vec4 qgl_sample(int i)\n" \
  "{\n" \
  "  return texture2D(qgl_RenderedTexture, gl_TexCoord[0].st + qgl_TextureCoordinateOffset[i]);\n" \
  "}\n" \
  "vec4 qgl_neighbours()\n" \
  "{\n" \
  "  vec4 s = vec4(0.0);\n" \
  "  for (int i = 0; i < 9; i++) {\n" \
  "    if (i != 4) s += qgl_sample(i);\n" \
  "  }\n" \
  "  return s;\n" \
  "}\n" \
  "vec4 qgl_edges(float side)\n" \
  "{\n" \
  "  vec4 a = qgl_sample(2) + side * qgl_sample(5) + qgl_sample(8) -\n" \
  "           (qgl_sample(0) + side * qgl_sample(3) + qgl_sample(6));\n" \
  "  vec4 b = qgl_sample(0) + side * qgl_sample(1) + qgl_sample(2) -\n" \
  "           (qgl_sample(6) + side * qgl_sample(7) + qgl_sample(8));\n" \
  "  return vec4(sqrt(a.rgb * a.rgb + b.rgb * b.rgb), 1.0);\n" \
  "}\n" \
  "float qgl_grey(vec4 c)\n" \
  "{\n" \
  "  return dot(c.rgb, vec3(0.299, 0.587, 0.114));\n" \
  "}\n"

// Adjacent literals are joined by the compiler, so body must itself be a string literal.
#define QGL_FILTER(body) QGL_PROLOGUE "void main()\n{\n" body "}\n"

struct FilterSource {
  int mode;
  const char *source;
};

// A flat area shows what the weights do. Blur adds 4 corners, 4 sides at 2 and the centre, 13 in
// all, and divides by 13. Sharpen is 9 - 8 = 1, so flat colour stays; Laplacian is 8 - 8 = 0, so
// it turns black. Dilation starts from 0 and erosion from 1, the ends of the colour range, so that
// any sample can take over. Sepia turns a grey of 0.5 into (0.6, 0.5, 0.4).
static const FilterSource filter_sources[] = {
    {RAS_2DFilterStack::RAS_2DFILTER_BLUR,
     QGL_FILTER("  vec4 s = qgl_sample(0) + 2.0 * qgl_sample(1) + qgl_sample(2) +\n"
                "           2.0 * qgl_sample(3) + qgl_sample(4) + 2.0 * qgl_sample(5) +\n"
                "           qgl_sample(6) + 2.0 * qgl_sample(7) + qgl_sample(8);\n"
                "  gl_FragColor = s / 13.0;\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_SHARPEN,
     QGL_FILTER("  gl_FragColor = 9.0 * qgl_sample(4) - qgl_neighbours();\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_DILATION,
     QGL_FILTER("  vec4 m = vec4(0.0);\n"
                "  for (int i = 0; i < 9; i++) m = max(m, qgl_sample(i));\n"
                "  gl_FragColor = m;\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_EROSION,
     QGL_FILTER("  vec4 m = vec4(1.0);\n"
                "  for (int i = 0; i < 9; i++) m = min(m, qgl_sample(i));\n"
                "  gl_FragColor = m;\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_LAPLACIAN,
     QGL_FILTER("  gl_FragColor = vec4((8.0 * qgl_sample(4) - qgl_neighbours()).rgb, 1.0);\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_SOBEL, QGL_FILTER("  gl_FragColor = qgl_edges(2.0);\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_PREWITT, QGL_FILTER("  gl_FragColor = qgl_edges(1.0);\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_GRAYSCALE,
     QGL_FILTER("  vec4 c = qgl_centre();\n"
                "  float g = qgl_grey(c);\n"
                "  gl_FragColor = vec4(g, g, g, c.a);\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_SEPIA,
     QGL_FILTER("  vec4 c = qgl_centre();\n"
                "  gl_FragColor = vec4(qgl_grey(c) * vec3(1.2, 1.0, 0.8), c.a);\n")},
    {RAS_2DFilterStack::RAS_2DFILTER_INVERT,
     QGL_FILTER("  vec4 c = qgl_centre();\n"
                "  gl_FragColor = vec4(1.0 - c.rgb, c.a);\n")},
};

// The text is static and not for the caller to free. A mode without an entry gives null, which
// CreateBuiltinProgram turns into program 0.
const char *RAS_2DFilterShaderSource(int mode)
{
  for (const FilterSource &filter : filter_sources) {
    if (filter.mode == mode) {
      return filter.source;
    }
  }
  return nullptr;
}
