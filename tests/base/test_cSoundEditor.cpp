// The sound editor's node as the base module's install makes it.

#include "engine/base/cSoundEditor.h"

#include "base/sceneTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundEditor, ResolvingRaisesTheTimerWithTheFrameTimeUpToOne)
{
    cSceneTestKernel env;
    cSoundEditor editor;
    EXPECT_EQ(editor.classId, ClassID::SOUND_EDITOR);
    env.timer.delta = 0.4f;
    // Steps of 0.4 give 0.4 and 0.8; the third would reach 1.2 and is held at 1, where the timer
    // stays.
    const float expected[] = {0.4f, 0.8f, 1.0f, 1.0f};
    for (float value : expected) {
        // Each pass plays one frame: the node is made stale, resolved, and valid again afterwards.
        editor.invalidate();
        EXPECT_TRUE(editor.resolve());
        EXPECT_FLOAT_EQ(editor.getTimer(), value);
        EXPECT_TRUE(editor.isValid());
    }
}

TEST(SoundEditor, LinksItselfBeforeItsDependentsAndHasNoKeys)
{
    cSceneTestKernel env;
    cRecordingGraph graph;
    cSoundEditor editor;
    cFakeComponent first, second;
    editor.addDependentNode(&first);
    editor.addDependentNode(&second);
    editor.insert(&graph, 1);
    // There is one link per dependent, in the order they were added, with the editor as the
    // blocker; remove withdraws both.
    ASSERT_EQ(graph.requested.size(), 2u);
    EXPECT_EQ(graph.requested[0].blocker, &editor);
    EXPECT_EQ(graph.requested[1].dependent, &second);
    editor.remove(&graph);
    EXPECT_EQ(graph.removed.size(), 2u);

    EXPECT_EQ(editor.getNumKeys(), 0);
    // Indices past the (empty) arrays read nothing.
    EXPECT_EQ(editor.getKeymapCode(7), 0);
    EXPECT_EQ(editor.getControlState(65535), 0);
    EXPECT_FLOAT_EQ(cSoundEditor::PALETTE[5][0], 0.5f);
    EXPECT_FLOAT_EQ(cSoundEditor::PALETTE[9][2], 1.0f);
}

} // namespace
