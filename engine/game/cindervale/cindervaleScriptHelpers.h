#pragma once

// What the racing game's scripts share: the frame's seconds, their ini files loaded into their
// environments, the standard normalisation and a quotient safe from a divisor of 0.

class IConfigResource;
class IScriptEnvironment;

// The kernel timer's last frame in seconds; 0 without a timer.
float cindervaleFrameSeconds();
// The config loader's resource for the path, its base the environment, loaded; NULL when the
// loader is missing or knows no kind of that path.
IConfigResource* loadCindervaleScriptConfig(const char* path, IScriptEnvironment* environment);
// Releases a resource under the holder rule and clears the pointer.
void releaseCindervaleConfig(IConfigResource*& resource);
// v scaled to length 1; a zero vector stays zero.
void normaliseVector3(float* v);
// numerator / denominator, or whenZero where the denominator is 0. What a race divides by often
// comes from its files or its difficulty, which can make it 0: the quotient would be infinite or
// NaN, and the division traps where the crash report unmasks the floating-point exceptions.
float cindervaleQuotient(float numerator, float denominator, float whenZero);

class IObject;
class IRenderComponent;

// The intensity or visibility value of the object's near data (the factor its renderer fades it
// by). An object still on the shared record gets one of its own first. NULL without a
// space-partition component.
float* nearFactorOf(IObject* object);
// The object's render component (slot 1), or NULL.
IRenderComponent* renderComponentOfObject(IObject* object);
// Replaces the rotation-and-scale part of the object's local matrix (rows 0 to 2), keeping its
// position.
void setObjectRows(IObject* object, const float rows[3][3]);
// The object's world position (row 3 of its world matrix); false without a transform.
bool worldPositionOf(IObject* object, float position[3]);
