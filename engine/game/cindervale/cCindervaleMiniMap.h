#pragma once

#include <cstdint>
#include <vector>

class IObject;

// The minimap's car markers: each marker object copies its car's position and rotation every
// frame; the car's world matrix is kept current by the car's transform.
class cCindervaleMiniMap {
public:
    cCindervaleMiniMap() = default;
    ~cCindervaleMiniMap();
    cCindervaleMiniMap(const cCindervaleMiniMap&) = delete;
    cCindervaleMiniMap& operator=(const cCindervaleMiniMap&) = delete;

    void addMarker(IObject* tracked, IObject* marker);
    // Every marker takes its car's position (row 3) and rotation rows.
    void update();
    // Hides or shows the markers of that car only.
    void setCarVisible(IObject* car, bool visible);
    // Lets go of every car's transform and forgets the markers.
    void destroy();

    uint8_t getCount() const { return static_cast<uint8_t>(markers.size()); }
    IObject* getMarker(uint8_t index) const { return markers[index]->marker; }

private:
    struct alignas(16) tMarker {
        float trackedMatrix[16];
        IObject* marker;
        IObject* tracked;
    };
    std::vector<tMarker*> markers;
};
