// The DDS reader behind Img_Decode.
#pragma once
#include "platform/image.h"

bool Dds_Decode(const void *data, std::size_t size, Img_Picture &out, std::string &error);
