/*
 * Holds the one shared path buffer, which starts out empty.
 */
#include "engine/kernel/userDataFolder.h"

char gUserDataFolder[1024] = "";
