// The editor's undoable actions and the action queue, on a level of crates.

#include "editorLevelSupport.h"
#include "engine/base/cAction.h"
#include "engine/base/cActionQueue.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using editortest::cEditorLevel;
using editortest::snapshotOf;

namespace {

// Counts its undos and redos and tells when it is deleted.
class cCountingAction : public cAction {
public:
    explicit cCountingAction(std::vector<std::string>& journal, std::string name) : journal(journal), name(name) {}
    ~cCountingAction() override { journal.push_back("delete " + name); }
    void undo() override { journal.push_back("undo " + name); }
    void redo() override { journal.push_back("redo " + name); }
    // Held by reference and written to even by the destructor, so the journal has to outlive the
    // action. The tests declare it before the queue for that reason.
    std::vector<std::string>& journal;
    std::string name;
};

// Row 3 of the world matrix holds the translation, so this is the object's place in the world.
glm::vec4 positionOf(IObject* object)
{
    return cAction::worldMatrixOf(object)[3];
}

// A level and an action queue, with the steps the tests take.
struct tScene {
    // The action is queued while its type is still NONE, and the caller makes the change through
    // the returned pointer afterwards. The queue owns it: the pointer is dead once a later push
    // drops the action or the queue is cleared.
    cAction* push()
    {
        auto* action = new cAction;
        queue.push(action);
        return action;
    }
    // The order of the names becomes the order of the selection, which tests rely on when they
    // call getSelectedObject with an index.
    void selectOnly(std::initializer_list<const char*> names)
    {
        scene.selection->clear();
        for (const char* name : names)
            scene.selection->addObject(scene.object(name));
    }
    // A graph made through the actions: a first node and further nodes each linked from the
    // one before.
    std::string makeGraph(const char* name, std::vector<glm::vec4> positions)
    {
        // Needs at least one position. Each node is an action of its own, so three positions put
        // three entries on the queue, and one undo takes back only the last node. Afterwards the
        // selection holds the box of the node made last, which several tests use to reach it.
        push()->addGraph(scene.selection, scene.level, name, positions[0]);
        for (size_t i = 1; i < positions.size(); ++i)
            push()->addGraphNode(scene.selection, scene.level, name, positions[i]);
        return name;
    }
    // Empties the history while the level and its selection still stand. The members are destroyed
    // after this body, in reverse order: first the queue, then the scene.
    ~tScene() { queue.clear(); }

    cEditorLevel scene;
    cActionQueue queue;
};

// tScene is a base class, so the level is already loaded when the log member is built. The log
// therefore holds what the test itself causes and nothing from the loading.
class ActionTest : public ::testing::Test, public tScene {
protected:
    cCaptureLog log;
};

} // namespace

TEST(ActionQueue, UndoAndRedoOutsideTheHistoryDoNothing)
{
    cCaptureLog log;
    std::vector<std::string> journal;
    cActionQueue queue;
    queue.undo();
    queue.redo();
    // Pushing does not run the action: the journal stays empty after this, and the redo that
    // follows has nothing undone to work on.
    queue.push(new cCountingAction(journal, "a"));
    queue.redo();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(log.contains("Undo"));
    EXPECT_FALSE(log.contains("Redo"));
    // The second undo finds nothing left to undo and the second redo nothing left to redo, so four
    // calls leave two entries.
    queue.undo();
    queue.undo();
    queue.redo();
    queue.redo();
    EXPECT_EQ(journal, (std::vector<std::string>{"undo a", "redo a"}));
}

TEST(ActionQueue, PushAfterUndosDropsTheUndoneActions)
{
    std::vector<std::string> journal;
    cActionQueue queue;
    queue.push(new cCountingAction(journal, "a"));
    queue.push(new cCountingAction(journal, "b"));
    queue.push(new cCountingAction(journal, "c"));
    // After two undos only a is still done. Pushing d then deletes c and b, newest first, and
    // leaves a and d. The redo after that finds d on top and does nothing.
    queue.undo();
    queue.undo();
    queue.push(new cCountingAction(journal, "d"));
    EXPECT_EQ(queue.getNumActions(), 2u);
    queue.redo();
    EXPECT_EQ(journal, (std::vector<std::string>{"undo c", "undo b", "delete c", "delete b"}));
    queue.clear();
    EXPECT_EQ(queue.getTop(), -1);
}

// An action pushed where undone ones stood bears a serial none of them bore: what was done of
// the history is told apart from what is done in its place.
TEST(ActionQueue, AnActionPushedInTheUndonePlaceBearsANewSerial)
{
    std::vector<std::string> journal;
    cActionQueue queue;
    // Serial 0 is the answer for an index that holds no action, as here on an empty queue and
    // below for index -1.
    EXPECT_EQ(queue.getSerial(0), 0u);
    queue.push(new cCountingAction(journal, "a"));
    queue.push(new cCountingAction(journal, "b"));
    const uint64_t b = queue.getSerial(1);
    EXPECT_NE(b, queue.getSerial(0));
    queue.undo();
    queue.push(new cCountingAction(journal, "c"));
    EXPECT_NE(queue.getSerial(1), b);
    EXPECT_NE(queue.getSerial(1), queue.getSerial(0));
    EXPECT_EQ(queue.getAction(2), nullptr);
    EXPECT_EQ(queue.getSerial(-1), 0u);
    queue.clear();
    queue.push(new cCountingAction(journal, "d"));
    // Clearing the queue does not restart the numbering: d sits at index 0 again, yet its serial
    // is above the one b had.
    EXPECT_GT(queue.getSerial(0), b);
}

// Objects a delete took come back where they stood in the level's list, which is the order a save
// writes them in: a level saved after the undo is the level saved before the delete.
TEST_F(ActionTest, UndoneDeleteGivesTheObjectsBackTheirPlacesInTheLevel)
{
    // Lists the names in the level's own order. snapshotOf sorts its lines, so it would not notice
    // objects coming back in other places.
    auto order = [&] {
        std::string names;
        for (uint32_t i = 0; i < scene.level->getNumInstances(); ++i)
            names += std::string(scene.level->getInstance(i)->getObjectName()) + "\n";
        return names;
    };
    const std::string before = order();
    selectOnly({"key.007", "crate01"});
    push()->deleteObjects(scene.selection, scene.level);
    ASSERT_NE(order(), before);
    queue.undo();
    EXPECT_EQ(order(), before);
    // The second round checks that the recorded places still hold after a redo has taken the
    // objects out again.
    queue.redo();
    queue.undo();
    EXPECT_EQ(order(), before);
}

TEST(ActionQueue, ActionNeverSetUpReportsItsUndoAndRedo)
{
    cCaptureLog log;
    cAction action;
    // An action of type NONE has nothing to take back or repeat. Both calls report an assert to
    // the log and return.
    action.undo();
    action.redo();
    EXPECT_EQ(action.getType(), cAction::NONE);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
}

// Every kind of change: done, undone (the level as before), redone (the level as after).
TEST(Action, UndoThenRedoGivesBackEachChange)
{
    // Each change has to leave the step under test as the last action on the queue, because the
    // loop below undoes and redoes just that one.
    const struct {
        const char* name;
        std::function<void(tScene&)> change;
    } cases[] = {
        {"move", [](tScene& t) {
             t.selectOnly({"crate01", "crate02"});
             cAction* action = t.push();
             action->move(t.scene.selection, t.scene.level, {0, 5, 0, 1});
             // The second call goes to the same action, so a single redo has to reach the state
             // after this call and not the one after the first.
             action->move(t.scene.selection, t.scene.level, {1, 6, 0, 1});
         }},
        {"rotate", [](tScene& t) {
             t.selectOnly({"crate01", "crate02"});
             const float c = std::cos(0.3f), s = std::sin(0.3f);
             // Rows of a turn by 0.3 radians about z: the first row is where the x axis goes, (c,
             // s, 0).
             const glm::vec4 rows[3] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}};
             cAction* action = t.push();
             action->rotate(t.scene.selection, t.scene.level, rows);
             action->rotate(t.scene.selection, t.scene.level, rows);
         }},
        {"insert", [](tScene& t) { t.push()->insertObject(t.scene.level, "/set/crate", nullptr, {7, 7, 89, 1}); }},
        {"delete", [](tScene& t) {
             t.selectOnly({"crate01", "key.007"});
             t.push()->deleteObjects(t.scene.selection, t.scene.level);
         }},
        {"duplicate", [](tScene& t) {
             t.selectOnly({"crate01", "crate02"});
             t.push()->duplicateInstances(t.scene.selection, t.scene.level, {0, 20, 0, 1});
         }},
        {"rename", [](tScene& t) {
             t.selectOnly({"key.007"});
             t.push()->rename(t.scene.selection, t.scene.level, "key.012(/set/crate)");
         }},
        {"new graph", [](tScene& t) {
             t.scene.selection->clear();
             t.push()->addGraph(t.scene.selection, t.scene.level, "graph.water.0000", {1, 2, 1, 1});
         }},
        {"new node", [](tScene& t) {
             t.makeGraph("graph.path.0000", {{0, 0, 1, 1}});
             t.push()->addGraphNode(t.scene.selection, t.scene.level, "graph.path.0000", {5, 0, 1, 1});
         }},
        {"link", [](tScene& t) {
             t.makeGraph("graph.path.0000", {{0, 0, 1, 1}, {5, 0, 1, 1}, {5, 5, 1, 1}});
             // makeGraph leaves the third node's box selected. Linking it with node 0 closes the
             // path of three into a ring.
             IObject* last = t.scene.selection->getSelectedObject(0);
             t.scene.selection->clear();
             t.scene.selection->addObject(last);
             EXPECT_TRUE(t.push()->link(t.scene.selection, t.scene.level, "graph.path.0000", 0));
         }},
        {"delete graph node", [](tScene& t) {
             t.makeGraph("graph.path.0000", {{0, 0, 1, 1}, {5, 0, 1, 1}, {5, 5, 1, 1}});
             // Taken before the selection is cleared, since the selection is where it is found.
             // With nodes 2 and 1 deleted, the undo has to bring back two nodes and also the links
             // 0 to 1 and 1 to 2.
             IObject* last = t.scene.selection->getSelectedObject(0);
             t.selectOnly({});
             t.scene.selection->addObject(last);
             t.scene.selection->addObject(t.scene.object("graphNode.graph.path.0000.0001"));
             t.push()->deleteObjects(t.scene.selection, t.scene.level);
         }},
    };
    cCaptureLog log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tScene t;
        // A case's set-up steps are actions too: the last one is checked.
        c.change(t);
        // The state before the change is not recorded up front: it is what the first undo gives,
        // and the second undo has to give it again. Snapshots contain instance ids, so an object
        // that came back under a new id would count as a difference.
        const std::string after = snapshotOf(*t.scene.level);
        t.queue.undo();
        const std::string before = snapshotOf(*t.scene.level);
        EXPECT_NE(before, after);
        t.queue.redo();
        EXPECT_EQ(snapshotOf(*t.scene.level), after);
        t.queue.undo();
        EXPECT_EQ(snapshotOf(*t.scene.level), before);
    }
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(ActionTest, SelectRecordsTheSelectionBeforeAndAfter)
{
    selectOnly({"crate01"});
    cAction* action = push();
    // The first call records the selection as the state before, the second call on the same action
    // records the state after. The selection has to be changed between the two.
    action->select(scene.selection, scene.level);
    selectOnly({"crate02", "key.007"});
    action->select(scene.selection, scene.level);
    queue.undo();
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 1);
    EXPECT_EQ(scene.selection->getSelectedObject(0), scene.object("crate01"));
    queue.redo();
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 2);
    EXPECT_EQ(scene.selection->getSelectedObject(1), scene.object("key.007"));
}

TEST_F(ActionTest, DuplicateKeepsTheGroupsShapeAroundTheTarget)
{
    selectOnly({"crate01", "crate02", "gate.012"});
    push()->duplicateInstances(scene.selection, scene.level, {0, 50, 0, 1});
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 3);
    // The originals sit at x -3, 3 and 10 around the centre 10/3.
    const float expectedX[] = {-3 - 10.0f / 3, 3 - 10.0f / 3, 10 - 10.0f / 3};
    // The centre goes to x 0, so the copies stand at about -6.33, -0.33 and 6.67, in the order of
    // the originals.
    for (uint16_t i = 0; i < 3; ++i) {
        const glm::vec4 position = positionOf(scene.selection->getSelectedObject(i));
        EXPECT_NEAR(position.x, expectedX[i], 1e-4) << i;
        EXPECT_NEAR(position.y, 50, 1e-4) << i;
    }
    queue.undo();
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 3);
    EXPECT_EQ(scene.selection->getSelectedObject(0), scene.object("crate01"));
    // Four is the number of instances in the level file, so none of the three copies is left.
    EXPECT_EQ(scene.level->getNumInstances(), 4u);
}

// The editor's moves and turns carry the placed frames (what a save writes) along; where a
// script has stood the object meanwhile (its own depth here) stays the script's. Undo gives
// the placed frame back.
TEST_F(ActionTest, EditsCarryThePlacedFrameAndLeaveTheScriptsPose)
{
    IObject* crate = scene.object("crate01");
    // Moves only the live pose, to depth 40; the placed frame stays at (-3, 0, 0).
    crate->getTransform()->setPosition(glm::vec4(-3, 0, 40, 0));
    float placed[16];
    selectOnly({"crate01"});
    cAction* move = push();
    // A single object is its own centre, so the move is the difference from its live position: (2,
    // 1, 40) less (-3, 0, 40) is (5, 1, 0). Added to the placed (-3, 0, 0) this gives (2, 1, 0),
    // which keeps the placed depth at 0.
    move->move(scene.selection, scene.level, {2, 1, 40, 1});
    ASSERT_TRUE(scene.level->getPlacedFrame(crate, placed));
    EXPECT_EQ(glm::vec3(placed[12], placed[13], placed[14]), glm::vec3(2, 1, 0));
    EXPECT_EQ(glm::vec3(positionOf(crate)), glm::vec3(2, 1, 40));

    const glm::vec4 quarter[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
    push()->rotate(scene.selection, scene.level, quarter);
    ASSERT_TRUE(scene.level->getPlacedFrame(crate, placed));
    // Element 1 is the y part of the first row. A quarter turn about z sends the x axis to y, so
    // it goes from 0 to 1.
    EXPECT_NEAR(placed[1], 1.0f, 1e-6f);
    EXPECT_EQ(glm::vec3(placed[12], placed[13], placed[14]), glm::vec3(2, 1, 0)) << "turned about itself";

    queue.undo();
    queue.undo();
    ASSERT_TRUE(scene.level->getPlacedFrame(crate, placed));
    EXPECT_EQ(glm::vec3(placed[12], placed[13], placed[14]), glm::vec3(-3, 0, 0));
    EXPECT_EQ(placed[1], 0.0f);
}

// A copy or a new object stands with its kind: a copied "key.007" is the next key, not a
// "crate", copies keep the original's placed depth and turn (not the script's) and its group,
// and an inserted object takes the depth and group of the level's objects of its file.
TEST_F(ActionTest, CopiesAndInsertsStandWithTheirKind)
{
    const char* const groups[] = {"level_flag", nullptr};
    scene.level->setActiveGroups(groups);
    IObject* crate = scene.object("crate01");
    // Only the crate joins group 0. key.007 stays without a group, which getInstanceGroup reports
    // as -1.
    scene.level->setInstanceGroup(crate, 0);
    const glm::vec4 turned[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
    crate->getTransform()->setRotationMatrix(turned);
    crate->getTransform()->setPosition(glm::vec4(-3, 0, 40, 0));

    selectOnly({"key.007", "crate01"});
    push()->duplicateInstances(scene.selection, scene.level, {0, 50, 89, 1});
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 2);
    IObject* keyCopy = scene.selection->getSelectedObject(0);
    IObject* crateCopy = scene.selection->getSelectedObject(1);
    EXPECT_STREQ(keyCopy->getObjectName(), "key.008(/set/crate)");
    // crate01 has no number behind a dot, so its copy starts the count at 000, while key.007
    // counts on to 008.
    EXPECT_STREQ(crateCopy->getObjectName(), "crate.000(/set/crate)");
    float placed[16];
    ASSERT_TRUE(scene.level->getPlacedFrame(crateCopy, placed));
    // The crate at x -3 lands at -7.5 because the centre of the two originals is at x 4.5. The
    // depth is the placed 0, neither the script's 40 nor the target's 89.
    EXPECT_EQ(glm::vec3(placed[12], placed[13], placed[14]), glm::vec3(-7.5f, 50, 0));
    EXPECT_EQ(placed[1], 0.0f) << "the original's placed turn";
    EXPECT_EQ(scene.level->getInstanceGroup(crateCopy), 0);
    EXPECT_EQ(scene.level->getInstanceGroup(keyCopy), -1);
    EXPECT_EQ(scene.level->getNObjectsInGroup(0), 2u);

    // The file is named with its extension here, while object names carry it without; the new
    // object still has to be matched with the crates already in the level.
    push()->insertObject(scene.level, "/set/crate.kvo", nullptr, {1, 2, 89, 1});
    // Ids are handed out in rising order, so the newest object bears the one just below the next.
    IObject* inserted = scene.level->getObjectByInstanceId(static_cast<int32_t>(scene.level->getNextInstanceId() - 1));
    ASSERT_NE(inserted, nullptr);
    ASSERT_TRUE(scene.level->getPlacedFrame(inserted, placed));
    EXPECT_EQ(glm::vec3(placed[12], placed[13], placed[14]), glm::vec3(1, 2, 0));
    EXPECT_EQ(scene.level->getInstanceGroup(inserted), 0);
    EXPECT_EQ(scene.level->getNObjectsInGroup(0), 3u);
}

// Linking a node of one graph to a node of another merges them; undoing the link gives the two
// graphs back as they were, and redoing merges them again.
TEST_F(ActionTest, UndoneMergeGivesBothGraphsBack)
{
    makeGraph("graph.path.0000", {{0, 0, 1, 1}, {5, 0, 1, 1}});
    makeGraph("graph.water.0000", {{0, 9, 1, 1}});
    const std::string apart = snapshotOf(*scene.level);
    IObject* waterBox = scene.object("graphNode.graph.water.0000.0000");
    ASSERT_NE(waterBox, nullptr);
    scene.selection->clear();
    scene.selection->addObject(waterBox);
    cAction* link = push();
    // Joins the water node to node 1 of the path. The path graph takes it in as its third node,
    // which is why its box is then named with the number 0002.
    ASSERT_TRUE(link->link(scene.selection, scene.level, "graph.path.0000", 1));
    EXPECT_EQ(scene.level->getNumGraphs(), 1u);
    ASSERT_EQ(link->getMerges().size(), 1u);
    EXPECT_STREQ(waterBox->getObjectName(), "graphNode.graph.path.0000.0002(/editor/box)");
    const std::string merged = snapshotOf(*scene.level);

    // One undo takes back the link together with the merge it caused.
    queue.undo();
    EXPECT_EQ(scene.level->getNumGraphs(), 2u);
    EXPECT_EQ(snapshotOf(*scene.level), apart);
    queue.redo();
    EXPECT_EQ(snapshotOf(*scene.level), merged);
    EXPECT_FALSE(log.contains("TODO")) << log.all();
}

// Copied nodes are further nodes of their graph (corners of the same path), linked as the
// originals were among themselves; undo takes them out, redo puts them back linked.
TEST_F(ActionTest, DuplicatedGraphNodesJoinTheirGraphWithTheirLinks)
{
    makeGraph("graph.path.0000", {{0, 0, 1, 1}, {5, 0, 1, 1}});
    cGraph* graph = scene.level->getGraph("graph.path.0000");
    ASSERT_NE(graph, nullptr);
    scene.selection->clear();
    for (uint32_t n = 0; n < graph->getNumNodes(); ++n)
        scene.selection->addObject(cAction::boxOfNode(graph->getNodes()[n]));
    const std::string before = snapshotOf(*scene.level);
    // The originals at (0, 0) and (5, 0) have their centre at (2.5, 0), so the copies land at (0,
    // 30) and (5, 30) and become nodes 2 and 3.
    push()->duplicateInstances(scene.selection, scene.level, {2.5f, 30, 1, 1});
    const std::string copied = snapshotOf(*scene.level);
    ASSERT_EQ(scene.level->getNumGraphs(), 1u);
    ASSERT_EQ(graph->getNumNodes(), 4u);
    glm::vec4 at;
    graph->getNodes()[3]->getPosition(at);
    EXPECT_EQ(glm::vec2(at), glm::vec2(5, 30));
    // The link from 0 to 1 is repeated as 2 to 3. A count of exactly one also shows that the copy
    // got no link back to an original.
    EXPECT_EQ(graph->getNodes()[2]->getNumLinks(), 1u);
    EXPECT_EQ(graph->getNodes()[2]->getLinks()[0], graph->getNodes()[3]);
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 2);
    EXPECT_STREQ(scene.selection->getSelectedObject(0)->getObjectName(), "graphNode.graph.path.0000.0002(/editor/box)");
    queue.undo();
    EXPECT_EQ(snapshotOf(*scene.level), before);
    queue.redo();
    EXPECT_EQ(snapshotOf(*scene.level), copied);
}

TEST_F(ActionTest, DeletingTheLastNodeRemovesTheGraphAndUndoBringsItBack)
{
    makeGraph("graph.swamp.0003", {{2, 3, 1, 1}});
    const std::string before = snapshotOf(*scene.level);
    // Compared by id and not by pointer after the undo, and read now because the delete takes the
    // box away.
    const int32_t boxId = scene.selection->getSelectedObject(0)->getInstanceId();
    push()->deleteObjects(scene.selection, scene.level);
    EXPECT_EQ(scene.level->getNumGraphs(), 0u);
    queue.undo();
    EXPECT_EQ(snapshotOf(*scene.level), before);
    ASSERT_EQ(scene.selection->getNumSelectedObjects(), 1);
    EXPECT_EQ(scene.selection->getSelectedObject(0)->getInstanceId(), boxId);
}

TEST_F(ActionTest, FreezeAndUnfreezeAnswerWhetherTheListChanged)
{
    // The list is passed by address, so an action can put another block in its place; read it
    // through frozen and keep no second pointer to it.
    uint32_t* frozen = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
    frozen[0] = static_cast<uint32_t>(scene.object("gate.012")->getInstanceId());
    uint16_t nFrozen = 1;
    const uint16_t nDefault = 1;

    cAction nothingNew;
    selectOnly({"gate.012"});
    // gate.012 is already on the list, so nothing changes and the answer is false. Likewise the
    // unfreeze below finds no more than the default entry.
    EXPECT_FALSE(nothingNew.freeze(scene.selection, scene.level, &frozen, &nFrozen));
    cAction onlyDefaults;
    EXPECT_FALSE(onlyDefaults.unfreeze(&frozen, &nFrozen, nDefault));

    selectOnly({"crate01", "gate.012", "crate02"});
    cAction* freeze = push();
    EXPECT_TRUE(freeze->freeze(scene.selection, scene.level, &frozen, &nFrozen));
    // One entry was there and gate.012 is not added twice, so three selected objects bring the
    // count to 3. Freezing also empties the selection.
    EXPECT_EQ(nFrozen, 3);
    EXPECT_EQ(scene.selection->getNumSelectedObjects(), 0);
    cAction* unfreeze = push();
    EXPECT_TRUE(unfreeze->unfreeze(&frozen, &nFrozen, nDefault));
    EXPECT_EQ(nFrozen, 1);
    // Takes back the unfreeze, from 1 to 3. The next undo takes back the freeze, from 3 to 1, and
    // selects the three objects again.
    queue.undo();
    EXPECT_EQ(nFrozen, 3);
    queue.undo();
    EXPECT_EQ(nFrozen, 1);
    EXPECT_EQ(scene.selection->getNumSelectedObjects(), 3);
    queue.redo();
    EXPECT_EQ(nFrozen, 3);
    // The actions keep the addresses of frozen and nFrozen, since undo takes no arguments and
    // still changes them. The history is therefore emptied before the list is freed and the two
    // locals end.
    queue.clear();
    std::free(frozen);
}

TEST_F(ActionTest, RenameToATakenNameWarnsAndRenamesAllTheSame)
{
    selectOnly({"key.007"});
    push()->rename(scene.selection, scene.level, "crate01(/set/crate)");
    EXPECT_TRUE(log.contains("An object with name \"crate01(/set/crate)\" already exists."));
    // Looked up through the selection, because two objects now share this name and a search by
    // name could find the other one.
    EXPECT_STREQ(scene.selection->getSelectedObject(0)->getObjectName(), "crate01(/set/crate)");
    queue.undo();
    EXPECT_NE(scene.object("key.007"), nullptr);
}
