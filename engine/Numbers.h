// Numbers that several units of the instrument compute with, defined once: pi and 2 pi as the
// tone generator uses them, and the slowest vibrato, which is the "Speed" parameter's minimum,
// the speed the vibrato table is sized for and the base of the depth in cents.
#pragma once

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinVibSpeed = 5.15;  // Hz
