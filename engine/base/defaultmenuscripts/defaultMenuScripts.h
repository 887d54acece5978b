#pragma once

// Registers the three default menu scripts with the script system ("defaultPageScript",
// "defaultButtonScript", "defaultItemAnimatorScript") and their native structs with the
// native-struct container, each where that singleton exists.
void registerDefaultMenuScripts();
