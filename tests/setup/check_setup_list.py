"""Every program the tests call comes from a package that scripts/setup.sh installs, or from one
that every Debian system has (Essential, or of required priority): a fresh machine that ran the
setup script can run the whole suite.

The setup script keeps, beside its package list, the list of programs the tests call
(`programs=(...)`, each PROGRAM:PACKAGE). This check finds the programs the tests' sources call
and fails on one that is neither in that list nor from such a package, on a listed program that
another package installs here, and on a listed package the package list lacks.

check_setup_list.py SOURCE_DIR"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

root = Path(sys.argv[1])
setup = "\n".join(line.split("#")[0] for line in (root / "scripts/setup.sh").read_text().splitlines())


def bash_array(name):
    return re.search(r"^%s=\((.*?)\)" % name, setup, re.S | re.M).group(1).split()


packages = set(bash_array("packages"))
programs = dict(entry.split(":", 1) for entry in bash_array("programs"))
built = {"vemctl", "vemlink", "vememu"}  # the project's own
builtins = {"kill", "wait", "echo", "printf", "test", "cd", "command", "exec", "read", "trap", "true", "false", "type"}
# Texts of the tests that begin with a program's name without calling it.
words = {"size", "top", "w", "file"}

# A program is called where a command starts: the first word of a string literal that goes on
# with an option, a quote or the next piece of the command (C++, Python), or a command word of a
# shell line.
CXX_CALL = re.compile(r"\"(?:timeout \d+ )?([a-z][a-z0-9_.+-]*) (?:-|\"|'|\$)")
CXX_START = re.compile(r"(?:QProcess::execute|\.start|execlp|execvp)\(\s*\"([a-z][a-z0-9_.+-]*)\"")
SHELL_CALL = re.compile(r"(?:^|[|;&(`]|\$\(|\bthen |\bdo |\bif |! )\s*([a-z][a-z0-9_.+-]*)(?=\s|$)")


def calls(path):
    text = path.read_text(errors="replace")
    if path.suffix in (".cpp", ".h", ".py"):
        return set(CXX_CALL.findall(text)) | set(CXX_START.findall(text))
    found = set()
    for line in text.splitlines():
        found |= set(SHELL_CALL.findall(re.sub(r"(^|\s)#.*", "", line)))
    return found


def owner(program):
    """The package that installs the program here, or None where it is not installed."""
    for folder in ("/usr/bin", "/usr/sbin", "/bin", "/sbin"):
        path = os.path.join(folder, program)
        if not os.path.exists(path):
            continue
        for candidate in (path, os.path.realpath(path)):
            said = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
            if said.returncode == 0:
                return said.stdout.split(":")[0].split(",")[0].strip()
    return None


def depends(package):
    said = subprocess.run(["dpkg-query", "-W", "-f=${Pre-Depends}, ${Depends}", package], capture_output=True, text=True)
    return {re.split(r"[ :(]", d.strip())[0] for d in said.stdout.replace("|", ",").split(",") if d.strip()}


def on_every_system(package):
    said = subprocess.run(["dpkg-query", "-W", "-f=${Essential} ${Priority}", package], capture_output=True, text=True)
    return said.returncode == 0 and ("yes" in said.stdout.split() or "required" in said.stdout.split())


faults = []
sources = [p for p in (root / "tests").rglob("*") if p.is_file() and p.suffix in (".cpp", ".h", ".sh", ".py")]
sources += [root / "scripts/test.sh", root / "scripts/fuzz.sh"]
for program in sorted(set().union(*(calls(p) for p in sources)) - built - builtins - words):
    if program in programs:
        continue
    if not shutil.which(program):
        continue  # not a program here: a word, a name of the project's
    package = owner(program)
    if package and (package in packages or on_every_system(package)):
        continue
    faults.append(f"a test calls {program} (from {package or 'no package'}), which setup.sh does not list")

for program, package in sorted(programs.items()):
    if package not in packages:
        faults.append(f"setup.sh lists {program} from {package}, which it does not install")
    installed_by = owner(program)
    if installed_by is None:
        faults.append(f"{program} is not installed here: run scripts/setup.sh")
    elif installed_by != package and installed_by not in depends(package) and not on_every_system(installed_by):
        faults.append(f"{program} comes from {installed_by} here, not from {package} as setup.sh says")

for fault in faults:
    print("setup list:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
