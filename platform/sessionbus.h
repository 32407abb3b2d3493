#pragma once
// The desktop's session bus, where there is one. Without one, libdbus starts a bus of its own
// the first time Qt (the tray, the accessibility bridge) or the program asks for it (D-Bus
// autolaunch), and that dbus-daemon stays behind when the program has ended.

// Before QApplication: when DBUS_SESSION_BUS_ADDRESS is empty, it names the bus socket in
// $XDG_RUNTIME_DIR ("bus") where that is there, else an address that connects nowhere, so that
// no bus is started. An address the environment gives is kept.
void s_UseOnlyARunningSessionBus();
