#pragma once
// Printers inside platform/print: TDevicePage, the page a device that takes sheets as they are
// drawn hands out (TPrintDevice::DirectSheet), which is a painter on the device's next page.
#include "print/Printers.h"

#include <QPainter>

class TDevicePage : public QPainter {};
