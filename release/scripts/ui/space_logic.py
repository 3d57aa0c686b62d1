"""The logic editor's add menu (Shift A): a sensor, controller or actuator of any kind for the
active object."""

import qpy

Menu = qpy.types.Menu


class LOGIC_MT_logicbricks_add(Menu):
    qv_idname = "LOGIC_MT_logicbricks_add"
    qv_label = "Add"

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("logic.sensor_add", "type", text="Sensor")
        layout.operator_menu_enum("logic.controller_add", "type", text="Controller")
        layout.operator_menu_enum("logic.actuator_add", "type", text="Actuator")


classes = [
    LOGIC_MT_logicbricks_add,
]
