"""The properties editor's data tab for a lattice: the lattice block and its points."""

from properties_panels import PropertiesPanel


class LatticeButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.lattice is not None


class DATA_PT_context_lattice(LatticeButtonsPanel):
    qv_idname = "DATA_PT_context_lattice"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_lattice(LatticeButtonsPanel):
    qv_idname = "DATA_PT_lattice"
    qv_label = "Lattice"

    def draw(self, context):
        layout = self.layout
        lat = context.lattice
        for axis in "uvw":
            row = layout.row()
            row.prop(lat, "points_" + axis)
            row.prop(lat, "interpolation_type_" + axis, text="")
        row = layout.row()
        row.prop(lat, "outside")
        if context.object is not None:
            row.prop_object(lat, "vertex_group", context.object, "vertex_groups", text="")


classes = [
    DATA_PT_context_lattice,
    DATA_PT_lattice,
]
