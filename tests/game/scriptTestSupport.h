/*
 * Gives each test a private kernel that can build script environments, components, transforms and
 * objects, and sets its own timer, script system and struct container as that kernel's instances.
 * A test makes its scripts through the kernel, then reads and writes their parameters by name with
 * the static helpers. The three instances are members of the fixture, so the destructor takes them
 * out of the kernel before they are destroyed.
 */
#pragma once

// A registry of its own for tests of the modules' scripts and components: the script system,
// environments, script components, transforms and objects, and a frame clock the test sets.
// The log records every line.

#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptComponent.h"
#include "engine/script/cScriptEnvironment.h"
#include "engine/script/cScriptSystem.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"
#include "support/cTestKernelTimer.h"

#include <gtest/gtest.h>

#include <cstring>

class cScriptTest : public ::testing::Test {
protected:
    cScriptTest()
    {
        kernel.factory(ClassID::SCRIPT_ENVIRONMENT) = kernelFactory<cScriptEnvironment>;
        kernel.factory(ClassID::SCRIPT_COMPONENT) = kernelFactory<cScriptComponent>;
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        kernel.factory(ClassID::OBJECT) = kernelFactory<cObject>;
        kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        kernel.instance(ClassID::SCRIPT_SYSTEM) = &scriptSystem;
        kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = &structs;
    }
    ~cScriptTest() override
    {
        kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
        kernel.instance(ClassID::SCRIPT_SYSTEM) = nullptr;
        kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = nullptr;
    }

    static float floatOf(IScriptEnvironment* environment, const char* name)
    {
        // A missing parameter gives -12345, a value no test is likely to expect, so the comparison
        // fails instead of the test reading through null.
        const auto* value = static_cast<const float*>(environment->getParameter(name));
        return value ? *value : -12345.0f;
    }
    static int32_t intOf(IScriptEnvironment* environment, const char* name)
    {
        const auto* value = static_cast<const int32_t*>(environment->getParameter(name));
        return value ? *value : -12345;
    }
    // The name must belong to a float parameter: the write goes straight through the pointer, and
    // the cast from an untyped pointer checks nothing.
    static void setFloat(IScriptEnvironment* environment, const char* name, float value)
    {
        *static_cast<float*>(environment->getParameter(name)) = value;
    }
    static void setInt(IScriptEnvironment* environment, const char* name, int32_t value)
    {
        *static_cast<int32_t*>(environment->getParameter(name)) = value;
    }

    // Members are destroyed from the bottom up, so the container, script system and timer go while
    // the kernel still exists.
    cCaptureLog log;
    cLocalKernel local;
    cKernel& kernel = local.kernel;
    cTestKernelTimer timer;
    cScriptSystem scriptSystem;
    cNativeStructContainer structs;
};
