#pragma once

// The colours of the marks under a chart for flagged values: the same on the
// screen (data/ArcChart) and on paper (TMakePdf). 8-bit RGB.

struct TMarkColour
{
    int red, green, blue;
};

constexpr TMarkColour SensorErrorMark{210, 60, 60};
constexpr TMarkColour LowBatteryMark{230, 150, 30};
