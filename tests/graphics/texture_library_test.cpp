// The texture library: loose image files, the texture pack written and read back, a truncated pack
// rebuilt, and texture numbers outside the table.
#include "graphics/texture.h"
#include "graphics_support.h"

namespace {

class Texture_Library : public Graphics_Test {
protected:
  void TearDown() override {
    library_.Free_All_Textures();
    Graphics_Test::TearDown();
  }
  static std::string Path(int n) {
    std::string p = TEXTURE_FILE_NAMES[n];
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }
  // Texture n is a 2 x 2 picture whose first pixel holds n in red, in the format its name says.
  static std::string Image(int n) {
    const std::vector<std::uint32_t> pixels = {static_cast<std::uint32_t>(n) << 16, 0, 0, 0xFFFFFF};
    return Path(n).ends_with(".dds") ? Make_Dds(2, 2, pixels) : Make_Bitmap(2, 2, pixels);
  }
  static void Write_Images() {
    for (int n = 0; n < TEXTURE_COUNT; ++n) Write_File(Path(n), Image(n == 90 ? 78 : n));
  }
  static std::string Pack() {
    std::string pack;
    for (int n = 0; n < TEXTURE_COUNT; ++n) {
      std::string img = Image(n == 90 ? 78 : n);
      std::uint32_t l = static_cast<std::uint32_t>(img.size());
      pack += std::string{static_cast<char>(l), static_cast<char>(l >> 8), static_cast<char>(l >> 16),
                          static_cast<char>(l >> 24)} +
              img;
    }
    return pack;
  }
  static int Red_Of(Gpu_Texture *t) {
    Gpu_Locked_Rect r;
    if (!t || Gpu_Failed(t->Lock_Rect(0, r, GPU_LOCK_READONLY))) return -1;
    int red = static_cast<const std::uint8_t *>(r.bits)[2];
    t->Unlock_Rect(0);
    return red;
  }
  Texture library_;
};

// Files a player's disk can hold under the texture names: each is refused from its header or its
// name, the pack falls back to the loose files, and a pack that cannot be written is passed over.
TEST_F(Texture_Library, DamagedPackEntriesAndAnUnwritablePackFallBackToTheLooseFiles) {
  Write_Images();
  // 18 bytes a general decoder reads as a 16384 x 16384 TGA; a bitmap claiming 60000 x 60000; a DDS
  // under the .bmp name of entry 0; a DDS of 1 x 100000.
  const std::string tga("\0\0\x02\0\0\0\0\0\0\0\0\0\0\x40\0\x40\x18\0", 18);
  std::string huge = Make_Bitmap(1, 1, {0});
  huge[18] = huge[22] = '\x60', huge[19] = huge[23] = '\xEA';
  std::string tall = Make_Dds(1, 1, {0});
  tall[12] = '\xA0', tall[13] = '\x86', tall[14] = '\x01';
  const std::string firsts[] = {tga, huge, Make_Dds(2, 2, {0, 0, 0, 0}), tall};
  for (const std::string &first : firsts) {
    std::string pack = Pack();
    const std::uint32_t old_length = static_cast<std::uint32_t>(Image(0).size());
    std::string entry(4, '\0');
    for (int i = 0; i < 4; ++i) entry[i] = static_cast<char>((first.size() >> (8 * i)) & 255);
    Write_File("Textures/Texture.dat", entry + first + pack.substr(4 + old_length));
    Texture t;
    ASSERT_EQ(t.InitDeviceObjects(device_.get()), 1);
    EXPECT_TRUE(Logged("Texture::Load Could not load texture_id 0"));
    EXPECT_TRUE(Logged("Create_Texture - Textures\\space01.bmp: "));
    EXPECT_EQ(Red_Of(t.textures[0]), 0);
    t.Free_All_Textures();
  }
  std::filesystem::remove("Textures/Texture.dat");
  std::filesystem::create_directory("Textures/Texture.dat");
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  EXPECT_TRUE(Logged("Texture::InitDeviceObjects - Save FAILED: the textures were read from their files"));
  EXPECT_EQ(Red_Of(library_.textures[153]), 153);
}

// A loose file that is there but refused (1 KB of run-length data claiming 4096 x 4096) costs its own
// texture, not the start; no pack is written around it.
TEST_F(Texture_Library, ALooseFileThatIsRefusedLeavesItsTextureEmptyAndTheRestLoaded) {
  Write_Images();
  std::string rle = Make_Bitmap(1, 1, {0});
  rle[18] = rle[22] = '\0', rle[19] = rle[23] = '\x10'; // 4096 x 4096
  rle[28] = 8, rle[30] = 1;                              // 8 bits, run-length
  rle += std::string(1000, '\0');
  const int refused = 0;
  Write_File(Path(refused), rle);
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  EXPECT_EQ(library_.textures[refused], nullptr);
  EXPECT_TRUE(Logged(std::string("Texture::InitDeviceObjects - ") + TEXTURE_FILE_NAMES[refused] + " is set aside"));
  EXPECT_EQ(Red_Of(library_.textures[153]), 153);
  EXPECT_FALSE(std::filesystem::exists("Textures/Texture.dat"));
}

TEST_F(Texture_Library, MissingPackLoadsTheFilesAndWritesAPackOf154) {
  Write_Images();
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  EXPECT_TRUE(Logged("Load() From .DAT file failed, loading all textures individually"));
  EXPECT_EQ(Red_Of(library_.textures[153]), 153);
  EXPECT_EQ(library_.textures[10]->Level_Count(), 2u); // a full mip chain: 2 x 2 and 1 x 1
  EXPECT_TRUE(Read_File("Textures/Texture.dat") == Pack());

  // From the pack alone.
  std::filesystem::remove_all("Textures/space01.bmp");
  Texture again;
  ASSERT_EQ(again.InitDeviceObjects(device_.get()), 1);
  EXPECT_EQ(Red_Of(again.Get_Texture(90)), 78);
  again.Free_All_Textures();
}

// From a pack, a picture is made when it is first asked for, by either way in, and once; a pack that
// changed on disk since it was checked costs that picture only: it comes from its own file, or, with
// none, its surfaces are drawn untextured.
TEST_F(Texture_Library, PackPicturesAreMadeOnFirstUseAndSurviveAChangedPack) {
  Write_Images();
  Write_File("Textures/Texture.dat", Pack());
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  for (int n = 0; n < TEXTURE_COUNT; ++n) EXPECT_EQ(library_.textures[n], nullptr) << n;
  EXPECT_EQ(Red_Of(library_.Get_Texture(90)), 78);
  Gpu_Texture *made = library_.textures[90];
  EXPECT_EQ(library_.Get_Texture(90), made);
  ASSERT_EQ(library_.Set_Texture(device_.get(), 153, 0), 1);
  ASSERT_NE(library_.textures[153], nullptr);
  EXPECT_EQ(device_->Get_Texture(0), library_.textures[153]);
  ASSERT_NE(library_.Get_Texture(10), nullptr);
  EXPECT_EQ(library_.textures[10]->Level_Count(), 2u); // made with its mip chain, as from the files
  EXPECT_EQ(library_.textures[11], nullptr);

  Write_File("Textures/Texture.dat", "a shorter pack");
  EXPECT_EQ(Red_Of(library_.Get_Texture(11)), 11);
  EXPECT_TRUE(Logged(std::string("Texture::Make_From_Pack - ") + TEXTURE_FILE_NAMES[11] +
                     " FAILED: the pack changed on disk since it was read; read from its own file"));
  std::filesystem::remove(Path(12));
  EXPECT_EQ(library_.Get_Texture(12), nullptr);
  EXPECT_EQ(library_.Set_Texture(device_.get(), 12, 0), 1);
  EXPECT_EQ(device_->Get_Texture(0), nullptr);
  EXPECT_TRUE(Logged(std::string("Texture::Make_From_Pack - Create_Texture(") + TEXTURE_FILE_NAMES[12] +
                     ") FAILED: drawn untextured"));

  // A new device starts from the pack again.
  Write_File("Textures/Texture.dat", Pack());
  ASSERT_EQ(library_.DeleteDeviceObjects(), 1);
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  EXPECT_EQ(library_.textures[90], nullptr);
  EXPECT_EQ(Red_Of(library_.Get_Texture(12)), 12);
}

TEST_F(Texture_Library, ATruncatedPackIsRejectedAndRebuilt) {
  Write_Images();
  std::string pack = Pack();
  for (std::size_t cut : {std::size_t{1}, Image(153).size() + 2}) {
    Write_File("Textures/Texture.dat", pack.substr(0, pack.size() - cut));
    Texture t;
    ASSERT_EQ(t.InitDeviceObjects(device_.get()), 1);
    EXPECT_TRUE(Logged("Texture::Load byte_counter > file_size"));
    EXPECT_TRUE(Read_File("Textures/Texture.dat") == pack);
    t.Free_All_Textures();
  }
  // An entry that is not an image.
  std::string bad = pack;
  bad[4] = bad[5] = 'Z'; // the bitmap's own magic
  Write_File("Textures/Texture.dat", bad);
  Texture t;
  ASSERT_EQ(t.InitDeviceObjects(device_.get()), 1);
  EXPECT_TRUE(Logged("Texture::Load Could not load texture_id 0 bitmap size"));
  t.Free_All_Textures();
  // Without the files the start fails on the first one missing.
  std::filesystem::remove("Textures/Texture.dat");
  std::filesystem::remove("Textures/alien_0.bmp");
  EXPECT_EQ(t.InitDeviceObjects(device_.get()), 0);
  EXPECT_TRUE(Logged("Texture::InitDeviceObjects - D3DUtil_CreateTexture(Textures\\alien_0.bmp) FAILED"));
  t.Free_All_Textures();
}

TEST_F(Texture_Library, NumbersOutsideTheTableAreRefused) {
  for (int n : {154, -1}) {
    calls_.clear();
    EXPECT_EQ(library_.Set_Texture(device_.get(), n, 0), 0);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(library_.Get_Texture(n), nullptr);
  }
  EXPECT_TRUE(Logged("texture_number 154 expected range [0..154]"));
  EXPECT_EQ(library_.Set_Texture(nullptr, 3, 0), 0);
  EXPECT_EQ(library_.Set_Texture(device_.get(), 3, 0), 1); // an empty slot sets no texture
  EXPECT_EQ(device_->Get_Texture(0), nullptr);
}

} // namespace
