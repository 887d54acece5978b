#pragma once

// Small helpers shared across the engine.

#include <string>

// Heap copy of a text (free with std::free); NULL for NULL.
char* duplicateString(const char* text);

// A text from outside (a peer, a file) as a log line may hold it: printable ASCII and the
// printable characters of well-formed UTF-8 stay; every other byte (control bytes, DEL, bytes of
// no or of a broken UTF-8 sequence) is written as "\xNN" and a backslash as "\\", so that no
// byte of it moves the console's cursor, colours it, passes for a line of its own or spoils the
// log's text. NULL gives "".
std::string escapedText(const char* text);
std::string escapedText(const std::string& text);

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3.
float roundFloat(float x);

// Raises the value to the minimum, then lowers it to the maximum; NaN gives the minimum.
float clampFloat(float value, float minimum, float maximum);

// Whether a debugger was attached when the kernel lists were made.
extern bool gDebuggerAttached;

// The system's words for an error number ("File too large", "Permission denied"); for 0, which
// names no cause, "cause unknown".
const char* systemErrorText(int error);
