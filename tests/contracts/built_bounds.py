#!/usr/bin/env python3
"""Checks what the build produced, however the sources spell it:

- links: no framework library (libZef2, libzefframe, libzefappserver, the framework's
  service plug-in) names an application library among its NEEDED entries, leaves a
  symbol undefined that an application library defines, or holds a function or
  variable of an application archive (a static link, through whatever variable or
  generator expression);
- includes: no object of framework/ was compiled from a header of the application
  (interfaces/, common/, components/, engine/, postproc/, shell/, webservice/), as
  the compiler's own dependency output recorded it (ninja's record of the -MD files);
- common/ links: a product binary (a plug-in, a program, a staged library) links a
  library of common/ (a static archive, or the include folder of a header-only one)
  only when one of its objects was compiled from a header of that library's folder;
- sizes: no product source (components/, common/, framework/, engine/, postproc/,
  shell/, webservice/, interfaces/) has more than MAX_LINES lines, but those named
  with a reason in file_sizes.txt.

    built_bounds.py SOURCE_DIR BUILD_DIR [--self-test]

With --self-test each check is given a break of every form (an include of a
components/ and an engine/ header spelled through a relative path, an include folder
and a macro; a NEEDED entry; an undefined symbol; a static link; a new file of 1,200
lines; a common/ archive or include folder given to a plug-in that uses none of it)
and must fail on each."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

MAX_LINES = 1000
FRAMEWORK_LIBS = ("lib/libZef2.so", "lib/libzefframe.so", "lib/libzefappserver.so", "plugins/libzefservices.so")
APP_SOURCE_DIRS = ("interfaces", "common", "components", "engine", "postproc", "shell", "webservice")
PRODUCT_DIRS = APP_SOURCE_DIRS + ("framework",)
SUFFIXES = (".cpp", ".h", ".c", ".cc", ".hpp")
# Symbols every module defines for itself.
OWN = re.compile(r"^(_init|_fini|_edata|_end|__bss_start|_ZTI|_ZTS|_ZTV|_ZGV|_ZTH|_ZTW|__cxx_global)")


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)


def symbols(path, dynamic, defined):
    args = ["nm", "--no-demangle"]
    if dynamic:
        args.append("-D")
    args.append("--defined-only" if defined else "--undefined-only")
    out = run(args + [path]).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and not line.endswith(":"):
            found[parts[-1]] = parts[-2]
    return found


def needed(path):
    out = run(["readelf", "-d", path]).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def app_binaries(build):
    """The application's shared libraries and archives of a build tree."""
    stage = os.path.join(build, "stage")
    framework = {os.path.realpath(os.path.join(stage, lib)) for lib in FRAMEWORK_LIBS}
    shared, archives = [], []
    for sub in ("lib", "plugins", "server/plugins"):
        folder = os.path.join(stage, sub)
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                path = os.path.realpath(os.path.join(folder, name))
                if name.endswith(".so") and path not in framework and path not in shared:
                    shared.append(path)
    for folder, dirs, files in os.walk(build):
        rel = os.path.relpath(folder, build)
        if rel.split(os.sep)[0] in ("framework", "tests", "stage", "testbin", "testroot", "fuzz"):
            dirs[:] = []
            continue
        archives += [os.path.join(folder, f) for f in sorted(files) if f.endswith(".a")]
    return shared, archives


def strong(table):
    return {name for name, kind in table.items() if kind in "TDBR" and name.startswith("_Z")
            and "_GLOBAL__N" not in name and not OWN.match(name)}


def check_links(framework_libs, shared, archives):
    faults = []
    app_names = {os.path.basename(p) for p in shared}
    app_defined = {}
    for path in shared:
        for name in strong(symbols(path, True, True)):
            app_defined.setdefault(name, os.path.basename(path))
    archive_defined = {}
    for path in archives:
        for name in strong(symbols(path, False, True)):
            archive_defined.setdefault(name, os.path.basename(path))
    for lib in framework_libs:
        short = os.path.basename(lib)
        for entry in needed(lib):
            if entry in app_names:
                faults.append("%s: NEEDED %s, an application library" % (short, entry))
        for name in sorted(symbols(lib, True, False)):
            if name in app_defined:
                faults.append("%s: undefined %s, which %s defines" % (short, name, app_defined[name]))
        own = symbols(lib, False, True)
        held = sorted(n for n, kind in own.items() if kind.upper() in "TDBR" and n in archive_defined)
        for name in held[:5]:
            faults.append("%s: holds %s of %s (a static link)" % (short, name, archive_defined[name]))
    return faults


def ninja_deps(build):
    """Each object and the files its compilation read (ninja -t deps)."""
    out = run(["ninja", "-C", build, "-t", "deps"]).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
            deps[current] = []
        elif current and line.strip():
            deps[current].append(line.strip())
    return deps


LINK_EDGE = re.compile(r"^build ([^:|]+?): (CXX_\w+_LINKER)__\S+ ([^|\n]*)", re.M)
INCLUDE_FOLDER = re.compile(r"-I(\S+)")


def link_edges(build):
    """Each binary's link in build.ninja: its objects, the archives it links, and the
    include folders of its objects' compilations."""
    with open(os.path.join(build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    includes = {}
    for m in re.finditer(r"^build ([^:|]+?\.o): CXX_COMPILER__\S+[^\n]*\n((?:  [^\n]*\n)*)", text, re.M):
        i = m.group(2).find("INCLUDES = ")
        if i >= 0:
            includes[m.group(1)] = INCLUDE_FOLDER.findall(m.group(2)[i:].split("\n", 1)[0])
    edges = {}
    for m in LINK_EDGE.finditer(text):
        body = text[m.end():text.find("\nbuild ", m.end())]
        libs = re.search(r"^  LINK_LIBRARIES = (.*)$", body, re.M)
        objects = [w for w in m.group(3).split() if w.endswith(".o")]
        edges[m.group(1)] = {
            "objects": objects,
            "archives": [w for w in (libs.group(1).split() if libs else []) if w.endswith(".a")],
            "includes": sorted({d for o in objects for d in includes.get(o, [])}),
        }
    return edges


def common_folder(source, name):
    """The folder of common/ a library of it (libtarvel<folder>.a or its include folder) holds."""
    m = re.fullmatch(r"common/libtarvel(\w+)\.a", name)
    if m and os.path.isdir(os.path.join(source, "common", m.group(1))):
        return m.group(1)
    rel = os.path.relpath(os.path.realpath(name), source).split(os.sep) if os.path.isabs(name) else []
    if len(rel) == 2 and rel[0] == "common":
        return rel[1]
    return None


def check_common_links(source, build, edges, deps):
    """A product binary links a library of common/ only if its objects use it."""
    faults = []
    for out, edge in sorted(edges.items()):
        if not out.startswith("stage/") or any(out == "stage/" + lib for lib in FRAMEWORK_LIBS):
            continue
        objects, seen = list(edge["objects"]), set()
        archives = list(edge["archives"])
        while archives:
            a = archives.pop()
            if a in seen or a not in edges:
                continue
            seen.add(a)
            objects += edges[a]["objects"]
            archives += edges[a]["archives"]
        used = set()
        for o in objects:
            for f in deps.get(o, ()):
                rel = os.path.relpath(os.path.realpath(os.path.join(build, f)), source).split(os.sep)
                if len(rel) > 2 and rel[0] == "common":
                    used.add(rel[1])
        offered = {}
        for a in edge["archives"]:
            folder = common_folder(source, a)
            if folder:
                offered.setdefault(folder, a)
        for d in edge["includes"]:
            folder = common_folder(source, d)
            if folder:
                offered.setdefault(folder, "-I" + os.path.relpath(d, source))
        for folder, how in sorted(offered.items()):
            if folder not in used:
                faults.append("%s links %s and was compiled from no header of common/%s/" % (out, how, folder))
    return faults


def check_includes(source, build, deps):
    faults = []
    app = [os.path.join(os.path.realpath(source), d) + os.sep for d in APP_SOURCE_DIRS]
    for obj, files in sorted(deps.items()):
        if not obj.startswith("framework/"):
            continue
        for f in files:
            path = os.path.realpath(os.path.join(build, f))
            hit = next((d for d in app if path.startswith(d)), None)
            if hit:
                faults.append("%s was compiled from %s" % (obj, os.path.relpath(path, source)))
                break
    return faults


def exceptions(listing):
    names = {}
    with open(listing, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                path, _, why = line.partition(" ")
                names[path] = why.strip()
    return names


def check_sizes(source, allowed):
    faults = []
    for top in PRODUCT_DIRS:
        for folder, dirs, files in os.walk(os.path.join(source, top)):
            dirs[:] = [d for d in dirs if d != "testsupport"]
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, source)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = sum(1 for _ in f)
                if lines > MAX_LINES and rel not in allowed:
                    faults.append("%s has %d lines (at most %d, or a reason in file_sizes.txt)" % (rel, lines, MAX_LINES))
    for rel in allowed:
        if not os.path.exists(os.path.join(source, rel)):
            faults.append("file_sizes.txt names %s, which is gone" % rel)
    return faults


def check(source, build, listing):
    stage = os.path.join(build, "stage")
    libs = [os.path.join(stage, lib) for lib in FRAMEWORK_LIBS]
    missing = [lib for lib in libs if not os.path.exists(lib)]
    if missing:
        return ["not built: " + ", ".join(missing)]
    shared, archives = app_binaries(build)
    deps = ninja_deps(build)
    if not any(obj.startswith("framework/") for obj in deps):
        return ["ninja records no dependencies of a framework object in " + build]
    return (check_links(libs, shared, archives) + check_includes(source, build, deps)
            + check_common_links(source, build, link_edges(build), deps)
            + check_sizes(source, exceptions(listing)))


def self_test(source, build, listing):
    """Each break must make its check fail."""
    cxx = os.environ.get("CXX", "c++")
    tmp = tempfile.mkdtemp(prefix="built-bounds-")
    results = []
    try:
        shared, archives = app_binaries(build)
        stage = os.path.join(build, "stage")
        colours = os.path.join(stage, "lib", "libtarvelnodecolours.so")
        common = os.path.join(build, "common", "libtarvelrecords.a")

        # Includes: the compiler's own dependency output, for three spellings, from a
        # probe in a framework folder beside links to the application's folders.
        probe_dir = os.path.join(tmp, "framework", "core")
        os.makedirs(probe_dir)
        for top in APP_SOURCE_DIRS:
            os.symlink(os.path.join(source, top), os.path.join(tmp, top))
        engine = sorted(f for f in os.listdir(os.path.join(source, "engine")) if f.endswith(".h"))[0]
        spellings = {
            "a relative components/ include": ('#include "../../components/editor/CCircuitEditorCmds.h"\n', []),
            "an engine/ header through an include folder": ("#include <%s>\n" % engine,
                                                            ["-I", os.path.join(tmp, "engine")]),
            "an include through a macro": ("#define HEADER <components/editor/CCircuitEditorCmds.h>\n"
                                           "#include HEADER\n", ["-I", tmp]),
        }
        for form, (text, flags) in spellings.items():
            src = os.path.join(probe_dir, "Probe.cpp")
            with open(src, "w", encoding="utf-8") as f:
                f.write(text)
            out = run([cxx, "-MM", "-MG"] + flags + [src])
            files = out.stdout.replace("\\\n", " ").split()[1:]
            results.append((form, check_includes(source, probe_dir, {"framework/core/Probe.o": files})))

        # Links: a shared library built each wrong way.
        def link(form, body, extra):
            src = os.path.join(tmp, "Link.cpp")
            out = os.path.join(tmp, "libZef2.so")
            with open(src, "w", encoding="utf-8") as f:
                f.write(body)
            made = run([cxx, "-shared", "-fPIC", "-o", out, src] + extra)
            if made.returncode != 0:
                results.append((form, []))
                print("built_bounds self-test: %s did not link: %s" % (form, made.stderr[-500:]))
                return
            results.append((form, check_links([out], shared, archives)))

        app_symbol = sorted(strong(symbols(colours, True, True)))[0]
        call = ('extern "C" void probe() __asm__("%s");\nvoid use() { probe(); }\n' % app_symbol)
        link("a NEEDED entry of an application library", "void use() {}\n",
             ["-Wl,--no-as-needed", colours])
        link("an undefined symbol an application library defines", call, [])
        archived = sorted(n for n, k in symbols(common, False, True).items()
                          if k == "T" and n.startswith("_Z") and "_GLOBAL__N" not in n)
        held = ('extern "C" void probe() __asm__("%s");\n'
                'extern "C" void* used() { return (void*)&probe; }\n' % archived[0])
        link("a static link ($<BUILD_INTERFACE:tarvelrecords>, a variable)", held,
             ["-Wl,--whole-archive", common, "-Wl,--no-whole-archive", "-Wl,--unresolved-symbols=ignore-all"])

        # common/ links: a plug-in given an archive and a header-only library's include
        # folder it uses nothing of.
        edges, deps = link_edges(build), ninja_deps(build)
        lexicon = edges["stage/plugins/libpartlexicon.so"]
        given = dict(lexicon, archives=lexicon["archives"] + ["common/libtarvelpictures.a"])
        results.append(("a common/ archive linked where unused",
                        check_common_links(source, build, {"stage/plugins/libpartlexicon.so": given}, deps)))
        given = dict(lexicon, includes=lexicon["includes"] + [os.path.join(source, "common", "circuitrules")])
        results.append(("a header-only common/ library linked where unused",
                        check_common_links(source, build, {"stage/plugins/libpartlexicon.so": given}, deps)))

        # Sizes: a new product file of 1,200 lines.
        copy = os.path.join(tmp, "tree")
        os.makedirs(os.path.join(copy, "components", "editor"))
        with open(os.path.join(copy, "components", "editor", "NewFile.cpp"), "w", encoding="utf-8") as f:
            f.write("// line\n" * 1200)
        results.append(("a new 1,200-line file", check_sizes(copy, {})))

        # And the tree itself passes.
        clean = check(source, build, listing)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    ok = True
    for form, faults in results:
        print("%s: %s" % (form, "red (%s)" % faults[0] if faults else "GREEN"))
        ok = ok and bool(faults)
    if clean:
        ok = False
        print("the tree fails:\n  " + "\n  ".join(clean))
    return 0 if ok else 1


def main():
    source, build = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    listing = os.path.join(os.path.dirname(os.path.realpath(__file__)), "file_sizes.txt")
    if "--self-test" in sys.argv[3:]:
        return self_test(source, build, listing)
    faults = check(source, build, listing)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
