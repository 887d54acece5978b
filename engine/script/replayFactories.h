#pragma once

// Factory swaps for games that use replays: from the call on, every new object of the class id
// is the replay variant. Each replaces one factory word of the class registry and does nothing
// else.

// TRANSFORM makes cReplayTransform.
void useReplayTransforms();
// SCRIPT_ENVIRONMENT makes cReplayScriptEnvironment.
void useReplayScriptEnvironments();
