/* Every mesh operator run by exec, and by invoke at the mouse in a 3D view, on meshes that are
 * empty, tiny, hidden, unselected or made of zero-length edges and collapsed faces: none may
 * crash, leak or leave the edit mesh with records that name elements no longer in its lists. */

#include "editmesh_context_fixture.h"
#include "editmesh_tool_ops_fixture.h"

#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_popup_api.h"

#include <set>
#include <utility>
#include <string>

namespace
{

/* AllWithHistory: everything selected, the first vertex, edge and face in the selection history
 * and the last face active, so a tool that frees them must drop them from both. */
enum class Selection { All, AllWithHistory, None, AllHidden };

// In a face, a fourth index of 0 marks a triangle, as the collapsed triangle {0, 1, 2, 0} below
// relies on. The name is used only in the trace printed with a failure.
struct Case {
  const char *name;
  std::vector<std::array<float, 3>> verts;
  std::vector<std::array<int, 4>> faces;
  std::vector<std::array<int, 2>> loose_edges;
  Selection selection;
  short selectmode;
};

const std::vector<std::array<float, 3>> cube_verts = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Vertex i + 4 lies straight above vertex i. No quad may list vertex 0 last, because that would
// read as a triangle; the bottom face therefore starts at 0 and the last side is written {3, 0, 4,
// 7}.
const std::vector<std::array<int, 4>> cube_faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
/* A 2 x 2 grid of quads on [-1, 1]^2, under the middle of the test region. */
const std::vector<std::array<float, 3>> grid_verts = {
    {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 0, 0}, {0, 0, 0},
    {1, 0, 0},   {-1, 1, 0}, {0, 1, 0},  {1, 1, 0}};
// Vertices are numbered row by row, three to a row, so the quad whose lowest corner is i is {i, i
// + 1, i + 4, i + 3}: corner 1 gives {1, 2, 5, 4}. Vertex 4 is shared by all four quads.
const std::vector<std::array<int, 4>> grid_faces = {
    {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};

const Case cases[] = {
    {"empty mesh", {}, {}, {}, Selection::All, SCE_SELECT_VERTEX},
    {"one vertex", {{0, 0, 0}}, {}, {}, Selection::All, SCE_SELECT_VERTEX},
    {"zero-length edge", {{0, 0, 0}, {0, 0, 0}}, {}, {{0, 1}}, Selection::All, SCE_SELECT_VERTEX},
    {"zero-length edge, edge mode", {{0, 0, 0}, {0, 0, 0}}, {}, {{0, 1}}, Selection::All,
     SCE_SELECT_EDGE},
    {"collapsed triangle", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2, 0}}, {}, Selection::All,
     SCE_SELECT_VERTEX},
    {"collapsed quad, face mode", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2, 3}}, {},
     Selection::All, SCE_SELECT_FACE},
    {"cube, all selected", cube_verts, cube_faces, {}, Selection::AllWithHistory,
     SCE_SELECT_VERTEX},
    {"cube, all selected, face mode", cube_verts, cube_faces, {}, Selection::AllWithHistory,
     SCE_SELECT_FACE},
    {"grid, all selected, edge mode", grid_verts, grid_faces, {}, Selection::AllWithHistory,
     SCE_SELECT_EDGE},
    {"grid, nothing selected", grid_verts, grid_faces, {}, Selection::None, SCE_SELECT_VERTEX},
    {"cube, nothing selected", cube_verts, cube_faces, {}, Selection::None, SCE_SELECT_VERTEX},
    {"cube, all hidden", cube_verts, cube_faces, {}, Selection::AllHidden, SCE_SELECT_VERTEX},
    {"grid, all hidden, face mode", grid_verts, grid_faces, {}, Selection::AllHidden,
     SCE_SELECT_FACE},
};

void select_as(EditMesh *em, Selection selection)
{
  switch (selection) {
    case Selection::All: EM_flag_set_all(em, EM_SELECT); break;
    case Selection::AllWithHistory:
      EM_flag_set_all(em, EM_SELECT);
      // The list heads are passed on unchecked, so this selection is meant for meshes that have at
      // least one vertex, edge and face; the table uses it only with the cube and the grid.
      EM_selection_history_add(em, em->verts.first, EDITVERT);
      EM_selection_history_add(em, em->edges.first, EDITEDGE);
      EM_selection_history_add(em, em->faces.first, EDITFACE);
      // The history holds the first face and this is the last, so deleting either one tests a
      // different reference.
      em->act_face = static_cast<EditMeshFace *>(em->faces.last);
      break;
    case Selection::None: EM_flag_clear_all(em, EM_SELECT); break;
    case Selection::AllHidden:
      EM_flag_set_all(em, EM_SELECT);
      EM_hide_mesh(em, 0);
      break;
  }
}

/* The lists, the counts and every record's references agree. */
std::string check_consistent(const EditMesh *em)
{
  // The sets hold addresses and are filled in the order vertices, edges, faces, so each kind can
  // be checked against the ones before it. A referenced element is only looked up by address,
  // never read, which lets a pointer to freed memory be reported instead of followed. The first
  // disagreement ends the check; an empty string means there was none.
  std::set<const void *> verts, edges, faces;
  int n = 0;
  for (auto *v = static_cast<EditMeshVert *>(em->verts.first); v; v = v->next, n++) {
    verts.insert(v);
  }
  if (n != em->totvert) {
    return "totvert " + std::to_string(em->totvert) + " for " + std::to_string(n) + " vertices";
  }
  n = 0;
  for (auto *e = static_cast<EditMeshEdge *>(em->edges.first); e; e = e->next, n++) {
    edges.insert(e);
    if (!verts.count(e->v1) || !verts.count(e->v2)) {
      return "an edge names a vertex not in the mesh";
    }
  }
  if (n != em->totedge) {
    return "totedge " + std::to_string(em->totedge) + " for " + std::to_string(n) + " edges";
  }
  n = 0;
  for (auto *f = static_cast<EditMeshFace *>(em->faces.first); f; f = f->next, n++) {
    faces.insert(f);
    if (!verts.count(f->v1) || !verts.count(f->v2) || !verts.count(f->v3) ||
        (f->v4 && !verts.count(f->v4))) {
      return "a face names a vertex not in the mesh";
    }
    // A triangle has a null v4 and must then have a null e4 as well; a quad needs a fourth edge
    // that is in the list.
    if (!edges.count(f->e1) || !edges.count(f->e2) || !edges.count(f->e3) ||
        (f->v4 ? !edges.count(f->e4) : f->e4 != nullptr)) {
      return "a face names an edge not in the mesh";
    }
  }
  if (n != em->totface) {
    return "totface " + std::to_string(em->totface) + " for " + std::to_string(n) + " faces";
  }
  // Having no active face is valid, so null passes.
  if (em->act_face && !faces.count(em->act_face)) {
    return "the active face is not in the mesh";
  }
  for (auto *s = static_cast<EditMeshSelection *>(em->selected.first); s; s = s->next) {
    // Any type other than vertex or edge is looked up among the faces.
    const std::set<const void *> &of = s->type == EDITVERT   ? verts
                                       : s->type == EDITEDGE ? edges
                                                             : faces;
    if (!of.count(s->data)) {
      return "the selection history names an element not in the mesh";
    }
  }
  return "";
}

// Returns the names of registered mesh operators that the predicate accepts, so the types must be
// registered before the call. The predicate is a plain function pointer: a lambda passed here
// cannot capture anything.
std::vector<std::string> mesh_operator_names(bool (*wanted)(const wmOperatorType *))
{
  std::vector<std::string> idnames;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (std::strncmp(ot->idname, "MESH_OT_", 8) == 0 && wanted(ot)) {
      idnames.push_back(ot->idname);
    }
  }
  return idnames;
}

class MeshDegenerateOps : public MeshToolOps
{
protected:
  // Builds the case's object and enters edit mode on it. The loose edges have to be in the mesh
  // before the edit mesh is made from it, and the selection can only be applied afterwards. The
  // caller frees the previous edit mesh first, since scene->obedit is overwritten here.
  EditMesh *edit_case(const Case &c)
  {
    Object *ob = mesh_object(c.verts, c.faces);
    Mesh *me = static_cast<Mesh *>(ob->data);
    for (const auto &e : c.loose_edges) {
      add_loose_edge(me, e[0], e[1]);
    }
    scene->toolsettings->selectmode = c.selectmode;
    EM_editmesh_from_mesh(scene, ob);
    scene->obedit = ob;
    select_as(me->edit_mesh, c.selection);
    return me->edit_mesh;
  }
};

/* Operators that want a view run here without one: a missing region must be refused, not
 * dereferenced. */
TEST_F(MeshDegenerateOps, EveryExecKeepsTheEditMeshWhole)
{
  const std::vector<std::string> idnames = mesh_operator_names(
      [](const wmOperatorType *ot) { return ot->on_exec != nullptr; });
  // With no names the loops below would pass without running a single operator.
  ASSERT_FALSE(idnames.empty());
  /* Each value of an operator's "type" (every delete, merge, similar, separate, knife method),
   * or its defaults; -1 stands for the defaults. */
  std::vector<std::pair<std::string, int>> runs;
  for (const std::string &idname : idnames) {
    PointerRNA ptr;
    WM_op_properties_pointer_from_type(&ptr, WM_operatortype_lookup_silent(idname.c_str()));
    PropertyRNA *type = RNA_struct_lookup_property(&ptr, "type");
    const EnumPropertyItem *items = nullptr;
    // The count stays 0 when there is no "type" property or it is not an enum, and that leads to
    // the single run with defaults. An enum with three named items gives three runs instead.
    int count = 0, free = 0;
    if (type && RNA_property_value_type(type) == PROP_ENUM) {
      RNA_property_enum_item_list(nullptr, &ptr, type, &items, &count, &free);
    }
    for (int i = 0; i < count; i++) {
      // Items without an identifier are separators or headings in the menu, not values to run.
      if (items[i].identifier && items[i].identifier[0]) {
        runs.emplace_back(idname, items[i].value);
      }
    }
    // The list may have been allocated for this call; the values needed were copied into runs
    // above, so it can go now.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    if (count == 0) {
      runs.emplace_back(idname, -1);
    }
  }
  for (const Case &c : cases) {
    for (const auto &[idname, type] : runs) {
      SCOPED_TRACE(std::string(c.name) + ": " + idname + " type " + std::to_string(type));
      // Operators change the mesh, so each run starts from a newly built one. The object is null
      // here on the first run, or if the last operator left edit mode.
      if (scene->obedit) {
        edit_mesh_free(scene->obedit);
        scene->obedit = nullptr;
      }
      WM_operator_stack_empty(C);
      EditMesh *em = edit_case(c);
      // The init capture copies the value, because before C++20 a structured binding cannot be
      // captured by name.
      run(idname.c_str(), [type = type](PointerRNA *ptr) {
        if (type >= 0) {
          RNA_enum_set(ptr, "type", type);
        }
      });
      Mesh *me = static_cast<Mesh *>(scene->obedit ? scene->obedit->data : nullptr);
      // An operator may leave edit mode or swap the edit mesh, after which em may point to freed
      // memory. Comparing addresses first keeps the checks to a mesh that is still in use.
      if (me && me->edit_mesh == em) {
        EXPECT_EQ(check_consistent(em), "");
        /* What is left is written back whole: every stored edge and face names a stored
         * vertex. */
        EXPECT_TRUE(EM_mesh_from_editmesh(scene, scene->obedit));
        EXPECT_EQ(me->totvert, em->totvert);
        EXPECT_EQ(me->totface, em->totface);
        for (int i = 0; i < me->totedge; i++) {
          // The unsigned comparison also catches a negative index, which would turn into a very
          // large number.
          EXPECT_LT(me->medge[i].v1, unsigned(me->totvert));
          EXPECT_LT(me->medge[i].v2, unsigned(me->totvert));
        }
        for (int i = 0; i < me->totface; i++) {
          const MFace &f = me->mface[i];
          // A triangle stores 0 as its fourth index, which passes because a mesh with a face has a
          // vertex 0. With three vertices, indices 0 to 2 pass and 3 fails.
          for (unsigned v : {unsigned(f.v1), unsigned(f.v2), unsigned(f.v3), unsigned(f.v4)}) {
            EXPECT_LT(v, unsigned(me->totvert));
          }
        }
      }
    }
  }
}

class MeshDegenerateInvokes : public EditMeshContextTest
{
protected:
  ReportList reports{};

  // RNA has to be running before the operator types are registered, as their properties are
  // defined through it. TearDown undoes the steps in reverse.
  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    RNA_init();
    ED_mesh_operatortypes_register();
    QKE_report_list_init(&reports, RPT_STORE);
    for (int i = 0; i < 4; i++) {
      rv3d.winmat[i][i] = 1.0f;
    }
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    EditMeshContextTest::TearDown();
  }

  // Window and region coordinates are the same here, which stands for a region whose origin is the
  // window's. All other fields are zero.
  static wmEvent event(int kind, int state)
  {
    wmEvent e{};
    e.kind = short(kind);
    e.state = short(state);
    e.win_x = e.region_x = 100;
    e.win_y = e.region_y = 50;
    return e;
  }
};

/* Menus and gestures are the window manager's; the mesh invokes are run at the region's middle,
 * and a modal one is clicked once and then cancelled. */
TEST_F(MeshDegenerateInvokes, EveryInvokeKeepsTheEditMeshWhole)
{
  const std::vector<std::string> idnames = mesh_operator_names([](const wmOperatorType *ot) {
    // The invoke callbacks are compared by address, so an operator that has its own invoke and
    // calls one of these from inside it is still run.
    return ot->on_invoke && ot->on_invoke != WM_menu_invoke &&
           ot->on_invoke != WM_gesture_lines_start;
  });
  ASSERT_FALSE(idnames.empty());
  for (const Case &c : cases) {
    for (const std::string &idname : idnames) {
      SCOPED_TRACE(std::string(c.name) + ": " + idname);
      if (obedit) {
        edit_mesh_free(obedit);
      }
      scene->toolsettings->selectmode = c.selectmode;
      EditMesh *em = edit(c.verts, c.faces, c.loose_edges);
      select_as(em, c.selection);
      wmOperatorType *ot = WM_operatortype_lookup_silent(idname.c_str());
      ASSERT_NE(ot, nullptr);
      // Nothing has been allocated for the operator yet, so skipping one that does not apply to
      // this case leaves nothing to release.
      if (!WM_operatortype_poll_check(C, ot)) {
        continue;
      }
      QKE_report_list_clear(&reports);
      wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, &reports);
      const wmEvent move = event(MOUSEMOVE, WM_EVENT_NOTHING);
      int result = ot->on_invoke(C, op, &move);
      // The result is a set of flags, updated after each call, so every step happens only while
      // the tool is still running: one that finishes on the move gets no click, and one that
      // finishes on the click is not cancelled.
      if ((result & OPERATOR_RUNNING_MODAL) && ot->on_modal) {
        const wmEvent click = event(LEFTMOUSE, WM_EVENT_PRESS);
        result = ot->on_modal(C, op, &move);
        if (result & OPERATOR_RUNNING_MODAL) {
          result = ot->on_modal(C, op, &click);
        }
      }
      // Cancelling comes before the release below, while the operator still exists for the
      // callback to clean up.
      if ((result & OPERATOR_RUNNING_MODAL) && ot->on_cancel) {
        ot->on_cancel(C, op);
      }
      WM_operator_release(op);
      /* The window's handler entries of modal runs; the runs themselves ended above. */
      QVI_list_free_links(&win.modalhandlers);
      wm_notifier_queue_free(&wm);
      // The local em hides the fixture's method of that name, hence this->. The mesh is checked
      // only if it is still the one being edited.
      if (em == this->em()) {
        EXPECT_EQ(check_consistent(em), "");
      }
    }
  }
}

} // namespace
