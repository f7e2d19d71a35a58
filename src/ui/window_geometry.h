// Where the main window's controls sit: one table of positions and sizes in twips.
//
// The window was laid out in twips (1/1440 inch), each control relative to its container
// (the window, a frame, the authentication frame). The table holds them as designed, by
// the control's name; the window places every control from it and converts at fifteen
// twips to a device-independent pixel (96 DPI).
#pragma once

#include <span>
#include <string_view>

namespace vantorel {

struct TwipsRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ControlPlace {
  std::string_view name;  // the control's object name
  TwipsRect rect;         // relative to its container
};

// The window's client area.
inline constexpr int kWindowWidthTwips = 7950;
inline constexpr int kWindowHeightTwips = 7470;

inline constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }

// Every control of the window, in the order of its pages.
std::span<const ControlPlace> WindowControlPlaces();

// The place of the control named `name`; a name missing from the table is a
// programming error (std::out_of_range).
const TwipsRect& ControlPlaceOf(std::string_view name);

}  // namespace vantorel
