#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IRenderTarget;
class IShader;
class ITexture;
class cDisplayObject;
class cGeometry;
class cLodData;
class IMaterial;
class IRenderComponent;

// A quad that shows the pictures of render targets inside another render target (a small map,
// a mirror, a debug view). The display's object carries a render component that draws the
// quad with a material holding the targets' textures; the caller chooses its shader and render
// state and places the object like any other. Inserting the object inserts the display, which
// links every shown target before the render component, so each picture is drawn before it is
// shown.
class IDisplay : public IDependencyNode {
public:
    IDisplay() { classId = ClassID::DISPLAY; }

    virtual cDisplayObject* getDisplayObject() = 0;
    virtual void addRenderTarget(IRenderTarget* target) = 0;
    virtual void addTexture(ITexture* texture) = 0;
    virtual void setShader(IShader* shader) = 0;
    virtual void setRenderState(uint8_t state) = 0;
};

// Flat render targets on a quad from (-1, -1) to (1, 1) at depth 0.1: the n-th target's texture
// is sampled with the quad's n-th texture-coordinate set, which covers the part of the texture
// that the target fills.
class cDisplay : public IDisplay {
public:
    // A display holds at most this many targets: the count is eight bits.
    static constexpr size_t MAX_RENDER_TARGETS = 255;

    cDisplay();
    // The renderer drops the quad's and the material's device objects; the geometry, material,
    // LOD data and display object (with its render component) go.
    ~cDisplay() override;

    void print() override {}
    void echo() override {}
    // Once: each target is linked before the render component and inserted.
    void insert(cDependencyGraph* graph, int word) override;
    // Takes the links back; the targets stay in the graph.
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    cDisplayObject* getDisplayObject() override { return displayObject; }
    void addRenderTarget(IRenderTarget* target) override;
    void addTexture(ITexture* texture) override;
    void setShader(IShader* shader) override;
    void setRenderState(uint8_t state) override;

    cGeometry* getGeometry() const { return geometry; }
    IMaterial* getMaterial() const { return material; }
    uint8_t getNRenderTargets() const { return static_cast<uint8_t>(renderTargets.size()); }

protected:
    // The display's own render component name; the cube display has another.
    cDisplay(ClassID id, const char* renderComponentName);
    // The part of the target's texture that the target fills, and whether there is a texture.
    static bool textureExtent(IRenderTarget* target, float& u, float& v);
    // Appends the target and gives the material its texture; false when there is no room.
    bool appendTarget(IRenderTarget* target);
    // Lets the renderer build the quad anew after it changed.
    void unbindGeometry();

    cDisplayObject* displayObject = nullptr;
    cGeometry* geometry = nullptr;
    IMaterial* material = nullptr;
    IRenderComponent* renderComponent = nullptr;
    cLodData* lodData = nullptr;
    std::vector<IRenderTarget*> renderTargets;
    uint8_t inserted = 0;
};

// A cube-map render target unfolded as a cross of six square cells; each corner's
// texture coordinates are a corner of the unit cube, which the caller's shader turns into a
// direction into the cube map.
class cCubeDisplay : public cDisplay {
public:
    cCubeDisplay();

    // Not supported.
    void addTexture(ITexture* texture) override;
    // The first target builds the cross; every further one must have its extent.
    void addRenderTarget(IRenderTarget* target) override;

private:
    float uvX = 0.0f;
    float uvY = 0.0f;
};
