"""Playing the rendered animation (Ctrl+F11 in the screen keymap) in the user's animation player.

The player runs as a process of its own from an argument list, never through a shell: the player
path is the user's preference and the frame names come from the document. The frame names are the
render settings' own frame_path, so "//", "#" padding and the extension follow the render."""

import os
import shutil
import subprocess

import qpy

# The executable a preset names when the user has set no player path.
_PRESET_PLAYERS = {
    'DJV': "djv_view",
    'FRAMECYCLER': "framecycler",
    'RV': "rv",
    'MPLAYER': "mplayer",
}


def _frame_digits(rd):
    """The frame path around its frame number, (before, digits, after): where the names of
    frame 0 and of the largest frame of the same length differ."""
    zero = rd.frame_path(frame=0)
    nines = zero
    for digits in range(1, 10):
        name = rd.frame_path(frame=10 ** digits - 1)
        if len(name) != len(zero):
            break
        nines = name
    differ = [i for i, (a, b) in enumerate(zip(zero, nines)) if a != b]
    return zero[:differ[0]], differ[-1] + 1 - differ[0], zero[differ[-1] + 1:]


def _player_arguments(preset, scene, files):
    """What the preset's player is given after its path, for the first rendered file (or the
    movie) and the files of the range that are there."""
    rd = scene.render
    first = files[0]
    fps = "%g" % (rd.fps / rd.fps_base)
    frame_range = "%d-%d" % (scene.frame_start, scene.frame_end)
    if preset == 'QUORVIX24':
        return ["-a", "-f", str(rd.fps), "%g" % rd.fps_base, "-j", str(scene.frame_step), first]
    if preset == 'DJV':
        return [first, "-playback_speed", fps]
    if preset == 'CUSTOM':
        return files
    # The sequence players take the frames as one name with the digits marked.
    before, digits, after = ("", 0, "") if rd.is_movie_format else _frame_digits(rd)
    if preset == 'FRAMECYCLER':
        return [before + "#" * digits + after, frame_range] if digits else [first]
    if preset == 'RV':
        shown = before + frame_range + "@" * digits + after if digits else first
        return ["-fps", fps, "-play", shown]
    shown = ["mf://" + before + "?" * digits + after, "-mf", "fps=" + fps] if digits else [first]
    return shown + ["-loop", "0"]


def _is_this_program(player):
    found = shutil.which(player) or player
    return os.path.realpath(found) == os.path.realpath(qpy.app.binary_path)


class RENDER_OT_play_rendered_anim(qpy.types.Operator):
    qv_idname = "render.play_rendered_anim"
    qv_label = "Play Rendered Animation"
    qv_description = "Play the rendered frames or movie of the scene in the animation player"

    def poll(self, context):
        return context.scene is not None

    def execute(self, context):
        scene = context.scene
        rd = scene.render
        paths = context.user_preferences.filepaths
        preset = paths.animation_player_preset
        player = paths.animation_player
        if not player:
            player = qpy.app.binary_path if preset == 'QUORVIX24' else _PRESET_PLAYERS.get(preset)
        if not player:
            self.report({'ERROR'}, "No animation player executable set for the %s preset" % preset)
            return {'CANCELLED'}
        if preset == 'QUORVIX24' and _is_this_program(player):
            # Its "-a" without -b quits at once: the player would end before showing a frame.
            self.report({'ERROR'}, "%s has no animation playback (\"-a\" without -b quits); set "
                        "the Animation Player to a Quorvix 2.4 program or choose another preset"
                        % player)
            return {'CANCELLED'}

        if rd.is_movie_format:
            files = [rd.frame_path()]
        else:
            frames = range(scene.frame_start, max(scene.frame_start, scene.frame_end) + 1,
                           max(scene.frame_step, 1))
            files = [rd.frame_path(frame=frame) for frame in frames]
        if not os.path.isfile(files[0]):
            self.report({'ERROR'}, "Cannot play the animation: the rendered file %s does not "
                        "exist" % files[0])
            return {'CANCELLED'}
        files = [name for name in files if os.path.isfile(name)]

        try:
            # Not waited for: the subprocess module reaps it when a later process starts.
            subprocess.Popen([player] + _player_arguments(preset, scene, files))
        except (OSError, ValueError) as e:
            self.report({'ERROR'}, "Cannot start the animation player %s: %s"
                        % (player, getattr(e, "strerror", None) or e))
            return {'CANCELLED'}
        return {'FINISHED'}


classes = [
    RENDER_OT_play_rendered_anim,
]
