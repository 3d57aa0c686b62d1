"""Window-manager operators that keymaps and menus bind: setting, toggling and cycling a value
reached from the context by a dotted path, and reloading the program's scripts.

"wm.context_set_int", "wm.context_scale_int", "wm.context_toggle" and "wm.context_set_enum" are
the program's own (the paint keymaps need them without scripts); they are not defined here."""

import ast

import qpy

StringProperty = qpy.props.StringProperty


def _split_path(path):
    """The owner path and the last name of a dotted path; None for a path with a name that is
    not a plain attribute (no calls, indexing or private names)."""
    names = path.split(".")
    if not path or any(not n.isidentifier() or n.startswith("_") for n in names):
        return None
    return names[:-1], names[-1]


def _resolve(context, path):
    """(owner, attribute) of path under the context, or None when any step is missing."""
    parts = _split_path(path)
    if parts is None:
        return None
    owner = context
    for name in parts[0]:
        owner = getattr(owner, name, None)
        if owner is None:
            return None
    if not hasattr(owner, parts[1]):
        return None
    return owner, parts[1]


class _ContextOperator:
    """The shared part: resolve "path", report a path that leads nowhere."""

    def target(self, context):
        found = _resolve(context, self.properties.path)
        if found is None:
            self.report({'ERROR'}, "Context path '%s' not found" % self.properties.path)
        return found

    def assign(self, owner, name, value):
        try:
            setattr(owner, name, value)
        except (TypeError, ValueError, AttributeError) as e:
            self.report({'ERROR'}, "%s: %s" % (self.properties.path, e))
            return {'CANCELLED'}
        return {'FINISHED'}


class WM_OT_context_set_value(_ContextOperator, qpy.types.Operator):
    qv_idname = "wm.context_set_value"
    qv_label = "Context Set Value"
    qv_description = "Set a context value to a literal (a number, text, tuple or boolean)"
    qv_options = {'UNDO'}

    path = StringProperty(name="Context Attributes", description="context data-path")
    value = StringProperty(name="Value", description="Assignment value, a literal")

    def execute(self, context):
        found = self.target(context)
        if not found:
            return {'CANCELLED'}
        # A literal only: the text may come from a stored keymap, which must not run code.
        try:
            value = ast.literal_eval(self.properties.value)
        except (ValueError, SyntaxError):
            self.report({'ERROR'}, "'%s' is not a literal value" % self.properties.value)
            return {'CANCELLED'}
        return self.assign(*found, value)


class WM_OT_context_toggle_enum(_ContextOperator, qpy.types.Operator):
    qv_idname = "wm.context_toggle_enum"
    qv_label = "Context Toggle Values"
    qv_description = "Toggle a context value between two enum items"
    qv_options = {'UNDO'}

    path = StringProperty(name="Context Attributes", description="context data-path")
    value_1 = StringProperty(name="Value", description="Toggle enum")
    value_2 = StringProperty(name="Value", description="Toggle enum")

    def execute(self, context):
        found = self.target(context)
        if not found:
            return {'CANCELLED'}
        current = getattr(*found)
        return self.assign(*found, self.properties.value_2 if current == self.properties.value_1 else self.properties.value_1)


class WM_OT_context_cycle_enum(_ContextOperator, qpy.types.Operator):
    qv_idname = "wm.context_cycle_enum"
    qv_label = "Context Enum Cycle"
    qv_description = "Set the next item of a context enum, after the last the first"
    qv_options = {'UNDO'}

    path = StringProperty(name="Context Attributes", description="context data-path")
    reverse = qpy.props.BoolProperty(name="Reverse", description="Cycle backwards",
                                     default=False)

    def execute(self, context):
        found = self.target(context)
        if not found:
            return {'CANCELLED'}
        owner, name = found
        prop = owner.qv_rna.properties[name]
        items = [item.identifier for item in prop.items]
        if not items:
            return {'CANCELLED'}
        current = getattr(owner, name)
        step = -1 if self.properties.reverse else 1
        index = (items.index(current) + step) % len(items) if current in items else 0
        return self.assign(owner, name, items[index])


class WM_OT_context_cycle_int(_ContextOperator, qpy.types.Operator):
    qv_idname = "wm.context_cycle_int"
    qv_label = "Context Int Cycle"
    qv_description = "Add one to a context integer, or take one off it in reverse"
    qv_options = {'UNDO'}

    path = StringProperty(name="Context Attributes", description="context data-path")
    reverse = qpy.props.BoolProperty(name="Reverse", description="Cycle backwards",
                                     default=False)

    def execute(self, context):
        found = self.target(context)
        if not found:
            return {'CANCELLED'}
        current = getattr(*found)
        if not isinstance(current, int) or isinstance(current, bool):
            self.report({'ERROR'}, "%s is not an integer" % self.properties.path)
            return {'CANCELLED'}
        return self.assign(*found, current + (-1 if self.properties.reverse else 1))


class WM_OT_reload_scripts(qpy.types.Operator):
    qv_idname = "wm.reload_scripts"
    qv_label = "Reload Scripts"
    qv_description = "Load the program's operator and interface scripts again"

    def execute(self, context):
        qpy.utils.load_scripts(reload=True)
        return {'FINISHED'}


classes = [
    WM_OT_context_set_value,
    WM_OT_context_toggle_enum,
    WM_OT_context_cycle_enum,
    WM_OT_context_cycle_int,
    WM_OT_reload_scripts,
]
