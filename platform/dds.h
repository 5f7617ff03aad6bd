// The DDS reader behind Img_Decode.
#pragma once
#include "platform/image.h"

bool Dds_Decode(const void *data, std::size_t size, std::uint32_t max_side, Img_Picture &out, std::string &error);
