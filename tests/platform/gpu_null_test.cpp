// The device's shared tables and the recording device's bookkeeping.
#include "platform/gpu.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the size and count helpers against worked numbers, then drives a device from the null
// system, which needs no window, through its states, draws and state blocks, and last checks how
// multisample types and qualities map to sample counts. The device tests share a pattern: a config
// and optional log are handed to the system by pointer, the system creates the device, and what
// was set is read back through the getters.
TEST(Gpu, VertexSizesAndPrimitiveCountsFollowDirect3D) {
  // A size is the sum of its parts: position 12 bytes, or 16 with RHW, normal 12, diffuse 4 and
  // one texture coordinate pair 8, so position, normal, diffuse and texture make 36. A format
  // without a position has size 0.
  const struct {
    std::uint32_t fvf, size;
  } formats[] = {
      {GPU_FVF_XYZ, 12},
      {GPU_FVF_XYZ | GPU_FVF_TEX1, 20},
      {GPU_FVF_XYZ | GPU_FVF_NORMAL, 24},
      {GPU_FVF_XYZ | GPU_FVF_NORMAL | GPU_FVF_TEX1, 32},
      {GPU_FVF_XYZ | GPU_FVF_NORMAL | GPU_FVF_DIFFUSE | GPU_FVF_TEX1, 36},
      {GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE, 20},
      {GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_TEX1, 28},
      {GPU_FVF_NORMAL, 0},
  };
  for (const auto &f : formats) EXPECT_EQ(Gpu_FVF_Size(f.fvf), f.size) << f.fvf;
  // A strip needs two vertices more than its triangles, a list three for each triangle; no
  // primitives need no vertices.
  EXPECT_EQ(Gpu_Primitive_Vertices(GPU_PT_TRIANGLESTRIP, 2), 4u);
  EXPECT_EQ(Gpu_Primitive_Vertices(GPU_PT_TRIANGLELIST, 5), 15u);
  EXPECT_EQ(Gpu_Primitive_Vertices(GPU_PT_LINELIST, 0), 0u);
  EXPECT_EQ(Gpu_Level_Pitch(GPU_FMT_DXT1, 5), 16u); // two blocks of 8 bytes
  // Rows count blocks, not pixels, so a level one pixel high still takes a whole row of blocks.
  EXPECT_EQ(Gpu_Level_Rows(GPU_FMT_DXT5, 1), 1u);
  EXPECT_STREQ(Gpu_Format_Name(GPU_FMT_DXT3, true), "DXT3");
}

TEST(Gpu, NullDeviceKeepsStatesAndChecksDrawsAgainstItsBuffers) {
  Gpu_Null_Config config;
  std::vector<std::string> log;
  std::unique_ptr<Gpu_System> system(Gpu_Create_Null_System(&config, &log));
  Gpu_Present_Params p;
  std::unique_ptr<Gpu_Device> d(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  // Direct3D's start values.
  EXPECT_EQ(d->Get_Render_State(GPU_RS_CULLMODE), GPU_CULL_CCW);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_LIGHTING), 1u);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_COLORWRITEENABLE), 0xFu);
  EXPECT_EQ(d->Get_Texture_Stage_State(0, GPU_TSS_COLOROP), GPU_TOP_MODULATE);
  EXPECT_EQ(d->Get_Texture_Stage_State(1, GPU_TSS_COLOROP), GPU_TOP_DISABLE);
  // Enabling a light never set gives the default white directional light.
  d->Light_Enable(4, true);
  Gpu_Light l;
  ASSERT_TRUE(d->Get_Light(4, l));
  EXPECT_EQ(l.type, GPU_LIGHT_DIRECTIONAL);
  // Slot 4 was accepted above; index 32 is refused with an error.
  EXPECT_EQ(d->Light_Enable(32, true), GPU_E_INVALIDCALL);

  Gpu_Vertex_Buffer *vb = nullptr;
  ASSERT_EQ(d->Create_Vertex_Buffer(80, 0, GPU_FVF_XYZ | GPU_FVF_TEX1, &vb), GPU_OK);
  std::unique_ptr<Gpu_Vertex_Buffer> owned(vb);
  void *data = nullptr;
  // Offset 40 plus 41 bytes ends at 81, one past the 80-byte buffer.
  EXPECT_EQ(vb->Lock(40, 41, &data, 0), GPU_E_INVALIDCALL);
  // With a stride of 20 the buffer holds 4 vertices, just what a strip of two triangles takes from
  // vertex 0.
  d->Set_Stream_Source(0, vb, 0, 20);
  EXPECT_EQ(d->Draw_Primitive(GPU_PT_TRIANGLESTRIP, 0, 2), GPU_OK);
  EXPECT_EQ(d->Draw_Primitive(GPU_PT_TRIANGLESTRIP, 1, 2), GPU_E_INVALIDCALL); // one vertex past the end
  // The device already exists, so this works only because it reads the config through the pointer
  // it was given; the config must outlive it. The refused call leaves the old value 1 in place but
  // is still logged.
  config.fail_render_state = GPU_RS_ZENABLE;
  EXPECT_EQ(d->Set_Render_State(GPU_RS_ZENABLE, 0), GPU_E_FAIL);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_ZENABLE), 1u);
  EXPECT_EQ(log.back(), "Set_Render_State 7 0");
}

TEST(Gpu, StateBlocksRecordSaveAndRestoreTheirStates) {
  Gpu_Null_Config config;
  std::unique_ptr<Gpu_System> system(Gpu_Create_Null_System(&config, nullptr));
  Gpu_Present_Params p;
  std::unique_ptr<Gpu_Device> d(system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  // Recorded twice, as a text drawer does: one block to save what it changes, one to set its own states.
  Gpu_State_Block *saved = nullptr, *drawing = nullptr;
  // Both blocks record the same four states; their uses part only later, when one captures and the
  // other applies.
  for (Gpu_State_Block **block : {&saved, &drawing}) {
    ASSERT_EQ(d->Begin_State_Block(), GPU_OK);
    d->Set_Render_State(GPU_RS_ALPHABLENDENABLE, 1);
    d->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
    d->Set_Texture_Stage_State(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
    d->Set_FVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_TEX1);
    ASSERT_EQ(d->End_State_Block(block), GPU_OK);
  }
  std::unique_ptr<Gpu_State_Block> saved_owner(saved), drawing_owner(drawing);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_ALPHABLENDENABLE), 0u); // recording sets nothing
  // Differs from the recorded SRCALPHA, so the restore below shows that Capture replaced the
  // recorded value with the current one.
  d->Set_Render_State(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
  d->Set_Render_State(GPU_RS_ZENABLE, 0);
  // Capture must come before the other block's Apply, or it would save the drawing states instead
  // of those to return to.
  saved->Capture();
  drawing->Apply();
  EXPECT_EQ(d->Get_Render_State(GPU_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_SRCBLEND), GPU_BLEND_SRCALPHA);
  EXPECT_EQ(d->Get_Texture_Stage_State(0, GPU_TSS_ALPHAOP), GPU_TOP_MODULATE);
  saved->Apply();
  EXPECT_EQ(d->Get_Render_State(GPU_RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_SRCBLEND), GPU_BLEND_ONE);
  EXPECT_EQ(d->Get_Texture_Stage_State(0, GPU_TSS_ALPHAOP), GPU_TOP_SELECTARG1);
  EXPECT_EQ(d->Get_FVF(), 0u);
  EXPECT_EQ(d->Get_Render_State(GPU_RS_ZENABLE), 0u); // not in the block: untouched

  Gpu_State_Block *all = nullptr;
  // Unlike a recorded block, this one takes the device's states at creation, while ZENABLE is
  // still 0; Apply therefore undoes both changes made after it.
  ASSERT_EQ(d->Create_State_Block(&all), GPU_OK);
  std::unique_ptr<Gpu_State_Block> all_owner(all);
  d->Set_Render_State(GPU_RS_ZENABLE, 1);
  d->Set_Transform(GPU_TS_WORLD, Gpu_Matrix{});
  all->Apply();
  EXPECT_EQ(d->Get_Render_State(GPU_RS_ZENABLE), 0u);
  EXPECT_EQ(d->Get_Transform(GPU_TS_WORLD).m[3][3], 1.0f);
}

// The multisample answer for a format that takes 2, 4 and 8 samples, and what a type and quality draw with.
TEST(Gpu, MultisampleTypesAndQualitiesFollowTheSampleCountsOffered) {
  const std::uint32_t counts[] = {2, 4, 8};
  // Type 1 leaves the count to the quality, so it has one level for each of the three counts. A
  // type naming an offered count has one level, as has type 0; 3 and 16 are not on offer.
  struct Case {
    std::uint32_t type;
    bool offered;
    std::uint32_t levels;
  } cases[] = {{0, true, 1}, {1, true, 3}, {2, true, 1}, {3, false, 0}, {8, true, 1}, {16, false, 0}};
  for (const Case &c : cases) {
    // Starts at a value no case expects, so a refusal must write 0 itself.
    std::uint32_t levels = 99;
    EXPECT_EQ(Gpu_Multisample_Levels(counts, 3, c.type, &levels), c.offered) << c.type;
    EXPECT_EQ(levels, c.levels) << c.type;
  }
  std::uint32_t levels = 99;
  EXPECT_FALSE(Gpu_Multisample_Levels(counts, 0, GPU_MULTISAMPLE_NONMASKABLE, &levels)) << "nothing to offer";
  Gpu_Caps caps;
  caps.sample_count_number = 3;
  caps.sample_counts[0] = 2, caps.sample_counts[1] = 4, caps.sample_counts[2] = 8;
  EXPECT_EQ(Gpu_Samples_For(caps, 0, 0), 0u);
  EXPECT_EQ(Gpu_Samples_For(caps, 4, 0), 4u);
  // For type 1 the quality is an index into the counts: 1 picks the second, 4.
  EXPECT_EQ(Gpu_Samples_For(caps, 1, 1), 4u);
  EXPECT_EQ(Gpu_Samples_For(caps, 1, 7), 8u) << "a quality past the last takes the most";
}

} // namespace
