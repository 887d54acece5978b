#pragma once

// The texture-coordinate offset a render component adds when it draws: u, v, and a third value
// left 0, handed to the component as three floats. The script that makes it owns it and takes
// it back from the component first.
struct cUvData {
    float offset[3] = {0.0f, 0.0f, 0.0f};
};
