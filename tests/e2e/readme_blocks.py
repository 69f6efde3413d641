"""Helpers of the tests that run the README's own commands and watch the programs they
start: a marked block of README.md as shell text, and a process's state."""
import os
import time

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def readme_text():
    return open(README, encoding="utf-8").read()


def readme_block(marker):
    """The lines between <!-- marker --> and <!-- /marker --> of README.md, without the
    code block's indentation; None when the README has no such block."""
    text = readme_text()
    begin, end = "<!-- %s -->" % marker, "<!-- /%s -->" % marker
    if begin not in text or end not in text:
        return None
    block = text[text.index(begin) + len(begin):text.index(end)]
    return "\n".join(line[4:] if line.startswith("    ") else line for line in block.strip("\n").split("\n"))


def process_state(pid):
    """The process's state letter from /proc ("T" stopped, "Z" ended), or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def ends_within(pid, seconds):
    """True when the process is gone (or only waits to be reaped) within that time."""
    end = time.monotonic() + seconds
    while process_state(pid) not in (None, "Z"):
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True
