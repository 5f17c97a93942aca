#pragma once

// The marks under a chart for flagged values: the same on the screen
// (data/ArcChart, pixels) and on paper (TMakePdf, points). Colours 8-bit RGB.

struct TMarkColour
{
    int red, green, blue;
};

constexpr TMarkColour SensorErrorMark{210, 60, 60};
constexpr TMarkColour LowBatteryMark{230, 150, 30};

constexpr int FlagMarkHeight = 8;
constexpr int FlagMarkWidth = 4; // seen even for a single value
