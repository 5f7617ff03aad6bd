/*
 * Wraps Dear ImGui as an overlay for menus and dialogs, with its state in one global struct.
 * Ui_Start makes the context; the OpenGL renderer starts and stops separately, and frames also run
 * without it, laid out but not drawn. Events are fed in, then widgets are called between
 * Ui_Begin_Frame and Ui_End_Frame. Many widgets record their centre under their label, so a test
 * can look one up from the last finished frame and aim a simulated pointer at it.
 */
#include "platform/ui.h"

#include "platform/image.h"
#include "platform/os.h"
#include "platform/window.h"
#include "platform/window_sdl.h"

#include <epoxy/gl.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdarg>
#include <cstdio>
#include <map>

namespace {

struct Ui_State {
  bool started = false;
  bool platform = false; // the SDL backend feeds the window's size, pointer and keys
  bool renderer = false;
  bool test_pointer = false;
  float pointer_x = -1.0f, pointer_y = -1.0f;
  bool pointer_down = false;
  int display_width = 800, display_height = 600;
  // Centres by label: items holds the last finished frame and is what lookups read, items_next
  // fills while the current one is built.
  std::map<std::string, ImVec2> items, items_next;
  int dialog_colours = 0; // style colours a dialog background pushed, popped at the dialog's end
  int menu_depth = 0;     // pull-downs begun and not yet ended this frame
};
Ui_State g_ui;

constexpr const char *kUi_Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Must directly follow the widget's call, as ImGui reports the rectangle of the last item. One
// spanning (10, 20) to (110, 40) is noted at (60, 30). A label used twice in a frame keeps the
// later position.
void Note_Item(const char *label) {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  g_ui.items_next[label] = ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// Takes 0xRRGGBBAA: 0xFF8000FF is red 255, green 128, blue 0, fully opaque.
ImU32 Colour(std::uint32_t rgba) {
  return IM_COL32(rgba >> 24 & 0xFF, rgba >> 16 & 0xFF, rgba >> 8 & 0xFF, rgba & 0xFF);
}

} // namespace

bool Ui_Start(Win_Window *window) {
  if (g_ui.started) return true;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr; // nothing of the overlay's layout is kept between runs
  io.LogFilename = nullptr;
  // The pointer's look and visibility stay the game's: hidden in full screen, the system's arrow in a window.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 4.0f;
  // Opened once as a probe, because ImGui asserts on a font file it cannot load; its built-in font
  // serves instead.
  if (std::FILE *f = std::fopen(kUi_Font, "rb")) {
    std::fclose(f);
    io.Fonts->AddFontFromFileTTF(kUi_Font, 16.0f);
  } else {
    io.Fonts->AddFontDefault();
  }
  // Built here because ImGui::NewFrame needs a finished atlas even when no renderer is there to
  // ask for it.
  io.Fonts->Build();
  // This backend supplies input and window size, while drawing goes through the OpenGL backend.
  // Without a window the size comes from Ui_Set_Display_Size.
  if (window && window->sdl) g_ui.platform = ImGui_ImplSDL2_InitForSDLRenderer(window->sdl);
  g_ui.started = true;
  return true;
}

// Both backends keep their data in the ImGui context, so they shut down before it is destroyed.
// The reset also drops the test pointer, the noted items and the display size.
void Ui_Stop() {
  if (!g_ui.started) return;
  Ui_Renderer_Stop();
  if (g_ui.platform) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  g_ui = Ui_State{};
}

bool Ui_Started() { return g_ui.started; }

bool Ui_Renderer_Start() {
  if (!g_ui.started || g_ui.renderer) return g_ui.renderer;
  // The backend creates its shaders and textures in whichever context is current, so without one
  // the start is refused and can be tried again later.
  if (!SDL_GL_GetCurrentContext()) return false;
  g_ui.renderer = ImGui_ImplOpenGL3_Init("#version 330 core");
  return g_ui.renderer;
}

// Deletes the backend's OpenGL objects, so call it while their context is still current.
void Ui_Renderer_Stop() {
  if (!g_ui.renderer) return;
  ImGui_ImplOpenGL3_Shutdown();
  g_ui.renderer = false;
}

void Ui_Set_Display_Size(int width, int height) {
  g_ui.display_width = width;
  g_ui.display_height = height;
}

// True means the overlay claims the event. ImGui sees the event first, but it updates its capture
// flags in NewFrame, so the answer reflects the latest frame begun. Types outside the switch give
// false even though ImGui has received them.
bool Ui_Feed_Event(const Win_Event &event) {
  if (!g_ui.started) return false;
  if (g_ui.platform && event.native) ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event *>(event.native));
  const ImGuiIO &io = ImGui::GetIO();
  switch (event.type) {
  case WIN_EVENT_KEY_DOWN:
  case WIN_EVENT_KEY_UP: return io.WantCaptureKeyboard || io.WantTextInput;
  case WIN_EVENT_MOUSE_BUTTON_DOWN:
  case WIN_EVENT_MOUSE_BUTTON_UP:
  case WIN_EVENT_MOUSE_WHEEL: return io.WantCaptureMouse;
  default: return false;
  }
}

bool Ui_Wants_Keyboard() {
  return g_ui.started && (ImGui::GetIO().WantCaptureKeyboard || ImGui::GetIO().WantTextInput);
}
bool Ui_Wants_Mouse() { return g_ui.started && ImGui::GetIO().WantCaptureMouse; }

// Stays in force until Ui_Stop: each new frame overwrites the real pointer with this one.
void Ui_Set_Test_Pointer(float x, float y, bool down) {
  g_ui.test_pointer = true;
  g_ui.pointer_x = x;
  g_ui.pointer_y = y;
  g_ui.pointer_down = down;
}

bool Ui_Find_Item(const char *label, float &x, float &y) {
  auto it = g_ui.items.find(label);
  if (it == g_ui.items.end()) return false;
  x = it->second.x;
  y = it->second.y;
  return true;
}

void Ui_Begin_Frame(float elapsed_seconds) {
  if (!g_ui.started) return;
  ImGuiIO &io = ImGui::GetIO();
  if (g_ui.renderer) {
    ImGui_ImplOpenGL3_NewFrame();
    // The glyph atlas is the driver's once the renderer has made its texture; a renderer started again
    // builds it afresh from the font, which the atlas keeps.
    if (io.Fonts->TexID && (io.Fonts->TexPixelsAlpha8 || io.Fonts->TexPixelsRGBA32)) io.Fonts->ClearTexData();
  }
  // Runs before the time step and test pointer are set below, since the SDL backend writes its own
  // values for both.
  if (g_ui.platform) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    io.DisplaySize = ImVec2(static_cast<float>(g_ui.display_width), static_cast<float>(g_ui.display_height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  }
  // ImGui requires a positive time step, so zero or a negative value counts as a sixtieth of a
  // second.
  io.DeltaTime = elapsed_seconds > 0.0f ? elapsed_seconds : 1.0f / 60.0f;
  if (g_ui.test_pointer) {
    io.MousePos = ImVec2(g_ui.pointer_x, g_ui.pointer_y);
    io.MouseDown[0] = g_ui.pointer_down;
  }
  g_ui.items_next.clear();
  ImGui::NewFrame();
}

void Ui_End_Frame() {
  if (!g_ui.started) return;
  ImGui::Render();
  // Publishes this frame's positions; the older map is emptied when the next frame begins.
  g_ui.items.swap(g_ui.items_next);
  if (g_ui.renderer) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// As with ImGui, Ui_End_Menu_Bar is called only when this returned true.
bool Ui_Begin_Menu_Bar() { return ImGui::BeginMainMenuBar(); }
void Ui_End_Menu_Bar() { ImGui::EndMainMenuBar(); }
float Ui_Menu_Bar_Height() { return g_ui.started ? ImGui::GetFrameHeight() : 0.0f; }

bool Ui_Begin_Menu(const char *label, bool enabled) {
  bool open = ImGui::BeginMenu(label, enabled);
  // Noted before the early return, so a closed pull-down can be found by its label too.
  Note_Item(label);
  if (!open) return false;
  // Esc leaves a pull-down as it does a window's own menu; closing the outermost takes its submenus along.
  if (g_ui.menu_depth++ == 0 && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    ImGui::CloseCurrentPopup();
  return true;
}
void Ui_End_Menu() {
  if (g_ui.menu_depth > 0) --g_ui.menu_depth;
  ImGui::EndMenu();
}

// The check mark is passed by value: the caller flips its own setting when this returns true.
bool Ui_Menu_Item(const char *label, const char *shortcut, bool checked, bool enabled) {
  bool chosen = ImGui::MenuItem(label, shortcut, checked, enabled);
  Note_Item(label);
  return chosen;
}

void Ui_Separator() { ImGui::Separator(); }

// Counts pull-downs as well as dialogs, since ImGui treats both as popups.
bool Ui_Any_Popup_Open() {
  return g_ui.started && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// Only marks the dialog open; Ui_Begin_Dialog must then run each frame with the same title, at the
// same level of ImGui's ID stack.
void Ui_Open_Dialog(const char *title) {
  if (g_ui.started) ImGui::OpenPopup(title);
}

bool Ui_Begin_Dialog(const char *title, float width) {
  ImGuiIO &io = ImGui::GetIO();
  // Centred when it appears, so on an 800 by 600 display its middle is at (400, 300); after that
  // the player may move it.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // A fixed width still grows in height: a line the dialog gains (a refusal) must not push its buttons
  // out of sight.
  if (width > 0.0f) ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, 100000.0f));
  return ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}
void Ui_End_Dialog() {
  // Popped before EndPopup, because the colours were pushed inside the dialog and ImGui expects
  // each window to leave its stacks balanced.
  if (g_ui.dialog_colours) ImGui::PopStyleColor(g_ui.dialog_colours);
  g_ui.dialog_colours = 0;
  ImGui::EndPopup();
}
// Call between begin and end of the dialog; Ui_End_Dialog is still due in that frame.
void Ui_Close_Dialog() { ImGui::CloseCurrentPopup(); }
bool Ui_Confirm_Pressed() {
  // The focus test concerns the window being built, so Enter counts for the dialog in front and
  // not for one behind it.
  return g_ui.started && ImGui::IsWindowFocused() &&
         (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
}
bool Ui_Cancel_Pressed() { return g_ui.started && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

struct Ui_Image {
  // Stays 0 when the image was loaded without a running renderer; the background is then not
  // drawn.
  GLuint texture = 0;
  std::uint32_t width = 0, height = 0;
};

// The caller owns the result and releases it with Ui_Free_Image; on null, error holds the reason.
Ui_Image *Ui_Load_Image(const char *game_path, std::string &error) {
  std::string bytes;
  if (!Os_Read_File(game_path, bytes)) {
    error = "cannot be read";
    return nullptr;
  }
  Img_Picture picture;
  if (!Img_Decode(bytes.data(), bytes.size(), picture, error, IMG_BMP, 4096)) return nullptr;
  Ui_Image *image = new Ui_Image;
  image->width = picture.width;
  image->height = picture.height;
  if (g_ui.renderer) {
    // Level 0 is B, G, R, A rows, top row first: as OpenGL takes them with its first row at the top.
    glGenTextures(1, &image->texture);
    glBindTexture(GL_TEXTURE_2D, image->texture);
    // The texture has one level, and OpenGL's default minifying filter would want mipmaps and
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Four-byte pixels make each row a multiple of 4, so no width needs padding: 3 pixels take 12
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(picture.width), static_cast<GLsizei>(picture.height),
                 0, GL_BGRA, GL_UNSIGNED_BYTE, picture.levels[0].data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return image;
}

void Ui_Free_Image(Ui_Image *image) {
  if (!image) return;
  // Deleted only while the renderer runs, so OpenGL is not called after it has stopped.
  if (image->texture && g_ui.renderer) glDeleteTextures(1, &image->texture);
  delete image;
}

// Call right after Ui_Begin_Dialog: the draw list paints in order, so a picture added after the
// widgets would cover them, and the colours apply only to widgets that follow.
void Ui_Dialog_Background(Ui_Image *image) {
  if (!g_ui.started || !image) return;
  ImDrawList *list = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // Under the title bar too, so the picture fills the dialog as a window's client area.
  if (image->texture)
    list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->texture)), at,
                   ImVec2(at.x + size.x, at.y + size.y));
  // A second call in the same dialog draws again but pushes no more colours, so the recorded count
  // stays right.
  if (g_ui.dialog_colours) return;
  const ImVec4 ink(0.0f, 0.0f, 0.0f, 1.0f), disabled(0.25f, 0.25f, 0.3f, 1.0f);
  const ImVec4 face(0.86f, 0.86f, 0.9f, 0.85f), hover(0.96f, 0.96f, 1.0f, 0.9f), pressed(0.7f, 0.72f, 0.8f, 0.9f);
  ImGui::PushStyleColor(ImGuiCol_Text, ink);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, disabled);
  ImGui::PushStyleColor(ImGuiCol_Button, face);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hover);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, pressed);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, face);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, hover);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, pressed);
  ImGui::PushStyleColor(ImGuiCol_CheckMark, ink);
  ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0.92f, 0.92f, 0.95f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Header, pressed);
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, hover);
  // Must equal the number of pushes above, as Ui_End_Dialog pops exactly this many.
  g_ui.dialog_colours = 12;
}

// The format follows printf, so text that may hold a percent sign belongs in an argument for "%s".
void Ui_Text(const char *format, ...) {
  va_list args;
  va_start(args, format);
  ImGui::TextV(format, args);
  va_end(args);
}

void Ui_Text_Coloured(std::uint32_t rgba, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ImGui::TextColoredV(ImGui::ColorConvertU32ToFloat4(Colour(rgba)), format, args);
  va_end(args);
}

void Ui_Same_Line() { ImGui::SameLine(); }
// With a 16 pixel font, 10 gives fields 160 pixels wide. Each push needs its Ui_Pop_Field_Width.
void Ui_Push_Field_Width(float font_heights) { ImGui::PushItemWidth(ImGui::GetFontSize() * font_heights); }
void Ui_Pop_Field_Width() { ImGui::PopItemWidth(); }
void Ui_Spacing() { ImGui::Spacing(); }

bool Ui_Button(const char *label) {
  bool pressed = ImGui::Button(label);
  Note_Item(label);
  return pressed;
}

bool Ui_Input_Text(const char *label, char *buffer, std::size_t size, bool take_focus) {
  // Focus goes to the next widget, hence before InputText. Skipped while any item is active, so a
  // button being pressed or a field being edited is not interrupted.
  if (take_focus && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  // True on Enter, not on each edit; the buffer follows the typing meanwhile. The size includes
  // the closing zero byte.
  bool entered = ImGui::InputText(label, buffer, size, ImGuiInputTextFlags_EnterReturnsTrue);
  Note_Item(label);
  return entered;
}

bool Ui_Slider_Int(const char *label, int *value, int minimum, int maximum) {
  // The clamp also covers a number typed into the slider with Ctrl and click.
  bool changed = ImGui::SliderInt(label, value, minimum, maximum, "%d", ImGuiSliderFlags_AlwaysClamp);
  Note_Item(label);
  return changed;
}

bool Ui_Radio(const char *label, bool active, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  bool pressed = ImGui::RadioButton(label, active);
  ImGui::EndDisabled();
  Note_Item(label);
  return pressed && enabled;
}

bool Ui_Combo(const char *label, const std::vector<std::string> &items, int *selected, bool enabled) {
  bool changed = false;
  int count = static_cast<int>(items.size());
  // A selection out of range, such as -1, shows an empty preview.
  const char *preview = *selected >= 0 && *selected < count ? items[static_cast<std::size_t>(*selected)].c_str() : "";
  ImGui::BeginDisabled(!enabled);
  if (ImGui::BeginCombo(label, preview)) {
    for (int i = 0; i < count; ++i) {
      // The index keeps two entries with the same text apart, as ImGui otherwise identifies them
      // by label.
      ImGui::PushID(i);
      if (ImGui::Selectable(items[static_cast<std::size_t>(i)].c_str(), i == *selected) && i != *selected) {
        *selected = i;
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  // Noted before the Dummy below, which would become the last item in its place.
  Note_Item(label);
  // A label on the right would otherwise end on the dialog's frame: the fitted width leaves no margin there.
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::Dummy(ImVec2(ImGui::GetStyle().WindowPadding.x * 2.0f, 1.0f));
  return changed;
}

// Unlike menus and dialogs, Ui_End_List must follow even when this returns false, as ImGui demands
// for child windows.
bool Ui_Begin_List(const char *id, float width, float height) {
  return ImGui::BeginChild(id, ImVec2(width, height), true);
}

bool Ui_List_Entry(const char *label, bool selected, bool *activated) {
  bool clicked = ImGui::Selectable(label, selected, ImGuiSelectableFlags_AllowDoubleClick);
  // Written on every call, so the caller's flag is cleared when there is no double click; a double
  // click reports both clicked and activated.
  if (activated) *activated = clicked && ImGui::IsMouseDoubleClicked(0);
  Note_Item(label);
  return clicked;
}

void Ui_End_List() { ImGui::EndChild(); }
