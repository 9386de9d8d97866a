#!/usr/bin/python3
"""A desktop notification server for tests: owns org.freedesktop.Notifications on the session bus
named by DBUS_SESSION_BUS_ADDRESS and writes every notification it receives on standard output,
one JSON object a line, so that a test reads what the user would see. It shows nothing. Prints
"ready" once the name is owned, so a test knows notifications reach it.

usage: notification_server.py
"""
import json
import sys

import dbus
import dbus.service

from bus_service import serve

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        record = {
            "app_name": str(app_name),
            "app_icon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "hints": sorted(str(key) for key in hints.keys()),
        }
        print(json.dumps(record), flush=True)
        return dbus.UInt32(self.last_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["tavelin-test-notifications", "tavelin", "1", "1.2"]

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass


def main():
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    serve(NAME, Server)


if __name__ == "__main__":
    main()
