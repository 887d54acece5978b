/*
 * Pairs a plain struct holding one message box's state with the descriptor class whose constructor
 * lists that same struct's fields.
 */
#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IScriptEnvironment;
class cCindervaleGameWindowScriptInputComponent;

// The tutorial message box's block: up to seven lines, the labels that show them, the Enter
// pulse and the switch.
class cCindervaleMessageBoxScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleMessageBoxScriptNativeStruct";
    static constexpr int NUM_MESSAGEBOX_LINES = 7;

    struct tStruct {
        ILevel* level;
        cCindervaleGameWindowScriptInputComponent* inputComponent;
        IScriptEnvironment* hudScriptEnvironment;
        IScriptEnvironment* loopScriptEnvironment;
        float keyReturn;
        float showNextLineTime;
        // A row holds at most 127 characters and the terminator. The row count follows the
        // constant, but the labels below are seven separate members, so a larger constant alone
        // would give lines without a label.
        char messageText[NUM_MESSAGEBOX_LINES][128];
        void* tutorial_text_0;
        void* tutorial_text_1;
        void* tutorial_text_2;
        void* tutorial_text_3;
        void* tutorial_text_4;
        void* tutorial_text_5;
        void* tutorial_text_6;
        uint8_t inputComponentIndex;
        uint8_t visible;
        uint8_t lastVisible;
        // Fills the three single-byte fields up to four, so this gap is a named member and not
        // hidden padding.
        char padding[1];
    };

    cCindervaleMessageBoxScriptNativeStruct();
};
