"""Makes a folder read-only for the programs a test starts: as root a read-only bind mount
(in a mount namespace of the test's own, see in_own_mount_namespace), else no write
permission on any of its folders; and writable again."""
import os
import stat
import subprocess
import sys


def in_own_mount_namespace():
    """As root, runs this script again in a mount namespace of its own: the read-only
    mount goes when the test ends, however it ends."""
    if os.geteuid() == 0 and not os.environ.get("TARVEL_RO_NAMESPACE"):
        os.environ["TARVEL_RO_NAMESPACE"] = "1"
        try:
            os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable] + sys.argv)
        except OSError as error:
            sys.exit("FAIL: unshare could not start: %s" % error)


def read_only(folder, failure=RuntimeError):
    """Raises failure when the folder can still be written afterwards."""
    if os.geteuid() == 0:
        for args in (["mount", "--bind", folder, folder], ["mount", "-o", "remount,ro,bind", folder]):
            done = subprocess.run(args, capture_output=True, text=True)
            if done.returncode:
                raise failure("%s failed: %s" % (" ".join(args), done.stderr.strip()))
    else:
        for path, _, _ in os.walk(folder, topdown=False):
            os.chmod(path, stat.S_IMODE(os.lstat(path).st_mode) & ~0o222)
    probe = os.path.join(folder, "probe")
    try:
        open(probe, "w").close()
    except OSError:
        return
    os.remove(probe)
    raise failure("%s can still be written" % folder)


def writable_again(folder):
    if os.geteuid() == 0:
        subprocess.run(["umount", folder], capture_output=True)
    elif os.path.isdir(folder):
        for path, _, _ in os.walk(folder):
            os.chmod(path, stat.S_IMODE(os.lstat(path).st_mode) | 0o200)
