#include "platform/gpu.h"

namespace {

struct Format_Entry {
  Gpu_Format format;
  const char *name;
};

constexpr Format_Entry kFormats[] = {
    {GPU_FMT_UNKNOWN, "D3DFMT_UNKNOWN"},       {GPU_FMT_R8G8B8, "D3DFMT_R8G8B8"},
    {GPU_FMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},     {GPU_FMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {GPU_FMT_R5G6B5, "D3DFMT_R5G6B5"},         {GPU_FMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {GPU_FMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},     {GPU_FMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {GPU_FMT_R3G3B2, "D3DFMT_R3G3B2"},         {GPU_FMT_A8, "D3DFMT_A8"},
    {GPU_FMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},     {GPU_FMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {GPU_FMT_A2B10G10R10, "D3DFMT_A2B10G10R10"}, {GPU_FMT_A2R10G10B10, "D3DFMT_A2R10G10B10"},
    {GPU_FMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"}, {GPU_FMT_D32, "D3DFMT_D32"},
    {GPU_FMT_D15S1, "D3DFMT_D15S1"},           {GPU_FMT_D24S8, "D3DFMT_D24S8"},
    {GPU_FMT_D24X8, "D3DFMT_D24X8"},           {GPU_FMT_D24X4S4, "D3DFMT_D24X4S4"},
    {GPU_FMT_D16, "D3DFMT_D16"},               {GPU_FMT_DXT1, "D3DFMT_DXT1"},
    {GPU_FMT_DXT2, "D3DFMT_DXT2"},             {GPU_FMT_DXT3, "D3DFMT_DXT3"},
    {GPU_FMT_DXT4, "D3DFMT_DXT4"},             {GPU_FMT_DXT5, "D3DFMT_DXT5"},
};

} // namespace

const char *Gpu_Format_Name(Gpu_Format format, bool strip_prefix) {
  for (const Format_Entry &e : kFormats)
    if (e.format == format) return strip_prefix ? e.name + 7 : e.name;
  return "Unknown format";
}
