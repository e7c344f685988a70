#pragma once
// The global listener volume (0 mutes every sound). The audio layer applies it to the device.
namespace Engine {

struct AudioListener {
    static inline float volume = 1.0f;
};

} // namespace Engine
