#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <list>

class IDependencySolver;
class cScriptComponent;

// Layers above the kernel plug into the main loop through these hooks; each is NULL until its
// module installs it.

// Dispatches the window messages waiting for this thread (the window global's pumpMessages);
// installed with the kernel module.
using tPumpMessagesHook = void (*)();
extern tPumpMessagesHook gPumpMessages;
// The replay system's per-frame step; installed with the replay system.
using tReplayStepHook = void (*)();
extern tReplayStepHook gReplaySystemStep;
// cScriptSystem::callFunction (component, function name, parameter text); installed by the
// script system.
using tScriptCallHook = int (*)(cScriptComponent* component, const char* functionName, const char* parameters);
extern tScriptCallHook gScriptCallFunction;

// The main loop and its timed events. Each pass updates the kernel timer, steps the replay
// system, counts the events down by the frame's elapsed milliseconds and fires the due ones,
// lets the solver resolve the dependency graph and drains the window messages.
class cScheduler : public IBase {
public:
    using tCallback = void (*)();
    enum tEventKind : int32_t { EVENT_CALLBACK = 0, EVENT_SCRIPT_CALL = 1 };
    struct tEvent {
        uint32_t id;
        tEventKind kind;
        tCallback function;
        cScriptComponent* scriptComponent;
        // The caller's text, not a copy: it must live as long as the event.
        const char* functionName;
        uint32_t remaining;
        // -1 for a one-shot event.
        int32_t period;
    };

    cScheduler();

    // Both answer the new event's id. A periodic event reloads its delay each time it fires
    // and lives as long as the scheduler; a one-shot event goes once it has fired.
    virtual uint32_t addScriptCallEvent(uint32_t delay, cScriptComponent* component, const char* functionName,
                                        bool periodic);
    virtual uint32_t addCallbackEvent(uint32_t delay, tCallback function, bool periodic);
    virtual void setSolver(IDependencySolver* newSolver) { solver = newSolver; }
    // Returns once quit has been called and the pass in progress has finished.
    virtual void run();
    virtual void quit() { running = 0; }

    bool isRunning() const { return running != 0; }
    const std::list<tEvent>& getEvents() const { return events; }

private:
    // Under "-lockstep" (lockstep.h): waits for the pass's grant, then reads the messages the
    // display made until then. False when the loop is to end instead.
    bool beginGrantedPass();
    uint32_t addEvent(tEvent event, uint32_t delay, bool periodic);
    // Counts every event down by the elapsed time and fires the due ones; lowers the wait
    // budget to the nearest remaining time.
    void fireDueEvents(uint32_t elapsed, uint32_t& wait);
    void fire(const tEvent& event, uint32_t remainingBefore);

    IDependencySolver* solver = nullptr;
    uint32_t nextEventId = 0;
    std::list<tEvent> events;
    uint8_t running = 0;
};
