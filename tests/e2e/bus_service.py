"""Runs one D-Bus service of a test on the session bus named by DBUS_SESSION_BUS_ADDRESS."""
import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def serve(name, make_object):
    """Owns `name`, exports make_object(bus), prints "ready" and serves until the process ends."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    owned = dbus.service.BusName(name, bus, do_not_queue=True)
    exported = make_object(bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del owned, exported
