#!/usr/bin/python3
"""Reads and drives the tray icon that a program published as a StatusNotifierItem, as a tray host
would: the icon is the one item registered with the watcher on the session bus named by
DBUS_SESSION_BUS_ADDRESS. Prints its answer as one line of JSON.

usage: status_notifier_client.py tooltip      the ToolTip property: {"title": ..., "description": ...}
       status_notifier_client.py menu         the menu's items: [{"id": ..., "label": ..., "enabled": ...}]
       status_notifier_client.py click LABEL  sends "clicked" to the menu item with that label
"""
import json
import sys

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


def the_item(bus):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPERTIES)
    if len(items) != 1:
        sys.exit(f"expected one registered tray item, found {list(items)}")
    service, _, path = str(items[0]).partition("/")
    return bus.get_object(service, "/" + path)


def the_menu(bus, item):
    path = item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)
    return bus.get_object(item.bus_name, path)


def menu_items(menu):
    _revision, (_root_id, _root_props, children) = menu.GetLayout(
        0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
    items = []
    for child in children:
        item_id, props, _grandchildren = child
        items.append({
            "id": int(item_id),
            "label": str(props.get("label", "")),
            "enabled": bool(props.get("enabled", True)),
            "visible": bool(props.get("visible", True)),
        })
    return items


def main():
    bus = dbus.SessionBus()
    item = the_item(bus)
    command = sys.argv[1:]
    if command == ["tooltip"]:
        _icon, _pixmaps, title, description = item.Get(ITEM, "ToolTip", dbus_interface=PROPERTIES)
        print(json.dumps({"title": str(title), "description": str(description)}, ensure_ascii=False))
    elif command == ["menu"]:
        print(json.dumps(menu_items(the_menu(bus, item)), ensure_ascii=False))
    elif len(command) == 2 and command[0] == "click":
        menu = the_menu(bus, item)
        matches = [entry for entry in menu_items(menu) if entry["label"] == command[1]]
        if len(matches) != 1:
            sys.exit(f"expected one menu item labelled {command[1]!r}, found {len(matches)}")
        menu.Event(matches[0]["id"], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface=MENU)
        print(json.dumps({"clicked": matches[0]["id"]}))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
