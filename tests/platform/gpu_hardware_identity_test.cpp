// The hardware identity kept with the settings: a driver update must not look like new hardware, while
// another device must.
#include "platform/gpu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Checks that the identity drawn from a graphics device's vendor and renderer names survives a
// driver update yet tells devices and makers apart. The first test compares the family text taken
// from a renderer name, the second whole 16-byte identities, which this helper collects in a
// zeroed array so that they compare by value.
std::array<std::uint8_t, 16> Identity(const char *vendor, const char *renderer) {
  std::array<std::uint8_t, 16> out{};
  Gpu_Hardware_Identity(vendor, renderer, out.data());
  return out;
}

TEST(Gpu_Hardware_Identity_Test, TheFamilyDropsWhatADriverUpdateChanges) {
  struct Case {
    const char *renderer, *family;
  };
  // Prefixes such as Mesa DRI, bracketed details, bus suffixes and trademark signs go and letters
  // become lower case, while model numbers such as 620 stay. A name of blanks alone gives an empty
  // family.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "llvmpipe"},
      {"llvmpipe (LLVM 17.0.1, 128 bits)", "llvmpipe"},
      {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", "llvmpipe"},
      {"softpipe", "softpipe"},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "intel uhd graphics 620"},
      {"Mesa DRI Intel(R) UHD Graphics 620 (Kabylake GT2)", "intel uhd graphics 620"},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.7, DRM 3.49, 6.1.0-13-amd64)", "amd radeon rx 580 series"},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", "nvidia geforce gtx 1080"},
      {"SVGA3D; build: RELEASE;  LLVM;", "svga3d"},
      {"Intel\xC2\xAE Iris\xE2\x84\xA2 Xe Graphics", "intel iris xe graphics"},
      {"  ", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(Gpu_Renderer_Family(c.renderer), c.family) << c.renderer;
}

TEST(Gpu_Hardware_Identity_Test, SameDeviceAfterADriverUpdateOtherDeviceOrMakerDiffers) {
  const auto now = Identity("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(Identity("Mesa", "llvmpipe (LLVM 17.0.1, 128 bits)"), now);
  EXPECT_EQ(Identity("Mesa/X.org", "llvmpipe (LLVM 16.0.6, 256 bits)"), now) << "the vendor's suffix is a driver's";
  EXPECT_NE(Identity("Mesa", "softpipe"), now);
  EXPECT_NE(Identity("NVIDIA Corporation", "llvmpipe (LLVM 15.0.6, 256 bits)"), now);
  // Model numbers are the device: they are not taken for versions.
  EXPECT_NE(Identity("NVIDIA Corporation", "NVIDIA GeForce GTX 1080/PCIe/SSE2"),
            Identity("NVIDIA Corporation", "NVIDIA GeForce GTX 1070/PCIe/SSE2"));
  // The equal pairs above would also match if nothing were written into the array, so the result
  // must differ from its zeroed start.
  const std::array<std::uint8_t, 16> zero{};
  EXPECT_NE(now, zero);
}

} // namespace
