"""The object files a build tree's build.ninja makes now: objects of a target that was
removed or renamed stay in the tree until it is cleaned, and are no part of the build.
A tree without build.ninja (made by hand) counts all its objects."""
import os
import re


def current(build_dir):
    path = os.path.join(build_dir, "build.ninja")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8", errors="replace") as f:
        made = re.findall(r"^build ([^:|\s]+\.o)\s*:", f.read(), re.M)
    return {os.path.normpath(os.path.join(build_dir, o)) for o in made}
