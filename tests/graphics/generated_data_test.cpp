// The program folder's generated data, loaded by the game's own loaders: every model and texture from
// the loose files and from the packs the libraries write, the colour ramps from their bitmaps and from
// the cache, the five language files, the sound pack on the real sound module, and the level files' records.
#include "graphics/colour_map.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "graphics_support.h"
#include "shell/language.h"
#include "sound/sfx.h"
#include "support/game_data.h"
#include "world/level_format.h"

#include <array>
#include <set>

namespace {

constexpr int kText_Ids = 340; // ids 0..339: the highest id a screen fetches is 339
constexpr int kLevel_Count = 51;

class Generated_Data : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's generated data is needed";
  }
  static std::string Host(std::string game_path) {
    std::replace(game_path.begin(), game_path.end(), '\\', '/');
    return game_path;
  }
  // The entries of a pack: u32 little-endian length, then the bytes; empty when the pack is malformed.
  static std::vector<std::string> Pack_Entries(const std::string &pack) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (pack.size() - at >= 4) {
      std::uint32_t length = 0;
      for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(pack[at + i])) << (8 * i);
      at += 4;
      if (length > pack.size() - at) return {};
      entries.push_back(pack.substr(at, length));
      at += length;
    }
    return at == pack.size() ? entries : std::vector<std::string>{};
  }
  int Count_Logged(const std::string &text) {
    const std::string log = Log_Text();
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
  }
  bool No_Error_Logged() { return D3DError_Log.first_error_seen == 0; }
};

// Stands in for the effects' sound system while the mesh library builds its pack: notes what is asked of
// it, and its one play lasts three polls.
class Chime_Audio final : public Audio_System {
public:
  std::vector<std::string> calls;

  const char *Backend_Name() const override { return "chime"; }
  const char *Last_Error_Text() const override { return ""; }
  AUDIO_RESULT Get_Version(std::uint32_t &v) override {
    v = AUDIO_REQUIRED_VERSION;
    return AUDIO_OK;
  }
  AUDIO_RESULT Init(int, std::uint32_t) override { return AUDIO_OK; }
  AUDIO_RESULT Close() override { return AUDIO_OK; }
  AUDIO_RESULT Update() override { return AUDIO_OK; }
  AUDIO_RESULT Create_Sound(const char *path, std::uint32_t mode, Audio_Sound *&sound) override {
    calls.push_back(std::string("create ") + path + ((mode & AUDIO_CREATE_STREAM) ? " stream" : " sample"));
    sound = &sound_;
    return AUDIO_OK;
  }
  AUDIO_RESULT Create_Sound_From_Memory(const void *, std::size_t, std::uint32_t, Audio_Sound *&) override {
    return AUDIO_ERR_FORMAT;
  }
  AUDIO_RESULT Sound_Set_Mode(Audio_Sound *, std::uint32_t) override { return AUDIO_OK; }
  AUDIO_RESULT Sound_Get_Length_Ms(Audio_Sound *, std::uint32_t &ms) override {
    ms = 2000;
    return AUDIO_OK;
  }
  AUDIO_RESULT Sound_Release(Audio_Sound *sound) override {
    calls.push_back(sound == &sound_ ? "release" : "release other");
    return AUDIO_OK;
  }
  AUDIO_RESULT Play_Sound(Audio_Sound *, bool paused, Audio_Channel &channel) override {
    calls.push_back(paused ? "play paused" : "play");
    channel.index = 0;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Volume(Audio_Channel, float) override { return AUDIO_OK; }
  AUDIO_RESULT Channel_Set_Pan(Audio_Channel, float) override { return AUDIO_OK; }
  AUDIO_RESULT Channel_Set_Paused(Audio_Channel, bool) override { return AUDIO_OK; }
  AUDIO_RESULT Channel_Set_Priority(Audio_Channel, int) override { return AUDIO_OK; }
  AUDIO_RESULT Channel_Stop(Audio_Channel) override { return AUDIO_OK; }
  AUDIO_RESULT Channel_Is_Playing(Audio_Channel, bool &playing) override {
    playing = true;
    return AUDIO_OK;
  }
  AUDIO_RESULT Set_Master_Paused(bool) override { return AUDIO_OK; }

private:
  struct Chime final : Audio_Sound {};
  Chime sound_;
};

struct Model_Facts {
  std::uint32_t vertices = 0, faces = 0, materials = 0;
  Vec3 lo{}, hi{};
};

std::vector<Model_Facts> Facts(Mesh &library) {
  std::vector<Model_Facts> facts(MESH_COUNT);
  for (int n = 0; n < MESH_COUNT; ++n) {
    const CD3DFile_Mesh *model = library.GetMesh(n);
    if (!model || !model->System_Mesh()) continue;
    facts[n] = {model->Vertex_Count(), model->System_Mesh()->Face_Count(), model->material_count, library.box_min[n],
                library.box_max[n]};
  }
  return facts;
}

TEST_F(Generated_Data, EveryModelLoadsFromItsXFileAndFromThePackTheLibraryWrites) {
  ASSERT_FALSE(std::filesystem::exists("Meshes/Mesh.dat")) << "the generator ships no mesh pack: the game builds it";
  // Building the pack plays the chime through the effects' sound system, ringing while the loading goes
  // on, released with the device objects; loading from the pack plays nothing.
  Chime_Audio chime;
  D3DSfx.system = &chime;
  struct Sound_Back {
    ~Sound_Back() { D3DSfx.system = nullptr; }
  } sound_back;
  Mesh loose;
  ASSERT_EQ(loose.One_Time_Init(), 1);
  ASSERT_EQ(loose.InitDeviceObjects(device_.get()), 1) << Log_Text();
  ASSERT_EQ(loose.RestoreDeviceObjects(device_.get()), 1);
  EXPECT_EQ(Count_Logged(".DAT file Load() FAILED, loading all meshes individually"), 1);
  EXPECT_EQ(chime.calls, (std::vector<std::string>{"create Sfx\\70.wav sample", "play"}));
  chime.calls.clear();
  const std::vector<Model_Facts> facts = Facts(loose);
  for (int n = 0; n < MESH_COUNT; ++n) {
    SCOPED_TRACE(std::to_string(n) + " " + MESH_NAMES[n]);
    const CD3DFile_Mesh *model = loose.GetMesh(n);
    ASSERT_TRUE(model && model->System_Mesh() && model->Has_Device_Mesh());
    EXPECT_GT(facts[n].vertices, 0u);
    EXPECT_LT(facts[n].vertices, MESH_MAX_VERTICES);
    EXPECT_GT(facts[n].faces, 0u);
    ASSERT_GE(facts[n].materials, 1u);
    EXPECT_EQ(model->System_Mesh()->subsets.size(), facts[n].materials);
    // A subset that names a texture has it: a missing file would leave the subset untextured quietly.
    for (std::uint32_t i = 0; i < model->material_count; ++i) {
      const std::string &file = model->System_Mesh()->materials[i].texture_file;
      EXPECT_TRUE(file.empty() || model->textures[i]) << file;
    }
    // Some models are flat (decks, plates, shadows); none is a line or a point.
    const Vec3 size{facts[n].hi.x - facts[n].lo.x, facts[n].hi.y - facts[n].lo.y, facts[n].hi.z - facts[n].lo.z};
    EXPECT_GE((size.x > 0.001f) + (size.y > 0.001f) + (size.z > 0.001f), 2) << size.x << " " << size.y << " " << size.z;
  }
  for (int n = 24; n <= 28; ++n)
    EXPECT_EQ(facts[n].vertices, facts[23].vertices) << "spare crate slot " << n;

  // The pack: the 202 files' own bytes in mesh-number order, nothing else.
  const std::vector<std::string> entries = Pack_Entries(Read_File("Meshes/Mesh.dat"));
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(MESH_COUNT));
  for (int n = 0; n < MESH_COUNT; ++n)
    EXPECT_TRUE(entries[n] == Read_File(Host(MESH_FILE_NAMES[n]))) << n;

  Mesh packed;
  ASSERT_EQ(packed.One_Time_Init(), 1);
  ASSERT_EQ(packed.InitDeviceObjects(device_.get()), 1);
  EXPECT_EQ(Count_Logged(".DAT file Load() FAILED"), 1) << "the pack was not taken";
  EXPECT_TRUE(chime.calls.empty());
  const std::vector<Model_Facts> again = Facts(packed);
  for (int n = 0; n < MESH_COUNT; ++n) {
    EXPECT_EQ(again[n].vertices, facts[n].vertices) << n;
    EXPECT_EQ(again[n].faces, facts[n].faces) << n;
    EXPECT_EQ(std::memcmp(&again[n].lo, &facts[n].lo, sizeof(Vec3)), 0) << n;
    EXPECT_EQ(std::memcmp(&again[n].hi, &facts[n].hi, sizeof(Vec3)), 0) << n;
  }
  EXPECT_TRUE(No_Error_Logged()) << Log_Text();
  loose.DeleteDeviceObjects();
  EXPECT_EQ(chime.calls, (std::vector<std::string>{"release"}));
  packed.Cleanup();
  loose.Cleanup();
}

TEST_F(Generated_Data, EveryTextureLoadsFromItsFileAndFromThePackTheLibraryWrites) {
  ASSERT_FALSE(std::filesystem::exists("Textures/Texture.dat"))
      << "the generator ships no texture pack: the game builds it";
  Texture loose;
  ASSERT_EQ(loose.One_Time_Init(), 1);
  ASSERT_EQ(loose.InitDeviceObjects(device_.get()), 1) << Log_Text();
  EXPECT_EQ(Count_Logged("Load() From .DAT file failed, loading all textures individually"), 1);
  std::array<Gpu_Surface_Desc, TEXTURE_COUNT> sizes;
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    SCOPED_TRACE(std::to_string(n) + " " + TEXTURE_FILE_NAMES[n]);
    Gpu_Texture *t = loose.Get_Texture(n);
    ASSERT_NE(t, nullptr);
    sizes[n] = t->Level_Desc(0);
    const std::uint32_t w = sizes[n].width, h = sizes[n].height;
    EXPECT_TRUE(w && h && (w & (w - 1)) == 0 && (h & (h - 1)) == 0 && w <= 512 && h <= 512) << w << "x" << h;
    std::uint32_t levels = 1;
    for (std::uint32_t side = std::max(w, h); side > 1; side /= 2)
      ++levels;
    EXPECT_EQ(t->Level_Count(), levels) << "a full mip chain";
    // The sprite passes blend DDS sprites by their alpha; a bitmap is always opaque.
    const std::string name = TEXTURE_FILE_NAMES[n];
    if (name.ends_with(".dds")) {
      EXPECT_EQ(sizes[n].format, GPU_FMT_A8R8G8B8);
    }
  }

  const std::vector<std::string> entries = Pack_Entries(Read_File("Textures/Texture.dat"));
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(TEXTURE_COUNT));
  for (int n = 0; n < TEXTURE_COUNT; ++n)
    EXPECT_TRUE(entries[n] == Read_File(Host(TEXTURE_FILE_NAMES[n]))) << n;
  EXPECT_TRUE(entries[78] == entries[90]);

  Texture packed;
  ASSERT_EQ(packed.One_Time_Init(), 1);
  ASSERT_EQ(packed.InitDeviceObjects(device_.get()), 1);
  EXPECT_EQ(Count_Logged("Load() From .DAT file failed"), 1) << "the pack was not taken";
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    ASSERT_NE(packed.Get_Texture(n), nullptr) << n;
    const Gpu_Surface_Desc d = packed.Get_Texture(n)->Level_Desc(0);
    EXPECT_TRUE(d.width == sizes[n].width && d.height == sizes[n].height && d.format == sizes[n].format) << n;
  }
  EXPECT_TRUE(No_Error_Logged()) << Log_Text();
  packed.Free_All_Textures();
  loose.Free_All_Textures();
}

TEST_F(Generated_Data, ColourRampsFillFromTheBitmapsAndComeBackFromTheCache) {
  ASSERT_FALSE(std::filesystem::exists("Colour Maps/Colour_Maps.dat"))
      << "the generator ships no ramp cache: the game builds it";
  auto ramps = std::make_unique<Colour_Map>();
  ASSERT_EQ(ramps->One_Time_Init(), 1) << Log_Text();
  EXPECT_EQ(std::filesystem::file_size("Colour Maps/Colour_Maps.dat"), COLOUR_MAP_BYTES);
  std::set<std::vector<float>> distinct;
  for (int m = 0; m < COLOUR_MAP_COUNT; ++m) {
    std::vector<float> ramp;
    for (int i = 0; i < COLOUR_MAP_ENTRIES; ++i)
      for (float v : ramps->table[m][i]) {
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << m << "," << i;
        ramp.push_back(v);
      }
    distinct.insert(ramp);
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(COLOUR_MAP_COUNT)) << "two ramps are the same";

  auto cached = std::make_unique<Colour_Map>();
  ASSERT_EQ(cached->Load(), 1);
  EXPECT_EQ(std::memcmp(cached->table, ramps->table, COLOUR_MAP_BYTES), 0);
  EXPECT_TRUE(No_Error_Logged()) << Log_Text();
}

TEST_F(Generated_Data, EveryLanguageFileHoldsTheSameTextIds) {
  String texts;
  std::vector<bool> english;
  for (int language = 0; language < STRING_LANGUAGE_COUNT; ++language) {
    SCOPED_TRACE(kLanguage_Names[language]);
    D3DSettings.record.language = static_cast<std::uint8_t>(language);
    ASSERT_EQ(texts.Load(static_cast<unsigned>(language)), 1);
    EXPECT_EQ(D3DSettings.record.language, language) << "fell back to English";
    ASSERT_EQ(texts.string_count, static_cast<std::uint32_t>(kText_Ids));
    std::vector<bool> present;
    for (int id = 0; id < kText_Ids; ++id)
      present.push_back(texts.Get(id) && *texts.Get(id));
    if (language == 0) english = present;
    EXPECT_EQ(present, english) << "a text missing or extra against English";
    EXPECT_TRUE(present[0] && present[338]);
  }
  texts.Cleanup();
  EXPECT_TRUE(No_Error_Logged()) << Log_Text();
}

TEST_F(Generated_Data, EverySoundOfThePackLoadsThroughTheSoundModule) {
  const std::string shipped = Read_File("FMOD_Sfx/FMOD_Sfx.dat");
  ASSERT_EQ(Pack_Entries(shipped).size(), static_cast<std::size_t>(SFX_COUNT));
  // The mixer on SDL's dummy driver decodes every sound; the module falls back to the silent system by itself.
  for (bool from_pack : {true, false}) {
    SCOPED_TRACE(from_pack ? "from the pack" : "from the loose files");
    if (!from_pack) std::filesystem::remove("FMOD_Sfx/FMOD_Sfx.dat");
    FMOD_Sfx sfx;
    ASSERT_EQ(sfx.Setup(), 1) << Log_Text();
    EXPECT_EQ(Count_Logged("Load DAT file FAILED"), from_pack ? 0 : 1);
    for (int id = 0; id < SFX_COUNT; ++id) {
      ASSERT_NE(sfx.slot[id].sound, nullptr) << id;
      std::uint32_t ms = 0;
      ASSERT_EQ(sfx.system->Sound_Get_Length_Ms(sfx.slot[id].sound, ms), AUDIO_OK) << id;
      EXPECT_GT(ms, 20u) << Sfx_File_Names[id];
      EXPECT_LT(ms, 30000u) << Sfx_File_Names[id];
    }
    ASSERT_EQ(sfx.Play(0, false, 1.0f, 0.0f), 1);
    sfx.Cleanup();
    // The loose-file run logs the missing pack as an error, as the module always does.
    EXPECT_TRUE(!from_pack || No_Error_Logged()) << Log_Text();
  }
  // The pack the module writes from the loose files is the one the generator shipped.
  EXPECT_TRUE(Read_File("FMOD_Sfx/FMOD_Sfx.dat") == shipped);

  // The mesh pack's chime is a wave file the same sound system plays.
  FMOD_Sfx sfx;
  ASSERT_EQ(sfx.Setup(), 1);
  Audio_Sound *chime = nullptr;
  ASSERT_EQ(sfx.system->Create_Sound("Sfx\\70.wav", AUDIO_CREATE_SAMPLE, chime), AUDIO_OK);
  std::uint32_t ms = 0;
  ASSERT_EQ(sfx.system->Sound_Get_Length_Ms(chime, ms), AUDIO_OK);
  EXPECT_TRUE(std::string(sfx.system->Backend_Name()) == "silent" || (ms > 100 && ms < 3000)) << ms;
  sfx.system->Sound_Release(chime);
  sfx.Cleanup();
}

// The level loader's own test (Map_Test.EveryGeneratedLevelLoadsWithItsObjectsZonesAndWaypoints) loads each
// of these files through D3DMap; this one holds the set to its numbering and to the mesh table.
TEST_F(Generated_Data, LevelFilesAreNumberedWithoutGapsAndHoldWholeRecords) {
  for (int n = 0; n <= kLevel_Count; ++n) {
    const std::string path = "Classic/Levels/" + std::to_string(n) + ".dat";
    if (n == kLevel_Count) {
      EXPECT_FALSE(std::filesystem::exists(path)) << "the levels end at 50";
      break;
    }
    SCOPED_TRACE(path);
    std::string bytes = Read_File(path);
    ASSERT_FALSE(bytes.empty());
    Level_Descramble(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
    Level_Contents level;
    std::string error;
    ASSERT_TRUE(Level_Parse_File(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), level, error))
        << error;
    EXPECT_FALSE(level.objects.empty());
    EXPECT_FALSE(level.zones.empty());
    EXPECT_FALSE(level.waypoints.empty());
    for (const Level_Map_Object &o : level.objects) {
      EXPECT_TRUE(o.type >= 1 && o.type < MESH_COUNT) << o.type;
      EXPECT_EQ(o.level, n) << "the loader refuses a record of another level";
    }
  }
}

} // namespace
