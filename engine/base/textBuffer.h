#pragma once

#include <cstddef>
#include <string>

// Resource names pass through fixed-size text buffers (shader names 128 bytes, shader paths 260,
// texture names 256). These copies never write past the buffer: a text that does not fit is cut
// to size - 1 characters and reported as "Buffer too small!" with "ASSERT FAILED".

// Copies the text between the first and the last double quote when the input holds two of them,
// else the whole input. Answers false when the text had to be cut (or an argument was bad).
bool trim(const char* inputStr, char* outputStr, size_t size);

// Cuts the text to what a buffer of the size holds, reporting a cut. Answers whether it fit.
bool fitToBuffer(std::string& text, size_t size);
