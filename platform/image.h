// Image files.
#pragma once
#include <cstdint>

// Saves 32-bit BGRA rows (top row first) as a 24-bit BMP file at a game path.
bool Img_Save_BMP(const char *game_path, const std::uint8_t *bgra, std::uint32_t width, std::uint32_t height);
