#include "game/audio/AudioSnapshotActivator.h"

REGISTER_COMPONENT(AudioSnapshotActivator)
