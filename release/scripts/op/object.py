"""Object operators that the 3D view's keymap binds and the program leaves to its scripts:
selecting up and down the parent hierarchy, and setting the subdivision level."""

import qpy

BoolProperty = qpy.props.BoolProperty
IntProperty = qpy.props.IntProperty
EnumProperty = qpy.props.EnumProperty


class OBJECT_OT_select_hierarchy(qpy.types.Operator):
    qv_idname = "object.select_hierarchy"
    qv_label = "Select Hierarchy"
    qv_description = "Select the parents or the children of the selected objects"
    qv_options = {'REGISTER', 'UNDO'}

    direction = EnumProperty(items=(('PARENT', "Parent", ""), ('CHILD', "Child", "")),
                             name="Direction", description="Direction to select in the hierarchy",
                             default='PARENT')
    extend = BoolProperty(name="Extend", description="Extend the existing selection",
                          default=False)

    def poll(self, context):
        return context.active_object is not None

    def execute(self, context):
        scene = context.scene
        selected = list(context.selected_objects)
        active = context.active_object
        if self.properties.direction == 'PARENT':
            # A parent the scene does not show cannot be selected or made active in it.
            shown = set(ob.name for ob in context.visible_objects)
            found = [ob.parent for ob in selected if ob.parent and ob.parent.name in shown]
            new_active = next((ob for ob in found if active.parent and
                               ob.name == active.parent.name), found[0] if found else None)
        else:
            chosen = set(ob.name for ob in selected)
            found = [ob for ob in context.visible_objects
                     if ob.parent and ob.parent.name in chosen]
            new_active = next((ob for ob in found if ob.parent.name == active.name),
                              found[0] if found else None)
        if not found:
            return {'CANCELLED'}
        if not self.properties.extend:
            for ob in selected:
                ob.selected = False
        for ob in found:
            ob.selected = True
        scene.objects.active = new_active
        return {'FINISHED'}


class OBJECT_OT_subdivision_set(qpy.types.Operator):
    qv_idname = "object.subdivision_set"
    qv_label = "Subdivision Set"
    qv_description = ("Set the level of the selected objects' multiresolution or subdivision "
                      "surface modifier, adding a subdivision surface where they have neither")
    qv_options = {'REGISTER', 'UNDO'}

    level = IntProperty(name="Level", min=-100, max=100, soft_min=-6, soft_max=6, default=1)
    relative = BoolProperty(name="Relative",
                            description="Add the level to the current one instead of setting it",
                            default=False)

    def poll(self, context):
        return any(ob.type == 'MESH' for ob in context.selected_editable_objects)

    def execute(self, context):
        level = self.properties.level
        relative = self.properties.relative
        changed = False
        for ob in context.selected_editable_objects:
            if ob.type != 'MESH':
                continue
            mod = next((m for m in ob.modifiers if m.type == 'MULTIRES'), None)
            if mod is not None:
                # A multiresolution modifier shows the levels it holds, no more.
                wanted = mod.levels + level if relative else level
                mod.levels = max(0, min(wanted, mod.total_levels))
                changed = True
                continue
            mod = next((m for m in ob.modifiers if m.type == 'SUBSURF'), None)
            if mod is None:
                if relative and level <= 0:
                    continue
                mod = ob.modifiers.new("Subsurf", 'SUBSURF')
                if mod is None:
                    continue
                mod.levels = max(0, level)
            else:
                mod.levels = max(0, mod.levels + level if relative else level)
            changed = True
        return {'FINISHED'} if changed else {'CANCELLED'}


classes = [
    OBJECT_OT_select_hierarchy,
    OBJECT_OT_subdivision_set,
]
