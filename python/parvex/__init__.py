"""Compiled RenderMan shader arguments, read by the parvex library.

    import parvex
    shader = parvex.load("plastic", path="shaders")
    for parameter in shader:
        print(parameter.name, parameter.type, parameter.default)

A Reader finds a shader by name ("plastic", no extension) as N.intelnt.slc (a
shader module) or N.slc (a compiled shader text file) in the current
directory, along its own search path and along ZARNSHADERS (else SHADERS).
A Shader owns copies of everything it shows.  A failed load raises LoadError.
"""

from ._parvex import FORMAT_VERSION, LoadError, Parameter, Reader, Shader, __version__, load, load_text

__all__ = ["FORMAT_VERSION", "LoadError", "Parameter", "Reader", "Shader", "__version__", "load", "load_text"]
