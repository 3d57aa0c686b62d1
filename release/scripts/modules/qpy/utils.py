"""Loading the program's own scripts: every file of the script folders "op" and "ui" beside
"modules" is run as a module of its own, and the classes it lists in `classes` are registered.
A file that fails is reported with its path and left out; the others still load."""

import os
import sys
import traceback

from _qpy import types as _types

# The folders loaded at start-up, in this order: operators before the menus that name them.
script_folders = ("op", "ui")

# Modules loaded so far, by name, so that a reload can unregister their classes first.
_loaded = {}


def script_root():
    """The folder holding "modules", "op" and "ui"."""
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _report(text):
    sys.stderr.write(text if text.endswith("\n") else text + "\n")


def _module_from_file(path, name):
    try:
        with open(path, encoding="utf-8") as f:
            source = f.read()
    except (OSError, UnicodeDecodeError) as e:
        _report("qpy: %s: could not be read: %s" % (path, e))
        return None
    try:
        code = compile(source, path, "exec")
    except SyntaxError as e:
        _report("qpy: %s:%d: %s: %s" % (path, e.lineno or 0, type(e).__name__, e.msg))
        return None
    module = type(sys)(name)
    module.__file__ = path
    try:
        exec(code, module.__dict__)
    except Exception:
        _report("qpy: %s: failed while loading:\n%s" % (path, traceback.format_exc()))
        return None
    return module


def register_classes(module):
    """Registers the module's `classes` in order (a macro class then defines its steps in
    `define_steps`); a class that is refused is reported and the rest still register. Returns
    the classes that registered."""
    done = []
    for cls in getattr(module, "classes", ()):
        try:
            _types.register(cls)
            # A macro appends its steps once its type exists.
            if hasattr(cls, "define_steps"):
                cls.define_steps()
        except Exception as e:
            _report("qpy: %s: %s not registered: %s" % (module.__file__, cls.__name__, e))
            continue
        done.append(cls)
    return done


def unregister_classes(classes):
    for cls in reversed(classes):
        try:
            _types.unregister(cls)
        except Exception as e:
            _report("qpy: %s not unregistered: %s" % (cls.__name__, e))


def load_scripts(reload=False):
    """Loads (or with reload, unloads and loads again) the files of the script folders, each
    folder in name order. Returns the names of the modules that loaded."""
    if reload:
        for name, (module, classes) in reversed(list(_loaded.items())):
            unregister_classes(classes)
            sys.modules.pop(name, None)
        _loaded.clear()
    loaded = []
    root = script_root()
    for folder in script_folders:
        path = os.path.join(root, folder)
        try:
            files = sorted(f for f in os.listdir(path) if f.endswith(".py"))
        except OSError:
            continue
        for file in files:
            name = "qpy_%s_%s" % (folder, file[:-3])
            if name in _loaded:
                continue
            module = _module_from_file(os.path.join(path, file), name)
            if module is None:
                continue
            sys.modules[name] = module
            _loaded[name] = (module, register_classes(module))
            loaded.append(name)
    return loaded
