/*
 * Turns throttle, brake and wheel speeds into torque for a car's driven wheels, one fixed step at
 * a time. A step picks the gear ratio, works back from wheel speed to engine rpm, sets the clutch,
 * reads torque off the curve and shares it out. The stages pass results on through member fields,
 * so their order matters: the automatic shift judges the rpm left by the step before, the later
 * stages that of this step. The tables must be loaded first, and the throttle set again before
 * every step, because a gear change zeroes it.
 */
#include "engine/game/cindervale/cCindervaleCarEngine.h"

#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float INV_TWO_PI = 0.15915494f;

float clampRpm(float value, float minimum, float maximum)
{
    return std::max(std::min(value, maximum), minimum);
}

} // namespace

void cCindervaleCarEngine::setWheelRotationSpeed(int index, float value)
{
    if (index >= 0 && index < 4)
        wheelRotationSpeed[index] = value;
}

// The two values belong to drive modifiers 0 and 2. setDriveModifier stops short of both, so they
// only serve as far ends for blending with the plain lock, which holds at 1.
void cCindervaleCarEngine::setDifferentialLockRange(float atZero, float atTwo)
{
    differentialLockAtZero = atZero;
    differentialLockAtTwo = atTwo;
}

void cCindervaleCarEngine::setMaxTorqueRange(float atZero, float atTwo)
{
    maxTorqueAtZero = atZero;
    maxTorqueAtTwo = atTwo;
}

void cCindervaleCarEngine::setDriveModifier(float value)
{
    driveModifier = std::min(std::max(value, 0.4f), 1.6f);
}

void cCindervaleCarEngine::setThrottle(float value)
{
    if (value == 0.0f)
        launchRpm = std::max(launchRpm - 10.0f, 0.0f);
    // A gear change zeroes throttle but leaves throttleInput alone, which lets updateTorque tell a
    // shift from a released pedal and not brake with the engine during the shift.
    throttleInput = throttle = value;
}

void cCindervaleCarEngine::setControlLost(bool lost)
{
    if (!lost && controlLost) {
        // A launch rpm set beforehand is judged in place of the engine's own. With startRpm 5000
        // and startRpmLimit 500, 5300 earns the boost and 5500 does not.
        const float v = launchRpm != 0.0f ? launchRpm : rpm;
        launchActive = std::fabs(v - startRpm) < startRpmLimit;
        launchRpm = rpm;
    }
    controlLost = lost;
}

void cCindervaleCarEngine::clearGears()
{
    gearRatios.clear();
}

// The first ratio added lands at index 0, reverse, so gear 1 is a valid index only once a second
// one follows; updateGearbox checks for that.
void cCindervaleCarEngine::addGear(float ratio)
{
    if (gearRatios.size() < MAX_TABLE_ENTRIES)
        gearRatios.push_back(ratio);
    gear = 1;
}

void cCindervaleCarEngine::clearTorqueCurve()
{
    torqueCurveRpm.clear();
    torqueCurveTorque.clear();
}

void cCindervaleCarEngine::addTorquePoint(float pointRpm, float pointTorque)
{
    if (torqueCurveRpm.size() >= MAX_TABLE_ENTRIES)
        return;
    torqueCurveRpm.push_back(pointRpm);
    torqueCurveTorque.push_back(pointTorque);
}

void cCindervaleCarEngine::clearAll()
{
    clearGears();
    clearTorqueCurve();
}

void cCindervaleCarEngine::changeGear(int direction)
{
    const uint8_t before = gear;
    changeGearAtOnce(direction);
    if (gear != before)
        startGearChange();
}

void cCindervaleCarEngine::changeGearAtOnce(int direction)
{
    if (direction == 1 && gear < lastGear())
        gear++;
    else if (direction == 2 && gear != 0)
        gear--;
}

float cCindervaleCarEngine::getWheelTorque(int index) const
{
    if (controlLost || index < 0 || index >= 4)
        return 0.0f;
    return wheelTorque[index];
}

void cCindervaleCarEngine::step()
{
    updateGearbox();
    updateWheelRpm();
    updateEngineRpm();
    updateClutch();
    updateTorque();
    calcWheelTorques();
}

void cCindervaleCarEngine::updateGearbox()
{
    if (controlLost) {
        gear = 1;
        return;
    }
    if (shiftTimer > 0.0f) {
        const float q = shiftTime * 0.25f;
        if (shiftTimer > 2.5f * q)
            clutch = (shiftTimer - 2.5f * q) / q;
        else if (shiftTimer > 1.5f * q)
            clutch = 0.0f;
        else
            clutch = 1.0f - shiftTimer / (1.5f * q);
        throttle = 0.0f;
        // The timer loses 0.05 per 0.02 s step, so shiftTime is not in seconds: 0.4 lasts about
        // eight steps, or 0.16 s.
        shiftTimer -= 0.05f;
        if (shiftTimer < 0.0f) {
            shiftTimer = 0.0f;
            timeSinceShift = 0.0f;
        }
        return;
    }
    timeSinceShift += 0.02f;
    // A gearbox needs reverse and one forward gear; with fewer the car gets no drive at all.
    if (gearRatios.size() < 2) {
        gearRatio = previousGearRatio = 0.0f;
        return;
    }
    if (gear > lastGear())
        gear = static_cast<uint8_t>(lastGear());
    // Both shifts fall through to the ratio code below, so the new gear's ratio is in place before
    // the running timer makes later steps return early.
    if (rpm > upShiftRpm && gear != 0 && gear < lastGear()) {
        startGearChange();
        gear++;
    }
    if (rpm < downShiftRpm && gear > 1) {
        startGearChange();
        gear--;
    }
    const float r = gearRatios[gear];
    const float m = driveModifier - 1.0f;
    // With r = 3, gearRatioModifier 0.2 and driveModifier 1.5 the ratio drops by 0.3 to 2.7; nitro
    // shortens it further. The lower gear's ratio leaves nitro out.
    gearRatio = r - gearRatioModifier * r * m - nitro * nitroGearRatioModifier * r;
    if (gear != 0) {
        const float p = gearRatios[gear - 1];
        previousGearRatio = p - p * gearRatioModifier * m;
    }
}

void cCindervaleCarEngine::updateWheelRpm()
{
    const float* w4 = wheelRotationSpeed;
    float w = 0.0f;
    if (driveType == DRIVE_FRONT_WHEELS)
        w = (w4[0] + w4[1]) * INV_TWO_PI * 30.0f;
    else if (driveType == DRIVE_REAR_WHEELS)
        w = (w4[2] + w4[3]) * INV_TWO_PI * 60.0f;
    else if (driveType == DRIVE_ALL_WHEELS)
        w = (w4[2] + w4[3] + w4[1] + w4[0]) * INV_TWO_PI * 15.0f;
    // Holds the unscaled wheel rpm for now; the lower gear's ratio is applied further down, once
    // the reverse switch has settled the gear.
    previousGearWheelRpm = std::fabs(w);
    const float v = gearRatio * wheelRpmMod * w;
    // Spaces reverse switches about 51 steps, one second, apart, so that a brake held at
    // standstill cannot flip the gear on every step. v is signed: above 1 the wheels still turn
    // the way the gear drives them.
    if (reverseSwitchTimer >= 0.0f)
        reverseSwitchTimer -= 0.02f;
    if (v <= 1.0f && reverseSwitchTimer < 0.0f) {
        if (gear == 0 && brake >= 0.0f) {
            if (lastGear() > 0)
                gear = 1;
            reverseSwitchTimer = 1.0f;
        } else if (gear == 1 && brake > 0.0f) {
            gear = 0;
            reverseSwitchTimer = 1.0f;
        }
    }
    wheelRpm = std::fabs(v);
    if (gear > 1)
        previousGearWheelRpm = previousGearRatio * wheelRpmMod * previousGearWheelRpm;
    // Must be read before the clamp below, after which wheelRpm can no longer exceed maxRpm.
    atRevLimit = std::fabs(v) > maxRpm;
    wheelRpm = std::min(wheelRpm, maxRpm);
    previousGearWheelRpm = std::min(previousGearWheelRpm, maxRpm);
}

void cCindervaleCarEngine::updateEngineRpm()
{
    const float entryLaunchRpm = launchRpm;
    if (entryLaunchRpm != 0.0f) {
        if (wheelRpm > entryLaunchRpm) {
            launchRpm = 0.0f;
            rpm = wheelRpm;
        } else if (launchActive) {
            rpm = soundRpm = entryLaunchRpm;
        }
    }
    if (controlLost) {
        // Free revving before the start.
        const float span = maxRpm - minRpm;
        // An analog throttle seeks a matching rpm between minRpm and maxRpm; otherwise any
        // throttle at all revs the engine up.
        const bool falls = analogThrottle ? rpm > minRpm + span * throttle : throttle == 0.0f;
        // With limits 1000 and 8000, 4000 rpm falls by 7000 * 0.6 * 0.013 = 54.6 a step. Using 1.1
        // instead of 1 leaves some rate at maxRpm, or the engine could never come down from there.
        if (falls)
            rpm -= span * (1.1f - rpm / maxRpm) * 0.013f;
        else
            rpm += span * (1.1f - rpm / maxRpm) * 0.02f;
        soundRpm = rpm;
    } else {
        rpm = wheelRpm;
        previousGearRpm = previousGearWheelRpm;
        if (throttle == 0.0f) {
            // Off the throttle the engine lags the wheels by up to 400 rpm: at half of maxRpm, by
            // 200.
            const float d = wheelRpm / maxRpm * 10000.0f * 0.04f;
            rpm -= d;
            previousGearRpm -= d;
            soundRpm -= 0.1f;
        } else {
            soundRpm += 0.1f;
        }
        // The start's hold lowers the heard rpm by ten a step only until the wheels catch up with
        // it (cleared above): renewing it from its value at entry then would keep it running below
        // zero, the heard rpm at the bottom for the rest of the race.
        if (launchRpm != 0.0f && !launchActive) {
            soundRpm = entryLaunchRpm;
            launchRpm = entryLaunchRpm - 10.0f;
        } else {
            // A weighted mean, 1.1 parts old to 1 part new over 2.1, which smooths the heard rpm:
            // 3000 heard and 5100 real give 4000.
            soundRpm = (soundRpm * 1.1f + rpm) * 0.4761905f;
        }
    }
    rpm = clampRpm(rpm, minRpm, maxRpm);
    previousGearRpm = clampRpm(previousGearRpm, minRpm, maxRpm);
    soundRpm = clampRpm(soundRpm, minRpm, maxRpm);
}

void cCindervaleCarEngine::updateClutch()
{
    const float r = rpm;
    const float w = wheelRpm;
    // An engine and wheels both at rest are coupled (the ratio would be 0 / 0).
    if (r >= w)
        clutch = r != 0.0f ? w / r : 1.0f;
    else
        clutch = cindervaleQuotient(r, w, 1.0f);
    wheelRpm = w * clutch;
    if ((wheelRpm > r && throttle == 0.0f) || (wheelRpm < r && throttle != 0.0f))
        clutch = std::min(clutch + 0.2f, 1.0f);
    if (r > wheelRpm && throttle == 0.0f)
        clutch = 0.0f;
    // Whatever the ratio above gave, updateTorque gets a clutch between 0.8 and 1.
    if (clutch < 0.8f)
        clutch = 0.8f;
}

void cCindervaleCarEngine::updateTorque()
{
    const size_t points = torqueCurveRpm.size();
    float previousTorque = 0.0f;
    if (points >= 2) {
        for (size_t i = 0; i + 1 < points; i++) {
            const float x0 = torqueCurveRpm[i];
            const float x1 = torqueCurveRpm[i + 1];
            const float y0 = torqueCurveTorque[i];
            const float y1 = torqueCurveTorque[i + 1];
            // Points must rise in rpm and reach past maxRpm, as only a segment holding the rpm
            // sets the torque. The half-open test also keeps x1 - x0 above zero. Between (2000,
            // 0.6) and (4000, 1.0), 3000 rpm gives 0.8.
            if (rpm >= x0 && rpm < x1)
                torque = y0 + (y1 - y0) * (rpm - x0) / (x1 - x0);
            if (previousGearRpm >= x0 && previousGearRpm < x1)
                previousTorque = y0 + (y1 - y0) * (previousGearRpm - x0) / (x1 - x0);
        }
    }
    // Blends peak torque around modifier 1: with 400 there and 500 at two, a modifier of 1.5 gives
    // 450.
    float t = maxTorque;
    if (driveModifier > 1.0f)
        t = (maxTorqueAtTwo - maxTorque) * (driveModifier - 1.0f) + maxTorque;
    else if (driveModifier < 1.0f)
        t = (maxTorque - maxTorqueAtZero) * driveModifier + maxTorqueAtZero;
    // The top gear has no gear to shift up into, nor has reverse: at the rev limit both hold the
    // car back (reverse would otherwise back as fast as the car's drag allows).
    const bool limited = atRevLimit && (gear == lastGear() || gear == 0);
    if (throttleInput == 0.0f && !limited) {
        torque = gearRatio * clutch * torque * t * -0.5f;
        for (float speed : wheelRotationSpeed) {
            // Engine braking acts against the gear's direction, so on a wheel already turning that
            // way it would add speed instead of taking it off.
            if ((speed < 0.0f && gearRatio > 0.0f) || (speed > 0.0f && gearRatio < 0.0f)) {
                torque = 0.0f;
                break;
            }
        }
    } else {
        torque = throttle * gearRatio * clutch * torque * t;
        // Kicks down when the lower gear would pull harder by more than 10. The 0.95 margin keeps
        // the engine from landing at upShiftRpm and shifting straight back up. During a shift
        // throttle is 0, so this cannot fire again.
        if (gear > 1 && previousGearRatio * throttle * t * previousTorque - torque > 10.0f &&
            previousGearRpm < upShiftRpm * 0.95f) {
            startGearChange();
            gear--;
        }
    }
    if (driveType == DRIVE_FRONT_WHEELS || driveType == DRIVE_REAR_WHEELS)
        torque *= 0.5f;
    else if (driveType == DRIVE_ALL_WHEELS)
        torque *= 0.25f;
    // Replaces the torque after the split above, so this value goes to each driven wheel
    // undivided. Its sign opposes the gear: ratio 0.9, clutch 1 and t 400 give -288, a negative
    // ratio a positive torque.
    if (limited)
        torque = -std::copysign(std::fabs(gearRatio * clutch * t * 0.8f), gearRatio);
    if (rpm < maxRpm)
        torque += std::fabs(nitro * throttle * nitroTorqueModifier * torque);
    // The boost fades as the wheels catch up: a multiplier of 0.5 gives 1.5 times the torque at
    // standstill and 1.25 at half the launch rpm. Once they pass it, updateEngineRpm zeroes
    // launchRpm and this test fails.
    if (launchActive && rpm < launchRpm) {
        const float f = clampFloat(cindervaleQuotient(wheelRpm, launchRpm, 1.0f), 0.0f, 1.0f);
        torque *= (1.0f - f) * startRpmTorqueMultiplier + 1.0f;
    }
}

void cCindervaleCarEngine::calcWheelTorques()
{
    if (gearRatio == 0.0f)
        return;
    const float* w4 = wheelRotationSpeed;
    if (driveType == DRIVE_FRONT_WHEELS) {
        const float s = w4[0] != 0.0f && w4[1] != 0.0f ? w4[0] / w4[1] : 1.0f;
        wheelTorque[0] = torque * s;
        wheelTorque[1] = torque / s;
    } else if (driveType == DRIVE_REAR_WHEELS) {
        const float a = std::fabs(w4[2]);
        const float b = std::fabs(w4[3]);
        float sL = 1.0f;
        float sR = 1.0f;
        if (a > 1.0f && b > 1.0f) {
            sL = a / b;
            sR = b / a;
        }
        float lock = differentialLock;
        if (driveModifier < 1.0f)
            lock = (differentialLockAtZero - differentialLock) * (1.0f - driveModifier) + differentialLock;
        else if (driveModifier > 1.0f)
            lock = (1.0f - (driveModifier - 1.0f)) * (differentialLock - differentialLockAtTwo) + differentialLockAtTwo;
        // The lock bounds how far a share may stray from 1. Lock 0.3 in a ratio of 3 gives k =
        // 0.1, so rear wheels at 60 and 50, a quotient of 1.2, are held to 1.1.
        const float k = lock / gearRatio;
        auto share = [&](float s) {
            s = clampFloat(s, 1.0f - k, 1.0f + k);
            // Shrinks small speed differences so the split hardly reacts to them: at full throttle
            // 0.02 becomes 0.008, while 0.05 would stay 0.05, so the curve has no jump there.
            float e = s - 1.0f;
            if (std::fabs(e) < 0.05f)
                e = e * 20.0f * throttle * e;
            return clampFloat(differentialRatio / gearRatio * e + 1.0f, 1.0f - k, 1.0f + k);
        };
        rearLeftShare = share(sL);
        rearRightShare = share(sR);
        wheelTorque[2] = torque * rearLeftShare;
        wheelTorque[3] = torque * rearRightShare;
    } else {
        logAssertFailed(ILog::GAME, "cCindervaleCarEngine::calcWheelTorques", __FILE__, __LINE__, "FAILED");
    }
}
