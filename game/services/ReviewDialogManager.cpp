/*
 * Decides from the save, the remote settings and the win streak whether a rating may be asked for,
 * and starts the pop-up. The streak lives in the save store, so it can be recorded and read
 * without an instance. A launch needs a prepared request: PreloadAndroidReview must have run
 * first, and the answer uses that request up.
 */
#include "game/services/ReviewDialogManager.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/services/RemoteConfigManager.h"

REGISTER_COMPONENT(ReviewDialogManager)

const Engine::FieldTable& ReviewDialogManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("minWinStreak", &ReviewDialogManager::m_minWinStreak),
    };
    return table;
}

void ReviewDialogManager::RecordResult(int position) {
    SaveManager* save = SaveManager::Instance();
    if (!save) return;
    // A negative stored streak counts as 0, so a first place after it gives 1.
    const int streak = position == 1 ? std::max(0, save->GetInt(c_WinStreakKey, 0)) + 1 : 0;
    save->SetInt(c_WinStreakKey, streak);
}

int ReviewDialogManager::WinStreak() {
    SaveManager* save = SaveManager::Instance();
    return save ? std::max(0, save->GetInt(c_WinStreakKey, 0)) : 0;
}

bool ReviewDialogManager::CanShowRatingReview() const {
    SaveManager* save = SaveManager::Instance();
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    const int rank = save ? save->GetLevel() : 1;
    const int minRank = rc ? rc->GetIntValue(ConstantKeys::RC_ReviewMinRank) : 2;
    if (rank < minRank) return false;
    if (WinStreak() < m_minWinStreak) return false;
    // After one successful pop-up, the game count must also be a multiple of the step: with step
    // 10, games 0, 10 and 20 pass and 7 does not. A step of 0 or less is caught first, as it could
    // not divide.
    if (save && save->GetBool(ConstantKeys::PP_ShowReviewDialog, false)) {
        const int step = rc ? rc->GetIntValue(ConstantKeys::RC_ReviewGamesStep) : 10;
        const int games = m_gamesCount ? m_gamesCount() : 0;
        if (step <= 0) return games == 0;
        return games % step == 0;
    }
    return true;
}

bool ReviewDialogManager::RequestRatingReviewIfNeeded() {
    if (!CanShowRatingReview()) return false;
    Engine::Log::Info("Showing review dialog");
    ShowAndroidReview();
    return true;
}

void ReviewDialogManager::PreloadAndroidReview() {
    if (!CanShowRatingReview()) return;
    // Our own pop-up needs nothing fetched: the request is ready at once.
    m_prepared = true;
}

void ReviewDialogManager::ShowAndroidReview() {
    if (!m_prepared || !m_launchFlow || m_launched) return;
    m_launched = true;
    m_launchFlow([this](bool success) {
        m_launched = false;
        // A dismissed pop-up uses up the request too, but only success stores the flag that brings
        // in the step rule.
        m_prepared = false;
        if (!success) return;
        if (SaveManager* save = SaveManager::Instance()) {
            save->SetBool(ConstantKeys::PP_ShowReviewDialog, true);
            save->ForceSave();
        }
    });
}
