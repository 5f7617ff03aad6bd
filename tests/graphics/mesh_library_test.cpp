// The mesh library: loading from the loose X files and from the pack, the pack written and read back
// byte for byte, and every kind of bad pack falling back to the loose files.
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "graphics_support.h"

#include <cstring>

namespace {

class Mesh_Library : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_EQ(library_.One_Time_Init(), 1);
  }
  void TearDown() override {
    library_.Cleanup();
    Graphics_Test::TearDown();
  }
  // Model n is a triangle moved n along x, so every box tells which file it came from.
  static std::string Path(int n) {
    std::string p = MESH_FILE_NAMES[n];
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }
  static void Write_Models() {
    for (int n = 0; n < MESH_COUNT; ++n) Write_File(Path(n), Make_Model(static_cast<float>(n)));
  }
  static std::string Entry(const std::string &bytes, std::uint32_t claimed) {
    std::string e(4, '\0');
    for (int i = 0; i < 4; ++i) e[i] = static_cast<char>((claimed >> (8 * i)) & 255);
    return e + bytes;
  }
  // The pack the writer must produce: each entry is the bytes of the file now on disk (the spare
  // slots 24..28 share one file).
  static std::string Pack_Of_Files() {
    std::string pack;
    for (int n = 0; n < MESH_COUNT; ++n) {
      std::string m = Read_File(Path(n));
      pack += Entry(m, static_cast<std::uint32_t>(m.size()));
    }
    return pack;
  }
  static std::string Pack(int entries) {
    std::string pack;
    for (int n = 0; n < entries; ++n) {
      std::string m = Make_Model(static_cast<float>(n));
      pack += Entry(m, static_cast<std::uint32_t>(m.size()));
    }
    return pack;
  }
  Mesh library_;
};

TEST_F(Mesh_Library, LooseFilesLoadAndThePackIsWrittenThenPreferred) {
  Write_Models();
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  EXPECT_TRUE(Logged(".DAT file Load() FAILED, loading all meshes individually"));
  Vec3 lo, hi;
  ASSERT_EQ(library_.Get_Bounding_Box(57, &lo, &hi), 1);
  EXPECT_FLOAT_EQ(lo.x, 57.0f);
  EXPECT_FLOAT_EQ(hi.x, 58.0f);
  EXPECT_FLOAT_EQ(hi.z, 2.0f);
  // The pack: 202 entries of length and the file's own bytes, nothing else.
  EXPECT_TRUE(Read_File("Meshes/Mesh.dat") == Pack_Of_Files());

  // With the pack in place the loose files are not needed.
  std::filesystem::remove_all("Meshes/BRICK_MESH_0.X");
  Mesh again;
  again.One_Time_Init();
  ASSERT_EQ(again.InitDeviceObjects(device_.get()), 1);
  ASSERT_EQ(again.RestoreDeviceObjects(device_.get()), 1);
  EXPECT_TRUE(again.GetMesh(201)->Has_Device_Mesh());
  EXPECT_FLOAT_EQ(again.box_min[201].x, 201.0f);
  again.Cleanup();
}

TEST_F(Mesh_Library, BadPacksFallBackToTheLooseFilesAndAreRewritten) {
  Write_Models();
  std::string good = Pack_Of_Files();
  std::string fifth_lies = Pack(4) + Entry(Make_Model(4), 0x7FFFFFF0u) + Make_Model(4);
  std::string corrupt = Pack(7) + Entry("xof 0303txt 0032\nMesh { nonsense", 32) + good.substr(Pack(8).size());
  const struct {
    std::string pack, message;
  } cases[] = {
      {good.substr(0, good.size() - 10), "Mesh::Load byte_counter > file_size"},
      {good.substr(0, good.size() - Make_Model(201).size() - 2), "Mesh::Load byte_counter > file_size"},
      {fifth_lies, "Mesh::Load byte_counter > file_size"},
      {corrupt, "Mesh::Load Could not load xfile_id 7"},
  };
  // Read ahead on a thread of its own (as the program starts) or while loading: the same fallback.
  for (bool ahead : {false, true})
  for (const auto &c : cases) {
    Write_File("Meshes/Mesh.dat", c.pack);
    Mesh m;
    m.One_Time_Init();
    if (ahead) m.Start_Reading();
    ASSERT_EQ(m.InitDeviceObjects(device_.get()), 1) << c.message;
    EXPECT_TRUE(Logged(c.message)) << c.message;
    EXPECT_FLOAT_EQ(m.box_min[150].x, 150.0f);
    EXPECT_TRUE(Read_File("Meshes/Mesh.dat") == good) << c.message;
    m.Cleanup();
  }
}

TEST_F(Mesh_Library, ModelsReadAheadAreTheFilesOrThePackAsReadWhileLoading) {
  Write_Models();
  for (bool pack_built : {false, true}) {
    Mesh m;
    m.One_Time_Init();
    m.Start_Reading();
    ASSERT_EQ(m.InitDeviceObjects(device_.get()), 1) << pack_built;
    EXPECT_TRUE(Read_File("Meshes/Mesh.dat") == Pack_Of_Files()) << pack_built;
    for (int n : {0, 57, 201}) EXPECT_FLOAT_EQ(m.box_min[n].x, static_cast<float>(n)) << pack_built;
    m.Cleanup();
  }
  // Read ahead and never taken (a start that failed before the models): dropped at the clean-up.
  library_.Start_Reading();
  library_.Cleanup();
  // A model missing among the loose files still fails the load naming it.
  std::filesystem::remove("Meshes/Mesh.dat");
  std::filesystem::remove(Path(9));
  library_.One_Time_Init();
  library_.Start_Reading();
  EXPECT_EQ(library_.InitDeviceObjects(device_.get()), 0);
  EXPECT_TRUE(Logged("Mesh::InitDeviceObjects - Model[9]->Create(Meshes\\POINTS_100_POWERUP.X) FAILED"));
}

// Packs a player's disk can hold: a folder in the pack's place, a crafted model inside. The loose files
// serve; a pack that cannot be written is passed over with a line.
TEST_F(Mesh_Library, DamagedPacksAndUnwritablePacksFallBackToTheLooseFiles) {
  Write_Models();
  const std::string crafted[] = {
      "xof 0303txt 0032\nMesh M { 4000000000; 0;0;0;; }",                        // a count asking for gigabytes
      "xof 0303txt 0032\nMesh M { 3; 0;nan;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", // not a number
      "xof 0303bin 0032" + std::string(400, '\xff'),                               // another format
      "xof 0303txt 0032\n" + std::string(100000, '{'),                             // nested without end
  };
  for (const std::string &model : crafted) {
    Write_File("Meshes/Mesh.dat", Pack(3) + Entry(model, static_cast<std::uint32_t>(model.size())));
    Mesh m;
    m.One_Time_Init();
    ASSERT_EQ(m.InitDeviceObjects(device_.get()), 1) << model.substr(0, 40);
    EXPECT_TRUE(Logged("Mesh::Load Could not load xfile_id 3")) << model.substr(0, 40);
    EXPECT_FLOAT_EQ(m.box_min[150].x, 150.0f);
    m.Cleanup();
  }
  std::filesystem::remove("Meshes/Mesh.dat");
  std::filesystem::create_directory("Meshes/Mesh.dat");
  ASSERT_EQ(library_.InitDeviceObjects(device_.get()), 1);
  EXPECT_TRUE(Logged("Mesh:InitDeviceObjects - Save FAILED: the models were read from their files"));
  EXPECT_FLOAT_EQ(library_.box_min[201].x, 201.0f);
  EXPECT_TRUE(std::filesystem::is_directory("Meshes/Mesh.dat"));
}

TEST_F(Mesh_Library, AnEmptyModelFileFailsThePackWriterAndLeavesNoPartialPack) {
  Write_Models();
  Write_File(Path(3), "");
  EXPECT_EQ(library_.Save(false), 0);
  EXPECT_TRUE(Logged("Mesh::Save() GetFileSize 3 FAILED"));
  EXPECT_FALSE(std::filesystem::exists("Meshes/Mesh.dat"));
  std::filesystem::remove(Path(9));
  EXPECT_EQ(library_.Save(false), 0);
  EXPECT_EQ(library_.InitDeviceObjects(device_.get()), 0);
  EXPECT_TRUE(Logged("Mesh::InitDeviceObjects - Model[3]->Create(Meshes\\MISSILE_POWERUP.X) FAILED"));
}

TEST_F(Mesh_Library, UnpackWritesEveryEntryBackToItsFile) {
  Write_File("Classic/Meshes/Mesh.dat", Pack(MESH_COUNT));
  ASSERT_EQ(library_.Unpack(), 1);
  EXPECT_TRUE(Read_File("Classic/" + Path(130)) == Make_Model(130));
  Write_File("Classic/Meshes/Mesh.dat", Pack(10));
  EXPECT_EQ(library_.Unpack(), 0);
  EXPECT_TRUE(Logged("Mesh::Unpack byte_counter > file_size"));
  EXPECT_EQ(library_.Save_Mesh("x.X", nullptr, 4), 0);
  EXPECT_TRUE(Logged("Mesh::Save_Mesh - NULL buffer"));
}

TEST_F(Mesh_Library, NumbersOutsideTheTableGiveNothing) {
  EXPECT_EQ(library_.GetMesh(202), nullptr);
  EXPECT_EQ(library_.GetMesh(-1), nullptr);
  EXPECT_NE(library_.GetMesh(0), nullptr);
  Vec3 lo{7, 7, 7}, hi;
  EXPECT_EQ(library_.Get_Bounding_Box(202, &lo, &hi), 0);
  EXPECT_FLOAT_EQ(lo.x, 7.0f);
  EXPECT_TRUE(Logged("Mesh::Get_Bounding_Box - INVALID mesh number 202 range 0 .. 202"));
  EXPECT_EQ(library_.Compute_Bounding_Box(5), 0); // nothing loaded yet
}

// A fan: one centre and `rim` points on a line, so the model has rim + 1 vertices.
std::string Fan_Model(int rim) {
  std::string s = "xof 0303txt 0032\nMesh Fan {\n" + std::to_string(rim + 1) + ";\n0.0;-1.0;0.0;,\n";
  for (int i = 0; i < rim; ++i) s += std::to_string(i) + ".0;0.0;0.0;" + (i + 1 < rim ? ",\n" : ";\n");
  s += std::to_string(rim - 1) + ";\n";
  for (int i = 0; i < rim - 1; ++i)
    s += "3;0," + std::to_string(i + 2) + "," + std::to_string(i + 1) + ";" + (i + 2 < rim ? ",\n" : ";\n");
  return s + "}\n";
}

TEST_F(Mesh_Library, ModelsOf33000VerticesOrMoreAreRefused) {
  const struct {
    int vertices;
    int result;
  } cases[] = {{32999, 1}, {33000, 0}};
  for (const auto &c : cases) {
    std::string pack = Entry(Fan_Model(c.vertices - 1), static_cast<std::uint32_t>(Fan_Model(c.vertices - 1).size()));
    for (int n = 1; n < MESH_COUNT; ++n) {
      std::string m = Make_Model(static_cast<float>(n));
      pack += Entry(m, static_cast<std::uint32_t>(m.size()));
    }
    Write_File("Meshes/Mesh.dat", pack);
    Mesh m;
    m.One_Time_Init();
    EXPECT_EQ(m.Load(device_.get()), c.result) << c.vertices;
    if (c.result) {
      EXPECT_EQ(m.GetMesh(0)->Vertex_Count(), static_cast<std::uint32_t>(c.vertices));
    }
    m.Cleanup();
  }
  EXPECT_TRUE(Logged("Mesh::Load - Num Vertices 33000 on mesh Meshes\\BRICK_MESH_0.X exceeds maximum of 33000"));
}

TEST_F(Mesh_Library, SweepsDrawSubsetsByTheirMaterialsAlpha) {
  CD3DFile_Mesh opaque, glass;
  std::string a = Make_Model(0, 1.0f), b = Make_Model(0, 0.5f);
  ASSERT_EQ(opaque.Create_From_Memory(device_.get(), a.data(), a.size()), GPU_OK);
  ASSERT_EQ(glass.Create_From_Memory(device_.get(), b.data(), b.size()), GPU_OK);
  EXPECT_EQ(opaque.Render(device_.get()), GPU_E_FAIL); // no device copy yet
  opaque.Restore(device_.get());
  glass.Restore(device_.get());
  auto draws = [&](CD3DFile_Mesh &m, bool o, bool t) {
    calls_.clear();
    m.Render(device_.get(), o, t);
    return std::count_if(calls_.begin(), calls_.end(),
                         [](const std::string &c) { return c.rfind("Draw_Indexed_Primitive", 0) == 0; });
  };
  EXPECT_EQ(draws(opaque, false, true), 0);
  EXPECT_EQ(draws(opaque, true, false), 1);
  EXPECT_EQ(draws(glass, true, false), 0);
  EXPECT_EQ(draws(glass, false, true), 1);
  glass.use_materials = 0; // everything in the opaque sweep, materials untouched
  EXPECT_EQ(draws(glass, true, true), 1);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), std::string("Set_Material 0.000 0.000 0.000 0.500")), 0);
}

// Models that name one texture file share one texture: it is read once and lives until the last of
// them lets go, then a new model reads it afresh.
TEST_F(Mesh_Library, ModelsNamingOneTextureFileShareIt) {
  Write_File("shared.bmp", Make_Bitmap(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  std::string model = Make_Model();
  model.replace(model.find("0.0;0.0;0.0;; } }"), 17, "0.0;0.0;0.0;; TextureFilename { \"shared.bmp\"; } } }");
  auto textures_made = [this] {
    return std::count_if(calls_.begin(), calls_.end(),
                         [](const std::string &c) { return c.rfind("Create_Texture", 0) == 0; });
  };
  calls_.clear();
  auto first = std::make_unique<CD3DFile_Mesh>(), second = std::make_unique<CD3DFile_Mesh>();
  ASSERT_EQ(first->Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  ASSERT_EQ(second->Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  ASSERT_NE(first->textures[0], nullptr);
  EXPECT_EQ(second->textures[0], first->textures[0]);
  EXPECT_EQ(textures_made(), 1);
  Gpu_Texture *kept = second->textures[0];
  first.reset();
  EXPECT_EQ(kept->Level_Desc(0).width, 2u); // still alive for the second model
  second.reset();
  calls_.clear();
  CD3DFile_Mesh third;
  ASSERT_EQ(third.Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK);
  EXPECT_NE(third.textures[0], nullptr);
  EXPECT_EQ(textures_made(), 1);
}

// A model's author may spell one file many ways; each spelling would otherwise decode its own copy.
TEST_F(Mesh_Library, EverySpellingOfOneTextureFileIsOneTexture) {
  Write_File("Textures/shared.bmp", Make_Bitmap(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  const char *spellings[] = {"Textures/shared.bmp", "./Textures/shared.bmp", "Textures//shared.bmp",
                             "Textures\\shared.bmp", ".\\Textures\\.\\SHARED.BMP", "Textures/none/../shared.bmp"};
  std::vector<std::unique_ptr<CD3DFile_Mesh>> models;
  calls_.clear();
  for (const char *spelling : spellings) {
    std::string model = Make_Model();
    model.replace(model.find("0.0;0.0;0.0;; } }"), 17,
                  std::string("0.0;0.0;0.0;; TextureFilename { \"") + spelling + "\"; } } }");
    models.push_back(std::make_unique<CD3DFile_Mesh>());
    ASSERT_EQ(models.back()->Create_From_Memory(device_.get(), model.data(), model.size()), GPU_OK) << spelling;
    ASSERT_NE(models.back()->textures[0], nullptr) << spelling;
    EXPECT_EQ(models.back()->textures[0], models.front()->textures[0]) << spelling;
  }
  EXPECT_EQ(std::count_if(calls_.begin(), calls_.end(),
                          [](const std::string &c) { return c.rfind("Create_Texture", 0) == 0; }),
            1);
}

// Once the device holds a model, the copy in memory is cut to the positions and faces that collision,
// the shadows and the boxes read; the device's copy then lives through resets and is the only whole one.
TEST_F(Mesh_Library, AModelOnTheDeviceKeepsItsPositionsAndFacesInMemoryAndItsDeviceCopyThroughResets) {
  CD3DFile_Mesh model;
  const std::string text = Make_Model(0.0f);
  ASSERT_EQ(model.Create_From_Memory(device_.get(), text.data(), text.size()), GPU_OK);
  const Mesh_Data whole = *model.System_Mesh();
  ASSERT_EQ(whole.stride, 24u); // positions and normals
  ASSERT_TRUE(model.Whole_In_Memory());

  // A ray onto the triangle's inside, as a bullet meets a structure: the same hit from either copy.
  const Gpu_Matrix world = Mat_Translation(3.0f, -1.0f, 2.0f);
  auto hit = [&](Vec3 &at) {
    const Vec3 origin{3.25f + 3.0f, -0.75f - 3.0f, 2.5f}, direction{-1.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    return Collision::Ray_Intersect(&model, &world, &origin, &direction, &distance, &at);
  };
  Vec3 before{}, after{};
  ASSERT_EQ(hit(before), 1);

  ASSERT_EQ(model.Restore(device_.get()), GPU_OK);
  const Mesh_Data &kept = *model.System_Mesh();
  EXPECT_FALSE(model.Whole_In_Memory());
  EXPECT_EQ(kept.stride, 12u);
  EXPECT_EQ(kept.fvf, static_cast<std::uint32_t>(GPU_FVF_XYZ));
  ASSERT_EQ(kept.vertex_count, whole.vertex_count);
  for (std::uint32_t v = 0; v < kept.vertex_count; ++v)
    EXPECT_EQ(std::memcmp(&kept.vertices[v * 12u], &whole.vertices[v * whole.stride], 12), 0) << "vertex " << v;
  EXPECT_EQ(kept.indices, whole.indices);
  EXPECT_TRUE(kept.draw_vertices.empty() && kept.draw_indices.empty());
  EXPECT_EQ(model.Vertex_Size(), 24u) << "the shadows pick their builder by the drawn layout";
  ASSERT_EQ(hit(after), 1);
  EXPECT_FLOAT_EQ(after.x, before.x);
  EXPECT_FLOAT_EQ(after.y, before.y);
  EXPECT_FLOAT_EQ(after.z, before.z);

  // Drawn with the whole layout, before and after a reset.
  auto drawn_layout = [&] {
    calls_.clear();
    EXPECT_EQ(model.Render(device_.get()), GPU_OK);
    return std::count(calls_.begin(), calls_.end(), std::string("Set_Stream_Source 0 0 24")) == 1 &&
           std::count(calls_.begin(), calls_.end(), "Set_FVF " + std::to_string(whole.fvf)) == 1;
  };
  EXPECT_TRUE(drawn_layout());
  ASSERT_EQ(model.Invalidate(), GPU_OK);
  EXPECT_TRUE(model.Has_Device_Mesh());
  ASSERT_EQ(model.Restore(device_.get()), GPU_OK);
  EXPECT_TRUE(drawn_layout());

  // Nothing whole is left to give another device or to convert: both refuse, logged, and the model
  // still draws on its own device.
  Gpu_Present_Params p;
  std::unique_ptr<Gpu_Device> other(system_->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
  ASSERT_TRUE(other);
  EXPECT_EQ(model.Restore(other.get()), GPU_E_FAIL);
  EXPECT_TRUE(Logged("CD3DFile_Mesh::Restore - CD3DFile_Mesh: the model's vertices were left with another device"));
  EXPECT_EQ(model.Set_FVF(device_.get(), GPU_FVF_XYZ | GPU_FVF_NORMAL), GPU_E_FAIL);
  EXPECT_TRUE(Logged("CD3DFile_Mesh::Set_FVF - CD3DFile_Mesh: the model in memory holds its positions alone"));
  EXPECT_TRUE(drawn_layout());

  // Destroyed and loaded again, the model is whole until it is sent.
  model.Destroy();
  EXPECT_FALSE(model.Has_Device_Mesh());
  ASSERT_EQ(model.Create_From_Memory(device_.get(), text.data(), text.size()), GPU_OK);
  EXPECT_TRUE(model.Whole_In_Memory());
  EXPECT_EQ(model.System_Mesh()->stride, 24u);
}

} // namespace
