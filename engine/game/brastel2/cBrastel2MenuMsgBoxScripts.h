#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"

// The yes-or-no questions of the menu, one page script each, keeping their values in plain named
// parameters. Every other call answers 0.

// What the three share: nothing to do at init, per frame or at kill.
class cBrastel2QuestionScript : public IScript {
public:
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
};

// "messageBoxSelectTutorial": "setTutorial" sends the map to the tutorial's territory;
// "setTutorialSkipped" records that the player chose not to play it.
class cBrastel2MenuMsgBoxSelectTutorialScript : public cBrastel2QuestionScript {
public:
    IScriptEnvironment* createEnvironment() override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// "messageBoxDeleteProgress": "deleteProgress" deletes the progress of its "difficulty";
// "onShow" makes "no" the active item.
class cBrastel2MenuMsgBoxDeleteProgressScript : public cBrastel2QuestionScript {
public:
    IScriptEnvironment* createEnvironment() override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The delete-player question: "deleteProfile" has the profiles page delete the selected player;
// "onShow" makes "no" the active item.
class cBrastel2MenuMsgBoxDeleteProfileScript : public cBrastel2QuestionScript {
public:
    IScriptEnvironment* createEnvironment() override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuMsgBoxSelectTutorialScriptResource = tBrastel2ScriptResource<cBrastel2MenuMsgBoxSelectTutorialScript>;
using cBrastel2MenuMsgBoxDeleteProgressScriptResource = tBrastel2ScriptResource<cBrastel2MenuMsgBoxDeleteProgressScript>;
using cBrastel2MenuMsgBoxDeleteProfileScriptResource = tBrastel2ScriptResource<cBrastel2MenuMsgBoxDeleteProfileScript>;
