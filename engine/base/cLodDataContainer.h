#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <vector>

class cLodData;

// The registry of every LOD data (kernel singleton LOD_DATA_CONTAINER): the options scale all
// LOD and off distances through it, and the renderer binds and unbinds LOD resources through it.
class cLodDataContainer : public IBase {
public:
    cLodDataContainer();
    // LOD data still registered stay alive; they find no container when they go.
    ~cLodDataContainer() override;

    // Preloads every LOD data and hands it the container's two modifiers.
    virtual void applyModifiers();
    // Binds every base geometry that is loaded and not bound, and the base material's resources
    // when its shader and textures are loaded and not yet bound.
    virtual void bindAll();
    virtual void unbindLodData(cLodData* lodData);
    // The index of the entry, appended when it is not there yet.
    virtual uint32_t addLodData(cLodData* lodData);
    // The last entry moves into the removed one's place.
    virtual void removeLodData(cLodData* lodData);
    virtual void setOffModifier(float modifier) { offModifier = modifier; }
    virtual void setLodModifier(float modifier) { lodModifier = modifier; }

    uint32_t getNLodData() const { return static_cast<uint32_t>(lodDataList.size()); }
    cLodData* getLodData(uint32_t index) const { return index < lodDataList.size() ? lodDataList[index] : nullptr; }
    float getOffModifier() const { return offModifier; }
    float getLodModifier() const { return lodModifier; }

private:
    std::vector<cLodData*> lodDataList;
    float offModifier = 1.0f;
    float lodModifier = 1.0f;
};
