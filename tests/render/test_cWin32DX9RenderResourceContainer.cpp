/*
 * Checks how the container registers render resources and graphics objects, sums object sizes by
 * kind, reports them to the log and empties itself. The helper classes count releases and
 * deletions in integers owned by each test, so ownership is observed from outside: removing an
 * entry leaves the object alive, while releaseAll releases it. Render data shared by several
 * resources must be deleted only once.
 */
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"

#include "engine/base/IRenderResource.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxObject.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace {

using Container = cWin32DX9RenderResourceContainer;

// Counts calls to release and still forwards to the base, so normal reference counting goes on.
// The counter is held by reference and must outlive the object.
class cCountedObject : public platform::cGfxObject {
public:
    explicit cCountedObject(int& releases) : releases(releases) {}
    uint32_t release() override
    {
        ++releases;
        return cGfxObject::release();
    }

private:
    int& releases;
};

// Counts in its destructor, so a second delete of shared data would show as an extra count.
class cCountedRenderData : public cWin32DX9RenderData {
public:
    explicit cCountedRenderData(int& deletions) : deletions(deletions) {}
    ~cCountedRenderData() override { ++deletions; }

private:
    int& deletions;
};

class cResource : public IRenderResource {};

TEST(RenderResourceContainer, AddingTwiceAnswersTheFirstIndex)
{
    Container container;
    cResource a, b;
    int releases = 0;
    auto* object = new cCountedObject(releases);
    EXPECT_EQ(container.addResource(&a), 0);
    EXPECT_EQ(container.addResource(&b), 1);
    EXPECT_EQ(container.addResource(&a), 0);
    EXPECT_EQ(container.addUnknown(object, 10, Container::TEXTURE), 0);
    // A repeated add answers the old index and ignores the new size and kind: the texture total
    // stays 10, not 109.
    EXPECT_EQ(container.addUnknown(object, 99, Container::GEOMETRY), 0);
    EXPECT_EQ(container.getNResource(), 2u);
    EXPECT_EQ(container.getNUnknown(), 1u);
    EXPECT_EQ(container.totalSize(Container::TEXTURE), 10u);

    container.removeResource(&a);
    // The second removal finds nothing and must leave b registered.
    container.removeResource(&a);
    EXPECT_EQ(container.getNResource(), 1u);
    EXPECT_TRUE(container.hasResource(&b));
    container.removeUnknown(object);
    EXPECT_EQ(container.getNUnknown(), 0u);
    EXPECT_EQ(releases, 0);  // removing does not release
    // The container has let go of the object without releasing it, so the test gives up the
    // reference itself.
    object->release();
}

TEST(RenderResourceContainer, NullIsRefused)
{
    cCaptureLog log;
    Container container;
    EXPECT_EQ(container.addResource(nullptr), -1);
    EXPECT_EQ(container.addUnknown(nullptr, 1, Container::TEXTURE), -1);
    EXPECT_TRUE(log.contains("ASSERT resource != NULL"));
    EXPECT_TRUE(log.contains("ASSERT unknown != NULL"));
    EXPECT_EQ(container.getNResource() + container.getNUnknown(), 0u);
}

TEST(RenderResourceContainer, ReleaseAllReleasesObjectsAndUnbindsResourcesDeletingSharedDataOnce)
{
    Container container;
    int releases = 0;
    int deletions = 0;
    container.addUnknown(new cCountedObject(releases), 100, Container::TEXTURE);
    container.addUnknown(new cCountedObject(releases), 0, Container::NOT_COUNTED);
    // Two textures drawn with one record (the error texture's) and one of their own.
    auto* shared = new cCountedRenderData(deletions);
    cResource a, b, c;
    a.setRenderData(shared);
    b.setRenderData(shared);
    c.setRenderData(new cCountedRenderData(deletions));
    for (cResource* resource : {&a, &b, &c}) {
        // Both flags are set so that the check below can tell that only RESOURCE_BINDED is
        // cleared.
        resource->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
        container.addResource(resource);
    }

    container.releaseAll();
    EXPECT_EQ(releases, 2);
    // Three resources but two records: the shared one counts once, c's own once.
    EXPECT_EQ(deletions, 2);
    for (cResource* resource : {&a, &b, &c}) {
        EXPECT_EQ(resource->getRenderData(), nullptr);
        EXPECT_EQ(resource->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    }
    EXPECT_EQ(container.getNResource() + container.getNUnknown(), 0u);
}

TEST(RenderResourceContainer, PrintReportsCountsAndMegabytesKilobytesAndBytesByKind)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    Container container;
    int releases = 0;
    cCountedObject* objects[] = {new cCountedObject(releases), new cCountedObject(releases),
                                 new cCountedObject(releases), new cCountedObject(releases)};
    container.addUnknown(objects[0], 1048576, Container::TEXTURE);
    container.addUnknown(objects[1], 524288, Container::TEXTURE);
    container.addUnknown(objects[2], 1500, Container::GEOMETRY);
    // Raises the count of unknowns to four, but its 7 bytes appear in none of the size lines.
    container.addUnknown(objects[3], 7, Container::NOT_COUNTED);
    cResource resource;
    container.addResource(&resource);

    container.print();
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0], "4 unknowns, 1 resources\n");
    EXPECT_EQ(log.lines[1], "1Mb 512kB 0b used by texture\n");
    // 1500 bytes are 1 * 1024 + 476.
    EXPECT_EQ(log.lines[2], "0Mb 1kB 476b used by geometry\n");
    EXPECT_EQ(log.lines[3], "0Mb 0kB 0b used by render target\n");
    container.releaseAll();
}

} // namespace
