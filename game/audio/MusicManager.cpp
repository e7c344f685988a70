#include "game/audio/MusicManager.h"

REGISTER_COMPONENT(MusicManager)

void MusicManager::PlayTrack(int index, float volume) {
    m_track = index;
    m_volume = volume;
}
void MusicManager::StopTrack() { m_track = -1; }
