#pragma once

class IDisplay;
class IRenderTarget;

// The glow and colour-correction pipeline of the car and character test scenes, four displays
// between five targets: the scene's picture (main) is drawn small into the down-sample target
// ("flatdisplay"), blurred across into the first Gaussian target ("g_blur1") and down into the
// second ("g_blur2"); the final display shows the scene with that glow added, graded through
// the colour volume "3d.tga" ("flatdisplay_glow_colorcorrect"), in the view. Each display draws
// without depth test (mode 2), after the pictures it shows.
class cGlowDisplays {
public:
    enum tDisplay { DISPLAY_FINAL, DISPLAY_DOWNSAMPLE, DISPLAY_BLUR1, DISPLAY_BLUR2, NUM_DISPLAYS };

    cGlowDisplays() = default;
    ~cGlowDisplays() { destroy(); }
    cGlowDisplays(const cGlowDisplays&) = delete;
    cGlowDisplays& operator=(const cGlowDisplays&) = delete;

    void build(IRenderTarget* main, IRenderTarget* downsample, IRenderTarget* gaussian1, IRenderTarget* gaussian2,
               IRenderTarget* view);
    // Takes the displays out of the graph and their targets, and releases them.
    void destroy();

    IDisplay* getDisplay(int display) const { return displays[display]; }

private:
    IDisplay* displays[NUM_DISPLAYS] = {};
    IRenderTarget* destinations[NUM_DISPLAYS] = {};
};
