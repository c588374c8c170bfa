#!/usr/bin/env python3
"""Checks every #include under Source/ against the layers each layer declares in CMake.

The layer map is the one cmake/DomoviaLayers.cmake writes at configure time (layers.txt in
the build folder). A layer may include its own folder and the folders of the layers it
declares, nothing else; a layer that declares a layer it never includes is reported too
(unless it is marked ALL_BELOW). OpenGL stays in Source/Engine3D/GL: no GL header and no
gl* call anywhere else (Qt's context classes, QOpenGL*, stay with the front end and out of
the floor), and the GL floor includes nothing of the engine above it. Inside Source/Core, outside
Core/Application, no code reaches one of the program's managers through its process-wide accessor
(X::instance() or X::getInstance()): it uses what it was handed when it was made.
Prints one line per fault, "file:line: what", and exits 1 when there is any.
"""
import argparse
import os
import re
import sys

GL_FOLDER = "Engine3D/GL/"
ENGINE_FOLDER = "Engine3D/"
# The GLU tessellator is plain CPU code (no context); the plan triangulation uses it.
GL_HEADER_EXEMPT = {("Math/", "GL/glu.h")}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
GL_HEADER = re.compile(r"^(GL/|GLES\d*/|EGL/|GLFW/)")
# Qt's context and surface classes belong to the front end; the GL floor never uses them.
QT_GL_HEADER = re.compile(r"^(QOpenGL|QtOpenGL/|QtGui/qopengl)")
GL_CALL = re.compile(r"(?:(?<![\w.>:])|(?<![\w])::)gl[A-Z]\w*\s*\(")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c")

# The program's managers. Core code is handed them (its editor context and the context's
# services, or the one manager it needs); the accessors serve the program's entry in
# Core/Application, the interface bridge and the tests.
CORE_MANAGERS = ("Settings", "CameraManager", "SceneManager", "SkinManager", "ProjectManager", "Localizer",
                 "ArchitectureSiteManager", "ThumbnailManager", "DayTimeManager", "DatabaseManager",
                 "ElementEntityFactory", "ContextualMenuInterface", "GUIManager", "ToolManager", "LightManager",
                 "ObjectBooleanManager")
MANAGER_ACCESS_FOLDER = "Core/"
MANAGER_ACCESS_ALLOWED = ("Core/Application/",)
MANAGER_CALL = re.compile(r"\b(?:core::)?(" + "|".join(CORE_MANAGERS) + r")::(instance|getInstance)\s*\(\s*\)")
# The accessor's own definition: "Settings* Settings::instance()", "const T& T::instance()".
MANAGER_ACCESSOR_DEFINITION = re.compile(r"^\s*(?:const\s+)?(?:core::)?(\w+)\s*[*&]\s*(?:core::)?(\w+)::"
                                         r"(?:instance|getInstance)\s*\(\s*\)")


def load_layers(path):
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, folder, mode, *deps = line.split()
            layers[name] = {"folder": folder.rstrip("/") + "/", "mode": mode, "deps": deps}
    return layers


def layer_of(path, layers):
    """The layer whose folder holds path (a path relative to Source/), longest folder first."""
    best = None
    for name, layer in layers.items():
        if path.startswith(layer["folder"]):
            if best is None or len(layer["folder"]) > len(layers[best]["folder"]):
                best = name
    return best


def code_lines(text):
    """The lines of text with comments and string literals blanked, numbered from 1."""
    out = []
    in_block = False
    for number, line in enumerate(text.splitlines(), 1):
        kept = []
        i = 0
        while i < len(line):
            if in_block:
                end = line.find("*/", i)
                if end < 0:
                    i = len(line)
                else:
                    in_block = False
                    i = end + 2
                continue
            c = line[i]
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                in_block = True
                i += 2
                continue
            if c in "\"'":
                j = i + 1
                while j < len(line) and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                kept.append(c + c)
                i = j + 1
                continue
            kept.append(c)
            i += 1
        out.append((number, "".join(kept)))
    return out


def manager_calls(rel, lines):
    """The calls of a manager's accessor in a Core file that should be handed the manager."""
    if not rel.startswith(MANAGER_ACCESS_FOLDER) or rel.startswith(MANAGER_ACCESS_ALLOWED):
        return []
    found = []
    for number, line in lines:
        definition = MANAGER_ACCESSOR_DEFINITION.match(line)
        # The accessor's own definition is no call of it.
        own_end = definition.end() if definition and definition.group(1) == definition.group(2) else -1
        for m in MANAGER_CALL.finditer(line):
            if m.start() >= own_end:
                found.append((number, f"{m.group(1)}::{m.group(2)}()"))
    return found


def check(source_dir, layers, gl_floor=True):
    faults = []
    used = {name: set() for name in layers}
    for root, _dirs, files in os.walk(source_dir):
        for file_name in sorted(files):
            if not file_name.endswith(SOURCE_EXT):
                continue
            full = os.path.join(root, file_name)
            rel = os.path.relpath(full, source_dir).replace(os.sep, "/")
            shown = "Source/" + rel
            owner = layer_of(rel, layers)
            if owner is None:
                faults.append(f"{shown}:1: lies in no layer folder declared in Source/CMakeLists.txt")
                continue
            in_gl = rel.startswith(GL_FOLDER)
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, target = m.groups()
                where = f"{shown}:{number}"
                if gl_floor and in_gl and QT_GL_HEADER.match(target):
                    faults.append(f"{where}: includes Qt's GL wrapper <{target}> in the GL floor")
                    continue
                if GL_HEADER.match(target) and gl_floor:
                    exempt = any(rel.startswith(folder) and target == header
                                 for folder, header in GL_HEADER_EXEMPT)
                    if not in_gl and not exempt:
                        faults.append(f"{where}: includes the GL header <{target}> outside Source/{GL_FOLDER}")
                    elif in_gl and rel.endswith((".h", ".hpp")):
                        faults.append(f"{where}: a GL floor header includes <{target}>, handing GL to every includer")
                    continue
                if quote != '"':
                    continue
                if target.startswith("support/"):
                    faults.append(f"{where}: includes the test fixture \"{target}\"")
                    continue
                to = layer_of(target, layers)
                if to is None:
                    faults.append(f"{where}: \"{target}\" is not written from Source/ (\"Layer/File.h\")")
                    continue
                if to != owner:
                    used[owner].add(to)
                    if to not in layers[owner]["deps"]:
                        faults.append(f"{where}: includes \"{target}\" of layer {to}, which layer {owner} "
                                      f"does not declare (DEPS in Source/CMakeLists.txt)")
                elif (gl_floor and in_gl and target.startswith(ENGINE_FOLDER) and not target.startswith(GL_FOLDER)
                      and not target.endswith(".pb.h")):
                    faults.append(f"{where}: the GL floor includes \"{target}\" of the engine above it")
            lines = code_lines(text)
            if gl_floor and not in_gl:
                for number, line in lines:
                    m = GL_CALL.search(line)
                    if m:
                        call = m.group(0).lstrip(":").split("(")[0].strip()
                        faults.append(f"{shown}:{number}: calls {call} outside Source/{GL_FOLDER}")
            for number, call in manager_calls(rel, lines):
                faults.append(f"{shown}:{number}: reaches a manager through {call} outside Source/Core/Application; "
                              "use what the object is handed when made")
    for name, layer in layers.items():
        if layer["mode"] == "all-below":
            continue
        for dep in layer["deps"]:
            if dep not in used[name]:
                faults.append(f"Source/CMakeLists.txt:1: layer {name} declares {dep} but includes none of its headers")
    return faults


def self_test():
    """Runs the checks on a small tree with known faults; true when exactly those are found."""
    import tempfile
    files = {
        "Platform/Logger.h": "#pragma once\n",
        "Math/Vector2.h": '#include "Platform/Logger.h"\n#include "Architecture/Wall.h"\n',
        "Architecture/Wall.h": '#include "Math/Vector2.h"\n',
        "Engine3D/GL/Driver.cpp": '#include <GL/glew.h>\n#include "Engine3D/Scene/Node.h"\nvoid f() { glClear(0); }\n',
        "Engine3D/GL/Driver.h": "#include <GL/gl.h>\n#include <QOpenGLContext>\n",
        "GUI_QML/View.cpp": "#include <QOpenGLContext>\n",
        "Engine3D/Scene/Node.cpp": ('#include <GL/glew.h>\n#include "Math/Vector2.h"\n'
                                    '// glClear(0) in a comment\nconst char* s = "glClear(0)";\n'
                                    "void g(T* t) { t->glName(); x.glName(); glViewport(0, 0, 1, 1); }\n"),
        "Engine3D/Scene/Node.h": '#include "Loose.h"\n',
        # A manager reached through its accessor from an entity and a tool; its definitions,
        # the program's entry, the interface and the engine's own singletons may.
        "Core/Entities/WallEntity.cpp": "void WallEntity::update() { SceneManager::instance()->redraw(); }\n",
        "Core/Tools/Tracer.cpp": ('// Settings::instance() in a comment\nconst char* s = "Localizer::instance()";\n'
                                  "bool snap() { return core::Settings::instance()->isSnapEnabled(); }\n"
                                  "Mesh* m = engine3D::MeshManager::instance();\n"
                                  "auto* d = DatabaseManager::getInstance();\n"
                                  "auto* s = utilities::ServiceSettings::instance();\n"
                                  "Settings* settings = Settings::instance ( );\n"),
        "Core/Presentation/Settings.cpp": "Settings* Settings::instance() { return g_instance; }\n",
        "Core/Catalogue/JoinedMaterialTable.cpp": "const JoinedMaterialTable& JoinedMaterialTable::instance()\n{\n}\n",
        "Core/Application/Application.cpp": "void Application::f() { SceneManager::instance()->clear(); }\n",
        "GUI_QML/Bridge.cpp": "void g() { core::SceneManager::instance()->clear(); }\n",
    }
    layers = ("platform Platform exact\nmath Math exact platform\n"
              "architecture Architecture exact math\nengine3d Engine3D exact platform math\n"
              "core Core exact\ngui_qml GUI_QML all-below platform math architecture engine3d\n")
    handed = "outside Source/Core/Application; use what the object is handed when made"
    from_entity = f"Source/Core/Entities/WallEntity.cpp:1: reaches a manager through SceneManager::instance() {handed}"
    expected = {
        "Source/Math/Vector2.h:2: includes \"Architecture/Wall.h\" of layer architecture, which layer math "
        "does not declare (DEPS in Source/CMakeLists.txt)",
        "Source/Engine3D/GL/Driver.cpp:2: the GL floor includes \"Engine3D/Scene/Node.h\" of the engine above it",
        "Source/Engine3D/GL/Driver.h:1: a GL floor header includes <GL/gl.h>, handing GL to every includer",
        "Source/Engine3D/GL/Driver.h:2: includes Qt's GL wrapper <QOpenGLContext> in the GL floor",
        "Source/Engine3D/Scene/Node.cpp:1: includes the GL header <GL/glew.h> outside Source/Engine3D/GL/",
        "Source/Engine3D/Scene/Node.cpp:5: calls glViewport outside Source/Engine3D/GL/",
        "Source/Engine3D/Scene/Node.h:1: \"Loose.h\" is not written from Source/ (\"Layer/File.h\")",
        "Source/CMakeLists.txt:1: layer engine3d declares platform but includes none of its headers",
        from_entity,
        f"Source/Core/Tools/Tracer.cpp:3: reaches a manager through Settings::instance() {handed}",
        f"Source/Core/Tools/Tracer.cpp:5: reaches a manager through DatabaseManager::getInstance() {handed}",
        f"Source/Core/Tools/Tracer.cpp:7: reaches a manager through Settings::instance() {handed}",
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, "Source", rel)), exist_ok=True)
            with open(os.path.join(root, "Source", rel), "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(root, "layers.txt"), "w", encoding="utf-8") as f:
            f.write(layers)
        source, layer_map = os.path.join(root, "Source"), load_layers(os.path.join(root, "layers.txt"))
        found = set(check(source, layer_map))
    for line in sorted(expected - found):
        print("missed: " + line)
    for line in sorted(found - expected):
        print("unexpected: " + line)
    return found == expected


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layers", help="layers.txt written by the CMake configure")
    parser.add_argument("--source", help="the Source/ folder")
    parser.add_argument("--no-gl-floor", action="store_true", help="check the layers only")
    parser.add_argument("--self-test", action="store_true", help="check the checks on a tree with known faults")
    args = parser.parse_args()
    if args.self_test:
        ok = self_test()
        print("self-test passed" if ok else "self-test FAILED")
        return 0 if ok else 1
    if not args.layers or not args.source:
        parser.error("--layers and --source are needed")
    faults = check(args.source, load_layers(args.layers), gl_floor=not args.no_gl_floor)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include fault(s)", file=sys.stderr)
        return 1
    print("includes match the declared layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
