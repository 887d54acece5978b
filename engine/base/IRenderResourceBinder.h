#pragma once

class IGeometry;
class IMaterial;
class IShader;
class ITexture;

// What the resources and their managers ask of the renderer: to make and drop the device
// objects of a resource. The renderer lives above this layer; it implements this interface,
// and code here reaches it through getRenderResourceBinder.
class IRenderResourceBinder {
public:
    virtual ~IRenderResourceBinder() = default;

    virtual void bindGeometry(IGeometry* geometry) = 0;
    virtual void unBindGeometry(IGeometry* geometry) = 0;
    virtual void unBindShader(IShader* shader) = 0;
    virtual void bindShader(IShader* shader) = 0;
    virtual void bindTexture(ITexture* texture) = 0;
    virtual void unBindTexture(ITexture* texture) = 0;
};

// The RENDER singleton, or NULL while there is none.
IRenderResourceBinder* getRenderResourceBinder();

// Binds each texture of the material that lacks RESOURCE_BINDED, then its shader when that
// lacks it.
void bindMaterialResources(IMaterial* material, IRenderResourceBinder* renderer);
// Unbinds each bound texture of the material (not render-target views), then its shader when
// bound.
void unBindMaterialResources(IMaterial* material, IRenderResourceBinder* renderer);
