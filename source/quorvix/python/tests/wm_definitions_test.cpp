/* The window manager as scripts see it, in the process: a script operator's invoke and modal on
 * one instance with the events they get, the screen and scene switch requests reaching the
 * window manager's notifier pass, area requests, and the keymap methods that need a window
 * manager with configurations. */
#define QPY_TEST_PROGRAM_SUPPRESSIONS
#include "qpy_script_eval.h"
#include "qpy_test_session.h"

#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <vector>

namespace
{

/* Binds data of type to name in the scripts' built-ins. */
void script_global(const char *name, const char *type, void *data, ID *owner = nullptr)
{
  // Wrapping and the built-ins dictionary both need the interpreter lock, which is taken here
  // because the caller is plain test code outside a script.
  PyGILState_STATE lock = PyGILState_Ensure();
  PointerRNA ptr;
  // The wrapper points at data, it does not own it: callers bind structs that live on the test's
  // stack, so the name has to be dropped before the struct goes.
  RNA_pointer_make(owner, RNA_struct_find(type), data, &ptr);
  PyObject *wrapper = pyrna_struct_wrap(&ptr);
  PyDict_SetItemString(PyEval_GetBuiltins(), name, wrapper);
  // The dictionary took a reference of its own, so the one from wrapping is given back.
  Py_DECREF(wrapper);
  PyGILState_Release(lock);
}

// Takes names bound by script_global out of the built-ins again, while the structs behind them
// still exist. Each name must be bound: deleting a missing key would leave a KeyError pending in
// the interpreter.
void script_globals_drop(std::initializer_list<const char *> names)
{
  PyGILState_STATE lock = PyGILState_Ensure();
  for (const char *name : names) {
    PyDict_DelItemString(PyEval_GetBuiltins(), name);
  }
  PyGILState_Release(lock);
}

/* A window manager with one window showing screen, whose event state is a held "a" with
 * shift; the window manager's operator and data-access hooks are in. */
struct WindowFixture {
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  bScreen screen = {};
  ScrArea area = {};
  bContext *C;

  // Links the members into one another by address, so the fixture must stay where it was built. It
  // needs a running Session, whose context it takes over until the destructor.
  explicit WindowFixture(bContext *context) : C(context)
  {
    QVI_str_copy_bounded(wm.id.name, "WMWinMan", sizeof(wm.id.name));
    // Names start with a two-letter type code that scripts do not see: "SRshown" reads as 'shown'.
    QVI_str_copy_bounded(screen.id.name, "SRshown", sizeof(screen.id.name));
    // Space type 1 is what scripts read as 'VIEW_3D'; the area has no spaces or regions.
    area.spacetype = 1;
    QVI_list_push_back(&screen.areabase, &area);
    // An operator invoked from a script gets its event from this state, so these numbers come back
    // in the expected text: 120, 80 as the mouse position and 100, 70 as the previous one.
    state.kind = A;
    state.state = WM_EVENT_PRESS;
    state.char_code = 'a';
    state.shift_key = 1;
    state.win_x = 120;
    state.win_y = 80;
    state.last_x = 100;
    state.last_y = 70;
    win.screen = &screen;
    win.eventstate = &state;
    QVI_list_push_back(&wm.windows, &win);
    // Replaces the Session's window manager in the context, so reports and registered operators
    // gather in this fixture's wm.
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    wm_notifier_hooks_install();
    wm_keymap_hooks_install();
  }
  /* The register of executed operators, emptied before their types go. */
  void register_clear()
  {
    // Takes the head anew on each pass, since the operator is unlinked before it is released and
    // its links are gone after that.
    while (wmOperator *op = static_cast<wmOperator *>(wm.operators.first)) {
      QVI_list_unlink(&wm.operators, op);
      WM_operator_release(op);
    }
  }
  // Runs before the Session's destructor, which counts guarded blocks, so whatever the lists own
  // must be released here. The modal handlers go first, while the context still has its window and
  // window manager, because releasing one ends its running operator.
  ~WindowFixture()
  {
    WM_handlers_release(C, &win.modalhandlers);
    register_clear();
    QKE_report_list_clear(&wm.reports);
    // Notifiers that no pass has handled are still queued here.
    QVI_list_free_links(&wm.queue);
    CTX_set_window(C, nullptr);
    // The Session set this window manager up and outlives the fixture, so the context is not left
    // pointing at a destroyed member.
    CTX_set_window_manager(C, &session_wm);
  }
};

/* Runs body(session, window fixture) in a child session. */
template <typename Body> ChildRun in_window_session(Body body)
{
  // The fixture is built after the Session and so destroyed before it. A failed ASSERT in body
  // returns from body alone: both destructors still run, and the child then exits with 1.
  return in_child([&] {
    Session s;
    WindowFixture f(s.C);
    body(s, f);
  });
}

// Runs the cases in order, each in a namespace that is emptied afterwards. What one case leaves
// for the next lives in the built-ins, the registered classes or the window manager.
void run_cases(Session &s, const QpyScriptCase *cases, size_t n)
{
  qpy_test_cases(cases, n, [&](const std::string &code) { return s.py(code); });
}

// Invokes a script operator from Python, then calls its modal callback from C++ with made-up
// events. The count kept on self shows that one instance serves them: invoke sets 1, the click
// makes it 2 and escape 3.
TEST(WindowManagerScripts, InvokeAndModalRunOnOneInstance)
{
  // Static, so the lambda below can use it without a capture. The methods fetch builtins through
  // __import__ because modal runs after the script's namespace, with its imported names, has been
  // emptied.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\n"
       "class Modal(qpy.types.Operator):\n"
       "    qv_idname = 'test.modal'\n"
       "    qv_label = 'Modal'\n"
       "    def invoke(self, context, event):\n"
       "        self.count = 1\n"
       "        b = __import__('builtins')\n"
       "        b.seen = [(event.type, event.value, event.ascii, event.shift, event.ctrl,\n"
       "                          event.mouse_x, event.mouse_y, event.mouse_prev_x,\n"
       "                          event.mouse_prev_y)]\n"
       "        b.handled = context.manager.add_modal_handler(self)\n"
       "        return {'RUNNING_MODAL'}\n"
       "    def modal(self, context, event):\n"
       "        self.count += 1\n"
       "        __import__('builtins').seen.append((event.type, repr(event.ascii), self.count))\n"
       "        return {'RUNNING_MODAL'}\n"
       "qpy.types.register(Modal)\n"
       "result = qpy.ops.test.modal('INVOKE_DEFAULT'), builtins.handled, builtins.seen",
       "({'RUNNING_MODAL'}, True, [('A', 'PRESS', 'a', True, False, 120, 80, 100, 70)])"},
  };
  // Uses in_child directly, since the fixture has to end in the middle of the body while the
  // interpreter keeps running.
  const ChildRun run = in_child([] {
    Session s;
    PyObject *instance = nullptr;
    {
      WindowFixture f(s.C);
      run_cases(s, cases, std::size(cases));
      /* The handler holds the running operator; each event reaches the same instance. */
      wmHandlerEntry *handler = static_cast<wmHandlerEntry *>(f.win.modalhandlers.first);
      // These assertions leave the lambda on failure, so the reference count below is never read
      // through a null instance.
      ASSERT_NE(handler, nullptr);
      wmOperator *op = handler->run_operator;
      ASSERT_NE(op, nullptr);
      ASSERT_NE(op->py_instance, nullptr);
      // Zeroed, so it carries no character: the script sees an empty ascii, whose repr is the ''
      // in the expected text.
      wmEvent click = {};
      click.kind = LEFTMOUSE;
      click.state = WM_EVENT_PRESS;
      EXPECT_EQ(op->type->on_modal(s.C, op, &click), OPERATOR_RUNNING_MODAL);
      click.kind = ESC;
      op->type->on_modal(s.C, op, &click);
      // The slice skips the entry that invoke wrote and leaves the two modal ones.
      EXPECT_EQ(s.py("import builtins\nresult = builtins.seen[1:]"),
                "[('LEFTMOUSE', \"''\", 2), ('ESC', \"''\", 3)]");
      instance = static_cast<PyObject *>(op->py_instance);
      PyGILState_STATE lock = PyGILState_Ensure();
      // A reference of the test's own keeps the object alive past the operator, so its count can
      // still be read after the block.
      Py_INCREF(instance);
      PyGILState_Release(lock);
    }
    /* Releasing the handler ends the operator, which lets go of its instance. */
    PyGILState_STATE lock = PyGILState_Ensure();
    // Exactly 1 means that the test's reference is the last one: the operator, its handler and the
    // scripts have let go.
    EXPECT_EQ(Py_REFCNT(instance), 1);
    Py_DECREF(instance);
    PyGILState_Release(lock);
    // Comes after the instance is gone and before the Session ends the interpreter.
    QPY_script_classes_release();
  });
  // The status is 1 for a failed expectation or a leak in the child, and 128 plus the signal
  // number for a crash, for example 139 for signal 11.
  EXPECT_CHILD_OK(run);
}

/* Reports an operator makes reach its caller (errors as the script error); a macro class gets
 * the macro's own callbacks and only the class methods it defines. */
TEST(WindowManagerScripts, OperatorReportsAndMacroCallbacks)
{
  // The first script raises before it could set a result, so it leaves has_reports in the
  // built-ins for the second to read. The two macros define one method each, draw or poll, so that
  // each lacks what the other has. Kept has the REGISTER option, which puts it in the window
  // manager's list with amount 6 in place of the default 2.
  static const QpyScriptCase cases[] = {
      {"import qpy\n"
       "class Rep(qpy.types.Operator):\n"
       "    qv_idname = 'test.rep'\n"
       "    qv_label = 'Rep'\n"
       "    def execute(self, context):\n"
       "        b = __import__('builtins')\n"
       "        b.before = self.has_reports\n"
       "        self.report({'INFO'}, 'fine')\n"
       "        b.after = self.has_reports\n"
       "        self.report({'ERROR'}, 'it broke')\n"
       "        return {'CANCELLED'}\n"
       "qpy.types.register(Rep)\n"
       "qpy.ops.test.rep()",
       "error: SystemError: Error: it broke\n"},
      {"import builtins\nresult = builtins.before, builtins.after", "(False, True)"},
      {"import qpy\n"
       "class Drawn(qpy.types.Macro):\n"
       "    qv_idname = 'test.drawn'\n"
       "    qv_label = 'Drawn'\n"
       "    qv_options = {'UNDO'}\n"
       "    def draw(self, context):\n"
       "        pass\n"
       "class Polled(qpy.types.Macro):\n"
       "    qv_idname = 'test.polled'\n"
       "    qv_label = 'Polled'\n"
       "    def poll(self, context):\n"
       "        return False\n"
       "qpy.types.register(Drawn)\n"
       "qpy.types.register(Polled)\n"
       "result = qpy.types.TEST_OT_drawn.__name__, qpy.types.TEST_OT_polled.__name__",
       "('Drawn', 'Polled')"},
      {"import qpy\n"
       "class Kept(qpy.types.Operator):\n"
       "    qv_idname = 'test.kept'\n"
       "    qv_label = 'Kept'\n"
       "    qv_options = {'REGISTER'}\n"
       "    amount = qpy.props.IntProperty(default=2)\n"
       "    def execute(self, context):\n"
       "        return {'FINISHED'}\n"
       "qpy.types.register(Kept)\n"
       "qpy.ops.test.kept(amount=6)\n"
       "result = [(o.name, o.properties.amount) for o in qpy.context.manager.operators]",
       "[('Kept', 6)]"},
  };
  const ChildRun run = in_window_session([](Session &s, WindowFixture &f) {
    run_cases(s, cases, std::size(cases));
    const wmOperatorType *drawn = WM_operatortype_lookup_silent("TEST_OT_drawn");
    const wmOperatorType *polled = WM_operatortype_lookup_silent("TEST_OT_polled");
    // Both types are dereferenced below, so a failed registration has to stop the body here.
    ASSERT_TRUE(drawn && polled);
    EXPECT_NE(drawn->on_draw, nullptr);
    EXPECT_EQ(drawn->script_poll, nullptr);
    EXPECT_EQ(polled->on_draw, nullptr);
    EXPECT_NE(polled->script_poll, nullptr);
    // The script asked for UNDO alone; the macro bit comes from the class being a Macro.
    EXPECT_EQ(drawn->flag, OPTYPE_MACRO | OPTYPE_UNDO);
    EXPECT_EQ(polled->on_exec, wm_macro_exec);
    EXPECT_STREQ(polled->ui_name, "Polled");
    // The script's poll returns False, which arrives here as 0. The cast only undoes the const of
    // the local pointer.
    EXPECT_EQ(WM_operatortype_poll_check(s.C, const_cast<wmOperatorType *>(polled)), 0);
    /* Input values seen through the window manager take the kept operator's own properties. */
    wmOperator *kept = static_cast<wmOperator *>(f.wm.operators.first);
    // Kept is the one operator in the register: its script listed exactly one entry.
    ASSERT_NE(kept, nullptr);
    StructRNA *generic = RNA_struct_find("OperatorProperties");
    PointerRNA values;
    // With the window manager as owner, the generic type is refined to the operator's own, which
    // makes "amount" readable. Without an owner, as in the second call, the type stays generic.
    RNA_pointer_make(&f.wm.id, generic, kept->properties, &values);
    EXPECT_EQ(values.type, kept->type->props_struct);
    EXPECT_EQ(RNA_int_get(&values, "amount"), 6);
    RNA_pointer_make(nullptr, generic, kept->properties, &values);
    EXPECT_EQ(values.type, generic);
    // The registered operator still points at its type, so it must be released before the script
    // classes are; the fixture's destructor would be too late.
    f.register_clear();
    QPY_script_classes_release();
  });
  EXPECT_CHILD_OK(run);
  // The INFO report raises nothing in the script; it shows in the child's standard output, read
  // back here in the parent.
  EXPECT_TRUE(contains(run.out, "Info: fine\n")) << run.out;
}

/* Setting a window's screen or a screen's scene only asks: the window manager switches when its
 * notifier pass handles the request, which names the context's window. */
TEST(WindowManagerScripts, ScreenSceneAndAreaRequests)
{
  // Static, so the hook lambdas reach it without a capture. They run in the forked child and fill
  // its copy, so the comparison has to be made there too.
  static std::vector<void *> switched;
  switched.clear();
  const ChildRun run = in_window_session([](Session &s, WindowFixture &f) {
    const WM_NotifierHooks saved_notifier = WM_notifier_hooks;
    WM_notifier_hooks.screen_set = [](bContext *, bScreen *sc) { switched.push_back(sc); };
    WM_notifier_hooks.scene_set = [](bContext *, Scene *sce) { switched.push_back(sce); };
    bScreen other = {};
    QVI_str_copy_bounded(other.id.name, "SRother", sizeof(other.id.name));
    Scene scene = {}, third = {};
    QVI_str_copy_bounded(scene.id.name, "SCother", sizeof(scene.id.name));
    QVI_str_copy_bounded(third.id.name, "SCthird", sizeof(third.id.name));
    script_global("other_screen", "Screen", &other, &other.id);
    script_global("other_scene", "Scene", &scene, &scene.id);
    script_global("third_scene", "Scene", &third, &third.id);
    /* Two scene requests before the pass are both handled, in order: the later one wins. */
    EXPECT_EQ(s.py("import qpy\nw = qpy.context.window\n"
                   "w.screen = other_screen\n"
                   "w.screen.scene = other_scene\n"
                   "w.screen.scene = third_scene\n"
                   "result = w.screen.name, w.screen.scene"),
              "('shown', None)");
    // The requests wait in the notifier queue: neither the window nor the screen is marked or
    // changed yet.
    EXPECT_EQ(f.win.newscreen, nullptr);
    EXPECT_EQ(f.screen.newscene, nullptr);
    EXPECT_EQ(f.win.screen, &f.screen);
    WM_notifiers_dispatch(s.C);
    EXPECT_EQ(switched, (std::vector<void *>{&other, &scene, &third}));
    // The scripts below start from qpy.context.window, so the context gets the fixture's window
    // whatever the pass left there.
    CTX_set_window(s.C, &f.win);

    // Of the four states 0 to 3, scripts see 1 alone as fullscreen.
    for (const auto &[full, shown] : {std::pair{0, "False"}, {1, "True"}, {2, "False"},
                                     {3, "False"}}) {
      f.screen.full = short(full);
      EXPECT_EQ(s.py("import qpy\nresult = qpy.context.window.screen.fullscreen"), shown) << full;
    }
    f.screen.full = 0;

    /* Without a window the area keeps its editor and the request stays; in the window the
     * screen editor carries it out, and shows the 3D view for an editor this program has not
     * registered. An index at the end of a collection finds nothing. */
    ScrVert corners[4] = {};
    // The corners become (0,0), (0,99), (99,99) and (99,0) for v1 to v4, which gives the area a
    // real extent for the screen editor to work with.
    corners[2].vec[0] = corners[3].vec[0] = 99;
    corners[1].vec[1] = corners[2].vec[1] = 99;
    f.area.v1 = &corners[0];
    f.area.v2 = &corners[1];
    f.area.v3 = &corners[2];
    f.area.v4 = &corners[3];
    // Without a window in the context, scripts cannot reach the screen through it, so they get it
    // by name.
    script_global("shown_screen", "Screen", &f.screen, &f.screen.id);
    CTX_set_window(s.C, nullptr);
    EXPECT_EQ(s.py("a = shown_screen.areas[0]\n"
                   "a.type = 'CONSOLE'\na.tag_redraw()\n"
                   "result = a.type, len(a.spaces), a.active_space"),
              "('VIEW_3D', 0, None)");
    // 18 is the number that 'CONSOLE' was stored as: the request waits in butspacetype while the
    // area's type still reads 'VIEW_3D'.
    EXPECT_EQ(f.area.butspacetype, 18);
    CTX_set_window(s.C, &f.win);
    EXPECT_EQ(s.py("import qpy\nscreen = qpy.context.window.screen\n"
                   "screen.areas[0].type = 'CONSOLE'\n"
                   "result = screen.areas[0].type"),
              "VIEW_3D");
    EXPECT_EQ(f.area.butspacetype, 1) << "the request is carried out";
    // Carrying out the request can give the area action zones. The area is a member of the
    // fixture, whose destructor does not free them, so they go here before the Session counts
    // blocks.
    QVI_list_free_links(&f.area.actionzones);
    EXPECT_EQ(s.py("import qpy\nscreen = qpy.context.window.screen\n"
                   "screen.areas[len(screen.areas)]"),
              "error: IndexError: qpy_prop_collection[index]: index 1 out of range");
    // The area was given no regions, so even index 0 is past the end.
    EXPECT_EQ(s.py("import qpy\na = qpy.context.window.screen.areas[0]\na.regions[0]"),
              "error: IndexError: qpy_prop_collection[index]: index 0 out of range");
    // The bound structs are locals of this body and end with it.
    script_globals_drop({"other_screen", "other_scene", "third_scene", "shown_screen"});
    WM_notifier_hooks = saved_notifier;
  });
  EXPECT_CHILD_OK(run);
}

/* The context's tool settings are the context scene's, owned by it; no scene, none. */
TEST(WindowManagerScripts, ContextToolSettingsBelongToTheScene)
{
  // Needs no window, just the Session's context, which starts without a scene.
  const ChildRun run = in_child([] {
    Session s;
    PointerRNA context;
    RNA_pointer_make(nullptr, RNA_struct_find("Context"), s.C, &context);
    EXPECT_EQ(RNA_pointer_get(&context, "tool_settings").data, nullptr);
    ToolSettings settings = {};
    Scene scene = {};
    QVI_str_copy_bounded(scene.id.name, "SCtools", sizeof(scene.id.name));
    scene.toolsettings = &settings;
    CTX_set_scene(s.C, &scene);
    const PointerRNA tools = RNA_pointer_get(&context, "tool_settings");
    // The pointer leads to the scene's own struct, not a copy, and names the scene as owner.
    EXPECT_EQ(tools.data, &settings);
    EXPECT_EQ(tools.owner_id, &scene.id);
    EXPECT_STREQ(RNA_struct_identifier_get(tools.type), "ToolSettings");
    // The scene is a local, so it leaves the context before the Session takes that down.
    CTX_set_scene(s.C, nullptr);
  });
  EXPECT_CHILD_OK(run);
}

/* A default configuration with the keymap "View" and the modal keymap "Modal" (values CONFIRM
 * and CANCEL) of the operator TEST_OT_grab, and an active configuration of the user's. */
TEST(WindowManagerScripts, KeymapsInForceModalValuesAndRestoringItems)
{
  // The values 1 and 2 are what the modal keymap's items carry below, and the row with a null
  // identifier ends the list.
  static const EnumPropertyItem modal_items[] = {
      {1, "CONFIRM", 0, "Confirm", ""},
      {2, "CANCEL", 0, "Cancel", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The cases share one window manager and build on each other: 'Mine' is added and made active,
  // then removed, and the active configuration is 'Default' again. In the last case the system
  // keymap already holds item 1, so its new item gets 2, while the user's copy gives 0.
  static const QpyScriptCase cases[] = {
      {"import qpy\nwm = qpy.context.manager\n"
       "result = wm.default_keyconfig.name, wm.active_keyconfig.name, len(wm.keyconfigs)",
       "('Default', 'Default', 1)"},
      {"import qpy\nwm = qpy.context.manager\nmine = wm.add_keyconfig('Mine')\n"
       "wm.active_keyconfig = mine\n"
       "result = mine.user_defined, wm.active_keyconfig.name, len(wm.keyconfigs)",
       "(True, 'Mine', 2)"},
      {"import qpy\nwm = qpy.context.manager\nwm.remove_keyconfig(wm.keyconfigs['Mine'])\n"
       "result = wm.active_keyconfig.name, len(wm.keyconfigs)",
       "('Default', 1)"},
      {"import qpy\nkc = qpy.context.manager.default_keyconfig\n"
       "result = kc.find_keymap_modal('test.grab').name, kc.find_keymap_modal('TEST_OT_grab').name, "
       "kc.find_keymap_modal('nothing.here'), kc.find_keymap_modal('test.plain')",
       "('Modal', 'Modal', None, None)"},
      {"import qpy\nm = qpy.context.manager.default_keyconfig.find_keymap('Modal')\n"
       "result = [(i.type, i.propvalue) for i in m.items]",
       "[('RET', 'CONFIRM'), ('ESC', 'CANCEL')]"},
      {"import qpy\nkc = qpy.context.manager.default_keyconfig\n"
       "view = kc.find_keymap('View', space_type='VIEW_3D')\n"
       "before = view.active() == view\n"
       "user = view.copy_to_user()\n"
       "result = before, view.active() == user, user.active() == user",
       "(True, True, True)"},
      /* The user's copy of the modal keymap finds its values in the system keymap. */
      {"import qpy\nm = qpy.context.manager.default_keyconfig.find_keymap('Modal')\n"
       "user = m.copy_to_user()\n"
       "result = [i.propvalue for i in user.items], user.active() == user",
       "(['CONFIRM', 'CANCEL'], True)"},
      {"import qpy\nkc = qpy.context.manager.default_keyconfig\n"
       "user = kc.find_keymap('View', space_type='VIEW_3D').copy_to_user()\n"
       "item = user.items[0]\n"
       "item.idname = 'test.plain'\nitem.type = 'B'\nitem.shift = True\nitem.active = False\n"
       "user.restore_item_to_default(item)\n"
       "result = item.idname, item.type, item.shift, item.active, item.properties.value",
       "('test.grab', 'A', False, False, 5)"},
      /* Only system keymaps number their items. */
      {"import qpy\nkc = qpy.context.manager.default_keyconfig\n"
       "view = kc.find_keymap('View', space_type='VIEW_3D')\n"
       "user = view.copy_to_user()\n"
       "result = view.items.add('test.plain', 'C', 'PRESS').id, "
       "user.items.add('test.plain', 'C', 'PRESS').id",
       "(2, 0)"},
  };
  const ChildRun run = in_window_session([](Session &s, WindowFixture &f) {
    // The operators must exist before the keymaps: the item added below sets a property that this
    // type defines.
    WM_operatortype_register([](wmOperatorType *ot) {
      ot->ui_name = "Grab";
      ot->idname = "TEST_OT_grab";
      ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
      RNA_def_int_prop(ot->props_struct, "value", 0, 0, 10, "Value", "", 0, 10);
    });
    WM_operatortype_register([](wmOperatorType *ot) {
      ot->ui_name = "Plain";
      ot->idname = "TEST_OT_plain";
      ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    });
    wmKeyConfig *defaults = WM_keyconfig_create(&f.wm, "Default");
    f.wm.defaultconf = defaults;
    QVI_str_copy_bounded(QKE_userdef.keyconfigstr, "Default", sizeof(QKE_userdef.keyconfigstr));
    wmKeyMap *view = WM_keymap_ensure(defaults, "View", 1, 0);
    wmKeyMapItem *grab = WM_keymap_item_add(view, "TEST_OT_grab", A, WM_EVENT_PRESS, 0, 0);
    // A value other than 0, so the restoring case can tell the default item's properties from
    // empty ones.
    RNA_int_set(grab->ptr, "value", 5);
    wmKeyMap *modal = WM_modal_keymap_ensure(defaults, "Modal", modal_items);
    WM_modal_keymap_item_add(modal, RET, WM_EVENT_PRESS, 0, 0, 1);
    WM_modal_keymap_item_add(modal, ESC, WM_EVENT_PRESS, 0, 0, 2);
    // Ties the modal keymap to its operator. TEST_OT_plain gets none, so the lookup for
    // 'test.plain' gives None.
    WM_operatortype_lookup_silent("TEST_OT_grab")->modal_keymap = modal;

    run_cases(s, cases, std::size(cases));
    // The scripts copied "View" three times and "Modal" once, yet two keymaps are left: copying
    // again adds no second one.
    EXPECT_EQ(QVI_list_count(&QKE_userdef.keymaps), 2);

    // The user's keymaps hang on the global preferences, which neither the fixture nor the Session
    // empties, so the test frees them, items first.
    while (wmKeyMap *km = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first)) {
      WM_keymap_items_clear(km);
      QVI_list_unlink(&QKE_userdef.keymaps, km);
      MEM_free_block(km);
    }
    while (wmKeyConfig *kc = static_cast<wmKeyConfig *>(f.wm.keyconfigs.first)) {
      QVI_list_unlink(&f.wm.keyconfigs, kc);
      WM_keyconfig_destroy(kc);
    }
    // The default configuration was destroyed with the others in the loop.
    f.wm.defaultconf = nullptr;
    QPY_script_classes_release();
    // Last, because the keymap items freed above hold properties of these types.
    WM_operatortypes_free_all();
  });
  EXPECT_CHILD_OK(run);
  // Looking up 'nothing.here' gives the script None and also prints this message, with the name in
  // both spellings.
  EXPECT_TRUE(contains(run.out, "search for unknown operator NOTHING_OT_here, nothing.here\n"))
      << run.out;
}

} // namespace
