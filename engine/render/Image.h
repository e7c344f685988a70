#pragma once
// RGBA8 images: textures and stickers from content/textures/<name>.png (stb_image), a few
// built-in patterns ("builtin/checker", "builtin/stripes", "builtin/star", "builtin/flame",
// "builtin/bolt", "builtin/dots", "builtin/number") and PNG output for screenshots.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class Image {
public:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // rows from the top, 4 bytes per pixel

    // A texture by content name; nullopt (and an error line naming it) when it cannot load.
    static std::optional<Image> Load(const std::string& name);
    static bool Exists(const std::string& name);
    static std::optional<Image> LoadFile(const std::string& path);
    static Image Builtin(const std::string& pattern, int size = 128);
    static bool IsBuiltin(const std::string& name);

    bool WritePng(const std::string& path) const;
    // Pixel at x, y from the top left.
    const uint8_t* At(int x, int y) const {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

} // namespace Engine
