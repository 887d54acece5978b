#pragma once

#include <cstdint>

namespace platform {

class cGfxDevice;

// Every object of the graphics layer is reference counted the way the Direct3D objects are: it
// is made with one reference and deleted when the last one is released.
class cGfxObject {
public:
    cGfxObject(const cGfxObject&) = delete;
    cGfxObject& operator=(const cGfxObject&) = delete;

    // Both answer the references left.
    virtual uint32_t addRef();
    virtual uint32_t release();

protected:
    cGfxObject() = default;
    virtual ~cGfxObject() = default;

private:
    uint32_t references = 1;
};

// An object that owns GL names. The device keeps a list of them: when the device (and with it
// the GL context) goes first, it frees their names and they live on as empty shells that
// draw nothing, so an object released late never calls into a context that is gone.
class cGfxResource : public cGfxObject {
public:
    // The device the object belongs to; NULL once the device has gone.
    cGfxDevice* getDevice() const { return device; }

    // Frees the GL names (safe to call twice). Every subclass calls it from its destructor.
    virtual void releaseGL() = 0;

protected:
    // A NULL device registers nothing until attachToDevice.
    explicit cGfxResource(cGfxDevice* device);
    ~cGfxResource() override;

    void attachToDevice(cGfxDevice* owner);

private:
    friend class cGfxDevice;
    cGfxDevice* device = nullptr;
    cGfxResource* previous = nullptr;
    cGfxResource* next = nullptr;
};

} // namespace platform
