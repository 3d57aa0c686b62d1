/* The poll functions editors' operator types share: what the context must hold for them to
 * run. */

#include "ED_screen.h"

#include "QKE_context.h"
#include "QKE_customdata.h"

#include "QVI_editmesh_types.h"

#include "armature_types.h"
#include "curve_types.h"
#include "id_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

namespace {

// Answers whether an operator may run, by looking at the context's window, screen, area, space
// data and objects without changing them. The space polls go through one helper that needs an
// active area and then compares the space type. The edit-mode polls fetch the edit object, check
// its type before casting its data, and then look for the edit data that exists while editing.
// Results are ints used as truth values, so a missing context member means false.
bool space_active(bContext *C, int space_type)
{
  if (!ED_poll_area_active(C)) {
    return false;
  }
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  return sl && sl->spacetype == space_type;
}

Object *edit_object(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer(C, "edit_object");
  return static_cast<Object *>(ptr.data);
}

Object *active_object(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer(C, "active_object");
  return static_cast<Object *>(ptr.data);
}

// The context's "object" member wins over the active object, so an editor that supplies its own
// object is polled on that one.
Object *context_object(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer(C, "object");
  if (ptr.data) {
    return static_cast<Object *>(ptr.data);
  }
  return active_object(C);
}

// Null covers each way of not editing a mesh: no edit object, another object type, no data, or a
// mesh without edit data. Callers need just one check.
EditMesh *edit_mesh(bContext *C)
{
  Object *ob = edit_object(C);
  if (!ob || ob->type != OB_MESH || !ob->data) {
    return nullptr;
  }
  return static_cast<Mesh *>(ob->data)->edit_mesh;
}

bool curve_edit(bContext *C, bool curve, bool surface)
{
  Object *ob = edit_object(C);
  // The type test has to come before the cast to Curve. The two flags choose the accepted types,
  // so (true, false) takes curves and refuses surfaces.
  if (!ob || !ob->data || !((curve && ob->type == OB_CURVE) || (surface && ob->type == OB_SURFACE))) {
    return false;
  }
  return static_cast<Curve *>(ob->data)->editnurb != nullptr;
}

} // namespace

int ED_poll_area_active(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C) && CTX_get_area(C);
}

int ED_poll_screen_active(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C);
}

int ED_poll_screen_edge_active(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  // Holds only while the screen's main subwindow is the active one, which is the case over the
  // edges between areas and not inside a region.
  return CTX_get_window(C) && screen && screen->subwinactive == screen->mainwin;
}

// Looks for the scene in the context's "scene" member, then on the screen, then in the context
// itself, and takes the first one found. A scene linked from a library is refused, because linked
// data is not edited here.
int ED_poll_scene_editable(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer(C, "scene");
  auto *scene = static_cast<Scene *>(ptr.data);
  if (!scene) {
    bScreen *screen = CTX_get_screen(C);
    scene = screen ? screen->scene : nullptr;
  }
  /* Without a window (a background run) the context's data scene is the one in the context. */
  if (!scene) {
    scene = CTX_get_scene(C);
  }
  return scene && !scene->id.lib;
}

int ED_poll_view3d_active(bContext *C)
{
  return space_active(C, SPACE_VIEW3D);
}
int ED_poll_timeline_active(bContext *C)
{
  return space_active(C, SPACE_TIME);
}
int ED_poll_outliner_active(bContext *C)
{
  return space_active(C, SPACE_OUTLINER);
}
int ED_poll_filebrowser_active(bContext *C)
{
  return space_active(C, SPACE_FILE);
}
int ED_poll_dopesheet_active(bContext *C)
{
  return space_active(C, SPACE_ACTION);
}
int ED_poll_properties_active(bContext *C)
{
  return space_active(C, SPACE_BUTS);
}
int ED_poll_graph_editor_active(bContext *C)
{
  return space_active(C, SPACE_IPO);
}
int ED_poll_sequencer_active(bContext *C)
{
  return space_active(C, SPACE_SEQ);
}
int ED_poll_image_editor_active(bContext *C)
{
  return space_active(C, SPACE_IMAGE);
}
int ED_poll_nla_active(bContext *C)
{
  return space_active(C, SPACE_NLA);
}
int ED_poll_logic_editor_active(bContext *C)
{
  return space_active(C, SPACE_LOGIC);
}

int ED_poll_node_editor_active(bContext *C)
{
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  // Being in a node editor is not enough: without an edit tree there is nothing for node operators
  // to work on. The cast to SpaceNode is made only once the space type is known.
  return sl && sl->spacetype == SPACE_NODE && reinterpret_cast<SpaceNode *>(sl)->edittree;
}

int ED_poll_object_in_context(bContext *C)
{
  return context_object(C) != nullptr;
}

int ED_poll_object_active_editable(bContext *C)
{
  Object *ob = context_object(C);
  // Unlike the plain object poll, this one also refuses objects linked from a library.
  return ob && !ob->id.lib;
}

int ED_poll_editmesh(bContext *C)
{
  return edit_mesh(C) != nullptr;
}

int ED_poll_editmesh_view3d(bContext *C)
{
  return ED_poll_editmesh(C) && ED_poll_view3d_active(C);
}

int ED_poll_editarmature(bContext *C)
{
  Object *ob = edit_object(C);
  return ob && ob->type == OB_ARMATURE && ob->data &&
         static_cast<bArmature *>(ob->data)->edbo != nullptr;
}

int ED_poll_posemode(bContext *C)
{
  Object *ob = active_object(C);
  // Pose mode is a bit in the object's mode. An armature that is itself the edit object is
  // excluded, since it is being edited and not posed.
  return ob && ob != edit_object(C) && ob->type == OB_ARMATURE && (ob->mode & OB_MODE_POSE);
}

int ED_poll_uvedit(bContext *C)
{
  EditMesh *em = edit_mesh(C);
  // Needs at least one face and a UV texture layer on the faces; the UV map poll below drops the
  // second condition.
  return em && em->faces.first && CustomData_has_layer_type(&em->fdata, CDMTFace);
}

int ED_poll_uvmap(bContext *C)
{
  EditMesh *em = edit_mesh(C);
  return em && em->faces.first;
}

int ED_poll_editsurfcurve(bContext *C)
{
  return curve_edit(C, true, true);
}

int ED_poll_editcurve(bContext *C)
{
  return curve_edit(C, true, false);
}

int ED_poll_editsurface(bContext *C)
{
  return curve_edit(C, false, true);
}

int ED_poll_editfont(bContext *C)
{
  Object *ob = edit_object(C);
  // Text objects keep their data in a Curve too, so the edit state is found in editfont and not in
  // editnurb.
  return ob && ob->type == OB_TEXT && ob->data && static_cast<Curve *>(ob->data)->editfont;
}

int ED_poll_editlattice(bContext *C)
{
  Object *ob = edit_object(C);
  return ob && ob->type == OB_LATTICE && ob->data &&
         static_cast<Lattice *>(ob->data)->editlatt;
}

int ED_poll_editmball(bContext *C)
{
  Object *ob = edit_object(C);
  return ob && ob->type == OB_META && ob->data && static_cast<MetaBall *>(ob->data)->editelems;
}
