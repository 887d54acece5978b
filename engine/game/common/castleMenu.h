#pragma once

class IScriptComponent;
class IScriptEnvironment;

// What the castle games' menu page scripts ask of the menu: the script components of its pages
// and items by id, their environments, named calls to them, and commands.

IScriptComponent* menuItem(const char* id);
IScriptEnvironment* menuItemEnvironment(const char* id);
// The item's script's answer, 0 when there is no such item.
int callMenuItem(const char* id, const char* function, const char* parameters = nullptr);
// A command of the menu's language ("setPage", "runSequence", ...); 0 without a menu.
int runMenuCommand(const char* command, const char* parameters);
