/*
 * Drives the main loop: run() repeats a pass while running is set, and the wait that fireDueEvents
 * lowers is the one the solver then gets. quit() only clears the flag, so when a callback, the
 * solver or a message calls it, the rest of that pass still runs. With lockstep on,
 * beginGrantedPass opens each pass and reads the messages there instead of at the end. The timer,
 * the solver and the hooks may each be absent, and their step is then skipped.
 */
#include "engine/kernel/cScheduler.h"

#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/lockstep.h"

#include <cstdio>

tPumpMessagesHook gPumpMessages = nullptr;
tReplayStepHook gReplaySystemStep = nullptr;
tScriptCallHook gScriptCallFunction = nullptr;

namespace {

IKernelTimer* kernelTimer()
{
    return gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr;
}

} // namespace

cScheduler::cScheduler()
{
    classId = ClassID::SCHEDULER;
}

uint32_t cScheduler::addEvent(tEvent event, uint32_t delay, bool periodic)
{
    // Ids count up from 0, so 0 is a valid id and cannot stand for failure.
    event.id = nextEventId++;
    event.remaining = delay;
    // A period must stay apart from the one-shot mark -1.
    event.period = periodic ? static_cast<int32_t>(delay > INT32_MAX ? INT32_MAX : delay) : -1;
    events.push_back(event);
    return event.id;
}

uint32_t cScheduler::addScriptCallEvent(uint32_t delay, cScriptComponent* component, const char* functionName,
                                        bool periodic)
{
    return addEvent({0, EVENT_SCRIPT_CALL, nullptr, component, functionName, 0, 0}, delay, periodic);
}

uint32_t cScheduler::addCallbackEvent(uint32_t delay, tCallback function, bool periodic)
{
    return addEvent({0, EVENT_CALLBACK, function, nullptr, nullptr, 0, 0}, delay, periodic);
}

void cScheduler::run()
{
    running = 1;
    if (IKernelTimer* timer = kernelTimer())
        timer->update();
    const bool granted = isLockstep();
    while (running) {
        if (granted && !beginGrantedPass())
            break;
        IKernelTimer* timer = kernelTimer();
        if (timer)
            timer->update();
        if (gReplaySystemStep)
            gReplaySystemStep();
        // Without a timer no time passes, yet an event with 0 remaining still fires.
        const uint32_t elapsed = timer ? timer->getDeltaMilliseconds() : 0;
        // The solver's budget is at most 1000 ms: with events left at 300 and 40 it gets 40.
        uint32_t wait = 1000;
        fireDueEvents(elapsed, wait);
        if (solver)
            solver->resolve(wait, 0);
        // Under the frame grants the messages are read at the next pass's start, with what the
        // display made until its grant.
        if (!granted && gPumpMessages)
            gPumpMessages();
    }
}

bool cScheduler::beginGrantedPass()
{
    for (;;) {
        const tFrameGrant grant = awaitFrameGrant();
        if (grant == FRAME_GRANTED)
            break;
        if (grant == FRAME_GRANTS_ENDED) {
            LOG_MSG(KERNEL, "The frame grants have ended: the main loop ends.");
            running = 0;
            return false;
        }
        // A signal broke the wait: a stop is a message now.
        if (gPumpMessages)
            gPumpMessages();
        // The messages just read may have called quit; without this test the loop would go back to
        // waiting for a grant.
        if (!running)
            return false;
    }
    beginLockstepFrame();
    if (gPumpMessages)
        gPumpMessages();
    return running != 0;
}

void cScheduler::fireDueEvents(uint32_t elapsed, uint32_t& wait)
{
    // Every event is counted down by the whole frame, also after another one fired, and
    // events added by a callback wait for the next pass: none fires before its delay.
    size_t toVisit = events.size();
    for (auto it = events.begin(); toVisit > 0; --toVisit) {
        tEvent& event = *it;
        if (event.remaining > elapsed) {
            event.remaining -= elapsed;
        } else {
            // The event is a reference into the list, which stays valid when the callback adds
            // events; a one-shot is erased only after the call returns.
            fire(event, event.remaining);
            if (event.period < 0) {
                it = events.erase(it);
                continue;
            }
            // The full period again, whatever the overshoot: 10 left, 16 elapsed and a period of
            // 100 give 100, not 94.
            event.remaining = static_cast<uint32_t>(event.period);
        }
        if (event.remaining < wait)
            wait = event.remaining;
        ++it;
    }
}

void cScheduler::fire(const tEvent& event, uint32_t remainingBefore)
{
    if (event.kind == EVENT_CALLBACK) {
        if (event.function)
            event.function();
        return;
    }
    char parameters[32];
    // The script gets the time that was left before this frame, as decimal text: "10" for 10 left.
    std::snprintf(parameters, sizeof(parameters), "%u", remainingBefore);
    if (gScriptCallFunction)
        gScriptCallFunction(event.scriptComponent, event.functionName, parameters);
    else
        LOG_WRN(KERNEL, "No script system for the call <%s>!", event.functionName ? event.functionName : "");
}
