// The BMP reader behind Img_Decode.
#pragma once
#include "platform/image.h"

// Every layout paint programs write: core and info headers up to version 5, bottom-up and top-down rows,
// 1, 4 and 8 bits with a palette, RLE4 and RLE8, 16 bits (555, or 565 and others through bit masks),
// 24 bits (a palette before the pixels is passed over) and 32 bits. The header is checked against
// `max_side` and the file's length before any pixel is decoded. The picture is X8R8G8B8, alpha 255.
bool Bmp_Decode(const void *data, std::size_t size, std::uint32_t max_side, Img_Picture &out, std::string &error);
