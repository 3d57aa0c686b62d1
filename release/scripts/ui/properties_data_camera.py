"""The properties editor's data tab for a camera: the camera block, its lens, clipping, shift
and depth of field, and its display in the 3D view."""

from properties_panels import PropertiesPanel


class CameraButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.camera is not None


class DATA_PT_context_camera(CameraButtonsPanel):
    qv_idname = "DATA_PT_context_camera"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_camera(CameraButtonsPanel):
    qv_idname = "DATA_PT_camera"
    qv_label = "Lens"

    def draw(self, context):
        layout = self.layout
        cam = context.camera
        layout.row().prop(cam, "type", expand=True)
        row = layout.row()
        if cam.type == 'PERSP':
            if cam.lens_unit == 'MILLIMETERS':
                row.prop(cam, "lens", text="Angle")
            else:
                row.prop(cam, "angle")
            row.prop(cam, "lens_unit", text="")
        else:
            row.prop(cam, "ortho_scale")
        layout.prop(cam, "panorama")
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Shift:")
        col.prop(cam, "shift_x", text="X")
        col.prop(cam, "shift_y", text="Y")
        col = split.column(align=True)
        col.label(text="Clipping:")
        col.prop(cam, "clip_start", text="Start")
        col.prop(cam, "clip_end", text="End")
        layout.label(text="Depth of Field:")
        row = layout.row()
        row.prop(cam, "dof_object", text="")
        row.prop(cam, "dof_distance", text="Distance")


class DATA_PT_camera_display(CameraButtonsPanel):
    qv_idname = "DATA_PT_camera_display"
    qv_label = "Display"

    def draw(self, context):
        layout = self.layout
        cam = context.camera
        split = layout.split()
        col = split.column()
        col.prop(cam, "show_limits", text="Limits")
        col.prop(cam, "show_mist", text="Mist")
        col.prop(cam, "show_title_safe", text="Title Safe")
        col.prop(cam, "show_name", text="Name")
        col = split.column()
        col.prop(cam, "draw_size", text="Size")
        col.prop(cam, "show_passepartout", text="Passepartout")
        sub = col.column()
        sub.active = cam.show_passepartout
        sub.prop(cam, "passepartout_alpha", text="Alpha", slider=True)


classes = [
    DATA_PT_context_camera,
    DATA_PT_camera,
    DATA_PT_camera_display,
]
