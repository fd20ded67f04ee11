#!/usr/bin/python3
"""The shared library exports exactly the functions of its export list, and the public header declares exactly
these functions (a function is declared once it is built)."""
import re
import subprocess
import sys


def export_list(path):
    text = re.sub(r"/\*.*?\*/", "", open(path).read(), flags=re.S)
    body = text.split("global:")[1].split("local:")[0]
    return {name.strip() for name in body.split(";") if name.strip()}


def main():
    library, map_file, header = sys.argv[1:4]
    listed = export_list(map_file)
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.strip()}
    declared = set(re.findall(r"^[A-Za-z_][\w ]*?\**\s*\b(dvx_\w+)\(", open(header).read(), flags=re.M))

    errors = []
    if exported != listed:
        errors.append(f"exported but not listed: {sorted(exported - listed)}; "
                      f"listed but not exported: {sorted(listed - exported)}")
    if listed != declared:
        errors.append(f"listed but not declared in the header: {sorted(listed - declared)}; "
                      f"declared but not listed: {sorted(declared - listed)}")
    for error in errors:
        print(error)
    print(f"{len(exported)} functions exported")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
