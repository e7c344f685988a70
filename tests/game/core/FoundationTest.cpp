// State machine, time scale, random helpers, id lists, dates.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/TestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/core/IdList.h"
#include "game/core/ListUtils.h"
#include "game/core/MinMax.h"
#include "game/core/BaseGameManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"

namespace {
// Checks small building blocks the rest of the game rests on: state changes, time scale, random
// draws, id lists and dates. Tests that need a world add the managers as components to fresh
// objects of m_world, and the flow is never handed the state manager, so the two must meet through
// that world. The random and date tests need no world but touch state shared by the whole process:
// the generator's seed and the replaceable clock.
class FoundationTest : public TestSupport::WorldFixture {};
} // namespace

// A flow that notes the states it enters.
class RecordingFlow : public Engine::ComponentT<RecordingFlow, BaseGameManager> {
public:
    static constexpr const char* c_TypeName = "RecordingFlow";
    std::vector<GameState> seen;

protected:
    // A vector keeps order and repeats, so entering the same state twice in a row still shows as
    // two entries.
    void OnStateEntered(GameState s) override { seen.push_back(s); }
};

TEST_F(FoundationTest, StateChangesAreRecordedEnteredAndRolledBack) {
    auto* sm = m_world->CreateObject("S")->AddComponent<StateManager>();
    auto* flow = m_world->CreateObject("F")->AddComponent<RecordingFlow>();
    flow->ChangeState(GameState::Garage);
    flow->ChangeState(GameState::Shop);
    EXPECT_EQ(sm->CurrentState(), "shop");
    EXPECT_EQ(sm->PreviousState(), "garage");
    EXPECT_EQ(flow->CurrentState(), GameState::Shop);
    // Rolling back goes through the same entry hook as a change, which is why Garage appears in
    // seen a third time over the test, not just twice.
    flow->RollbackState();
    EXPECT_EQ(sm->Current(), GameState::Garage);
    flow->ChangeState(GameState::Garage); // the same state is entered again
    EXPECT_EQ(sm->Previous(), GameState::Garage);
    EXPECT_EQ(flow->seen,
              (std::vector<GameState>{GameState::Garage, GameState::Shop, GameState::Garage, GameState::Garage}));
}

TEST_F(FoundationTest, StateIdsMapBothWays) {
    for (const char* id : StateId::All) {
        auto s = StateFromName(id);
        ASSERT_TRUE(s.has_value()) << id;
        EXPECT_STREQ(StateName(*s), id);
    }
    EXPECT_EQ(StateFromName(""), GameState::None);
    // An unknown name gives an empty optional, which a caller can tell apart from the valid answer
    // GameState::None.
    EXPECT_FALSE(StateFromName("nowhere").has_value());
}

TEST_F(FoundationTest, ARollbackWithNoPreviousStateIsRefused) {
    auto* sm = m_world->CreateObject("S")->AddComponent<StateManager>();
    auto* flow = m_world->CreateObject("F")->AddComponent<RecordingFlow>();
    Engine::LogCapture log;
    flow->RollbackState();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[StateManager] Unknown State Id : "));
    EXPECT_EQ(sm->CurrentState(), "");
    // The refusal comes before the entry hook, so a flow never reacts to a rollback that did not
    // happen.
    EXPECT_TRUE(flow->seen.empty());
}

TEST_F(FoundationTest, SlowMotionEndsByItselfOnRealTimeAndPauseWinsOverIt) {
    auto* tm = m_world->CreateObject("T")->AddComponent<TimeManager>();
    Frames(1);
    tm->SlowMo(1.0f, 0.2f);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale, 0.2f);
    Frames(55);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale, 0.2f);
    // That makes 61 frames in all. The second is counted in real time: at scale 0.2 a scaled
    // second would take five times as many frames and the slow motion would still be on.
    Frames(6);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale, 1.0f);
    tm->SlowMo(0.5f, 0.2f);
    tm->Pause(true); // the pause menu opens during an explosion's slow motion
    // Long enough for the half second of slow motion to run out during the pause. Its end must not
    // lift the scale from 0, and after the pause the scale is 1, not 0.2.
    Frames(60);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale, 0.0f);
    tm->Pause(false);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale, 1.0f);
}

TEST(RandomHelpersTest, RangesAndShuffles) {
    Engine::Rng::Seed(7);
    // Equal bounds are allowed and give that bound.
    EXPECT_EQ(MinMaxInt(3, 3).value(), 3);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        // The upper bound of an int range is left out when the bounds differ: (3, 4) can give only
        // 3, and (2, 5) gives 2, 3 or 4.
        EXPECT_EQ(MinMaxInt(3, 4).value(), 3);
        seen.insert(MinMaxInt(2, 5).value());
        float f = MinMaxFloat(1.0f, 2.0f).value();
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    std::vector<int> one{9};
    ListUtils::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{9});
    std::vector<int> many{1, 2, 3, 4, 5, 6, 7, 8};
    ListUtils::Shuffle(many);
    // The shuffled order itself is not checked, only that no element was lost or doubled.
    std::vector<int> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(FoundationTest, IdListsLoadFromContentAndCompareExactly) {
    Veko::Core::StateIds ids;
    ASSERT_TRUE(ids.LoadFromResources("StateIds"));
    EXPECT_TRUE(ids.Exists("bossfight"));
    EXPECT_FALSE(ids.Exists("Menu"));
    Veko::Core::IdList empty;
    EXPECT_FALSE(empty.Exists(""));
    // A missing list is reported by the return value, so callers have to look at it.
    EXPECT_FALSE(empty.LoadFromResources("NoSuchList"));
}

// The code's state and view constants and the content's id lists are the same sets: a
// constant with a typo, or an id added to content without its constant, fails here.
TEST_F(FoundationTest, StateAndViewConstantsMatchTheContentIdLists) {
    struct Case {
        const char* list;
        std::vector<std::string> constants;
    };
    const Case cases[] = {
        {"StateIds", {std::begin(StateId::All), std::end(StateId::All)}},
        {"ViewIds", {std::begin(ViewId::All), std::end(ViewId::All)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Veko::Core::IdList ids;
        ASSERT_TRUE(ids.LoadFromResources(c.list));
        EXPECT_EQ(std::set<std::string>(c.constants.begin(), c.constants.end()),
                  std::set<std::string>(ids.Ids.begin(), ids.Ids.end()));
        // Sets hide duplicates: constants {a, a, b} against ids {a, b} compare equal above, but
        // the sizes 3 and 2 differ here.
        EXPECT_EQ(c.constants.size(), ids.Ids.size()) << "a constant is listed twice";
    }
}

TEST(DateHelperTest, UnixTimesAndStoredText) {
    auto d = DateHelper::ConvertUnixTimestamp(1700000000);
    EXPECT_EQ(d, (DateTime{2023, 11, 14, 22, 13, 20}));
    EXPECT_EQ(DateHelper::Format(d), "11/14/2023 22:13:20");
    auto back = DateHelper::Parse("11/14/2023 22:13:20");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(DateHelper::FromUtc(*back), 1700000000);
    // Neither 14 nor 31 can be a month, so the text is refused instead of rolling over into a
    // later date.
    EXPECT_FALSE(DateHelper::Parse("14/31/2023 22:13:20").has_value());
    EXPECT_FALSE(DateHelper::Parse("garbage").has_value());
    DateHelper::SetClock([] { return int64_t{1234}; });
    EXPECT_EQ(DateHelper::GetUnixTimestamp(), 1234);
    // The replaced clock is static and would outlive this test, leaving later ones stuck at 1234.
    DateHelper::ResetClock();
}
