/* Converter materials and their user shaders drawn by the engine on the tests' X server: the
 * pixels a script's program gives, what a failing program leaves, passes, blend factors and
 * the predefined matrices read back from the program. */
#include "engine_gl_fixture.h"

#include "DV_PolygonMaterial.h"
#include "DV_QuorvixMaterial.h"
#include "QV_MaterialDesc.h"
#include "QV_Shader.h"
#include "RAS_MeshSlot.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{

// ftransform() applies the fixed-function matrices, so the square keeps its place on screen under
// a user shader, and a changed centre pixel can be put down to the colour alone.
const char *const plain_vertex = "void main() { gl_Position = ftransform(); }";
const char *const green_fragment = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
// The name is not declared anywhere, so this stage fails to compile while the vertex stage beside
// it is valid. That is why the tests look for a fragment error heading.
const char *const broken_fragment = "void main() { gl_FragColor = undeclared_colour; }";

// Puts one square with a converter material into the engine's first scene and holds a Python proxy
// of the material. Tests reach the material by two ways: scripts through run() and set_source(),
// and direct C++ calls on `material`. The frame that centre() draws then shows which program or
// colour was used.
struct ConverterMaterialInGL : EngineInGLTest {
  void SetUp() override
  {
    EngineInGLTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one must stop by itself
    // before it touches a scene that may not exist.
    if (IsSkipped()) {
      return;
    }
    mesh = std::make_unique<RAS_MeshObject>(nullptr);
    // SetUp can run more than once on the same fixture, so the description starts again from
    // defaults. It is a member because Initialize is given its address, and as a member it
    // outlives the material, which TearDown deletes.
    desc = QV_MaterialDesc();
    desc.tface = -1;
    desc.matname = "MARed";
    material = new DV_QuorvixMaterial;
    material->Initialize(first_scene(), &desc);
    add_square(*mesh, first_scene()->GetBucketManager(), material, 1.0f);
    object = add_listed_object(first_scene(), "square", MT_Point3(0, 0, -10));
    // Red is the colour of the material's own drawing. A red centre therefore means that no user
    // shader painted the square, and a green one that the script's program did.
    object->SetObjectColor(MT_Vector4(1, 0, 0, 1));
    object->AddMesh(mesh.get());
    object->AddMeshUser();
    first_scene()->UpdateSceneGraph(0.0);
    proxy = material->SharedProxy();
  }
  // The order matters: the proxy goes while its material still exists, the base then ends the
  // engine with the scene and object, and the mesh and material they used are freed last. After a
  // skipped SetUp the three pointers are null, which Py_XDECREF, reset and delete all accept.
  void TearDown() override
  {
    Py_XDECREF(proxy);
    proxy = nullptr;
    EngineInGLTest::TearDown();
    mesh.reset();
    delete material;
    material = nullptr;
    // The current program is state of the GL context, so it is cleared here and not left bound for
    // the next SetUp.
    glUseProgram(0);
  }
  // The script sees the material as `m` and leaves its answer in `result`, which comes back as
  // text. A tuple reads "(None, 1)", and a raised exception reads "error: TypeError: ..." instead
  // of failing the test.
  std::string run(const std::string &code) { return script_eval(code, proxy, "m"); }
  /* Each source pair in turn on the same shader object: setSource's answer and isValid. */
  std::string set_source(const char *vertex, const char *fragment,
                         const char *then_fragment = nullptr)
  {
    // The GLSL is pasted into single-quoted Python literals on one line, so a source given here
    // must hold no single quote, backslash or line break.
    std::string code = std::string("s = m.getShader()\nresult = s.setSource('") + vertex +
                       "', '" + fragment + "', 1), s.isValid()";
    // The second pair goes to the same `s`, not to a newly fetched shader, and makes the answer
    // four values long, such as "(None, 1, None, 1)".
    if (then_fragment != nullptr) {
      code += std::string(", s.setSource('") + vertex + "', '" + then_fragment +
              "', 1), s.isValid()";
    }
    return run(code);
  }
  // Each call draws a whole new frame before reading the pixel, so two calls in a row compare two
  // successive frames.
  std::array<int, 3> centre()
  {
    game->engine.DrawGameFrame();
    return pixel(32, 32);
  }
  static int current_program()
  {
    // Asks GL itself, so the answer shows what is really bound and not what the engine believes it
    // has bound.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
  }

  QV_MaterialDesc desc;
  DV_QuorvixMaterial *material = nullptr;
  std::unique_ptr<RAS_MeshObject> mesh;
  DV_GameObject *object = nullptr;
  PyObject *proxy = nullptr;
};

const std::array<int, 3> red = {255, 0, 0}, green = {0, 255, 0};

TEST_F(ConverterMaterialInGL, AUserShaderPaintsTheObjectAndAFailedOneLeavesItsMaterial)
{
  struct Row {
    const char *name;
    const char *fragment;
    // Two setSource answers, each followed by isValid, because every row sends its fragment twice.
    const char *answer;
    std::array<int, 3> colour;
    int error_headings;
  };
  const Row rows[] = {
      {"fragment shader writing green", green_fragment, "(None, 1, None, 1)", green, 0},
      {"fragment shader that does not compile", broken_fragment, "(None, 0, None, 0)", red, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A shader set by one row would stay on the material for the next, so the fixture is rebuilt
    // by hand. The framework's own SetUp before the body and TearDown after it still pair up with
    // these calls.
    TearDown();
    SetUp();
    EXPECT_EQ(centre(), red) << "the material's own colour first";
    // The capture spans both setSource calls and the drawn frame. The broken row expects a single
    // heading for all three, so neither the second try nor the drawing may report the error again.
    testing::internal::CaptureStdout();
    const std::string answer = set_source(plain_vertex, row.fragment, row.fragment);
    const std::array<int, 3> drawn = centre();
    // The capture ends before the first expectation, otherwise a failure message would land in the
    // captured text.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, row.answer) << "a second try changes nothing";
    EXPECT_EQ(drawn, row.colour);
    size_t headings = 0;
    // The search resumes one character after the last hit, so the same heading is not counted
    // twice, and npos ends the loop.
    for (size_t at = out.find("---- Fragment Shader Error ----"); at != std::string::npos;
         at = out.find("---- Fragment Shader Error ----", at + 1)) {
      headings++;
    }
    EXPECT_EQ(headings, size_t(row.error_headings)) << out;
    EXPECT_EQ(centre(), row.colour) << "and the frame after";
  }
}

TEST_F(ConverterMaterialInGL, AfterAFailedLinkGoodSourcesStillDoNothing)
{
  testing::internal::CaptureStdout();
  const std::string answers = set_source(plain_vertex, broken_fragment, green_fragment);
  // Fetches the shader afresh from the material, unlike the second setSource above, which still
  // went to the object that the script held in `s`.
  const std::string again = run("result = m.getShader()");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(answers, "(None, 0, None, 0)");
  EXPECT_EQ(again, "None") << "the failed shader is dropped";
  // A shader that belongs to no material tests the failure state on its own, without the material
  // dropping the object in between.
  QV_Shader held;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(held.SetSources(plain_vertex, broken_fragment, true));
  held.DeleteSources();
  EXPECT_FALSE(held.SetSources(plain_vertex, green_fragment, true));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(held.IsLinked()) << "delSource does not clear the failure";
  EXPECT_EQ(centre(), red);
}

TEST_F(ConverterMaterialInGL, UniformSettersReportNamesWithoutLocationAndBadSamplerUnits)
{
  // The sample is added to the output so that the linker keeps `tex`. A uniform that does not
  // contribute may be removed, and its location would then be -1.
  const char *fragment = "uniform sampler2D tex; void main() { gl_FragColor = "
                         "texture2D(tex, vec2(0.5)) + vec4(0.0, 1.0, 0.0, 1.0); }";
  ASSERT_EQ(set_source(plain_vertex, fragment), "(None, 1)");
  QV_Shader *shader = material->GetUserShader();
  ASSERT_NE(shader, nullptr);
  struct Row {
    const char *name;
    const char *code;
    const char *answer;
    // Compared as the whole output, so an empty text means that the call must print nothing.
    const char *printed;
  };
  // The setters differ in how they report a missing name: setUniform1f prints and returns None,
  // while setUniformiv prints the same line and raises as well. The checks after the loop rely on
  // the sampler and pass rows having run.
  const Row rows[] = {
      {"float for a missing name", "result = m.getShader().setUniform1f('missing', 1.0)", "None",
       "Invalid uniform value: missing.\n"},
      {"sampler on unit 9", "result = m.getShader().setSampler('tex', 9)", "None",
       "Invalid texture sample index: 9\n"},
      {"int list for a missing name", "result = m.getShader().setUniformiv('missing', [1, 2])",
       "error: TypeError: shader.setUniformiv(...): QV_Shader, first string argument is not a "
       "valid uniform value",
       "Invalid uniform value: missing.\n"},
      {"number of passes", "result = m.getShader().setNumberOfPasses(3)", "None", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStdout();
    const std::string answer = run(row.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(answer, row.answer);
  }
  // The refused unit is still recorded: the message was printed for 9, yet the stored value is an
  // int holding 9. The script's setNumberOfPasses(3) leaves the pass count at 1.
  const int location = glGetUniformLocation(shader->GetProgram(), "tex");
  int kind = 0;
  const int *stored = static_cast<const int *>(shader->UniformValue(location, &kind));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, 9);
  EXPECT_EQ(kind, int(QV_Shader::UNI_INT));
  EXPECT_EQ(shader->GetPassCount(), 1);
}

TEST_F(ConverterMaterialInGL, ListAndMatrixSettersStoreTheirKindAndNumbersOrRaise)
{
  // All four uniforms feed the colour, so the linker keeps them and each has a location to store
  // under. The factor 0.0001 keeps their share of the colour small.
  const char *fragment =
      "uniform vec3 v3; uniform ivec2 i2; uniform mat3 m3; uniform mat4 m4; void main() { "
      "gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0) + 0.0001 * (vec4(v3 + m3[0], float(i2.x)) + "
      "m4[0]); }";
  ASSERT_EQ(set_source(plain_vertex, fragment), "(None, 1)");
  QV_Shader *shader = material->GetUserShader();
  ASSERT_NE(shader, nullptr);
  struct Row {
    const char *name;
    const char *code;
    const char *answer;
    const char *uniform; /* null: nothing stored */
    int kind;
    // Held as floats for every kind, so that one comparison serves them all; the ints 4 and 5 are
    // converted when they are read back.
    std::vector<float> numbers;
  };
  // Each inner list of the script's matrix is one column. [[1, 2, 3], [4, 5, 6], [7, 8, 9]] is
  // thus stored as 1 to 9 in the order written, which is the column-major layout of GL.
  const std::vector<float> one_to_nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<float> one_to_sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // In the rows with a missing name the other argument is well formed, for example [[1, 2, 3]] * 3
  // is three full columns. The name is then the one thing left to refuse, and the error text shows
  // which check answered.
  const Row rows[] = {
      {"three floats", "setUniformfv('v3', [1, 2, 3])", "None", "v3", QV_Shader::UNI_FLOAT3,
       {1, 2, 3}},
      {"two ints", "setUniformiv('i2', (4, 5))", "None", "i2", QV_Shader::UNI_INT2, {4, 5}},
      {"a 3 x 3 matrix of columns", "setUniformMatrix3('m3', [[1, 2, 3], [4, 5, 6], [7, 8, 9]])",
       "None", "m3", QV_Shader::UNI_MAT3, one_to_nine},
      {"a 4 x 4 matrix of columns",
       "setUniformMatrix4('m4', [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]], "
       "1)",
       "None", "m4", QV_Shader::UNI_MAT4, one_to_sixteen},
      {"five floats", "setUniformfv('v3', [1, 2, 3, 4, 5])",
       "error: TypeError: shader.setUniformfv(...): QV_Shader, second argument, invalid list "
       "size, expected a float list between 2 and 4",
       nullptr, 0, {}},
      {"an int list holding a text", "setUniformiv('i2', [1, 'a'])",
       "error: TypeError: shader.setUniformiv(...): QV_Shader, one or more values in the list is "
       "not an int",
       nullptr, 0, {}},
      {"a float list that is a number", "setUniformfv('v3', 3.0)",
       "error: TypeError: shader.setUniformfv(...): QV_Shader, second argument is not a sequence",
       nullptr, 0, {}},
      {"a 4 x 4 matrix that is a number", "setUniformMatrix4('m4', 5)",
       "error: TypeError: shader.setUniformMatrix4(...): QV_Shader, second argument cannot be "
       "converted into a 4x4 matrix",
       nullptr, 0, {}},
      {"a 3 x 3 matrix of two columns", "setUniformMatrix3('m3', [[1, 2, 3], [4, 5, 6]])",
       "error: TypeError: shader.setUniformMatrix3(...): QV_Shader, second argument cannot be "
       "converted into a 3x3 matrix",
       nullptr, 0, {}},
      {"a 3 x 3 matrix for a missing name", "setUniformMatrix3('missing', [[1, 2, 3]] * 3)",
       "error: TypeError: shader.setUniformMatrix3(...): QV_Shader, first string argument is not "
       "a valid uniform value",
       nullptr, 0, {}},
      {"a predefined kind for a missing name", "setUniformDef('missing', 4)",
       "error: TypeError: shader.setUniformDef(...): QV_Shader, first string argument is not a "
       "valid uniform value",
       nullptr, 0, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // What the setters print is thrown away here, as this table compares the returned or raised
    // text alone.
    testing::internal::CaptureStdout();
    const std::string answer = run(std::string("result = m.getShader().") + row.code);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, row.answer);
    if (row.uniform == nullptr) {
      continue;
    }
    int kind = 0;
    // The value comes back as an untyped pointer, found by the uniform's location, and `kind`
    // tells how to read it. A name that was never stored would give null, hence the assertion
    // before any read.
    const void *stored = shader->UniformValue(
        glGetUniformLocation(shader->GetProgram(), row.uniform), &kind);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(kind, row.kind);
    std::vector<float> numbers(row.numbers.size());
    for (size_t i = 0; i < numbers.size(); i++) {
      // The cast must follow the kind. Read as a float, the bits of the int 4 would be about
      // 5.6e-45 and not 4.
      numbers[i] = row.kind == QV_Shader::UNI_INT2 ? float(static_cast<const int *>(stored)[i]) :
                                                     static_cast<const float *>(stored)[i];
    }
    EXPECT_EQ(numbers, row.numbers);
  }
}

TEST_F(ConverterMaterialInGL, AThreePassShaderDrawsEachSlotThreeTimes)
{
  ASSERT_EQ(set_source(plain_vertex, green_fragment), "(None, 1)");
  // The count is set in C++ here, because the script's setNumberOfPasses leaves it at 1, as the
  // uniform setter test shows.
  material->GetUserShader()->SetPassCount(3);
  rasterizer->SetDrawingMode(RAS_IRasterizer::DRAW_TEXTURED);
  const void *key = nullptr;
  // A true answer stands for one pass with the user program bound. With a count of 3 the calls
  // answer true, true, true, and the fourth answers false and leaves no program bound.
  for (int pass = 0; pass < 3; pass++) {
    SCOPED_TRACE(pass);
    EXPECT_TRUE(material->Activate(rasterizer.get(), key));
    EXPECT_EQ(current_program(), int(material->GetUserShader()->GetProgram()));
  }
  EXPECT_FALSE(material->Activate(rasterizer.get(), key));
  EXPECT_EQ(current_program(), 0);
}

TEST_F(ConverterMaterialInGL, BlendFactorsMustBothBeValid)
{
  struct Row {
    const char *name;
    const char *code;
    const char *answer;
    unsigned int source, destination;
    bool custom;
  };
  // 0x0302 is GL_SRC_ALPHA and 0x0303 is GL_ONE_MINUS_SRC_ALPHA. In the first row the source
  // factor is taken before the destination is refused, so it reads back as set while custom
  // blending stays off. Both rows use the same material, so the second starts from that half-set
  // state.
  const Row rows[] = {
      {"invalid destination", "result = m.setBlending(0x0302, 12345)",
       "error: ValueError: material.setBlending(int, int): DV_QuorvixMaterial, invalid enum.",
       GL_SRC_ALPHA, 0, false},
      {"both valid", "result = m.setBlending(0x0302, 0x0303)", "None", GL_SRC_ALPHA,
       GL_ONE_MINUS_SRC_ALPHA, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(run(row.code), row.answer);
    EXPECT_EQ(material->GetBlendFactor(0), row.source);
    EXPECT_EQ(material->GetBlendFactor(1), row.destination);
    EXPECT_EQ(material->UsesCustomBlending(), row.custom);
  }
}

TEST_F(ConverterMaterialInGL, EnabledUnitsAreCutToTheDriversUnits)
{
  // The result is the smaller of the two numbers: 5 against 4 gives 4, and 3 against 4 stays 3.
  EXPECT_EQ(DV_QuorvixMaterial::EnabledUnitsFor(5, 4), 4);
  EXPECT_EQ(DV_QuorvixMaterial::EnabledUnitsFor(3, 4), 3);
}

/* Each predefined kind computes its own matrix: a model inverse does not leak into the plain
 * model matrix that a later entry asks for. */
TEST_F(ConverterMaterialInGL, ModelInverseUniformsLeaveTheModelMatrixOfLaterKinds)
{
  // Column 3 of each matrix is its translation. Adding it at a factor of 0.0001 keeps both
  // uniforms in the linked program and hardly moves the vertices.
  const char *vertex = "uniform mat4 inv; uniform mat4 model; void main() { gl_Position = "
                       "ftransform() + inv[3] * 0.0001 + model[3] * 0.0001; }";
  ASSERT_EQ(set_source(vertex, green_fragment), "(None, 1)");
  // The inverse (6) is registered before the plain model matrix (4), since a leak could only reach
  // an entry computed later. The third call offers `model` a second kind, so the count below must
  // stay 2.
  EXPECT_EQ(run("s = m.getShader()\nresult = s.setUniformDef('inv', 6), "
                "s.setUniformDef('model', 4), s.setUniformDef('model', 6)"),
            "(None, None, None)");
  QV_Shader *shader = material->GetUserShader();
  EXPECT_EQ(shader->PredefinedCount(), 2) << "a second kind for one name is ignored";
  // In column-major order the elements 12 to 14 are the translation, here (0, 0, -10). The inverse
  // must therefore hold +10 at index 14 and the model matrix -10.
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
  RAS_MeshSlot slot;
  // The slot points at the local array and holds no copy, so an inversion done in place would show
  // in `matrix` afterwards.
  slot.m_OpenGLMatrix = matrix;
  // The program has to be current before Update, because glUniform calls write to the current
  // program. The values are then read back from the program object itself.
  shader->SetProg(true);
  shader->Update(slot, rasterizer.get());
  float inv[16], model[16];
  glGetUniformfv(shader->GetProgram(), glGetUniformLocation(shader->GetProgram(), "inv"), inv);
  glGetUniformfv(shader->GetProgram(), glGetUniformLocation(shader->GetProgram(), "model"),
                 model);
  EXPECT_FLOAT_EQ(inv[14], 10.0f);
  EXPECT_FLOAT_EQ(model[14], -10.0f);
  EXPECT_EQ(matrix[14], -10.0) << "the slot's matrix is not touched";
  shader->SetProg(false);
}

/* A script material decides the passes of a texture-face material: two, then none; a failing
 * one prints its error and draws nothing. Without one, one pass. */
TEST_F(ConverterMaterialInGL, AScriptMaterialDecidesTheTextureFacePasses)
{
  PyObject *globals = PyDict_New();
  // Gives the script the built-in names, among them the ValueError that Broken raises.
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  // The count lives on the instance, so `twice` answers 1, 1 and then 0 for good. That is enough
  // because one row alone uses it.
  PyObject *ran = PyRun_String("class Twice:\n"
                               "    calls = 0\n"
                               "    def activate(self, rasty, key, material):\n"
                               "        self.calls += 1\n"
                               "        return 1 if self.calls <= 2 else 0\n"
                               "class Broken:\n"
                               "    def activate(self, rasty, key, material):\n"
                               "        raise ValueError('no pass')\n"
                               "twice = Twice()\n"
                               "broken = Broken()\n",
                               Py_file_input, globals, globals);
  // A script run as file input gives None on success and null when it raised, so a null here means
  // that the classes were not defined.
  ASSERT_NE(ran, nullptr);
  Py_DECREF(ran);
  struct Row {
    const char *name;
    const char *script_material;
    // Its length also sets how many times Activate is called.
    std::vector<bool> passes;
  };
  // Without a script material the answers alternate: true for the single pass, false to end it,
  // then the same again for the next round.
  const Row rows[] = {
      {"no script material", nullptr, {true, false, true, false}},
      {"activate answering 1 twice, then 0", "twice", {true, true, false}},
      {"activate raising", "broken", {false}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_PolygonMaterial face_material;
    face_material.Initialize("", nullptr, 0, 0, 1, 1, 0, 0, false, false, 1, nullptr, nullptr);
    if (row.script_material != nullptr) {
      // The dictionary lends this object without a new reference. `globals` keeps it alive until
      // after the loop, when each face material is already gone.
      face_material.SetScriptMaterial(PyDict_GetItemString(globals, row.script_material));
    }
    // Python prints the traceback of a failing activate to stderr, so that is the stream to
    // capture.
    testing::internal::CaptureStderr();
    const void *key = nullptr;
    std::vector<bool> passes;
    for (size_t i = 0; i < row.passes.size(); i++) {
      passes.push_back(face_material.Activate(rasterizer.get(), key));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(passes, row.passes);
    EXPECT_EQ(err.find("ValueError: no pass") != std::string::npos,
              row.script_material != nullptr && std::string(row.script_material) == "broken")
        << err;
    // An exception left pending would surface in some later, unrelated Python call, so it must be
    // cleared as well as printed.
    EXPECT_FALSE(PyErr_Occurred());
    unsigned char rgba[4] = {};
    face_material.GetRGBAColour(rgba);
    // The bitwise and of four bytes is 255 only if each of them is 255; a single 254 would already
    // give 254.
    EXPECT_EQ(rgba[0] & rgba[1] & rgba[2] & rgba[3], 255) << "no document material: white";
  }
  Py_DECREF(globals);
}

} // namespace
