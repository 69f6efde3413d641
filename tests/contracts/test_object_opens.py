#!/usr/bin/env python3
"""The object guard goes red on every spelling of an open by path: small sources, each
one spelling, are compiled as the product is (with line tables) into a tree laid out
like the build, and the guard must name each one; a Qt resource, a listed source, a
test's object and a QFile made without a name pass, and a listed source that no longer
opens is named too.

  test_object_opens.py CXX QT_INCLUDE_DIRS(':'-separated)
"""
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import object_opens  # noqa: E402

HEAD = """#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSettings>
#include <QSvgRenderer>
#include <QTextDocumentWriter>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
"""

# Source (from the tree's root) and its body; each one must be named.
RED = {
    "components/a_qfile.cpp": "QByteArray f(const QString& p) { QFile f(p); f.open(QIODevice::ReadOnly); return f.readAll(); }",
    "components/b_setfilename.cpp":
        "QByteArray f(const QString& p) { QFile f; f.setFileName(p); f.open(QIODevice::ReadOnly); return f.readAll(); }",
    "components/c_new.cpp": "QIODevice* f(const QString& p) { return new QFile{p}; }",
    "components/d_alias.cpp":
        "using Reader = QFile;\nbool f(const QString& p) { Reader r(p); return r.open(QIODevice::ReadOnly); }",
    "components/e_ifstream.cpp": "bool f(const char* p) { std::ifstream in; in.open(p); return in.good(); }",
    "components/f_open.cpp": "int f(const char* p) { return open(p, O_RDONLY); }",
    "components/g_openat.cpp": "int f(const char* p) { return openat(AT_FDCWD, p, O_RDONLY); }",
    "components/h_freopen.cpp": "bool f(const char* p) { return freopen(p, \"r\", stdin) != nullptr; }",
    "components/i_pixmap.cpp": "QSize f(const QString& p) { return QPixmap(p).size(); }",
    "components/j_image.cpp": "QSize f(const QString& p) { QImage i(p); return i.size(); }",
    "components/k_imagereader.cpp": "QImage f(const QString& p) { QImageReader r(p); return r.read(); }",
    "components/l_svg.cpp": "QSize f(const QString& p) { QSvgRenderer r(p); return r.defaultSize(); }",
    "components/m_settings.cpp":
        "QVariant f(const QString& p) { QSettings s(p, QSettings::IniFormat); return s.value(\"k\"); }",
    "components/n_writer.cpp": "bool f(const QString& p, QTextDocument* d) { QTextDocumentWriter w(p); return w.write(d); }",
    "components/o_load.cpp": "bool f(const QString& p) { QPixmap x; return x.load(p); }",
    "components/p_icon.cpp": "QIcon f(const QString& p) { QIcon i; i.addFile(p); return i; }",
    "components/q_header.hpp":
        "inline QByteArray slurp(const QString& p) { QFile f(p); f.open(QIODevice::ReadOnly); return f.readAll(); }",
    "tools/r_tool.cpp": "bool f(const QString& p) { QFile f(p); return f.open(QIODevice::ReadOnly); }",
    "webservice/s_service.cpp": "FILE* f(const char* p) { return fopen(p, \"r\"); }",
}
# Sources that must pass.
GREEN = {
    "components/q_user.cpp": '#include "q_header.hpp"\nQByteArray g(const QString& p) { return slurp(p); }',
    "components/t_resource.cpp": "QSize f() { return QPixmap(QStringLiteral(\":/icons/x.png\")).size(); }",
    "components/u_listed.cpp": "bool f(const QString& p) { QFile f(p); return f.open(QIODevice::ReadOnly); }",
    "components/v_unnamed.cpp": "bool f(int fd) { QFile f; return f.open(fd, QIODevice::ReadOnly); }",
    "tests/w_test.cpp": "bool f(const QString& p) { QFile f(p); return f.open(QIODevice::ReadOnly); }",
}
LIST = """# the self-test's list
components/u_listed.cpp QFile -- listed
components/gone.cpp open -- listed, but nothing opens there
"""


def compile_one(cxx, includes, src_root, build_root, rel):
    folder, name = os.path.split(rel)
    obj = os.path.join(build_root, folder, "CMakeFiles", "t.dir", name + ".o")
    os.makedirs(os.path.dirname(obj), exist_ok=True)
    command = [cxx, "-std=c++17", "-O2", "-g", "-fPIC", "-c", os.path.join(src_root, rel), "-o", obj]
    command += ["-I" + d for d in includes]
    done = subprocess.run(command, capture_output=True, text=True)
    return rel, done.returncode, done.stderr


def main():
    cxx, includes = sys.argv[1], [d for d in sys.argv[2].split(":") if d]
    with tempfile.TemporaryDirectory() as tmp:
        src_root, build_root = os.path.join(tmp, "src"), os.path.join(tmp, "build")
        for rel, body in {**RED, **GREEN}.items():
            path = os.path.join(src_root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(("#pragma once\n" if rel.endswith(".hpp") else "") + HEAD + body + "\n")
        list_path = os.path.join(tmp, "list.txt")
        with open(list_path, "w") as f:
            f.write(LIST)
        sources = [rel for rel in {**RED, **GREEN} if not rel.endswith(".hpp")]
        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(lambda rel: compile_one(cxx, includes, src_root, build_root, rel), sources))
        failed = [(rel, err) for rel, code, err in results if code != 0]
        for rel, err in failed:
            print("cannot compile %s:\n%s" % (rel, err))
        if failed:
            return 1
        bad, count = object_opens.problems(src_root, build_root, object_opens.listed(list_path))
        problems = []
        for rel in RED:
            if not any(b.startswith(rel + ":") for b in bad):
                problems.append("%s: the guard stays green" % rel)
        for rel in GREEN:
            if any(b.startswith(rel + ":") for b in bad):
                problems.append("%s: the guard goes red: %s" % (rel, [b for b in bad if b.startswith(rel)]))
        if not any("components/gone.cpp" in b and "occurs no more" in b for b in bad):
            problems.append("the entry of a source that opens nothing is not named")
        for p in problems:
            print(p)
        print("%d objects, %d red spellings named, %d problems" % (count, len(RED), len(problems)))
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
