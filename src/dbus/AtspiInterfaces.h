#pragma once

#include "dbus/BusConnection.h"

#include <vector>

namespace q5::dbus
{
class AtspiBridge;

// Serves AT-SPI's Accessible, Application, Component, Action, Value, Text
// and EditableText interfaces for every path under the accessible prefix:
// each call looks the path up and answers from the handler it names, so a
// path whose control is gone gets the bus's unknown-object error. Keep the
// slots for as long as the objects should be there.
std::vector<Slot> exportAtspiInterfaces(AtspiBridge& bridge);
} // namespace q5::dbus
