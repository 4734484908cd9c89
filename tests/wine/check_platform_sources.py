"""The two builds take each platform's own sources only: the native build compiles none of the
Windows-only files, the Windows build none of the Linux-only ones nor the emulator, the folder or
the window; every *_windows.cpp and *_linux.cpp is in its platform's list, and every listed file
exists; the window's sources include no POSIX header, so that it can build on Windows later.

check_platform_sources.py SOURCE_DIR NATIVE_BUILD WINDOWS_BUILD"""
import json
import re
import sys
from pathlib import Path

root, native, windows = (Path(p) for p in sys.argv[1:4])
lists_text = (root / "cmake/platform_sources.cmake").read_text()


def listed(name):
    body = re.search(r"set\(%s\s(.*?)\)" % name, lists_text, re.S).group(1)
    return {line for line in body.split() if not line.startswith("#")}


linux_only, windows_only = listed("VEM_LINUX_ONLY_SOURCES"), listed("VEM_WINDOWS_ONLY_SOURCES")


def compiled(build):
    """The sources under src/ that a build compiles, relative to src/."""
    src = (root / "src").resolve()
    found = set()
    for entry in json.loads((build / "compile_commands.json").read_text()):
        path = Path(entry["directory"], entry["file"]).resolve()
        if src in path.parents:
            found.add(path.relative_to(src).as_posix())
    return found


faults = []
native_files, windows_files = compiled(native), compiled(windows)
for f in sorted(native_files & windows_only):
    faults.append(f"the native build compiles {f}, which is Windows-only")
for f in sorted(windows_files):
    if f in linux_only or f.split("/")[0] in ("emu", "folder", "gui"):
        faults.append(f"the Windows build compiles {f}, which is Linux-only")
if "backends/com_driver.cpp" not in windows_files or "backends/tty_driver.cpp" not in native_files:
    faults.append("a build lacks its own backend: the lists are not read as they should be")
for path in sorted((root / "src").rglob("*.cpp")):
    f = path.relative_to(root / "src").as_posix()
    if f.endswith("_windows.cpp") and f not in windows_only:
        faults.append(f"{f} is not in the Windows list of cmake/platform_sources.cmake")
    if f.endswith("_linux.cpp") and f not in linux_only:
        faults.append(f"{f} is not in the Linux list of cmake/platform_sources.cmake")
for f in sorted(linux_only | windows_only):
    if not (root / "src" / f).exists():
        faults.append(f"cmake/platform_sources.cmake lists {f}, which does not exist")

# The window is to build on Windows too: Qt and the core only, no POSIX header.
posix = re.compile(r'^\s*#\s*include\s*<(unistd|fcntl|poll|termios|signal|pthread|dirent|spawn|pwd|grp|dlfcn|sys/[a-z_]+)\.h>', re.M)
for path in sorted((root / "src/gui").glob("*")):
    for m in posix.finditer(path.read_text(errors="replace")):
        faults.append(f"src/gui/{path.name} includes <{m.group(1)}.h>: the window takes the system through Qt or the core")

for fault in faults:
    print("platform sources:", fault, file=sys.stderr)
print(f"platform sources: native {len(native_files)} files, Windows {len(windows_files)} files")
sys.exit(1 if faults else 0)
