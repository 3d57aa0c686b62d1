"""The console's prompt: running the input line in an interactive interpreter, completing the
name before the cursor, and the banner an empty console shows. Output goes to the scrollback
through the console's own operators; code runs only when the user executes a line."""

import builtins
import code
import io
import keyword
import sys

import qpy

_PROMPT = ">>> "
_PROMPT_MORE = "... "

# One interpreter (and namespace) for every console of the session.
_interpreter = None


def _get_interpreter():
    global _interpreter
    if _interpreter is None:
        _interpreter = code.InteractiveConsole({"__name__": "__console__", "qpy": qpy})
    return _interpreter


def _append(text, kind):
    for line in text.split("\n"):
        qpy.ops.console.scrollback_append(text=line, type=kind)


def _console_poll(context):
    space = context.space_data
    return space is not None and getattr(space, "console_type", None) == 'PYTHON'


class CONSOLE_OT_execute(qpy.types.Operator):
    qv_idname = "console.execute"
    qv_label = "Console Execute"
    qv_description = "Execute the current console line as a python expression"

    def poll(self, context):
        return _console_poll(context)

    def execute(self, context):
        space = context.space_data
        if not space.history:
            return {'CANCELLED'}
        line = space.history[-1].line
        _append(space.prompt + line, 'INPUT')

        out, err = io.StringIO(), io.StringIO()
        saved = sys.stdout, sys.stderr
        sys.stdout, sys.stderr = out, err
        try:
            more = _get_interpreter().push(line)
        finally:
            sys.stdout, sys.stderr = saved

        if out.getvalue():
            _append(out.getvalue().rstrip("\n"), 'OUTPUT')
        if err.getvalue():
            _append(err.getvalue().rstrip("\n"), 'ERROR')
        # The executed line stays in the history and a fresh input line follows it.
        qpy.ops.console.history_append(text="", current_character=0, remove_duplicates=True)
        space.prompt = _PROMPT_MORE if more else _PROMPT
        return {'FINISHED'}


def _char_index(line, offset):
    """The characters before a console cursor, which counts the bytes of the line's UTF-8."""
    return len(line.encode("utf-8")[:offset].decode("utf-8", "ignore"))


def _byte_offset(line, index):
    """The console cursor standing after the first index characters of line."""
    return len(line[:index].encode("utf-8"))


def _complete_word(text):
    """The dotted name at the end of text, split into its owner path and partial name."""
    end = len(text)
    start = end
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_."):
        start -= 1
    word = text[start:end]
    if "." in word:
        owner, _, partial = word.rpartition(".")
    else:
        owner, partial = "", word
    return start, owner, partial


def _candidates(namespace, owner, partial):
    """Names completing partial; the owner is looked up by attribute only, never evaluated."""
    if owner:
        names = owner.split(".")
        if any(not n.isidentifier() for n in names):
            return []
        if names[0] not in namespace:
            return []
        obj = namespace[names[0]]
        for name in names[1:]:
            try:
                obj = getattr(obj, name)
            except Exception:
                return []
        try:
            pool = dir(obj)
        except Exception:
            return []
    else:
        pool = list(namespace) + dir(builtins) + keyword.kwlist
    return sorted({n for n in pool if n.startswith(partial) and
                   (partial.startswith("_") or not n.startswith("_"))})


class CONSOLE_OT_autocomplete(qpy.types.Operator):
    qv_idname = "console.autocomplete"
    qv_label = "Console Autocomplete"
    qv_description = "Evaluate the namespace up until the cursor and give a list of options or " \
                     "complete the name if there is only one"

    def poll(self, context):
        return _console_poll(context)

    def execute(self, context):
        space = context.space_data
        if not space.history:
            return {'CANCELLED'}
        current = space.history[-1]
        line = current.line
        cursor = _char_index(line, current.current_character)
        _, owner, partial = _complete_word(line[:cursor])
        found = _candidates(_get_interpreter().locals, owner, partial)
        if not found:
            return {'CANCELLED'}
        common = found[0]
        for name in found[1:]:
            while not name.startswith(common):
                common = common[:-1]
        if len(common) > len(partial):
            current.line = line[:cursor] + common[len(partial):] + line[cursor:]
            current.current_character = _byte_offset(current.line,
                                                     cursor + len(common) - len(partial))
        if len(found) > 1:
            _append(space.prompt + current.line, 'INPUT')
            _append("  ".join(found), 'OUTPUT')
        return {'FINISHED'}


class CONSOLE_OT_banner(qpy.types.Operator):
    qv_idname = "console.banner"
    qv_label = "Console Banner"
    qv_description = "Print a message when the console starts"

    def poll(self, context):
        return _console_poll(context)

    def execute(self, context):
        version = sys.version.split("\n")[0]
        _append("PYTHON INTERACTIVE CONSOLE %s" % version, 'OUTPUT')
        _append("Command history: Up/Down Arrow", 'OUTPUT')
        _append("Cursor: Left/Right Home/End", 'OUTPUT')
        _append("Remove: Backspace/Delete", 'OUTPUT')
        _append("Execute: Enter", 'OUTPUT')
        _append("Autocomplete: Ctrl+Space", 'OUTPUT')
        _append("Builtin Modules: qpy, qpy.data, qpy.ops, qpy.props, qpy.types, qpy.context", 'OUTPUT')
        _append("", 'OUTPUT')
        context.space_data.prompt = _PROMPT
        return {'FINISHED'}


classes = [
    CONSOLE_OT_execute,
    CONSOLE_OT_autocomplete,
    CONSOLE_OT_banner,
]
