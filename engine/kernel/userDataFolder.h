#pragma once

// The user data folder, "<home>\Documents\Kovrane\" with its trailing separator, or empty when
// it could not be made. The launcher fills it at start-up; dumps and saves go there.
extern char gUserDataFolder[1024];
