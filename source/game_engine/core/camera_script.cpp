/* The "DV_Camera" script type: the camera data and matrices as attributes, the frustum tests
 * and the viewport as methods. */
#include "DV_ActiveScene.h"
#include "DV_Camera.h"
#include "DV_PopulationScript.h"
#include "DV_Scene.h"
#include "DV_ScriptMath.h"
#include "DV_ScriptValueToObject.h"
#include "DV_XformMatrix.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <GL/gl.h>
#include <GL/glu.h>

// Joins a method's name to the shared text by literal concatenation at compile time, so prefix
// must be a string literal and not a variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

// Collects the script callbacks for DV_Camera as static functions, so their pointers can go
// straight into the tables below and the struct needs no instance. Attribute callbacks receive the
// engine object itself, while methods receive the Python proxy and must resolve it to a camera
// first.
struct DV_CameraScript {
  // The cast is unchecked and relies on the attribute table being used for DV_Camera objects only.
  static DV_Camera *self(PyObjectPlus *object) { return static_cast<DV_Camera *>(object); }

  static PyObject *get_perspective(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyBool_FromLong(self(o)->m_camdata.m_perspective);
  }
  static int set_perspective(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    // Accepts objects of other types too, so 1 or a non-empty list counts as true; -1 means that
    // the object's own truth test raised.
    const int truth = PyObject_IsTrue(value);
    if (truth == -1) {
      // Replaces the exception from the truth test. The nonzero return reports failure, and the
      // flag keeps its old value.
      PyErr_SetString(PyExc_AttributeError,
                      "camera.perspective = bool: DV_Camera, expected True/False or 0/1");
      return 1;
    }
    self(o)->m_camdata.m_perspective = truth != 0;
    return 0;
  }
  static PyObject *get_use_viewport(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyBool_FromLong(self(o)->m_camdata.m_viewport);
  }
  static int set_use_viewport(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    const int truth = PyObject_IsTrue(value);
    if (truth == -1) {
      PyErr_SetString(PyExc_AttributeError,
                      "camera.useViewport = bool: DV_Camera, expected True or False");
      return 1;
    }
    self(o)->m_camdata.m_viewport = truth != 0;
    return 0;
  }

  /* Lens and clipping must stay above zero; a change makes the renderer project anew. */
  static int set_positive(PyObjectPlus *o, PyObject *value, float &field, const char *message)
  {
    const double number = PyFloat_AsDouble(value);
    // PyFloat_AsDouble signals failure with -1.0, which is also a legal float, so the error state
    // has to be checked as well. Writing the range test as a negated comparison also rejects NaN,
    // for which number > 0.0 is false.
    if ((number == -1.0 && PyErr_Occurred()) || !(number > 0.0)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_AttributeError, message);
      return 1;
    }
    // field refers to the m_camdata member picked by the caller and is written only after the
    // value has passed, so a refused value changes neither the data nor the projection flag.
    field = float(number);
    self(o)->m_set_projection_matrix = false;
    return 0;
  }
  static PyObject *get_lens(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyFloat_FromDouble(self(o)->m_camdata.m_lens);
  }
  static int set_lens(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    return set_positive(o, value, self(o)->m_camdata.m_lens,
                        "camera.lens = float: DV_Camera, expected a float greater then zero");
  }
  static PyObject *get_near(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyFloat_FromDouble(self(o)->m_camdata.m_clipstart);
  }
  static int set_near(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    return set_positive(o, value, self(o)->m_camdata.m_clipstart,
                        "camera.near = float: DV_Camera, expected a float greater then zero");
  }
  static PyObject *get_far(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyFloat_FromDouble(self(o)->m_camdata.m_clipend);
  }
  static int set_far(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    return set_positive(o, value, self(o)->m_camdata.m_clipend,
                        "camera.far = float: DV_Camera, expected a float greater then zero");
  }

  static PyObject *get_projection(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return DV_Matrix4ToScript(self(o)->m_projection_matrix);
  }
  static int set_projection(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    // Filled as a local first, so a value that does not convert leaves the camera's projection
    // untouched.
    MT_Mat4 mat;
    if (!DV_ScriptToMatrix4(value, mat)) {
      return 1;
    }
    self(o)->SetProjectionMatrix(mat);
    return 0;
  }
  static PyObject *get_modelview(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return DV_Matrix4ToScript(self(o)->m_modelview_matrix);
  }
  // Shared by the two transform attributes and by getCameraToWorld and getWorldToCamera, so both
  // forms give a script the same 4x4 matrix.
  static PyObject *xform_to_script(const MT_Xform &xform)
  {
    return DV_Matrix4ToScript(DV_XformToMat4(xform));
  }
  static PyObject *get_camera_to_world(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return xform_to_script(self(o)->GetCameraToWorld());
  }
  static PyObject *get_world_to_camera(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return xform_to_script(self(o)->GetWorldToCamera());
  }
  static PyObject *get_constant(PyObjectPlus *, const ScriptAttributeDef *def)
  {
    const char *name = def->name;
    // The first letter separates OUTSIDE from the other two, and the third separates INSIDE (I, N,
    // S) from INTERSECT (I, N, T). A name that matches neither test is answered as INTERSECT, so a
    // new constant needs its own case here.
    return PyLong_FromLong(name[0] == 'I' && name[2] == 'S' ? DV_Camera::INSIDE :
                           name[0] == 'O'                   ? DV_Camera::OUTSIDE :
                                                              DV_Camera::INTERSECT);
  }

  // Turns the Python proxy into the camera. The methods return null straight after a null result
  // without setting an error, so they depend on this call having raised one with the text they
  // pass in.
  static constexpr auto method_self = PyObjectPlus::MethodEngineObject<DV_Camera>;
  // Reads three numbers into point and leaves point alone on failure. Callers differ in what they
  // do next: the point and sphere tests set their own message, getScreenPosition tries the value
  // as an object, and boxInsideFrustum returns with the error that is pending.
  static bool read_point(PyObject *value, MT_Point3 &point)
  {
    double v[3];
    if (!DV_PySequenceToVector3(value, v)) {
      return false;
    }
    point.setValue(v[0], v[1], v[2]);
    return true;
  }

  static PyObject *sphereInsideFrustum(PyObject *proxy, PyObject *args)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.sphereInsideFrustum(...)"));
    if (camera == nullptr) {
      return nullptr;
    }
    PyObject *centre_value;
    float radius;
    MT_Point3 centre;
    // The order matters: centre_value is set only when parsing succeeds, and the short circuit
    // keeps read_point from using it otherwise. The O format gives a borrowed reference, so
    // nothing is released here.
    if (!PyArg_ParseTuple(args, "Of:sphereInsideFrustum", &centre_value, &radius) ||
        !read_point(centre_value, centre)) {
      PyErr_SetString(PyExc_TypeError, "camera.sphereInsideFrustum(center, radius): DV_Camera, "
                                       "expected arguments: (center, radius)");
      return nullptr;
    }
    return PyLong_FromLong(camera->SphereInsideFrustum(centre, radius));
  }
  static PyObject *boxInsideFrustum(PyObject *proxy, PyObject *value)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.boxInsideFrustum(value)"));
    if (camera == nullptr) {
      return nullptr;
    }
    // PySequence_Size returns -1 and raises for a value without a length, such as a float. That
    // takes the same branch as a wrong count, so the pending error is cleared and the message ends
    // in "got -1"; a list of seven points gives "got 7".
    const Py_ssize_t count = PySequence_Size(value);
    if (count != 8) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError,
                   "camera.boxInsideFrustum(box): DV_Camera, expected eight (8) points, got %d",
                   int(count));
      return nullptr;
    }
    MT_Point3 corners[8];
    for (int i = 0; i < 8; i++) {
      // PySequence_GetItem returns a new reference, or null on failure. It is released once the
      // point has been copied and before the result is tested, so the early return leaks nothing;
      // Py_XDECREF accepts the null.
      PyObject *item = PySequence_GetItem(value, i);
      const bool ok = item != nullptr && read_point(item, corners[i]);
      Py_XDECREF(item);
      if (!ok) {
        return nullptr;
      }
    }
    return PyLong_FromLong(camera->BoxInsideFrustum(corners));
  }
  static PyObject *pointInsideFrustum(PyObject *proxy, PyObject *value)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.pointInsideFrustum(value)"));
    if (camera == nullptr) {
      return nullptr;
    }
    MT_Point3 point;
    if (!read_point(value, point)) {
      PyErr_SetString(PyExc_TypeError,
                      "camera.pointInsideFrustum(point): DV_Camera, expected point argument.");
      return nullptr;
    }
    // Unlike the sphere and box tests, this gives a plain 1 or 0, meant for a truth test and not
    // for comparison with INSIDE.
    return PyLong_FromLong(camera->PointInsideFrustum(point) ? 1 : 0);
  }
  static PyObject *getCameraToWorld(PyObject *proxy, PyObject *)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.getCameraToWorld()"));
    return camera != nullptr ? xform_to_script(camera->GetCameraToWorld()) : nullptr;
  }
  static PyObject *getWorldToCamera(PyObject *proxy, PyObject *)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.getWorldToCamera()"));
    return camera != nullptr ? xform_to_script(camera->GetWorldToCamera()) : nullptr;
  }
  static PyObject *setViewport(PyObject *proxy, PyObject *args)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.setViewport(...)"));
    int left, bottom, right, top;
    // The null test comes first, so no arguments are parsed once the camera is gone.
    if (camera == nullptr || !PyArg_ParseTuple(args, "iiii:setViewport", &left, &bottom, &right, &top)) {
      return nullptr;
    }
    DV_CameraData &data = camera->m_camdata;
    // Written only after all four numbers have parsed, so a bad argument leaves the old viewport
    // whole. m_viewport is not changed here; scripts set it through useViewport.
    data.m_viewportleft = left;
    data.m_viewportbottom = bottom;
    data.m_viewportright = right;
    data.m_viewporttop = top;
    Py_RETURN_NONE;
  }
  static PyObject *setOnTop(PyObject *proxy, PyObject *)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.setOnTop()"));
    if (camera == nullptr) {
      return nullptr;
    }
    // Without an active scene nothing is reordered, and the call still returns None instead of
    // raising.
    if (DV_Scene *scene = DV_GetActiveScene()) {
      scene->BringCameraToTop(camera);
    }
    Py_RETURN_NONE;
  }

  /* The current GL viewport and the camera's matrices in OpenGL column order. */
  static void gl_view(DV_Camera *camera, GLint viewport[4], GLdouble modelview[16],
                      GLdouble projection[16])
  {
    // Asks OpenGL for the viewport in force at the moment, as x, y, width and height. This needs a
    // current context, and the answer need not match the edges stored by setViewport.
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) {
        // GLU expects column-major arrays, while the engine's matrices are indexed by row and then
        // column. The element at [0][3] therefore lands in index 12, and the one at [1][0] in
        // index 1.
        modelview[4 * c + r] = camera->m_modelview_matrix[r][c];
        projection[4 * c + r] = camera->m_projection_matrix[r][c];
      }
    }
  }
  // Projects a world point, or the world position of a game object, to viewport fractions with the
  // origin at the top left.
  static PyObject *getScreenPosition(PyObject *proxy, PyObject *value)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.getScreenPosition(value)"));
    if (camera == nullptr) {
      return nullptr;
    }
    MT_Point3 point;
    // A vector is tried first and an object second. The failed read may leave an exception
    // pending, so it is cleared before the second conversion starts.
    if (!read_point(value, point)) {
      PyErr_Clear();
      DV_GameObject *object = nullptr;
      // None is rejected up front, and object is read below only after a successful conversion.
      // The message set here replaces one that the conversion may have raised.
      if (value == Py_None || !DV_ConvertToGameObject(value, &object, false, "")) {
        PyErr_SetString(PyExc_TypeError,
                        "Error in getScreenPosition. Expected a Vector3 or a DV_GameObject or a "
                        "string for a name of a DV_GameObject");
        return nullptr;
      }
      point = object->GetWorldLocation();
    }
    GLint viewport[4];
    GLdouble modelview[16], projection[16], wx, wy, wz;
    gl_view(camera, viewport, modelview, projection);
    gluProject(point[0], point[1], point[2], modelview, projection, viewport, &wx, &wy, &wz);
    // Window coordinates count from the lower left, so the viewport's origin is taken off, the
    // rest is divided by its size, and y is flipped. In a viewport of 0, 0, 800, 600 the window
    // point (200, 150) gives x = 0.25 and y = 1 - 0.25 = 0.75.
    const double x = (wx - viewport[0]) / viewport[2];
    const double y = 1.0 - (wy - viewport[1]) / viewport[3];
    return Py_BuildValue("(dd)", x, y);
  }
  /* From the screen point back toward the camera, normalised; false when the point does not
   * unproject (a singular matrix). */
  static bool screen_vector(DV_Camera *camera, double x, double y, MT_Vector3 &out)
  {
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    gl_view(camera, viewport, modelview, projection);
    // Inverts the mapping of getScreenPosition: in the same 800 by 600 viewport, (0.25, 0.75)
    // gives wx = 200 and wy = 600 * 0.25 = 150.
    const double wx = viewport[2] * x + viewport[0];
    const double wy = viewport[3] * (1.0 - y) + viewport[1];
    GLfloat depth = 0.0f;
    // Reads the depth already drawn at that pixel, so the unprojected point lies on the visible
    // surface and the answer depends on what the frame buffer holds at the time of the call.
    glReadPixels(GLint(wx), GLint(wy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    GLdouble qx, qy, qz;
    if (gluUnProject(wx, wy, depth, modelview, projection, viewport, &qx, &qy, &qz) != GL_TRUE) {
      return false;
    }
    // Camera minus surface point: a camera at (0, 0, 10) and a surface at (0, 0, 4) give (0, 0,
    // 6), which the division below turns into (0, 0, 1).
    out = camera->GetCameraLocation() - MT_Point3(qx, qy, qz);
    const double len = out.length();
    // A surface point that coincides with the camera gives no direction and must not reach the
    // division. The negated form catches a NaN length too.
    if (!(len > 0.0)) {
      return false;
    }
    out /= len;
    return true;
  }
  static PyObject *getScreenVect(PyObject *proxy, PyObject *args)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.getScreenVect(...)"));
    double x, y;
    if (camera == nullptr || !PyArg_ParseTuple(args, "dd:getScreenVect", &x, &y)) {
      return nullptr;
    }
    // Starts at zero because the result of screen_vector is not checked: when the point does not
    // unproject, the vector is never written and the script receives three zeros instead of an
    // exception.
    MT_Vector3 v(0.0, 0.0, 0.0);
    screen_vector(camera, x, y, v);
    const double components[3] = {v[0], v[1], v[2]};
    return DV_Vector3ToScript(components);
  }

  /* The ray leaves the camera through the screen point: the screen vector points back at the
   * camera, so the cast goes the negated distance along it. */
  static PyObject *getScreenRay(PyObject *proxy, PyObject *args)
  {
    DV_Camera *camera = method_self(proxy, FREED("DV_Camera.getScreenRay(...)"));
    double x, y, distance;
    // Stays null when the optional fourth argument is left out, which selects the shorter argument
    // tuple below.
    const char *property = nullptr;
    if (camera == nullptr ||
        !PyArg_ParseTuple(args, "ddd|s:getScreenRay", &x, &y, &distance, &property)) {
      return nullptr;
    }
    MT_Vector3 v;
    if (!screen_vector(camera, x, y, v)) {
      PyErr_SetString(PyExc_TypeError,
                      "Error in getScreenRay. Invalid 2D coordinate. Expected a normalized 2D "
                      "screen coordinate, a distance and an optional property argument");
      return nullptr;
    }
    // v has length 1, so this point lies one unit behind the camera as seen from the surface. A
    // distance of 50 is then passed on as -50, which turns the cast round into the view.
    const MT_Point3 toward = camera->GetWorldLocation() + v;
    // The outer parentheses build the argument tuple itself, either (point, distance) or (point,
    // distance, property).
    PyObject *cast_args =
        property != nullptr ?
            Py_BuildValue("((ddd)ds)", toward[0], toward[1], toward[2], -distance, property) :
            Py_BuildValue("((ddd)d)", toward[0], toward[1], toward[2], -distance);
    if (cast_args == nullptr) {
      return nullptr;
    }
    // Takes the proxy and a tuple, as a call from a script would. The tuple is owned here and
    // released whatever the cast returns, and a null hit goes back to Python unchanged.
    PyObject *hit = DV_GameObject_rayCastTo(proxy, cast_args);
    Py_DECREF(cast_args);
    return hit;
  }

  static ScriptAttributeDef attributes[];
};

// The read-only entries have no setter. The three constants share get_constant, which reads the
// entry's name, so renaming one of them can change the number it returns.
ScriptAttributeDef DV_CameraScript::attributes[] = {
    SCRIPT_ATTRIBUTE_BOOL_RW("frustum_culling", DV_Camera, m_frustum_culling),
    SCRIPT_ATTRIBUTE_FUNCTION("perspective", SCRIPT_ATTR_RW, DV_CameraScript::get_perspective,
                              DV_CameraScript::set_perspective),
    SCRIPT_ATTRIBUTE_FUNCTION("lens", SCRIPT_ATTR_RW, DV_CameraScript::get_lens,
                              DV_CameraScript::set_lens),
    SCRIPT_ATTRIBUTE_FUNCTION("near", SCRIPT_ATTR_RW, DV_CameraScript::get_near,
                              DV_CameraScript::set_near),
    SCRIPT_ATTRIBUTE_FUNCTION("far", SCRIPT_ATTR_RW, DV_CameraScript::get_far,
                              DV_CameraScript::set_far),
    SCRIPT_ATTRIBUTE_FUNCTION("useViewport", SCRIPT_ATTR_RW, DV_CameraScript::get_use_viewport,
                              DV_CameraScript::set_use_viewport),
    SCRIPT_ATTRIBUTE_FUNCTION("projection_matrix", SCRIPT_ATTR_RW, DV_CameraScript::get_projection,
                              DV_CameraScript::set_projection),
    SCRIPT_ATTRIBUTE_FUNCTION("modelview_matrix", SCRIPT_ATTR_RO, DV_CameraScript::get_modelview,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("camera_to_world", SCRIPT_ATTR_RO,
                              DV_CameraScript::get_camera_to_world, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("world_to_camera", SCRIPT_ATTR_RO,
                              DV_CameraScript::get_world_to_camera, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("INSIDE", SCRIPT_ATTR_RO, DV_CameraScript::get_constant, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("OUTSIDE", SCRIPT_ATTR_RO, DV_CameraScript::get_constant, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("INTERSECT", SCRIPT_ATTR_RO, DV_CameraScript::get_constant, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

// The functions all have the same C signature, so the compiler cannot catch a wrong flag.
// METH_VARARGS passes a tuple for PyArg_ParseTuple, METH_O passes the bare argument, and
// METH_NOARGS passes nothing useful in the second parameter. The null entry ends the table and
// must stay last.
static PyMethodDef camera_methods[] = {
    {"sphereInsideFrustum", DV_CameraScript::sphereInsideFrustum, METH_VARARGS,
     "sphereInsideFrustum(center, radius) -> Integer\n\treturns INSIDE, OUTSIDE or INTERSECT if "
     "the given sphere is\n\tinside/outside/intersects this camera's viewing frustum.\n\n\tcenter "
     "= the center of the sphere (in world coordinates.)\n\tradius = the radius of the "
     "sphere\n\n\tExample:\n\timport GameLogic\n\n\tco = GameLogic.getCurrentController()\n\tcam "
     "= co.GetOwner()\n\n\t# A sphere of radius 4.0 located at [x, y, z] = [1.0, 1.0, 1.0]\n\tif "
     "(cam.sphereInsideFrustum([1.0, 1.0, 1.0], 4) != cam.OUTSIDE):\n\t\t# Sphere is inside "
     "frustum !\n\t\t# Do something useful !\n\telse:\n\t\t# Sphere is outside frustum\n"},
    {"boxInsideFrustum", DV_CameraScript::boxInsideFrustum, METH_O,
     "boxInsideFrustum(box) -> Integer\n\treturns INSIDE, OUTSIDE or INTERSECT if the given box "
     "is\n\tinside/outside/intersects this camera's viewing frustum.\n\n\tbox = a list of the "
     "eight (8) corners of the box (in world coordinates.)\n\n\tExample:\n\timport "
     "GameLogic\n\n\tco = GameLogic.getCurrentController()\n\tcam = co.GetOwner()\n\n\tbox = "
     "[]\n\tbox.append([-1.0, -1.0, -1.0])\n\tbox.append([-1.0, -1.0,  1.0])\n\tbox.append([-1.0, "
     " 1.0, -1.0])\n\tbox.append([-1.0,  1.0,  1.0])\n\tbox.append([ 1.0, -1.0, "
     "-1.0])\n\tbox.append([ 1.0, -1.0,  1.0])\n\tbox.append([ 1.0,  1.0, -1.0])\n\tbox.append([ "
     "1.0,  1.0,  1.0])\n\n\tif (cam.boxInsideFrustum(box) != cam.OUTSIDE):\n\t\t# Box is "
     "inside/intersects frustum !\n\t\t# Do something useful !\n\telse:\n\t\t# Box is outside the "
     "frustum !\n"},
    {"pointInsideFrustum", DV_CameraScript::pointInsideFrustum, METH_O,
     "pointInsideFrustum(point) -> Bool\n\treturns 1 if the given point is inside this camera's "
     "viewing frustum.\n\n\tpoint = The point to test (in world coordinates.)\n\n\tExample:\n\t"
     "import GameLogic\n\n\tco = GameLogic.getCurrentController()\n\tcam = co.GetOwner()\n\n\t# "
     "Test point [0.0, 0.0, 0.0]\tif (cam.pointInsideFrustum([0.0, 0.0, 0.0])):\n\t\t# Point is "
     "inside frustum !\n\t\t# Do something useful !\n\telse:\n\t\t# Box is outside the frustum "
     "!\n"},
    {"getCameraToWorld", DV_CameraScript::getCameraToWorld, METH_NOARGS,
     "getCameraToWorld() -> Matrix4x4\n\treturns the camera to world transformation matrix, as a "
     "list of four lists of four values.\n\n\tie: [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], "
     "[0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]])\n"},
    {"getWorldToCamera", DV_CameraScript::getWorldToCamera, METH_NOARGS,
     "getWorldToCamera() -> Matrix4x4\n\treturns the world to camera transformation matrix, as a "
     "list of four lists of four values.\n\n\tie: [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], "
     "[0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]])\n"},
    {"setViewport", DV_CameraScript::setViewport, METH_VARARGS,
     "setViewport(left, bottom, right, top)\nSets this camera's viewport\n"},
    {"setOnTop", DV_CameraScript::setOnTop, METH_NOARGS,
     "setOnTop()\nSets this camera's viewport on top\n"},
    {"getScreenPosition", DV_CameraScript::getScreenPosition, METH_O, "getScreenPosition()\n"},
    {"getScreenVect", DV_CameraScript::getScreenVect, METH_VARARGS, "getScreenVect()\n"},
    {"getScreenRay", DV_CameraScript::getScreenRay, METH_VARARGS, "getScreenRay()\n"},
    {nullptr, nullptr, 0, nullptr},
};

SCRIPT_TYPE_RECORD(DV_Camera, DV_GameObject, camera_methods, DV_CameraScript::attributes)

static PyObjectPlus *camera_named(DV_Scene *scene, const char *name)
{
  // Lookup callback for DV_ConvertToCamera, which lets a script name a camera by a string.
  return scene->SearchCamera(TextString(name));
}

// Overwrites *camera on every call, a failed one included, so the caller must go by the returned
// flag and not by the old pointer.
bool DV_ConvertToCamera(PyObject *value, DV_Camera **camera, bool none_ok, const char *prefix)
{
  bool ok;
  *camera = static_cast<DV_Camera *>(DV_ScriptValueToObject(
      value, none_ok, prefix, "DV_Camera", DV_Camera::ScriptType(), camera_named, &ok));
  return ok;
}
