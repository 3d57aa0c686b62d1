"""The properties editor's scene tab: the scene's camera and background set, units, keying
sets, gravity and audio."""

from properties_panels import PropertiesPanel


class SceneButtonsPanel(PropertiesPanel):
    qv_context = "scene"

    def poll(self, context):
        return context.scene is not None


class SCENE_PT_scene(SceneButtonsPanel):
    qv_idname = "SCENE_PT_scene"
    qv_label = "Scene"

    def draw(self, context):
        layout = self.layout
        scene = context.scene
        layout.prop(scene, "camera")
        layout.prop(scene, "set", text="Background Scene")


class SCENE_PT_unit(SceneButtonsPanel):
    qv_idname = "SCENE_PT_unit"
    qv_label = "Units"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        unit = context.scene.unit_settings
        layout.row().prop(unit, "system", expand=True)
        split = layout.split()
        col = split.column()
        col.active = unit.system != 'NONE'
        col.prop(unit, "scale_length", text="Scale")
        col.prop(unit, "use_separate")
        split.column().prop(unit, "rotation_units", text="Degrees")


def list_with_add_remove(layout, data, collection, active_index, operator):
    """The list, with the operator's "_add" and "_remove" buttons beside it."""
    row = layout.row()
    row.template_list(data, collection, data, active_index, rows=2)
    col = row.column(align=True)
    col.operator(operator + "_add", icon='ZOOMIN', text="")
    col.operator(operator + "_remove", icon='ZOOMOUT', text="")


class SCENE_PT_keying_sets(SceneButtonsPanel):
    qv_idname = "SCENE_PT_keying_sets"
    qv_label = "Keying Sets"

    def draw(self, context):
        layout = self.layout
        scene = context.scene
        list_with_add_remove(layout, scene, "keying_sets", "active_keying_set_index",
                             "anim.keying_set")
        ks = scene.active_keying_set
        if ks is None:
            return
        row = layout.row()
        row.prop(ks, "name")
        # The set's paths: an added path is empty until its ID and data path are filled in.
        list_with_add_remove(layout, ks, "paths", "active_path_index", "anim.keying_set_path")
        path = ks.active_path
        if path is not None:
            col = layout.column()
            col.template_any_ID(path, "id", "id_type", text="ID-Block:")
            col.template_path_builder(path, "data_path", path.id, text="Data Path")
            row = col.row()
            row.prop(path, "entire_array")
            if not path.entire_array:
                row.prop(path, "array_index")
            row = col.row()
            row.prop(path, "grouping")
            if path.grouping == 'NAMED':
                row.prop(path, "group")
        split = layout.split()
        col = split.column()
        col.prop(ks, "absolute")
        col = split.column()
        col.label(text="Keyframing Settings:")
        col.prop(ks, "insertkey_needed", text="Needed")
        col.prop(ks, "insertkey_visual", text="Visual")
        col.prop(ks, "insertkey_xyz_to_rgb", text="XYZ to RGB")


class SCENE_PT_physics(SceneButtonsPanel):
    qv_idname = "SCENE_PT_physics"
    qv_label = "Gravity"

    def draw_header(self, context):
        self.layout.prop(context.scene, "use_gravity", text="")

    def draw(self, context):
        scene = context.scene
        layout = self.layout
        layout.active = scene.use_gravity
        layout.prop(scene, "gravity", text="")


class SCENE_PT_audio(SceneButtonsPanel):
    qv_idname = "SCENE_PT_audio"
    qv_label = "Audio"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        scene = context.scene
        layout.prop(scene, "distance_model")
        split = layout.split()
        col = split.column()
        col.prop(scene, "speed_of_sound", text="Speed")
        col.prop(scene, "doppler_factor", text="Doppler")
        col = split.column()
        col.prop(scene, "mute_audio")
        col.prop(scene, "scrub_audio")
        col.prop(scene, "sync_mode", text="Sync")


classes = [
    SCENE_PT_scene,
    SCENE_PT_unit,
    SCENE_PT_keying_sets,
    SCENE_PT_physics,
    SCENE_PT_audio,
]
