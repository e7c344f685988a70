#pragma once
// Every key string the game shares between subsystems: preference keys (PP_), remote
// configuration keys (RC_), rewarded-ad origins (AD_) and analytics event names (AN_), then
// the ids of the game's states (StateId) and of its views (ViewId).
// Keys built from a prefix append the identifier with no separator ("race_pb_" + level id).

struct ConstantKeys {
    // Preference store keys.
    static constexpr const char* PP_AskedForNickname = "asked_for_nickname";
    static constexpr const char* PP_PlayerUniqueId = "player_id";
    static constexpr const char* PP_InstallationDate = "install_date";
    static constexpr const char* PP_LastArenaUnlock = "last_arena_unlock";
    static constexpr const char* PP_LastCarUnlock = "last_car_unlock";
    static constexpr const char* PP_ConsentState = "privacy_consent";
    static constexpr const char* PP_NotificationsEnabled = "notifications";
    static constexpr const char* PP_UnlockRank = "unlock_rank";
    static constexpr const char* PP_ShowReviewDialog = "show_review_dialog";
    static constexpr const char* PP_EnergyUpdateTime = "energy_update_time";
    static constexpr const char* PP_SurveyUrl = "survey_url";
    static constexpr const char* PP_SurveyAnswered = "survey_answered";
    // The language the player chose in the settings ("" while never chosen).
    static constexpr const char* PP_Language = "settings_language";
    static constexpr const char* PP_CarSpeedLevel = "speed_";
    static constexpr const char* PP_CarSteerLevel = "steer_";
    static constexpr const char* PP_CarStrengthLevel = "strength_";
    static constexpr const char* PP_CarColor = "car_color";
    static constexpr const char* PP_DefeatedBoss = "defeated_boss_";
    static constexpr const char* PP_RacePersonalBest = "race_pb_";
    static constexpr const char* PP_HasPlayed = "has_played_";
    static constexpr const char* PP_LastPB = "last_pb";
    static constexpr const char* PP_LeaderboardMonthly = "lb_monthly";
    static constexpr const char* PP_LeaderboardLocal = "lb_local";

    // Remote configuration keys (defaults in RemoteConfigManager).
    static constexpr const char* RC_EnergyArenaCost = "energy_arena_cost";
    static constexpr const char* RC_EnergyMaxCapacity = "energy_max_capacity";
    static constexpr const char* RC_EnergyFirstCapacity = "energy_first_capacity";
    static constexpr const char* RC_EnergyEarnTime = "energy_earn_time";
    static constexpr const char* RC_ReviewMinRank = "review_min_rank";
    static constexpr const char* RC_ReviewGamesStep = "review_games_step";
    static constexpr const char* RC_SurveyUrl = "survey_url";
    static constexpr const char* RC_SurveyMinRank = "survey_min_rank";
    static constexpr const char* RC_SurveyFrequency = "survey_frequency";
    static constexpr const char* RC_SurveyCoinsReward = "survey_coins_reward";
    static constexpr const char* RC_EnergyMinNotifTime = "energy_min_notif_time";
    static constexpr const char* RC_AdsMinLevel = "ads_min_level";
    static constexpr const char* RC_AdsCaping = "ads_caping";
    static constexpr const char* RC_NotificationRequestLevel = "notification_request_level";
    static constexpr const char* RC_RewardedShopCoins = "rewarded_shop_coins";

    // Rewarded-video origins.
    static constexpr const char* AD_ExtraEnergy = "extra_energy";
    static constexpr const char* AD_FreeCoins = "free_coins";

    static constexpr const char* AN_BossStart = "boss_start";
    static constexpr const char* AN_BossSuccess = "boss_success";
    static constexpr const char* AN_BossFail = "boss_fail";
    static constexpr const char* AN_BuyUpgrade = "buy_upgrade";
    static constexpr const char* AN_BuySticker = "buy_sticker";
    static constexpr const char* AN_BuyCar = "buy_car";
    static constexpr const char* AN_RewardedOffered = "rewarded_offered";
    static constexpr const char* AN_RewardedWatched = "rewarded_watched";
    static constexpr const char* AN_LevelStats = "level_stats";
};

// The game's states, as content/ids/StateIds.json lists them (StateManager refuses any other).
// The console and the automation scripts use the same text.
struct StateId {
    static constexpr const char* Menu = "menu";
    static constexpr const char* Gdpr = "gdpr"; // the consent screen, before the first menu
    static constexpr const char* Garage = "garage";
    static constexpr const char* StageSelect = "stageselect";
    static constexpr const char* Game = "game";
    static constexpr const char* BossFight = "bossfight";
    static constexpr const char* Success = "success";
    static constexpr const char* Failed = "failed";
    static constexpr const char* Trophy = "trophy";
    static constexpr const char* Shop = "shop";
    static constexpr const char* Career = "career";
    static constexpr const char* Leaderboard = "leaderboard";

    static constexpr const char* All[] = {Menu,    Gdpr,   Garage, StageSelect, Game,   BossFight,
                                          Success, Failed, Trophy, Shop,        Career, Leaderboard};
};

// The views, as content/ids/ViewIds.json lists them (templates/ui/views/<id>.json). The screen
// a state shows has the state's id; the others are pop-ups and overlays.
struct ViewId {
    static constexpr const char* Loading = "loading";
    static constexpr const char* Menu = StateId::Menu;
    static constexpr const char* Gdpr = StateId::Gdpr;
    static constexpr const char* Garage = StateId::Garage;
    static constexpr const char* StageSelect = StateId::StageSelect;
    static constexpr const char* Game = StateId::Game;
    static constexpr const char* BossFight = StateId::BossFight;
    static constexpr const char* Success = StateId::Success;
    static constexpr const char* Failed = StateId::Failed;
    static constexpr const char* Trophy = StateId::Trophy;
    static constexpr const char* Shop = StateId::Shop;
    static constexpr const char* Career = StateId::Career;
    static constexpr const char* Leaderboard = StateId::Leaderboard;
    static constexpr const char* Pause = "pause";
    static constexpr const char* EnergyRefill = "energy_refill";
    static constexpr const char* Reward = "reward";
    static constexpr const char* Message = "message";
    static constexpr const char* Quit = "quit";
    static constexpr const char* Settings = "settings";
    static constexpr const char* Credits = "credits";              // the licences, from the settings
    static constexpr const char* Controls = "controls";            // the bindings, from the settings
    static constexpr const char* ResetProgress = "reset_progress"; // the reset's question
    static constexpr const char* EditName = "edit_name";
    static constexpr const char* Survey = "survey";
    static constexpr const char* SurveyResult = "survey_result";
    static constexpr const char* Wallet = "wallet";
    static constexpr const char* Ad = "ad";         // the test ad network's full-screen panel
    static constexpr const char* Review = "review"; // our own rating prompt

    static constexpr const char* All[] = {
        Loading,      Menu,   Gdpr,        Garage, StageSelect,  Game,    BossFight, Success,      Failed,   Trophy,
        Shop,         Career, Leaderboard, Pause,  EnergyRefill, Reward,  Message,   Settings,     EditName, Survey,
        SurveyResult, Wallet, Ad,          Review, Quit,         Credits, Controls,  ResetProgress};
};
