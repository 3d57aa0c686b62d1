"""The help operators the splash screen and the Help menu link to: each opens one page of the
project in the user's web browser.

The addresses are fixed strings of this program, never taken from a document or the user. They
live under quorvix.org, a placeholder domain for the project's pages."""

import webbrowser

import qpy


class _OpenPage:
    """Opens the page at qv_url; the browser module starts the browser without a shell."""

    qv_url = ""

    def execute(self, context):
        try:
            opened = webbrowser.open(self.qv_url)
        except webbrowser.Error as e:
            self.report({'ERROR'}, "Cannot open %s: %s" % (self.qv_url, e))
            return {'CANCELLED'}
        if not opened:
            self.report({'ERROR'}, "No web browser to open %s" % self.qv_url)
            return {'CANCELLED'}
        return {'FINISHED'}


class HELP_OT_release_logs(_OpenPage, qpy.types.Operator):
    qv_idname = "help.release_logs"
    qv_label = "Release Log"
    qv_description = "Open the notes of this release in the web browser"
    qv_url = "https://www.quorvix.org/release/2.52"


class HELP_OT_manual(_OpenPage, qpy.types.Operator):
    qv_idname = "help.manual"
    qv_label = "Manual"
    qv_description = "Open the user manual in the web browser"
    qv_url = "https://www.quorvix.org/manual"


class HELP_OT_quorvix_website(_OpenPage, qpy.types.Operator):
    qv_idname = "help.quorvix_website"
    qv_label = "Quorvix Website"
    qv_description = "Open the project's website in the web browser"
    qv_url = "https://www.quorvix.org"


class HELP_OT_user_community(_OpenPage, qpy.types.Operator):
    qv_idname = "help.user_community"
    qv_label = "User Community"
    qv_description = "Open the users' forum in the web browser"
    qv_url = "https://www.quorvix.org/community"


class HELP_OT_python_api(_OpenPage, qpy.types.Operator):
    qv_idname = "help.python_api"
    qv_label = "Python API Reference"
    qv_description = "Open the scripting reference in the web browser"
    qv_url = "https://www.quorvix.org/api/2.52"


classes = [
    HELP_OT_release_logs,
    HELP_OT_manual,
    HELP_OT_quorvix_website,
    HELP_OT_user_community,
    HELP_OT_python_api,
]
