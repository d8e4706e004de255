#!/usr/bin/python3
"""Holds the .msi to the rules of Windows Installer that Wine's msiexec lets pass.

Wine installs a package that Windows Installer, or its validation (the ICE
rules), refuses or handles otherwise: a component without a key path, two
files in one component, a component GUID that changes between builds, an
upgrade whose properties are not secure (so that an elevated install never
removes the old version), a long file name without its short one. So the
tables are read here, as msidump writes them, and every rule broken is
reported, not only the first.

    msi_check.py --version 2.0.0.1 --previous OLDER.msi PACKAGE.msi

--previous is a package of an older version: the same file must have the
same component GUID there, and the product code must differ.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

GUID = re.compile(r"^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$")
# msidbComponentAttributes64bit; msidbUpgradeAttributesOnlyDetect,
# ...VersionMinInclusive, ...VersionMaxInclusive.
COMPONENT_64BIT = 0x100
ONLY_DETECT = 0x2
MIN_INCLUSIVE = 0x100
MAX_INCLUSIVE = 0x200
SHORT_NAME = re.compile(r"^[^\\?|><:/*\"+,;=\[\] .]{1,8}(\.[^\\?|><:/*\"+,;=\[\] .]{1,3})?$")


def read_tables(msi):
    """Every table of MSI as {name: [row as dict]}, through msidump."""
    with tempfile.TemporaryDirectory() as folder:
        # In the folder: msidump writes binary columns (the icon) below its
        # working folder whatever -d says.
        subprocess.run(["msidump", "-t", "-d", folder, os.path.abspath(msi)], check=True,
                       stdout=subprocess.DEVNULL, cwd=folder)
        tables = {}
        for name in os.listdir(folder):
            if not name.endswith(".idt"):
                continue
            # The package's code page is 1252 (the Swedish letters).
            with open(os.path.join(folder, name), encoding="cp1252", newline="") as f:
                lines = f.read().split("\r\n")
            columns = lines[0].split("\t")
            rows = [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]
            tables[name[:-4]] = rows
        return tables


def properties(tables):
    return {row["Property"]: row["Value"] for row in tables["Property"]}


def check(msi, version, previous):
    problems = []
    t = read_tables(msi)
    props = properties(t)
    summary = {row["PropertyId"]: row["Value"] for row in t["_SummaryInformation"]}
    files = {row["File"]: row for row in t["File"]}
    sequence = {row["Action"]: int(row["Sequence"]) for row in t["InstallExecuteSequence"]}

    # The product.
    for name, want in [("ProductVersion", version), ("ProductName", "VORANT"),
                       ("Manufacturer", "VORANT-utvecklarna"), ("ProductLanguage", "1053"),
                       ("ALLUSERS", "1"), ("ARPNOMODIFY", "1"), ("ARPNOREPAIR", "1")]:
        if props.get(name) != want:
            problems.append(f"Property {name} is {props.get(name)!r}, not {want!r}")
    for name in ["ProductCode", "UpgradeCode"]:
        if not GUID.match(props.get(name, "")):
            problems.append(f"{name} {props.get(name)!r} is not an upper-case GUID in braces")
    icons = {row["Name"] for row in t["Icon"]}
    if props.get("ARPPRODUCTICON") not in icons:
        problems.append(f"ARPPRODUCTICON {props.get('ARPPRODUCTICON')!r} is not in the Icon table")
    # x64 packages, Swedish; the package code a GUID as for the product.
    if summary.get("7") != "x64;1053":
        problems.append(f"summary template is {summary.get('7')!r}, not 'x64;1053'")
    if not GUID.match(summary.get("9", "")):
        problems.append(f"package code {summary.get('9')!r} is not an upper-case GUID")

    # One file a component, and that file its key path; 64-bit.
    per_component = {}
    for row in t["File"]:
        per_component.setdefault(row["Component_"], []).append(row["File"])
        name = row["FileName"]
        short = name.split("|")[0]
        if not SHORT_NAME.match(short):
            problems.append(f"File {row['File']}: {short!r} is no short name ({name!r})")
    for row in t["Component"]:
        component = row["Component"]
        held = per_component.get(component, [])
        if len(held) != 1:
            problems.append(f"Component {component} holds {len(held)} files: {held}")
        if row["KeyPath"] not in held:
            problems.append(f"Component {component}: key path {row['KeyPath']!r} is not its file")
        if not GUID.match(row["ComponentId"]):
            problems.append(f"Component {component}: {row['ComponentId']!r} is no upper-case GUID")
        if not int(row["Attributes"]) & COMPONENT_64BIT:
            problems.append(f"Component {component} is not 64-bit")
    if len(per_component) != len(t["Component"]):
        problems.append("files in components the Component table does not have")

    # The shortcut: in the Start menu, in the component of the file it opens.
    shortcuts = t["Shortcut"]
    if len(shortcuts) != 1:
        problems.append(f"{len(shortcuts)} shortcuts, not one")
    for row in shortcuts:
        target = re.fullmatch(r"\[#(.+)\]", row["Target"])
        file = files.get(target.group(1)) if target else None
        if row["Directory_"] != "ProgramMenuFolder" or not file:
            problems.append(f"Shortcut {row['Shortcut']}: {row['Directory_']}, {row['Target']}")
        elif not file["FileName"].endswith("vorant.exe") or file["Component_"] != row["Component_"]:
            problems.append(f"Shortcut {row['Shortcut']} opens {file['FileName']} of another component")

    # The major upgrade: every version up to this one removed, its own
    # included (Windows Installer compares three fields of four); a newer
    # one only found, and then the launch condition stops the install.
    upgrade_code = props.get("UpgradeCode")
    rows = {row["ActionProperty"]: row for row in t["Upgrade"]}
    older, newer = rows.get("VORANT_OLDER_FOUND"), rows.get("VORANT_NEWER_FOUND")
    if len(t["Upgrade"]) != 2 or not older or not newer:
        problems.append(f"Upgrade table: {t['Upgrade']}")
    else:
        attributes = int(older["Attributes"])
        if (older["UpgradeCode"], older["VersionMin"], older["VersionMax"]) != (
                upgrade_code, "0.0.0", version) or attributes & ONLY_DETECT or \
                attributes & (MIN_INCLUSIVE | MAX_INCLUSIVE) != MIN_INCLUSIVE | MAX_INCLUSIVE:
            problems.append(f"Upgrade row for older versions: {older}")
        attributes = int(newer["Attributes"])
        if (newer["UpgradeCode"], newer["VersionMin"], newer["VersionMax"]) != (
                upgrade_code, version, "") or not attributes & ONLY_DETECT or \
                attributes & MIN_INCLUSIVE:
            problems.append(f"Upgrade row for newer versions: {newer}")
    secure = props.get("SecureCustomProperties", "").split(";")
    for name in ["VORANT_OLDER_FOUND", "VORANT_NEWER_FOUND"]:
        if name not in secure:
            problems.append(f"{name} is not in SecureCustomProperties")
    conditions = [row["Condition"] for row in t["LaunchCondition"]]
    if conditions != ["NOT VORANT_NEWER_FOUND"]:
        problems.append(f"launch conditions: {conditions}")
    # The old product goes whole before this one installs a file.
    order = [sequence.get(a, -1) for a in
             ["FindRelatedProducts", "LaunchConditions", "InstallValidate",
              "RemoveExistingProducts", "InstallInitialize"]]
    if -1 in order or order != sorted(order):
        problems.append(f"InstallExecuteSequence: upgrade actions out of order {order}")
    # The install folder for the uninstall entry, once known.
    location = sequence.get("VorantSetInstallLocation", -1)
    if not sequence["CostFinalize"] < location < sequence["RegisterProduct"]:
        problems.append("ARPINSTALLLOCATION is not set between CostFinalize and RegisterProduct")

    if previous:
        old = read_tables(previous)
        old_props = properties(old)
        if old_props.get("UpgradeCode") != upgrade_code:
            problems.append(f"upgrade code changed from {old_props.get('UpgradeCode')}")
        if old_props.get("ProductCode") == props.get("ProductCode"):
            problems.append("the older package has the same product code")

        def guids(tables):
            names = {row["File"]: row["FileName"].split("|")[-1] for row in tables["File"]}
            return {names[row["KeyPath"]]: row["ComponentId"] for row in tables["Component"]
                    if row["KeyPath"] in names}
        new_guids, old_guids = guids(t), guids(old)
        for name in sorted(new_guids.keys() & old_guids.keys()):
            if new_guids[name] != old_guids[name]:
                problems.append(f"{name}: component GUID {old_guids[name]} became {new_guids[name]}")
        if not new_guids.keys() & old_guids.keys():
            problems.append("no file in common with the older package")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--previous")
    parser.add_argument("msi")
    args = parser.parse_args()
    problems = check(args.msi, args.version, args.previous)
    for problem in problems:
        print(f"{args.msi}: {problem}", file=sys.stderr)
    if not problems:
        print(f"{os.path.basename(args.msi)}: tables as Windows Installer wants them")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
