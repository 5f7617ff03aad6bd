// The overlay of menus and dialogs drawn over the game picture (Dear ImGui on SDL and OpenGL). The
// game's shell builds its window menu and dialogs with these calls between Ui_Begin_Frame and
// Ui_End_Frame; nothing here knows the game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Win_Window;
struct Win_Event;

// Starts the overlay for the window; a null window runs it without a display (tests), sized by
// Ui_Set_Display_Size. Starting twice is harmless.
bool Ui_Start(Win_Window *window);
void Ui_Stop();
bool Ui_Started();
// Draws with OpenGL when a context is current (after the device is made); false when there is none,
// and the overlay then lays out its frames without drawing them.
bool Ui_Renderer_Start();
void Ui_Renderer_Stop();
void Ui_Set_Display_Size(int width, int height);

// Hands a window event to the overlay; true when the overlay takes that kind of input (the pointer
// is over it, or a dialog is typing), so the game should not act on it.
bool Ui_Feed_Event(const Win_Event &event);
bool Ui_Wants_Keyboard();
bool Ui_Wants_Mouse();
// Tests steer the pointer themselves: position in window coordinates and the left button.
void Ui_Set_Test_Pointer(float x, float y, bool down);
// The centre of the item with this label as drawn in the last frame; false when it was not drawn.
bool Ui_Find_Item(const char *label, float &x, float &y);

void Ui_Begin_Frame(float elapsed_seconds);
// Lays the frame out and draws it into the current framebuffer.
void Ui_End_Frame();

// The menu bar along the top of the window.
bool Ui_Begin_Menu_Bar();
void Ui_End_Menu_Bar();
float Ui_Menu_Bar_Height();
bool Ui_Begin_Menu(const char *label, bool enabled = true);
void Ui_End_Menu();
// True when chosen this frame.
bool Ui_Menu_Item(const char *label, const char *shortcut, bool checked, bool enabled);
void Ui_Separator();
// Any menu or dialog open.
bool Ui_Any_Popup_Open();

// Modal dialogs: open one by its title, then each frame Ui_Begin_Dialog draws it while it is open
// (its contents follow, then Ui_End_Dialog).
void Ui_Open_Dialog(const char *title);
bool Ui_Begin_Dialog(const char *title, float width = 0.0f);
void Ui_End_Dialog();
void Ui_Close_Dialog(); // the one being drawn
// Esc pressed this frame: dialogs take it as Cancel.
bool Ui_Cancel_Pressed();
// Enter in a dialog whose own window has the keyboard (not a list dropped down from it): its default button.
bool Ui_Confirm_Pressed();

// A picture for a dialog's background, loaded from a BMP file. Loading works without a renderer too (the
// picture is then only laid out, not drawn).
struct Ui_Image;
// Null, with the reason in error, when the file cannot be read or is no picture.
Ui_Image *Ui_Load_Image(const char *game_path, std::string &error);
void Ui_Free_Image(Ui_Image *image);
// Stretches the picture over the whole dialog being drawn, under its contents, whose texts and controls
// then take dark-on-light colours until Ui_End_Dialog. Call right after Ui_Begin_Dialog.
void Ui_Dialog_Background(Ui_Image *image);

void Ui_Text(const char *format, ...) __attribute__((format(printf, 1, 2)));
// rgba: 0xRRGGBBAA
void Ui_Text_Coloured(std::uint32_t rgba, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Ui_Same_Line();
// The width of the fields that follow, in multiples of the font's height, until the pop.
void Ui_Push_Field_Width(float font_heights);
void Ui_Pop_Field_Width();
void Ui_Spacing();
bool Ui_Button(const char *label);
// Returns true when Enter was pressed in it; take_focus gives it the keyboard unless another item has it.
bool Ui_Input_Text(const char *label, char *buffer, std::size_t size, bool take_focus);
bool Ui_Slider_Int(const char *label, int *value, int minimum, int maximum);
bool Ui_Radio(const char *label, bool active, bool enabled);
// A drop-down list; selected may be -1. True when the user picked another entry.
bool Ui_Combo(const char *label, const std::vector<std::string> &items, int *selected, bool enabled);
// A scrolling list of entries; true when an entry was clicked (activated: double-clicked).
bool Ui_Begin_List(const char *id, float width, float height);
bool Ui_List_Entry(const char *label, bool selected, bool *activated);
void Ui_End_List();
