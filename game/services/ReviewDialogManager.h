#pragma once
// When the game may ask for a rating, and asking. A phone opens the store's review dialog;
// the desktop game opens its own rating pop-up (view "review"), which the UI launches through
// m_launchFlow and which reports back when the player has answered or dismissed it.
// The game asks only at a happy moment: after a streak of won matches (m_minWinStreak first
// places in a row, counted once per match by RecordResult), never after a run of losses.
#include <functional>

#include "game/core/SingletonMB.h"

class ReviewDialogManager : public Engine::ComponentT<ReviewDialogManager, SingletonMB<ReviewDialogManager>> {
public:
    static constexpr const char* c_TypeName = "ReviewDialogManager";
    void Awake() override { RegisterSingleton(); }
    static const Engine::FieldTable& FieldList();

    static constexpr const char* c_WinStreakKey = "review_win_streak";
    // Won matches in a row needed before the rating is asked for.
    int m_minWinStreak = 2;

    bool CanShowRatingReview() const;
    // A match counted: a first place lengthens the streak of wins, any other place ends it.
    static void RecordResult(int position);
    static int WinStreak();
    bool RequestRatingReviewIfNeeded();
    // Prepares the review request (the flow can only be launched with one).
    void PreloadAndroidReview();
    void ShowAndroidReview();
    bool HasPreparedRequest() const { return m_prepared; }

    // Set by the game flow: levels started since launch (ProgressionManager.GamesCount), and
    // the launcher of the rating pop-up, which calls its argument with true once the flow
    // completed.
    std::function<int()> m_gamesCount;
    std::function<void(std::function<void(bool)>)> m_launchFlow;

private:
    bool m_prepared = false;
    bool m_launched = false;
};
