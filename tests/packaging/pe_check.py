#!/usr/bin/python3
"""Holds a built Windows program to the rules Windows itself applies.

Wine starts programs that Windows refuses: a manifest that does not parse
("the side-by-side configuration is incorrect"), a subsystem version above
the running system's, a DLL the system does not have. So the .exe files are
read here as Windows reads them -- the PE headers, the import table, the
embedded manifest and the version resource -- and every rule broken is
reported, not only the first.

    pe_check.py --version 2.0.0.1 --subsystem gui|console FILE.exe

Run with Debian's own interpreter, which has python3-pefile.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

import pefile

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY_V1 = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WINDOWS_SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

# The supportedOS identifiers Windows knows; an Id it does not know is
# ignored without a word, so a mistyped one leaves the program shimmed.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
REQUIRED_OS = ["Windows 7", "Windows 8", "Windows 8.1", "Windows 10 and 11"]

# What assemblyIdentity may carry.
IDENTITY_ATTRIBUTES = {"type", "name", "language", "processorArchitecture", "version",
                       "publicKeyToken"}

# The manifest's processorArchitecture for each machine type.
ARCHITECTURE = {0x8664: "amd64", 0x014C: "x86", 0xAA64: "arm64"}

IMAGE_SUBSYSTEM = {"gui": 2, "console": 3}

# Windows 7 is subsystem version 6.1; a higher one is refused there.
OLDEST_WINDOWS = (6, 1)

# DLLs that every Windows from 7 on has in its system folder, of which the
# program may import.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
               "ole32.dll", "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "shlwapi.dll",
               "msvcrt.dll"}

# Functions these DLLs gained only after Windows 7; an import of one stops
# the program from starting there ("entry point not found").
AFTER_WINDOWS_7 = {"GetSystemTimePreciseAsFileTime", "CreateFile2", "CopyFile2",
                   "GetCurrentThreadStackLimits", "WaitOnAddress", "WakeByAddressSingle",
                   "WakeByAddressAll", "SetThreadDescription", "GetThreadDescription",
                   "GetOverlappedResultEx", "SetDefaultDllDirectories", "AddDllDirectory",
                   "GetDpiForWindow", "GetDpiForSystem", "SetProcessDpiAwarenessContext",
                   "SetThreadDpiAwarenessContext"}

VS_FFI_SIGNATURE = 0xFEEF04BD
VS_FFI_STRUCVERSION = 0x00010000
VS_FFI_FILEFLAGSMASK = 0x3F
VOS_NT_WINDOWS32 = 0x00040004
VFT_APP = 1
VS_FF_PRIVATEBUILD = 0x08
VS_FF_SPECIALBUILD = 0x20

REQUIRED_STRINGS = ["CompanyName", "FileDescription", "FileVersion", "InternalName",
                    "OriginalFilename", "ProductName", "ProductVersion"]

IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x0040
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_DIRECTORY_ENTRY_BASERELOC = 5

RT_VERSION = 16
RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
VS_VERSION_INFO = 1


def q(namespace, tag):
    return "{%s}%s" % (namespace, tag)


def four_part_version(text):
    """The four numbers of a version "a.b.c.d", each 0-65535, or None."""
    if not re.fullmatch(r"\d{1,5}\.\d{1,5}\.\d{1,5}\.\d{1,5}", text or ""):
        return None
    parts = tuple(int(p) for p in text.split("."))
    return parts if all(p <= 65535 for p in parts) else None


def check_identity(identity, where, problems):
    unknown = set(identity.attrib) - IDENTITY_ATTRIBUTES
    if unknown:
        problems.append("%s: assemblyIdentity has attributes Windows does not know: %s"
                        % (where, ", ".join(sorted(unknown))))
    if identity.get("type") != "win32":
        problems.append('%s: assemblyIdentity type must be "win32" in lower case, is %r'
                        % (where, identity.get("type")))
    if not identity.get("name"):
        problems.append("%s: assemblyIdentity has no name" % where)
    if four_part_version(identity.get("version")) is None:
        problems.append("%s: assemblyIdentity version must be four numbers 0-65535, is %r"
                        % (where, identity.get("version")))


def check_manifest(data, version, architecture, gui):
    """The rule breaches of an application manifest, as a list of texts."""
    problems = []
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return ["manifest is not UTF-8: %s" % e]
    declared = re.match(r"<\?xml[^>]*encoding=[\"']([^\"']+)", text)
    if declared and declared.group(1).lower() != "utf-8":
        problems.append("manifest declares encoding %s but is UTF-8" % declared.group(1))
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return problems + ["manifest is not well-formed XML: %s" % e]

    if root.tag != q(ASM_V1, "assembly"):
        return problems + ["manifest root must be assembly in %s, is %s" % (ASM_V1, root.tag)]
    if root.get("manifestVersion") != "1.0":
        problems.append('manifestVersion must be "1.0", is %r' % root.get("manifestVersion"))

    children = list(root)
    first = children[0] if children else None
    if first is not None and first.tag == q(ASM_V1, "noInherit"):
        first = children[1] if len(children) > 1 else None
    if first is None or first.tag != q(ASM_V1, "assemblyIdentity"):
        problems.append("assemblyIdentity must be the first element of assembly")
    else:
        check_identity(first, "application", problems)
        if four_part_version(first.get("version")) != version:
            problems.append("manifest version %r is not the program's version %s"
                            % (first.get("version"), ".".join(map(str, version))))
        arch = first.get("processorArchitecture")
        if arch is not None and arch.lower() != architecture:
            problems.append("manifest processorArchitecture %r does not match the %s image"
                            % (arch, architecture))

    for dependency in root.findall(q(ASM_V1, "dependency")):
        assemblies = dependency.findall(q(ASM_V1, "dependentAssembly"))
        if not assemblies:
            problems.append("dependency without a dependentAssembly")
        for assembly in assemblies:
            items = list(assembly)
            if not items or items[0].tag != q(ASM_V1, "assemblyIdentity"):
                problems.append("dependentAssembly must begin with assemblyIdentity")
                continue
            check_identity(items[0], "dependency", problems)
            token = items[0].get("publicKeyToken")
            if not token or not re.fullmatch(r"[0-9a-fA-F]{16}", token):
                problems.append("shared dependency %r needs a 16-digit publicKeyToken"
                                % items[0].get("name"))

    levels = []
    for namespace in (ASM_V2, ASM_V3):
        path = "/".join(q(namespace, t) for t in
                        ("trustInfo", "security", "requestedPrivileges",
                         "requestedExecutionLevel"))
        levels += root.findall(path)
    if len(levels) != 1:
        problems.append("manifest must request one execution level, has %d" % len(levels))
    for level in levels:
        if level.get("level") != "asInvoker":
            problems.append('requestedExecutionLevel must be "asInvoker", is %r'
                            % level.get("level"))
        if level.get("uiAccess", "false").lower() != "false":
            problems.append("requestedExecutionLevel must not ask for uiAccess")

    declared_os = []
    for application in root.findall("%s/%s" % (q(COMPATIBILITY_V1, "compatibility"),
                                               q(COMPATIBILITY_V1, "application"))):
        for supported in application.findall(q(COMPATIBILITY_V1, "supportedOS")):
            guid = (supported.get("Id") or "").lower()
            if guid not in SUPPORTED_OS:
                problems.append("supportedOS Id %r is no Windows version" % supported.get("Id"))
            else:
                declared_os.append(SUPPORTED_OS[guid])
    for wanted in REQUIRED_OS:
        if wanted not in declared_os:
            problems.append("manifest does not declare support for %s" % wanted)

    if gui:
        settings = "%s/%s/" % (q(ASM_V3, "application"), q(ASM_V3, "windowsSettings"))
        # Windows 7 and 8 read dpiAware: "true" or "true/pm" make the program
        # aware of the system's DPI there, "true/pm" per-monitor on 8.1. A
        # mistyped value is ignored without a word: Windows then stretches
        # the whole window as a bitmap.
        aware = root.findall(settings + q(WINDOWS_SETTINGS_2005, "dpiAware"))
        if [a.text.strip().lower() for a in aware if a.text] not in (["true"], ["true/pm"]):
            problems.append("dialog program must declare itself DPI-aware (dpiAware true/pm)")
        # Windows 10 1703 on reads dpiAwareness, a list it takes the first
        # form it knows of: per-monitor v2 must come first, and nothing but
        # the forms Windows knows may follow.
        awareness = root.findall(settings + q(WINDOWS_SETTINGS_2016, "dpiAwareness"))
        forms = [f.strip().lower() for a in awareness if a.text for f in a.text.split(",")]
        if len(awareness) != 1 or not forms or forms[0] != "permonitorv2" or not set(forms) <= {
                "permonitorv2", "permonitor", "system", "unaware"}:
            problems.append("dialog program must declare per-monitor v2 DPI awareness first "
                            "(dpiAwareness PerMonitorV2, ...)")
        controls = [i for i in root.iter(q(ASM_V1, "assemblyIdentity"))
                    if i.get("name") == "Microsoft.Windows.Common-Controls"]
        if not controls or controls[0].get("version") != "6.0.0.0":
            problems.append("dialog program must depend on the common controls 6.0.0.0")
    return problems


def resources(pe, type_id):
    """(id, language, bytes) of every resource of one type."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                d = language.data.struct
                found.append((entry.id if entry.name is None else str(entry.name),
                              language.id, pe.get_data(d.OffsetToData, d.Size)))
    return found


def version_info(pe):
    """(fixed info, {lang-codepage: {name: value}}, [translations])."""
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return None, {}, []
    tables = {}
    translations = []
    for info in pe.FileInfo[0] if pe.FileInfo else []:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().lower()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                value = var.entry.get(b"Translation")
                if value:
                    words = [int(w, 16) for w in value.split()]
                    translations += ["%04x%04x" % (words[i], words[i + 1])
                                     for i in range(0, len(words) - 1, 2)]
    return pe.VS_FIXEDFILEINFO[0], tables, translations


def check_version_resource(pe, version, file_name):
    problems = []
    found = resources(pe, RT_VERSION)
    if [r[0] for r in found] != [VS_VERSION_INFO]:
        return ["one version resource of id 1 is required, found ids %s" % [r[0] for r in found]]
    fixed, tables, translations = version_info(pe)
    if fixed is None:
        return ["version resource has no VS_FIXEDFILEINFO"]
    if fixed.Signature != VS_FFI_SIGNATURE:
        problems.append("VS_FIXEDFILEINFO signature is 0x%08X" % fixed.Signature)
    if fixed.StrucVersion != VS_FFI_STRUCVERSION:
        problems.append("VS_FIXEDFILEINFO version is 0x%08X" % fixed.StrucVersion)
    ms = (version[0] << 16) | version[1]
    ls = (version[2] << 16) | version[3]
    if (fixed.FileVersionMS, fixed.FileVersionLS) != (ms, ls):
        problems.append("FILEVERSION is not %s" % ".".join(map(str, version)))
    if (fixed.ProductVersionMS, fixed.ProductVersionLS) != (ms, ls):
        problems.append("PRODUCTVERSION is not %s" % ".".join(map(str, version)))
    if fixed.FileFlagsMask != VS_FFI_FILEFLAGSMASK:
        problems.append("FILEFLAGSMASK is 0x%X, not VS_FFI_FILEFLAGSMASK" % fixed.FileFlagsMask)
    if fixed.FileFlags & ~fixed.FileFlagsMask:
        problems.append("FILEFLAGS 0x%X has bits outside the mask" % fixed.FileFlags)
    if fixed.FileOS != VOS_NT_WINDOWS32:
        problems.append("FILEOS is 0x%X, not VOS_NT_WINDOWS32" % fixed.FileOS)
    if fixed.FileType != VFT_APP:
        problems.append("FILETYPE is %d, not VFT_APP" % fixed.FileType)
    if fixed.FileSubtype != 0:
        problems.append("FILESUBTYPE of an application must be 0, is %d" % fixed.FileSubtype)

    if not tables:
        problems.append("version resource has no StringFileInfo table")
    if not translations:
        problems.append("version resource has no VarFileInfo Translation")
    for lang, strings in tables.items():
        if lang not in translations:
            problems.append("string table %s is not listed in Translation %s"
                            % (lang, translations))
        for name in REQUIRED_STRINGS:
            if not strings.get(name, "").strip("\0 "):
                problems.append("string table %s lacks the required %s" % (lang, name))
        for name in ("FileVersion", "ProductVersion"):
            value = strings.get(name, "").rstrip("\0")
            if value and four_part_version(value) != version:
                problems.append("%s string %r is not %s" % (name, value,
                                                             ".".join(map(str, version))))
        original = strings.get("OriginalFilename", "").rstrip("\0")
        if original and original.lower() != file_name.lower():
            problems.append("OriginalFilename %r does not name %s" % (original, file_name))
        for flag, name in ((VS_FF_PRIVATEBUILD, "PrivateBuild"),
                           (VS_FF_SPECIALBUILD, "SpecialBuild")):
            if bool(fixed.FileFlags & flag) != (name in strings):
                problems.append("%s must be present exactly when its file flag is set" % name)
    return problems


def check_headers(pe, subsystem):
    problems = []
    oh = pe.OPTIONAL_HEADER
    if oh.Subsystem != IMAGE_SUBSYSTEM[subsystem]:
        problems.append("subsystem is %d, a %s program needs %d"
                        % (oh.Subsystem, subsystem, IMAGE_SUBSYSTEM[subsystem]))
    needed = (oh.MajorSubsystemVersion, oh.MinorSubsystemVersion)
    if needed > OLDEST_WINDOWS:
        problems.append("subsystem version %d.%d is above Windows 7's 6.1" % needed)
    # A relocatable image must carry its relocations, or the loader cannot
    # move it to the address it picks.
    if oh.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE and (
            pe.FILE_HEADER.Characteristics & IMAGE_FILE_RELOCS_STRIPPED or
            not oh.DATA_DIRECTORY[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size):
        problems.append("image is marked relocatable but has no relocations")
    if pe.FILE_HEADER.Machine not in ARCHITECTURE:
        problems.append("machine type 0x%04X is not one Windows runs" % pe.FILE_HEADER.Machine)
    return problems


def check_imports(pe):
    problems = []
    tables = list(getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    tables += list(getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []))
    for table in tables:
        dll = table.dll.decode().lower()
        if dll not in SYSTEM_DLLS:
            problems.append("imports %s, which is not a system DLL of every Windows from 7 on"
                            % dll)
        for imported in table.imports:
            if imported.name is None:
                problems.append("imports ordinal %d of %s: ordinals differ between versions"
                                % (imported.ordinal, dll))
            elif imported.name.decode() in AFTER_WINDOWS_7:
                problems.append("imports %s from %s, which Windows 7 does not have"
                                % (imported.name.decode(), dll))
    return problems


def check_file(path, version, subsystem):
    pe = pefile.PE(path)
    problems = check_headers(pe, subsystem) + check_imports(pe)
    architecture = ARCHITECTURE.get(pe.FILE_HEADER.Machine, "?")
    manifests = resources(pe, RT_MANIFEST)
    if [(m[0]) for m in manifests] != [CREATEPROCESS_MANIFEST_RESOURCE_ID]:
        problems.append("one manifest of id 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID) is required, "
                        "found %s" % [(m[0], m[1]) for m in manifests])
    for _, _, data in manifests:
        problems += check_manifest(data, version, architecture, subsystem == "gui")
    problems += check_version_resource(pe, version, os.path.basename(path))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True, help="the project's four-number version")
    parser.add_argument("--subsystem", required=True, choices=sorted(IMAGE_SUBSYSTEM))
    parser.add_argument("file")
    args = parser.parse_args()
    version = four_part_version(args.version)
    if version is None:
        parser.error("--version must be four numbers, is %r" % args.version)
    problems = check_file(args.file, version, args.subsystem)
    for p in problems:
        print("%s: %s" % (os.path.basename(args.file), p))
    if not problems:
        print("%s: holds to Windows' rules" % os.path.basename(args.file))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
