#pragma once

#include "engine/kernel/IBase.h"

class IObject;

// Holders of ready-made objects, made through the class registry: a directional light, a point
// light (an object with a light component in slot 4 and a space partition component in slot 2)
// and a bare object. Each owns its object and releases it when it goes.
class cLight : public IBase {
public:
    cLight();
    ~cLight() override;
    virtual IObject* getObject() { return object; }

protected:
    // The light component's type: 0 directional, 1 point.
    explicit cLight(int32_t lightType);

    IObject* object = nullptr;
};

class cPointLight : public cLight {
public:
    cPointLight();
};

class cParticle : public IBase {
public:
    cParticle();
    ~cParticle() override;
    virtual IObject* getObject() { return object; }

private:
    IObject* object = nullptr;
};
