#pragma once

#include <cstdint>
#include <vector>

// The engine, clutch, automatic gearbox and differential of one racing car. Its owner (the car
// control script) loads the tables, sets the inputs once per physics step, runs step and reads
// four wheel torques back. Every constant rate below is per physics step of 0.02 s.
//
// Wheel order everywhere: front left, front right, rear left, rear right. Gear 0 is reverse,
// gear 1 the first forward gear.
class cCindervaleCarEngine {
public:
    enum tDriveType : int32_t {
        DRIVE_ALL_WHEELS = 0,
        DRIVE_FRONT_WHEELS = 1,
        DRIVE_REAR_WHEELS = 2,
    };
    // The gear and torque-point counts are 8-bit.
    static constexpr int MAX_TABLE_ENTRIES = 255;

    void setMaxTorque(float value) { maxTorque = value; }
    void setShiftTime(float value) { shiftTime = value; }
    void setDifferentialLock(float value) { differentialLock = value; }
    void setWheelRpmMod(float value) { wheelRpmMod = value; }
    void setGearRatioModifier(float value) { gearRatioModifier = value; }
    void setNitroTorqueModifier(float value) { nitroTorqueModifier = value; }
    void setNitroGearRatioModifier(float value) { nitroGearRatioModifier = value; }
    void setWheelRadius(float value) { wheelRadius = value; }
    void setDifferentialRatio(float value) { differentialRatio = value; }
    void setMinRpm(float value) { minRpm = value; }
    void setMaxRpm(float value) { maxRpm = value; }
    void setUpShiftRpm(float value) { upShiftRpm = value; }
    void setDownShiftRpm(float value) { downShiftRpm = value; }
    void setIdleRpm(float value) { idleRpm = value; }
    void setDriveType(int32_t value) { driveType = value; }
    void setAnalogThrottle(bool value) { analogThrottle = value; }
    void setStartRpmTorqueMultiplier(float value) { startRpmTorqueMultiplier = value; }
    void setStartRpm(float value) { startRpm = value; }
    void setStartRpmLimit(float value) { startRpmLimit = value; }
    void setLaunchRpm(float value) { launchRpm = value; }
    void setNitro(float value) { nitro = value; }
    void setBrake(float value) { brake = value; }
    // index 0..3; others are ignored.
    void setWheelRotationSpeed(int index, float value);
    void setDifferentialLockRange(float atZero, float atTwo);
    void setMaxTorqueRange(float atZero, float atTwo);
    // Kept within 0.4 .. 1.6.
    void setDriveModifier(float value);
    // A throttle of 0 also lowers the launch rpm by 10, not below 0.
    void setThrottle(float value);
    // Giving control back decides whether the launch boost is active.
    void setControlLost(bool lost);

    void clearGears();
    // Appends a ratio; the gear becomes the first forward gear.
    void addGear(float ratio);
    void clearTorqueCurve();
    void addTorquePoint(float rpm, float torque);
    void clearAll();
    // 1 up, 2 down, starting a gear change; the car scripts shift automatically instead.
    void changeGear(int direction);
    void changeGearAtOnce(int direction);

    uint8_t getGear() const { return gear; }
    float getThrottle() const { return throttle; }
    float getRearLeftShare() const { return rearLeftShare; }
    float getRearRightShare() const { return rearRightShare; }
    float getRpmRatio() const { return soundRpm / maxRpm; }
    float getRpm() const { return rpm; }
    float getGearRatio() const { return gearRatio; }
    uint8_t getNumGears() const { return static_cast<uint8_t>(gearRatios.size()); }
    uint8_t getNumTorquePoints() const { return static_cast<uint8_t>(torqueCurveRpm.size()); }
    int32_t getDriveType() const { return driveType; }
    bool isControlLost() const { return controlLost; }
    bool isLaunchActive() const { return launchActive; }
    float getLaunchRpm() const { return launchRpm; }
    float getDriveModifier() const { return driveModifier; }
    // 0 while control is lost.
    float getWheelTorque(int index) const;

    // updateGearbox, updateWheelRpm, updateEngineRpm, updateClutch, updateTorque,
    // calcWheelTorques, in this order.
    void step();

private:
    void startGearChange() { shiftTimer = shiftTime; }
    void updateGearbox();
    void updateWheelRpm();
    void updateEngineRpm();
    void updateClutch();
    void updateTorque();
    void calcWheelTorques();
    int lastGear() const { return static_cast<int>(gearRatios.size()) - 1; }

    std::vector<float> torqueCurveRpm;
    std::vector<float> torqueCurveTorque;
    std::vector<float> gearRatios;
    float reverseSwitchTimer = 0.0f;
    float differentialRatio = 0.0f;
    float rearLeftShare = 1.0f;
    float rearRightShare = 1.0f;
    float maxTorque = 0.0f;
    float shiftTime = 0.0f;
    float shiftTimer = 0.0f;
    float differentialLock = 0.3f;
    float wheelRpmMod = 0.0f;
    float differentialLockAtZero = 1.0f;
    float differentialLockAtTwo = 0.1f;
    float gearRatio = 0.0f;
    float previousGearRatio = 0.0f;
    float gearRatioModifier = 0.0f;
    float nitroTorqueModifier = 0.0f;
    float nitroGearRatioModifier = 0.0f;
    float driveModifier = 1.0f;
    float maxTorqueAtZero = 0.0f;
    float maxTorqueAtTwo = 1.0f;
    uint8_t gear = 1;
    int32_t driveType = DRIVE_ALL_WHEELS;
    float wheelRadius = 0.0f;
    float clutch = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    float previousGearRpm = 0.0f;
    float previousGearWheelRpm = 0.0f;
    float rpm = 0.0f;
    float soundRpm = 0.0f;
    float throttleInput = 0.0f;
    float minRpm = 0.0f;
    float maxRpm = 1.0f;
    float upShiftRpm = 5000.0f;
    float downShiftRpm = 2000.0f;
    float idleRpm = 0.0f;
    float timeSinceShift = 0.0f;
    float torque = 0.0f;
    float wheelRpm = 0.0f;
    float wheelRotationSpeed[4] = {};
    float wheelTorque[4] = {};
    float nitro = 0.0f;
    float launchRpm = 0.0f;
    float startRpmTorqueMultiplier = 0.0f;
    float startRpm = 0.0f;
    float startRpmLimit = 0.0f;
    bool atRevLimit = false;
    bool controlLost = false;
    bool launchActive = false;
    bool analogThrottle = false;
};
