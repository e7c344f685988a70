#pragma once
// Every key string the game shares between subsystems: preference keys (PP_), remote
// configuration keys (RC_), rewarded-ad origins (AD_) and analytics event names (AN_).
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
};
