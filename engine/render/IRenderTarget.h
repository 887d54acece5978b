#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/kernel/IDependencyNode.h"

// A surface the renderer draws into once per frame. As a dependency node it is resolved after
// whatever it lists and before the perspective that shows it; the renderer keeps its device
// objects in the render-resource part.
class IRenderTarget : public IDependencyNode, public IRenderResource {
public:
    IRenderTarget() { classId = ClassID::RENDER_TARGET; }
};
