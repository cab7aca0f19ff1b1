#!/usr/bin/python3
"""A desktop session's idle-time service, for the idle monitor's tests.

    idle_service.py BUS_ADDRESS mutter|screensaver IDLE_MS

Owns the service on the given bus and answers every question for the session's idle time with
IDLE_MS: GNOME's org.gnome.Mutter.IdleMonitor.GetIdletime (milliseconds, uint64) or
org.freedesktop.ScreenSaver.GetSessionIdleTime (uint32). Runs until killed.
"""
import sys

import dbus
import dbus.bus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

address, kind, idle_ms = sys.argv[1], sys.argv[2], int(sys.argv[3])
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)


class Mutter(dbus.service.Object):
    @dbus.service.method("org.gnome.Mutter.IdleMonitor", out_signature="t")
    def GetIdletime(self):
        return dbus.UInt64(idle_ms)


class ScreenSaver(dbus.service.Object):
    @dbus.service.method("org.freedesktop.ScreenSaver", out_signature="u")
    def GetSessionIdleTime(self):
        return dbus.UInt32(idle_ms)


services = {
    "mutter": (Mutter, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core"),
    "screensaver": (ScreenSaver, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"),
}
cls, name, path = services[kind]
service = cls(bus, path)
owned = dbus.service.BusName(name, bus)
GLib.MainLoop().run()
