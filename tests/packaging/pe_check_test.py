#!/usr/bin/python3
"""The rules of pe_check.py on the programs' own manifests and built files
and on broken ones: a check that passed everything would guard nothing.

    VORANT_CLI_EXE=build/windows/cli/vorant-cli.exe pe_check_test.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_check  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VERSION = (2, 0, 0, 1)


def manifest(path, version="2.0.0.1"):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read().replace("@PROJECT_VERSION@", version)


GUI = manifest("win32/vorant.manifest.in")
CLI = manifest("cli/vorant-cli.manifest.in")
WIN10 = '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'


class ManifestRules(unittest.TestCase):
    def problems(self, text, gui=True):
        return pe_check.check_manifest(text.encode("utf-8"), VERSION, "amd64", gui)

    def test_the_programs_own_manifests_pass(self):
        self.assertEqual(self.problems(GUI, gui=True), [])
        self.assertEqual(self.problems(CLI, gui=False), [])
        # A byte-order mark before the declaration is allowed.
        self.assertEqual(self.problems("\ufeff" + CLI, gui=False), [])

    def test_each_broken_manifest_is_reported(self):
        cases = [
            # (what is wrong, the manifest, a text the report must hold)
            ("empty version", manifest("win32/vorant.manifest.in", ""), "four numbers"),
            ("three numbers", manifest("win32/vorant.manifest.in", "2.0.0"), "four numbers"),
            ("a part above 65535", manifest("win32/vorant.manifest.in", "2.0.0.65536"),
             "four numbers"),
            ("another version than the program's", manifest("win32/vorant.manifest.in",
                                                            "2.0.0.2"), "not the program's"),
            ("not well-formed", GUI.replace("</assembly>", ""), "well-formed"),
            ("other namespace", GUI.replace("urn:schemas-microsoft-com:asm.v1",
                                            "urn:schemas-microsoft-com:asm.v9", 1), "root"),
            ("manifestVersion 2.0", GUI.replace('manifestVersion="1.0"',
                                                'manifestVersion="2.0"'), "manifestVersion"),
            ("type in capitals", GUI.replace('type="win32" name="VORANT"',
                                             'type="Win32" name="VORANT"'), "lower case"),
            ("unknown attribute", GUI.replace('name="VORANT"', 'name="VORANT" edition="x"'),
             "does not know"),
            ("identity not first", GUI.replace("<description>VORANT</description>", "")
             .replace("<assemblyIdentity type=\"win32\" name=\"VORANT\"",
                      "<description>VORANT</description><assemblyIdentity type=\"win32\" "
                      "name=\"VORANT\""), "first element"),
            ("wrong architecture", GUI.replace('processorArchitecture="amd64"/>',
                                               'processorArchitecture="x86"/>', 1),
             "processorArchitecture"),
            ("elevation", GUI.replace('"asInvoker"', '"requireAdministrator"'), "asInvoker"),
            ("no Windows 10", GUI.replace(WIN10, ""), "Windows 10"),
            ("mistyped GUID", GUI.replace("8e0f7a12", "8e0f7a13"), "no Windows version"),
            ("no DPI awareness", GUI.replace(">true/pm</dpiAware>", ">false</dpiAware>"), "DPI"),
            ("mistyped DPI awareness", GUI.replace(">true/pm</dpiAware>", ">true/p</dpiAware>"),
             "DPI"),
            ("per-monitor v2 not first", GUI.replace(">PerMonitorV2, PerMonitor<",
                                                     ">PerMonitor, PerMonitorV2<"), "per-monitor v2"),
            ("no per-monitor v2", GUI.replace(">PerMonitorV2, PerMonitor<", "><"),
             "per-monitor v2"),
            ("an unknown DPI form", GUI.replace(">PerMonitorV2, PerMonitor<",
                                                ">PerMonitorV2, PerMonitorV3<"), "per-monitor v2"),
            ("dpiAwareness in the 2005 namespace", GUI.replace("/SMI/2016/", "/SMI/2005/"),
             "per-monitor v2"),
            ("DPI setting in the wrong namespace",
             GUI.replace("http://schemas.microsoft.com/SMI/2005", "https://schemas.microsoft.com"
                         "/SMI/2005"), "DPI"),
            ("shared dependency without key", GUI.replace(' publicKeyToken="6595b64144ccf1df"',
                                                          ""), "publicKeyToken"),
            ("declared in another encoding", GUI.replace('encoding="UTF-8"',
                                                         'encoding="UTF-16"'), "encoding"),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                problems = self.problems(text)
                self.assertTrue(any(expected in p for p in problems),
                                "%s: %s" % (what, problems))

    def test_the_console_program_needs_no_dialog_settings(self):
        # Neither DPI awareness nor the common controls are asked of it.
        self.assertEqual(self.problems(CLI, gui=False), [])
        self.assertNotEqual(self.problems(CLI, gui=True), [])


# A built console program, given on the command line, whose parsed headers
# and resources are altered in memory one fault at a time.
BUILT = os.environ.get("VORANT_CLI_EXE")


@unittest.skipUnless(BUILT, "needs VORANT_CLI_EXE, a built vorant-cli.exe")
class BuiltFileRules(unittest.TestCase):
    def test_the_built_program_passes(self):
        self.assertEqual(pe_check.check_file(BUILT, VERSION, "console"), [])

    def test_each_fault_in_the_built_file_is_reported(self):
        def subsystem_gui(pe):
            pe.OPTIONAL_HEADER.Subsystem = 2

        def needs_windows_8(pe):
            pe.OPTIONAL_HEADER.MajorSubsystemVersion = 6
            pe.OPTIONAL_HEADER.MinorSubsystemVersion = 2

        def relocations_stripped(pe):
            pe.FILE_HEADER.Characteristics |= 0x0001

        def universal_crt(pe):
            pe.DIRECTORY_ENTRY_IMPORT[0].dll = b"api-ms-win-crt-runtime-l1-1-0.dll"

        def windows_8_function(pe):
            pe.DIRECTORY_ENTRY_IMPORT[0].imports[0].name = b"CreateFile2"

        def other_file_version(pe):
            pe.VS_FIXEDFILEINFO[0].FileVersionLS = 2

        def other_fileos(pe):
            pe.VS_FIXEDFILEINFO[0].FileOS = 0x4

        def flag_outside_mask(pe):
            pe.VS_FIXEDFILEINFO[0].FileFlagsMask = 0x1
            pe.VS_FIXEDFILEINFO[0].FileFlags = 0x2

        cases = [(subsystem_gui, pe_check.check_headers, "subsystem is 2"),
                 (needs_windows_8, pe_check.check_headers, "above Windows 7"),
                 (relocations_stripped, pe_check.check_headers, "no relocations"),
                 (universal_crt, pe_check.check_imports, "not a system DLL"),
                 (windows_8_function, pe_check.check_imports, "Windows 7 does not have"),
                 (other_file_version, pe_check.check_version_resource, "FILEVERSION"),
                 (other_fileos, pe_check.check_version_resource, "FILEOS"),
                 (flag_outside_mask, pe_check.check_version_resource, "outside the mask")]
        for fault, check, expected in cases:
            with self.subTest(fault.__name__):
                pe = pe_check.pefile.PE(BUILT)
                fault(pe)
                if check is pe_check.check_headers:
                    problems = check(pe, "console")
                elif check is pe_check.check_version_resource:
                    problems = check(pe, VERSION, "vorant-cli.exe")
                else:
                    problems = check(pe)
                self.assertTrue(any(expected in p for p in problems),
                                "%s: %s" % (fault.__name__, problems))


class Versions(unittest.TestCase):
    def test_four_part_versions(self):
        for text, parts in [("2.0.0.1", (2, 0, 0, 1)), ("65535.0.0.0", (65535, 0, 0, 0)),
                            ("", None), ("2.0.0", None), ("2.0.0.1.5", None), ("2.0.0.x", None),
                            ("2.0.0.65536", None), (" 2.0.0.1", None), (None, None)]:
            with self.subTest(text=text):
                self.assertEqual(pe_check.four_part_version(text), parts)


if __name__ == "__main__":
    unittest.main()
