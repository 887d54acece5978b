#pragma once

// Small helpers shared across the engine.

// Heap copy of a text (free with std::free); NULL for NULL.
char* duplicateString(const char* text);

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3.
float roundFloat(float x);

// Raises the value to the minimum, then lowers it to the maximum; NaN gives the minimum.
float clampFloat(float value, float minimum, float maximum);

// Whether a debugger was attached when the kernel lists were made.
extern bool gDebuggerAttached;
