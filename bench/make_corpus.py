#!/usr/bin/env python3
"""Writes a synthetic library of compiled shader text files for benchmarking.

The library is N shaders spread over D search directories: mostly surfaces,
some lights, displacements and volumes, a few transformations and imagers.
Each shader declares parameters of every type (with arrays, output
parameters, detail words, named spaces and one-number colours) and carries
code sections of compiled instructions, with further declarations after them.

With --module, the library holds compiled shader modules as well: copies of
that module file, all of them (--modules-only) or one after every K-th text
shader (--module-every K), beside that shader or all in the last directory
(--module-place last).  With --matrices N, each text shader declares N
matrix parameters and nothing else: a dialog script of N parm blocks.

Next to the directories the generator writes:
  ZARNSHADERS   the search path, the directories joined with ':'
  args          the command line, one argument per line ('name.slc')

The same seed gives the same bytes, so corpora of one seed can be compared
across runs and machines.
"""

import argparse
import os
import random
import shutil
import sys

KINDS = [  # kind keyword, name prefix, weight
    ("surface", "srf", 70),
    ("light", "lgt", 12),
    ("displacement", "dsp", 8),
    ("volume", "vol", 6),
    ("transformation", "xfm", 2),
    ("imager", "img", 2),
]

SPACES = ["shader", "world", "camera", "object", "current"]
OPCODES = ["mulff", "addff", "subvv", "dotvv", "normalize", "faceforward", "mix",
           "smoothstep", "texture", "noise", "pow", "sqrt", "cos", "sin", "transform",
           "illuminance", "endilluminance", "ambient", "specular", "diffuse"]
REGISTERS = ["$f", "$v", "$c", "$p", "$s", "$m"]
GLOBALS = ["P", "N", "Ng", "I", "L", "Cl", "Cs", "Os", "Ci", "Oi", "s", "t", "u", "v"]


def number(rng):
    choice = rng.random()
    if choice < 0.3:
        return str(rng.randint(0, 9))
    if choice < 0.8:
        return "%.6g" % rng.uniform(-100.0, 100.0)
    return "%.3e" % rng.uniform(-1e4, 1e4)


def declaration(rng, index):
    """One parameter declaration line; its name is unique within the shader."""
    keyword = "oparam" if rng.random() < 0.08 else "param"
    detail = rng.choice(["uniform ", "uniform ", "varying ", ""])
    type_word = rng.choice(["float", "float", "float", "color", "point", "vector",
                            "normal", "string", "matrix"])
    name = "%s_%d" % (rng.choice(["Ka", "Kd", "Ks", "rough", "tex", "amp", "freq", "col",
                                  "dir", "pos", "xform", "ior", "bias"]), index)
    if type_word == "float" and rng.random() < 0.15:
        count = rng.randint(2, 8)
        name += "[%d]" % count
    if type_word == "float":
        default = number(rng)
    elif type_word == "string":
        default = '"%s"' % rng.choice(["", "textures/wood.tx", "C:\\maps\\grain.tx",
                                       "envmap", "shadow.%d.z" % index])
    elif type_word == "matrix":
        default = " ".join(number(rng) for _ in range(16))
    else:
        if type_word == "color" and rng.random() < 0.3:
            default = number(rng)
        else:
            default = " ".join(number(rng) for _ in range(3))
        if type_word != "color" and rng.random() < 0.5:
            default += ' "%s"' % rng.choice(SPACES)
    return "%s %s%s %s %s\n" % (keyword, detail, type_word, name, default)


def instruction(rng):
    """One line of compiled code; it never holds the word param or oparam."""
    operands = []
    for _ in range(rng.randint(1, 4)):
        pick = rng.random()
        if pick < 0.45:
            operands.append("%s%d" % (rng.choice(REGISTERS), rng.randint(0, 40)))
        elif pick < 0.7:
            operands.append(rng.choice(GLOBALS))
        elif pick < 0.9:
            operands.append(number(rng))
        else:
            operands.append('"%s"' % rng.choice(SPACES))
    return "\t%s %s\n" % (rng.choice(OPCODES), " ".join(operands))


def code_section(rng, size):
    """A code section of about `size` bytes: a section keyword, then instructions."""
    lines = [rng.choice(["initcode\n", "local\n", "code\n"])]
    length = len(lines[0])
    while length < size:
        line = instruction(rng)
        if rng.random() < 0.05:
            line = "L%d:\n" % rng.randint(0, 999)
        lines.append(line)
        length += len(line)
    return "".join(lines)


def shader_text(rng, kind, name, params, code_bytes):
    """A whole compiled shader: header, kind, name, preamble, then declarations
    and code sections interleaved, so that declarations also follow code."""
    parts = ["version ZARN 2.5.0b\n", "%s %s\n" % (kind, name), 'source "%s.sl"\n' % name]
    sections = rng.randint(1, 3) if code_bytes > 0 else 0
    cut_points = sorted(rng.randint(1, params) for _ in range(sections))
    index = 0
    for cut in cut_points + [params]:
        while index < cut:
            parts.append(declaration(rng, index))
            index += 1
        if sections > 0:
            parts.append(code_section(rng, code_bytes // max(1, len(cut_points))))
            sections -= 1
    return "".join(parts)


def pick_kind(rng):
    total = sum(weight for _, _, weight in KINDS)
    point = rng.uniform(0, total)
    for kind, prefix, weight in KINDS:
        point -= weight
        if point <= 0:
            return kind, prefix
    return KINDS[0][0], KINDS[0][1]


def write_huge_shader(path, name, megabytes, rng):
    """One surface whose code section holds `megabytes` MiB of instructions,
    with declarations before and after it, written without holding it."""
    block = code_section(rng, 1 << 16)[len("code\n"):]
    with open(path, "w") as out:
        out.write("version ZARN 2.5.0b\nsurface %s\n" % name)
        for index in range(10):
            out.write(declaration(rng, index))
        out.write("code\n")
        remaining = megabytes << 20
        while remaining > 0:
            out.write(block[:remaining])
            remaining -= len(block)
        for index in range(10, 20):
            out.write(declaration(rng, index))


def write_module(module, directory, index):
    """A copy of shader module file `module` in `directory`; gives its name."""
    name = "mod%05d" % index
    shutil.copyfile(module, os.path.join(directory, name + ".intelnt.slc"))
    return name


def matrix_shader_text(rng, name, count):
    """A surface of `count` matrix parameters."""
    parts = ["version ZARN 2.5.0b\n", "surface %s\n" % name]
    for index in range(count):
        values = " ".join(str(rng.randint(0, 9)) for _ in range(16))
        parts.append("param uniform matrix xform_%d %s\n" % (index, values))
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="directory to create the library in")
    parser.add_argument("--shaders", type=int, default=5000)
    parser.add_argument("--dirs", type=int, default=8)
    parser.add_argument("--place", choices=["spread", "last"], default="spread",
                        help="shaders round robin over the directories, or all in the last one")
    parser.add_argument("--params", type=int, nargs=2, default=[5, 80], metavar=("MIN", "MAX"))
    parser.add_argument("--code-bytes", type=int, nargs=2, default=[2000, 12000], metavar=("MIN", "MAX"),
                        help="bytes of code sections per shader")
    parser.add_argument("--huge-mb", type=int, default=0,
                        help="instead: one surface shader with a code section of this many MiB")
    parser.add_argument("--module", help="a compiled shader module file, copied as the library's modules")
    parser.add_argument("--modules-only", action="store_true", help="every shader a copy of --module")
    parser.add_argument("--module-every", type=int, default=0, metavar="K",
                        help="a copy of --module after every K-th text shader")
    parser.add_argument("--module-place", choices=["beside", "last"], default="beside",
                        help="each module in the directory of the text shader before it, or all in the last one")
    parser.add_argument("--matrices", type=int, default=0, metavar="N",
                        help="instead: text shaders of N matrix parameters each, without code")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()

    rng = random.Random(options.seed)
    out = os.path.abspath(options.out)
    dirs = [os.path.join(out, "lib%03d" % i) for i in range(options.dirs)]
    for directory in dirs:
        os.makedirs(directory, exist_ok=True)

    names = []
    if options.huge_mb > 0:
        names.append("huge")
        write_huge_shader(os.path.join(dirs[-1], "huge.slc"), "huge", options.huge_mb, rng)
    elif options.modules_only:
        for i in range(options.shaders):
            names.append(write_module(options.module, dirs[i % len(dirs)], i))
    elif options.matrices > 0:
        for i in range(options.shaders):
            name = "mtx%05d" % i
            with open(os.path.join(dirs[i % len(dirs)], name + ".slc"), "w") as shader:
                shader.write(matrix_shader_text(rng, name, options.matrices))
            names.append(name)
    else:
        for i in range(options.shaders):
            kind, prefix = pick_kind(rng)
            name = "%s%05d" % (prefix, i)
            directory = dirs[-1] if options.place == "last" else dirs[i % len(dirs)]
            params = rng.randint(*options.params)
            code_bytes = rng.randint(*options.code_bytes) if options.code_bytes[1] > 0 else 0
            with open(os.path.join(directory, name + ".slc"), "w") as shader:
                shader.write(shader_text(rng, kind, name, params, code_bytes))
            names.append(name)
            if options.module_every > 0 and (i + 1) % options.module_every == 0:
                module_directory = dirs[-1] if options.module_place == "last" else directory
                names.append(write_module(options.module, module_directory, i))

    with open(os.path.join(out, "ZARNSHADERS"), "w") as path_file:
        path_file.write(":".join(dirs))
    with open(os.path.join(out, "args"), "w") as args_file:
        args_file.write("".join(name + ".slc\n" for name in names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
