/* The geometry script module in an interpreter of its own. */

#include "geometry_script_module.h"
#include "mathutils.h"
#include "qpy_script_eval.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef QV_WITH_SANITIZER
/* A block beyond the limit is refused as the system allocator refuses one beyond the memory,
 * instead of ending the program. */
extern "C" const char *__asan_default_options()
{
  // Without the first option the sanitizer stops the program on an oversized request, and the test
  // could never see the MemoryError. The 4096 MB cap matches the address-space limit that the
  // forked child sets in a build without the sanitizer.
  return "allocator_may_return_null=1:max_allocation_size_mb=4096";
}
#endif

namespace
{

// Keeps one interpreter alive for all tests here. The script helper below runs its code in that
// interpreter, and the forked children inherit it in its started state.
struct GeometryEnvironment : testing::Environment {
  void SetUp() override
  {
    // The 0 leaves Python's signal handlers uninstalled, so signals such as an interrupt keep
    // their usual effect on the test program.
    Py_InitializeEx(0);
    // The math module has to exist before the geometry module, whose functions check their
    // arguments against its vector type.
    PyObject *math = mathutils_module_init();
    PyObject *geometry = geometry_script_module_init();
    ASSERT_NE(math, nullptr);
    ASSERT_NE(geometry, nullptr);
    Py_DECREF(math);
    // Only the local reference goes; the entry in sys.modules keeps the module importable by the
    // scripts.
    Py_DECREF(geometry);
  }
  void TearDown() override
  {
    Py_FinalizeEx();
  }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
testing::Environment *const geometry_env = testing::AddGlobalTestEnvironment(new GeometryEnvironment);

// Puts the imports in front of every script, so the cases can use V and the geometry functions by
// their bare names.
std::string py(const std::string &code)
{
  return qpy_test_eval("from mathutils import Vector as V\nfrom geometry import *\n" + code);
}

// Each case pairs a script with the expected text: the printed form of result, or "error:" with
// the exception's type and message. Messages are compared in full, including the line ends some of
// them carry, so changing a message in the module means changing it here.
TEST(GeometryModule, Functions)
{
  const QpyScriptCase cases[] = {
      {"t = V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0))\n"
       "result = Intersect(*t, V((0, 0, -1)), V((0.25, 0.25, 1))), Intersect(*t, V((0, 0, -1)), V((2, 2, 1))), "
       "Intersect(*t, V((0, 0, -1)), V((2, 2, 1)), 0)",
       "(Vector((0.25, 0.25, 0.0)), None, Vector((2.0, 2.0, 0.0)))"},
      {"t = V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0))\nresult = Intersect(*t, V((1, 0, 0)), V((0, 0, 1)))", "None"},
      {"Intersect(V((0, 0)), V((1, 0, 0)), V((0, 1, 0)), V((1, 0, 0)), V((0, 0, 1)))", "error: TypeError: only 3D vectors for all parameters\n"},
      {"Intersect(1, 2, 3, 4, 5)", "error: TypeError: expected 5 vector types\n"},
      {"result = TriangleArea(V((0, 0)), V((1, 0)), V((0, 1))), TriangleArea(V((0, 0, 0)), V((2, 0, 0)), V((0, 2, 0)))", "(0.5, 2.0)"},
      {"TriangleArea(V((0, 0, 0, 0)), V((1, 0, 0, 0)), V((0, 1, 0, 0)))", "error: TypeError: only 2D,3D vectors are supported\n"},
      {"TriangleArea(V((0, 0, 0)), V((1, 0)), V((0, 1)))", "error: TypeError: vectors must be of the same size\n"},
      {"result = TriangleNormal(V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0))), TriangleNormal(V((1, 1, 1)), V((1, 1, 1)), V((1, 1, 1)))", "(Vector((0.0, 0.0, 1.0)), Vector((0.0, 0.0, 0.0)))"},
      {"TriangleNormal(V((0, 0)), V((1, 0)), V((0, 1)))", "error: TypeError: only 3D vectors\n"},
      {"result = QuadNormal(V((0, 0, 0)), V((1, 0, 0)), V((1, 1, 0)), V((0, 1, 0)))", "Vector((0.0, 0.0, 1.0))"},
      {"result = LineIntersect(V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 1)), V((0, 2, 1)))", "(Vector((0.0, 0.0, 0.0)), Vector((0.0, 0.0, 1.0)))"},
      {"result = LineIntersect(V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0)), V((1, 1, 0)))", "None"},
      {"LineIntersect(V((0, 0, 0, 0)), V((1, 0, 0, 0)), V((0, 1, 0, 0)), V((1, 1, 0, 0)))", "error: TypeError: 2D/3D vectors only\n"},
      {"result = LineIntersect2D(V((0, 0)), V((2, 2)), V((0, 2)), V((2, 0))), LineIntersect2D(V((0, 0)), V((1, 0)), V((0, 1)), V((1, 1)))", "(Vector((1.0, 1.0)), None)"},
      {"result = LineIntersect2D(V((1, -1)), V((1, 1)), V((0, 0.5)), V((2, 0.5)))", "Vector((1.0, 0.5))"},
      {"result = ClosestPointOnLine(V((0.5, 1)), V((0, 0)), V((1, 0)))", "(Vector((0.5, 0.0, 0.0)), 0.5)"},
      {"tri = V((0, 0)), V((1, 0)), V((0, 1))\nresult = PointInTriangle2D(V((0.2, 0.2)), *tri), PointInTriangle2D(V((0.2, 0.2)), *reversed(tri)), PointInTriangle2D(V((2, 2)), *tri)", "(1, -1, 0)"},
      {"q = V((0, 0)), V((1, 0)), V((1, 1)), V((0, 1))\nresult = PointInQuad2D(V((0.5, 0.5)), *q), PointInQuad2D(V((3, 0.5)), *q)", "(1, 0)"},
      {"PointInQuad2D(V((0, 0)), V((0, 0)))", "error: TypeError: expected 5 vector types\n"},
      {"result = BezierInterp(V((0, 0)), V((1, 0)), V((2, 0)), V((3, 3)), 2)", "[Vector((0.0, 0.0)), Vector((3.0, 3.0))]"},
      {"result = len(BezierInterp(V((0, 0)), V((1, 0)), V((2, 0)), V((3, 3, 3)), 5)), BezierInterp(V((0, 0)), V((1, 0)), V((2, 0)), V((3, 3, 3)), 3)[1]", "(5, Vector((1.5, 0.375, 0.375)))"},
      {"BezierInterp(V((0, 0)), V((1, 0)), V((2, 0)), V((3, 3)), 1)", "error: TypeError: expected 4 vector types and an int greater then 1\n"},
      {"t = V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0))\nresult = BarycentricTransform(V((0.25, 0.5, 0)), *t, *t).to_tuple(5)", "(0.25, 0.5, 0.0)"},
      {"BarycentricTransform(V((0, 0)), V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0)), V((0, 0, 0)), V((1, 0, 0)), V((0, 1, 0)))", "error: TypeError: expected 7, 3D vector types\n"},
      {"b = [0, 0, 2, 3]\nresult = BoxPack2D([b]), b", "((2.0, 3.0), [0.0, 0.0, 2, 3])"},
      {"result = BoxPack2D([])", "(0.0, 0.0)"},
      {"BoxPack2D([[0, 0, 2]])", "error: TypeError: can only back a list of [x,y,x,w]"},
      {"BoxPack2D([[0, 0, 2, 'a']])", "error: TypeError: can only back a list of 2d boxes [x,y,x,w]"},
      {"BoxPack2D((1, 2))", "error: TypeError: expected a sequence of boxes [[x,y,w,h], ... ]"},
      {"boxes = [[0, 0, 1, 1], [0, 0, 2, 2]]\nw, h = BoxPack2D(boxes)\n"
       "result = boxes[1][:2], w >= 3 or h >= 3, all(b[0] >= 0 and b[1] >= 0 for b in boxes)",
       "([0.0, 0.0], True, True)"},
      {"result = PolyFill([])", "[]"},
      {"tris = PolyFill([[V((0, 0)), V((1, 0)), V((1, 1)), V((0, 1))]])\n"
       "result = len(tris), sorted(set(i for t in tris for i in t))", "(2, [0, 1, 2, 3])"},
      {"outer = [V((0, 0)), V((4, 0)), V((4, 4)), V((0, 4))]\n"
       "inner = [V((1, 1)), V((3, 1)), V((3, 3)), V((1, 3))]\n"
       "tris = PolyFill([outer, inner])\n"
       "pts = outer + inner\n"
       "def centre(t):\n"
       "    return sum(pts[i].x for i in t) / 3, sum(pts[i].y for i in t) / 3\n"
       "inside = [t for t in tris if 1 < centre(t)[0] < 3 and 1 < centre(t)[1] < 3]\n"
       "area = sum(TriangleArea(*(pts[i] for i in t)) for t in tris)\n"
       "result = inside, area, sorted(set(i for t in tris for i in t))",
       "([], 12.0, [0, 1, 2, 3, 4, 5, 6, 7])"},
      {"PolyFill(5)", "error: TypeError: expected a sequence of poly lines"},
      {"PolyFill([5])", "error: TypeError: One or more of the polylines is not a sequence of mathutils.Vector's"},
      {"PolyFill([[V((0, 0)), (1, 0), V((1, 1))]])", "error: TypeError: A point in one of the polylines is not a mathutils.Vector type"},
      {"class Long:\n    def __len__(self): return 2 ** 62\n    def __getitem__(self, i): return V((0, 0))\n"
       "PolyFill([Long()])", "error: ValueError: PolyFill: a polyline of 4611686018427387904 points is too long"},
      {"import geometry\nresult = geometry.__doc__, len([n for n in dir(geometry) if not n.startswith('_')])", "('The Quorvix geometry module\\n\\n', 13)"},
  };
  // The lambda captures nothing and only adds the import lines before a case is run.
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

/* A curve or a polyline of more points than memory holds raises; the points were written through
 * the null block. A forked child with its address space limited makes the block fail on any
 * machine. */
TEST(GeometryModule, CallsBeyondTheMemoryRaise)
{
  // Both sizes pass the argument checks and fail only at the allocation. The curve needs
  // 2147483647 points of four floats, about 32 GiB. The polyline has 2 ** 31 // 3 = 715827882
  // points, exactly the longest that PolyFill accepts, and needs 12 bytes for each, about 8 GiB.
  // Either is beyond the 4 GiB limit.
  static const QpyScriptCase cases[] = {
      {"BezierInterp(V((0, 0, 0, 0)), V((1, 0, 0, 0)), V((2, 0, 0, 0)), V((3, 0, 0, 0)), 2 ** 31 - 1)",
       "error: MemoryError: BezierInterp: no memory for 2147483647 points"},
      {"class Long:\n    def __len__(self): return 2 ** 31 // 3\n    def __getitem__(self, i): return V((0, 0))\n"
       "PolyFill([Long()])",
       "error: MemoryError: PolyFill: no memory for 715827882 points"},
  };
  for (const QpyScriptCase &c : cases) {
    SCOPED_TRACE(c.code);
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    // The limit is set in a child because lowering the hard limit cannot be undone by an ordinary
    // process, and it would hold for every later test.
    const pid_t pid = fork();
    if (pid == 0) {
#ifndef QV_WITH_SANITIZER
      // The cast comes before the shift because 4 << 30 does not fit in an int. The sanitizer
      // build leaves this out, as it reserves far more address space than 4 GiB for itself, and
      // uses its allocation cap instead.
      const rlimit limit = {rlim_t(4) << 30, rlim_t(4) << 30};
      setrlimit(RLIMIT_AS, &limit);
#endif
      const std::string text = py(c.code);
      // The parent sees only an exit status, so the text is printed to show what a failing case
      // really returned.
      std::printf("%s\n", text.c_str());
      std::fflush(stdout);
      // _exit ends the child at once, without the exit handlers and static destructors it shares
      // with the parent, and without going on to the remaining tests. It does not flush stdio,
      // hence the flush before it.
      _exit(text == c.expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal, as by a write through a null block, has not exited normally and
    // fails the first half. A wrong text gives status 1 and fails the second.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

} // namespace
