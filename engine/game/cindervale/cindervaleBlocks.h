#pragma once

#include <cstdint>

class IScriptEnvironment;

// Reaching the race's parameter blocks by member name. A block that belongs to another script
// (summary, window, message box, scoring, effects) is read through its registered descriptor,
// so the race code needs only the names both sides agree on; a missing descriptor, block or
// member answers NULL and the caller skips its step.

// The member inside a block of the struct registered under structName.
void* cindervaleStructMember(const char* structName, void* block, const char* member);

template <class T> T* cindervaleMember(const char* structName, void* block, const char* member)
{
    return static_cast<T*>(cindervaleStructMember(structName, block, member));
}

// A parameter of an environment (a native struct's member by its name), NULL when absent.
template <class T> T* cindervaleParameter(IScriptEnvironment* environment, const char* name);

// The kernel timer's frame time in seconds (cindervaleFrameSeconds).
#include "engine/game/cindervale/cindervaleScriptHelpers.h"

// The localised text of a refname (the refname itself without a language kit).
const char* cindervaleLocText(const char* refname);

// Writes a text into a fixed-size member, cut to fit.
void cindervaleSetText(char* member, uint32_t size, const char* text);
template <uint32_t N> void cindervaleSetText(char (&member)[N], const char* text)
{
    cindervaleSetText(member, N, text);
}

#include "engine/base/IScriptEnvironment.h"

template <class T> T* cindervaleParameter(IScriptEnvironment* environment, const char* name)
{
    return environment ? static_cast<T*>(environment->getParameter(name)) : nullptr;
}

// A number parameter written or read as its type says (float or int32); absent ones are
// skipped (the read answers the fallback).
void cindervaleSetNumber(IScriptEnvironment* environment, const char* name, float value);
float cindervaleGetNumber(IScriptEnvironment* environment, const char* name, float fallback = 0.0f);

