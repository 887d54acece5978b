#pragma once

#include "engine/kernel/IBase.h"

// The part of a view that the class registry hands out: an object base of its own, in the
// live-object list while the view exists. Code that receives a view from the registry converts
// it to the window component that contains it (dynamic_cast) before placing it in a perspective.
class IView : public IBase {
public:
    IView() { classId = ClassID::VIEW; }
};
