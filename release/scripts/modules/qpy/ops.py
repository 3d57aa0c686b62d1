"""Operators as script calls: qpy.ops.<module>.<name>(*args, **properties), where an optional
dictionary overrides context members and an optional text names the execution context."""

from _qpy import ops as _ops

_call = _ops.call
_as_string = _ops.as_string
_dir = _ops.dir


def _idname(module, name):
    return module.upper() + "_OT_" + name


class _OperatorModule:
    __slots__ = ("_module",)

    def __init__(self, module):
        self._module = module

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        return _Operator(self._module, name)

    def __dir__(self):
        prefix = self._module.upper() + "_OT_"
        return [i[len(prefix):] for i in _dir() if i.startswith(prefix)]

    def __repr__(self):
        return "<module like class 'qpy.ops.%s'>" % self._module


class _Operator:
    __slots__ = ("_module", "_name")

    def __init__(self, module, name):
        self._module = module
        self._name = name

    def idname(self):
        return _idname(self._module, self._name)

    def __call__(self, *args, **properties):
        context_dict = None
        call_context = None
        for arg in args:
            if isinstance(arg, dict):
                context_dict = arg
            elif isinstance(arg, str):
                call_context = arg
            else:
                raise ValueError("qpy.ops.%s.%s: expected a context dictionary or an execution "
                                 "context text, not %r" % (self._module, self._name, arg))
        if call_context is None:
            return _call(self.idname(), context_dict, properties)
        return _call(self.idname(), context_dict, properties, call_context)

    def __repr__(self):
        return _as_string(self.idname(), {}, 0) or "qpy.ops.%s.%s()" % (self._module, self._name)


def __getattr__(module):
    if module.startswith("__"):
        raise AttributeError(module)
    return _OperatorModule(module)


def __dir__():
    return sorted({i.split("_OT_")[0].lower() for i in _dir() if "_OT_" in i})
