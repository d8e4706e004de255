#!/usr/bin/python3
"""A FileChooser portal of the tests' own, on the bus of DBUS_SESSION_BUS_ADDRESS.

    fake_portal.py --log FILE [--version N] [--version-delay MS] [--response CODE]
                   [--uri URI] [--delay MS] [--never] [--refuse] [--old-path] [--vanish]

Owns org.freedesktop.portal.Desktop and answers as a portal does: the
FileChooser's "version" property (N, 4 unless told; MS milliseconds late
with --version-delay), and OpenFile, which
exports the Request object at the path the caller's unique name and its
handle_token give, and after MS milliseconds (100 unless told) emits its
Response with CODE (0 unless told) and, for 0, the one URI given. --never
emits no Response; --refuse answers OpenFile with an error; --old-path
exports the Request at a path of its own, as portals before the path
convention did; --vanish ends the portal once OpenFile has been answered.
Request.Close removes the Request.

FILE gets one JSON object a line for each call taken, as it came: the
method, the caller, and for OpenFile its parent_window, title and options
(an "ay" as the list of its byte values). "ready" is printed once the name
is owned. Ends with its bus.
"""

import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.portal.Desktop"
DESKTOP = "/org/freedesktop/portal/desktop"
FILE_CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"
PROPERTIES = "org.freedesktop.DBus.Properties"


def plain(value):
    """A D-Bus value as JSON takes it."""
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (int, dbus.Byte, dbus.UInt32, dbus.Int32)):
        return int(value)
    return str(value)


class Log:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8")

    def write(self, **entry):
        self.file.write(json.dumps(entry, ensure_ascii=False) + "\n")
        self.file.flush()


class Request(dbus.service.Object):
    def __init__(self, bus, path, log):
        super().__init__(bus, path)
        self.path = path
        self.log = log
        self.closed = False

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.log.write(method="Close", path=self.path)
        self.closed = True
        self.remove_from_connection()

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, args, log, loop):
        super().__init__(bus, DESKTOP)
        self.bus = bus
        self.args = args
        self.log = log
        self.loop = loop
        self.requests = 0

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def Get(self, interface, name, sender=None, reply=None, error=None):
        self.log.write(method="Get", sender=str(sender), interface=str(interface), name=str(name))
        if interface != FILE_CHOOSER or name != "version":
            error(dbus.exceptions.DBusException(
                "org.freedesktop.DBus.Error.InvalidArgs", f"no property {interface}.{name}"))
            return
        version = dbus.UInt32(self.args.version, variant_level=1)
        if self.args.version_delay:
            GLib.timeout_add(self.args.version_delay, lambda: reply(version) and False)
        else:
            reply(version)

    @dbus.service.method(FILE_CHOOSER, in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender", byte_arrays=True)
    def OpenFile(self, parent_window, title, options, sender=None):
        self.requests += 1
        token = str(options.get("handle_token", f"t{self.requests}"))
        if self.args.old_path:
            path = f"{DESKTOP}/request/old/{self.requests}"
        else:
            path = f"{DESKTOP}/request/{sender[1:].replace('.', '_')}/{token}"
        self.log.write(method="OpenFile", sender=str(sender), handle=path,
                       parent_window=str(parent_window), title=str(title),
                       options=plain(options))
        if self.args.refuse:
            raise dbus.exceptions.DBusException(
                "org.freedesktop.portal.Error.Failed", "refused as told")
        request = Request(self.bus, path, self.log)
        if self.args.vanish:
            GLib.timeout_add(self.args.delay, self.loop.quit)
        elif not self.args.never:
            GLib.timeout_add(self.args.delay, self.respond, request)
        return dbus.ObjectPath(path)

    def respond(self, request):
        if request.closed:
            return False
        results = dbus.Dictionary({}, signature="sv")
        if self.args.response == 0 and self.args.uri is not None:
            results["uris"] = dbus.Array([self.args.uri], signature="s")
        request.Response(dbus.UInt32(self.args.response), results)
        self.log.write(method="Response", path=request.path, code=self.args.response)
        request.remove_from_connection()
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--version", type=int, default=4)
    parser.add_argument("--version-delay", type=int, default=0)
    parser.add_argument("--response", type=int, default=0)
    parser.add_argument("--uri")
    parser.add_argument("--delay", type=int, default=100)
    parser.add_argument("--never", action="store_true")
    parser.add_argument("--refuse", action="store_true")
    parser.add_argument("--old-path", action="store_true")
    parser.add_argument("--vanish", action="store_true")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SessionBus()
    bus.call_on_disconnection(lambda _: loop.quit())
    portal = Portal(bus, args, Log(args.log), loop)
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    print("ready", flush=True)
    loop.run()
    del name, portal
    return 0


if __name__ == "__main__":
    sys.exit(main())
