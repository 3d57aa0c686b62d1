"""What the editors' headers and menus share: the context's editor when it is of a given kind,
and the marker commands of the timeline and the sequencer."""


def space_of(context, space_type):
    """The context's editor when it is a space_type editor, else None."""
    space = context.space_data
    return space if space is not None and space.type == space_type else None


def draw_marker_items(layout):
    layout.operator("marker.add", text="Add Marker")
    layout.operator("marker.duplicate", text="Duplicate Marker")
    layout.operator("marker.move", text="Grab/Move Marker")
    layout.operator("marker.delete", text="Delete Marker")
