"""The properties editor's constraint tabs: the object's constraints, and the active pose
bone's, each in the constraint template with its own settings in the box the template opens."""

from properties_panels import PropertiesPanel, draw_own_settings


def draw_stack(layout, constraints):
    for con in constraints:
        box = layout.template_constraint(con)
        if box is not None:
            draw_own_settings(box, con, "Constraint")


class OBJECT_PT_constraints(PropertiesPanel):
    qv_idname = "OBJECT_PT_constraints"
    qv_label = "Object Constraints"
    qv_context = "constraint"

    def poll(self, context):
        return context.object is not None

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("object.constraint_add", "type")
        draw_stack(layout, context.object.constraints)


class BONE_PT_constraints(PropertiesPanel):
    qv_idname = "BONE_PT_constraints"
    qv_label = "Bone Constraints"
    qv_context = "bone_constraint"

    def poll(self, context):
        return context.pose_bone is not None

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("pose.constraint_add", "type")
        draw_stack(layout, context.pose_bone.constraints)


classes = [
    OBJECT_PT_constraints,
    BONE_PT_constraints,
]
