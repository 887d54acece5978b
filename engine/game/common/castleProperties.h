#pragma once

class IScriptEnvironment;

// The level properties of the castle games' level rules ("%s %s": a name and a value).
// "backgroundMaterial" V makes the materials "background", "background_b" and
// "background_mask" resolve to V, V_b and V_mask until the aliases are removed.
void aliasBackgroundMaterials(const char* value);
// Writes the value into the environment's parameter of that name: int32, float or text. 1 when
// written, -1 (with a warning) for a name the environment lacks or a type of no such kind.
int setCastleParameterText(IScriptEnvironment* environment, const char* name, const char* value);
